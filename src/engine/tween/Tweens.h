#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Geometry.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Easing.h"

namespace engine {

class SceneObject;
class Graphic;
class Tweens;

// A running tween; stopping it leaves the target where it is.
class TweenHandle {
  public:
    TweenHandle() = default;
    void Kill();
    bool Running() const;

  private:
    friend class Tweens;
    TweenHandle(Tweens* t, std::uint64_t id, std::weak_ptr<const char> alive)
        : tweens_(t), id_(id), alive_(std::move(alive)) {}
    Tweens* tweens_ = nullptr;
    std::uint64_t id_ = 0;
    std::weak_ptr<const char> alive_;
};

struct TweenOptions {
    Easing easing = Easing::Linear;
    std::string name;                  // for Kill(name)
    std::function<void()> onComplete;  // after the end value is applied
    float delay = 0.0f;
};
inline TweenOptions Eased(Easing easing) {
    TweenOptions o;
    o.easing = easing;
    return o;
}

// Tweens of positions, colours and opacity driven by the frame clock. A tween ends exactly at
// its end value; one whose target is destroyed just stops.
class Tweens {
  public:
    Tweens();
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Anchored position of the object.
    TweenHandle Move(SceneObject& target, Vec2 to, float seconds, TweenOptions options = {});
    // Opacity of the object and its children.
    TweenHandle Fade(SceneObject& target, float to, float seconds, TweenOptions options = {});
    TweenHandle Scale(SceneObject& target, Vec2 to, float seconds, TweenOptions options = {});
    // Colour of an image or text.
    TweenHandle Colour(Graphic& target, Color to, float seconds, TweenOptions options = {});
    // Any value: `apply` gets the eased progress 0..1 on each step; stops with the owner.
    TweenHandle Value(SceneObject& owner, float seconds, std::function<void(float)> apply,
                      TweenOptions options = {});

    void Kill(const std::string& name);
    void KillAll(const SceneObject& target);
    void Kill(std::uint64_t id);
    bool Running(std::uint64_t id) const;
    std::size_t Count() const { return tweens_.size(); }

    void Tick(float dt);

  private:
    struct Tween {
        std::uint64_t id;
        std::string name;
        Ref<SceneObject> owner;
        float duration;
        float elapsed;
        Easing easing;
        std::function<void(float)> apply;
        std::function<void()> onComplete;
        bool dead = false;
    };
    TweenHandle Add(SceneObject& owner, float seconds, std::function<void(float)> apply,
                    TweenOptions options);

    std::vector<Tween> tweens_;
    std::uint64_t nextId_ = 1;
    Lifetime lifetime_ = MakeLifetime();
};

}  // namespace engine
