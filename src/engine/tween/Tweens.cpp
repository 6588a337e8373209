/*
 * Steps timed value changes once per frame. Move, Fade, Scale, Colour and Value pass an apply
 * callback to Add, which stores a record and returns a handle carrying its id. Tick advances the
 * records, calls apply with eased progress, drops the dead ones and then runs the completions.
 * Killing only sets a flag, and the record stays in the list until a Tick removes it.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Graphic.h"

namespace engine {

// alive_ is tied to the lifetime of the Tweens object, so a handle that outlives it does nothing.
// A default handle counts as expired too, which keeps its null tweens_ from being used.
void TweenHandle::Kill() {
    if (!alive_.expired())
        tweens_->Kill(id_);
}

bool TweenHandle::Running() const {
    return !alive_.expired() && tweens_->Running(id_);
}

Tweens::Tweens() = default;
Tweens::~Tweens() = default;

TweenHandle Tweens::Add(SceneObject& owner, float seconds, std::function<void(float)> apply,
                        TweenOptions options) {
    std::uint64_t id = nextId_++;
    // The delay is stored as negative elapsed time: a delay of 0.5 starts at -0.5, and Tick skips
    // apply until the sum reaches 0.
    tweens_.push_back({id, std::move(options.name), owner.Handle(), std::max(0.0f, seconds),
                       -std::max(0.0f, options.delay), options.easing, std::move(apply),
                       std::move(options.onComplete)});
    return TweenHandle(this, id, lifetime_);
}

TweenHandle Tweens::Move(SceneObject& target, Vec2 to, float seconds, TweenOptions options) {
    // Read now and not when the delay ends, so a move made during the delay is overwritten by the
    // first step.
    Vec2 from = target.Position();
    SceneObject* t = &target;
    return Add(
        target, seconds, [t, from, to](float p) { t->SetPosition(Lerp(from, to, p)); },
        std::move(options));
}

TweenHandle Tweens::Fade(SceneObject& target, float to, float seconds, TweenOptions options) {
    float from = target.Opacity();
    SceneObject* t = &target;
    return Add(
        target, seconds, [t, from, to](float p) { t->SetOpacity(Lerp(from, to, p)); },
        std::move(options));
}

TweenHandle Tweens::Scale(SceneObject& target, Vec2 to, float seconds, TweenOptions options) {
    Vec2 from = target.Scale();
    SceneObject* t = &target;
    return Add(
        target, seconds, [t, from, to](float p) { t->SetScale(Lerp(from, to, p)); },
        std::move(options));
}

TweenHandle Tweens::Colour(Graphic& target, Color to, float seconds, TweenOptions options) {
    Color from = target.GetColor();
    // The graphic may go before its object does: hold it by handle.
    Ref<Graphic> g = target.Handle<Graphic>();
    return Add(
        target.Object(), seconds,
        [g, from, to](float p) {
            if (Graphic* graphic = g.Get())
                graphic->SetColor(Lerp(from, to, p));
        },
        std::move(options));
}

TweenHandle Tweens::Value(SceneObject& owner, float seconds, std::function<void(float)> apply,
                          TweenOptions options) {
    return Add(owner, seconds, std::move(apply), std::move(options));
}

void Tweens::Kill(const std::string& name) {
    for (auto& t : tweens_)
        if (t.name == name)
            t.dead = true;
}

void Tweens::KillAll(const SceneObject& target) {
    for (auto& t : tweens_)
        if (t.owner.Get() == &target)
            t.dead = true;
}

void Tweens::Kill(std::uint64_t id) {
    for (auto& t : tweens_)
        if (t.id == id)
            t.dead = true;
}

// True during the delay as well; false once killed, finished or without an owner.
bool Tweens::Running(std::uint64_t id) const {
    for (auto& t : tweens_)
        if (t.id == id)
            return !t.dead && t.owner;
    return false;
}

void Tweens::Tick(float dt) {
    // Callbacks may start tweens: those wait for the next tick.
    std::size_t count = tweens_.size();
    // Held back until the erase below, so a completion no longer finds its own tween in the list.
    std::vector<std::function<void()>> completions;
    for (std::size_t i = 0; i < count; ++i) {
        Tween& t = tweens_[i];
        if (t.dead)
            continue;
        if (!t.owner) {
            t.dead = true;
            continue;
        }
        t.elapsed += dt;
        if (t.elapsed < 0.0f)
            continue;
        // A zero duration is finished at once, so the division below never sees 0.
        bool finished = t.elapsed >= t.duration;
        float progress = finished ? 1.0f : Ease(t.easing, t.elapsed / t.duration);
        // apply may add tweens and reallocate the vector, which would leave t dangling. What is
        // needed later is therefore copied or moved out first, and t is not touched after the
        // call.
        std::function<void(float)> apply = t.apply;
        std::function<void()> done = finished ? std::move(t.onComplete) : nullptr;
        if (finished)
            t.dead = true;
        try {
            apply(progress);
        } catch (const std::exception& ex) {
            Log::Error(std::string("Exception in tween: ") + ex.what());
        }
        if (done)
            completions.push_back(std::move(done));
    }
    std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
    for (auto& done : completions) {
        try {
            done();
        } catch (const std::exception& ex) {
            Log::Error(std::string("Exception in tween completion: ") + ex.what());
        }
    }
}

}  // namespace engine
