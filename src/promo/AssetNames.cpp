/*
 * Checks the names and addresses taken from the downloaded configuration before they become paths,
 * log text or opened pages. An entry is judged as a whole and then by its local name, and
 * PathInside repeats the name check before it joins anything. The functions share no state, and a
 * refusal is a false or an empty result.
 */
#include "promo/AssetNames.h"

#include <algorithm>
#include <cctype>

namespace promo {
namespace {

constexpr std::size_t kMaxLocalName = 64;
constexpr std::size_t kMaxEntry = 256;

bool NameCharacter(char c) {
    // The cast matters: isalnum is undefined for a negative char, which bytes from 0x80 up can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool Plain(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

}  // namespace

bool IsSafeLocalName(std::string_view name) {
    if (name.empty() || name.size() > kMaxLocalName || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), NameCharacter);
}

bool IsRelativeEntry(std::string_view entry) {
    if (entry.empty() || entry.size() > kMaxEntry || entry.front() == '/' || !Plain(entry))
        return false;
    for (std::string_view bad : {":", "..", "//", "\\", "@", "?", "#", "%"}) {
        if (entry.find(bad) != std::string_view::npos)
            return false;
    }
    // An entry that ends in a slash has an empty local name and fails here: "icons/" is refused,
    // "icons/a.png" passes.
    return IsSafeLocalName(LocalNameOf(entry));
}

std::string LocalNameOf(std::string_view entry) {
    const auto slash = entry.rfind('/');
    return std::string(slash == std::string_view::npos ? entry : entry.substr(slash + 1));
}

std::optional<std::filesystem::path> PathInside(const std::filesystem::path& folder,
                                                std::string_view name) {
    if (!IsSafeLocalName(name))
        return std::nullopt;
    // The added "x" makes the parent come out alike with and without a trailing slash: "assets"
    // and "assets/" both give "assets".
    const std::filesystem::path base = (folder / "x").lexically_normal().parent_path();
    const std::filesystem::path joined = (folder / std::string(name)).lexically_normal();
    if (joined.parent_path() != base)
        return std::nullopt;
    return joined;
}

std::string Printable(std::string_view text, std::size_t most) {
    std::string shown(text.substr(0, most));
    for (char& c : shown) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            c = '?';
    }
    return shown;
}

bool IsStoreAddress(std::string_view url, std::string_view storeHost,
                    std::string_view storeScheme) {
    if (!Plain(url))
        return false;
    // At least one character must follow the colon, so a bare scheme does not pass.
    if (!storeScheme.empty() && url.size() > storeScheme.size() + 1 &&
        url[storeScheme.size()] == ':' &&
        EqualsIgnoringCase(url.substr(0, storeScheme.size()), storeScheme))
        return true;
    constexpr std::string_view kHttps = "https://";
    // substr shortens itself to the text there is, so an address under eight characters simply
    // compares unequal.
    if (storeHost.empty() || !EqualsIgnoringCase(url.substr(0, kHttps.size()), kHttps))
        return false;
    const std::string_view rest = url.substr(kHttps.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // "store.example@evil" or "store.example:8443" name another authority than the store.
    return EqualsIgnoringCase(host, storeHost);
}

}  // namespace promo
