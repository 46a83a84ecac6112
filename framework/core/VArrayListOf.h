// The array list: elements of T side by side in one movable block (see
// VArrayListCore, which does the work; the template only types it), with
// its iterator and its owning variant. A copy duplicates the block
// bytewise, so a copy of a pointer list shares the pointed objects.
// VArrayListPtrOf<T> (T a pointer type) deletes the pointed objects only
// in RemoveAt, Remove, RemoveAll, RemoveRange and SetCount with keep false;
// its destructor leaves them alive, like every list's.
#pragma once

#include "framework/core/VArrayListCore.h"
#include "framework/core/VListOf.h"

template <typename T>
class VArrayIteratorOf;

template <typename T>
class VArrayListOf : public VListOf<T>, protected VListElementHooks {
public:
    VArrayListOf()
        : fCore(sizeof(T), *this)
    {
    }
    VArrayListOf(const VArrayListOf& other)
        : VListOf<T>(other.GetTag())
        , fCore(other.fCore, *this)
    {
    }
    VArrayListOf& operator=(const VArrayListOf& other)
    {
        fCore.AssignFrom(other.fCore);
        return *this;
    }

    int32_t GetCount() const override { return fCore.Count(); }
    bool IsEmpty() const override { return fCore.Count() == 0; }
    int32_t AddTail(const T& element) override { return InsertAt(element, fCore.Count() + 1); }
    int32_t AddHead(const T& element) override { return InsertAt(element, 1); }
    int32_t Add(const T& element) override { return InsertAt(element, fCore.Count() + 1); }
    int32_t InsertAt(const T& element, int32_t index) override
    {
        T copy = element;
        if (fCore.IsUnique()) {
            int32_t found = this->IndexOf(copy);
            if (found > 0)
                return found;
        }
        return fCore.InsertAt(&copy, index);
    }
    T GetFirst() const override { return GetAt(1); }
    T GetLast() const override { return GetAt(fCore.Count()); }
    T GetAt(int32_t index) const override
    {
        T out = ListZeroElement<T>();
        fCore.GetAt(index, &out);
        return out;
    }
    void SetAt(const T& element, int32_t index) override
    {
        T copy = element;
        fCore.SetAt(&copy, index);
    }
    void RemoveAt(int32_t index, bool keep) override { fCore.RemoveAt(index, keep); }
    void RemoveAll(bool keep) override { fCore.RemoveAll(keep); }
    std::unique_ptr<VIteratorOf<T>> NewIterator(int32_t start) override;
    int32_t InsertAfter(const T& element, const T& reference) override
    {
        return InsertAt(element, this->IndexOf(reference) + 1);
    }
    int32_t InsertBefore(const T& element, const T& reference) override
    {
        return InsertAt(element, this->IndexOf(reference));
    }
    int32_t IndexOf(const T& element) const override { return fCore.IndexOf(&element); }
    T Find(const T& element) const override
    {
        int32_t index = this->IndexOf(element);
        return index > 0 ? GetAt(index) : ListZeroElement<T>();
    }
    T GetNext(const T& reference) const override { return GetAt(this->IndexOf(reference) + 1); }
    T GetPrevious(const T& reference) const override { return GetAt(this->IndexOf(reference) - 1); }
    void Remove(const T& element, bool keep) override { RemoveAt(this->IndexOf(element), keep); }
    bool IsUnique() const override { return fCore.IsUnique(); }
    void SetUnique(bool unique) override { fCore.SetUnique(unique); }

    virtual bool Equals(const T& a, const T& b) const { return ListElementsEqual(a, b); }
    virtual void DisposeElement(T&) {}

    T* Lock() { return static_cast<T*>(fCore.Lock()); }
    // Null outside 1..count.
    T* LockAt(int32_t index) { return static_cast<T*>(fCore.LockAt(index)); }
    void Unlock() { fCore.Unlock(); }
    bool Reserve(int32_t n) { return fCore.Reserve(n); }
    // Grows with zero elements or drops the elements above n (disposed
    // unless keep); the block becomes exactly n elements. False when it
    // cannot grow.
    bool SetCount(int32_t n, bool keep) { return fCore.SetCount(n, keep); }
    void RemoveRange(int32_t first, int32_t count, bool keep) { fCore.RemoveRange(first, count, keep); }
    // Quicksort (not stable) with a comparison of two element addresses.
    void Sort(int (*compare)(const void*, const void*)) { fCore.Sort(compare); }

protected:
    bool HookEquals(const void* a, const void* b) const override
    {
        return Equals(*static_cast<const T*>(a), *static_cast<const T*>(b));
    }
    bool HookSameElement(const void* a, const void* b) const override
    {
        return ListElementsEqual(*static_cast<const T*>(a), *static_cast<const T*>(b));
    }
    void HookDispose(const void* element) override
    {
        T copy = *static_cast<const T*>(element);
        DisposeElement(copy);
    }

    VArrayListCore& Core() { return fCore; }
    const VArrayListCore& Core() const { return fCore; }

private:
    VArrayListCore fCore;
};

// The array list's iterator; calls the list's operations virtually, so it
// walks any list of T.
template <typename T>
class VArrayIteratorOf : public VIteratorOf<T> {
public:
    explicit VArrayIteratorOf(VListOf<T>* list = nullptr)
        : fList(list)
    {
    }

    void Init(VListOf<T>* list) override
    {
        fList = list;
        fIndex = -1;
    }
    T Next() override
    {
        if (fList == nullptr)
            return ListZeroElement<T>();
        if (fIndex == -1)
            return First();
        if (fIndex < fList->GetCount())
            return fList->GetAt(++fIndex);
        fIndex = 0;
        return ListZeroElement<T>();
    }
    T Current() override
    {
        if (fList == nullptr)
            return ListZeroElement<T>();
        if (fIndex == -1)
            return First();
        if (fIndex >= 1 && fIndex <= fList->GetCount())
            return fList->GetAt(fIndex);
        return ListZeroElement<T>();
    }
    T Previous() override
    {
        if (fList == nullptr)
            return ListZeroElement<T>();
        if (fIndex == -1)
            return Last();
        if (fIndex > 1)
            return fList->GetAt(--fIndex);
        fIndex = 0;
        return ListZeroElement<T>();
    }
    T First() override
    {
        if (fList == nullptr || fList->GetCount() == 0) {
            fIndex = 0;
            return ListZeroElement<T>();
        }
        fIndex = 1;
        return fList->GetAt(1);
    }
    T Last() override
    {
        if (fList == nullptr) {
            fIndex = 0;
            return ListZeroElement<T>();
        }
        fIndex = fList->GetCount();
        return fList->GetAt(fIndex);
    }
    void SeekTo(const T& element) override { fIndex = fList != nullptr ? fList->IndexOf(element) : 0; }
    void SeekIndex(int32_t index) override
    {
        int32_t count = fList != nullptr ? fList->GetCount() : 0;
        fIndex = (index == -1 || (index >= 0 && index <= count)) ? index : 0;
    }
    int32_t GetIndex() const override { return fIndex; }

private:
    VListOf<T>* fList;
    int32_t fIndex = -1;
};

template <typename T>
std::unique_ptr<VIteratorOf<T>> VArrayListOf<T>::NewIterator(int32_t start)
{
    auto iterator = std::make_unique<VArrayIteratorOf<T>>(this);
    iterator->SeekIndex(start);
    return iterator;
}

// The owning array list of pointers: disposal deletes the pointed object.
template <typename T>
class VArrayListPtrOf : public VArrayListOf<T> {
    static_assert(std::is_pointer_v<T>, "an owning list holds pointers");

public:
    VArrayListPtrOf() = default;

    void DisposeElement(T& element) override
    {
        delete element;
        element = nullptr;
    }
};
