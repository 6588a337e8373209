#pragma once

#include <filesystem>

namespace settings {

// Where a program finds the assets when no option names them.
struct AssetsLocation {
    std::filesystem::path program;          // the running executable
    std::filesystem::path buildDir;         // the build tree it was built in
    std::filesystem::path sourceAssets;     // the source tree's assets, for programs in the build
    std::filesystem::path installRelative;  // from the installed program's folder to its assets
};

// A program inside the build tree uses the source tree's assets; any other (an installed one)
// uses the assets installed beside it and never the source tree.
std::filesystem::path AssetsDirFor(const AssetsLocation& where);

// AssetsDirFor this running program.
std::filesystem::path DefaultAssetsDir();

}  // namespace settings
