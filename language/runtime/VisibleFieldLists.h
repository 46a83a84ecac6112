// The tables and fields a user may see, as the choosers and the dialog
// layer list them: a table's visible fields (not flagged invisible) in
// field order or in the custom order of the first title list, and the
// structure's tables that are not hidden and have a visible field that is
// not a subtable field, each with its field list. The client runs no
// design environment, so no process here is exempt. One thread.
#pragma once

#include <cstdint>
#include <vector>

class VTableDef;

struct TableFieldList {
    int16_t table = 0;
    std::vector<int16_t> fields;
};

// The visible fields of the table, by number; with customOrder, the order
// of the table's entry in the first title list when it has field titles
// set (none set: number order; a count of 0: no field).
std::vector<int16_t> BuildVisibleFieldList(const VTableDef* table, bool customOrder);
// True when each field of the table is a subtable field or invisible (also
// for a table without fields or outside the structure).
bool TableHasNoVisibleField(int16_t table);
// The structure's visible tables with their field lists: with customOrder
// and a first title list that holds tables, in that list's order (tables
// that are hidden or have no visible field left out); otherwise by number,
// hidden tables and tables whose list is empty left out.
std::vector<TableFieldList> BuildTableFieldLists(bool customOrder);
