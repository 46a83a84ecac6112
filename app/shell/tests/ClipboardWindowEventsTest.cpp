// The clipboard window's call-back on the headless frame: shown by the
// shell, it is the showing process's window; a press while
// another window is in front brings it forward, an update draws it, kind 4
// redraws it and kind 2 closes it; a window that is not the clipboard's is
// not its business.
#include "app/shell/ClipboardWindowEvents.h"

#include "app/shell/tests/ShellWindowTestSupport.h"

#include "framework/ui/ClipboardWindow.h"
#include "framework/ui/WindowLayerHooks.h"

#include "framework/core/VClipScrap.h"
#include "framework/core/VSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace ClipboardWindowEventsTest_local {

namespace {

class ClipboardWindowEventsTest : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        RegisterWindowLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        gClipScrap = &fScrap;
        fScrap.Clear();
    }
    void TearDown() override
    {
        CloseClipboardWindow();
        gClipScrap = nullptr;
        UnregisterWindowLayerHooks();
        if (fSystem) {
            gSystem = nullptr;
            fSystem.reset();
        }
        ShellWindowTest::TearDown();
    }

    VClipScrap fScrap;
    std::unique_ptr<VSystem> fSystem;
};

TEST_F(ClipboardWindowEventsTest, PressesUpdatesRedrawsAndTheCloseReachTheWindow)
{
    ShowShellClipboardWindow();
    WindowPtr clipboard = ClipboardWindow();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_EQ(GetWindowProcess(clipboard), CurrentProcessNumber()) << "the window is the showing process's";

    // Another window in front: a press on the clipboard window brings it
    // forward.
    const Rect bounds{300, 300, 400, 500};
    WindowPtr other = TbNewColorWindow(nullptr, bounds, nullptr, true, kTbDocumentProc, TbInFront(), false, 0);
    ASSERT_NE(other, nullptr);
    RegisterWindow(1, other, 1, false);
    TbSelectWindow(other);
    ASSERT_EQ(TbFrontWindow(), other);
    TbEventRecord press{};
    press.what = kTbMouseDownEvent;
    press.where = Point{100, 100};
    EXPECT_EQ(ClipboardWindowEventHandler(clipboard, &press, kClipboardWindowEvent), 1);
    EXPECT_EQ(TbFrontWindow(), clipboard);

    // Its update draws it; kind 4 redraws it.
    TbEventRecord update{};
    update.what = kTbUpdateEvent;
    update.message = TbGetWindowNumber(clipboard);
    EXPECT_EQ(ClipboardWindowEventHandler(clipboard, &update, kClipboardWindowEvent), 1);
    EXPECT_EQ(ClipboardWindowEventHandler(clipboard, nullptr, kClipboardWindowRedraw), 1);
    // A key without the command modifier is not the window's.
    TbEventRecord key{};
    key.what = kTbKeyDownEvent;
    key.message = 'a';
    EXPECT_EQ(ClipboardWindowEventHandler(clipboard, &key, kClipboardWindowEvent), 0);
    // Another window is not the handler's business.
    EXPECT_EQ(ClipboardWindowEventHandler(other, nullptr, kClipboardWindowClose), 0);

    // Kind 2 closes and forgets it.
    EXPECT_EQ(ClipboardWindowEventHandler(clipboard, nullptr, kClipboardWindowClose), 1);
    EXPECT_EQ(ClipboardWindow(), nullptr);
    EXPECT_EQ(GetWindowEntry(clipboard, /*registerIt=*/false), nullptr) << "and forgotten by the window table";
    ForgetWindow(other);
    TbDisposeWindow(other);
}

} // namespace

} // namespace ClipboardWindowEventsTest_local
