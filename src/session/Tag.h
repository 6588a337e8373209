#pragma once

namespace session {

// Tags of scene objects the game code finds again.
struct Tag {
    static constexpr const char* BUBBLE_DRAWWARNING = "BubbleDrawWarning";
    static constexpr const char* BUBBLE_INFO = "BubbleInfo";
    static constexpr const char* VERSION = "Version";
    static constexpr const char* TOKENS = "Tokens";
    static constexpr const char* TOKEN_CRACKING = "TokenCracking";
    static constexpr const char* TRANSITION_PANEL = "TransitionPanel";
    static constexpr const char* GAME_CONTROLLER = "GameController";
    // Not in the shared list, but relied on by the scene flow all the same.
    static constexpr const char* TRANSITION_FADE_OUT = "TransitionFadeOut";
    static constexpr const char* CANVAS = "Canvas";
};

}  // namespace session
