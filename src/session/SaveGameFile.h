#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "session/SessionTypes.h"

namespace session {

// The saved game's file: one SaveStore as CBOR, marked as this game's saved game so that any
// other record is told apart. Writing goes through a temporary file and a rename, so a crash
// leaves the old save or the new one, never half of one.

// The file's name in the app's persistent data folder.
inline constexpr const char* SAVE_GAME_FILE = "gamesave.save";

std::vector<std::uint8_t> EncodeSaveGame(const SaveStore& store);
// The record, or none with the reason in `error` when the bytes are not CBOR or hold
// anything but a saved game of this format (a missing field, a value out of range, two tokens
// on one square).
std::optional<SaveStore> DecodeSaveGame(const std::vector<std::uint8_t>& bytes, std::string& error);

// False (logged) when the file could not be written; an old file is then left as it was.
bool WriteSaveGame(const std::filesystem::path& file, const SaveStore& store);
// The saved game, or none when there is none. A file that cannot be read or holds something
// else is reported, moved aside (".damaged-N") so that nothing is lost, and reads as none.
// Never throws.
std::optional<SaveStore> ReadSaveGame(const std::filesystem::path& file);
// Removes the file and a temporary file a crash may have left; false (logged) when it stays.
bool DeleteSaveGame(const std::filesystem::path& file);

}  // namespace session
