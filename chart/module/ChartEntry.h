// The chart module's one entry point, through which the host initialises and
// releases the module, passes it the events of chart areas and runs its
// commands; and CallHost, the module's one way back into the host (the
// plug-in interface's host entry, as a plug-in would use it). Every call
// except the initialisation reads the global record from the host's cell;
// nested calls (a command that calls the host, which calls the module
// again) give the outer call its area back when they end. Layer: chart.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct HostParamBlock;
struct TbEventRecord;
struct TbWindowRecord;

namespace plotwell {

struct ChartArea;

// Selectors of the entry besides the commands (2 to 32767).
constexpr int32_t kChartInitialise = -1;
constexpr int32_t kChartRelease = -2;
constexpr int32_t kChartAreaEvent = 1;
constexpr int32_t kChartFirstCommand = 2;
constexpr int32_t kChartLastCommand = 32767;

// Start-up codes.
constexpr int16_t kChartStartOk = 0;
constexpr int16_t kChartStartHostTooOld = 3;
constexpr int16_t kChartStartLowMemory = 4;
constexpr int16_t kChartOldestHost = 1317;
constexpr int32_t kChartLeastFreeMemory = 524288;

// The globals cell holds the record's handle (the machine's width).
int32_t ChartEntryPoint(int32_t selector, void* params, void** globalsCell, int32_t* result);

// Calls the host entry with the selector made negative (when its low 16
// bits are above 0); the host's answer word.
int32_t CallHost(int32_t selector, HostParamBlock* block);

[[nodiscard]] int16_t ChartModuleStartUp();
void ChartModuleRelease();
void CloseAllAreas();

// --- an area in a window of its own ---
// The chart window's kind; the module's cursors (14500 the arrow).
constexpr int16_t kChartWindowKind = 8;
constexpr int16_t kCursorArrow = 14500;
constexpr int16_t kCursorIBeam = 1;
// Sleeps of the loop's waits in ticks.
constexpr int32_t kSleepForever = 0x7FFFFFFF;
constexpr int32_t kSleepWithoutRegion = 2;

// The module's drawing port: an offscreen world of its own made while the
// current port and device are kept; with colour drawing at the pixel depth
// of the deepest screen, which offscreenDepth then takes. An older world is
// disposed first. Without memory for it the module has no port of its own.
void OpenModulePort();
void CloseModulePort();
// The pixel depth of the deepest screen as the toolbox layer makes worlds:
// 32 for true colour (or more than 256 colours), 8 for a palette of more
// than 2 colours, else 1.
int16_t DeepestScreenDepth();
// Loads and shows a cursor; nothing when it does not exist.
void SetCursorById(int16_t id);
// Busy phases nest across areas: the watch shows from the outermost begin
// to the outermost end, which shows the cursor given.
void BeginBusy();
void EndBusy(int16_t cursor = kCursorArrow);
// The second and third of quick clicks within 4 pixels of each other set
// the double and triple click flags; the fourth is single again.
void ClickCount(uint32_t time, Point point);
// How long the window loop may sleep: for ever in the background, not at
// all with a ruler shown, half the caret time with a text in edit.
int32_t SleepTime(const ChartArea& area);
// For the chart window of an area shown in its own window: the loop ends.
void CloseBoxClicked(TbWindowRecord* window, ChartArea& area);
// One event of the loop: a mouse-down by the window part under it, an
// update of the area's window (or of another window of the process),
// the activation of the area's window.
void DispatchWindowEvent(const TbEventRecord& event, Handle area);
// The area's window of its own, covering the main screen below the menu
// bar, and back into its form.
[[nodiscard]] int16_t OpenAreaWindow(Handle area);
void CloseAreaWindow(Handle area);
// Runs the area's window's events, waiting through the host, until the
// window is closed (or the host cannot wait, or the area goes).
void ChartWindowLoop(Handle area);
// After an area's event that asked for it: the host's tool bar hidden, the
// area shown and run in its own window, back in its form, the tool bar
// shown again when it was.
void ServeWindowRequest(Handle area);
// Follows a press until the button is released: whether the mouse was
// then inside the box (coordinates of the current port).
bool TrackPressInside(const Rect& box);
// Follows a press on the menu bar of an area in a form: the menu under the
// mouse drops below its highlighted title as a pop-up with its submenus,
// the next title's once the mouse moves onto it, until an item is chosen
// or the button is released. The chosen menu's index (high 16 bits) and
// item (low 16 bits), 0 for none.
int32_t TrackAreaMenuBar(ChartArea& area);
// The expand box at the right end of an editable area's menu bar: 9 x 9
// pixels, 2 below the top of formRect and 4 left of its right end.
Rect ExpandBoxRect(const ChartArea& area);
// A mouse-down that asks for the area's own window: in the expand box of
// an editable area (menu bar and expand box shown), or anywhere in a
// compact area; released inside, it sets openWindowRequest (a compact area
// becomes active). Whether the click was the window's (the area's other
// parts get no click then).
bool WindowRequestClick(ChartArea& area, Point where);
// The File menu's window item, offered while the expand box is: an
// editable area asks for its own window, an area in its own window closes
// it (the request served after the event).
void WindowMenuItem(ChartArea& area);

} // namespace plotwell
