// Ordering a table's selection: the criteria list, the server's sort and
// the client-side quicksort.
//
// The client-side sort keeps three things in step for every selection
// position p: the record number the server holds at p, and, for each
// cached column, the value at p and p's bit. SwapRows moves all of them
// together, so a cached value always belongs to the record at its position.
// Rows that compare equal on every column are ordered by record number:
// the order is total, so the partition ends on sorted input and on many
// equal keys alike, and the recursion goes into the smaller part only, so
// its depth stays below log2(n) + 1.
#include "db/OrderBy.h"

#include "db/DatabaseClientHooks.h"
#include "db/ProgressExchange.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "protocol/FieldTypes.h"
#include "protocol/QueryRequests.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "net/RequestChannel.h"
#include "net/ServerProgress.h"

#include "framework/core/RealNumbers.h"
#include "framework/core/TextCompare.h"
#include "framework/util/AlertHooks.h"
#include "framework/util/BitFields.h"
#include "platform/native/NativeFiber.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int16_t kSwapLong = 66;
// A formula column's cached value: the type byte, then the value from 2.
constexpr int32_t kFormulaValueSize = 86;
// A length byte and up to kSortAlphaLimit characters, with one byte over.
constexpr int32_t kAlphaValueSize = kSortAlphaLimit + 2;

NullOrderByDelegate sNullDialog;
// Points at the null delegate until another is set, so callers use it without a null check. The
// setter keeps just the address: the delegate must outlive its use or be reset first.
OrderByDelegate* sDialog = &sNullDialog;
NullSortFormulaDelegate sNullFormulas;
SortFormulaDelegate* sFormulas = &sNullFormulas;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDialogSlotListed = (RegisterDelegateSlot("OrderByDelegate",
    [](const void*) { return sDialog != &sNullDialog; }, nullptr), true);
// The comma expression makes the registration run while statics are initialised; the constant
// exists to carry that call.
const bool kFormulasSlotListed = (RegisterDelegateSlot("SortFormulaDelegate",
    [](const void*) { return sFormulas != &sNullFormulas; }, nullptr), true);

// Used when the program's resources do not carry the list.
const char* const kRefusalDefaults[] = {"The selection was not sorted.",
    "The selection cannot be sorted during a transaction: it was not sorted."};

void DisposeFormula(Handle formula)
{
    if (formula != nullptr)
        sFormulas->DisposeFormula(formula);
}

// Unpacks the packed entries into a copy, which stays valid when the block is resized or released.
// Reading ends at sortCount or at the last entry that fits the block whole, whichever comes first,
// so a count that is too high does not read past the end.
std::vector<SortCriterion> CriteriaOf(const TableState& state)
{
    std::vector<SortCriterion> criteria;
    if (!state.sortCriteria || state.sortCount <= 0)
        return criteria;
    const int32_t size = TbGetHandleSize(state.sortCriteria.Get());
    const auto* bytes = reinterpret_cast<const uint8_t*>(*state.sortCriteria.Get());
    for (int32_t i = 0; i < state.sortCount && (i + 1) * kSortCriterionSize <= size; ++i) {
        const uint8_t* entry = bytes + i * kSortCriterionSize;
        SortCriterion criterion;
        criterion.direction = entry[0];
        // Every kind byte other than the field kind is taken as a formula.
        criterion.kind = entry[1] == kSortKindField ? kSortKindField : kSortKindFormula;
        criterion.field = LoadI16(entry + 2);
        criterion.table = LoadI16(entry + 4);
        std::memcpy(&criterion.formula, entry + 8, sizeof(Handle));
        criteria.push_back(criterion);
    }
    return criteria;
}

int32_t ReplyLong(const OwnedHandle& reply)
{
    // A missing, empty or too short reply counts as 0.
    if (!reply || *reply.Get() == nullptr || TbGetHandleSize(reply.Get()) < 4)
        return 0;
    return LoadI32(reinterpret_cast<const uint8_t*>(*reply.Get()));
}

bool IsRelationKeyType(uint8_t type)
{
    switch (type) {
    case kFieldAlpha:
    case kFieldReal:
    case kFieldDate:
    case kFieldBoolean:
    case kFieldInteger:
    case kFieldLongInteger:
    case kFieldTime:
    case kFieldInteger64:
        return true;
    default:
        return false;
    }
}

int16_t FieldTableOf(const SortContext& context, const SortCriterion& criterion)
{
    // Table 0 in a criterion stands for the table being sorted.
    return criterion.table != 0 ? criterion.table : context.table;
}

const VTableDef* DefinitionOf(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    return structure != nullptr && structure->IsValidTable(table) ? structure->TableDef(table) : nullptr;
}

uint8_t ColumnType(const SortContext& context, int16_t column)
{
    const SortCriterion& criterion = context.columns[size_t(column)];
    const VTableDef* definition = DefinitionOf(FieldTableOf(context, criterion));
    // An unknown table or field is treated as an integer, which gives the column a two-byte slot
    // and a comparison by word.
    return definition != nullptr && definition->IsValidField(criterion.field) ? definition->FieldType(criterion.field)
                                                                              : uint8_t(kFieldInteger);
}

// The bytes a column's cache keeps per position.
int32_t ValueSizeOf(const SortContext& context, int16_t column)
{
    if (context.columns[size_t(column)].kind == kSortKindFormula)
        return kFormulaValueSize;
    // Each size must cover what EncodeValue writes for the same type, or a slot would run into the
    // next position's. Both sides take a field column's type from ColumnType, which keeps them in
    // agreement.
    switch (ColumnType(context, column)) {
    case kFieldAlpha:
    case kFieldText:
        return kAlphaValueSize;
    case kFieldReal:
    case kFieldInteger64:
        return 8;
    case kFieldDate:
        return 6;
    case kFieldLongInteger:
    case kFieldTime:
        return 4;
    default:
        return 2;
    }
}

// The value's bytes by its type (at most kFormulaValueSize - 2).
void EncodeValue(const SortValue& value, uint8_t* out)
{
    switch (value.type) {
    case kFieldAlpha:
    case kFieldText:
        // Copies the length byte and the characters in use. The rest of the slot may hold old
        // bytes, which DecodeValue does not read because it goes by the length.
        std::memcpy(out, value.alpha, size_t(value.alpha[0]) + 1);
        break;
    case kFieldReal:
        std::memcpy(out, &value.real, 8);
        break;
    case kFieldInteger64:
        std::memcpy(out, &value.integer64, 8);
        break;
    case kFieldDate:
        std::memcpy(out, value.date, 6);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        std::memcpy(out, &value.longValue, 4);
        break;
    default:
        std::memcpy(out, &value.word, 2);
        break;
    }
}

void DecodeValue(uint8_t type, const uint8_t* bytes, SortValue* value)
{
    *value = SortValue();
    value->type = type;
    switch (type) {
    case kFieldAlpha:
    case kFieldText:
        std::memcpy(value->alpha, bytes, size_t(std::min<int32_t>(bytes[0], kSortAlphaLimit)) + 1);
        value->alpha[0] = uint8_t(std::min<int32_t>(bytes[0], kSortAlphaLimit));
        break;
    case kFieldReal:
        std::memcpy(&value->real, bytes, 8);
        break;
    case kFieldInteger64:
        std::memcpy(&value->integer64, bytes, 8);
        break;
    case kFieldDate:
        std::memcpy(value->date, bytes, 6);
        break;
    case kFieldLongInteger:
    case kFieldTime:
        std::memcpy(&value->longValue, bytes, 4);
        break;
    default:
        std::memcpy(&value->word, bytes, 2);
        break;
    }
}

// Converts a record's field into the form the comparison uses. A type without a case keeps the
// default value, so the rows of such a column compare equal and the next column or the record
// number decides.
void FromFieldValue(uint8_t type, const FieldValue& field, SortValue* out)
{
    *out = SortValue();
    out->type = type;
    switch (type) {
    case kFieldAlpha:
        out->alpha[0] = uint8_t(std::min<int32_t>(field.alpha[0], kSortAlphaLimit));
        std::memcpy(out->alpha + 1, field.alpha + 1, out->alpha[0]);
        break;
    case kFieldText: {
        // The length is bounded by the stated length, by the block's real size and by the limit,
        // so texts that agree in their first kSortAlphaLimit characters count as equal.
        const int32_t have = field.block != nullptr && *field.block != nullptr
            ? std::min(field.blockLength, TbGetHandleSize(field.block)) : 0;
        out->alpha[0] = uint8_t(std::clamp<int32_t>(have, 0, kSortAlphaLimit));
        if (out->alpha[0] > 0)
            std::memcpy(out->alpha + 1, *field.block, out->alpha[0]);
        break;
    }
    case kFieldReal:
        out->real = field.real;
        break;
    case kFieldDate:
        std::memcpy(out->date, field.date, sizeof out->date);
        break;
    case kFieldBoolean:
    case kFieldInteger:
        out->word = field.word;
        break;
    case kFieldLongInteger:
    case kFieldTime:
        out->longValue = field.longValue;
        break;
    case kFieldInteger64:
        out->integer64 = field.integer64;
        break;
    default:
        break;
    }
}

template <typename T>
int Order(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

} // namespace

// A value of another type than the first compares by its number.
int CompareSortValues(const SortValue& a, const SortValue& b)
{
    switch (a.type) {
    case kFieldAlpha:
    case kFieldText: {
        const int16_t order = CompareTextOrdered(a.alpha + 1, b.alpha + 1, a.alpha[0], b.alpha[0]);
        return order == kTextBefore ? -1 : order == kTextAfter ? 1 : 0;
    }
    case kFieldReal:
        return Order(a.real, b.real);
    case kFieldDate: {
        // Element 2 weighs most, then 1, then 0: {31, 12, 1999} comes before {1, 1, 2000} because
        // 1999 is less than 2000.
        const int order = Order(a.date[2], b.date[2]);
        if (order != 0)
            return order;
        return Order(a.date[1], b.date[1]) != 0 ? Order(a.date[1], b.date[1]) : Order(a.date[0], b.date[0]);
    }
    case kFieldLongInteger:
    case kFieldTime:
        return Order(a.longValue, b.longValue);
    case kFieldInteger64:
        return Order(a.integer64, b.integer64);
    default:
        return Order(a.word, b.word);
    }
}

namespace {

bool CacheBit(const SortColumnCache& cache, int32_t position)
{
    // Eight positions share a byte, lowest bit first: position 10 is bit 2 of byte 1.
    return (cache.bits[size_t(position / 8)] >> (position % 8)) & 1;
}

void SetCacheBit(SortColumnCache& cache, int32_t position, bool on)
{
    uint8_t& byte = cache.bits[size_t(position / 8)];
    const uint8_t mask = uint8_t(1u << (position % 8));
    byte = on ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

void StopSort()
{
    // The flag makes the loops of QuickSortRange end. ClientSort clears it again afterwards, so
    // okStatus is what carries the failure back to OrderBy.
    SetServerStopFlag(true);
    CurrentDatabaseProcess().okStatus = 0;
}

// Bytes of stack left to the running process above the limit the scheduler
// keeps free at the bottom of a process's fiber; a large number on the
// thread's own stack.
int32_t SortStackLeft()
{
    if (NativeOnMainFiber())
        return INT32_MAX;
    const uintptr_t limit = NativeFiberStackBottom(NativeCurrentFiber()) + kProcessStackGuard;
    const uintptr_t sp = NativeCurrentStackPointer() + 7;
    // The stack grows downwards, so the distance from the limit up to the stack pointer is what
    // remains; at or below the limit the answer is 0.
    return sp > limit ? int32_t(std::min<uintptr_t>(sp - limit, INT32_MAX)) : 0;
}

} // namespace

int16_t NullSortFormulaDelegate::EvaluateFormula(Handle, int16_t, SortValue*)
{
    // With no evaluator set, the first formula value asked for in a client-side sort fails, and
    // GetSortValue then stops the sort.
    return kTbParamErr;
}

void NullSortFormulaDelegate::DisposeFormula(Handle formula)
{
    TbDisposeHandle(formula);
}

void SetOrderByDelegate(OrderByDelegate& delegate)
{
    sDialog = &delegate;
}

void ResetOrderByDelegate()
{
    sDialog = &sNullDialog;
}

void SetSortFormulaDelegate(SortFormulaDelegate& delegate)
{
    sFormulas = &delegate;
}

void ResetSortFormulaDelegate()
{
    sFormulas = &sNullFormulas;
}

std::string OrderByRefusalText(int16_t item)
{
    unsigned char text[256] = {};
    TbGetIndString(text, kOrderByAlertList, item);
    // The first byte is the length, so zero means that the list gave no text and the built-in
    // sentence is used.
    if (text[0] != 0)
        return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
    return kRefusalDefaults[item == kOrderByRefusedInTransactionItem ? 1 : 0];
}

// --- criteria ---

void AddSortCriterion(int16_t table, bool isField, uint8_t direction, int16_t field, int16_t fieldTable,
    Handle formula)
{
    // The list takes over the formula once its handle is stored. On the failure paths the formula
    // is disposed here instead, so the caller must not dispose it in either case.
    TableState* state = GetTableState(table);
    if (state == nullptr) {
        DisposeFormula(formula);
        return;
    }
    // Criteria already used by a sort are dropped when the next one is added. Until then calls
    // accumulate: the first call after a sort starts a new list, the second extends it.
    if (state->sortCriteriaUsed) {
        ReleaseTableEntryHandles(table);
        state->sortCriteriaUsed = 0;
    }
    // One entry more than now: with two criteria stored the block grows to three entries, and the
    // new one is written at index 2.
    const int32_t size = (state->sortCount + 1) * kSortCriterionSize;
    if (!state->sortCriteria)
        state->sortCriteria = OwnedHandle(TbNewHandleClear(size));
    else
        TbSetHandleSize(state->sortCriteria.Get(), size);
    // The size is checked as well as the error code before anything is written. On failure
    // sortCount is unchanged, so the earlier criteria still count.
    if (!state->sortCriteria || TbMemError() != 0 || TbGetHandleSize(state->sortCriteria.Get()) < size) {
        DisposeFormula(formula);
        return;
    }
    uint8_t* entry = reinterpret_cast<uint8_t*>(*state->sortCriteria.Get()) + state->sortCount * kSortCriterionSize;
    // Clearing the entry gives a field criterion a null formula and a formula criterion field and
    // table 0, whatever the grown memory held.
    std::memset(entry, 0, kSortCriterionSize);
    entry[0] = direction;
    entry[1] = isField ? kSortKindField : kSortKindFormula;
    if (isField) {
        StoreI16(entry + 2, field);
        StoreI16(entry + 4, fieldTable);
    } else {
        std::memcpy(entry + 8, &formula, sizeof(Handle));
    }
    // Raised last, when the entry is complete, because readers go by this count.
    ++state->sortCount;
}

void ReleaseTableEntryHandles(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return;
    // The block holds the only list of the formula handles, so they are disposed before it is
    // released.
    for (const SortCriterion& criterion : CriteriaOf(*state)) {
        if (criterion.kind == kSortKindFormula)
            DisposeFormula(criterion.formula);
    }
    state->sortCriteria.Reset();
    state->sortCount = 0;
}

int16_t CountSortCriteria(int16_t table)
{
    const TableState* state = GetTableState(table);
    // Counts the entries that can be read from the block, which may be fewer than sortCount.
    return state != nullptr ? int16_t(CriteriaOf(*state).size()) : int16_t(0);
}

// Reads one criterion, counted from 0, from the records as they stand and loads nothing. If the
// field's table has no record loaded, the answer is still true, with a default value of the
// field's type.
bool CurrentCriterionValue(int16_t table, int16_t criterion, SortValue* out)
{
    const TableState* state = GetTableState(table);
    if (state == nullptr || criterion < 0)
        return false;
    const std::vector<SortCriterion> criteria = CriteriaOf(*state);
    if (size_t(criterion) >= criteria.size())
        return false;
    const SortCriterion& chosen = criteria[size_t(criterion)];
    *out = SortValue();
    if (chosen.kind == kSortKindFormula) {
        // Set beforehand so that the value has a type even if the evaluator leaves it alone.
        out->type = kFieldLongInteger;
        if (sFormulas->EvaluateFormula(chosen.formula, table, out) != 0)
            return false;
        out->alpha[0] = uint8_t(std::min<int32_t>(out->alpha[0], kSortAlphaLimit));
        return true;
    }
    const int16_t fieldTable = chosen.table != 0 ? chosen.table : table;
    const VTableDef* definition = DefinitionOf(fieldTable);
    if (definition == nullptr || !definition->IsValidField(chosen.field))
        return false;
    out->type = definition->FieldType(chosen.field);
    const TableState* fieldState = GetTableState(fieldTable);
    if (fieldState != nullptr && fieldState->loaded && fieldState->record != nullptr
        && fieldState->definition != nullptr) {
        FieldValue value;
        GetRecordFieldValue(fieldState->definition, fieldState->record, chosen.field, &value);
        FromFieldValue(out->type, value, out);
    }
    return true;
}

// --- the server's sort ---

void RunSort(int16_t table)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    TableState* state = GetTableState(table);
    process.okStatus = 1;
    // Without query lines nothing is sent and okStatus stays 1.
    if (state == nullptr || !state->queryLines) {
        DbUpdateOKVariable(process.okStatus);
        return;
    }
    DbAdjustBusyCount(process.process, false);
    QueryBlockRequest request;
    // Damaged lines are sent as none, which the server refuses.
    if (!PendingQueryBlock(*state, &request))
        request = QueryBlockRequest();
    RequestResult answer = SendServerRequest(req_sort, request, kSwapLong);
    // A failed request does not return early: the busy count, the connection and the query lines
    // below must be put in order either way.
    if (!answer.Succeeded())
        process.okStatus = 0;
    OwnedHandle reply = answer.TakeReply();
    if (reply) {
        // The reply's first four bytes are the maximum for the progress display. The reply is
        // released before the exchange, which may take long.
        const int32_t maximum = ReplyLong(reply);
        reply.Reset();
        unsigned char title[256] = {};
        TbGetIndString(title, kProgressTitleList, kSortTitleItem);
        if (!RunServerProgressExchange(kSortDialKind, maximum, title))
            process.okStatus = 0;
    }
    DbAdjustBusyCount(process.process, true);
    ReleaseConnection();
    // The lines are cleared after a failure too, so the next query or sort does not send them
    // again.
    ClearQueryLines(table);
    SyncSelectionStates(table);
    DbUpdateOKVariable(process.okStatus);
}

// --- the entry point ---

bool OrderBy(int16_t table, bool refuse, bool forceDialog)
{
    DbSyncStructureDefinitions();
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.okStatus = 1;
    if (refuse) {
        const std::string text =
            OrderByRefusalText(process.inTransaction ? kOrderByRefusedInTransactionItem : kOrderByRefusedItem);
        unsigned char message[256];
        // The alert takes a length byte followed by text, so the message is cut at 255 characters.
        message[0] = uint8_t(std::min<size_t>(text.size(), 255));
        std::memcpy(message + 1, text.data(), message[0]);
        ShowAttentionAlert(message);
        return true;
    }
    TableState* state = GetTableState(table);
    if (state == nullptr) {
        process.okStatus = 0;
        DbUpdateOKVariable(process.okStatus);
        return false;
    }
    // The flag is used below to tell that the dialog was cancelled, so one left over from earlier
    // work has to be cleared first.
    SetServerStopFlag(false);
    // Dropping a used list brings sortCount to 0, so a second call without new criteria asks
    // through the dialog again.
    if (state->sortCriteriaUsed) {
        ReleaseTableEntryHandles(table);
        state->sortCriteriaUsed = 0;
    }
    if (state->sortCount == 0 || forceDialog) {
        const bool chosen = sDialog->RunOrderByDialog(table);
        if (!chosen)
            SetServerStopFlag(true);
    }
    bool result = true;
    // Read after the dialog, so that criteria added there are included.
    const std::vector<SortCriterion> criteria = CriteriaOf(*state);
    bool anyFormula = false;
    // The server's sort is built from field lines, so a single formula moves the whole sort to the
    // client, field columns included.
    for (const SortCriterion& criterion : criteria)
        anyFormula = anyFormula || criterion.kind == kSortKindFormula;
    if (ServerStopFlag()) {
        result = false;
        process.okStatus = 0;
    } else if (anyFormula) {
        DbAdjustBusyCount(process.process, false);
        process.okStatus = 1;
        SortContext context;
        BuildSortContext(table, &context);
        PrepareSortRelations(context);
        if (context.selectionSize > 1 && context.columnCount > 0) {
            ClientSort(context);
            // The record numbers have changed places, so the stamp is raised before the states are
            // synchronised. The record still loaded is whichever one the sort read last, hence the
            // unload.
            ++state->selectionStamp;
            SyncSelectionStates(table);
            UnloadCurrentRecord(table);
        }
        // Undoes what PrepareSortRelations may have excluded and tells the server. This runs after
        // a stopped sort as well.
        std::memcpy(process.excludedTables, context.savedExcludedTables, sizeof process.excludedTables);
        SendExcludedTables();
        DbAdjustBusyCount(process.process, true);
    } else {
        // Lines left from an earlier query go first, so that the request carries nothing but this
        // sort's criteria, in their order.
        ClearQueryLines(table);
        for (const SortCriterion& criterion : criteria) {
            AddQueryLine(table, criterion.table, criterion.field,
                criterion.direction == kSortAscending ? kSortLineAscending : kSortLineDescending, nullptr,
                kQueryFirstLine, kQueryNoValue);
        }
        RunSort(table);
    }
    DbUpdateOKVariable(process.okStatus);
    // Set after a cancelled or failed sort too. The list stays readable until the next OrderBy or
    // AddSortCriterion releases it.
    state->sortCriteriaUsed = 1;
    SetServerStopFlag(false);
    return result && process.okStatus == 1;
}

// --- the client-side sort ---

int32_t SortProgressMaximum(int32_t n)
{
    if (n <= 0)
        return 1;
    // An estimate of the comparisons by the natural logarithm: for 1000 records, 1000 * ln(1001) +
    // 1 gives 6909. It is capped before the conversion, since a double too large for the integer
    // has no defined result.
    const double maximum = double(n) * std::log(double(n) + 1) + 1;
    return maximum >= double(INT32_MAX) ? INT32_MAX : int32_t(maximum);
}

void BuildSortContext(int16_t table, SortContext* context)
{
    *context = SortContext();
    TableState* state = GetTableState(table);
    context->table = table;
    if (state == nullptr)
        return;
    context->definition = state->definition;
    context->selectionSize = state->selectionSize;
    context->columns = CriteriaOf(*state);
    context->columnCount = int16_t(context->columns.size());
    for (const SortCriterion& criterion : context->columns) {
        const bool formula = criterion.kind == kSortKindFormula;
        // A field of another table needs the many-to-one relations loaded with each record. A
        // formula may read anything, so it asks for both directions.
        context->loadManyToOne = context->loadManyToOne || formula || FieldTableOf(*context, criterion) != table;
        context->loadOneToMany = context->loadOneToMany || formula;
    }
    std::memcpy(context->savedExcludedTables, CurrentDatabaseProcess().excludedTables,
        sizeof context->savedExcludedTables);
}

void PrepareSortRelations(SortContext& context)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    std::memcpy(context.savedExcludedTables, process.excludedTables, sizeof context.savedExcludedTables);
    uint8_t allowed[kBitField256Size];
    // Despite its name, a set bit here marks a table to exclude. All start set, and the bits of
    // the tables the sort needs are cleared: sorting table 3 by a field of table 5 clears 3 and 5.
    std::memset(allowed, 0xFF, sizeof allowed);
    BitFieldClear(allowed, context.table, kBitField256Size);
    for (const SortCriterion& criterion : context.columns) {
        // What a formula reads is not known here, so nothing is excluded. Returning before the
        // final loop leaves process.excludedTables as it was.
        if (criterion.kind == kSortKindFormula)
            return;
        const int16_t fieldTable = FieldTableOf(context, criterion);
        if (fieldTable == context.table)
            continue;
        // The bit field has 256 bits, so a table number outside 1 to 255 ends the narrowing.
        if (fieldTable < 1 || fieldTable > 255)
            return;
        BitFieldClear(allowed, fieldTable, kBitField256Size);
        bool reachable = false;
        const VTableDef* definition = context.definition;
        // Looks for a direct automatic relation from the sorted table to the column's table.
        // Without one the way may lead through further tables, and excluding those would cut it,
        // so the function gives up the narrowing.
        for (int16_t field = 1; definition != nullptr && field <= definition->CountFields() && !reachable; ++field) {
            reachable = IsRelationKeyType(definition->FieldType(field)) && definition->RelatedTable(field) == fieldTable
                && IsAutoManyToOne(definition, field);
        }
        if (!reachable)
            return;
    }
    // Combined by OR, so tables that were excluded before stay excluded.
    for (int32_t i = 0; i < kBitField256Size; ++i)
        process.excludedTables[i] = uint8_t(process.excludedTables[i] | allowed[i]);
    SendExcludedTables();
}

void ClientSort(SortContext& context)
{
    UnloadCurrentRecord(context.table);
    const auto payload = PrepareClientSortRequest{context.table};
    // This request only brings the server's copy of the selection up to date
    // before the client walks it; when it fails, the sort goes on over the
    // selection as the client holds it, and the requests that read it report
    // their own errors.
    (void)SendServerRequest(req_ficselverstabfic, payload);
    TableState* state = GetTableState(context.table);
    // Read again after the request, because the caches, the progress maximum and the range below
    // must all match the selection as it is now.
    context.selectionSize = state != nullptr ? state->selectionSize : 0;
    const int32_t n = context.selectionSize;
    context.progressMaximum = SortProgressMaximum(n);
    context.pivot.assign(size_t(context.columnCount), SortValue());
    context.progressCount = 1;
    context.caches.assign(size_t(context.columnCount), SortColumnCache());
    // A column that cannot be cached leaves the following ones uncached too.
    for (int16_t column = 0; column < context.columnCount; ++column) {
        SortColumnCache& cache = context.caches[size_t(column)];
        cache.valueSize = ValueSizeOf(context, column);
        try {
            // For 10000 records a date column takes 60000 bytes of values and 10000 / 8 + 2 = 1252
            // bytes of bits. The bits start at zero: values are filled in when first compared.
            cache.values.resize(size_t(n) * size_t(cache.valueSize));
            cache.bits.assign(size_t(n / 8 + 2), 0);
        } catch (const std::bad_alloc&) {
            // Frees what this column had already obtained. The sort still works without a cache,
            // but it fetches the value again for each comparison.
            cache = SortColumnCache();
            break;
        }
        cache.cached = true;
    }
    OpenProgressForKind(nullptr, kSortDialKind);
    if (n > 1)
        QuickSortRange(0, n - 1, context);
    CloseProgress();
    context.caches.clear();
    context.pivot.clear();
    SetServerStopFlag(false);
}

void QuickSortRange(int32_t first, int32_t last, SortContext& context)
{
    // Sorts the positions from first to last, both included and counted from 0. Values 3, 1, 2
    // take pivot 1; swapping positions 0 and 1 gives 1, 3, 2, and the range 1 to 2 is then sorted
    // with pivot 3.
    const int32_t n = context.selectionSize;
    while (first < last && !ServerStopFlag()) {
        // Every level of the recursion needs some stack: the sort stops,
        // partly done, before the process's stack runs out.
        if (SortStackLeft() < kSortStackNeeded) {
            StopSort();
            SetClientErrors(kErrStackFull, GetSecondClientError());
            return;
        }
        const int32_t middle = first + (last - first) / 2;
        // The pivot's values are copied out, because a swap may move its record to another
        // position while the scans still compare with it.
        LoadPivot(context, GetSelectedRecordNumber(middle, context.table), middle);
        int32_t i = first;
        int32_t j = last;
        do {
            // The test is strict, so a scan halts at the pivot's own record, which is not less
            // than itself. The bounds on i and j keep the scans inside the selection even if
            // values change between comparisons.
            while (i < n && !ServerStopFlag()
                && SortLess(context, i, GetSelectedRecordNumber(i, context.table), kPivotRow, context.pivotRecord))
                ++i;
            while (j >= 0 && !ServerStopFlag()
                && SortLess(context, kPivotRow, context.pivotRecord, j, GetSelectedRecordNumber(j, context.table)))
                --j;
            if (j < i)
                break;
            // When both scans meet on one row there is nothing to swap, but both still step past
            // it. That row is in its final place and belongs to neither part.
            if (i != j)
                SwapRows(i, j, context);
            ++i;
            --j;
        } while (j >= i && !ServerStopFlag());
        // The swaps made so far were each completed, so a stopped sort leaves the same records in
        // the selection, partly ordered.
        if (ServerStopFlag())
            return;
        // The smaller part goes deeper; the larger one is this loop's next
        // range.
        if (j - first < last - i) {
            if (first < j)
                QuickSortRange(first, j, context);
            first = i;
        } else {
            if (i < last)
                QuickSortRange(i, last, context);
            last = j;
        }
    }
}

bool SortLess(SortContext& context, int32_t rowA, int32_t recordA, int32_t rowB, int32_t recordB)
{
    // A refusal from the progress display stops the sort, but this comparison still runs to its
    // end; the loops see the flag before the next one.
    if (!UpdateProgress(context.progressCount, context.progressMaximum, 0))
        StopSort();
    ++context.progressCount;
    for (int16_t column = 0; column < context.columnCount; ++column) {
        SortValue a;
        SortValue b;
        GetSortValue(context, recordA, rowA, column, &a);
        GetSortValue(context, recordB, rowB, column, &b);
        const int order = CompareSortValues(a, b);
        // The first column that differs decides, and a descending column reverses the test: with 5
        // against 3, order is 1 and row A comes first.
        if (order != 0)
            return context.columns[size_t(column)].direction == kSortAscending ? order < 0 : order > 0;
    }
    // Column directions do not apply here: of two equal rows the lower record number comes first
    // in a descending sort too.
    return recordA < recordB;
}

void GetSortValue(SortContext& context, int32_t recordNumber, int32_t position, int16_t column, SortValue* out)
{
    // The pivot has no position of its own, so its values come from LoadPivot's copy and not from
    // the cache.
    if (position == kPivotRow) {
        *out = context.pivot[size_t(column)];
        return;
    }
    const SortCriterion& criterion = context.columns[size_t(column)];
    // Stays null for an uncached column or a position outside the selection. The value is then
    // worked out below and not kept.
    SortColumnCache* cache = size_t(column) < context.caches.size() && context.caches[size_t(column)].cached
            && position >= 0 && position < context.selectionSize
        ? &context.caches[size_t(column)] : nullptr;
    if (cache != nullptr && CacheBit(*cache, position)) {
        const uint8_t* slot = cache->values.data() + size_t(position) * size_t(cache->valueSize);
        // A formula's result may have a different type from record to record, so its slot carries
        // the type in byte 0. A field column has one type for all rows.
        if (criterion.kind == kSortKindFormula)
            DecodeValue(slot[0], slot + 2, out);
        else
            DecodeValue(ColumnType(context, column), slot, out);
        return;
    }
    TableState* state = GetTableState(context.table);
    // The record is loaded when it is not already the current one, so several columns of the same
    // row share one load.
    if (state != nullptr && (!state->loaded || state->recordNumber != recordNumber)) {
        // The read-only state is lowered for the load unless the delegate asks to keep it, and put
        // back straight after, whether or not the record loaded.
        const uint8_t readOnly = state->tableReadOnly;
        const bool keep = sFormulas->KeepReadOnlyDuringSort();
        if (!keep)
            state->tableReadOnly = 0;
        // A record that does not load has been reported by the load; its values
        // then sort as empty ones, as a deleted record does.
        (void)LoadCurrentRecord(recordNumber, context.table, context.loadManyToOne, context.loadOneToMany);
        state->tableReadOnly = readOnly;
    }
    if (criterion.kind == kSortKindField) {
        const int16_t fieldTable = FieldTableOf(context, criterion);
        const uint8_t type = ColumnType(context, column);
        TableState* fieldState = GetTableState(fieldTable);
        *out = SortValue();
        out->type = type;
        // For a column of another table this is the record the relation brought in. If there is
        // none, the default value set above stands and is cached like any other.
        if (fieldState != nullptr && fieldState->loaded && fieldState->record != nullptr
            && fieldState->definition != nullptr && fieldState->definition->IsValidField(criterion.field)) {
            FieldValue value;
            GetRecordFieldValue(fieldState->definition, fieldState->record, criterion.field, &value);
            FromFieldValue(type, value, out);
        }
    } else {
        *out = SortValue();
        out->type = kFieldLongInteger;
        const int16_t err = sFormulas->EvaluateFormula(criterion.formula, context.table, out);
        if (err != 0) {
            // Returning here skips the caching below, so a failed evaluation is not taken for a
            // value later on.
            StopSort();
            return;
        }
        out->alpha[0] = uint8_t(std::min<int32_t>(out->alpha[0], kSortAlphaLimit));
    }
    if (cache != nullptr) {
        uint8_t* slot = cache->values.data() + size_t(position) * size_t(cache->valueSize);
        if (criterion.kind == kSortKindFormula) {
            slot[0] = out->type;
            EncodeValue(*out, slot + 2);
        } else {
            EncodeValue(*out, slot);
        }
        // Set after the bytes are written, since the bit alone tells a later call that the slot
        // can be read.
        SetCacheBit(*cache, position, true);
    }
}

void LoadPivot(SortContext& context, int32_t recordNumber, int32_t position)
{
    context.pivot.resize(size_t(context.columnCount));
    // Passes the real position, so the pivot's values are taken from the cache or stored there for
    // the later comparisons of that row.
    for (int16_t column = 0; column < context.columnCount; ++column)
        GetSortValue(context, recordNumber, position, column, &context.pivot[size_t(column)]);
    context.pivotRecord = recordNumber;
}

void SwapRows(int32_t rowA, int32_t rowB, SortContext& context)
{
    for (SortColumnCache& cache : context.caches) {
        if (!cache.cached)
            continue;
        uint8_t* a = cache.values.data() + size_t(rowA) * size_t(cache.valueSize);
        uint8_t* b = cache.values.data() + size_t(rowB) * size_t(cache.valueSize);
        // The whole slot is exchanged even when one side holds no value yet. The bits change
        // places as well, so an unfilled slot is still marked unfilled at its new position.
        std::swap_ranges(a, a + cache.valueSize, b);
        const bool bitA = CacheBit(cache, rowA);
        SetCacheBit(cache, rowA, CacheBit(cache, rowB));
        SetCacheBit(cache, rowB, bitA);
    }
    // Both numbers are read before either is written; otherwise the first write would overwrite
    // one of them and a record would appear twice.
    const int32_t recordA = GetSelectedRecordNumber(rowA, context.table);
    const int32_t recordB = GetSelectedRecordNumber(rowB, context.table);
    SetSelectedRecordNumber(rowA, context.table, recordB);
    SetSelectedRecordNumber(rowB, context.table, recordA);
}
