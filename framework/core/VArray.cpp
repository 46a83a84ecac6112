/*
 * Keeps fixed-size elements in one memory handle and provides insertion, removal, searching and
 * in-place sorting on the raw bytes. Insertions get room through GrowForOne or Reserve, which both
 * resize through ResizeStorage, and then shift the tail. Deletions close the gap and lower the
 * count but keep the capacity, whereas RemoveAll empties the handle. Searching and sorting take
 * their order from the virtual CompareElements, so a derived class sets the order by overriding
 * it. A resize may move the block, so element addresses must be taken again afterwards; Sort,
 * BinarySearch and IndexOf hold the nested lock while they compare.
 */
#include "framework/core/VArray.h"

#include "framework/base/BlockRoutines.h"
#include "platform/toolbox/TbMemory.h"

#include <climits>
#include <cstring>
#include <vector>

VArray::VArray(int16_t elementSize, int16_t growStep, int16_t flags)
    : fCount(0)
    , fCapacity(0)
    , fHandle(TbNewHandle(0))
    , fGrowStep(growStep < 1 ? int16_t(1) : growStep)
    , fElementSize(elementSize < 1 ? int16_t(1) : elementSize)
    , fLockCount(0)
    , fFlags(flags)
{
}

// Leaves the handle null until ResizeStorage first creates one. Methods that touch the handle
// directly must therefore check for null, and ElementAddress must not be reached while there is no
// storage.
VArray::VArray(int16_t elementSize, int16_t growStep, int16_t flags, NoStorageYet)
    : fCount(0)
    , fCapacity(0)
    , fGrowStep(growStep < 1 ? int16_t(1) : growStep)
    , fElementSize(elementSize < 1 ? int16_t(1) : elementSize)
    , fLockCount(0)
    , fFlags(flags)
{
}

VArray::~VArray() = default;

// --- storage ---

char* VArray::ElementAddress(int32_t index) const
{
    // The offset is computed in 64 bits so it cannot wrap. The index is not checked, so callers
    // must keep it within the capacity.
    return *fHandle.Get() + int64_t(index) * fElementSize;
}

void* VArray::GetDataPtr() const
{
    return fHandle.Get() != nullptr ? *fHandle.Get() : nullptr;
}

bool VArray::PointsInside(const void* p) const
{
    if (fHandle.Get() == nullptr || *fHandle.Get() == nullptr)
        return false;
    const char* c = static_cast<const char*>(p);
    // The upper bound is the handle's size, not the count, so spare room past the last element
    // counts as inside too.
    return c >= *fHandle.Get() && c < *fHandle.Get() + TbGetHandleSize(fHandle.Get());
}

bool VArray::ResizeStorage(int32_t capacity)
{
    // The 64-bit product lets an oversized request be refused instead of wrapping: 600,000,000
    // elements of 4 bytes need 2,400,000,000 bytes, which is more than INT32_MAX.
    int64_t bytes = int64_t(capacity) * fElementSize;
    if (capacity < 0 || bytes > INT32_MAX)
        return false;
    // An array built with NoStorageYet, or emptied by TakeStorage, gets its handle here.
    if (fHandle.Get() == nullptr) {
        fHandle.Reset(TbNewHandle(int32_t(bytes)));
        if (fHandle.Get() == nullptr)
            return false;
    } else {
        TbSetHandleSize(fHandle.Get(), int32_t(bytes));
        if (TbMemError() != kTbNoErr)
            return false;
    }
    // Set only after the resize succeeded, so after a refusal the old capacity still describes the
    // old block.
    fCapacity = capacity;
    return true;
}

bool VArray::GrowForOne()
{
    if (fCount < fCapacity)
        return true;
    if (int64_t(fCapacity) + fGrowStep > INT32_MAX)
        return false;
    ResizeStorage(fCapacity + fGrowStep);
    // Success is judged by the capacity itself. The grow step is at least 1, so a successful
    // resize of a full array leaves room for one element.
    return fCount < fCapacity;
}

int32_t VArray::Reserve(int32_t n, bool withStep)
{
    // This answer is never negative, so callers can take any result below 0 as failure.
    if (n <= 0 || int64_t(fCount) + n <= fCapacity)
        return fCount;
    // With a count of 10, n of 5 and a grow step of 8, this asks for 23 elements with the step and
    // 15 without.
    int64_t wanted = int64_t(fCount) + n + (withStep ? fGrowStep : 0);
    if (wanted > INT32_MAX || !ResizeStorage(int32_t(wanted))) {
        // A request refused for its size never reaches the toolbox, so the toolbox may report no
        // error; the memory-full code then stands in for it.
        OSErr err = TbMemError();
        return err != kTbNoErr ? err : kTbMemFullErr;
    }
    return fCapacity;
}

// --- adding ---

int32_t VArray::Append(const void* element)
{
    // InsertAt has already raised the count, so the new element is at fCount - 1. The sorted flag
    // is not consulted here; Add does that.
    return InsertAt(element, fCount) ? fCount - 1 : -1;
}

int32_t VArray::AppendLong(int32_t value)
{
    // The sizes must match because the insertion copies fElementSize bytes from the address of
    // this 4-byte value; a larger element size would read past it.
    return fElementSize == int16_t(sizeof value) ? Add(&value) : -1;
}

int32_t VArray::Add(const void* element)
{
    if (!IsSorted())
        return Append(element);
    int32_t index = 0;
    // The answer is ignored because the index is usable either way. Adding 20 to 10, 20, 30 hits
    // the equal element at index 1, and the new 20 goes in front of it.
    BinarySearch(element, &index);
    return InsertAt(element, index) ? index : -1;
}

int32_t VArray::AppendSpace(int32_t n, bool zeroFill)
{
    if (n < 0 || Reserve(n, false) < 0)
        return -1;
    int32_t first = fCount;
    // The product fits in 32 bits because the capacity that Reserve has ensured does. Without
    // zeroFill the new elements hold whatever bytes were there, so the caller must fill them.
    if (n > 0 && zeroFill)
        ZeroFill(ElementAddress(first), n * fElementSize);
    fCount += n;
    return first;
}

bool VArray::InsertAt(const void* element, int32_t index)
{
    if (index < 0)
        index = 0;
    if (index > fCount)
        index = fCount;
    // An element that lies in this array would move with a growth.
    std::vector<char> copy;
    if (PointsInside(element)) {
        // The copy is needed even without a growth, since shifting the tail below could overwrite
        // the source before it is read.
        copy.assign(static_cast<const char*>(element), static_cast<const char*>(element) + fElementSize);
        element = copy.data();
    }
    if (!GrowForOne())
        return false;
    // Taken after GrowForOne, because the resize may have moved the block.
    char* at = ElementAddress(index);
    // With a count of 5 and index 2, elements 2 to 4 move to 3 to 5. Source and destination
    // overlap, so the move must cope with overlap.
    if (index < fCount)
        BlockMoveBytes(at, at + fElementSize, (fCount - index) * fElementSize);
    BlockMoveBytes(element, at, fElementSize);
    ++fCount;
    return true;
}

int32_t VArray::CopyFrom(const VArray& other)
{
    // Copying from itself has to stop here, since RemoveAll would empty the source before it was
    // read.
    if (&other == this)
        return 1;
    RemoveAll();
    int64_t bytes = int64_t(other.fCount) * other.fElementSize;
    // Only whole elements count: 3 elements of 4 bytes are 12 bytes, which give 2 elements of 5
    // bytes and drop the last 2 bytes.
    int32_t n = int32_t(bytes / fElementSize);
    // The old elements are already gone at this point, so a failure leaves the array empty.
    if (Reserve(n, false) < 0)
        return 0;
    // A source without a handle has a count of 0, so this test also keeps its null handle from
    // being dereferenced.
    if (n > 0)
        BlockMoveBytes(*other.fHandle.Get(), *fHandle.Get(), n * fElementSize);
    fCount = n;
    return 1;
}

// --- reading and deleting ---

void VArray::GetAt(int32_t index, void* destination) const
{
    // The destination is left untouched here, so a caller that may pass a bad index should preset
    // it.
    if (index < 0 || index >= fCount)
        return;
    BlockMoveBytes(ElementAddress(index), destination, fElementSize);
}

void VArray::DeleteAt(int32_t index)
{
    DeleteRange(index, 1);
}

void VArray::DeleteRange(int32_t first, int32_t n)
{
    if (first < 0 || first >= fCount || n <= 0)
        return;
    // Comparing n with the remaining count avoids computing first + n, which could overflow for a
    // very large n.
    if (n > fCount - first)
        n = fCount - first;
    // With a count of 10, first 3 and n 4, the tail is 3 elements: 7 to 9 move down to 3 to 5.
    int32_t tail = fCount - first - n;
    if (tail > 0)
        BlockMoveBytes(ElementAddress(first + n), ElementAddress(first), tail * fElementSize);
    fCount -= n;
}

void VArray::DeleteLast()
{
    // On an empty array the index is -1, which DeleteRange rejects.
    DeleteRange(fCount - 1, 1);
}

void VArray::RemoveAll()
{
    if (fHandle.Get() != nullptr) {
        // One unlock is enough however deep the nesting, because only the outermost Lock locks the
        // handle.
        if (fLockCount > 0)
            TbUnlockHandle(fHandle.Get());
        TbSetHandleSize(fHandle.Get(), 0);
    }
    fCount = 0;
    fCapacity = 0;
    fLockCount = 0;
}

int32_t VArray::GetCount() const
{
    return fCount;
}

int32_t VArray::GetDataSize() const
{
    // Includes spare capacity, so this can exceed the count times the element size.
    return fHandle.Get() != nullptr ? TbGetHandleSize(fHandle.Get()) : 0;
}

// --- handles ---

Handle VArray::DetachHandle()
{
    Handle h = fHandle.Release();
    if (h != nullptr) {
        if (fLockCount > 0)
            TbUnlockHandle(h);
        // Drops the spare capacity, so the receiver can work out the element count from the
        // handle's size.
        TbSetHandleSize(h, fCount * fElementSize);
    }
    fHandle.Reset(TbNewHandle(0));
    fCount = 0;
    fCapacity = 0;
    fLockCount = 0;
    return h;
}

// Unlike DetachHandle, this neither trims the block nor makes a new one. The count is reset as
// well, so a caller that needs it must read it first.
Handle VArray::TakeStorage()
{
    if (fLockCount > 0 && fHandle.Get() != nullptr)
        TbUnlockHandle(fHandle.Get());
    fCount = 0;
    fCapacity = 0;
    fLockCount = 0;
    return fHandle.Release();
}

void VArray::GiveStorage(Handle h)
{
    fHandle.Reset(h);
    fCount = 0;
    fLockCount = 0;
    // The bytes of h are room, not elements: a 48-byte handle with 6-byte elements gives a
    // capacity of 8 and a count of 0.
    fCapacity = h != nullptr ? TbGetHandleSize(h) / fElementSize : 0;
}

void VArray::AttachHandle(Handle h)
{
    // Attaching the handle already held skips the reset and just recounts the elements from its
    // size.
    if (fHandle.Get() != h)
        fHandle.Reset(h);
    fLockCount = 0;
    fCount = h != nullptr ? TbGetHandleSize(h) / fElementSize : 0;
    fCapacity = fCount;
}

// --- locking ---

void VArray::Lock()
{
    if (fLockCount++ == 0 && fHandle.Get() != nullptr)
        TbLockHandle(fHandle.Get());
}

void VArray::Unlock()
{
    // An unmatched Unlock is ignored, so the count cannot go negative and spoil a later Lock.
    if (fLockCount <= 0)
        return;
    if (--fLockCount == 0 && fHandle.Get() != nullptr)
        TbUnlockHandle(fHandle.Get());
}

// --- searching ---

int32_t VArray::CompareElements(const void* a, const void* b) const
{
    // Without an override an element equals only itself at its own address, so IndexOf with a
    // pointer to a separate copy finds nothing.
    uintptr_t x = reinterpret_cast<uintptr_t>(a);
    uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool VArray::BinarySearch(const void* element, int32_t* index)
{
    // Keeps the block in place while CompareElements works on addresses inside it.
    Lock();
    int32_t low = 0;
    int32_t high = fCount;
    bool found = false;
    while (low < high) {
        // The unsigned sum cannot overflow where low + high would pass INT32_MAX. Elements before
        // low order below the sought one, and those from high on order above it.
        int32_t middle = int32_t((uint32_t(low) + uint32_t(high)) >> 1);
        int32_t order = CompareElements(element, ElementAddress(middle));
        if (order < 0) {
            high = middle;
        } else if (order > 0) {
            low = middle + 1;
        } else {
            // In a run of equal elements this is whichever one was hit, not necessarily the first.
            low = middle;
            found = true;
            break;
        }
    }
    Unlock();
    *index = low;
    return found;
}

int32_t VArray::IndexOf(const void* element)
{
    // Halving relies on ascending order by CompareElements. The scan below needs no order and
    // finds the lowest matching index.
    if (IsSorted()) {
        int32_t index = 0;
        return BinarySearch(element, &index) ? index : -1;
    }
    Lock();
    int32_t found = -1;
    for (int32_t i = 0; i < fCount; ++i) {
        if (CompareElements(ElementAddress(i), element) == 0) {
            found = i;
            break;
        }
    }
    Unlock();
    return found;
}

// --- sorting ---

void VArray::Sort(bool ascending)
{
    // The sort works on element addresses throughout, and the range sorts take no lock of their
    // own.
    Lock();
    if (ascending)
        SortRangeAscending(0, fCount);
    else
        SortRangeDescending(0, fCount);
    Unlock();
}

void VArray::SwapElements(int32_t a, int32_t b)
{
    char* x = ElementAddress(a);
    char* y = ElementAddress(b);
    constexpr int16_t kSmall = 16;
    // Small elements are swapped through a stack buffer and larger ones byte by byte, so neither
    // case allocates memory.
    if (fElementSize <= kSmall) {
        char t[kSmall];
        std::memcpy(t, x, size_t(fElementSize));
        std::memcpy(x, y, size_t(fElementSize));
        std::memcpy(y, t, size_t(fElementSize));
        return;
    }
    for (int16_t i = 0; i < fElementSize; ++i) {
        char t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}

namespace {

// A comparison's sign (-1, 0 or 1), reversed for a negative factor.
int32_t Directed(int32_t order, int32_t factor)
{
    int32_t sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    // Negating the sign rather than the raw comparison result avoids overflow when that result is
    // INT32_MIN.
    return factor < 0 ? -sign : sign;
}

} // namespace

// Introsort over [first, end) in the order factor * CompareElements gives
// (factor 1 ascending, -1 descending): the pivot is the median of the first,
// middle and last elements, copied out, and the range is split three ways
// (before, equal to, after the pivot), so that sorted input and runs of
// equal keys cost n log n and n. The smaller outer part recurses, the larger
// one continues the loop; past a depth of twice the range's bit length the
// range is heap sorted instead, and short ranges are finished by insertion.
// Input already in order costs one pass. Equal keys end in no particular
// order. Whatever the comparison answers, every index stays inside the range.
void VArray::SortRange(int32_t first, int32_t end, int32_t factor)
{
    constexpr int32_t kShortRange = 16;
    // Input already in order (common: a sorted array sorted again) is left
    // as it is after one pass.
    int32_t ordered = first + 1;
    while (ordered < end && Directed(CompareElements(ElementAddress(ordered - 1), ElementAddress(ordered)), factor) <= 0)
        ++ordered;
    // Empty and one-element ranges also leave here, since ordered starts at first + 1.
    if (ordered >= end)
        return;
    int32_t depthBudget = 0;
    // Adds 2 for each bit of the length: 1000 elements take 10 bits and give a budget of 20.
    for (int32_t n = end - first; n > 0; n >>= 1)
        depthBudget += 2;
    // One buffer serves all recursion levels, because a level has finished with its pivot before
    // it recurses.
    std::vector<char> pivot(static_cast<size_t>(fElementSize));
    SortRangeWithin(first, end, factor, depthBudget, pivot.data(), kShortRange);
}

void VArray::SortRangeWithin(int32_t first, int32_t end, int32_t factor, int32_t depthBudget, char* pivot,
    int32_t shortRange)
{
    auto order = [&](int32_t a, int32_t b) { return Directed(CompareElements(ElementAddress(a), ElementAddress(b)), factor); };
    while (end - first > shortRange) {
        if (depthBudget-- <= 0) {
            HeapSortRange(first, end, factor);
            return;
        }
        // The median of three goes to the front, then is copied out.
        int32_t middle = first + (end - first) / 2;
        int32_t last = end - 1;
        if (order(middle, first) < 0)
            SwapElements(middle, first);
        if (order(last, middle) < 0) {
            SwapElements(last, middle);
            if (order(middle, first) < 0)
                SwapElements(middle, first);
        }
        // The exchanges leave the median at middle: 9, 5, 1 becomes 5, 9, 1, then 5, 1, 9, then 1,
        // 5, 9. It is copied because partitioning may move that element.
        std::memcpy(pivot, ElementAddress(middle), size_t(fElementSize));
        // [first, lt) before the pivot, [lt, i) equal, [gt, end) after.
        int32_t lt = first;
        int32_t i = first;
        int32_t gt = end;
        while (i < gt) {
            int32_t c = Directed(CompareElements(ElementAddress(i), pivot), factor);
            if (c < 0) {
                if (lt != i)
                    SwapElements(lt, i);
                ++lt;
                ++i;
            } else if (c > 0) {
                // i stays where it is, because the element swapped in from the back has not been
                // compared yet.
                SwapElements(i, --gt);
            } else {
                ++i;
            }
        }
        // Recursing only into the smaller part, at most half the range, keeps the stack depth
        // logarithmic. The equal run in between is already in place.
        if (lt - first < end - gt) {
            SortRangeWithin(first, lt, factor, depthBudget, pivot, shortRange);
            first = gt;
        } else {
            SortRangeWithin(gt, end, factor, depthBudget, pivot, shortRange);
            end = lt;
        }
    }
    for (int32_t i = first + 1; i < end; ++i) {
        for (int32_t j = i; j > first && order(j, j - 1) < 0; --j)
            SwapElements(j, j - 1);
    }
}

// Heap sort of [first, end): the fallback when the partitions keep coming
// out lopsided.
void VArray::HeapSortRange(int32_t first, int32_t end, int32_t factor)
{
    // Positions are relative to first, so that the child formula 2 * root + 1 holds for a range
    // starting anywhere.
    auto order = [&](int32_t a, int32_t b) {
        return Directed(CompareElements(ElementAddress(first + a), ElementAddress(first + b)), factor);
    };
    auto siftDown = [&](int32_t root, int32_t n) {
        for (;;) {
            int32_t child = 2 * root + 1;
            if (child >= n)
                return;
            if (child + 1 < n && order(child + 1, child) > 0)
                ++child;
            if (order(child, root) <= 0)
                return;
            SwapElements(first + root, first + child);
            root = child;
        }
    };
    int32_t n = end - first;
    // Starts at the last node that has a child: for 10 elements that is 4, whose child is 9.
    for (int32_t root = n / 2 - 1; root >= 0; --root)
        siftDown(root, n);
    for (int32_t last = n - 1; last > 0; --last) {
        // The root is the last element in the wanted order, so it goes to the end and the heap
        // shrinks by one.
        SwapElements(first, first + last);
        siftDown(0, last);
    }
}

void VArray::SortRangeAscending(int32_t first, int32_t end)
{
    SortRange(first, end, 1);
}

void VArray::SortRangeDescending(int32_t first, int32_t end)
{
    SortRange(first, end, -1);
}

void PlainArrayDtor(VArray* array)
{
    delete array;
}
