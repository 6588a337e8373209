/*
 * Loads the game's settings from a JSON file over built-in defaults and keeps one installed
 * instance for the whole program. Load builds a Storage, whose constructor reads the file through
 * ReadAll, adds the word lists from the same assets folder and then installs it; Instance does
 * this with the default folder if nothing is installed yet. Problems with the file or a field's
 * type are logged and leave defaults in place. The colour choice is separate: it lives in the
 * preference store and is read afresh on each call.
 */
#include "settings/Storage.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/AtomicFile.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "settings/AssetsDir.h"
#include "settings/PlayerPrefKeys.h"

namespace settings {
namespace {

using nlohmann::json;

// Holds the one instance in a function-local static, so it is made on first use and does not
// depend on the order in which other globals are set up. It is null until Load fills it.
std::unique_ptr<Storage>& Installed() {
    static std::unique_ptr<Storage> storage;
    return storage;
}

// Reads one field when the file sets it with a fitting type; otherwise the default stays and a
// wrong type is reported, so a typo in the asset never silently becomes a zero.
template <typename T>
void Read(const json& object, const char* key, T& field, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end())
        return;
    try {
        // The conversion throws before the assignment happens, so a field of the wrong type is
        // left untouched.
        field = it->get<T>();
    } catch (const json::exception&) {
        engine::Log::Warning("[Storage] Field \"" + std::string(key) + "\" in " + where +
                             " has the wrong type; keeping its default.");
    }
}

void ReadDifficulty(const json& object, const char* key, Difficulty& field,
                    const std::string& where) {
    // Starts from the current value, so a missing key or a wrong type passes the range check below
    // and writes the same difficulty back. With the default Easy, the text "Hard" leaves 1 and
    // stays Easy, while the number 5 is read but then refused by the range check.
    int32_t value = static_cast<int32_t>(field);
    Read(object, key, value, where);
    if (value < 1 || value > 3) {
        engine::Log::Warning("[Storage] Field \"" + std::string(key) + "\" in " + where +
                             " is not a difficulty; keeping its default.");
        return;
    }
    field = static_cast<Difficulty>(value);
}

// Works on its own copy of the profile, so keys missing from the object keep the values passed in.
AIConfig ReadProfile(const json& object, AIConfig profile, const std::string& where) {
    Read(object, "MAN", profile.MAN, where);
    Read(object, "KING", profile.KING, where);
    Read(object, "BACKROW", profile.BACKROW, where);
    Read(object, "MIDDLE", profile.MIDDLE, where);
    Read(object, "MIDDLE_OUTER", profile.MIDDLE_OUTER, where);
    Read(object, "LOST", profile.LOST, where);
    Read(object, "PROTECTED", profile.PROTECTED, where);
    Read(object, "EnableRandomChoices", profile.EnableRandomChoices, where);
    Read(object, "FullRandomFactor", profile.FullRandomFactor, where);
    Read(object, "RandomScoreDiff", profile.RandomScoreDiff, where);
    return profile;
}

OnlineBotConfig ReadBot(const json& object, const std::string& where) {
    OnlineBotConfig bot;
    Read(object, "Name", bot.Name, where);
    Read(object, "PlayFabID", bot.PlayFabID, where);
    ReadDifficulty(object, "Difficulty", bot.Difficulty, where);
    Read(object, "avatarSelection", bot.avatarSelection, where);
    Read(object, "badgesSelection", bot.badgesSelection, where);
    return bot;
}

void ReadAll(const json& root, Storage& s, const std::string& where) {
    Read(root, "difficultyEasy", s.difficultyEasy, where);
    Read(root, "difficultyNormal", s.difficultyNormal, where);
    Read(root, "difficultyHard", s.difficultyHard, where);
    Read(root, "emptyMoveLimit", s.emptyMoveLimit, where);
    Read(root, "emptyMoveLimitWarning", s.emptyMoveLimitWarning, where);
    Read(root, "emptyMoveDrawLimit", s.emptyMoveDrawLimit, where);
    Read(root, "MaxManCounterForDraw", s.MaxManCounterForDraw, where);
    Read(root, "scoreForWin", s.scoreForWin, where);
    Read(root, "scoreForDraw", s.scoreForDraw, where);
    Read(root, "scoreForDefeat", s.scoreForDefeat, where);
    Read(root, "maxBotDefeats", s.maxBotDefeats, where);
    Read(root, "avatarEasy", s.avatarEasy, where);
    Read(root, "avatarNormal", s.avatarNormal, where);
    Read(root, "avatarHard", s.avatarHard, where);
    Read(root, "ProfileIndexEasy", s.ProfileIndexEasy, where);
    Read(root, "ProfileIndexNormal", s.ProfileIndexNormal, where);
    Read(root, "ProfileIndexHard", s.ProfileIndexHard, where);
    Read(root, "LoadingScene", s.LoadingScene, where);
    Read(root, "MainMenuScene", s.MainMenuScene, where);
    Read(root, "GameScene", s.GameScene, where);
    Read(root, "ResultScene", s.ResultScene, where);
    Read(root, "AboutScene", s.AboutScene, where);
    Read(root, "RulesScene", s.RulesScene, where);
    Read(root, "LeaderboardScene", s.LeaderboardScene, where);
    Read(root, "ReplayScene", s.ReplayScene, where);
    Read(root, "AvatarSelectionScene", s.AvatarSelectionScene, where);
    Read(root, "BadgeSelectionScene", s.BadgeSelectionScene, where);
    Read(root, "TransitionScene", s.TransitionScene, where);
    Read(root, "TimerLength", s.TimerLength, where);
    Read(root, "TimerWarning", s.TimerWarning, where);
    Read(root, "TimerWarningLast", s.TimerWarningLast, where);
    Read(root, "FirstBoarding", s.FirstBoarding, where);
    Read(root, "BoardingCheck", s.BoardingCheck, where);

    if (const auto it = root.find("AIProfiles"); it != root.end()) {
        // The size check keeps the index below within s.AIProfiles. A shorter list is fine: two
        // entries change profiles 0 and 1 and leave the rest at their defaults.
        if (!it->is_array() || it->size() > s.AIProfiles.size()) {
            engine::Log::Warning("[Storage] \"AIProfiles\" in " + where +
                                 " is not a list of up to 3 profiles; keeping the defaults.");
        } else {
            for (std::size_t i = 0; i < it->size(); ++i) {
                // An entry that is no object is skipped but still counts as a position, so [null,
                // {"MAN": 6}] leaves profile 0 alone and changes only MAN in profile 1.
                if ((*it)[i].is_object())
                    s.AIProfiles[i] = ReadProfile((*it)[i], s.AIProfiles[i], where);
            }
        }
    }
    if (const auto it = root.find("BotConfigs"); it != root.end()) {
        if (!it->is_array()) {
            engine::Log::Warning("[Storage] \"BotConfigs\" in " + where +
                                 " is not a list; keeping the defaults.");
        } else {
            for (const auto& entry : *it) {
                // Entries are added after those already in the list, and one that is no object is
                // left out, so a bot's index can differ from its position in the file.
                if (entry.is_object())
                    s.BotConfigs.push_back(ReadBot(entry, where));
            }
        }
    }
}

}  // namespace

// An unreadable file, broken JSON or a root that is no object ends the constructor early, yet the
// object is complete and holds its defaults. The word lists are not read here; Load adds them.
Storage::Storage(const std::filesystem::path& settingsFile) {
    const std::string where = settingsFile.string();
    const auto text = engine::ReadWholeFile(settingsFile);
    if (!text) {
        engine::Log::Error("[Storage] Cannot read settings file " + where + "; using defaults.");
        return;
    }
    json root;
    try {
        root = json::parse(*text);
    } catch (const json::exception& ex) {
        engine::Log::Error("[Storage] Settings file " + where + " is not valid JSON (" + ex.what() +
                           "); using defaults.");
        return;
    }
    // Text such as [] or 5 is valid JSON and gets past the parser, but ReadAll looks up its fields
    // by key and needs an object.
    if (!root.is_object()) {
        engine::Log::Error("[Storage] Settings file " + where +
                           " holds no object; using defaults.");
        return;
    }
    ReadAll(root, *this, where);
}

std::filesystem::path Storage::SettingsFileIn(const std::filesystem::path& assetsDir) {
    return assetsDir / "Settings" / "Storage.json";
}

std::filesystem::path Storage::WordListsIn(const std::filesystem::path& assetsDir) {
    return assetsDir / "Profanity";
}

Storage& Storage::Instance() {
    // A program that wants another assets folder can call Load first; this default load is then
    // skipped.
    if (!Installed())
        Load(DefaultAssetsDir());
    return *Installed();
}

void Storage::Load(const std::filesystem::path& assetsDir) {
    // The new instance is completed in a local pointer, so if a step here throws, the one
    // installed before stays in place.
    auto storage = std::make_unique<Storage>(SettingsFileIn(assetsDir));
    storage->profanity_ = engine::ProfanityFilter::LoadFolder(WordListsIn(assetsDir));
    // Replacing the pointer destroys the previous Storage, so a reference taken from Instance
    // before a second Load must not be used after it.
    Installed() = std::move(storage);
}

Storage::ColorSelectionTypes Storage::GetColorSelectionCurrent() {
    // With no stored choice the fallback 0 maps to Black.
    return GetColorSelectionForInt(
        engine::PreferenceStore::Get().GetInt(SessionPrefKeys::COLOR_SELECTION, 0));
}

Storage::ColorSelectionTypes Storage::GetColorSelectionForInt(int32_t colorSelection) {
    // Any number but 0 counts as White, so a stored 2 or -1 is accepted too.
    return colorSelection != 0 ? ColorSelectionTypes::White : ColorSelectionTypes::Black;
}

void Storage::SetColorSelectionCurrent(ColorSelectionTypes colorSelection) {
    auto& store = engine::PreferenceStore::Get();
    // Stores the enum's own number, 0 for Black and 1 for White, which GetColorSelectionForInt
    // turns back into the same colour.
    store.SetInt(SessionPrefKeys::COLOR_SELECTION, static_cast<int32_t>(colorSelection));
    store.Save();
}

int32_t Storage::GetDifficulty(Difficulty difficulty) const {
    // Maps the player's choice to the number configured for it, which need not equal the enum's
    // own value.
    switch (difficulty) {
        case Difficulty::Easy:
            return difficultyEasy;
        case Difficulty::Normal:
            return difficultyNormal;
        case Difficulty::Hard:
            return difficultyHard;
    }
    // Reached only by a value outside the three names, such as a cast from 4.
    throw std::out_of_range("difficulty: " + std::to_string(static_cast<int32_t>(difficulty)) +
                            " is not a difficulty");
}

int32_t Storage::GetAvatarSelectionForDifficulty(int32_t difficulty) const {
    // Expects the configured number that GetDifficulty returns, not the enum's value. The order
    // matters when two settings are equal: if Easy and Normal were both 2, a 2 would give
    // avatarEasy. A number matching none gets the default avatar and no exception.
    if (difficulty == difficultyEasy)
        return avatarEasy;
    if (difficulty == difficultyNormal)
        return avatarNormal;
    if (difficulty == difficultyHard)
        return avatarHard;
    return DEFAULT_AVATAR_SELECTION_ID;
}

}  // namespace settings
