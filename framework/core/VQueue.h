// A first-in first-out queue of objects it owns, chained through links.
// Dequeuing hands an object back to the caller; clearing (and the
// destructor) deletes the objects still queued.
#pragma once

#include "framework/core/VObject.h"

class VObjectLink : public VObject {
public:
    explicit VObjectLink(VObject* object);

    VObjectLink(const VObjectLink&) = delete;
    VObjectLink& operator=(const VObjectLink&) = delete;

    VObject* GetObject() const { return fObject; }
    VObjectLink* GetNext() const { return fNext; }
    void SetNext(VObjectLink* next) { fNext = next; }

private:
    VObject* fObject;
    VObjectLink* fNext;
};

class VQueue : public VObject {
public:
    VQueue();
    ~VQueue() override;

    VQueue(const VQueue&) = delete;
    VQueue& operator=(const VQueue&) = delete;

    // Appends the object; false (the object not taken) when no link could be made.
    bool Enqueue(VObject* object);
    // The first object, or null when the queue is empty.
    VObject* Dequeue();
    // Deletes every queued object.
    void Clear();

    int32_t GetCount() const { return fCount; }
    VObjectLink* First() const { return fFirst; }

private:
    VObjectLink* fFirst;
    VObjectLink* fLast;
    int32_t fCount;
};
