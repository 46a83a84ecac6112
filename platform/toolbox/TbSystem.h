// The toolbox layer's system settings and signals that the display layer
// owns once it runs: the beep, the double-click interval and the caret's
// blink interval. Until a display layer sets them, the intervals are the
// common desktop defaults and a beep is only counted, so that code and
// tests above can rely on defined answers without a screen.
#pragma once

#include <cstdint>

// The intervals in effect before the display layer sets its own, in ticks:
// 500 ms between the clicks of a double click, a caret that blinks every
// 530 ms (rounded to whole ticks).
constexpr uint32_t kTbDefaultDoubleClickTicks = 30;
constexpr uint32_t kTbDefaultCaretTicks = 32;

// Sounds the system beep (duration in ticks; 0 is the system's own length)
// through the display layer's routine; without one it is only counted.
void TbSysBeep(int16_t duration);
// Beeps sounded since the start (or the last reset), for tests and logs.
int32_t TbBeepCount();
void TbResetBeepCount();
// The display layer's routine that sounds the beep; the empty table removes
// it.
using TbBeepRoutine = void (*)(int16_t duration, void* context);
struct TbBeepHooks {
    TbBeepRoutine beep = nullptr;
    void* context = nullptr;
};
void TbSetBeepHooks(const TbBeepHooks& hooks);

// The longest time between two clicks of a double click, in ticks.
uint32_t TbGetDoubleClickTime();
// The caret's blink interval in ticks.
uint32_t TbGetCaretTime();
// The display layer sets the intervals from the desktop's settings; 0
// restores the default.
void TbSetDoubleClickTime(uint32_t ticks);
void TbSetCaretTime(uint32_t ticks);

// The capability query: 0 and the response for a selector the layer knows,
// else kTbGestaltUndefinedSelector and 0. Known here: 'sysv' (0x1040, a
// system past both versions the program tells apart), 'dllv' (1: the
// system libraries are there), 'qdrw' (1: the drawing layer) and 'vm  '
// (1: bit 0, virtual memory).
constexpr int16_t kTbGestaltUndefinedSelector = -5551;
int16_t TbGestalt(uint32_t selector, int32_t* response);
