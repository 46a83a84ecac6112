/*
 * Supplies typed arrays over a base that stores raw elements at positions counted from 0. The
 * comparisons read both elements with Load and rank them with Order, which yields -1, 0 or 1. The
 * pointer and handle arrays exchange elements with the base through the address of a local
 * variable. In the byte buffer, appending is an insertion at the end, and an insertion secures
 * capacity before it shifts the tail and writes.
 */
#include "framework/core/VArrayKinds.h"

#include "framework/base/BlockRoutines.h"
#include "platform/toolbox/TbMemory.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

// Copies the bytes out instead of casting the pointer, so an element need not be aligned for T.
template <typename T>
T Load(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// Compares rather than subtracts, because the difference of two large values of opposite sign
// would overflow.
template <typename T>
int32_t Order(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// --- numbers and rectangles ---

VLongArray::VLongArray(int16_t growStep, int16_t flags)
    : VArray(int16_t(sizeof(int32_t)), growStep, flags)
{
}

int32_t VLongArray::CompareElements(const void* a, const void* b) const
{
    return Order(Load<int32_t>(a), Load<int32_t>(b));
}

VWordArray::VWordArray(int16_t growStep, int16_t flags)
    : VArray(int16_t(sizeof(int16_t)), growStep, flags)
{
}

int32_t VWordArray::CompareElements(const void* a, const void* b) const
{
    return Order(Load<int16_t>(a), Load<int16_t>(b));
}

VRectArray::VRectArray(int16_t growStep, int16_t flags)
    : VArray(int16_t(4 * sizeof(int16_t)), growStep, flags)
{
}

int32_t VRectArray::CompareElements(const void* a, const void* b) const
{
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    int32_t order = Order(Load<int16_t>(x), Load<int16_t>(y));
    // The second word, at byte offset 2, only breaks ties; the last two words play no part, so
    // rectangles that differ only there compare equal.
    if (order == 0)
        order = Order(Load<int16_t>(x + 2), Load<int16_t>(y + 2));
    return order;
}

// --- pointers and handles ---

VPtrArray::VPtrArray(int16_t, int16_t growStep)
    : VArray(int16_t(sizeof(void*)), growStep, 0)
{
}

int32_t VPtrArray::CompareElements(const void* a, const void* b) const
{
    return Order(Load<uintptr_t>(a), Load<uintptr_t>(b));
}

int32_t VPtrArray::AddPtr(const void* pointer)
{
    // The base copies an element from the address it is given, so the address of the parameter is
    // passed to store the pointer itself.
    return Add(&pointer);
}

void* VPtrArray::PtrAt(int32_t index) const
{
    // Preset so that an index GetAt does not accept yields null.
    void* pointer = nullptr;
    GetAt(index, &pointer);
    return pointer;
}

VHandleArray::VHandleArray(int16_t, int16_t growStep, bool ownsHandles, int16_t flags)
    : VArray(int16_t(sizeof(Handle)), growStep, flags)
    , fOwnsHandles(ownsHandles)
{
}

VHandleArray::~VHandleArray()
{
    // The qualified name states which version runs: during destruction a derived override could no
    // longer be reached.
    if (fOwnsHandles)
        VHandleArray::DisposeAll();
}

void VHandleArray::DisposeAll()
{
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        char* slot = ElementAddress(i);
        Handle h = Load<Handle>(slot);
        if (h != nullptr)
            TbDisposeHandle(h);
        h = nullptr;
        // Clears the slot but keeps the count, so a second DisposeAll finds only nulls and frees
        // nothing twice.
        std::memcpy(slot, &h, sizeof(h));
    }
}

Handle VHandleArray::HandleAt(int32_t index) const
{
    Handle h = nullptr;
    GetAt(index, &h);
    return h;
}

// --- bytes ---

VByteArray::VByteArray(int16_t growStep)
    : VArray(1, growStep, 0)
{
}

VDataArray::VDataArray(int16_t growStep)
    : VByteArray(growStep)
{
}

bool VDataArray::EnsureLength(int64_t length)
{
    if (length <= Capacity())
        return true;
    int64_t step = GrowStep();
    // Rounds up to a multiple of the step that is strictly above length: with step 100, length 250
    // gives 300 and length 300 gives 400. The step must not be zero.
    int64_t capacity = step * (length / step + 1);
    if (capacity > INT32_MAX)
        return false;
    return ResizeStorage(int32_t(capacity));
}

int32_t VDataArray::AppendBytes(const void* source, int32_t length)
{
    int32_t offset = GetCount();
    return InsertBytes(source, offset, length) ? offset : -1;
}

bool VDataArray::InsertBytes(const void* source, int32_t offset, int32_t length)
{
    int32_t count = GetCount();
    if (length < 0)
        return false;
    if (offset < 0)
        offset = 0;
    if (offset > count)
        offset = count;
    if (length == 0)
        return true;
    // Bytes taken from this buffer would move with a growth.
    std::vector<char> copy;
    if (PointsInside(source)) {
        copy.assign(static_cast<const char*>(source), static_cast<const char*>(source) + length);
        source = copy.data();
    }
    if (!EnsureLength(int64_t(count) + length))
        return false;
    // Taken only after EnsureLength, since growing may move the storage.
    char* at = ElementAddress(offset);
    // The tail moves up before the new bytes are written, or they would overwrite it. Inserting 3
    // bytes at offset 2 of 10 shifts 8 bytes to offset 5.
    if (offset < count)
        BlockMoveBytes(at, at + length, count - offset);
    BlockMoveBytes(source, at, length);
    SetCount(count + length);
    return true;
}

void VDataArray::DeleteBytes(int32_t offset, int32_t length)
{
    int32_t count = GetCount();
    // The sum is formed in 64 bits so that a large offset plus length cannot wrap and pass the
    // test.
    if (offset < 0 || length <= 0 || int64_t(offset) + length > count)
        return;
    char* at = ElementAddress(offset);
    BlockMoveBytes(at + length, at, count - offset - length);
    SetCount(count - length);
}

void VDataArray::GetBytes(void* destination, int32_t offset, int32_t length) const
{
    if (offset < 0 || length <= 0 || int64_t(offset) + length > GetCount())
        return;
    BlockMoveBytes(ElementAddress(offset), destination, length);
}

void VDataArray::Truncate(int32_t n)
{
    if (n <= 0)
        return;
    int32_t count = GetCount();
    SetCount(n >= count ? 0 : count - n);
}
