/*
 * Checks what happens to listeners when subscriptions end, begin or outlive their event. Subscribe
 * returns a Subscription that owns the connection: its destruction or Reset ends it, and Raise
 * calls the listeners still connected in turn.
 */
#include "engine/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

TEST(EventTest, SubscriptionEndsWithItsScope) {
    Event<int> event;
    int sum = 0;
    {
        auto sub = event.Subscribe([&](int v) { sum += v; });
        event.Raise(2);
    }
    event.Raise(5);
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST(EventTest, UnsubscribingAndSubscribingWhileRaised) {
    Event<> event;
    std::vector<std::string> calls;
    // Declared ahead of the lambdas, which capture second and late by reference.
    Subscription first, second, late;
    first = event.Subscribe([&] {
        calls.push_back("first");
        second.Reset();  // removed before its turn in this raise: not called
        // Added once only. The new listener is left out of the raise that added it and first runs
        // in the next one.
        if (!late)
            late = event.Subscribe([&] { calls.push_back("late"); });
    });
    second = event.Subscribe([&] { calls.push_back("second"); });
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST(EventTest, ThrowingListenerIsLoggedAndOthersRun) {
    Event<> event;
    std::vector<std::string> lines;
    LogSinkScope sink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    bool secondRan = false;
    auto a = event.Subscribe([] { throw std::runtime_error("boom"); });
    auto b = event.Subscribe([&] { secondRan = true; });
    // Returns normally although the first listener throws.
    event.Raise();
    EXPECT_TRUE(secondRan);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("boom"), std::string::npos);
}

TEST(EventTest, SubscriptionOutlivingEventIsHarmless) {
    auto state = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = state;
    Subscription sub;
    {
        Event<> event;
        sub = event.Subscribe([state] { ++*state; });
        // The listener's copy is now the only owner, so watch shows whether the listener still
        // exists.
        state.reset();
        EXPECT_FALSE(watch.expired());
    }
    // The event took its listener with it; the subscription does not keep it alive.
    EXPECT_TRUE(watch.expired());
    // A subscription tests true until it is reset, even when its event is gone.
    EXPECT_TRUE(sub);
    // The late unsubscribe leaves other events and their listeners alone.
    Event<> other;
    int calls = 0;
    Subscription kept = other.Subscribe([&] { ++calls; });
    sub.Reset();
    EXPECT_FALSE(sub);
    EXPECT_EQ(other.ListenerCount(), 1u);
    other.Raise();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
