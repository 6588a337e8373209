/*
 * Runs a real server inside the test process and gives tests a client connected to it, plus
 * helpers that take replies apart. SetUp makes the folders and then calls Start, which builds the
 * server from Options and a client from what the server's own Start returns. Restart repeats that
 * on the same folder, so whatever was stored in the database is there for the next server.
 * TearDown stops the server before it deletes the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "Server.h"
#include "TestClient.h"

namespace servertest {

// A real server on a loopback port with its own database in a fresh folder.
class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        dir_ = std::filesystem::temp_directory_path() /
               ("checkers-server-test-" + std::to_string(random()));
        std::filesystem::create_directories(dir_ / "assets");
        Start();
    }
    void TearDown() override {
        server_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Called by Start during SetUp, when the object is fully built, so a derived fixture's
    // override takes effect.
    virtual server::ServerOptions Options() {
        server::ServerOptions o;
        o.database = dir_ / "server.db";
        o.assets = dir_ / "assets";
        o.threads = 2;
        o.fastPasswordHashes = true;
        o.testFaults = true;
        o.passwordCallsPerSecond = 1000;
        o.accountsPerHour = 0;
        return o;
    }

    void Start() {
        server_ = std::make_unique<server::Server>(Options());
        client_ = std::make_unique<TestClient>(server_->Start());
    }
    void Restart() {
        // The old server is destroyed first. Start alone would construct the new one while the old
        // still ran on the same database, because the assignment releases the old object last.
        server_.reset();
        Start();
    }

    // A device login; answers the reply's data.
    nlohmann::json DeviceLogin(const std::string& device, bool create = true) {
        auto r = client_->Post("/Client/LoginWithAndroidDeviceID", {{"AndroidDeviceId", device},
                                                                    {"CreateAccount", create},
                                                                    {"AndroidDevice", "Test"},
                                                                    {"OS", "Linux"}});
        // A failed login is recorded but does not stop the test, since gtest's ASSERT macros
        // cannot be used in a function that returns a value.
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.Json()["data"];
    }

    TestClient& Client() { return *client_; }

    std::filesystem::path dir_;
    std::unique_ptr<server::Server> server_;
    std::unique_ptr<TestClient> client_;
};

// The error member of a title API reply.
inline std::string Error(const Reply& r) {
    auto j = r.Json();
    return j.is_object() && j.contains("error") && j["error"].is_string()
               ? j["error"].get<std::string>()
               : "";
}

// The data of a success reply, as the text it was sent as.
inline std::string DataText(const Reply& r) {
    const std::string head = R"({"code":200,"status":"OK","data":)";
    // The length check keeps the subtraction below from wrapping around when the body is nothing
    // but the head. For a body ending in "data":{"a":1}} the last brace closes the envelope and is
    // dropped, which leaves {"a":1}.
    if (r.body.rfind(head, 0) != 0 || r.body.size() < head.size() + 1)
        return "";
    return r.body.substr(head.size(), r.body.size() - head.size() - 1);
}

}  // namespace servertest
