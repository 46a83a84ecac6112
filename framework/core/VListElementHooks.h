// What the untyped list machinery (VArrayListCore, VChainListCore) asks of
// the typed list around it: element equality, disposal and order, on
// element addresses. The list templates implement it by forwarding to
// their virtual Equals, DisposeElement and Compare.
#pragma once

#include <cstddef>
#include <cstdint>

class VListElementHooks {
public:
    // The list's virtual equality (VListOf::Equals).
    virtual bool HookEquals(const void* a, const void* b) const = 0;
    // The element type's own equality; the chain list searches with it.
    virtual bool HookSameElement(const void* a, const void* b) const = 0;
    // Disposes what the element owns; the element's bytes stay in place.
    virtual void HookDispose(const void* element) = 0;
    // -1 when stored sorts before other, 0 when equal, anything else after.
    virtual int32_t HookCompare(const void* stored, const void* other) const;
    // As HookCompare against a search key; -1000 (no key order) here.
    virtual int32_t HookCompareKey(const void* stored, const void* key) const;

protected:
    VListElementHooks() = default;
    VListElementHooks(const VListElementHooks&) = default;
    VListElementHooks& operator=(const VListElementHooks&) = default;
    ~VListElementHooks() = default;
};

// Byte equality of two elements of size bytes.
bool ListBytesEqual(const void* a, const void* b, size_t size);
