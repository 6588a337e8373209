#include "settings/AssetsDir.h"

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(AssetsDirTest, ProgramsInTheBuildTreeUseTheSourceTreeAndInstalledOnesTheirOwn) {
    struct Case {
        const char* program;
        const char* buildDir;
        const char* expected;
    } cases[] = {
        {"/src/build/src/app/checkers", "/src/build", "/src/assets"},
        {"/src/build/src/app/checkers", "/src/build/", "/src/assets"},
        {"/usr/bin/checkers", "/src/build", "/usr/share/checkers"},
        {"/tmp/prefix/bin/checkers-perft", "/src/build", "/tmp/prefix/share/checkers"},
        // A folder whose name only starts like the build tree's is not inside it.
        {"/src/build-2/bin/checkers", "/src/build", "/src/build-2/share/checkers"},
        // An installed program never falls back to the source tree, even inside it.
        {"/src/stage/usr/bin/checkers", "/src/build", "/src/stage/usr/share/checkers"},
        // Without its own path the program can only be where it was built.
        {"", "/src/build", "/src/assets"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssetsDirFor({c.program, c.buildDir, "/src/assets", "../share/checkers"}),
                  std::filesystem::path(c.expected))
            << c.program << " built in " << c.buildDir;
    }
}

}  // namespace
}  // namespace settings
