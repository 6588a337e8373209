/*
 * Checks how the online gate opens or closes multiplayer by comparing the app's version with those
 * stored in the database. The fake database keeps the callbacks it is given; the fixture calls
 * them with a chosen result and then runs a frame, since answers are handled on the main thread.
 * The first read comes first, and only a good one is followed by the change stream. The collected
 * reports tell whether a check went through, not whether online play is open.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "engine/scene/SceneObject.h"
#include "online/OnlineService.h"
#include "progression/FirebaseConnector.h"

namespace online {
namespace {

using nlohmann::json;
using progression::DatabaseResult;

// A database whose reads and change streams answer when the test says so.
class FakeDatabase : public progression::FirebaseDatabase {
  public:
    // May outlive the database when the test ends: its mark is shared.
    struct Stream : progression::DatabaseListener {
        explicit Stream(std::shared_ptr<bool> open) : open_(std::move(open)) { *open_ = true; }
        ~Stream() override { *open_ = false; }
        std::shared_ptr<bool> open_;
    };

    void Read(const std::string& path, const progression::DatabaseQuery&,
              ResultHandler done) override {
        reads.push_back(path);
        readDone = std::move(done);
    }
    std::unique_ptr<progression::DatabaseListener> Listen(const std::string& path,
                                                          ResultHandler onValue) override {
        listened.push_back(path);
        onChange = std::move(onValue);
        return std::make_unique<Stream>(streamOpen);
    }
    void Set(const std::string&, const json&, ResultHandler) override {}
    void Update(const std::string&, const json&, ResultHandler) override {}
    void Remove(const std::string&, ResultHandler) override {}
    void Call(const std::string&, const json&, FunctionHandler) override {}

    std::vector<std::string> reads, listened;
    ResultHandler readDone, onChange;
    // True from a Listen until that stream is destroyed, which is how a test sees that the service
    // has let go of it.
    std::shared_ptr<bool> streamOpen = std::make_shared<bool>(false);
};

json Stored(const char* multiplayer, const char* available) {
    return {{"multiplayer", multiplayer}, {"available", available}};
}

class OnlineServiceTest : public engine::test::EngineFixture {
  protected:
    // The connector is a singleton and would carry the fake into the next test. Clearing it also
    // lets a test begin with no database.
    ~OnlineServiceTest() override { progression::FirebaseConnector::Instance().Init(nullptr); }

    // The gate of an app of this version, started with the database ready.
    OnlineService& Start(const std::string& appVersion, bool databaseReady = true) {
        if (databaseReady)
            InitDatabase();
        auto& object = runtime_.Scenes().Persistent().AddRoot(
            std::make_unique<engine::SceneObject>("OnlineService"));
        service_ = &object.AddComponent<OnlineService>();
        // The version and the subscription must be in place before the frame below, so that the
        // service starts with them.
        service_->AppVersion = appVersion;
        subscription_ = service_->OnMultiplayerValidation.Subscribe(
            [this](bool ok) { reports_.push_back(ok); });
        Frames(1);
        return *service_;
    }
    void InitDatabase() {
        auto database = std::make_unique<FakeDatabase>();
        db_ = database.get();
        progression::FirebaseConnector::Instance().Init(std::move(database));
    }
    // Answers the read, then lets the main thread handle it.
    void AnswerRead(DatabaseResult result) {
        ASSERT_TRUE(db_->readDone);
        db_->readDone(std::move(result));
        Frames(1);
    }
    void Change(DatabaseResult result) {
        ASSERT_TRUE(db_->onChange);
        db_->onChange(std::move(result));
        Frames(1);
    }

    // Not owned: the connector holds the fake, and the next Init replaces it.
    FakeDatabase* db_ = nullptr;
    OnlineService* service_ = nullptr;
    std::vector<bool> reports_;
    engine::Subscription subscription_;
};

// Online play is allowed when the app is not older than the multiplayer version, and an update is
// offered when it is older than the available one. With app 1.9.5 and available 1.10.0 the middle
// parts compare as 9 < 10, so an update is due; compared as text, 1.10.0 would come first.
TEST_F(OnlineServiceTest, TheAppVersionIsComparedWithTheStoredOnesAsNumbers) {
    struct Case {
        const char* app;
        const char* multiplayer;
        const char* available;
        bool valid, update;
    } cases[] = {
        {"1.4.2", "1.4.2", "1.4.2", true, false},  {"1.4.2", "1.4.3", "1.4.3", false, true},
        {"1.4.2", "1.3.9", "1.4.2", true, false},  {"1.9.5", "1.9.5", "1.10.0", true, true},
        {"1.10.0", "1.9.5", "1.9.5", true, false}, {"2.0.0", "10.0.0", "10.0.0", false, true},
    };
    for (const Case& c : cases) {
        OnlineService& gate = Start(c.app);
        AnswerRead({true, Stored(c.multiplayer, c.available), {}});
        EXPECT_EQ(gate.IsValidForMultiplayer(), c.valid) << c.app << " " << c.multiplayer;
        EXPECT_EQ(gate.IsUpdateAvailable(), c.update) << c.app << " " << c.available;
        EXPECT_TRUE(gate.IsInitialized());
        engine::Destroy(gate.Object());
        Frames(1);
    }
    EXPECT_EQ(reports_, std::vector<bool>(std::size(cases), true));
}

TEST_F(OnlineServiceTest, AGoodReadIsLoggedAndFollowedByTheChangeStream) {
    OnlineService& gate = Start("1.4.2");
    EXPECT_EQ(gate.GetVersion(), "1.4.2");
    EXPECT_EQ(gate.GetMinorVersion(), 4);
    ASSERT_EQ(db_->reads, std::vector<std::string>{"meta/versions"});
    EXPECT_TRUE(db_->listened.empty());
    // Nothing is touched before the main thread handles the answer.
    db_->readDone({true, Stored("1.4.2", "1.4.2"), {}});
    EXPECT_FALSE(gate.IsInitialized());
    Frames(1);
    EXPECT_TRUE(gate.IsValidForMultiplayer());
    EXPECT_TRUE(Logged("Validate versions: MultiplayerVersion: 1.4.2\nAvailableVersion: 1.4.2"));
    EXPECT_EQ(db_->listened, std::vector<std::string>{"meta/versions"});
    // The sign places the argument relative to the app: 1.4.3 is newer than 1.4.2 and gives 1.
    EXPECT_EQ(gate.CompareVersion("1.4.3"), 1);
    EXPECT_EQ(gate.CompareVersion("1.4.1"), -1);
    EXPECT_EQ(gate.CompareVersion("1.4.2"), 0);
}

TEST_F(OnlineServiceTest, ChangesWhileRunningCloseAndReopenOnlinePlay) {
    OnlineService& gate = Start("1.4.2");
    AnswerRead({true, Stored("1.4.2", "1.4.2"), {}});
    // The stream begins with the value just read: no second report.
    Change({true, Stored("1.4.2", "1.4.2"), {}});
    EXPECT_EQ(reports_, std::vector<bool>{true});

    // Multiplayer 1.4.3 shuts out app 1.4.2. The next change to 1.4.0 lets it in again, while the
    // available 1.4.3 still offers an update. Both changes add a true to the reports, even the one
    // that closes online play.
    Change({true, Stored("1.4.3", "1.4.3"), {}});
    EXPECT_FALSE(gate.IsValidForMultiplayer());
    EXPECT_TRUE(gate.IsUpdateAvailable());
    Change({true, Stored("1.4.0", "1.4.3"), {}});
    EXPECT_TRUE(gate.IsValidForMultiplayer());
    EXPECT_EQ(reports_, (std::vector<bool>{true, true, true}));
}

// The good record leaves both flags true, and a bad one is refused as a whole: the second case has
// a readable 1.4.3 that would close online play, but its 1.5 has only two parts, so neither text
// is taken over.
TEST_F(OnlineServiceTest, ABadChangeIsLoggedAndChangesNothing) {
    OnlineService& gate = Start("1.4.2");
    AnswerRead({true, Stored("1.4.2", "1.5.0"), {}});
    struct Case {
        DatabaseResult change;
        const char* line;
    } cases[] = {
        {{true, Stored("1.x.3", "1.5.0"), {}}, "Invalid data ?"},
        {{true, Stored("1.4.3", "1.5"), {}}, "Invalid data ?"},
        {{true, json{{"multiplayer", "9.9.9"}}, {}}, "some path's are missing"},
        {{true, json(), {}}, "record is null"},
        {{false, {}, "Permission denied"}, "Permission denied"},
    };
    for (Case& c : cases) {
        lines_.clear();
        Change(c.change);
        EXPECT_TRUE(Logged(c.line)) << c.line;
        EXPECT_TRUE(gate.IsValidForMultiplayer());
        EXPECT_TRUE(gate.IsUpdateAvailable());
        EXPECT_EQ(gate.Version, (Versions{"1.4.2", "1.5.0"}));
    }
    EXPECT_EQ(reports_, std::vector<bool>{true});
}

// A first read that fails reports false once and leaves the service uninitialized, unlike a bad
// change, which reports nothing. Null and an empty object count as the same empty answer, and a
// failure without a message gets a fallback line.
TEST_F(OnlineServiceTest, AFailedFirstReadKeepsOnlinePlayClosed) {
    struct Case {
        DatabaseResult read;
        std::vector<const char*> lines;
    } cases[] = {
        {{true, json{{"multiplayer", "1.0.0"}}, {}}, {"some path's are missing", "Invalid data ?"}},
        {{true, json{{"available", "1.0.0"}, {"multiplayer", "1.0"}}, {}}, {"Invalid data ?"}},
        {{true, json(), {}}, {"version request end with empty"}},
        {{true, json::object(), {}}, {"version request end with empty"}},
        {{false, {}, "No answer from the database"}, {"No answer from the database"}},
        {{false, {}, {}}, {"Uncompleted task end"}},
    };
    for (Case& c : cases) {
        lines_.clear();
        reports_.clear();
        OnlineService& gate = Start("1.0.0");
        AnswerRead(c.read);
        for (const char* line : c.lines)
            EXPECT_TRUE(Logged(line)) << line;
        EXPECT_EQ(reports_, std::vector<bool>{false});
        EXPECT_FALSE(gate.IsValidForMultiplayer());
        EXPECT_FALSE(gate.IsInitialized());
        EXPECT_TRUE(db_->listened.empty()) << "no retry, no stream";
        engine::Destroy(gate.Object());
        Frames(1);
    }
}

TEST_F(OnlineServiceTest, TheReadWaitsForTheDatabaseAndAnAnswerAfterTheEndIsDropped) {
    OnlineService& gate = Start("1.0.0", false);
    // The service has already run a frame without a database; installing one makes it read at
    // once, with no further frame.
    InitDatabase();
    ASSERT_EQ(db_->reads, std::vector<std::string>{"meta/versions"});
    AnswerRead({true, Stored("1.0.0", "1.0.0"), {}});
    EXPECT_TRUE(*db_->streamOpen);
    // This change is delivered but not yet handled when the object is destroyed. The next frame
    // must drop it, or a second report would appear.
    db_->onChange({true, Stored("2.0.0", "2.0.0"), {}});
    runtime_.Scenes().DestroyImmediate(gate.Object());
    Frames(1);
    EXPECT_FALSE(*db_->streamOpen);
    EXPECT_EQ(reports_, std::vector<bool>{true});
}

TEST_F(OnlineServiceTest, AnAppVersionThatDoesNotReadIsNeverLetOnline) {
    OnlineService& gate = Start("1.0");
    EXPECT_TRUE(Logged("Invalid Version length"));
    AnswerRead({true, Stored("0.0.1", "0.0.1"), {}});
    EXPECT_FALSE(gate.IsValidForMultiplayer());
    EXPECT_EQ(gate.CompareVersion("0.0.1"), std::nullopt);
}

}  // namespace
}  // namespace online
