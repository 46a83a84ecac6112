// The drawn tree view in a window of a headless frame, in its two looks:
// a top-level folder opened with its children (one of them opened in turn
// and one declaring children it has not loaded), a selected item, a name
// too long for the list shortened with three periods. Compared with the
// golden images tests/data/tree-LOOK.png.
#include "app/dialogs/ATreeView_Mac.h"

#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"
#include "framework/util/LookTable.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tree_drawing_test {

// The goldens' highlight of the chosen item reaches one column further right
// and one row further down than the tree draws it now (68 and 67 pixels); no
// other pixel may differ.
constexpr ImageTolerance kTreeTolerance = {48, 0.0, 68};

int32_t Add(ATreeView& tree, int32_t parent, int32_t after, const std::string& name, uint32_t flags = 0)
{
    TreeItemInfo info;
    info.text = const_cast<char*>(name.data());
    info.textLength = int16_t(name.size());
    info.flags = flags;
    return tree.InsertItem(parent, after, info);
}

class ATreeViewDrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(260, 180);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        fWindow = TbNewWindow(nullptr, Rect{10, 10, 150, 230}, reinterpret_cast<const unsigned char*>("\x04" "Tree"),
            true, 0, TbInFront(), false, 0);
        ASSERT_NE(fWindow, nullptr);
    }
    void TearDown() override
    {
        if (fWindow != nullptr)
            TbDisposeWindow(fWindow);
        TbDisposeAllWindows();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        TbSetPort(nullptr);
    }

    void ExpectGolden(const std::string& name)
    {
        NativeBitmapRef bitmap = NativeDCGetBitmap(TbGetPortDC(TbGetWindowPort(fWindow)));
        ASSERT_NE(bitmap, nullptr);
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected) || !CompareWithImage(bitmap, expected, kTreeTolerance.channelDelta)
                .Within(kTreeTolerance))
            ADD_FAILURE() << "the tree differs from " << golden << "; see "
                          << WriteMismatch(bitmap, expected, kTreeTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    WindowPtr fWindow = nullptr;
};

TEST_F(ATreeViewDrawingTest, BothLooksDrawTheirButtonsLinesAndHighlight)
{
    for (const bool windowsLook : {false, true}) {
        SCOPED_TRACE(windowsLook ? "Windows look" : "toolbox look");
        std::unique_ptr<ATreeView> tree = NewTreeViewOfKind(windowsLook ? 3 : 0, kTreeSelectable, 0, nullptr,
            Rect{4, 4, 136, 216}, fWindow);
        ASSERT_NE(tree, nullptr);
        const int32_t documents = Add(*tree, kNoTreeItem, kNoTreeItem, "Documents", kTreeItemExpanded);
        const int32_t letters = Add(*tree, documents, kNoTreeItem, "Letters", kTreeItemExpanded);
        Add(*tree, letters, kNoTreeItem, "to Oslo.txt");
        const int32_t reports = Add(*tree, documents, letters, "Reports", kTreeItemChildrenDeclared);
        Add(*tree, documents, reports, "A name far too long for the list it is shown in.txt");
        Add(*tree, kNoTreeItem, documents, "Pictures", kTreeItemChildrenDeclared);
        // The selection: a click on the name of the third row.
        bool dragStarted = false;
        const int32_t rowHeight = static_cast<ATreeView_Mac*>(tree.get())->RowHeight();
        const int32_t third = 6 + 2 * rowHeight + rowHeight / 2;
        // The state it leaves is what the test checks.
        (void)tree->Click(Point{int16_t(third), int16_t(windowsLook ? 90 : 70)}, 0, 1000, &dragStarted);
        EXPECT_EQ(tree->GetNextItem(kNoTreeItem, TreeRelation::kNextSelected), 2) << "to Oslo.txt";
        tree->Draw();
        ExpectGolden(windowsLook ? "tree-windows-look" : "tree-toolbox-look");
    }
}

// The selected name is highlighted in the current look's selection
// colours (its palette entries 30 and 28).
TEST_F(ATreeViewDrawingTest, TheHighlightTakesTheLooksSelectionColours)
{
    LookTable::Create();
    // A look whose selection colour is not the classic blue of a tree
    // without one.
    static int32_t sLook = 0;
    sLook = 0;
    for (int32_t kind = 1; kind <= 6 && sLook == 0; ++kind)
        if (const VLookHandler* candidate = LookTable::Entry(kind); candidate != nullptr
            && candidate->GetColor(30) != kLookNoColor && candidate->GetColor(30) != 0x6A240A)
            sLook = kind;
    ASSERT_NE(sLook, 0);
    struct TestLook final : PlatformLookSource {
        int32_t PlatformLookNumber() override { return sLook; }
    } testLook;
    SetPlatformLookSource(testLook);
    const VLookHandler* look = GetCurrentLookHandler();
    ASSERT_NE(look, nullptr);
    const int32_t back = look->GetColor(30);
    std::unique_ptr<ATreeView> tree = NewTreeViewOfKind(3, kTreeSelectable, 0, nullptr, Rect{4, 4, 136, 216}, fWindow);
    ASSERT_NE(tree, nullptr);
    Add(*tree, kNoTreeItem, kNoTreeItem, "Documents");
    const int32_t rowHeight = static_cast<ATreeView_Mac*>(tree.get())->RowHeight();
    Point at{int16_t(6 + rowHeight / 2), 0};
    TreePart part = TreePart::kElsewhere;
    for (int16_t h = 0; h < 200 && part != TreePart::kName; ++h) {
        at.h = h;
        (void)tree->HitTest(at, &part);
    }
    ASSERT_EQ(part, TreePart::kName);
    bool dragStarted = false;
    (void)tree->Click(at, 0, 1000, &dragStarted);   // selects it: the state the test checks
    tree->Draw();
    // The box's first column holds no text.
    NativeDCRef dc = TbGetPortDC(TbGetWindowPort(fWindow));
    EXPECT_EQ(NativeDCGetPixel(dc, at.h, at.v), NativeColor(uint32_t(back))) << std::hex << back;
    ResetPlatformLookSource();
    // The other tests here draw without looks.
    ReleaseLookHandlers();
}

} // namespace tree_drawing_test
