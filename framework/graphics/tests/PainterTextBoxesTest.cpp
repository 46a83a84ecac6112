// The painter's text in boxes, compared with the golden image
// tests/data/text-boxes.png: one word in a box for each of the nine
// horizontal and vertical alignments, a line too long for its box cut with
// an ellipsis at each horizontal alignment, and a sentence wrapped at its
// spaces at each alignment. Each box is drawn filled and framed first, so
// the image shows where the text stands in it. The text is Arial (Liberation
// Sans through fontconfig), 12 points, on an offscreen painter.
#include "framework/graphics/VOffscreenPainter.h"

#include "PngTestSupport.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text is drawn with the installed fonts' anti-aliasing, which may move the
// edges of letters between font versions: a pixel differs when a channel
// moves by more than 48, and the drawing is
// the same on every run, so none may.
constexpr ImageTolerance kTextTolerance = kDrawingTolerance;

constexpr int32_t kWidth = 330;
constexpr int32_t kHeight = 262;
constexpr int32_t kBoxWidth = 100;
constexpr int32_t kColumnStep = 106;
constexpr int32_t kLeft = 10;

VStr<255> Text(const char* text)
{
    VStr<255> out;
    out.FromAnsiCString(text);
    return out;
}

class PainterTextBoxesTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (gSystem == nullptr) {
            fOwnSystem = true;
            gSystem = new VSystem("C");
        }
    }

    void TearDown() override
    {
        if (fOwnSystem) {
            delete gSystem;
            gSystem = nullptr;
        }
    }

    // The box filled pale and framed one pixel outside, then the text in it.
    static void Box(VPainter& painter, const char* text, int16_t horizontal, int16_t vertical, int32_t x, int32_t y,
        int32_t width, int32_t height, bool truncate)
    {
        painter.SetFillRGB(0xFF, 0xF6, 0xD5);
        painter.FillRectXYWH(x, y, width, height);
        painter.SetLineRGB(0x60, 0x60, 0x60);
        painter.FrameRectXYWH(x - 1, y - 1, width + 2, height + 2);
        painter.SetTextRGB(0x10, 0x20, 0x80);
        painter.DrawTextInBox(Text(text), horizontal, vertical, x, y, width, height, truncate);
    }

    bool fOwnSystem = false;
};

TEST_F(PainterTextBoxesTest, AlignedCutAndWrappedTextMatchesTheGoldenImage)
{
    VOffscreenPainter painter(kWidth, kHeight, 32);
    ASSERT_TRUE(painter.HasBitmap());
    painter.SetFillRGB(0xFF, 0xFF, 0xFF);
    painter.FillRectXYWH(0, 0, kWidth, kHeight);
    painter.SetFontName(Text("Arial"));
    painter.SetFontSize(12, false);
    painter.SetTextMode(kTextTransparent);

    // Horizontal 0 left, 1 centre, 2 right; vertical 0 top, 1 centre, 2 bottom;
    // labels short enough to fit, so that the alignment alone moves them.
    static const char* const kAlignmentWords[3][3] = {
        {"Left top", "Centre top", "Right top"},
        {"Left mid", "Centre mid", "Right mid"},
        {"Left low", "Centre low", "Right low"},
    };
    for (int16_t vertical = 0; vertical < 3; ++vertical) {
        for (int16_t horizontal = 0; horizontal < 3; ++horizontal) {
            Box(painter, kAlignmentWords[vertical][horizontal], horizontal, vertical, kLeft + horizontal * kColumnStep,
                10 + vertical * 40, kBoxWidth, 34, true);
        }
    }
    for (int16_t horizontal = 0; horizontal < 3; ++horizontal) {
        Box(painter, "A line far too long for its box", horizontal, 1, kLeft + horizontal * kColumnStep, 134,
            kBoxWidth, 20, true);
    }
    for (int16_t align = 0; align < 3; ++align) {
        Box(painter, "Words wrap at the spaces to fit the box.", align, align, kLeft + align * kColumnStep, 164,
            kBoxWidth, 88, false);
    }

    const std::string name = "text-boxes";
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, name);
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, kTextTolerance.channelDelta);
    if (!comparison.Within(kTextTolerance)) {
        const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, name);
        ADD_FAILURE() << comparison.differing << " of " << comparison.total
                      << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
    }
}

} // namespace
