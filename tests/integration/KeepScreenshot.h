#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ImageSample.h"

namespace integration {

// Checks that the picture `png` in `dir` shows something (not one flat colour) and copies it to
// the screenshots folder of the build, where it is looked at.
inline void KeepScreenshot(const std::filesystem::path& dir, const std::string& png) {
    const std::filesystem::path shots = std::filesystem::path(SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
    int width = 0, height = 0;
    EXPECT_GT(engine::test::DistinctColours(dir / png, width, height), 40u) << png;
    std::filesystem::copy_file(dir / png, shots / png,
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace integration
