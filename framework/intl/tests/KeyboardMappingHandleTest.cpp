// The mapping record the host hands over: its layout, its entries with
// texts cut to 255 units, and readers that never trust a damaged count.
#include "framework/intl/KeyboardMappingHandle.h"

#include "framework/intl/KeyboardMapping.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the record both through its own functions and at fixed byte offsets, since the layout is
// a contract with the host. A record is created, given its header values, extended by appended
// entries and then read back either piece by piece or all at once by LoadFromHandle. The entries
// live in a second block whose handle is stored inside the record, so the count in the header and
// the size of that block can disagree. Readers must settle such a conflict in favour of the block.
VText Text(const std::string& ascii)
{
    VText text;
    text.FromAnsiCString(ascii.c_str());
    return text;
}

// The handle is dereferenced on each call, and memcpy reads the value whatever its alignment.
int32_t At32(Handle h, int32_t offset)
{
    int32_t value;
    std::memcpy(&value, *h + offset, sizeof value);
    return value;
}

VKeyboardInfo Entry(const std::string& name, int32_t id, int32_t dialect, int16_t mode)
{
    VKeyboardInfo entry;
    entry.SetKeyboardName(Text(name));
    entry.SetKeyboardId(id);
    entry.SetDialectCode(dialect);
    // The dialect name is derived from the code, so 1031 gives "D1031" and each entry can be told
    // from the others.
    entry.SetDialectName(Text("D" + std::to_string(dialect)));
    entry.SetMappingMode(mode);
    return entry;
}

} // namespace

TEST(KeyboardMappingHandle, NewRecordLayout)
{
    Handle mapping = NewKeyboardMappingHandle();
    ASSERT_NE(mapping, nullptr);
    // Five 32-bit values take the first 20 bytes, and the remaining 44 must be zero, which the
    // loop below checks byte by byte.
    EXPECT_EQ(TbGetHandleSize(mapping), 64);
    EXPECT_EQ(At32(mapping, 0), -1);
    EXPECT_EQ(At32(mapping, 4), 1);
    EXPECT_EQ(At32(mapping, 8), -1);
    EXPECT_EQ(At32(mapping, 12), 0);
    // 1030 is the size in bytes of one entry, the same figure the entries block is measured by in
    // the next test.
    EXPECT_EQ(At32(mapping, 16), 1030);
    for (int32_t offset = 20; offset < 64; ++offset)
        EXPECT_EQ((*mapping)[offset], 0) << "offset " << offset;
    DisposeKeyboardMappingHandle(mapping);
}

TEST(KeyboardMappingHandle, EntriesRoundTripAndLongTextsAreCut)
{
    Handle mapping = NewKeyboardMappingHandle();
    // The values are version, switching flag and keyboard sync, in that order. Each differs from
    // what a new record or default settings would give, or is confirmed by the header read below.
    ASSERT_TRUE(SetKeyboardMappingValues(mapping, 2, 0, 7));
    const std::string longName(300, 'k');
    ASSERT_TRUE(AppendKeyboardMappingEntry(mapping, Entry("German", 1031, 1031, kKeyboardMappingByName)));
    ASSERT_TRUE(AppendKeyboardMappingEntry(mapping, Entry(longName, 5, 1036, kKeyboardMappingById)));

    VKeyboardMappingHeader header;
    ASSERT_TRUE(ReadKeyboardMappingHeader(mapping, &header));
    EXPECT_EQ(header.version, 2);
    EXPECT_EQ(header.switchingEnabled, 0);
    EXPECT_EQ(header.keyboardSync, 7);
    EXPECT_EQ(header.entryCount, 2);

    Handle entries;
    // The record holds a handle and not the entries themselves, so it is copied out and then
    // dereferenced separately.
    std::memcpy(&entries, *mapping + kKeyboardMappingEntriesOffset, sizeof entries);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(TbGetHandleSize(entries), 2 * 1030);
    // Fixed offsets of the second entry.
    const char* second = *entries + 1030;
    int32_t id;
    // The offsets 510 and 1028 are not both multiples of 4, and entries are 1030 bytes apart, so
    // the id can be misaligned and is read by memcpy. 510 bytes are room for 255 two-byte units.
    std::memcpy(&id, second + 510, 4);
    EXPECT_EQ(id, 5);
    int16_t mode;
    std::memcpy(&mode, second + 1028, 2);
    EXPECT_EQ(mode, kKeyboardMappingById);

    VKeyboardInfo first;
    ASSERT_TRUE(ReadKeyboardMappingEntry(mapping, 0, first));
    EXPECT_EQ(first.KeyboardName().GetLength(), 6);
    EXPECT_EQ(first.KeyboardId(), 1031);
    EXPECT_EQ(first.DialectCode(), 1031);
    EXPECT_EQ(first.MappingMode(), kKeyboardMappingByName);
    VKeyboardInfo cut;
    ASSERT_TRUE(ReadKeyboardMappingEntry(mapping, 1, cut));
    EXPECT_EQ(cut.KeyboardName().GetLength(), 255) << "a 300-character name comes back with 255";
    EXPECT_EQ(cut.DialectCode(), 1036);
    // Entry indexes run from 0 to count - 1, so with two entries both 2 and -1 are refused.
    EXPECT_FALSE(ReadKeyboardMappingEntry(mapping, 2, cut));
    EXPECT_FALSE(ReadKeyboardMappingEntry(mapping, -1, cut));

    VKeyboardSettingsV2 settings;
    settings.LoadFromHandle(mapping);
    EXPECT_EQ(settings.Version(), 2);
    EXPECT_EQ(settings.SwitchingEnabled(), 0);
    EXPECT_EQ(settings.KeyboardSync(), 7);
    EXPECT_EQ(settings.Entries().GetCount(), 2);
    DisposeKeyboardMappingHandle(mapping);
}

TEST(KeyboardMappingHandle, DamagedRecordsAreReadSafely)
{
    Handle mapping = NewKeyboardMappingHandle();
    ASSERT_TRUE(SetKeyboardMappingValues(mapping, 3, 1, -1));
    ASSERT_TRUE(AppendKeyboardMappingEntry(mapping, Entry("A", 1, 1033, 0)));
    // A count far beyond the entries block.
    int32_t bogus = 1000000;
    // Only the stored count is altered; the entries block keeps its 1030 bytes. The reader
    // therefore reports 1030 / 1030 = 1 entry, and the settings load one, not a million.
    std::memcpy(*mapping + kKeyboardMappingCountOffset, &bogus, 4);
    VKeyboardMappingHeader header;
    ASSERT_TRUE(ReadKeyboardMappingHeader(mapping, &header));
    EXPECT_EQ(header.entryCount, 1);
    VKeyboardSettingsV2 settings;
    settings.LoadFromHandle(mapping);
    EXPECT_EQ(settings.Entries().GetCount(), 1);
    DisposeKeyboardMappingHandle(mapping);

    // 16 bytes cannot hold the 64-byte record, so the header read fails and loading leaves the
    // settings at their defaults. A null handle has the same effect.
    Handle tooShort = TbNewHandleClear(16);
    EXPECT_FALSE(ReadKeyboardMappingHeader(tooShort, &header));
    VKeyboardSettingsV2 untouched;
    untouched.LoadFromHandle(tooShort);
    untouched.LoadFromHandle(nullptr);
    EXPECT_EQ(untouched.Version(), 2);
    TbDisposeHandle(tooShort);
}

TEST(KeyboardMappingHandle, VersionBelowOneKeepsTheDefaults)
{
    for (int32_t version : {-1, 0}) {
        Handle mapping = NewKeyboardMappingHandle();
        // The values 0 and 9 and the appended entry all differ from the defaults 1, -1 and an
        // empty list, so a partial load would show up in the checks below.
        SetKeyboardMappingValues(mapping, version, 0, 9);
        AppendKeyboardMappingEntry(mapping, Entry("A", 1, 1033, 0));
        VKeyboardSettingsV2 settings;
        settings.LoadFromHandle(mapping);
        EXPECT_EQ(settings.Version(), 2) << "version " << version;
        EXPECT_EQ(settings.SwitchingEnabled(), 1) << "version " << version;
        EXPECT_EQ(settings.KeyboardSync(), -1) << "version " << version;
        EXPECT_TRUE(settings.Entries().IsEmpty()) << "version " << version;
        DisposeKeyboardMappingHandle(mapping);
    }
}
