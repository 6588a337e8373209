/*
 * Builds the set of recommended games from JSON that is already local, without touching the
 * network. Both routes hand ParseRecGames the same kind of source and differ mainly in the
 * callback that turns a picture's file name into a sprite path, or into an empty string when no
 * usable picture is found. The shipped set is read only if the downloaded one yields nothing
 * valid.
 */
#include "promo/RecGamesChoice.h"

#include <nlohmann/json.hpp>

#include "engine/AtomicFile.h"
#include "engine/JsonDepth.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "promo/AssetNames.h"
#include "promo/RecGamesParser.h"

namespace promo {
namespace {

using Type = RecommendedGames::versionTypeRecGames;

std::optional<RecommendedGames> Downloaded(const RecGamesChoiceInput& input) {
    auto text = engine::ReadWholeFile(input.folders.AppsInfo());
    // The nesting depth is checked on the raw text before the parser builds anything from it. The
    // parse then runs with exceptions off, so broken text comes back as a discarded value.
    if (!text || !engine::JsonDepthWithin(*text))
        return std::nullopt;
    const nlohmann::json info = nlohmann::json::parse(*text, nullptr, false);
    if (info.is_discarded() || !info.is_object())
        return std::nullopt;
    RecGamesSource source{input.language, input.fallbackLanguage, Type::REMOTE_REC_GAMES,
                          input.localVersion.empty() ? "default" : input.localVersion,
                          [&](const std::string& name) -> std::string {
                              auto path = PathInside(input.folders.Assets(), name);
                              std::error_code ec;
                              if (!path || !std::filesystem::is_regular_file(*path, ec)) {
                                  engine::Log::Warning("File: " + Printable(name) + " wrong file");
                                  return {};
                              }
                              return kDownloadedSprites + name;
                          }};
    return ParseRecGames(info, source);
}

std::optional<RecommendedGames> Shipped(const RecGamesChoiceInput& input) {
    const nlohmann::json* info = engine::Resources::Get().LoadJson(kDefaultAppsInfo);
    if (!info || !info->is_object())
        return std::nullopt;
    RecGamesSource source{input.language, input.fallbackLanguage, Type::DEFAULT_REC_GAMES,
                          "default", [](const std::string& name) -> std::string {
                              if (!IsSafeLocalName(name))
                                  return {};
                              // Only the stem is kept, so the configured extension need not match
                              // the shipped file: "icon.png" gives "DefaultRecApps/Icons/icon",
                              // which is looked up as .png or .svg.
                              const std::string stem = std::filesystem::path(name).stem().string();
                              const std::string sprite = kDefaultIcons + stem;
                              if (!engine::Resources::Get().Resolve(sprite, {".png", ".svg"}))
                                  return {};
                              return sprite;
                          }};
    return ParseRecGames(*info, source);
}

}  // namespace

std::optional<RecommendedGames> ChooseRecGames(const RecGamesChoiceInput& input) {
    if (auto downloaded = Downloaded(input); downloaded && downloaded->Valid())
        return downloaded;
    if (auto shipped = Shipped(input); shipped && shipped->Valid())
        return shipped;
    return std::nullopt;
}

}  // namespace promo
