// How long the loops that run a form wait for an event, by the form's
// timer: a short timer exactly, not at all for a timer at every idle tick
// (-1), else 5 ticks; and when the timer is due.
#include "forms/runtime/InputFormRunner.h"

#include "forms/runtime/VFormContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EventWaitTicksTest, TheFormsTimerSetsTheWait)
{
    const struct {
        int32_t interval;
        int32_t wait;
    } cases[] = {{0, 5}, {1, 1}, {4, 4}, {5, 5}, {60, 5}, {-1, 0}, {-7, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        VFormContext form(int16_t(1));
        form.SetTimer(c.interval, 0);
        EXPECT_EQ(GetEventWaitTicks(form), c.wait);
    }
}

TEST(EventWaitTicksTest, TheTimerIsDueOnceMoreThanItsIntervalPassed)
{
    const struct {
        int32_t interval;
        uint32_t now;
        bool due;
    } cases[] = {
        {0, 1000, false},   // no timer
        {60, 160, false},   // exactly the interval: not yet
        {60, 161, true},
        {60, 39, true},     // a tick count that went back counts its distance
        {-1, 100, true},    // at every idle tick, the same tick again too
        {-7, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.interval) + " at " + std::to_string(c.now));
        VFormContext form(int16_t(1));
        form.SetTimer(c.interval, 100);
        EXPECT_EQ(form.TakeTimer(c.now), c.due);
    }
    // A timer at every idle tick fires at each call, whatever the ticks.
    VFormContext form(int16_t(1));
    form.SetTimer(-1, 100);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(form.TakeTimer(100));
}

} // namespace
