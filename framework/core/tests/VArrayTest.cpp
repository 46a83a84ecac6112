/*
 * Checks the growable arrays that keep elements of a fixed size in a toolbox handle: growth by a
 * step, insertion, deletion, sorting, searching, locking, and handing the handle over. Elements go
 * in and out by address and are counted from 0; a call that cannot do its work returns -1 or false
 * and leaves the contents alone. Tests of failed growth cap the toolbox heap, which is state
 * shared by the whole process, so the fixture lifts the cap after each test. The byte array at the
 * end follows stricter range rules than the element arrays, and its tests spell them out.
 */
#include "framework/core/VArrayKinds.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace VArrayTest_local {

namespace {

// Reads the elements one by one through GetAt into a vector, so that a whole array can be compared
// with a list of expected values.
std::vector<int32_t> Longs(const VArray& array)
{
    std::vector<int32_t> values(size_t(array.GetCount()));
    for (int32_t i = 0; i < array.GetCount(); ++i)
        array.GetAt(i, &values[size_t(i)]);
    return values;
}

// Fills through Add rather than Append, because Add is the call that honours kArraySorted: with
// that flag {5, 1, 3} ends up as 1, 3, 5. The caller owns the array.
VLongArray* MakeLongs(std::initializer_list<int32_t> values, int16_t flags = 0)
{
    auto* array = new VLongArray(4, flags);
    for (int32_t v : values)
        array->Add(&v);
    return array;
}

// Puts back an uncapped toolbox heap after each test.
class VArrayTest : public testing::Test {
protected:
    void TearDown() override { TbSetHeapLimit(0); }

    // Caps the toolbox heap at what is in use now, so that any growth fails.
    static void ForbidGrowth() { TbSetHeapLimit(TbHeapUsed()); }
};

TEST_F(VArrayTest, GrowsByItsStepOnlyWhenFull)
{
    // Nothing is allocated until the first element arrives. The step of 10 then serves elements 1
    // to 10, and the 11th raises the capacity to 20.
    VLongArray array(10, 0);
    EXPECT_EQ(array.Capacity(), 0);
    for (int32_t i = 1; i <= 11; ++i) {
        EXPECT_EQ(array.Append(&i), i - 1);
        EXPECT_EQ(array.Capacity(), i <= 10 ? 10 : 20) << "after element " << i;
    }
    // The data size follows the capacity, not the count: 11 elements are stored, but 20 * 4 = 80
    // bytes are reported.
    EXPECT_EQ(array.GetDataSize(), 20 * 4);
}

TEST_F(VArrayTest, InsertAtMovesTheTailAndClampsTheIndex)
{
    struct Case {
        int32_t index;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {0, {9, 1, 2, 3}},
        {2, {1, 2, 9, 3}},
        {3, {1, 2, 3, 9}},
        {100, {1, 2, 3, 9}},
        {-5, {9, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VLongArray> array(MakeLongs({1, 2, 3}));
        // An index outside the array is no error here: -5 is taken as 0 and 100 as the count, 3,
        // which makes the insertion an append.
        int32_t nine = 9;
        EXPECT_TRUE(array->InsertAt(&nine, c.index)) << "index " << c.index;
        EXPECT_EQ(Longs(*array), c.expected) << "index " << c.index;
    }
}

TEST_F(VArrayTest, InsertingAnElementOfTheArrayItselfCopiesItBeforeGrowing)
{
    // With a step of 1 the three elements fill the block exactly, so the insertion below has to
    // grow it.
    VLongArray array(1, 0);
    for (int32_t v : {10, 20, 30})
        array.Append(&v);
    // Points at the 20 inside the array's own block. Growing may move that block and opening the
    // gap at index 0 shifts its bytes, so InsertAt has to take the value out before doing either.
    const int32_t* second = static_cast<const int32_t*>(array.GetDataPtr()) + 1;
    ASSERT_TRUE(array.InsertAt(second, 0));
    EXPECT_EQ(Longs(array), (std::vector<int32_t>{20, 10, 20, 30}));
}

TEST_F(VArrayTest, DeleteRangeClipsAndIgnoresRangesOutside)
{
    struct Case {
        int32_t first;
        int32_t n;
        std::vector<int32_t> expected;
    };
    // A range that starts inside is clipped at the end: first 2, n 100 removes 3, 4 and 5. A range
    // that starts outside is dropped as a whole: first -1, n 2 does not remove element 0, though
    // it would reach it.
    const Case cases[] = {
        {2, 100, {1, 2}},
        {5, 1, {1, 2, 3, 4, 5}},
        {-1, 2, {1, 2, 3, 4, 5}},
        {1, 0, {1, 2, 3, 4, 5}},
        {1, 2, {1, 4, 5}},
        {0, 5, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VLongArray> array(MakeLongs({1, 2, 3, 4, 5}));
        array->DeleteRange(c.first, c.n);
        EXPECT_EQ(Longs(*array), c.expected) << "first " << c.first << " n " << c.n;
    }
    std::unique_ptr<VLongArray> array(MakeLongs({1, 2, 3}));
    // From {1, 2, 3}, DeleteLast leaves {1, 2} and DeleteAt(0) then leaves {2}.
    array->DeleteLast();
    array->DeleteAt(0);
    EXPECT_EQ(Longs(*array), (std::vector<int32_t>{2}));
}

TEST_F(VArrayTest, SortedArrayInsertsInOrderAndSearchesByHalving)
{
    std::unique_ptr<VLongArray> array(MakeLongs({5, 1, 3}, kArraySorted));
    EXPECT_EQ(Longs(*array), (std::vector<int32_t>{1, 3, 5}));
    int32_t three = 3;
    int32_t four = 4;
    // Halving 1, 3, 5 meets the 3 at index 1 at once. The second 3 added below takes that index
    // and pushes the old one to 2.
    EXPECT_EQ(array->IndexOf(&three), 1);
    EXPECT_EQ(array->IndexOf(&four), -1);
    EXPECT_EQ(array->Add(&three), 1) << "an equal element goes before the one found";
    EXPECT_EQ(Longs(*array), (std::vector<int32_t>{1, 3, 3, 5}));
}

TEST_F(VArrayTest, UnsortedIndexOfScansForTheFirstEqualElement)
{
    // Without the sorted flag the search runs from the front, so of the two sevens it reports
    // index 0.
    std::unique_ptr<VLongArray> array(MakeLongs({7, 3, 7}));
    int32_t seven = 7;
    int32_t eight = 8;
    EXPECT_EQ(array->IndexOf(&seven), 0);
    EXPECT_EQ(array->IndexOf(&eight), -1);
}

TEST_F(VArrayTest, SortsAscendingAndDescending)
{
    struct Case {
        std::vector<int32_t> input;
        bool ascending;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {{3, 1, 2}, false, {3, 2, 1}},
        {{3, 1, 2}, true, {1, 2, 3}},
        {{4}, true, {4}},
        {{}, true, {}},
        {{2, 2, 2, 2}, true, {2, 2, 2, 2}},
        {{5, -1, 9, 0, 5, 3, -7, 8, 2, 2, 100, -100}, true, {-100, -7, -1, 0, 2, 2, 3, 5, 5, 8, 9, 100}},
        {{5, -1, 9, 0, 5, 3, -7, 8, 2, 2, 100, -100}, false, {100, 9, 8, 5, 5, 3, 2, 2, 0, -1, -7, -100}},
        {{1, 2, 3, 4, 5, 6}, false, {6, 5, 4, 3, 2, 1}},
        {{6, 5, 4, 3, 2, 1}, true, {1, 2, 3, 4, 5, 6}},
    };
    // The case number goes into the failure message because several rows share their input and
    // differ in direction alone.
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        VLongArray array(4, 0);
        for (int32_t v : c.input)
            array.Append(&v);
        array.Sort(c.ascending);
        EXPECT_EQ(Longs(array), c.expected) << "case " << k;
    }
}

TEST_F(VArrayTest, SortsALargeArrayLikeTheStandardSort)
{
    VLongArray array(64, 0);
    std::vector<int32_t> expected;
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        // The arithmetic is unsigned so that it may wrap. Values run from -250 to 249, so 2000
        // elements must contain many duplicates.
        seed = seed * 1103515245u + 12345u;
        int32_t v = int32_t((seed >> 8) % 500) - 250;
        array.Append(&v);
        expected.push_back(v);
    }
    std::sort(expected.begin(), expected.end());
    array.Sort(true);
    EXPECT_EQ(Longs(array), expected);
}

// Inputs a first-element pivot would take quadratic time on (sorted,
// reversed, all equal, two values, organ pipe), large enough that a
// quadratic sort would stand out, in both directions.
TEST_F(VArrayTest, SortsOrderedAndRepetitiveInputsOfManyElements)
{
    // Being constexpr, it can be read by lambdas that capture nothing, and such lambdas convert to
    // the plain function pointer in Case.
    constexpr int32_t kCount = 20000;
    struct Case {
        const char* name;
        int32_t (*value)(int32_t i);
    };
    const Case cases[] = {
        {"sorted", [](int32_t i) { return i; }},
        {"sorted but the smallest last", [](int32_t i) { return i < kCount - 1 ? i : -1; }},
        {"reversed", [](int32_t i) { return kCount - i; }},
        {"all equal", [](int32_t) { return 42; }},
        {"two values", [](int32_t i) { return i % 2 == 0 ? -5 : 5; }},
        {"organ pipe", [](int32_t i) { return i < kCount / 2 ? i : kCount - i; }},
    };
    for (const Case& c : cases) {
        for (bool ascending : {true, false}) {
            std::vector<int32_t> expected;
            for (int32_t i = 0; i < kCount; ++i)
                expected.push_back(c.value(i));
            VLongArray array(1024, 0);
            // AppendSpace returns the index of the first new element, 0 in an empty array. Passing
            // false is enough because the copy below overwrites the whole space.
            ASSERT_EQ(array.AppendSpace(kCount, false), 0);
            std::memcpy(array.GetDataPtr(), expected.data(), expected.size() * sizeof(int32_t));
            // The expected values are sorted only after the copy above, since until then the
            // vector is also the input.
            std::sort(expected.begin(), expected.end());
            if (!ascending)
                std::reverse(expected.begin(), expected.end());
            array.Sort(ascending);
            EXPECT_EQ(Longs(array), expected) << c.name << (ascending ? " ascending" : " descending");
        }
    }
}

// Rectangles compare by top and left only: elements that compare equal stay
// whole (each keeps its own bottom and right) and the keys come out in order.
TEST_F(VArrayTest, SortKeepsElementsThatCompareEqualWhole)
{
    VRectArray rects(64, 0);
    for (int16_t i = 0; i < 300; ++i) {
        // The bottom carries the rectangle's number and the right edge is derived from the key, so
        // a mixed-up element shows. Number 7 becomes top 1, left 1, bottom 7, right 11. There are
        // 3 * 2 = 6 different keys, so 50 rectangles share each one.
        Rect r{int16_t(i % 3), int16_t(i % 2), int16_t(i), int16_t(i % 3 * 10 + i % 2)};
        rects.Append(&r);
    }
    rects.Sort(true);
    std::vector<bool> seen(300, false);
    Rect previous{};
    for (int32_t i = 0; i < rects.GetCount(); ++i) {
        Rect r{};
        rects.GetAt(i, &r);
        // The bottom is used as an index into seen, so a damaged value has to stop the test before
        // that.
        ASSERT_GE(r.bottom, 0);
        ASSERT_LT(r.bottom, 300);
        EXPECT_FALSE(seen[size_t(r.bottom)]) << "rectangle " << r.bottom << " twice";
        seen[size_t(r.bottom)] = true;
        EXPECT_EQ(r.top, r.bottom % 3);
        EXPECT_EQ(r.left, r.bottom % 2);
        EXPECT_EQ(r.right, r.top * 10 + r.left);
        if (i > 0) {
            EXPECT_LE(rects.CompareElements(&previous, &r), 0) << "at " << i;
        }
        previous = r;
    }
}

TEST_F(VArrayTest, TypedComparisons)
{
    // The -2 must come first: compared as unsigned 16-bit numbers it would be 65534 and sort last.
    VWordArray words(4, kArraySorted);
    for (int16_t v : {int16_t(300), int16_t(-2), int16_t(7)})
        words.Add(&v);
    int16_t first = 0;
    words.GetAt(0, &first);
    EXPECT_EQ(first, -2);

    VRectArray rects(4, kArraySorted);
    const Rect input[] = {{5, 1, 0, 0}, {2, 9, 0, 0}, {2, 3, 0, 0}};
    for (const Rect& r : input)
        rects.Add(&r);
    Rect r{};
    // Top decides and left breaks the tie, so {2, 3} comes before {2, 9} although it was added
    // later.
    const int16_t expected[][2] = {{2, 3}, {2, 9}, {5, 1}};
    for (int32_t i = 0; i < 3; ++i) {
        rects.GetAt(i, &r);
        EXPECT_EQ(r.top, expected[i][0]) << "rectangle " << i;
        EXPECT_EQ(r.left, expected[i][1]) << "rectangle " << i;
    }

    VPtrArray pointers(0, 4);
    int a = 0;
    int b = 0;
    EXPECT_EQ(pointers.AddPtr(&a), 0);
    EXPECT_EQ(pointers.AddPtr(&b), 1);
    // IndexOf takes the address of an element. Here the element is itself a pointer, so the search
    // needs the address of a variable that holds it.
    const void* pb = &b;
    EXPECT_EQ(pointers.IndexOf(&pb), 1) << "pointers compare by value";
    EXPECT_EQ(pointers.PtrAt(0), &a);
}

TEST_F(VArrayTest, TheBaseComparisonIsByElementAddress)
{
    VByteArray bytes(4);
    uint8_t seven = 7;
    // Append stores a copy, so the variable and the element hold the same 7 at different
    // addresses. Only the address inside the array is found.
    bytes.Append(&seven);
    EXPECT_EQ(bytes.IndexOf(&seven), -1) << "an equal byte elsewhere is not the element";
    EXPECT_EQ(bytes.IndexOf(bytes.GetDataPtr()), 0);
}

TEST_F(VArrayTest, AFailedGrowthLeavesTheArrayAsItWas)
{
    // Four elements fill the step of 4 exactly, so every call made under the cap needs more memory
    // and has to fail.
    VLongArray array(4, 0);
    for (int32_t v : {1, 2, 3, 4})
        array.Append(&v);
    ForbidGrowth();
    int32_t five = 5;
    EXPECT_EQ(array.Append(&five), -1);
    EXPECT_FALSE(array.InsertAt(&five, 0));
    EXPECT_EQ(array.AppendSpace(3, true), -1);
    EXPECT_LT(array.Reserve(10, false), 0);
    // An empty array has no block yet, so even its first element needs an allocation and Add
    // reports the failure with -1.
    VLongArray sorted(4, kArraySorted);
    EXPECT_EQ(sorted.Add(&five), -1);
    TbSetHeapLimit(0);
    EXPECT_EQ(Longs(array), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(array.Capacity(), 4);
    EXPECT_EQ(sorted.GetCount(), 0);
}

TEST_F(VArrayTest, ReserveAndAppendSpace)
{
    VLongArray array(10, 0);
    // With false the capacity becomes just the 3 asked for. With true the step is added on top: 5
    // + 10 = 15.
    EXPECT_EQ(array.Reserve(3, false), 3);
    EXPECT_EQ(array.Reserve(2, false), 0) << "room already: the count";
    EXPECT_EQ(array.Reserve(5, true), 15);
    int32_t v = 42;
    array.Append(&v);
    // The return value is 1, the index of the first new element after the 42. With true the new
    // elements read as 0.
    EXPECT_EQ(array.AppendSpace(2, true), 1);
    EXPECT_EQ(Longs(array), (std::vector<int32_t>{42, 0, 0}));
}

TEST_F(VArrayTest, RemoveAllEmptiesAndUnlocks)
{
    std::unique_ptr<VLongArray> array(MakeLongs({1, 2}));
    // Two locks and no Unlock: RemoveAll has to drop the whole lock count, or the Append below
    // could not get a block.
    array->Lock();
    array->Lock();
    array->RemoveAll();
    EXPECT_EQ(array->GetCount(), 0);
    EXPECT_EQ(array->Capacity(), 0);
    EXPECT_EQ(array->GetDataSize(), 0);
    int32_t v = 3;
    EXPECT_EQ(array->Append(&v), 0) << "unlocked again, so it can grow";
}

TEST_F(VArrayTest, LocksNestAndOnlyTheOutermostReachesTheHandle)
{
    std::unique_ptr<VLongArray> array(MakeLongs({1}));
    array->Lock();
    array->Lock();
    array->Unlock();
    // Still locked: a growth would have to move the bytes.
    int32_t v = 2;
    // The capacity is 4 and one element is in, so three of the ten appends fit. The other seven
    // need growth, which fails while one of the two locks is still held.
    for (int i = 0; i < 10; ++i)
        array->Append(&v);
    EXPECT_EQ(array->GetCount(), 4) << "the locked block could not move to grow";
    array->Unlock();
    array->Unlock(); // one too many does nothing
    EXPECT_GE(array->Append(&v), 4);
}

TEST_F(VArrayTest, CopyFromDetachAndAttach)
{
    std::unique_ptr<VLongArray> source(MakeLongs({4, 5, 6}));
    VLongArray copy(2, 0);
    EXPECT_EQ(copy.CopyFrom(*source), 1);
    EXPECT_EQ(Longs(copy), (std::vector<int32_t>{4, 5, 6}));

    Handle h = source->DetachHandle();
    ASSERT_NE(h, nullptr);
    // The capacity was 4, or 16 bytes, but the handle comes out cut to the three elements in use:
    // 3 * 4 = 12 bytes.
    EXPECT_EQ(TbGetHandleSize(h), 12);
    EXPECT_EQ(source->GetCount(), 0);
    EXPECT_EQ(source->Capacity(), 0);

    VLongArray adopter(4, 0);
    // The array derives its count from the size of the handle: 12 / 4 = 3 elements, with no spare
    // capacity.
    adopter.AttachHandle(h);
    EXPECT_EQ(Longs(adopter), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(adopter.Capacity(), 3);
}

TEST_F(VArrayTest, CopyFromAnArrayOfSmallerElementsReadsOnlyItsBytes)
{
    VWordArray words(4, 0);
    for (int16_t v : {int16_t(1), int16_t(2), int16_t(3)})
        words.Append(&v);
    // Three words are 6 bytes, and 6 / 4 leaves one whole long. The last 2 bytes are dropped,
    // since a second long would read past the source.
    VLongArray longs(4, 0);
    EXPECT_EQ(longs.CopyFrom(words), 1);
    EXPECT_EQ(longs.GetCount(), 1) << "six bytes hold one whole long";
}

TEST_F(VArrayTest, HandleArrayDisposeAllReachesEveryElement)
{
    VHandleArray handles(0, 4, false, 0);
    // The slots are reserved before the heap is measured. Otherwise the array's own block would
    // count as growth and the comparison after DisposeAll would fail.
    handles.Reserve(3, false);
    size_t before = TbHeapUsed();
    for (int i = 0; i < 3; ++i) {
        Handle h = TbNewHandle(1000);
        handles.Append(&h);
    }
    handles.DisposeAll();
    EXPECT_EQ(TbHeapUsed(), before) << "all three blocks, the first included, are gone";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(handles.HandleAt(i), nullptr) << "slot " << i;
}

TEST_F(VArrayTest, AnOwningHandleArrayDisposesItsHandlesWhenItGoes)
{
    size_t before = TbHeapUsed();
    {
        // The inner block ends the array's life before the heap is measured again. The third
        // argument is what sets this array apart from the one in the test before, which disposes
        // its handles by an explicit call.
        VHandleArray handles(0, 4, true, 0);
        Handle h = TbNewHandle(1000);
        handles.Append(&h);
    }
    EXPECT_EQ(TbHeapUsed(), before);
}

TEST_F(VArrayTest, PlainArrayDtorDeletesAnyArrayOfTheFamily)
{
    size_t before = TbHeapUsed();
    auto* handles = new VHandleArray(0, 4, true, 0);
    Handle h = TbNewHandle(1000);
    handles->Append(&h);
    PlainArrayDtor(handles);   // the derived destructor disposes the handle it owns
    auto* words = new VWordArray(8, 0);
    int16_t w = 7;
    words->Add(&w);
    PlainArrayDtor(words);
    EXPECT_EQ(TbHeapUsed(), before);
    PlainArrayDtor(nullptr);
}

TEST_F(VArrayTest, AppendLongAddsOnlyToArraysOfFourByteElements)
{
    VLongArray longs(4, 0);
    EXPECT_EQ(longs.AppendLong(-5), 0);
    EXPECT_EQ(longs.AppendLong(INT32_MAX), 1);
    EXPECT_EQ(Longs(longs), (std::vector<int32_t>{ -5, INT32_MAX }));
    // A word array has elements of 2 bytes, so a 4-byte value is refused with -1 instead of being
    // cut or spilling into the next element.
    VWordArray words(4, 0);
    EXPECT_EQ(words.AppendLong(1), -1);
    EXPECT_EQ(words.GetCount(), 0);
    EXPECT_EQ(words.ElementSize(), 2);
}

// --- VDataArray ---

std::string Text(const VDataArray& data)
{
    // The string gets its full length first, because GetBytes writes straight into its storage.
    std::string s(size_t(data.GetCount()), '\0');
    data.GetBytes(s.data(), 0, data.GetCount());
    return s;
}

TEST_F(VArrayTest, DataArrayByteRanges)
{
    VDataArray data(16);
    EXPECT_EQ(data.AppendBytes("hello", 5), 0);
    EXPECT_EQ(data.Capacity(), 16) << "the smallest multiple of the step above the length";
    EXPECT_EQ(data.AppendBytes(" world", 6), 5);
    EXPECT_TRUE(data.InsertBytes("big ", 6, 4));
    EXPECT_EQ(Text(data), "hello big world");
    // Like element inserts, byte inserts clamp the offset: -3 becomes 0, and 1000 becomes the end.
    // The 17 bytes that result no longer fit in 16, so the capacity goes to 32.
    EXPECT_TRUE(data.InsertBytes("<", -3, 1));
    EXPECT_TRUE(data.InsertBytes(">", 1000, 1));
    EXPECT_EQ(Text(data), "<hello big world>");
    EXPECT_EQ(data.Capacity(), 32);

    data.DeleteBytes(1, 6);
    EXPECT_EQ(Text(data), "<big world>");
    // Unlike DeleteRange, a byte range that crosses the end is not clipped: 5 + 100 exceeds the 11
    // bytes, so nothing goes.
    data.DeleteBytes(5, 100);
    EXPECT_EQ(Text(data), "<big world>") << "a range past the end deletes nothing";
    char out[4] = {'x', 'x', 'x', 'x'};
    data.GetBytes(out, 9, 4);
    EXPECT_EQ(out[0], 'x') << "a range past the end copies nothing";
    // The argument is the number of bytes to take off the end, not the new length: 11 - 7 = 4
    // leaves "<big". More than there are empties the array.
    data.Truncate(7);
    EXPECT_EQ(Text(data), "<big");
    data.Truncate(100);
    EXPECT_EQ(data.GetCount(), 0);
}

TEST_F(VArrayTest, DataArrayInsertsItsOwnBytesSafely)
{
    // Three bytes plus three do not fit in 4, so the block grows while the source points into it.
    // The bytes have to survive that move.
    VDataArray data(4);
    data.AppendBytes("abc", 3);
    ASSERT_TRUE(data.InsertBytes(data.GetDataPtr(), 3, 3));
    EXPECT_EQ(Text(data), "abcabc");
}

TEST_F(VArrayTest, DataArrayFailedGrowthKeepsTheBytes)
{
    VDataArray data(4);
    data.AppendBytes("abc", 3);
    ForbidGrowth();
    EXPECT_EQ(data.AppendBytes("defgh", 5), -1);
    EXPECT_FALSE(data.InsertBytes("defgh", 0, 5));
    TbSetHeapLimit(0);
    EXPECT_EQ(Text(data), "abc");
}

} // namespace

} // namespace VArrayTest_local
