/*
 * Keeps fixed-size elements in one locked memory-manager block and moves them in and out by byte
 * copy. The typed classes pick the element size and pass the address of a local to PushBytes or
 * PopBytes, which copy that many bytes. A push first goes through EnsureCapacity, which allocates
 * the block on first use and may move it when it grows, so an element address is good only until
 * the next growth.
 */
#include "framework/core/VStack.h"

#include "framework/core/VMemoryMgr.h"

#include <climits>
#include <cstring>

namespace {

constexpr int32_t kStackGrowStep = 10;

} // namespace

VStack::VStack(int32_t elementSize)
    : fHandle(nullptr)
    , fAddress(nullptr)
    , fElementSize(elementSize < 1 ? 1 : elementSize)
    , fCount(0)
    , fCapacity(0)
{
}

VStack::~VStack()
{
    if (fHandle != nullptr && gMemoryMgr != nullptr) {
        gMemoryMgr->UnlockHandle(fHandle);
        gMemoryMgr->DisposeHandle(fHandle);
    }
}

void VStack::Clear()
{
    // The block and its capacity stay, so later pushes reuse the room.
    fCount = 0;
}

bool VStack::EnsureCapacity(int32_t count)
{
    if (count <= fCapacity)
        return true;
    if (gMemoryMgr == nullptr)
        return false;
    // Grows in whole steps: the first push takes the capacity from 0 to 10, the eleventh from 10
    // to 20. The sums are 64-bit so that a large count is caught by the INT32_MAX test instead of
    // wrapping.
    int64_t capacity = fCapacity;
    while (capacity < count)
        capacity += kStackGrowStep;
    int64_t bytes = capacity * fElementSize;
    if (bytes > INT32_MAX)
        return false;
    if (fHandle == nullptr) {
        Handle h = gMemoryMgr->NewHandleClear(uint32_t(bytes), 0);
        if (h == nullptr)
            return false;
        fHandle = h;
        fAddress = gMemoryMgr->LockHandle(fHandle);
    } else {
        // The block is unlocked for the resize; a failed resize leaves it
        // as it was, and it is locked again either way.
        gMemoryMgr->UnlockHandle(fHandle);
        bool grown = gMemoryMgr->SetHandleSizeClear(fHandle, uint32_t(bytes));
        fAddress = gMemoryMgr->LockHandle(fHandle);
        if (!grown)
            return false;
    }
    fCapacity = int32_t(capacity);
    return true;
}

bool VStack::PushBytes(const void* element)
{
    if (fCount == INT32_MAX || !EnsureCapacity(fCount + 1))
        return false;
    std::memcpy(fAddress + int64_t(fCount) * fElementSize, element, size_t(fElementSize));
    ++fCount;
    return true;
}

bool VStack::PopBytes(void* element)
{
    if (fCount == 0)
        return false;
    --fCount;
    std::memcpy(element, ElementAddress(fCount), size_t(fElementSize));
    return true;
}

// --- element kinds ---

VObjectStack::VObjectStack()
    : VStack(int32_t(sizeof(VObject*)))
{
}

VObjectStack::~VObjectStack()
{
    // This body runs before the base destructor frees the block, so the elements can still be read
    // here.
    for (int32_t i = 0; i < GetCount(); ++i) {
        VObject* object = nullptr;
        std::memcpy(&object, ElementAddress(i), sizeof(object));
        delete object;
    }
}

bool VObjectStack::Push(VObject* object)
{
    return PushBytes(&object);
}

VObject* VObjectStack::Pop()
{
    // The caller takes over the popped object, since the destructor deletes just what is still
    // counted. Null means an empty stack or a pushed null.
    VObject* object = nullptr;
    PopBytes(&object);
    return object;
}

VByteStack::VByteStack()
    : VStack(1)
{
}

bool VByteStack::Push(uint8_t value)
{
    return PushBytes(&value);
}

uint8_t VByteStack::Pop()
{
    uint8_t value = 0;
    PopBytes(&value);
    return value;
}

VLongStack::VLongStack()
    : VStack(int32_t(sizeof(int32_t)))
{
}

bool VLongStack::Push(int32_t value)
{
    return PushBytes(&value);
}

int32_t VLongStack::Pop()
{
    int32_t value = 0;
    PopBytes(&value);
    return value;
}

VRealStack::VRealStack()
    : VStack(int32_t(sizeof(double)))
{
}

bool VRealStack::Push(double value)
{
    return PushBytes(&value);
}

double VRealStack::Pop()
{
    double value = 0.0;
    PopBytes(&value);
    return value;
}

VWordStack::VWordStack()
    : VStack(int32_t(sizeof(int16_t)))
{
}

bool VWordStack::Push(int16_t value)
{
    return PushBytes(&value);
}

int16_t VWordStack::Pop()
{
    int16_t value = 0;
    PopBytes(&value);
    return value;
}
