// The subrecord commands.
//
// Each subtable field of a record holds two chains of the same subrecords:
// the stored chain (every subrecord, in creation order, through
// nextSubrecord, headed by the field's value) and the subselection (through
// nextInSubselection). The process's field context entry of the field keeps
// the current subrecord (always a node of the stored chain, or none) and two
// counters: subrecordStamp moves when the set of subrecords or the
// subselection changes, subrecordChanges whenever the current subrecord
// changes. Forms that show the subrecords redraw when a counter moved.
#include "language/commands/SubrecordCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/QueryCommands.h"
#include "language/commands/TableQueryCommands.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "db/TableContext.h"
#include "db/TableState.h"

#include "process/LanguageProcess.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"

#include "framework/core/TextCompare.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The characters of a form name the lookup compares.
constexpr uint8_t kFormNameLookupLength = 80;

NullSubrecordFormDelegate sNullFormDelegate;
SubrecordFormDelegate* sFormDelegate = &sNullFormDelegate;

// The operator codes a sort direction comes as.
constexpr int32_t kOperatorAscending = 5;   // ">"

// A subtable field argument resolved against the running process.
struct SubtableField {
    int16_t table = 0;                        // the main table
    const VTableDef* ownerDefinition = nullptr;   // the (sub)table holding the field
    RecordBuffer* ownerRecord = nullptr;      // its record; null when none is current
    int16_t field = 0;
    const VTableDef* subtable = nullptr;
    FieldContextEntry* entry = nullptr;       // the process's entry of the field
};

// Argument n as a subtable field; language error 6 (and false) when it is
// anything else. A reference that goes through a subtable field walks down
// the current subrecords.
bool ResolveSubtableField(const FieldReference& reference, SubtableField* out);

bool SubtableFieldArgument(const CommandFrame* frame, int16_t n, SubtableField* out)
{
    const uint8_t* record = n >= 1 && n <= frame->argumentCount ? ArgRecord(frame, n) : nullptr;
    FieldReference reference;
    if (record == nullptr || !IsReferenceArg(record) || !FieldReferenceFromToken(record, &reference)
        || reference.field <= 0 || !ResolveSubtableField(reference, out)) {
        RaiseCommandError(kErrNotASubtable);
        return false;
    }
    return true;
}

// The subtable field a reference names, walking down the current
// subrecords; false when it names anything else.
bool ResolveSubtableField(const FieldReference& reference, SubtableField* out)
{
    const MethodFrame* method = CurrentMethodFrame;
    const int16_t table = reference.table > 0 ? reference.table
        : (method != nullptr && method->tableNumber > 0 ? method->tableNumber : int16_t(0));
    TableState* state = table > 0 ? GetTableState(table) : nullptr;
    if (state == nullptr || state->definition == nullptr)
        return false;
    const VTableDef* definition = state->definition;
    RecordBuffer* owner = state->loaded != 0 ? state->record : nullptr;
    int16_t field = reference.field;
    for (int16_t level = 0; level < reference.depth; ++level) {
        if (definition->FieldType(field) != kFieldSubtable || definition->Subtable(field) == nullptr)
            return false;
        FieldContextBlock* block = TableContextOfDef(definition);
        FieldContextEntry* entry = block != nullptr ? block->Entry(field) : nullptr;
        owner = owner != nullptr && entry != nullptr ? entry->currentSubrecord : nullptr;
        definition = definition->Subtable(field);
        field = reference.path[level];
    }
    if (field < 1 || field > definition->CountFields() || definition->FieldType(field) != kFieldSubtable
        || definition->Subtable(field) == nullptr)
        return false;
    FieldContextBlock* block = TableContextOfDef(definition);
    out->table = table;
    out->ownerDefinition = definition;
    out->ownerRecord = owner;
    out->field = field;
    out->subtable = definition->Subtable(field);
    out->entry = block != nullptr ? block->Entry(field) : nullptr;
    return out->entry != nullptr;
}

RecordBuffer* StoredChain(const SubtableField& f)
{
    if (f.ownerRecord == nullptr)
        return nullptr;
    FieldValue value;
    GetRecordFieldValue(f.ownerDefinition, f.ownerRecord, f.field, &value);
    return value.subrecords;
}

RecordBuffer* Subselection(const SubtableField& f)
{
    return f.ownerRecord != nullptr ? GetSubselection(f.ownerDefinition, f.ownerRecord, f.field) : nullptr;
}

void MakeCurrent(const SubtableField& f, RecordBuffer* subrecord)
{
    if (f.entry->currentSubrecord != subrecord) {
        f.entry->currentSubrecord = subrecord;
        ++f.entry->subrecordChanges;
    }
}

// The subselection relinked in the order given; the first is current.
void SetSubselectionOrder(const SubtableField& f, const std::vector<RecordBuffer*>& nodes)
{
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->nextInSubselection = i + 1 < nodes.size() ? nodes[i + 1] : nullptr;
    SetSubselection(f.ownerDefinition, f.ownerRecord, f.field, nodes.empty() ? nullptr : nodes.front());
    ++f.entry->subrecordStamp;
    MakeCurrent(f, nodes.empty() ? nullptr : nodes.front());
}

std::vector<RecordBuffer*> SubselectionNodes(const SubtableField& f)
{
    std::vector<RecordBuffer*> nodes;
    for (RecordBuffer* node = Subselection(f); node != nullptr; node = node->nextInSubselection)
        nodes.push_back(node);
    return nodes;
}

void MarkOwnerModified(const SubtableField& f)
{
    SetBitInBuffer(f.ownerRecord->changedFields, f.field, true);
    if (TableState* state = GetTableState(f.table))
        state->modified = 1;
}

// Links a subrecord at the end of the stored chain and of the subselection.
void LinkAtEnd(const SubtableField& f, RecordBuffer* subrecord)
{
    FieldValue chain;
    GetRecordFieldValue(f.ownerDefinition, f.ownerRecord, f.field, &chain);
    if (chain.subrecords == nullptr) {
        chain.subrecords = subrecord;
        SetRecordFieldValue(f.ownerDefinition, f.ownerRecord, f.field, chain);
    } else {
        RecordBuffer* last = chain.subrecords;
        while (last->nextSubrecord != nullptr)
            last = last->nextSubrecord;
        last->nextSubrecord = subrecord;
    }
    RecordBuffer* selected = Subselection(f);
    if (selected == nullptr) {
        SetSubselection(f.ownerDefinition, f.ownerRecord, f.field, subrecord);
    } else {
        while (selected->nextInSubselection != nullptr)
            selected = selected->nextInSubselection;
        selected->nextInSubselection = subrecord;
    }
    ++f.entry->subrecordStamp;
    MarkOwnerModified(f);
}

// A new empty subrecord of the subtable, marked as made here; null (runtime
// error 64 reported) when memory is short.
RecordBuffer* NewSubrecord(const SubtableField& f)
{
    RecordBuffer* subrecord = NewRecordBuffer(f.subtable);
    if (subrecord == nullptr) {
        ReportRuntimeError(kMessageNoMemoryForSubrecord, kErrOutOfMemory);
        return nullptr;
    }
    ClearAssignedFields(f.subtable, subrecord);
    SetBitInBuffer(subrecord->changedFields, 0, true);
    return subrecord;
}

// --- sorting ---

struct SortKey {
    int16_t field = 0;
    bool descending = false;
};

int32_t DateOrderKey(const int16_t date[3])
{
    return int32_t(date[2]) * 10000 + int32_t(date[1]) * 100 + date[0];
}

template <typename T>
int CompareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Below 0 when a sorts before b by the key, 0 when equal.
int CompareByKey(const VTableDef* subtable, RecordBuffer* a, RecordBuffer* b, const SortKey& key)
{
    FieldValue first;
    FieldValue second;
    GetRecordFieldValue(subtable, a, key.field, &first);
    GetRecordFieldValue(subtable, b, key.field, &second);
    int result = 0;
    switch (subtable->FieldType(key.field)) {
    case kFieldAlpha: {
        const int16_t order = CompareTextPStr(first.alpha, second.alpha, /*wildcard=*/false);
        result = order == kTextBefore ? -1 : (order == kTextAfter ? 1 : 0);
        break;
    }
    case kFieldReal:
        result = CompareValues(first.real, second.real);
        break;
    case kFieldDate:
        result = CompareValues(DateOrderKey(first.date), DateOrderKey(second.date));
        break;
    case kFieldBoolean:
    case kFieldInteger:
        result = CompareValues(first.word, second.word);
        break;
    case kFieldLongint:
    case kFieldTime:
        result = CompareValues(first.longValue, second.longValue);
        break;
    case kFieldLong64:
        result = CompareValues(first.integer64, second.integer64);
        break;
    default:
        break;
    }
    return key.descending ? -result : result;
}

// The sort keys after the field argument: each a field of the same
// subtable, one level below the subtable field, with an optional operator
// after it; false with language error 22 for any other field.
bool SortKeysOf(const CommandFrame* frame, const SubtableField& f, std::vector<SortKey>* keys)
{
    const uint8_t* first = ArgRecord(frame, 1);
    FieldReference subtableReference;
    // Not a reference: the path stays empty.
    (void)FieldReferenceFromToken(first, &subtableReference);
    for (int16_t n = 2; n <= frame->argumentCount; ++n) {
        int32_t code = 0;
        if (!keys->empty() && OperatorArgument(frame, n, &code)) {
            keys->back().descending = code != kOperatorAscending;
            continue;
        }
        const uint8_t* record = ArgRecord(frame, n);
        FieldReference reference;
        if (record == nullptr || !IsReferenceArg(record) || !FieldReferenceFromToken(record, &reference)) {
            RaiseCommandError(kErrSortKeyOutsideSubtable);
            return false;
        }
        bool samePath = reference.table == subtableReference.table && reference.field == subtableReference.field
            && reference.depth == subtableReference.depth + 1;
        for (int16_t level = 0; samePath && level < subtableReference.depth; ++level)
            samePath = reference.path[level] == subtableReference.path[level];
        const int16_t key = samePath ? reference.path[subtableReference.depth] : int16_t(0);
        if (key < 1 || key > f.subtable->CountFields()) {
            RaiseCommandError(kErrSortKeyOutsideSubtable);
            return false;
        }
        keys->push_back(SortKey{key, false});
    }
    return true;
}

// --- code fragments ---

// False (language error 27) when a field token of the fragment names no
// table.
bool FragmentFieldsHaveTables(Handle fragment)
{
    HandleLockGuard lock(fragment);
    int16_t position = 0;
    for (;;) {
        const uint8_t* token = nullptr;
        const int16_t before = position;
        NextTokenInPlace(fragment, &token, &position);
        if (token == nullptr || token[0] == TokEnd || position == before)
            return true;
        FieldReference reference;
        if (token[0] == TokField && FieldReferenceFromToken(token, &reference) && reference.table == 0) {
            RaiseCommandError(kErrFragmentFieldWithoutTable);
            return false;
        }
    }
}

} // namespace

bool SubfieldValues(const CommandFrame* frame, int16_t n, uint8_t* type, std::vector<double>* values)
{
    const uint8_t* record = n >= 1 && n <= frame->argumentCount ? ArgRecord(frame, n) : nullptr;
    FieldReference reference;
    if (record == nullptr || !IsReferenceArg(record) || !FieldReferenceFromToken(record, &reference)
        || reference.depth < 1)
        return false;
    // The subtable field is the reference without its last link.
    FieldReference parent = reference;
    --parent.depth;
    const int16_t subfield = reference.path[reference.depth - 1];
    SubtableField f;
    if (!ResolveSubtableField(parent, &f) || subfield < 1 || subfield > f.subtable->CountFields())
        return false;
    *type = f.subtable->FieldType(subfield);
    values->clear();
    for (RecordBuffer* node = StoredChain(f); node != nullptr; node = node->nextSubrecord) {
        FieldValue value;
        GetRecordFieldValue(f.subtable, node, subfield, &value);
        switch (*type) {
        case kFieldReal: values->push_back(value.real); break;
        case kFieldInteger: values->push_back(value.word); break;
        case kFieldLongint: case kFieldTime: values->push_back(value.longValue); break;
        default: values->push_back(0.0); break;
        }
    }
    return true;
}

// --- the commands ---

void CmdSubrecordCount(CommandFrame* frame)
{
    SetResultLong(frame, 0);
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f))
        return;
    int32_t count = 0;
    for (RecordBuffer* node = StoredChain(f); node != nullptr; node = node->nextSubrecord)
        ++count;
    SetResultLong(frame, count);
}

void CmdNoCurrentSubrecord(CommandFrame* frame)
{
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f))
        return;
    SetResultBooleanValue(frame, f.ownerRecord == nullptr || f.entry->currentSubrecord == nullptr);
}

void CmdMoveSubrecord(CommandFrame* frame)
{
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f))
        return;
    RecordBuffer* current = f.entry->currentSubrecord;
    RecordBuffer* first = Subselection(f);
    RecordBuffer* target = nullptr;
    switch (frame->commandNumber) {
    case kCommandFirstSubrecord:
        target = first;
        break;
    case kCommandNextSubrecord:
        if (current == nullptr)
            return;
        target = current->nextInSubselection;
        break;
    case kCommandPreviousSubrecord:
        // Without a current subrecord nothing precedes it: none stays.
        for (RecordBuffer* node = current != nullptr ? first : nullptr; node != nullptr && node != current;
             node = node->nextInSubselection)
            if (node->nextInSubselection == current)
                target = node;
        break;
    case kCommandLastSubrecord:
        for (RecordBuffer* node = first; node != nullptr; node = node->nextInSubselection)
            target = node;
        break;
    default:
        return;
    }
    MakeCurrent(f, target);
}

void CmdSelectAllSubrecords(CommandFrame* frame)
{
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f) || f.ownerRecord == nullptr)
        return;
    std::vector<RecordBuffer*> nodes;
    for (RecordBuffer* node = StoredChain(f); node != nullptr; node = node->nextSubrecord)
        nodes.push_back(node);
    SetSubselectionOrder(f, nodes);
}

void CmdAppendSubrecord(CommandFrame* frame)
{
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f) || f.ownerRecord == nullptr)
        return;
    RecordBuffer* subrecord = NewSubrecord(f);
    if (subrecord == nullptr)
        return;
    LinkAtEnd(f, subrecord);
    MakeCurrent(f, subrecord);
}

void CmdDeleteSubrecord(CommandFrame* frame)
{
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f) || f.ownerRecord == nullptr || f.entry->currentSubrecord == nullptr)
        return;
    DeleteCurrentSubrecord(f.ownerDefinition, f.ownerRecord, f.field, /*clearSubselection=*/false);
    if (TableState* state = GetTableState(f.table))
        state->modified = 1;
}

void CmdRunOnSubrecords(CommandFrame* frame)
{
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f))
        return;
    const bool filter = frame->commandNumber == kCommandFilterSubrecords;
    int16_t ignoredTable = 0;
    Handle code = nullptr;
    int16_t position = 0;
    if (!FormulaArguments(frame, &ignoredTable, &code, &position))
        return;
    OwnedHandle fragment(CopyFormulaTokens(code, position, /*stopAtSeparator=*/false, nullptr, nullptr));
    if (!fragment || !FragmentFieldsHaveTables(fragment.Get()))
        return;
    MethodFrame* method = CurrentMethodFrame;
    const Handle statement = method != nullptr ? method->currentStatement : nullptr;
    std::vector<RecordBuffer*> kept;
    for (RecordBuffer* node : SubselectionNodes(f)) {
        if (LastLanguageError != 0)
            break;
        MakeCurrent(f, node);
        ValueCell result;
        ResetCell(&result);
        EvaluateFormula(nullptr, nullptr, fragment.Get(), filter ? 0 : 1, &result, f.table, 0, nullptr, -1, nullptr,
            method);
        if (method != nullptr)
            method->currentStatement = statement;
        if (filter && CellType(&result) == kCellBoolean && result.bytes[kCellValueOffset] != 0)
            kept.push_back(node);
        ClearValue(&result);
    }
    if (filter) {
        if (f.ownerRecord != nullptr)
            SetSubselectionOrder(f, kept);
        return;
    }
    MakeCurrent(f, Subselection(f));
    ++f.entry->subrecordStamp;
}

void CmdSortSubrecords(CommandFrame* frame)
{
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f))
        return;
    std::vector<SortKey> keys;
    if (!SortKeysOf(frame, f, &keys) || keys.empty() || f.ownerRecord == nullptr)
        return;
    std::vector<RecordBuffer*> nodes = SubselectionNodes(f);
    std::stable_sort(nodes.begin(), nodes.end(), [&](RecordBuffer* a, RecordBuffer* b) {
        for (const SortKey& key : keys)
            if (const int order = CompareByKey(f.subtable, a, b, key); order != 0)
                return order < 0;
        return false;
    });
    SetSubselectionOrder(f, nodes);
}

void CmdEnterSubrecord(CommandFrame* frame)
{
    SetOKStatus(0);
    SubtableField f;
    if (!SubtableFieldArgument(frame, 1, &f) || f.ownerRecord == nullptr)
        return;
    // A web process has no window to show the form in: OK stays 0.
    const taskuser* context = CurrentLanguageContext();
    if (context != nullptr && context->processKind == kWebProcessKind)
        return;
    unsigned char formName[256] = {};
    if (frame->argumentCount >= 2)
        GetArgPString(frame, 2, formName);
    // A form's name is looked up on its first 80 characters.
    formName[0] = std::min<uint8_t>(formName[0], kFormNameLookupLength);
    const bool adding = frame->commandNumber == kCommandAddSubrecordInForm;
    // The form runtime enters subrecords of a field of the table's own
    // record; a field below a subrecord ends as a cancelled entry.
    const TableState* state = GetTableState(f.table);
    bool accepted = false;
    if (state != nullptr && f.ownerDefinition == state->definition)
        // OK is set from what the entry answered.
        (void)sFormDelegate->EnterSubrecord(f.table, f.field, formName, adding, &accepted);
    if (accepted) {
        SetOKStatus(1);
        return;
    }
    // Not entered: an addition leaves no current subrecord, a modification
    // the current one as it was. OK is 0 whatever the entry's own searches
    // (a new subrecord's automatic relations) left in it.
    if (adding)
        MakeCurrent(f, nullptr);
    SetOKStatus(0);
}

void SetSubrecordFormDelegate(SubrecordFormDelegate& delegate)
{
    sFormDelegate = &delegate;
}

void ResetSubrecordFormDelegate()
{
    sFormDelegate = &sNullFormDelegate;
}

void RegisterSubrecordCommands()
{
    RegisterCommand(kCommandCountSubrecords, CmdSubrecordCount);
    RegisterCommand(kCommandNoCurrentSubrecord, CmdNoCurrentSubrecord);
    RegisterCommand(kCommandHasNoSubrecords, CmdNoCurrentSubrecord);
    RegisterCommand(kCommandFirstSubrecord, CmdMoveSubrecord);
    RegisterCommand(kCommandNextSubrecord, CmdMoveSubrecord);
    RegisterCommand(kCommandPreviousSubrecord, CmdMoveSubrecord);
    RegisterCommand(kCommandLastSubrecord, CmdMoveSubrecord);
    RegisterCommand(kCommandAllSubrecords, CmdSelectAllSubrecords);
    RegisterCommand(kCommandAddSubrecord, CmdAppendSubrecord);
    RegisterCommand(kCommandDeleteSubrecord, CmdDeleteSubrecord);
    RegisterCommand(kCommandApplyToSubrecords, CmdRunOnSubrecords);
    RegisterCommand(kCommandFilterSubrecords, CmdRunOnSubrecords);
    RegisterCommand(kCommandSortSubrecords, CmdSortSubrecords);
    RegisterCommand(kCommandAddSubrecordInForm, CmdEnterSubrecord);
    RegisterCommand(kCommandModifySubrecordInForm, CmdEnterSubrecord);
}
