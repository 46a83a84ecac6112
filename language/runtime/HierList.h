// Hierarchical lists: trees of text items that methods build and query
// and that forms display. A list record owns its top chain of items; an
// item owns its child chain unless it has a sub-list record, which then
// owns the chain (the item only points at it). Every live record belongs to
// the process-wide registry of live lists; the language refers to a list
// by a 32-bit reference that the registry hands out, never by an address,
// so a stale or made-up reference is refused by IsHListRef and can never be
// followed. Positions are 1-based rows of the visible table, which is
// rebuilt only when the list is dirty. One thread; nothing is locked.
#pragma once

#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <vector>

// The names live in their own namespace: the structure layer keeps a
// smaller list model of its own under the same names for its field lists.
namespace hier {

struct HListRecord;

// The language's list reference of a live list (0 for none).
using HListRef = int32_t;

struct HListItem {
    int16_t badge = 0;
    int32_t reference = 0;       // the language's item reference
    int16_t kind = 0;
    int32_t icon = 0;            // picture reference, 0 none
    int32_t data = 0;
    HListItem* next = nullptr;
    HListItem* firstChild = nullptr;
    HListItem* parent = nullptr;  // set by the rebuild
    HListRef subList = 0;         // the sub-list record, by reference
    uint8_t style = 0;
    uint8_t flagA = 0;
    uint8_t enterable = 0;
    uint8_t flagB = 0;
    int16_t depth = 0;            // set by the rebuild
    uint8_t siblingsHaveChildren = 0;
    uint8_t expanded = 0;
    uint8_t transparent = 0;
    uint8_t marked = 0;
    int32_t colour = -1;          // -1: the list's foreColour
    unsigned char text[256] = {};  // Pascal string, cut to maxTextLength
};

// A list's own view of an item of another list.
struct HListItemState {
    HListItem* item = nullptr;
    uint8_t expanded = 0;
    int16_t depth = 0;
    int32_t colour = -1;
};

// Glyph defaults: the collapsed-state node picture; the expanded one is
// the next number.
constexpr int32_t kHListGlyphWindows = 140;
constexpr int32_t kHListGlyphClassic = 138;
constexpr int32_t kHListMagic = int32_t(0x44AA41BB);

struct HListRecord {
    int32_t magic = 0;
    uint8_t listMode = 0;           // 1 scrolling list, 0 pop-up (all items open)
    uint8_t hasParents = 0;
    HListItem* firstItem = nullptr;
    HListItem* lastItem = nullptr;
    int32_t nodeGlyph = 0;
    int16_t lineHeight = 0;
    int16_t maxTextLength = 255;
    uint8_t windowsAppearance = 0;
    uint8_t appearanceSet = 0;
    uint8_t keepSubLists = 0;
    uint8_t laidOut = 0;
    uint8_t dialogList = 0;
    void* formObject = nullptr;
    int16_t visibleCount = 0;
    int16_t firstRow = 0;
    int16_t pageRows = 0;
    int16_t selected = 0;           // 1-based visible row, 0 none
    HListItem* scrollAnchor = nullptr;
    uint8_t multiSelectionAllowed = 0;
    uint8_t multiSelecting = 0;
    std::vector<HListItem*> visibleTable;
    bool hasVisibleTable = false;
    std::vector<HListItemState> itemStates;
    bool keepsItemStates = false;
    int32_t rebuildCount = 0;
    uint64_t builtAt = 0;           // the count of freed items at the last rebuild
    uint8_t dirty = 0;
    uint8_t enabled = 0;
    int32_t editedPosition = 0;
    uint8_t editable = 0;
    uint8_t doubleClickExpands = 0;
    uint8_t editOnDoubleClick = 0;
    int16_t font = 0;
    int16_t fontSize = 0;
    int32_t foreColour = 0;
    int32_t backColour = -4;
    uint8_t actionTaken = 0;
    uint8_t centreSelection = 0;
    uint8_t collapsedEvent = 0;
    uint8_t expandedEvent = 0;
    uint8_t selectionChangedEvent = 0;
    uint8_t lineHeightChanged = 0;
    uint8_t doubleClickEvent = 0;   // the last click was a double click
    uint8_t itemClickedEvent = 0;   // the last click hit an item's row
    // Its pictures are the structure's: it is drawn with the structure's
    // resource file current. A new item clears it.
    uint8_t useStructureResources = 0;
    HListRef reference = 0;         // handed out by HListInit

    // --- display: the list shown in a rectangle of a window ---
    Rect boundsRect = {};           // set by the host
    Rect contentRect = {};          // boundsRect less the scroll bar
    Rect drawRect = {};             // contentRect inset by 1
    int16_t rowHeight = 0;
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t leading = 0;
    int16_t glyphWidth = 0;
    int16_t glyphHeight = 0;
    // The scroll bar: shown when the rows do not fit; its value is firstRow.
    uint8_t scrollBarShown = 0;
    int16_t scrollMax = 0;
    int16_t scrollBarWidth = 0;
    uint32_t lastClickTicks = 0;
    uint8_t pendingEdit = 0;
    uint32_t pendingEditTicks = 0;
    uint8_t editorOpen = 0;         // an in-place editor edits the selected row
    uint8_t keyFilterActive = 0;
    uint8_t keyFilter[32] = {};
    // The owner of the form object bound to the list (null: none).
    const void* formObjectOwner = nullptr;
};

// --- life ---

// Sets the record up (magic, scrolling, dialog list, enabled, dirty,
// double-click expands) and registers it as live under a new reference.
HListRecord* HListInit(HListRecord* list, uint8_t centreSelection, int16_t maxTextLength);
// The live list of a reference; null for anything else (0, disposed, never
// handed out).
HListRecord* HListFromRef(HListRef reference);
bool IsHListRef(HListRef reference);
bool IsHListLive(const HListRecord* list);
// Unregisters the list and frees its items (keeping sub-list records when
// keepSubLists is set); the record itself stays the caller's.
void HListDispose(HListRecord* list);
// Frees the items; the list stays live and empty.
void HListClear(HListRecord* list);
// The number of live lists.
int32_t HListLiveCount();

// Language lists: a new record set up for the language (keepSubLists 1,
// not a dialog list), owned by the registry until HListFreeLanguageList.
HListRecord* HListNewLanguageList(int16_t maxTextLength);
// Disposes a language list and frees its record (nothing for a list that
// is not a live language list).
void HListFreeLanguageList(HListRecord* list);

// --- items ---

// A new unlinked item; null when memory is short.
HListItem* HListNewItem(HListRecord* list, const unsigned char* text, int16_t kind, int16_t badge, int32_t data,
    uint8_t flagA, uint8_t flagB, uint8_t style);
// Creates an item and links it after *lastSlot (or into *firstSlot when it
// is empty).
HListItem* HListAppendItem(HListRecord* list, const unsigned char* text, int16_t kind, int16_t badge, int32_t data,
    uint8_t flagA, uint8_t flagB, uint8_t style, HListItem** firstSlot, HListItem** lastSlot);
HListItem* HListLastItem(const HListRecord* list);
void HListInsertBefore(HListRecord* list, HListItem* beforeItem, HListItem* newItem);
void HListSetItemText(HListRecord* list, HListItem* item, const unsigned char* text);
void HListRemoveItem(HListRecord* list, HListItem* item, bool disposeSubLists);
void HListDeleteItem(HListRecord* list, HListItem* item);
void HListDeleteSelected(HListRecord* list);
void HListFreeItemChains(HListRecord* list, HListItem* firstItem);
void HListDisposeItems(HListRecord* list, HListItem* firstItem);
// The first item of an item's child chain (its live sub-list's chain, else
// firstChild).
HListItem* HListChildren(const HListItem* item);
// Attaches a live list as the sub-list of an item of owner (null detaches
// it); a child chain the item owned without a record is freed. False, with
// nothing changed, for a dead list or one whose tree holds the item (the
// tree would become a loop).
bool HListAttachSubList(HListRecord* owner, HListItem* item, HListRecord* subList);

// --- copy and search ---

void HListCopy(const HListRecord* source, HListRecord* target);
HListItem* HListFindItem(const HListRecord* list, int32_t reference, bool searchZero);
HListItem* HListFindItemByRef(const HListRecord* list, int32_t data, int16_t kind);
HListItem* HListFindItemByKind(const HListRecord* list, int16_t kind);
constexpr int16_t kHListAnyKind = int16_t(0x8018);

// --- per-view state ---

uint8_t HListIsExpanded(const HListItem* item, const HListRecord* list);
void HListSetExpanded(HListItem* item, HListRecord* list, uint8_t flag);
int16_t HListItemDepth(const HListItem* item, const HListRecord* list);
void HListSetItemDepth(HListItem* item, HListRecord* list, int16_t depth);
int32_t HListGetItemColour(const HListItem* item, const HListRecord* list);
void HListSetItemColour(HListItem* item, HListRecord* list, int32_t colour);
void HListCollapseSubtree(HListItem* item, HListRecord* list);

// --- the visible table and the selection ---

void HListRebuildVisible(HListRecord* list);
bool HListUpdateIfDirty(HListRecord* list);
// Positions answer from the last rebuild: callers bring the list up to
// date first (HListUpdateIfDirty).
HListItem* HListGetItemAt(const HListRecord* list, int32_t position);
HListItem* HListGetSelectedItem(const HListRecord* list);
// The visible position of an item, 0 when it is not visible.
int32_t HListPositionOf(const HListRecord* list, const HListItem* item);
// The item's parent found by a walk of the tree (null at top level or when
// the item is not in the tree); never a pointer an earlier rebuild left.
HListItem* HListParentOf(const HListRecord* list, const HListItem* item);
bool HListRevealItem(HListRecord* list, HListItem* item);
bool HListSelectItem(HListRecord* list, HListItem* item, uint8_t expandItem, const HListItem* scrollAnchor);
void HListMoveSelectedFlag(HListRecord* list, int32_t oldPosition, int32_t newPosition);
void HListSetMultiSelecting(HListRecord* list, uint8_t flag);
int16_t HListFirstMarkedPosition(const HListRecord* list);
// The scroll anchor that never matches the stored one.
HListItem* HListNoScrollAnchor();

// --- order and counts ---

void HListSort(HListRecord* list, bool ascending);
void HListSortStable(HListRecord* list, bool ascending);
int32_t HListCountAllItems(const HListRecord* list);

} // namespace hier
