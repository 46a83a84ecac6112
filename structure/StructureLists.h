// Structure lists: the tables and fields of the structure as hierarchical
// lists for the field choosers, sort and query editors and the other
// dialogs that show them, with the item operations those dialogs use
// (selection ranks, moving and deleting items, neighbours, the row under a
// point). The list itself is a small model of a hierarchical list (no list
// view draws it yet): a list record owns its chain of top-level items, each
// item its sub-list; the table of visible items holds the top-level items
// and the sub-lists of expanded items in display order. An entry of that
// table whose item was deleted without a rebuild is null until the next
// rebuild. The application's titles, the structure editor's hiding and the
// language's field-chooser cache come through StructureListDelegate. One
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/TbPort.h"

class VTableDef;

struct HListItem {
    HListItem() = default;
    HListItem(const HListItem&) = delete;
    HListItem& operator=(const HListItem&) = delete;

    int16_t rank = 0;                       // selection rank, 0 = not selected
    HListItem* next = nullptr;
    HListItem* subList = nullptr;           // first child
    int32_t reference = 0;                  // a field number, or a table number
    const VTableDef* definition = nullptr;  // the table the item refers to
    std::string text;                       // Mac text
    int16_t kind = 0;
    uint8_t style = 0;
    bool expanded = false;
};

struct HListRecord {
    HListRecord() = default;
    HListRecord(const HListRecord&) = delete;
    HListRecord& operator=(const HListRecord&) = delete;
    ~HListRecord();

    HListItem* first = nullptr;
    HListItem* last = nullptr;
    std::vector<HListItem*> visible;
    int16_t current = 0;                    // 1-based index into visible, 0 for none
    int16_t firstVisibleRow = 0;
    int16_t rowHeight = 16;
    int16_t baseIndent = 0;
    Rect bounds = {};
    bool orderChanged = false;
    bool indentByLevel = false;
    uint8_t selectionFlags = 0;
    uint8_t styleBytes[2] = {0, 0};
};

// Item kinds.
constexpr int16_t kFieldItemKindBase = 1150;   // plus the field type
constexpr int16_t kTableItemKind = 500;
// Styles of items.
constexpr uint8_t kItemStyleMarked = 1;
constexpr uint8_t kItemStyleSubtable = 2;

// Flags of the builders.
constexpr int32_t kListSortByText = 0x01;
constexpr int32_t kListNoSubtables = 0x02;
constexpr int32_t kListNoBlobs = 0x04;
constexpr int32_t kListShowTitles = 0x08;      // hide invisible items, show the application's titles
constexpr int32_t kListNoTexts = 0x10;
constexpr int32_t kListNoPictures = 0x20;

// List kinds of BuildStructureList.
constexpr int16_t kListOfFields = 1;
constexpr int16_t kListOfChooserFields = 2;
constexpr int16_t kListOfTables = 3;

// Targets of MoveItem.
constexpr int16_t kMoveToEnd = -1;
constexpr int16_t kMoveDetachOnly = -2;

// What the lists ask of the layers above. The null one is a program
// without title lists, design objects or field chooser: names as the
// structure has them, every object shown, and no chooser list.
class StructureListDelegate {
public:
    virtual ~StructureListDelegate() = default;
    // The application's first title list: the number of field titles of
    // the table's entry (-1 when it has none or a negative count), and
    // each title (from 1) with its field number.
    virtual int16_t FieldTitleCount(int16_t table) = 0;
    virtual bool FieldTitleAt(int16_t table, int16_t index, unsigned char* title, int16_t* field) = 0;
    // The number of entries of the first title list, each entry's table
    // and title (from 1), and a table's title (false when it has none).
    virtual int16_t TableTitleCount() = 0;
    virtual bool TableTitleAt(int16_t index, int16_t* table, unsigned char* title) = 0;
    virtual bool TableTitle(int16_t table, unsigned char* title) = 0;
    // The structure editor lets the design object be shown.
    virtual bool IsDesignObjectShown(uint32_t type, int16_t id) = 0;
    // The language's field-chooser list of the table, without the field
    // types given plus one, into the list; answers the item count, or -1
    // when there is no chooser (the list is then left as it is).
    virtual int16_t BuildChooserList(const VTableDef* table, const int16_t* excludedTypesPlusOne,
        int16_t excludedCount, bool sort, bool hide, HListRecord* list) = 0;
};
class NullStructureListDelegate : public StructureListDelegate {
public:
    int16_t FieldTitleCount(int16_t) override { return -1; }
    bool FieldTitleAt(int16_t, int16_t, unsigned char*, int16_t*) override { return false; }
    int16_t TableTitleCount() override { return 0; }
    bool TableTitleAt(int16_t, int16_t*, unsigned char*) override { return false; }
    bool TableTitle(int16_t, unsigned char*) override { return false; }
    bool IsDesignObjectShown(uint32_t, int16_t) override { return true; }
    int16_t BuildChooserList(const VTableDef*, const int16_t*, int16_t, bool, bool, HListRecord*) override
    {
        return -1;
    }
};
// The delegate must outlive its use; Reset returns to the null one.
void SetStructureListDelegate(StructureListDelegate& delegate);
void ResetStructureListDelegate();
// Whether the design object (kind code, id) may be shown: the design
// environment's object model answers; without it every object is shown.
bool IsDesignObjectShown(uint32_t type, int16_t id);

// --- the list model ---
// Empties the record (its items are not freed: ReinitListKeepingItems
// relies on that) and sets the defaults.
void HListInit(HListRecord* list);
// A new item appended at the end of the chain (top level when parent is
// null); null when memory is short.
HListItem* HListAppendItem(HListRecord* list, HListItem* parent, const std::string& text, int32_t reference,
    const VTableDef* definition, uint8_t style);
// Rebuilds the table of visible items.
void HListBuildVisible(HListRecord* list);
// Makes the item the current one (0 when it is not visible).
void HListSelectItem(HListRecord* list, HListItem* item);
// Sorts the top-level chain by text, ascending (sub-lists keep their order).
void HListSort(HListRecord* list);
// Frees the chain and every sub-list; *chain becomes null.
void HListDisposeItems(HListItem** chain);
// The item's depth (0 at the top level); -1 when it is not in the list.
int16_t HListItemLevel(const HListRecord* list, const HListItem* item);

// --- builders ---
HListItem* BuildFieldList(const VTableDef* table, int32_t flags, HListRecord* list);
int16_t BuildStructureList(const VTableDef* table, int16_t listKind, int32_t flags, HListRecord* list);

// --- item operations ---
int16_t CountSelectedItems(const HListRecord* list);
void ClearSelectionRanks(HListRecord* list);
int16_t ToggleCurrentRank(HListRecord* list);
bool FindPreviousItem(HListItem* chain, const HListItem* item, HListItem** previous);
bool UnlinkItem(HListItem** chainHead, HListItem* item);
HListItem* DetachItem(HListRecord* list, HListItem* item);
void DeleteItem(HListRecord* list, int16_t index, bool rebuild);
// A detached item (to kMoveDetachOnly) becomes the caller's: free it with
// HListDisposeItems.
HListItem* MoveItem(HListRecord* list, int16_t from, int16_t to, bool* removed);
HListItem* FindItemAndParent(const HListRecord* list, const HListItem* item, HListItem** parent);
int16_t RowAtPosition(const HListRecord* list, int16_t position, Rect* rect);
void ReinitListKeepingItems(HListRecord* list);
