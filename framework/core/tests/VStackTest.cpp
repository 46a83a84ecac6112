/*
 * Tests the stacks for numbers and for objects: their order, the value an empty one pops, growth
 * in steps of ten, and what remains after a failed push. Memory shortage is simulated by a
 * process-wide heap limit, and a count of living objects shows who deletes what.
 */
#include "framework/core/VStack.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

namespace VStackTest_local {

namespace {

int gLiving = 0;

class Counted : public VObject {
public:
    Counted() { ++gLiving; }
    ~Counted() override { --gLiving; }
};

class VStackTest : public testing::Test {
protected:
    // A limit of 0 means no limit. Lifting it here keeps a test that stopped early from starving
    // the next one.
    void TearDown() override { TbSetHeapLimit(0); }
};

TEST_F(VStackTest, LongStackGrowsByTenAndPopsInReverse)
{
    VLongStack stack;
    for (int32_t i = 1; i <= 11; ++i)
        ASSERT_TRUE(stack.Push(i * 100));
    // The first ten values fill the first block and the eleventh adds ten more places, which gives
    // 20.
    EXPECT_EQ(stack.Capacity(), 20);
    for (int32_t i = 11; i >= 1; --i)
        EXPECT_EQ(stack.Pop(), i * 100) << "pop " << i;
    EXPECT_EQ(stack.Pop(), 0) << "an empty stack pops 0";
    EXPECT_TRUE(stack.IsEmpty());
}

TEST_F(VStackTest, EveryKindPopsItsEmptyValue)
{
    VByteStack bytes;
    VRealStack reals;
    VWordStack words;
    VObjectStack objects;
    EXPECT_EQ(bytes.Pop(), 0);
    EXPECT_EQ(reals.Pop(), 0.0);
    EXPECT_EQ(words.Pop(), 0);
    EXPECT_EQ(objects.Pop(), nullptr);

    bytes.Push(0xFE);
    reals.Push(2.5);
    words.Push(-3);
    EXPECT_EQ(bytes.Pop(), 0xFE);
    EXPECT_EQ(reals.Pop(), 2.5);
    EXPECT_EQ(words.Pop(), -3);
}

TEST_F(VStackTest, APushThatCannotGrowFailsAndKeepsTheStack)
{
    VLongStack stack;
    for (int32_t i = 0; i < 10; ++i)
        stack.Push(i);
    // With the limit set to what is already in use, the next growth has to fail. The ten values
    // exactly fill the block, so the next push needs that growth.
    TbSetHeapLimit(TbHeapUsed());
    EXPECT_FALSE(stack.Push(10));
    EXPECT_EQ(stack.GetCount(), 10);
    EXPECT_EQ(stack.Capacity(), 10);
    TbSetHeapLimit(0);
    EXPECT_EQ(stack.Pop(), 9) << "the top is the last value pushed that fit";

    VLongStack fresh;
    TbSetHeapLimit(TbHeapUsed());
    // The stack was made before the limit was set and still cannot take one value, so its first
    // block is made by a push, not by the constructor.
    EXPECT_FALSE(fresh.Push(1)) << "no block could be made at all";
    EXPECT_EQ(fresh.GetCount(), 0);
}

TEST_F(VStackTest, ClearKeepsTheRoom)
{
    VWordStack stack;
    for (int16_t i = 0; i < 12; ++i)
        stack.Push(i);
    stack.Clear();
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(stack.Capacity(), 20);
}

TEST_F(VStackTest, ObjectStackDeletesWhatIsLeftOnIt)
{
    gLiving = 0;
    {
        VObjectStack stack;
        for (int i = 0; i < 3; ++i)
            stack.Push(new Counted());
        // A popped object belongs to the caller, so it is deleted here. The two left on the stack
        // are deleted by its destructor.
        delete stack.Pop();
        EXPECT_EQ(gLiving, 2);
    }
    EXPECT_EQ(gLiving, 0);
}

} // namespace

} // namespace VStackTest_local
