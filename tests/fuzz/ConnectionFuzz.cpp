// The connection state machine of a running server: the bytes go down one connection as they
// are (pipelined requests, Expect: 100-continue, change streams), then the client stops
// sending and reads what comes until the server closes. "$TICKET" and "$ID" name a login.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Placeholders.h"
#include "Server.h"
#include "engine/Log.h"

namespace {

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int Connect(unsigned short port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the bytes, stops sending and answers what came back before the close or a second.
std::string Exchange(unsigned short port, const std::string& bytes) {
    int fd = Connect(port);
    if (fd < 0)
        return {};
    for (std::size_t done = 0; done < bytes.size();) {
        // The server may close while bytes are still being sent; without MSG_NOSIGNAL the
        // resulting SIGPIPE would end the whole process. One send may also take just a part, so
        // the loop goes on from done.
        auto n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string out;
    char chunk[4096];
    pollfd p{fd, POLLIN, 0};
    // The second is counted anew for each wait, so a reply that keeps coming is read to its end. A
    // close also wakes poll, and recv then returns 0.
    while (::poll(&p, 1, 1000) == 1) {
        auto n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// A running server with one account and one stored record, set up through real requests so that
// fuzzed input can reach the paths behind a login.
struct Harness {
    Harness() {
        engine::Log::SetLevel(engine::LogLevel::Error);
        auto dir = std::filesystem::temp_directory_path() / "checkers-connection-fuzz";
        // Starts from an empty database, so nothing from an earlier run affects the login or the
        // stored data.
        std::filesystem::remove_all(dir);
        server::ServerOptions o;
        o.database = dir / "fuzz.db";
        o.threads = 2;
        o.fastPasswordHashes = true;
        o.callsPerSecond = 0;
        o.passwordCallsPerSecond = 0;
        o.accountsPerHour = 0;
        server = std::make_unique<server::Server>(o);
        port = server->Start();
        auto body = std::string(R"({"AndroidDeviceId":"fuzz-device","CreateAccount":true})");
        auto reply = Exchange(port,
                              "POST /Client/LoginWithAndroidDeviceID HTTP/1.1\r\nHost: x\r\n"
                              "Content-Type: application/json\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body);
        // The body starts four bytes after the start of the blank line. A reply without valid JSON
        // there throws, which stops the run at setup.
        auto json = nlohmann::json::parse(reply.substr(reply.find("\r\n\r\n") + 4));
        ticket = json["data"]["SessionTicket"];
        id = json["data"]["PlayFabId"];
        // Gives requests that read this account's matches something to find.
        std::string value = R"({"m1":{"winner":"x","turns":12},"m2":[1,2,3]})";
        Exchange(port, "PUT /db/all_matches/" + id +
                           ".json HTTP/1.1\r\nHost: x\r\n"
                           "X-Authorization: " +
                           ticket + "\r\nContent-Length: " + std::to_string(value.size()) +
                           "\r\n\r\n" + value);
    }
    std::unique_ptr<server::Server> server;
    unsigned short port = 0;
    std::string ticket, id;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for all later ones, as starting a server each time would
    // be slow. Server state therefore carries over, and a failure may depend on earlier inputs.
    static Harness harness;
    // The reply is ignored: no answer counts as wrong here, and a finding is a crash or a
    // sanitizer report in the server, which runs in this process.
    Exchange(harness.port, WithLogin(std::string(reinterpret_cast<const char*>(data), size),
                                     harness.ticket, harness.id));
    return 0;
}
