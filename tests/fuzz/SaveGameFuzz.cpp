// The saved game's decoder: any bytes are a game or a clear error, never a crash.
#include <vector>

#include "ParserFuzz.h"
#include "session/SaveGameFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    session::DecodeSaveGame(std::vector<std::uint8_t>(data, data + size), error);
    return 0;
}
