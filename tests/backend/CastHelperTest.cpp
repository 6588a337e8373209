/*
 * Checks how CastHelper turns a general PlayFabResult into a concrete result and reads a bool or
 * an int member out of a cloud function's return value. A wrong type throws from Get, whereas the
 * two member readers log an error and return false or 0.
 */
#include <gtest/gtest.h>

#include "FakeTitleService.h"
#include "backend/CastHelper.h"

namespace backend::testing {
namespace {

// Returns the base type, so the helper has to find the concrete type itself.
std::shared_ptr<PlayFabResult> FunctionReturned(nlohmann::json value) {
    auto result = std::make_shared<ExecuteCloudScriptResult>();
    result->FunctionResult = std::move(value);
    return result;
}

TEST(CastHelper, GetGivesTheConcreteResultNoneOrABadCast) {
    std::shared_ptr<PlayFabResult> login = std::make_shared<LoginResult>();
    EXPECT_NE(CastHelper::Get<LoginResult>(login), nullptr);
    EXPECT_EQ(CastHelper::Get<LoginResult>(nullptr), nullptr);
    EXPECT_THROW(CastHelper::Get<GetAccountInfoResult>(login), std::bad_cast);
}

TEST(CastHelper, ReadsFunctionResultMembers) {
    // Many rows log errors on purpose, so stderr output is off until the table is done.
    engine::Log::SetStderr(false);
    struct Case {
        const char* name;
        std::shared_ptr<PlayFabResult> result;
        bool flag;
        int number;
        bool logged;
    };
    using nlohmann::json;
    // A missing member, a null return value and a null result are quiet; a value of the wrong kind
    // is logged. The value 0x100000007 is 2^32 + 7, so its low 32 bits give 7.
    const Case cases[] = {
        {"true", FunctionReturned({{"result", true}}), true, 0, true},  // GetInt on a bool
        {"false", FunctionReturned({{"result", false}}), false, 0, true},
        {"missing member", FunctionReturned({{"other", 1}}), false, 0, false},
        {"nothing returned", FunctionReturned(nullptr), false, 0, false},
        {"no result at all", nullptr, false, 0, false},
        {"number", FunctionReturned({{"result", 2}}), false, 2, true},  // GetResult on a number
        {"cut to 32 bits", FunctionReturned({{"result", 0x100000007ull}}), false, 7, true},
        {"text", FunctionReturned({{"result", "yes"}}), false, 0, true},
        {"not an object", FunctionReturned(json::array({1, 2})), false, 0, true},
        {"plain number returned", FunctionReturned(5), false, 0, true},
        {"another result type", std::make_shared<LoginResult>(), false, 0, true},
    };
    for (const auto& c : cases) {
        // A new capture per row keeps an earlier row's error from counting here.
        LogCapture log;
        EXPECT_EQ(CastHelper::GetResult(c.result, "result"), c.flag) << c.name;
        EXPECT_EQ(CastHelper::GetInt(c.result, "result"), c.number) << c.name;
        // One check covers both reads: the "true" row logs because GetInt meets a bool, although
        // GetResult succeeded.
        EXPECT_EQ(
            log.Has(engine::LogLevel::Error, "Failed to get cloudscript result -> script failed"),
            c.logged)
            << c.name;
    }
    engine::Log::SetStderr(true);
}

}  // namespace
}  // namespace backend::testing
