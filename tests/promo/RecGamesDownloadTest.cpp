/*
 * Runs whole updates of the recommended games against a real local server. A test fills the served
 * folder, calls Update, which downloads into the client's data folder and waits for one callback,
 * and then asks Chosen which set the game would show. The version in the preference store links
 * these steps: it decides whether the next update downloads again and it is handed to the choice.
 * A set that can't be used leads back to the shipped default.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>

#include <nlohmann/json.hpp>

#include "EmbeddedServer.h"
#include "PngSample.h"
#include "Server.h"
#include "engine/AtomicFile.h"
#include "engine/PreferenceStore.h"
#include "engine/Resources.h"
#include "engine/net/HttpClient.h"
#include "promo/RecGamesChoice.h"
#include "promo/RecGamesDownloader.h"
#include "promo/RecGamesSettings.h"

namespace promo {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Type = RecommendedGames::versionTypeRecGames;
using test::PngOfSize;

const fs::path kShippedIcons = fs::path(CHECKERS_ASSETS_DIR) / "DefaultRecApps" / "Icons";

// What the outcome of one update was.
struct Outcome {
    std::optional<std::string> failed;
    bool loadedLocally = false;
    std::optional<bool> downloaded;
    // The optionals count when they hold a value, so downloaded == false is an outcome too and
    // ends the wait in Update.
    bool Raised() const { return failed || loadedLocally || downloaded; }
};

// A real server whose /assets/ is a folder of the test, and the game's data folder beside it.
class RecGamesDownloadTest : public ::testing::Test {
  protected:
    RecGamesDownloadTest() {
        // The folders come first: the server is told to serve from one of them, and the preference
        // file lies in the other.
        fs::create_directories(served_ / "Vetterby");
        fs::create_directories(data_);
        server::ServerOptions options;
        options.database = dir_ / "server.db";
        options.threads = 1;
        options.assets = served_;
        options.wordLists = fs::path(CHECKERS_ASSETS_DIR) / "Profanity";
        server_ = std::make_unique<server::Server>(options);
        server_->Start();
        // The base address ends in a slash because the paths of the served files are appended to
        // it.
        settings_.baseServerAddress = server_->Url() + "/assets/";
        store_ = std::make_unique<engine::PreferenceStore>(data_ / "preferences.json");
        engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
    }
    ~RecGamesDownloadTest() override {
        // The server stops before its folder is removed, since that holds its database and the
        // files it serves.
        server_.reset();
        fs::remove_all(dir_);
    }

    void Serve(const std::string& path, const std::string& content) {
        fs::create_directories((served_ / path).parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a client asks for it.
        std::ofstream(served_ / path, std::ios::binary) << content;
    }
    void ServeShippedIcons() {
        // The target folder is created inside the argument list: arguments are evaluated before
        // the call, so it exists when the copy runs. Overwriting lets a test call this a second
        // time to put back a removed icon.
        for (const auto& icon : fs::directory_iterator(kShippedIcons))
            fs::copy_file(
                icon.path(), served_ / "icons" / icon.path().filename(),
                (fs::create_directories(served_ / "icons"), fs::copy_options::overwrite_existing));
    }
    void ServeConfig(const std::string& version, const Json& entries) {
        // The entries to download stand in assetsCommon. The numbers in assets do not spoil an
        // update.
        Serve("Vetterby/project_dev.json",
              Json{{"version", version}, {"assets", {1, 2}}, {"assetsCommon", entries}}.dump());
    }
    Json ShippedEntries() const {
        // The app information has to be listed like the icons, or the update does not fetch it.
        Json entries = {"info/apps.json"};
        for (const auto& icon : fs::directory_iterator(kShippedIcons))
            entries.push_back("icons/" + icon.path().filename().string());
        return entries;
    }
    void ServeShippedInfo(const std::function<void(Json&)>& change = {}) {
        Json info = Json::parse(*engine::ReadWholeFile(
            fs::path(CHECKERS_ASSETS_DIR) / "DefaultRecApps" / "default_rec_apps_config.json"));
        // The new title tells the served information from the shipped copy it is made of.
        info["RecommendedGames"]["title"]["en"] = "From the server";
        if (change)
            change(info);
        Serve("info/apps.json", info.dump());
    }

    Outcome Update(DownloadLimits limits = {}) {
        // The callbacks write into this local by reference, and the downloader has to live until
        // one of them has run, so the wait comes before the return.
        Outcome outcome;
        RecGamesDownloader downloader(client_, *store_, folders_, limits);
        downloader.Start(settings_, {[&](const std::string& reason) { outcome.failed = reason; },
                                     [&] { outcome.loadedLocally = true; },
                                     [&](bool success) { outcome.downloaded = success; }});
        EXPECT_TRUE(testsupport::PumpUntil(dispatcher_, [&] { return outcome.Raised(); }));
        return outcome;
    }
    // Reads the stored version at each call, so the choice follows the latest Update.
    std::optional<RecommendedGames> Chosen() const {
        return ChooseRecGames({folders_, "en", "en", store_->GetString("localRecGamesVersion")});
    }
    // Every file under the test's folder outside the served files and the server's database.
    std::set<std::string> ClientFiles() const {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            // rfind(prefix, 0) is 0 only if the path starts with the prefix. As a prefix,
            // server.db also leaves out files with longer names that the database may keep beside
            // it.
            const std::string relative = fs::relative(entry.path(), dir_).string();
            if (entry.is_regular_file() && relative.rfind("served/", 0) != 0 &&
                relative.rfind("server.db", 0) != 0 && relative.rfind("device.key", 0) != 0)
                files.insert(relative);
        }
        return files;
    }

    // The folders below are built from this path in the order of declaration, so it has to stay
    // first. The random number keeps parallel runs apart.
    fs::path dir_ =
        fs::temp_directory_path() / ("recgames-" + std::to_string(std::random_device()()));
    fs::path served_ = dir_ / "served";
    fs::path data_ = dir_ / "data";
    RecGamesFolders folders_{data_ / "RecGames"};
    std::unique_ptr<server::Server> server_;
    RecGamesSettings settings_;
    std::unique_ptr<engine::PreferenceStore> store_;
    engine::Dispatcher dispatcher_;
    // Takes dispatcher_, so it must be declared after it; Update pumps that same dispatcher to
    // receive the callbacks.
    engine::HttpClient client_{dispatcher_, 1};
};

TEST_F(RecGamesDownloadTest, GoodFilesAreCachedAndShownThenKeptWhileTheVersionHolds) {
    ServeShippedIcons();
    ServeShippedInfo();
    ServeConfig("2", ShippedEntries());
    const Outcome first = Update();
    ASSERT_EQ(first.downloaded, std::optional<bool>(true)) << first.failed.value_or("");
    EXPECT_EQ(store_->GetString("localRecGamesVersion"), "2");
    EXPECT_TRUE(fs::is_regular_file(folders_.root / "project_dev.json"));
    EXPECT_TRUE(fs::is_regular_file(folders_.AppsInfo()));
    EXPECT_TRUE(fs::is_regular_file(folders_.Assets() / "rec_sudoku_selected.png"));
    const auto shown = Chosen();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->versionType, Type::REMOTE_REC_GAMES);
    EXPECT_EQ(shown->title, "From the server");
    // A downloaded picture keeps its extension and has its own prefix, while a shipped one reads
    // like DefaultRecApps/Icons/rec_solitaire_normal.
    EXPECT_EQ(shown->app2.imageNormal, "RecGamesDownloads/rec_sudoku_normal.png");
    EXPECT_EQ(shown->version, "2");

    // The stored version equals the served "2", so the cached files are used and no download is
    // reported.
    const Outcome second = Update();
    EXPECT_TRUE(second.loadedLocally);
    EXPECT_TRUE(fs::is_regular_file(folders_.Assets() / "rec_sudoku_selected.png"));
}

TEST_F(RecGamesDownloadTest, ADamagedConfigurationShowsTheShippedDefault) {
    // In order: a text cut off in the middle, an array in place of an object, a version that
    // decodes to two lines, and 70000 spaces.
    const std::string damages[] = {"{\"version\": \"3\", \"assetsCommon\": [", "[1, 2]",
                                   "{\"version\": \"line\\nbreak\"}", std::string(70000, ' ')};
    for (const std::string& damaged : damages) {
        Serve("Vetterby/project_dev.json", damaged);
        const Outcome outcome = Update();
        ASSERT_TRUE(outcome.failed) << damaged.substr(0, 40);
        // A starts-with check: just the fixed beginning of the message is compared.
        EXPECT_EQ(outcome.failed->rfind("Error downloading JSON, ", 0), 0u);
        const auto shown = Chosen();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->versionType, Type::DEFAULT_REC_GAMES);
        EXPECT_EQ(shown->app1.imageNormal, "DefaultRecApps/Icons/rec_solitaire_normal");
    }
    // The settings keep the address of the stopped server, so nothing answers the request. The
    // destructor's reset then finds an empty pointer and does nothing.
    server_.reset();
    EXPECT_TRUE(Update().failed) << "no server";
}

TEST_F(RecGamesDownloadTest, ADamagedAppInformationShowsTheShippedDefault) {
    ServeShippedIcons();
    Serve("info/apps.json", "{\"RecommendedGames\": ");
    ServeConfig("4", ShippedEntries());
    EXPECT_EQ(Update().downloaded, std::optional<bool>(false));
    // The files were served, but the information can't be parsed. The update counts as failed, and
    // the suffix keeps the stored version from matching the served "4".
    EXPECT_EQ(store_->GetString("localRecGamesVersion"), "4-dirty");
    EXPECT_EQ(Chosen()->versionType, Type::DEFAULT_REC_GAMES);
}

TEST_F(RecGamesDownloadTest, AMissingIconHidesItsAppAndTheNextStartTriesAgain) {
    ServeShippedIcons();
    // Losing one of its two pictures is enough to hide app2; app1 keeps both and stays visible.
    fs::remove(served_ / "icons" / "rec_sudoku_selected.png");
    ServeShippedInfo();
    ServeConfig("5", ShippedEntries());
    EXPECT_EQ(Update().downloaded, std::optional<bool>(false));
    EXPECT_EQ(store_->GetString("localRecGamesVersion"), "5-dirty");
    const auto shown = Chosen();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->versionType, Type::REMOTE_REC_GAMES);
    EXPECT_FALSE(shown->app2.Valid());
    EXPECT_TRUE(shown->app1.Valid());

    ServeShippedIcons();
    EXPECT_EQ(Update().downloaded, std::optional<bool>(true)) << "\"5-dirty\" is not \"5\"";
    EXPECT_TRUE(Chosen()->app2.Valid());
}

TEST_F(RecGamesDownloadTest, HostileEntriesAreRefusedAndNothingIsWrittenOutsideTheFolder) {
    // As a URL, x?y asks for x with a query. Since x is really served, a request for that entry
    // could succeed, so it takes the check of the name to refuse it.
    Serve("x", "outside");
    Serve("icons/huge.png", PngOfSize(64, 64) + std::string(2 * 1024 * 1024, 'z'));
    Serve("icons/wide.png", PngOfSize(5000, 5000));
    // Made in the same way as ok.png, with zeros after the header; what differs is the declared
    // size, 8 by 8 against 64 by 64.
    Serve("icons/broken.png", PngOfSize(8, 8));
    Serve("icons/fake.png", "GIF89a not a png at all");
    Serve("icons/notes.txt", "text");
    Serve("icons/ok.png", PngOfSize(64, 64));
    const Json hostile = {"../x",
                          "/etc/passwd",
                          "a//b",
                          "http://evil/x",
                          "x?y",
                          "@",
                          "icons/" + std::string(65, 'n') + ".png",
                          ".",
                          "..",
                          "icons/..",
                          "icons\\..\\x.png",
                          5,
                          "icons/huge.png",
                          "icons/wide.png",
                          "icons/broken.png",
                          "icons/fake.png",
                          "icons/notes.txt",
                          "icons/ok.png"};
    ServeConfig("6", hostile);
    EXPECT_EQ(Update().downloaded, std::optional<bool>(false));
    // Of the 18 entries just the last is stored. The configuration is kept beside it even though
    // the update failed.
    EXPECT_EQ(ClientFiles(), (std::set<std::string>{"data/RecGames/project_dev.json",
                                                    "data/RecGames/Assets/ok.png"}));
    // An icon alone makes no set: without the app information the shipped default stays.
    EXPECT_EQ(Chosen()->versionType, Type::DEFAULT_REC_GAMES);
}

TEST_F(RecGamesDownloadTest, ListsLongerThanTheLimitAreCutShort) {
    Serve("icons/ok.png", PngOfSize(64, 64));
    // Five entries cut to two still give a full success: those beyond the limit are passed by, not
    // counted as failures. The same name twice does no harm either.
    ServeConfig("7", Json(std::vector<std::string>(5, "icons/ok.png")));
    DownloadLimits limits;
    limits.entries = 2;
    EXPECT_EQ(Update(limits).downloaded, std::optional<bool>(true));
}

}  // namespace
}  // namespace promo
