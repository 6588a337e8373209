/*
 * Finds the board's token and square objects in the loaded scenes by tag and keeps their links to
 * each other in step with their rules coordinates. No list is kept between calls: every lookup
 * scans the scenes again, so an object that has been deactivated drops out at once. Linking a
 * board and restoring a saved one both clear the old links first and then join each pair through
 * PlaceToken. Scripts reach the same lookups through square names.
 */
#include "session/BoardObjects.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/ScriptRunner.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Image.h"

namespace session {

namespace {

template <typename T>
std::vector<T*> AllWithTag(const char* tag) {
    std::vector<T*> found;
    // Without a runtime there are no scenes to search, so the list stays empty and the single
    // lookups built on it give null.
    if (!engine::Runtime::Exists())
        return found;
    for (engine::SceneObject* object : engine::Scenes().FindAllWithTag(tag))
        if (object->ActiveInHierarchy())
            if (T* component = object->GetComponent<T>())
                found.push_back(component);
    return found;
}

template <typename T>
T* AtPosition(const std::vector<T*>& all, int32_t x, int32_t y) {
    // If two objects share a square, the first in list order wins.
    for (T* t : all)
        if (t->PosX == x && t->PosY == y)
            return t;
    return nullptr;
}

// A name that is no square and a square without an object both end as null, so the caller cannot
// tell them apart.
template <typename T>
engine::SceneObject* ScriptTarget(std::string_view name, T* (*find)(int32_t, int32_t)) {
    const auto square = ParseSquare(name);
    T* found = square ? find(square->X, square->Y) : nullptr;
    return found ? &found->Object() : nullptr;
}

}  // namespace

void RegisterBoardComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<Token>(Token::TYPE);
    registry.Register<TokenSlot>(TokenSlot::TYPE);
    auto& targets = engine::ScriptTargets::Instance();
    // The search runs anew on each call, so it sees the board as it stands then and not as it was
    // at registration.
    targets.Register("token",
                     [](std::string_view name) { return ScriptTarget<Token>(name, FindToken); });
    targets.Register("square", [](std::string_view name) {
        return ScriptTarget<TokenSlot>(name, FindTokenSlot);
    });
}

std::optional<rules::Coords> ParseSquare(std::string_view name) {
    if (name.size() != 2)
        return std::nullopt;
    const char column = static_cast<char>(name[0] & ~0x20);  // either case
    // "c3" gives 'C' - 'A' + 1 = 3 and '3' - '0' = 3; "I1" gives column 9 and "A0" row 0, which
    // the range check refuses.
    const rules::Coords c{column - 'A' + 1, name[1] - '0'};
    if (!c.ValidPosition())
        return std::nullopt;
    return c;
}

std::vector<Token*> AllTokens() {
    return AllWithTag<Token>(Token::TAG);
}

std::vector<TokenSlot*> AllTokenSlots() {
    return AllWithTag<TokenSlot>(TokenSlot::TAG);
}

Token* FindToken(int32_t PosX, int32_t PosY) {
    return AtPosition(AllTokens(), PosX, PosY);
}

TokenSlot* FindTokenSlot(int32_t PosX, int32_t PosY) {
    return AtPosition(AllTokenSlots(), PosX, PosY);
}

void PlaceToken(Token& token, TokenSlot& slot) {
    // The old square is emptied only while it still points at this token; another token may have
    // been linked there since.
    if (TokenSlot* old = token.Slot.Get(); old && old != &slot && old->TokenRef == &token)
        old->TokenRef.Reset();
    token.Slot = slot.Handle<TokenSlot>();
    slot.TokenRef = token.Handle<Token>();
    token.PosX = slot.PosX;
    token.PosY = slot.PosY;
}

std::vector<rules::BoardSlot> LinkTokensToSlots() {
    const std::vector<Token*> tokens = AllTokens();
    // Links are cleared before any is set, so a token whose position matches no square object ends
    // up without one.
    for (Token* token : tokens)
        token->Slot.Reset();
    std::vector<rules::BoardSlot> board;
    for (TokenSlot* slot : AllTokenSlots()) {
        slot->TokenRef.Reset();
        if (Token* token = AtPosition(tokens, slot->PosX, slot->PosY))
            PlaceToken(*token, *slot);
        // Taken after the linking above, so the record is made from the square's new state.
        board.push_back(slot->ToBoardSlot());
    }
    return board;
}

std::vector<TokenSlot*> PlaceSavedTokens(const std::vector<rules::TokenData>& saved) {
    std::vector<Token*> first, others;
    for (Token* token : AllTokens()) {
        // From here on Used means that a saved record has claimed this object.
        token->Used = false;
        (token->Owner == rules::Players::Player1 ? first : others).push_back(token);
    }
    std::size_t nextFirst = 0, nextOther = 0;
    for (const rules::TokenData& record : saved) {
        const bool isFirst = record.Owner == rules::Players::Player1;
        std::vector<Token*>& side = isFirst ? first : others;
        std::size_t& next = isFirst ? nextFirst : nextOther;
        // A surplus record is logged and skipped; the records after it are still placed.
        if (next >= side.size()) {
            engine::Log::Error("[GameMode] Saved game holds more tokens of " +
                               std::string(rules::PlayerName(record.Owner)) +
                               " than the board; skipped the one on " + record.Position().Name());
            continue;
        }
        // Objects are handed out in list order, whatever square they stood on. With 12 objects and
        // 9 records on a side, the last three stay unclaimed and are removed below.
        Token& token = *side[next++];
        token.State = record.Rank;
        token.PosX = record.PosX;
        token.PosY = record.PosY;
        token.Used = true;
    }
    std::vector<Token*> placed;
    for (const auto* side : {&first, &others})
        for (Token* token : *side) {
            if (token->Used) {
                placed.push_back(token);
                continue;
            }
            // Hidden at once so that no lookup finds it before it is gone at the frame's end.
            token->Object().SetActive(false);
            engine::Destroy(token->Object());
        }
    // The records have given these tokens new positions, so their earlier links no longer hold.
    for (Token* token : placed)
        token->Slot.Reset();
    const std::vector<TokenSlot*> slots = AllTokenSlots();
    for (TokenSlot* slot : slots) {
        // Cleared even where no token follows, or the square would keep its link to a token that
        // was moved or removed.
        slot->TokenRef.Reset();
        if (Token* token = AtPosition(placed, slot->PosX, slot->PosY)) {
            PlaceToken(*token, *slot);
            // PlaceToken sets only links and board coordinates; the object itself has to be moved
            // separately.
            token->Object().SetPosition(slot->Object().Position());
        }
    }
    return slots;
}

std::string TokenSprite(bool white, rules::Promotions rank) {
    return std::string("Textures/TKN_") + (white ? "WHT" : "BLK") +
           (rank == rules::Promotions::King ? "_King" : "_Man");
}

void ApplyTokenColors(settings::ColorSelectionTypes localColor) {
    const bool localWhite = localColor == settings::ColorSelectionTypes::White;
    for (Token* token : AllTokens()) {
        // Both sides of the comparison are booleans: with local black, a Player1 token gives false
        // == false, so it is white, and a Player2 token gives true == false, so it is black.
        const bool white = (token->Owner == rules::Players::Player2) == localWhite;
        if (engine::Image* image = token->Image())
            image->SetSprite(TokenSprite(white, token->State));
        // The name holds the square at the time of this call, and PlaceToken does not renew it. A
        // token without an image is renamed all the same.
        token->Object().SetName(std::string("Token_") + (white ? "W_" : "B_") +
                                token->Position().Name());
    }
}

}  // namespace session
