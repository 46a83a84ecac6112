// Field lists: a table's fields as a hierarchical list, with its
// subtables and the tables its fields relate to as sub-levels, for the
// dialogs that let the user pick a field. Each item: the field's name,
// kind = the field number, data = the table number (0 for a subtable),
// style italic for a subtable field listed with its subtable, bold for a
// field flagged so in the structure, icon 1150 + the field type when icons
// are asked for. A table already on the path from the outermost table (a
// subtable already listed) lists nothing again, so relations that loop end
// at the repeated table. One thread.
#pragma once

#include "language/runtime/HierList.h"

#include <cstdint>
#include <vector>

class VTableDef;

namespace hier {

// The first field-type picture; the type is added.
constexpr int32_t kFieldTypeIconBase = 1150;
constexpr int32_t kFieldTypeIconCount = 31;
// The two field types never followed to a related table.
constexpr uint8_t kFieldTypeNotFollowedA = 3;
constexpr uint8_t kFieldTypeNotFollowedB = 30;

struct FieldListOptions {
    bool withSubtables = false;
    bool withRelated = false;
    // The fields in the order (and under the names) of the title list
    // whichCache (0 or 1) when it has an entry for the table.
    bool customOrder = false;
    bool withIcons = false;
    // Field types left out: a field whose type + 1 is one of these
    // characters (zero-terminated; null: none).
    const char* excludedTypes = nullptr;
    int16_t whichCache = 0;
};

// The tables and subtables listed along the current path.
struct FieldListBuild {
    std::vector<int16_t> tables;
    std::vector<const VTableDef*> subtables;
};

// Fills the list (set up by the caller) with the table's fields;
// firstItem and lastItem take the chain's first and last items. With icons the rows
// are 3 pixels taller than the tallest type picture the structure holds.
void BuildFieldList(const VTableDef* table, HListRecord* list, const FieldListOptions& options);
// The chain of items of a table (null: nothing listed).
HListItem* BuildFieldItemChain(const VTableDef* table, const FieldListOptions& options, FieldListBuild* build);

} // namespace hier
