// Small services between the toolbox's windows and the frame they are shown
// in: screen rectangles in global coordinates, zooming and dragging a
// window, the right-to-left layout, hiding the menu bar, the mouse buttons
// and Caps Lock, button presses by keyboard mnemonic, the creation settings
// of the next window and the count of open query windows. One thread.
#pragma once

#include "process/WindowTable.h"

#include <cstdint>

struct Point;
struct Rect;

// --- rectangles and windows ---
// With wholeDesktop the whole screen {0, 0, height, width}; without, the
// area windows are placed in: below the main toolbar (none yet: height 0),
// to the frame's right and bottom.
void GetScreenBounds(Rect* out, bool wholeDesktop);
// The height of the main toolbar; 0 while there is none.
int16_t MainToolbarHeight();
// The zoom-box part (8) maximises a window (unless maximised); any other
// part restores a maximised one. Windows without a zoom box are ignored.
void ToggleWindowZoom(ShellWindow window, int16_t part);
bool IsWindowMaximised(ShellWindow window);
// The rectangle (global, in/out) as it would be were the window in its
// normal state: for a maximised window moved by the difference between its
// normal and its current position and given the normal size; then raised
// by the main toolbar's height.
void AdjustPlacementRect(ShellWindow window, Rect* rect);
// The rectangle (in/out) from screen coordinates into the client
// coordinates of the frame the window is shown in, whose client area
// starts under the toolbox's 20-pixel menu bar: top and bottom move down by
// 20. The frame is the screen here, so nothing else changes; nothing for a
// window that is not the toolbox's.
void ScreenRectToWindowRect(ShellWindow window, Rect* rect);
// Drags the window from the mouse's position while the button is held.
void DragWindowByCaption(ShellWindow window);
// Moves the floating windows down by offset pixels (the main toolbar grew).
void ShiftWindowsForToolbar(int16_t offset);
// The part of the screen under the point, and the window there.
int16_t FindWindowAt(Point point, ShellWindow* window, int32_t ignored);
// Whether the window is collapsed (then its pending update is dropped);
// the toolbox's windows do not collapse.
bool RedrawWindowIfNeeded(ShellWindow window);
// The drawing is synchronous on this system: nothing to flush.
void FlushGdi(int32_t ignored);

// --- right-to-left layout ---
// The database's setting (2: right to left) and the applied state (2: applied).
extern int32_t RightToLeftSetting;
// Applies the layout when the setting asks for it and on is set, removes it
// when applied otherwise; every window is drawn again after a change. The
// previously applied state.
int32_t SetWindowsRightToLeft(bool on);
// The same as last asked, after the setting changed.
int32_t ReapplyWindowsRightToLeft();
int32_t AppliedRightToLeftState();
// Marks one window as laid out right to left (only while the setting is 2).
void SetWindowRightToLeft(ShellWindow window, bool flag);
bool IsWindowRightToLeft(ShellWindow window);

// --- menus ---
int16_t GetNativeMenuBarHeight();
// Hides the menu bar (remembering its height) when shown; ShowMenuBar gives
// it back and answers 1, or 0 when it was not hidden.
void HideMenuBar();
int32_t ShowMenuBar();
// The help menu, the last menu of the frame's menu bar: the frame draws no
// native menus, so the shell keeps its items (id and text; a separator has
// no text) for the help files' code and the menu layer to read. Positions
// and item numbers count from 1; an insertion past the end appends.
void InsertHelpMenuItem(int16_t position, const unsigned char* text, int32_t id);
void DeleteHelpMenuItem(int16_t item);
int16_t CountHelpMenuItems();
// Item (from 1): its id and text (empty for a separator); false outside the menu.
bool GetHelpMenuItem(int16_t item, int32_t* id, unsigned char* text);
void ClearHelpMenu();

// --- keyboard and mouse ---
// 1 for the primary button held, 2 for the secondary, 3 for both.
int16_t GetMouseButtons();
// The Caps Lock toggle in the low bit.
int16_t GetCapsLockKeyState();
// The buttons of a window: those of the dialog shown in it
// (DialogMnemonicButtons) unless a test stands in for them.
class MnemonicButtons {
public:
    virtual ~MnemonicButtons() = default;
    virtual int32_t CountButtons(ShellWindow window) = 0;
    // The title of button index (from 0) as a Pascal string; false for none.
    virtual bool ButtonTitle(ShellWindow window, int32_t index, unsigned char* title) = 0;
    virtual bool IsActive(ShellWindow window, int32_t index) = 0;
    // Shows the button pressed or released, and sends its click.
    virtual void SetPressed(ShellWindow window, int32_t index, bool pressed) = 0;
    virtual void Click(ShellWindow window, int32_t index) = 0;
};
// The buttons must outlive their use; Reset returns to the dialogs' own.
void SetMnemonicButtons(MnemonicButtons& buttons);
void ResetMnemonicButtons();
// Presses every button of the front document window whose title has '&'
// before the character (upper-cased, not as the title's last character);
// the count pressed.
int32_t PressMnemonicButtons(uint16_t character);
// Whether the title (a Pascal string) marks the character with '&'.
bool TitleHasMnemonic(const unsigned char* title, uint16_t character);
// Shows the button pressed for 15 ticks, then clicks it; an inactive button
// is left alone.
void PressButtonBriefly(ShellWindow window, int32_t index);
// A press of the left button at the window-local point (vertical,
// horizontal) without modifier keys, posted to the toolbox's queue as the
// window's control would receive it from the system; nothing for a window
// that is not the toolbox's.
void SendClickToControl(ShellWindow window, int16_t vertical, int16_t horizontal);
// The query editor's windows: OpenQueryWindowCount counts them.
extern int16_t OpenQueryWindowCount;
void QueryWindowOpened(int32_t ignored);
void QueryWindowClosed(int32_t ignored);

// --- the next window ---
// The icon the next window gets (205 by default); the frame shows no icon
// per window, so it only returns to the default once a window took it.
void SetNextWindowIcon(int16_t id);
int16_t GetNextWindowIcon();
void SetWindowSmallIcon(ShellWindow window);
// The creation settings of the next native window for a window kind and
// variant; settings that no rule gives leave the record as it was.
struct NativeWindowRecord {
    bool frameOwned = false;
    uint32_t style = 0;
    int32_t value = 0;
    int16_t words[3] = {};
    int32_t values[3] = {};
    uint8_t flag = 0;
};
void ConfigureNextNativeWindow(int32_t kind, int32_t ignored, int32_t variant);
const NativeWindowRecord& NextNativeWindowRecord();
// The window layer's option 53, which the window creation of the internal
// dialogs sets before it makes a window; kept for the window layer to read.
void SetLayerOption53();
bool LayerOption53();
