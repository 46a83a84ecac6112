/*
 * Keeps a doubly linked list of elements of one fixed size, each held as raw bytes behind its
 * node's links in a single allocation. Elements are copied with memcpy, so they must be of a kind
 * that bears bitwise copying; comparing and disposing are left to the hooks. Insertions end in
 * LinkBefore, and removing one element is Unlink followed by Release. Indexes count from 1, and 0
 * means not found or not added.
 */
#include "framework/core/VChainListCore.h"

#include <cstring>
#include <new>

// The alignment pads the two links to a multiple of 16, so element bytes start at a 16-byte step
// from the node, even where two pointers take only 8.
struct alignas(16) VChainNode {
    VChainNode* previous;
    VChainNode* next;
};

namespace {

unsigned char* Bytes(VChainNode* node)
{
    return reinterpret_cast<unsigned char*>(node) + sizeof(VChainNode);
}

const unsigned char* Bytes(const VChainNode* node)
{
    return reinterpret_cast<const unsigned char*>(node) + sizeof(VChainNode);
}

} // namespace

// An element size of 0 becomes 1, so even then an element pointer must have one readable byte for
// NewNode to copy.
VChainListCore::VChainListCore(uint32_t elementSize, VListElementHooks& hooks)
    : fHooks(hooks)
    , fElementSize(elementSize == 0 ? 1 : elementSize)
{
}

VChainListCore::~VChainListCore()
{
    // HookDispose is not called here. An owner who wants the elements disposed of must call
    // RemoveAll with keep false beforehand.
    RemoveAll(/*keep=*/true);
}

// --- nodes ---

VChainNode* VChainListCore::NewNode(const void* element) const
{
    // The nothrow form answers null when memory is short, which the inserting methods turn into 0.
    void* memory = ::operator new(sizeof(VChainNode) + fElementSize, std::nothrow);
    if (memory == nullptr)
        return nullptr;
    auto* node = new (memory) VChainNode{nullptr, nullptr};
    std::memcpy(Bytes(node), element, fElementSize);
    return node;
}

void VChainListCore::LinkBefore(VChainNode* node, VChainNode* next)
{
    // A null next means the end of the list. In an empty list both neighbours are then null, and
    // the node becomes head and tail at once.
    VChainNode* previous = next != nullptr ? next->previous : fTail;
    node->previous = previous;
    node->next = next;
    if (previous != nullptr)
        previous->next = node;
    else
        fHead = node;
    if (next != nullptr)
        next->previous = node;
    else
        fTail = node;
    ++fCount;
}

// The node must be in this list, as the count drops without a check. Its memory stays until
// Release.
void VChainListCore::Unlink(VChainNode* node)
{
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        fHead = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        fTail = node->previous;
    node->previous = node->next = nullptr;
    --fCount;
}

void VChainListCore::Release(VChainNode* node, bool keep)
{
    // The hook needs the element's bytes, so it runs before the memory goes.
    if (!keep)
        fHooks.HookDispose(Bytes(node));
    ::operator delete(node);
}

VChainNode* VChainListCore::NextNode(const VChainNode* node)
{
    return node != nullptr ? node->next : nullptr;
}

VChainNode* VChainListCore::PreviousNode(const VChainNode* node)
{
    return node != nullptr ? node->previous : nullptr;
}

const void* VChainListCore::NodeElement(const VChainNode* node)
{
    return node != nullptr ? Bytes(node) : nullptr;
}

VChainNode* VChainListCore::NodeAt(int32_t index) const
{
    if (index < 1 || index > fCount)
        return nullptr;
    // Walks from the nearer end: of 10 elements, number 8 is two steps back from the tail and
    // number 5 four steps on from the head.
    if (index <= fCount / 2) {
        VChainNode* node = fHead;
        for (int32_t i = 1; i < index; ++i)
            node = node->next;
        return node;
    }
    VChainNode* node = fTail;
    for (int32_t i = fCount; i > index; --i)
        node = node->previous;
    return node;
}

VChainNode* VChainListCore::FindSame(const void* element, int32_t* index) const
{
    int32_t i = 1;
    for (VChainNode* node = fHead; node != nullptr; node = node->next, ++i) {
        // The stored element comes first here, but second in the HookEquals call of SeekEqual;
        // hooks that treat their arguments differently depend on this.
        if (fHooks.HookSameElement(Bytes(node), element)) {
            if (index != nullptr)
                *index = i;
            return node;
        }
    }
    if (index != nullptr)
        *index = 0;
    return nullptr;
}

// Unlike in FindSame, index must not be null: it is written whether or not an element is found.
VChainNode* VChainListCore::SeekEqual(const void* element, int32_t* index) const
{
    int32_t i = 1;
    for (VChainNode* node = fHead; node != nullptr; node = node->next, ++i) {
        if (fHooks.HookEquals(element, Bytes(node))) {
            *index = i;
            return node;
        }
    }
    *index = 0;
    return nullptr;
}

// --- insertion ---

int32_t VChainListCore::AddHead(const void* element)
{
    // In a unique list an element already there is not added, and its position is the answer.
    if (fUnique) {
        int32_t found = IndexOf(element);
        if (found > 0)
            return found;
    }
    VChainNode* node = NewNode(element);
    if (node == nullptr)
        return 0;
    LinkBefore(node, fHead);
    // The new count, not the position: adding to 3 elements answers 4 although the new one is
    // number 1.
    return fCount;
}

int32_t VChainListCore::AddTail(const void* element)
{
    if (fUnique) {
        int32_t found = IndexOf(element);
        if (found > 0)
            return found;
    }
    VChainNode* node = NewNode(element);
    if (node == nullptr)
        return 0;
    LinkBefore(node, nullptr);
    return fCount;
}

int32_t VChainListCore::InsertAt(const void* element, int32_t index)
{
    if (fUnique) {
        int32_t found = IndexOf(element);
        if (found > 0)
            return found;
    }
    VChainNode* node = NewNode(element);
    if (node == nullptr)
        return 0;
    // An index outside the list is moved to the nearer end: with 3 elements, 0 puts the new one
    // first and 9 puts it last, while 2 puts it before the present second.
    if (index <= 1)
        LinkBefore(node, fHead);
    else if (index > fCount)
        LinkBefore(node, nullptr);
    else
        LinkBefore(node, NodeAt(index));
    return fCount;
}

int32_t VChainListCore::InsertAfter(const void* element, const void* reference)
{
    VChainNode* node = NewNode(element);
    if (node == nullptr)
        return 0;
    VChainNode* at = FindSame(reference, nullptr);
    // With no such reference the element goes to the end, as it does when the reference is the
    // last one.
    LinkBefore(node, at != nullptr ? at->next : nullptr);
    return fCount;
}

int32_t VChainListCore::InsertBefore(const void* element, const void* reference)
{
    VChainNode* node = NewNode(element);
    if (node == nullptr)
        return 0;
    VChainNode* at = FindSame(reference, nullptr);
    LinkBefore(node, at);
    return fCount;
}

// --- access ---

bool VChainListCore::GetAt(int32_t index, void* out) const
{
    VChainNode* node = NodeAt(index);
    if (node == nullptr)
        return false;
    // The caller's memory must hold a full element; it is left untouched when the answer is false.
    std::memcpy(out, Bytes(node), fElementSize);
    return true;
}

void VChainListCore::SetAt(const void* element, int32_t index)
{
    VChainNode* node = NodeAt(index);
    // The old bytes are overwritten without HookDispose, so whatever they refer to is left to the
    // caller.
    if (node != nullptr)
        std::memcpy(Bytes(node), element, fElementSize);
}

int32_t VChainListCore::IndexOf(const void* element) const
{
    int32_t index = 0;
    FindSame(element, &index);
    return index;
}

bool VChainListCore::GetNeighbour(const void* reference, bool next, void* out) const
{
    VChainNode* node = FindSame(reference, nullptr);
    if (node == nullptr)
        return false;
    VChainNode* neighbour = next ? node->next : node->previous;
    // The first element has no previous and the last no next; both answer false, just like an
    // unknown reference.
    if (neighbour == nullptr)
        return false;
    std::memcpy(out, Bytes(neighbour), fElementSize);
    return true;
}

// --- removal ---

void VChainListCore::RemoveAt(int32_t index, bool keep)
{
    VChainNode* node = NodeAt(index);
    if (node == nullptr)
        return;
    // Unlinked first, so the neighbours are joined while the node can still be read, and a dispose
    // hook sees the list without it.
    Unlink(node);
    Release(node, keep);
}

void VChainListCore::Remove(const void* element, bool keep)
{
    VChainNode* node = FindSame(element, nullptr);
    if (node == nullptr)
        return;
    Unlink(node);
    Release(node, keep);
}

void VChainListCore::RemoveAll(bool keep)
{
    VChainNode* node = fHead;
    // The list is emptied before any hook runs, so a hook that looks at it finds no node about to
    // be freed.
    fHead = fTail = nullptr;
    fCount = 0;
    while (node != nullptr) {
        // Fetched before Release frees the node that holds it.
        VChainNode* next = node->next;
        Release(node, keep);
        node = next;
    }
}
