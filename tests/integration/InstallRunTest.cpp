// The installed programs: `cmake --install` into a fresh prefix, then the game and the server run
// from there, and every program explains itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <set>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using integration::ReadFile;

// What one shell command left behind. The two streams stay apart because the tests check that help
// writes nothing to standard error and that a refusal writes nothing to standard output.
struct Output {
    int exitCode;
    std::string out, err;
};

// The answer of GET `path` on 127.0.0.1:`port` (status line first); empty when none came.
std::string HttpGet(int port, const std::string& path) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence htons and htonl.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // An HTTP/1.0 request without keep-alive has the server close the connection after its
        // answer, and that close is what ends the read loop below.
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(s, request.data(), request.size(), 0) == ssize_t(request.size())) {
            char buffer[4096];
            // The answer may arrive in several pieces. Zero means the peer closed and a negative
            // value means an error, and both end the loop. The buffer has no terminating null, so
            // exactly n bytes are appended.
            for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(s);
    return answer;
}

class InstallRunTest : public integration::ProgramRunTest {
  protected:
    // `cmake --install` of the build into `prefix`, under `destdir` when one is given.
    void Install(const fs::path& prefix, const std::string& destdir = "") {
        // Install("/usr", stage) runs DESTDIR='stage' 'cmake' --install 'build' --prefix '/usr',
        // so the files land in stage/usr and the real /usr stays untouched. CMAKE_COMMAND and
        // BUILD_DIR must be string literals, as they are joined to their neighbours at compile
        // time.
        const std::string cmd = (destdir.empty() ? "" : "DESTDIR='" + destdir + "' ") +
                                "'" CMAKE_COMMAND "' --install '" BUILD_DIR "' --prefix '" +
                                prefix.string() + "' >'" + (dir_ / "install.txt").string() +
                                "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir_ / "install.txt");
    }
    // Runs `command` in the test's folder, standard output and error apart.
    Output Run(const std::string& command) {
        // The cd lets commands use bare names such as menu.txt, bad.conf or x.db. Each run
        // overwrites stdout.txt and stderr.txt, so their contents are copied into the Output
        // before another run can start.
        const std::string cmd =
            "cd '" + dir_.string() + "' && " + command + " >stdout.txt" + " 2>stderr.txt";
        // std::system returns a wait status, not an exit code, so it has to be unpacked. A program
        // killed by a signal shows up as -1 or as the shell's 128 plus the signal number, and
        // neither can pass for the 0 or 2 the tests expect.
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir_ / "stdout.txt"),
                ReadFile(dir_ / "stderr.txt")};
    }
    // The game, headless from `prefix`, as far as the main menu.
    Output GameToMainMenu(const fs::path& prefix) {
        // Run blocks until the game ends, so the script has to finish with quit. The data folder
        // is relative too, so repeated calls within one test share it.
        Write("menu.txt",
              "wait-until-log \"State changed: LoadingScreen -> MainMenu\" 10\n"
              "quit\n");
        return Run("'" + (prefix / "bin/checkers").string() +
                   "' --headless --data-dir data --script menu.txt");
    }
};

// Even etc and lib/systemd are expected below the prefix, at stage/usr/etc and stage/usr/lib,
// which is what lets the check of the staging folder demand a single entry.
TEST_F(InstallRunTest, InstallsProgramsAssetsAndDesktopFilesUnderThePrefixAndDestdir) {
    const fs::path stage = dir_ / "stage";
    Install("/usr", stage.string());
    const fs::path usr = stage / "usr";
    for (const char* file : {
             "bin/checkers",
             "bin/checkers-server",
             "bin/checkers-perft",
             "share/checkers/Settings/Storage.json",
             "share/checkers/Scenes/MainMenu.json",
             "share/applications/checkers.desktop",
             "share/metainfo/checkers.metainfo.xml",
             "share/icons/hicolor/scalable/apps/checkers.svg",
             "share/icons/hicolor/16x16/apps/checkers.png",
             "share/icons/hicolor/48x48/apps/checkers.png",
             "share/icons/hicolor/256x256/apps/checkers.png",
             "share/man/man6/checkers.6.gz",
             "share/man/man6/checkers-perft.6.gz",
             "share/man/man8/checkers-server.8.gz",
             "share/checkers-server/word-lists/EN.txt",
             "share/checkers-server/word-lists/PT(BR).txt",
             "etc/checkers-server/checkers-server.conf",
             "lib/systemd/system/checkers-server.service",
         }) {
        EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
    }
    // Nothing lands beside the prefix in the staging folder.
    std::set<std::string> top;
    // A file installed to stage/etc would make the set {"etc", "usr"} and fail the comparison.
    for (const auto& entry : fs::directory_iterator(stage))
        top.insert(entry.path().filename().string());
    EXPECT_EQ(top, std::set<std::string>{"usr"});

    const std::string desktop = ReadFile(usr / "share/applications/checkers.desktop");
    // The newlines on both sides pin a whole line, so neither TryExec=checkers nor
    // Exec=checkers-server would match.
    EXPECT_NE(desktop.find("\nExec=checkers\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=checkers\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nCategories=Game;BoardGame;\n"), std::string::npos) << desktop;
    // The unit names the paths of the configured prefix and runs sandboxed as its own user.
    const std::string unit = ReadFile(usr / "lib/systemd/system/checkers-server.service");
    // The first two pieces leave out the folders before them, which depend on how the build was
    // configured and not on the prefix passed to Install. The others are whole lines.
    for (const char* line :
         {"/checkers-server --config /", "/checkers-server/checkers-server.conf\n",
          "\nUser=checkers-server\n", "\nStateDirectory=checkers-server\n",
          "\nProtectSystem=strict\n", "\nNoNewPrivileges=yes\n", "\nPrivateTmp=yes\n"})
        EXPECT_NE(unit.find(line), std::string::npos) << line << "\n" << unit;
}

// The steps build on each other: the rename takes away the original path, the removal then takes
// away the assets, and perft runs last, which shows that it needs none of them.
TEST_F(InstallRunTest, TheInstalledGameFindsItsAssetsBesideItWhereverThePrefixIs) {
    Install(dir_ / "prefix");
    Output menu = GameToMainMenu(dir_ / "prefix");
    ASSERT_EQ(menu.exitCode, 0) << menu.err;
    EXPECT_EQ(menu.err.find("ERROR"), std::string::npos) << menu.err;

    // Moved elsewhere, it still finds them; without them it says where it looked, never
    // taking the source tree's.
    fs::rename(dir_ / "prefix", dir_ / "moved");
    menu = GameToMainMenu(dir_ / "moved");
    ASSERT_EQ(menu.exitCode, 0) << menu.err;
    fs::remove_all(dir_ / "moved/share/checkers");
    menu = GameToMainMenu(dir_ / "moved");
    EXPECT_NE(menu.err.find("Assets folder not found: " + (dir_ / "moved/share/checkers").string()),
              std::string::npos)
        << menu.err;

    const Output perft =
        Run("'" + (dir_ / "moved/bin/checkers-perft").string() + "' --rules english --depth 3");
    EXPECT_EQ(perft.exitCode, 0) << perft.err;
    // English checkers has 7 opening moves, 49 positions after the reply and 302 after the third
    // move.
    EXPECT_NE(perft.out.find("depth 3 nodes 302\n"), std::string::npos) << perft.out;
}

TEST_F(InstallRunTest, TheInstalledServerReadsItsConfigurationAndAnswersHealth) {
    const fs::path prefix = dir_ / "prefix";
    Install(prefix);
    const fs::path conf = prefix / "etc/checkers-server/checkers-server.conf";
    // The installed file is read; the command line wins over its listen address and database.
    integration::Process server(
        (prefix / "bin/checkers-server").c_str(),
        {"--config", conf.string(), "--listen", "127.0.0.1:0", "--db", (dir_ / "s.db").string()},
        dir_ / "server.txt");
    // The captured digits come back as the port. Waiting for this line also matters for order,
    // because HttpGet tries to connect only once.
    const std::string port =
        server.WaitForLog(std::regex(R"(Listening on http://127\.0\.0\.1:(\d+))"));
    ASSERT_FALSE(port.empty()) << server.Log();
    // The display-name word lists installed with it, not the source tree's.
    EXPECT_NE(server.Log().find("words no display name may hold, from " +
                                (prefix / "share/checkers-server/word-lists").string()),
              std::string::npos)
        << server.Log();
    const std::string health = HttpGet(std::stoi(port), "/health");
    // rfind with position 0 tests for a prefix, so an empty answer fails here as well.
    EXPECT_EQ(health.rfind("HTTP/1.0 200", 0), 0u) << health;
    EXPECT_EQ(server.Stop(), 0) << server.Log();
}

// The option names are taken from the server's own --help, so an option added there fails this
// test until the configuration file has a line for it or it joins commandLineOnly.
TEST_F(InstallRunTest, TheConfigurationFileOffersEveryServerOptionAndRefusesBadLines) {
    const fs::path prefix = dir_ / "prefix";
    Install(prefix);
    const std::string server = "'" + (prefix / "bin/checkers-server").string() + "'";
    const std::string conf = ReadFile(prefix / "etc/checkers-server/checkers-server.conf");
    const Output help = Run(server + " --help");
    ASSERT_EQ(help.exitCode, 0);
    const std::set<std::string> commandLineOnly = {"config", "test-faults", "help", "version",
                                                   "dev-identity-provider"};
    const std::regex option(R"(\n  --([a-z-]+))");
    // The iterator keeps pointers to the text and the regex, so both must be named objects that
    // outlive the loop.
    for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it) {
        const std::string key = (*it)[1];
        if (!commandLineOnly.count(key))
            EXPECT_TRUE(std::regex_search(conf, std::regex("\n#?" + key + " = "))) << key;
    }

    // Lines count from 1. The first two cases open with a valid listen line, so the refusal must
    // come from the second.
    struct Case {
        std::string text, message;
    } cases[] = {
        {"listen = 127.0.0.1:0\nthreads\n", "bad.conf line 2: not a setting"},
        {"listen = 127.0.0.1:0\nspeed = 3\n", "unknown setting \"speed\""},
        {"test-faults = yes\n", "bad.conf line 1: test-faults is for the command line only"},
        {"listen = nowhere\n", "the configuration file's --listen takes ADDR:PORT"},
        {"threads = many\n", "bad value for the configuration file's --threads"},
    };
    for (const Case& c : cases) {
        Write("bad.conf", c.text);
        // Run returns only when the server exits, so a refused file has to end the program and not
        // just log a complaint.
        const Output r = Run(server + " --config bad.conf --db x.db");
        EXPECT_EQ(r.exitCode, 2) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << r.err;
    }
    EXPECT_NE(Run(server + " --config missing.conf").err.find("missing.conf: cannot be read"),
              std::string::npos);
    // Every bad.conf run named x.db as its database, so its absence shows that the configuration
    // is refused before a database file is created.
    EXPECT_FALSE(fs::exists(dir_ / "x.db"));
}

TEST_F(InstallRunTest, EveryProgramAnswersHelpAndVersionAndRefusesAnUnknownOption) {
    const fs::path prefix = dir_ / "prefix";
    Install(prefix);
    // The last path comes from a build macro and not from the prefix.
    const std::string programs[] = {
        (prefix / "bin/checkers").string(),
        (prefix / "bin/checkers-server").string(),
        (prefix / "bin/checkers-perft").string(),
        LOADGEN_BINARY,
    };
    for (const std::string& program : programs) {
        const std::string name = fs::path(program).filename().string();
        const Output help = Run("'" + program + "' --help");
        EXPECT_EQ(help.exitCode, 0) << name;
        EXPECT_TRUE(help.err.empty()) << name << help.err;
        // One line an option, each starting with the option.
        std::set<std::string> options;
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);) {
            const auto text = line.find_first_not_of(' ');
            // The blank-line test must come first, since compare throws when its start lies past
            // the end of the line. Usage lines and lines opening with the program's name are no
            // options and are skipped.
            if (text == std::string::npos || line.compare(text, 6, "usage:") == 0 ||
                line.compare(text, name.size(), name) == 0)
                continue;
            EXPECT_EQ(line.rfind("  --", 0), 0u) << name << ": \"" << line << "\"";
            // The search starts at 4 to pass the indent and the dashes. For "  --help  text" it
            // finds the space at 8, and 8 - 2 = 6 characters from position 2 give "--help".
            // Without a space the length is huge and substr stops at the line's end.
            options.insert(line.substr(2, line.find(' ', 4) - 2));
        }
        EXPECT_TRUE(options.count("--help") && options.count("--version")) << name;

        const Output version = Run("'" + program + "' --version");
        EXPECT_EQ(version.exitCode, 0) << name;
        // The whole output is compared, so any extra line fails.
        EXPECT_EQ(version.out, name + " " CHECKERS_VERSION "\n");

        const Output unknown = Run("'" + program + "' --frobnicate");
        EXPECT_EQ(unknown.exitCode, 2) << name;
        EXPECT_TRUE(unknown.out.empty()) << name << unknown.out;
        EXPECT_NE(unknown.err.find("unknown option \"--frobnicate\""), std::string::npos)
            << name << unknown.err;
        // Exactly one newline means the refusal is a single line, without the help text after it.
        EXPECT_EQ(std::count(unknown.err.begin(), unknown.err.end(), '\n'), 1) << unknown.err;
    }
}

}  // namespace
