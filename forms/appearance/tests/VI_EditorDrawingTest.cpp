// The form editor's controls drawn through each look: a tab control with
// the tabs of its string list and one with its text alone, a bevel button,
// a drop-down list and a button grid, enabled and not pressed, compared
// with the golden image tests/data/editor-controls.png (one row a look).
// Without a look nothing is drawn.
#include "forms/appearance/VI_EditorDrawing.h"

#include "forms/appearance/tests/LookTestSupport.h"

#include "PngTestSupport.h"

#include <string>

namespace editordrawing {

class EditorDrawingTest : public LookTest {};

TEST_F(EditorDrawingTest, TheEditorsControlsOfEachLookMatchTheGoldenImage)
{
    const int32_t looks[] = {1, 2, 3, 4};
    constexpr int32_t kRow = 64;
    auto painter = NewPainter(420, kRow * 4);
    painter->SetBackColor(0xFFFFFF);
    painter->EraseRectXYWH(0, 0, 420, kRow * 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(looks[i]);
        VI_Handler* look = LookManager()->GetHandler(looks[i]);
        ASSERT_NE(look, nullptr);
        const int32_t top = i * kRow;
        VI_EditorObject tabs;
        tabs.bounds = At(4, top + 4, 130, 56);
        tabs.kind = kKindTabControl;
        tabs.labels = {"One", "Two", "Three"};
        EXPECT_TRUE(DrawEditorTabControl(*painter, tabs, look));
        VI_EditorObject single;
        single.bounds = At(140, top + 4, 70, 56);
        single.kind = kKindTabControl;
        single.text = "Only";
        EXPECT_TRUE(DrawEditorTabControl(*painter, single, look));
        VI_EditorObject bevel;
        bevel.bounds = At(216, top + 4, 90, 24);
        bevel.kind = kKindBevelButton;
        bevel.text = "Bevel;;;0;1;0;2;4;4;0;0";
        EXPECT_TRUE(DrawEditorBevelButton(*painter, bevel, look));
        VI_EditorObject popup;
        popup.bounds = At(216, top + 34, 90, 20);
        popup.kind = kKindDropDownList;
        popup.text = "Lyon";
        EXPECT_TRUE(DrawEditorPopup(*painter, popup, look));
        VI_EditorObject grid;
        grid.bounds = At(312, top + 4, 100, 50);
        grid.kind = kKindButtonGrid;
        grid.format = "3;2";
        EXPECT_TRUE(DrawEditorButtonGrid(*painter, grid, look));
    }
    // A pixel differs when a channel moves by more than 48 (anti-aliased
    // titles); the drawing is the same on every run, so none may.
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/editor-controls.png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written = WriteMismatch(painter->GetBitmap(), expected, kTolerance.channelDelta,
            KQ_TEST_OUTPUT_DIR, "editor-controls");
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(painter->GetBitmap(), expected, kTolerance.channelDelta);
    EXPECT_TRUE(comparison.Within(kTolerance))
        << comparison.differing << " of " << comparison.total << " pixels differ; see "
        << WriteMismatch(painter->GetBitmap(), expected, kTolerance.channelDelta, KQ_TEST_OUTPUT_DIR,
               "editor-controls");
}

TEST(EditorDrawing, WithoutALookNothingIsDrawn)
{
    VOffscreenPainter painter(16, 16, 32);
    VI_EditorObject tabs;
    tabs.labels = {"A"};
    EXPECT_FALSE(DrawEditorTabControl(painter, tabs, nullptr));
    EXPECT_FALSE(DrawEditorButtonGrid(painter, tabs, nullptr));
}

} // namespace editordrawing
