// Small operations on menus, windows, text edit records and process-wide
// counters and registries that many parts of the program repeat.
#pragma once

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbStyledTextEdit.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>

struct TbControlRecord;

// --- menus ---
void SetMenuItemEnabled(MenuHandle menu, int16_t item, bool enabled);
void EnableMenuItemPassThrough(MenuHandle menu, int16_t item);
bool SetMenuItemText(MenuHandle menu, int16_t item, const unsigned char* text);
// The menu command (menu in the high word, item in the low) a key-down or
// auto-key event with the command key (Ctrl here) chooses; 0 otherwise. A
// control character stands for its letter.
int32_t MenuCommandFromKeyEvent(const TbEventRecord& event);
// True for a mouse-down in the menu bar; *window is then the window under
// the point (null in the bar), and null otherwise.
bool MenuBarMouseDown(const TbEventRecord& event, WindowPtr* window);

// --- windows and controls ---
// The height of a window's title bar as the program lays windows out.
int16_t GetWindowTitleHeight();
// Follows the zoom box while the button is down; true when released in it.
bool TrackZoomBox(WindowPtr window, Point point, int16_t part);
void TextEditAutoViewOn(TbTextEditRecord* te);
void TextEditAutoViewOff(TbTextEditRecord* te);
// The control's highlight byte (0 active, 255 dimmed); 255 for null.
uint8_t GetControlHilite(const TbControlRecord* control);

// The cursor (null: the arrow) for the window: left as it is while the
// mouse is over another window that is active (hilited), which sets its
// own; else set.
void SetCursorForWindow(Handle cursor, WindowPtr window);

// --- handles ---
// The values a block keeps at its end: a 32-bit value 6 bytes and a 16-bit
// value 2 bytes before the end, big-endian. When the byte two bytes before
// the end is not 0, the last 6 bytes are stored reversed: they are turned
// round in place first. False (both 0) for a block shorter than 6 bytes.
bool GetHandleTrailer(Handle handle, int16_t* value16, int32_t* value32);

// --- process-wide counters and registries ---
// The nesting count the plug-in areas read.
void IncGlobalNesting();
void DecGlobalNesting();
int16_t GlobalNesting();
// A plug-in area's resource: 'KQpx' when flag is set, else 'KQPX'.
Handle GetPluginAreaResource(bool flag, int16_t id);
// The object registry: one object per non-zero key. A null object removes
// the key. False when the table is full (kObjectRegistryCapacity keys).
constexpr int32_t kObjectRegistryCapacity = 64;
bool SetObjectForKey(uint32_t key, void* object);
void* ObjectForKey(uint32_t key);
void ClearObjectRegistry();

// --- small utilities ---
// Stores the default into *variable when it holds 0; answers *variable.
int32_t DefaultIfNull(int32_t defaultValue, int32_t* variable);
// Trivial callbacks: the argument back, and nothing.
intptr_t IdentityCallback(intptr_t value);
void EmptyHook();
// The carriage returns (13) of a Pascal string.
int32_t CountLinesCR(const unsigned char* text);
// a "$" b ".sel" as a Pascal string, cut to 63 characters.
constexpr int32_t kSelectionFileNameLimit = 63;
void MakeSelectionFileName(const unsigned char* a, const unsigned char* b, unsigned char* destination);
// The font sizes a size list offers.
constexpr int16_t kFontSizeList[] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 22, 24, 36};
// The digits of a Pascal string as an unsigned 16-bit number, every other
// character skipped ("1,024 pt" gives 1024); a number past 65535 wraps as
// the 16-bit word it is stored in.
uint16_t NumberFromDigitsText(const unsigned char* text);
