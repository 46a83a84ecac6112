// The untyped machinery of the chain lists: doubly linked nodes, each
// allocated singly and holding one element's bytes, with a count and a
// unique flag. An index is reached from the nearer end. Removed elements
// are unlinked before they are disposed, so a disposal that touches the
// list finds it consistent. The destructor frees the nodes and never
// disposes elements.
#pragma once

#include "framework/core/VListElementHooks.h"

struct VChainNode;

class VChainListCore {
public:
    VChainListCore(uint32_t elementSize, VListElementHooks& hooks);
    ~VChainListCore();

    VChainListCore(const VChainListCore&) = delete;
    VChainListCore& operator=(const VChainListCore&) = delete;

    int32_t Count() const { return fCount; }
    bool IsUnique() const { return fUnique; }
    void SetUnique(bool unique) { fUnique = unique; }

    // Each answers the new count, 0 when a node cannot be allocated.
    int32_t AddHead(const void* element);
    int32_t AddTail(const void* element);
    // index <= 1 prepends, above the count appends, else the new element
    // takes the given index.
    int32_t InsertAt(const void* element, int32_t index);
    // Beside the first node holding the reference; an absent reference
    // appends at the tail.
    int32_t InsertAfter(const void* element, const void* reference);
    int32_t InsertBefore(const void* element, const void* reference);

    bool GetAt(int32_t index, void* out) const;
    void SetAt(const void* element, int32_t index);
    // 1-based index of the first node holding the element (the element
    // type's equality), 0 when absent.
    int32_t IndexOf(const void* element) const;
    // The element after (or before) the first node holding reference;
    // false when there is none.
    bool GetNeighbour(const void* reference, bool next, void* out) const;
    void RemoveAt(int32_t index, bool keep);
    void Remove(const void* element, bool keep);
    void RemoveAll(bool keep);

    // --- node walking, for the iterators ---
    VChainNode* Head() const { return fHead; }
    VChainNode* Tail() const { return fTail; }
    static VChainNode* NextNode(const VChainNode* node);
    static VChainNode* PreviousNode(const VChainNode* node);
    static const void* NodeElement(const VChainNode* node);
    // Null outside 1..count.
    VChainNode* NodeAt(int32_t index) const;
    // First node for which the list's virtual Equals(element, stored)
    // holds, with its index; null and 0 when none.
    VChainNode* SeekEqual(const void* element, int32_t* index) const;

private:
    VChainNode* NewNode(const void* element) const;
    VChainNode* FindSame(const void* element, int32_t* index) const;
    // Links node before next (null = at the tail).
    void LinkBefore(VChainNode* node, VChainNode* next);
    void Unlink(VChainNode* node);
    // Disposes (unless keep) and frees a node already unlinked.
    void Release(VChainNode* node, bool keep);

    VListElementHooks& fHooks;
    VChainNode* fHead = nullptr;
    VChainNode* fTail = nullptr;
    uint32_t fElementSize;
    int32_t fCount = 0;
    bool fUnique = false;
};
