// The sort commands.
#include "language/commands/SortCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/QueryCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "db/OrderBy.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "net/ServerProgress.h"


#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace {

constexpr int32_t kOperatorStar = 3;
constexpr int32_t kOperatorLess = 4;
constexpr int32_t kOperatorGreater = 5;

// The tables whose sort lines a call ending with "*" left pending, by
// process.
std::set<std::pair<int16_t, int16_t>> sPendingSorts;

std::pair<int16_t, int16_t> PendingKey(int16_t table)
{
    return {CurrentDatabaseProcess().process, table};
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

// Text, picture, subtable and BLOB fields are no sort keys.
bool IsSortKeyType(uint8_t type)
{
    return type != kFieldText && type != kFieldPicture && type != kFieldSubtable && type != kFieldBlob
        && type != 0xFF;
}

// The table's lines start again, unless a call ending with "*" left them
// pending.
void StartSortLines(int16_t table)
{
    if (sPendingSorts.erase(PendingKey(table)) != 0)
        return;
    ReleaseTableEntryHandles(table);
}

// The sort routine's formula evaluation: the formula against the table's
// current record (loaded by the sort), its value in the sort's form.
int16_t EvaluateSortFormula(Handle formula, int16_t table, SortValue* out)
{
    MethodFrame* frame = CurrentMethodFrame;
    const Handle statement = frame != nullptr ? frame->currentStatement : nullptr;
    const int16_t savedError = LastLanguageError;
    LastLanguageError = 0;
    ValueCell value;
    ResetCell(&value);
    EvaluateFormula(nullptr, nullptr, formula, 0, &value, table, 0, nullptr, -1, nullptr, frame);
    if (frame != nullptr)
        frame->currentStatement = statement;
    const int16_t err = LastLanguageError;
    if (err == 0)
        LastLanguageError = savedError;
    *out = SortValue();
    switch (CellType(&value)) {
    case kCellReal:
        out->type = kFieldReal;
        out->real = CellReal(&value, kCellValueOffset);
        break;
    case kCellLongint:
        out->type = kFieldLongint;
        out->longValue = CellLong(&value, kCellValueOffset);
        break;
    case kCellTime:
        out->type = kFieldTime;
        out->longValue = CellLong(&value, kCellValueOffset);
        break;
    case kCellBoolean:
        out->type = kFieldBoolean;
        out->word = value.bytes[kCellValueOffset] != 0 ? 1 : 0;
        break;
    case kCellDate:
        out->type = kFieldDate;
        for (int i = 0; i < 3; ++i)
            out->date[i] = CellWord(&value, kCellDateOffset + 2 * i);
        break;
    case kCellText:
    case kCellFixedString:
    case kCellString: {
        unsigned char text[256] = {};
        (void)ValueToPString(&value, text);   // a text always converts
        out->type = kFieldAlpha;
        const uint8_t length = uint8_t(std::min<int32_t>(text[0], kSortAlphaLimit));
        out->alpha[0] = length;
        std::memcpy(out->alpha + 1, text + 1, length);
        break;
    }
    default:
        out->type = kFieldLongint;
        break;
    }
    ClearValue(&value);
    return err;
}

// The sort routine's formulas are the language's code blocks, evaluated
// in the running method's frame; the loads of a sort leave the table's
// read-only mode to the sort.
class LanguageSortFormulas final : public SortFormulaDelegate {
public:
    int16_t EvaluateFormula(Handle formula, int16_t table, SortValue* out) override
    {
        return EvaluateSortFormula(formula, table, out);
    }
    void DisposeFormula(Handle formula) override
    {
        if (formula != nullptr)
            TbDisposeHandle(formula);
    }
    bool KeepReadOnlyDuringSort() override { return false; }
};
LanguageSortFormulas sSortFormulas;

} // namespace

void CmdSortByFields(CommandFrame* frame)
{
    int16_t table = 0;
    bool pending = false;
    bool started = false;
    for (int16_t n = 1; n <= frame->argumentCount && LastLanguageError == 0; ++n) {
        int32_t code = 0;
        // A "*" is the call's pending mark wherever it stands, a field's
        // direction being only "<" or ">": the syntax puts the mark last,
        // and taking a "*" after a field as that field's direction would
        // sort at once what the caller asked to keep pending.
        if (OperatorArgument(frame, n, &code)) {
            pending = pending || code == kOperatorStar;
            continue;
        }
        const int16_t tableOnly = TableReferenceArgument(frame, n);
        int16_t fieldTable = 0;
        int16_t field = 0;
        const bool isField = tableOnly == 0 && FieldArgument(frame, n, &fieldTable, &field);
        if (!started) {
            table = tableOnly != 0 ? tableOnly : fieldTable;
            if (table == 0 || GetTableState(table) == nullptr)
                break;
            StartSortLines(table);
            started = true;
        }
        if (!isField) {
            if (tableOnly == 0)
                RaiseCommandError(kErrNotASortKey);
            continue;
        }
        const TableState* state = GetTableState(table);
        if (state->sortCount >= kMaxSortLines) {
            RaiseCommandError(kErrTooManySortLines);
            break;
        }
        if (!IsSortKeyType(FieldTypeOf(fieldTable, field))) {
            RaiseCommandError(kErrNotASortKey);
            break;
        }
        uint8_t direction = kSortAscending;
        if (n < frame->argumentCount && OperatorArgument(frame, int16_t(n + 1), &code)
            && (code == kOperatorLess || code == kOperatorGreater)) {
            direction = code == kOperatorLess ? kSortDescending : kSortAscending;
            ++n;
        }
        const int16_t before = state->sortCount;
        AddSortCriterion(table, true, direction, field, fieldTable != table ? fieldTable : int16_t(0), nullptr);
        if (GetTableState(table)->sortCount == before) {
            RaiseCommandError(kErrNotASortKey);
            break;
        }
    }
    if (LastLanguageError != 0)
        return;
    if (table == 0)
        table = DefaultTable();
    if (table == 0 || GetTableState(table) == nullptr) {
        RaiseCommandError(kErrNoTable);
        return;
    }
    if (!started)
        StartSortLines(table);
    if (pending) {
        sPendingSorts.insert(PendingKey(table));
        return;
    }
    (void)OrderBy(table, false, false);   // the outcome is in OK
    TakeFirstRecordStep(table);
}

void CmdSortByIndexedField(CommandFrame* frame)
{
    SetOKStatus(0);
    int16_t table = 0;
    int16_t field = 0;
    if (!FieldArgument(frame, 1, &table, &field))
        return;
    const uint8_t type = FieldTypeOf(table, field);
    const bool sortable = type == kFieldAlpha || type == kFieldReal || type == kFieldDate || type == kFieldBoolean
        || type == kFieldInteger || type == kFieldLongint || type == kFieldTime;
    if (!sortable || !IsFieldIndexed(table, field))
        return;
    int32_t code = 0;
    const bool descending = frame->argumentCount >= 2 && OperatorArgument(frame, 2, &code) && code == kOperatorLess;
    TableState* state = GetTableState(table);
    int16_t ok = 1;
    // A stop asked for before does not stop this sort.
    SetServerStopFlag(false);
    if (state->selectionSize > 1) {
        ClearQueryLines(table);
        AddQueryLine(table, table, field, descending ? kSortLineDescending : kSortLineAscending, nullptr,
            kQueryFirstLine, kQueryNoValue);
        RunSort(table);
        // OK is the sort's own answer: a sort the server refused or the
        // user stopped answers 0, not the 1 of a sort that could start.
        ok = CurrentDatabaseProcess().okStatus;
    }
    TakeFirstRecordStep(table);
    SetOKStatus(ok);
}

// The items come as the statement's tokens: this client runs every method
// interpreted, so the compiled triples (item, marker, context) never come.
void CmdSortByFormula(CommandFrame* frame)
{
    const bool refuse = frame->commandNumber == kCommandCheckSortFormula;
    int16_t table = 0;
    Handle code = nullptr;
    int16_t position = 0;
    const bool given = FormulaArguments(frame, &table, &code, &position);
    if (table == 0)
        table = TableReferenceArgument(frame, 1);
    if (table == 0 || GetTableState(table) == nullptr) {
        RaiseCommandError(kErrNoTable);
        return;
    }
    ReleaseTableEntryHandles(table);
    sPendingSorts.erase(PendingKey(table));
    TableState* state = GetTableState(table);
    bool more = given;
    while (more && LastLanguageError == 0) {
        int16_t next = position;
        OwnedHandle item(CopyFormulaTokens(code, position, true, &next, &more));
        position = next;
        if (!item || CodeBlockLength(item.Get()) == 0)
            continue;
        // An item of one token may be a field or a direction.
        int16_t at = 0;
        const uint8_t* token = nullptr;
        NextTokenInPlace(item.Get(), &token, &at);
        if (at == CodeBlockLength(item.Get())) {
            FieldReference reference;
            if (token[0] == TokField && FieldReferenceFromToken(token, &reference) && reference.field > 0
                && reference.depth == 0) {
                const int16_t fieldTable = reference.table > 0 ? reference.table : MethodTable();
                // A field that cannot be a sort key adds no line.
                if (!IsSortKeyType(FieldTypeOf(fieldTable, reference.field)))
                    continue;
                AddSortCriterion(table, true, kSortAscending, reference.field,
                    fieldTable != table ? fieldTable : int16_t(0), nullptr);
                continue;
            }
            if (token[0] == TokOperator && (token[2] == kOperatorLess || token[2] == kOperatorGreater)) {
                if (state->sortCount > 0 && state->sortCriteria)
                    reinterpret_cast<uint8_t*>(*state->sortCriteria.Get())[(state->sortCount - 1) * kSortCriterionSize]
                        = token[2] == kOperatorLess ? kSortDescending : kSortAscending;
                continue;
            }
        }
        AddSortCriterion(table, false, kSortAscending, 0, 0, item.Release());   // the list owns the formula
    }
    if (LastLanguageError != 0)
        return;
    (void)OrderBy(table, refuse, false);   // the outcome is in OK
    TakeFirstRecordStep(table);
}

void RegisterSortCommands()
{
    RegisterCommand(kCommandSortByFields, CmdSortByFields);
    RegisterCommand(kCommandSortByIndex, CmdSortByIndexedField);
    RegisterCommand(kCommandSortByFormula, CmdSortByFormula);
    RegisterCommand(kCommandCheckSortFormula, CmdSortByFormula);
    SetSortFormulaDelegate(sSortFormulas);
}

void StopSortCommands()
{
    ResetSortFormulaDelegate();
    sPendingSorts.clear();
}
