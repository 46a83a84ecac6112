// The codes of the messages that frames send up their parent chain with
// VFrame::SendMessage: negative 32-bit codes with a sender and one data
// word, answered by a byte. Where the data is an address, the handler
// writes its answer there. The scrolling, splitting and bar codes of the
// scrolled views, split views and toolbars come with those classes.
#pragma once

#include <cstdint>

// --- focus manager ---
constexpr int32_t kFrameMsgGetFocusManager = -2000;     // data: VFocusMgr** receiving it
constexpr int32_t kFrameMsgMergeFocusManager = -1999;   // data: the other focus manager
constexpr int32_t kFrameMsgShareFocusManager = -1998;   // data: non-zero +1, 0 -1
constexpr int32_t kFrameMsgGetFocusShareCount = -1997;  // data: int32_t* receiving it
constexpr int32_t kFrameMsgSetActive = -1996;           // data: flag
constexpr int32_t kFrameMsgListenToFocus = -1995;       // data: flag
constexpr int32_t kFrameMsgMakeDefault = -1994;         // no data
constexpr int32_t kFrameMsgGetDefaultFrame = -1993;     // data: VFrame** receiving it
constexpr int32_t kFrameMsgRequestFocus = -1992;        // answer: true when granted
constexpr int32_t kFrameMsgGetFocusedFrame = -1991;     // data: VFrame** receiving it
constexpr int32_t kFrameMsgGainedFocus = -1990;         // no data
constexpr int32_t kFrameMsgLostFocus = -1989;           // data: the new focus (VFrame*) or 0

// --- frames and windows ---
constexpr int32_t kFrameMsgRemoving = -999;             // the sender is destroyed or re-parented
constexpr int32_t kFrameMsgWindowDeactivated = -998;
constexpr int32_t kFrameMsgWindowActivated = -997;
constexpr int32_t kFrameMsgWindowHoldsFocus = -995;

// --- scrolling ---
constexpr int32_t kFrameMsgScrollHorizontally = -989;   // data: pixels
constexpr int32_t kFrameMsgScrollVertically = -988;     // data: pixels
constexpr int32_t kFrameMsgScrollPacked = -987;         // data: dx in the high 16 bits, dy in the low
constexpr int32_t kFrameMsgGetMouseOverFrame = -984;    // data: VFrame** receiving it
constexpr int32_t kFrameMsgDrawGrowBox = -973;          // data: VPainter* or 0
constexpr int32_t kFrameMsgBeginScrollBatch = -972;
constexpr int32_t kFrameMsgEndScrollBatch = -971;

// Pixels scrolled per wheel notch (a turn away from the user scrolls up).
constexpr int32_t kWheelPixelsPerNotch = -48;
// A frame lower than this ignores the wheel.
constexpr int32_t kWheelMinimumFrameHeight = 6;
