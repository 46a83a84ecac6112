#include "structure/SchedulerPresets.h"

#include <gtest/gtest.h>

namespace {

TEST(SchedulerPresets, PresetsAreFoundInTheirTables)
{
    struct Case {
        int32_t between, minimum, maximum;
        int16_t current, old;
    };
    for (const Case& c : {Case{0, 0, 2048, 3, 1}, Case{5, 0, 256, 2, 2}, Case{0, 256, 4096, 0, 0},
             Case{0, 0, 256, 1, 3}, Case{1, 2, 3, 3, 3}}) {
        EXPECT_EQ(FindSchedulerPreset(c.between, c.minimum, c.maximum), c.current) << c.maximum;
        EXPECT_EQ(FindSchedulerPresetOld(c.between, c.minimum, c.maximum), c.old) << c.maximum;
    }
    int32_t between = 9, minimum = 9, maximum = 9;
    GetSchedulerPreset(3, &between, &minimum, &maximum);
    EXPECT_EQ(between + minimum + maximum, 0);
    GetSchedulerPreset(2, &between, &minimum, &maximum);
    EXPECT_EQ(between, 5);
    EXPECT_EQ(maximum, 256);
}

} // namespace
