// A table made for an import: the server adds an empty table (request 66
// with the table's box), the engine appends one field per import column
// to its definition, names it and writes the structure back, then reads
// the structure again, so that the records come into the new table.
#include "importexport/IE.h"

#include "importexport/TextFormats.h"

#include "structure/OpenStructure.h"

#include "db/StructureSync.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/FieldTypes.h"
#include "protocol/NewTableRequests.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ResourceHelpers.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int16_t kReqNewTable = 66;       // req_newfile
constexpr int16_t kSwapNoReply = 0;
// The table box's line height when nothing measured it.
constexpr int16_t kBoxLineHeight = 12;
// Fields without a column name are named this, then their number.
constexpr const char* kUnnamedFieldPrefix = "Field";
// A table made without a name is named by this and its number.
constexpr const char* kUnnamedTablePrefix = "Table";
// Refused: the new table could not be made.
constexpr int16_t kIEErrNoNewTable = -10711;

int16_t NewTableLoad16(Handle h, int32_t at)
{
    int16_t value = 0;
    if (h != nullptr && at + 2 <= TbGetHandleSize(h))
        std::memcpy(&value, *h + at, 2);
    return value;
}

void NewTableStore16(Handle h, int32_t at, int16_t value)
{
    std::memcpy(*h + at, &value, 2);
}

bool NewTableGrowTo(Handle h, int32_t size)
{
    const int32_t old = TbGetHandleSize(h);
    if (old >= size)
        return true;
    if (SetHandleSizeQuiet(h, size) != 0)
        return false;
    std::memset(*h + old, 0, size_t(size - old));
    return true;
}

// The definition resource of a table, from the pseudo file (the server's).
Handle NewTableDefinition(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return nullptr;
    const TableDirectoryEntry* entry = structure->DirectoryEntry(table);
    return entry != nullptr ? PseudoGetResource(kTableDefinitionType, entry->definitionId, false) : nullptr;
}

// The bytes a field of the type takes in the fixed part of a record; 0 for
// the types kept in the variable part.
int16_t NewTableFixedSize(uint8_t type)
{
    switch (type) {
    case kFieldAlpha:
    case kFieldBoolean:
    case kFieldInteger:
        return 2;
    case kFieldReal:
        return 10;
    case kFieldDate:
        return 6;
    case kFieldLongInteger:
    case kFieldTime:
        return 4;
    case kFieldInteger64:
    case kFieldSubtable:
        return 8;
    default:
        return 0;
    }
}

// The field type a column's type names; alphanumeric when it names none.
uint8_t NewTableFieldType(int16_t type)
{
    switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldText:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongInteger:
    case kFieldTime:
    case kFieldInteger64:
    case kFieldPicture:
    case kFieldBlob:
        return uint8_t(type);
    default:
        return kFieldAlpha;
    }
}

std::string NewTableTrimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The definitions replaced by a reading again, kept while anything may
// still point into them.
std::vector<std::unique_ptr<VTableDef>> sRetiredDefinitions;

// The structure read again from the server's file: the tables it gained
// (with their names), and the table's definition.
void NewTableSyncNow(int16_t table = 0)
{
    VStructure* structure = OpenStructure();
    CPseudoResFile* file = PseudoFindResFile(PseudoCurResFile());
    if (structure == nullptr || file == nullptr)
        return;
    VPseudoStructureSource source(*file);
    const int16_t before = structure->CountTables();
    int16_t added = 0;
    // States that could not be made for the new tables leave them unusable;
    // the import then meets the missing table and says so.
    if (structure->AddNewTables(source, &added) == 0 && added > 0)
        (void)AddNewTables(before);
    if (structure->IsValidTable(table)) {
        std::unique_ptr<VTableDef> retired;
        if (structure->ReloadTableDef(source, table, &retired) == 0 && retired != nullptr) {
            sRetiredDefinitions.push_back(std::move(retired));
            RefitTableStates(table);
        }
    }
}

} // namespace

int16_t IE::CreateImportTable()
{
    const VStructure* structure = DatabaseStructure();
    const int16_t before = structure != nullptr ? structure->CountTables() : int16_t(0);
    if (structure == nullptr || before >= kMaxTableCount)
        return 0;
    // The box: (left 30, top 20, right 90, bottom 22 + 9 lines), moved by
    // (50, 50); as a rectangle {top, left, bottom, right}.
    const NewTableRequest box{20 + 50, 30 + 50, int16_t(22 + 9 * kBoxLineHeight + 50), 90 + 50};
    RequestResult answer = SendServerRequest(kReqNewTable, box, kSwapNoReply);
    LastToolboxError = answer.Error();
    if (LastToolboxError != 0)
        return 0;
    NewTableSyncNow();
    const int16_t after = DatabaseStructure() != nullptr ? DatabaseStructure()->CountTables() : int16_t(0);
    return after > before ? after : int16_t(0);
}

std::string NewTableFieldName(const std::string& name, int16_t number)
{
    std::string fieldName = name.empty() ? kUnnamedFieldPrefix + std::to_string(number) : name;
    fieldName.resize(std::min<size_t>(fieldName.size(), kFieldNameSize - 1));
    return fieldName;
}

int16_t IE::AddImportField(int16_t table, int16_t* field, const std::string& name, int16_t type, int16_t width)
{
    Handle definition = NewTableDefinition(table);
    if (definition == nullptr)
        return kIEErrNoNewTable;
    const int16_t count = int16_t(std::max<int16_t>(NewTableLoad16(definition, kTableDefFieldCount), 0) + 1);
    const int32_t at = kTableDefHeaderSize + kFieldEntrySize * (count - 1);
    if (!NewTableGrowTo(definition, at + kFieldEntrySize))
        return kIEErrNoNewTable;
    std::memset(*definition + at, 0, kFieldEntrySize);
    NewTableStore16(definition, kTableDefFieldCount, count);
    const std::string fieldName = NewTableFieldName(name, count);
    (*definition)[at] = char(fieldName.size());
    std::memcpy(*definition + at + 1, fieldName.data(), fieldName.size());
    const uint8_t fieldType = NewTableFieldType(type);
    (*definition)[at + kFieldType] = char(fieldType);
    // A column wider than an alphanumeric field holds keeps the widest.
    const int16_t length = width <= 0 ? kMaxAlphaLength : std::min<int16_t>(width, kMaxAlphaLength);
    NewTableStore16(definition, at + kFieldAlphaLength, fieldType == kFieldAlpha ? length : int16_t(0));
    for (int32_t word : { 38, 40, 42, 50, 62, 64 })
        NewTableStore16(definition, at + word, 0);
    NewTableStore16(definition, at + 44, -1);
    NewTableStore16(definition, at + 46, -1);
    NewTableStore16(definition, at + 48, int16_t((NewTableLoad16(definition, at + 48) & 0x0008) | 0x0C60));
    NewTableStore16(definition, at + 60, 0x4000);
    PseudoResWriteKeepErr(definition, true);
    *field = count;
    return LastToolboxError;
}

int16_t IE::FinishImportTable(int16_t table)
{
    Handle definition = NewTableDefinition(table);
    Handle names = PseudoGetResource(kTableNameListType, 0, false);
    if (definition == nullptr || names == nullptr)
        return kIEErrNoNewTable;
    // The box goes right of and below every other table's.
    int16_t right = 0;
    int16_t top = 0;
    for (int16_t other = 1; other < table; ++other) {
        Handle box = NewTableDefinition(other);
        right = std::max(right, NewTableLoad16(box, kTableDefRect + 6));
        top = std::max(top, NewTableLoad16(box, kTableDefRect));
    }
    for (int i = 0; i < 4; ++i)
        NewTableStore16(definition, kTableDefRect + 2 * i,
            int16_t(NewTableLoad16(definition, kTableDefRect + 2 * i) + ((i % 2) == 0 ? top : right)));
    // The record layout: each field's place in the fixed part.
    const int16_t count = NewTableLoad16(definition, kTableDefFieldCount);
    int16_t offset = 0;
    for (int16_t f = 0; f < count; ++f) {
        const int32_t at = kTableDefHeaderSize + kFieldEntrySize * f;
        if (at + kFieldEntrySize > TbGetHandleSize(definition))
            break;
        const uint8_t type = uint8_t((*definition)[at + kFieldType]);
        NewTableStore16(definition, at + kFieldOffset, offset);
        offset = int16_t(offset + NewTableFixedSize(type));
    }
    NewTableStore16(definition, kTableDefRecordSize, offset);
    // The name, without its outer blanks, cut to 31 characters.
    std::string name = NewTableTrimmed(fSettings.newTableName.substr(0, 255));
    if (name.empty())
        name = kUnnamedTablePrefix + std::to_string(table);
    name.resize(std::min<size_t>(name.size(), kTableNameSize - 1));
    const int32_t nameAt = kTableNameSize * (table - 1);
    if (!NewTableGrowTo(names, nameAt + kTableNameSize))
        return kIEErrNoNewTable;
    std::memset(*names + nameAt, 0, kTableNameSize);
    (*names)[nameAt] = char(name.size());
    std::memcpy(*names + nameAt + 1, name.data(), name.size());
    PseudoResWriteKeepErr(definition, true);
    if (LastToolboxError == 0)
        PseudoResWriteKeepErr(names, true);
    const int16_t error = LastToolboxError;
    FlushStructureFile();
    NewTableSyncNow(table);
    return error;
}

bool IE::MakeImportTable()
{
    const int16_t table = CreateImportTable();
    if (table == 0) {
        ShowIEMessage(kMessageImportProblem, LastToolboxError != 0 ? LastToolboxError : kIEErrNoNewTable,
            "no table could be made for the import");
        return false;
    }
    const VStructure* structure = DatabaseStructure();
    const VTableDef* old = structure != nullptr && structure->IsValidTable(fSettings.table)
        ? structure->TableDef(fSettings.table)
        : nullptr;
    fSettings.table = table;
    for (IE_Field& column : fSettings.importColumns) {
        // A column read into a variable keeps it; every other gets a field.
        if (!column.HasFieldTarget() && !column.variable.empty())
            continue;
        std::string name = column.name;
        if (name.empty() && column.HasFieldTarget() && old != nullptr && column.field <= old->CountFields()) {
            unsigned char pascal[32];
            old->FieldName(column.field, pascal);
            name.assign(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
        }
        int16_t field = 0;
        const int16_t error = AddImportField(table, &field, name, column.type, column.width);
        if (error != 0) {
            ShowIEMessage(kMessageImportProblem, error, "a field of the new table could not be written");
            return false;
        }
        column.table = table;
        column.field = field;
    }
    const int16_t error = FinishImportTable(table);
    if (error != 0) {
        ShowIEMessage(kMessageImportProblem, error, "the new table could not be written");
        return false;
    }
    return true;
}
