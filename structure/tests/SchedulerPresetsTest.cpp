/*
 * Tests how scheduler values map to numbered presets and to the settings record stored in a
 * structure. The first test looks up value triples in the current and the old preset table. The
 * record tests decode hand-built words and encode settings back, including input that must be
 * refused.
 */
#include "structure/SchedulerPresets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(SchedulerPresets, PresetsAreFoundInTheirTables)
{
    struct Case {
        int32_t between, minimum, maximum;
        int16_t current, old;
    };
    // A result of 3 means that no preset matches, as for (1, 2, 3) in both tables. The tables
    // differ: (0, 0, 2048) is preset 1 only in the old one, and (0, 0, 256) is preset 1 now but
    // unknown to the old one.
    for (const Case& c : {Case{0, 0, 2048, 3, 1}, Case{5, 0, 256, 2, 2}, Case{0, 256, 4096, 0, 0},
             Case{0, 0, 256, 1, 3}, Case{1, 2, 3, 3, 3}}) {
        EXPECT_EQ(FindSchedulerPreset(c.between, c.minimum, c.maximum), c.current) << c.maximum;
        EXPECT_EQ(FindSchedulerPresetOld(c.between, c.minimum, c.maximum), c.old) << c.maximum;
    }
    // Starting from 9 shows that the call for preset 3 really writes zeros.
    int32_t between = 9, minimum = 9, maximum = 9;
    GetSchedulerPreset(3, &between, &minimum, &maximum);
    EXPECT_EQ(between + minimum + maximum, 0);
    GetSchedulerPreset(2, &between, &minimum, &maximum);
    EXPECT_EQ(between, 5);
    EXPECT_EQ(maximum, 256);
}

} // namespace

namespace scheduler_settings_test {

// Lays the words out from the start in native byte order and leaves the rest zero. The list must
// fit into kSchedulerSettingsSize bytes, as the copy is not bounded.
std::vector<uint8_t> Record(std::initializer_list<int16_t> words)
{
    std::vector<uint8_t> bytes(kSchedulerSettingsSize, 0);
    size_t at = 0;
    for (int16_t w : words) {
        std::memcpy(bytes.data() + at, &w, 2);
        at += 2;
    }
    return bytes;
}

TEST(SchedulerSettingsRecord, ReadsPresetsCustomValuesAndOlderRecords)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        int32_t between, minimum, maximum;
    };
    // The words are ticks between, maximum / 256, minimum / 256 and preset number + 1, with 4 for
    // custom and 0 in older records. Record({0, 8, 0, 0}) means (0, 0, 2048), which is preset 1 in
    // the old table, and the current preset 1 gives (0, 0, 256).
    const Case cases[] = {
        {"an older record of (0, 0, 2048) is the second preset", Record({0, 8, 0, 0}), 0, 0, 256},
        {"the stored preset wins over the values", Record({9, 9, 9, 3}), 5, 0, 256},
        {"custom values", Record({7, 20, 3, 4}), 7, 3 * 256, 20 * 256},
        {"only the low byte of the minimum counts", Record({0, 20, 0x0102, 4}), 0, 2 * 256, 20 * 256},
        {"ticks between are kept to 60", Record({500, 1, 0, 4}), 60, 0, 256},
        {"negative ticks between are 0", Record({-5, 1, 0, 4}), 0, 0, 256},
        {"an unknown preset is custom", Record({1, 2, 0, 40}), 1, 0, 512},
    };
    for (const Case& c : cases) {
        StructureSchedulerSettings s;
        ASSERT_TRUE(DecodeSchedulerSettings(c.record.data(), int32_t(c.record.size()), &s)) << c.what;
        EXPECT_EQ(s.ticksBetween, c.between) << c.what;
        EXPECT_EQ(s.minimumSlice, c.minimum) << c.what;
        EXPECT_EQ(s.maximumSlice, c.maximum) << c.what;
    }
    StructureSchedulerSettings untouched;
    untouched.ticksBetween = 4;
    // Six bytes end before the preset word, so decoding fails and must leave the caller's values
    // alone.
    const std::vector<uint8_t> tooShort = {1, 0, 2, 0, 3, 0};
    EXPECT_FALSE(DecodeSchedulerSettings(tooShort.data(), int32_t(tooShort.size()), &untouched));
    EXPECT_EQ(untouched.ticksBetween, 4);
}

TEST(SchedulerSettingsRecord, WritesTheMatchingPresetAndRefusesWhatDoesNotFit)
{
    uint8_t written[kSchedulerSettingsSize];
    // The fill makes a byte that the encoder skips show up in the comparison with the whole
    // record.
    std::memset(written, 0xEE, sizeof written);
    StructureSchedulerSettings preset2{5, 0, 256};
    ASSERT_TRUE(EncodeSchedulerSettings(preset2, written, kSchedulerSettingsSize));
    EXPECT_EQ(std::vector<uint8_t>(written, written + kSchedulerSettingsSize), Record({5, 1, 0, 3}));
    // Matches no preset, so the values themselves must survive: 768 is stored as 3 and 5120 as 20,
    // and decoding multiplies by 256 again.
    StructureSchedulerSettings custom{7, 3 * 256, 20 * 256};
    ASSERT_TRUE(EncodeSchedulerSettings(custom, written, kSchedulerSettingsSize));
    StructureSchedulerSettings back;
    ASSERT_TRUE(DecodeSchedulerSettings(written, kSchedulerSettingsSize, &back));
    EXPECT_EQ(back.ticksBetween, 7);
    EXPECT_EQ(back.minimumSlice, 3 * 256);
    EXPECT_EQ(back.maximumSlice, 20 * 256);
    // A value beyond its 16-bit word is refused before anything is written.
    std::memset(written, 0xEE, sizeof written);
    StructureSchedulerSettings tooLong{70000, 0, 256};
    EXPECT_FALSE(EncodeSchedulerSettings(tooLong, written, kSchedulerSettingsSize));
    EXPECT_EQ(written[0], 0xEE);
    EXPECT_FALSE(EncodeSchedulerSettings(custom, written, kSchedulerSettingsSize - 1));
}

} // namespace scheduler_settings_test
