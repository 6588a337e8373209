#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "engine/tween/Easing.h"

namespace engine {

// Data-defined state animations driven by named parameters. Each state animates properties
// ("opacity", "position", "scale", "color", "active") of the object or its children along
// keyframes; transitions move between states when parameters match. See docs/assets.md.
class Animator : public Component {
  public:
    using Value = std::variant<bool, int, float>;

    void SetBool(const std::string& name, bool v) { params_[name] = v; }
    void SetInt(const std::string& name, int v) { params_[name] = v; }
    void SetFloat(const std::string& name, float v) { params_[name] = v; }
    // A trigger is a bool that a transition consuming it sets back to false.
    void SetTrigger(const std::string& name) {
        params_[name] = true;
        triggers_.insert(name);
    }
    bool GetBool(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    const std::string& CurrentState() const { return state_; }
    // Jumps to a state now.
    void Play(const std::string& state);

    Event<const std::string&> stateEntered;

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void Update(float dt) override;

  private:
    struct Key {
        float time;
        nlohmann::json value;
    };
    struct Track {
        std::string target;
        std::string property;
        std::vector<Key> keys;
        Easing easing = Easing::Linear;
    };
    struct State {
        float duration = 0.0f;
        bool loop = false;
        std::string next;
        std::vector<Track> tracks;
    };
    struct Condition {
        std::string param;
        nlohmann::json equals;
        std::optional<float> greater, less;
    };
    struct Transition {
        std::string from, to;
        std::vector<Condition> when;
    };
    bool Matches(const Condition& c) const;
    void Apply(const State& s, float t);

    std::map<std::string, Value> params_;
    std::set<std::string> triggers_;
    std::map<std::string, State> states_;
    std::vector<Transition> transitions_;
    std::string initial_;
    std::string state_;
    float time_ = 0.0f;
};

}  // namespace engine
