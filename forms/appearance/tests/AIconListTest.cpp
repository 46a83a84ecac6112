// The cached resource arrays: shared entries with counts, pinned entries,
// unloading at zero for pictures, and purges within a limit. Loading is a
// test subclass that hands out numbered blocks of a known size.
#include "forms/appearance/AIconList.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class CountingArray : public ACachedResourceArray {
public:
    explicit CountingArray(bool unloadAtZero) : ACachedResourceArray(unloadAtZero) {}
    ~CountingArray() override { RemoveAll(); }
    int32_t loads = 0;
    int32_t unloads = 0;
    std::map<int16_t, int32_t> sizes;

protected:
    void* Load(int16_t id, const void*) override
    {
        if (id < 0)
            return nullptr;   // no such resource
        ++loads;
        return new int32_t(id);
    }
    int32_t Unload(void* handle, int16_t id) override
    {
        ++unloads;
        delete static_cast<int32_t*>(handle);
        return sizes.count(id) != 0 ? sizes[id] : 10;
    }
};

TEST(AIconListTest, SharedEntriesCountTheirUsers)
{
    CountingArray icons(/*unloadAtZero=*/false);
    EXPECT_NE(icons.Get(5, nullptr), nullptr);
    EXPECT_NE(icons.Get(5, nullptr), nullptr);
    EXPECT_EQ(icons.loads, 1);
    EXPECT_EQ(icons.Find(5)->count, 2);
    icons.Release(5, nullptr);
    icons.Release(5, nullptr);
    EXPECT_EQ(icons.Find(5)->count, 0);
    EXPECT_NE(icons.Find(5)->handle, nullptr) << "an icon stays loaded at 0 until a purge";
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
    ASSERT_NE(pictures.Get(9, nullptr), nullptr);
    EXPECT_EQ(pictures.Find(9)->count, 1);
}

TEST(AIconListTest, PinnedEntriesStay)
{
    CountingArray icons(false);
    ASSERT_NE(icons.AcquirePermanent(3, nullptr), nullptr);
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
    EXPECT_EQ(icons.Purge(100), 120) << "stops after the icon that brings the total to 100 or more";
    EXPECT_NE(icons.Find(3)->handle, nullptr);
    EXPECT_EQ(icons.Purge(0), 120);
}

} // namespace
