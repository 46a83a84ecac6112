// The picture scans over fixture pictures: QuickTime image data, the
// program's data marker and the component-size repair, and the clean answer
// of every scan for every truncation of a picture holding every kind of
// opcode walk.
#include "framework/graphics/PictScans.h"

#include "PictureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace picturetest;

namespace {

// Offsets in every-opcode-kind.pict (420 bytes).
constexpr uint32_t kDirectBitsAt = 314;
// The marker scan needs ten bytes from this offset: a prefix of 401 bytes gives false, one of 402
// (392 + 10) gives true.
constexpr uint32_t kMarkerAt = 392;
// Two bytes from here already settle the QuickTime answer, so it changes between lengths 407 and
// 408.
constexpr uint32_t kQuickTimeAt = 406;

// Runs both scans over each fixture, so a picture that should satisfy one scan also proves that
// the other is not misled by it.
TEST(PictScansTest, ScansOfFixturePictures)
{
    struct Case {
        const char* fixture;
        bool quickTime;
        bool marker;
    };
    const Case cases[] = {
        {"minimal.pict", false, false},
        {"kq05-marker-comment.pict", false, true},
        {"kq05-comment-kind-101.pict", false, false},
        {"kq05-comment-too-short.pict", false, false},
        {"kq05-marker-second-comment.pict", false, true},
        {"unknown-opcode-before-marker.pict", false, false},
        {"long-text-odd-count-before-marker.pict", false, true},
        {"text-opcodes-before-marker.pict", false, true},
        {"quicktime-compressed.pict", true, false},
        {"quicktime-uncompressed.pict", true, false},
        {"quicktime-after-end.pict", false, false},
        {"no-end-opcode.pict", false, false},
        {"truncated-pict-opcode.pict", false, true},
        {"clip-region-size-1.pict", false, false},
        {"packed-bits-rows-before-quicktime.pict", true, false},
        {"bitmap-rows-before-quicktime.pict", true, false},
        {"unpacked-direct-bits-before-quicktime.pict", true, false},
        {"pixel-patterns-before-quicktime.pict", true, false},
        {"every-opcode-kind.pict", true, true},
    };
    for (const Case& c : cases) {
        std::string picture = Fixture(c.fixture);
        EXPECT_EQ(PictHasQuickTimeData(picture.data(), uint32_t(picture.size())), c.quickTime) << c.fixture;
        EXPECT_EQ(PictHasPictureMarker(picture.data(), uint32_t(picture.size())), c.marker) << c.fixture;
    }
    // A null pointer must be answered before the claimed length of 100 is used for any read.
    EXPECT_FALSE(PictHasQuickTimeData(nullptr, 100));
    EXPECT_FALSE(PictHasPictureMarker(nullptr, 100));
}

TEST(PictScansTest, ClampSetsLargeComponentSizesToEight)
{
    struct Case {
        const char* fixture;
        bool changed;
    };
    const Case cases[] = {
        {"two-direct-bits-16.pict", true},
        {"direct-bits-rect-and-region.pict", true},
        {"direct-bits-8-and-5.pict", false},
        {"minimal.pict", false},
    };
    for (const Case& c : cases) {
        Handle picture = PictHandle(Fixture(c.fixture));
        // Taken after PictHandle has swapped the header, so the byte order change is not counted
        // as a difference below.
        std::string before = HandleBytes(picture);
        EXPECT_EQ(ClampPictComponentSize(picture), c.changed) << c.fixture;
        // The first call leaves no size that still needs clamping, so repeating the repair must
        // report false.
        EXPECT_FALSE(ClampPictComponentSize(picture)) << c.fixture << ": a second call changes nothing";
        std::string after = HandleBytes(picture);
        size_t differences = 0;
        // Comparing byte by byte shows that the repair works in place: a byte either keeps its
        // value or becomes 8.
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] != after[i]) {
                ++differences;
                EXPECT_EQ(after[i], 8) << c.fixture << " at " << i;
            }
        }
        EXPECT_EQ(differences, c.changed ? 2u : 0u) << c.fixture << ": one byte of each of two images";
        gMemoryMgr->DisposeHandle(picture);
    }
    EXPECT_FALSE(ClampPictComponentSize(nullptr));
}

// The first clamp runs on an unlocked handle and has sizes to rewrite; the second runs on a locked
// one with nothing left to change. Each must leave the lock as the caller had it.
TEST(PictScansTest, ClampRestoresTheLockState)
{
    Handle picture = PictHandle(Fixture("two-direct-bits-16.pict"));
    EXPECT_FALSE(gMemoryMgr->IsHandleLocked(picture));
    ClampPictComponentSize(picture);
    EXPECT_FALSE(gMemoryMgr->IsHandleLocked(picture));
    gMemoryMgr->LockHandle(picture);
    ClampPictComponentSize(picture);
    EXPECT_TRUE(gMemoryMgr->IsHandleLocked(picture));
    gMemoryMgr->UnlockHandle(picture);
    gMemoryMgr->DisposeHandle(picture);
}

// Each prefix sits in a block of exactly its size, so that a read past it
// is caught by the address checker.
TEST(PictScansTest, EveryTruncationGivesACleanAnswer)
{
    std::string whole = Fixture("every-opcode-kind.pict");
    // The offsets above hold only for this exact fixture, so a changed file stops the test here
    // instead of failing at hundreds of lengths.
    ASSERT_EQ(whole.size(), 420u);
    // Both ends count: length 0 is an empty picture and length 420 the whole one.
    for (uint32_t n = 0; n <= whole.size(); ++n) {
        std::vector<char> prefix(whole.begin(), whole.begin() + n);
        EXPECT_EQ(PictHasPictureMarker(prefix.data(), n), n >= kMarkerAt + 10) << "length " << n;
        EXPECT_EQ(PictHasQuickTimeData(prefix.data(), n), n >= kQuickTimeAt + 2) << "length " << n;
        // The clamp writes to its picture, so it gets a handle of its own, made from a fresh copy
        // of the prefix.
        Handle picture = PictHandle(whole.substr(0, n));
        // The image must be present up to byte 354 (314 + 40) before its sizes are changed; at 353
        // the picture is left alone and the call returns false.
        EXPECT_EQ(ClampPictComponentSize(picture), n >= kDirectBitsAt + 40) << "length " << n;
        gMemoryMgr->DisposeHandle(picture);
    }
}

} // namespace
