// The text of a --script file.
#include "ParserFuzz.h"
#include "engine/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    engine::ScriptRunner::Parse(AsText(data, size), error);
    return 0;
}
