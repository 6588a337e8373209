#include "rules/Board.h"

namespace rules {

Board Board::Initial() {
    Board board;
    for (int32_t y = 1; y <= 8; ++y) {
        if (y > 3 && y < 6)
            continue;
        const Players owner = y <= 3 ? Players::Player2 : Players::Player1;
        for (int32_t x = 1; x <= 8; ++x) {
            if ((x + y) % 2 == 0)
                board.Set({x, y, owner, Promotions::Normal, Specials::None});
        }
    }
    return board;
}

std::optional<TokenData> Board::At(int32_t x, int32_t y) const {
    if (!OnBoard(x, y) || !HasRecord(x, y))
        return std::nullopt;
    return TokenData(x, y, OwnerAt(x, y), IsKingAt(x, y) ? Promotions::King : Promotions::Normal,
                     StateAt(x, y));
}

Players Board::OwnerAt(int32_t x, int32_t y) const {
    const uint64_t m = Mask(x, y);
    if (player1_ & m)
        return Players::Player1;
    if (player2_ & m)
        return Players::Player2;
    return Players::None;
}

Specials Board::StateAt(int32_t x, int32_t y) const {
    const uint64_t m = Mask(x, y);
    if (used_ & m)
        return Specials::Used;
    if (source_ & m)
        return Specials::Source;
    if (target_ & m)
        return Specials::Target;
    return Specials::None;
}

void Board::Set(const TokenData& token) {
    if (!OnBoard(token.PosX, token.PosY))
        return;
    const int32_t x = token.PosX;
    const int32_t y = token.PosY;
    Remove(x, y);
    const uint64_t m = Mask(x, y);
    if (token.Owner == Players::Player1) {
        player1_ |= m;
    } else if (token.Owner == Players::Player2) {
        player2_ |= m;
    } else {
        placeholders_ |= m;
    }
    if (token.Rank == Promotions::King)
        kings_ |= m;
    SetState(x, y, token.State);
}

void Board::Remove(int32_t x, int32_t y) {
    if (OnBoard(x, y))
        RemoveAll(Mask(x, y));
}

void Board::RemoveAll(uint64_t squares) {
    player1_ &= ~squares;
    player2_ &= ~squares;
    placeholders_ &= ~squares;
    kings_ &= ~squares;
    ClearMarks(squares);
}

void Board::SetState(int32_t x, int32_t y, Specials state) {
    if (!OnBoard(x, y) || !HasRecord(x, y))
        return;
    const uint64_t m = Mask(x, y);
    ClearMarks(m);
    switch (state) {
        case Specials::Used:
            used_ |= m;
            break;
        case Specials::Source:
            source_ |= m;
            break;
        case Specials::Target:
            target_ |= m;
            break;
        case Specials::None:
            break;
    }
}

void Board::SetRank(int32_t x, int32_t y, Promotions rank) {
    if (!OnBoard(x, y) || !HasRecord(x, y))
        return;
    if (rank == Promotions::King) {
        kings_ |= Mask(x, y);
    } else {
        kings_ &= ~Mask(x, y);
    }
}

}  // namespace rules
