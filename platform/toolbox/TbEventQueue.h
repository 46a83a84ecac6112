// The toolbox layer's event queue: the input events the display layer posts
// (mouse, keys, wheel, the close request), and the activate and update
// events the window list produces, handed out in that order of priority:
// activations first, then posted events oldest first, then the front-most
// window that has something to update. A wait for an event sleeps in the
// display layer until input or a wake post arrives, or the time-out ends, so
// an idle program uses no processor time.
#pragma once

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdint>

// Event kinds beyond those of TbEvents.h.
constexpr int16_t kTbKeyUpEvent = 4;
constexpr int16_t kTbAutoKeyEvent = 5;
constexpr int16_t kTbUpdateEvent = 6;       // message: the window's number
constexpr int16_t kTbActivateEvent = 8;     // message: the window's number; kTbActiveFlag on activation
constexpr int16_t kTbHighLevelEvent = 23;   // message: the event class; where: the event id
constexpr int16_t kTbWheelEvent = 39;       // message: the wheel delta in the low 16 bits (signed)
// The mouse moved: an operating-system event whose message carries
// kTbMouseMovedMessage in its high byte. At most one waits in the queue.
constexpr int16_t kTbOSEvent = 15;
constexpr uint32_t kTbMouseMovedMessage = 0xFA000000u;
// The right button went down or up; masked with the left button's events.
constexpr int16_t kTbRightMouseDownEvent = 40;
constexpr int16_t kTbRightMouseUpEvent = 41;

// Modifier bits beyond those of TbEvents.h.
constexpr uint16_t kTbActiveFlag = 0x0001;
constexpr uint16_t kTbButtonUpModifier = 0x0080;   // set while the mouse button is up
constexpr uint16_t kTbCommandKeyModifier = 0x0100; // the Ctrl key

// Masks of the event calls: one bit per kind below 16; high-level events
// answer to kTbHighLevelEventMask, wheel events and right-button presses
// to the mouse-down bit, right-button releases to the mouse-up bit.
constexpr uint16_t kTbEveryEvent = 0xFFFF;
constexpr uint16_t kTbHighLevelEventMask = 0x0400;
uint16_t TbEventMaskOf(int16_t kind);

// The close request of the frame: class 'aevt', id 'quit'.
constexpr uint32_t kTbAppleEventClass = 0x61657674;   // 'aevt'
constexpr uint32_t kTbQuitEventId = 0x71756974;       // 'quit'
// The 32-bit id a high-level event carries in its where field.
uint32_t TbHighLevelEventId(const TbEventRecord& event);

// At most this many posted events wait; posting beyond drops the oldest.
constexpr int32_t kTbEventQueueCapacity = 256;

// --- posting (the display layer) ---
// Posts the record as it is.
void TbPostEventRecord(const TbEventRecord& event);
// Posts an event of the kind with the current ticks, mouse location and
// modifiers.
void TbPostEvent(int16_t what, uint32_t message);
// Posts a mouse-moved event, replacing one still waiting, so that moves
// never crowd other input out of the queue.
void TbPostMouseMoved();
// The modifiers of the keys and the button held now.
uint16_t TbCurrentModifiers();
// Posts the frame's close request.
void TbPostQuitRequest();

// --- taking ---
// The next event of the mask, taken out of the queue; false with a null
// event (current ticks, mouse and modifiers) when there is none.
bool TbGetNextEvent(uint16_t mask, TbEventRecord* event);
// The same, leaving the event where it is.
bool TbEventAvail(uint16_t mask, TbEventRecord* event);
// Waits at most sleepTicks for an event of the mask; the mouse region is
// not used (no mouse-moved events are made).
bool TbWaitNextEvent(uint16_t mask, TbEventRecord* event, uint32_t sleepTicks, RgnHandle mouseRegion);
// Removes the posted events of the mask, stopping at the first of stopMask.
void TbFlushEvents(uint16_t mask, uint16_t stopMask);
// The window an update or activate event names; null for other events.
WindowPtr TbGetEventWindow(const TbEventRecord& event);
// The number of posted events waiting.
int32_t TbCountPostedEvents();
// Empties the queue (tests).
void TbResetEventQueue();

// --- input from the display layer ---
// Lets input arrive: the display layer takes what is there, waiting at most
// timeoutTicks when there is nothing (0: no wait).
void TbPumpInput(uint32_t timeoutTicks);
// True while the left button is held and no release is waiting in the
// queue, after taking what input arrived.
bool TbMouseStillDown();

struct TbInputWaitHooks {
    // Takes the input that arrived (feeding the input state and posting
    // events); when there is none, waits for input or a wake post at most
    // timeoutTicks.
    void (*waitForInput)(uint32_t timeoutTicks, void* context) = nullptr;
    void* context = nullptr;
};
void TbSetInputWaitHooks(const TbInputWaitHooks& hooks);
// Whether a display layer delivers input (a loop that waits for the user
// ends at once without one).
bool TbHasInputSource();
