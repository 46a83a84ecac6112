/*
 * Keeps object pointers under 1-based indexes in a tree of 256-way nodes: a key, the index less 1,
 * is split into bytes, and each byte picks an entry on the way from the root to a leaf. fShift
 * gives the depth, 0 for a single leaf and 24 for four levels. Storing makes the nodes it needs,
 * clearing frees those left empty, and renumbering builds a second tree and swaps it in. Searches
 * by object may use a table made on demand, which can be dropped whenever it cannot be kept exact,
 * since the tree holds the same facts.
 */
#include "framework/core/VIndexedList.h"

#include "framework/core/VMemoryMgr.h"

#include <climits>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

// 256 entries (objects in a leaf, child nodes above) and the number of
// entries in use.
struct VIndexedList::Node {
    void* entries[256];
    int32_t count;
};

// For each object stored in the list: its lowest key and how many entries
// hold it.
struct VIndexedList::ObjectTable {
    struct Place {
        uint32_t lowest;
        uint32_t entries;
    };
    std::unordered_map<const VObject*, Place> places;
};

namespace {

// Lists smaller than this are searched entry by entry.
constexpr int32_t kObjectTableThreshold = 64;
constexpr int32_t kMaxIndex = INT32_MAX;
constexpr int32_t kEntries = 256;

// Key 0x1234 gives 0x12 at shift 8 and 0x34 at shift 0.
int32_t ByteOf(uint32_t key, int32_t shift)
{
    return int32_t((key >> shift) & 0xFF);
}

int32_t MoveForGap(int32_t index, int32_t from, int32_t n)
{
    return index >= from ? index + n : index;
}

// Answers 0 for an element to be removed, which cannot be mistaken for a place because indexes
// start at 1. Deleting 3 from index 5 on maps 5, 6 and 7 to 0 and 8 to 5, and leaves 4 alone.
int32_t MoveForDeletion(int32_t index, int32_t from, int32_t n)
{
    if (index < from)
        return index;
    if (index - from < n)
        return 0;
    return index - n;
}

int32_t KeepIndex(int32_t index, int32_t, int32_t)
{
    return index;
}

} // namespace

VIndexedList::VIndexedList(int32_t largestIndex)
    : fShift(ShiftFor(largestIndex))
    , fCount(0)
    , fRoot(nullptr)
{
}

// The copy has its own nodes but points to the same objects, so only one of the two lists may be
// told to delete them. When the nodes cannot be made, the copy is an empty list.
VIndexedList::VIndexedList(const VIndexedList& other)
    : VValueMultiple()
    , fShift(other.fShift)
    , fCount(0)
    , fRoot(nullptr)
{
    if (other.fRoot == nullptr)
        return;
    fRoot = CopyNode(other.fRoot, other.fShift);
    if (fRoot != nullptr)
        fCount = other.fCount;
}

VIndexedList::~VIndexedList()
{
    // Only the nodes go; the objects outlive the list.
    RemoveAll(true);
}

// --- the object table ---

void VIndexedList::NoteStored(const VObject* object, uint32_t key)
{
    if (fObjects == nullptr)
        return;
    try {
        auto [at, added] = fObjects->places.try_emplace(object, ObjectTable::Place{key, 1});
        if (!added) {
            ++at->second.entries;
            if (key < at->second.lowest)
                at->second.lowest = key;
        }
    } catch (const std::bad_alloc&) {
        // A table missing an entry would give wrong answers, so it is dropped whole; IndexOf can
        // make it again.
        fObjects.reset();
    }
}

// Take an object stored under keys 5 and 9. Clearing 9 just lowers its entry count to 1, while
// clearing 5 discards the whole table. Clearing an object's only entry erases the object from the
// table.
void VIndexedList::NoteCleared(const VObject* object, uint32_t key)
{
    if (fObjects == nullptr)
        return;
    auto at = fObjects->places.find(object);
    if (at == fObjects->places.end()) {
        fObjects.reset();
        return;
    }
    if (at->second.entries == 1) {
        fObjects->places.erase(at);
    } else if (at->second.lowest == key) {
        // The next lowest entry of the object is not known: search anew.
        fObjects.reset();
    } else {
        --at->second.entries;
    }
}

int32_t VIndexedList::ScanFor(const VObject* object) const
{
    uint32_t from = 0;
    uint32_t key = 0;
    VObject* found = nullptr;
    while (FindNext(from, &key, &found)) {
        if (found == object)
            return int32_t(key) + 1;
        from = key + 1;
    }
    return 0;
}

// --- nodes ---

int32_t VIndexedList::ShiftFor(int32_t largestIndex)
{
    // The highest byte in use decides the depth: 300 is 0x12C, which gives shift 8, two levels and
    // room for 65536 elements.
    if (largestIndex >= 0x1000000)
        return 24;
    if (largestIndex < 0)
        return 0;
    if (largestIndex & 0xFF0000)
        return 16;
    if (largestIndex & 0xFF00)
        return 8;
    return 0;
}

int32_t VIndexedList::CapacityFor(int32_t shift)
{
    return shift >= 24 ? kMaxIndex : (kEntries << shift);
}

int32_t VIndexedList::GetCapacity() const
{
    return CapacityFor(fShift);
}

VIndexedList::Node* VIndexedList::NewNode()
{
    if (gMemoryMgr == nullptr)
        return nullptr;
    return reinterpret_cast<Node*>(gMemoryMgr->NewPtrClear(sizeof(Node)));
}

// A node does not record whether it is a leaf; the shift passed along tells it, and a wrong one
// would treat objects as nodes. The entries are tested one by one and count is not read, which
// lets CopyNode free a half-filled copy whose count is still 0.
void VIndexedList::FreeNode(Node* node, int32_t shift, bool deleteObjects)
{
    for (int32_t b = 0; b < kEntries; ++b) {
        void* entry = node->entries[b];
        if (entry == nullptr)
            continue;
        if (shift > 0)
            FreeNode(static_cast<Node*>(entry), shift - 8, deleteObjects);
        else if (deleteObjects)
            delete static_cast<VObject*>(entry);
    }
    gMemoryMgr->DisposePtr(reinterpret_cast<Ptr>(node));
}

VIndexedList::Node* VIndexedList::CopyNode(const Node* node, int32_t shift)
{
    Node* copy = NewNode();
    if (copy == nullptr)
        return nullptr;
    if (shift == 0) {
        *copy = *node;
        return copy;
    }
    for (int32_t b = 0; b < kEntries; ++b) {
        if (node->entries[b] == nullptr)
            continue;
        Node* child = CopyNode(static_cast<const Node*>(node->entries[b]), shift - 8);
        if (child == nullptr) {
            FreeNode(copy, shift, false);
            return nullptr;
        }
        copy->entries[b] = child;
    }
    copy->count = node->count;
    return copy;
}

int32_t VIndexedList::CountNodes(const Node* node, int32_t shift)
{
    int32_t count = 1;
    if (shift > 0) {
        for (int32_t b = 0; b < kEntries; ++b) {
            if (node->entries[b] != nullptr)
                count += CountNodes(static_cast<const Node*>(node->entries[b]), shift - 8);
        }
    }
    return count;
}

int32_t VIndexedList::NodeCount() const
{
    return fRoot != nullptr ? CountNodes(fRoot, fShift) : 0;
}

// --- access ---

VObject* VIndexedList::GetAt(int32_t index) const
{
    // The upper bound matters because ByteOf ignores the bits above the root's byte: in a single
    // leaf, index 257 would otherwise read entry 0.
    if (index < 1 || index > GetCapacity())
        return nullptr;
    uint32_t key = uint32_t(index - 1);
    const Node* node = fRoot;
    for (int32_t shift = fShift; node != nullptr && shift > 0; shift -= 8)
        node = static_cast<const Node*>(node->entries[ByteOf(key, shift)]);
    return node != nullptr ? static_cast<VObject*>(node->entries[ByteOf(key, 0)]) : nullptr;
}

// An object already at the index is replaced without being deleted, so a caller that owns it must
// fetch it first. A null object clears the entry. An index above the capacity is refused, as the
// tree is not deepened here.
bool VIndexedList::SetAt(VObject* object, int32_t index)
{
    if (index < 1 || index > GetCapacity())
        return false;
    uint32_t key = uint32_t(index - 1);
    if (object == nullptr) {
        ClearEntry(key);
        return true;
    }
    if (fRoot == nullptr) {
        fRoot = NewNode();
        if (fRoot == nullptr)
            return false;
    }
    Node* node = fRoot;
    for (int32_t shift = fShift; shift > 0; shift -= 8) {
        void*& entry = node->entries[ByteOf(key, shift)];
        if (entry == nullptr) {
            Node* child = NewNode();
            if (child == nullptr) {
                // Nothing is left of the nodes made for this path.
                PrunePath(key);
                return false;
            }
            // The child is linked and counted at once, so that PrunePath can reach and undo it if
            // a deeper node cannot be made.
            entry = child;
            ++node->count;
        }
        node = static_cast<Node*>(entry);
    }
    void*& slot = node->entries[ByteOf(key, 0)];
    if (slot == nullptr) {
        ++node->count;
        ++fCount;
    } else {
        NoteCleared(static_cast<VObject*>(slot), key);
    }
    slot = object;
    NoteStored(object, key);
    return true;
}

VObject* VIndexedList::ClearEntry(uint32_t key)
{
    Node* node = fRoot;
    for (int32_t shift = fShift; node != nullptr && shift > 0; shift -= 8)
        node = static_cast<Node*>(node->entries[ByteOf(key, shift)]);
    if (node == nullptr)
        return nullptr;
    void*& slot = node->entries[ByteOf(key, 0)];
    VObject* old = static_cast<VObject*>(slot);
    if (old == nullptr)
        return nullptr;
    slot = nullptr;
    --node->count;
    --fCount;
    NoteCleared(old, key);
    // This may free the leaf that slot refers to, so slot must not be used afterwards.
    PrunePath(key);
    return old;
}

// Frees the nodes of key's path that hold nothing, from the leaf up.
void VIndexedList::PrunePath(uint32_t key)
{
    // Four levels are the most, since the shift is at most 24 and drops by 8 a level.
    Node* path[4];
    int32_t depth = 0;
    Node* node = fRoot;
    for (int32_t shift = fShift; node != nullptr; shift -= 8) {
        path[depth++] = node;
        if (shift == 0)
            break;
        node = static_cast<Node*>(node->entries[ByteOf(key, shift)]);
    }
    // Each freed node lowers its parent's count, which may empty the parent too; the first node
    // still holding something ends the climb.
    for (int32_t level = depth - 1; level >= 0; --level) {
        if (path[level]->count != 0)
            return;
        gMemoryMgr->DisposePtr(reinterpret_cast<Ptr>(path[level]));
        if (level == 0) {
            fRoot = nullptr;
        } else {
            int32_t parentShift = fShift - 8 * (level - 1);
            path[level - 1]->entries[ByteOf(key, parentShift)] = nullptr;
            --path[level - 1]->count;
        }
    }
}

void VIndexedList::Remove(int32_t index, bool keepObject)
{
    if (index < 1 || index > GetCapacity())
        return;
    VObject* old = ClearEntry(uint32_t(index - 1));
    if (!keepObject)
        delete old;
}

void VIndexedList::RemoveAll(bool keepObjects)
{
    if (fRoot != nullptr)
        FreeNode(fRoot, fShift, !keepObjects);
    fRoot = nullptr;
    fCount = 0;
    fObjects.reset();
}

// --- search ---

namespace {

// Only the child on key's own byte is searched from key's lower bytes; the children after it start
// at entry 0. For key 0x01FF child 1 is tried from entry 0xFF, then child 2 from 0. The prefix
// gathers the bytes passed: entry 3 below child 2 is key 0x0203.
template <typename NodeT>
bool FindNextIn(const NodeT* node, int32_t shift, uint32_t key, bool fromStart, uint32_t prefix,
    uint32_t* foundKey, void** found)
{
    int32_t first = fromStart ? 0 : ByteOf(key, shift);
    for (int32_t b = first; b < kEntries; ++b) {
        void* entry = node->entries[b];
        if (entry == nullptr)
            continue;
        uint32_t p = prefix | (uint32_t(b) << shift);
        if (shift == 0) {
            *foundKey = p;
            *found = entry;
            return true;
        }
        if (FindNextIn(static_cast<const NodeT*>(entry), shift - 8, key, fromStart || b != first, p,
                foundKey, found))
            return true;
    }
    return false;
}

// The same walk downwards: for key 0x0200 child 2 is tried at entry 0, then child 1 from entry 255
// down.
template <typename NodeT>
bool FindPreviousIn(const NodeT* node, int32_t shift, uint32_t key, bool fromEnd, uint32_t prefix,
    uint32_t* foundKey, void** found)
{
    int32_t first = fromEnd ? kEntries - 1 : ByteOf(key, shift);
    for (int32_t b = first; b >= 0; --b) {
        void* entry = node->entries[b];
        if (entry == nullptr)
            continue;
        uint32_t p = prefix | (uint32_t(b) << shift);
        if (shift == 0) {
            *foundKey = p;
            *found = entry;
            return true;
        }
        if (FindPreviousIn(static_cast<const NodeT*>(entry), shift - 8, key, fromEnd || b != first, p,
                foundKey, found))
            return true;
    }
    return false;
}

} // namespace

// The element with the lowest key at or after key.
bool VIndexedList::FindNext(uint32_t key, uint32_t* foundKey, VObject** object) const
{
    // Loops over the list go on with the found key + 1, which reaches the capacity after the last
    // possible element. Without this test key 256 in a single leaf would be taken for 0 and the
    // walk would begin anew.
    if (fRoot == nullptr || key >= uint32_t(GetCapacity()))
        return false;
    void* found = nullptr;
    if (!FindNextIn(fRoot, fShift, key, false, 0, foundKey, &found))
        return false;
    *object = static_cast<VObject*>(found);
    return true;
}

// The element with the highest key at or before key.
bool VIndexedList::FindPrevious(uint32_t key, uint32_t* foundKey, VObject** object) const
{
    if (fRoot == nullptr)
        return false;
    uint32_t last = uint32_t(GetCapacity()) - 1;
    if (key > last)
        key = last;
    void* found = nullptr;
    if (!FindPreviousIn(fRoot, fShift, key, false, 0, foundKey, &found))
        return false;
    *object = static_cast<VObject*>(found);
    return true;
}

VObject* VIndexedList::NextFrom(int32_t* index) const
{
    int32_t after = *index < 0 ? 0 : *index;
    if (after >= kMaxIndex)
        return nullptr;
    uint32_t key = 0;
    VObject* object = nullptr;
    // An index read as a key already names the place after it, so nothing is added; an index of 0
    // or less starts at the first element.
    if (!FindNext(uint32_t(after), &key, &object))
        return nullptr;
    *index = int32_t(key) + 1;
    return object;
}

VObject* VIndexedList::PreviousFrom(int32_t* index) const
{
    if (*index <= 1)
        return nullptr;
    uint32_t key = 0;
    VObject* object = nullptr;
    if (!FindPrevious(uint32_t(*index) - 2, &key, &object))
        return nullptr;
    *index = int32_t(key) + 1;
    return object;
}

int32_t VIndexedList::IndexOf(const VObject* object) const
{
    if (object == nullptr)
        return 0;
    // The table is made only from 64 elements on, but once made it serves a smaller list too,
    // because SetAt and ClearEntry keep it up to date.
    if (fObjects == nullptr && fCount >= kObjectTableThreshold) {
        try {
            auto table = std::make_unique<ObjectTable>();
            table->places.reserve(size_t(fCount));
            uint32_t from = 0;
            uint32_t key = 0;
            VObject* found = nullptr;
            while (FindNext(from, &key, &found)) {
                // Keys come in ascending order: the first one seen is the lowest.
                auto [at, added] = table->places.try_emplace(found, ObjectTable::Place{key, 1});
                if (!added)
                    ++at->second.entries;
                from = key + 1;
            }
            fObjects = std::move(table);
        } catch (const std::bad_alloc&) {
            return ScanFor(object);
        }
    }
    if (fObjects == nullptr)
        return ScanFor(object);
    auto at = fObjects->places.find(object);
    return at != fObjects->places.end() ? int32_t(at->second.lowest) + 1 : 0;
}

// --- moving elements ---

bool VIndexedList::Rebuild(int32_t shift, int32_t (*move)(int32_t, int32_t, int32_t), int32_t a,
    int32_t b, bool keepRemoved)
{
    // The new tree is filled completely before this list changes, so running out of nodes leaves
    // the list as it was. Both trees take up memory until then.
    VIndexedList fresh(0);
    fresh.fShift = shift;
    std::vector<VObject*> removed;
    uint32_t from = 0;
    uint32_t key = 0;
    VObject* object = nullptr;
    while (FindNext(from, &key, &object)) {
        int32_t index = move(int32_t(key) + 1, a, b);
        if (index == 0) {
            removed.push_back(object);
        } else if (!fresh.SetAt(object, index)) {
            fresh.RemoveAll(true);
            return false;
        }
        from = key + 1;
    }
    // After the swap fresh holds the old nodes, and its destructor frees them without deleting
    // objects.
    std::swap(fRoot, fresh.fRoot);
    std::swap(fCount, fresh.fCount);
    std::swap(fShift, fresh.fShift);
    // Every key changed: the table is made again by the next search.
    fObjects.reset();
    if (!keepRemoved) {
        for (VObject* gone : removed)
            delete gone;
    }
    return true;
}

int32_t VIndexedList::LastIndex() const
{
    // PreviousFrom looks below its index: the largest index is asked first.
    if (GetAt(kMaxIndex) != nullptr)
        return kMaxIndex;
    int32_t last = kMaxIndex;
    return PreviousFrom(&last) != nullptr ? last : 0;
}

// With elements at 2 and 6, a gap of 3 at index 5 moves only the second one, to 9. When no element
// lies at or after index there is nothing to move, and the call succeeds without making nodes.
bool VIndexedList::InsertGap(int32_t index, int32_t n)
{
    if (index < 1 || n <= 0)
        return index >= 1 && n == 0;
    const int32_t last = LastIndex();
    if (last == 0 || last < index)
        return true;
    if (int64_t(last) + n > kMaxIndex)
        return false;
    int32_t shift = ShiftFor(last + n);
    // The tree never gets shallower here, so indexes accepted before the call are still accepted
    // after it.
    if (shift < fShift)
        shift = fShift;
    return Rebuild(shift, MoveForGap, index, n, true);
}

// Closing the range also goes through a whole new tree, so even a deletion can fail for lack of
// memory, with the list unchanged. The depth stays, and with it the capacity.
bool VIndexedList::DeleteRange(int32_t index, int32_t n, bool keepObjects)
{
    if (index < 1 || n <= 0)
        return index >= 1 && n == 0;
    return Rebuild(fShift, MoveForDeletion, index, n, keepObjects);
}

bool VIndexedList::SetMaximum(int32_t largestIndex)
{
    int32_t shift = ShiftFor(largestIndex);
    if (shift == fShift)
        return true;
    // Elements are not dropped to fit. The depth goes in steps, so a maximum of 300 still accepts
    // indexes up to 65536.
    if (LastIndex() > CapacityFor(shift))
        return false;
    return Rebuild(shift, KeepIndex, 0, 0, true);
}

// --- VIndexedIterator ---

VIndexedIterator::VIndexedIterator(const VIndexedList* list)
    : fList(list)
    , fPosition(list != nullptr ? -1 : 0)
{
}

// fPosition is -1 before the first step, the element's index while on one, and 0 once a step finds
// nothing; from 0 both Next and Previous keep answering null. Only the index is kept, not a node,
// so nodes may come and go between two steps.
VObject* VIndexedIterator::Next()
{
    if (fList == nullptr || fPosition == 0)
        return nullptr;
    int32_t index = fPosition < 0 ? 0 : fPosition;
    VObject* object = fList->NextFrom(&index);
    fPosition = object != nullptr ? index : 0;
    return object;
}

VObject* VIndexedIterator::Previous()
{
    if (fList == nullptr || fPosition == 0)
        return nullptr;
    int32_t index = fPosition < 0 ? kMaxIndex : fPosition;
    VObject* object = nullptr;
    if (fPosition < 0) {
        // From before the first: the last element of all.
        object = fList->GetAt(kMaxIndex);
        if (object == nullptr)
            object = fList->PreviousFrom(&index);
    } else {
        object = fList->PreviousFrom(&index);
    }
    fPosition = object != nullptr ? index : 0;
    return object;
}

int32_t VIndexedIterator::GetIndex() const
{
    return fPosition > 0 ? fPosition : 0;
}

VObject* VIndexedIterator::Current() const
{
    // Looked up again on each call, so the answer is null when the element has been removed since
    // the step.
    return fList != nullptr && fPosition > 0 ? fList->GetAt(fPosition) : nullptr;
}
