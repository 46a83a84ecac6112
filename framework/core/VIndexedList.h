// A sparse array of object pointers addressed by a 1-based index through a
// 256-way radix tree: the key index - 1 is split into bytes, the highest
// selecting the path from the root and the lowest the leaf entry. Only the
// paths of stored elements exist; a node that becomes empty is freed at
// once. The list does not own its objects unless asked to delete them.
// Changes that move elements (gaps, deleted ranges, a new depth) either
// complete or leave the list as it was. A large list answers IndexOf from a
// table of its objects, made on the first search and kept in step.
#pragma once

#include "framework/core/VValueMultiple.h"

#include <memory>

class VIndexedList : public VValueMultiple {
public:
    // The depth is chosen to hold indexes up to largestIndex.
    explicit VIndexedList(int32_t largestIndex);
    // Copies the tree; the objects are shared. Empty when memory ran short.
    VIndexedList(const VIndexedList& other);
    // Removes everything, keeping the objects.
    ~VIndexedList() override;

    VIndexedList& operator=(const VIndexedList&) = delete;

    VObject* GetAt(int32_t index) const;
    // Stores the pointer (null clears the entry); the object that was there is
    // not deleted. False when the index lies outside the index space or a
    // node could not be made.
    bool SetAt(VObject* object, int32_t index);
    // Clears the entry, deleting its object unless keepObject.
    void Remove(int32_t index, bool keepObject);
    void RemoveAll(bool keepObjects);
    // The lowest 1-based index of the object (by pointer), 0 when absent.
    int32_t IndexOf(const VObject* object) const;

    int32_t GetCount() const override { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    // The size of the index space: 256, 65,536, 16,777,216 or 0x7FFFFFFF.
    int32_t GetCapacity() const;

    // Every element at index or later moves up by n (the depth grows when
    // it must).
    bool InsertGap(int32_t index, int32_t n);
    // The elements index to index + n - 1 go (deleted unless keepObjects),
    // the later ones move down by n.
    bool DeleteRange(int32_t index, int32_t n, bool keepObjects);
    // Recomputes the depth; false (nothing changed) when an element would
    // not fit the new index space.
    bool SetMaximum(int32_t largestIndex);

    // The first element after the 1-based *index, its index written back;
    // null when there is none.
    VObject* NextFrom(int32_t* index) const;
    // The last element before *index, its index written back; null when none.
    VObject* PreviousFrom(int32_t* index) const;
    // The largest index that holds an element; 0 when the list is empty.
    int32_t LastIndex() const;

    int32_t Shift() const { return fShift; }
    // Nodes allocated, for inspection.
    int32_t NodeCount() const;

private:
    struct Node;
    struct ObjectTable;

    static int32_t ShiftFor(int32_t largestIndex);
    static int32_t CapacityFor(int32_t shift);
    static Node* NewNode();
    static void FreeNode(Node* node, int32_t shift, bool deleteObjects);
    static Node* CopyNode(const Node* node, int32_t shift);
    static int32_t CountNodes(const Node* node, int32_t shift);
    bool FindNext(uint32_t key, uint32_t* foundKey, VObject** object) const;
    bool FindPrevious(uint32_t key, uint32_t* foundKey, VObject** object) const;
    VObject* ClearEntry(uint32_t key);
    void PrunePath(uint32_t key);
    // Re-stores the elements at new indexes under a new depth; either all
    // of them or none.
    bool Rebuild(int32_t shift, int32_t (*move)(int32_t index, int32_t a, int32_t b), int32_t a,
        int32_t b, bool keepRemoved);

    // The object table follows each stored and cleared entry; it is dropped
    // when it cannot follow cheaply and made again by the next search.
    void NoteStored(const VObject* object, uint32_t key);
    void NoteCleared(const VObject* object, uint32_t key);
    int32_t ScanFor(const VObject* object) const;

    int32_t fShift;
    int32_t fCount;
    Node* fRoot;
    mutable std::unique_ptr<ObjectTable> fObjects;
};

class VIndexedIterator : public VObject {
public:
    explicit VIndexedIterator(const VIndexedList* list);

    VIndexedIterator(const VIndexedIterator&) = delete;
    VIndexedIterator& operator=(const VIndexedIterator&) = delete;

    VObject* Next();
    VObject* Previous();
    // The current element's 1-based index, 0 before the first and after the end.
    int32_t GetIndex() const;
    VObject* Current() const;

private:
    const VIndexedList* fList;
    int32_t fPosition; // -1 before the first, 0 after the end, else the current index
};
