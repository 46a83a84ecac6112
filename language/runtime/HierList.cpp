// Hierarchical lists: the registry of live lists, the item tree and the
// visible table.
//
// Invariants:
//  1. A record is live exactly while the registry maps its reference to it;
//     HListInit adds it, HListDispose removes it. Operations that follow a
//     sub-list pointer check it against the registry first, so a disposed
//     sub-list is treated as absent (the rebuild then clears the pointer).
//  2. The children of an item are its live sub-list's chain, else its
//     firstChild chain; every walk takes children this way.
//  3. visibleTable holds the rows of the last rebuild; any change to the
//     tree sets dirty, and readers of positions call HListUpdateIfDirty.
//  4. References count up from kFirstReference and are never reused while
//     the earlier holder is live.
#include "language/runtime/HierList.h"

#include "framework/core/PStr.h"
#include "framework/core/TextCompare.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace hier {

namespace {

// Keeps trees of items and flattens the open part of each into a table of rows. Records register
// themselves at HListInit, and an item names a sub-list by reference, looked up on each use. Edits
// work on the chains through slots, the pointers that point at an item, and leave the row table to
// be rebuilt. Positions count from 1 in that table, so a caller brings it up to date before
// turning a position into an item. Expansion, depth and colour are kept in the item or, for lists
// that keep item states, per list. Freeing an item moves a shared counter that makes every built
// table stale.
constexpr HListRef kFirstReference = 0x00010001;

// The registries are never destroyed: a language list lives until a method
// clears it, and lists still live when the program ends go with it.
std::unordered_map<HListRef, HListRecord*>& LiveLists()
{
    static auto* lists = new std::unordered_map<HListRef, HListRecord*>();
    return *lists;
}

// Owns the records made by HListNewLanguageList. Other records belong to their callers, so a
// disposal looks here to learn whether the memory must be released too.
std::unordered_map<HListRecord*, std::unique_ptr<HListRecord>>& LanguageLists()
{
    static auto* lists = new std::unordered_map<HListRecord*, std::unique_ptr<HListRecord>>();
    return *lists;
}

HListRef sNextReference = kFirstReference;

// A marker compared by address; its contents are not used. It lets HListSelectItem tell "no
// anchor, always scroll" from a null anchor.
HListItem sNoAnchor;

// Counts the items freed in any list: a visible table built before the
// count moved may hold an item of another list's chain (a sub-list shown
// under an item) that is gone, so it is rebuilt before use.
uint64_t sItemsFreed = 0;

HListRef NewReference()
{
    for (;;) {
        HListRef reference = sNextReference++;
        if (sNextReference <= 0)
            sNextReference = kFirstReference;
        // 0 must not be handed out, because a subList of 0 means that the item has no sub-list.
        if (reference > 0 && LiveLists().count(reference) == 0)
            return reference;
    }
}

// Live records by address, so that a pointer can be tested without reading the memory behind it,
// which may be uninitialised or already disposed.
std::unordered_set<const HListRecord*>& LiveRecords()
{
    static auto* records = new std::unordered_set<const HListRecord*>();
    return *records;
}

HListRecord* LiveSubList(const HListItem* item)
{
    return item->subList != 0 ? HListFromRef(item->subList) : nullptr;
}

// The slot holding the first child: the live sub-list's firstItem, else
// firstChild; null when the sub-list is gone (its chain went with it).
HListItem** ChildSlot(HListItem* item)
{
    if (item->subList == 0)
        return &item->firstChild;
    HListRecord* sub = LiveSubList(item);
    return sub != nullptr ? &sub->firstItem : nullptr;
}

void CopyText(unsigned char* target, const unsigned char* text, int16_t maximum)
{
    // Working in a local buffer allows text to lie inside the target. A null text becomes the
    // empty string.
    unsigned char cut[256];
    const uint8_t length = text != nullptr ? text[0] : 0;
    cut[0] = length;
    if (length > 0)
        std::memcpy(cut + 1, text + 1, length);
    // The limit is brought into the range of a Pascal length byte: -1 acts as 0, and 300 as 255.
    PStrTruncate(cut, maximum < 0 ? 0 : (maximum > 255 ? 255 : maximum));
    std::memcpy(target, cut, size_t(cut[0]) + 1);
}

// Returns null when the list has no entry for the item, and callers then use the item's own
// fields. The pointer leads into a vector, so it is good only until an entry is added or erased.
HListItemState* StateOf(const HListRecord* list, const HListItem* item)
{
    if (list == nullptr || item == nullptr)
        return nullptr;
    for (const HListItemState& state : list->itemStates)
        if (state.item == item)
            return const_cast<HListItemState*>(&state);
    return nullptr;
}

// After a setter wrote the item itself: a list that keeps item states
// takes an entry for the item from then on.
void AddStateAfterWrite(HListRecord* list, HListItem* item)
{
    if (list == nullptr || !list->keepsItemStates)
        return;
    // All three values are copied, not just the one set, because from now on the entry answers for
    // all of them. Callers get here after StateOf found nothing, so an item has one entry at most.
    HListItemState entry;
    entry.item = item;
    entry.expanded = item->expanded;
    entry.depth = item->depth;
    entry.colour = item->colour;
    list->itemStates.push_back(entry);
}

// Entries are matched by address, so one left behind would pass its state to a new item allocated
// at the same place.
void ForgetStates(HListRecord* list, const HListItem* item)
{
    std::erase_if(list->itemStates, [item](const HListItemState& state) { return state.item == item; });
}

// The slot that points at item: its predecessor's next, its parent's
// first-child slot, or the list's firstItem; null when item is not in the
// tree.
struct ItemSlot {
    HListItem** slot = nullptr;
    HListItem* owner = nullptr;  // the parent item when item is a first child
};

bool FindSlotIn(HListItem** chain, HListItem* owner, const HListItem* item, ItemSlot* found)
{
    // Yields the address of the pointer rather than the predecessor, so removing or inserting is
    // one assignment wherever the item stands.
    for (HListItem** slot = chain; *slot != nullptr; slot = &(*slot)->next) {
        if (*slot == item) {
            found->slot = slot;
            // The owner is reported for a first child alone: only then do the parent's own
            // pointers have to change as well.
            found->owner = slot == chain ? owner : nullptr;
            return true;
        }
        HListItem* current = *slot;
        HListItem** children = ChildSlot(current);
        if (children != nullptr && *children != nullptr && FindSlotIn(children, current, item, found))
            return true;
    }
    return false;
}

ItemSlot FindSlot(HListRecord* list, const HListItem* item)
{
    ItemSlot found;
    if (!FindSlotIn(&list->firstItem, nullptr, item, &found))
        found = ItemSlot();
    return found;
}

// Keeps the parent's firstChild and its sub-list's firstItem together after
// the first child changed.
void SetFirstChild(HListItem* parent, HListItem* first)
{
    parent->firstChild = first;
    if (HListRecord* sub = LiveSubList(parent))
        sub->firstItem = first;
}

void FreeItem(HListRecord* list, HListItem* item)
{
    // Frees this one item; callers have already saved its next and dealt with its children. The
    // list may be null when no list holds states for it.
    if (list != nullptr)
        ForgetStates(list, item);
    delete item;
    ++sItemsFreed;
}

// Searches in display order, an item before its children and these before its next sibling, closed
// items included. The first match in that order is returned.
template <typename Visit>
HListItem* FindInChain(HListItem* chain, const Visit& matches)
{
    for (HListItem* item = chain; item != nullptr; item = item->next) {
        if (matches(item))
            return item;
        if (HListItem* children = HListChildren(item))
            if (HListItem* found = FindInChain(children, matches))
                return found;
    }
    return nullptr;
}

// Whether the tree of a list, followed through its sub-lists, holds the
// item: attaching the list under that item would make the tree a loop.
bool ReachesItem(const HListRecord* list, const HListItem* target)
{
    std::unordered_set<const HListItem*> seen;
    std::vector<const HListItem*> pending;
    if (list->firstItem != nullptr)
        pending.push_back(list->firstItem);
    while (!pending.empty()) {
        const HListItem* item = pending.back();
        pending.pop_back();
        for (; item != nullptr; item = item->next) {
            if (item == target)
                return true;
            // An item met before means the rest of its chain has been or is being walked too, so
            // the walk leaves the chain. This happens when several items show the same sub-list.
            if (!seen.insert(item).second)
                break;
            if (const HListItem* children = HListChildren(item))
                pending.push_back(children);
        }
    }
    return false;
}

// Counts closed items too, and a sub-list attached under two items is counted under both.
int32_t CountChain(const HListItem* chain)
{
    int32_t count = 0;
    for (const HListItem* item = chain; item != nullptr; item = item->next)
        count += 1 + CountChain(HListChildren(item));
    return count;
}

// Resets the chain under a closed item whose sub-list changed: parents are
// recorded and nested items close.
void ResetClosedChain(HListRecord* list, HListItem* parent, HListItem* chain)
{
    for (HListItem* child = chain; child != nullptr; child = child->next) {
        child->parent = parent;
        if (child->subList != 0 && LiveSubList(child) == nullptr) {
            // The firstChild still points into the chain of the sub-list that is gone, so both
            // links are cleared together.
            child->subList = 0;
            child->firstChild = nullptr;
        }
        HListRecord* sub = LiveSubList(child);
        if (sub != nullptr) {
            child->firstChild = sub->firstItem;
            sub->visibleCount = 0;
            sub->dirty = 0;
        }
        if (HListChildren(child) != nullptr) {
            HListSetExpanded(child, list, 0);
            // The descent follows sub-lists. A child with a plain chain of its own is closed, but
            // its chain is not walked.
            if (sub != nullptr)
                ResetClosedChain(list, child, sub->firstItem);
        }
    }
}

// Appends the rows of one chain in display order and returns how many were added, with those of
// open items below. An open item with three children, the second of them open with two, finds 5
// rows below itself and adds 6.
int32_t CollectVisible(HListRecord* list, HListItem* parent, HListItem* chain, int16_t depth)
{
    int32_t added = 0;
    HListItem* first = chain;
    bool anyChildren = false;
    for (HListItem* item = chain; item != nullptr;) {
        if (item->transparent) {
            // A transparent item gets no row. With a live sub-list, that list's items take its
            // place at the same depth and under the same parent, and the chain ends there; without
            // one the item is skipped.
            if (HListRecord* sub = LiveSubList(item)) {
                added += CollectVisible(list, parent, sub->firstItem, depth);
                break;
            }
            item = item->next;
            continue;
        }
        // Depth is written through the list because the same item can be shown at another depth in
        // another list.
        HListSetItemDepth(item, list, depth);
        item->parent = parent;
        list->visibleTable.push_back(item);
        ++added;
        if (item->subList != 0 && LiveSubList(item) == nullptr) {
            item->subList = 0;
            item->firstChild = nullptr;
        }
        HListRecord* sub = LiveSubList(item);
        // The sub-list may have a new first item since the last rebuild, so the copy of the
        // pointer is refreshed.
        if (sub != nullptr)
            item->firstChild = sub->firstItem;
        HListItem* children = HListChildren(item);
        if (children != nullptr) {
            list->hasParents = 1;
            anyChildren = true;
        }
        int32_t below = 0;
        if (children != nullptr) {
            // With listMode 0 children are shown whether or not their item is open.
            if (HListIsExpanded(item, list) || list->listMode == 0)
                below = CollectVisible(list, item, children, int16_t(depth + 1));
            else if (sub != nullptr && sub->dirty)
                ResetClosedChain(list, item, children);
        }
        added += below;
        if (sub != nullptr) {
            sub->visibleCount = int16_t(item->expanded ? std::min<int32_t>(below, 32767) : 0);
            sub->dirty = 0;
        }
        item = item->next;
    }
    // A second pass, since whether any sibling has children is known only at the chain's end. One
    // item with children sets the flag for the whole chain.
    for (HListItem* item = first; item != nullptr; item = item->next)
        item->siblingsHaveChildren = anyChildren ? 1 : 0;
    return added;
}

void SortChain(HListRecord* list, HListItem** chain, HListItem* parent, bool ascending, bool stable)
{
    std::vector<HListItem*> items;
    for (HListItem* item = *chain; item != nullptr; item = item->next)
        items.push_back(item);
    // The one comparison result that counts as "a before b": 2 when ascending, 1 when descending.
    // Any other result leaves the pair unordered.
    const int16_t before = ascending ? 2 : 1;
    auto inOrder = [before](const HListItem* a, const HListItem* b) {
        return CompareNameOrRef(a->text, b->text) == before;
    };
    if (stable)
        std::stable_sort(items.begin(), items.end(), inOrder);
    else
        std::sort(items.begin(), items.end(), inOrder);
    // Every next is rewritten, and the last becomes null; a leftover link from the old order could
    // turn the chain into a loop.
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->next = i + 1 < items.size() ? items[i + 1] : nullptr;
    *chain = items.empty() ? nullptr : items.front();
    // When the parent shows a sub-list, this also moves that sub-list's firstItem to the new head.
    if (parent != nullptr)
        SetFirstChild(parent, *chain);
    for (HListItem* item : items) {
        HListItem** children = ChildSlot(item);
        if (children != nullptr && *children != nullptr)
            SortChain(list, children, item, ascending, stable);
    }
}

void SortList(HListRecord* list, bool ascending, bool stable)
{
    if (!IsHListLive(list))
        return;
    // The selection is a position, which sorting makes meaningless. The table is brought up to
    // date so that the position gives the right item, which is selected again afterwards.
    if (list->hasVisibleTable)
        HListUpdateIfDirty(list);
    HListItem* selected = HListGetSelectedItem(list);
    SortChain(list, &list->firstItem, nullptr, ascending, stable);
    list->lastItem = HListLastItem(list);
    list->dirty = 1;
    // A list whose table was never built is just marked dirty and gets its rows on first use.
    if (list->hasVisibleTable) {
        HListRebuildVisible(list);
        if (selected != nullptr)
            HListSelectItem(list, selected, 0, HListNoScrollAnchor());
    }
}

void ScrollToSelection(HListRecord* list)
{
    if (list->listMode == 0 || list->selected <= 0 || list->pageRows <= 0)
        return;
    const int32_t rows = list->pageRows;
    // firstRow is the number of rows scrolled off above, while selected counts from 1. With 10
    // rows a page, selecting 15 from firstRow 0 gives firstRow 5, showing rows 6 to 15; selecting
    // 3 from there gives firstRow 2.
    if (list->selected <= list->firstRow)
        list->firstRow = int16_t(list->selected - 1);
    else if (list->selected > list->firstRow + rows)
        list->firstRow = int16_t(list->selected - rows);
}

HListItem* CopyChain(const HListItem* chain, int16_t maxTextLength)
{
    HListItem* first = nullptr;
    HListItem** slot = &first;
    for (const HListItem* item = chain; item != nullptr; item = item->next) {
        HListItem* copy = new (std::nothrow) HListItem(*item);
        if (copy == nullptr)
            break;
        // The copied links still point into the source tree and must be cleared, or freeing the
        // copy would free the source's items.
        copy->next = nullptr;
        copy->parent = nullptr;
        copy->subList = 0;
        CopyText(copy->text, item->text, maxTextLength);
        // Children of a sub-list are copied into a plain chain, so the copy owns its whole tree
        // and refers to no list. If memory runs out, each chain ends with what was copied so far.
        copy->firstChild = CopyChain(HListChildren(item), maxTextLength);
        *slot = copy;
        slot = &copy->next;
    }
    return first;
}

}  // namespace

// --- life ---

HListRecord* HListInit(HListRecord* list, uint8_t centreSelection, int16_t maxTextLength)
{
    if (list == nullptr)
        return nullptr;
    // A live record is disposed first, or its items would leak and its old reference would stay in
    // the registry.
    if (IsHListLive(list))
        HListDispose(list);
    *list = HListRecord();
    list->magic = kHListMagic;
    list->listMode = 1;
    list->dialogList = 1;
    list->enabled = 1;
    list->dirty = 1;
    list->doubleClickExpands = 1;
    list->backColour = -4;
    list->maxTextLength = maxTextLength;
    list->centreSelection = centreSelection;
    list->reference = NewReference();
    LiveLists()[list->reference] = list;
    LiveRecords().insert(list);
    return list;
}

HListRecord* HListFromRef(HListRef reference)
{
    auto found = LiveLists().find(reference);
    return found != LiveLists().end() ? found->second : nullptr;
}

bool IsHListRef(HListRef reference)
{
    return reference != 0 && HListFromRef(reference) != nullptr;
}

bool IsHListLive(const HListRecord* list)
{
    return list != nullptr && LiveRecords().count(list) != 0;
}

int32_t HListLiveCount()
{
    return int32_t(LiveLists().size());
}

void HListDispose(HListRecord* list)
{
    if (!IsHListLive(list))
        return;
    // Unregistered before its items are freed, so a lookup made meanwhile no longer finds the
    // list, and a second dispose returns at once.
    LiveLists().erase(list->reference);
    LiveRecords().erase(list);
    list->visibleTable.clear();
    list->hasVisibleTable = false;
    list->itemStates.clear();
    HListItem* items = list->firstItem;
    list->firstItem = nullptr;
    list->lastItem = nullptr;
    // With keepSubLists the attached lists live on and just this list's own items go; otherwise
    // the sub-lists are disposed with them.
    if (list->keepSubLists)
        HListFreeItemChains(list, items);
    else
        HListDisposeItems(list, items);
    list->magic = 0;
    list->laidOut = 0;
    list->reference = 0;
}

void HListClear(HListRecord* list)
{
    if (!IsHListLive(list))
        return;
    // The list stays registered under the same reference, so items that show it as a sub-list
    // remain attached and simply have no children.
    list->visibleTable.clear();
    list->hasVisibleTable = false;
    list->itemStates.clear();
    HListItem* items = list->firstItem;
    list->firstItem = nullptr;
    list->lastItem = nullptr;
    // The anchor may be one of the items about to be freed.
    list->scrollAnchor = nullptr;
    if (list->keepSubLists)
        HListFreeItemChains(list, items);
    else
        HListDisposeItems(list, items);
    // The selected position is not reset, but with a count of 0 it yields no item.
    list->visibleCount = 0;
    list->dirty = 1;
}

HListRecord* HListNewLanguageList(int16_t maxTextLength)
{
    std::unique_ptr<HListRecord> record(new (std::nothrow) HListRecord());
    if (!record)
        return nullptr;
    HListRecord* list = record.get();
    HListInit(list, 0, maxTextLength);
    // Set after HListInit, which resets every field of the record.
    list->keepSubLists = 1;
    list->dialogList = 0;
    // Moving the owner does not move the record, so the address already registered stays right.
    LanguageLists()[list] = std::move(record);
    return list;
}

void HListFreeLanguageList(HListRecord* list)
{
    auto found = LanguageLists().find(list);
    // A pointer that did not come from HListNewLanguageList is ignored, as its memory is not owned
    // here.
    if (found == LanguageLists().end())
        return;
    // The dispose must come first, because erasing the entry releases the record it works on.
    HListDispose(list);
    LanguageLists().erase(found);
}

// --- items ---

HListItem* HListNewItem(HListRecord* list, const unsigned char* text, int16_t kind, int16_t badge, int32_t data,
    uint8_t flagA, uint8_t flagB, uint8_t style)
{
    list->dirty = 1;
    list->useStructureResources = 0;
    HListItem* item = new (std::nothrow) HListItem();
    if (item == nullptr)
        return nullptr;
    // The item comes back unlinked, and it is the caller's until it is put into a chain.
    CopyText(item->text, text, list->maxTextLength);
    item->kind = kind;
    item->badge = badge;
    item->data = data;
    item->flagA = flagA;
    item->flagB = flagB;
    item->style = style;
    return item;
}

HListItem* HListAppendItem(HListRecord* list, const unsigned char* text, int16_t kind, int16_t badge, int32_t data,
    uint8_t flagA, uint8_t flagB, uint8_t style, HListItem** firstSlot, HListItem** lastSlot)
{
    list->dirty = 1;
    HListItem* item = HListNewItem(list, text, kind, badge, data, flagA, flagB, style);
    // On failure neither slot has been touched, so the chain built so far remains usable.
    if (item == nullptr)
        return nullptr;
    // The slots may be a list's own first and last pointers or a caller's pair, which lets one
    // routine build any level of the tree.
    if (*firstSlot == nullptr)
        *firstSlot = item;
    else if (*lastSlot != nullptr)
        (*lastSlot)->next = item;
    *lastSlot = item;
    return item;
}

HListItem* HListLastItem(const HListRecord* list)
{
    HListItem* item = list->firstItem;
    while (item != nullptr && item->next != nullptr)
        item = item->next;
    return item;
}

void HListInsertBefore(HListRecord* list, HListItem* beforeItem, HListItem* newItem)
{
    ItemSlot found = FindSlot(list, beforeItem);
    // When beforeItem is not in the tree nothing changes and the new item stays with the caller.
    // lastItem needs no update, since something always follows the inserted item.
    if (found.slot == nullptr || newItem == nullptr)
        return;
    newItem->next = beforeItem;
    *found.slot = newItem;
    if (found.owner != nullptr)
        SetFirstChild(found.owner, newItem);
    list->dirty = 1;
}

void HListSetItemText(HListRecord* list, HListItem* item, const unsigned char* text)
{
    // Changing text alters no row, so dirty is left alone.
    CopyText(item->text, text, list->maxTextLength);
}

void HListRemoveItem(HListRecord* list, HListItem* item, bool disposeSubLists)
{
    ItemSlot found = FindSlot(list, item);
    if (found.slot == nullptr)
        return;
    *found.slot = item->next;
    if (found.owner != nullptr)
        SetFirstChild(found.owner, item->next);
    // The freeing routines walk next, so without this the item's following siblings would be freed
    // along with it.
    item->next = nullptr;
    if (disposeSubLists)
        HListDisposeItems(list, item);
    else
        HListFreeItemChains(list, item);
    // The removed item may have been the last of the top chain, and a stale pointer would break a
    // later append.
    list->lastItem = HListLastItem(list);
    list->dirty = 1;
}

void HListDeleteItem(HListRecord* list, HListItem* item)
{
    ItemSlot found = FindSlot(list, item);
    if (found.slot == nullptr)
        return;
    *found.slot = item->next;
    if (found.owner != nullptr)
        SetFirstChild(found.owner, item->next);
    item->next = nullptr;
    // A live sub-list survives the deletion with its chain. Without one, the item's own children
    // are freed with it.
    if (LiveSubList(item) == nullptr)
        HListDisposeItems(list, item);
    else
        FreeItem(list, item);
    list->lastItem = HListLastItem(list);
    HListRebuildVisible(list);
    // Deleting row 5 of 5 moves the selection to row 4, and deleting the sole row leaves 0, no
    // selection.
    if (list->selected > list->visibleCount)
        list->selected = list->visibleCount;
}

void HListDeleteSelected(HListRecord* list)
{
    // The selected position must be read against current rows, or the wrong item could be deleted.
    HListUpdateIfDirty(list);
    if (HListItem* item = HListGetSelectedItem(list))
        HListDeleteItem(list, item);
}

void HListFreeItemChains(HListRecord* list, HListItem* firstItem)
{
    for (HListItem* item = firstItem; item != nullptr;) {
        HListItem* next = item->next;
        // When a sub-list is set, firstChild is merely a view of that list's chain; freeing it
        // here would leave the list with dangling items.
        if (item->subList == 0)
            HListFreeItemChains(list, item->firstChild);
        FreeItem(list, item);
        item = next;
    }
}

void HListDisposeItems(HListRecord* list, HListItem* firstItem)
{
    for (HListItem* item = firstItem; item != nullptr;) {
        HListItem* next = item->next;
        if (item->subList == 0) {
            HListDisposeItems(list, item->firstChild);
        } else if (HListRecord* sub = LiveSubList(item)) {
            // The chain is detached and freed with sub as its list, so that nested sub-lists go as
            // well even where sub itself is set to keep them, and sub's item states are dropped
            // with the items.
            HListItem* chain = sub->firstItem;
            sub->firstItem = nullptr;
            sub->lastItem = nullptr;
            HListDisposeItems(sub, chain);
            // A language list's record is released too, while any other record is left to its
            // holder. A second item showing the same sub-list then finds the reference gone and
            // skips it.
            if (LanguageLists().count(sub) != 0)
                HListFreeLanguageList(sub);
            else
                HListDispose(sub);
        }
        FreeItem(list, item);
        item = next;
    }
}

HListItem* HListChildren(const HListItem* item)
{
    if (item == nullptr)
        return nullptr;
    if (item->subList == 0)
        return item->firstChild;
    HListRecord* sub = LiveSubList(item);
    // For a sub-list that is gone the answer is null rather than firstChild, which may still point
    // at freed items.
    return sub != nullptr ? sub->firstItem : nullptr;
}

bool HListAttachSubList(HListRecord* owner, HListItem* item, HListRecord* subList)
{
    if (subList != nullptr && !IsHListLive(subList))
        return false;
    // Both refusals come before anything is freed, so a failed attach leaves the item as it was.
    if (subList != nullptr && ReachesItem(subList, item))
        return false;
    if (item->subList == 0 && item->firstChild != nullptr) {
        // A chain without a record of its own belongs to the item.
        HListItem* chain = item->firstChild;
        item->firstChild = nullptr;
        // A sub-list attached before is just unlinked, not disposed. Passing null detaches in the
        // same way.
        HListDisposeItems(owner, chain);
    }
    item->subList = subList != nullptr ? subList->reference : 0;
    item->firstChild = subList != nullptr ? subList->firstItem : nullptr;
    return true;
}

// --- copy and search ---

void HListCopy(const HListRecord* source, HListRecord* target)
{
    if (!IsHListLive(source) || !IsHListLive(target) || source == target)
        return;
    // The target's items are replaced, not added to, and the copied texts are cut to the target's
    // own limit.
    HListClear(target);
    target->firstItem = CopyChain(source->firstItem, target->maxTextLength);
    target->lastItem = HListLastItem(target);
    target->dirty = 1;
}

HListItem* HListFindItem(const HListRecord* list, int32_t reference, bool searchZero)
{
    if (reference == 0 && !searchZero) {
        // The last item appended, provided it is still on the top chain (a
        // removal through another list that shows this chain does not
        // update it).
        for (HListItem* item = list->firstItem; item != nullptr; item = item->next)
            if (item == list->lastItem)
                return item;
        return nullptr;
    }
    // With searchZero, a reference of 0 finds the first item whose own reference is 0 instead of
    // the last one appended.
    return FindInChain(list->firstItem, [reference](const HListItem* item) { return item->reference == reference; });
}

HListItem* HListFindItemByRef(const HListRecord* list, int32_t data, int16_t kind)
{
    return FindInChain(list->firstItem, [data, kind](const HListItem* item) {
        // The wildcard kind drops the kind test, so the first item with this data is returned.
        return item->data == data && (item->kind == kind || kind == kHListAnyKind);
    });
}

HListItem* HListFindItemByKind(const HListRecord* list, int16_t kind)
{
    return FindInChain(list->firstItem, [kind](const HListItem* item) { return item->kind == kind; });
}

// --- per-view state ---

uint8_t HListIsExpanded(const HListItem* item, const HListRecord* list)
{
    if (item == nullptr)
        return 0;
    // The list's own entry wins over the item's field, so an item shared by two lists can be open
    // in one and closed in the other. With a null list the item's field answers.
    const HListItemState* state = StateOf(list, item);
    return state != nullptr ? state->expanded : item->expanded;
}

void HListSetExpanded(HListItem* item, HListRecord* list, uint8_t flag)
{
    // Once an entry exists the item itself is no longer written, which keeps other lists showing
    // it unaffected. Dirty is left to the caller, as HListRevealItem shows.
    if (HListItemState* state = StateOf(list, item)) {
        state->expanded = flag;
        return;
    }
    item->expanded = flag;
    AddStateAfterWrite(list, item);
}

int16_t HListItemDepth(const HListItem* item, const HListRecord* list)
{
    const HListItemState* state = StateOf(list, item);
    return state != nullptr ? state->depth : item->depth;
}

void HListSetItemDepth(HListItem* item, HListRecord* list, int16_t depth)
{
    if (HListItemState* state = StateOf(list, item)) {
        state->depth = depth;
        return;
    }
    item->depth = depth;
    AddStateAfterWrite(list, item);
}

int32_t HListGetItemColour(const HListItem* item, const HListRecord* list)
{
    if (item == nullptr)
        return -1;
    const HListItemState* state = StateOf(list, item);
    return state != nullptr ? state->colour : item->colour;
}

void HListSetItemColour(HListItem* item, HListRecord* list, int32_t colour)
{
    if (HListItemState* state = StateOf(list, item)) {
        state->colour = colour;
        return;
    }
    item->colour = colour;
    AddStateAfterWrite(list, item);
}

void HListCollapseSubtree(HListItem* item, HListRecord* list)
{
    // Nested items close as well, so opening this one again shows just its direct children.
    HListSetExpanded(item, list, 0);
    for (HListItem* child = HListChildren(item); child != nullptr; child = child->next)
        HListCollapseSubtree(child, list);
}

// --- the visible table and the selection ---

void HListRebuildVisible(HListRecord* list)
{
    list->hasParents = 0;
    list->visibleTable.clear();
    list->hasVisibleTable = true;
    CollectVisible(list, nullptr, list->firstItem, 0);
    // The count is 16 bits wide, so rows past 32767 stay in the table but cannot be reached by
    // position.
    list->visibleCount = int16_t(std::min<size_t>(list->visibleTable.size(), 32767));
    if (list->firstRow > 0 && list->pageRows > 0) {
        const int32_t maximum = std::max(0, list->visibleCount - list->pageRows);
        // Pulls the scroll back when rows have gone: with 20 rows and 10 a page, a firstRow of 15
        // becomes 10.
        if (list->firstRow > maximum)
            list->firstRow = int16_t(maximum);
    }
    list->dirty = 0;
    list->builtAt = sItemsFreed;
    ++list->rebuildCount;
}

bool HListUpdateIfDirty(HListRecord* list)
{
    // Three reasons to rebuild: the tree changed, items exist but no table was ever built, or an
    // item was freed in some list since the build and a row may dangle.
    if (list->dirty || (!list->hasVisibleTable && list->firstItem != nullptr)
        || (list->hasVisibleTable && list->builtAt != sItemsFreed)) {
        HListRebuildVisible(list);
        return true;
    }
    return false;
}

HListItem* HListGetItemAt(const HListRecord* list, int32_t position)
{
    // Both bounds are needed, because a parent list's rebuild sets a sub-list's visibleCount
    // without filling that sub-list's table.
    if (position < 1 || position > list->visibleCount || size_t(position) > list->visibleTable.size())
        return nullptr;
    return list->visibleTable[size_t(position - 1)];
}

HListItem* HListGetSelectedItem(const HListRecord* list)
{
    return HListGetItemAt(list, list->selected);
}

// Gives 0 for an item without a row, such as one below a closed item.
int32_t HListPositionOf(const HListRecord* list, const HListItem* item)
{
    for (int32_t i = 0; i < list->visibleCount && size_t(i) < list->visibleTable.size(); ++i)
        if (list->visibleTable[size_t(i)] == item)
            return i + 1;
    return 0;
}

// Walks the tree, so it works before any rebuild. Null means either a top-level item or one that
// is not in this list.
HListItem* HListParentOf(const HListRecord* list, const HListItem* item)
{
    HListItem* parent = nullptr;
    auto walk = [&](auto&& self, HListItem* chain, HListItem* owner) -> bool {
        for (HListItem* current = chain; current != nullptr; current = current->next) {
            if (current == item) {
                parent = owner;
                return true;
            }
            if (self(self, HListChildren(current), current))
                return true;
        }
        return false;
    };
    walk(walk, list->firstItem, nullptr);
    return parent;
}

bool HListRevealItem(HListRecord* list, HListItem* item)
{
    // The path from the top to the item, found by a walk (parent links are
    // only as fresh as the last rebuild).
    std::vector<HListItem*> path;
    auto walk = [&](auto&& self, HListItem* chain) -> bool {
        for (HListItem* current = chain; current != nullptr; current = current->next) {
            if (current == item)
                return true;
            // Pushed before the descent and popped when it fails, so on success the path holds the
            // ancestors alone; the item itself is not opened.
            path.push_back(current);
            if (self(self, HListChildren(current)))
                return true;
            path.pop_back();
        }
        return false;
    };
    // An item from outside the tree is refused before anything is opened.
    if (!walk(walk, list->firstItem))
        return false;
    for (HListItem* ancestor : path) {
        if (!HListIsExpanded(ancestor, list)) {
            HListSetExpanded(ancestor, list, 1);
            list->dirty = 1;
        }
    }
    return true;
}

bool HListSelectItem(HListRecord* list, HListItem* item, uint8_t expandItem, const HListItem* scrollAnchor)
{
    if (item == nullptr || !HListRevealItem(list, item))
        return false;
    if (expandItem && HListChildren(item) != nullptr && !HListIsExpanded(item, list)) {
        HListSetExpanded(item, list, 1);
        list->dirty = 1;
    }
    // Opening ancestors may have moved the rows, so the table is rebuilt before the position is
    // taken.
    HListUpdateIfDirty(list);
    const int32_t position = HListPositionOf(list, item);
    HListItem* previous = HListGetSelectedItem(list);
    if (position != list->selected && list->multiSelecting) {
        for (HListItem* row : list->visibleTable)
            if (row != previous)
                row->marked = 0;
        list->multiSelecting = 0;
    }
    list->selected = int16_t(position);
    // Repeated selections with the same anchor leave the scroll position alone; a new anchor, or
    // the marker for none, brings the selection into view.
    if (scrollAnchor == HListNoScrollAnchor() || scrollAnchor != list->scrollAnchor)
        ScrollToSelection(list);
    list->scrollAnchor = scrollAnchor == HListNoScrollAnchor() ? nullptr : const_cast<HListItem*>(scrollAnchor);
    return true;
}

HListItem* HListNoScrollAnchor()
{
    return &sNoAnchor;
}

void HListMoveSelectedFlag(HListRecord* list, int32_t oldPosition, int32_t newPosition)
{
    // The old mark is cleared first, so equal positions end up marked. A position outside the rows
    // is ignored.
    if (HListItem* old = HListGetItemAt(list, oldPosition))
        old->marked = 0;
    if (HListItem* now = HListGetItemAt(list, newPosition))
        now->marked = 1;
}

void HListSetMultiSelecting(HListRecord* list, uint8_t flag)
{
    // Compared as on or off, so going from 1 to 2 keeps the marks. A real switch clears them
    // through the whole tree, including items under closed parents that have no row.
    if ((list->multiSelecting == 0) != (flag == 0)) {
        auto clear = [](auto&& self, HListItem* chain) -> void {
            for (HListItem* item = chain; item != nullptr; item = item->next) {
                item->marked = 0;
                self(self, HListChildren(item));
            }
        };
        clear(clear, list->firstItem);
    }
    list->multiSelecting = flag;
}

int16_t HListFirstMarkedPosition(const HListRecord* list)
{
    // Outside multiple selection the single selected position is the answer; inside it, 0 means
    // that no visible row is marked.
    if (!list->multiSelectionAllowed || !list->multiSelecting)
        return list->selected;
    for (int32_t i = 0; i < list->visibleCount && size_t(i) < list->visibleTable.size(); ++i)
        if (list->visibleTable[size_t(i)]->marked)
            return int16_t(i + 1);
    return 0;
}

// --- order and counts ---

void HListSort(HListRecord* list, bool ascending)
{
    SortList(list, ascending, /*stable=*/false);
}

void HListSortStable(HListRecord* list, bool ascending)
{
    // Items whose names compare equal keep their present order, which HListSort does not promise.
    SortList(list, ascending, /*stable=*/true);
}

int32_t HListCountAllItems(const HListRecord* list)
{
    return CountChain(list->firstItem);
}

} // namespace hier
