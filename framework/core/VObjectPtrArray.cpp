/*
 * Keeps object pointers with optional ownership and moves them to and from a toolkit stream.
 * Outside the destructor, objects are released through DisposeRange, which hands them to
 * DisposeElement; DeleteRange and RemoveAll call it only for an owning array and then drop the
 * elements. Writing and reading follow the same layout, which subclasses steer through
 * StreamVersion, GetClassTag and CreateObject.
 */
#include "framework/core/VObjectPtrArray.h"

#include "framework/core/VStreamVIT.h"
#include "platform/toolbox/TbTypes.h"

#include <cstring>

namespace {

// Result of reading a stream that does not start with a negated version, or
// whose version is not accepted.
constexpr int32_t kBadStreamVersion = -1;
// Room reserved ahead of reading; a larger stored count grows as it reads,
// so a damaged count cannot ask for a huge block at once.
constexpr int32_t kMaxReserveAhead = 1024;

} // namespace

VObjectPtrArray::VObjectPtrArray(int16_t growStep, bool ownsObjects, bool tagged)
    : VArray(int16_t(sizeof(VObject*)), growStep, 0)
    , fOwnsObjects(ownsObjects)
    , fTagged(tagged)
{
}

VObjectPtrArray::~VObjectPtrArray()
{
    // A call to DisposeElement would reach only the base version by now, so the objects are
    // deleted directly. A subclass with its own way of disposing has to release them in its own
    // destructor.
    if (fOwnsObjects) {
        for (int32_t i = GetCount() - 1; i >= 0; --i)
            delete ObjectAt(i);
    }
}

// --- elements ---

VObject* VObjectPtrArray::ObjectAt(int32_t index) const
{
    VObject* object = nullptr;
    GetAt(index, &object);
    return object;
}

int32_t VObjectPtrArray::AddPtr(VObject* object)
{
    return Add(&object);
}

void VObjectPtrArray::DisposeElement(int32_t, VObject* object)
{
    delete object;
}

void VObjectPtrArray::DisposeRange(int32_t first, int32_t n)
{
    // Callers pass a range already cut to the array; n 0 runs no turn.
    for (int32_t i = first + n - 1; i >= first; --i) {
        VObject* object = ObjectAt(i);
        VObject* none = nullptr;
        // The slot is cleared before the object goes, so that code run by its disposal finds null
        // here instead of a dangling pointer.
        std::memcpy(ElementAddress(i), &none, sizeof(none));
        if (object != nullptr)
            DisposeElement(i, object);
    }
}

void VObjectPtrArray::DeleteAll()
{
    DisposeRange(0, GetCount());
}

void VObjectPtrArray::DeleteRange(int32_t first, int32_t n)
{
    if (first < 0 || first >= GetCount() || n <= 0)
        return;
    if (n > GetCount() - first)
        n = GetCount() - first;
    if (fOwnsObjects)
        DisposeRange(first, n);
    VArray::DeleteRange(first, n);
}

void VObjectPtrArray::RemoveAll()
{
    if (fOwnsObjects)
        DisposeRange(0, GetCount());
    VArray::RemoveAll();
}

// --- streaming ---

VStreamableObject* VObjectPtrArray::CreateObject(int32_t)
{
    // With this answer, reading a stream whose count is above 0 ends in kTbMemFullErr.
    return nullptr;
}

int32_t VObjectPtrArray::GetClassTag(const VObject*) const
{
    return 0;
}

bool VObjectPtrArray::StreamVersion(int32_t* version)
{
    *version = 1;
    return true;
}

int32_t VObjectPtrArray::WriteToToolStream(void* rawStream) const
{
    VStreamVIT& stream = *static_cast<VStreamVIT*>(rawStream);
    int32_t version = 1;
    // Asking for the version may let a subclass note it; writing changes
    // nothing else of the array.
    const_cast<VObjectPtrArray*>(this)->StreamVersion(&version);
    int32_t err = stream.PutLong(-version);
    if (err == 0)
        err = stream.PutLong(GetCount());
    for (int32_t i = 0; err == 0 && i < GetCount(); ++i) {
        // A null element fails the cast as well. The version, the count and the earlier objects
        // are already in the stream by then.
        const VStreamableObject* object = dynamic_cast<const VStreamableObject*>(ObjectAt(i));
        if (object == nullptr)
            return kErrNotStreamable;
        if (fTagged)
            err = stream.PutLong(GetClassTag(object));
        if (err == 0)
            err = object->WriteToToolStream(&stream);
    }
    return err;
}

int32_t VObjectPtrArray::ReadFromToolStream(void* rawStream, void* context)
{
    VStreamVIT& stream = *static_cast<VStreamVIT*>(rawStream);
    RemoveAll();
    int32_t first = 0;
    int32_t err = stream.GetLong(&first);
    if (err != 0)
        return err;
    if (first >= 0)
        return kBadStreamVersion;
    // Negating INT32_MIN would overflow, so it becomes INT32_MAX; an ordinary -3 gives version 3.
    int32_t version = first == INT32_MIN ? INT32_MAX : -first;
    if (!StreamVersion(&version))
        return kBadStreamVersion;
    int32_t count = 0;
    err = stream.GetLong(&count);
    if (err != 0)
        return err;
    if (count < 0)
        return kBadStreamVersion;
    if (Reserve(count < kMaxReserveAhead ? count : kMaxReserveAhead, false) < 0)
        return kTbMemFullErr;

    for (int32_t i = 0; err == 0 && i < count; ++i) {
        int32_t tag = 0;
        if (fTagged)
            err = stream.GetLong(&tag);
        if (err != 0)
            break;
        VStreamableObject* object = CreateObject(tag);
        if (object == nullptr) {
            err = kTbMemFullErr;
            break;
        }
        err = object->ReadFromToolStream(&stream, context);
        if (err == 0 && AddPtr(object) < 0)
            err = kTbMemFullErr;
        // This object never got into the array, so the cleanup below would miss it. GetCount() is
        // the index it would have had.
        if (err != 0)
            DisposeElement(GetCount(), object);
    }
    if (err != 0) {
        // Everything read so far goes, whether or not the array owns it.
        DisposeRange(0, GetCount());
        // The base version is enough, since the objects are gone and only null pointers remain.
        VArray::RemoveAll();
    }
    return err;
}
