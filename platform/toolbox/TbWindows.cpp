// The window list and the records in it.
//
// Rules the list keeps:
// 1. Windows are linked front to back through nextWindow; gFirstWindow is
//    the front one, visible or not.
// 2. The front-most visible window is the only hilited one after every
//    change of the list's order or visibility (ReviewFront); each change of
//    that window queues a deactivation of the old one and an activation of
//    the new one, handed out by TbTakeActivation.
// 3. Update regions are kept in local coordinates, cut to the content.
// 4. Each record's port is its first member, so a window's port leads back
//    to its record only through TbGetPortWindow's search of the list.
#include "platform/toolbox/TbWindows.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbWindowsInternal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

// One window, made by TbNewColorWindow and freed by TbDisposeWindow. It owns its port and both
// regions; the surface is made and disposed of by the screen hooks.
struct TbWindowRecord {
    TbPortRecord port;
    int16_t procID = 0;
    int16_t windowKind = 8;
    bool visible = false;
    bool hilited = false;
    bool goAwayFlag = false;
    Point origin = {0, 0};           // the content's top-left corner, global
    RgnHandle updateRgn = nullptr;   // local
    RgnHandle visRgn = nullptr;      // local; while updating, what may be drawn
    // Calls of TbBeginUpdate not yet matched by TbEndUpdate. While it is above 0, visRgn holds the
    // area being redrawn and must not be reset to the whole content.
    int16_t updateNesting = 0;
    WindowPtr nextWindow = nullptr;
    intptr_t refCon = 0;
    // The length byte followed by up to 255 characters.
    unsigned char title[256] = {0};
    // Null until SurfaceOf first needs it, and again after the hooks are replaced.
    NativeDeviceContext* surface = nullptr;
    // Counts up from 1 over all windows, so 0 can stand for no window. Queued activations use it
    // instead of the pointer, whose memory may be reused after disposal.
    uint32_t number = 0;
};

namespace {

constexpr int16_t kUserKind = 8;
// The largest side of a window's content (the surfaces' limit).
constexpr int32_t kMaxContentSide = 1 << 15;

// Any hook may be null; each use tests it first.
TbScreenHooks sHooks;
WindowPtr gFirstWindow = nullptr;
// The window ReviewFront last made active. It is compared with the new front one to decide whether
// activations are due.
WindowPtr gActiveWindow = nullptr;
uint32_t gLastNumber = 0;
// Belongs to no window, so TbGetPortWindow answers null for it and TbGetPortDC has to treat it
// apart.
TbPortRecord gDesktopPort{};
// The screen below the menu bar. Null until EnsureDesktop has run, which uses that as its sign.
RgnHandle gGrayRegion = nullptr;
int16_t gScreenWidth = 1920;
int16_t gScreenHeight = 1080;
int16_t gMenuBarHeight = 0;
// Oldest first. Entries name windows by number and may wait here while windows come and go.
std::deque<TbActivation> gActivations;

const HookTableRegistration kTbScreenHooksRegistration("TbScreenHooks",
    [] { return AnyHookSet(sHooks.createSurface, sHooks.resizeSurface, sHooks.disposeSurface,
             sHooks.clipSurface, sHooks.desktopSurface, sHooks.screenChanged, sHooks.showOutline, sHooks.measureMenuText); });

// Callers compute in 32 bits and narrow here, so a window near the coordinate limit saturates:
// 32700 + 100 gives 32767.
int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, -32768, 32767));
}

void ScreenChanged()
{
    if (sHooks.screenChanged != nullptr)
        sHooks.screenChanged(sHooks.context);
}

bool HasTitleBar(int16_t procID)
{
    switch (procID) {
    case kTbDocumentProc:
    case kTbNoGrowDocumentProc:
    case kTbZoomDocumentProc:
    case kTbZoomNoGrowProc:
    case kTbMovableDialogProc:
    case kTbFloatingProc:
        return true;
    default:
        return false;
    }
}

int16_t Width(const Rect& r)
{
    return Clamp16(int32_t(r.right) - r.left);
}

int16_t Height(const Rect& r)
{
    return Clamp16(int32_t(r.bottom) - r.top);
}

// Sets up the desktop port and gray region on first use; later calls return at once. Whatever
// touches either of them calls this first.
void EnsureDesktop()
{
    if (gGrayRegion != nullptr)
        return;
    gGrayRegion = TbNewRegion();
    gDesktopPort.clipRgn = TbNewRegion();
    TbSetRectRegion(gDesktopPort.clipRgn, -32767, -32767, 32767, 32767);
    gDesktopPort.portRect = Rect{0, 0, gScreenHeight, gScreenWidth};
    TbSetRectRegion(gGrayRegion, 0, gMenuBarHeight, gScreenWidth, gScreenHeight);
}

WindowPtr Previous(WindowPtr window)
{
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow) {
        if (w->nextWindow == window)
            return w;
    }
    return nullptr;
}

void Unlink(WindowPtr window)
{
    if (gFirstWindow == window) {
        gFirstWindow = window->nextWindow;
    } else if (WindowPtr previous = Previous(window)) {
        previous->nextWindow = window->nextWindow;
    }
    // LinkBehind relies on this null when it appends at the back, where it does not set the
    // window's own link.
    window->nextWindow = nullptr;
}

// Links the window behind another (TbInFront(): in front; null or a window
// not in the list: at the back).
void LinkBehind(WindowPtr window, WindowPtr behind)
{
    // The TbInFront() marker is compared before anything could read it as a record. An empty list
    // is handled here too, so the walk below has a first window to start from.
    if (behind == TbInFront() || gFirstWindow == nullptr) {
        window->nextWindow = gFirstWindow;
        gFirstWindow = window;
        return;
    }
    if (behind != nullptr && behind != window && TbIsWindow(behind)) {
        window->nextWindow = behind->nextWindow;
        behind->nextWindow = window;
        return;
    }
    WindowPtr last = gFirstWindow;
    while (last->nextWindow != nullptr)
        last = last->nextWindow;
    last->nextWindow = window;
}

// Rule 2: the front-most visible window is the hilited, active one.
void ReviewFront()
{
    WindowPtr front = TbFrontWindow();
    // Runs even when the front window is unchanged, so it also overrides what TbHiliteWindow has
    // set.
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow)
        w->hilited = (w == front);
    if (front == gActiveWindow)
        return;
    // The deactivation is queued before the activation. With window 1 active, bringing window 2 to
    // the front queues {1, false} and then {2, true}.
    if (gActiveWindow != nullptr)
        gActivations.push_back(TbActivation{gActiveWindow->number, false});
    if (front != nullptr)
        gActivations.push_back(TbActivation{front->number, true});
    gActiveWindow = front;
}

Rect PortRectOf(WindowPtr window)
{
    return window->port.portRect;
}

void InvalidateLocal(WindowPtr window, const Rect& rect)
{
    // The rectangle's part inside the window's content.
    const Rect content = PortRectOf(window);
    if (TbEmptyRect(rect) || TbEmptyRect(content))
        return;
    // The intersection with the content: for a content 300 wide, a rectangle from 250 to 400 adds
    // only 250 to 300.
    const Rect added = {std::max(rect.top, content.top), std::max(rect.left, content.left),
        std::min(rect.bottom, content.bottom), std::min(rect.right, content.right)};
    TbUnionRectRegion(window->updateRgn, added);
}

NativeDeviceContext* SurfaceOf(WindowPtr window)
{
    // Made on first need, at least 1 by 1 even for an empty content. If the hook answers null, the
    // next call tries again.
    if (window->surface == nullptr && sHooks.createSurface != nullptr) {
        const Rect& r = window->port.portRect;
        window->surface = sHooks.createSurface(std::max<int32_t>(1, Width(r)), std::max<int32_t>(1, Height(r)),
            sHooks.context);
    }
    return window->surface;
}

// Null when the current port is unset or is the desktop's; the callers then leave everything as it
// is.
WindowPtr CurrentWindow()
{
    return TbGetPortWindow(TbGetPort());
}

} // namespace

// --- hooks and screen ---

void TbSetScreenHooks(const TbScreenHooks& hooks)
{
    // Surfaces made by the previous provider are its own: drop them first.
    // Their pixels are lost, so the windows' whole content is to be updated.
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow) {
        if (w->surface == nullptr)
            continue;
        if (sHooks.disposeSurface != nullptr)
            sHooks.disposeSurface(w->surface, sHooks.context);
        w->surface = nullptr;
        InvalidateLocal(w, w->port.portRect);
    }
    // Replaced only after the loop, which needs the old table and its context to dispose of the
    // surfaces. New ones are made by SurfaceOf when next drawn to.
    sHooks = hooks;
}

const TbScreenHooks& TbGetScreenHooks()
{
    return sHooks;
}

void TbSetScreenSize(int16_t width, int16_t height)
{
    // The gray region has to exist before it is set again below.
    EnsureDesktop();
    gScreenWidth = std::max<int16_t>(0, width);
    gScreenHeight = std::max<int16_t>(0, height);
    gDesktopPort.portRect = Rect{0, 0, gScreenHeight, gScreenWidth};
    // With a 1920 by 1080 screen and a menu bar of 20, the gray region covers rows 20 to 1080.
    TbSetRectRegion(gGrayRegion, 0, gMenuBarHeight, gScreenWidth, gScreenHeight);
    ScreenChanged();
}

void TbGetScreenSize(int16_t* width, int16_t* height)
{
    *width = gScreenWidth;
    *height = gScreenHeight;
}

void TbSetMenuBarHeight(int16_t height)
{
    EnsureDesktop();
    gMenuBarHeight = std::max<int16_t>(0, height);
    TbSetRectRegion(gGrayRegion, 0, gMenuBarHeight, gScreenWidth, gScreenHeight);
}

int16_t TbGetMenuBarHeight()
{
    return gMenuBarHeight;
}

// --- the list ---

WindowPtr TbNewColorWindow(void* storage, const Rect& bounds, const unsigned char* title, bool visible,
    int16_t procID, WindowPtr behind, bool goAwayFlag, intptr_t refCon)
{
    (void)storage;   // records are always the toolbox's own
    // Taken in 32 bits, because the difference of two 16-bit coordinates can reach 65535.
    const int32_t width = int32_t(bounds.right) - bounds.left;
    const int32_t height = int32_t(bounds.bottom) - bounds.top;
    // Reversed bounds are refused, while an empty content is allowed.
    if (width < 0 || height < 0 || width > kMaxContentSide || height > kMaxContentSide)
        return nullptr;
    WindowPtr window = new (std::nothrow) TbWindowRecord();
    if (window == nullptr)
        return nullptr;
    // The current port is kept across TbOpenPort, so making a window does not redirect the
    // caller's drawing.
    GrafPtr current = TbGetPort();
    TbOpenPort(&window->port);
    TbSetPort(current);
    window->updateRgn = TbNewRegion();
    window->visRgn = TbNewRegion();
    // The window is not linked yet, so on failure it can be taken apart without touching the list
    // or the activations.
    if (window->port.clipRgn == nullptr || window->updateRgn == nullptr || window->visRgn == nullptr) {
        TbClosePort(&window->port);
        TbDisposeRegion(window->updateRgn);
        TbDisposeRegion(window->visRgn);
        delete window;
        return nullptr;
    }
    window->port.portRect = Rect{0, 0, int16_t(height), int16_t(width)};
    TbRectRegion(window->visRgn, window->port.portRect);
    window->procID = procID;
    window->windowKind = kUserKind;
    window->visible = visible;
    // The close box is drawn from the title bar's measures, so a definition without title bar
    // loses the flag.
    window->goAwayFlag = goAwayFlag && HasTitleBar(procID);
    window->origin = Point{bounds.top, bounds.left};
    window->refCon = refCon;
    window->number = ++gLastNumber;
    TbSetWindowTitle(window, title);
    // A new window starts with its whole content to be updated, whether visible or not.
    InvalidateLocal(window, window->port.portRect);
    // Linked before ReviewFront, which finds the front window by walking the list. A visible
    // window linked in front becomes active here.
    LinkBehind(window, behind);
    ReviewFront();
    if (visible)
        ScreenChanged();
    return window;
}

WindowPtr TbNewWindow(void* storage, const Rect& bounds, const unsigned char* title, bool visible,
    int16_t procID, WindowPtr behind, bool goAwayFlag, intptr_t refCon)
{
    return TbNewColorWindow(storage, bounds, title, visible, procID, behind, goAwayFlag, refCon);
}

void TbDisposeWindow(WindowPtr window)
{
    if (!TbIsWindow(window))
        return;
    // Kept aside because the record is gone by the time the screen is told.
    const bool wasVisible = window->visible;
    Unlink(window);
    // Otherwise ReviewFront would read the deleted record to queue its deactivation. A disposed
    // window therefore gets no deactivation.
    if (gActiveWindow == window)
        gActiveWindow = nullptr;
    const uint32_t number = window->number;
    // Activations still waiting for this window are dropped along with its other events.
    std::erase_if(gActivations, [number](const TbActivation& a) { return a.windowNumber == number; });
    TbDropWindowEvents(number);
    // The current port would otherwise point into the freed record.
    if (TbGetPort() == &window->port)
        TbSetPort(nullptr);
    if (window->surface != nullptr && sHooks.disposeSurface != nullptr)
        sHooks.disposeSurface(window->surface, sHooks.context);
    TbClosePort(&window->port);
    TbDisposeRegion(window->updateRgn);
    TbDisposeRegion(window->visRgn);
    delete window;
    // Runs after the window has left the list, so the next visible one gets its activation.
    ReviewFront();
    if (wasVisible)
        ScreenChanged();
}

void TbDisposeAllWindows()
{
    // Each call unlinks the head, so the loop ends. On the way each next visible window becomes
    // active until its own turn comes.
    while (gFirstWindow != nullptr)
        TbDisposeWindow(gFirstWindow);
    gActivations.clear();
}

WindowPtr TbGetWindowList()
{
    return gFirstWindow;
}

WindowPtr TbGetNextWindow(WindowPtr window)
{
    return TbIsWindow(window) ? window->nextWindow : nullptr;
}

WindowPtr TbFrontWindow()
{
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow) {
        // A help window floats over the others and never becomes active.
        if (w->visible && w->windowKind != kTbHelpWindowKind)
            return w;
    }
    return nullptr;
}

// Compares addresses along the list without reading through the pointer, so a pointer to a
// disposed window is answered with false, unless a new window has taken the same address.
bool TbIsWindow(WindowPtr window)
{
    if (window == nullptr)
        return false;
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow) {
        if (w == window)
            return true;
    }
    return false;
}

// --- place and size ---

void TbMoveWindow(WindowPtr window, int16_t h, int16_t v, bool front)
{
    if (!TbIsWindow(window))
        return;
    // Point holds v first, the reverse of the parameters. The regions are in local coordinates, so
    // a move leaves them as they are.
    window->origin = Point{v, h};
    if (front)
        TbSelectWindow(window);
    if (window->visible)
        ScreenChanged();
}

void TbSizeWindow(WindowPtr window, int16_t width, int16_t height, bool update)
{
    if (!TbIsWindow(window) || width < 0 || height < 0)
        return;
    const Rect old = window->port.portRect;
    if (window->surface != nullptr) {
        // The surface is resized before any field changes: if the hook is absent or refuses, the
        // window keeps its old size throughout.
        if (sHooks.resizeSurface == nullptr
            || !sHooks.resizeSurface(window->surface, std::max<int16_t>(1, width), std::max<int16_t>(1, height),
                sHooks.context))
            return;
    }
    window->port.portRect = Rect{0, 0, height, width};
    RgnHandle content = TbNewRegion();
    if (content != nullptr) {
        TbRectRegion(content, window->port.portRect);
        // Cuts off what lay in a part the window has just lost, as rule 3 demands.
        TbSectRegion(window->updateRgn, content, window->updateRgn);
        TbDisposeRegion(content);
    }
    // During an update visRgn is the area being redrawn; TbEndUpdate then sets it from the new
    // size.
    if (window->updateNesting == 0)
        TbRectRegion(window->visRgn, window->port.portRect);
    if (update) {
        // Only the gained strips need drawing. Growing from 300 by 200 to 350 by 220 adds columns
        // 300 to 350 over the full height, then rows 200 to 220 over the full width; the shared
        // corner merges in the union.
        if (width > old.right)
            InvalidateLocal(window, Rect{0, old.right, height, width});
        if (height > old.bottom)
            InvalidateLocal(window, Rect{old.bottom, 0, height, width});
    }
    if (window->visible)
        ScreenChanged();
}

void TbShowWindow(WindowPtr window)
{
    if (!TbIsWindow(window) || window->visible)
        return;
    window->visible = true;
    ReviewFront();
    ScreenChanged();
}

void TbHideWindow(WindowPtr window)
{
    if (!TbIsWindow(window) || !window->visible)
        return;
    // The window keeps its place in the list, so showing it again brings it back there.
    // ReviewFront passes the activation to the next visible window.
    window->visible = false;
    ReviewFront();
    ScreenChanged();
}

void TbSelectWindow(WindowPtr window)
{
    TbBringToFront(window);
}

void TbBringToFront(WindowPtr window)
{
    // A window already first is left alone, with no activation and no redraw.
    if (!TbIsWindow(window) || gFirstWindow == window)
        return;
    Unlink(window);
    LinkBehind(window, TbInFront());
    ReviewFront();
    if (window->visible)
        ScreenChanged();
}

void TbSendBehind(WindowPtr window, WindowPtr behind)
{
    // A window cannot go behind itself: once unlinked, it would no longer mark a place in the
    // list.
    if (!TbIsWindow(window) || behind == window)
        return;
    Unlink(window);
    LinkBehind(window, behind);
    ReviewFront();
    if (window->visible)
        ScreenChanged();
}

// Changes only the look: no activation is queued and gActiveWindow stays. The setting lasts until
// the next ReviewFront.
void TbHiliteWindow(WindowPtr window, bool hilite)
{
    if (!TbIsWindow(window) || window->hilited == hilite)
        return;
    window->hilited = hilite;
    if (window->visible)
        ScreenChanged();
}

// --- the record's fields ---

GrafPtr TbGetWindowPort(WindowPtr window)
{
    // Tests for null only and does not search the list, so the caller must hold a window that
    // still exists.
    return window != nullptr ? &window->port : nullptr;
}

WindowPtr TbGetPortWindow(GrafPtr port)
{
    if (port == nullptr)
        return nullptr;
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow) {
        if (&w->port == port)
            return w;
    }
    return nullptr;
}

bool TbIsWindowVisible(WindowPtr window)
{
    return TbIsWindow(window) && window->visible;
}

bool TbIsWindowHilited(WindowPtr window)
{
    return TbIsWindow(window) && window->hilited;
}

int16_t TbGetWindowDefinition(WindowPtr window)
{
    return TbIsWindow(window) ? window->procID : 0;
}

int16_t TbGetWindowKind(WindowPtr window)
{
    return TbIsWindow(window) ? window->windowKind : 0;
}

void TbSetWindowKind(WindowPtr window, int16_t kind)
{
    // The kind decides whether TbFrontWindow passes over the window, but hiliting and activation
    // follow only at the next ReviewFront.
    if (TbIsWindow(window))
        window->windowKind = kind;
}

bool TbGetWindowGoAwayFlag(WindowPtr window)
{
    return TbIsWindow(window) && window->goAwayFlag;
}

bool TbHasWindowZoomBox(WindowPtr window)
{
    // Boxes follow from the definition alone: kTbZoomDocumentProc has both zoom and grow box,
    // kTbZoomNoGrowProc only the first, kTbDocumentProc only the second.
    return TbIsWindow(window) && (window->procID == kTbZoomDocumentProc || window->procID == kTbZoomNoGrowProc);
}

bool TbHasWindowGrowBox(WindowPtr window)
{
    return TbIsWindow(window) && (window->procID == kTbDocumentProc || window->procID == kTbZoomDocumentProc);
}

bool TbHasWindowTitleBar(WindowPtr window)
{
    return TbIsWindow(window) && HasTitleBar(window->procID);
}

void TbSetWindowTitle(WindowPtr window, const unsigned char* title)
{
    // Tests for null only, because TbNewColorWindow sets the title before the window is in the
    // list.
    if (window == nullptr)
        return;
    window->title[0] = 0;
    // The length byte is copied too: a title of 5 characters takes 6 bytes, and the longest, 255,
    // exactly fills the 256 of the record.
    if (title != nullptr)
        std::memcpy(window->title, title, size_t(title[0]) + 1);
    if (window->visible && HasTitleBar(window->procID))
        ScreenChanged();
}

void TbGetWindowTitle(WindowPtr window, unsigned char* title)
{
    if (title == nullptr)
        return;
    // A window not in the list gives an empty title. Otherwise up to 256 bytes are written, which
    // the caller's buffer must hold.
    title[0] = 0;
    if (TbIsWindow(window))
        std::memcpy(title, window->title, size_t(window->title[0]) + 1);
}

void TbSetWindowRefCon(WindowPtr window, intptr_t refCon)
{
    if (TbIsWindow(window))
        window->refCon = refCon;
}

intptr_t TbGetWindowRefCon(WindowPtr window)
{
    return TbIsWindow(window) ? window->refCon : 0;
}

TbWindowFrameWidths TbGetWindowFrameWidths(WindowPtr window)
{
    if (!TbIsWindow(window))
        return TbWindowFrameWidths{0, 0, 0, 0};
    // The title bar lies within the thick border, so the top is as wide as both together.
    if (HasTitleBar(window->procID))
        return TbWindowFrameWidths{int16_t(kTbThickBorder + kTbTitleBarHeight), kTbThickBorder, kTbThickBorder,
            kTbThickBorder};
    switch (window->procID) {
    case kTbDialogBoxProc:
        return TbWindowFrameWidths{kTbThickBorder, kTbThickBorder, kTbThickBorder, kTbThickBorder};
    case kTbAltDialogBoxProc:
        return TbWindowFrameWidths{1, 1, int16_t(1 + kTbShadowWidth), int16_t(1 + kTbShadowWidth)};
    default:
        return TbWindowFrameWidths{1, 1, 1, 1};
    }
}

Rect TbGetWindowContentRect(WindowPtr window)
{
    if (!TbIsWindow(window))
        return Rect{0, 0, 0, 0};
    const Rect& r = window->port.portRect;
    // The port rectangle starts at 0, 0, so its bottom and right are the height and width: origin
    // v 100 and height 200 give bottom 300.
    return Rect{window->origin.v, window->origin.h, Clamp16(int32_t(window->origin.v) + r.bottom),
        Clamp16(int32_t(window->origin.h) + r.right)};
}

Rect TbGetWindowStructureRect(WindowPtr window)
{
    Rect content = TbGetWindowContentRect(window);
    TbWindowFrameWidths frame = TbGetWindowFrameWidths(window);
    return Rect{Clamp16(int32_t(content.top) - frame.top), Clamp16(int32_t(content.left) - frame.left),
        Clamp16(int32_t(content.bottom) + frame.bottom), Clamp16(int32_t(content.right) + frame.right)};
}

void TbGetWindowStructureRegion(WindowPtr window, RgnHandle region)
{
    TbRectRegion(region, TbGetWindowStructureRect(window));
}

void TbGetWindowContentRegion(WindowPtr window, RgnHandle region)
{
    TbRectRegion(region, TbGetWindowContentRect(window));
}

void* TbGetNativeWindow(WindowPtr window)
{
    // The native window is the record's own address, which TbWindowFromNative looks up in the list
    // before answering it.
    return TbIsWindow(window) ? static_cast<void*>(window) : nullptr;
}

WindowPtr TbWindowFromNative(void* nativeWindow)
{
    WindowPtr window = static_cast<WindowPtr>(nativeWindow);
    return TbIsWindow(window) ? window : nullptr;
}

uint32_t TbGetWindowNumber(WindowPtr window)
{
    return TbIsWindow(window) ? window->number : 0;
}

WindowPtr TbWindowFromNumber(uint32_t number)
{
    if (number == 0)
        return nullptr;
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow) {
        if (w->number == number)
            return w;
    }
    return nullptr;
}

// --- drawing ---

NativeDeviceContext* TbGetPortDC(GrafPtr port)
{
    if (port == nullptr)
        return nullptr;
    // Tested first, since the desktop port is not in the window list and the search below would
    // answer null.
    if (port == &gDesktopPort)
        return sHooks.desktopSurface != nullptr ? sHooks.desktopSurface(sHooks.context) : nullptr;
    WindowPtr window = TbGetPortWindow(port);
    return window != nullptr ? SurfaceOf(window) : nullptr;
}

GrafPtr TbGetWindowManagerPort()
{
    EnsureDesktop();
    return &gDesktopPort;
}

RgnHandle TbGetGrayRegion()
{
    EnsureDesktop();
    return gGrayRegion;
}

void TbWindowDrawn(WindowPtr window)
{
    if (TbIsWindowVisible(window))
        ScreenChanged();
}

NativeDeviceContext* TbGetWindowSurface(WindowPtr window)
{
    // Unlike TbGetPortDC, this does not create a missing surface.
    return TbIsWindow(window) ? window->surface : nullptr;
}

// --- update regions ---

void TbInvalRect(const Rect& rect)
{
    if (WindowPtr window = CurrentWindow())
        InvalidateLocal(window, rect);
}

void TbValidRect(const Rect& rect)
{
    WindowPtr window = CurrentWindow();
    RgnHandle removed = TbNewRegion();
    if (window != nullptr && removed != nullptr) {
        TbRectRegion(removed, rect);
        TbDiffRegion(window->updateRgn, removed, window->updateRgn);
    }
    // Reached with or without a window, so the temporary region is released on both paths.
    TbDisposeRegion(removed);
}

void TbInvalRegion(RgnHandle region)
{
    WindowPtr window = CurrentWindow();
    if (window == nullptr || region == nullptr)
        return;
    RgnHandle added = TbNewRegion();
    if (added == nullptr)
        return;
    // The caller's region may reach beyond the content, so it is cut in a temporary one and stays
    // unchanged itself.
    TbRectRegion(added, window->port.portRect);
    TbSectRegion(added, region, added);
    TbUnionRegion(window->updateRgn, added, window->updateRgn);
    TbDisposeRegion(added);
}

void TbValidRegion(RgnHandle region)
{
    // Taking away cannot reach beyond the content, so no cut is needed here.
    if (WindowPtr window = CurrentWindow())
        TbDiffRegion(window->updateRgn, region, window->updateRgn);
}

void TbGetWindowUpdateRegion(WindowPtr window, RgnHandle region)
{
    if (TbIsWindow(window))
        TbCopyRegion(window->updateRgn, region);
    else
        TbSetEmptyRegion(region);
}

void TbBeginUpdate(WindowPtr window)
{
    if (!TbIsWindow(window))
        return;
    ++window->updateNesting;
    // The pending area becomes the drawable one and is then emptied, in this order. What is
    // invalidated while drawing thus gathers in updateRgn for a later update.
    TbCopyRegion(window->updateRgn, window->visRgn);
    TbSetEmptyRegion(window->updateRgn);
    NativeDeviceContext* surface = SurfaceOf(window);
    if (surface != nullptr && sHooks.clipSurface != nullptr)
        sHooks.clipSurface(surface, window->visRgn, sHooks.context);
}

void TbEndUpdate(WindowPtr window)
{
    // A call without a matching TbBeginUpdate is ignored, which keeps the count from going below
    // 0.
    if (!TbIsWindow(window) || window->updateNesting == 0)
        return;
    // Only the outermost end lifts the restriction.
    if (--window->updateNesting > 0)
        return;
    TbRectRegion(window->visRgn, window->port.portRect);
    // A null region takes the clip off the surface again.
    if (window->surface != nullptr && sHooks.clipSurface != nullptr)
        sHooks.clipSurface(window->surface, nullptr, sHooks.context);
    if (window->visible)
        ScreenChanged();
}

WindowPtr TbFindUpdateWindow()
{
    // Goes front to back. The same window is answered again until its update region is emptied, by
    // TbBeginUpdate or by validating it.
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow) {
        if (w->visible && !TbIsEmptyRegion(w->updateRgn))
            return w;
    }
    return nullptr;
}

// --- points ---

namespace {

// The close box at the title bar's right end, the zoom box left of it.
Rect TitleBox(const Rect& structure, int16_t index)
{
    // Index 0 leaves 2 pixels to the border; each further index moves left by one box and a gap of
    // 2.
    const int16_t right = int16_t(structure.right - kTbThickBorder - 2 - index * (kTbTitleBoxSize + 2));
    const int16_t top = int16_t(structure.top + kTbThickBorder + (kTbTitleBarHeight - kTbTitleBoxSize) / 2);
    return Rect{top, int16_t(right - kTbTitleBoxSize), int16_t(top + kTbTitleBoxSize), right};
}

} // namespace

Rect TbGetWindowGoAwayRect(WindowPtr window)
{
    if (!TbGetWindowGoAwayFlag(window))
        return Rect{0, 0, 0, 0};
    return TitleBox(TbGetWindowStructureRect(window), 0);
}

Rect TbGetWindowZoomRect(WindowPtr window)
{
    if (!TbHasWindowZoomBox(window))
        return Rect{0, 0, 0, 0};
    // Without a close box the zoom box takes the rightmost place.
    return TitleBox(TbGetWindowStructureRect(window), TbGetWindowGoAwayFlag(window) ? 1 : 0);
}

Rect TbGetWindowGrowRect(WindowPtr window)
{
    if (!TbHasWindowGrowBox(window))
        return Rect{0, 0, 0, 0};
    Rect content = TbGetWindowContentRect(window);
    // The bottom-right corner of the content. In a content smaller than the box, the std::max
    // stops it at the content's top or left edge.
    return Rect{int16_t(std::max<int32_t>(content.top, content.bottom - kTbGrowBoxSize)),
        int16_t(std::max<int32_t>(content.left, content.right - kTbGrowBoxSize)), content.bottom, content.right};
}

int16_t TbFindWindow(Point point, WindowPtr* window)
{
    if (window != nullptr)
        *window = nullptr;
    // Tested before the windows, so a window reaching under the menu bar cannot be hit there. The
    // answered window stays null, as it does for the desktop.
    if (point.v >= 0 && point.v < gMenuBarHeight)
        return kTbInMenuBar;
    for (WindowPtr w = gFirstWindow; w != nullptr; w = w->nextWindow) {
        // The first visible window from the front whose frame holds the point decides; those
        // behind it are not asked.
        if (!w->visible || !TbPtInRect(point, TbGetWindowStructureRect(w)))
            continue;
        if (window != nullptr)
            *window = w;
        // The boxes are tested before the content and the title bar because they lie inside them.
        // A window without a given box answers an empty rectangle for it.
        if (TbPtInRect(point, TbGetWindowGoAwayRect(w)))
            return kTbInGoAway;
        if (TbPtInRect(point, TbGetWindowZoomRect(w)))
            return kTbInZoomOut;
        if (TbPtInRect(point, TbGetWindowGrowRect(w)))
            return kTbInGrow;
        if (TbPtInRect(point, TbGetWindowContentRect(w)))
            return kTbInContent;
        if (HasTitleBar(w->procID)) {
            const Rect structure = TbGetWindowStructureRect(w);
            const Rect title = {structure.top, structure.left,
                int16_t(structure.top + kTbThickBorder + kTbTitleBarHeight), structure.right};
            if (TbPtInRect(point, title))
                return kTbInDrag;
        }
        // The rest of the frame: a titled window is dragged by its whole
        // border; a frame without title bar counts as content.
        return HasTitleBar(w->procID) ? kTbInDrag : kTbInContent;
    }
    return kTbInDesk;
}

void TbGlobalToLocal(Point* point)
{
    WindowPtr window = CurrentWindow();
    if (point == nullptr || window == nullptr)
        return;
    // With the origin at h 100, global 130 becomes local 30. TbLocalToGlobal adds the same origin
    // back, so the two undo each other unless a value saturates.
    point->h = Clamp16(int32_t(point->h) - window->origin.h);
    point->v = Clamp16(int32_t(point->v) - window->origin.v);
}

void TbLocalToGlobal(Point* point)
{
    WindowPtr window = CurrentWindow();
    if (point == nullptr || window == nullptr)
        return;
    point->h = Clamp16(int32_t(point->h) + window->origin.h);
    point->v = Clamp16(int32_t(point->v) + window->origin.v);
}

// --- for the event queue ---

bool TbTakeActivation(TbActivation* out)
{
    while (!gActivations.empty()) {
        TbActivation next = gActivations.front();
        gActivations.pop_front();
        // Entries whose number no longer finds a window are dropped, and the search goes on to the
        // next one.
        if (TbWindowFromNumber(next.windowNumber) != nullptr) {
            *out = next;
            return true;
        }
    }
    return false;
}
