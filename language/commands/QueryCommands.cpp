// The query commands.
#include "language/commands/QueryCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "db/QuerySettings.h"
#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/session/UserRecordWindow.h"

#include "net/RequestChannel.h"

#include "protocol/RecordBuffer.h"
#include "protocol/SharedRequestCodes.h"

#include "framework/core/Dates.h"
#include "framework/core/HandleHelpers.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/PStr.h"
#include "framework/core/VValue.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

namespace {

NullQueryEditorDelegate sNullEditors;
QueryEditorDelegate* sEditors = &sNullEditors;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kEditorsSlotListed = (RegisterDelegateSlot("QueryEditorDelegate",
    [](const void*) { return sEditors != &sNullEditors; }, nullptr), true);

// The three entries the rest of the line gives: the code, the position and
// a context word.
constexpr int16_t kRestOfLineEntries = 3;

// Operator codes as the tokenizer gives them.
constexpr int32_t kOperatorLess = 4;
constexpr int32_t kOperatorGreater = 5;
constexpr int32_t kOperatorEqual = 6;
constexpr int32_t kOperatorNotEqual = 7;
constexpr int32_t kOperatorAnd = 8;
constexpr int32_t kOperatorOr = 9;
constexpr int32_t kOperatorLessOrEqual = 11;
constexpr int32_t kOperatorGreaterOrEqual = 12;
constexpr int32_t kOperatorStar = 3;
constexpr int32_t kOperatorRange = 13;   // +/-
// The message a failed indexed search is reported with.
constexpr int16_t kMessageIndexedSearch = 83;

// Comparisons and conjunctions of a criteria line.
constexpr uint8_t kCompareEqual = 1;
constexpr uint8_t kCompareNotEqual = 2;
constexpr uint8_t kCompareGreater = 3;
constexpr uint8_t kCompareGreaterOrEqual = 4;
constexpr uint8_t kCompareLess = 5;
constexpr uint8_t kCompareLessOrEqual = 6;
constexpr uint8_t kConjunctionAnd = 1;
constexpr uint8_t kConjunctionOr = 2;
constexpr uint8_t kConjunctionExcept = 3;

int32_t RealToLongRounded(double real)
{
    if (!(real > -2147483648.0 && real < 2147483647.0))
        return real > 0 ? INT32_MAX : INT32_MIN;
    return int32_t(std::lround(real));
}

bool IsOpening(uint8_t kind)
{
    return kind == TokOpenParen || kind == TokOpenBrace || kind == TokOpenCharIndex;
}

bool IsClosing(uint8_t kind)
{
    return kind == TokCloseParen || kind == TokCloseBrace || kind == TokCloseCharIndex;
}

// The formula's code and position among the arguments (the rest of the
// line's entries); false when there are none. A compiled formula (position
// 0xFFFF and its routine) never arrives: this client runs every method
// interpreted.
bool FormulaArgumentsOf(const CommandFrame* frame, int16_t* table, Handle* code, int16_t* position)
{
    const int16_t count = frame->argumentCount;
    *table = 0;
    int16_t first = 0;
    if (count >= kRestOfLineEntries + 1) {
        *table = TableReferenceArgument(frame, 1);
        first = 1;
    } else if (count >= kRestOfLineEntries - 1) {
        first = 0;
    } else {
        if (count == 1)
            *table = TableReferenceArgument(frame, 1);
        return false;
    }
    *code = static_cast<Handle>(frame->arguments[first]);
    *position = int16_t(reinterpret_cast<intptr_t>(frame->arguments[first + 1]));
    return *code != nullptr;
}

// The table of the running method (a table's or a form's), 0 for none.
int16_t MethodTable()
{
    const MethodFrame* method = CurrentMethodFrame;
    return method != nullptr && method->tableNumber > 0 ? method->tableNumber : int16_t(0);
}

// The table a command that names none acts on: the process's default
// table. A process that set none keeps the running method's table, as the
// methods written before the default table was kept expect.
int16_t DefaultTable()
{
    const int16_t table = ProcessDefaultTable();
    return table > 0 ? table : MethodTable();
}

// The record numbers of the selection, in order.
std::vector<int32_t> SelectionRecords(int16_t table)
{
    std::vector<int32_t> records;
    const TableState* state = GetTableState(table);
    for (int32_t position = 0; state != nullptr && position < state->selectionSize; ++position) {
        const int32_t record = GetSelectedRecordNumber(position, table);
        if (record >= 0)
            records.push_back(record);
    }
    return records;
}

// Selects the records of the table for which the formula holds, among all
// records or those of the current selection. The language error of the
// formula (0: none).
int16_t QueryByFormula(Handle formula, int16_t table, bool withinSelection)
{
    (void)CurrentRecordNumberRange(table);   // the cache keeps it: the bit tables below are that long
    // Results that go elsewhere leave the selection as it was.
    std::optional<KeptSelection> kept;
    if (CurrentDatabaseProcess().queryDestinationKind != kQueryDestinationSelection)
        kept.emplace(table);
    if (!withinSelection)
        (void)SelectAllRecords(table);   // a refused request leaves an empty selection to search
    const std::vector<int32_t> candidates = SelectionRecords(table);
    // Records created in the current transaction are numbered from
    // kFirstTransactionRecord: their bits go into a second table.
    const int32_t stored = TableRecordCount(table);
    const int32_t created = BitCountOf(int16_t(-table));
    OwnedHandle bits(TbNewHandleClear(BitTableByteSize(stored)));
    OwnedHandle createdBits(created > 0 ? TbNewHandleClear(BitTableByteSize(created)) : nullptr);
    if (!bits || (created > 0 && !createdBits))
        return 0;
    int16_t err = 0;
    for (int32_t record : candidates) {
        if (!MakeRecordCurrent(record, table, false))
            continue;
        bool holds = false;
        err = EvaluateFormulaOnRecord(formula, table, &holds);
        if (err != 0)
            break;
        if (!holds)
            continue;
        if (record < stored)
            reinterpret_cast<uint8_t*>(*bits.Get())[record / 8] |= uint8_t(1u << (record % 8));
        else if (const int32_t n = record - kFirstTransactionRecord; n >= 0 && n < created)
            reinterpret_cast<uint8_t*>(*createdBits.Get())[n / 8] |= uint8_t(1u << (n % 8));
    }
    UnloadCurrentRecord(table);
    if (err == 0) {
        // The process's query settings place what was found; a refused
        // request keeps what the server had.
        int16_t placed = 0;
        // The count placed is not needed here.
        (void)PlaceClientQueryResult(bits.Get(), stored, createdBits.Get(), created, table, &placed);
    }
    return err;
}

} // namespace

void ApplyFormula(Handle formula, int16_t table)
{
    const std::vector<int32_t> records = SelectionRecords(table);
    TableState* state = GetTableState(table);
    MethodFrame* frame = CurrentMethodFrame;
    const Handle statement = frame != nullptr ? frame->currentStatement : nullptr;
    int32_t position = 0;
    for (int32_t record : records) {
        if (!MakeRecordCurrent(record, table, false)) {
            ++position;
            continue;
        }
        state->selectionPosition = position++;
        ValueCell result;
        ResetCell(&result);
        EvaluateFormula(nullptr, nullptr, formula, 1, &result, table, 0, nullptr, -1, nullptr, frame);
        ClearValue(&result);
        if (frame != nullptr)
            frame->currentStatement = statement;
        if (LastLanguageError != 0)
            break;
        if (state->modified != 0)
            (void)SaveCurrentRecord(table, nullptr, false);   // a failed save is reported by the save
    }
}

namespace {

bool TypedCriteriaValue(const ValueCell* cell, uint8_t fieldType, FieldValue* value);

// The criteria value of argument n converted to the field's form; false
// with language error 54 when it does not suit the field.
bool CriteriaValue(const CommandFrame* frame, int16_t n, uint8_t fieldType, FieldValue* value)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr) {
        RaiseCommandError(kErrValueTypeMismatch);
        return false;
    }
    const uint8_t type = CellType(cell);
    if (type == kCellText || type == kCellFixedString || type == kCellString) {
        unsigned char text[256] = {};
        (void)ValueToPString(cell, text);   // a text always converts
        switch (fieldType) {
        case kFieldAlpha:
        case kFieldText:
            if (text[0] > kMaxAlphaLength)
                text[0] = uint8_t(kMaxAlphaLength);
            std::memcpy(value->alpha, text, size_t(text[0]) + 1);
            return true;
        case kFieldReal:
            (void)TextToReal(text, &value->real, false);   // unreadable text reads as 0
            return true;
        case kFieldDate: {
            VDateRecord date{};
            TextToDate(text, &date);
            value->date[0] = date.day;
            value->date[1] = date.month;
            value->date[2] = date.year;
            return true;
        }
        case kFieldBoolean: {
            // True is the word "true" or "1": the language's own word for
            // true belongs to a string list this client does not carry.
            std::string word(reinterpret_cast<const char*>(text + 1), text[0]);
            for (char& c : word)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            value->word = word == "true" || word == "1" ? 1 : 0;
            return true;
        }
        case kFieldInteger:
            value->word = int16_t(PStrToLong(text));
            return true;
        case kFieldLongint:
            value->longValue = PStrToLong(text);
            return true;
        case kFieldTime:
            TextToTime(text, &value->longValue);
            return true;
        default:
            RaiseCommandError(kErrValueTypeMismatch);
            return false;
        }
    }
    if (TypedCriteriaValue(cell, fieldType, value))
        return true;
    RaiseCommandError(kErrValueTypeMismatch);
    return false;
}

// A value that is not a text in the field's form: a real or a longint for
// a number field, else a value of the field's own kind; false when it does
// not suit the field.
bool TypedCriteriaValue(const ValueCell* cell, uint8_t fieldType, FieldValue* value)
{
    const uint8_t type = CellType(cell);
    const bool number = type == kCellReal || type == kCellLongint;
    const double real = type == kCellReal ? CellReal(cell, kCellValueOffset)
                                          : double(CellLong(cell, kCellValueOffset));
    switch (fieldType) {
    case kFieldReal:
        if (!number)
            break;
        value->real = real;
        return true;
    case kFieldInteger:
        if (!number)
            break;
        value->word = int16_t(RealToLongRounded(real));
        return true;
    case kFieldLongint:
        if (!number)
            break;
        value->longValue = RealToLongRounded(real);
        return true;
    case kFieldDate:
        if (type != kCellDate)
            break;
        for (int i = 0; i < 3; ++i)
            value->date[i] = CellWord(cell, kCellDateOffset + 2 * i);
        return true;
    case kFieldBoolean:
        if (type != kCellBoolean)
            break;
        value->word = cell->bytes[kCellValueOffset] != 0 ? 1 : 0;
        return true;
    case kFieldTime:
        if (type != kCellTime)
            break;
        value->longValue = CellLong(cell, kCellValueOffset);
        return true;
    default:
        break;
    }
    return false;
}

// The key of argument n for an indexed field: a text for an alpha field,
// else as TypedCriteriaValue; false with language error 18 when it does
// not suit the field.
bool IndexKeyValue(const CommandFrame* frame, int16_t n, uint8_t fieldType, FieldValue* value)
{
    const ValueCell* cell = ArgValue(frame, n);
    const uint8_t type = cell != nullptr ? CellType(cell) : kCellUndefined;
    const bool text = type == kCellText || type == kCellFixedString || type == kCellString;
    if (cell != nullptr && text && (fieldType == kFieldAlpha || fieldType == kFieldText)) {
        unsigned char key[256] = {};
        (void)ValueToPString(cell, key);   // a text always converts
        if (key[0] > kMaxAlphaLength)
            key[0] = uint8_t(kMaxAlphaLength);
        std::memcpy(value->alpha, key, size_t(key[0]) + 1);
        return true;
    }
    if (cell != nullptr && !text && TypedCriteriaValue(cell, fieldType, value))
        return true;
    RaiseCommandError(kErrValueDoesNotSuitField);
    return false;
}

uint8_t ComparisonOfText(const unsigned char* text)
{
    const std::string word(reinterpret_cast<const char*>(text + 1), text[0]);
    if (word == "#")
        return kCompareNotEqual;
    if (word == ">=")
        return kCompareGreaterOrEqual;
    if (word == "<=")
        return kCompareLessOrEqual;
    if (word == ">")
        return kCompareGreater;
    if (word == "<")
        return kCompareLess;
    return kCompareEqual;
}

uint8_t ComparisonOfOperator(int32_t code)
{
    switch (code) {
    case kOperatorLess: return kCompareLess;
    case kOperatorGreater: return kCompareGreater;
    case kOperatorNotEqual: return kCompareNotEqual;
    case kOperatorLessOrEqual: return kCompareLessOrEqual;
    case kOperatorGreaterOrEqual: return kCompareGreaterOrEqual;
    case kOperatorEqual:
    default: return kCompareEqual;
    }
}

bool ConjunctionOfOperator(int32_t code, uint8_t* conjunction)
{
    switch (code) {
    case kOperatorAnd: *conjunction = kConjunctionAnd; return true;
    case kOperatorOr: *conjunction = kConjunctionOr; return true;
    case kOperatorNotEqual: *conjunction = kConjunctionExcept; return true;
    default: return false;
    }
}

// Runs the table's pending criteria; the first record of the result
// becomes current.
void RunPendingCriteria(int16_t table, bool withinSelection)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.queryInSelection = withinSelection;
    (void)RunQuery(table, 1);   // the count shows in the selection; a failure in OK
    process.queryInSelection = false;
    if (process.queryDestinationKind == kQueryDestinationSelection)
        TakeFirstRecordStep(table);
}

} // namespace

void SetQueryEditorDelegate(QueryEditorDelegate& delegate)
{
    sEditors = &delegate;
}

void ResetQueryEditorDelegate()
{
    sEditors = &sNullEditors;
}

// --- formulas ---

bool FormulaArguments(const CommandFrame* frame, int16_t* table, Handle* code, int16_t* position)
{
    return FormulaArgumentsOf(frame, table, code, position);
}

Handle CopyFormulaTokens(Handle code, int16_t position, bool stopAtSeparator, int16_t* end, bool* separator)
{
    if (separator != nullptr)
        *separator = false;
    if (end != nullptr)
        *end = position;
    Handle formula = NewCodeBlock();
    if (formula == nullptr || code == nullptr)
        return formula;
    HandleLockGuard lock(code);
    int32_t depth = 0;
    for (;;) {
        const uint8_t* token = nullptr;
        const int16_t before = position;
        NextTokenInPlace(code, &token, &position);
        const uint8_t kind = token[0];
        if (kind == TokEnd || position == before)
            break;
        if (IsClosing(kind)) {
            if (depth == 0)
                break;
            --depth;
        } else if (IsOpening(kind)) {
            ++depth;
        } else if (kind == TokSemicolon && depth == 0 && stopAtSeparator) {
            if (separator != nullptr)
                *separator = true;
            if (end != nullptr)
                *end = position;
            break;
        }
        AppendToken(formula, token);
        if (LastToolboxError != 0)
            break;
        if (end != nullptr)
            *end = position;
    }
    return formula;
}

int16_t EvaluateFormulaOnRecord(Handle formula, int16_t table, bool* result)
{
    *result = false;
    MethodFrame* frame = CurrentMethodFrame;
    const Handle statement = frame != nullptr ? frame->currentStatement : nullptr;
    ValueCell value;
    ResetCell(&value);
    EvaluateFormula(nullptr, nullptr, formula, 0, &value, table, 0, nullptr, -1, nullptr, frame);
    if (frame != nullptr)
        frame->currentStatement = statement;
    *result = CellType(&value) == kCellBoolean && value.bytes[kCellValueOffset] != 0;
    ClearValue(&value);
    return LastLanguageError;
}

// --- the commands ---

void CmdSelectByFormula(CommandFrame* frame)
{
    const bool apply = frame->commandNumber == kCommandApplyFormula;
    const bool withinSelection = frame->commandNumber == kCommandSelectByFormulaInSelection;
    int16_t table = 0;
    Handle code = nullptr;
    int16_t position = 0;
    const bool given = FormulaArgumentsOf(frame, &table, &code, &position);
    if (table == 0)
        table = DefaultTable();
    if (table <= 0)
        return;
    if (GetTableState(table) == nullptr) {
        RaiseCommandError(kErrBadTableOrField);
        return;
    }
    OwnedHandle formula(given ? CopyFormulaTokens(code, position, false, nullptr, nullptr) : nullptr);
    const bool haveFormula = formula && CodeBlockLength(formula.Get()) > 0;
    DatabaseProcess& process = CurrentDatabaseProcess();
    TableState* state = GetTableState(table);
    const bool keepRecord = !apply && process.queryDestinationKind != kQueryDestinationSelection && state->loaded;
    const int32_t keptRecord = state->recordNumber;
    const uint8_t keptModified = state->modified;
    if (keepRecord)
        // A stack that is full keeps the record as it is.
        (void)PushRecord(table);
    if (haveFormula) {
        if (apply)
            ApplyFormula(formula.Get(), table);
        else
            (void)QueryByFormula(formula.Get(), table, withinSelection);   // the error is left pending
    } else if (!apply) {
        process.queryInSelection = withinSelection;
        (void)sEditors->RunFormulaEditor(table, withinSelection);   // no editor: nothing selected
        process.queryInSelection = false;
    }
    if (keepRecord) {
        PopRecord(table);
        state->recordNumber = keptRecord;
        state->modified = keptModified;
    } else if (!apply && process.queryDestinationKind == kQueryDestinationSelection) {
        TakeFirstRecordStep(table);
    }
}

void CmdSelectByCriteria(CommandFrame* frame)
{
    const bool withinSelection = frame->commandNumber == kCommandQueryCriteriaInSelection;
    uint8_t conjunction = kConjunctionAnd;
    // The table named, else the field's (a criterion is of its field's
    // table whatever the default table), else the default table.
    int16_t table = 0;
    int16_t item = 1;
    int32_t code = 0;
    if (OperatorArgument(frame, 1, &code) && ConjunctionOfOperator(code, &conjunction)) {
        item = 2;
    } else if (const int16_t given = TableReferenceArgument(frame, 1); given != 0) {
        table = given;
        item = OperatorArgument(frame, 2, &code) && ConjunctionOfOperator(code, &conjunction) ? int16_t(3)
                                                                                               : int16_t(2);
    }
    if (frame->argumentCount >= item + 2) {
        int16_t fieldTable = 0;
        int16_t field = 0;
        if (!FieldArgument(frame, item, &fieldTable, &field)) {
            RaiseCommandError(kErrNotAField);
            return;
        }
        if (table == 0)
            table = fieldTable;
        uint8_t comparison = kCompareEqual;
        if (OperatorArgument(frame, item + 1, &code)) {
            comparison = ComparisonOfOperator(code);
        } else {
            unsigned char text[256] = {};
            GetArgPString(frame, int16_t(item + 1), text);
            comparison = ComparisonOfText(text);
        }
        const uint8_t fieldType = FieldTypeOf(fieldTable, field);
        FieldValue value;
        if (!CriteriaValue(frame, int16_t(item + 2), fieldType, &value))
            return;
        if (LastLanguageError != 0)
            return;
        if (table == 0) {
            RaiseCommandError(kErrNoTable);
            return;
        }
        TableState* state = GetTableState(table);
        if (state == nullptr) {
            RaiseCommandError(kErrBadTableOrField);
            return;
        }
        if (state->queryLineCount >= kMaxCriteriaLines) {
            RaiseCommandError(kErrTooManyCriteria);
            return;
        }
        const uint8_t first = state->queryLineCount == 0 ? uint8_t(0) : conjunction;
        AddQueryLine(table, fieldTable, field, comparison, &value, first, fieldType);
        int32_t star = 0;
        if (frame->argumentCount > item + 2 && OperatorArgument(frame, int16_t(item + 3), &star)
            && star == kOperatorStar)
            return;   // more criteria follow in later calls
    }
    if (LastLanguageError != 0)
        return;
    if (table == 0)
        table = DefaultTable();
    if (table == 0 || GetTableState(table) == nullptr) {
        RaiseCommandError(kErrNoTable);
        return;
    }
    DatabaseProcess& process = CurrentDatabaseProcess();
    TableState* state = GetTableState(table);
    const bool keepRecord = process.queryDestinationKind != kQueryDestinationSelection && state->loaded;
    const int32_t keptRecord = state->recordNumber;
    const uint8_t keptModified = state->modified;
    if (keepRecord)
        // A stack that is full keeps the record as it is.
        (void)PushRecord(table);
    process.queryInSelection = withinSelection;
    (void)RunQuery(table, 1);   // the count shows in the selection; a failure in OK
    process.queryInSelection = false;
    if (keepRecord) {
        PopRecord(table);
        state->recordNumber = keptRecord;
        state->modified = keptModified;
    } else if (process.queryDestinationKind == kQueryDestinationSelection) {
        TakeFirstRecordStep(table);
    }
}

void CmdRunQueryEditor(CommandFrame* frame)
{
    int16_t table = TableReferenceArgument(frame, 1);
    if (table == 0)
        table = DefaultTable();
    if (table == 0) {
        RaiseCommandError(kErrNoTable);
        return;
    }
    TableState* state = GetTableState(table);
    if (state == nullptr) {
        RaiseCommandError(kErrBadTableOrField);
        return;
    }
    ServiceDebugWindowIfOpen();
    if (state->queryLineCount > 0) {
        RunPendingCriteria(table, false);
        return;
    }
    // The editor is asked whatever the "*" says: it has no form that runs
    // without its dialog. A cancelled editor leaves the selection, whose
    // first record becomes current as after any query.
    CurrentDatabaseProcess().queryInSelection = false;
    (void)sEditors->RunQueryEditor(table, false);   // a cancelled editor leaves the selection
    if (CurrentDatabaseProcess().queryDestinationKind == kQueryDestinationSelection)
        TakeFirstRecordStep(table);
}

void CmdSelectByIndex(CommandFrame* frame)
{
    if (frame->argumentCount == 0) {
        // The index query window lets the user give the values.
        const int16_t table = DefaultTable();
        TableState* state = GetTableState(table);
        if (table <= 0 || state == nullptr)
            return;
        UnloadCurrentRecord(table);
        ServiceDebugWindowIfOpen();
        (void)sEditors->RunIndexQueryWindow(table);   // no window: the selection stays
        state = GetTableState(table);
        if (state != nullptr && state->selectionPosition >= 0 && state->selectionPosition < state->selectionSize)
            // A record that cannot be read leaves none current.
            (void)MakeRecordCurrent(GetSelectedRecordNumber(state->selectionPosition, table), table, false);
        else
            UnloadCurrentRecord(table);
        return;
    }
    // Items of field; =; value (equal to it), or field; +/-; low value;
    // high value (from one to the other). The first field fixes the table;
    // items on another table are left out.
    int16_t table = 0;
    int16_t lines = 0;
    int16_t n = 1;
    while (n + 2 <= frame->argumentCount) {
        int16_t fieldTable = 0;
        int16_t field = 0;
        if (!FieldArgument(frame, n, &fieldTable, &field)) {
            RaiseCommandError(kErrNotAField);
            return;
        }
        int32_t op = 0;
        const bool range = OperatorArgument(frame, int16_t(n + 1), &op) && op == kOperatorRange;
        const int16_t next = int16_t(n + (range ? 4 : 3));
        if (table == 0)
            table = fieldTable;
        if (fieldTable != table) {
            n = next;
            continue;
        }
        const uint8_t fieldType = FieldTypeOf(fieldTable, field);
        FieldValue low;
        FieldValue high;
        if (!IndexKeyValue(frame, int16_t(n + 2), fieldType, &low)
            || (range && !IndexKeyValue(frame, int16_t(n + 3), fieldType, &high)))
            return;
        if (!IsFieldIndexed(fieldTable, field)) {
            RaiseCommandError(kErrFieldNotIndexed);
            return;
        }
        if (lines == 0)
            ClearQueryLines(table);
        if (range) {
            AddQueryLine(table, fieldTable, field, kCompareGreaterOrEqual, &low, lines == 0 ? 0 : kConjunctionAnd,
                fieldType);
            AddQueryLine(table, fieldTable, field, kCompareLessOrEqual, &high, kConjunctionAnd, fieldType);
            lines = int16_t(lines + 2);
        } else {
            AddQueryLine(table, fieldTable, field, kCompareEqual, &low, lines == 0 ? 0 : kConjunctionAnd, fieldType);
            ++lines;
        }
        n = next;
    }
    if (table == 0 || LastLanguageError != 0)
        return;
    if (lines == 0)
        ClearQueryLines(table);
    (void)RunQuery(table, 0);   // a failure is the client error reported below
    if (const int16_t error = GetClientError(); error != 0)
        ReportErrorWithDetail(kMessageIndexedSearch, error, table, -1);
    UnloadCurrentRecord(table);
    TakeFirstRecordStep(table);
}

void RegisterQueryCommands()
{
    for (int16_t command : {kCommandSelectByFormula, kCommandSelectByFormulaInSelection, kCommandApplyFormula})
        RegisterCommand(command, CmdSelectByFormula);
    RegisterCommand(kCommandQueryCriteria, CmdSelectByCriteria);
    RegisterCommand(kCommandQueryCriteriaInSelection, CmdSelectByCriteria);
    RegisterCommand(kCommandRunQuery, CmdRunQueryEditor);
    RegisterCommand(kCommandSelectByIndex, CmdSelectByIndex);
}
