// The design environment's shared lists of object names.
#include "language/runtime/ObjectsLists.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodNameTables.h"

#include "structure/OpenStructure.h"
#include "structure/SharedServices.h"

#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/files/CPseudoResFile.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

using hier::HListItem;
using hier::HListRecord;

namespace {

// The string lists the names come from.
constexpr int16_t kThemeNamesList = 4;
// String 1 of this list is the stem for a menu bar without a name; LoadMenuBars adds the bar's
// number to it.
constexpr int16_t kMenuBarNamesList = 71;
// The subtable item's text holds this many characters in all.
constexpr size_t kFormListText = 31;
// The subtable field's type.
constexpr uint8_t kSubtableFieldType = 7;

// Text past 255 characters is cut, because the length has to fit in one byte. The bytes of out
// after the text are left unset.
void ToPascal(const std::string& text, unsigned char out[256])
{
    const size_t length = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text.data(), length);
}

std::string FromPascal(const unsigned char* text)
{
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Copied byte by byte because the words in resource data may stand at odd addresses. The byte
// order is taken as it is.
int16_t Word(const uint8_t* at)
{
    int16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string IndString(int16_t list, int16_t index)
{
    // Zeroed first, so the result is an empty string if the call writes nothing.
    unsigned char text[256] = {};
    TbGetIndString(text, list, index);
    return FromPascal(text);
}

// The bytes of a handle (none for a null or empty one).
std::vector<uint8_t> HandleBytes(Handle data)
{
    // The callers get a copy, so they can add items and load other resources without caring
    // whether the handle moves.
    if (data == nullptr || *data == nullptr)
        return {};
    const int32_t size = TbGetHandleSize(data);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*data);
    return std::vector<uint8_t>(bytes, bytes + std::max(size, int32_t(0)));
}

// Null before CreateObjectsLists and after DisposeObjectsLists, so users of ObjectsLists() have to
// check for it.
std::unique_ptr<VObjectsLists> sObjectsLists;
// Listed with the program's delegate slots: unset while the lists build
// with the default delegate.
const bool kDelegateSlotListed = (RegisterDelegateSlot("ObjectsListsDelegate",
    [](const void*) { return sObjectsLists != nullptr && sObjectsLists->HasDelegate(); }, nullptr), true);

} // namespace

// --- readers ---

std::vector<PictureLibraryEntry> ReadPictureLibrary(const uint8_t* bytes, int32_t size)
{
    std::vector<PictureLibraryEntry> entries;
    // Whole entries are read; a remainder shorter than one entry is ignored.
    for (int32_t at = 0; at + kPictureLibraryEntrySize <= size; at += kPictureLibraryEntrySize) {
        PictureLibraryEntry entry;
        // The id begins at byte 32, so the name has room for 31 characters after its length byte,
        // whatever that byte says.
        const uint8_t length = std::min<uint8_t>(bytes[at], 31);
        entry.name.assign(reinterpret_cast<const char*>(bytes + at + 1), length);
        entry.id = Word(bytes + at + 32);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<int16_t> ReadNumberList(const uint8_t* bytes, int32_t size)
{
    std::vector<int16_t> numbers;
    if (size < 2)
        return numbers;
    const int32_t count = Word(bytes);
    // Both the count and the size limit the reading. A count of 5 in 7 bytes gives two numbers,
    // since a third would end at byte 8. A negative count gives none.
    for (int32_t i = 0; i < count && 2 + (i + 1) * 2 <= size; ++i)
        numbers.push_back(Word(bytes + 2 + i * 2));
    return numbers;
}

std::vector<std::vector<int16_t>> ReadNumberRecords(const uint8_t* bytes, int32_t size)
{
    std::vector<std::vector<int16_t>> records;
    int32_t at = 0;
    while (at + 2 <= size) {
        const int32_t count = Word(bytes + at);
        // A record that says it holds less than nothing, or more than the
        // bytes left, ends the reading.
        if (count < 0 || count > (size - at - 2) / 2)
            break;
        // The words 2, 10, 11, 0, 1, 12 give the records {10, 11}, {} and {12}. The empty record
        // is kept because LoadGroupedNames matches records to themes by position.
        records.push_back(ReadNumberList(bytes + at, 2 + count * 2));
        at += 2 + count * 2;
    }
    return records;
}

std::vector<std::string> ReadStringList(const uint8_t* bytes, int32_t size)
{
    std::vector<std::string> strings;
    if (size < 2)
        return strings;
    const int32_t count = Word(bytes);
    int32_t at = 2;
    for (int32_t i = 0; i < count && at < size; ++i) {
        const int32_t length = bytes[at];
        // A string that runs past the end stops the reading; those before it are kept.
        if (at + 1 + length > size)
            break;
        strings.emplace_back(reinterpret_cast<const char*>(bytes + at + 1), size_t(length));
        at += 1 + length;
    }
    return strings;
}

// Takes "name:value:type" apart: "Pi:3.14:r" gives the text "Pi" and icon 151. Without a second
// colon, or with nothing after it, the icon stays 159, and an entry without a colon is used whole
// as the text.
void SplitKeyword(const std::string& entry, std::string* text, int32_t* icon)
{
    const size_t first = entry.find(':');
    *text = entry.substr(0, first);
    *icon = 159;
    if (first == std::string::npos)
        return;
    const size_t second = entry.find(':', first + 1);
    if (second == std::string::npos || second + 1 >= entry.size())
        return;
    // The letter is compared as it stands, so an upper-case 'R' keeps the default icon.
    switch (entry[second + 1]) {
    case 'r': *icon = 151; break;
    case 's': *icon = 150; break;
    case 't': *icon = 152; break;
    default: break;
    }
}

// --- life ---

VObjectsLists::VObjectsLists()
{
    // The kinds that select each entry's loader.
    const int32_t kinds[kObjectListEntryCount] = {1, 2, 3, 7, 9, 4, 5, 6, 8, 0, 0, 0, 0};
    for (int16_t i = 0; i < kObjectListEntryCount; ++i)
        fEntries[i].kind = kinds[i];
}

// Clears up entries that still have users too, which also takes this object off the resource
// listeners it joined. The panes' lists must still exist at this point, because DetachViews writes
// to them.
VObjectsLists::~VObjectsLists()
{
    for (int16_t entry = 1; entry <= kObjectListEntryCount; ++entry) {
        Entry& e = At(entry);
        DetachViews(e);
        e.views.clear();
        if (e.users > 0)
            Dispose(entry);
    }
}

void VObjectsLists::SetDelegate(ObjectsListsDelegate* delegate)
{
    // The pointer is kept as given and not owned, so a delegate must stay alive for as long as it
    // is set here.
    fDelegate = delegate;
}

// --- acquire and release ---

HListRecord* VObjectsLists::Acquire(int16_t entry)
{
    if (!IsEntry(entry))
        return nullptr;
    Entry& e = At(entry);
    // The first user causes the load and later ones share the same record. The count goes up after
    // Load, so while the entry is being filled for the first time a call to RefreshObjectList or
    // ShowInView for it returns at once.
    if (e.users == 0)
        Load(entry);
    ++e.users;
    return &e.list;
}

// Gives the users left. A release of an entry that has none changes nothing, so the count cannot
// go below 0.
int32_t VObjectsLists::Release(int16_t entry)
{
    if (!IsEntry(entry))
        return 0;
    Entry& e = At(entry);
    if (e.users == 0)
        return 0;
    // DetachViews has to come before Dispose, because it walks the shared items to learn which
    // view states to drop.
    if (--e.users == 0) {
        // A pane that let go without taking its carrier back must not keep
        // pointing into the disposed items.
        DetachViews(e);
        e.views.clear();
        Dispose(entry);
    }
    return e.users;
}

int32_t VObjectsLists::Users(int16_t entry) const
{
    return IsEntry(entry) ? At(entry).users : 0;
}

HListRecord* VObjectsLists::AcquireTableFieldList(int16_t table) const
{
    // Despite its name this takes no user: the record is borrowed and lives as long as the caller
    // or someone else holds the table entry and it is not refreshed. A hidden table, or one past
    // the slots, gives null.
    if (table < 1 || table > kObjectListSlots || At(kObjectListTableFields).users == 0)
        return nullptr;
    return fTableFieldLists[table - 1];
}

int32_t VObjectsLists::AcquireExplorerSlot(int32_t index) const
{
    return index >= 0 && index < kObjectListSlots ? fExplorerSlots[index] : 0;
}

HListRecord* VObjectsLists::FindNamedGroup(const std::string& name) const
{
    // Names and slots share their index. Groups past the last slot have a name but no list to
    // give, so the search stops at the slots.
    for (size_t i = 0; i < fGroupNames.size() && i < size_t(kObjectListSlots); ++i)
        if (fGroupNames[i] == name)
            return fGroupLists[i];
    return nullptr;
}

HListRecord* VObjectsLists::NamedGroupAt(int32_t index) const
{
    return index >= 0 && index < kObjectListSlots ? fGroupLists[index] : nullptr;
}

// --- building ---

void VObjectsLists::Begin(Entry& e)
{
    // References are counted afresh for each load, so a number from before a refresh can come back
    // on a different item.
    e.itemCounter = 0;
    hier::HListInit(&e.list, 0, 31);
    e.list.dialogList = 0;
    e.list.maxTextLength = 255;
}

// Appends an item to the entry's top level and gives it the next reference, icon and enterable
// mark. The kind and data are what the later searches go by, so a loader must choose pairs that
// the change methods can find again.
HListItem* VObjectsLists::Add(Entry& e, const std::string& text, int16_t kind, int32_t data, int32_t icon,
    uint8_t enterable, int32_t* counter)
{
    unsigned char pascal[256];
    ToPascal(text, pascal);
    HListItem* item = hier::HListAppendItem(&e.list, pascal, kind, 0, data, 0, 0, 0, &e.list.firstItem,
        &e.list.lastItem);
    if (item == nullptr)
        return nullptr;   // memory short: the item is skipped
    // The counter moves after the item is made, so the first reference is 1 and a failed item uses
    // up no number.
    item->reference = ++*counter;
    item->icon = icon;
    item->enterable = enterable;
    return item;
}

// The owner entry keeps the record until its Dispose, even when it could not be attached. Held
// through unique_ptr, its address stays the same while the vector grows, so items and slots may
// point to it.
HListRecord* VObjectsLists::NewSubList(Entry& owner)
{
    owner.subLists.push_back(std::make_unique<HListRecord>());
    HListRecord* list = owner.subLists.back().get();
    hier::HListInit(list, 0, 31);
    list->dialogList = 0;
    return list;
}

// Does for a given record what Add does for the top level. The counter is passed separately
// because the two form entries share one.
HListItem* VObjectsLists::AddChild(HListRecord* list, const std::string& text, int16_t kind, int32_t data,
    int32_t icon, uint8_t enterable, int32_t* counter)
{
    unsigned char pascal[256];
    ToPascal(text, pascal);
    HListItem* item = hier::HListAppendItem(list, pascal, kind, 0, data, 0, 0, 0, &list->firstItem, &list->lastItem);
    if (item == nullptr)
        return nullptr;
    item->reference = ++*counter;
    item->icon = icon;
    item->enterable = enterable;
    return item;
}

// Begin starts the record over without freeing anything, so an earlier load must have gone through
// Dispose first.
void VObjectsLists::Load(int16_t entry)
{
    Entry& e = At(entry);
    Begin(e);
    switch (entry) {
    case kObjectListTableFields: LoadTables(); break;
    case kObjectListTableForms:
    case kObjectListTableForms2: LoadTableForms(entry); break;
    case kObjectListMethods: LoadMethods(); break;
    case kObjectListExplorer: LoadExplorer(); break;
    case kObjectListChoiceLists: LoadChoiceLists(); break;
    case kObjectListMenuBars: LoadMenuBars(); break;
    case kObjectListPictures: LoadPictures(); break;
    case kObjectListMacros: LoadMacros(); break;
    case kObjectListKeywords: LoadKeywords(); break;
    case kObjectListGroupedNames: LoadGroupedNames(); break;
    case kObjectListFlatNames: LoadFlatNames(); break;
    case kObjectListNamedGroups: LoadNamedGroups(); break;
    default: break;
    }
    // The loaders append in the order of their sources; the top level gets its shown order here,
    // once it is complete.
    hier::HListSort(&e.list, /*ascending=*/true);
}

// Frees the items and what points to them, but leaves the user count and the views alone. Callers
// detach the views first, since their carriers would otherwise point to freed items.
void VObjectsLists::Dispose(int16_t entry)
{
    Entry& e = At(entry);
    hier::HListDispose(&e.list);
    // Sub-lists no item showed any more are still live.
    for (std::unique_ptr<HListRecord>& sub : e.subLists)
        hier::HListDispose(sub.get());
    // The records themselves go last, after HListDispose has been called on them.
    e.subLists.clear();
    switch (entry) {
    // These slots point to the records just freed, so they are cleared along with them.
    case kObjectListTableFields: std::fill(std::begin(fTableFieldLists), std::end(fTableFieldLists), nullptr); break;
    case kObjectListExplorer: std::fill(std::begin(fExplorerSlots), std::end(fExplorerSlots), 0); break;
    case kObjectListNamedGroups:
        std::fill(std::begin(fGroupLists), std::end(fGroupLists), nullptr);
        fGroupNames.clear();
        break;
    case kObjectListMenuBars:
        // The flag alone decides whether the listeners are removed. RefreshObjectList clears it
        // around its call here so that a refresh keeps them.
        if (fMenuListening) {
            RemoveResListener(int32_t(kObjectKindMenuNames), this);
            RemoveResListener(int32_t(kObjectKindMenuBar), this);
            fMenuListening = false;
        }
        break;
    case kObjectListPictures:
        if (fPictureListening) {
            RemoveResListener(int32_t(kObjectKindPictures), this);
            fPictureListening = false;
        }
        break;
    default: break;
    }
}

// Fills the record with the fields of one table and calls itself for subtables. The fields of a
// subtable carry the number of the outer table, and their field number counts within the subtable.
void VObjectsLists::BuildTableFieldList(int16_t table, const VTableDef* definition, HListRecord* list)
{
    Entry& owner = At(kObjectListTableFields);
    list->maxTextLength = 31;
    const uint8_t editable = Delegate().IsObjectEditable(kObjectKindTable, table) ? 1 : 0;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        unsigned char name[32] = {};
        definition->FieldName(field, name);
        const uint8_t type = definition->FieldType(field);
        const VTableDef* subtable = type == kSubtableFieldType ? definition->Subtable(field) : nullptr;
        // Field 3 of table 5 becomes kind 3, data 5. A subtable field gets 0 and 0, so it is not
        // mistaken for the table's own item, which is searched as kind 0 with the table number as
        // data.
        HListItem* item = AddChild(list, FromPascal(name), subtable != nullptr ? int16_t(0) : field,
            subtable != nullptr ? 0 : table, kObjectIconFieldBase + type, editable, &owner.itemCounter);
        if (item == nullptr || subtable == nullptr)
            continue;
        item->style = 1;
        HListRecord* sub = NewSubList(owner);
        BuildTableFieldList(table, subtable, sub);
        // On failure the contents are freed here; the record stays with the owner until its
        // Dispose.
        if (!hier::HListAttachSubList(list, item, sub))
            hier::HListDispose(sub);
    }
}

void VObjectsLists::LoadTables()
{
    Entry& e = At(kObjectListTableFields);
    const VStructure* structure = OpenStructure();
    // Without an open structure the count is 0 and the list comes out empty, which is not an
    // error.
    const int16_t count = structure != nullptr ? structure->CountTables() : int16_t(0);
    for (int16_t table = 1; table <= count; ++table) {
        if (!Delegate().IsObjectShown(kObjectKindTable, table))
            continue;
        unsigned char name[32] = {};
        structure->TableName(table, name);
        // Kind 0 with the table number as data is the pair ObjectListTableChanged looks for.
        HListItem* item = Add(e, FromPascal(name), 0, table, kObjectIconTable,
            Delegate().IsObjectEditable(kObjectKindTable, table) ? 1 : 0, &e.itemCounter);
        if (item == nullptr)
            continue;
        HListRecord* fields = NewSubList(e);
        BuildTableFieldList(table, structure->TableDef(table), fields);
        if (!hier::HListAttachSubList(&e.list, item, fields)) {
            hier::HListDispose(fields);
            continue;
        }
        // The slot is set once the list is attached. Tables past the last slot are still listed
        // but cannot be had through AcquireTableFieldList.
        if (table <= kObjectListSlots)
            fTableFieldLists[table - 1] = fields;
    }
}

// Lists the table's forms, then its subtable fields, each with a form list of its own made by the
// same method. The entry says who owns the new records, so that disposing one form entry leaves
// the other's records alone.
void VObjectsLists::BuildTableFormList(const VTableDef* definition, int16_t table, HListRecord* list, int16_t entry)
{
    // Both form entries count their references on entry 2's counter.
    Entry& counter = At(kObjectListTableForms);
    Entry& owner = At(entry);
    if (const VFormList* forms = definition->Forms()) {
        for (int16_t position = 1; position <= forms->CountForms(); ++position) {
            // The form's id becomes the kind and the table number the data; ObjectListFormsChanged
            // finds a form by this pair. The position counts from 1 and is used just to read the
            // name.
            const int16_t id = forms->FormId(position);
            if (!Delegate().IsObjectShown(kObjectKindForm, id))
                continue;
            unsigned char name[32] = {};
            forms->FormName(position, name);
            const bool editable = Delegate().IsObjectEditable(kObjectKindForm, id);
            // An item that cannot be made is left out of the list.
            (void)AddChild(list, FromPascal(name), id, table, editable ? kObjectIconForm : kObjectIconFormLocked,
                Delegate().IsObjectStateZero(kObjectKindForm, id) ? 1 : 0, &counter.itemCounter);
        }
    }
    // Subtable items get kinds -1, -2 and so on, counted per list, which keeps them apart from the
    // 0 of a table item and from positive form ids.
    int16_t subtableKind = 0;
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        const VTableDef* subtable = definition->FieldType(field) == kSubtableFieldType ? definition->Subtable(field)
                                                                                      : nullptr;
        if (subtable == nullptr)
            continue;
        unsigned char name[32] = {};
        definition->FieldName(field, name);
        // The leading tab counts towards the 31 characters, so a field name of 31 letters loses
        // its last one.
        std::string text = "\t" + FromPascal(name);
        if (text.size() > kFormListText)
            text.resize(kFormListText);
        HListItem* item = AddChild(list, text, --subtableKind, table, kObjectIconSubtableForms, 0,
            &counter.itemCounter);
        if (item == nullptr)
            continue;
        item->style = 1;
        HListRecord* sub = NewSubList(owner);
        BuildTableFormList(subtable, table, sub, entry);
        // A record that could not be attached is emptied at once, as no item leads to it.
        if (!hier::HListAttachSubList(list, item, sub))
            hier::HListDispose(sub);
    }
}

// Serves both form entries. They differ in the table icon, which in the second one shows whether
// the table is editable, and in which entry owns the records.
void VObjectsLists::LoadTableForms(int16_t entry)
{
    Entry& e = At(entry);
    const VStructure* structure = OpenStructure();
    const int16_t count = structure != nullptr ? structure->CountTables() : int16_t(0);
    for (int16_t table = 1; table <= count; ++table) {
        if (!Delegate().IsObjectShown(kObjectKindTable, table))
            continue;
        unsigned char name[32] = {};
        structure->TableName(table, name);
        int32_t icon = kObjectIconTable;
        if (entry == kObjectListTableForms2)
            icon = Delegate().IsObjectEditable(kObjectKindTable, table) ? kObjectIconTableEditable2
                                                                        : kObjectIconTableLocked2;
        HListItem* item = Add(e, FromPascal(name), 0, table, icon, 0, &e.itemCounter);
        if (item == nullptr)
            continue;
        HListRecord* forms = NewSubList(e);
        BuildTableFormList(structure->TableDef(table), table, forms, entry);
        if (!hier::HListAttachSubList(&e.list, item, forms))
            hier::HListDispose(forms);
    }
}

// Picks the icon from the method's flag bits, testing 2 before 8. With bit 2 it is 614, or 616
// with bit 4 as well, less 3 when editable, so 2 and 4 on an editable method give 613. With bits 8
// and 1 it is 618 or 619, with 8 alone 602 or 625, and otherwise 612 or 615, the editable one
// first.
int32_t VObjectsLists::MethodIcon(uint8_t flags, int16_t id)
{
    const bool editable = Delegate().IsObjectEditable(kObjectKindMethod, id);
    if ((flags & 2) != 0)
        return ((flags & 4) != 0 ? 616 : 614) - (editable ? 3 : 0);
    if ((flags & 8) != 0) {
        if ((flags & 1) != 0)
            return 618 + (editable ? 0 : 1);
        return editable ? 602 : 625;
    }
    return 615 - (editable ? 3 : 0);
}

void VObjectsLists::LoadMethods()
{
    Entry& e = At(kObjectListMethods);
    // A structure without a method table gives an empty list.
    if (MethodTable == nullptr || *MethodTable == nullptr)
        return;
    const int32_t size = TbGetHandleSize(MethodTable);
    // The count is checked against the handle's real size, so a count that is too high cannot lead
    // past the last whole entry.
    for (int32_t i = 0; i < MethodTableCount && (i + 1) * kMethodEntrySize <= size; ++i) {
        // The address is worked out anew for each method, because adding items allocates and may
        // move the unlocked table.
        const auto* at = reinterpret_cast<const uint8_t*>(*MethodTable) + i * kMethodEntrySize;
        const int16_t id = Word(at + kMethodEntryIdOffset);
        if (!Delegate().IsObjectShown(kObjectKindMethod, id))
            continue;
        // The name field has 32 bytes including its length byte, so a longer length is cut to 31
        // to stay out of the id.
        const std::string name(reinterpret_cast<const char*>(at + 1), std::min<uint8_t>(at[0], 31));
        // An item that cannot be made is left out of the list.
        (void)Add(e, name, id, 0, MethodIcon(at[34], id),
            Delegate().IsObjectStateZero(kObjectKindMethod, id) ? 1 : 0, &e.itemCounter);
    }
}

void VObjectsLists::LoadExplorer()
{
    Entry& e = At(kObjectListExplorer);
    // The delegate fills the list, the slots and the reference counter itself; the sort in Load
    // still follows.
    Delegate().BuildExplorerList(&e.list, fExplorerSlots, &e.itemCounter);
}

void VObjectsLists::LoadChoiceLists()
{
    Entry& e = At(kObjectListChoiceLists);
    for (const ChoiceDirectoryEntry& list : ChoiceListDirectory()) {
        if (!Delegate().IsObjectShown(kObjectKindChoiceList, list.id))
            continue;
        // An item that cannot be made is left out of the list.
        (void)Add(e, std::string(list.name.begin(), list.name.end()), list.id, 0, kObjectIconChoiceList, 1,
            &e.itemCounter);
    }
}

void VObjectsLists::LoadMenuBars()
{
    Entry& e = At(kObjectListMenuBars);
    // The flag outlasts a refresh, so reloading the list does not register this object a second
    // time.
    if (!fMenuListening) {
        // Without the listener the entry is rebuilt at its next acquire.
        (void)AddResListener(int32_t(kObjectKindMenuNames), this);
        // Without the listener the entry is rebuilt at its next acquire.
        (void)AddResListener(int32_t(kObjectKindMenuBar), this);
        fMenuListening = true;
    }
    for (const MenuBarName& bar : Delegate().MenuBars()) {
        if (!Delegate().IsObjectShown(kObjectKindMenuBar, bar.number))
            continue;
        // A bar without a name is shown as the stem followed by its number, so bar 3 ends in "3".
        const std::string name = bar.name.empty() ? IndString(kMenuBarNamesList, 1) + std::to_string(bar.number)
                                                  : bar.name;
        // The bar's number serves as both kind and data.
        HListItem* item = Add(e, name, bar.number, bar.number, kObjectIconMenuBar,
            Delegate().IsObjectStateZero(kObjectKindMenuBar, bar.number) ? 1 : 0, &e.itemCounter);
        if (item != nullptr)
            item->flagA = 1;
    }
}

void VObjectsLists::LoadPictures()
{
    Entry& e = At(kObjectListPictures);
    if (!fPictureListening) {
        // Without the listener the entry is rebuilt at its next acquire.
        (void)AddResListener(int32_t(kObjectKindPictures), this);
        fPictureListening = true;
    }
    Handle data = PseudoGetResource(kObjectKindPictures, kPictureLibraryId, false);
    const std::vector<uint8_t> bytes = HandleBytes(data);
    const uint8_t enterable = data != nullptr ? 1 : 0;
    int16_t index = 0;
    for (const PictureLibraryEntry& picture : ReadPictureLibrary(bytes.data(), int32_t(bytes.size()))) {
        // The kind is the picture's place in the library counted from 0, and the data is its id.
        // The index moves on even when an item cannot be made, so later kinds still match their
        // places.
        HListItem* item = Add(e, picture.name, index++, picture.id, kObjectIconPicture, enterable, &e.itemCounter);
        if (item != nullptr)
            item->flagA = 1;
    }
}

void VObjectsLists::LoadMacros()
{
    Entry& e = At(kObjectListMacros);
    // As with the explorer, the delegate adds the items and moves the counter on.
    Delegate().BuildMacroList(&e.list, &e.itemCounter);
}

void VObjectsLists::LoadKeywords()
{
    Entry& e = At(kObjectListKeywords);
    std::vector<int16_t> seen;
    const int16_t count = TbCountResources(kObjectKindKeywords);
    for (int16_t index = 1; index <= count; ++index) {
        Handle data = TbGetIndexedResource(kObjectKindKeywords, index);
        if (data == nullptr)
            continue;
        int16_t id = 0;
        uint32_t type = 0;
        unsigned char name[256] = {};
        TbGetResInfo(data, &id, &type, name);
        // Several files of the resource chain may hold a list with the same id. The first one met
        // is listed and later ones are passed over, as are ids at or above the limit.
        if (id >= kKeywordListIdLimit || std::find(seen.begin(), seen.end(), id) != seen.end())
            continue;
        seen.push_back(id);
        HListItem* item = Add(e, FromPascal(name), 0, id, kObjectIconKeywordList, 0, &e.itemCounter);
        if (item == nullptr)
            continue;
        item->style = 1;
        HListRecord* words = NewSubList(e);
        words->maxTextLength = 255;
        // Copied before the words are added, since each added word allocates.
        const std::vector<uint8_t> bytes = HandleBytes(data);
        for (const std::string& entry : ReadStringList(bytes.data(), int32_t(bytes.size()))) {
            std::string text;
            int32_t icon = 0;
            SplitKeyword(entry, &text, &icon);
            // An item that cannot be made is left out of the list.
            (void)AddChild(words, text, 0, id, icon, 0, &e.itemCounter);
        }
        // The words go under the list's item after they are complete, so the item takes over a
        // filled record.
        if (!hier::HListAttachSubList(&e.list, item, words))
            hier::HListDispose(words);
    }
}

void VObjectsLists::LoadGroupedNames()
{
    Entry& e = At(kObjectListGroupedNames);
    // Two resources next to the names list describe the themes: this one holds the theme numbers,
    // the other a record of command numbers for each. Record i belongs to theme i.
    const std::vector<uint8_t> themeBytes = HandleBytes(TbGetResource(kObjectKindCommandNumbers,
        int16_t(LanguageNamesListID - 3)));
    const std::vector<uint8_t> recordBytes = HandleBytes(TbGetResource(kObjectKindCommandNumbers,
        int16_t(LanguageNamesListID - 4)));
    const std::vector<int16_t> themes = ReadNumberList(themeBytes.data(), int32_t(themeBytes.size()));
    const std::vector<std::vector<int16_t>> records = ReadNumberRecords(recordBytes.data(),
        int32_t(recordBytes.size()));
    for (size_t i = 0; i < themes.size(); ++i) {
        // A theme's kind is its number negated, so theme 7 gets -7, while the commands below it
        // keep their own numbers as kinds.
        HListItem* item = Add(e, IndString(kThemeNamesList, themes[i]), int16_t(-themes[i]), 0, kObjectIconTheme,
            0, &e.itemCounter);
        if (item == nullptr)
            continue;
        item->style = 1;
        // A theme with no matching record stays in the list as an item without commands.
        if (i >= records.size())
            continue;
        HListRecord* commands = NewSubList(e);
        commands->maxTextLength = 255;
        // The same number picks the command's name from the string list and becomes the item's
        // kind.
        for (const int16_t command : records[i])
            // An item that cannot be made is left out of the list.
            (void)AddChild(commands, IndString(LanguageNamesListID, command), command, 0, kObjectIconCommand, 0,
                &e.itemCounter);
        if (!hier::HListAttachSubList(&e.list, item, commands))
            hier::HListDispose(commands);
    }
}

void VObjectsLists::LoadFlatNames()
{
    Entry& e = At(kObjectListFlatNames);
    const std::vector<uint8_t> bytes = HandleBytes(TbGetResource(kObjectKindCommandNumbers, LanguageNamesListID));
    // The number resource says which strings of the names list are shown: number n shows string n
    // and is kept as the kind.
    for (const int16_t command : ReadNumberList(bytes.data(), int32_t(bytes.size())))
        // An item that cannot be made is left out of the list.
        (void)Add(e, IndString(LanguageNamesListID, command), command, 0, kObjectIconCommand, 0, &e.itemCounter);
}

void VObjectsLists::LoadNamedGroups()
{
    Entry& e = At(kObjectListNamedGroups);
    const std::vector<LoadedPlugin> plugins = Delegate().LoadedPlugins();
    // A group: the first plug-in, and each further one that has a theme
    // list of its own. Its top items, one per plug-in of its name, all
    // stand in the entry's own list, which every group's slot names.
    for (size_t p = 0; p < plugins.size(); ++p) {
        // A plug-in left out here can still appear, because the inner loop takes in plug-ins by
        // name. With A, B sharing the common list, and a second A, there is one group A with two
        // top items, and B is not listed.
        if (p > 0 && plugins[p].themeListId == kPluginSharedThemeList)
            continue;
        if (std::find(fGroupNames.begin(), fGroupNames.end(), plugins[p].name) != fGroupNames.end())
            continue;
        // Read before the name is added, so it is the index the name gets. Top items keep it as
        // their data, and it is also the index of the group's slot.
        const size_t group = fGroupNames.size();
        fGroupNames.push_back(plugins[p].name);
        // Groups past the last slot are still listed but cannot be reached through NamedGroupAt or
        // FindNamedGroup.
        if (group < size_t(kObjectListSlots))
            fGroupLists[group] = &e.list;
        for (const LoadedPlugin& plugin : plugins) {
            if (plugin.name != plugins[p].name)
                continue;
            HListItem* top = Add(e, plugin.name, 0, int32_t(group), kObjectIconPlugin, 0, &e.itemCounter);
            if (top == nullptr)
                continue;
            HListRecord* themes = NewSubList(e);
            themes->maxTextLength = 255;
            int16_t themeNumber = 0;
            for (const PluginTheme& theme : plugin.themes) {
                // Themes, and commands below, are numbered from 1 by their place in the plug-in.
                // The number rises even if an item cannot be made, so the later ones still match.
                HListItem* themeItem = AddChild(themes, theme.name, ++themeNumber, 0, kObjectIconPluginTheme, 0,
                    &e.itemCounter);
                if (themeItem == nullptr)
                    continue;
                HListRecord* commands = NewSubList(e);
                commands->maxTextLength = 255;
                int16_t position = 0;
                for (const std::string& command : theme.commands)
                    // An item that cannot be made is left out of the list.
                    (void)AddChild(commands, command, ++position, 0, kObjectIconPluginCommand, 0, &e.itemCounter);
                // Commands are attached to their theme before the themes are attached to the
                // plug-in's item below, so the tree is built from the inside out.
                if (!hier::HListAttachSubList(themes, themeItem, commands))
                    hier::HListDispose(commands);
            }
            if (!hier::HListAttachSubList(&e.list, top, themes))
                hier::HListDispose(themes);
        }
    }
}

// --- the panes' views ---

bool VObjectsLists::ShowInView(int16_t entry, HListRecord* view, HListItem* carrier)
{
    // The entry must already be held through Acquire. Showing a list takes no user of its own, and
    // the last release detaches the views.
    if (!IsEntry(entry) || At(entry).users == 0 || view == nullptr || carrier == nullptr)
        return false;
    Entry& e = At(entry);
    // A view shows an entry under one carrier at a time, so an earlier showing is taken away
    // first. If the attach then fails, the view is left without the entry.
    HideInView(entry, view);
    if (!hier::HListAttachSubList(view, carrier, &e.list))
        return false;
    // Each pane expands the shared items for itself.
    view->keepsItemStates = true;
    // The view is recorded before its states are seeded, and the dirty mark makes its rows be
    // worked out again with the new items.
    e.views.push_back({view, carrier});
    SeedViewStates(e, e.views.back());
    view->dirty = 1;
    return true;
}

void VObjectsLists::SeedViewStates(Entry& e, View& view)
{
    std::unordered_set<const HListItem*> known;
    // States the view already has are kept, so seeding again after a change adds entries for new
    // items and does not undo what the user opened or closed.
    for (const hier::HListItemState& state : view.list->itemStates)
        known.insert(state.item);
    // Goes down into the sub-lists, whether they are expanded or not, and starts new states from
    // the item's shared values. The lambda gets itself as an argument so that it can recurse.
    const auto seed = [&](auto&& self, HListItem* chain) -> void {
        for (HListItem* item = chain; item != nullptr; item = item->next) {
            if (known.count(item) == 0) {
                hier::HListItemState state;
                state.item = item;
                state.expanded = item->expanded;
                state.depth = item->depth;
                state.colour = item->colour;
                view.list->itemStates.push_back(state);
            }
            self(self, hier::HListChildren(item));
        }
    };
    seed(seed, e.list.firstItem);
}

void VObjectsLists::HideInView(int16_t entry, HListRecord* view)
{
    if (!IsEntry(entry))
        return;
    Entry& e = At(entry);
    for (auto it = e.views.begin(); it != e.views.end(); ++it) {
        if (it->list != view)
            continue;
        // Set aside, not disposed: the shared list is not the view's.
        std::vector<View> one{*it};
        e.views.erase(it);
        // DetachViews works on the whole of e.views. The first swap leaves just this view there,
        // and the second puts the other panes' views back, so they stay attached.
        one.swap(e.views);
        DetachViews(e);
        one.swap(e.views);
        return;
    }
}

// Cuts the carriers loose but leaves e.views filled, so that AttachViews can join the same panes
// again. Callers that are done with the views clear the vector themselves.
void VObjectsLists::DetachViews(Entry& e)
{
    // The views' own states of the shared items go with the items.
    std::unordered_set<const HListItem*> shared;
    const auto collect = [&shared](auto&& self, const HListItem* chain) -> void {
        for (const HListItem* item = chain; item != nullptr; item = item->next) {
            shared.insert(item);
            self(self, hier::HListChildren(item));
        }
    };
    // The items can be walked while the list is live; after a dispose their pointers are no longer
    // valid, and no states are removed.
    if (!e.views.empty() && hier::IsHListLive(&e.list))
        collect(collect, e.list.firstItem);
    for (View& view : e.views) {
        // Both fields are cleared by hand, because the list they lead to belongs to the entry and
        // other panes may still show it.
        view.carrier->subList = 0;
        view.carrier->firstChild = nullptr;
        view.list->dirty = 1;
        std::vector<hier::HListItemState>& states = view.list->itemStates;
        // States of the view's own items, such as its carriers, stay; just those of the shared
        // items are removed.
        states.erase(std::remove_if(states.begin(), states.end(),
                         [&shared](const hier::HListItemState& state) { return shared.count(state.item) != 0; }),
            states.end());
    }
}

// Joins the carriers to the entry's present first item and brings the rows up to date. It is also
// called on views that are still attached, because a sort can put a different item first and the
// carrier's child pointer would be out of date.
void VObjectsLists::AttachViews(Entry& e)
{
    for (View& view : e.views) {
        view.carrier->subList = e.list.reference;
        view.carrier->firstChild = e.list.firstItem;
        // The states come before the update, so that the rows are made with the right expansion.
        SeedViewStates(e, view);
        view.list->dirty = 1;
        (void)hier::HListUpdateIfDirty(view.list); // only the list's rows are read after it
    }
}

void VObjectsLists::ObjectListReattachViews(const HListRecord* list)
{
    // The entry is recognised by the address of its own top-level record; a sub-list's record
    // matches none and nothing happens.
    for (int16_t entry = 1; entry <= kObjectListEntryCount; ++entry)
        if (&At(entry).list == list)
            AttachViews(At(entry));
}

// Gives one pointer per view in the order of e.views, null where nothing is selected. The pointers
// are good as long as the items are not freed; across a rebuild SaveViewStates is used instead.
std::vector<HListItem*> VObjectsLists::SelectedItems(Entry& e)
{
    std::vector<HListItem*> selected;
    for (View& view : e.views) {
        (void)hier::HListUpdateIfDirty(view.list); // only the list's rows are read after it
        selected.push_back(hier::HListGetSelectedItem(view.list));
    }
    return selected;
}

void VObjectsLists::SelectAgain(Entry& e, const std::vector<HListItem*>& selected)
{
    // Selections are matched to views by position, so the views must not have changed since
    // SelectedItems.
    for (size_t i = 0; i < e.views.size() && i < selected.size(); ++i) {
        View& view = e.views[i];
        (void)hier::HListUpdateIfDirty(view.list); // only the list's rows are read after it
        if (selected[i] != nullptr)
            (void)hier::HListSelectItem(view.list, selected[i], 0, nullptr); // the item was just found in the list
    }
}

// Remembers the selection as kind and data rather than as a pointer, so it can be found again
// after the items are made anew. With byNeighbour the selected item itself is expected to go, so a
// row next to it is remembered.
std::vector<VObjectsLists::ViewState> VObjectsLists::SaveViewStates(Entry& e, bool byNeighbour)
{
    std::vector<ViewState> states;
    for (View& view : e.views) {
        ViewState state;
        (void)hier::HListUpdateIfDirty(view.list); // only the list's rows are read after it
        const HListItem* selected = hier::HListGetSelectedItem(view.list);
        // The carrier belongs to the pane's own list and is not rebuilt, so its selection is not
        // recorded.
        if (selected != nullptr && selected != view.carrier) {
            const HListItem* kept = selected;
            if (byNeighbour) {
                // With row 4 selected, row 5 is kept, or row 3 when there is no row 5.
                const HListItem* after = hier::HListGetItemAt(view.list, view.list->selected + 1);
                const HListItem* before = hier::HListGetItemAt(view.list, view.list->selected - 1);
                kept = after != nullptr ? after : before;
            }
            if (kept != nullptr && kept != view.carrier) {
                state.hasSelection = true;
                state.kind = kept->kind;
                state.data = kept->data;
            }
        }
        // Expanded tables are noted by number, and this is skipped for byNeighbour. The icon test
        // keeps other top-level items out, whose data may mean something else.
        if (!byNeighbour)
            for (const HListItem* item = e.list.firstItem; item != nullptr; item = item->next)
                if ((item->icon == kObjectIconTable || item->icon == kObjectIconTableOpen)
                    && hier::HListIsExpanded(item, view.list))
                    state.expandedTables.push_back(item->data);
        states.push_back(std::move(state));
    }
    return states;
}

void VObjectsLists::RestoreViewStates(Entry& e, const std::vector<ViewState>& states)
{
    for (size_t i = 0; i < e.views.size() && i < states.size(); ++i) {
        View& view = e.views[i];
        // Reopens the tables by the numbers saved from the old list; a table that is gone is
        // passed over.
        for (HListItem* item = e.list.firstItem; item != nullptr; item = item->next)
            if (std::find(states[i].expandedTables.begin(), states[i].expandedTables.end(), item->data)
                != states[i].expandedTables.end())
                hier::HListSetExpanded(item, view.list, 1);
        // Expanding changes which rows exist, so they are worked out again before the selected
        // item is searched and selected.
        view.list->dirty = 1;
        (void)hier::HListUpdateIfDirty(view.list); // only the list's rows are read after it
        // If the remembered item no longer exists, nothing is selected.
        if (states[i].hasSelection)
            if (HListItem* item = hier::HListFindItemByRef(view.list, states[i].data, states[i].kind))
                (void)hier::HListSelectItem(view.list, item, 0, nullptr); // the item was just found in the list
    }
}

// --- changes ---

void VObjectsLists::RefreshObjectList(int16_t entry, bool keepViewStates, bool byNeighbour)
{
    // An entry nobody holds has no list to rebuild; its next Acquire loads it fresh.
    if (!IsEntry(entry) || At(entry).users == 0)
        return;
    Entry& e = At(entry);
    // Marked first so that SaveViewStates works from fresh rows when it looks for the selection.
    for (View& view : e.views)
        view.list->dirty = 1;
    std::vector<ViewState> states;
    if (keepViewStates)
        states = SaveViewStates(e, byNeighbour);
    // Has to follow the saving above, because it takes the shared items and their states out of
    // the views.
    DetachViews(e);
    std::vector<View> views;
    // While the list is freed and loaded again the entry has no views; the same panes are put back
    // before AttachViews.
    views.swap(e.views);
    // The users and the listeners stay: only the list is made anew.
    const bool menuListening = fMenuListening;
    const bool pictureListening = fPictureListening;
    // With the flags down, Dispose does not remove the listeners. They are set again before Load,
    // so that Load does not register them twice.
    fMenuListening = false;
    fPictureListening = false;
    Dispose(entry);
    fMenuListening = menuListening || fMenuListening;
    fPictureListening = pictureListening || fPictureListening;
    Load(entry);
    e.views.swap(views);
    AttachViews(e);
    if (keepViewStates)
        RestoreViewStates(e, states);
}

// Field 0 means the table itself is new or renamed; another number means that its fields changed,
// and the whole field list is made again.
void VObjectsLists::ObjectListTableChanged(int16_t table, int16_t field, bool keepViewStates)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return;
    unsigned char name[32] = {};
    structure->TableName(table, name);
    // Field 0 is tested first, so no field type is asked for it. Among field changes, just one to
    // a subtable field affects the form lists, which show those fields as items.
    bool refreshForms = field != 0 && structure->TableDef(table)->FieldType(field) == kSubtableFieldType;
    Entry& fields = At(kObjectListTableFields);
    if (fields.users > 0) {
        const std::vector<HListItem*> selected = SelectedItems(fields);
        std::vector<ViewState> states;
        if (keepViewStates)
            states = SaveViewStates(fields, false);
        HListItem* item = hier::HListFindItemByRef(&fields.list, table, 0);
        // Another item could share the same kind and data, so the icon has to confirm that this is
        // a table.
        if (item != nullptr && item->icon != kObjectIconTable && item->icon != kObjectIconTableOpen)
            item = nullptr;
        if (field == 0) {
            if (item != nullptr) {
                hier::HListSetItemText(&fields.list, item, name);
            } else {
                item = Add(fields, FromPascal(name), 0, table, kObjectIconTable,
                    Delegate().IsObjectEditable(kObjectKindTable, table) ? 1 : 0, &fields.itemCounter);
                // A new table starts with an empty field record; a later call with a field number
                // fills it.
                HListRecord* list = item != nullptr ? NewSubList(fields) : nullptr;
                if (list != nullptr && hier::HListAttachSubList(&fields.list, item, list) && table <= kObjectListSlots)
                    fTableFieldLists[table - 1] = list;
            }
        } else if (item != nullptr) {
            // The table's fields are listed again in the same record.
            HListRecord* list = hier::HListFromRef(item->subList);
            if (list != nullptr) {
                // The views' states of the old fields go with them.
                DetachViews(fields);
                // Emptying the record instead of replacing it keeps the table's slot and the
                // item's sub-list reference valid.
                hier::HListClear(list);
                BuildTableFieldList(table, structure->TableDef(table), list);
                // The old first field was freed by the clear, so the item must be pointed to the
                // new one.
                item->firstChild = list->firstItem;
            }
            item->reference = ++fields.itemCounter;
        }
        hier::HListSort(&fields.list, /*ascending=*/true);
        // The sort may have changed the first item, and the views need states for the new fields.
        AttachViews(fields);
        if (keepViewStates)
            RestoreViewStates(fields, states);
        else
            SelectAgain(fields, selected);
    }
    for (const int16_t entry : {kObjectListTableForms, kObjectListTableForms2}) {
        Entry& forms = At(entry);
        if (forms.users == 0)
            continue;
        HListItem* item = hier::HListFindItemByRef(&forms.list, table, 0);
        // A subtable change alters the tree below the table, and a table not yet listed has no
        // item to rename, so both rebuild the entry. A plain rename is done in place, and a change
        // to another field leaves the form lists alone.
        if (refreshForms || item == nullptr) {
            RefreshObjectList(entry, keepViewStates, false);
            continue;
        }
        if (field != 0)
            continue;
        const std::vector<HListItem*> selected = SelectedItems(forms);
        hier::HListSetItemText(&forms.list, item, name);
        hier::HListSort(&forms.list, /*ascending=*/true);
        AttachViews(forms);
        SelectAgain(forms, selected);
    }
    if (At(kObjectListExplorer).users > 0)
        Delegate().RefreshExplorer();
}

// Form -1 has the table's whole form list made again; another id renames that one form in place,
// if it is both listed and known to the structure.
void VObjectsLists::ObjectListFormsChanged(int16_t table, int16_t form, bool keepViewStates, bool byNeighbour)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return;
    for (const int16_t entry : {kObjectListTableForms, kObjectListTableForms2}) {
        Entry& e = At(entry);
        if (e.users == 0)
            continue;
        HListItem* tableItem = hier::HListFindItemByRef(&e.list, table, 0);
        // A table without an item has nowhere to put its forms, so the whole entry is rebuilt.
        if (tableItem == nullptr) {
            RefreshObjectList(entry, keepViewStates, byNeighbour);
            continue;
        }
        std::vector<ViewState> states;
        if (keepViewStates)
            states = SaveViewStates(e, byNeighbour);
        const std::vector<HListItem*> selected = SelectedItems(e);
        bool itemsKept = true;
        if (form == -1) {
            // The table's forms listed anew in a new record.
            DetachViews(e);
            // Fetched before the detach below, after which the item no longer leads to the old
            // record.
            HListRecord* old = hier::HListFromRef(tableItem->subList);
            (void)hier::HListAttachSubList(&e.list, tableItem, nullptr); // detaching a sub-list always succeeds
            if (old != nullptr)
                hier::HListDispose(old);
            HListRecord* forms = NewSubList(e);
            BuildTableFormList(structure->TableDef(table), table, forms, entry);
            if (!hier::HListAttachSubList(&e.list, tableItem, forms))
                hier::HListDispose(forms);
            hier::HListSort(&e.list, /*ascending=*/true);
            // The saved pointers may name forms that were just freed, so SelectAgain must not use
            // them. A selection comes back here through the saved kind and data, when
            // keepViewStates asks for that.
            itemsKept = false;
        } else {
            const VFormList* list = structure->TableDef(table)->Forms();
            // Position 0 means the structure does not have the form; nothing is renamed then.
            const int16_t position = list != nullptr ? list->FindFormEntryById(form) : int16_t(0);
            HListRecord* forms = hier::HListFromRef(tableItem->subList);
            HListItem* item = forms != nullptr ? hier::HListFindItemByRef(forms, table, form) : nullptr;
            if (item != nullptr && position > 0) {
                unsigned char name[32] = {};
                list->FormName(position, name);
                hier::HListSetItemText(forms, item, name);
                hier::HListSortStable(forms, /*ascending=*/true);
                // The sort may have brought another form to the front, and the table's item has to
                // start from it. The stable sort keeps forms with equal names in their order.
                tableItem->firstChild = forms->firstItem;
            }
            hier::HListSortStable(&e.list, /*ascending=*/true);
        }
        AttachViews(e);
        if (keepViewStates)
            RestoreViewStates(e, states);
        else if (itemsKept)
            SelectAgain(e, selected);
    }
    if (At(kObjectListExplorer).users > 0)
        Delegate().RefreshExplorer();
}

// Method -1 rebuilds the list, for instance after methods were added or removed; another id takes
// its new name from the method table and keeps the item.
void VObjectsLists::ObjectListMethodChanged(int16_t method, bool keepViewStates, bool byNeighbour)
{
    Entry& e = At(kObjectListMethods);
    if (e.users > 0) {
        if (method == -1) {
            RefreshObjectList(kObjectListMethods, keepViewStates, byNeighbour);
        } else {
            const std::vector<HListItem*> selected = SelectedItems(e);
            const int16_t index = MethodIndexFromId(method);
            HListItem* item = hier::HListFindItemByKind(&e.list, method);
            // The index counts from 1. Entry 3 takes up bytes 88 to 131, so the handle must have
            // at least 3 * 44 = 132 bytes.
            if (item != nullptr && index > 0 && MethodTable != nullptr && *MethodTable != nullptr
                && index * kMethodEntrySize <= TbGetHandleSize(MethodTable)) {
                const auto* at = reinterpret_cast<const unsigned char*>(*MethodTable) + (index - 1) * kMethodEntrySize;
                // The name is copied out first, since setting the item's text may allocate and
                // move the method table.
                unsigned char name[32] = {};
                name[0] = std::min<uint8_t>(at[0], 31);
                std::memcpy(name + 1, at + 1, name[0]);
                hier::HListSetItemText(&e.list, item, name);
            }
            hier::HListSort(&e.list, /*ascending=*/true);
            AttachViews(e);
            // Every pane keeps its selected method wherever the sort put it.
            SelectAgain(e, selected);
        }
    }
    if (At(kObjectListExplorer).users > 0)
        Delegate().RefreshExplorer();
    // Done even when nobody holds the method list, because looking up methods by name depends on
    // the index and not on this list.
    RebuildMethodNameIndex(true);
}

void VObjectsLists::MenuBarsChanged()
{
    // Comes first because LoadMenuBars takes the bars from the delegate, which should have its
    // resource up to date by then. The editor windows follow once the list is new.
    Delegate().RefreshMenuBarsResource();
    RefreshObjectList(kObjectListMenuBars, true, false);
    Delegate().RefreshMethodEditorWindows();
}

void VObjectsLists::PicturesChanged()
{
    // The list is made anew before the editor windows are refreshed, so they find the present
    // pictures in it.
    RefreshObjectList(kObjectListPictures, true, false);
    Delegate().RefreshMethodEditorWindows();
}

// --- the program's instance ---

VObjectsLists* ObjectsLists()
{
    return sObjectsLists.get();
}

void CreateObjectsLists()
{
    // A second call keeps the instance and the lists that panes already hold.
    if (sObjectsLists == nullptr)
        sObjectsLists = std::make_unique<VObjectsLists>();
    SetChoiceListCreatedListener(&ChoiceListCreated);
}

void DisposeObjectsLists()
{
    // Taken off first, so that no new choice list is reported while the instance is being
    // destroyed.
    SetChoiceListCreatedListener(nullptr);
    sObjectsLists.reset();
}

void ChoiceListCreated(int16_t id)
{
    (void)id;
    // The id is not needed, because the directory is read again as a whole. Without an instance
    // there is no list to refresh.
    VObjectsLists* lists = ObjectsLists();
    if (lists == nullptr)
        return;
    lists->RefreshObjectList(kObjectListChoiceLists, true, false);
}

// --- drawing ---

QListResSwitcher::QListResSwitcher(const HListRecord* list)
{
    if (list == nullptr || list->useStructureResources == 0)
        return;
    const CPseudoResFile* structure = PseudoStructureFile();
    if (structure == nullptr)
        return;
    // The current file is saved before the switch, so the destructor can put it back.
    fSavedFile = PseudoCurResFile();
    PseudoUseResFile(structure->RefNum());
    fSwitched = true;
}

QListResSwitcher::~QListResSwitcher()
{
    // The file is put back if the constructor switched it; otherwise the current file is left as
    // it is. Nested switchers undo themselves in reverse order.
    if (fSwitched)
        PseudoUseResFile(fSavedFile);
}
