// The cached resource arrays: shared entries with counts, pinned entries,
// unloading at zero for pictures, and purges within a limit. Loading is a
// test subclass that hands out numbered blocks of a known size. An icon of
// the application's resource file drawn tinted, in the program's 3D
// colours, as its one-bit image or mask, and hit through its mask.
#include "forms/appearance/AIconList.h"

#include "framework/ui/tests/LookTestSupport.h"
#include "framework/util/StandardColors.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks when cached resources are loaded, shared, kept and unloaded, and which pixels an icon
// leaves in each drawing mode. This array stands in for real resources: it hands out small heap
// blocks and counts the calls the base class makes to Load and Unload, so the tests can tell a
// shared entry from a second load. The drawing tests instead use a 3 by 3 icon in a temporary
// resource file and compare single pixels of the painted bitmap.
class CountingArray : public ACachedResourceArray {
public:
    explicit CountingArray(bool unloadAtZero) : ACachedResourceArray(unloadAtZero) {}
    // Entries must go while this class still exists: in the base destructor a virtual call would
    // no longer reach this Unload, nor would the counters and sizes be there.
    ~CountingArray() override { RemoveAll(); }
    int32_t loads = 0;
    int32_t unloads = 0;
    std::map<int16_t, int32_t> sizes;

protected:
    void* Load(int16_t id, const void*) override
    {
        // Negative ids play the missing resource.
        if (id < 0)
            return nullptr;   // no such resource
        ++loads;
        return new int32_t(id);
    }
    int32_t Unload(void* handle, int16_t id) override
    {
        ++unloads;
        delete static_cast<int32_t*>(handle);
        // The returned size is what Purge adds up. Ids without an entry in sizes count as 10, and
        // asking count first avoids inserting them.
        return sizes.count(id) != 0 ? sizes[id] : 10;
    }
};

TEST(AIconListTest, SharedEntriesCountTheirUsers)
{
    CountingArray icons(/*unloadAtZero=*/false);
    EXPECT_NE(icons.Get(5, nullptr), nullptr);
    EXPECT_NE(icons.Get(5, nullptr), nullptr);
    // The second Get found the loaded entry and only raised its count.
    EXPECT_EQ(icons.loads, 1);
    EXPECT_EQ(icons.Find(5)->count, 2);
    icons.Release(5, nullptr);
    icons.Release(5, nullptr);
    EXPECT_EQ(icons.Find(5)->count, 0);
    EXPECT_NE(icons.Find(5)->handle, nullptr) << "an icon stays loaded at 0 until a purge";
    // One unlisted icon of size 10 is freed. The entry itself stays with a null handle, which is
    // why Find can still be dereferenced below.
    EXPECT_EQ(icons.Purge(0), 10);
    EXPECT_EQ(icons.Find(5)->handle, nullptr);
    EXPECT_NE(icons.Get(5, nullptr), nullptr) << "loaded again";
    EXPECT_EQ(icons.Find(5)->count, 1);
    EXPECT_EQ(icons.Acquire(-3, nullptr), -1) << "a missing resource gives no entry";
    EXPECT_EQ(icons.Find(-3), nullptr);
    icons.Release(77, nullptr);   // no entry, no handle: nothing
}

TEST(AIconListTest, PicturesUnloadAtZero)
{
    CountingArray pictures(/*unloadAtZero=*/true);
    ASSERT_NE(pictures.Get(9, nullptr), nullptr);
    pictures.Release(9, nullptr);
    EXPECT_EQ(pictures.Find(9)->handle, nullptr);
    EXPECT_EQ(pictures.unloads, 1);
    // The entry emptied by the release is filled again and counts from 1.
    ASSERT_NE(pictures.Get(9, nullptr), nullptr);
    EXPECT_EQ(pictures.Find(9)->count, 1);
}

TEST(AIconListTest, PinnedEntriesStay)
{
    CountingArray icons(false);
    ASSERT_NE(icons.AcquirePermanent(3, nullptr), nullptr);
    // Each round releases once more than it gets, so an ordinary count would fall by five; a
    // pinned one must not move.
    for (int32_t i = 0; i < 5; ++i) {
        icons.Get(3, nullptr);
        icons.Release(3, nullptr);
        icons.Release(3, nullptr);
    }
    EXPECT_EQ(icons.Find(3)->count, kPinnedCount);
    EXPECT_EQ(icons.Purge(0), 0);
    EXPECT_NE(icons.Find(3)->handle, nullptr);
}

TEST(AIconListTest, APurgeStopsAtItsLimit)
{
    CountingArray icons(false);
    for (int16_t id = 1; id <= 4; ++id) {
        icons.sizes[id] = 60;
        icons.Get(id, nullptr);
        icons.Release(id, nullptr);
    }
    // Each icon is 60: after the first the total is 60, still below 100, and after the second it
    // is 120.
    EXPECT_EQ(icons.Purge(100), 120) << "stops after the icon that brings the total to 100 or more";
    EXPECT_NE(icons.Find(3)->handle, nullptr);
    // A limit of 0 means no limit, so both remaining icons go.
    EXPECT_EQ(icons.Purge(0), 120);
}

class AIconDrawingTest : public looktest::LookDrawingTest {
protected:
    void TearDown() override
    {
        // The icon caches are deleted before the base fixture takes down what it set up.
        DeleteIconCaches();
        LookDrawingTest::TearDown();
    }
};

TEST_F(AIconDrawingTest, TintedThemedOneBitAndHitThroughTheMask)
{
    using namespace looktest;
    // 'w' white, '#' black, 'r' red; '.' outside the mask.
    IconFile file({{"Probe", MakeIcon({"w#r", ".#.", "..."})}});
    LookTable::Create();
    (void)GetIconList();
    // With the fallback off, whatever is drawn has to come from the cache.
    AIcon icon(128, false);
    ASSERT_TRUE(icon.IsLoaded());
    const Point at{10, 20};   // {v, h}
    const struct {
        int16_t v, h;
        bool hit;
    } hits[] = {{10, 20, true}, {11, 21, true}, {11, 20, false}, {12, 22, false}, {10, 23, false}, {9, 20, false}};
    // Points are tested relative to the icon's corner: {11, 20} is row 1, column 0, a '.' outside
    // the mask, while {10, 23} and {9, 20} lie beyond the icon's edges.
    for (const auto& c : hits)
        EXPECT_EQ(icon.HitMask(Point{c.v, c.h}, at), c.hit) << c.v << "," << c.h;
    // Colours as the bitmap holds them (0x00BBGGRR).
    icon.Draw(*fPainter, Rect{5, 0, 8, 3}, /*dimmed=*/false, false);
    // Each mode draws in its own place, 10 pixels further right, so one bitmap holds all results.
    // Rect lists top, left, bottom, right, whereas the table below gives x before y.
    icon.DrawTinted(*fPainter, Rect{0, 0, 3, 3}, false, /*lighten=*/true);
    icon.DrawTinted(*fPainter, Rect{0, 10, 3, 13}, false, /*lighten=*/false);
    icon.DrawThemed(*fPainter, Rect{0, 20, 3, 23}, false);
    icon.DrawImageOrMask(*fPainter, Rect{0, 30, 3, 33}, /*mask=*/false);
    icon.DrawImageOrMask(*fPainter, Rect{0, 40, 3, 43}, /*mask=*/true);
    const int32_t highlight = GetStandardColor(20);
    const int32_t text = GetStandardColor(26);
    // Without this check a missing colour's marker value would be compared as if it were a colour.
    ASSERT_NE(highlight, kNoStandardColor);
    const struct {
        const char* what;
        int32_t x, y;
        uint32_t colour;
    } pixels[] = {
        {"plain white", 0, 5, kWhite},
        {"plain black", 1, 5, kBlack},
        {"plain red", 2, 5, kRed},
        {"lightened white", 0, 0, kWhite},
        {"lightened black", 1, 0, 0x7F7F7F},
        {"lightened red", 2, 0, 0x7F7FFF},
        {"outside the mask", 0, 1, kBackground},
        {"darkened white", 10, 0, 0x7F7F7F},
        {"darkened black", 11, 0, kBlack},
        {"darkened red: the others halved again", 12, 0, 0x00007F},
        {"themed white: the highlight", 20, 0, uint32_t(highlight)},
        {"themed black: the button text", 21, 0, uint32_t(text)},
        {"themed red: no grey", 22, 0, kRed},
        {"image: white", 30, 0, kWhite},
        {"image: black", 31, 0, kBlack},
        {"image: red is set", 32, 0, kBlack},
        {"image: outside the mask", 30, 1, kWhite},
        {"mask: set", 40, 0, kBlack},
        {"mask: clear", 40, 1, kWhite},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(Hex(At(p.x, p.y)), Hex(p.colour)) << p.what;
}

// Without the icon cache an icon has nothing to draw, unless it falls back
// to its resource.
TEST_F(AIconDrawingTest, WithoutTheCacheOnlyTheFallbackDraws)
{
    using namespace looktest;
    IconFile file({{"Probe", MakeIcon({"w#r", ".#.", "..."})}});
    // The resource file stays available, so the two icons differ only in whether they may fall
    // back to it.
    DeleteIconCaches();
    AIcon plain(128, false);
    AIcon fallback(128, true);
    EXPECT_FALSE(plain.IsLoaded());
    plain.Draw(*fPainter, Rect{0, 0, 3, 3}, false, false);
    fallback.Draw(*fPainter, Rect{0, 10, 3, 13}, false, false);
    // The pixel at x 1 is the icon's black one, so finding the background there shows that nothing
    // was drawn.
    EXPECT_EQ(Hex(At(1, 0)), Hex(kBackground)) << "no cache, no fallback";
    EXPECT_EQ(Hex(At(11, 0)), Hex(kBlack)) << "the fallback's resource";
    EXPECT_EQ(Hex(At(12, 0)), Hex(kRed));
    // Tinted, the fallback plots the resource as it is.
    plain.DrawTinted(*fPainter, Rect{0, 20, 3, 23}, false, /*lighten=*/true);
    fallback.DrawTinted(*fPainter, Rect{0, 30, 3, 33}, false, /*lighten=*/true);
    EXPECT_EQ(Hex(At(21, 0)), Hex(kBackground)) << "no cache, no fallback";
    // The cached icon's lightened black was 0x7F7F7F; plain black here shows that no tint was
    // applied.
    EXPECT_EQ(Hex(At(31, 0)), Hex(kBlack)) << "the fallback's resource";
}

} // namespace
