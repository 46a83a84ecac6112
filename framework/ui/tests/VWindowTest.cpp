// Framework windows over toolbox windows on the headless frame: creation
// hidden and off screen with the parts of each kind, moving, sizing and
// showing, activation through the shell's messages, updates limited to the
// invalid region, closing and disposing, the registry of wrappers, zoom,
// tracking, the focus guard and the painter handed out once at a time.
#include "framework/ui/VWindow.h"

#include "FrameTestSupport.h"
#include "framework/ui/FrameMessages.h"
#include "framework/ui/VFocusMgr.h"
#include "framework/ui/WindowHostServices.h"
#include "framework/ui/WindowLayerHooks.h"

#include "framework/graphics/VPoint.h"
#include "framework/graphics/VRect.h"

#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/core/VTask_Root.h"
#include "framework/core/VWindowLayerServices.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace VWindowTest_local {

namespace {

using frametest::Bounds;
using frametest::Log;
using frametest::ProbeFrame;
using frametest::ProbeView;

// These values keep red in the low byte, while WindowPixel gives it in the high one. A frame
// painted with kRed therefore reads back as 0xFF0000, and one painted with kBlue as 0x0000FF.
constexpr uint32_t kRed = 0x0000FF;     // Windows colour values
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

// Writes a rectangle as text, such as "40,50 120x80", so that one comparison covers all four
// values and a failure shows them together.
std::string Box(const VRect& r)
{
    return std::to_string(r.X()) + "," + std::to_string(r.Y()) + " " + std::to_string(r.Width()) + "x"
        + std::to_string(r.Height());
}

class VWindowTest : public ::testing::Test {
protected:
    // The input state, event queue and menu bar are shared by the whole program, so they are reset
    // before anything is opened. The frame must be installed before the tests create windows on
    // it.
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(320, 240);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        RegisterWindowLayerHooks();
    }
    // Takes things down from the top: the hooks, then any toolbox windows a test left behind, and
    // only then the frame they were shown on. The port is cleared last so that it cannot refer to
    // a window that is gone.
    void TearDown() override
    {
        UnregisterWindowLayerHooks();
        TbDisposeAllWindows();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        TbSetPort(nullptr);
    }

    // Makes a window without an owner. The cast gives the null pointer its type, since a second
    // constructor takes a toolbox window in place of the kind. The close box is always asked for.
    static std::unique_ptr<VWindow> NewDocument(bool grow = true, bool zoom = true)
    {
        return std::make_unique<VWindow>(static_cast<VFrame*>(nullptr), kWindowKindDocument, grow, zoom, true);
    }

    // Places and shows the window as its creator does.
    static void Open(VWindow& window, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        // The place and size are set while the window is still hidden, so it first appears where
        // it belongs and no repaint is asked for on the way.
        window.MoveTo(x, y, kInvalidateNone);
        window.Resize(width, height, kInvalidateNone);
        window.SetVisible(true);
    }

    // Reads from the bitmap behind the window's port, so the coordinates are those of the window
    // and not of the screen. The mask drops the top byte, which is no part of the colour.
    static uint32_t WindowPixel(VWindow& window, int32_t x, int32_t y)
    {
        auto* record = static_cast<WindowPtr>(window.GetWindowRecord());
        NativeDCRef dc = TbGetPortDC(TbGetWindowPort(record));
        return NativeBitmapGetPixel(NativeDCGetBitmap(dc), x, y) & 0xFFFFFF;
    }

    // The update region is copied into a region of the helper's own, which it must dispose of
    // again. Asking leaves the window's pending update as it was.
    static bool UpdateRegionEmpty(VWindow& window)
    {
        RgnHandle region = TbNewRegion();
        TbGetWindowUpdateRegion(static_cast<WindowPtr>(window.GetWindowRecord()), region);
        const bool empty = TbIsEmptyRegion(region);
        TbDisposeRegion(region);
        return empty;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    Log fLog;
};

TEST_F(VWindowTest, ANewWindowStartsHiddenOffScreenAndIsRegistered)
{
    void* native = nullptr;
    WindowPtr record = nullptr;
    {
        // The window lives only in this inner block, so that the checks after it can see what its
        // destructor did to the toolbox window and the registry.
        auto window = NewDocument();
        record = static_cast<WindowPtr>(window->GetWindowRecord());
        ASSERT_NE(record, nullptr);
        native = window->GetNativeWindow();
        EXPECT_EQ(native, TbGetNativeWindow(record));
        EXPECT_FALSE(TbIsWindowVisible(record));
        EXPECT_FALSE(window->IsVisible());
        EXPECT_FALSE(window->IsAdopted());
        const Rect content = TbGetWindowContentRect(record);
        EXPECT_EQ(content.left, -500);
        EXPECT_EQ(content.top, -500);
        EXPECT_EQ(Box(window->Frame()), Box(VRect(-500, -500, 100, 100)));
        // Both values start at -1 so that an origin of 0, 0 can only come from the call.
        int32_t origin[2] = {-1, -1};
        window->GetWindowOrigin(&origin[0], &origin[1]);
        EXPECT_EQ(origin[0], 0);
        EXPECT_EQ(origin[1], 0);
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        window->GetBorders(&left, &top, &right, &bottom);
        EXPECT_EQ(left, kTbThickBorder);
        EXPECT_EQ(top, kTbThickBorder + kTbTitleBarHeight);
        EXPECT_EQ(right, kTbThickBorder);
        EXPECT_EQ(bottom, kTbThickBorder);
        // The toolbox window carries the address of its wrapper, which ties the two together. The
        // registry checked next finds the wrapper from the native window instead.
        EXPECT_EQ(TbGetWindowRefCon(record), reinterpret_cast<intptr_t>(window.get()));
        EXPECT_EQ(VWindow::FindByNativeWindow(native), window.get());
        EXPECT_EQ(window->GetWindow(), window.get());
        EXPECT_TRUE(window->IsWindow());
    }
    EXPECT_FALSE(TbIsWindow(record)) << "the created toolbox window is disposed of with the window";
    EXPECT_EQ(VWindow::FindByNativeWindow(native), nullptr);
    EXPECT_EQ(VWindow::FindByNativeWindow(nullptr), nullptr);
}

TEST_F(VWindowTest, EachKindTakesItsDefinitionAndParts)
{
    // Only the document kind honours all three wishes, and grow and zoom together choose among its
    // four definitions. A movable dialog takes the close box alone, while plain, dialog and pop-up
    // windows drop everything. The flags the window reports must match what it got and not what
    // was asked for.
    const struct {
        int32_t kind;
        bool grow, zoom, closeBox;
        int16_t definition;
        bool hasClose, resizable, hasZoom, hasTitle;
    } cases[] = {
        {kWindowKindDialog, true, true, true, kTbDialogBoxProc, false, false, false, false},
        {kWindowKindMovableDialog, true, true, true, kTbMovableDialogProc, true, false, false, true},
        {kWindowKindMovableDialog, false, false, false, kTbMovableDialogProc, false, false, false, true},
        {kWindowKindPlain, true, true, true, kTbPlainBoxProc, false, false, false, false},
        {kWindowKindAltDialog, false, false, true, kTbAltDialogBoxProc, false, false, false, false},
        {kWindowKindDocument, true, true, true, kTbZoomDocumentProc, true, true, true, true},
        {kWindowKindDocument, true, false, true, kTbDocumentProc, true, true, false, true},
        {kWindowKindDocument, false, true, false, kTbZoomNoGrowProc, false, false, true, true},
        {kWindowKindDocument, false, false, true, kTbNoGrowDocumentProc, true, false, false, true},
        {kWindowKindFloating, false, false, true, 720, true, false, false, true},
        {kWindowKindPopUp, true, true, true, kTbPlainBoxProc, false, false, false, false},
        {kWindowKindPopUpAlt, false, false, false, kTbPlainBoxProc, false, false, false, false},
    };
    for (const auto& c : cases) {
        // The window is destroyed at the end of each round, so the cases do not see each other's
        // windows.
        VWindow window(static_cast<VFrame*>(nullptr), c.kind, c.grow, c.zoom, c.closeBox);
        const std::string name = "kind " + std::to_string(c.kind) + " grow " + std::to_string(c.grow) + " zoom "
            + std::to_string(c.zoom);
        auto* record = static_cast<WindowPtr>(window.GetWindowRecord());
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(TbGetWindowDefinition(record), c.definition) << name;
        EXPECT_EQ(window.GetKind(), c.kind) << name;
        EXPECT_EQ(window.HasCloseBox(), c.hasClose) << name;
        EXPECT_EQ(window.IsResizable(), c.resizable) << name;
        EXPECT_EQ(window.HasZoomBox(), c.hasZoom) << name;
        EXPECT_EQ(window.HasTitleBar(), c.hasTitle) << name;
    }
}

TEST_F(VWindowTest, OpensMovesAndSizesTheToolboxWindowWithIt)
{
    // Goes through the life of one window step by step, so each step starts from the state the one
    // before it left.
    auto window = NewDocument();
    auto* record = static_cast<WindowPtr>(window->GetWindowRecord());
    Open(*window, 40, 50, 120, 80);
    EXPECT_TRUE(TbIsWindowVisible(record));
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(window->IsFocused()) << "showing gains the focus";
    Rect content = TbGetWindowContentRect(record);
    // The content spans 40 to 40 + 120 = 160 across and 50 to 50 + 80 = 130 down. The toolbox
    // window and the frame have to agree after every change.
    EXPECT_EQ(content.left, 40);
    EXPECT_EQ(content.top, 50);
    EXPECT_EQ(content.right, 160);
    EXPECT_EQ(content.bottom, 130);
    EXPECT_EQ(Box(window->Frame()), Box(VRect(40, 50, 120, 80)));

    window->MoveTo(60, 70, kInvalidateLater);
    window->Resize(90, 40, kInvalidateLater);
    content = TbGetWindowContentRect(record);
    EXPECT_EQ(content.left, 60);
    EXPECT_EQ(content.top, 70);
    EXPECT_EQ(content.right, 150);
    EXPECT_EQ(content.bottom, 110);
    EXPECT_EQ(Box(window->Frame()), Box(VRect(60, 70, 90, 40)));

    RgnHandle clip = TbNewRegion();
    GrafPtr port = TbGetWindowPort(record);
    // The clip is in the window's own coordinates, so its right and bottom edges equal the width
    // and height, 90 and 40, wherever the window stands.
    TbCopyRegion(port->clipRgn, clip);
    EXPECT_EQ(TbRegionBounds(clip).right, 90) << "the creation's clip follows the size";
    EXPECT_EQ(TbRegionBounds(clip).bottom, 40);
    TbSetPort(port);
    // Plays a caller that narrows the clip. The window may update only a clip it set itself,
    // otherwise the next resize would undo the caller's choice.
    TbClipRect(Rect{0, 0, 10, 10});
    window->Resize(100, 50, kInvalidateLater);
    TbCopyRegion(port->clipRgn, clip);
    EXPECT_EQ(TbRegionBounds(clip).right, 10) << "a clip of the caller's own is left alone";
    TbDisposeRegion(clip);

    window->SetVisible(false);
    EXPECT_FALSE(TbIsWindowVisible(record));
    EXPECT_FALSE(window->IsFocused()) << "hiding loses the focus";

    VStr<63> title;
    title.FromCString("Accounts", kSourceAnsi);
    window->SetText(title);
    unsigned char stored[256] = {0};
    TbGetWindowTitle(record, stored);
    // The toolbox keeps the title as a Pascal string, with the length in byte 0.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored + 1), stored[0]), "Accounts");
    EXPECT_EQ(window->CopyNativeTitle()->CompareText(title, 0), 0);
}

TEST_F(VWindowTest, OneChildFillsTheWindowButTwoAreLeftAlone)
{
    auto single = NewDocument();
    // Children are made with new and not deleted here because the window owns them and deletes
    // them itself.
    auto* only = new ProbeFrame(single.get(), Bounds(VRect(5, 5, 10, 10)), "only", &fLog);
    single->Resize(150, 90, kInvalidateNone);
    EXPECT_EQ(Box(only->Frame()), Box(VRect(0, 0, 150, 90)));

    // With a second child the window cannot tell which one should fill it, so both keep their
    // places. Other tests add a second frame just to hold the size of the first.
    auto pair = NewDocument();
    auto* first = new ProbeFrame(pair.get(), Bounds(VRect(5, 5, 10, 10)), "first", &fLog);
    auto* second = new ProbeFrame(pair.get(), Bounds(VRect(20, 5, 10, 10)), "second", &fLog);
    pair->Resize(150, 90, kInvalidateNone);
    EXPECT_EQ(pair->Frame().Width(), 150);
    EXPECT_EQ(Box(first->Frame()), Box(VRect(5, 5, 10, 10)));
    EXPECT_EQ(Box(second->Frame()), Box(VRect(20, 5, 10, 10)));
}

TEST_F(VWindowTest, TheShellsActivationMessagesMoveTheFocusAndActivateTheTree)
{
    auto window = NewDocument();
    auto* child = new ProbeView(window.get(), Bounds(VRect(0, 0, 50, 50)), "child", &fLog);
    (void)child;
    // The answer is the low byte of the parameter: 0x1201 gives 0x01.
    EXPECT_EQ(window->SendMessage(window.get(), kFrameMsgWindowActivated, 0x1201), 0x01);
    EXPECT_TRUE(window->IsFocused());
    EXPECT_EQ(window->SendMessage(window.get(), kFrameMsgWindowHoldsFocus, 0), 1);
    // The activation must travel down from the window to its children, and the child's entry in
    // the log is the proof.
    EXPECT_NE(fLog.Text().find("child:activate"), std::string::npos) << fLog.Text();
    fLog.Clear();
    EXPECT_EQ(window->SendMessage(window.get(), kFrameMsgWindowDeactivated, 0), 0);
    EXPECT_FALSE(window->IsFocused());
    EXPECT_EQ(window->SendMessage(window.get(), kFrameMsgWindowHoldsFocus, 0), 0);
    EXPECT_NE(fLog.Text().find("child:deactivate"), std::string::npos) << fLog.Text();
    EXPECT_EQ(window->SendMessage(window.get(), -12345, 0), 0) << "no owner and no handler: unanswered";
}

TEST_F(VWindowTest, AnUpdateRedrawsOnlyTheInvalidRegion)
{
    auto window = NewDocument(false, false);
    auto* left = new ProbeFrame(window.get(), Bounds(VRect(0, 0, 40, 30)), "left", &fLog, kRed);
    auto* right = new ProbeFrame(window.get(), Bounds(VRect(40, 0, 40, 30)), "right", &fLog, kBlue);
    Open(*window, 20, 30, 80, 30);
    // DrawUpdate tells whether there was anything to draw and empties the update region, which is
    // why a second call returns false.
    EXPECT_TRUE(window->DrawUpdate()) << "a shown window's whole content waits for its first update";
    EXPECT_TRUE(UpdateRegionEmpty(*window));
    EXPECT_EQ(WindowPixel(*window, 10, 10), 0xFF0000u) << "left in red";
    EXPECT_EQ(WindowPixel(*window, 60, 10), 0x0000FFu) << "right in blue";
    EXPECT_FALSE(window->DrawUpdate()) << "nothing left to update";

    fLog.Clear();
    // Both frames change colour but only the right one is invalidated. If the update drew too
    // much, the left one would turn green as well.
    left->fColour = kGreen;
    right->fColour = kGreen;
    right->InvalidateAll(kInvalidateLater);
    // Covers the whole content, yet must add nothing to the update region. Otherwise the left
    // frame would be drawn too.
    window->Invalidate(0, 0, 80, 30, kInvalidateLater);
    ASSERT_TRUE(window->DrawUpdate());
    EXPECT_EQ(fLog.Text(), "right:draw") << "the window itself invalidates nothing";
    EXPECT_EQ(WindowPixel(*window, 10, 10), 0xFF0000u) << "the valid part keeps its pixels";
    EXPECT_EQ(WindowPixel(*window, 60, 10), 0x00FF00u) << "the invalid part is drawn again";
}

TEST_F(VWindowTest, ClosingDeletesTheChildrenAndDisposesOfTheToolboxWindow)
{
    auto window = NewDocument();
    new ProbeFrame(window.get(), Bounds(VRect(0, 0, 10, 10)), "a", &fLog);
    new ProbeFrame(window.get(), Bounds(VRect(10, 0, 10, 10)), "b", &fLog);
    auto* record = static_cast<WindowPtr>(window->GetWindowRecord());
    // Closing and destroying are separate steps. Close deletes the children at once, but the
    // wrapper and its toolbox window stay valid until the wrapper itself is destroyed.
    window->Close();
    EXPECT_EQ(window->CountChildren(), 0);
    EXPECT_NE(fLog.Text().find("a:deleted"), std::string::npos);
    EXPECT_NE(fLog.Text().find("b:deleted"), std::string::npos);
    EXPECT_TRUE(TbIsWindow(record)) << "closing leaves the toolbox window to the destructor";
    window.reset();
    EXPECT_FALSE(TbIsWindow(record));
}

// Wrappers of one toolbox window form a chain. The newest answers for the native window and points
// to the older one, and when it goes its predecessor takes over again.
TEST_F(VWindowTest, ASecondWrapperTakesTheRegistryUntilItGoes)
{
    auto created = NewDocument();
    auto* record = static_cast<WindowPtr>(created->GetWindowRecord());
    void* native = created->GetNativeWindow();
    {
        // This constructor takes over an existing toolbox window and reads the kind and parts from
        // it, as no flags are given.
        VWindow adopted(static_cast<VFrame*>(nullptr), record);
        EXPECT_TRUE(adopted.IsAdopted());
        EXPECT_EQ(adopted.GetKind(), kWindowKindDocument);
        EXPECT_TRUE(adopted.IsResizable());
        EXPECT_TRUE(adopted.HasZoomBox());
        EXPECT_EQ(VWindow::FindByNativeWindow(native), &adopted);
        EXPECT_EQ(adopted.GetOlderWrapper(), created.get());
        EXPECT_EQ(created->GetNewerWrapper(), &adopted);
        adopted.MoveTo(5, 5, kInvalidateNone);
        EXPECT_EQ(TbGetWindowContentRect(record).left, -500) << "an adopted window is never moved";
    }
    EXPECT_TRUE(TbIsWindow(record)) << "an adopted window is not disposed of";
    EXPECT_EQ(VWindow::FindByNativeWindow(native), created.get());
    EXPECT_EQ(created->GetNewerWrapper(), nullptr);
}

TEST_F(VWindowTest, ZoomingTwiceRestoresTheRectangleExactly)
{
    VSystem system("C");
    // The drag limits are checked against the screen size of this object. The global points at a
    // local variable, so it has to be cleared before the test ends, and the window is destroyed
    // before that.
    gSystem = &system;
    auto window = NewDocument();
    Open(*window, 33, 47, 101, 59);
    window->ToggleZoom();
    EXPECT_TRUE(window->IsZoomed());
    // On the 320 x 240 screen the zoomed content starts at (10, 30) and measures 300 x 200, which
    // leaves ten pixels free at the right and at the bottom.
    EXPECT_EQ(Box(window->Frame()), Box(VRect(10, 30, 320 - 20, 240 - 10 - 30)));
    window->ToggleZoom();
    EXPECT_FALSE(window->IsZoomed());
    // The sizes are odd on purpose: a way back that halved or rounded anything would miss 33, 47
    // or 101 by a pixel.
    EXPECT_EQ(Box(window->Frame()), Box(VRect(33, 47, 101, 59)));
    EXPECT_TRUE(window->IsVisible());

    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    window->GetDragLimits(&minX, &minY, &maxX, &maxY);
    // Ten pixels of the window always stay in reach. At x = 10 - 101 = -91 its right edge is at
    // 10, and at y = 10 - 59 = -49 its bottom edge is at 10. The upper limits go 91 and 49 beyond
    // the screen size.
    EXPECT_EQ(minX, 10 - 101);
    EXPECT_EQ(minY, 10 - 59);
    EXPECT_EQ(maxX, system.GetScreenWidth() + 101 - 10);
    EXPECT_EQ(maxY, system.GetScreenHeight() + 59 - 10);
    window.reset();
    gSystem = nullptr;
}

TEST_F(VWindowTest, TrackingCountsTheFarEdgesAsInside)
{
    auto window = NewDocument(false, false);
    // The view is given no bounds. As the only child it is stretched over the whole window by the
    // resize in Open.
    auto* view = new ProbeView(window.get(), nullptr, "view", &fLog);
    Open(*window, 0, 30, 60, 40);
    VClic click;
    // The last pixel within a 60 x 40 window. The next two positions show that the edge itself
    // still counts and that one step further leaves no frame under the mouse.
    click.SetPosition(59, 39);
    window->TrackMouse(click);
    EXPECT_EQ(window->GetMouseOverFrame(), view);
    fLog.Clear();
    click.SetPosition(60, 40);
    window->TrackMouse(click);
    EXPECT_NE(window->GetMouseOverFrame(), nullptr) << "x = width and y = height lie inside the window";
    click.SetPosition(61, 40);
    window->TrackMouse(click);
    EXPECT_EQ(window->GetMouseOverFrame(), nullptr);
}

// A frame that takes the clicks of a held button while the mouse moves.
class DraggedFrame : public ProbeFrame {
public:
    using ProbeFrame::ProbeFrame;
    // Without this answer the frame would not be offered the clicks of a held button.
    bool WantsClicks() const override { return true; }
    void DispatchClickAt(const VPoint& point) override
    {
        Add("drag@" + std::to_string(point.X()) + "," + std::to_string(point.Y()));
    }
};

TEST_F(VWindowTest, TrackingWithAButtonHeldGivesTheFrameUnderTheMouseItsDrag)
{
    auto window = NewDocument(false, false);
    // The target sits away from the corner so that window and frame coordinates differ and cannot
    // be mixed up unseen.
    auto* target = new DraggedFrame(window.get(), Bounds(VRect(10, 5, 30, 20)), "target", &fLog);
    new ProbeFrame(window.get(), Bounds(VRect(50, 30, 5, 5)), "corner", nullptr);   // keeps the target's size
    Open(*window, 0, 30, 60, 40);
    fLog.Clear();
    VClic click;
    click.SetPosition(15, 12);
    // The first call only makes the target the frame under the mouse. The drag that follows starts
    // from this position.
    window->TrackMouse(click);
    ASSERT_EQ(window->GetMouseOverFrame(), target);
    EXPECT_EQ(fLog.Text(), "") << "no button held: no drag";
    TbSetButtonDown(kTbLeftButton, true);
    click.SetPosition(20, 14);
    window->TrackMouse(click);
    TbSetButtonDown(kTbLeftButton, false);
    // The drag reports the earlier position (15, 12), which less the corner (10, 5) gives 5, 7.
    // The new position (20, 14) would have given 10, 9.
    EXPECT_NE(fLog.Text().find("target:drag@5,7"), std::string::npos)
        << "the last tracked position in the frame: " << fLog.Text();
}

// A frame that refuses to give up the focus.
class StubbornFrame : public ProbeFrame {
public:
    using ProbeFrame::ProbeFrame;
    // The window asks this before it lets a click move the focus to another frame.
    bool CanLoseFocus() const override { return false; }
};

TEST_F(VWindowTest, AClickOutsideAStubbornFocusedFrameIsSwallowed)
{
    auto window = NewDocument(false, false);
    auto* stubborn = new StubbornFrame(window.get(), Bounds(VRect(0, 0, 20, 20)), "stubborn", &fLog);
    auto* other = new ProbeFrame(window.get(), Bounds(VRect(30, 0, 20, 20)), "other", &fLog);
    (void)other;
    Open(*window, 0, 30, 60, 40);
    ASSERT_TRUE(stubborn->TakeFocus());
    VFrame* focused = nullptr;
    // The answer comes back through a pointer passed as the message's integer parameter, so the
    // variable must outlive the call.
    window->SendMessage(window.get(), kFrameMsgGetFocusedFrame, reinterpret_cast<intptr_t>(&focused));
    ASSERT_EQ(focused, stubborn);

    fLog.Clear();
    VClic press;
    press.SetPosition(35, 5);
    press.SetPressed(true);
    // A swallowed click still returns true. The caller learns that it was dealt with and must not
    // pass it on.
    EXPECT_TRUE(window->DispatchClick(press));
    EXPECT_EQ(fLog.Text(), "") << "swallowed";

    // With the guard off the same press reaches the other frame, in that frame's coordinates: 35 -
    // 30 = 5 across and 5 down.
    window->SetGuardsFocus(false);
    EXPECT_TRUE(window->DispatchClick(press));
    EXPECT_EQ(fLog.Text(), "other:down@5,5");
}

TEST_F(VWindowTest, ThePainterIsHandedOutOnceAtATime)
{
    auto window = NewDocument();
    Open(*window, 0, 30, 60, 40);
    VPainter* first = window->GetPainter();
    ASSERT_NE(first, nullptr);
    // A caller must be ready for null and must release the painter when done, or the next request
    // gets nothing.
    EXPECT_EQ(window->GetPainter(), nullptr) << "still out";
    EXPECT_EQ(CurrentProgramLookKind(), HostGetLookKind());
    window->ReleasePainter();
    // The window keeps the painter between uses, so the same object comes back instead of a new
    // one.
    EXPECT_EQ(window->GetPainter(), first) << "kept and handed out again";
    window->ReleasePainter();
    window->ReleasePainter();   // a release too many changes nothing
    EXPECT_NE(window->GetPainter(), nullptr);
    window->ReleasePainter();
}

TEST_F(VWindowTest, InvalidatingTheWindowPortGoesThroughTheShell)
{
    auto window = NewDocument();
    Open(*window, 0, 30, 60, 40);
    // Uses up the first update, so that a region found filled later can only come from the calls
    // under test.
    window->DrawUpdate();
    ASSERT_TRUE(UpdateRegionEmpty(*window));
    struct Seen {
        TbWindowRecord* window = nullptr;
        Rect rect{};
    } seen;
    // A local class cannot use the variables of the function around it, so the host gets a pointer
    // to the record it should fill.
    struct Host final : ShellWindowHost {
        Seen* seen = nullptr;
        void InvalWindowRect(TbWindowRecord* w, const Rect& r) override
        {
            seen->window = w;
            seen->rect = r;
        }
    } host;
    host.seen = &seen;
    SetShellWindowHost(host);
    auto* record = static_cast<WindowPtr>(window->GetWindowRecord());
    InvalidateWindowPort(record);
    // The host is a local object, so it is taken out of service before anything else may call it.
    ResetShellWindowHost();
    EXPECT_EQ(seen.window, record);
    EXPECT_EQ(seen.rect.right, 60);
    EXPECT_EQ(seen.rect.bottom, 40);
    EXPECT_TRUE(UpdateRegionEmpty(*window)) << "the shell's service took it";
    // The same call now has no host to go to and ends up in the update region, the opposite of the
    // check before.
    InvalidateWindowPort(record);
    EXPECT_FALSE(UpdateRegionEmpty(*window)) << "unset: the toolbox update region takes it";
}

TEST_F(VWindowTest, ForwardersAnswerForUnknownWindowsHarmlessly)
{
    int32_t values[4] = {-1, -1, -1, -1};
    GetUnlimitedRange(&values[0], &values[1], &values[2], &values[3]);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 32767);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], 32767);
    // A null window has to be accepted by these calls, with null, 0 or no effect at all as the
    // answer.
    EXPECT_EQ(GetNextWindowRecord(nullptr), nullptr);
    EXPECT_EQ(GrowWindowTracking(nullptr, 0, 0, Rect{0, 0, 100, 100}), 0);
    InvalidateNativeRect(nullptr, nullptr, false);
    InvalidateWindowPort(nullptr);
    auto window = NewDocument();
    auto* record = static_cast<WindowPtr>(window->GetWindowRecord());
    EXPECT_TRUE(GetWindowCloseBoxFlag(record));
    EXPECT_TRUE(GetWindowZoomBoxFlag(record));
    window->DragWithMouse();   // no button down: nothing moves
    EXPECT_EQ(TbGetWindowContentRect(record).left, -500);
}

TEST_F(VWindowTest, TheWindowLayerAnswersTheLowerLibrariesQuestions)
{
    // The lower libraries reach the window layer through registered services. This test asks each
    // one directly and compares its answer with what the window itself knows.
    auto window = NewDocument(true, false);
    auto* child = new ProbeFrame(window.get(), Bounds(VRect(7, 9, 20, 20)), "child", nullptr);
    new ProbeFrame(window.get(), Bounds(VRect(30, 30, 5, 5)), "other", nullptr);
    Open(*window, 40, 50, 80, 60);
    auto* record = static_cast<WindowPtr>(window->GetWindowRecord());
    void* native = window->GetNativeWindow();

    const std::vector<std::string> unsetSlots = UnsetDelegateSlots();
    // A slot missing from the list of unset ones has been filled. This is asserted first because
    // the next line calls through it.
    ASSERT_EQ(std::find(unsetSlots.begin(), unsetSlots.end(), "FrameNativeWindow"), unsetSlots.end());
    EXPECT_TRUE(CurrentFrameNativeWindow().IsResizable(native));
    int32_t x = 0, y = 0;
    child->GetGlobalOrigin(&x, &y);
    // 40 + 7 = 47 across and 50 + 9 = 59 down. The second child keeps the first from being
    // stretched over the window, which would lose its place.
    EXPECT_EQ(x, 47) << "the content's corner plus the child's place";
    EXPECT_EQ(y, 59);
    child->GetOriginInTopWindow(&x, &y);
    EXPECT_EQ(x, 47);
    EXPECT_EQ(y, 59);

    ASSERT_EQ(std::find(unsetSlots.begin(), unsetSlots.end(), "FocusWindowPorts"), unsetSlots.end());
    EXPECT_EQ(CurrentFocusWindowPorts().WindowPort(*child), TbGetWindowPort(record));

    TbEventRecord event{};
    event.what = kTbMouseDownEvent;
    // A toolbox Point holds the vertical value first, so this is x = 50 and y = 70 on the screen.
    // Less the content's corner at (40, 50) that leaves x = 10 and y = 20.
    event.where = Point{70, 50};
    VClic click;
    click.SetFromEvent(event, record);
    EXPECT_EQ(click.X(), 10);
    EXPECT_EQ(click.Y(), 20);

    VWindowLayerServices& tasks = WindowLayerServices();
    ASSERT_TRUE(tasks.Fills(VWindowLayerServices::Slot::kTaskToolboxWindow));
    EXPECT_EQ(tasks.TaskToolboxWindow(window.get()), record);
    EXPECT_TRUE(tasks.TaskWindowVisible(window.get()));
    // Called through the service, yet the toolbox window itself must end up hidden, not only the
    // wrapper.
    tasks.ShowTaskWindow(window.get(), false);
    EXPECT_FALSE(TbIsWindowVisible(record));
}

TEST_F(VWindowTest, KeyEventsOfTheDisplayGoThroughTheFrameworksTranslation)
{
    fFrame->PostKey(kNativeKeyReturn, true, 10);
    // Posted keys reach the event queue only when the display's input is handled. The loop runs
    // with no waiting time until nothing is left, and its body is empty because the call does the
    // work.
    while (fFrame->WaitForInput(0)) {
    }
    TbEventRecord event{};
    ASSERT_TRUE(TbGetNextEvent(TbEventMaskOf(kTbKeyDownEvent), &event));
    // The low byte of the message holds the character. The key was posted with 10 and must arrive
    // as 13, which shows that the translation was applied on the way.
    EXPECT_EQ(event.message & 0xFF, 13u) << "a line feed becomes a carriage return";
}

} // namespace

} // namespace VWindowTest_local
