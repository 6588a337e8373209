/*
 * Turns linear progress into eased progress and finds curves by their data-file names. Ease
 * settles the two end points first and then evaluates one formula per curve, with the bounce
 * curves sharing a helper. ParseEasing searches a constant table. Nothing here keeps state, so
 * calls do not affect each other.
 */
#include "engine/tween/Easing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Four parabolas of the same steepness, each moved to its own centre and raised so that neighbours
// meet at 1. As d squared equals n, the first arc reaches 1 at t = 1/d (about 0.364), and the
// second starts there at 0.25 + 0.75 = 1. Changing one constant alone breaks the joins.
float OutBounce(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float Ease(Easing e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // The ends are returned exactly because some formulas miss them: InExpo at 0 would give 2^-10,
    // about 0.001.
    if (t <= 0.0f)
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    // c3 - c1 = 1 is what makes InBack land on 1.
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    switch (e) {
        case Easing::Linear:
            return t;
        case Easing::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Easing::OutSine:
            return std::sin(t * kPi / 2);
        case Easing::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Easing::InQuad:
            return t * t;
        case Easing::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Easing::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Easing::InCubic:
            return t * t * t;
        case Easing::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Easing::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Easing::InQuart:
            return t * t * t * t;
        case Easing::OutQuart:
            return 1 - std::pow(1 - t, 4.0f);
        case Easing::InOutQuart:
            return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case Easing::InExpo:
            return std::pow(2.0f, 10 * t - 10);
        case Easing::OutExpo:
            return 1 - std::pow(2.0f, -10 * t);
        case Easing::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2
                            : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Easing::InBack:
            // Dips below zero first: t = 0.5 gives about -0.088, so users of the result must
            // accept values outside 0..1.
            return c3 * t * t * t - c1 * t * t;
        case Easing::OutBack:
            return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Easing::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Easing::InBounce:
            return 1 - OutBounce(1 - t);
        case Easing::OutBounce:
            return OutBounce(t);
        case Easing::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
        case Easing::OutElastic:
            // Overshoots before it settles: t = 0.15 gives about 1.35.
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    }
    return t;
}

std::optional<Easing> ParseEasing(std::string_view name) {
    // The size is written out, so a new curve needs an entry here and a higher count. Matching is
    // exact, including case.
    static constexpr std::array<std::pair<std::string_view, Easing>, 23> kNames{{
        {"linear", Easing::Linear},         {"inSine", Easing::InSine},
        {"outSine", Easing::OutSine},       {"inOutSine", Easing::InOutSine},
        {"inQuad", Easing::InQuad},         {"outQuad", Easing::OutQuad},
        {"inOutQuad", Easing::InOutQuad},   {"inCubic", Easing::InCubic},
        {"outCubic", Easing::OutCubic},     {"inOutCubic", Easing::InOutCubic},
        {"inQuart", Easing::InQuart},       {"outQuart", Easing::OutQuart},
        {"inOutQuart", Easing::InOutQuart}, {"inExpo", Easing::InExpo},
        {"outExpo", Easing::OutExpo},       {"inOutExpo", Easing::InOutExpo},
        {"inBack", Easing::InBack},         {"outBack", Easing::OutBack},
        {"inOutBack", Easing::InOutBack},   {"inBounce", Easing::InBounce},
        {"outBounce", Easing::OutBounce},   {"inOutBounce", Easing::InOutBounce},
        {"outElastic", Easing::OutElastic},
    }};
    for (auto& [n, e] : kNames)
        if (n == name)
            return e;
    return std::nullopt;
}

}  // namespace engine
