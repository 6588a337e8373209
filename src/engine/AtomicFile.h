#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Writes the whole content to a temporary file beside the target, flushes it and renames it
// over the target, so a crash leaves either the old file or the new one, never half of one.
// Returns false (and logs) on failure; the old file is then untouched.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view content);

// The whole file, or none when it does not exist or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Moves an unreadable file aside as "<name>.damaged-<n>" so that nothing overwrites it; returns
// the new path, or none when it could not be moved.
std::optional<std::filesystem::path> KeepAside(const std::filesystem::path& file);

}  // namespace engine
