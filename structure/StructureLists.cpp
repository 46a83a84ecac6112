// Structure lists and the item operations on hierarchical lists.
#include "structure/StructureLists.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbResources.h"
#include "structure/OpenStructure.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VTableDef.h"

namespace {

NullStructureListDelegate sNullDelegate;
// constinit sets the pointer before any dynamic initialiser runs, so the delegate can be asked
// even during start-up.
constinit StructureListDelegate* sDelegate = &sNullDelegate;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDelegateSlotListed = (RegisterDelegateSlot("StructureListDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

constexpr int16_t kLanguageSymbolsList = 104;
constexpr int16_t kOpenTableItem = 2;
constexpr int16_t kCloseTableItem = 3;
constexpr int16_t kLevelIndent = 10;

std::string FromPString(const unsigned char* p)
{
    // The first byte is the length, so the text is taken from p + 1 and needs no closing zero.
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A name between the table-name brackets of the language.
std::string Bracketed(const std::string& name)
{
    // 256 bytes hold the longest Pascal string: the length byte and 255 characters.
    unsigned char open[256];
    unsigned char close[256];
    TbGetIndString(open, kLanguageSymbolsList, kOpenTableItem);
    TbGetIndString(close, kLanguageSymbolsList, kCloseTableItem);
    return FromPString(open) + name + FromPString(close);
}

int16_t TitleEntryCount()
{
    return sDelegate->TableTitleCount();
}

// Walks depth first, each item before its sublist, and skips the sublists of items that are not
// expanded. With A expanded over a1 and a2, and B after it, the rows are A, a1, a2, B.
void AppendVisible(std::vector<HListItem*>* visible, HListItem* chain)
{
    for (HListItem* item = chain; item != nullptr; item = item->next) {
        visible->push_back(item);
        if (item->expanded)
            AppendVisible(visible, item->subList);
    }
}

HListItem* VisibleAt(const HListRecord* list, int16_t index)
{
    // Rows count from 1, so a current row of 0 gives null. A row in range can be null too, after a
    // DeleteItem without a rebuild.
    if (index < 1 || size_t(index) > list->visible.size())
        return nullptr;
    return list->visible[size_t(index) - 1];
}

int16_t CountVisible(const HListRecord* list)
{
    return int16_t(list->visible.size());
}

// Searches the sublists at every depth, whether or not their items are expanded.
bool Contains(const HListItem* chain, const HListItem* item)
{
    for (const HListItem* i = chain; i != nullptr; i = i->next)
        if (i == item || Contains(i->subList, item))
            return true;
    return false;
}

// The chain holding the item and the item's parent (null at the top).
bool FindOwner(HListItem* chain, HListItem* parent, const HListItem* item, HListItem** owner)
{
    // Each recursion hands down the item whose sublist it enters as the parent. *owner is written
    // only when the item is found.
    for (HListItem* i = chain; i != nullptr; i = i->next) {
        if (i == item) {
            *owner = parent;
            return true;
        }
        if (FindOwner(i->subList, i, item, owner))
            return true;
    }
    return false;
}

// Sorts this one chain and leaves the sublists in their order. The sort is stable, so items with
// equal texts keep their relative places. The caller must find the list's last item again, as
// HListSort does.
void SortChain(HListItem** chain)
{
    std::vector<HListItem*> items;
    for (HListItem* i = *chain; i != nullptr; i = i->next)
        items.push_back(i);
    std::stable_sort(items.begin(), items.end(),
        [](const HListItem* a, const HListItem* b) { return a->text < b->text; });
    *chain = nullptr;
    // Relinks from the back, so each item is put in front of those already linked and the final
    // one ends with a null next.
    for (size_t i = items.size(); i-- > 0;) {
        items[i]->next = *chain;
        *chain = items[i];
    }
}

// Must run while the item is still allocated, since Contains walks its sublist to find the rows of
// its descendants.
void NullOutVisible(HListRecord* list, const HListItem* item)
{
    for (HListItem*& entry : list->visible)
        if (entry == item || (entry != nullptr && Contains(item->subList, entry)))
            entry = nullptr;
}

bool FieldLeftOut(const VTableDef* table, int16_t field, int32_t flags)
{
    uint8_t type = table->FieldType(field);
    // A subtable field is hidden by its subtable's own setting, other fields by their flag. Either
    // counts only when titles are asked for; without kListShowTitles hidden fields are listed.
    bool hidden = type == kFieldSubtable ? table->IsSubtableInvisible(field)
                                         : (table->FieldFlags(field) & kFieldInvisible) != 0;
    if ((flags & kListShowTitles) != 0 && hidden)
        return true;
    switch (type) {
    case kFieldText:
        return (flags & kListNoTexts) != 0;
    case kFieldPicture:
        return (flags & kListNoPictures) != 0;
    case kFieldBlob:
        return (flags & kListNoBlobs) != 0;
    case kFieldSubtable:
        return (flags & kListNoSubtables) != 0;
    default:
        return false;
    }
}

void AddFieldItem(HListRecord* list, const VTableDef* table, int16_t field, const std::string& name, int32_t flags)
{
    uint8_t type = table->FieldType(field);
    HListItem* sub = nullptr;
    std::string text = name;
    uint8_t style = 0;
    if (type == kFieldSubtable) {
        // The same flags go down, so the filters hold at each depth of nested subtables. With a
        // null list BuildFieldList returns a loose chain that the caller owns.
        if (const VTableDef* subtable = table->Subtable(field); subtable != nullptr)
            sub = BuildFieldList(subtable, flags, nullptr);
        text = Bracketed(name);
        style = kItemStyleSubtable;
    } else if ((table->FieldFlags(field) & kFieldMarked) != 0) {
        style = kItemStyleMarked;
    }
    HListItem* item = HListAppendItem(list, nullptr, text, field, table, style);
    if (item == nullptr) {
        // No item took over the sublist, so it must be freed here or it would leak.
        HListDisposeItems(&sub);
        return;
    }
    item->subList = sub;
    item->kind = int16_t(kFieldItemKindBase + type);
}

bool TableShown(int16_t table, int32_t flags, const VStructure& structure)
{
    if (!IsDesignObjectShown(kTableDefinitionType, table))
        return false;
    if ((flags & kListShowTitles) != 0) {
        const TableDirectoryEntry* entry = structure.DirectoryEntry(table);
        // A table without a directory entry counts as visible.
        if (entry != nullptr && entry->invisible)
            return false;
    }
    return true;
}

int16_t AddTableItem(HListRecord* list, const VStructure& structure, int16_t table, const std::string& name,
    int32_t flags)
{
    const VTableDef* definition = structure.TableDef(table);
    if (definition == nullptr || !TableShown(table, flags, structure))
        return 0;
    // The sort flag is taken out, so sorting the tables by text leaves the fields inside each one
    // in their own order.
    HListItem* fields = BuildFieldList(definition, flags & ~kListSortByText, nullptr);
    HListItem* item = HListAppendItem(list, nullptr, Bracketed(name), table, definition, 0);
    if (item == nullptr) {
        // As in AddFieldItem, the finished sublist has no owner when the item cannot be made.
        HListDisposeItems(&fields);
        return 0;
    }
    item->subList = fields;
    item->kind = kTableItemKind;
    return 1;
}

int16_t BuildTableList(int32_t flags, HListRecord* list)
{
    VStructure* structure = OpenStructure();
    if (structure == nullptr)
        return 0;
    int16_t count = 0;
    bool titled = (flags & kListShowTitles) != 0;
    // With table titles at hand, their list decides which tables appear and in what order.
    // Otherwise the structure's tables are walked by number, from the highest down.
    if (titled && TitleEntryCount() > 0) {
        for (int16_t i = 1; i <= TitleEntryCount(); ++i) {
            int16_t table = 0;
            unsigned char title[256] = {};
            // Title entries that name a table the structure does not have are passed over.
            if (sDelegate->TableTitleAt(i, &table, title) && structure->IsValidTable(table))
                count = int16_t(count + AddTableItem(list, *structure, table, FromPString(title), flags));
        }
    } else {
        for (int16_t table = structure->CountTables(); table >= 1; --table) {
            unsigned char name[256] = {};
            // Even without a title list the delegate may title a single table; the structure's
            // name is the fallback.
            if (!(titled && sDelegate->TableTitle(table, name)))
                structure->TableName(table, name);
            count = int16_t(count + AddTableItem(list, *structure, table, FromPString(name), flags));
        }
    }
    // The order of a title list is kept as it is, even when sorting is asked for.
    if ((flags & kListSortByText) != 0 && !(titled && TitleEntryCount() > 0))
        HListSort(list);
    return count;
}

} // namespace

bool IsDesignObjectShown(uint32_t type, int16_t id)
{
    return sDelegate->IsDesignObjectShown(type, id);
}

void SetStructureListDelegate(StructureListDelegate& delegate)
{
    // Only the address is kept, so the delegate must live until another is set or the slot is
    // reset.
    sDelegate = &delegate;
}

void ResetStructureListDelegate()
{
    sDelegate = &sNullDelegate;
}

// --- the list model ---

HListRecord::~HListRecord()
{
    // The record owns its whole tree. Code that hands items on must clear first before the record
    // goes, as BuildFieldList does with its temporary.
    HListDisposeItems(&first);
}

// Drops the item pointers without freeing them. A caller whose record still holds items must
// dispose of them or save the pointers first, as ReinitListKeepingItems does.
void HListInit(HListRecord* list)
{
    list->first = nullptr;
    list->last = nullptr;
    list->visible.clear();
    list->current = 0;
    list->firstVisibleRow = 0;
    list->rowHeight = 16;
    list->baseIndent = 0;
    list->bounds = Rect{};
    list->orderChanged = false;
    list->indentByLevel = false;
    list->selectionFlags = 0;
    list->styleBytes[0] = 0;
    list->styleBytes[1] = 0;
}

// Links a new item at the end of the parent's sublist, or of the top level when parent is null.
// Null comes back when the item cannot be allocated, with the list unchanged. The visible table is
// not updated, so HListBuildVisible must follow before rows are used.
HListItem* HListAppendItem(HListRecord* list, HListItem* parent, const std::string& text, int32_t reference,
    const VTableDef* definition, uint8_t style)
{
    auto* item = new (std::nothrow) HListItem;
    if (item == nullptr)
        return nullptr;
    item->text = text;
    item->reference = reference;
    item->definition = definition;
    item->style = style;
    if (parent != nullptr) {
        // last follows the top level only, so the end of a sublist has to be walked to.
        HListItem** link = &parent->subList;
        while (*link != nullptr)
            link = &(*link)->next;
        *link = item;
    } else {
        if (list->first == nullptr)
            list->first = item;
        else
            list->last->next = item;
        list->last = item;
    }
    return item;
}

void HListBuildVisible(HListRecord* list)
{
    list->visible.clear();
    AppendVisible(&list->visible, list->first);
}

void HListSelectItem(HListRecord* list, HListItem* item)
{
    // Stays 0 when the item has no visible row. The null test is needed because deleted rows can
    // be null entries, which a null item would otherwise match.
    list->current = 0;
    for (size_t i = 0; i < list->visible.size(); ++i)
        if (list->visible[i] == item && item != nullptr)
            list->current = int16_t(i + 1);
}

void HListSort(HListRecord* list)
{
    // Only the top level is sorted. last is then found again, since another item may have come to
    // the end, and the rows are rebuilt. current keeps its row number, which may now stand for
    // another item.
    SortChain(&list->first);
    list->last = nullptr;
    for (HListItem* i = list->first; i != nullptr; i = i->next)
        list->last = i;
    HListBuildVisible(list);
}

void HListDisposeItems(HListItem** chain)
{
    // The caller's pointer is cleared first, so it never refers to freed items. Siblings are
    // handled by the loop and only sublists recurse, so the depth of the calls follows the
    // nesting, not the length of the list.
    HListItem* item = *chain;
    *chain = nullptr;
    while (item != nullptr) {
        HListItem* next = item->next;
        HListDisposeItems(&item->subList);
        delete item;
        item = next;
    }
}

// Climbs from the item to its parent until there is none, counting the steps: 0 at the top level,
// 2 for an item inside a sublist of a sublist, -1 when the item is not in the list. Each step
// searches again from the first item, because items hold no link to their parent.
int16_t HListItemLevel(const HListRecord* list, const HListItem* item)
{
    int16_t level = 0;
    HListItem* parent = nullptr;
    const HListItem* at = item;
    for (;;) {
        if (!FindOwner(list->first, nullptr, at, &parent))
            return -1;
        if (parent == nullptr)
            return level;
        ++level;
        at = parent;
    }
}

// --- builders ---

HListItem* BuildFieldList(const VTableDef* table, int32_t flags, HListRecord* list)
{
    // Takes the items when the caller gives no list, so both uses share the same code below.
    HListRecord temporary;
    HListRecord* target = list != nullptr ? list : &temporary;
    HListItem* before = target->last;
    if (table == nullptr)
        return nullptr;
    bool titled = (flags & kListShowTitles) != 0;
    // -1 stands for no title list and leads to the table's own fields. A count of 0 is a title
    // list without entries, and yields no items.
    int16_t titleCount = titled && table->TableNumber() > 0 ? sDelegate->FieldTitleCount(table->TableNumber()) : -1;
    if (titleCount >= 0) {
        for (int16_t i = 1; i <= titleCount; ++i) {
            unsigned char title[256] = {};
            int16_t field = 0;
            // An entry is passed over when the delegate has no title for it, when its field is not
            // in the table or when the flags leave the field out.
            if (sDelegate->FieldTitleAt(table->TableNumber(), i, title, &field)
                && table->IsValidField(field) && !FieldLeftOut(table, field, flags))
                AddFieldItem(target, table, field, FromPString(title), flags);
        }
    } else {
        for (int16_t field = 1; field <= table->CountFields(); ++field) {
            if (FieldLeftOut(table, field, flags))
                continue;
            unsigned char name[32];
            table->FieldName(field, name);
            AddFieldItem(target, table, field, FromPString(name), flags);
        }
    }
    if ((flags & kListSortByText) != 0 && !(titled && TitleEntryCount() > 0))
        HListSort(target);
    HListItem* firstNew = before != nullptr ? before->next : target->first;
    if (list == nullptr) {
        // The items outlive the temporary record.
        temporary.first = nullptr;
        temporary.last = nullptr;
        return firstNew;
    }
    // With a caller's list the answer is the first item of the whole list, including items it held
    // before.
    HListBuildVisible(list);
    return list->first;
}

int16_t BuildStructureList(const VTableDef* table, int16_t listKind, int32_t flags, HListRecord* list)
{
    if (list == nullptr)
        return 0;
    // A null table gives the list of tables whatever kind is asked for.
    if (table == nullptr || listKind == kListOfTables) {
        int16_t count = BuildTableList(flags, list);
        HListBuildVisible(list);
        return count;
    }
    if (listKind == kListOfFields) {
        BuildFieldList(table, flags, list);
        // Counts all visible rows, so rows the list held before are included; the table list
        // counts only the tables it added.
        return CountVisible(list);
    }
    if (listKind == kListOfChooserFields) {
        std::vector<int16_t> excluded;
        // Each excluded type is passed to the delegate as its number plus one.
        if ((flags & kListNoSubtables) != 0)
            excluded.push_back(kFieldSubtable + 1);
        if ((flags & kListNoBlobs) != 0)
            excluded.push_back(kFieldBlob + 1);
        if ((flags & kListNoTexts) != 0)
            excluded.push_back(kFieldText + 1);
        if ((flags & kListNoPictures) != 0)
            excluded.push_back(kFieldPicture + 1);
        int16_t count = sDelegate->BuildChooserList(table, excluded.data(), int16_t(excluded.size()),
            (flags & kListSortByText) != 0, (flags & kListShowTitles) != 0, list);
        // A negative count is a failure: the answer is 0 and the visible rows are not rebuilt.
        if (count < 0)
            return 0;
        HListBuildVisible(list);
        return count;
    }
    return int16_t(listKind - 3);
}

// --- item operations ---

int16_t CountSelectedItems(const HListRecord* list)
{
    // Once MoveItem has changed the order, ranks no longer count; HListInit clears the mark.
    if (list->orderChanged)
        return 0;
    int16_t count = 0;
    for (const HListItem* item : list->visible)
        if (item != nullptr && item->rank != 0)
            ++count;
    return count;
}

void ClearSelectionRanks(HListRecord* list)
{
    if (list->orderChanged)
        return;
    for (HListItem* item : list->visible)
        if (item != nullptr)
            item->rank = 0;
}

// Keeps the ranks of the visible items running from 1 without gaps. An unranked current item gets
// the next rank; a ranked one loses its rank and the higher ones close up. With ranks 1, 2 and 3,
// toggling the item ranked 2 turns 3 into 2 and answers 2.
int16_t ToggleCurrentRank(HListRecord* list)
{
    int16_t ranked = CountSelectedItems(list);
    HListItem* current = VisibleAt(list, list->current);
    if (list->orderChanged || current == nullptr)
        return ranked;
    if (current->rank != 0) {
        int16_t rank = current->rank;
        current->rank = 0;
        for (HListItem* item : list->visible)
            if (item != nullptr && item->rank > rank)
                --item->rank;
        return int16_t(ranked - 1);
    }
    current->rank = int16_t(ranked + 1);
    return int16_t(ranked + 1);
}

// Finds the item at any depth and gives the one before it in the same chain. *previous is null for
// the first item of a chain, so the return value, not the pointer, tells whether the item was
// found.
bool FindPreviousItem(HListItem* chain, const HListItem* item, HListItem** previous)
{
    HListItem* before = nullptr;
    for (HListItem* i = chain; i != nullptr; i = i->next) {
        if (i == item) {
            *previous = before;
            return true;
        }
        if (FindPreviousItem(i->subList, item, previous))
            return true;
        before = i;
    }
    return false;
}

bool UnlinkItem(HListItem** chainHead, HListItem* item)
{
    // Walks the links rather than the items, so the head of a chain is unlinked the same way as
    // any other item.
    for (HListItem** link = chainHead; *link != nullptr; link = &(*link)->next) {
        if (*link == item) {
            *link = item->next;
            // The item now stands alone with its sublist; DeleteItem relies on this, as disposing
            // follows next and would otherwise free the siblings too.
            item->next = nullptr;
            return true;
        }
        if (UnlinkItem(&(*link)->subList, item))
            return true;
    }
    return false;
}

// Takes the item and its sublist out of the tree without freeing them and keeps last right. The
// visible table still holds their rows, so the caller must rebuild it or null them out.
HListItem* DetachItem(HListRecord* list, HListItem* item)
{
    // Done before the unlinking, because the search for the previous item needs the item still in
    // its chain.
    if (item == list->last) {
        HListItem* previous = nullptr;
        FindPreviousItem(list->first, item, &previous);
        list->last = previous;
    }
    UnlinkItem(&list->first, item);
    if (list->last == nullptr && list->first != nullptr) {
        list->last = list->first;
        while (list->last->next != nullptr)
            list->last = list->last->next;
    }
    return list->last;
}

void DeleteItem(HListRecord* list, int16_t index, bool rebuild)
{
    HListItem* item = VisibleAt(list, index);
    if (item == nullptr)
        return;
    // The order matters: detaching cuts the item from its siblings, the rows are nulled while its
    // sublist can still be walked, and only then is the memory freed.
    DetachItem(list, item);
    // Without a rebuild the table keeps its indexes, the deleted entries
    // null, so no entry points at a freed item.
    NullOutVisible(list, item);
    HListDisposeItems(&item);
    if (!rebuild)
        return;
    HListBuildVisible(list);
    // A current row that still exists keeps its number, though another item may now stand there.
    if (list->current > CountVisible(list))
        list->current = 0;
}

// Moves the item of row from, with its sublist, in front of the item of row to, to the end of the
// top level, or out of the list. Null means the move was refused and nothing changed. With
// kMoveDetachOnly the item returned belongs to the caller, and *removed tells this case from the
// others.
HListItem* MoveItem(HListRecord* list, int16_t from, int16_t to, bool* removed)
{
    if (removed != nullptr)
        *removed = false;
    HListItem* item = VisibleAt(list, from);
    if (item == nullptr || to == from)
        return nullptr;
    // A row past the end means the end: with 5 rows, 9 is taken as kMoveToEnd.
    if (to > CountVisible(list))
        to = kMoveToEnd;
    HListItem* target = to >= 1 ? VisibleAt(list, to) : nullptr;
    if ((to >= 1 && target == nullptr) || (to < 1 && to != kMoveToEnd && to != kMoveDetachOnly))
        return nullptr;
    // An item cannot go in front of one of its own descendants.
    if (target != nullptr && Contains(item->subList, target))
        return nullptr;

    // Set once the move is accepted, even if the item already stands in front of the target. From
    // here CountSelectedItems answers 0.
    list->orderChanged = true;
    if (to == kMoveDetachOnly) {
        DetachItem(list, item);
        HListBuildVisible(list);
        if (list->current > CountVisible(list))
            list->current = 0;
        if (removed != nullptr)
            *removed = true;
        return item;
    }
    if (to == kMoveToEnd) {
        // The item joins the top level whatever its level was. Detaching first keeps last right
        // when the item was itself the last one, so it is never linked to itself.
        DetachItem(list, item);
        if (list->first == nullptr)
            list->first = item;
        else
            list->last->next = item;
        list->last = item;
    } else if (item->next != target) {
        DetachItem(list, item);
        HListItem* parent = nullptr;
        // Looked up after the detach, so the place found is that of the chain as it now stands.
        // Without a previous item the target heads its chain, and the head to change is the
        // parent's subList, or list->first at the top level.
        HListItem* previous = FindItemAndParent(list, target, &parent);
        item->next = target;
        if (previous != nullptr)
            previous->next = item;
        else if (parent != nullptr)
            parent->subList = item;
        else
            list->first = item;
        if (list->last == nullptr)
            list->last = item;
    }
    // The rows must be rebuilt before the selection, since HListSelectItem searches the visible
    // table.
    HListBuildVisible(list);
    list->current = 0;
    HListSelectItem(list, item);
    return item;
}

// Null with a null parent can mean the first item of the top level or an item not in the list, so
// callers must know that the item is there.
HListItem* FindItemAndParent(const HListRecord* list, const HListItem* item, HListItem** parent)
{
    *parent = nullptr;
    HListItem* previous = nullptr;
    if (!FindPreviousItem(list->first, item, &previous))
        return nullptr;
    FindOwner(list->first, nullptr, item, parent);
    return previous;
}

int16_t RowAtPosition(const HListRecord* list, int16_t position, Rect* rect)
{
    // Keeps the division below from dividing by zero.
    if (list->rowHeight <= 0)
        return -1;
    // firstVisibleRow is the number of rows scrolled off above. With top 20, height 16 and 2 rows
    // scrolled off, position 55 gives 2 + 35 / 16 + 1 = row 5, whose rect runs from 52 to 68.
    int32_t index = list->firstVisibleRow + (int32_t(position) - list->bounds.top) / list->rowHeight + 1;
    int32_t count = CountVisible(list);
    if (index < 1 || index > count)
        index = -1;
    if (rect != nullptr) {
        *rect = list->bounds;
        if (index == -1) {
            // With no row at the position, the rect is the part of the bounds below the last row.
            // With the numbers above and 4 rows in all, it starts at 20 + (4 - 2) * 16 = 52.
            rect->top = int16_t(list->bounds.top + (count - list->firstVisibleRow) * list->rowHeight);
        } else {
            rect->top = int16_t(list->bounds.top + (index - list->firstVisibleRow - 1) * list->rowHeight);
            rect->bottom = int16_t(rect->top + list->rowHeight);
            const HListItem* item = VisibleAt(list, int16_t(index));
            // Each level moves the left edge by 10: a base indent of 4 and level 2 add 24.
            if (list->indentByLevel && item != nullptr)
                rect->left = int16_t(rect->left + list->baseIndent + kLevelIndent * HListItemLevel(list, item));
        }
    }
    return int16_t(index);
}

void ReinitListKeepingItems(HListRecord* list)
{
    // Saved before HListInit, which would drop the only pointers to the items. Bounds, scroll
    // position, indents, current row and the changed-order mark go back to their defaults, so
    // ranks left in the items count again.
    HListItem* first = list->first;
    HListItem* last = list->last;
    int16_t rowHeight = list->rowHeight;
    uint8_t selectionFlags = list->selectionFlags;
    uint8_t styles[2] = {list->styleBytes[0], list->styleBytes[1]};
    HListInit(list);
    list->first = first;
    list->last = last;
    list->rowHeight = rowHeight;
    list->selectionFlags = selectionFlags;
    list->styleBytes[0] = styles[0];
    list->styleBytes[1] = styles[1];
    HListBuildVisible(list);
}
