// The clipboard window on the headless frame: it opens once, shows the
// clipboard's text (and a picture before the text), is marked for drawing
// when the clipboard changes, and shows nothing for an empty clipboard.
#include "framework/ui/ClipboardWindow.h"

#include "framework/ui/WindowLayerHooks.h"

#include "framework/core/VClipScrap.h"
#include "framework/core/VSystem.h"
#include "framework/core/VText.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ClipboardWindowTest_local {

namespace {

// Bytes written in hexadecimal.
std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

class ClipboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(480, 320);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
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
        TbDisposeAllWindows();
        fFrame.reset();
        if (fSystem) {
            gSystem = nullptr;
            fSystem.reset();
        }
        TbResetEventQueue();
        TbSetPort(nullptr);
    }

    // Dark pixels in the window's content, left of and above the grow room.
    int32_t DarkPixels()
    {
        WindowPtr window = ClipboardWindow();
        NativeDCRef dc = TbGetPortDC(TbGetWindowPort(window));
        const Rect content = TbGetWindowContentRect(window);
        int32_t dark = 0;
        for (int32_t y = 0; y < content.bottom - content.top - 16; ++y) {
            for (int32_t x = 0; x < content.right - content.left - 16; ++x) {
                const NativeColor c = NativeDCGetPixel(dc, x, y);
                if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 96)
                    ++dark;
            }
        }
        return dark;
    }

    static bool NeedsUpdate(WindowPtr window)
    {
        RgnHandle region = TbNewRegion();
        TbGetWindowUpdateRegion(window, region);
        const bool needs = !TbIsEmptyRegion(region);
        TbDisposeRegion(region);
        return needs;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    std::unique_ptr<VSystem> fSystem;
    VClipScrap fScrap;
};

TEST_F(ClipboardWindowTest, ShowsTheTextAndFollowsTheClipboard)
{
    ShowClipboardWindow();
    WindowPtr window = ClipboardWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsClipboardWindow(window));
    EXPECT_EQ(TbGetWindowRefCon(window), intptr_t(kClipboardWindowKind));
    const Rect content = TbGetWindowContentRect(window);
    EXPECT_EQ(content.left, 50);
    EXPECT_EQ(content.top, 50);
    ShowClipboardWindow();
    EXPECT_EQ(ClipboardWindow(), window) << "a second show brings the same window forward";

    DrawClipboardWindow();
    EXPECT_EQ(DarkPixels(), 0) << "an empty clipboard shows nothing";

    VText text;
    text.FromCString("Copied from a field", kSourceAnsi);
    fScrap.Clear();
    ASSERT_TRUE(fScrap.PutText(text));
    EXPECT_FALSE(NeedsUpdate(window));
    RefreshClipboardWindowIfChanged();
    EXPECT_TRUE(NeedsUpdate(window)) << "the change marks the window";
    DrawClipboardWindow();
    EXPECT_FALSE(NeedsUpdate(window));
    EXPECT_GT(DarkPixels(), 20) << "the text is drawn";

    // A picture (a red 20 x 10 rectangle at its frame's top-left corner;
    // the size and frame words in the machine's order, as the program's
    // pictures hold them) is shown in place of the text.
    const std::vector<uint8_t> picture = Bytes("3C00000000000A001400001102FF0C00FFFE0000004800000048000000000000"
                                               "000A001400000000001AFFFF00000000003100000000000A001400FF");
    ASSERT_TRUE(fScrap.PutFlavorData(kClipKindPicture, picture.data(), int32_t(picture.size())));
    RefreshClipboardWindowIfChanged();
    DrawClipboardWindow();
    EXPECT_EQ(DarkPixels(), 200) << "the picture alone";

    fScrap.Clear();
    RefreshClipboardWindowIfChanged();
    DrawClipboardWindow();
    EXPECT_EQ(DarkPixels(), 0);

    CloseClipboardWindow();
    EXPECT_EQ(ClipboardWindow(), nullptr);
    EXPECT_FALSE(TbIsWindow(window));
}

} // namespace

} // namespace ClipboardWindowTest_local
