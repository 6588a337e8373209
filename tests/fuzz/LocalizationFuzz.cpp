// A localization file's text.
#include "ParserFuzz.h"
#include "engine/Log.h"
#include "ui/localization/LocalizationService.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static's initializer runs on the first input only, so the log level is set before the
    // first Parse.
    static const bool quiet = (engine::Log::SetLevel(engine::LogLevel::Error), true);
    (void)quiet;
    ui::LocalizationService::Parse(AsText(data, size), "fuzz");
    return 0;
}
