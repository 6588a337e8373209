#pragma once

#include <optional>
#include <string_view>

namespace engine {

enum class Easing {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    OutElastic,
};

// t in 0..1 to eased progress; 0 and 1 map to themselves.
float Ease(Easing easing, float t);
// Names as in data files: "linear", "inSine", "outCubic", "inOutBack", ...
std::optional<Easing> ParseEasing(std::string_view name);

}  // namespace engine
