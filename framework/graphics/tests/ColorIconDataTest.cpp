// The 'cicn' layout reader: field positions, flag bits, and every size and
// count held against the data's end.
#include "framework/graphics/ColorIconData.h"

#include "ColorIconSample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The offsets add up from the stored layout: 50 bytes of pixel map, two 14-byte bit maps and a
// 4-byte handle put the mask at 82. Mask and image take 8 bytes each, the colour-table header 8
// and its two entries 16, so the pixels run from 122 to 154.
TEST(ColorIconData, ReadsTheRecordsAndWhereTheirDataLies)
{
    const std::string data = SampleColorIcon();
    ASSERT_EQ(data.size(), 154u);
    const auto* base = reinterpret_cast<const uint8_t*>(data.data());
    ColorIconRecords r;
    ASSERT_TRUE(ParseColorIcon(data.data(), uint32_t(data.size()), &r));
    // The sample stores 0x8008 here.
    EXPECT_EQ(r.pixMap.rowBytes, 8) << "flag bits cleared";
    EXPECT_EQ(r.pixMap.bounds.bottom, 4);
    EXPECT_EQ(r.pixMap.bounds.right, 8);
    EXPECT_EQ(r.pixMap.pixelSize, 8);
    EXPECT_EQ(r.pixMap.componentCount, 1);
    EXPECT_EQ(r.pixMap.packType, 0);
    EXPECT_EQ(r.mask.rowBytes, 2);
    EXPECT_EQ(r.mask.bits, base + 82);
    EXPECT_EQ(r.mask.bits[0], 0xFF);
    EXPECT_EQ(r.bitMap.bits, base + 90);
    EXPECT_EQ(r.bitMap.bits[0], 0x81);
    EXPECT_EQ(r.pixMap.entryCount, 2);
    EXPECT_EQ(r.pixMap.colorEntries, base + 106);
    EXPECT_EQ(r.pixMap.pixels, base + 122);
    EXPECT_EQ(r.pixMap.pixelBytes, 32u);

    Rect bounds{};
    ASSERT_TRUE(ReadColorIconBounds(data.data(), uint32_t(data.size()), &bounds));
    EXPECT_EQ(bounds.right, 8);
}

TEST(ColorIconData, EveryCutBeforeThePixelsIsRefused)
{
    const std::string data = SampleColorIcon();
    for (size_t length = 0; length < 122; ++length) {
        // A heap copy of exactly the prefix, so that a read past it is an overrun.
        std::unique_ptr<uint8_t[]> prefix(new uint8_t[length + 1]);
        std::memcpy(prefix.get(), data.data(), length);
        ColorIconRecords r;
        // A marker value no sample holds, to show that a refused parse leaves the caller's record
        // alone.
        r.pixMap.pixelSize = 77;
        EXPECT_FALSE(ParseColorIcon(prefix.get(), uint32_t(length), &r)) << "cut at " << length;
        EXPECT_EQ(r.pixMap.pixelSize, 77) << "untouched, cut at " << length;
        Rect bounds{};
        // The bounds end at byte 14, so this reader succeeds on cuts that the full parse still
        // refuses.
        EXPECT_EQ(ReadColorIconBounds(prefix.get(), uint32_t(length), &bounds), length >= 14) << length;
    }
    ColorIconRecords r;
    EXPECT_TRUE(ParseColorIcon(data.data(), 122, &r)) << "the pixel bytes are the painter's to check";
    EXPECT_EQ(r.pixMap.pixelBytes, 0u);
}

TEST(ColorIconData, DamagedFieldsAreRefused)
{
    const struct {
        size_t offset;
        uint16_t value;
        bool accepted;
        const char* what;
    } cases[] = {
        {10, 0xFFFF, false, "pixel map bottom above its top"},
        {60, 0xFFFF, false, "mask bottom above its top"},
        {54, 0x7FFF, false, "mask rows past the end"},
        {68, 0x4000, false, "one-bit rows past the end"},
        {104, 0xFFFE, false, "colour-table size below -1"},
        {104, 0x7FFF, false, "colour entries past the end"},
        {104, 0xFFFF, true, "no colour entries"},
    };
    // Each case damages a fresh sample, so no fault carries over to the next.
    for (const auto& c : cases) {
        std::string data = SampleColorIcon();
        // Stored words have the high byte first.
        data[c.offset] = char(c.value >> 8);
        data[c.offset + 1] = char(c.value);
        ColorIconRecords r;
        // A row length of 0x4000 over 4 rows asks for 65536 bytes of a 154-byte icon. The colour
        // table stores its count less one, so 0xFFFF, read as -1, means no entries and passes,
        // while 0xFFFE is refused.
        EXPECT_EQ(ParseColorIcon(data.data(), uint32_t(data.size()), &r), c.accepted) << c.what;
    }
}

} // namespace
