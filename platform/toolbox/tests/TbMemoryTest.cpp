#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbHandleState.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Restores an uncapped heap without a shortage handler after each test.
class TbMemoryTest : public testing::Test {
protected:
    void TearDown() override
    {
        TbSetHeapLimit(0);
        TbSetShortageHooks({});
    }
};

TEST_F(TbMemoryTest, NewHandleHoldsItsSizeAndIsUnlocked)
{
    Handle h = TbNewHandleClear(10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TbMemError(), kTbNoErr);
    EXPECT_EQ(TbGetHandleSize(h), 10);
    EXPECT_EQ(TbGetHandleState(h) & kTbHandleLocked, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ((*h)[i], 0) << "byte " << i;
    TbDisposeHandle(h);
}

TEST_F(TbMemoryTest, EmptyHandleIsNotPurged)
{
    Handle h = TbNewHandle(0);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(*h, nullptr);
    EXPECT_EQ(TbGetHandleSize(h), 0);
    TbDisposeHandle(h);
}

TEST_F(TbMemoryTest, NegativeSizeFails)
{
    EXPECT_EQ(TbNewHandle(-1), nullptr);
    EXPECT_EQ(TbMemError(), kTbMemFullErr);
}

TEST_F(TbMemoryTest, LocksDoNotNest)
{
    Handle h = TbNewHandle(4);
    TbLockHandle(h);
    TbLockHandle(h);
    TbUnlockHandle(h);
    EXPECT_EQ(TbGetHandleState(h) & kTbHandleLocked, 0);
    TbDisposeHandle(h);
}

TEST_F(TbMemoryTest, ResizeKeepsContents)
{
    Handle h = TbNewHandle(4);
    std::memcpy(*h, "abcd", 4);
    TbSetHandleSize(h, 5000);
    ASSERT_EQ(TbMemError(), kTbNoErr);
    EXPECT_EQ(TbGetHandleSize(h), 5000);
    EXPECT_EQ(std::memcmp(*h, "abcd", 4), 0);
    TbSetHandleSize(h, 2);
    EXPECT_EQ(TbGetHandleSize(h), 2);
    EXPECT_EQ(std::memcmp(*h, "ab", 2), 0);
    TbDisposeHandle(h);
}

// A block grown a little at a time (an array appended to) keeps its exact
// size and contents at every step, yet moves only now and then: the growth
// is amortised, not a copy per step.
TEST_F(TbMemoryTest, GrowingStepByStepKeepsExactSizesAndRarelyMoves)
{
    Handle h = TbNewHandle(0);
    ASSERT_NE(h, nullptr);
    constexpr int32_t kSteps = 20000;
    int moves = 0;
    for (int32_t size = 1; size <= kSteps; ++size) {
        char* before = *h;
        TbSetHandleSize(h, size);
        ASSERT_EQ(TbMemError(), kTbNoErr) << size;
        ASSERT_EQ(TbGetHandleSize(h), size);
        (*h)[size - 1] = char(size % 251);
        moves += *h != before ? 1 : 0;
    }
    EXPECT_LT(moves, 100);
    for (int32_t i = 0; i < kSteps; ++i)
        ASSERT_EQ((*h)[i], char((i + 1) % 251)) << "byte " << i;
    TbSetHandleSize(h, 10);
    EXPECT_EQ(TbGetHandleSize(h), 10);
    EXPECT_EQ((*h)[9], char(10));
    TbDisposeHandle(h);
}

// The spare room a growing block keeps lies after its bytes: a locked block
// grows into it where it is, and fails (as it was) beyond it.
TEST_F(TbMemoryTest, ALockedBlockGrowsOnlyIntoItsSpareRoom)
{
    Handle h = TbNewHandle(1000);
    TbSetHandleSize(h, 1001);
    ASSERT_EQ(TbMemError(), kTbNoErr);
    TbLockHandle(h);
    char* before = *h;
    TbSetHandleSize(h, 1400);
    EXPECT_EQ(TbMemError(), kTbNoErr);
    EXPECT_EQ(TbGetHandleSize(h), 1400);
    EXPECT_EQ(*h, before);
    TbSetHandleSize(h, 1 << 20);
    EXPECT_EQ(TbMemError(), kTbMemFullErr);
    EXPECT_EQ(TbGetHandleSize(h), 1400);
    EXPECT_EQ(*h, before);
    TbDisposeHandle(h);
}

TEST_F(TbMemoryTest, LockedBlockDoesNotMoveAndFailedGrowLeavesItAsItWas)
{
    Handle h = TbNewHandle(8);
    std::memcpy(*h, "12345678", 8);
    TbLockHandle(h);
    char* before = *h;
    TbSetHandleSize(h, 1 << 20);
    EXPECT_EQ(TbMemError(), kTbMemFullErr);
    EXPECT_EQ(*h, before);
    EXPECT_EQ(TbGetHandleSize(h), 8);
    EXPECT_EQ(std::memcmp(*h, "12345678", 8), 0);
    // Shrinking a locked block happens in place.
    TbSetHandleSize(h, 4);
    EXPECT_EQ(TbMemError(), kTbNoErr);
    EXPECT_EQ(*h, before);
    TbDisposeHandle(h);
}

TEST_F(TbMemoryTest, FailedResizeUnderHeapLimitLeavesBlockAsItWas)
{
    Handle h = TbNewHandle(16);
    std::memcpy(*h, "0123456789ABCDEF", 16);
    TbSetHeapLimit(TbHeapUsed() + 100);
    TbSetHandleSize(h, 4096);
    EXPECT_EQ(TbMemError(), kTbMemFullErr);
    EXPECT_EQ(TbGetHandleSize(h), 16);
    EXPECT_EQ(std::memcmp(*h, "0123456789ABCDEF", 16), 0);
    TbSetHeapLimit(0);
    TbDisposeHandle(h);
}

TEST_F(TbMemoryTest, HandleLockGuardRestoresPreviousState)
{
    Handle h = TbNewHandle(4);
    {
        HandleLockGuard guard(h);
        EXPECT_NE(TbGetHandleState(h) & kTbHandleLocked, 0);
    }
    EXPECT_EQ(TbGetHandleState(h) & kTbHandleLocked, 0);
    TbLockHandle(h);
    {
        HandleLockGuard guard(h);
    }
    EXPECT_NE(TbGetHandleState(h) & kTbHandleLocked, 0) << "a locked block stays locked";
    TbDisposeHandle(h);
    HandleLockGuard nullGuard(nullptr);
    EXPECT_EQ(nullGuard.Data(), nullptr);
}

// The lock a guard sets and puts back where the block lies does what the
// toolbox calls it stands for do: the same states and the same error word,
// from every starting state, and for a handle this layer did not make.
TEST_F(TbMemoryTest, TheInPlaceLockIsTheToolboxCalls)
{
    struct Case {
        const char* name;
        uint8_t state;   // the block's state before the scope
        uint8_t later;   // what the scope leaves it in
    };
    const Case cases[] = {
        {"unlocked", 0, 0},
        {"locked", kTbHandleLocked, kTbHandleLocked},
        {"purgeable", kTbHandlePurgeable, 0},
        {"resource", kTbHandleResource, kTbHandleLocked},
        {"locked purgeable", kTbHandleLocked | kTbHandlePurgeable, kTbHandlePurgeable},
        {"all three", kTbHandleLocked | kTbHandlePurgeable | kTbHandleResource, 0},
        {"unlocked in the scope", kTbHandlePurgeable | kTbHandleResource, kTbHandlePurgeable},
    };
    // What the two ways leave: the state answered, the states and error
    // words after the lock and after the state is put back.
    struct Seen {
        int8_t saved = 0;
        int8_t locked = 0;
        OSErr lockError = 0;
        int8_t after = 0;
        OSErr afterError = 0;
    };
    auto run = [](Handle h, const Case& c, bool inPlace) {
        Seen seen;
        TbSetHandleState(h, int8_t(c.state));
        (void)TbNewHandle(-1);   // an error word the lock must clear
        if (inPlace) {
            seen.saved = TbLockHandleSavingState(h);
        } else {
            seen.saved = TbGetHandleState(h);
            TbLockHandle(h);
        }
        seen.lockError = TbMemError();
        seen.locked = TbGetHandleState(h);
        TbSetHandleState(h, int8_t(c.later));
        (void)TbNewHandle(-1);
        if (inPlace)
            TbPutBackHandleState(h, seen.saved);
        else
            TbSetHandleState(h, seen.saved);
        seen.afterError = TbMemError();
        seen.after = TbGetHandleState(h);
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle h = TbNewHandle(4);
        ASSERT_NE(h, nullptr);
        const Seen calls = run(h, c, false);
        const Seen inPlace = run(h, c, true);
        EXPECT_EQ(inPlace.saved, calls.saved);
        EXPECT_EQ(inPlace.locked, calls.locked);
        EXPECT_EQ(inPlace.lockError, calls.lockError);
        EXPECT_EQ(inPlace.after, calls.after);
        EXPECT_EQ(inPlace.afterError, calls.afterError);
        EXPECT_EQ(uint8_t(inPlace.after), c.state) << "the state before the scope is back";
        TbDisposeHandle(h);
    }

    // A handle this layer did not make is left to the calls: nothing is
    // written through it and the nil-handle error is what they leave.
    char* bytes[4] = {};
    const auto outside = reinterpret_cast<Handle>(bytes);
    EXPECT_EQ(TbLockHandleSavingState(outside), 0);
    EXPECT_EQ(TbMemError(), kTbNilHandleErr);
    TbPutBackHandleState(outside, 0);
    EXPECT_EQ(TbMemError(), kTbNilHandleErr);
    for (char* word : bytes)
        EXPECT_EQ(word, nullptr);
}

TEST_F(TbMemoryTest, ShortagePurgesUnlockedPurgeableBlocksFirst)
{
    Handle purgeable = TbNewHandle(4000);
    Handle lockedPurgeable = TbNewHandle(4000);
    TbHandlePurgeable(purgeable);
    TbHandlePurgeable(lockedPurgeable);
    TbLockHandle(lockedPurgeable);
    TbSetHeapLimit(TbHeapUsed() + 1000);
    Handle h = TbNewHandle(3000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(*purgeable, nullptr) << "purged";
    EXPECT_EQ(TbGetHandleSize(purgeable), 0);
    EXPECT_NE(*lockedPurgeable, nullptr) << "a locked block is never purged";
    TbSetHeapLimit(0);
    TbDisposeHandle(h);
    TbDisposeHandle(purgeable);
    TbDisposeHandle(lockedPurgeable);
}

TEST_F(TbMemoryTest, ABlockIsNeverPurgedToMakeRoomForItsOwnGrowth)
{
    Handle h = TbNewHandle(4000);
    std::memset(*h, 'k', 4000);
    TbHandlePurgeable(h);
    TbSetHeapLimit(TbHeapUsed() + 1000);
    TbSetHandleSize(h, 8000);
    EXPECT_EQ(TbMemError(), kTbMemFullErr);
    ASSERT_NE(*h, nullptr) << "the block itself was not purged";
    EXPECT_EQ(TbGetHandleSize(h), 4000);
    EXPECT_EQ((*h)[3999], 'k');
    TbSetHeapLimit(0);
    TbDisposeHandle(h);
}

Handle sSeenBeingResized = nullptr;

int32_t NoteResizedBlock(int32_t)
{
    sSeenBeingResized = TbHandleBeingResized();
    return 0;
}

TEST_F(TbMemoryTest, ShortageHandlerIsToldWhichBlockIsBeingResized)
{
    Handle h = TbNewHandle(16);
    TbSetShortageHooks({NoteResizedBlock});
    TbSetHeapLimit(TbHeapUsed() + 100);
    TbSetHandleSize(h, 4096);
    EXPECT_EQ(sSeenBeingResized, h);
    EXPECT_EQ(TbHandleBeingResized(), nullptr) << "only while the resize runs";
    TbSetHeapLimit(0);
    TbDisposeHandle(h);
}

Handle sReserve = nullptr;
int sHandlerCalls = 0;

int32_t FreeReserve(int32_t)
{
    ++sHandlerCalls;
    if (sReserve == nullptr)
        return 0;
    int32_t size = TbGetHandleSize(sReserve);
    TbDisposeHandle(sReserve);
    sReserve = nullptr;
    return size;
}

TEST_F(TbMemoryTest, ShortageHandlerIsAskedAndAllocationRetried)
{
    sReserve = TbNewHandle(8000);
    sHandlerCalls = 0;
    TbSetShortageHooks({FreeReserve});
    TbSetHeapLimit(TbHeapUsed() + 1000);
    Handle h = TbNewHandle(5000);
    ASSERT_NE(h, nullptr) << "the retry after the handler freed the reserve succeeds";
    EXPECT_EQ(sHandlerCalls, 1);
    EXPECT_EQ(sReserve, nullptr);
    // Nothing left to free: the handler answers 0 and the allocation fails.
    Handle tooBig = TbNewHandle(50000);
    EXPECT_EQ(tooBig, nullptr);
    EXPECT_EQ(TbMemError(), kTbMemFullErr);
    EXPECT_EQ(sHandlerCalls, 2);
    TbSetHeapLimit(0);
    TbDisposeHandle(h);
}

TEST_F(TbMemoryTest, HandToHandCopies)
{
    Handle h = TbNewHandle(3);
    std::memcpy(*h, "xyz", 3);
    Handle copy = h;
    ASSERT_EQ(TbHandToHand(&copy), kTbNoErr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(TbGetHandleSize(copy), 3);
    EXPECT_EQ(std::memcmp(*copy, "xyz", 3), 0);
    TbDisposeHandle(h);
    TbDisposeHandle(copy);
}

TEST_F(TbMemoryTest, PointersKeepTheirSize)
{
    Ptr p = TbNewPtrClear(12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TbGetPtrSize(p), 12);
    EXPECT_EQ(p[11], 0);
    TbDisposePtr(p);
    EXPECT_EQ(TbMemError(), kTbNoErr);
}

} // namespace
