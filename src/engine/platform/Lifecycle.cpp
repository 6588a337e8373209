/*
 * Passes window system changes on to listeners as events and game requests on to back end hooks,
 * remembering the last state of each in static members so that repeated events are dropped and a
 * hook set late still gets the current request.
 */
#include "engine/platform/Lifecycle.h"

namespace engine {

void Lifecycle::RaiseFocus(bool focused) {
    // Window systems repeat focus events; listeners hear only real changes.
    if (focused == focused_)
        return;
    // Stored before the event goes out, so a listener that asks Focused sees the new value.
    focused_ = focused;
    FocusChanged.Raise(focused);
}

void Lifecycle::RaiseQuit() {
    if (quitRaised_)
        return;
    quitRaised_ = true;
    Quitting.Raise();
}

void Lifecycle::RaiseOrientation(ScreenOrientation orientation) {
    if (orientation == orientation_)
        return;
    orientation_ = orientation;
    OrientationChanged.Raise(orientation);
}

void Lifecycle::SetSleepTimeout(SleepTimeout timeout) {
    sleepTimeout_ = timeout;
    if (sleepHook_)
        sleepHook_(timeout);
}

void Lifecycle::SetSleepHook(std::function<void(SleepTimeout)> hook) {
    sleepHook_ = std::move(hook);
    // An empty function removes the hook; later timeouts are then only remembered until another
    // hook is set.
    if (sleepHook_)
        sleepHook_(sleepTimeout_);
}

void Lifecycle::RequestOrientation(ScreenOrientation orientation) {
    requestedOrientation_ = orientation;
    if (orientationHook_)
        orientationHook_(orientation);
}

void Lifecycle::SetOrientationHook(std::function<void(ScreenOrientation)> hook) {
    orientationHook_ = std::move(hook);
    if (orientationHook_)
        orientationHook_(requestedOrientation_);
}

}  // namespace engine
