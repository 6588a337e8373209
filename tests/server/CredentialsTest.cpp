/*
 * Looks at the raw bytes and the permission bits of the files a server leaves on disk. Device ids
 * must not appear there in readable form, although a login still finds its account, and the files
 * must be open to their owner alone. Tests that search the bytes stop the server first, so that
 * nothing is writing to the files meanwhile.
 */
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "ServerFixture.h"
#include "store/Store.h"

// What the server's files give away to someone who copies them.
namespace servertest {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened. DatabaseBytes needs this, as SQLite
// normally removes the -wal file when its last connection closes.
std::string FileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns 0 when the path does not exist, so a missing file fails a comparison with 0600 as well.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class CredentialsTest : public ServerTest {
  protected:
    server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.database = dir_ / "data" / "server.db";
        return o;
    }
    // Recent writes may still be in the write-ahead log and not in the main file, so both are
    // searched.
    std::string DatabaseBytes() const {
        return FileText(dir_ / "data" / "server.db") + FileText(dir_ / "data" / "server.db-wal");
    }
};

TEST_F(CredentialsTest, DeviceIdsAreKeptHashedYetFindTheirAccountAndTheOwnerSeesHis) {
    auto first = DeviceLogin("device-7f3a91c2");
    // After a restart the account can be found only from what is on disk.
    Restart();
    auto again = DeviceLogin("device-7f3a91c2", false);
    EXPECT_EQ(again["PlayFabId"], first["PlayFabId"]);
    auto info = Client().Post("/Client/GetAccountInfo", json::object(),
                              again["SessionTicket"].get<std::string>());
    EXPECT_EQ(info.Json()["data"]["AccountInfo"]["AndroidDeviceInfo"]["AndroidDeviceId"],
              "device-7f3a91c2");
    server_.reset();
    EXPECT_EQ(DatabaseBytes().find("device-7f3a91c2"), std::string::npos);
}

TEST_F(CredentialsTest, DeviceIdsStoredInTheClearAreHashedAtStart) {
    server_.reset();
    {
        // Writes the row past the server's own login path. The scope closes the store before the
        // bytes are read and the server starts on the same file.
        auto store = server::store::OpenSqliteStore((dir_ / "data" / "server.db").string(), 1);
        server::store::Account old;
        old.playFabId = "0123456789ABCDEF";
        old.entityId = "FEDCBA9876543210";
        old.androidDeviceId = "old-device-55c1";
        ASSERT_EQ(store->CreateAccount(old), server::store::WriteResult::Ok);
    }
    // Proves that the readable id really was in the file; otherwise the last check could pass
    // without any conversion having happened.
    ASSERT_NE(DatabaseBytes().find("old-device-55c1"), std::string::npos);
    Start();
    EXPECT_EQ(DeviceLogin("old-device-55c1", false)["PlayFabId"], "0123456789ABCDEF");
    server_.reset();
    EXPECT_EQ(DatabaseBytes().find("old-device-55c1"), std::string::npos);
}

TEST_F(CredentialsTest, TheServersFilesAreTheServersAlone) {
    DeviceLogin("device-1");
    auto login = DeviceLogin("device-2");
    ASSERT_EQ(
        Client()
            .Post("/Client/AddUsernamePassword",
                  {{"Email", "jo@example.com"}, {"Password", "secret12"}, {"Username", "jojo"}},
                  login["SessionTicket"])
            .status,
        200u);
    ASSERT_EQ(
        Client().Post("/Client/SendAccountRecoveryEmail", {{"Email", "jo@example.com"}}).status,
        200u);
    EXPECT_EQ(Mode(dir_ / "data"), 0700u);
    // The server is left running here, which keeps the -wal file in place to be checked.
    for (auto* name : {"server.db", "server.db-wal", "outbox.jsonl", "device.key"})
        EXPECT_EQ(Mode(dir_ / "data" / name), 0600u) << name;
}

}  // namespace
}  // namespace servertest
