// The untyped machinery of the array lists: elements of one size side by
// side in one movable block of the memory manager, with a count, an
// allocated count and a unique flag. The block is locked only around each
// access (and left as the caller had it, so a caller's Lock survives). The
// block grows by ten spare elements and shrinks only in RemoveAll and
// SetCount. Element equality, disposal and order come from the hooks of the
// typed list that holds the core.
#pragma once

#include "framework/core/VListElementHooks.h"
#include "platform/toolbox/TbTypes.h"

class VArrayListCore {
public:
    VArrayListCore(uint32_t elementSize, VListElementHooks& hooks);
    // A bytewise copy of other's block, count, allocated count and flag.
    VArrayListCore(const VArrayListCore& other, VListElementHooks& hooks);
    // Frees the block; never disposes elements.
    ~VArrayListCore();

    VArrayListCore(const VArrayListCore&) = delete;
    VArrayListCore& operator=(const VArrayListCore&) = delete;

    // Replaces this block by a bytewise copy of other's; false (and nothing
    // changed) when memory runs out.
    bool AssignFrom(const VArrayListCore& other);

    int32_t Count() const { return fCount; }
    int32_t Allocated() const { return fAllocated; }
    bool IsUnique() const { return fUnique; }
    void SetUnique(bool unique) { fUnique = unique; }

    // Room for n elements (plus ten spare when it must grow).
    bool Reserve(int32_t n);
    // Inserts at a clipped index; answers the new count, 0 when out of memory.
    int32_t InsertAt(const void* element, int32_t index);
    // Inserts at the sorted position (HookCompare); the new count or 0.
    int32_t InsertSorted(const void* element);
    // Copies element index into out; false (out untouched) outside 1..count.
    bool GetAt(int32_t index, void* out) const;
    void SetAt(const void* element, int32_t index);
    // Linear search with HookEquals; 0 when absent.
    int32_t IndexOf(const void* element) const;
    // Binary search with HookCompare / HookCompareKey; 0 when absent.
    int32_t IndexOfSorted(const void* element) const;
    int32_t FindKey(const void* key) const;
    void RemoveAt(int32_t index, bool keep);
    void RemoveRange(int32_t first, int32_t count, bool keep);
    void RemoveAll(bool keep);
    bool SetCount(int32_t n, bool keep);

    // Locks the block: the first element's address (null when empty).
    void* Lock();
    // Locks the block: the address of element index, null outside 1..count.
    void* LockAt(int32_t index);
    void Unlock();
    // Quicksort (not stable) with a comparison of two element addresses.
    void Sort(int (*compare)(const void*, const void*));

private:
    bool ResizeBlock(int32_t elements, bool clearNew);
    void DisposeRun(int32_t first, int32_t last);
    int32_t BinarySearch(const void* probe, bool byKey) const;

    VListElementHooks& fHooks;
    Handle fBlock = nullptr;
    uint32_t fElementSize;
    int32_t fCount = 0;
    int32_t fAllocated = 0;
    bool fUnique = false;
};
