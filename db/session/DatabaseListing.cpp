/*
 * Turns the open database into text lines, in the order tables, fields, forms, methods.
 * DescribeOpenDatabase walks the shared structure table by table and hands each definition to
 * DescribeFields, which calls itself for subtables and appends to the same list. Names arrive as
 * Pascal strings and pass through Text. With counting on, each table also costs a select-all
 * request, so the listing is then more than a read of what is in memory.
 */
#include "db/session/DatabaseListing.h"

#include "db/session/DatabaseOpening.h"

#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "structure/OpenStructure.h"

#include "net/RequestChannel.h"

#include "protocol/FieldTypes.h"
#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

#include <cstdint>

namespace {

// The first byte is the length and no terminator is needed: 3, 'a', 'b', 'c' gives "abc".
std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

void DescribeFields(const VTableDef& definition, const std::string& indent, std::vector<std::string>* lines)
{
    // Fields, like tables and forms, are numbered from 1.
    for (int16_t f = 1; f <= definition.CountFields(); ++f) {
        unsigned char name[32];
        definition.FieldName(f, name);
        const uint8_t type = definition.FieldType(f);
        std::string line = indent + "field " + Text(name) + " " + FieldTypeName(type);
        const int16_t related = definition.RelatedTable(f);
        if (related != 0) {
            // Zeroed so that without an open structure the name reads as empty instead of stray
            // bytes.
            unsigned char table[32] = {};
            if (OpenStructure() != nullptr)
                OpenStructure()->TableName(related, table);
            line += " -> " + Text(table);
        }
        lines->push_back(line);
        const VTableDef* subtable = type == kFieldSubtable ? definition.Subtable(f) : nullptr;
        if (subtable != nullptr)
            DescribeFields(*subtable, indent + "  ", lines);
    }
}

} // namespace

std::string FieldTypeName(uint8_t type)
{
    switch (type) {
    case kFieldAlpha: return "alpha";
    case kFieldReal: return "real";
    case kFieldText: return "text";
    case kFieldPicture: return "picture";
    case kFieldDate: return "date";
    case kFieldBoolean: return "boolean";
    case kFieldSubtable: return "subtable";
    case kFieldInteger: return "integer";
    case kFieldLongInteger: return "longint";
    case kFieldTime: return "time";
    case kFieldInteger64: return "int64";
    case kFieldBlob: return "blob";
    // to_string widens the byte to an int, so 99 gives "type 99" and not a character.
    default: return "type " + std::to_string(type);
    }
}

std::vector<std::string> DescribeOpenDatabase(bool countRecords)
{
    std::vector<std::string> lines;
    const VStructure* structure = OpenStructure();
    if (!IsDatabaseOpen() || structure == nullptr)
        return lines;
    for (int16_t t = 1; t <= structure->CountTables(); ++t) {
        unsigned char name[32];
        structure->TableName(t, name);
        std::string line = "table " + Text(name);
        if (countRecords) {
            // The selection must come before the state is read, since the count is the size it
            // leaves there. An error is written into the line and the listing goes on with the
            // next table.
            const int16_t err = SelectAllRecords(t);
            const TableState* state = GetTableState(t);
            if (err != 0)
                line += ": refused by the server (error " + std::to_string(err) + ")";
            else
                line += ": " + std::to_string(state != nullptr ? state->selectionSize : 0) + " records";
        }
        lines.push_back(line);
        const VTableDef* definition = structure->TableDef(t);
        // The table's own line is already in the list, so a table without a definition still shows
        // by name.
        if (definition == nullptr)
            continue;
        DescribeFields(*definition, "  ", &lines);
        const VFormList* forms = definition->Forms();
        // The null test sits in the loop condition, so a table without a form list simply adds no
        // lines.
        for (int16_t f = 1; forms != nullptr && f <= forms->CountForms(); ++f) {
            forms->FormName(f, name);
            lines.push_back("  form " + Text(name));
        }
    }
    for (const DatabaseMethod& method : OpenDatabaseMethods())
        lines.push_back("method " + Text(method.name));
    return lines;
}
