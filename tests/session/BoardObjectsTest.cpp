/*
 * Checks the board's scene objects against the rules engine, the script runner, pointer input and
 * the rendered picture. The fixture loads the real board template into a canvas and records log
 * lines and the positions of tapped tokens and squares. Tests then act through scripts, taps or
 * the board functions and compare the links between tokens and squares with what the rules engine
 * makes of them. Linking has to come before a test relies on those links, and destroyed objects
 * need a frame before they are gone from the scene.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/BuiltinComponents.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "engine/ScriptRunner.h"
#include "engine/scene/Scene.h"
#include "engine/sdl/Offscreen.h"
#include "engine/widgets/Image.h"
#include "rules/Board.h"
#include "rules/Checkers.h"
#include "session/BoardObjects.h"

namespace session {
namespace {

using rules::Players;

// The board template from the game's assets under a canvas, as the game screen holds it.
class BoardObjectsTest : public ::testing::Test {
  protected:
    static constexpr double kFrame = 1.0 / 60.0;

    // The log sink is installed before the body runs, so lines written while the template loads
    // are recorded too.
    BoardObjectsTest()
        : logs_([this](engine::LogLevel, std::string_view line) { lines_.emplace_back(line); }) {
        engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
        engine::Resources::Get().ClearCache();
        // Components are registered before the template is instantiated, since the template is
        // built from them.
        engine::RegisterBuiltinComponents();
        RegisterBoardComponents();
        auto& scene = runtime_.Scenes().CreateScene("Game");
        canvas_ = &scene.AddRoot(std::make_unique<engine::SceneObject>("Canvas"));
        board_ = runtime_.Scenes().Instantiate(BOARD_TEMPLATE, canvas_);
        // The click events are static and shared by all tokens, while the handlers write into this
        // fixture. The subscriptions are therefore members and end with it.
        tokenTaps_ = Token::clickedToken.Subscribe(
            [this](Token& t) { tappedTokens_.push_back(t.Position()); });
        slotTaps_ = TokenSlot::clickedTokenSlot.Subscribe(
            [this](TokenSlot& s) { tappedSlots_.push_back(s.Position()); });
    }

    // Runs the script to its end; the failure, empty when it went through.
    std::string RunScript(const std::string& text) {
        std::string error;
        auto commands = engine::ScriptRunner::Parse(text, error);
        if (!commands)
            return error;
        engine::ScriptRunner runner(*commands, runtime_, nullptr);
        // At most 600 frames of a sixtieth of a second, ten simulated seconds, so a script that
        // hangs cannot hang the test.
        for (int i = 0; i < 600 && !runner.Finished() && !runner.Failed(); ++i) {
            runner.Tick();
            runtime_.Frame(kFrame);
        }
        return runner.Failure();
    }
    bool Logged(const std::string& line) const {
        for (auto& l : lines_)
            if (l == line)
                return true;
        return false;
    }
    // The canvas point of a square's centre: the board (1040 units) sits in the middle of the
    // 1080 x 1920 canvas, its squares of 122 inside a frame of 32.
    static engine::Vec2 SquareCentre(int x, int y) {
        // 20 and 440 are the margins around the board: (1080 - 1040) / 2 and (1920 - 1040) / 2.
        // Rows count from the bottom while canvas y grows downwards, hence 8 - y. For C3 this
        // gives x = 52 + 244 + 61 = 357 and y = 472 + 610 + 61 = 1143.
        return {20.0f + 32.0f + 122.0f * static_cast<float>(x - 1) + 61.0f,
                440.0f + 32.0f + 122.0f * static_cast<float>(8 - y) + 61.0f};
    }
    // Press and release at the same point make a tap; the frame afterwards lets the runtime handle
    // it.
    void TapAt(engine::Vec2 p) {
        runtime_.GetInput().PointerDown(p);
        runtime_.GetInput().PointerUp(p);
        runtime_.Frame(kFrame);
    }

    // Members are destroyed from the last to the first: the subscriptions go before the lists they
    // fill, the sink before lines_, and the runtime with its scene at the end. Keep this order
    // when adding members.
    engine::Runtime runtime_;
    std::vector<std::string> lines_;
    engine::LogSinkScope logs_;
    engine::SceneObject* canvas_ = nullptr;
    engine::SceneObject* board_ = nullptr;
    std::vector<rules::Coords> tappedTokens_;
    std::vector<rules::Coords> tappedSlots_;
    engine::Subscription tokenTaps_;
    engine::Subscription slotTaps_;
};

TEST_F(BoardObjectsTest, TemplateHoldsTheStartOfAMatch) {
    ASSERT_NE(board_, nullptr);
    const auto slots = AllTokenSlots();
    const auto tokens = AllTokens();
    ASSERT_EQ(slots.size(), 32u);
    ASSERT_EQ(tokens.size(), 24u);
    std::set<int> squares;
    for (TokenSlot* slot : slots) {
        EXPECT_TRUE(slot->Position().ValidPosition());
        // Playing squares have an even sum of column and row, as A1 with 1 + 1. That is 32 of the
        // 64 squares.
        EXPECT_EQ((slot->PosX + slot->PosY) % 2, 0) << slot->Object().Name();
        EXPECT_EQ(slot->Object().Name(), "Slot_" + slot->Position().Name());
        // Column plus 100 times row is unique for each square, C3 being 303. 32 different keys
        // prove that no two slots share a square.
        squares.insert(slot->PosX + 100 * slot->PosY);
    }
    EXPECT_EQ(squares.size(), 32u);
    for (Token* token : tokens) {
        // Player2 sits on the lower rows and has the white men until colours are applied.
        EXPECT_EQ(token->IsWhite(), token->Owner == Players::Player2) << "white by default";
        EXPECT_EQ(token->Object().Name(), std::string("Token_") + (token->IsWhite() ? "W_" : "B_") +
                                              token->Position().Name());
    }

    // Linked to their squares, the tokens give the rules engine its start position.
    const std::vector<rules::BoardSlot> board = LinkTokensToSlots();
    ASSERT_EQ(board.size(), 32u);
    // One match is built from the linked scene objects and one from the engine's own start
    // position. Equal token lists mean that the template and the rules agree on where a match
    // begins.
    rules::Checkers match(Players::Player2, board, /*clean=*/true, std::nullopt);
    rules::Checkers initial(Players::Player2, rules::Board::Initial(), true, std::nullopt);
    EXPECT_EQ(match.GetTokenList(), initial.GetTokenList());
    for (Token* token : tokens) {
        ASSERT_TRUE(token->Slot);
        // The link runs both ways, and the token also lies exactly on its square in the scene.
        EXPECT_EQ(token->Slot->TokenRef.Get(), token);
        EXPECT_EQ(token->Slot->Position(), token->Position());
        EXPECT_EQ(token->Object().Position(), token->Slot->Object().Position());
    }
    EXPECT_TRUE(FindTokenSlot(4, 4)->IsEmpty());
    EXPECT_FALSE(FindTokenSlot(3, 3)->IsEmpty());
    EXPECT_EQ(FindToken(4, 4), nullptr);
    EXPECT_EQ(FindTokenSlot(2, 1), nullptr) << "light squares have no square object";
}

TEST_F(BoardObjectsTest, ScriptTapsRaiseTheClickEvents) {
    // The lower case f6 is accepted as well. The log lines below carry the objects' own names, so
    // they show F6.
    EXPECT_EQ(RunScript("tap token C3\ntap square D4\ntap token f6\nquit\n"), "");
    EXPECT_EQ(tappedTokens_, (std::vector<rules::Coords>{{3, 3}, {6, 6}}));
    // D4 is empty at the start, and the taps on the tokens at C3 and F6 raise no square event.
    EXPECT_EQ(tappedSlots_, (std::vector<rules::Coords>{{4, 4}}));
    EXPECT_TRUE(Logged("Clicked Token_W_C3"));
    EXPECT_TRUE(Logged("Clicked Slot_D4"));
    EXPECT_TRUE(Logged("Clicked Token_B_F6"));
}

TEST_F(BoardObjectsTest, ScriptNamesWhatItCannotFind) {
    EXPECT_EQ(RunScript("tap token D4\n"), "line 1: no token at D4");
    // A failed script ends the run, so the other misses go to the lookup itself.
    const auto* squares = engine::ScriptTargets::Instance().Find("square");
    ASSERT_NE(squares, nullptr);
    // B1 is a light square without an object, Z9 lies off the board, and D44 starts like a valid
    // name but is too long.
    for (const char* miss : {"B1", "Z9", "", "D44"})
        EXPECT_EQ((*squares)(miss), nullptr) << miss;
    EXPECT_EQ((*squares)("d4"), &FindTokenSlot(4, 4)->Object());
    // Looking a target up does not tap it.
    EXPECT_TRUE(tappedTokens_.empty());
    EXPECT_TRUE(tappedSlots_.empty());
}

TEST_F(BoardObjectsTest, PointerTapsHitTheTokenOrTheSquareUnderThem) {
    // A token lies on C3 and takes the tap, so its square reports nothing. D4 and E5 are empty and
    // report themselves.
    TapAt(SquareCentre(3, 3));
    TapAt(SquareCentre(4, 4));
    TapAt(SquareCentre(5, 5));
    // The board's corner is at (20, 440), so this point is 10 units inside it and still within the
    // frame of 32. It must hit neither a token nor a square.
    TapAt({30.0f, 450.0f});  // the frame
    EXPECT_EQ(tappedTokens_, (std::vector<rules::Coords>{{3, 3}}));
    EXPECT_EQ(tappedSlots_, (std::vector<rules::Coords>{{4, 4}, {5, 5}}));
}

TEST_F(BoardObjectsTest, PlacingATokenMovesItsLinks) {
    LinkTokensToSlots();
    Token* token = FindToken(3, 3);
    TokenSlot* from = FindTokenSlot(3, 3);
    TokenSlot* to = FindTokenSlot(4, 4);
    // One call has to change four things: the old square lets go, the new square and the token
    // refer to each other, and the token's position follows.
    PlaceToken(*token, *to);
    EXPECT_TRUE(from->IsEmpty());
    EXPECT_EQ(to->TokenRef.Get(), token);
    EXPECT_EQ(token->Slot.Get(), to);
    EXPECT_EQ(token->Position(), (rules::Coords{4, 4}));
    EXPECT_EQ(FindToken(4, 4), token);
    // The plain data handed to the rules engine must show the move too, with the token's owner.
    ASSERT_TRUE(to->ToBoardSlot().TokenRef.has_value());
    EXPECT_EQ(to->ToBoardSlot().TokenRef->Owner, Players::Player2);

    // A destroyed token leaves its square empty.
    engine::Destroy(token->Object());
    // Destruction is complete after the frame. The square must then read as empty and not point to
    // the token that is gone.
    runtime_.Frame(kFrame);
    EXPECT_TRUE(to->IsEmpty());
    EXPECT_EQ(FindToken(4, 4), nullptr);
    EXPECT_EQ(AllTokens().size(), 23u);
}

TEST_F(BoardObjectsTest, SavedTokensTakeTheirSquaresAndTheRestGo) {
    using rules::Promotions;
    using rules::Specials;
    // Two tokens for Player2 and three for Player1, listed by rising row, which is the order the
    // engine's list is compared in below. The other 19 of the template's 24 tokens have to go.
    const std::vector<rules::TokenData> saved = {
        {1, 1, Players::Player2, Promotions::King, Specials::None},
        {4, 4, Players::Player1, Promotions::Normal, Specials::Used},
        {5, 5, Players::Player2, Promotions::Normal, Specials::Source},
        {6, 6, Players::Player1, Promotions::Normal, Specials::None},
        {8, 8, Players::Player1, Promotions::King, Specials::None}};
    const std::vector<TokenSlot*> slots = PlaceSavedTokens(saved);
    ASSERT_EQ(slots.size(), 32u);
    // Checked before the frame: the surplus tokens must no longer be found even though their
    // objects may still be in the scene. The count of the board's children after the frame shows
    // that they have really left it.
    EXPECT_EQ(AllTokens().size(), 5u) << "the captured ones are out of reach at once";
    runtime_.Frame(kFrame);
    std::vector<Token*> left;
    board_->GetComponentsInChildren(left);
    EXPECT_EQ(left.size(), 5u);

    std::vector<rules::BoardSlot> board;
    for (TokenSlot* slot : slots) {
        board.push_back(slot->ToBoardSlot());
        if (Token* token = slot->TokenRef.Get()) {
            // The flag is set on all five tokens, whatever special state was saved with them.
            EXPECT_TRUE(token->Used);
            EXPECT_EQ(token->Slot.Get(), slot);
            EXPECT_EQ(token->Position(), slot->Position());
            EXPECT_EQ(token->Object().Position(), slot->Object().Position());
        }
    }
    // Goes on from the scene to the rules engine: position, owner and rank have to survive the way
    // from saved data through the objects and back.
    rules::Checkers match(Players::Player2, board, /*clean=*/true, std::nullopt);
    const auto list = match.GetTokenList();
    ASSERT_EQ(list.size(), saved.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].Position(), saved[i].Position());
        EXPECT_EQ(list[i].Owner, saved[i].Owner);
        EXPECT_EQ(list[i].Rank, saved[i].Rank);
    }
    EXPECT_TRUE(FindToken(8, 8)->IsKing());
    EXPECT_TRUE(FindTokenSlot(3, 3)->IsEmpty());
}

TEST_F(BoardObjectsTest, MoreSavedTokensThanTheBoardHasAreSkippedWithAnError) {
    // Takes the first 13 playing squares row by row, all for Player2. Four to a row fill rows 1 to
    // 3 with twelve tokens, so the thirteenth lands on B4, the square named in the error.
    std::vector<rules::TokenData> saved;
    for (int y = 1; y <= 8; ++y)
        for (int x = 1; x <= 8; ++x)
            if ((x + y) % 2 == 0 && saved.size() < 13)
                saved.push_back(
                    {x, y, Players::Player2, rules::Promotions::Normal, rules::Specials::None});
    PlaceSavedTokens(saved);
    // The board has twelve tokens of Player2. The thirteenth saved one does not borrow a token of
    // Player1, and those twelve are gone because none was saved.
    EXPECT_EQ(AllTokens().size(), 12u);
    EXPECT_TRUE(Logged(
        "[GameMode] Saved game holds more tokens of Player2 than the board; skipped the one on "
        "B4"));
}

TEST_F(BoardObjectsTest, TokenColoursFollowTheLocalPlayersChoice) {
    // The choice is the local player's, whose men are those of Player2: they turn black and the
    // other side turns white. Sprite, object name and IsWhite have to change together.
    ApplyTokenColors(settings::ColorSelectionTypes::Black);
    Token* own = FindToken(3, 3);
    Token* other = FindToken(6, 6);
    EXPECT_EQ(own->Image()->Sprite(), "Textures/TKN_BLK_Man");
    EXPECT_EQ(other->Image()->Sprite(), "Textures/TKN_WHT_Man");
    EXPECT_EQ(own->Object().Name(), "Token_B_C3");
    EXPECT_EQ(other->Object().Name(), "Token_W_F6");
    EXPECT_FALSE(own->IsWhite());
    EXPECT_TRUE(other->IsWhite());

    // The rank is set without touching the image. Applying the colours again picks the king's
    // picture from it.
    other->State = rules::Promotions::King;
    ApplyTokenColors(settings::ColorSelectionTypes::White);
    EXPECT_EQ(own->Image()->Sprite(), "Textures/TKN_WHT_Man");
    EXPECT_EQ(other->Image()->Sprite(), "Textures/TKN_BLK_King");

    // A crowned white king keeps counting as white.
    own->Image()->SetSprite("Textures/mockUp_gamepieceKingWHT");
    EXPECT_TRUE(own->IsWhite());
    // The colour has to be read from this other family of sprite names as well, light and dark.
    own->Image()->SetSprite("Textures/mockUp_gamepieceKinkDRK");
    EXPECT_FALSE(own->IsWhite());

    // Without an image the name tells the colour.
    EXPECT_TRUE(canvas_->CreateChild("Token_W_Spare").AddComponent<Token>().IsWhite());
    EXPECT_FALSE(canvas_->CreateChild("Token_B_Spare").AddComponent<Token>().IsWhite());
}

TEST(BoardSquareNames, ParseSquare) {
    EXPECT_EQ(ParseSquare("A1"), (rules::Coords{1, 1}));
    EXPECT_EQ(ParseSquare("h8"), (rules::Coords{8, 8}));
    EXPECT_EQ(ParseSquare("C3"), (rules::Coords{3, 3}));
    // Covers a wrong length, a row outside 1 to 8, a column past H and swapped characters. "@"
    // comes directly before "A" in ASCII, so a missing lower bound would take it for column 0.
    for (const char* bad : {"", "A", "A0", "I1", "A9", "3C", "C33", "@1"})
        EXPECT_FALSE(ParseSquare(bad).has_value()) << bad;
}

TEST_F(BoardObjectsTest, HeadlessScreenshotShowsTheBoard) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("checkers-board-test-" + std::to_string(::getpid()) + ".png");
    // Half the canvas size in each direction, which is why the pixel lookup below divides by two.
    engine::Offscreen offscreen(540, 960);
    ASSERT_TRUE(offscreen.Valid());
    ASSERT_TRUE(offscreen.Capture(runtime_.Scenes(), runtime_.Background(), file));
    SDL_Surface* loaded = IMG_Load(file.c_str());
    // Deleted as soon as it is loaded and before the assertions, so a failing check leaves no file
    // behind.
    std::filesystem::remove(file);
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // RGBA32 puts the bytes in the order red, green, blue, alpha on any machine, and the lookup
    // below depends on that.
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
    auto pixel = [&](engine::Vec2 canvas) {
        const int x = static_cast<int>(canvas.x / 2.0f), y = static_cast<int>(canvas.y / 2.0f);
        // Rows are pitch bytes apart, which may be more than the width times 4. C3 with its centre
        // at (357, 1143) is read at pixel (178, 571).
        const auto* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The sum of three channels, from 0 for black to 765 for white.
    auto brightness = [](std::array<int, 3> c) { return c[0] + c[1] + c[2]; };
    const auto ivory = pixel(SquareCentre(3, 3));
    const auto ebony = pixel(SquareCentre(6, 6));
    const auto walnut = pixel(SquareCentre(4, 4));
    // E4 has the odd sum 5 + 4 and is a light square. All four colours are copied out before the
    // surface is freed.
    const auto maple = pixel(SquareCentre(5, 4));
    SDL_FreeSurface(image);
    // Ivory men below, ebony men above, an empty dark square between and a light square
    // beside it.
    EXPECT_GT(brightness(ivory), 600);
    EXPECT_LT(brightness(ebony), 350);
    // Red must exceed blue by more than 40, which a neutral grey would not do.
    EXPECT_GT(walnut[0], walnut[2] + 40) << "walnut is a warm brown";
    EXPECT_GT(brightness(maple), brightness(walnut) + 100);
}

}  // namespace
}  // namespace session
