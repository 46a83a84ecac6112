// QuickTime handles: sizes, locks and duplicates, and the picture copies
// across the border to toolbox handles with their header words turned.
#include "framework/graphics/QuickTimeMemory.h"

#include "PictureTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace picturetest;

namespace {

// Copies the bytes out under a lock of its own and gives that lock back, so a caller can still
// resize the block afterwards.
std::string QTBytes(QTHandle h)
{
    uint32_t size = QTGetHandleSize(h);
    const uint8_t* p = QTLockHandle(h);
    // The explicit size keeps zero bytes in the string, and an empty block gives an empty string
    // without its address being used.
    std::string bytes = size > 0 ? std::string(reinterpret_cast<const char*>(p), size) : std::string();
    QTUnlockHandle(h);
    return bytes;
}

TEST(QuickTimeMemoryTest, BlocksGrowShrinkAndStayPutWhileLocked)
{
    QTHandle h = QTNewHandle(12);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(QTBytes(h), std::string(12, '\0'));
    EXPECT_TRUE(QTSetHandleSize(h, 4));
    uint8_t* address = QTLockHandle(h);
    EXPECT_FALSE(QTSetHandleSize(h, 4096)) << "a locked block does not move";
    EXPECT_EQ(QTGetHandleSize(h), 4u);
    // Locks nest: this second one returns the same address, and both unlocks below must run before
    // the resize to 4096 can succeed.
    EXPECT_EQ(QTLockHandle(h), address);
    QTUnlockHandle(h);
    QTUnlockHandle(h);
    EXPECT_TRUE(QTSetHandleSize(h, 4096));
    QTHandle copy = QTDuplicateHandle(h);
    EXPECT_EQ(QTBytes(copy), QTBytes(h));
    QTDisposeHandle(copy);
    QTDisposeHandle(h);
    QTDisposeHandle(nullptr);
    EXPECT_EQ(QTGetHandleSize(nullptr), 0u);
    EXPECT_EQ(QTDuplicateHandle(nullptr), nullptr);
}

// The QuickTime copy must equal the fixture's bytes as read from disk, while the way back is
// compared with the toolbox handle, whose header words are in the other order. Each copy is a
// block of its own and is disposed of separately.
TEST(QuickTimeMemoryTest, PicturesCrossTheBorderWithTheirHeaderTurned)
{
    std::string big = Fixture("minimal.pict");
    Handle picture = PictHandle(big);
    QTHandle qt = CopyPictureToQuickTime(picture);
    EXPECT_EQ(QTBytes(qt), big);
    Handle back = CopyPictureFromQuickTime(qt);
    EXPECT_EQ(HandleBytes(back), HandleBytes(picture));
    gMemoryMgr->DisposeHandle(back);
    gMemoryMgr->DisposeHandle(picture);
    QTDisposeHandle(qt);

    // Three bytes cannot hold the header, so there are no complete header words to turn.
    Handle shortPicture = gMemoryMgr->NewHandleFromData("\x01\x02\x03", 3);
    QTHandle shortQT = CopyPictureToQuickTime(shortPicture);
    EXPECT_EQ(QTGetHandleSize(shortQT), 3u) << "a block shorter than the header is copied whole";
    gMemoryMgr->DisposeHandle(shortPicture);
    QTDisposeHandle(shortQT);
    EXPECT_EQ(CopyPictureToQuickTime(nullptr), nullptr);
    EXPECT_EQ(CopyPictureFromQuickTime(nullptr), nullptr);
}

} // namespace
