#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace ui {

// Whose avatar or badge a loader shows: one set by the screen, the own player's, or the
// opponent's of the running match.
enum class LoaderType : int { NOT_SET = 0, ACTIVE_PLAYER = 1, ENEMY_PLAYER = 2 };

// Keeps a picture showing one player's choice: the player of its type, or the id it was given.
// It follows every change of that choice (a later read, the own choice, the screen setting a
// placeholder) and asks for the stored choice while only the default is known.
class ProfileLoader : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Update(float dt) override;

    // Shows that player's choice from now on.
    void InitializePlayerId(const std::string& playerId);
    const std::string& PlayerId() const { return playerId_; }
    LoaderType Type() const { return type_; }

  protected:
    virtual void EnsureLoaded(const std::string& playerId) = 0;
    virtual void Show(const std::string& playerId) = 0;

  private:
    std::string TypedPlayerId() const;

    LoaderType type_ = LoaderType::NOT_SET;
    std::string playerId_;
};

// The picture of the image on its object.
class AvatarLoader : public ProfileLoader {
  public:
    // A known choice for that player, shown now (bots, the computer, score rows).
    void DirectSetPlayerAvatar(const std::string& playerId, const std::string& avatar);

  protected:
    void EnsureLoaded(const std::string& playerId) override;
    void Show(const std::string& playerId) override;
};

// The three images "Backdrop", "Border" and "Pin" under its object.
class BadgesLoader : public ProfileLoader {
  public:
    void DirectSetPlayerBadge(const std::string& playerId, int badge);

  protected:
    void EnsureLoaded(const std::string& playerId) override;
    void Show(const std::string& playerId) override;
};

}  // namespace ui
