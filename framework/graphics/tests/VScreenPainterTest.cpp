// The window painter's buffering: drawing goes to a bitmap of the frame's
// size until a flush copies it (all, a rectangle or a region) to the
// frame's place in the window; keep leaves the buffering as it was, abort
// and reset discard it.
#include "framework/graphics/VScreenPainter.h"

#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/VRegion.h"
#include "framework/graphics/VShape.h"
#include "platform/native/tests/NativeDCTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Frames are only addresses here: the hooks answer for the test frame.
alignas(16) char gFrameStorage[16];
VFrame* TestFrame()
{
    return reinterpret_cast<VFrame*>(gFrameStorage);
}

// A frame's place in the window, in pixels, and how far its content is scrolled. Both hooks below
// answer from it.
struct FramePlace {
    int32_t x, y, width, height, scrollX, scrollY;
};
// Columns 4 to 9 and rows 3 to 7 of the window, 30 pixels, wholly inside the 16 by 12 area that
// CountBlack scans.
FramePlace gPlace = {4, 3, 6, 5, 0, 0};

// The test frame's place and scroll offsets, from gPlace.
struct PlacedFrame final : NullGraphicsWindowLayer {
    bool FrameWindowBounds(const VFrame& frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height) override
    {
        // Any other address is refused with the outputs untouched, and BeginOffscreen then starts
        // no buffer.
        if (&frame != TestFrame())
            return false;
        *x = gPlace.x;
        *y = gPlace.y;
        *width = gPlace.width;
        *height = gPlace.height;
        return true;
    }
    // Unlike the bounds, the offsets are given for whatever frame is asked about.
    bool ScrollOffsets(const VFrame&, int32_t* x, int32_t* y) override
    {
        *x = gPlace.scrollX;
        *y = gPlace.scrollY;
        return true;
    }
};
PlacedFrame gPlacedFrame;

class VScreenPainterTest : public nativedctest::BitmapDCTest {
protected:
    void SetUp() override
    {
        BitmapDCTest::SetUp();
        // A fatal failure in the base set-up only leaves that function, so it has to be tested
        // here before fDC is used.
        if (HasFatalFailure())
            return;
        // gPlace is shared by the tests and some change its scroll or width, so each test starts
        // from the same values.
        gPlace = {4, 3, 6, 5, 0, 0};
        SetGraphicsWindowLayer(gPlacedFrame);
        // White is the background, so every black pixel found later was put there by the painter.
        Clear(0xFFFFFF);
        fPainter = std::make_unique<VScreenPainter>(fDC);
        fPainter->SetFillColor(0x000000);
    }

    void TearDown() override
    {
        // The painter goes first because it may still be buffering, and it should end that while
        // the hooks and the device context are in place.
        fPainter.reset();
        ResetGraphicsWindowLayer();
        BitmapDCTest::TearDown();
    }

    // Fills the whole frame (window coordinates) black.
    void FillFrame() { fPainter->FillRectXYWH(gPlace.x, gPlace.y, gPlace.width, gPlace.height); }

    // Looks at the window's bitmap only, so drawing that is still in the buffer does not count.
    int32_t CountBlack() const
    {
        int32_t count = 0;
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
                count += At(x, y) == 0x000000 ? 1 : 0;
        return count;
    }

    std::unique_ptr<VScreenPainter> fPainter;
};

} // namespace

TEST_F(VScreenPainterTest, BeginOffscreenDrawsIntoABufferUntilFlushed)
{
    fPainter->BeginOffscreen(TestFrame());
    ASSERT_TRUE(fPainter->IsBuffering());
    // While buffering, GetDC answers the memory context, but the base one is still the window's.
    EXPECT_EQ(fPainter->GetBaseDC(), fDC);
    int32_t bx = -1;
    int32_t by = -1;
    // The offset is the frame's place in the window: drawing at window (4, 3) lands at (0, 0) of
    // the bitmap.
    fPainter->GetBufferOffset(&bx, &by);
    EXPECT_EQ(bx, 4);
    EXPECT_EQ(by, 3);
    // The painter's window origin stays where it was.
    int32_t wx = -1;
    int32_t wy = -1;
    fPainter->GetWindowOrigin(&wx, &wy);
    EXPECT_EQ(wx, 0);
    EXPECT_EQ(wy, 0);
    FillFrame();
    EXPECT_EQ(CountBlack(), 0) << "nothing reaches the window before the flush";
    fPainter->FlushOffscreenAll(false);
    EXPECT_FALSE(fPainter->IsBuffering());
    EXPECT_EQ(fPainter->GetDC(), fDC);
    EXPECT_EQ(fPainter->GetOriginX(), 0);
    EXPECT_EQ(fPainter->GetOriginY(), 0);
    // 6 x 5 pixels, the whole frame.
    EXPECT_EQ(CountBlack(), 30);
    EXPECT_EQ(At(4, 3), 0x000000u);
    // The frame's last pixel is (4 + 6 - 1, 3 + 5 - 1) = (9, 7), and (10, 7) is the first one to
    // its right.
    EXPECT_EQ(At(9, 7), 0x000000u);
    EXPECT_EQ(At(10, 7), 0xFFFFFFu);
    fPainter->GetBufferOffset(&bx, &by);
    EXPECT_EQ(bx, 0);
    EXPECT_EQ(by, 0);
}

TEST_F(VScreenPainterTest, FlushWithKeepStaysBufferingWithTheSameRecord)
{
    fPainter->BeginOffscreen(TestFrame());
    // Kept to show below that a flush with keep goes on with the same memory context and does not
    // make a new one.
    NativeDCRef memoryDC = fPainter->GetDC();
    FillFrame();
    fPainter->FlushOffscreenAll(true);
    EXPECT_EQ(CountBlack(), 30);
    EXPECT_TRUE(fPainter->IsBuffering());
    EXPECT_EQ(fPainter->GetDC(), memoryDC);
    // The begin leaves one entry on the clip stack. It stays through a flush with keep, and the
    // final flush takes it off.
    EXPECT_EQ(fPainter->GetClipStackDepth(), 1);
    int32_t bx = -1;
    int32_t by = -1;
    fPainter->GetBufferOffset(&bx, &by);
    EXPECT_EQ(bx, 4);
    EXPECT_EQ(by, 3);
    fPainter->FlushOffscreenAll(false);
    EXPECT_FALSE(fPainter->IsBuffering());
    EXPECT_EQ(fPainter->GetClipStackDepth(), 0);
}

TEST_F(VScreenPainterTest, FlushRectCopiesOnlyThatPart)
{
    fPainter->BeginOffscreen(TestFrame());
    FillFrame();
    VShape rect;
    // Frame (1, 1) is window (5, 4), so the four copied pixels end at (6, 5). Window (4, 3) is
    // black in the buffer but stays white.
    rect.SetBounds(1, 1, 2, 2);     // frame coordinates
    fPainter->FlushOffscreenRect(&rect, false);
    EXPECT_EQ(CountBlack(), 4);
    EXPECT_EQ(At(5, 4), 0x000000u);
    EXPECT_EQ(At(6, 5), 0x000000u);
    EXPECT_EQ(At(4, 3), 0xFFFFFFu);
}

TEST_F(VScreenPainterTest, FlushRegionCopiesOnlyTheRegionLessTheScroll)
{
    // Set before the begin, so it holds for both the begin and the flush.
    gPlace.scrollX = 1;
    fPainter->BeginOffscreen(TestFrame());
    FillFrame();
    VRegion region;
    // Columns 2 and 3 of row 0 in scrolled coordinates. Less the scroll of 1 they are frame
    // columns 1 and 2, and with the frame's place added, window pixels (5, 3) and (6, 3).
    region.SetRegionHandle(NativeRegionCreateRect(2, 0, 4, 1), true);
    fPainter->FlushOffscreen(&region, false);
    EXPECT_EQ(CountBlack(), 2);
    EXPECT_EQ(At(5, 3), 0x000000u);
    EXPECT_EQ(At(6, 3), 0x000000u);
}

TEST_F(VScreenPainterTest, AbortDiscardsTheBuffer)
{
    fPainter->BeginOffscreen(TestFrame());
    FillFrame();
    fPainter->AbortOffscreen();
    EXPECT_FALSE(fPainter->IsBuffering());
    EXPECT_EQ(fPainter->GetDC(), fDC);
    EXPECT_EQ(fPainter->GetOriginX(), 0);
    EXPECT_EQ(fPainter->GetClipStackDepth(), 0);
    EXPECT_EQ(CountBlack(), 0);
    // Drawing then goes to the window again.
    fPainter->FillRectXYWH(0, 0, 2, 2);
    // This corner lies outside the frame's place, so a leftover clip or offset would change the
    // count.
    EXPECT_EQ(CountBlack(), 4);
}

TEST_F(VScreenPainterTest, ResetAndDestructionEndBuffering)
{
    fPainter->BeginOffscreen(TestFrame());
    fPainter->Reset();
    EXPECT_FALSE(fPainter->IsBuffering());
    fPainter->BeginOffscreen(TestFrame());
    EXPECT_TRUE(fPainter->IsBuffering());
    // Destroys the painter in the middle of buffering. TearDown then resets an empty pointer,
    // which does nothing.
    fPainter.reset();   // must not leak or crash
}

TEST_F(VScreenPainterTest, UnknownFramesAndRepeatedBeginsChangeNothing)
{
    // A valid address that is not the test frame's, so FrameWindowBounds answers false.
    alignas(16) char other[16];
    fPainter->BeginOffscreen(reinterpret_cast<VFrame*>(other));
    EXPECT_FALSE(fPainter->IsBuffering());
    fPainter->BeginOffscreen(nullptr);
    EXPECT_FALSE(fPainter->IsBuffering());
    fPainter->FlushOffscreenAll(false);     // not buffering: nothing
    fPainter->AbortOffscreen();
    gPlace.width = 0;                       // no bitmap can be made
    fPainter->BeginOffscreen(TestFrame());
    EXPECT_FALSE(fPainter->IsBuffering());
    gPlace.width = 6;
    fPainter->BeginOffscreen(TestFrame());
    NativeDCRef memoryDC = fPainter->GetDC();
    // A begin while already buffering keeps the first buffer and adds no second clip entry, so one
    // flush or abort is enough to end it.
    fPainter->BeginOffscreen(TestFrame());
    EXPECT_EQ(fPainter->GetDC(), memoryDC);
    EXPECT_EQ(fPainter->GetClipStackDepth(), 1);
}

TEST_F(VScreenPainterTest, TextSurvivesTheSwitchesBetweenDeviceContexts)
{
    // Text is drawn in each state in turn: into a buffer, after a flush with keep, in the window,
    // into a second buffer, and after an abort. Only the final state is checked, not the pixels.
    fPainter->SetFontSize(9, true);
    fPainter->BeginOffscreen(TestFrame());
    fPainter->MovePenTo(5, 8, true);
    fPainter->DrawChars("ab", 2, 1, 1.0);
    fPainter->FlushOffscreenAll(true);
    fPainter->DrawChars("c", 1, 1, 1.0);
    fPainter->FlushOffscreenAll(false);
    fPainter->MovePenTo(0, 10, true);
    fPainter->DrawChars("d", 1, 1, 1.0);
    fPainter->BeginOffscreen(TestFrame());
    fPainter->DrawChars("e", 1, 1, 1.0);
    fPainter->AbortOffscreen();
    fPainter->DrawChars("f", 1, 1, 1.0);
    EXPECT_FALSE(fPainter->IsBuffering());
}
