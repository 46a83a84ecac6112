/*
 * Moves a position through nested lists in depth-first order and reports where it stands. Move
 * clears the out flags of the whole chain, then acts on the move code by changing an index or by
 * lengthening and shortening the chain through EnterChild and DropInner. Queries such as GetLevel
 * and IsOut answer for the deepest cursor, while IsFirst and IsLast concern the cursor they are
 * called on. VListItemRef supplies the list pointer on which the moving code of VItemRef works.
 */
#include "framework/core/VItemRef.h"

#include "framework/core/VArrayListOf.h"

// A cursor chain: the top cursor (level 1) walks the list it was made on;
// each inner cursor walks the child list attached to its parent's current
// element and is owned by the parent. The "deepest" cursor is the last one
// of the chain. Depth-first order lists every element followed by all the
// elements of its child, recursively.

VItemRef::VItemRef() = default;

VItemRef::~VItemRef() = default;

// --- chain helpers ---

VItemRef* VItemRef::Deepest()
{
    VItemRef* ref = this;
    while (ref->fInner != nullptr)
        ref = ref->fInner.get();
    return ref;
}

const VItemRef* VItemRef::Deepest() const
{
    const VItemRef* ref = this;
    while (ref->fInner != nullptr)
        ref = ref->fInner.get();
    return ref;
}

VItemRef* VItemRef::ParentOfDeepest()
{
    if (fInner == nullptr)
        return nullptr;
    VItemRef* ref = this;
    while (ref->fInner->fInner != nullptr)
        ref = ref->fInner.get();
    return ref;
}

int32_t VItemRef::ListCount() const
{
    VValueMultiple* list = GetList();
    return list != nullptr ? list->GetCount() : 0;
}

void VItemRef::DropInner()
{
    fInner.reset();
}

void VItemRef::ClearOutFlags()
{
    // The whole chain is cleared because IsOut reads only the deepest cursor: once an inner cursor
    // is dropped, its parent's flag is the one that shows.
    for (VItemRef* ref = this; ref != nullptr; ref = ref->fInner.get())
        ref->fOut = false;
}

// Clips into 1..count. The lower bound goes first so that an empty list ends at index 0: index 1
// is then above count 0 and is clipped again. With 3 elements, 4 becomes 3 and 0 becomes 1, both
// marked out.
void VItemRef::SetIndexClipped(int32_t index)
{
    if (index < 1) {
        index = 1;
        fOut = true;
    }
    int32_t count = ListCount();
    if (index > count) {
        index = count;
        fOut = true;
    }
    fIndex = index;
}

// --- queries ---

int16_t VItemRef::GetLevel() const
{
    return Deepest()->fLevel;
}

bool VItemRef::HasChild() const
{
    return Deepest()->FindChild() != nullptr;
}

bool VItemRef::IsOut() const
{
    return Deepest()->fOut;
}

// Looks up this cursor's own element, not the deepest one, by scanning the child entries for its
// index; the first match wins.
VValueMultiple* VItemRef::FindChild() const
{
    VValueMultiple* list = GetList();
    if (list == nullptr || list->GetChildList() == nullptr)
        return nullptr;
    VArrayListOf<VChildListElement>* children = list->GetChildList();
    int32_t entries = children->GetCount();
    for (int32_t i = 1; i <= entries; ++i) {
        VChildListElement entry = children->GetAt(i);
        if (entry.index == fIndex)
            return entry.child;
    }
    return nullptr;
}

void VItemRef::AttachChild(VValueMultiple* child)
{
    VItemRef* deepest = Deepest();
    VValueMultiple* list = deepest->GetList();
    if (list == nullptr)
        return;
    VArrayListOf<VChildListElement>* children = list->MakeChildList();
    if (children != nullptr)
        children->AddTail(VChildListElement{deepest->fIndex, child});
}

// Copies the fields directly instead of replaying moves, so whatever position fresh was made with
// is overwritten. Cloning the inner cursor repeats this down the chain, and fresh owns the clone.
VItemRef* VItemRef::CopyStateInto(VItemRef* fresh) const
{
    if (fresh == nullptr)
        return nullptr;
    fresh->DropInner();
    fresh->fLevel = fLevel;
    fresh->fIndex = fIndex;
    fresh->fOut = fOut;
    fresh->fInner.reset(fInner != nullptr ? fInner->Clone() : nullptr);
    return fresh;
}

// --- moving ---

void VItemRef::Init(int32_t position, ItemRefMove move)
{
    DropInner();
    fLevel = 1;
    fIndex = 0;
    fOut = true;
    Move(position, move);
}

bool VItemRef::EnterChild(bool atLast, bool requireElements)
{
    VValueMultiple* child = FindChild();
    // A list attached to itself is refused, since descending into it would never end.
    if (child == nullptr || child == GetList())
        return false;
    if (requireElements && child->GetCount() == 0)
        return false;
    std::unique_ptr<VItemRef> inner(child->NewItemRef());
    if (inner == nullptr)
        return false;
    // The old inner cursor goes only after the new one exists, so a failed entry leaves the chain
    // as it was.
    DropInner();
    inner->fLevel = int16_t(fLevel + 1);
    inner->fOut = false;
    // An empty child, let in when requireElements is false, leaves the inner cursor at index 0
    // with its out flag set.
    inner->SetIndexClipped(atLast ? child->GetCount() : 1);
    fInner = std::move(inner);
    return true;
}

// Turns a depth-first position into an index here plus a remainder inside a child. Entries are
// taken as sorted by index; a child lying wholly before the target has its size subtracted. With 2
// elements under element 1, position 3 gives index 1 and inside 2, while position 4 becomes index
// 2.
void VItemRef::MoveToPositionHere(int32_t position)
{
    DropInner();
    int32_t index = position;
    int32_t inside = 0;
    VValueMultiple* list = GetList();
    VArrayListOf<VChildListElement>* children = list != nullptr ? list->GetChildList() : nullptr;
    int32_t entries = children != nullptr ? children->GetCount() : 0;
    for (int32_t i = 1; i <= entries; ++i) {
        VChildListElement entry = children->GetAt(i);
        int32_t size = entry.child != nullptr && entry.child != list ? entry.child->GetTotalCount() : 0;
        if (entry.index >= index)
            break;
        if (index <= entry.index + size) {
            inside = index - entry.index;
            index = entry.index;
            break;
        }
        index -= size;
    }
    SetIndexClipped(index);
    if (inside > 0) {
        if (EnterChild(/*atLast=*/false, /*requireElements=*/false))
            fInner->Move(inside, ItemRefMove::MoveToPosition);
        else
            fOut = false;
    }
}

void VItemRef::DescendToDeepestLast()
{
    VItemRef* ref = this;
    while (ref->EnterChild(/*atLast=*/true, /*requireElements=*/true))
        ref = ref->fInner.get();
}

// Pre-order step: an element's child comes before its next sibling. At the end of a child list the
// cursor climbs, dropping inner cursors, until some level has a next element. Past the end of
// everything it rests on the top list's last element with the out flag set.
void VItemRef::StepNext()
{
    VItemRef* deepest = Deepest();
    if (deepest->EnterChild(/*atLast=*/false, /*requireElements=*/true))
        return;
    for (;;) {
        if (deepest->fIndex < deepest->ListCount()) {
            ++deepest->fIndex;
            return;
        }
        VItemRef* parent = ParentOfDeepest();
        if (parent == nullptr) {
            deepest->SetIndexClipped(deepest->fIndex + 1);
            return;
        }
        parent->DropInner();
        deepest = parent;
    }
}

// Reverse of StepNext: the predecessor is the last, deepest element under the previous sibling, or
// the parent element for the first of a child list. False means this cursor had nowhere to go; the
// level above then drops it and so stands on the parent element.
bool VItemRef::StepBack()
{
    if (fInner != nullptr) {
        if (!fInner->StepBack())
            DropInner();
        return true;
    }
    if (fIndex > 1 && fIndex <= ListCount()) {
        --fIndex;
        DescendToDeepestLast();
        return true;
    }
    return false;
}

void VItemRef::StepUp(int32_t delta)
{
    VItemRef* deepest = Deepest();
    int32_t next = deepest->fIndex + delta;
    if (next >= 1 && next <= deepest->ListCount()) {
        deepest->fIndex = next;
        return;
    }
    // Climbs one level at most, unlike StepNext: if the parent has no sibling in that direction
    // either, it is clipped and marked out.
    VItemRef* parent = ParentOfDeepest();
    if (parent == nullptr) {
        deepest->SetIndexClipped(next);
        return;
    }
    parent->DropInner();
    parent->SetIndexClipped(parent->fIndex + delta);
}

void VItemRef::Move(int32_t position, ItemRefMove move)
{
    ClearOutFlags();
    switch (move) {
    case ItemRefMove::MoveToPosition:
        MoveToPositionHere(position);
        break;
    case ItemRefMove::MoveToIndex:
        DropInner();
        SetIndexClipped(position);
        break;
    case ItemRefMove::MoveToPositionDeepest:
        Deepest()->MoveToPositionHere(position);
        break;
    case ItemRefMove::MoveToIndexDeepest:
        Deepest()->SetIndexClipped(position);
        break;
    case ItemRefMove::MoveNext:
        StepNext();
        break;
    case ItemRefMove::MovePrevious:
        // StepBack fails only when there is no inner cursor, so this cursor is the deepest and its
        // flag is what IsOut reads.
        if (!StepBack())
            fOut = true;
        break;
    case ItemRefMove::MoveNextSibling: {
        VItemRef* deepest = Deepest();
        deepest->SetIndexClipped(deepest->fIndex + 1);
        break;
    }
    case ItemRefMove::MovePreviousSibling: {
        VItemRef* deepest = Deepest();
        deepest->SetIndexClipped(deepest->fIndex - 1);
        break;
    }
    case ItemRefMove::MoveNextUp:
        StepUp(1);
        break;
    case ItemRefMove::MovePreviousUp:
        StepUp(-1);
        break;
    case ItemRefMove::Descend: {
        VItemRef* deepest = Deepest();
        if (!deepest->EnterChild(/*atLast=*/false, /*requireElements=*/false))
            deepest->fOut = true;
        break;
    }
    case ItemRefMove::DescendToLast: {
        VItemRef* deepest = Deepest();
        if (!deepest->EnterChild(/*atLast=*/true, /*requireElements=*/false))
            deepest->fOut = true;
        else
            deepest->fInner->DescendToDeepestLast();
        break;
    }
    case ItemRefMove::Ascend: {
        VItemRef* parent = ParentOfDeepest();
        if (parent == nullptr)
            fOut = true;
        else
            parent->DropInner();
        break;
    }
    case ItemRefMove::MoveToTopFirst:
        DropInner();
        SetIndexClipped(1);
        break;
    case ItemRefMove::MoveToFirstDeepest:
        Deepest()->SetIndexClipped(1);
        break;
    case ItemRefMove::MoveToLastDeepest: {
        VItemRef* deepest = Deepest();
        deepest->SetIndexClipped(deepest->ListCount());
        break;
    }
    default:
        break;
    }
}

// --- the cursor on a list ---

VListItemRef::VListItemRef(VValueMultiple* list)
    : fList(list)
{
}

VValueMultiple* VListItemRef::GetList() const
{
    return fList;
}

int16_t VListItemRef::GetListTag() const
{
    const VItemRef* ref = this;
    while (ref->GetInner() != nullptr)
        ref = ref->GetInner();
    VValueMultiple* list = ref->GetList();
    return list != nullptr ? list->GetTag() : kListTagDefault;
}

VItemRef* VListItemRef::Clone() const
{
    if (fList == nullptr)
        return nullptr;
    return CopyStateInto(fList->NewItemRefAt(1, int32_t(ItemRefMove::MoveToPosition)));
}

// Concerns this cursor's list alone, so it can be true while an inner cursor still has elements to
// visit.
bool VListItemRef::IsLast() const
{
    return fList != nullptr && GetIndex() == fList->GetCount();
}

bool VListItemRef::IsFirst() const
{
    return GetIndex() == 1;
}
