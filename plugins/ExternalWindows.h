// Plug-in areas in windows of their own (external windows). A plug-in area
// routine is a command of a loaded plug-in; the program talks to it through
// the area event record: it fills the record, calls the routine with the
// record, the area's rectangle, its name and its private data (a 32-bit
// value that belongs to the plug-in), and reads the answer the routine left
// in the record. An external window is a whole window such a routine
// drives: OpenExternalWindow makes the window, sends the area its
// initialisation (16) and keeps an entry in the external window table
// until the window closes (41, then 17; an answer of 122 refuses and is
// followed by 40). The event loops route events, menu commands, the edit
// menu and idle time here; the quit sequence and the end of a process close
// the windows. Method "Open area window" opens one. Layer: plugins. One
// thread: each window is served only while its owning process is current.
#pragma once

#include "framework/core/AreaEventRecord.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>
#include <vector>

struct TbEventRecord;
class VPlugInNotifierList;


// Event codes of the area protocol that external windows send.
constexpr int16_t kAreaEventIdle = 0;
constexpr int16_t kAreaEventDraw = 6;
constexpr int16_t kAreaEventInit = 16;
constexpr int16_t kAreaEventDeinit = 17;
constexpr int16_t kAreaEventMouseMoved = 18;
constexpr int16_t kAreaEventOptions = 20;
constexpr int16_t kAreaEventActivate = 21;
constexpr int16_t kAreaEventDeactivate = 22;
constexpr int16_t kAreaEventResized = 24;
constexpr int16_t kAreaEventResizing = 25;
constexpr int16_t kAreaEventSelect = 40;
constexpr int16_t kAreaEventDeselect = 41;
constexpr int16_t kAreaEventMenuCommand = 42;
constexpr int16_t kAreaEventAdjustEditMenu = 43;
constexpr int16_t kAreaEventSizeLimit = 50;
// Answers.
constexpr int32_t kAreaAnswerNoRoutine = 4444;
constexpr int32_t kAreaAnswerRefuseClose = 122;
constexpr int32_t kAreaAnswerKeyNotHandled = 112;
constexpr int32_t kAreaMessageProgramCloses = 130;
constexpr int16_t kAreaAnswerSizeLimit = 121;

// Modes of sending: initialise, as the record says, deinitialise, event 18.
constexpr int16_t kAreaSendInit = 0;
constexpr int16_t kAreaSendAsIs = 1;
constexpr int16_t kAreaSendDeinit = 2;
constexpr int16_t kAreaSendMouseMoved = 3;

// The area an event goes to: its routine (a 1-based command number of the
// loaded plug-ins' command table, 0 none), rectangle, name, private data
// and the two pairing bytes (21/22 and 40/41).
struct PluginAreaTarget {
    int16_t routine = 0;
    Rect rect{};
    unsigned char name[32] = {};
    int32_t privateData = 0;
    uint8_t activePair = 0;
    uint8_t selectedPair = 0;
};

// Sends gAreaEvent to the area in the mode given (pairing and mode rules),
// and leaves the routine's answer in gAreaEvent; the area's private data
// and pairing bytes follow what the call did. Without a routine, message
// becomes 4444 and nothing is called.
void SendPlugInAreaEvent(PluginAreaTarget* area, int16_t mode);

// The routine of a name in the loaded plug-ins' command table (the name as
// listed, or without its leading prefix character); 0 when none.
int16_t FindAreaRoutine(const unsigned char* name);

// --- the external window table ---
// Entries are numbered from 1. Closing states.
constexpr int32_t kExternalOpen = 0;
constexpr int32_t kExternalCloseRequested = 1;
constexpr int32_t kExternalClosing = 2;

int16_t CountExternalWindows();
// 1-based entry of the window; 0 when it is no external window.
int16_t FindExternalWindowIndex(WindowPtr window);
bool IsExternalWindow(WindowPtr window);
// 1-based entry whose area holds that private data; 0 when none.
int16_t FindExternalWindowOfArea(int32_t privateData);
WindowPtr ExternalWindowAt(int16_t index);
int32_t ExternalWindowPrivateData(int16_t index);
// The entry's watches (owned by the entry; null when none). Setting a list
// replaces (and deletes) the one before.
VPlugInNotifierList* ExternalWindowNotifiers(int16_t index);
void SetExternalWindowNotifiers(int16_t index, VPlugInNotifierList* list);

// Sends gAreaEvent to the entry's area (only for a window of the current
// process; otherwise nothing is sent).
void SendExternalWindowEvent(int16_t index, int16_t mode);

// The drag-and-drop properties block the plug-in set for the entry's
// window (empty: none; null for no entry), and setting it (false for no
// entry).
const std::vector<uint8_t>* ExternalWindowDragProperties(int16_t index);
bool SetExternalWindowDragProperties(int16_t index, const std::vector<uint8_t>& bytes);
// The entry whose area is being called (an event sent to it is running),
// 0 when none.
int16_t ExternalWindowBeingCalled();
// The process that owns the entry's window, 0 for no entry.
int16_t ExternalWindowProcess(int16_t index);
// Sends a drag event (80 acceptance, 81 and 83 feedback with when the
// feedback kind, 82 the drop) to the entry's area, the mouse global in
// where and no message; answers the plug-in's answer word (modifiers:
// "OK" 0x4F4B, "NO" 0x4E4F), 0 when not sent. For a window of another
// process the call runs in that process's context and comes back.
// gAreaEvent is as it was afterwards.
int16_t SendExternalWindowDragEvent(int16_t index, int16_t what, Point global, int32_t when);

// Opens the window of the area routine: kind (as "Open window" takes it),
// title (at most 80 characters), kept on the screen or not. Null when the
// routine is unknown, the window cannot be made or the plug-in refuses it
// (its private data still 0 after the initialisation).
WindowPtr OpenExternalWindow(const unsigned char* routineName, const Rect& bounds, const unsigned char* title,
    int16_t procId, bool keepOnScreen);
// The same for a routine given by its number in the command table.
WindowPtr OpenExternalWindowOfRoutine(int16_t routine, const Rect& bounds, const unsigned char* title, int16_t procId,
    bool keepOnScreen);
// The area routine of a package built into the client (its first command);
// 0 when the package is not registered.
int16_t PackageAreaRoutine(int16_t packageId);
// Closes the window (by the program: process end or quit, the area gets
// message 130); false when the plug-in refused or it is no external window.
bool CloseExternalWindow(WindowPtr window, bool byProgram);
// The quit: closes the current process's windows, asks the others' owners
// to close theirs and yields until the table is empty, giving up after 600
// ticks without a window being closed.
void CloseAllExternalWindows();
// The end of a process: closes its windows (by the program); a window
// whose area refuses is disposed of all the same, since its process is gone.
void CloseProcessExternalWindows(int16_t process);
// Idle time: the current process's windows whose closing was asked close,
// the others get a null event.
void IdleExternalWindows();
// Draws the window (event 6); false when it is no external window.
bool DrawExternalWindow(WindowPtr window);
// Routes a toolbox event; true when an external window took it.
bool HandleExternalWindowEvent(const TbEventRecord& event);
// A menu command (menu << 16 | item) for the front window when external;
// true when sent.
bool ExternalWindowMenuCommand(int32_t command);
// Lets the front external window enable its edit menu items.
void AdjustExternalWindowEditMenu(int16_t editMenu);

// Retitles the window of the entry (an empty title: the default one).
void RetitleExternalWindow(int16_t index, const unsigned char* title);

// Method command "Open area window" (and its registration).
void RegisterAreaWindowCommands();

// The tables are emptied (tests); the windows are disposed without events.
void ResetExternalWindowsForTest();
