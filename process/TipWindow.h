// The tip window: a small window in the help background colour that shows
// a help text beside an object when the mouse rests over it. Every event a
// process takes passes TipEventFilter (and so does every wait that finds
// none, as a null event): a click or a key closes the tip and makes the
// next one wait 45 ticks of rest; a tip closes when the mouse leaves its
// object, and after 300 ticks, when no tip shows for a long time. Tip
// sources (form objects, list headers, tab controls) ask TipDelayElapsed
// while the mouse rests over them and call ShowTipWindow. One thread: the
// window and its timing are global to the program.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"

struct TbEventRecord;

// The delay after a click or a key, the longest a tip shows, and how far
// ahead a suppressed tip's rest starts.
constexpr int32_t kTipDelayAfterInput = 45;
constexpr int32_t kTipLongestShow = 300;
constexpr int32_t kTipSuppressTicks = 100000;
// The widest text line of a tip, in pixels.
constexpr int16_t kTipWrapWidth = 400;
// The help background colour and the tip's font.
constexpr uint32_t kTipBackgroundRGB = 0xFFFFE1;
constexpr int16_t kTipFontSize = 9;
// The tip window's reference constant.
constexpr int32_t kTipWindowRefCon = 0x54495053;   // 'TIPS'

// Shows the text (Mac text, at most 255 characters) near the object's
// rectangle (global coordinates) at (h, v), or, when both are 0, 16
// pixels right of and below the mouse. Nothing when tips are off, a tip is
// shown already, the text is empty, or the event loop is busy (a window's
// update or a click's call-in under way). True when the tip shows.
bool ShowTipWindow(const std::string& text, const Rect& objectRect, int16_t h, int16_t v);
// Closes the tip window; without suppress the next rest starts now, with
// it no tip shows for a long time.
void HideTipWindow(bool suppress);
// True when the mouse has not moved since the last call, no tip shows, and
// it has rested longer than the delay.
bool TipDelayElapsed();
// Every event (a null event when a wait found none).
int32_t TipEventFilter(const TbEventRecord& event);
void DrawTipWindow();
// The window of a mouse event: the window at its point.
WindowPtr GetMouseEventWindow(const TbEventRecord& event);

// The tip's state, for its callers and tests.
bool IsTipWindowShown();
WindowPtr TipWindow();
const std::string& TipWindowText();
// The preference: tips on (the default) or off.
void SetTipsEnabled(bool enabled);
bool TipsEnabled();

// Told when a tip shows and when it closes (the program's log).
struct TipWindowObserver {
    void (*shown)(const std::string& text, void* context) = nullptr;
    void (*hidden)(void* context) = nullptr;
    void* context = nullptr;
};
void SetTipWindowObserver(const TipWindowObserver& observer);
// The clock the tip's timing reads (null: the toolbox's ticks), so that a
// test can let the ticks pass at once.
void SetTipTickSource(uint32_t (*ticks)());
