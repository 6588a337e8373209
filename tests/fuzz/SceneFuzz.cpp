// A scene or template file: parsed with the game's depth bound, then built into objects.
#include "ParserFuzz.h"
#include "engine/JsonDepth.h"
#include "engine/Log.h"
#include "engine/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::SceneManager* scenes = [] {
        engine::Log::SetLevel(engine::LogLevel::Error);
        return new engine::SceneManager();
    }();
    auto description = engine::ParseJsonBounded(std::string(AsText(data, size)));
    if (!description.is_discarded())
        scenes->Build(description, "Scenes/Fuzz");
    return 0;
}
