// The list interface of the framework's containers: elements of a plain,
// trivially copyable type T (object pointers, numbers, small records) held
// by value and numbered from 1. Operations never throw: an index out of
// range yields the zero element (all bytes zero) or does nothing.
// Ownership: destroying a list never disposes its elements; elements are
// disposed only by RemoveAt, Remove and RemoveAll called with keep false,
// and only the owning variants (...PtrOf) dispose anything.
#pragma once

#include "framework/core/RawMemory.h"
#include "framework/core/VItemRef.h"
#include "framework/core/VIteratorOf.h"
#include "framework/core/VListElementHooks.h"

#include <memory>
#include <type_traits>

// The element with all bytes zero.
template <typename T>
T ListZeroElement()
{
    T zero;
    FillBlock(&zero, int32_t(sizeof(T)), 0);
    return zero;
}

// The element type's equality: its == when it has one (pointers, numbers,
// records that define it), else byte equality of the whole element.
template <typename T>
bool ListElementsEqual(const T& a, const T& b)
{
    if constexpr (requires(const T& x, const T& y) { bool(x == y); })
        return bool(a == b);
    else
        return ListBytesEqual(&a, &b, sizeof(T));
}

template <typename T>
class VListOf : public VValueMultiple {
    static_assert(std::is_trivially_copyable_v<T>, "list elements are copied bytewise");

public:
    explicit VListOf(int16_t tag = kListTagDefault)
        : VValueMultiple(tag)
    {
    }

    VItemRef* NewItemRef() override { return new VItemRefOf<T>(this); }

    virtual bool IsEmpty() const = 0;
    // Append, prepend, append; the result is non-zero on success (the new
    // count, or with the unique flag the index of the element already held).
    virtual int32_t AddTail(const T& element) = 0;
    virtual int32_t AddHead(const T& element) = 0;
    virtual int32_t Add(const T& element) = 0;
    virtual int32_t InsertAt(const T& element, int32_t index) = 0;
    virtual T GetFirst() const = 0;
    virtual T GetLast() const = 0;
    virtual T GetAt(int32_t index) const = 0;
    // Overwrites; the previous element is not disposed.
    virtual void SetAt(const T& element, int32_t index) = 0;
    virtual void RemoveAt(int32_t index, bool keep) = 0;
    virtual void RemoveAll(bool keep) = 0;
    // A new iterator positioned with SeekIndex(start); the caller owns it.
    virtual std::unique_ptr<VIteratorOf<T>> NewIterator(int32_t start) = 0;
    virtual int32_t InsertAfter(const T& element, const T& reference) = 0;
    virtual int32_t InsertBefore(const T& element, const T& reference) = 0;
    // 1-based index of the first equal element, 0 when absent.
    virtual int32_t IndexOf(const T& element) const = 0;
    virtual T Find(const T& element) const = 0;
    virtual T GetNext(const T& reference) const = 0;
    virtual T GetPrevious(const T& reference) const = 0;
    // Removes the first equal element only.
    virtual void Remove(const T& element, bool keep) = 0;
    virtual bool IsUnique() const = 0;
    // Does not remove duplicates already held.
    virtual void SetUnique(bool unique) = 0;
};
