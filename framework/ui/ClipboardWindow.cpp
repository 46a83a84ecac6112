/*
 * Keeps at most one clipboard window in sWindow and paints it from gClipScrap, trying the picture
 * first and falling back to the text. RefreshClipboardWindowIfChanged compares the scrap's change
 * count with the last one seen and merely invalidates the window; the painting happens later in
 * DrawClipboardWindow, between the begin and end of an update. Creating a window resets the
 * remembered count, so the refresh that follows marks the new window too. Closing clears sWindow,
 * and drawing, closing and refreshing leave the window alone while it is null.
 */
#include "framework/ui/ClipboardWindow.h"

#include "framework/ui/DrawingHelpers.h"

#include "framework/graphics/PictureHeader.h"
#include "framework/graphics/VScreenPainter.h"
#include "framework/graphics/VShape.h"

#include "framework/core/VClipScrap.h"
#include "framework/core/VText.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbWindows.h"

#include <cstring>

namespace {

// The window's title: item 6 of the program's string list 71, or this.
constexpr int16_t kTitleList = 71;
constexpr int16_t kTitleItem = 6;
const unsigned char kDefaultTitle[] = "\x09" "Clipboard";
// The grow box's room on the right and at the bottom.
constexpr int32_t kGrowRoom = 16;
constexpr int32_t kPictureHeader = 10;
constexpr double kFontSize = 12;

WindowPtr sWindow = nullptr;
// The scrap's change count at the last refresh; -1 stands for none seen yet.
int32_t sSeenChanges = -1;

// Keeps the current port and makes the window's current.
class WindowPortGuard {
public:
    explicit WindowPortGuard(WindowPtr window) : fSaved(TbGetPort()) { TbSetPort(TbGetWindowPort(window)); }
    ~WindowPortGuard() { TbSetPort(fSaved); }
    WindowPortGuard(const WindowPortGuard&) = delete;
    WindowPortGuard& operator=(const WindowPortGuard&) = delete;

private:
    GrafPtr fSaved;
};

void InvalidateWholeWindow()
{
    // TbInvalRect works on the current port, so the window's port has to be current here. The
    // caller has checked that sWindow is not null.
    WindowPortGuard port(sWindow);
    const Rect content = TbGetWindowContentRect(sWindow);
    TbInvalRect(Rect{0, 0, int16_t(content.bottom - content.top), int16_t(content.right - content.left)});
}

// The scrap's picture drawn unscaled with its frame moved to the top-left
// corner of the content, inside the port's clip.
bool DrawScrapPicture()
{
    if (gClipScrap == nullptr || !gClipScrap->HasFlavor(kClipKindPicture))
        return false;
    OwnedHandle data = gClipScrap->GetFlavorData(kClipKindPicture);
    // A block shorter than the ten header bytes has no frame to read, so it counts as no picture
    // and the caller goes on to the text.
    if (!data || TbGetHandleSize(data.Get()) < kPictureHeader)
        return false;
    // The program's pictures keep their header words in the machine's order.
    int32_t width = 0;
    int32_t height = 0;
    GetPictFrameSize(*data.Get(), uint32_t(TbGetHandleSize(data.Get())), /*bigEndian=*/false, &width, &height);
    const Rect place{0, 0, int16_t(height), int16_t(width)};
    DrawPictureQuiet(data.Get(), place);
    return true;
}

} // namespace

void ShowClipboardWindow()
{
    if (sWindow != nullptr) {
        TbShowWindow(sWindow);
        TbSelectWindow(sWindow);
        return;
    }
    unsigned char title[256] = {};
    TbGetIndString(title, kTitleList, kTitleItem);
    // A Pascal string starts with its length, so a zero first byte means the string list gave no
    // title.
    if (title[0] == 0)
        std::memcpy(title, kDefaultTitle, sizeof kDefaultTitle);
    const Rect bounds{50, 50, 250, 400};
    sWindow = TbNewColorWindow(nullptr, bounds, title, /*visible=*/true, kTbDocumentProc, TbInFront(),
        /*goAwayFlag=*/true, intptr_t(kClipboardWindowKind));
    if (sWindow == nullptr)
        return;
    TbSelectWindow(sWindow);
    // The count may have been recorded while no window existed; without this reset the refresh
    // below could find it unchanged and skip the new window.
    sSeenChanges = -1;
    RefreshClipboardWindowIfChanged();
}

void DrawClipboardWindow()
{
    if (sWindow == nullptr)
        return;
    WindowPortGuard port(sWindow);
    TbBeginUpdate(sWindow);
    const Rect content = TbGetWindowContentRect(sWindow);
    const int32_t width = content.right - content.left;
    const int32_t height = content.bottom - content.top;
    {
        // The inner block ends this painter before the picture or the text is drawn with a painter
        // of its own.
        VScreenPainter painter(TbGetPortDC(TbGetWindowPort(sWindow)));
        painter.EraseRectXYWH(0, 0, width, height);
    }
    // What the clipboard holds stays clear of the grow box.
    TbClipRect(Rect{0, 0, int16_t(height - kGrowRoom), int16_t(width - kGrowRoom)});
    if (!DrawScrapPicture() && gClipScrap != nullptr && gClipScrap->HasFlavor(kClipKindText)) {
        OwnedHandle data = gClipScrap->GetFlavorData(kClipKindText);
        if (data) {
            const int32_t length = TbGetHandleSize(data.Get());
            VText text;
            // Longer text is cut, not refused: 40000 bytes give the first 32700.
            text.FromChars(*data.Get(), 0, length < kClipboardWindowMaxText ? length : kClipboardWindowMaxText,
                kCharSetMacRoman);
            VScreenPainter painter(TbGetPortDC(TbGetWindowPort(sWindow)));
            painter.ClipToRect(VShape(0, 0, width - kGrowRoom, height - kGrowRoom), /*intersect=*/false);
            painter.SetFontSize(kFontSize, /*absolute=*/true);
            painter.DrawTextInRect(text, 0, 0, VShape(2, 2, width - kGrowRoom - 4, height - kGrowRoom - 4),
                /*truncate=*/false);
        }
    }
    // The clip is widened to the whole content again so that the grow box's strip is not left cut
    // off for later drawing.
    TbClipRect(Rect{0, 0, int16_t(height), int16_t(width)});
    TbEndUpdate(sWindow);
}

void CloseClipboardWindow()
{
    if (sWindow == nullptr)
        return;
    TbHideWindow(sWindow);
    TbDisposeWindow(sWindow);
    sWindow = nullptr;
    // The disposed window's port may still be current, so the front window's port takes over when
    // there is a front window.
    if (WindowPtr front = TbFrontWindow(); front != nullptr)
        TbSetPort(TbGetWindowPort(front));
}

WindowPtr ClipboardWindow()
{
    return sWindow;
}

bool IsClipboardWindow(WindowPtr window)
{
    return window != nullptr && window == sWindow;
}

void RefreshClipboardWindowIfChanged()
{
    const int32_t changes = TbInfoScrap();
    if (changes == sSeenChanges)
        return;
    // The count is recorded even with no window open, which is why ShowClipboardWindow resets it.
    sSeenChanges = changes;
    if (sWindow != nullptr)
        InvalidateWholeWindow();
}
