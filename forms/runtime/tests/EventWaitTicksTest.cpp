// How long the loops that run a form wait for an event, by the form's
// timer: a short timer exactly, else 5 ticks (a timer below 0 is none).
#include "forms/runtime/InputFormRunner.h"

#include "forms/runtime/VFormContext.h"

#include <gtest/gtest.h>

namespace {

TEST(EventWaitTicksTest, TheFormsTimerSetsTheWait)
{
    const struct {
        int32_t interval;
        int32_t wait;
    } cases[] = {{0, 5}, {1, 1}, {4, 4}, {5, 5}, {60, 5}, {-7, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        VFormContext form(int16_t(1));
        form.SetTimer(c.interval, 0);
        EXPECT_EQ(GetEventWaitTicks(form), c.wait);
    }
}

} // namespace
