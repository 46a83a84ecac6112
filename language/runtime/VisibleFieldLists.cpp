// Visible table and field lists over the open structure and the first
// title list.
#include "language/runtime/VisibleFieldLists.h"

#include "db/TableTitles.h"

#include "structure/OpenStructure.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include <utility>

namespace {

// The title list whose order is the custom one.
constexpr int16_t kCustomOrderList = 0;

// A subtable field keeps its invisible byte elsewhere: its flags byte is
// part of its subtable's id.
bool IsFieldVisible(const VTableDef* table, int16_t field)
{
    // The number may come from a title list entry, so it is checked before the definition is read
    // for it; a field the table does not have counts as invisible.
    if (!table->IsValidField(field))
        return false;
    if (table->FieldType(field) == kFieldSubtable)
        return !table->IsSubtableInvisible(field);
    return (table->FieldFlags(field) & kFieldInvisible) == 0;
}

bool IsTableHidden(const VStructure* structure, int16_t table)
{
    // A table without a directory entry counts as not hidden, so callers must check the number
    // themselves or stay within CountTables.
    const TableDirectoryEntry* entry = structure->DirectoryEntry(table);
    return entry != nullptr && entry->invisible;
}

} // namespace

std::vector<int16_t> BuildVisibleFieldList(const VTableDef* table, bool customOrder)
{
    std::vector<int16_t> fields;
    if (table == nullptr)
        return fields;
    if (customOrder) {
        const TitleEntry* entry = FindTableEntry(table, kCustomOrderList);
        // A missing entry gives -1, as if no field titles were set, and falls through to number
        // order. A count of 0 is an answer of its own and returns an empty list.
        const int16_t count = entry != nullptr ? EntryFieldTitleCount(entry) : int16_t(-1);
        if (count >= 0) {
            for (int16_t i = 0; i < count; ++i) {
                unsigned char title[32] = {};
                int16_t field = 0;
                // Fields the entry does not name are left out. With entries 3, 1, 2 and field 1
                // invisible, the list is 3, 2.
                if (EntryFieldTitleAt(entry, i, title, &field) && IsFieldVisible(table, field))
                    fields.push_back(field);
            }
            return fields;
        }
    }
    for (int16_t field = 1; field <= table->CountFields(); ++field)
        if (IsFieldVisible(table, field))
            fields.push_back(field);
    return fields;
}

bool TableHasNoVisibleField(int16_t table)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return true;
    const VTableDef* definition = structure->TableDef(table);
    // Stops at the first visible field that is not a subtable field; a visible subtable field
    // alone still answers true.
    for (int16_t field = 1; field <= definition->CountFields(); ++field)
        if (definition->FieldType(field) != kFieldSubtable && IsFieldVisible(definition, field))
            return false;
    return true;
}

std::vector<TableFieldList> BuildTableFieldLists(bool customOrder)
{
    std::vector<TableFieldList> lists;
    const VStructure* structure = OpenStructure();
    if (structure == nullptr)
        return lists;
    const int32_t ordered = customOrder ? CountTitleEntries(kCustomOrderList) : 0;
    if (ordered > 0) {
        for (int32_t i = 1; i <= ordered; ++i) {
            // Title entries count from 1, while the field titles inside an entry count from 0.
            const VTableDef* definition = EntryDefinition(TitleEntryAt(kCustomOrderList, i));
            const int16_t table = definition != nullptr ? definition->TableNumber() : int16_t(0);
            // Number 0 stands for an entry without a definition and is tested first. Validity
            // comes before the hidden test, which would let an unknown table pass.
            if (table == 0 || !structure->IsValidTable(table) || IsTableHidden(structure, table)
                || TableHasNoVisibleField(table))
                continue;
            lists.push_back({table, BuildVisibleFieldList(definition, true)});
        }
        // Returned even when every entry was skipped; number order is used only when the title
        // list has no entries.
        return lists;
    }
    for (int16_t table = 1; table <= structure->CountTables(); ++table) {
        if (IsTableHidden(structure, table))
            continue;
        // Here the built list decides, so a table whose only visible field is a subtable field is
        // kept.
        std::vector<int16_t> fields = BuildVisibleFieldList(structure->TableDef(table), customOrder);
        if (!fields.empty())
            lists.push_back({table, std::move(fields)});
    }
    return lists;
}
