// A form shown in a window that is not its own (a process's window) on the
// headless frame: the window keeps its place, or comes back into sight by
// 10000 pixels each way from below -5000; it is sized to the strip and the
// form, shown and titled while the form is in it, and gets back its size and
// title (and stays) when the form goes.
#include "forms/runtime/FormWindow.h"

#include "forms/runtime/FormNavigator.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "framework/core/VSystem.h"
#include "framework/ui/WindowLayerHooks.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbCursor.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string TitleOf(WindowPtr window)
{
    unsigned char title[256] = {};
    TbGetWindowTitle(window, title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

} // namespace

TEST(FormWindowInProcessWindow, ComesIntoSightTakesTheFormAndIsGivenBack)
{
    struct Case {
        const char* name;
        Rect bounds;       // the window's content when the form comes
        int16_t left;      // where the content is while the form shows
        int16_t top;
    };
    const Case cases[] = {
        {"put away left and above", Rect{-9880, -9880, -9640, -9560}, 120, 120},
        {"put away left only", Rect{60, -9900, 300, -9600}, 100, 60},
        {"in sight", Rect{70, 200, 310, 520}, 200, 70},
    };
    TbResetCursorState();
    TbSetMenuBarHeight(0);
    std::unique_ptr<HeadlessFrame> frame = HeadlessFrame::Open(800, 600);
    frame->Install();
    RegisterWindowLayerHooks();
    std::unique_ptr<VSystem> system;
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowPtr window = TbNewWindow(nullptr, c.bounds, reinterpret_cast<const unsigned char*>("\x04" "Kept"),
            /*visible=*/false, 0, TbInFront(), true, 0);
        ASSERT_NE(window, nullptr);
        const int16_t width = int16_t(c.bounds.right - c.bounds.left);
        const int16_t height = int16_t(c.bounds.bottom - c.bounds.top);

        formtest::FormBuilder form(1);
        form.AddActive(1, Rect{10, 10, 30, 200}, "vExample", kDisplayEnterable, /*entry=*/true);
        auto entry = std::make_unique<saisierec>(int16_t(1), /*newRecord=*/false, /*modificationAllowed=*/true);
        ASSERT_TRUE(entry->TakeFormRecord(form.Release(), 301));
        entry->SetQueryByExample(1);
        int16_t error = 0;
        std::unique_ptr<VFormWindow> shown =
            VFormWindow::ShowWithNavigatorIn(std::move(entry), window, "Customers", &error);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(error, 0);
        EXPECT_FALSE(shown->OwnsWindow());
        EXPECT_EQ(shown->Window(), window);
        ASSERT_NE(shown->Navigator(), nullptr);
        EXPECT_EQ(shown->Navigator()->GetKind(), ANavigator::Kind::kSearch);
        const Rect showing = TbGetWindowContentRect(window);
        EXPECT_EQ(showing.left, c.left);
        EXPECT_EQ(showing.top, c.top);
        EXPECT_EQ(shown->Width(), shown->Navigator()->Width() + shown->Context().ContentWidth());
        EXPECT_TRUE(TbIsWindowVisible(window));
        EXPECT_EQ(TitleOf(window), "Customers");

        shown.reset();
        ASSERT_TRUE(TbIsWindow(window));
        const Rect after = TbGetWindowContentRect(window);
        EXPECT_EQ(after.left, c.left);
        EXPECT_EQ(after.top, c.top);
        EXPECT_EQ(after.right - after.left, width);
        EXPECT_EQ(after.bottom - after.top, height);
        EXPECT_EQ(TitleOf(window), "Kept");
        TbDisposeWindow(window);
    }
    int16_t error = 0;
    EXPECT_EQ(VFormWindow::ShowWithNavigatorIn(std::make_unique<saisierec>(int16_t(1), false, true), nullptr,
                  "Customers", &error),
        nullptr);
    EXPECT_EQ(error, kErrFormNoWindow);
    UnregisterWindowLayerHooks();
    TbDisposeAllWindows();
    frame.reset();
    if (system != nullptr)
        gSystem = nullptr;
    TbResetEventQueue();
    TbResetCursorState();
}
