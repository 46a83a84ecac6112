// The chain list: elements of T in doubly linked nodes (see VChainListCore,
// which does the work; the template only types it), with its iterator and
// its owning variant. Searches (IndexOf, Find, GetNext, GetPrevious,
// Remove) use the element type's own equality; the virtual Equals serves
// only the iterator's SeekTo. VChainListPtrOf<T> (T a pointer type) deletes
// the pointed objects only in RemoveAt, Remove and RemoveAll with keep
// false; its destructor leaves them alive, like every list's.
#pragma once

#include "framework/core/VChainListCore.h"
#include "framework/core/VListOf.h"

template <typename T>
class VChainIteratorOf;

template <typename T>
class VChainListOf : public VListOf<T>, protected VListElementHooks {
public:
    explicit VChainListOf(int16_t tag = kListTagDefault)
        : VListOf<T>(tag)
        , fCore(sizeof(T), *this)
    {
    }
    VChainListOf(const VChainListOf&) = delete;
    VChainListOf& operator=(const VChainListOf&) = delete;

    int32_t GetCount() const override { return fCore.Count(); }
    bool IsEmpty() const override { return fCore.Count() == 0; }
    int32_t AddTail(const T& element) override { return Put(element, &VChainListCore::AddTail); }
    int32_t AddHead(const T& element) override { return Put(element, &VChainListCore::AddHead); }
    int32_t Add(const T& element) override { return Put(element, &VChainListCore::AddTail); }
    int32_t InsertAt(const T& element, int32_t index) override
    {
        T copy = element;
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
        T copy = element;
        return fCore.InsertAfter(&copy, &reference);
    }
    int32_t InsertBefore(const T& element, const T& reference) override
    {
        T copy = element;
        return fCore.InsertBefore(&copy, &reference);
    }
    int32_t IndexOf(const T& element) const override { return fCore.IndexOf(&element); }
    T Find(const T& element) const override
    {
        int32_t index = fCore.IndexOf(&element);
        return index > 0 ? GetAt(index) : ListZeroElement<T>();
    }
    T GetNext(const T& reference) const override { return Neighbour(reference, /*next=*/true); }
    T GetPrevious(const T& reference) const override { return Neighbour(reference, /*next=*/false); }
    void Remove(const T& element, bool keep) override { fCore.Remove(&element, keep); }
    bool IsUnique() const override { return fCore.IsUnique(); }
    void SetUnique(bool unique) override { fCore.SetUnique(unique); }

    virtual bool Equals(const T& a, const T& b) const { return ListElementsEqual(a, b); }
    virtual void DisposeElement(T&) {}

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

private:
    friend class VChainIteratorOf<T>;

    int32_t Put(const T& element, int32_t (VChainListCore::*add)(const void*))
    {
        T copy = element;
        return (fCore.*add)(&copy);
    }
    T Neighbour(const T& reference, bool next) const
    {
        T out = ListZeroElement<T>();
        fCore.GetNeighbour(&reference, next, &out);
        return out;
    }

    VChainListCore fCore;
};

// The chain list's iterator: walks the nodes. Before the first element the
// index is -1; off the list the node is null and the index 0.
template <typename T>
class VChainIteratorOf : public VIteratorOf<T> {
public:
    explicit VChainIteratorOf(VChainListOf<T>* list = nullptr) { Start(list); }

    // Only chain lists can be walked by node; any other list leaves the
    // iterator without a list.
    void Init(VListOf<T>* list) override { Start(dynamic_cast<VChainListOf<T>*>(list)); }
    T Next() override
    {
        if (fBeforeFirst)
            return Enter(Core() != nullptr ? Core()->Head() : nullptr, 1);
        if (fNode == nullptr)
            return ListZeroElement<T>();
        return Enter(VChainListCore::NextNode(fNode), fIndex + 1);
    }
    T Current() override
    {
        if (fBeforeFirst) {
            fBeforeFirst = false;
            fNode = Core() != nullptr ? Core()->Head() : nullptr;
        }
        return Element();
    }
    T Previous() override
    {
        if (fBeforeFirst)
            return Enter(Core() != nullptr ? Core()->Tail() : nullptr, Count());
        return Enter(VChainListCore::PreviousNode(fNode), fIndex - 1);
    }
    T First() override
    {
        fBeforeFirst = false;
        return Enter(Core() != nullptr ? Core()->Head() : nullptr, 1);
    }
    T Last() override
    {
        fBeforeFirst = false;
        return Enter(Core() != nullptr ? Core()->Tail() : nullptr, Count());
    }
    void SeekTo(const T& element) override
    {
        fBeforeFirst = false;
        fNode = Core() != nullptr ? Core()->SeekEqual(&element, &fIndex) : nullptr;
        if (fNode == nullptr)
            fIndex = 0;
    }
    void SeekIndex(int32_t index) override
    {
        if (index == -1) {
            fBeforeFirst = fList != nullptr;
            fNode = nullptr;
            fIndex = -1;
            return;
        }
        fBeforeFirst = false;
        fNode = Core() != nullptr ? Core()->NodeAt(index) : nullptr;
        fIndex = fNode != nullptr ? index : 0;
    }
    int32_t GetIndex() const override { return fIndex; }

private:
    void Start(VChainListOf<T>* list)
    {
        fList = list;
        fNode = nullptr;
        fBeforeFirst = list != nullptr;
        fIndex = -1;
    }
    const VChainListCore* Core() const { return fList != nullptr ? &fList->fCore : nullptr; }
    int32_t Count() const { return fList != nullptr ? fList->GetCount() : 0; }
    T Element() const
    {
        T out = ListZeroElement<T>();
        if (fNode != nullptr)
            MoveBlock(VChainListCore::NodeElement(fNode), &out, int32_t(sizeof(T)));
        return out;
    }
    // Stands on node with index, or goes off the list (index 0) when null.
    T Enter(VChainNode* node, int32_t index)
    {
        fBeforeFirst = false;
        fNode = node;
        fIndex = node != nullptr ? index : 0;
        return Element();
    }

    VChainListOf<T>* fList = nullptr;
    VChainNode* fNode = nullptr;
    bool fBeforeFirst = false;
    int32_t fIndex = -1;
};

template <typename T>
std::unique_ptr<VIteratorOf<T>> VChainListOf<T>::NewIterator(int32_t start)
{
    auto iterator = std::make_unique<VChainIteratorOf<T>>(this);
    iterator->SeekIndex(start);
    return iterator;
}

// The owning chain list of pointers: disposal deletes the pointed object.
template <typename T>
class VChainListPtrOf : public VChainListOf<T> {
    static_assert(std::is_pointer_v<T>, "an owning list holds pointers");

public:
    explicit VChainListPtrOf(int16_t tag = kListTagDefault)
        : VChainListOf<T>(tag)
    {
    }

    void DisposeElement(T& element) override
    {
        delete element;
        element = nullptr;
    }
};
