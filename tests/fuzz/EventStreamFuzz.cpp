// The client's reading of a change stream, fed in pieces as they arrive from the network: the
// first byte picks the piece length.
#include "ParserFuzz.h"
#include "progression/EventStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t piece = data[0] % 16 + 1;
    std::size_t events = 0;
    progression::EventStream stream([&](const std::string&, const std::string&) { ++events; });
    auto text = AsText(data + 1, size - 1);
    for (std::size_t at = 0; at < text.size(); at += piece)
        stream.Feed(text.substr(at, piece));
    return 0;
}
