// The preference file as the game reads it at start.
#include <filesystem>
#include <fstream>

#include "ParserFuzz.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file = [] {
        engine::Log::SetLevel(engine::LogLevel::Error);
        auto dir = std::filesystem::temp_directory_path() / "checkers-preference-fuzz";
        std::filesystem::create_directories(dir);
        return dir / "preferences.json";
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::PreferenceStore store(file);
    store.GetString("fuzz", "");
    // A damaged file is kept aside; the next run starts without it.
    auto aside = file;
    aside += ".damaged-1";
    std::filesystem::remove(aside);
    return 0;
}
