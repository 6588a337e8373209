/*
 * Gives engine tests a runtime, a folder for assets and a capture of the log. The constructor
 * empties the folder, points the global Resources at it and registers the built-in components; a
 * test then writes JSON files, steps frames and searches the captured lines.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/BuiltinComponents.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"

namespace engine::test {

// A runtime over a private assets folder; the helpers write scene and template files into it
// and step frames at 60 per second.
class EngineFixture : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 60.0;

    // Process id and test name make up the folder's name, so test processes running side by side
    // do not share files.
    EngineFixture()
        : assets_(std::filesystem::temp_directory_path() /
                  ("engine-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          logs_([this](LogLevel, std::string_view line) { lines_.emplace_back(line); }) {
        std::filesystem::remove_all(assets_);
        std::filesystem::create_directories(assets_);
        Resources::Get().SetRoot(assets_);
        RegisterBuiltinComponents();
    }
    ~EngineFixture() override { std::filesystem::remove_all(assets_); }

    void WriteAsset(const std::string& path, const std::string& json) {
        auto file = assets_ / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << json;
        // Without this, a file written again within a test could still be served from the cache.
        Resources::Get().ClearCache();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime_.Frame(kFrame);
    }
    bool Logged(const std::string& text) const {
        for (auto& l : lines_)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Counts lines, not occurrences: a line with the text twice adds one.
    int CountLogged(const std::string& text) const {
        int n = 0;
        for (auto& l : lines_)
            if (l.find(text) != std::string::npos)
                ++n;
        return n;
    }

    std::filesystem::path assets_;
    std::vector<std::string> lines_;
    // Declared after lines_, which its sink fills, and before runtime_, so what the runtime logs
    // while it is destroyed is still captured.
    LogSinkScope logs_;
    Runtime runtime_;
};

}  // namespace engine::test
