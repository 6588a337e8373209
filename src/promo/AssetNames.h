#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace promo {

// The downloaded configuration names files and addresses; none of it is trusted.

// A local file name: 1 to 64 of letters, digits, '.', '_' and '-', and neither "." nor "..".
bool IsSafeLocalName(std::string_view name);

// An asset entry relative to the server's asset address: no scheme, no "..", "//", "\\", "@",
// "?", no leading '/', nothing below a space; its local name (after the last '/') is safe.
bool IsRelativeEntry(std::string_view entry);

// The part after the last '/' of an entry.
std::string LocalNameOf(std::string_view entry);

// folder / name when the name is safe and the joined path stays directly inside the folder.
std::optional<std::filesystem::path> PathInside(const std::filesystem::path& folder,
                                                std::string_view name);

// Text from the downloaded files as a log line may show it: at most `most` bytes, control
// characters as '?', so no file can forge or split log lines.
std::string Printable(std::string_view text, std::size_t most = 64);

// A store page the game may open: https on the store's host, or the store's own scheme.
bool IsStoreAddress(std::string_view url, std::string_view storeHost, std::string_view storeScheme);

}  // namespace promo
