/*
 * Fills, copies and moves the click value. A click is sampled from the live input state, given
 * field by field, or translated from a toolbox event by SetFromEvent. Each of these sets the start
 * position equal to the position; SetPosition and Offset then move only the position. The click
 * count is separate: translating an event clears it, and ComputeClickCount asks gSystem for it.
 */
#include "framework/core/VClic.h"

#include "framework/core/VSystem.h"
#include "framework/core/VWindowLayerServices.h"
#include "platform/toolbox/TbEventQueue.h"

// The count, the wheel and the event record keep their initial values from the class.
VClic::VClic()
{
    VSystem::GetMousePosition(&fHorizontal, &fVertical);
    fStartHorizontal = fHorizontal;
    fStartVertical = fVertical;
    fTicks = VSystem::GetTicks();
    fReleased = !VSystem::IsMouseButtonDown();
    fRightButton = VSystem::IsRightButtonDown();
    fCommandKey = VSystem::IsControlDown();
    fOptionKey = VSystem::IsAltDown();
    fShiftKey = VSystem::IsShiftDown();
}

// Buttons, keys, count and wheel not given here stay at the class's initial values.
VClic::VClic(int32_t horizontal, int32_t vertical, uint32_t ticks, bool released)
    : fHorizontal(horizontal)
    , fVertical(vertical)
    , fTicks(ticks)
    , fStartHorizontal(horizontal)
    , fStartVertical(vertical)
    , fReleased(released)
{
}

VClic::VClic(int32_t horizontal, int32_t vertical, uint32_t ticks, bool released, bool right, bool command,
    bool option, bool shift, int16_t count, int16_t wheel)
    : fHorizontal(horizontal)
    , fVertical(vertical)
    , fTicks(ticks)
    , fStartHorizontal(horizontal)
    , fStartVertical(vertical)
    , fClickCount(count)
    , fReleased(released)
    , fRightButton(right)
    , fCommandKey(command)
    , fOptionKey(option)
    , fShiftKey(shift)
    , fWheelDelta(wheel)
{
}

VClic::VClic(const TbEventRecord& event, void* window)
{
    SetFromEvent(event, window);
}

VClic::VClic(const TbEventRecord& event, void* window, bool isDouble)
{
    // This clears the count, so the 2 can only be stored afterwards.
    SetFromEvent(event, window);
    if (isDouble)
        fClickCount = 2;
}

// The base is built afresh rather than copied from other; CopyFrom then overwrites all of the
// click's own fields.
VClic::VClic(const VClic& other)
    : VObject()
{
    CopyFrom(other);
}

VClic& VClic::operator=(const VClic& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Serves both the copy constructor and assignment. A field added to the class must be added here
// too, or copies will silently miss it.
void VClic::CopyFrom(const VClic& other)
{
    fHorizontal = other.fHorizontal;
    fVertical = other.fVertical;
    fEvent = other.fEvent;
    fHasEventRecord = other.fHasEventRecord;
    fTicks = other.fTicks;
    fStartHorizontal = other.fStartHorizontal;
    fStartVertical = other.fStartVertical;
    fClickCount = other.fClickCount;
    fReleased = other.fReleased;
    fRightButton = other.fRightButton;
    fCommandKey = other.fCommandKey;
    fOptionKey = other.fOptionKey;
    fShiftKey = other.fShiftKey;
    fWheelDelta = other.fWheelDelta;
}

void VClic::SetFromEvent(const TbEventRecord& event, void* window)
{
    fHorizontal = event.where.h;
    fVertical = event.where.v;
    // Converted before the start position is taken, so that both are in the same coordinates.
    if (window != nullptr)
        WindowLayerServices().GlobalToLocal(window, &fHorizontal, &fVertical);
    fStartHorizontal = fHorizontal;
    fStartVertical = fVertical;
    fTicks = event.when;
    fWheelDelta = 0;
    switch (event.what) {
    case kTbMouseDownEvent:
        fReleased = false;
        break;
    case kTbMouseUpEvent:
    case kTbRightMouseUpEvent:
        fReleased = true;
        break;
    case kTbRightMouseDownEvent:
        fReleased = false;
        break;
    case kClicWheelEvent:
        // The cast restores the sign: low bits 0xFFFE become -2 notches.
        fWheelDelta = int16_t(event.message & 0xFFFF);
        // A wheel event is neither a press nor a release, so the button is polled; the answer is
        // its state now, not at event.when.
        fReleased = !VSystem::IsMouseButtonDown();
        break;
    default:
        fReleased = !VSystem::IsMouseButtonDown();
        break;
    }
    // The right button's own events, or a press with the control key.
    fRightButton = event.what == kTbRightMouseDownEvent || event.what == kTbRightMouseUpEvent
        || (event.modifiers & kTbControlKeyModifier) != 0;
    fCommandKey = (event.modifiers & kClicCommandModifier) != 0;
    fOptionKey = (event.modifiers & kTbOptionKeyModifier) != 0;
    fShiftKey = (event.modifiers & kTbShiftKeyModifier) != 0;
    // The record is kept as it came: its where stays unconverted, and later moves of the click do
    // not touch it.
    fEvent = event;
    fHasEventRecord = true;
    // IsDoubleClick and its relatives answer false until the click is counted or given a count.
    fClickCount = 0;
}

void VClic::GetPosition(int32_t* horizontal, int32_t* vertical) const
{
    // Either pointer may be null when the caller wants just one coordinate.
    if (horizontal != nullptr)
        *horizontal = fHorizontal;
    if (vertical != nullptr)
        *vertical = fVertical;
}

void VClic::SetPosition(int32_t horizontal, int32_t vertical)
{
    fHorizontal = horizontal;
    fVertical = vertical;
}

// Wraps on overflow like the geometry values do.
void VClic::Offset(int32_t dh, int32_t dv)
{
    // Added as unsigned because signed overflow is undefined: 2147483647 moved by 1 becomes
    // -2147483648, and moving by -1 brings it back.
    fHorizontal = int32_t(uint32_t(fHorizontal) + uint32_t(dh));
    fVertical = int32_t(uint32_t(fVertical) + uint32_t(dv));
}

void VClic::GetStartPosition(int32_t* horizontal, int32_t* vertical) const
{
    if (horizontal != nullptr)
        *horizontal = fStartHorizontal;
    if (vertical != nullptr)
        *vertical = fStartVertical;
}

int16_t VClic::ComputeClickCount()
{
    // Asks the counter on each call and replaces the stored count, including one set by hand.
    fClickCount = gSystem != nullptr ? gSystem->CountClicks(*this) : 0;
    return fClickCount;
}

bool VClic::GetEventRecord(TbEventRecord* out) const
{
    // On false, out is left untouched.
    if (!fHasEventRecord || out == nullptr)
        return false;
    *out = fEvent;
    return true;
}
