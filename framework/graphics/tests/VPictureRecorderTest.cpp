// The picture recorder: its frame in hundredths of a millimetre, the
// metafile it makes of what was drawn, and the ways of ending a recording.
#include "framework/graphics/VPictureRecorder.h"

#include "framework/graphics/VEmfData.h"
#include "framework/graphics/VPicture.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/native/tests/NativeDCTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// These tests record drawing into a metafile and read the result back as bytes. A recorder starts
// recording in its constructor when its area is not empty, and the first call that ends the
// recording takes the metafile; later ones get null. The frame depends on the display metrics,
// which are shared by the whole process, so the fixture resets them after each test, even one that
// stopped at a failed assertion.
class VPictureRecorderTest : public ::testing::Test {
protected:
    void TearDown() override { NativeSetDisplayMetrics(nullptr); }
};

// Asks twice: with no buffer for the size, then with a buffer of that size for the bytes. The
// metafile stays the caller's to delete.
std::vector<uint8_t> BytesOf(NativeMetafileRef metafile)
{
    std::vector<uint8_t> bytes(NativeMetafileGetBytes(metafile, nullptr, 0));
    NativeMetafileGetBytes(metafile, bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

// Puts four bytes together with the lowest first, so 51 00 00 00 in hex gives 81. Bytes past the
// end count as 0, so a metafile that is too short fails a comparison instead of being read beyond
// its end.
uint32_t LongAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (at + size_t(i) < bytes.size() ? bytes[at + size_t(i)] : 0);
    return value;
}

} // namespace

TEST_F(VPictureRecorderTest, FrameUsesIntegerDivisionOfTheScreenMetrics)
{
    // The headless screen: 1920 x 1080 pixels, 508 x 286 mm.
    VPictureRecorder recorder(nullptr, 10, 20, 100, 50, false);
    const NativeMetafileRect frame = recorder.GetFrame();
    EXPECT_EQ(frame.left, 264);     // 100 * 508 * 10 / 1920 = 264.58
    EXPECT_EQ(frame.top, 529);      // 100 * 286 * 20 / 1080 = 529.6
    EXPECT_EQ(frame.right, 2910);   // 110 * 100 * 508 / 1920 = 2910.4
    EXPECT_EQ(frame.bottom, 1853);  // 70 * 100 * 286 / 1080 = 1853.7
    // 96 pixels on 25 mm each way: the left edge is 10 * 100 * 25 / 96 and the bottom is (20 + 50)
    // * 100 * 25 / 96, both cut to whole numbers.
    NativeDisplayMetrics metrics = {96, 96, 25, 25, 96, 96};
    ASSERT_TRUE(NativeSetDisplayMetrics(&metrics));
    VPictureRecorder small(nullptr, 10, 20, 100, 50, true);
    EXPECT_EQ(small.GetFrame().left, 260);      // 25000 / 96 = 260.4
    EXPECT_EQ(small.GetFrame().bottom, 1822);   // 175000 / 96 = 1822.9
}

TEST_F(VPictureRecorderTest, RecordsWhatIsDrawnAtTheAreasPlace)
{
    VPictureRecorder recorder(nullptr, 10, 20, 4, 3, false);
    ASSERT_TRUE(recorder.IsRecording());
    EXPECT_TRUE(recorder.IsRecordingPicture());
    recorder.SetFillColor(0x0000FF);
    recorder.FillRectXYWH(10, 20, 1, 1);        // the area's top-left pixel
    // If the area's origin were ignored, this 5 x 5 square would cover the whole 4 x 3 area and
    // the white pixels checked below would be red.
    recorder.FillRectXYWH(0, 0, 5, 5);          // outside the area
    NativeMetafileRef metafile = recorder.EndRecording();
    ASSERT_NE(metafile, nullptr);
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(recorder.EndRecording(), nullptr) << "a second end has nothing";
    NativeMetafileRect bounds = {};
    ASSERT_TRUE(NativeMetafileGetBounds(metafile, &bounds));
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 20);
    // The bounds include their last pixel: 10 + 4 - 1 = 13 and 20 + 3 - 1 = 22.
    EXPECT_EQ(bounds.right, 13);
    EXPECT_EQ(bounds.bottom, 22);
    const std::vector<uint8_t> bytes = BytesOf(metafile);
    NativeMetafileDelete(metafile);
    // Header 108 bytes, then the stretched-bits record with 80 + 40 bytes
    // before its bottom-up rows: the top row is the last.
    ASSERT_EQ(LongAt(bytes, 108), 81u);
    const size_t bits = 108 + 120;
    // Two rows of 4 pixels with 4 bytes each lie before the top row, so it starts 32 bytes into
    // the bits.
    const size_t topRow = bits + 2 * 4 * 4;
    EXPECT_EQ(LongAt(bytes, topRow), 0x00FF0000u) << "red, as blue-green-red bytes";
    EXPECT_EQ(LongAt(bytes, topRow + 4), 0x00FFFFFFu) << "undrawn stays white";
    EXPECT_EQ(LongAt(bytes, bits), 0x00FFFFFFu);
}

TEST_F(VPictureRecorderTest, PictureAndDataTakeTheRecording)
{
    VPictureRecorder recorder(nullptr, 0, 0, 8, 8, false);
    std::unique_ptr<VPicture> picture(recorder.MakePicture());
    ASSERT_NE(picture, nullptr);
    // MakePicture has ended the recording and taken it, so nothing is left for the other ways of
    // ending.
    EXPECT_EQ(recorder.MakeEmfData(), nullptr);
    EXPECT_EQ(recorder.MakePicture(), nullptr);
}

TEST_F(VPictureRecorderTest, NothingRecordedGivesNull)
{
    // A width of 0 is enough to prevent a recording, whatever the height.
    VPictureRecorder empty(nullptr, 0, 0, 0, 5, false);
    EXPECT_FALSE(empty.IsRecording());
    EXPECT_EQ(empty.GetDC(), nullptr);
    EXPECT_EQ(empty.MakeEmfData(), nullptr);

    NativeBitmapRef bitmap = NativeBitmapCreate(4, 4);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    {
        // A recorder over a given DC draws there and has no metafile of its own to hand out. The
        // inner block ends it before the DC is deleted.
        VPictureRecorder onDC(dc);
        EXPECT_FALSE(onDC.IsRecording());
        EXPECT_TRUE(onDC.IsRecordingPicture());
        EXPECT_EQ(onDC.GetDC(), dc);
        EXPECT_EQ(onDC.EndRecording(), nullptr);
    }
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
}

TEST_F(VPictureRecorderTest, DestructionWithoutEndingFreesTheRecording)
{
    // Each round drops its recorder with the recording still running, so the destructor has to end
    // it, and the next round must be able to start another.
    for (int i = 0; i < 20; ++i) {
        VPictureRecorder recorder(nullptr, i, i, 16, 16, false);
        ASSERT_TRUE(recorder.IsRecording()) << "recorder " << i;
    }
}
