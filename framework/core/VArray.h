// The framework's plain array: 0-based elements of one fixed size, stored
// back to back in one toolbox handle that grows by a fixed number of
// elements. Locks nest; an array flagged sorted inserts at the sorted position
// and searches by halving. Elements are copied byte by byte, never
// constructed or destroyed. A failed growth leaves the array as it was and is
// answered by -1 or false; the toolbox's memory error is the only signal.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/OwnedHandle.h"

// Flag bit: the array stays sorted.
constexpr int16_t kArraySorted = 0x0001;

class VArray : public VStreamableObject {
public:
    // A grow step below 1 counts as 1.
    VArray(int16_t elementSize, int16_t growStep, int16_t flags);
    ~VArray() override;

    VArray(const VArray&) = delete;
    VArray& operator=(const VArray&) = delete;

    // Removes all elements, then copies the other's bytes (as many whole
    // elements of this array's size as they hold); 1, or 0 when no room
    // could be made.
    virtual int32_t CopyFrom(const VArray& other);
    // Appends, or inserts at the sorted position; the index or -1.
    virtual int32_t Add(const void* element);
    // n new elements at the end (cleared when asked); the first one's index or -1.
    virtual int32_t AppendSpace(int32_t n, bool zeroFill);
    // Inserts before index; an index at or past the count appends, a negative
    // one inserts at 0.
    virtual bool InsertAt(const void* element, int32_t index);
    // Copies element index out; an index outside the array copies nothing.
    virtual void GetAt(int32_t index, void* destination) const;
    virtual void DeleteAt(int32_t index);
    // n is clipped to the end; a first index outside the array or n <= 0
    // does nothing.
    virtual void DeleteRange(int32_t first, int32_t n);
    virtual void DeleteLast();
    // Unlocks, empties the handle; count, capacity and lock count become 0.
    virtual void RemoveAll();
    // The index of an equal element (by CompareElements), -1 when none.
    virtual int32_t IndexOf(const void* element);
    // Room for n more elements (plus a grow step when asked): the new
    // capacity, the count when there was room already, or the negative
    // memory error.
    virtual int32_t Reserve(int32_t n, bool withStep);
    virtual int32_t GetCount() const;
    virtual void Lock();
    virtual void Unlock();
    virtual void Sort(bool ascending);
    // The handle's size in bytes.
    virtual int32_t GetDataSize() const;
    // Compares two elements given by address: negative, 0 or positive. The
    // base compares the addresses themselves.
    virtual int32_t CompareElements(const void* a, const void* b) const;
    virtual int32_t Append(const void* element);
    // Add of a 32-bit value; -1 for an array whose elements are not 4 bytes.
    int32_t AppendLong(int32_t value);
    // In-place sorts of the half-open range [first, end), n log n whatever
    // the input; equal elements end in no particular order.
    virtual void SortRangeAscending(int32_t first, int32_t end);
    virtual void SortRangeDescending(int32_t first, int32_t end);

    // The first element's address (null without a handle); valid until the
    // array grows, unless it is locked.
    void* GetDataPtr() const;
    // Trims the handle to the elements and hands it over; the array starts
    // again empty with a new handle.
    Handle DetachHandle();
    // Disposes the present handle and takes h; count and capacity become
    // its size in elements.
    void AttachHandle(Handle h);

    int32_t Capacity() const { return fCapacity; }
    int16_t ElementSize() const { return fElementSize; }
    int16_t GrowStep() const { return fGrowStep; }
    bool IsSorted() const { return (fFlags & kArraySorted) != 0; }

protected:
    // The same with no storage until the first element comes: for the
    // arrays made by the many, most of which hold an element or two.
    struct NoStorageYet {};
    VArray(int16_t elementSize, int16_t growStep, int16_t flags, NoStorageYet);

    // Hands the storage over (null when there is none), the array left
    // empty without storage; the caller owns the handle.
    Handle TakeStorage();
    // Takes h (unlocked, its size whole elements) as the storage of the
    // array, which must be empty; its capacity is then h's size.
    void GiveStorage(Handle h);

    char* ElementAddress(int32_t index) const;
    void SetCount(int32_t count) { fCount = count; }
    // Resizes the handle to capacity elements; false (nothing changed) when
    // the toolbox refuses.
    bool ResizeStorage(int32_t capacity);
    // Halving search: true with the index of an equal element, or false with
    // the insertion position.
    bool BinarySearch(const void* element, int32_t* index);
    // Whether p points into the array's own bytes.
    bool PointsInside(const void* p) const;

private:
    bool GrowForOne();
    void SwapElements(int32_t a, int32_t b);
    void SortRange(int32_t first, int32_t end, int32_t factor);
    void SortRangeWithin(int32_t first, int32_t end, int32_t factor, int32_t depthBudget, char* pivot,
        int32_t shortRange);
    void HeapSortRange(int32_t first, int32_t end, int32_t factor);

    int32_t fCount;
    int32_t fCapacity;
    OwnedHandle fHandle;
    int16_t fGrowStep;
    int16_t fElementSize;
    int16_t fLockCount;
    int16_t fFlags;
};

// Deletes a plain array (any of the family, through its virtual
// destructor), its handle with it; null does nothing.
void PlainArrayDtor(VArray* array);
