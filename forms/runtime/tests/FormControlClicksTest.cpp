// The value a thermometer, ruler or dial takes under the mouse: dials by
// the angle around their centre, the others by the position along their
// track, rounded to the label step and never above the maximum.
#include "forms/runtime/FormControlClicks.h"

#include "forms/appearance/VIObj.h"

#include <gtest/gtest.h>

namespace formcontrolclicks {

TEST(GaugeValueAt, FollowsTheMouseAsTheGaugeKindSays)
{
    struct Case {
        const char* name;
        uint8_t kind;
        Rect bounds;
        Rect track;
        double min, max, labelStep;
        Point point;   // {v, h}
        double value;
    };
    const Rect wide{0, 0, 20, 120};
    const Rect tall{0, 0, 120, 20};
    const Rect dial{0, 0, 60, 60};
    const Case cases[] = {
        {"ruler at its start", kKindRuler, wide, wide, 0, 100, 0, {10, 0}, 0},
        {"ruler half way", kKindRuler, wide, wide, 0, 100, 0, {10, 60}, 50},
        {"ruler left of its track", kKindRuler, wide, Rect{0, 20, 20, 100}, 0, 100, 0, {10, 5}, 0},
        {"ruler beyond its end", kKindRuler, wide, wide, 0, 100, 0, {10, 300}, 100},
        {"a 0 to 12 ruler marked every 5 snaps a point near its start to 0", kKindRuler, wide, wide, 0, 12, 5, {10, 20}, 0},
        {"the same ruler snaps a point near its first mark to 5", kKindRuler, wide, wide, 0, 12, 5, {10, 50}, 5},
        {"the same ruler snaps a point near its second mark to 10", kKindRuler, wide, wide, 0, 12, 5, {10, 100}, 10},
        {"the same ruler keeps a snap past its end at its maximum, 12", kKindRuler, wide, wide, 0, 12, 5, {10, 160}, 12},
        {"vertical thermometer counts from the bottom", kKindThermometer, tall, tall, 0, 120, 0, {30, 10}, 90},
        {"vertical thermometer below its bottom", kKindThermometer, tall, tall, 0, 120, 0, {200, 10}, 0},
        {"dial to the left", kKindDial, dial, dial, 0, 100, 0, {30, 0}, 0},
        {"dial straight up", kKindDial, dial, dial, 0, 100, 0, {0, 30}, 50},
        {"dial to the right", kKindDial, dial, dial, 0, 100, 0, {30, 60}, 100},
        {"dial below the centre on the right", kKindDial, dial, dial, 0, 100, 0, {55, 50}, 100},
        {"dial below the centre on the left", kKindDial, dial, dial, 0, 100, 0, {55, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VI_GaugeSettings settings;
        settings.min = c.min;
        settings.max = c.max;
        settings.labelStep = c.labelStep;
        EXPECT_NEAR(GaugeValueAt(c.bounds, c.track, c.kind, settings, c.point), c.value, 1e-9);
    }
}

} // namespace formcontrolclicks
