/*
 * Exercises the table of look objects and what is released along with it: the registry list, the
 * shared icon, the look library and the cached system palette. All of these are global, as are the
 * device colour count and the layer palette, so the fixture releases and resets them after each
 * test. Objects given to the table belong to it, and a counter raised by their destructors shows
 * when they are deleted. The palette cache is filled once and kept until ReleaseLooks, so a test
 * sets up its device and palette before the first CacheSystemPalette.
 */
#include "framework/util/LookTable.h"

#include "framework/core/VArrayListOf.h"
#include "framework/core/VObject.h"
#include "platform/toolbox/TbPalette.h"

#include <gtest/gtest.h>

#include <vector>

namespace LookTableTest_local {

namespace {

// A look object that notes its deletion.
class CountedObject : public VObject {
public:
    explicit CountedObject(int* deletions)
        : fDeletions(deletions)
    {
    }
    ~CountedObject() override { ++*fDeletions; }

private:
    // Points at the fixture's counter, which must outlive the object; ReleaseLooks in TearDown
    // deletes the looks while the fixture still exists.
    int* fDeletions;
};

class LookTableTest : public testing::Test {
protected:
    void TearDown() override
    {
        ReleaseLooks();
        ResetPlatformLookSource();
        // Back to the count that TrueColourDevicesCacheNoPalette relies on, since it expects -1
        // without setting it.
        TbSetDeviceColorCount(-1);
        TbSetLayerPalette(nullptr);
    }
    int fDeletions = 0;
};

TEST_F(LookTableTest, LookNumbersOutsideOneToSevenGiveSlotSix)
{
    // Keeps the addresses for comparison only; the table owns the objects.
    std::vector<VObject*> looks(kLookSlotCount);
    for (int32_t slot = 0; slot < kLookSlotCount; ++slot) {
        looks[size_t(slot)] = new CountedObject(&fDeletions);
        ASSERT_TRUE(SetLookObject(slot, looks[size_t(slot)]));
    }
    for (int32_t n = 1; n <= 7; ++n)
        EXPECT_EQ(GetLookByNumber(n), looks[size_t(n)]) << "look " << n;
    // Slot 0 is filled as well, yet look number 0 gives slot 6, so slot 0 cannot be reached by
    // number.
    for (int32_t n : {0, 8, -1, 1000})
        EXPECT_EQ(GetLookByNumber(n), looks[6]) << "look " << n;
    EXPECT_FALSE(SetLookObject(8, nullptr));
    EXPECT_FALSE(SetLookObject(-1, nullptr));
}

TEST_F(LookTableTest, TheCurrentLookFollowsTheHostsLookNumber)
{
    VObject* mac = new CountedObject(&fDeletions);
    VObject* system = new CountedObject(&fDeletions);
    SetLookObject(1, mac);
    SetLookObject(kLookNumberSystem, system);
    EXPECT_EQ(GetPlatformLookNumber(), kLookNumberSystem) << "no host yet";
    EXPECT_EQ(GetCurrentLook(), system);

    int32_t hostLook = 1;
    // A local struct cannot use the test's local variables directly, so it gets a pointer to
    // hostLook.
    struct HostLook final : PlatformLookSource {
        const int32_t* number = nullptr;
        int32_t PlatformLookNumber() override { return *number; }
    } host;
    host.number = &hostLook;
    SetPlatformLookSource(host);
    EXPECT_EQ(GetCurrentLook(), mac);
    // Changed without setting the source again: the host is asked at each call. 9 lies outside one
    // to seven, so it gives slot 6, where the system look sits.
    hostLook = 9;
    EXPECT_EQ(GetCurrentLook(), system);
    // The source is a local of this test, so it is taken out before it goes out of scope; TearDown
    // would come too late.
    ResetPlatformLookSource();
}

TEST_F(LookTableTest, ReleaseLooksDeletesAndFreesEverything)
{
    for (int32_t slot = 0; slot < kLookSlotCount; ++slot)
        SetLookObject(slot, new CountedObject(&fDeletions));
    SetLookObject(3, new CountedObject(&fDeletions));   // replaces and deletes one
    EXPECT_EQ(fDeletions, 1);
    SetSharedIconObject(new CountedObject(&fDeletions));

    int module = 0;
    int routine = 0;
    // The release routine is passed the module pointer, here a counter. The two routine addresses
    // are just non-null markers, so that their clearing can be seen.
    SetLookLibrary({&module, [](void* m) { ++*static_cast<int*>(m); }, {&routine, &routine}});

    // SetRegistryList takes over the list with its objects; the test deletes neither.
    auto* registry = new VArrayListPtrOf<VObject*>;
    registry->AddTail(new CountedObject(&fDeletions));
    registry->AddTail(new CountedObject(&fDeletions));
    SetRegistryList(registry);

    // A device with a colour count and a palette on the layer are both needed for entries to be
    // cached, so that the release has something to drop.
    TbSetDeviceColorCount(16);
    TbPaletteEntry entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    TbPalette* palette = TbCreatePalette(kTbPaletteVersion, entries, 2);
    TbSetLayerPalette(palette);
    CacheSystemPalette(nullptr);
    ASSERT_NE(SystemPaletteEntries(), nullptr);

    ReleaseLooks();
    // One object replaced in slot 3, eight in the slots, one shared icon and two in the registry:
    // 12 in all.
    EXPECT_EQ(fDeletions, 1 + 8 + 1 + 2);
    EXPECT_EQ(module, 1) << "the library is released once";
    EXPECT_EQ(LookLibrary().module, nullptr);
    EXPECT_EQ(LookLibrary().routines[0], nullptr);
    EXPECT_EQ(LookLibrary().routines[1], nullptr);
    EXPECT_EQ(RegistryList(), nullptr);
    EXPECT_EQ(SharedIconObject(), nullptr);
    EXPECT_EQ(GetLookByNumber(2), nullptr);
    EXPECT_EQ(SystemPaletteEntries(), nullptr);
    EXPECT_EQ(SystemPaletteCount(), 0);

    ReleaseLooks();   // twice is harmless
    EXPECT_EQ(module, 1);
    // The layer lets go of the palette before it is deleted.
    TbSetLayerPalette(nullptr);
    TbDeletePalette(palette);
}

TEST_F(LookTableTest, TrueColourDevicesCacheNoPalette)
{
    CacheSystemPalette(nullptr);
    EXPECT_EQ(SystemPaletteCount(), -1);
    EXPECT_EQ(SystemPaletteEntries(), nullptr);

    // Cached once: a later palette device changes nothing until released.
    TbSetDeviceColorCount(256);
    TbSetLayerPalette(TbDefaultPalette());
    CacheSystemPalette(nullptr);
    EXPECT_EQ(SystemPaletteCount(), -1);
}

TEST_F(LookTableTest, PaletteDevicesCacheTheLayersPalette)
{
    TbSetDeviceColorCount(256);
    TbSetLayerPalette(TbDefaultPalette());
    CacheSystemPalette(nullptr);
    // The device's 256 gives way to the number of entries in the palette, 20.
    ASSERT_EQ(SystemPaletteCount(), 20);
    ASSERT_NE(SystemPaletteEntries(), nullptr);
    EXPECT_EQ(SystemPaletteEntries()[1].red, 128);
    EXPECT_EQ(SystemPaletteEntries()[19].blue, 255);
}

// 257 is one more than the cache takes. The count then stays at the device's 256 while the entries
// are null, so callers must check the entries and not rely on the count.
TEST_F(LookTableTest, APaletteOfMoreThan256EntriesIsNotCached)
{
    std::vector<TbPaletteEntry> entries(257, TbPaletteEntry{9, 9, 9, 0});
    TbPalette* big = TbCreatePalette(kTbPaletteVersion, entries.data(), 257);
    TbSetDeviceColorCount(256);
    TbSetLayerPalette(big);
    CacheSystemPalette(nullptr);
    EXPECT_EQ(SystemPaletteCount(), 256) << "the device's count stays";
    EXPECT_EQ(SystemPaletteEntries(), nullptr);
    TbSetLayerPalette(nullptr);
    TbDeletePalette(big);
}

TEST_F(LookTableTest, TheWebPaletteAddsTheColourCube)
{
    TbPalette* web = CreateWebPalette();
    ASSERT_NE(web, nullptr);
    // The 20 stock entries and a cube of 6 x 6 x 6 = 216 colours.
    ASSERT_EQ(TbPaletteEntryCount(web), 236);
    std::vector<TbPaletteEntry> entries(236);
    ASSERT_EQ(TbGetPaletteEntries(web, 0, 236, entries.data()), 236);

    std::vector<TbPaletteEntry> stock(20);
    TbGetPaletteEntries(TbDefaultPalette(), 0, 20, stock.data());
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(entries[i].green, stock[i].green) << "stock entry " << i;

    struct Case {
        size_t index;
        uint8_t red, green, blue;
    };
    // The entry for levels r, g and b from 0 to 5 is 20 + 36r + 6g + b, and each level is worth
    // 51. Entry 26 is 20 + 6, so green is 51; entry 56 is 20 + 36, so red is 51; entry 235 has all
    // three levels at 5, which is 255.
    const Case cases[] = {
        {20, 0, 0, 0}, {21, 0, 0, 51}, {25, 0, 0, 255}, {26, 0, 51, 0},
        {20 + 36, 51, 0, 0}, {20 + 215, 255, 255, 255},
    };
    for (const Case& c : cases) {
        const TbPaletteEntry& e = entries[c.index];
        EXPECT_EQ(e.red, c.red) << "entry " << c.index;
        EXPECT_EQ(e.green, c.green) << "entry " << c.index;
        EXPECT_EQ(e.blue, c.blue) << "entry " << c.index;
        EXPECT_EQ(e.flags, 0) << "entry " << c.index;
    }
    TbDeletePalette(web);
}

TEST_F(LookTableTest, SetWindowProcSetsNothingWithoutNativeWindows)
{
    // Plain addresses that stand for a window and a procedure; the answer is null for them just as
    // for null arguments.
    int window = 0;
    int procedure = 0;
    EXPECT_EQ(SetWindowProc(&window, &procedure), nullptr);
    EXPECT_EQ(SetWindowProc(nullptr, nullptr), nullptr);
}

TEST(RGB8ToRGB16Test, WidensEachComponent)
{
    // Starts at 1 so that the 0 expected in blue proves the component was written.
    RGBColor color{1, 1, 1};
    RGB8ToRGB16(255, 128, 0, &color);
    EXPECT_EQ(color.red, 65535);
    // Each byte is repeated in both halves of the word, the same as multiplying by 257: 128 is
    // 0x80, which becomes 0x8080 or 32896.
    EXPECT_EQ(color.green, 32896);
    EXPECT_EQ(color.blue, 0);
}

}

} // namespace LookTableTest_local
