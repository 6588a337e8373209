// The rules of movement and capture under both rule sets, as the complete turns they allow.
#include "RulesTestSupport.h"

namespace rules::testing {
namespace {

// Checks movement and capture rules in two ways. A table of positions lists the complete turns
// expected under the Brazilian and the English rule set, and one parameterized test compares them
// with the generated ones. The other tests play single steps and match refusals by their exact log
// line, then check highlights and static helpers. Sq turns square names into column and row, so C3
// is (3, 3). The rule set is global state and must be set before turns are generated or a game is
// built.
struct RuleCase {
    const char* name;
    std::initializer_list<std::pair<const char*, char>> pieces;
    Players toMove;
    std::set<std::string> brazilian;
    std::set<std::string> english;

    // GoogleTest finds this friend by argument-dependent lookup; without it a failure would print
    // the raw bytes of the struct.
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

// Lower-case pieces belong to Player2 and step towards row 8, upper-case ones to Player1 and row
// 1. Shorter captures are simply absent: in LongestSequenceBeatsASingleCapture C3 takes D4 and F6,
// so H2 over G3, worth one token, is in neither list. The flying king in KingRange has 13 turns,
// the English one 4.
const RuleCase kCases[] = {
    {"ManMovesOneSquareForward",
     {{"D4", 'm'}, {"A7", 'M'}},
     Players::Player2,
     {"D4-C5", "D4-E5"},
     {"D4-C5", "D4-E5"}},
    {"Player1ManMovesTowardsRowOne",
     {{"E5", 'M'}, {"A1", 'm'}},
     Players::Player1,
     {"E5-D4", "E5-F4"},
     {"E5-D4", "E5-F4"}},
    {"ManCaptureForwardIsCompulsory",
     {{"D4", 'm'}, {"E5", 'M'}, {"A7", 'M'}},
     Players::Player2,
     {"D4-F6"},
     {"D4-F6"}},
    {"ManCapturesBackwardOnlyInBrazilian",
     {{"D4", 'm'}, {"C3", 'M'}, {"H8", 'M'}},
     Players::Player2,
     {"D4-B2"},
     {"D4-C5", "D4-E5"}},
    {"KingRange",
     {{"D4", 'k'}, {"H2", 'M'}},
     Players::Player2,
     {"D4-C5", "D4-B6", "D4-A7", "D4-C3", "D4-B2", "D4-A1", "D4-E5", "D4-F6", "D4-G7", "D4-H8",
      "D4-E3", "D4-F2", "D4-G1"},
     {"D4-C5", "D4-C3", "D4-E5", "D4-E3"}},
    {"FlyingKingCapturesAtADistance",
     {{"C1", 'k'}, {"F4", 'M'}, {"A7", 'M'}},
     Players::Player2,
     {"C1-G5", "C1-H6"},
     {"C1-B2", "C1-D2"}},
    {"EnglishKingCapturesAdjacentOnly",
     {{"E3", 'k'}, {"F4", 'M'}, {"A7", 'M'}},
     Players::Player2,
     {"E3-G5", "E3-H6"},
     {"E3-G5"}},
    {"LongestSequenceBeatsASingleCapture",
     {{"C3", 'm'}, {"D4", 'M'}, {"F6", 'M'}, {"H2", 'm'}, {"G3", 'M'}},
     Players::Player2,
     {"C3-E5-G7"},
     {"C3-E5-G7"}},
    {"NoTokenTakesAnothersFirstTargetForAShorterSequence",
     {{"C3", 'm'}, {"E3", 'm'}, {"D4", 'M'}, {"F4", 'M'}, {"F6", 'M'}},
     Players::Player2,
     {"C3-E5-G7", "C3-E5-G3", "E3-G5-E7"},
     {"C3-E5-G7", "E3-G5-E7"}},
    {"KingLandsOnlyWhereTheLongestSequenceGoesOn",
     {{"C1", 'k'}, {"E3", 'M'}, {"D6", 'M'}, {"F6", 'M'}},
     Players::Player2,
     {"C1-G5-E7-C5", "C1-G5-E7-B4", "C1-G5-E7-A3"},
     // Without flying the king takes nothing here.
     {"C1-B2", "C1-D2"}},
    {"CapturedTokenBlocksTheDiagonal",
     {{"D4", 'k'}, {"E5", 'M'}, {"C3", 'M'}, {"A1", 'M'}},
     Players::Player2,
     {"D4-F6", "D4-G7", "D4-H8", "D4-B2"},
     {"D4-F6", "D4-B2"}},
    {"ManOnTheFarRowMidSequenceGoesOnAsAMan",
     {{"B6", 'm'}, {"C7", 'M'}, {"E7", 'M'}, {"A1", 'M'}},
     Players::Player2,
     {"B6-D8-F6"},
     {"B6-D8"}},
};

// TearDown of the base fixture restores the Brazilian rules, so ending under English rules does
// not leak into the next test.
class RuleTable : public RulesTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleTable, TurnsUnderBothRuleSets) {
    const RuleCase& c = GetParam();
    const Board board = Pieces(c.pieces);
    UseRules(RuleSet::Brazilian);
    EXPECT_EQ(Turns(board, c.toMove), c.brazilian) << "Brazilian";
    // The switch must come before Turns, which reads the active limits on each call.
    UseRules(RuleSet::English);
    EXPECT_EQ(Turns(board, c.toMove), c.english) << "English";
}

// GoogleTest allows only letters, digits and underscores in these suffixes and wants them unique,
// so new rows need names of that form.
INSTANTIATE_TEST_SUITE_P(Rules, RuleTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// E3 over D4 lands on C5, (3, 5), and takes one token; over F4 it lands on G5, (7, 5), and goes on
// over F6 for two. The refusal must leave E3 selected, since the longer capture follows without a
// new DoSelect.
TEST_F(RulesTest, ShorterCaptureIsRefusedOnTheLiveBoard) {
    // The board-wide marks make D4 (the first target of C3's sequence) a Target next to E3; the
    // step must still refuse it because E3's own longest sequence starts with F4.
    Checkers game(Players::Player2,
                  Pieces({{"C3", 'm'}, {"E3", 'm'}, {"D4", 'M'}, {"F4", 'M'}, {"F6", 'M'}}), false,
                  std::nullopt);
    ASSERT_TRUE(game.HasMandatoryCapture());
    EXPECT_EQ(game.GetBoard().StateAt(4, 4), Specials::Target);
    ASSERT_TRUE(game.DoSelect(Sq("E3")));
    LogCapture log;
    EXPECT_FALSE(game.DoAction(3, 5));
    EXPECT_TRUE(log.Has("INVALID action - target"));
    EXPECT_TRUE(game.DoAction(7, 5));
}

// PlayStep can be handed a step the generator has already worked out. Offers that do not fit E3-C5
// must not get it past the usual refusal, while one that fits E3-G5 is played.
TEST_F(RulesTest, OfferStandsInOnlyForItsOwnStepTokenAndPosition) {
    // C3 and E3 both take two; E3 over D4 would take only one.
    Board board = Pieces({{"C3", 'm'}, {"E3", 'm'}, {"D4", 'M'}, {"F4", 'M'}, {"F6", 'M'}});
    bool mandatory = false;
    CoordsList between;
    const probe::Limits limits = probe::Limits::Active();
    Checkers::CheckForWinner(0, board, Players::Player2, mandatory, &between, limits);
    ASSERT_TRUE(mandatory);
    // The generator's offer of the step from one square to another on a board.
    const auto offerOf = [&](const Board& field, const char* from, const char* to) {
        const MoveGenerator generator(field, Players::Player2, limits);
        TokenMoves moves;
        const Coords c = Sq(from);
        generator.TokenSteps(Board::Mask(c.X, c.Y), false, true, moves);
        // The yardstick is the best count of this one token, not of the whole board; steps that
        // tie with it are all longest.
        int32_t longest = 0;
        for (const Move& m : moves)
            longest = std::max<int32_t>(longest, m.captures);
        for (const Move& m : moves) {
            if (m.To() == Sq(to)) {
                return MoveOffer{PositionKey::Of(field), generator.Rules(), Players::Player2, m,
                                 m.captures == longest};
            }
        }
        // The lambda returns a value, so a fatal assertion cannot be used here; the failure is
        // recorded and an empty offer returned.
        ADD_FAILURE() << "no step " << from << "-" << to;
        return MoveOffer{};
    };
    // Without F6 the capture over D4 is one of E3's longest.
    Board withoutF6 = board;
    withoutF6.Remove(6, 6);
    // Three misfits: the right step, but shorter than E3's best; the same step from another
    // position, where D4 and F4 are worth one token each and so tie; and the step of another token
    // that also takes D4.
    const MoveOffer own = offerOf(board, "E3", "C5");
    const MoveOffer elsewhere = offerOf(withoutF6, "E3", "C5");
    const MoveOffer otherToken = offerOf(board, "C3", "E5");
    // Both offers must claim to be longest, or the refusals below would say nothing about the
    // position or the token.
    ASSERT_TRUE(elsewhere.longest);
    ASSERT_TRUE(otherToken.longest);
    const auto step = [&](const char* to, const MoveOffer& offer) {
        // Each call works on copies of the board and the landings, so every offer starts from the
        // same position.
        Board copy = board;
        CoordsList landings = between;
        return Checkers::PlayStep(copy, *board.At(Sq("E3")), Sq(to),
                                  {.limits = limits,
                                   .mandatoryCapture = true,
                                   .landings = &landings,
                                   .offeredBy = &offer});
    };
    for (const MoveOffer* offer : {&own, &elsewhere, &otherToken}) {
        LogCapture log;
        EXPECT_FALSE(step("C5", *offer));
        EXPECT_TRUE(log.Has("INVALID action - target"));
    }
    const auto played = step("G5", offerOf(board, "E3", "G5"));
    ASSERT_TRUE(played);
    // From G5 the man still has F6 to take, so the turn goes on with a selection.
    EXPECT_TRUE(played->selection.has_value());
}

// After taking E3 the king could land on F4, G5 or H6. G5 leads on over F6 and D6, three tokens in
// all; F4 leads only to D6 and H6 to nothing, so the list holds G5 alone.
TEST_F(RulesTest, KingLandingListHoldsOnlyLongestContinuations) {
    Checkers game(Players::Player2, Pieces({{"C1", 'k'}, {"E3", 'M'}, {"D6", 'M'}, {"F6", 'M'}}),
                  false, std::nullopt);
    ASSERT_EQ(game.GetBetweenPositions().size(), 1);
    EXPECT_EQ(game.GetBetweenPositions()[0], Sq("G5"));
    ASSERT_TRUE(game.DoSelect(Sq("C1")));
    LogCapture log;
    EXPECT_FALSE(game.DoAction(6, 4));  // F4: its sequence is one token shorter
    EXPECT_TRUE(log.Has("INVALID action - not valid position for next capture"));
    ASSERT_TRUE(game.DoAction(7, 5));
    // After F6 the king must land on E7, from where D6 can still be taken.
    EXPECT_EQ(game.GetBetweenPositions().size(), 1);
    EXPECT_EQ(game.GetBetweenPositions()[0], Sq("E7"));
    // (4, 8) is D8, also free behind F6, but nothing more can be taken from there.
    EXPECT_FALSE(game.DoAction(4, 8));
    ASSERT_TRUE(game.DoAction(5, 7));
    // No capture follows this one, so C5, B4 and A3 behind D6 are all valid landings.
    ASSERT_TRUE(game.DoAction(2, 4));
    EXPECT_EQ(game.GetActivePlayer(), Players::Player1);
    EXPECT_EQ(game.GetTokenList().size(), 1u);
}

// A refused step must leave the board and the active player as they were. The exact line also
// tells which check refused it, so a changed order of checks can fail a case.
TEST_F(RulesTest, StepsOutsideTheTokensOptionsAreRefused) {
    struct Case {
        RuleSet rules;
        std::initializer_list<std::pair<const char*, char>> pieces;
        const char* from;
        const char* to;
        const char* line;
    };
    // Two cases fly from A1 to G7 over more than C3. With E5 and F6 both standing, the line names
    // the target; with E5 alone the king had to land on D4 and take E5 from there, so the line
    // names the landing.
    const Case cases[] = {
        // Flying over two tokens of the opponent.
        {RuleSet::Brazilian,
         {{"D4", 'k'}, {"E5", 'M'}, {"F6", 'M'}},
         "D4",
         "G7",
         "INVALID action - target is not directional"},
        // An English king moving two squares.
        {RuleSet::English,
         {{"D4", 'k'}, {"A7", 'M'}},
         "D4",
         "F6",
         "INVALID action - target is not directional"},
        // A capture that also flies over two more tokens.
        {RuleSet::Brazilian,
         {{"A1", 'k'}, {"C3", 'M'}, {"E5", 'M'}, {"F6", 'M'}},
         "A1",
         "G7",
         "INVALID action - target"},
        // A capture landing the longest sequence does not go on from.
        {RuleSet::Brazilian,
         {{"A1", 'k'}, {"C3", 'M'}, {"E5", 'M'}},
         "A1",
         "G7",
         "INVALID action - not valid position for next capture"},
        // A man stepping two squares without a capture.
        {RuleSet::Brazilian,
         {{"C3", 'm'}, {"A7", 'M'}},
         "C3",
         "E5",
         "INVALID action - target is not directional"},
        {RuleSet::English,
         {{"C3", 'm'}, {"A7", 'M'}},
         "C3",
         "B2",
         "INVALID action - cant move backward with man"},
    };
    for (const Case& c : cases) {
        // Comes before the game is built, because the constructor already works out the captures
        // under the active rules.
        UseRules(c.rules);
        Checkers game(Players::Player2, Pieces(c.pieces), false, std::nullopt);
        const Board before = game.GetBoard();
        ASSERT_TRUE(game.DoSelect(Sq(c.from))) << c.from;
        LogCapture log;
        EXPECT_FALSE(game.DoAction(Sq(c.to).X, Sq(c.to).Y)) << c.from << "-" << c.to;
        EXPECT_TRUE(log.Has(c.line)) << c.from << "-" << c.to;
        EXPECT_EQ(game.GetBoard(), before);
        EXPECT_EQ(game.GetActivePlayer(), Players::Player2);
    }
}

// H2 could take G3, but C3 takes two tokens, so H2 is refused. The empty square E5 gives the same
// line as a square off the board.
TEST_F(RulesTest, SelectionRefusalsAndTheirLines) {
    Checkers game(Players::Player2,
                  Pieces({{"C3", 'm'}, {"D4", 'M'}, {"F6", 'M'}, {"H2", 'm'}, {"G3", 'M'}}), false,
                  std::nullopt);
    const struct {
        const char* square;
        const char* line;
    } refusals[] = {
        {"E5", "INVALID selection - outside of game field"},
        {"D4", "INVALID select - this player is not active"},
        {"H2", "INVALID select - forced to other target"},
    };
    for (const auto& r : refusals) {
        LogCapture log;
        EXPECT_FALSE(game.DoSelect(Sq(r.square))) << r.square;
        EXPECT_TRUE(log.Has(r.line)) << r.square;
    }
    LogCapture offBoard;
    EXPECT_FALSE(game.DoSelect(Coords{9, 1}));
    EXPECT_TRUE(offBoard.Has("INVALID selection - outside of game field"));
    LogCapture log;
    EXPECT_TRUE(game.DoSelect(Sq("C3")));
    EXPECT_TRUE(log.Has("target selected"));
    EXPECT_EQ(game.GetSelection()->Position(), Sq("C3"));
    // A refused selection keeps the old one.
    EXPECT_FALSE(game.DoSelect(Sq("H2")));
    EXPECT_EQ(game.GetSelection()->Position(), Sq("C3"));

    // A man on A1 has a single diagonal: B2 blocks the step and C3 behind it blocks the capture.
    Checkers blocked(Players::Player2, Pieces({{"A1", 'm'}, {"B2", 'M'}, {"C3", 'M'}, {"H8", 'M'}}),
                     true, std::nullopt);
    LogCapture blockedLog;
    EXPECT_FALSE(blocked.DoSelect(Sq("A1")));
    EXPECT_TRUE(blockedLog.Has("INVALID select - no move possible"));
}

// The sequence is C3 over D4 to E5, then over F6 to G7. Vectors are compared, so order counts: the
// second step's squares come first. The flags mark a taken token, a landing and the last step.
TEST_F(RulesTest, HighlightsOfAMultipleCapture) {
    Checkers game(Players::Player2, Pieces({{"C3", 'm'}, {"D4", 'M'}, {"F6", 'M'}}), false,
                  std::nullopt);
    const auto moves =
        game.GetTargetsValidForNextMove({Players::Player2, 3, 3, Promotions::Normal});
    const std::vector<TokenInfo> expected = {
        {6, 6, true, false, true},   // F6, taken second
        {7, 7, false, true, true},   // G7, where the sequence ends
        {4, 4, true, false, false},  // D4, taken first
        {5, 5, false, true, false},  // E5, the first landing
    };
    EXPECT_EQ(moves, expected);
    const auto selectable = game.GetTokensValidForSelection();
    ASSERT_EQ(selectable.size(), 1u);
    EXPECT_EQ((Coords{selectable[0].X, selectable[0].Y}), Sq("C3"));
}

// C3 can step to B4 and D4, and B2 to A3. The only diagonal of A1 is blocked by its own man on B2,
// so A1 is not selectable.
TEST_F(RulesTest, PlainHighlightsAndSelectableTokens) {
    Checkers game(Players::Player2, Pieces({{"C3", 'm'}, {"A1", 'm'}, {"B2", 'm'}, {"H8", 'M'}}),
                  true, std::nullopt);
    const auto moves =
        game.GetTargetsValidForNextMove({Players::Player2, 3, 3, Promotions::Normal});
    const std::vector<TokenInfo> expected = {{2, 4, false, true, false},
                                             {4, 4, false, true, false}};
    EXPECT_EQ(moves, expected);
    std::vector<Coords> selectable;
    for (const auto& t : game.GetTokensValidForSelection())
        selectable.push_back({t.X, t.Y});
    EXPECT_EQ(selectable, (std::vector<Coords>{Sq("B2"), Sq("C3")}));
}

// Tokens for the same square share one entry, and the heavier flags win: 5 stays against 4, then 6
// replaces it. Columns start at 1, so column 0 is logged and dropped.
TEST(AddToken, KeepsTheWeightierFlags) {
    std::vector<TokenInfo> moves;
    Checkers::AddToken(moves, 5, 5, true, false, false);  // a landing: weight 5
    Checkers::AddToken(moves, 5, 5, false, true, false);  // a captured square: weight 4
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_TRUE(moves[0].isLast);
    EXPECT_FALSE(moves[0].isCaptureToken);
    Checkers::AddToken(moves, 5, 5, true, true, false);  // weight 6 replaces
    EXPECT_TRUE(moves[0].isCaptureToken);
    LogCapture log;
    Checkers::AddToken(moves, 0, 3, true, false, false);
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_TRUE(log.Has("INVALID TOKEN GENERATED"));
}

TEST_F(RulesTest, FilterOptionsOfAManIsEmpty) {
    const Board board = Pieces({{"C3", 'm'}, {"D4", 'M'}, {"F6", 'M'}});
    const auto result = Checkers::ValidateMoves({board, Players::Player2, 3, 3}, Promotions::Normal,
                                                false, 0, probe::Limits::Active());
    // Captures counts the whole sequence, D4 and F6, while Targets holds just the first token to
    // take.
    EXPECT_EQ(result.Captures, 2);
    EXPECT_EQ(result.Targets.size(), 1);
    EXPECT_EQ(result.Targets[0], Sq("D4"));
    EXPECT_TRUE(Checkers::FilterOptions(
                    {3, 3, Players::Player2, Promotions::Normal, Specials::None}, result.Options)
                    .empty());
    // Quick mode only tells that a step exists.
    const auto quick = Checkers::ValidateMoves({board, Players::Player2, 3, 3}, Promotions::Normal,
                                               true, 0, probe::Limits::Active());
    // Zero here does not mean that nothing can be taken: the full search above found two captures.
    EXPECT_EQ(quick.Captures, 0);
    EXPECT_GT(quick.Valid, 0);
}

}  // namespace
}  // namespace rules::testing
