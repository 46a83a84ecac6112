// Element cursors on lists: a cursor stands on one element (1-based index)
// of a list and may descend into the child list attached to that element
// through an owned inner cursor, one level deeper. Cursors hold a plain
// pointer to their list and never follow insertions or removals; they must
// not outlive the list. The out flag tells that the last move ran past an
// end and was clipped.
#pragma once

#include "framework/core/VValueMultiple.h"

#include <memory>

// Move codes of VItemRef::Move.
enum class ItemRefMove : int32_t {
    MoveToPosition = 0,        // drop the inner cursor; go to a depth-first position
    MoveToIndex = 1,           // drop the inner cursor; index = position, clipped
    MoveToPositionDeepest = 2, // MoveToPosition at the deepest cursor
    MoveToIndexDeepest = 3,    // MoveToIndex at the deepest cursor
    MoveNext = 4,              // depth-first next
    MovePrevious = 5,          // depth-first previous
    MoveNextSibling = 6,       // deepest: index + 1, clipped
    MovePreviousSibling = 7,   // deepest: index - 1, clipped
    MoveNextUp = 8,            // deepest: index + 1, else index + 1 one level up
    MovePreviousUp = 9,        // deepest: index - 1, else index - 1 one level up
    Descend = 10,              // deepest: enter the child at its first element
    DescendToLast = 11,        // deepest: enter children at their last elements
    Ascend = 12,               // drop the deepest inner cursor
    MoveToTopFirst = 13,       // drop the inner cursor; index 1
    MoveToFirstDeepest = 14,   // deepest: index 1
    MoveToLastDeepest = 15,    // deepest: index = count
};

class VItemRef : public VObject {
public:
    // Level 1, index 0, out flag set, no inner cursor.
    VItemRef();
    ~VItemRef() override;

    VItemRef(const VItemRef&) = delete;
    VItemRef& operator=(const VItemRef&) = delete;

    // Level of the deepest cursor in the chain (1 for the top list).
    virtual int16_t GetLevel() const;
    // True when the deepest cursor's element has a child attached.
    virtual bool HasChild() const;
    virtual VValueMultiple* GetList() const = 0;
    // Tag word of the deepest cursor's list.
    virtual int16_t GetListTag() const = 0;
    // A new cursor on the same list in the same state (inner cursor cloned).
    virtual VItemRef* Clone() const = 0;
    virtual bool IsLast() const = 0;
    virtual bool IsFirst() const = 0;

    // Clears the out flag, then moves by the code; other codes change nothing.
    void Move(int32_t position, ItemRefMove move);
    void Step(ItemRefMove move) { Move(0, move); }
    // Resets to level 1, index 0, out flag set, no inner cursor, then moves.
    void Init(int32_t position, ItemRefMove move);
    // The child attached to this cursor's current element, or null.
    VValueMultiple* FindChild() const;
    bool IsOut() const;
    // Attaches a child to the deepest cursor's current element.
    void AttachChild(VValueMultiple* child);

    int32_t GetIndex() const { return fIndex; }
    VItemRef* GetInner() const { return fInner.get(); }

protected:
    // Gives fresh this cursor's level, index and out flag and a clone of the
    // inner cursor; answers fresh (null stays null).
    VItemRef* CopyStateInto(VItemRef* fresh) const;

private:
    VItemRef* Deepest();
    const VItemRef* Deepest() const;
    // The cursor whose inner cursor is the deepest one; null without inner.
    VItemRef* ParentOfDeepest();
    int32_t ListCount() const;
    void DropInner();
    void ClearOutFlags();
    void SetIndexClipped(int32_t index);
    void MoveToPositionHere(int32_t position);
    // Makes an inner cursor on the current element's child, at its first
    // or last element; false when there is no (non-empty) child to enter.
    bool EnterChild(bool atLast, bool requireElements);
    void DescendToDeepestLast();
    void StepNext();
    bool StepBack();
    void StepUp(int32_t delta);

    int16_t fLevel = 1;
    std::unique_ptr<VItemRef> fInner;
    int32_t fIndex = 0;
    bool fOut = true;
};

// The cursor on any list of the framework (what every list's NewItemRef
// makes); VItemRefOf only gives it the list's element type.
class VListItemRef : public VItemRef {
public:
    explicit VListItemRef(VValueMultiple* list);

    VValueMultiple* GetList() const override;
    int16_t GetListTag() const override;
    VItemRef* Clone() const override;
    bool IsLast() const override;
    bool IsFirst() const override;

private:
    VValueMultiple* fList;
};

template <typename T>
class VListOf;

template <typename T>
class VItemRefOf : public VListItemRef {
public:
    explicit VItemRefOf(VListOf<T>* list)
        : VListItemRef(list)
    {
    }

    VListOf<T>* GetTypedList() const { return static_cast<VListOf<T>*>(GetList()); }
};
