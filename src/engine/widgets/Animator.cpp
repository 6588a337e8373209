/*
 * Plays keyframed states and switches between them by parameter values. Configure parses
 * parameters, states and transitions, and Start enters the initial state. Each Update first looks
 * for a transition that may fire, and only without one advances the time and lets Apply write the
 * blended values to the targets. Play is the single way into a state, whether called from outside,
 * by a transition or by a state's next.
 */
#include "engine/widgets/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Graphic.h"

namespace engine {
namespace {

// Lets true and 1 be used alike in keys and conditions.
float Number(const nlohmann::json& v) {
    return v.is_boolean() ? (v.get<bool>() ? 1.f : 0.f) : v.get<float>();
}

// A single number serves both axes: 0.5 becomes {0.5, 0.5}.
Vec2 Pair(const nlohmann::json& v) {
    if (v.is_number())
        return {v.get<float>(), v.get<float>()};
    return {v.at(0).get<float>(), v.at(1).get<float>()};
}

}  // namespace

bool Animator::GetBool(const std::string& name) const {
    auto it = params_.find(name);
    if (it == params_.end())
        return false;
    return std::visit([](auto v) { return v != 0; }, it->second);
}

float Animator::GetFloat(const std::string& name) const {
    auto it = params_.find(name);
    if (it == params_.end())
        return 0.0f;
    return std::visit([](auto v) { return static_cast<float>(v); }, it->second);
}

void Animator::Configure(const nlohmann::json& s) {
    if (auto it = s.find("parameters"); it != s.end()) {
        for (auto& [name, v] : it->items()) {
            // Tested first, since a string would fail the float conversion in the last branch.
            if (v == "trigger") {
                params_[name] = false;
                triggers_.insert(name);
            } else if (v.is_boolean())
                params_[name] = v.get<bool>();
            else if (v.is_number_integer())
                params_[name] = v.get<int>();
            else
                params_[name] = v.get<float>();
        }
    }
    if (auto it = s.find("states"); it != s.end()) {
        for (auto& [name, st] : it->items()) {
            State state;
            ReadValue(st, "duration", state.duration);
            ReadValue(st, "loop", state.loop);
            ReadValue(st, "next", state.next);
            for (auto& tr : st.value("tracks", nlohmann::json::array())) {
                Track track;
                ReadValue(tr, "target", track.target);
                track.property = tr.at("property").get<std::string>();
                if (auto e = tr.find("easing"); e != tr.end()) {
                    auto easing = ParseEasing(e->get<std::string>());
                    // Throwing here ends Configure, so a misspelt curve shows up at load and not
                    // as a wrong motion.
                    if (!easing)
                        throw std::invalid_argument("unknown easing " + e->dump());
                    track.easing = *easing;
                }
                for (auto& k : tr.at("keys"))
                    track.keys.push_back({k.at(0).get<float>(), k.at(1)});
                // Apply walks the keys forward and relies on ascending times.
                std::sort(track.keys.begin(), track.keys.end(),
                          [](auto& a, auto& b) { return a.time < b.time; });
                state.tracks.push_back(std::move(track));
            }
            states_[name] = std::move(state);
        }
    }
    for (auto& tr : s.value("transitions", nlohmann::json::array())) {
        Transition t;
        t.from = tr.value("from", "*");
        t.to = tr.at("to").get<std::string>();
        const nlohmann::json when = tr.value("when", nlohmann::json::object());
        for (auto& [param, v] : when.items()) {
            // A plain value asks for equality, an object for strict bounds: {"greater": 1, "less":
            // 3} accepts 2 but not 3.
            Condition c{param, nullptr, std::nullopt, std::nullopt};
            if (v.is_object()) {
                if (v.contains("greater"))
                    c.greater = v["greater"].get<float>();
                if (v.contains("less"))
                    c.less = v["less"].get<float>();
            } else {
                c.equals = v;
            }
            t.when.push_back(std::move(c));
        }
        transitions_.push_back(std::move(t));
    }
    ReadValue(s, "initial", initial_);
    // The map is sorted by name, so this is the alphabetically first state and not the first one
    // in the data.
    if (initial_.empty() && !states_.empty())
        initial_ = states_.begin()->first;
}

void Animator::Start() {
    // Keeps a state that Play has already chosen before Start.
    if (state_.empty() && !initial_.empty())
        Play(initial_);
}

void Animator::Play(const std::string& name) {
    if (!states_.count(name)) {
        Log::Warning("Animator on " + Object().Name() + " has no state " + name);
        return;
    }
    state_ = name;
    time_ = 0.0f;
    // Writes the first pose at once instead of waiting for the next Update. The event comes last,
    // so its handlers already see the new state.
    Apply(states_[name], 0.0f);
    stateEntered.Raise(name);
}

// Each limit that is set must hold; with none set the result is true. An unknown parameter reads
// as 0 and therefore equals false.
bool Animator::Matches(const Condition& c) const {
    float v = GetFloat(c.param);
    if (c.greater && !(v > *c.greater))
        return false;
    if (c.less && !(v < *c.less))
        return false;
    if (!c.equals.is_null() && std::fabs(v - Number(c.equals)) > 1e-6f)
        return false;
    return true;
}

void Animator::Update(float dt) {
    for (auto& t : transitions_) {
        // Skipping the current state keeps a "*" transition from restarting its own target every
        // frame while its conditions hold.
        if (t.to == state_ || (t.from != "*" && t.from != state_))
            continue;
        // The first match in data order wins, and an empty condition list matches at once.
        if (!std::all_of(t.when.begin(), t.when.end(), [&](auto& c) { return Matches(c); }))
            continue;
        // Triggers are used up by the transition they fire.
        for (auto& c : t.when)
            if (triggers_.count(c.param))
                params_[c.param] = false;
        // Triggers are cleared before this call, so one set again by a stateEntered handler
        // survives.
        Play(t.to);
        return;
    }
    auto it = states_.find(state_);
    if (it == states_.end())
        return;
    const State& s = it->second;
    time_ += dt;
    // A duration of 0 never ends: the state goes on until a transition or Play leaves it.
    if (s.duration > 0.0f && time_ >= s.duration) {
        if (s.loop) {
            // Keeps the overshoot so loops do not drift: at duration 2, time 2.25 becomes 0.25.
            time_ = std::fmod(time_, s.duration);
        } else {
            // Lands on the exact end pose. Without a next state, later updates come back here and
            // hold it.
            Apply(s, s.duration);
            if (!s.next.empty())
                Play(s.next);
            return;
        }
    }
    Apply(s, time_);
}

void Animator::Apply(const State& s, float t) {
    for (auto& track : s.tracks) {
        if (track.keys.empty())
            continue;
        SceneObject* target = track.target.empty() ? &Object() : Object().FindChild(track.target);
        if (!target)
            continue;
        // The two keys around t.
        std::size_t i = 0;
        // With keys at 0, 1 and 3 and t = 2, this stops at the key for 1, and a linear p is (2 -
        // 1) / 2 = 0.5. Before the first key the clamp holds its value; past the last one b equals
        // a and p is 0.
        while (i + 1 < track.keys.size() && track.keys[i + 1].time <= t)
            ++i;
        const Key& a = track.keys[i];
        const Key& b = i + 1 < track.keys.size() ? track.keys[i + 1] : a;
        float span = b.time - a.time;
        float p =
            span > 0.0f ? Ease(track.easing, std::clamp((t - a.time) / span, 0.0f, 1.0f)) : 0.0f;
        try {
            const std::string& prop = track.property;
            if (prop == "opacity") {
                target->SetOpacity(Lerp(Number(a.value), Number(b.value), p));
            } else if (prop == "position") {
                target->SetPosition(Lerp(Pair(a.value), Pair(b.value), p));
            } else if (prop == "scale") {
                target->SetScale(Lerp(Pair(a.value), Pair(b.value), p));
            } else if (prop == "color") {
                if (auto* g = target->GetComponent<Graphic>())
                    g->SetColor(Lerp(ParseColor(a.value), ParseColor(b.value), p));
            } else if (prop == "active") {
                // No blending: the earlier key holds until p reaches 1. A curve that overshoots,
                // such as OutBack, gets there before the next key's time.
                target->SetActive(Number(p < 1.0f ? a.value : b.value) != 0.0f);
            }
        } catch (const std::exception& ex) {
            // Caught per track, so one bad key does not stop the remaining tracks.
            Log::Error("Bad animation key on " + Object().Name() + ": " + ex.what());
        }
    }
}

}  // namespace engine
