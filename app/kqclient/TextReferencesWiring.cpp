/*
 * Answers the lookups behind text references by filling a TextReferenceHooks with lambdas over the
 * open structure, the current records and the process's variables. The lambdas capture nothing:
 * they ask for the structure or the record anew at each call, so a database opened or closed later
 * needs no new registration. Where a table or field is not there, the name hooks give an empty
 * name, the counts give 0 and the read of a field returns false.
 */
#include "app/kqclient/TextReferencesWiring.h"

#include "forms/runtime/VFormContext.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/TextReferences.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "db/TableState.h"
#include "db/TableTitles.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

namespace text_references_wiring {

// Null stands both for no structure and for a table number that is not valid, so callers need a
// single test.
const VTableDef* TableOf(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    return structure != nullptr && structure->IsValidTable(table) ? structure->TableDef(table) : nullptr;
}

// A zero first byte makes the name empty; the rest of the caller's buffer keeps its old bytes.
void ClearName(unsigned char* name)
{
    name[0] = 0;
}

TextReferenceHooks Hooks()
{
    TextReferenceHooks hooks;
    hooks.databaseOpen = [](void*) { return IsDatabaseOpenForMethods() && DatabaseStructure() != nullptr; };
    hooks.tableCount = [](void*) {
        const VStructure* structure = DatabaseStructure();
        return structure != nullptr ? structure->CountTables() : int16_t(0);
    };
    hooks.tableName = [](int16_t table, unsigned char* name, void*) {
        const VStructure* structure = DatabaseStructure();
        if (structure == nullptr || !structure->IsValidTable(table))
            return ClearName(name);
        structure->TableName(table, name);
    };
    hooks.tableDisplayName = [](int16_t table, unsigned char* name, void*) {
        const VTableDef* definition = TableOf(table);
        if (definition == nullptr)
            return ClearName(name);
        GetTableDisplayName(definition, name, 0);
    };
    hooks.tableOfPath = [](void* tablePath, void*) {
        // The path arrives untyped and the cast is unchecked, so it must point to a VFormContext
        // or be null; null gives table 0.
        return tablePath != nullptr ? static_cast<VFormContext*>(tablePath)->TableNumber() : int16_t(0);
    };
    hooks.fieldCount = [](int16_t table, void*) {
        const VTableDef* definition = TableOf(table);
        return definition != nullptr ? definition->CountFields() : int16_t(0);
    };
    hooks.fieldName = [](int16_t table, int16_t field, unsigned char* name, void*) {
        const VTableDef* definition = TableOf(table);
        if (definition == nullptr || !definition->IsValidField(field))
            return ClearName(name);
        definition->FieldName(field, name);
    };
    hooks.fieldDisplayName = [](int16_t table, int16_t field, unsigned char* name, void*) {
        const VTableDef* definition = TableOf(table);
        if (definition == nullptr || !definition->IsValidField(field))
            return ClearName(name);
        GetFieldTitle(definition, field, name, 0);
    };
    // The table's current record, as the form shows it.
    hooks.readField = [](int16_t table, int16_t field, void* recordContext, ValueCell* value, void*) {
        // The pointer only tells whether there is a record context at all: the record read below
        // is the table's current one, not one taken from this pointer.
        if (recordContext == nullptr)
            return false;
        Handle definition = StructureTableDefinition(table);
        const TableRecordContext current = GetTableContext(definition);
        if (definition == nullptr || current.record == nullptr)
            return false;
        // The reader returns 0 on success, which the comparison turns into the hook's true.
        return ReadFieldIntoValue(definition, current.record, field, value, /*keepType=*/true) == 0;
    };
    // A copy of the variable's value: the caller releases it.
    hooks.readVariable = [](const unsigned char* name, uint8_t kind, ValueCell* value, void*) {
        // The lookup fills a local cell first, so a variable that is not found leaves the caller's
        // cell untouched.
        ValueCell held;
        ResetCell(&held);
        if (!GetVariableByName(nullptr, kind, name, &held))
            return false;
        DuplicateValue(&held, value);
        return true;
    };
    return hooks;
}

} // namespace text_references_wiring

void RegisterTextReferencesWiring()
{
    SetTextReferenceHooks(text_references_wiring::Hooks());
}

void UnregisterTextReferencesWiring()
{
    SetTextReferenceHooks({});
}
