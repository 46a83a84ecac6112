// The toolbox layer's windows: one list of colour windows, front to back,
// each with its port (local coordinates: the content's top-left corner is
// (0, 0)), its drawing surface, its title, reference value and update
// region; the parts of the screen a point falls in; conversions between
// global (screen) and local coordinates; and the desktop port that draws
// over all windows. The display layer registers the surfaces and is told
// when the screen changes; without it windows have no surface and nothing
// is shown, but the list, the geometry and the update regions work.
//
// Ownership: the toolbox owns every window record from TbNewColorWindow to
// TbDisposeWindow, and every region and surface inside it. The window list
// and the desktop are process-wide; everything runs on the program's one
// thread.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

struct NativeDeviceContext;
struct TbWindowRecord;
struct TbMenuFont;
using WindowPtr = TbWindowRecord*;

// Window definitions (the procID of a new window).
constexpr int16_t kTbDocumentProc = 0;          // title, close box, grow box
constexpr int16_t kTbDialogBoxProc = 1;         // thick frame, no title
constexpr int16_t kTbPlainBoxProc = 2;          // one-pixel frame
constexpr int16_t kTbAltDialogBoxProc = 3;      // one-pixel frame with a shadow
constexpr int16_t kTbNoGrowDocumentProc = 4;    // title, close box
constexpr int16_t kTbMovableDialogProc = 5;     // title, close box as asked
constexpr int16_t kTbZoomDocumentProc = 8;      // title, close, grow and zoom boxes
constexpr int16_t kTbZoomNoGrowProc = 12;       // title, close and zoom boxes
constexpr int16_t kTbFloatingProc = 720;        // a floating palette: title, close box

// The kind of a help window (a tip beside an object): it floats in front
// of the others without ever being the front, active window.
constexpr int16_t kTbHelpWindowKind = 30001;

// "Behind" argument of TbNewColorWindow that puts the window in front.
inline WindowPtr TbInFront()
{
    return reinterpret_cast<WindowPtr>(intptr_t(-1));
}

// Parts of the screen (TbFindWindow). The zoom box always answers
// kTbInZoomOut: the toolbox keeps no zoomed state of its own (the window
// layer above keeps it).
constexpr int16_t kTbInDesk = 0;
constexpr int16_t kTbInMenuBar = 1;
constexpr int16_t kTbInContent = 3;
constexpr int16_t kTbInDrag = 4;
constexpr int16_t kTbInGrow = 5;
constexpr int16_t kTbInGoAway = 6;
constexpr int16_t kTbInZoomIn = 7;
constexpr int16_t kTbInZoomOut = 8;

// The frame drawn around the content in the classic style: a title bar
// (windows with a title), a border of the definition's width, the boxes of
// the title bar and the grow box in the content's bottom-right corner.
constexpr int16_t kTbTitleBarHeight = 18;
constexpr int16_t kTbThickBorder = 3;
constexpr int16_t kTbTitleBoxSize = 14;
constexpr int16_t kTbGrowBoxSize = 15;
constexpr int16_t kTbShadowWidth = 2;

// The frame's thickness on each side of the content (title bar included).
struct TbWindowFrameWidths {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// --- what the display layer provides ---
struct TbScreenHooks {
    // A surface (device context over a bitmap) of the size for a window's
    // content; null when it cannot be made.
    NativeDeviceContext* (*createSurface)(int32_t width, int32_t height, void* context) = nullptr;
    // A new size; the pixels that stay keep their values. False when it
    // cannot be done (the surface then stays as it was).
    bool (*resizeSurface)(NativeDeviceContext* surface, int32_t width, int32_t height, void* context) = nullptr;
    void (*disposeSurface)(NativeDeviceContext* surface, void* context) = nullptr;
    // Drawing on the surface is limited to the region (local pixels); null
    // removes the limit.
    void (*clipSurface)(NativeDeviceContext* surface, RgnHandle region, void* context) = nullptr;
    // The desktop port's surface, over the whole screen.
    NativeDeviceContext* (*desktopSurface)(void* context) = nullptr;
    // Something on the screen changed: the windows are to be composited again.
    void (*screenChanged)(void* context) = nullptr;
    // The outline (global region) shown over the screen while the mouse drags
    // or grows a window; null hides it.
    void (*showOutline)(RgnHandle outline, void* context) = nullptr;
    // The width in pixels of a menu text (Pascal, the system's character
    // set) in the menu font; unset, the menus use fixed widths.
    int32_t (*measureMenuText)(const unsigned char* text, void* context) = nullptr;
    // The same in a menu's own font; unset, such a menu is measured as the
    // others are.
    int32_t (*measureMenuTextInFont)(const TbMenuFont& font, const unsigned char* text, void* context) = nullptr;
    void* context = nullptr;
};
void TbSetScreenHooks(const TbScreenHooks& hooks);

// The screen's size (the desktop) and the height of the menu bar across its
// top; the display layer sets them (1920 x 1080 and 0 at start).
void TbSetScreenSize(int16_t width, int16_t height);
void TbGetScreenSize(int16_t* width, int16_t* height);
void TbSetMenuBarHeight(int16_t height);
int16_t TbGetMenuBarHeight();

// --- the list ---
// A new window whose content lies at bounds (global), in front of all
// windows (behind = TbInFront()), at the back (null) or behind the given
// window; its whole content is to be updated. Null when memory is short,
// when bounds is reversed or when a side exceeds the surfaces' limit.
WindowPtr TbNewColorWindow(void* storage, const Rect& bounds, const unsigned char* title, bool visible,
    int16_t procID, WindowPtr behind, bool goAwayFlag, intptr_t refCon);
// The same window (every window here is in colour).
WindowPtr TbNewWindow(void* storage, const Rect& bounds, const unsigned char* title, bool visible,
    int16_t procID, WindowPtr behind, bool goAwayFlag, intptr_t refCon);
// Takes the window out of the list and frees it; a window not in the list
// (or null) is ignored. Its events still queued are dropped.
void TbDisposeWindow(WindowPtr window);
// Disposes of every window (shutdown and tests).
void TbDisposeAllWindows();

// The first window of the list (visible or not), the next one, and the
// first visible one; null at the end.
WindowPtr TbGetWindowList();
WindowPtr TbGetNextWindow(WindowPtr window);
WindowPtr TbFrontWindow();
// Whether the window is in the list.
bool TbIsWindow(WindowPtr window);

// --- place and size ---
// The content's top-left corner goes to (h, v) global; front brings the
// window to the front as well.
void TbMoveWindow(WindowPtr window, int16_t h, int16_t v, bool front);
// The content's new size (0 or more); with update, the content the window
// gains is to be updated. Refused (nothing changes) beyond the surfaces'
// limit.
void TbSizeWindow(WindowPtr window, int16_t width, int16_t height, bool update);
void TbShowWindow(WindowPtr window);
void TbHideWindow(WindowPtr window);
// Brings the window to the front and makes it the active (hilited) one.
void TbSelectWindow(WindowPtr window);
void TbBringToFront(WindowPtr window);
// Puts the window behind another (null: at the back).
void TbSendBehind(WindowPtr window, WindowPtr behind);
void TbHiliteWindow(WindowPtr window, bool hilite);

// --- the record's fields ---
GrafPtr TbGetWindowPort(WindowPtr window);
// The window whose port this is; null for any other port.
WindowPtr TbGetPortWindow(GrafPtr port);
bool TbIsWindowVisible(WindowPtr window);
bool TbIsWindowHilited(WindowPtr window);
int16_t TbGetWindowDefinition(WindowPtr window);
// The window kind code (8 for a new window); the program's own meaning.
int16_t TbGetWindowKind(WindowPtr window);
void TbSetWindowKind(WindowPtr window, int16_t kind);
bool TbGetWindowGoAwayFlag(WindowPtr window);
bool TbHasWindowZoomBox(WindowPtr window);
bool TbHasWindowGrowBox(WindowPtr window);
bool TbHasWindowTitleBar(WindowPtr window);
// The title as a Pascal string (copied into a 256-byte buffer).
void TbSetWindowTitle(WindowPtr window, const unsigned char* title);
void TbGetWindowTitle(WindowPtr window, unsigned char* title);
void TbSetWindowRefCon(WindowPtr window, intptr_t refCon);
intptr_t TbGetWindowRefCon(WindowPtr window);
// Global rectangles of the content and of the whole window (its frame).
Rect TbGetWindowContentRect(WindowPtr window);
Rect TbGetWindowStructureRect(WindowPtr window);
TbWindowFrameWidths TbGetWindowFrameWidths(WindowPtr window);
// The same as regions (global), copied into region.
void TbGetWindowStructureRegion(WindowPtr window, RgnHandle region);
void TbGetWindowContentRegion(WindowPtr window, RgnHandle region);

// The handle by which the native layer and the framework know the window
// (its client area is the window's content), and the way back.
void* TbGetNativeWindow(WindowPtr window);
WindowPtr TbWindowFromNative(void* nativeWindow);
// The small number that stands for the window in event messages; 0 for none.
uint32_t TbGetWindowNumber(WindowPtr window);
WindowPtr TbWindowFromNumber(uint32_t number);

// The global rectangles of the title bar's boxes and of the grow box; all
// zero for a window without that box.
Rect TbGetWindowGoAwayRect(WindowPtr window);
Rect TbGetWindowZoomRect(WindowPtr window);
Rect TbGetWindowGrowRect(WindowPtr window);

// --- drawing ---
// The window's surface as it stands (null until first drawn on).
NativeDeviceContext* TbGetWindowSurface(WindowPtr window);
// The port's surface: a window's (made on first use), the desktop's, else null.
NativeDeviceContext* TbGetPortDC(GrafPtr port);
// The desktop port, over the whole screen and all windows, and the
// desktop region (the screen less the menu bar), owned by the toolbox.
GrafPtr TbGetWindowManagerPort();
RgnHandle TbGetGrayRegion();
// The window's pixels changed outside an update: the screen is shown again.
void TbWindowDrawn(WindowPtr window);

// --- update regions (local coordinates of the current port's window) ---
void TbInvalRect(const Rect& rect);
void TbValidRect(const Rect& rect);
void TbInvalRegion(RgnHandle region);
void TbValidRegion(RgnHandle region);
// The window's update region (local), copied into region.
void TbGetWindowUpdateRegion(WindowPtr window, RgnHandle region);
// Drawing on the window is limited to its update region, which becomes
// empty; TbEndUpdate lifts the limit and shows the screen again.
void TbBeginUpdate(WindowPtr window);
void TbEndUpdate(WindowPtr window);
// The front-most visible window with something to update; null for none.
WindowPtr TbFindUpdateWindow();

// --- points ---
// The part of the screen under the global point, and the window there
// (null on the desktop and the menu bar).
int16_t TbFindWindow(Point point, WindowPtr* window);
// Between global coordinates and the local ones of the current port (no
// change when the current port is not a window's).
void TbGlobalToLocal(Point* point);
void TbLocalToGlobal(Point* point);
