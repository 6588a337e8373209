#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Checkers.h"
#include "rules/Types.h"
#include "session/Token.h"
#include "session/TokenSlot.h"
#include "settings/Difficulty.h"

namespace session {

// The board's token and square objects as the match finds and arranges them. The board itself
// is the template "Prefabs/Board": the board picture, 32 squares (tag "TokenSlot") on the dark
// squares and 24 tokens (tag "Token"), Player2's on rows 1 to 3.

inline constexpr const char* BOARD_TEMPLATE = "Prefabs/Board";

// Registers the Token and TokenSlot components by type name, and tells the script runner how
// to find the objects of "tap token C3" and "tap square D4". Call once at start-up.
void RegisterBoardComponents();

// The square of a name such as "C3" (column letter, row digit); none for anything else.
std::optional<rules::Coords> ParseSquare(std::string_view name);

// The active token and square objects of the loaded scenes, in scene order.
std::vector<Token*> AllTokens();
std::vector<TokenSlot*> AllTokenSlots();
// The token or square object on a square; null when there is none.
Token* FindToken(int32_t PosX, int32_t PosY);
TokenSlot* FindTokenSlot(int32_t PosX, int32_t PosY);

// Puts the token on the square: the square it stood on lets go of it, token and square point
// at each other and the token takes the square's position.
void PlaceToken(Token& token, TokenSlot& slot);
// Links every square object to the token object with its position (and back), empties the
// others, and returns the squares as the rules engine takes them.
std::vector<rules::BoardSlot> LinkTokensToSlots();

// Arranges the board's token objects as a saved game lists them: each saved token takes the
// next token object of its side (Player1's, or the others for anything else) with its square
// and rank and is marked Used; token objects left over (captured in the saved match) are
// hidden and destroyed; every square is linked to the token on it and the tokens are moved onto
// their squares. Returns all square objects. Showing the kings as kings is left to the caller.
std::vector<TokenSlot*> PlaceSavedTokens(const std::vector<rules::TokenData>& saved);

// "Textures/TKN_WHT_Man", "Textures/TKN_BLK_King", ...
std::string TokenSprite(bool white, rules::Promotions rank);
// Gives every token the look of its side for the local player's colour: Player2's tokens are
// white when the local player has white, Player1's the other colour. Renames them
// "Token_W_<square>" or "Token_B_<square>", so the colour shows in the name as well.
void ApplyTokenColors(settings::ColorSelectionTypes localColor);

}  // namespace session
