// The per-process event queue and its iterator. The reference rules: the
// head pointer and every next link hold one reference to the event they
// point to; the tail pointer and iterators hold none. Every operation keeps
// an event alive across its own relinking, so that no event is touched after
// its last reference went.
#include "framework/ui/VKQEventQueue.h"

#include "framework/ui/VKQEvent.h"

// --- queue ---

VKQEventQueue::~VKQEventQueue()
{
    while (VKQEvent* event = PopFront())
        VKQEvent::Release(event);
}

void VKQEventQueue::Append(VKQEvent* event)
{
    if (event == nullptr)
        return;
    if (fHead == nullptr) {
        VKQEvent::Retain(event);
        fHead = event;
        fTail = event;
        return;
    }
    fTail->SetNext(event);
    fTail = event;
}

VKQEvent* VKQEventQueue::PopFront()
{
    VKQEvent* first = fHead;
    if (first == nullptr)
        return nullptr;
    VKQEvent* second = first->GetNext();
    VKQEvent::Retain(second);   // now held by the head pointer
    first->SetNext(nullptr);    // drops the link's reference
    fHead = second;
    if (fTail == first)
        fTail = nullptr;
    return first;
}

void VKQEventQueue::UnlinkAfter(VKQEvent* event, VKQEvent* previous)
{
    if (event == nullptr || previous == nullptr || previous->GetNext() != event)
        return;
    VKQEvent* after = event->GetNext();
    VKQEvent::Retain(after);    // kept while the links change
    event->SetNext(nullptr);
    if (fTail == event)
        fTail = previous;
    previous->SetNext(after);   // releases the link's reference to event
    VKQEvent::Release(after);
}

int32_t VKQEventQueue::GetCount() const
{
    int32_t count = 0;
    for (const VKQEvent* event = fHead; event != nullptr; event = event->GetNext())
        ++count;
    return count;
}

// --- iterator ---

VKQEventIterator::VKQEventIterator(VKQEventQueue* queue, uint16_t mask)
    : fQueue(queue)
    , fMask(mask)
{
    Advance(queue != nullptr ? queue->Head() : nullptr);
}

bool VKQEventIterator::Accepts(uint16_t mask, int16_t kind)
{
    if (mask == kKQEveryEventMask)
        return true;
    if (kind >= 0 && kind <= 15)
        return (mask & (1u << kind)) != 0;
    if (kind == kKQHighLevelEvent)
        return (mask & 0x0400) != 0;
    return false;
}

void VKQEventIterator::Advance(VKQEvent* event)
{
    fCurrent = event;
    if (fMask == kKQEveryEventMask)
        return;
    while (fCurrent != nullptr && !Accepts(fMask, fCurrent->Record().what)) {
        fPrevious = fCurrent;
        fCurrent = fCurrent->GetNext();
    }
}

void VKQEventIterator::Next()
{
    if (fCurrent != nullptr) {
        fPrevious = fCurrent;
        Advance(fCurrent->GetNext());
    } else if (fQueue != nullptr) {
        fPrevious = nullptr;
        Advance(fQueue->Head());
    }
    if (fCurrent == nullptr)
        fQueue = nullptr;
}

VKQEvent* VKQEventIterator::Take()
{
    if (fCurrent == nullptr || fQueue == nullptr)
        return nullptr;
    VKQEvent* taken = fCurrent;
    VKQEvent* previous = fPrevious;
    if (previous == nullptr && fQueue->Head() != taken) {
        // Two takes in a row leave the current event without its
        // predecessor; find it, so that the current event is the one taken
        // and never the head in its place.
        previous = fQueue->Head();
        while (previous != nullptr && previous->GetNext() != taken)
            previous = previous->GetNext();
        if (previous == nullptr)
            return nullptr;   // no longer in this queue
    }
    if (previous != nullptr) {
        VKQEvent::Retain(taken);
        fQueue->UnlinkAfter(taken, previous);
        fCurrent = previous;
        fPrevious = nullptr;
        return taken;
    }
    fCurrent = nullptr;
    return fQueue->PopFront();
}
