/*
 * Checks a sparse list that keeps object pointers under indexes starting at 1, in a tree whose
 * nodes branch 256 ways. The tests follow the tree's depth and node count as elements come and go,
 * and compare the content as (index, tag) pairs after moves, copies and refused calls. Objects are
 * counted while they live, and the fixture owns those made through Make, so a test must call
 * Forget for each one the list deletes. A long random run compares IndexOf with a plain scan of
 * the same list.
 */
#include "framework/core/VIndexedList.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace VIndexedListTest_local {

namespace {

// Number of Items alive, which shows whether a list deleted an object or left it alone.
int gLiving = 0;

class Item : public VObject {
public:
    explicit Item(int tag)
        : fTag(tag)
    {
        ++gLiving;
    }
    ~Item() override { --gLiving; }
    int fTag;
};

// (index, tag) of every element, in index order.
std::vector<std::pair<int32_t, int>> Contents(const VIndexedList& list)
{
    std::vector<std::pair<int32_t, int>> contents;
    VIndexedIterator it(&list);
    // GetIndex belongs to the element Next has just returned, so it is read after the call. The
    // cast holds because these tests store nothing but Items.
    while (VObject* o = it.Next())
        contents.emplace_back(it.GetIndex(), static_cast<Item*>(o)->fTag);
    return contents;
}

class VIndexedListTest : public testing::Test {
protected:
    void SetUp() override { gLiving = 0; }
    // Lists are locals of the test body and are gone by now, often destroyed with elements still
    // in them. Destroying a list must therefore leave its objects alone, or the deletes here would
    // free them twice.
    void TearDown() override
    {
        TbSetHeapLimit(0);
        for (Item* item : fItems)
            delete item;
        EXPECT_EQ(gLiving, 0);
    }

    Item* Make(int tag)
    {
        fItems.push_back(new Item(tag));
        return fItems.back();
    }
    // Items the list deletes itself are forgotten here.
    void Forget(const VObject* item) { std::erase(fItems, item); }

    std::vector<Item*> fItems;
};

TEST_F(VIndexedListTest, TheDepthFollowsTheLargestIndex)
{
    struct Case {
        int32_t largest;
        int32_t shift;
        int32_t capacity;
    };
    // Each level adds 8 to the shift and multiplies the capacity by 256: 300 needs two levels, 256
    // * 256 = 65536. A fourth level would pass the int32_t range, so its capacity is capped at
    // 0x7FFFFFFF.
    const Case cases[] = {
        {1, 0, 256},
        {255, 0, 256},
        {300, 8, 65536},
        {0xFFFF, 8, 65536},
        {100000, 16, 16777216},
        {0x1000000, 24, 0x7FFFFFFF},
        {0x7FFFFFFF, 24, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        VIndexedList list(c.largest);
        EXPECT_EQ(list.Shift(), c.shift) << "largest " << c.largest;
        EXPECT_EQ(list.GetCapacity(), c.capacity) << "largest " << c.largest;
    }
}

TEST_F(VIndexedListTest, OnlyThePathsOfStoredElementsExist)
{
    VIndexedList list(100000);
    EXPECT_EQ(list.NodeCount(), 0);
    ASSERT_TRUE(list.SetAt(Make(1), 1));
    EXPECT_EQ(list.NodeCount(), 3) << "root, middle, leaf";
    // 70000 lies beyond the 65536 indexes under the first middle node, so it shares just the root
    // with index 1 and adds two nodes.
    ASSERT_TRUE(list.SetAt(Make(2), 70000));
    EXPECT_EQ(list.NodeCount(), 5) << "a second middle and leaf";
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(static_cast<Item*>(list.GetAt(70000))->fTag, 2);
    EXPECT_EQ(list.GetAt(69999), nullptr);

    // Storing null clears the index, and the leaf and middle node that held nothing else go with
    // it.
    ASSERT_TRUE(list.SetAt(nullptr, 70000));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.NodeCount(), 3) << "emptied nodes are freed";
    ASSERT_TRUE(list.SetAt(nullptr, 500));
    EXPECT_EQ(list.GetCount(), 1) << "clearing an empty index changes nothing";
    EXPECT_EQ(list.NodeCount(), 3);
    list.SetAt(nullptr, 1);
    EXPECT_EQ(list.NodeCount(), 0);
}

TEST_F(VIndexedListTest, ReplacingKeepsTheCountAndIndexesOutsideAreRefused)
{
    VIndexedList list(300);
    list.SetAt(Make(1), 10);
    // The replaced object leaves the list but is not deleted; the fixture still owns it.
    list.SetAt(Make(2), 10);
    EXPECT_EQ(list.GetCount(), 1);
    // The tree built for 300 has a capacity of 65536, so 65537 is refused even though indexes
    // above 300 fit. Index 0 is not valid.
    EXPECT_FALSE(list.SetAt(Make(3), 0));
    EXPECT_FALSE(list.SetAt(Make(4), 65537));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(VIndexedListTest, RemoveDeletesUnlessKept)
{
    VIndexedList list(300);
    Item* kept = Make(1);
    Item* dropped = Make(2);
    list.SetAt(kept, 1);
    list.SetAt(dropped, 2);
    list.Remove(1, true);
    list.Remove(2, false);
    Forget(dropped);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(gLiving, 1);

    // Made without Make because RemoveAll(false) deletes it. The one object still living
    // afterwards is the kept one.
    Item* a = new Item(3);
    list.SetAt(a, 7);
    list.RemoveAll(false);
    EXPECT_EQ(gLiving, 1);
    EXPECT_EQ(list.NodeCount(), 0);
}

TEST_F(VIndexedListTest, IteratesForwardsAndBackwards)
{
    VIndexedList list(100000);
    list.SetAt(Make(70), 70000);
    list.SetAt(Make(2), 2);
    list.SetAt(Make(7), 7);
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{2, 2}, {7, 7}, {70000, 70}}));

    // A new iterator can start in either direction, and Previous begins at the last element.
    VIndexedIterator it(&list);
    std::vector<int32_t> backwards;
    while (it.Previous() != nullptr)
        backwards.push_back(it.GetIndex());
    EXPECT_EQ(backwards, (std::vector<int32_t>{70000, 7, 2}));
    EXPECT_EQ(it.GetIndex(), 0);
    // Having run off the front, the iterator does not start over when the direction changes.
    EXPECT_EQ(it.Next(), nullptr) << "the end stays the end";

    VIndexedIterator none(nullptr);
    EXPECT_EQ(none.Next(), nullptr);
}

TEST_F(VIndexedListTest, NextFromPreviousFromAndIndexOf)
{
    VIndexedList list(300);
    Item* a = Make(1);
    Item* b = Make(2);
    list.SetAt(a, 5);
    list.SetAt(b, 9);
    int32_t index = 5;
    // The search starts after the given index, so the element at 5 itself is not returned. On
    // success the index moves to the element found.
    EXPECT_EQ(list.NextFrom(&index), b);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(list.NextFrom(&index), nullptr);
    index = 9;
    EXPECT_EQ(list.PreviousFrom(&index), a);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(list.PreviousFrom(&index), nullptr);
    EXPECT_EQ(list.IndexOf(b), 9);
    // 0 can mean "not found" because it is never a valid index.
    EXPECT_EQ(list.IndexOf(Make(3)), 0);
}

// A list large enough to search through its object table answers IndexOf
// as a scan in key order does (the lowest index of the object) through
// every kind of change, objects held by several entries included.
TEST_F(VIndexedListTest, IndexOfFindsTheLowestIndexThroughEveryChange)
{
    std::vector<Item*> pool;
    // Each tag equals the object's position in the pool, which lets the scan below use tags as
    // subscripts. With 300 objects for 4000 indexes, many are held more than once.
    for (int tag = 0; tag < 300; ++tag)
        pool.push_back(Make(tag));
    std::mt19937 random(20240611);   // fixed seed
    auto list = std::make_unique<VIndexedList>(4000);
    for (int step = 0; step < 3000; ++step) {
        int32_t index = int32_t(1 + random() % 4000);
        // Six of the sixteen draws make the rarer changes, mostly thinned out by step; the other
        // ten store an object, so the list fills up. Objects are kept throughout because the pool
        // goes on using them.
        switch (random() % 16) {
        case 0:
            list->Remove(index, /*keepObject=*/true);
            break;
        case 1:
            if (step % 5 == 0) {
                ASSERT_TRUE(list->InsertGap(index, int32_t(1 + random() % 3)));
            }
            break;
        case 2:
            if (step % 5 == 0) {
                ASSERT_TRUE(list->DeleteRange(index, int32_t(1 + random() % 40), /*keepObjects=*/true));
            }
            break;
        case 3:
            if (step % 100 == 0)
                list = std::make_unique<VIndexedList>(*list);
            break;
        case 4:
            if (step % 50 == 0) {
                // 70000 needs shift 16 and 8000 needs shift 8, so these calls can rebuild the tree
                // at another depth.
                ASSERT_TRUE(list->SetMaximum(step % 100 == 0 ? 70000 : 8000));
            }
            break;
        case 5:
            if (step == 2000)
                list->RemoveAll(/*keepObjects=*/true);
            break;
        default:
            list->SetAt(pool[random() % pool.size()], index);
            break;
        }
        // Checking costs a lookup for each pool object, so it runs on every seventh step and then
        // on each of the last hundred.
        if (step % 7 != 0 && step < 2900)
            continue;
        std::vector<int32_t> lowest(pool.size(), 0);
        // Contents come in index order, so the first index seen for a tag is its lowest. Tags not
        // seen keep 0, which is also what IndexOf answers for them.
        for (auto [at, tag] : Contents(*list)) {
            if (lowest[size_t(tag)] == 0)
                lowest[size_t(tag)] = at;
        }
        for (size_t tag = 0; tag < pool.size(); ++tag)
            ASSERT_EQ(list->IndexOf(pool[tag]), lowest[tag]) << "step " << step << " item " << tag;
    }
    EXPECT_GT(list->GetCount(), 64) << "the list grew past the size searched entry by entry";
}

TEST_F(VIndexedListTest, InsertGapMovesTheLaterElementsUp)
{
    VIndexedList list(300);
    list.SetAt(Make(1), 1);
    list.SetAt(Make(3), 3);
    list.SetAt(Make(5), 5);
    // Elements at 3 and above move up by 2, so 3 becomes 5 and 5 becomes 7. A gap behind the last
    // element succeeds and moves nothing.
    ASSERT_TRUE(list.InsertGap(3, 2));
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{1, 1}, {5, 3}, {7, 5}}));
    ASSERT_TRUE(list.InsertGap(100, 5));
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{1, 1}, {5, 3}, {7, 5}}));
}

TEST_F(VIndexedListTest, InsertGapDeepensTheTreeWhenItMust)
{
    VIndexedList list(200);
    list.SetAt(Make(1), 200);
    // 200 + 100 = 300 exceeds the 256 indexes of a single node, so the list has to gain a level
    // before moving the element.
    ASSERT_TRUE(list.InsertGap(1, 100));
    EXPECT_EQ(list.Shift(), 8);
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{300, 1}}));
}

TEST_F(VIndexedListTest, AnElementAtTheLargestIndexStopsAGapAndAShallowerTree)
{
    VIndexedList list(INT32_MAX);
    list.SetAt(Make(1), 5);
    list.SetAt(Make(2), INT32_MAX);
    EXPECT_EQ(list.LastIndex(), INT32_MAX);
    // Nothing could move past the largest index: nothing moves.
    EXPECT_FALSE(list.InsertGap(3, 10));
    EXPECT_FALSE(list.SetMaximum(255));
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{5, 1}, {INT32_MAX, 2}}));
    list.Remove(INT32_MAX, /*keepObject=*/true);
    EXPECT_EQ(list.LastIndex(), 5);
    ASSERT_TRUE(list.InsertGap(3, 10));
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{15, 1}}));
    list.RemoveAll(/*keepObjects=*/true);
    EXPECT_EQ(list.LastIndex(), 0);
}

TEST_F(VIndexedListTest, DeleteRangeDeletesAndMovesDown)
{
    VIndexedList list(300);
    Item* items[4];
    for (int i = 0; i < 4; ++i) {
        items[i] = Make(i + 1);
        list.SetAt(items[i], i + 1);
    }
    // Indexes 2 and 3 are deleted with their objects, and the element at 4 closes up to 2.
    ASSERT_TRUE(list.DeleteRange(2, 2, false));
    Forget(items[1]);
    Forget(items[2]);
    EXPECT_EQ(gLiving, 2);
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{1, 1}, {2, 4}}));
}

TEST_F(VIndexedListTest, MovesThatRunOutOfMemoryChangeNothing)
{
    VIndexedList list(100000);
    for (int i = 1; i <= 3; ++i)
        list.SetAt(Make(i), i * 1000);
    TbSetHeapLimit(TbHeapUsed());
    EXPECT_FALSE(list.InsertGap(1, 1));
    // A refused DeleteRange must not have deleted its object already: the list still holds it, and
    // the fixture deletes it later.
    EXPECT_FALSE(list.DeleteRange(1000, 1, false));
    EXPECT_FALSE(list.SetAt(Make(9), 90000));
    TbSetHeapLimit(0);
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{1000, 1}, {2000, 2}, {3000, 3}}));
    // 1000, 2000 and 3000 fall into three leaves under one middle node and the root, which makes
    // five.
    EXPECT_EQ(list.NodeCount(), 5) << "no node of the refused path stayed";
}

TEST_F(VIndexedListTest, SetMaximumRestoresUnderTheNewDepth)
{
    VIndexedList list(200);
    list.SetAt(Make(1), 150);
    // The element keeps index 150 while the tree goes from one level to three.
    ASSERT_TRUE(list.SetMaximum(1000000));
    EXPECT_EQ(list.Shift(), 16);
    EXPECT_EQ(Contents(list), (std::vector<std::pair<int32_t, int>>{{150, 1}}));
    list.SetAt(Make(2), 900000);
    EXPECT_FALSE(list.SetMaximum(200)) << "900000 would not fit";
    EXPECT_EQ(list.Shift(), 16);
}

TEST_F(VIndexedListTest, ACopySharesTheObjects)
{
    VIndexedList list(100000);
    Item* a = Make(1);
    list.SetAt(a, 3);
    list.SetAt(Make(2), 80000);
    VIndexedList copy(list);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetAt(3), a);
    EXPECT_EQ(copy.NodeCount(), list.NodeCount());
    // Clearing an index in the copy touches neither the original's nodes nor the object.
    copy.SetAt(nullptr, 3);
    EXPECT_EQ(list.GetAt(3), a) << "the original's tree is its own";
}

TEST_F(VIndexedListTest, AListIsAnUnorderedValueOfKindZero)
{
    VIndexedList list(10);
    EXPECT_EQ(list.GetValueKind(), kValueEmpty);
    EXPECT_FALSE(list.IsTypedValue());
    // Clone gives null here, although the copy constructor does copy a list.
    EXPECT_EQ(list.Clone(), nullptr);
}

} // namespace

} // namespace VIndexedListTest_local
