/*
 * Wraps each object in a link, adding at the tail and taking from the head. Both end pointers are
 * null when the queue is empty.
 */
#include "framework/core/VQueue.h"

#include <new>

VObjectLink::VObjectLink(VObject* object)
    : fObject(object)
    , fNext(nullptr)
{
}

VQueue::VQueue()
    : fFirst(nullptr)
    , fLast(nullptr)
    , fCount(0)
{
}

VQueue::~VQueue()
{
    Clear();
}

bool VQueue::Enqueue(VObject* object)
{
    VObjectLink* link = new (std::nothrow) VObjectLink(object);
    if (link == nullptr)
        return false;
    if (fLast != nullptr)
        fLast->SetNext(link);
    else
        fFirst = link;
    fLast = link;
    ++fCount;
    return true;
}

VObject* VQueue::Dequeue()
{
    VObjectLink* link = fFirst;
    if (link == nullptr)
        return nullptr;
    fFirst = link->GetNext();
    // Without this, the next Enqueue would append to a deleted link.
    if (fFirst == nullptr)
        fLast = nullptr;
    --fCount;
    VObject* object = link->GetObject();
    delete link;
    return object;
}

void VQueue::Clear()
{
    // Each object is unlinked before its deletion.
    while (fFirst != nullptr)
        delete Dequeue();
    fCount = 0;
}
