/*
 * Refuses a table when no structure is open, its number is invalid or it is flagged invisible; on
 * request it also searches the fields until one is not invisible.
 */
#include "user/ShownTables.h"

#include "structure/OpenStructure.h"

#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

bool TableIsShown(int16_t table, bool needsShownField)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return false;
    // A table with no directory entry is not refused here.
    if (const TableDirectoryEntry* entry = structure->DirectoryEntry(table); entry != nullptr && entry->invisible)
        return false;
    if (!needsShownField)
        return true;
    const VTableDef* definition = structure->TableDef(table);
    // No definition counts as no shown field.
    for (int16_t field = 1; definition != nullptr && field <= definition->CountFields(); ++field)
        if ((definition->FieldFlags(field) & kFieldInvisible) == 0)
            return true;
    return false;
}
