// The posted events, and the activate and update events of the window list.
#include "platform/toolbox/TbEventQueue.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowsInternal.h"

#include <deque>

namespace {

// Posted events, oldest at the front. Next fetches activations and updates from the window list
// instead.
std::deque<TbEventRecord> sQueue;
TbInputWaitHooks sWaitHooks;

const HookTableRegistration kTbInputWaitHooksRegistration("TbInputWaitHooks",
    [] { return AnyHookSet(sWaitHooks.waitForInput); });

bool Wanted(uint16_t mask, int16_t kind)
{
    return (TbEventMaskOf(kind) & mask) != 0;
}

// Fills in the ticks, mouse and modifiers of this moment. Other routines call it first and then
// overwrite the fields that differ for their event.
void FillNull(TbEventRecord* event)
{
    event->what = kTbNullEvent;
    event->message = 0;
    event->when = TbTickCount();
    Point mouse{0, 0};
    GrafPtr port = TbGetPort();
    // TbGetMouse converts to the current port's coordinates, while an event's where is global, so
    // the port is set aside for the read and put back afterwards.
    TbSetPort(nullptr);   // the global location
    TbGetMouse(&mouse);
    TbSetPort(port);
    event->where = mouse;
    event->modifiers = TbCurrentModifiers();
}

void FillWindowEvent(TbEventRecord* event, int16_t kind, uint32_t number, uint16_t extra)
{
    FillNull(event);
    event->what = kind;
    event->message = number;
    event->modifiers = uint16_t(event->modifiers | extra);
}

// The next event by priority; remove takes it (activations and posted
// events) out of the queue.
bool Next(uint16_t mask, TbEventRecord* event, bool remove)
{
    if (Wanted(mask, kTbActivateEvent)) {
        TbActivation activation{};
        // This takes the activation whatever remove says, so a caller that only looks has to leave
        // the activate bit out of its mask, as TbEventAvail does.
        if (TbTakeActivation(&activation)) {
            FillWindowEvent(event, kTbActivateEvent, activation.windowNumber,
                activation.activating ? kTbActiveFlag : 0);
            return true;
        }
    }
    for (auto it = sQueue.begin(); it != sQueue.end(); ++it) {
        if (!Wanted(mask, it->what))
            continue;
        *event = *it;
        // Erasing ends the iterator's validity; the record is already copied and the loop is left
        // at once.
        if (remove)
            sQueue.erase(it);
        return true;
    }
    if (Wanted(mask, kTbUpdateEvent)) {
        // Reached only when no wanted activation or posted event is waiting. The remove flag plays
        // no part: the window list is asked afresh on each call.
        if (WindowPtr window = TbFindUpdateWindow()) {
            FillWindowEvent(event, kTbUpdateEvent, TbGetWindowNumber(window), 0);
            return true;
        }
    }
    return false;
}

} // namespace

// Kind 6 gives 1 << 6 = 0x0040, and kind 39 borrows the mouse-down bit, 0x0002. A kind that fits
// no case gives 0, which no mask matches, so the taking calls pass over it.
uint16_t TbEventMaskOf(int16_t kind)
{
    if (kind >= 0 && kind < 16)
        return uint16_t(1u << kind);
    if (kind == kTbHighLevelEvent)
        return kTbHighLevelEventMask;
    if (kind == kTbWheelEvent || kind == kTbRightMouseDownEvent)
        return TbEventMaskOf(kTbMouseDownEvent);
    if (kind == kTbRightMouseUpEvent)
        return TbEventMaskOf(kTbMouseUpEvent);
    return 0;
}

uint32_t TbHighLevelEventId(const TbEventRecord& event)
{
    // The casts to uint16_t keep a negative half from spreading its sign into the other one. For v
    // = 0x7175 and h = 0x6974 the id is 0x71756974.
    return (uint32_t(uint16_t(event.where.v)) << 16) | uint16_t(event.where.h);
}

// --- posting ---

void TbPostEventRecord(const TbEventRecord& event)
{
    // Room is made before the push, so the queue never grows past the capacity.
    if (int32_t(sQueue.size()) >= kTbEventQueueCapacity)
        sQueue.pop_front();
    sQueue.push_back(event);
}

void TbPostEvent(int16_t what, uint32_t message)
{
    TbEventRecord event{};
    FillNull(&event);
    event.what = what;
    event.message = message;
    TbPostEventRecord(event);
}

void TbPostMouseMoved()
{
    for (auto it = sQueue.begin(); it != sQueue.end(); ++it) {
        // Only the high byte of the message marks a mouse move, as other kTbOSEvent messages may
        // wait here too. The replacement goes to the back, behind input that was posted earlier.
        if (it->what == kTbOSEvent && (it->message & 0xFF000000u) == kTbMouseMovedMessage) {
            sQueue.erase(it);
            break;
        }
    }
    TbEventRecord event{};
    FillNull(&event);
    event.what = kTbOSEvent;
    event.message = kTbMouseMovedMessage;
    event.modifiers = TbCurrentModifiers();
    TbPostEventRecord(event);
}

uint16_t TbCurrentModifiers()
{
    uint16_t modifiers = 0;
    // This bit is inverted: it is set while the left button is up.
    if (!TbIsButtonHeld(kTbLeftButton))
        modifiers |= kTbButtonUpModifier;
    if (TbIsKeyDown(kTbVirtualKeyShift))
        modifiers |= kTbShiftKeyModifier;
    if (TbIsKeyToggled(kTbVirtualKeyCapsLock))
        modifiers |= kTbAlphaLockModifier;
    if (TbIsKeyDown(kTbVirtualKeyAlt))
        modifiers |= kTbOptionKeyModifier;
    if (TbIsKeyDown(kTbVirtualKeyControl))
        modifiers |= kTbCommandKeyModifier | kTbControlKeyModifier;
    return modifiers;
}

void TbPostQuitRequest()
{
    TbEventRecord event{};
    FillNull(&event);
    event.what = kTbHighLevelEvent;
    event.message = kTbAppleEventClass;
    // Has to follow FillNull, which puts the mouse location in where; here the field carries the
    // event id, high half first.
    event.where = Point{int16_t(kTbQuitEventId >> 16), int16_t(kTbQuitEventId & 0xFFFF)};
    TbPostEventRecord(event);
}

// --- taking ---

bool TbGetNextEvent(uint16_t mask, TbEventRecord* event)
{
    if (event == nullptr)
        return false;
    if (Next(mask, event, /*remove=*/true))
        return true;
    FillNull(event);
    return false;
}

bool TbEventAvail(uint16_t mask, TbEventRecord* event)
{
    if (event == nullptr)
        return false;
    // Activations are taken when looked at; an event only looked at keeps
    // its place, so look at the posted ones and the updates alone.
    if (Next(uint16_t(mask & ~TbEventMaskOf(kTbActivateEvent)), event, /*remove=*/false))
        return true;
    FillNull(event);
    return false;
}

bool TbWaitNextEvent(uint16_t mask, TbEventRecord* event, uint32_t sleepTicks, RgnHandle mouseRegion)
{
    (void)mouseRegion;
    if (event == nullptr)
        return false;
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFFF0
    // to 0x00000010 is 0x20 ticks.
    const uint32_t start = TbTickCount();
    bool pumped = false;
    for (;;) {
        if (Next(mask, event, /*remove=*/true))
            return true;
        const uint32_t elapsed = TbTickCount() - start;
        // Without an input source there is nothing to wait for, so one look at the queue is
        // enough. With one, pumped ensures that input is taken at least once, even for sleepTicks
        // 0, and the queue is looked at again before giving up.
        if (sWaitHooks.waitForInput == nullptr || (pumped && elapsed >= sleepTicks))
            break;
        // Input of an unwanted kind can end the wait early, so each round asks only for the rest:
        // of 10 ticks with 4 gone, 6.
        TbPumpInput(elapsed >= sleepTicks ? 0 : sleepTicks - elapsed);
        pumped = true;
    }
    FillNull(event);
    return false;
}

void TbFlushEvents(uint16_t mask, uint16_t stopMask)
{
    for (auto it = sQueue.begin(); it != sQueue.end();) {
        // The stop mask is tested first, so an event in both masks stays in the queue, with
        // everything behind it.
        if (Wanted(stopMask, it->what))
            break;
        if (Wanted(mask, it->what))
            it = sQueue.erase(it);
        else
            ++it;
    }
}

WindowPtr TbGetEventWindow(const TbEventRecord& event)
{
    if (event.what != kTbUpdateEvent && event.what != kTbActivateEvent)
        return nullptr;
    return TbWindowFromNumber(event.message);
}

int32_t TbCountPostedEvents()
{
    return int32_t(sQueue.size());
}

void TbResetEventQueue()
{
    sQueue.clear();
    TbActivation ignored{};
    // Activations are kept outside sQueue, so they are drained by taking them until none is left.
    while (TbTakeActivation(&ignored)) {
    }
}

void TbDropWindowEvents(uint32_t windowNumber)
{
    std::erase_if(sQueue, [windowNumber](const TbEventRecord& e) {
        // The kind is tested too, because the message of other events is not a window number and
        // could match by chance.
        return (e.what == kTbUpdateEvent || e.what == kTbActivateEvent) && e.message == windowNumber;
    });
}

// --- input ---

void TbPumpInput(uint32_t timeoutTicks)
{
    if (sWaitHooks.waitForInput != nullptr)
        sWaitHooks.waitForInput(timeoutTicks, sWaitHooks.context);
}

// A release still in the queue ends the press even if the button is down again by now. The release
// is only looked at, so the caller can still take it as an event.
bool TbMouseStillDown()
{
    TbPumpInput(0);
    if (!TbIsButtonHeld(kTbLeftButton))
        return false;
    for (const TbEventRecord& e : sQueue) {
        if (e.what == kTbMouseUpEvent)
            return false;
    }
    return true;
}

bool TbHasInputSource()
{
    return sWaitHooks.waitForInput != nullptr;
}

void TbSetInputWaitHooks(const TbInputWaitHooks& hooks)
{
    sWaitHooks = hooks;
}
