// The language's ODBC commands.
#include "importexport/odbc/ODBCCommands.h"

#include "importexport/TextFormats.h"
#include "importexport/odbc/ODBCClient.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/SpecialErrorReporters.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <array>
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
};

struct Context {
    CODBCDatabase database;
    std::unique_ptr<CODBCRecordSet> statement;
    std::vector<Target> targets;
    int16_t code = 0;
    std::string message;
    std::string state;
    int32_t native = 0;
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
        SetCellType(&cell, kCellBoolean);
        cell.bytes[kCellValueOffset] = text == "1" || text == "t" || text == "true" ? 1 : 0;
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

// Loads one row into the targets; false on a driver error.
bool LoadRow(Context& context, bool* loaded)
{
    *loaded = false;
    CODBCError diagnostic;
    bool got = false;
    if (!context.statement->Fetch(&got, &diagnostic)) {
        RecordError(context, kODBCErrDriver, &diagnostic);
        return false;
    }
    if (!got)
        return true;
    *loaded = true;
    for (size_t i = 0; i < context.targets.size(); ++i) {
        Target& target = context.targets[i];
        if (int16_t(i + 1) > context.statement->ColumnCount())
            break;   // a target past the result's columns takes nothing
        std::string text;
        bool null = false;
        if (!context.statement->ColumnText(int16_t(i + 1), &text, &null, &diagnostic)) {
            RecordError(context, kODBCErrDriver, &diagnostic);
            return false;
        }
        text = AnsiToMac(text);   // the driver's side is ANSI
        ValueCell current{};
        SetCellType(&current, kCellUndefined);
        if (CurrentValue(target, &current) && IsArrayType(CellType(&current))) {
            target.rows.push_back(text);
            StoreArray(target, CellType(&current));
        } else {
            StoreScalar(target, text);
        }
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
    if (!context.database.Connect(dataSource, user, password, &diagnostic))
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
    for (int16_t n = 2; n <= frame->argumentCount; ++n) {
        const uint8_t* record = ArgRecord(frame, n);
        if (record == nullptr || !IsReferenceArg(record) || record[kArgTokenKindOffset] != 9) {
            RecordError(*context, kODBCErrBadTarget);
            return;
        }
        Target target;
        std::memcpy(target.reference.data(), record, kArgReferenceSize);
        targets.push_back(std::move(target));
    }
    if (!context->statement)
        context->statement = std::make_unique<CODBCRecordSet>(context->database);
    CODBCError diagnostic;
    if (!context->statement->Execute(MacToAnsi(ArgPStringText(frame, 1)), &diagnostic)) {
        RecordError(*context, kODBCErrDriver, &diagnostic);
        return;
    }
    context->targets = std::move(targets);
    // Every array target starts empty.
    for (const Target& target : context->targets) {
        ValueCell current{};
        SetCellType(&current, kCellUndefined);
        if (CurrentValue(target, &current) && IsArrayType(CellType(&current)))
            StoreArray(target, CellType(&current));
    }
}

void CmdSQLEndOfResult(CommandFrame* frame)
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

void CmdSQLLastError(CommandFrame* frame)
{
    Context* context = FindContext();
    if (context == nullptr)
        return;
    SetVarArgLong(frame, 1, context->code);
    unsigned char text[256];
    Pascal(context->message, text);
    SetVarArgString(frame, 2, text);
    Pascal(context->state, text);
    SetVarArgString(frame, 3, text);
    SetVarArgLong(frame, 4, context->native);
}

} // namespace odbccommands

using namespace odbccommands;

void RegisterODBCCommands()
{
    RegisterCommand(kCommandSQLConnect, CmdSQLConnect);
    RegisterCommand(kCommandSQLDisconnect, CmdSQLDisconnect);
    RegisterCommand(kCommandSQLExecute, CmdSQLExecute);
    RegisterCommand(kCommandSQLEndOfResult, CmdSQLEndOfResult);
    RegisterCommand(kCommandSQLLoadRows, CmdSQLLoadRows);
    RegisterCommand(kCommandSQLLastError, CmdSQLLastError);
}

void UnregisterODBCCommands()
{
    ReleaseODBCContexts();
    for (int16_t command : {kCommandSQLConnect, kCommandSQLDisconnect, kCommandSQLExecute, kCommandSQLEndOfResult,
             kCommandSQLLoadRows, kCommandSQLLastError})
        RegisterCommand(command, nullptr);
}

void ReleaseODBCContexts()
{
    sContexts.clear();
}
