#include "process/TipWindow.h"

#include <algorithm>

#include "process/ProcessScheduler.h"

#include "framework/core/VStr.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VPainter.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"

namespace {

// The program's own event that closes a tip besides clicks and keys (OS
// events other than mouse moves close it too).
constexpr int16_t kTipClosingProgramEvent = 39;

struct TipState {
    WindowPtr window = nullptr;
    std::string text;
    Rect objectRect = {};
    Point lastMouse = {-1000, -1000};
    uint32_t restTick = 0;
    int32_t delay = kTipDelayAfterInput;
    uint32_t showTick = 0;
    bool enabled = true;
    TipWindowObserver observer;
    uint32_t (*ticks)() = nullptr;
};

TipState& State()
{
    static TipState state;
    return state;
}

uint32_t TipTicks()
{
    return State().ticks != nullptr ? State().ticks() : TbTickCount();
}

// Ticks from then to now; negative while then lies ahead.
int32_t TicksSince(uint32_t then)
{
    return int32_t(TipTicks() - then);
}

Point TipMousePosition()
{
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowManagerPort());
    Point point{};
    TbGetMouse(&point);
    TbSetPort(saved);
    return point;
}

bool TipSamePoint(Point a, Point b)
{
    return a.h == b.h && a.v == b.v;
}

bool TipInRect(Point point, const Rect& rect)
{
    return point.h >= rect.left && point.h < rect.right && point.v >= rect.top && point.v < rect.bottom;
}

void UseTipFont(VPainter& painter)
{
    VStr<255> name;
    name.FromAnsiCString("MS Sans Serif");
    painter.SetFontName(name);
    painter.SetFontSize(kTipFontSize, /*absolute=*/false);
    painter.SetFontStyle(0);
}

// The text's width and height wrapped at the tip's width.
void MeasureTipText(const std::string& text, int16_t* width, int16_t* height)
{
    *width = 0;
    *height = 0;
    GrafPtr port = TbGetWindowManagerPort();
    NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    if (dc == nullptr)
        return;
    VPainter painter(dc, /*prepare=*/true);
    UseTipFont(painter);
    // Only the width and height it fills are wanted.
    (void)MeasureWrappedText(painter, text.data(), int16_t(text.size()), width, height, kTipWrapWidth);
}

// Moved to lie on the screen, as far as it fits.
Rect KeepRectOnScreen(Rect rect)
{
    int16_t screenWidth = 0, screenHeight = 0;
    TbGetScreenSize(&screenWidth, &screenHeight);
    const int16_t width = int16_t(rect.right - rect.left);
    const int16_t height = int16_t(rect.bottom - rect.top);
    const int16_t left = int16_t(std::max(0, std::min<int32_t>(rect.left, screenWidth - width)));
    const int16_t top = int16_t(std::max(0, std::min<int32_t>(rect.top, screenHeight - height)));
    return Rect{top, left, int16_t(top + height), int16_t(left + width)};
}

} // namespace

bool ShowTipWindow(const std::string& given, const Rect& objectRect, int16_t h, int16_t v)
{
    TipState& s = State();
    // Nor while the event loop is busy drawing a window or running a click's
    // call-in: the tip would come up inside it.
    if (!s.enabled || s.window != nullptr || given.empty() || EventPollSuspendCount != 0)
        return false;
    s.text = given.substr(0, 255);
    s.objectRect = Rect{std::min(objectRect.top, objectRect.bottom), std::min(objectRect.left, objectRect.right),
        std::max(objectRect.top, objectRect.bottom), std::max(objectRect.left, objectRect.right)};
    Point at{v, h};
    if (h == 0 && v == 0) {
        at = TipMousePosition();
        at.h = int16_t(at.h + 16);
        at.v = int16_t(at.v + 16);
    }
    int16_t width = 0, height = 0;
    MeasureTipText(s.text, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    const Rect bounds =
        KeepRectOnScreen(Rect{at.v, at.h, int16_t(at.v + height + 4), int16_t(at.h + width + 4)});
    static const unsigned char kName[] = "\x04" "Tips";
    s.window = TbNewColorWindow(nullptr, bounds, kName, /*visible=*/false, kTbPlainBoxProc, TbInFront(),
        /*goAwayFlag=*/false, kTipWindowRefCon);
    if (s.window == nullptr)
        return false;
    // A help window: shown in front, the window under it stays active.
    TbSetWindowKind(s.window, kTbHelpWindowKind);
    TbShowWindow(s.window);
    // Drawn at once: the update is not left to whichever process takes it.
    TbBeginUpdate(s.window);
    DrawTipWindow();
    TbEndUpdate(s.window);
    s.showTick = TipTicks();
    s.delay = 0;
    if (s.observer.shown != nullptr)
        s.observer.shown(s.text, s.observer.context);
    return true;
}

void HideTipWindow(bool suppress)
{
    TipState& s = State();
    if (s.window == nullptr)
        return;
    TbDisposeWindow(s.window);
    s.window = nullptr;
    if (suppress) {
        s.restTick = TipTicks() + uint32_t(kTipSuppressTicks);
    } else {
        s.lastMouse = Point{-1000, -1000};
        s.restTick = TipTicks();
    }
    if (s.observer.hidden != nullptr)
        s.observer.hidden(s.observer.context);
}

bool TipDelayElapsed()
{
    TipState& s = State();
    const Point mouse = TipMousePosition();
    if (!TipSamePoint(mouse, s.lastMouse)) {
        s.lastMouse = mouse;
        // A suppressed rest stays ahead until its time.
        if (TicksSince(s.restTick) >= 0)
            s.restTick = TipTicks();
        return false;
    }
    return s.window == nullptr && TicksSince(s.restTick) > s.delay;
}

int32_t TipEventFilter(const TbEventRecord& event)
{
    TipState& s = State();
    switch (event.what) {
    case kTbNullEvent:
    case kTbOSEvent:
        // A mouse move is a null event here; other OS events close the tip.
        if (event.what == kTbOSEvent && (event.message & 0xFF000000u) != kTbMouseMovedMessage)
            break;
        if (s.window != nullptr) {
            if (TicksSince(s.showTick) > kTipLongestShow)
                HideTipWindow(/*suppress=*/true);
            else if (!TipInRect(TipMousePosition(), s.objectRect))
                HideTipWindow(/*suppress=*/false);
        }
        return 0;
    case kTbUpdateEvent:
        if (s.window != nullptr && TbWindowFromNumber(event.message) == s.window) {
            TbBeginUpdate(s.window);
            DrawTipWindow();
            TbEndUpdate(s.window);
            return 1;
        }
        return 0;
    case kTbMouseDownEvent:
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
    case kTipClosingProgramEvent:
        break;
    default:
        return 0;
    }
    HideTipWindow(/*suppress=*/false);
    s.restTick = TipTicks();
    s.delay = kTipDelayAfterInput;
    return 0;
}

void DrawTipWindow()
{
    TipState& s = State();
    if (s.window == nullptr)
        return;
    GrafPtr port = TbGetWindowPort(s.window);
    NativeDeviceContext* dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    if (dc == nullptr)
        return;
    const Rect frame = TbGetWindowContentRect(s.window);
    VPainter painter(dc, /*prepare=*/true);
    UseTipFont(painter);
    painter.SetFillRGB(uint8_t(kTipBackgroundRGB >> 16), uint8_t(kTipBackgroundRGB >> 8), uint8_t(kTipBackgroundRGB));
    painter.FillRectXYWH(0, 0, frame.right - frame.left, frame.bottom - frame.top);
    painter.SetTextRGB(0, 0, 0);
    painter.SetTextMode(kTextTransparent);
    const Rect text{2, 2, int16_t(frame.bottom - frame.top), int16_t(frame.right - frame.left - 1)};
    DrawWrappedText(painter, s.text.data(), int32_t(s.text.size()), text, kJustifyLeft);
}

WindowPtr GetMouseEventWindow(const TbEventRecord& event)
{
    WindowPtr window = nullptr;
    (void)TbFindWindow(event.where, &window); // only the window matters, not the part
    return window;
}

bool IsTipWindowShown()
{
    return State().window != nullptr;
}

WindowPtr TipWindow()
{
    return State().window;
}

const std::string& TipWindowText()
{
    return State().text;
}

void SetTipsEnabled(bool enabled)
{
    State().enabled = enabled;
    if (!enabled)
        HideTipWindow(/*suppress=*/false);
}

bool TipsEnabled()
{
    return State().enabled;
}

void SetTipWindowObserver(const TipWindowObserver& observer)
{
    State().observer = observer;
}

void SetTipTickSource(uint32_t (*ticks)())
{
    State().ticks = ticks;
}
