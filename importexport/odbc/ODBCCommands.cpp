// The language's ODBC commands.
#include "importexport/odbc/ODBCCommands.h"

#include "importexport/IE.h"
#include "importexport/TextFormats.h"
#include "importexport/odbc/ODBCClient.h"
#include "importexport/odbc/ODBCSettings.h"

#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/ServiceErrorReporters.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace odbccommands {

// A result column's target: a copy of the variable's reference, and the
// texts of the rows loaded into it when it is an array.
struct Target {
    std::array<uint8_t, kArgReferenceSize> reference{};
    std::vector<std::string> rows;
    // A field of the bound table instead of a variable.
    int16_t table = 0;
    int16_t field = 0;
    // The element type of an array target (0: not an array).
    uint8_t arrayType = 0;
    // A parameter's direction: SQL_PARAM_INPUT, SQL_PARAM_INPUT_OUTPUT or
    // SQL_PARAM_OUTPUT.
    int16_t direction = SQL_PARAM_INPUT;
};

struct Context {
    CODBCDatabase database;
    std::unique_ptr<CODBCRecordSet> statement;
    std::vector<Target> targets;
    // Variables bound by the bind command to the next statement's markers.
    std::vector<Target> parameters;
    bool executed = false;
    // The parameters of the statement that runs, and how many of their rows
    // are still to run, one execution each, once the rows the last one
    // gave are loaded.
    std::vector<Target> running;
    int32_t parameterRows = 0;
    int32_t rowsRemaining = 0;
    // The rows went as one parameter set: the results of the rows after
    // the first follow the first's, one result each.
    bool sentAsSet = false;
    // The table of the fields bound as result columns (0: none).
    int16_t boundTable = 0;
    int16_t code = 0;
    std::string message;
    std::string state;
    int32_t native = 0;
    // The data source and user of the connection, as the connect named them.
    std::string dataSource;
    std::string user;
};

std::map<int16_t, std::unique_ptr<Context>> sContexts;

Context* FindContext()
{
    const auto found = sContexts.find(SchedulerCurrentProcess());
    return found == sContexts.end() ? nullptr : found->second.get();
}

Context& NewContext()
{
    std::unique_ptr<Context>& slot = sContexts[SchedulerCurrentProcess()];
    slot = std::make_unique<Context>();
    return *slot;
}

void ResetError(Context& context)
{
    SetOKStatus(1);
    context.code = 0;
    context.message.clear();
    context.state.clear();
    context.native = 0;
}

// Records and reports the first error after a reset.
void RecordError(Context& context, int16_t code, const CODBCError* diagnostic = nullptr)
{
    if (context.code != 0)
        return;
    SetOKStatus(0);
    context.code = code;
    if (code == kODBCErrDriver && diagnostic != nullptr && diagnostic->allocation)
        context.code = kODBCErrAllocation;
    else if (code == kODBCErrDriver && diagnostic != nullptr) {
        context.message = AnsiToMac(diagnostic->message);
        context.state = diagnostic->state;
        context.native = diagnostic->native;
    }
    OwnedHandle message(TbNewHandleClear(int32_t(context.message.size())));
    if (message && !context.message.empty())
        std::memcpy(*message.Get(), context.message.data(), context.message.size());
    ReportOdbcError(context.code, message.Get(), context.state.c_str(), context.native);
    // The reporter puts the text of the program's own errors in the handle.
    if (message && context.code != kODBCErrDriver) {
        const int32_t size = TbGetHandleSize(message.Get());
        context.message.assign(*message.Get(), size_t(size > 0 ? size : 0));
    }
}

// The context of a command other than connect: one made now records and
// reports that there is no connection.
Context* ContextOrReport()
{
    if (Context* context = FindContext())
        return context;
    Context& context = NewContext();
    ResetError(context);
    RecordError(context, kODBCErrNotConnected);
    return nullptr;
}

// The variable's current value (shared, not copied).
bool CurrentValue(const Target& target, ValueCell* value)
{
    const uint8_t* reference = target.reference.data();
    uint8_t kind = reference[kArgVariableKindOffset];
    int32_t owner = 0;
    std::memcpy(&owner, reference + kArgVariableOwnerOffset, 4);
    return GetVarRefValue(kind, reference + kArgVariableNameOffset, value, owner);
}

bool IsArrayType(uint8_t type)
{
    return (type >= kCellRealArray && type <= kCellBooleanArray) || type == kCellLong64Array
        || type == kCellTimeArray;
}

// A date of the driver (YYYY-MM-DD) as the language reads dates.
std::string LanguageDateText(const std::string& text)
{
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-')
        return text.substr(5, 2) + "/" + text.substr(8, 2) + "/" + text.substr(0, 4);
    return text;
}

std::string Pascal(const std::string& text, unsigned char out[256])
{
    const size_t n = std::min<size_t>(text.size(), 255);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, text.data(), n);
    return text.substr(0, n);
}

// A text cell of the characters (the cell owns its block).
bool TextCell(const std::string& text, ValueCell* cell)
{
    const int32_t length = int32_t(std::min<size_t>(text.size(), size_t(kMaxCellText)));
    Handle block = TbNewHandleClear(length);
    if (block == nullptr)
        return false;
    if (length > 0)
        std::memcpy(*block, text.data(), size_t(length));
    SetCellType(cell, kCellText);
    SetCellWord(cell, kCellTextLengthOffset, int16_t(length));
    SetCellHandle(cell, kCellTextHandleOffset, block);
    return true;
}

// A BLOB cell of the bytes (the cell owns its block); false when memory
// runs out.
bool BlobCell(const std::string& bytes, ValueCell* cell)
{
    Handle block = TbNewHandleClear(int32_t(bytes.size()));
    if (block == nullptr)
        return false;
    if (!bytes.empty())
        std::memcpy(*block, bytes.data(), bytes.size());
    SetCellType(cell, kCellBlob);
    SetCellLong(cell, kCellDataSizeOffset, int32_t(bytes.size()));
    SetCellHandle(cell, kCellDataHandleOffset, block);
    return true;
}

// The type of the variable's current value (undefined when it has none).
uint8_t CurrentType(const Target& target)
{
    ValueCell current{};
    SetCellType(&current, kCellUndefined);
    if (!CurrentValue(target, &current))
        return kCellUndefined;
    return CellType(&current);
}

// Stores a column's bytes into a BLOB variable.
void StoreBlob(const Target& target, const std::string& bytes)
{
    ValueCell cell{};
    if (BlobCell(bytes, &cell))
        WriteVarArgValue(target.reference.data(), &cell);
}

// Stores a column's text into a variable, in the variable's type (a
// number, a date, a Boolean or a text); undefined variables take a text.
void StoreScalar(const Target& target, const std::string& text)
{
    ValueCell current{};
    SetCellType(&current, kCellUndefined);
    (void)CurrentValue(target, &current);   // an unknown variable takes a text
    ValueCell cell{};
    SetCellType(&cell, kCellUndefined);
    switch (CellType(&current)) {
    case kCellReal:
        SetCellType(&cell, kCellReal);
        SetCellReal(&cell, kCellValueOffset, std::strtod(text.c_str(), nullptr));
        break;
    case kCellLongint:
    case kCellInteger:
        SetCellType(&cell, kCellLongint);
        SetCellLong(&cell, kCellValueOffset, int32_t(std::strtol(text.c_str(), nullptr, 10)));
        break;
    case kCellBoolean:
        // True when the text starts with T (of either case) or 1.
        SetCellType(&cell, kCellBoolean);
        cell.bytes[kCellValueOffset] = !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == '1') ? 1 : 0;
        break;
    case kCellTime:
        SetCellType(&cell, kCellTime);
        SetCellLong(&cell, kCellValueOffset, ODBCTimeSeconds(text));
        break;
    case kCellDate: {
        SetCellType(&cell, kCellDate);
        unsigned char pascal[256];
        Pascal(LanguageDateText(text), pascal);
        if (TextToValue(pascal, &cell, kWholeValueText, 0) != 0)
            SetCellType(&cell, kCellDate);
        break;
    }
    default:
        if (!TextCell(text, &cell))
            return;
        break;
    }
    WriteVarArgValue(target.reference.data(), &cell);
}

// The array takes every row loaded into it since the statement ran, in
// its element type.
void StoreArray(const Target& target, uint8_t arrayType)
{
    ValueCell array{};
    SetCellType(&array, kCellUndefined);
    if (!DeclareArrayVariable(&array, arrayType, int32_t(target.rows.size()), /*silent=*/true, 0, /*force=*/true))
        return;
    for (size_t i = 0; i < target.rows.size(); ++i) {
        unsigned char pascal[256];
        Pascal(arrayType == kCellDateArray ? LanguageDateText(target.rows[i]) : target.rows[i], pascal);
        (void)TextToValue(pascal, &array, int32_t(i + 1), 0);   // a text the element refuses leaves it empty
    }
    WriteVarArgValue(target.reference.data(), &array);
}

// The text a variable's value is sent as (null for an undefined value):
// numbers with a point, dates as the driver reads them, texts in ANSI.
std::unique_ptr<std::string> ParameterText(const ValueCell& value)
{
    char number[64];
    switch (CellType(&value)) {
    case kCellReal:
        std::snprintf(number, sizeof number, "%.17g", CellReal(&value, kCellValueOffset));
        return std::make_unique<std::string>(number);
    case kCellLongint:
        return std::make_unique<std::string>(std::to_string(CellLong(&value, kCellValueOffset)));
    case kCellInteger:
        return std::make_unique<std::string>(std::to_string(CellWord(&value, kCellValueOffset)));
    case kCellBoolean:
        return std::make_unique<std::string>(value.bytes[kCellValueOffset] != 0 ? "1" : "0");
    case kCellDate:
        std::snprintf(number, sizeof number, "%04d-%02d-%02d", int(CellWord(&value, kCellDateOffset + 4)),
            int(CellWord(&value, kCellDateOffset + 2)), int(CellWord(&value, kCellDateOffset)));
        return std::make_unique<std::string>(number);
    case kCellText: {
        const int16_t length = CellWord(&value, kCellTextLengthOffset);
        Handle block = CellHandle(&value, kCellTextHandleOffset);
        return std::make_unique<std::string>(
            MacToAnsi(block != nullptr && length > 0 ? std::string(*block, size_t(length)) : std::string()));
    }
    case kCellTime: {
        const int32_t seconds = CellLong(&value, kCellValueOffset);
        std::snprintf(number, sizeof number, "%02d:%02d:%02d", int(seconds / 3600), int((seconds / 60) % 60),
            int(seconds % 60));
        return std::make_unique<std::string>(number);
    }
    case kCellUndefined:
        return nullptr;
    default: {
        unsigned char text[256] = {};
        ValueToText(&value, kWholeValueText, text, sizeof text, 0);
        return std::make_unique<std::string>(MacToAnsi(std::string(reinterpret_cast<const char*>(text + 1), text[0])));
    }
    }
}

bool SameName(const unsigned char* pascal, const std::string& name)
{
    if (pascal[0] != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(pascal[i + 1]) != std::tolower(uint8_t(name[i])))
            return false;
    return true;
}

// A field named in a statement as "[Table]Field"; false when the table or
// the field is not the structure's.
bool NamedField(const std::string& name, int16_t* table, int16_t* field)
{
    const size_t close = name.find(']');
    const VStructure* structure = DatabaseStructure();
    if (name.empty() || name[0] != '[' || close == std::string::npos || structure == nullptr)
        return false;
    const std::string tableName = name.substr(1, close - 1);
    const std::string fieldName = name.substr(close + 1);
    for (int16_t t = 1; t <= structure->CountTables(); ++t) {
        unsigned char text[32] = {};
        structure->TableName(t, text);
        if (!SameName(text, tableName))
            continue;
        const VTableDef* definition = structure->TableDef(t);
        for (int16_t f = 1; definition != nullptr && f <= definition->CountFields(); ++f) {
            definition->FieldName(f, text);
            if (SameName(text, fieldName)) {
                *table = t;
                *field = f;
                return true;
            }
        }
    }
    return false;
}

// The value of a field of its table's current record (undefined without
// one).
void FieldValue(int16_t table, int16_t field, ValueCell* value)
{
    SetCellType(value, kCellUndefined);
    TableState* state = GetTableState(table);
    Handle definition = StructureTableDefinition(table);
    if (state != nullptr && definition != nullptr && state->record != nullptr
        && ReadFieldIntoValue(definition, state->record, field, value, /*keepType=*/true) != 0) {
        ClearValue(value);
        SetCellType(value, kCellUndefined);
    }
}

// The reference of a variable named in a statement: "$" a local of the
// running method, "<>" an interprocess variable, else a process variable;
// false for a field or a name too long.
bool NamedTarget(const std::string& name, const CommandFrame* frame, Target* target)
{
    std::string bare = name;
    uint8_t kind = kArgProcessVariable;
    if (bare.rfind("$", 0) == 0) {
        bare = bare.substr(1);
        kind = kArgLocalVariable;
    } else if (bare.rfind("<>", 0) == 0) {
        bare = bare.substr(2);
        kind = kArgInterprocessVariable;
    }
    if (bare.empty() || bare.size() > 31 || bare[0] == '[')
        return false;
    uint8_t* reference = target->reference.data();
    reference[kArgTokenKindOffset] = 9;
    reference[kArgReferenceFlagOffset] = kArgIsReference;
    reference[kArgVariableNameOffset] = uint8_t(bare.size());
    std::memcpy(reference + kArgVariableNameOffset + 1, bare.data(), bare.size());
    const int32_t none = -1;
    std::memcpy(reference + kArgVariableIndexOffset, &none, 4);
    reference[kArgVariableKindOffset] = kind;
    int32_t owner = 0;
    // A local belongs to the method that runs the command: the owner the
    // command's own variable arguments carry.
    if (kind == kArgLocalVariable) {
        for (int16_t n = 2; n <= frame->argumentCount && owner == 0; ++n) {
            const uint8_t* record = ArgRecord(frame, n);
            if (record != nullptr && IsReferenceArg(record) && record[kArgTokenKindOffset] == 9
                && record[kArgVariableKindOffset] == kArgLocalVariable)
                std::memcpy(&owner, record + kArgVariableOwnerOffset, 4);
        }
        if (owner == 0)
            return false;
    }
    std::memcpy(reference + kArgVariableOwnerOffset, &owner, 4);
    return true;
}

// What a value sends: a BLOB its bytes, as binary data; any other value its
// text (ParameterText); an undefined one NULL.
void ParameterOf(const ValueCell& value, CODBCParameter* parameter)
{
    if (CellType(&value) == kCellBlob) {
        parameter->cType = SQL_C_BINARY;
        Handle block = CellHandle(&value, kCellDataHandleOffset);
        const int32_t size = CellLong(&value, kCellDataSizeOffset);
        parameter->bytes = block != nullptr && size > 0 ? std::string(*block, size_t(size)) : std::string();
        return;
    }
    std::unique_ptr<std::string> text = ParameterText(value);
    parameter->null = text == nullptr;
    parameter->bytes = text != nullptr ? std::move(*text) : std::string();
}

// The rows a parameter sends: an array one per element, a field one per
// record of its table's selection, any other variable one.
int32_t RowCount(const Target& parameter)
{
    if (parameter.field > 0) {
        const TableState* state = GetTableState(parameter.table);
        return state != nullptr ? state->selectionSize : 0;
    }
    ValueCell value{};
    SetCellType(&value, kCellUndefined);
    if (!CurrentValue(parameter, &value) || !IsArrayType(CellType(&value)))
        return 1;
    return std::max<int32_t>(ArrayLastIndex(&value), 0);
}

// What the parameter sends for row r (from 1): element r of an array, the
// field in the table's selected record r (which becomes current), the
// variable's own value otherwise. False when the variable is gone.
bool RowValue(const Target& parameter, int32_t row, CODBCParameter* out)
{
    ValueCell value{};
    SetCellType(&value, kCellUndefined);
    if (parameter.field > 0) {
        TableState* state = GetTableState(parameter.table);
        if (state != nullptr && row >= 1 && row <= state->selectionSize) {
            UnloadCurrentRecord(parameter.table);
            // A record that does not load sends NULL; the load reports it.
            (void)MakeRecordCurrent(GetSelectedRecordNumber(row - 1, parameter.table), parameter.table, false,
                /*manyToOne=*/true);
            state->selectionPosition = row - 1;
        }
        FieldValue(parameter.table, parameter.field, &value);
        ParameterOf(value, out);
        ClearValue(&value);
        return true;
    }
    if (!CurrentValue(parameter, &value))
        return false;
    if (!IsArrayType(CellType(&value))) {
        ParameterOf(value, out);
        return true;
    }
    ValueCell element{};
    SetCellType(&element, kCellUndefined);
    GetArrayElementValue(&value, row, -1, /*copy=*/true, &element);
    ParameterOf(element, out);
    ClearValue(&element);
    return true;
}

// The room a parameter that comes back gets: texts and BLOBs their
// longest value, other values 255 characters.
size_t ReturnRoom(uint8_t type)
{
    switch (type) {
    case kCellText:
        return 32760;
    case kCellBlob:
        return 32700;
    default:
        return 255;
    }
}

// Executes the prepared statement with row r of the running parameters and
// stores those that come back; false (recorded) when it fails.
bool ExecuteRow(Context& context, int32_t row)
{
    std::vector<CODBCParameter> values(context.running.size());
    for (size_t i = 0; i < context.running.size(); ++i) {
        const Target& parameter = context.running[i];
        CODBCParameter& value = values[i];
        value.direction = parameter.direction;
        if (parameter.direction != SQL_PARAM_INPUT) {
            const uint8_t type = CurrentType(parameter);
            value.room = ReturnRoom(type);
            if (type == kCellBlob)
                value.cType = SQL_C_BINARY;
        }
        if (parameter.direction != SQL_PARAM_OUTPUT && !RowValue(parameter, row, &value)) {
            RecordError(context, kODBCErrBadReference);
            return false;
        }
    }
    CODBCError diagnostic;
    if (!context.statement->ExecutePrepared(values, &diagnostic)) {
        RecordError(context, kODBCErrDriver, &diagnostic);
        return false;
    }
    for (size_t i = 0; i < context.running.size(); ++i) {
        const Target& parameter = context.running[i];
        if (parameter.direction == SQL_PARAM_INPUT)
            continue;
        if (values[i].cType == SQL_C_BINARY)
            StoreBlob(parameter, values[i].null ? std::string() : values[i].bytes);
        else
            StoreScalar(parameter, values[i].null ? std::string() : AnsiToMac(values[i].bytes));
    }
    return true;
}

// Executes the prepared statement once with every row of the running
// input parameters (a statement without result columns); *whole false when
// the driver takes one row at a time, the rows then still to run. False
// (recorded) when the set or a row of it fails.
bool ExecuteSet(Context& context, bool* whole)
{
    *whole = false;
    std::vector<std::vector<CODBCParameter>> rows(size_t(context.parameterRows));
    for (int32_t row = 1; row <= context.parameterRows; ++row) {
        std::vector<CODBCParameter>& values = rows[size_t(row - 1)];
        values.resize(context.running.size());
        for (size_t i = 0; i < context.running.size(); ++i)
            if (!RowValue(context.running[i], row, &values[i])) {
                RecordError(context, kODBCErrBadReference);
                return false;
            }
    }
    CODBCError diagnostic;
    const bool done = context.statement->ExecuteParameterSet(rows, whole, &diagnostic);
    if (*whole) {
        context.rowsRemaining = 0;
        context.sentAsSet = true;
    }
    if (!done) {
        RecordError(context, kODBCErrDriver, &diagnostic);
        return false;
    }
    return true;
}

// Executes the rows still to run, one by one, until one gives a result to
// load; false (recorded) when one fails.
bool ExecuteRemainingRows(Context& context)
{
    while (context.rowsRemaining > 0) {
        const int32_t row = context.parameterRows - context.rowsRemaining + 1;
        --context.rowsRemaining;
        if (!ExecuteRow(context, row))
            return false;
        if (context.statement->HasPendingResult())
            break;
    }
    return true;
}

// Loads one row into the targets; false on a driver error.
bool LoadRow(Context& context, bool* loaded)
{
    *loaded = false;
    CODBCError diagnostic;
    bool got = false;
    for (;;) {
        if (!context.statement->Fetch(&got, &diagnostic)) {
            RecordError(context, kODBCErrDriver, &diagnostic);
            return false;
        }
        if (got)
            break;
        // At the end of a result, the next row of the parameters runs; the
        // rows of a parameter set sent whole give theirs as the
        // statement's next results.
        if (context.rowsRemaining > 0) {
            if (!ExecuteRemainingRows(context))
                return false;
            continue;
        }
        if (!context.sentAsSet)
            break;
        bool more = false;
        if (!context.statement->MoreResults(&more, &diagnostic)) {
            RecordError(context, kODBCErrDriver, &diagnostic);
            return false;
        }
        if (!more)
            break;
    }
    if (!got)
        return true;
    *loaded = true;
    // With fields bound, each row is a new record of their table.
    const int16_t table = context.boundTable;
    if (table > 0) {
        const DatabaseProcess& process = CurrentDatabaseProcess();
        if (!LoadCurrentRecord(kNewRecord, table, process.allManyToOne, process.allOneToMany))
            return false;   // reported by the load
    }
    bool stored = true;
    // The first column whose value its field did not take (0: none).
    int16_t unstored = 0;
    for (size_t i = 0; i < context.targets.size(); ++i) {
        Target& target = context.targets[i];
        if (int16_t(i + 1) > context.statement->ColumnCount())
            break;   // a target past the result's columns takes nothing
        std::string text;
        bool null = false;
        // A BLOB variable, and a picture or BLOB field, take the column's
        // bytes.
        const int16_t fieldType = target.field > 0 ? FieldTypeOf(table, target.field) : int16_t(-1);
        const bool bytesField = fieldType == kFieldBlob || fieldType == kFieldPicture;
        const bool blob = bytesField || (target.field == 0 && target.arrayType == 0 && CurrentType(target) == kCellBlob);
        if (!(blob ? context.statement->ColumnBytes(int16_t(i + 1), &text, &null, &diagnostic)
                   : context.statement->ColumnText(int16_t(i + 1), &text, &null, &diagnostic))) {
            RecordError(context, kODBCErrDriver, &diagnostic);
            if (table > 0)
                UnloadCurrentRecord(table);
            return false;
        }
        if (bytesField) {
            if (!StoreBytesInField(table, target.field, null ? std::string() : text) && stored) {
                stored = false;
                unstored = int16_t(i + 1);
            }
            continue;
        }
        if (blob) {
            StoreBlob(target, text);
            continue;
        }
        text = AnsiToMac(text);   // the driver's side is ANSI
        if (target.field > 0) {
            if (fieldType == kFieldDate)
                text = LanguageDateText(text);
            if (!StoreTextInField(table, target.field, text) && stored) {
                stored = false;
                unstored = int16_t(i + 1);
            }
            continue;
        }
        if (target.arrayType != 0)
            target.rows.push_back(text);   // the array takes its rows at the end of the load
        else
            StoreScalar(target, text);
    }
    if (table > 0) {
        TableState* state = GetTableState(table);
        if (!stored) {
            // The row is not loaded: said, as the driver's errors are.
            UnloadCurrentRecord(table);
            const CODBCError diagnostic{false, "22018", 0,
                "the value of result column " + std::to_string(unstored) + " does not go into its field"};
            RecordError(context, kODBCErrDriver, &diagnostic);
            return false;
        }
        if (!SaveCurrentRecord(table, nullptr, false)) {
            UnloadCurrentRecord(table);
            return false;   // reported by the save
        }
        if (state != nullptr && state->recordNumber >= 0) {
            // The loaded rows become the table's selection, in their order.
            const int32_t size = state->selectionSize;
            TruncateSelection(table, size + 1);
            SetSelectedRecordNumber(size, table, state->recordNumber);
        }
        UnloadCurrentRecord(table);
    }
    return true;
}

void CmdSQLConnect(CommandFrame* frame)
{
    sContexts.erase(SchedulerCurrentProcess());
    Context& context = NewContext();
    ResetError(context);
    const auto text = [frame](int16_t n) {
        return n <= frame->argumentCount ? MacToAnsi(ArgPStringText(frame, n)) : std::string();
    };
    const std::string dataSource = text(1);
    const std::string user = text(2);
    const std::string password = text(3);
    if (dataSource.empty()) {
        // The driver manager's own prompt is not shown here: as when the
        // user cancels it, OK is 0 and nothing is reported.
        SetOKStatus(0);
        return;
    }
    CODBCError diagnostic;
    if (!context.database.Connect(dataSource, user, password, &diagnostic)) {
        RecordError(context, kODBCErrDriver, &diagnostic);
        return;
    }
    context.dataSource = AnsiToMac(dataSource);
    context.user = AnsiToMac(user);
    // A driver that runs calls asynchronously does so from the start; the
    // process yields while it works.
    const int16_t mode = context.database.GetAsyncMode();
    bool done = true;
    if (mode == SQL_AM_CONNECTION)
        done = context.database.SetAsyncEnable(true, &diagnostic);
    else if (mode == SQL_AM_STATEMENT) {
        context.statement = std::make_unique<CODBCRecordSet>(context.database);
        done = context.statement->SetAttribute(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON, &diagnostic);
    }
    if (!done)
        RecordError(context, kODBCErrDriver, &diagnostic);
}

void CmdSQLDisconnect(CommandFrame*)
{
    if (ContextOrReport() == nullptr) {
        sContexts.erase(SchedulerCurrentProcess());
        SetOKStatus(1);
        return;
    }
    sContexts.erase(SchedulerCurrentProcess());
    SetOKStatus(1);
}

void CmdSQLExecute(CommandFrame* frame)
{
    Context* context = ContextOrReport();
    if (context == nullptr)
        return;
    ResetError(*context);
    if (!context->database.IsConnected()) {
        RecordError(*context, kODBCErrNotConnected);
        return;
    }
    if (context->statement && context->statement->HasPendingResult() && !context->statement->IsAtEnd()) {
        RecordError(*context, kODBCErrResultPending);
        return;
    }
    // The targets: variables and arrays, result column n to target n.
    std::vector<Target> targets;
    int16_t boundTable = 0;
    for (int16_t n = 2; n <= frame->argumentCount; ++n) {
        const uint8_t* record = ArgRecord(frame, n);
        Target target;
        int16_t table = 0;
        int16_t field = 0;
        if (FieldArgument(frame, n, &table, &field)) {
            if (boundTable != 0 && table != boundTable) {
                RecordError(*context, kODBCErrOtherTable);
                return;
            }
            boundTable = table;
            target.table = table;
            target.field = field;
        } else if (record != nullptr && IsReferenceArg(record) && record[kArgTokenKindOffset] == 9) {
            if (boundTable != 0) {
                RecordError(*context, kODBCErrVariableAfterFields);
                return;
            }
            std::memcpy(target.reference.data(), record, kArgReferenceSize);
        } else {
            RecordError(*context, kODBCErrBadTarget);
            return;
        }
        targets.push_back(std::move(target));
    }
    if (!context->statement)
        context->statement = std::make_unique<CODBCRecordSet>(context->database);
    // The parameters: those the bind command gave, then the variables the
    // text names, each sent as the text of its value.
    Handle source = GetArgTextHandle(frame, 1);
    std::string text;
    if (source != nullptr) {
        text.assign(*source, size_t(std::max<int32_t>(TbGetHandleSize(source), 0)));
        TbDisposeHandle(source);
    }
    const ParsedStatement parsed = ParseStatement(MacToAnsi(text));
    std::vector<Target> parameters = context->executed ? std::vector<Target>() : context->parameters;
    for (const std::string& name : parsed.references) {
        Target target;
        const std::string mac = AnsiToMac(name);
        if (!NamedField(mac, &target.table, &target.field) && !NamedTarget(mac, frame, &target)) {
            RecordError(*context, kODBCErrBadReference);
            return;
        }
        parameters.push_back(std::move(target));
    }
    CODBCError diagnostic;
    context->running.clear();
    context->parameterRows = 0;
    context->rowsRemaining = 0;
    context->sentAsSet = false;
    context->database.SetAutoCommit();
    if (parameters.empty()) {
        const bool done = context->statement->Execute(parsed.text, &diagnostic);
        context->executed = true;
        context->parameters.clear();
        if (!done) {
            RecordError(*context, kODBCErrDriver, &diagnostic);
            return;
        }
    } else {
        // The parameters send as many rows as the first one has, one
        // execution each; all must have that many.
        const int32_t rows = std::abs(RowCount(parameters.front()));
        bool allInput = true;
        for (const Target& parameter : parameters) {
            if (RowCount(parameter) != rows) {
                RecordError(*context, kODBCErrRowCounts);
                return;
            }
            allInput = allInput && parameter.direction == SQL_PARAM_INPUT;
        }
        context->executed = true;
        context->parameters.clear();
        if (rows == 0 && allInput) {
            RecordError(*context, kODBCErrNoRows);
            return;
        }
        if (!context->statement->Prepare(parsed.text, &diagnostic)) {
            RecordError(*context, kODBCErrDriver, &diagnostic);
            return;
        }
        context->running = std::move(parameters);
        context->parameterRows = std::max(rows, 1);
        context->rowsRemaining = context->parameterRows;
        bool whole = false;
        // A selecting statement goes as one set only to a driver that
        // gives each row's result in turn.
        const bool asSet = allInput && rows > 1
            && (context->statement->CountResultColumns() == 0 || context->database.GivesResultPerParameterRow());
        if (asSet && !ExecuteSet(*context, &whole))
            return;
        if (!whole && !ExecuteRemainingRows(*context))
            return;
    }
    context->targets = std::move(targets);
    context->boundTable = boundTable;
    // The loaded rows become the fields' table's selection.
    if (boundTable != 0)
        TruncateSelection(boundTable, 0);
    // Every array target starts empty.
    for (Target& target : context->targets) {
        if (target.field > 0)
            continue;
        ValueCell current{};
        SetCellType(&current, kCellUndefined);
        if (CurrentValue(target, &current) && IsArrayType(CellType(&current))) {
            target.arrayType = CellType(&current);
            StoreArray(target, target.arrayType);
        }
    }
}

void AtEndOfResult(CommandFrame* frame)
{
    Context* context = ContextOrReport();
    bool end = true;
    if (context != nullptr) {
        ResetError(*context);
        if (!context->statement || !context->statement->HasPendingResult())
            RecordError(*context, kODBCErrNoResult);
        else
            end = context->statement->IsAtEnd();
    }
    SetResultBooleanValue(frame, end);
}

void CmdSQLLoadRows(CommandFrame* frame)
{
    Context* context = ContextOrReport();
    if (context == nullptr)
        return;
    int32_t count = 1;
    if (frame->argumentCount >= 1)
        count = GetArgLong(frame, 1);
    // The arrays take the rows loaded, once the load ends.
    struct StoreArrays {
        Context* context;
        ~StoreArrays()
        {
            for (const Target& target : context->targets)
                if (target.arrayType != 0)
                    StoreArray(target, target.arrayType);
        }
    } store{context};
    while (count != 0) {
        ResetError(*context);
        if (!context->statement || !context->statement->HasPendingResult()) {
            RecordError(*context, kODBCErrNoResult);
            return;
        }
        if (context->statement->IsAtEnd())
            return;
        bool loaded = false;
        if (!LoadRow(*context, &loaded) || !loaded)
            return;
        if (count > 0)
            --count;
    }
}

void CmdSQLBindParameter(CommandFrame* frame)
{
    Context* context = ContextOrReport();
    if (context == nullptr)
        return;
    if (context->executed) {
        context->parameters.clear();
        context->executed = false;
    }
    ResetError(*context);
    if (!context->database.IsConnected()) {
        RecordError(*context, kODBCErrNotConnected);
        return;
    }
    int32_t direction = SQL_PARAM_INPUT;
    if (frame->argumentCount >= 2)
        direction = GetArgLong(frame, 2);
    const uint8_t* record = ArgRecord(frame, 1);
    Target target;
    target.direction = int16_t(direction);
    const bool known = direction == SQL_PARAM_INPUT || direction == SQL_PARAM_INPUT_OUTPUT
        || direction == SQL_PARAM_OUTPUT;
    if (known && FieldArgument(frame, 1, &target.table, &target.field)) {
        // A field sends its value in every record of its table's
        // selection; nothing comes back into it.
        if (direction != SQL_PARAM_INPUT) {
            RecordError(*context, kODBCErrBadTarget);
            return;
        }
    } else if (known && record != nullptr && IsReferenceArg(record) && record[kArgTokenKindOffset] == 9) {
        std::memcpy(target.reference.data(), record, kArgReferenceSize);
        // A variable without a value has no type to send or to take; an
        // array sends its elements and takes nothing back.
        const uint8_t type = CurrentType(target);
        if (type == kCellUndefined || (direction != SQL_PARAM_INPUT && IsArrayType(type))) {
            RecordError(*context, kODBCErrBadTarget);
            return;
        }
    } else {
        RecordError(*context, kODBCErrBadTarget);
        return;
    }
    context->parameters.push_back(std::move(target));
}

void CancelLoading(CommandFrame*)
{
    Context* context = ContextOrReport();
    if (context == nullptr)
        return;
    ResetError(*context);
    if (!context->statement)
        RecordError(*context, kODBCErrNotConnected);
    context->targets.clear();
    context->parameters.clear();
    context->running.clear();
    context->parameterRows = 0;
    context->rowsRemaining = 0;
    context->sentAsSet = false;
    context->executed = false;
    context->boundTable = 0;
    if (context->statement)
        context->statement->Reset();
}

// The statement attribute of options 2 to 4.
SQLINTEGER OptionAttribute(int32_t option)
{
    switch (option) {
    case 2:
        return SQL_ATTR_MAX_ROWS;
    case 3:
        return SQL_ATTR_MAX_LENGTH;
    default:
        return SQL_ATTR_QUERY_TIMEOUT;
    }
}

CODBCRecordSet& StatementOf(Context& context)
{
    if (!context.statement)
        context.statement = std::make_unique<CODBCRecordSet>(context.database);
    return *context.statement;
}

void CmdSQLSetOption(CommandFrame* frame)
{
    Context* context = FindContext();
    if (context == nullptr)
        context = &NewContext();   // without a connection the option does nothing
    ResetError(*context);
    const int32_t option = GetArgLong(frame, 1);
    const int32_t value = std::abs(GetArgLong(frame, 2));
    if (!context->database.IsConnected())
        return;
    if (context->statement && context->statement->HasPendingResult() && !context->statement->IsAtEnd())
        RecordError(*context, kODBCErrOptionWhilePending);   // and the option is still applied
    if (option < 1 || option > 5) {
        RecordError(*context, kODBCErrBadOption);
        return;
    }
    CODBCError diagnostic;
    if (option == 1) {
        // Asynchronous execution where the driver offers it: for the
        // connection, or statement by statement; without it nothing.
        const int16_t mode = context->database.GetAsyncMode();
        const bool done = mode == SQL_AM_CONNECTION ? context->database.SetAsyncEnable(value != 0, &diagnostic)
            : mode == SQL_AM_STATEMENT
            ? StatementOf(*context).SetAttribute(SQL_ATTR_ASYNC_ENABLE,
                SQLULEN(value != 0 ? SQL_ASYNC_ENABLE_ON : SQL_ASYNC_ENABLE_OFF), &diagnostic)
            : true;
        if (!done)
            RecordError(*context, kODBCErrDriver, &diagnostic);
        return;
    }
    const bool done = option == 5 ? context->database.SetConnectionTimeout(SQLULEN(value), &diagnostic)
                                  : StatementOf(*context).SetAttribute(OptionAttribute(option), SQLULEN(value),
                                      &diagnostic);
    if (!done)
        RecordError(*context, kODBCErrDriver, &diagnostic);
}

void CmdSQLGetOption(CommandFrame* frame)
{
    Context* context = ContextOrReport();
    if (context == nullptr)
        return;
    ResetError(*context);
    const int32_t option = GetArgLong(frame, 1);
    if (!context->database.IsConnected()) {
        RecordError(*context, kODBCErrNotConnected);
        return;
    }
    SQLULEN value = 0;
    if (option == 1) {
        const int16_t mode = context->database.GetAsyncMode();
        value = mode == SQL_AM_CONNECTION ? SQLULEN(context->database.GetAsyncEnable() ? 1 : 0)
            : mode == SQL_AM_STATEMENT  ? SQLULEN(StatementOf(*context).Attribute(SQL_ATTR_ASYNC_ENABLE) != 0 ? 1 : 0)
                                        : 0;
    } else if (option == 5)
        value = context->database.GetConnectionTimeout();
    else if (option >= 1 && option <= 4)
        value = StatementOf(*context).Attribute(OptionAttribute(option));
    SetVarArgLong(frame, 2, int32_t(value));
}

void CmdSQLLastError(CommandFrame* frame)
{
    Context* context = FindContext();
    if (context == nullptr)
        return;
    SetVarArgLong(frame, 1, context->code);
    // The whole message, however long the driver made it.
    SetVarArgBytes(frame, 2, context->message.data(), int32_t(context->message.size()));
    unsigned char text[256];
    Pascal(context->state, text);
    SetVarArgString(frame, 3, text);
    SetVarArgLong(frame, 4, context->native);
}

} // namespace odbccommands

using namespace odbccommands;

namespace odbccommands {

// --- whole tables ---

// The field type an import column of a remote column takes.
int16_t ColumnTypeOf(int16_t sqlType)
{
    switch (sqlType) {
    case SQL_TYPE_DATE:
    case SQL_DATE:
    case SQL_TYPE_TIMESTAMP:
        return kColumnDate;   // a time stamp gives its day
    case SQL_TYPE_TIME:
        return kColumnTime;
    case SQL_SMALLINT:
        return kColumnInteger;
    case SQL_INTEGER:
    case SQL_TINYINT:
    case SQL_BIGINT:
        return kColumnLongint;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return kColumnReal;
    case SQL_BIT:
        return kColumnBoolean;
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return kColumnText;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return kColumnBlob;
    default:
        return kColumnAlpha;
    }
}

bool IsBinaryColumn(int16_t sqlType)
{
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

bool IsDateColumn(int16_t sqlType)
{
    return sqlType == SQL_TYPE_DATE || sqlType == SQL_DATE || sqlType == SQL_TYPE_TIMESTAMP;
}

// A date as the data source gives it (YYYY-MM-DD, perhaps with a time
// after it) as the digits the import takes; any other text as it is.
std::string DateDigitsOf(const std::string& text)
{
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-')
        return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
    return text;
}

// Digits YYYYMMDD as the date the data source takes (none for the null
// date).
std::unique_ptr<std::string> DateParameter(const std::string& digits)
{
    if (digits.size() != 8 || digits == "00000000" || digits.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    return std::make_unique<std::string>(digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2));
}

// The connected context of the process, or null (reported).
Context* ConnectedContext()
{
    Context* context = ContextOrReport();
    if (context == nullptr)
        return nullptr;
    ResetError(*context);
    if (!context->database.IsConnected()) {
        RecordError(*context, kODBCErrNotConnected);
        return nullptr;
    }
    if (context->statement && context->statement->HasPendingResult() && !context->statement->IsAtEnd()) {
        RecordError(*context, kODBCErrResultPending);
        return nullptr;
    }
    return context;
}

// The remote table's name quoted for a statement; false (recorded) when it
// cannot be.
bool QuotedTable(Context& context, const std::string& name, std::string* quoted)
{
    if (QuoteODBCIdentifier(MacToAnsi(name), context.database.GetQuoteChar(), quoted))
        return true;
    RecordError(context, kODBCErrBadReference);
    return false;
}

// The remote table's columns, as a query of no rows gives them; false
// with the diagnostic when the data source refuses it.
bool DescribeRemoteTable(Context& context, const std::string& quoted, std::vector<ColumnsInfo>* columns,
    CODBCError* diagnostic)
{
    CODBCRecordSet& statement = StatementOf(context);
    const bool done = statement.Execute("SELECT * FROM " + quoted + " WHERE 1 = 0", diagnostic)
        && statement.DescribeColumns(columns, diagnostic);
    statement.Reset();
    return done;
}

// The same, false recorded.
bool RemoteColumns(Context& context, const std::string& quoted, std::vector<ColumnsInfo>* columns)
{
    CODBCError diagnostic;
    if (!DescribeRemoteTable(context, quoted, columns, &diagnostic)) {
        RecordError(context, kODBCErrDriver, &diagnostic);
        return false;
    }
    return true;
}

// What a transfer of a table through SQL starts from: the remote table
// quoted and its columns, the settings (read from the BLOB argument when it
// holds some).
struct Transfer {
    Context* context = nullptr;
    // The connection to another data source chosen in the dialog, which
    // the transfer then goes through.
    std::unique_ptr<Context> own;
    std::string quoted;
    std::vector<ColumnsInfo> columns;
    IE_Settings settings{/*fromCommand=*/true};
    BlobBytes blob;
    int16_t blobArgument = 0;
    bool withBlob = false;
    // The dialog was asked for (a last argument *).
    bool dialog = false;
    // Export: the field each remote column takes, as stored settings pair
    // them (0: none); used when pairingStored.
    std::vector<int16_t> storedPairing;
    bool pairingStored = false;
    // The dialog chose another remote table than the one the run named,
    // or another data source.
    bool tableChanged = false;
};

// The field of the structure that a stored column names, or 0.
int16_t StoredField(const ODBCStoredColumn& column, int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || column.table != table || table < 1 || table > structure->CountTables())
        return 0;
    const VTableDef* definition = structure->TableDef(table);
    return definition != nullptr && column.field >= 1 && column.field <= definition->CountFields() ? column.field
                                                                                                     : int16_t(0);
}

// The stored column of a field: its table, number, type and length.
ODBCStoredColumn BoundColumn(int16_t table, int16_t field)
{
    ODBCStoredColumn column;
    column.table = table;
    column.field = field;
    const VStructure* structure = DatabaseStructure();
    const VTableDef* definition = structure != nullptr ? structure->TableDef(table) : nullptr;
    if (definition != nullptr && definition->IsValidField(field)) {
        column.type = definition->FieldType(field);
        column.length = column.type == kColumnAlpha ? definition->AlphaLength(field) : int16_t(0);
    }
    return column;
}

// The settings read from a BLOB in the stream of a transfer through a data
// source; the import's columns (bound by position to the remote columns),
// or the export's pairing. Only fields of the run's table are taken.
void TakeStoredSettings(const ODBC_IE_Settings& stored, bool forImport, int16_t table, Transfer* transfer)
{
    IE_Settings& settings = transfer->settings;
    settings.savedFormPosition = stored.savedFormPosition;
    settings.formPosition = stored.formPosition;
    settings.useForm = stored.useForm;
    settings.reserved2[0] = stored.reserved;
    settings.allRecords = stored.allRecords;
    settings.createTable = stored.createTable;
    settings.importMode = stored.importMode;
    if (forImport) {
        settings.importColumns.clear();
        for (const ODBCStoredColumn& entry : stored.columns) {
            IE_Field column;
            column.kind = IE_FieldKind::IE_StreamField;
            column.field = StoredField(entry, table);
            column.table = column.field > 0 ? entry.table : int16_t(0);
            column.name = column.field > 0 ? std::string() : entry.name;
            column.type = entry.type;
            column.width = entry.length;
            settings.importColumns.push_back(std::move(column));
        }
        settings.columnsStored = true;
        return;
    }
    transfer->storedPairing.clear();
    for (const ODBCStoredColumn& entry : stored.columns)
        transfer->storedPairing.push_back(StoredField(entry, table));
    transfer->pairingStored = true;
}

// The settings of the run as the stream of a transfer through a data
// source: the import's columns, or one column per remote column for the
// export (the field paired with it, or its own name).
ODBC_IE_Settings StoredSettingsOf(const Transfer& transfer, bool forImport, const std::vector<int16_t>& pairing)
{
    const IE_Settings& settings = transfer.settings;
    ODBC_IE_Settings stored;
    stored.table = settings.table;
    stored.savedFormPosition = settings.savedFormPosition;
    stored.formPosition = settings.formPosition;
    stored.useForm = settings.useForm;
    stored.reserved = settings.reserved2[0];
    stored.allRecords = settings.allRecords;
    stored.createTable = settings.createTable;
    stored.importMode = settings.importMode;
    stored.remoteTable = settings.newTableName;
    if (forImport) {
        for (const IE_Field& column : settings.importColumns) {
            if (column.HasFieldTarget()) {
                stored.columns.push_back(BoundColumn(column.table, column.field));
                continue;
            }
            stored.columns.push_back({0, 0, column.name, uint8_t(column.type), column.width});
        }
        return stored;
    }
    for (size_t i = 0; i < transfer.columns.size(); ++i) {
        const int16_t field = i < pairing.size() ? pairing[i] : int16_t(0);
        if (field > 0) {
            stored.columns.push_back(BoundColumn(settings.table, field));
            continue;
        }
        const ColumnsInfo& remote = transfer.columns[i];
        stored.columns.push_back({0, 0, AnsiToMac(remote.name), uint8_t(ColumnTypeOf(remote.dataType)), 0});
    }
    return stored;
}

// Writes the settings of the run back into the BLOB argument; a name the
// stream cannot hold leaves the BLOB as it was and is reported.
void StoreTransferSettings(CommandFrame* frame, Transfer& transfer, bool forImport,
    const std::vector<int16_t>& pairing)
{
    std::string problem;
    if (!WriteODBCSettings(StoredSettingsOf(transfer, forImport, pairing), &transfer.blob, &problem)) {
        ShowIEMessage(forImport ? kMessageImportProblem : kMessageExportProblem, kIEErrValueTooWide,
            "the settings cannot be kept: " + problem);
        return;
    }
    (void)StoreBlob(frame, transfer.blobArgument, transfer.blob);   // a failure is reported by the store
}

NullODBC_DialogDelegate sNullDialogs;
ODBC_DialogDelegate* sDialogs = &sNullDialogs;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDialogsSlotListed = (RegisterDelegateSlot("ODBC_DialogDelegate",
    [](const void*) { return sDialogs != &sNullDialogs; }, nullptr), true);

constexpr int32_t kStarOperator = 3;

// The dialog of a transfer over the remote table's columns, each paired
// with the field given (0: none), the data source's tables offered; false
// when the user cancelled. The columns then hold the pairing chosen, and a
// table chosen in the dialog is the transfer's remote table, its columns
// described again.
bool RunTransferDialog(Transfer& transfer, bool forImport, int32_t records, std::vector<int16_t>* fields)
{
    ODBCDialogRun run;
    run.forImport = forImport;
    run.table = transfer.settings.table;
    run.remoteTable = transfer.settings.newTableName;
    run.records = records;
    for (size_t i = 0; i < transfer.columns.size(); ++i) {
        const ColumnsInfo& column = transfer.columns[i];
        run.columns.push_back({AnsiToMac(column.name), column.dataType, column.columnSize,
            i < fields->size() ? (*fields)[i] : int16_t(0)});
    }
    // The connection shown and the data source's tables, of the context
    // the transfer goes through.
    const auto showConnection = [&]() {
        const Context& context = *transfer.context;
        run.connection.clear();
        if (!context.dataSource.empty())
            run.connection += "DSN=" + context.dataSource + ";";
        if (!context.user.empty())
            run.connection += "UID=" + context.user + ";";
        run.tables.clear();
        std::vector<std::string> tables;
        CODBCError diagnostic;
        // A data source that lists no tables leaves the list empty: the
        // remote table named stays the one offered.
        if (StatementOf(*transfer.context).ListTables(&tables, &diagnostic))
            for (const std::string& table : tables)
                run.tables.push_back(AnsiToMac(table));
    };
    showConnection();
    // The columns of each table described, by the table's name.
    std::map<std::string, std::vector<ColumnsInfo>> described;
    run.describe = [&](const std::string& table, std::vector<ODBCPairedColumn>* columns) {
        std::string quoted;
        std::vector<ColumnsInfo> remote;
        CODBCError refused;
        if (!QuoteODBCIdentifier(MacToAnsi(table), transfer.context->database.GetQuoteChar(), &quoted)
            || !DescribeRemoteTable(*transfer.context, quoted, &remote, &refused))
            return false;
        columns->clear();
        for (const ColumnsInfo& column : remote)
            columns->push_back({AnsiToMac(column.name), column.dataType, column.columnSize, 0});
        described[table] = std::move(remote);
        return true;
    };
    const std::string namedTable = transfer.settings.newTableName;
    bool otherSource = false;
    run.reconnect = [&](const std::string& dataSource) {
        auto own = std::make_unique<Context>();
        CODBCError diagnostic;
        if (!own->database.Connect(dataSource, "", "", &diagnostic)) {
            RecordError(*transfer.context, kODBCErrDriver, &diagnostic);
            return false;
        }
        own->dataSource = dataSource;
        own->database.SetAutoCommit();
        described.clear();
        transfer.context = own.get();
        transfer.own = std::move(own);
        otherSource = true;
        showConnection();
        // The remote table's columns, when the other data source has it.
        std::vector<ODBCPairedColumn> columns;
        if (run.remoteTable.empty() || !run.describe(run.remoteTable, &columns))
            columns.clear();
        run.columns = std::move(columns);
        return true;
    };
    if (!sDialogs->RunODBCDialog(run))
        return false;
    if (run.remoteTable != namedTable || otherSource) {
        const auto found = described.find(run.remoteTable);
        if (found == described.end())
            return false;
        // The name was quoted when it was described.
        (void)QuoteODBCIdentifier(MacToAnsi(run.remoteTable), transfer.context->database.GetQuoteChar(),
            &transfer.quoted);
        transfer.columns = found->second;
        transfer.settings.newTableName = run.remoteTable;
        transfer.tableChanged = true;
    }
    fields->assign(transfer.columns.size(), 0);
    for (size_t i = 0; i < run.columns.size() && i < fields->size(); ++i)
        (*fields)[i] = run.columns[i].field;
    return true;
}

// [table;] remote table; settings BLOB. False (recorded or reported) when
// the transfer cannot start. The BLOB holds the settings in the stream of a
// transfer through a data source, or in the stream of the file formats
// that earlier runs kept there; an empty remote table name takes the one
// the settings name.
bool StartTransfer(CommandFrame* frame, bool forImport, Transfer* transfer)
{
    int16_t next = 1;
    const int16_t table = OptionalTableArgument(frame, &next);
    std::string remote = next <= frame->argumentCount ? ArgPStringText(frame, next) : std::string();
    transfer->blobArgument = int16_t(next + 1);
    transfer->context = ConnectedContext();
    if (transfer->context == nullptr)
        return false;
    transfer->withBlob = transfer->blobArgument <= frame->argumentCount;
    int32_t code = 0;
    transfer->dialog = transfer->blobArgument + 1 <= frame->argumentCount
        && OperatorArgument(frame, int16_t(transfer->blobArgument + 1), &code) && code == kStarOperator;
    if (transfer->withBlob && LoadBlob(frame, transfer->blobArgument, &transfer->blob) && !transfer->blob.empty()) {
        ODBC_IE_Settings stored;
        std::string problem;
        const ODBCSettingsRead read = ReadODBCSettings(transfer->blob, &stored, &problem);
        std::string older;
        if (read == ODBCSettingsRead::kRead) {
            TakeStoredSettings(stored, forImport, table, transfer);
            if (remote.empty())
                remote = stored.remoteTable;
        } else if (read == ODBCSettingsRead::kUnknownVersion
            || !ReadSettings(transfer->blob, forImport, &transfer->settings, &older)) {
            SetOKStatus(0);
            ShowIEMessage(forImport ? kMessageImportProblem : kMessageExportProblem, kIEErrSettingsDamaged, problem);
            return false;
        }
    }
    if (remote.size() > kODBCSettingsTextLimit) {
        SetOKStatus(0);
        ShowIEMessage(forImport ? kMessageImportProblem : kMessageExportProblem, kIEErrValueTooWide,
            "the remote table's name is longer than " + std::to_string(kODBCSettingsTextLimit) + " characters");
        return false;
    }
    if (!QuotedTable(*transfer->context, remote, &transfer->quoted))
        return false;
    // With the dialog, a table the data source no longer has is chosen
    // again there.
    CODBCError diagnostic;
    if (!DescribeRemoteTable(*transfer->context, transfer->quoted, &transfer->columns, &diagnostic)) {
        if (!transfer->dialog) {
            RecordError(*transfer->context, kODBCErrDriver, &diagnostic);
            return false;
        }
        transfer->columns.clear();
    }
    transfer->settings.table = table;
    transfer->settings.format = kFormatDataSource;
    transfer->settings.newTableName = remote;
    return true;
}

// The rows of the remote table as a document of texts, read whole; false
// (recorded) when the data source refuses the query or a row.
bool ReadRemoteRows(Context& context, const std::string& quoted, const std::vector<ColumnsInfo>& columns,
    ImportedDocument* document)
{
    *document = ImportedDocument();
    for (const ColumnsInfo& column : columns)
        document->columns.push_back({AnsiToMac(column.name), ColumnTypeOf(column.dataType), 0});
    CODBCRecordSet& statement = StatementOf(context);
    CODBCError diagnostic;
    if (!statement.Execute("SELECT * FROM " + quoted, &diagnostic)) {
        RecordError(context, kODBCErrDriver, &diagnostic);
        return false;
    }
    const int16_t count = std::min<int16_t>(statement.ColumnCount(), int16_t(columns.size()));
    for (;;) {
        bool got = false;
        if (!statement.Fetch(&got, &diagnostic)) {
            statement.Reset();
            RecordError(context, kODBCErrDriver, &diagnostic);
            return false;
        }
        if (!got)
            break;
        std::vector<std::string> row(columns.size());
        std::vector<bool> has(columns.size(), false);
        for (int16_t n = 1; n <= count; ++n) {
            std::string text;
            bool null = false;
            const size_t i = size_t(n - 1);
            // A binary column gives its bytes as they stand.
            const bool binary = IsBinaryColumn(columns[i].dataType);
            if (!(binary ? statement.ColumnBytes(n, &text, &null, &diagnostic)
                         : statement.ColumnText(n, &text, &null, &diagnostic))) {
                statement.Reset();
                RecordError(context, kODBCErrDriver, &diagnostic);
                return false;
            }
            has[i] = !null;
            row[i] = binary                            ? std::move(text)
                : IsDateColumn(columns[i].dataType) ? DateDigitsOf(text)
                                                    : AnsiToMac(text);
        }
        document->rows.push_back(std::move(row));
        document->hasValue.push_back(std::move(has));
    }
    statement.Reset();
    return true;
}

// Import through SQL: [table;] remote table; settings BLOB. Every row of
// the remote table becomes a record, its columns paired with the fields in
// order (or as the settings pair them); the rows are read whole first, so
// that a failure imports nothing.
void ImportFromODBC(CommandFrame* frame)
{
    Transfer transfer;
    if (!StartTransfer(frame, /*forImport=*/true, &transfer))
        return;
    Context* context = transfer.context;
    IE_Settings& settings = transfer.settings;
    const bool withBlob = transfer.withBlob;
    ImportedDocument document;
    // A table the data source no longer has is chosen again in the dialog.
    if (!transfer.columns.empty() && !ReadRemoteRows(*context, transfer.quoted, transfer.columns, &document))
        return;
    IE engine(settings);
    engine.SetDocument(std::move(document));
    if (transfer.dialog) {
        // The pairing the run would use, offered to the user.
        std::vector<int16_t> fields;
        for (const IE_Field& column : settings.importColumns)
            fields.push_back(column.HasFieldTarget() && column.table == settings.table ? column.field : int16_t(0));
        if (!RunTransferDialog(transfer, /*forImport=*/true, 0, &fields)) {
            SetOKStatus(0);   // cancelled: nothing imported
            return;
        }
        if (transfer.tableChanged) {
            // The rows of the table chosen instead (perhaps of another data
            // source), its columns as it gives them.
            context = transfer.context;
            if (!ReadRemoteRows(*context, transfer.quoted, transfer.columns, &document))
                return;
            settings.importColumns.clear();
            settings.columnsStored = true;
            engine.SetDocument(std::move(document));
        }
        for (size_t i = 0; i < settings.importColumns.size(); ++i) {
            IE_Field& column = settings.importColumns[i];
            const int16_t field = i < fields.size() ? fields[i] : int16_t(0);
            column.table = field > 0 ? settings.table : int16_t(0);
            column.field = field;
            column.variable.clear();
        }
        settings.columnsStored = true;
    }
    const bool done = engine.Import();
    if (withBlob && done)
        StoreTransferSettings(frame, transfer, /*forImport=*/true, {});
    SetOKStatus(done ? 1 : 0);
}

// Export through SQL: [table;] remote table; settings BLOB. Every record
// of the selection becomes a row of the remote table, the export columns
// (every field, or those of the settings) paired with its columns in
// order, through one prepared INSERT.
void ExportToDataSource(CommandFrame* frame)
{
    Transfer transfer;
    if (!StartTransfer(frame, /*forImport=*/false, &transfer))
        return;
    Context* context = transfer.context;
    const std::string& quoted = transfer.quoted;
    const std::vector<ColumnsInfo>& columns = transfer.columns;
    IE_Settings& settings = transfer.settings;
    const bool withBlob = transfer.withBlob;
    IE engine(settings);
    // Export column i goes to remote column remoteOf[i]; remote column k
    // takes the field pairing[k] (0: none).
    std::vector<size_t> remoteOf;
    std::vector<int16_t> pairing;
    if (transfer.dialog || transfer.pairingStored) {
        // The rows start as the settings pair them (unpaired without any).
        std::vector<int16_t> fields = transfer.storedPairing;
        if (!transfer.pairingStored)
            for (const IE_Field& column : settings.exportColumns)
                fields.push_back(
                    column.HasFieldTarget() && column.table == settings.table ? column.field : int16_t(0));
        fields.resize(columns.size(), 0);
        const TableState* state = GetTableState(settings.table);
        if (transfer.dialog
            && !RunTransferDialog(transfer, /*forImport=*/false, state != nullptr ? state->selectionSize : 0, &fields)) {
            SetOKStatus(0);   // cancelled: nothing exported
            return;
        }
        pairing = fields;
        // Another data source chosen in the dialog takes the rows.
        context = transfer.context;
        // The columns of the fields chosen, in the remote table's order.
        settings.exportColumns.clear();
        engine.DefaultExportColumns();
        const std::vector<IE_Field> every = std::move(settings.exportColumns);
        settings.exportColumns.clear();
        for (size_t i = 0; i < fields.size(); ++i)
            for (const IE_Field& column : every)
                if (fields[i] > 0 && column.field == fields[i]) {
                    settings.exportColumns.push_back(column);
                    remoteOf.push_back(i);
                    break;
                }
    } else {
        if (settings.exportColumns.empty())
            engine.DefaultExportColumns();
        pairing.assign(columns.size(), 0);
        for (size_t i = 0; i < std::min(settings.exportColumns.size(), columns.size()); ++i) {
            remoteOf.push_back(i);
            const IE_Field& column = settings.exportColumns[i];
            if (column.HasFieldTarget() && column.table == settings.table)
                pairing[i] = column.field;
        }
    }
    const size_t count = remoteOf.size();
    if (count == 0) {
        SetOKStatus(0);
        ShowIEMessage(kMessageExportProblem, kIEErrNoRecords, "the export has no column for the remote table");
        return;
    }
    const char quote = context->database.GetQuoteChar();
    std::string text = "INSERT INTO " + quoted + " (";
    std::string markers;
    for (size_t i = 0; i < count; ++i) {
        std::string name;
        if (!QuoteODBCIdentifier(columns[remoteOf[i]].name, quote, &name)) {
            RecordError(*context, kODBCErrBadReference);
            return;
        }
        text += (i > 0 ? ", " : "") + name;
        markers += i > 0 ? ", ?" : "?";
    }
    text += ") VALUES (" + markers + ")";
    CODBCRecordSet& statement = StatementOf(*context);
    CODBCError diagnostic;
    if (!statement.Prepare(text, &diagnostic)) {
        RecordError(*context, kODBCErrDriver, &diagnostic);
        return;
    }
    // The columns of picture and BLOB fields send their bytes as binary
    // data; with none, every value goes as a text.
    std::vector<bool> bytesColumn(count, false);
    bool anyBytes = false;
    const VStructure* structure = DatabaseStructure();
    if (const VTableDef* definition = structure != nullptr && settings.table >= 1
                && settings.table <= structure->CountTables()
            ? structure->TableDef(settings.table)
            : nullptr)
        for (size_t i = 0; i < count; ++i) {
            const IE_Field& column = settings.exportColumns[i];
            const bool field = column.kind == IE_FieldKind::IE_CritField && column.HasFieldTarget()
                && column.table == settings.table && definition->IsValidField(column.field);
            const int16_t type = field ? definition->FieldType(column.field) : int16_t(0);
            bytesColumn[i] = type == kColumnPicture || type == kColumnBlob;
            anyBytes = anyBytes || bytesColumn[i];
        }
    bool failed = false;
    engine.SetRowSink([&](const std::vector<std::string>& values) {
        if (anyBytes) {
            std::vector<CODBCParameter> typed(count);
            for (size_t i = 0; i < count; ++i) {
                const std::string value = i < values.size() ? values[i] : std::string();
                CODBCParameter& parameter = typed[i];
                if (bytesColumn[i]) {
                    parameter.cType = SQL_C_BINARY;
                    parameter.bytes = value;
                } else if (settings.exportColumns[i].type == kColumnDate) {
                    std::unique_ptr<std::string> date = DateParameter(value);
                    parameter.null = date == nullptr;
                    parameter.bytes = date != nullptr ? std::move(*date) : std::string();
                } else {
                    parameter.bytes = MacToAnsi(value);
                }
            }
            if (statement.ExecutePrepared(typed, &diagnostic))
                return true;
            failed = true;
            return false;
        }
        std::vector<std::unique_ptr<std::string>> parameters;
        for (size_t i = 0; i < count; ++i) {
            const std::string value = i < values.size() ? values[i] : std::string();
            if (settings.exportColumns[i].type == kColumnDate)
                parameters.push_back(DateParameter(value));
            else
                parameters.push_back(std::make_unique<std::string>(MacToAnsi(value)));
        }
        if (statement.ExecutePrepared(parameters, &diagnostic))
            return true;
        failed = true;
        return false;
    });
    const bool done = engine.Export();
    statement.Reset();
    if (failed) {
        RecordError(*context, kODBCErrDriver, &diagnostic);
        return;
    }
    if (withBlob && done)
        StoreTransferSettings(frame, transfer, /*forImport=*/false, pairing);
    SetOKStatus(done ? 1 : 0);
}

} // namespace odbccommands

void SetODBCDialogDelegate(ODBC_DialogDelegate& delegate)
{
    odbccommands::sDialogs = &delegate;
}

void ResetODBCDialogDelegate()
{
    odbccommands::sDialogs = &odbccommands::sNullDialogs;
}

int32_t ODBCTimeSeconds(const std::string& text)
{
    const size_t blank = text.rfind(' ');
    const size_t start = blank == std::string::npos ? 0 : blank + 1;
    // Hours, minutes and seconds: digits between colons, each kept below a
    // bound so that no sum overflows; a fraction after the seconds is left.
    int32_t parts[3] = {0, 0, 0};
    int32_t part = 0;
    bool digits = false;
    for (size_t i = start; i < text.size() && part < 3; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            parts[part] = std::min<int32_t>(parts[part] * 10 + (c - '0'), 99999);
            digits = true;
        } else if (c == ':' && digits) {
            ++part;
            digits = false;
        } else
            break;
    }
    if (part == 0)
        return 0;   // no colon: no time
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

ParsedStatement ParseStatement(const std::string& source)
{
    ParsedStatement parsed;
    if (source.find("<<") == std::string::npos || source.rfind("<<", 0) == 0) {
        parsed.text = source;
        return parsed;
    }
    bool literal = false;
    size_t at = 0;
    while (at < source.size()) {
        const size_t quote = source.find('\'', at);
        std::string piece = source.substr(at, quote == std::string::npos ? std::string::npos : quote - at);
        if (!literal) {
            for (size_t open = piece.find("<<"); open != std::string::npos; open = piece.find("<<", open)) {
                const size_t close = piece.find(">>", open + 2);
                if (close == std::string::npos)
                    break;
                parsed.references.push_back(piece.substr(open + 2, close - open - 2));
                piece = piece.substr(0, open) + "?" + piece.substr(close + 2);
                open += 1;
            }
        }
        parsed.text += piece;
        if (quote == std::string::npos)
            break;
        parsed.text += '\'';
        literal = !literal;
        at = quote + 1;
    }
    return parsed;
}

void RegisterODBCCommands()
{
    RegisterCommand(kCommandSQLConnect, CmdSQLConnect);
    RegisterCommand(kCommandSQLDisconnect, CmdSQLDisconnect);
    RegisterCommand(kCommandSQLExecute, CmdSQLExecute);
    RegisterCommand(kCommandSQLEndOfResult, AtEndOfResult);
    RegisterCommand(kCommandSQLLoadRows, CmdSQLLoadRows);
    RegisterCommand(kCommandSQLSetOption, CmdSQLSetOption);
    RegisterCommand(kCommandSQLGetOption, CmdSQLGetOption);
    RegisterCommand(kCommandSQLBindParameter, CmdSQLBindParameter);
    RegisterCommand(kCommandSQLCancelLoad, CancelLoading);
    RegisterCommand(kCommandSQLLastError, CmdSQLLastError);
    RegisterCommand(kCommandImportThroughSQL, ImportFromODBC);
    RegisterCommand(kCommandExportThroughSQL, ExportToDataSource);
}

void UnregisterODBCCommands()
{
    ReleaseODBCContexts();
    for (int16_t command : {kCommandSQLConnect, kCommandSQLDisconnect, kCommandSQLExecute, kCommandSQLEndOfResult,
             kCommandSQLLoadRows, kCommandSQLLastError, kCommandSQLBindParameter, kCommandSQLCancelLoad, kCommandSQLSetOption,
             kCommandSQLGetOption, kCommandImportThroughSQL, kCommandExportThroughSQL})
        RegisterCommand(command, nullptr);
}

void ReleaseODBCContexts()
{
    sContexts.clear();
}

void ReleaseODBCContextOf(int16_t process)
{
    odbccommands::sContexts.erase(process);
}

ODBC_IE_Settings StoredPairingOf(const ODBCDialogRun& run)
{
    ODBC_IE_Settings stored;
    stored.table = run.table;
    stored.remoteTable = run.remoteTable;
    for (const ODBCPairedColumn& column : run.columns) {
        if (column.field > 0) {
            stored.columns.push_back(odbccommands::BoundColumn(run.table, column.field));
            continue;
        }
        stored.columns.push_back({0, 0, column.name, uint8_t(odbccommands::ColumnTypeOf(column.sqlType)), 0});
    }
    return stored;
}

void ApplyStoredPairing(const ODBC_IE_Settings& stored, ODBCDialogRun* run)
{
    if (run->remoteTable.empty() && !stored.remoteTable.empty() && run->describe
        && std::find(run->tables.begin(), run->tables.end(), stored.remoteTable) != run->tables.end()) {
        std::vector<ODBCPairedColumn> columns;
        if (run->describe(stored.remoteTable, &columns)) {
            run->remoteTable = stored.remoteTable;
            run->columns = std::move(columns);
        }
    }
    for (size_t i = 0; i < run->columns.size() && i < stored.columns.size(); ++i)
        run->columns[i].field = odbccommands::StoredField(stored.columns[i], run->table);
}
