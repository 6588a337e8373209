#include <gtest/gtest.h>

#include <string>

#include "backend/PlayFabErrorCode.h"
#include "title/TitleError.h"

namespace backend::testing {
namespace {

// The server and the game keep their own tables of the wire's error codes; every code the
// server can send must mean the same to the game, or the queue would classify it wrongly.
TEST(WireErrorCodes, EveryCodeTheServerSendsIsKnownToTheGameByTheSameName) {
    int checked = 0;
    for (int number = 1000; number < 3000; ++number) {
        const std::string name =
            server::title::ErrorName(static_cast<server::title::ErrorCode>(number));
        if (name == "UnknownError" && number != 1039)
            continue;  // not a code of the server
        ++checked;
        EXPECT_EQ(ErrorCodeName(static_cast<PlayFabErrorCode>(number)), name) << number;
    }
    EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace backend::testing
