// The sorted list: an array list kept in ascending order of the virtual
// Compare. Every insertion (AddTail, AddHead, Add, InsertAt, SetAt,
// InsertAfter, InsertBefore) ignores its position and inserts at the sorted
// place (SetAt inserts rather than replaces); equal elements keep no
// particular order. Searches are binary. VSortedListPtrOf deletes the
// pointed objects on disposal, like VArrayListPtrOf.
#pragma once

#include "framework/core/VArrayListOf.h"

template <typename T>
class VSortedListOf : public VArrayListOf<T> {
public:
    VSortedListOf() = default;

    int32_t AddTail(const T& element) override { return InsertSorted(element); }
    int32_t AddHead(const T& element) override { return InsertSorted(element); }
    int32_t Add(const T& element) override { return InsertSorted(element); }
    int32_t InsertAt(const T& element, int32_t) override { return InsertSorted(element); }
    void SetAt(const T& element, int32_t) override { InsertSorted(element); }
    int32_t InsertAfter(const T& element, const T&) override { return InsertSorted(element); }
    int32_t InsertBefore(const T& element, const T&) override { return InsertSorted(element); }
    int32_t IndexOf(const T& element) const override { return this->Core().IndexOfSorted(&element); }

    // -1 when stored sorts before other, 0 when equal, any other value after.
    virtual int32_t Compare(const T& stored, const T& other) const = 0;
    // As Compare against a search key; -1000 here (no key order).
    virtual int32_t CompareKey(const T&, const void*) const { return -1000; }
    // Index of an element matching the key (binary search), 0 when none.
    int32_t FindKey(const void* key) const { return this->Core().FindKey(key); }

protected:
    int32_t HookCompare(const void* stored, const void* other) const override
    {
        return Compare(*static_cast<const T*>(stored), *static_cast<const T*>(other));
    }
    int32_t HookCompareKey(const void* stored, const void* key) const override
    {
        return CompareKey(*static_cast<const T*>(stored), key);
    }

private:
    int32_t InsertSorted(const T& element)
    {
        T copy = element;
        if (this->IsUnique()) {
            int32_t found = IndexOf(copy);
            if (found > 0)
                return found;
        }
        return this->Core().InsertSorted(&copy);
    }
};

// The owning sorted list of pointers: disposal deletes the pointed object.
template <typename T>
class VSortedListPtrOf : public VSortedListOf<T> {
    static_assert(std::is_pointer_v<T>, "an owning list holds pointers");

public:
    VSortedListPtrOf() = default;

    void DisposeElement(T& element) override
    {
        delete element;
        element = nullptr;
    }
};
