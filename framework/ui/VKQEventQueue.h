// A language process's own queue of events, and the iterator through which
// events are found by kind and taken out. The queue holds one reference to
// each of its events: the head pointer to the first, each event's next link
// to the following one; the tail pointer holds none of its own. Taking an
// event out hands that reference to the caller, who releases it.
#pragma once

#include "framework/core/VObject.h"

class VKQEvent;

class VKQEventQueue : public VObject {
public:
    VKQEventQueue() = default;
    // Pops and releases every event.
    ~VKQEventQueue() override;

    VKQEventQueue(const VKQEventQueue&) = delete;
    VKQEventQueue& operator=(const VKQEventQueue&) = delete;

    // Links the event after the last one, retaining it; null is ignored.
    void Append(VKQEvent* event);
    // The first event, with the reference the queue held; null when empty.
    VKQEvent* PopFront();
    // Unlinks the event that follows previous; the reference the link held
    // is released, so the caller keeps the event alive with its own. Nothing
    // happens when the event does not follow previous.
    void UnlinkAfter(VKQEvent* event, VKQEvent* previous);
    // The number of events, counted along the links.
    int32_t GetCount() const;

    VKQEvent* Head() const { return fHead; }
    VKQEvent* Tail() const { return fTail; }

private:
    VKQEvent* fHead = nullptr;
    VKQEvent* fTail = nullptr;
};

// The mask that accepts events of every kind.
constexpr uint16_t kKQEveryEventMask = 0xFFFF;

// Walks a queue over the events its mask accepts: an event of kind k (0 to
// 15) when bit k is set, of kind 23 when bit 10 is set, of any other kind
// only with kKQEveryEventMask. The iterator holds no references; the events
// it stands on stay in their queue until taken.
class VKQEventIterator : public VObject {
public:
    // Stands on the first accepted event from the head.
    VKQEventIterator(VKQEventQueue* queue, uint16_t mask);

    VKQEventIterator(const VKQEventIterator&) = delete;
    VKQEventIterator& operator=(const VKQEventIterator&) = delete;

    // Moves to the next accepted event after the current one; without a
    // current event, starts again at the head. Once no event is found the
    // iterator forgets its queue and finds nothing any more.
    void Next();
    // The current event, out of the queue, with one reference for the
    // caller; null without a current event. Afterwards the event before it
    // (none when it was the head) is the current one, so Next goes on with
    // the event that followed the taken one.
    VKQEvent* Take();

    // The event the iterator stands on, or null.
    VKQEvent* Current() const { return fCurrent; }
    // Whether the mask accepts an event of the kind.
    static bool Accepts(uint16_t mask, int16_t kind);

private:
    void Advance(VKQEvent* event);

    VKQEventQueue* fQueue;
    VKQEvent* fCurrent = nullptr;
    VKQEvent* fPrevious = nullptr;
    uint16_t fMask;
};
