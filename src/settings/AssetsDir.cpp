#include "settings/AssetsDir.h"

#include <algorithm>

namespace settings {

namespace {

bool IsInside(const std::filesystem::path& file, const std::filesystem::path& dir) {
    const auto f = file.lexically_normal();
    const auto d = dir.lexically_normal();
    // Compared by path components, so /b/build-2 is not inside /b/build; a trailing slash of
    // `dir` leaves an empty last component.
    auto dEnd = d.end();
    if (dEnd != d.begin() && std::prev(dEnd)->empty())
        --dEnd;
    return std::mismatch(d.begin(), dEnd, f.begin(), f.end()).first == dEnd;
}

}  // namespace

std::filesystem::path AssetsDirFor(const AssetsLocation& where) {
    if (where.program.empty() || IsInside(where.program, where.buildDir))
        return where.sourceAssets;
    return (where.program.parent_path() / where.installRelative).lexically_normal();
}

std::filesystem::path DefaultAssetsDir() {
    std::error_code ec;
    auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        program.clear();
    return AssetsDirFor(
        {program, CHECKERS_BUILD_DIR, CHECKERS_ASSETS_DIR, CHECKERS_INSTALLED_ASSETS});
}

}  // namespace settings
