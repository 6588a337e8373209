/*
 * Builds a scene in which BoardView can be driven without a running match: a test puts tokens on
 * squares, calls the view, runs frames and then counts overlays by tag or by parent and name.
 * Squares are addressed by column and row from 1 to 8, with row 1 at the bottom. The scene is laid
 * out in full before the view is added, and the view gets one frame before a test body starts. The
 * scene tree owns the objects; the pointers kept here are only borrowed.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/PreferenceStore.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Image.h"
#include "ui/UiComponents.h"
#include "ui/board/BoardView.h"

namespace ui::test {

// A game screen laid out like the real one over the game's own templates and art: the board
// (1040 units, a 32-unit frame, 122-unit squares, (1, 1) dark at the bottom left) with a slot
// object on every dark square, the two player cards with their capture counters, and the view.
class BoardFixture : public engine::test::EngineFixture {
  protected:
    // Two frames and eight squares fill the board exactly: 2 * 32 + 8 * 122 = 1040.
    static constexpr float kFrameWidth = 32.0f;
    static constexpr float kSquare = 122.0f;

    BoardFixture() {
        engine::Resources::Get().SetRoot(CHECKERS_ASSETS_DIR);
        // A fresh store for each test, so a preference changed by SetAnimations() does not reach
        // the next one.
        engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
        RegisterUiComponents();
        scene_ = &runtime_.Scenes().CreateScene("Game");
        canvas_ = &scene_->AddRoot(std::make_unique<engine::SceneObject>("Canvas"));
        // The view finds its anchors by tag, not by name or pointer; tests clear a tag to make
        // such a lookup fail.
        canvas_->SetTag("Canvas");
        canvas_->AddComponent<engine::Image>().SetSprite("Textures/BG_Game");

        cardBlack_ = &Card("PlayerContainerBlack", 250.0f, "PlayerTokenCounterBlack");
        cardWhite_ = &Card("PlayerContainerWhite", 1560.0f, "PlayerTokenCounterWhite");

        board_ = &canvas_->CreateChild("Board");
        // Half the board's width taken from x = 540 gives a left edge at 20, in line with the
        // player cards.
        Place(*board_, {540.0f - 520.0f, 420.0f}, {1040.0f, 1040.0f});
        board_->AddComponent<engine::Image>().SetSprite("Textures/BRD_Board");
        for (int y = 1; y <= 8; ++y)
            for (int x = 1; x <= 8; ++x)
                if ((x + y) % 2 == 0)
                    slots_[x - 1][y - 1] = &MakeSlot(x, y);

        auto& viewObject = scene_->AddRoot(std::make_unique<engine::SceneObject>("BoardView"));
        view_ = &viewObject.AddComponent<BoardView>();
        Frames(1);
    }
    ~BoardFixture() override { engine::PreferenceStore::Install(nullptr); }

    // Column 3, row 5 gives 'A' + 2 and "5", so "C5".
    static std::string SquareName(int x, int y) {
        return std::string(1, static_cast<char>('A' + x - 1)) + std::to_string(y);
    }
    // Only for dark squares, where x + y is even; the entries of the light ones stay null.
    engine::SceneObject& Slot(int x, int y) { return *slots_[x - 1][y - 1]; }
    // A token object on the square: white ("Token_W_C3") or black.
    engine::SceneObject& AddToken(int x, int y, bool white) {
        auto& token = Slot(x, y).CreateChild(std::string("Token_") + (white ? "W_" : "B_") +
                                             SquareName(x, y));
        token.SetTag("Token");
        // Leaves 6 units free on each side of a 122-unit square.
        token.Transform() = Centred(110.0f);
        token.AddComponent<engine::Image>().SetSprite(white ? "Textures/MVP_token_WHT_256"
                                                            : "Textures/MVP_token_DRK_256");
        return token;
    }

    // The children of the target made from a template (they carry its name).
    static std::vector<engine::SceneObject*> Overlays(const engine::SceneObject& target,
                                                      const std::string& name) {
        // Looks at direct children only and passes over those already marked for destruction,
        // which stay in the tree until the frame ends.
        std::vector<engine::SceneObject*> found;
        for (auto& child : target.Children())
            if (child->Name() == name && !child->Destroying())
                found.push_back(child.get());
        return found;
    }
    std::size_t Tagged(const std::string& tag) {
        return runtime_.Scenes().FindAllWithTag(tag).size();
    }
    // Rounds to the nearest whole frame; plain truncation could drop one when the division lands
    // just below an integer.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }
    static void SetAnimations(bool on) {
        engine::PreferenceStore::Get().SetInt("animation_active", on ? 1 : 0);
    }

    engine::Scene* scene_ = nullptr;
    engine::SceneObject* canvas_ = nullptr;
    engine::SceneObject* board_ = nullptr;
    engine::SceneObject* cardWhite_ = nullptr;
    engine::SceneObject* cardBlack_ = nullptr;
    BoardView* view_ = nullptr;

  private:
    // With both anchors on the same point, sizeDelta is the full size and not an addition to a
    // stretched one.
    static engine::RectTransform Centred(float size) {
        engine::RectTransform r;
        r.anchorMin = r.anchorMax = {0.5f, 0.5f};
        r.sizeDelta = {size, size};
        return r;
    }
    // A fixed-size rectangle with its top-left corner at `topLeft` of the parent.
    static void Place(engine::SceneObject& object, engine::Vec2 topLeft, engine::Vec2 size) {
        auto& r = object.Transform();
        r.anchorMin = r.anchorMax = {0.0f, 0.0f};
        r.pivot = {0.0f, 0.0f};
        r.position = topLeft;
        r.sizeDelta = size;
    }
    // The tag also serves as the object's name. The counter has a tag of its own, so it can be
    // found without going through the card.
    engine::SceneObject& Card(const std::string& tag, float top, const std::string& counterTag) {
        auto& card = canvas_->CreateChild(tag);
        card.SetTag(tag);
        Place(card, {20.0f, top}, {1040.0f, 190.0f});
        card.AddComponent<engine::Image>().SetSprite("Textures/PNL_PlayerCard");
        auto& counter = card.CreateChild("TokenCounter");
        counter.SetTag(counterTag);
        Place(counter, {200.0f, 120.0f}, {330.0f, 40.0f});
        counter.AddComponent<engine::Image>().SetSprite("Textures/empty128");
        return card;
    }
    // Positions run downwards from the top while rows count upwards, hence 8 - y: A1 lies at (32,
    // 32 + 7 * 122) = (32, 886) and ends at 1008, one frame width above the board's lower edge.
    engine::SceneObject& MakeSlot(int x, int y) {
        auto& slot = board_->CreateChild("Slot_" + SquareName(x, y));
        slot.SetTag("TokenSlot");
        Place(slot,
              {kFrameWidth + kSquare * static_cast<float>(x - 1),
               kFrameWidth + kSquare * static_cast<float>(8 - y)},
              {kSquare, kSquare});
        return slot;
    }

    // Indexed by [x - 1][y - 1].
    engine::SceneObject* slots_[8][8] = {};
};

}  // namespace ui::test
