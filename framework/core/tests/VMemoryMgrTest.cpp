/*
 * Checks the raw byte helpers, the global memory manager and the two classes that hold its blocks,
 * VMemBlock and VAutoDispose. The tests share the one gMemoryMgr, so each disposes of the handles
 * and pointers it takes from it. Manager locks are a plain on/off state, while VMemBlock keeps its
 * own count on top, and a test for each pins that difference. The other tests fix what happens to
 * old bytes on a resize, what a failed call leaves behind, and who must free a block afterwards.
 */
#include "framework/core/VMemoryMgr.h"

#include "framework/core/RawMemory.h"
#include "framework/core/VMemBlock.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace VMemoryMgrTest_local {

namespace {

TEST(RawMemoryTest, MoveBlockOverlapsLikeACopyThroughATemporary)
{
    struct Case {
        int source, destination, length;
    };
    // MoveBlock takes the source first, unlike memmove. With {0, 3, 10} a plain ascending copy
    // would overwrite bytes 3 to 9 before reading them; {3, 0, 10} is the mirror case for a
    // descending copy. Length 0 must change nothing.
    const Case cases[] = {{0, 3, 10}, {3, 0, 10}, {0, 1, 15}, {1, 0, 15}, {2, 2, 5}, {0, 8, 0}};
    for (const Case& c : cases) {
        char buffer[32];
        for (int i = 0; i < 32; ++i)
            buffer[i] = char('a' + i % 26);
        std::vector<char> expected(buffer, buffer + 32);
        std::vector<char> temp(expected.begin() + c.source, expected.begin() + c.source + c.length);
        std::copy(temp.begin(), temp.end(), expected.begin() + c.destination);
        MoveBlock(buffer + c.source, buffer + c.destination, c.length);
        EXPECT_EQ(std::vector<char>(buffer, buffer + 32), expected)
            << "source " << c.source << " destination " << c.destination << " length " << c.length;
    }
}

TEST(RawMemoryTest, FillBlockFillsExactlyTheRequestedBytes)
{
    for (int start = 0; start < 4; ++start) {
        for (int length = 0; length <= 7; ++length) {
            unsigned char buffer[16];
            std::memset(buffer, 0xAA, sizeof buffer);
            // Only the low byte of the fill value counts, so 0x1FF writes 0xFF. The furthest fill
            // ends at byte 9 (start 3, length 7), which leaves untouched 0xAA bytes behind it to
            // reveal an overrun.
            FillBlock(buffer + start, length, 0x1FF);
            for (int i = 0; i < 16; ++i) {
                bool inside = i >= start && i < start + length;
                EXPECT_EQ(buffer[i], inside ? 0xFF : 0xAA) << "start " << start << " length " << length << " byte " << i;
            }
        }
    }
}

TEST(VMemoryMgrTest, SetHandleSizeClearZeroesOnlyWhatWasAdded)
{
    Handle h = gMemoryMgr->NewHandle(10, 0);
    std::memset(*h, 7, 10);
    ASSERT_TRUE(gMemoryMgr->SetHandleSizeClear(h, 20));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ((*h)[i], i < 10 ? 7 : 0) << "byte " << i;
    std::memset(*h, 9, 20);
    // Shrinking succeeds too and keeps the bytes that still fit, so byte 9 holds its 9.
    ASSERT_TRUE(gMemoryMgr->SetHandleSizeClear(h, 10));
    EXPECT_EQ(gMemoryMgr->GetHandleSize(h), 10u);
    EXPECT_EQ((*h)[9], 9);
    gMemoryMgr->DisposeHandle(h);
}

TEST(VMemoryMgrTest, FailedResizeAnswersFalseAndKeepsTheBlock)
{
    Handle h = gMemoryMgr->NewHandleFromData("abcdef", 6);
    gMemoryMgr->LockHandle(h);
    // The handle is locked while it is asked to grow from 6 to 1048576 bytes. The refusal must
    // leave both size and contents as they were, so a caller can go on using the handle after
    // false.
    EXPECT_FALSE(gMemoryMgr->SetHandleSizeClear(h, 1 << 20));
    EXPECT_EQ(gMemoryMgr->GetHandleSize(h), 6u);
    EXPECT_EQ(std::memcmp(*h, "abcdef", 6), 0);
    gMemoryMgr->UnlockHandle(h);
    gMemoryMgr->DisposeHandle(h);
}

TEST(VMemoryMgrTest, OneUnlockUndoesTwoLocks)
{
    Handle h = gMemoryMgr->NewHandle(4, 0);
    gMemoryMgr->LockHandle(h);
    gMemoryMgr->LockHandle(h);
    EXPECT_TRUE(gMemoryMgr->IsHandleLocked(h));
    // Locks on a handle do not nest in the manager: this single unlock also ends the outer lock.
    // Code that needs nesting has to count for itself, as VMemBlock does.
    gMemoryMgr->UnlockHandle(h);
    EXPECT_FALSE(gMemoryMgr->IsHandleLocked(h));
    gMemoryMgr->DisposeHandle(h);
}

TEST(VMemoryMgrTest, HandlesAreNeverShared)
{
    EXPECT_EQ(gMemoryMgr->IsValidHandle(nullptr), 0);
    Handle h = gMemoryMgr->NewHandleFromData("ab", 2);
    EXPECT_EQ(gMemoryMgr->IsValidHandle(h), 1);
    // The alias is a separate handle with the same bytes, so it needs its own DisposeHandleAlias
    // besides the DisposeHandle for h.
    Handle alias = gMemoryMgr->CloneHandleAlias(h);
    EXPECT_NE(alias, h);
    EXPECT_EQ(std::memcmp(*alias, "ab", 2), 0);
    gMemoryMgr->DisposeHandleAlias(alias);
    gMemoryMgr->DisposeHandle(h);
}

TEST(VMemoryMgrTest, MissingSegmentGivesNullAndError100)
{
    EXPECT_EQ(gMemoryMgr->LoadHandleFromSegment("no such segment"), nullptr);
    EXPECT_EQ(gMemoryMgr->GetLastError(), 100);
}

TEST(VMemoryMgrTest, HandleToPtrCopiesTheBytes)
{
    Handle h = gMemoryMgr->NewHandleFromData("wxyz", 4);
    // The pointer is a new block and h stays valid, so both are disposed of.
    Ptr p = gMemoryMgr->HandleToPtr(h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "wxyz", 4), 0);
    gMemoryMgr->DisposePtr(p);
    gMemoryMgr->DisposeHandle(h);
}

TEST(VMemBlockTest, CountsItsOwnLocks)
{
    VMemBlock block(8, uint8_t(0x5A), nullptr);
    char* a = block.Lock();
    char* b = block.Lock();
    EXPECT_EQ(a, b);
    block.Unlock();
    EXPECT_TRUE(gMemoryMgr->IsHandleLocked(block.GetHandle())) << "still one lock held";
    // The address is available only while a lock is held; after the second Unlock it is null.
    EXPECT_EQ(block.GetAddress(), a);
    block.Unlock();
    EXPECT_FALSE(gMemoryMgr->IsHandleLocked(block.GetHandle()));
    EXPECT_EQ(block.GetAddress(), nullptr);
}

TEST(VMemBlockTest, PutDataGrowsAndSetSizeFillFills)
{
    VMemBlock block(2, uint8_t(0), nullptr);
    // The arguments are data, length and offset. Five bytes at offset 3 end at 8, so the 2-byte
    // block grows to 8.
    ASSERT_TRUE(block.PutData("hello", 5, 3));
    EXPECT_EQ(block.GetSize(), 8u);
    char out[5];
    block.GetData(out, 5, 3);
    EXPECT_EQ(std::memcmp(out, "hello", 5), 0);
    // Growing from 8 to 10 fills the added bytes 8 and 9 with 0x21.
    ASSERT_TRUE(block.SetSizeFill(10, 0x21));
    block.GetData(out, 2, 8);
    EXPECT_EQ(out[0], 0x21);
    EXPECT_EQ(out[1], 0x21);
}

TEST(VMemBlockTest, CopyIsIndependent)
{
    VMemBlock a("abc", 3, nullptr);
    VMemBlock b(a);
    ASSERT_TRUE(b.PutData("X", 1, 0));
    char out[3];
    a.GetData(out, 3, 0);
    EXPECT_EQ(std::memcmp(out, "abc", 3), 0);
}

TEST(VAutoDisposeTest, ReleaseGivesUpTheBlock)
{
    Ptr p = gMemoryMgr->NewPtr(16);
    // A dummy non-null value, never dereferenced, so that the later comparison proves Release
    // wrote to it.
    VMemoryMgr* manager = reinterpret_cast<VMemoryMgr*>(1);
    {
        VAutoDispose owner(p, gMemoryMgr);
        EXPECT_EQ(owner.Release(&manager), p);
        EXPECT_EQ(manager, gMemoryMgr);
        // With no manager left, the owner's destructor at the end of this scope leaves p alone,
        // and the test must dispose of it.
        EXPECT_EQ(owner.GetManager(), nullptr);
    }
    EXPECT_EQ(TbGetPtrSize(p), 16) << "still allocated";
    gMemoryMgr->DisposePtr(p);
}

} // namespace

} // namespace VMemoryMgrTest_local
