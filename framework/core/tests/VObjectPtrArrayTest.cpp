/*
 * Checks deletion and streaming in VObjectPtrArray, using Number objects that keep a count of
 * living instances in gLiving. NumberArray supplies what the base class needs for streaming: a tag
 * for writing and a factory for reading. Round trips go through a handle, while StreamOf builds
 * damaged bodies by hand. The fixture resets the counter before each test and expects zero
 * afterwards, so a leaked or doubly deleted object fails the test that caused it.
 */
#include "framework/core/VObjectPtrArray.h"

#include "framework/core/VHandleStreamVIT.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace VObjectPtrArrayTest_local {

namespace {

int gLiving = 0;

// A streamable number that counts its living instances.
class Number : public VStreamableObject {
public:
    explicit Number(int32_t value = 0)
        : fValue(value)
    {
        ++gLiving;
    }
    ~Number() override { --gLiving; }

    // The stream's result code is passed on, which is how running out of data reaches the caller
    // of the read.
    int32_t ReadFromToolStream(void* stream, void*) override
    {
        return static_cast<VStreamVIT*>(stream)->GetLong(&fValue);
    }
    int32_t WriteToToolStream(void* stream) const override
    {
        return static_cast<VStreamVIT*>(stream)->PutLong(fValue);
    }

    int32_t fValue;
};

constexpr int32_t kNumberTag = 0x4E554D42;

class NumberArray : public VObjectPtrArray {
public:
    explicit NumberArray(bool tagged = true)
        : VObjectPtrArray(4, true, tagged)
    {
    }
    VStreamableObject* CreateObject(int32_t tag) override
    {
        // An untagged array accepts whatever tag it is given. A tagged one answers null for an
        // unknown tag, which the reader reports as kTbMemFullErr.
        return tag == kNumberTag || !IsTagged() ? new Number() : nullptr;
    }
    int32_t GetClassTag(const VObject*) const override { return kNumberTag; }
};

std::vector<int32_t> Values(const VObjectPtrArray& array)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; i < array.GetCount(); ++i)
        values.push_back(static_cast<Number*>(array.ObjectAt(i))->fValue);
    return values;
}

// A stream body (after the header) of longs, in this program's order.
Handle StreamOf(const std::vector<int32_t>& longs)
{
    VHandleStreamVIT stream;
    // A valid header comes first, so that a read fails on the body under test and not before it.
    EXPECT_EQ(stream.WriteHeader(), 0);
    for (int32_t v : longs) {
        EXPECT_EQ(stream.PutLong(v), 0);
    }
    // The detached handle belongs to the caller, who must dispose of it.
    return stream.DetachHandle();
}

class VObjectPtrArrayTest : public testing::Test {
protected:
    void SetUp() override { gLiving = 0; }
    // Runs after the test body has returned, so arrays local to the test have already deleted what
    // they own.
    void TearDown() override { EXPECT_EQ(gLiving, 0) << "every object was deleted"; }
};

TEST_F(VObjectPtrArrayTest, OwnedObjectsGoWithTheirElements)
{
    NumberArray array;
    for (int32_t v : {1, 2, 3, 4, 5})
        array.AddPtr(new Number(v));
    array.DeleteAt(0);
    // After the first removal 2, 3, 4, 5 remain; two elements from index 1 are 3 and 4, which
    // leaves 2 and 5.
    array.DeleteRange(1, 2);
    EXPECT_EQ(gLiving, 2);
    EXPECT_EQ(Values(array), (std::vector<int32_t>{2, 5}));
    array.RemoveAll();
    EXPECT_EQ(gLiving, 0);
    // Left in the array on purpose: the destructor must delete it, or TearDown fails.
    array.AddPtr(new Number(9));
}

TEST_F(VObjectPtrArrayTest, DeleteAllDisposesFromTheLastAndClearsThePointers)
{
    // This array does not own its objects, yet DeleteAll deletes them all the same. It keeps the
    // elements and sets them to null, so the count stays 2.
    VObjectPtrArray array(4, false, false);
    for (int32_t v : {1, 2})
        array.AddPtr(new Number(v));
    array.DeleteAll();
    EXPECT_EQ(gLiving, 0);
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_EQ(array.ObjectAt(0), nullptr);
    EXPECT_EQ(array.ObjectAt(1), nullptr);
}

TEST_F(VObjectPtrArrayTest, StreamsRoundTripTaggedAndUntagged)
{
    for (bool tagged : {true, false}) {
        NumberArray source(tagged);
        for (int32_t v : {10, -20, 30})
            source.AddPtr(new Number(v));
        Handle h = nullptr;
        ASSERT_EQ(WriteObjectToHandle(source, &h), 0) << "tagged " << tagged;
        ASSERT_NE(h, nullptr);
        // 4 bytes of header, 8 for the leading value and the count, then per element a 4-byte
        // value, preceded by a 4-byte tag if tagged: 36 bytes tagged, 24 untagged.
        EXPECT_EQ(TbGetHandleSize(h), 4 + 8 + 3 * (tagged ? 8 : 4)) << "tagged " << tagged;

        NumberArray copy(tagged);
        // Reading replaces the contents, so this 99 must be deleted and not kept in front.
        copy.AddPtr(new Number(99));
        EXPECT_EQ(ReadObjectFromHandle(copy, h), 0) << "tagged " << tagged;
        EXPECT_EQ(Values(copy), (std::vector<int32_t>{10, -20, 30})) << "tagged " << tagged;
        EXPECT_TRUE(TbIsHandleValid(h)) << "the handle stays the caller's";
        TbDisposeHandle(h);
    }
}

TEST_F(VObjectPtrArrayTest, BadStreamsLeaveTheArrayEmpty)
{
    struct Case {
        const char* what;
        std::vector<int32_t> body;
        int32_t expected;
    };
    // A body is a negative first value, a count, then tag and value per element. With the unknown
    // tag, one Number has already been read and must be deleted again. The huge count has to end
    // as missing data, not as a memory error.
    const Case cases[] = {
        {"first value 0", {0, 1, kNumberTag, 5}, -1},
        {"first value positive", {1, 1, kNumberTag, 5}, -1},
        {"negative count", {-1, -3}, -1},
        {"unknown tag", {-1, 2, kNumberTag, 5, 12345, 6}, kTbMemFullErr},
        {"cut short", {-1, 3, kNumberTag, 5, kNumberTag}, kStreamVITEndOfData},
        {"huge count, no data", {-1, 0x7FFFFFFF}, kStreamVITEndOfData},
    };
    for (const Case& c : cases) {
        Handle h = StreamOf(c.body);
        NumberArray array;
        // The old element must go too, even when the very first value is rejected.
        array.AddPtr(new Number(1));
        EXPECT_EQ(ReadObjectFromHandle(array, h), c.expected) << c.what;
        EXPECT_EQ(array.GetCount(), 0) << c.what;
        EXPECT_EQ(gLiving, 0) << c.what;
        TbDisposeHandle(h);
    }
}

TEST_F(VObjectPtrArrayTest, ANonStreamableElementIsRefused)
{
    VObjectPtrArray array(4, true, false);
    array.AddPtr(new VObject());
    Handle h = nullptr;
    EXPECT_EQ(WriteObjectToHandle(array, &h), kErrNotStreamable);
    // A failed write hands out no handle, so there is nothing to dispose of.
    EXPECT_EQ(h, nullptr);
}

} // namespace

} // namespace VObjectPtrArrayTest_local
