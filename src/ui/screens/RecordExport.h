#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A kept match record handed to the player: its text for the clipboard, or a copy in a folder
// of his own that he finds again.
namespace ui {

// "checkers-games" in the documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents when it
// exists, else the home folder); empty without a home.
std::filesystem::path GamesFolder();
// Letters, digits, "-" and "_" of the text, anything else as "_", at most 40 of them.
std::string SafeFileName(std::string_view text);

// The record file's text; none when it cannot be read.
std::optional<std::string> ReadRecordText(const std::filesystem::path& record);
// Copies the record into the folder (created 0700, the file 0600) under a name made of its
// date and players ("2026.12.24_Ann-Bob.pdn", then "-2", "-3" ...); none when it fails.
std::optional<std::filesystem::path> ExportRecord(const std::filesystem::path& record,
                                                  const std::filesystem::path& folder);

}  // namespace ui
