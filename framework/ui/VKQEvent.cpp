// Events of the per-process queues: construction with a serial number from
// the program-wide counter, reference counting through the queue links, and
// the event's own action. Everything runs on the program's one thread, so
// the counts and the serial counter are plain integers.
#include "framework/ui/VKQEvent.h"

#include <cstring>

namespace {

// The serial number of the last event made.
uint32_t sLastSerial = 0;

} // namespace

VKQEvent::VKQEvent()
{
    std::memset(&fRecord, 0, sizeof fRecord);
    InitSerial();
}

VKQEvent::VKQEvent(const VKQEvent* source)
{
    if (source != nullptr)
        fRecord = source->fRecord;
    else
        std::memset(&fRecord, 0, sizeof fRecord);
    InitSerial();
}

VKQEvent::VKQEvent(const TbEventRecord& record)
    : fRecord(record)
{
    InitSerial();
}

VKQEvent::~VKQEvent()
{
    // Walk the chain without recursion: a long queue freed from its head
    // would otherwise nest one destructor per event.
    VKQEvent* next = fNext;
    fNext = nullptr;
    while (next != nullptr) {
        if (next->RefCount() > 1) {
            next->IRefCountable::Release();
            break;
        }
        VKQEvent* after = next->fNext;
        next->fNext = nullptr;
        next->IRefCountable::Release();
        next = after;
    }
}

void VKQEvent::InitSerial()
{
    // Wraps back past the largest number instead of overflowing.
    sLastSerial = sLastSerial >= 0x7FFFFFFFu ? 1u : sLastSerial + 1u;
    fSerial = int32_t(sLastSerial);
    fNext = nullptr;
    fPerformed = false;
}

bool VKQEvent::Perform()
{
    return false;
}

int32_t VKQEvent::Retain(VKQEvent* event)
{
    if (event == nullptr)
        return 0;
    event->IRefCountable::Retain();
    return event->RefCount();
}

int32_t VKQEvent::Release(VKQEvent* event)
{
    if (event == nullptr)
        return 0;
    return event->IRefCountable::Release();
}

bool VKQEvent::PerformAndMark()
{
    const bool done = Perform();
    fPerformed = true;
    return done;
}

void VKQEvent::SetNext(VKQEvent* next)
{
    Retain(next);
    VKQEvent* old = fNext;
    fNext = next;
    Release(old);
}
