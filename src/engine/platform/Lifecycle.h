#pragma once

#include <functional>

#include "engine/Event.h"

namespace engine {

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

// How long the screen may stay idle before the system dims it.
enum class SleepTimeout { SystemSetting, NeverSleep };

// The application's life as the window system reports it. The back end raises the events and
// applies the requests through its hooks. Main thread only.
class Lifecycle {
  public:
    static inline Event<bool> FocusChanged;  // true when focus came back
    static inline Event<> Quitting;          // once, before the program ends
    static inline Event<ScreenOrientation> OrientationChanged;

    // Called by the back end.
    static void RaiseFocus(bool focused);
    static void RaiseQuit();
    static void RaiseOrientation(ScreenOrientation orientation);
    static bool Focused() { return focused_; }
    static ScreenOrientation Orientation() { return orientation_; }

    // Requests from the game; the hook (set by the back end) applies them, and applies the
    // current setting as soon as it is set.
    static void SetSleepTimeout(SleepTimeout timeout);
    static SleepTimeout GetSleepTimeout() { return sleepTimeout_; }
    static void SetSleepHook(std::function<void(SleepTimeout)> hook);
    static void RequestOrientation(ScreenOrientation orientation);
    static ScreenOrientation RequestedOrientation() { return requestedOrientation_; }
    static void SetOrientationHook(std::function<void(ScreenOrientation)> hook);

  private:
    static inline bool focused_ = true;
    static inline bool quitRaised_ = false;
    static inline ScreenOrientation orientation_ = ScreenOrientation::Portrait;
    static inline ScreenOrientation requestedOrientation_ = ScreenOrientation::Portrait;
    static inline SleepTimeout sleepTimeout_ = SleepTimeout::SystemSetting;
    static inline std::function<void(SleepTimeout)> sleepHook_;
    static inline std::function<void(ScreenOrientation)> orientationHook_;
};

}  // namespace engine
