#pragma once

#include <filesystem>
#include <string>

namespace server::store {

// The server's files hold credentials (password hashes, session and device hashes, recovery
// codes): they are readable by the server's user alone.

// Creates the folder 0700 when missing; an existing folder is left as the operator set it.
void MakePrivateFolder(const std::filesystem::path& folder);
// Creates the file 0600 when missing, else takes the group's and others' rights from it.
void MakePrivateFile(const std::filesystem::path& file);
// The text of the key file, created 0600 with the text from make() when missing. Throws
// std::runtime_error when it cannot be read or written.
std::string ReadOrCreateSecret(const std::filesystem::path& file, std::string (*make)());

}  // namespace server::store
