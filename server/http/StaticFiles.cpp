/*
 * Answers a request with the content of a file below the root folder. Handle strips the mount
 * prefix, has SafeRelative check the remaining text, then resolves links and checks the place
 * again before it reads anything. Refusals are small JSON answers.
 */
#include "http/StaticFiles.h"

#include <fstream>
#include <sstream>

namespace server::http {
namespace {

// Files are read whole into memory, so this bounds what one answer takes; larger ones are reported
// as not found.
constexpr std::uintmax_t kMaxFile = 32 * 1024 * 1024;

// The match is case-sensitive: ".PNG" is sent as plain bytes.
std::string ContentType(const std::filesystem::path& file) {
    auto ext = file.extension().string();
    if (ext == ".json")
        return "application/json";
    if (ext == ".png")
        return "image/png";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".svg")
        return "image/svg+xml";
    if (ext == ".txt")
        return "text/plain; charset=utf-8";
    if (ext == ".html")
        return "text/html; charset=utf-8";
    return "application/octet-stream";
}

// Each segment must be a plain name: no "..", no ".", no hidden files, no back-slashes.
bool SafeRelative(const std::string& rel) {
    if (rel.empty())
        return false;
    size_t start = 0;
    // Equality is let in so that a trailing slash yields an empty last segment: "a/" is refused.
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        std::string segment = rel.substr(start, slash == std::string::npos ? slash : slash - start);
        if (segment.empty() || segment[0] == '.')
            return false;
        // The cast keeps UTF-8 bytes, negative where char is signed, from counting as control
        // characters.
        for (char c : segment)
            if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
                return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

Response StaticFiles::Handle(const Request& request) {
    if (request.method != "GET" && request.method != "HEAD")
        return Response::Json(405, R"({"error":"method not allowed"})");
    // The path must begin with the prefix, which is not checked here. The prefix needs its final
    // slash, or the rest would start with one and be refused.
    std::string rel = request.path.substr(prefix_.size());
    if (!SafeRelative(rel))
        return Response::Json(400, R"({"error":"invalid path"})");
    std::error_code ec;
    auto file = root_ / rel;
    // Symbolic links may not lead outside the folder either.
    auto real = std::filesystem::weakly_canonical(file, ec);
    auto base = std::filesystem::weakly_canonical(root_, ec);
    // Compares whole path components, so "/srv/files-old" does not pass as being inside
    // "/srv/files".
    auto [end, _] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (ec || end != base.end())
        return Response::Json(400, R"({"error":"invalid path"})");
    // On an error file_size returns the largest value, so that case ends in the 404 too.
    if (!std::filesystem::is_regular_file(real, ec) ||
        std::filesystem::file_size(real, ec) > kMaxFile)
        return Response::Json(404, R"({"error":"not found"})");
    std::ifstream in(real, std::ios::binary);
    if (!in)
        return Response::Json(404, R"({"error":"not found"})");
    std::ostringstream content;
    content << in.rdbuf();
    Response r;
    r.contentType = ContentType(real);
    r.body = content.str();
    return r;
}

}  // namespace server::http
