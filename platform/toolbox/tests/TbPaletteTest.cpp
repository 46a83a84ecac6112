/*
 * Checks the stock palette, the copy made on creation, the cut of a read that runs past the end,
 * the refused arguments and the device colour count.
 */
#include "platform/toolbox/TbPalette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TbPaletteTest, TheDefaultPaletteHoldsTheTwentyStaticColours)
{
    const TbPalette* stock = TbDefaultPalette();
    ASSERT_EQ(TbPaletteEntryCount(stock), 20);
    std::vector<TbPaletteEntry> entries(20);
    ASSERT_EQ(TbGetPaletteEntries(stock, 0, 20, entries.data()), 20);
    EXPECT_EQ(entries[0].red + entries[0].green + entries[0].blue, 0) << "black first";
    // The AND is 255 only when each of the three components has all eight bits set.
    EXPECT_EQ(entries[19].red & entries[19].green & entries[19].blue, 255) << "white last";
    TbDeletePalette(const_cast<TbPalette*>(stock));   // never deleted
    EXPECT_EQ(TbPaletteEntryCount(TbDefaultPalette()), 20);
}

TEST(TbPaletteTest, CreateCopiesTheEntries)
{
    TbPaletteEntry entries[3] = {{1, 2, 3, 0}, {4, 5, 6, 1}, {7, 8, 9, 2}};
    TbPalette* palette = TbCreatePalette(kTbPaletteVersion, entries, 3);
    ASSERT_NE(palette, nullptr);
    // Changed after creation: the palette must still answer 4 for this entry.
    entries[1].red = 99;
    TbPaletteEntry out[3] = {};
    // From start 1 only entries 1 and 2 are left, so a request for 5 returns 2.
    EXPECT_EQ(TbGetPaletteEntries(palette, 1, 5, out), 2) << "cut at the end";
    EXPECT_EQ(out[0].red, 4);
    EXPECT_EQ(out[0].flags, 1);
    EXPECT_EQ(out[1].blue, 9);
    // Start 3 is already one past the last entry.
    EXPECT_EQ(TbGetPaletteEntries(palette, 3, 1, out), 0);
    EXPECT_EQ(TbGetPaletteEntries(palette, -1, 1, out), 0);
    TbDeletePalette(palette);
}

TEST(TbPaletteTest, CreateRefusesBadArguments)
{
    TbPaletteEntry entry = {};
    EXPECT_EQ(TbCreatePalette(0x200, &entry, 1), nullptr);
    EXPECT_EQ(TbCreatePalette(kTbPaletteVersion, &entry, 0), nullptr);
    EXPECT_EQ(TbCreatePalette(kTbPaletteVersion, nullptr, 1), nullptr);
    // Only one entry lies behind the pointer, so the count must be refused before the entries are
    // read.
    EXPECT_EQ(TbCreatePalette(kTbPaletteVersion, &entry, kTbMaxPaletteEntries + 1), nullptr);
    EXPECT_EQ(TbPaletteEntryCount(nullptr), 0);
}

TEST(TbPaletteTest, DevicesAreTrueColourUnlessTold)
{
    EXPECT_EQ(TbDeviceColorCount(nullptr), -1);
    TbSetDeviceColorCount(256);
    EXPECT_EQ(TbDeviceColorCount(nullptr), 256);
    // The count outlives the test, so -1 is put back for whatever runs next.
    TbSetDeviceColorCount(-1);
}

}
