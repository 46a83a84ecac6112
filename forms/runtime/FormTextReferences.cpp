// The references inside the static texts of forms, read from the open
// structure, the process's variables and the tables' current records.
#include "forms/runtime/FormTextReferences.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/TextReferences.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "db/RecordKeys.h"
#include "structure/OpenStructure.h"
#include "net/RequestChannel.h"
#include "protocol/SharedRequestCodes.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers null both when no structure is open and when the number is no valid table, so callers
// treat the two alike: FieldCount then gives 0 and FieldName an empty name.
VTableDef* TableOf(int16_t table)
{
    VStructure* structure = OpenStructure();
    return structure != nullptr && structure->IsValidTable(table) ? structure->TableDef(table) : nullptr;
}

// The open structure's names, the tables' current records, the process's
// variables and the server's sequence numbers; no display titles and no
// string lists.
class FormReferences final : public NullTextReferenceDelegate {
public:
    bool DatabaseOpen() override { return OpenStructure() != nullptr; }
    int16_t TableCount() override
    {
        VStructure* structure = OpenStructure();
        return structure != nullptr ? structure->CountTables() : int16_t(0);
    }
    void TableName(int16_t table, unsigned char* name) override
    {
        // The length byte is cleared first, so an invalid table or a closed structure leaves an
        // empty Pascal string.
        name[0] = 0;
        if (VStructure* structure = OpenStructure(); structure != nullptr && structure->IsValidTable(table))
            structure->TableName(table, name);
    }
    int16_t TableOfPath(void* tablePath) override
    {
        // The path is read as a pointer to a table number, the form in which ExpandFormText hands
        // over the form's table; null gives 0, no table.
        return tablePath != nullptr ? *static_cast<const int16_t*>(tablePath) : int16_t(0);
    }
    int16_t FieldCount(int16_t table) override
    {
        const VTableDef* definition = TableOf(table);
        return definition != nullptr ? definition->CountFields() : int16_t(0);
    }
    void FieldName(int16_t table, int16_t field, unsigned char* name) override
    {
        name[0] = 0;
        if (const VTableDef* definition = TableOf(table))
            definition->FieldName(field, name);
    }
    bool ReadField(int16_t table, int16_t field, void*, ValueCell* value) override
    {
        Handle definition = StructureTableDefinition(table);
        // Field numbers run from 1 to the table's field count; anything outside is refused before
        // a record is looked up.
        if (definition == nullptr || field < 1 || field > StructureFieldCount(definition))
            return false;
        const TableRecordContext context = GetTableContext(definition);
        // Without a current record there is no value to show, so the read fails;
        // ReadFieldIntoValue reports success as 0.
        return context.record != nullptr && ReadFieldIntoValue(definition, context.record, field, value, true) == 0;
    }
    bool ReadVariable(const unsigned char* name, uint8_t kind, ValueCell* value) override
    {
        // The variable's own value stays with it: the caller gets a copy.
        ValueCell shared;
        // Kind 2 searches the interprocess set, any other kind the process's variables.
        if (kind == 2) {
            // The interprocess set knows its variables without their "<>".
            unsigned char bare[256];
            // For "<>abc" the length 5 becomes 3 and the copy starts at "a"; a name without the
            // prefix is copied whole.
            const size_t skip = name[0] >= 2 && name[1] == '<' && name[2] == '>' ? 2 : 0;
            bare[0] = uint8_t(name[0] - skip);
            std::memcpy(bare + 1, name + 1 + skip, bare[0]);
            if (!GetVariableByName(nullptr, kInterprocessVariableKind, bare, &shared))
                return false;
        } else if (!GetVariableByName(nullptr, kProcessVariableKind, name, &shared)) {
            return false;
        }
        DuplicateValue(&shared, value);
        return true;
    }
    bool SequenceNumber(int16_t table, void*, int32_t* number) override
    {
        // The server's last sequence number of the table (req_autosequence).
        constexpr int16_t kSwapLong = 66;
        RequestResult answer = SendTableNumberRequest(req_autosequence, table, kSwapLong);
        const uint8_t* reply = answer.ReplyBytes(4);
        // The number is written only when the request succeeded and its four bytes are there;
        // otherwise the caller's value stays as it was.
        if (!answer.Succeeded() || reply == nullptr)
            return false;
        std::memcpy(number, reply, 4);
        return true;
    }
};
// It holds no state: each call asks for the open structure again, so a structure opened after the
// installation is found too.
FormReferences sFormReferences;

} // namespace

void InstallFormTextReferences()
{
    SetTextReferenceDelegate(sFormReferences);
}

bool ExpandFormText(const std::string& text, int16_t table, std::string* expanded)
{
    // Returning here leaves expanded untouched, so the caller can go on with its own text.
    if (text.empty()
        || !TextHasReference(reinterpret_cast<const unsigned char*>(text.data()), int32_t(text.size())))
        return false;
    Handle block = TbNewHandle(int32_t(text.size()));
    if (block == nullptr)
        return false;
    std::memcpy(*block, text.data(), text.size());
    // The expansion gets the address of a local copy, so the caller's table number can't change.
    int16_t tableNumber = table;
    ExpandTextReferences(block, &tableNumber, &tableNumber);
    // The size and the block's address are taken anew, because the expansion may have resized or
    // moved the handle's memory; a negative size counts as an empty text.
    const int32_t size = std::max<int32_t>(TbGetHandleSize(block), 0);
    expanded->assign(*block, size_t(size));
    TbDisposeHandle(block);
    return true;
}
