// The owning handle: one owner at a time, disposal at scope end, hand-over
// by Release. A block disposed twice or never is caught by the sanitizers
// the tests run under.
#include "platform/toolbox/OwnedHandle.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <utility>

TEST(OwnedHandleTest, MovingHandsOverTheBlock)
{
    OwnedHandle first(TbNewHandle(8));
    Handle raw = first.Get();
    ASSERT_NE(raw, nullptr);

    OwnedHandle second(std::move(first));
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), raw);

    OwnedHandle third;
    third = std::move(second);
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(third.Get(), raw);

    OwnedHandle& alias = third;
    third = std::move(alias);
    EXPECT_EQ(third.Get(), raw);
}

TEST(OwnedHandleTest, ResetDisposesTheOldBlockAndKeepsTheSame)
{
    OwnedHandle owner(TbNewHandle(4));
    owner.Reset(TbNewHandle(16));
    EXPECT_EQ(TbGetHandleSize(owner.Get()), 16);

    Handle same = owner.Get();
    owner.Reset(same);
    EXPECT_EQ(owner.Get(), same);

    owner.Reset();
    EXPECT_EQ(owner.Get(), nullptr);
}

TEST(OwnedHandleTest, ReleaseGivesUpOwnership)
{
    OwnedHandle owner(TbNewHandle(4));
    Handle raw = owner.Release();
    EXPECT_EQ(owner.Get(), nullptr);
    ASSERT_NE(raw, nullptr);
    TbDisposeHandle(raw);
}
