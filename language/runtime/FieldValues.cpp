// Field references, field reads and writes by type, the delimiter
// variables and the subtable lookups.
#include "language/runtime/FieldValues.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/VKQVariables.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "db/TableState.h"
#include "db/session/DatabaseOpening.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>

// Each ResolveFieldArg call sets this before it returns, to 0 when the reference is no field or
// when its table or record is missing, so it describes the latest resolution only.
int16_t LastResolvedField = 0;
// ReadFieldArg passes this on as keepType. ReadFieldOperand and ReadStatementField pass false and
// are not affected by it.
bool FieldReadKeepsType = false;

// A Pascal string: the first byte is the length, 10, followed by ten characters. The literal is
// split after the escape because F is a hex digit and would otherwise be read as part of \x0A.
const unsigned char kFieldDelimiterName[] = "\x0A" "FLDdelimit";
const unsigned char kRecordDelimiterName[] = "\x0A" "RECdelimit";

namespace {

NullFieldFormDelegate sNullForms;
// Starts at the null delegate and is set only from references or back to it, so it can be called
// without a null check. A delegate is held by address and must live until it is replaced or reset.
FieldFormDelegate* sForms = &sNullForms;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kFormsSlotListed = (RegisterDelegateSlot("FieldFormDelegate",
    [](const void*) { return sForms != &sNullForms; }, nullptr), true);

// Byte offsets in a field token, after the kind in byte 0 and the flag in byte 1: field number,
// table number, depth, then one two-byte path word per level. A token of depth 2 thus ends at 8 +
// 2 * 2 = 12. ResolveStatementField subtracts 2 from each offset because its form lacks the first
// two bytes.
constexpr int32_t kFieldTokenFieldOffset = 2;
constexpr int32_t kFieldTokenTableOffset = 4;
constexpr int32_t kFieldTokenDepthOffset = 6;
constexpr int32_t kFieldTokenPathOffset = 8;
static_assert(kMaxFieldReferencePath == kMaxCopiedFieldPath, "a reference holds what a token copy holds");
// Bounds the recursive searches and the climb to the parent table, so a structure whose subtables
// lead back to themselves ends in "not found" instead of an endless walk.
constexpr int32_t kMaxSubtableSearchDepth = 32;

// Copied bytewise because a word inside a token need not lie on an even address.
int16_t Word(const uint8_t* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// A null handle and a handle without a block both count as 0 bytes, so callers can clamp a length
// to this result before they dereference.
int32_t HeldSize(Handle h)
{
    return h != nullptr && *h != nullptr ? TbGetHandleSize(h) : 0;
}

// --- the database client's side ---

// The table states exist while the database client holds an open
// structure.
bool DatabaseOpen()
{
    return DatabaseStructure() != nullptr;
}

// The database client's definition of a (sub)table the structure gives as
// a handle: the main table by its number, a subtable through the subtable
// field of its owner. Null when the open structure has none.
const VTableDef* RecordDefinition(Handle definition, int32_t level = 0)
{
    const VStructure* structure = DatabaseStructure();
    if (definition == nullptr || structure == nullptr || level > kMaxSubtableSearchDepth)
        return nullptr;
    int16_t depth = 0;
    const int16_t table = TableNumberOfDescriptor(definition, &depth);
    if (table == 0)
        return nullptr;
    if (depth == 0)
        return structure->TableDef(table);
    // A subtable is reached through its owner: the owner's definition is resolved by this same
    // function and then asked for the subtable field. For a subtable two levels down it calls
    // itself twice, until it meets a main table at depth 0.
    int16_t field = 0;
    Handle owner = FindSubtableOwner(definition, &field, nullptr);
    const VTableDef* ownerDefinition = RecordDefinition(owner, level + 1);
    return ownerDefinition != nullptr ? ownerDefinition->Subtable(field) : nullptr;
}

// The running process's state of a main table, null when none.
TableState* ProcessTableState(int16_t table)
{
    return DatabaseOpen() ? GetTableState(table) : nullptr;
}

// The current subrecord of the subtable field of an owner (table or
// subtable) whose record is given; null without one.
RecordBuffer* SubtableRecord(Handle owner, int16_t field, RecordBuffer* ownerRecord)
{
    if (ownerRecord == nullptr)
        return nullptr;
    // The owner's record only tells whether there can be a subrecord at all. The current subrecord
    // itself comes from the field's entry in the context block of the owner's definition.
    FieldContextBlock* block = TableContextOfDef(RecordDefinition(owner));
    FieldContextEntry* entry = block != nullptr ? block->Entry(field) : nullptr;
    return entry != nullptr ? entry->currentSubrecord : nullptr;
}

// Reads field n of the record; text, picture and BLOB handles stay the
// record's.
void GetFieldValue(Handle table, RecordBuffer* record, int16_t field, FieldStorage* out)
{
    // Without a definition the output keeps what the caller initialized it with, so callers pass a
    // fresh FieldStorage.
    const VTableDef* definition = RecordDefinition(table);
    if (definition == nullptr)
        return;
    FieldValue value;
    GetRecordFieldValue(definition, record, field, &value);
    std::memcpy(out->alpha, value.alpha, sizeof out->alpha);
    out->real = value.real;
    std::memcpy(out->date, value.date, sizeof out->date);
    out->long64 = value.integer64;
    // Boolean and Integer values arrive in the word member, the other types in longValue. Both end
    // up in out->longValue, so the readers need to look at one member only.
    switch (definition->FieldType(field)) {
    case kFieldBoolean:
    case kFieldInteger:
        out->longValue = value.word;
        break;
    default:
        out->longValue = value.longValue;
        break;
    }
    out->data = value.block;
    out->size = value.block != nullptr ? value.blockLength : 0;
}

// Stores field n of the record. The record takes over the data handle and
// the handle it held before is released; without a definition the handle
// is released and the write refused.
int16_t SetFieldValue(Handle table, RecordBuffer* record, int16_t field, const FieldStorage& in)
{
    const VTableDef* definition = RecordDefinition(table);
    if (definition == nullptr || record == nullptr || !definition->IsValidField(field)) {
        if (in.data != nullptr)
            TbDisposeHandle(in.data);
        return kFieldWriteRefused;
    }
    const int16_t type = definition->FieldType(field);
    FieldValue value;
    std::memcpy(value.alpha, in.alpha, sizeof value.alpha);
    value.real = in.real;
    std::memcpy(value.date, in.date, sizeof value.date);
    value.integer64 = in.long64;
    // The number goes into both members, since a word-sized field and a long-sized field take it
    // from different ones.
    value.word = int16_t(in.longValue);
    value.longValue = in.longValue;
    Handle previous = nullptr;
    if (type == kFieldText || type == kFieldPicture || type == kFieldBlob) {
        // The block held so far must be fetched before the write, because afterwards the record
        // leads to the new one and the old handle could no longer be released.
        FieldValue held;
        GetRecordFieldValue(definition, record, field, &held);
        previous = held.block;
        const int32_t whole = HeldSize(in.data);
        // A negative size or one beyond the handle stands for the whole handle. With a handle of
        // 100 bytes, -1 and 150 both give 100, while 40 stays 40.
        const int32_t size = in.size < 0 || in.size > whole ? whole : in.size;
        if (size > 0) {
            value.block = in.data;
            value.blockLength = size;
        } else if (in.data != nullptr) {
            TbDisposeHandle(in.data);   // an empty value holds no handle
        }
    }
    SetRecordFieldValue(definition, record, field, value);
    // Released only after the record has taken its new block, and not when both are the same
    // handle, since the record still uses it then.
    if (previous != nullptr && previous != value.block)
        TbDisposeHandle(previous);
    return 0;
}

// Flags the table state modified and sets the field's bit in both change
// sets of the record.
void MarkFieldModified(TableState* state, RecordBuffer* record, int16_t field)
{
    if (state != nullptr)
        state->modified = 1;
    // The table state above is flagged even when there is no real record; the bits need one to
    // live in, so a missing or placeholder record gets none.
    if (record != nullptr && !record->IsPlaceholder()) {
        SetBitInBuffer(record->changedFields, field, true);
        SetBitInBuffer(record->assignedFields, field, true);
    }
}

// The declared length of an alpha field, 0 when it declares none.
int16_t AlphaLength(Handle table, int16_t field)
{
    // Also 0 when the table has no definition, so callers take a length as declared only when it
    // is greater than 0.
    const VTableDef* definition = RecordDefinition(table);
    return definition != nullptr ? definition->AlphaLength(field) : int16_t(0);
}

// Copies size bytes (-1: the whole handle) of data into a new handle;
// false (out null, size 0) when memory is short.
bool CopyData(Handle data, int32_t size, Handle* out, int32_t* outSize)
{
    *out = nullptr;
    *outSize = 0;
    const int32_t held = HeldSize(data);
    if (size < 0 || size > held)
        size = held;
    // Nothing to copy is a success with a null handle. Callers must therefore test the returned
    // bool, not the handle, to learn whether memory ran out.
    if (data == nullptr || size == 0)
        return true;
    Handle copy = NewHandleKeepErr(size);
    if (copy == nullptr)
        return false;
    std::memcpy(*copy, *data, size_t(size));
    *out = copy;
    *outSize = size;
    return true;
}

// Serves Longint and Time cells alike; both keep their number as a long at the same offset, and
// only the type byte tells them apart.
void SetLongCell(ValueCell* cell, uint8_t type, int32_t value)
{
    SetCellType(cell, type);
    SetCellLong(cell, kCellValueOffset, value);
}

void SetRealCell(ValueCell* cell, double value)
{
    SetCellType(cell, kCellReal);
    SetCellReal(cell, kCellValueOffset, value);
}

// A number read into a cell whose type is kept when keepType asks.
void ReadNumber(ValueCell* out, uint8_t previous, bool keepType, double real, int32_t whole)
{
    // The callers have already reset the cell, which is why its former type comes in as an
    // argument. The number is passed in both forms so that a cell that becomes a Real gets the
    // unrounded value.
    if (keepType && previous == kCellInteger) {
        SetCellType(out, kCellInteger);
        SetCellWord(out, kCellValueOffset, int16_t(whole));
    } else if (keepType && previous == kCellLongint) {
        SetLongCell(out, kCellLongint, whole);
    } else if (keepType && previous == kCellLong64) {
        SetCellType(out, kCellLong64);
    } else {
        SetRealCell(out, real);
    }
}

// The characters of a text or string cell.
bool CellCharacters(const ValueCell* cell, const char** characters, int32_t* length, unsigned char* buffer)
{
    // A text cell hands out a pointer into its handle's block, valid only until that block moves.
    // A FixedString is unpacked into the caller's buffer, which must outlive the use of the
    // characters. Other types return false and leave the outputs untouched.
    if (CellType(cell) == kCellText) {
        Handle text = CellHandle(cell, kCellTextHandleOffset);
        // The length word is not taken at face value: negative, or without a handle, it counts as
        // 0, and it is cut to what the handle really holds.
        int32_t n = CellWord(cell, kCellTextLengthOffset);
        if (n < 0 || text == nullptr)
            n = 0;
        if (n > HeldSize(text))
            n = HeldSize(text);
        *characters = n > 0 ? *text : nullptr;
        *length = n;
        return true;
    }
    if (CellType(cell) == kCellFixedString) {
        (void)ValueToPString(cell, buffer);   // a FixedString
        *characters = reinterpret_cast<const char*>(buffer + 1);
        *length = buffer[0];
        return true;
    }
    return false;
}

} // namespace

void SetFieldFormDelegate(FieldFormDelegate& delegate)
{
    sForms = &delegate;
}

void ResetFieldFormDelegate()
{
    sForms = &sNullForms;
}

bool IsDatabaseOpenForMethods()
{
    return IsDatabaseOpen();
}

// --- contexts and resolution ---

TableRecordContext GetTableContext(Handle definition)
{
    TableRecordContext result;
    if (definition == nullptr || !DatabaseOpen())
        return result;
    int16_t depth = 0;
    const int16_t table = TableNumberOfDescriptor(definition, &depth);
    if (table == 0)
        return result;
    if (depth == 0) {
        result.table = ProcessTableState(table);
        // The record is given here without looking at the state's loaded flag. ResolveFieldArg
        // does test that flag when a reference names its table by number.
        if (result.table != nullptr)
            result.record = result.table->record;
        return result;
    }
    int16_t field = 0;
    Handle owner = FindSubtableOwner(definition, &field, nullptr);
    if (owner == nullptr)
        return result;
    // The owner is resolved first because the subrecord depends on the owner having a record: if
    // one level lacks a record, all levels below it get null. The table state stays that of the
    // main table, so changes in a subrecord are marked there.
    TableRecordContext ownerContext = GetTableContext(owner);
    result.table = ownerContext.table;
    result.record = SubtableRecord(owner, field, ownerContext.record);
    return result;
}

bool FieldReferenceFromToken(const uint8_t* token, FieldReference* out)
{
    *out = FieldReference{};
    // For anything but a field token the output is left in its initial state and false is
    // returned.
    if (token == nullptr || token[0] != TokField)
        return false;
    out->referenceFlag = token[1];
    out->field = Word(token + kFieldTokenFieldOffset);
    out->table = Word(token + kFieldTokenTableOffset);
    int16_t depth = Word(token + kFieldTokenDepthOffset);
    // The path array has room for kMaxFieldReferencePath entries, so the depth is forced into that
    // range before the loop fills it. A negative depth becomes 0, which means a field directly in
    // the table.
    if (depth < 0 || depth > kMaxFieldReferencePath)
        depth = depth < 0 ? 0 : kMaxFieldReferencePath;
    out->depth = depth;
    for (int16_t level = 0; level < depth; ++level)
        out->path[level] = Word(token + kFieldTokenPathOffset + 2 * level);
    return true;
}

int16_t ResolveFieldArg(const uint8_t* reference, Handle* table, TableRecordContext* context, Handle contextTable)
{
    FieldReference parsed;
    // The refusal is carried on through the kind: the other overload tests it and then answers
    // with no table, an empty context and field 0.
    if (!FieldReferenceFromToken(reference, &parsed))
        parsed.kind = 0;
    return ResolveFieldArg(parsed, table, context, contextTable);
}

int16_t ResolveFieldArg(const FieldReference& reference, Handle* table, TableRecordContext* context,
    Handle contextTable)
{
    *table = nullptr;
    *context = TableRecordContext{};
    TableRecordContext fromContextTable;
    if (contextTable != nullptr)
        fromContextTable = GetTableContext(contextTable);
    if (reference.kind != TokField) {
        LastResolvedField = 0;
        return 0;
    }
    const int16_t tableNumber = reference.table;
    // A nonzero number names the table outright, and its record counts only when the state is
    // marked loaded. Number 0 makes the reference relative to the caller's context table and that
    // table's current record.
    if (tableNumber != 0) {
        *table = StructureTableDefinition(tableNumber);
        TableState* state = ProcessTableState(tableNumber);
        context->table = state;
        if (state != nullptr && state->loaded != 0)
            context->record = state->record;
    } else {
        *table = contextTable;
        *context = fromContextTable;
    }
    int16_t field = reference.field;
    const int16_t depth = reference.depth < 0 ? 0
        : (reference.depth > kMaxFieldReferencePath ? kMaxFieldReferencePath : reference.depth);
    // Each step enters the subtable in the current field and takes the next path entry as the new
    // field. With field 3 and path 2, 5 the first step enters subtable field 3 and moves on to
    // field 2, the second enters subtable field 2, and field 5 of the inner subtable is the
    // result. With depth 0 field 3 itself is returned.
    for (int16_t level = 0; level < depth && *table != nullptr; ++level) {
        // Kept because the table is overwritten on the next line, while the lookup of the
        // subrecord still needs the owner.
        Handle owner = *table;
        *table = StructureSubtableDefinition(owner, field);
        context->record = SubtableRecord(owner, field, context->record);
        field = reference.path[level];
    }
    // A nonzero result therefore promises both a table and a record, which the callers rely on.
    // The field number itself is not checked against the table's field count here; the read and
    // write functions do that.
    if (*table == nullptr || context->record == nullptr)
        field = 0;
    LastResolvedField = field;
    return field;
}

int16_t ContextTableNumber(void* formContext)
{
    // Without a form context, or when the delegate answers 0, the first table is used, so callers
    // get a nonzero number.
    const int16_t table = formContext != nullptr ? sForms->FormTableNumber(formContext) : int16_t(0);
    return table != 0 ? table : 1;
}

// --- reading ---

int16_t ReadFieldIntoValue(Handle table, RecordBuffer* record, int16_t field, ValueCell* out, bool keepType)
{
    // Taken before the cell is reset below, since the reset would lose the type that keepType asks
    // to preserve.
    const uint8_t previous = CellType(out);
    // A field outside 1 to the field count gives a reset cell and no error, which is how an
    // unresolved reference with field 0 ends as well.
    if (table == nullptr || field < 1 || field > StructureFieldCount(table)) {
        ResetCell(out);
        return 0;
    }
    FieldStorage value;
    // Without a record the storage keeps its initial contents, but the cell still gets its type
    // from the structure's field type.
    if (record != nullptr)
        GetFieldValue(table, record, field, &value);
    const int16_t type = StructureFieldType(table, field);
    switch (type) {
    case kFieldAlpha: {
        unsigned char string[256];
        const uint8_t length = value.alpha[0] > kMaxAlphaField ? uint8_t(kMaxAlphaField) : value.alpha[0];
        string[0] = length;
        std::memcpy(string + 1, value.alpha + 1, length);
        // Kept FixedString and String cells are not reset first: their type, and the capacity of
        // the FixedString, have to survive the read. All other cells become a new value through
        // ResetCell.
        if (keepType && previous == kCellFixedString) {
            PStringToTextValue(string, out);
        } else if (keepType && previous == kCellString) {
            out->bytes[kCellPayloadOffset] = length;
            std::memcpy(out->bytes + kCellPayloadOffset + 1, string + 1, length);
        } else {
            ResetCell(out);
            PStringToTextValue(string, out);
        }
        return 0;
    }
    case kFieldReal: {
        const double real = value.real;
        ResetCell(out);
        // The value is limited before the cast because converting a double outside the 32-bit
        // range is undefined in C++: 3000000000.0 becomes 2147483647. The cast drops the fraction,
        // so 2.9 gives 2. A cell that becomes a Real takes the full value and needs no whole
        // number.
        const int32_t whole = (keepType && (previous == kCellInteger || previous == kCellLongint))
            ? int32_t(real > 2147483647.0 ? 2147483647.0 : (real < -2147483648.0 ? -2147483648.0 : real))
            : 0;
        ReadNumber(out, previous, keepType, real, whole);
        return 0;
    }
    case kFieldText: {
        int32_t size = value.size;
        const int32_t held = HeldSize(value.data);
        if (size < 0 || size > held)
            size = held;
        // A kept FixedString takes at most 255 bytes straight from the record's block, without an
        // intermediate handle. The block is not touched when the text is empty, as there may be
        // none.
        if (keepType && previous == kCellFixedString) {
            unsigned char string[256];
            string[0] = uint8_t(size > 255 ? 255 : size);
            if (string[0] > 0)
                std::memcpy(string + 1, *value.data, string[0]);
            PStringToTextValue(string, out);
            return 0;
        }
        ResetCell(out);
        Handle copy = nullptr;
        int32_t copied = 0;
        const bool done = CopyData(value.data, size, &copy, &copied);
        SetCellType(out, kCellText);
        // The cell's length is a signed word, so it stops at 32767 while the copied handle keeps
        // everything: 40000 bytes give a length of 32767 and a handle of 40000.
        SetCellWord(out, kCellTextLengthOffset, int16_t(copied > 32767 ? 32767 : copied));
        SetCellHandle(out, kCellTextHandleOffset, copy);
        // On a failed copy the cell is still a complete, empty text, so the caller can use or
        // clear it. The memory-full code steps in when the toolbox left no error, so that a
        // failure cannot be returned as 0.
        return done ? 0 : int16_t(LastToolboxError != 0 ? LastToolboxError : kTbMemFullErr);
    }
    case kFieldPicture:
    case kFieldBlob: {
        ResetCell(out);
        Handle copy = nullptr;
        int32_t copied = 0;
        // The cell gets its own copy because the block in the storage still belongs to the record.
        // Pictures and BLOBs keep their size as a long, so the limit of the text length does not
        // apply.
        const bool done = CopyData(value.data, value.size, &copy, &copied);
        SetCellType(out, type == kFieldPicture ? kCellPicture : kCellBlob);
        SetCellLong(out, kCellDataSizeOffset, copied);
        SetCellHandle(out, kCellDataHandleOffset, copy);
        return done ? 0 : int16_t(LastToolboxError != 0 ? LastToolboxError : kTbMemFullErr);
    }
    case kFieldDate:
        ResetCell(out);
        SetCellType(out, kCellDate);
        std::memcpy(out->bytes + kCellDateOffset, value.date, 6);
        return 0;
    case kFieldBoolean:
        ResetCell(out);
        SetCellType(out, kCellBoolean);
        // Only a stored 1 reads as true. The write functions match this by turning a nonzero cell
        // byte into 1.
        out->bytes[kCellValueOffset] = value.longValue == 1 ? 1 : 0;
        return 0;
    case kFieldInteger:
    case kFieldLongint:
        ResetCell(out);
        // Integer and Longint fields can share this step because GetFieldValue has already brought
        // both into longValue.
        ReadNumber(out, previous, keepType, double(value.longValue), value.longValue);
        return 0;
    case kFieldTime:
        ResetCell(out);
        SetLongCell(out, kCellTime, value.longValue);
        return 0;
    case kFieldLong64:
        ResetCell(out);
        // The eight bytes are handed over only to a cell that was a Long64 and keeps its type; any
        // other target receives zero as its number.
        if (keepType && previous == kCellLong64) {
            SetCellType(out, kCellLong64);
            std::memcpy(out->bytes + kCellValueOffset, &value.long64, 8);
        } else {
            ReadNumber(out, previous, keepType, 0.0, 0);
        }
        return 0;
    default:
        ResetCell(out);
        return 0;
    }
}

void ReadFieldArg(const uint8_t* reference, ValueCell* out)
{
    MethodFrame* frame = CurrentMethodFrame;
    const int16_t tableNumber = frame != nullptr ? frame->tableNumber : 0;
    Handle contextTable = tableNumber > 0 ? StructureTableDefinition(tableNumber) : nullptr;
    Handle table = nullptr;
    TableRecordContext context;
    const int16_t field = ResolveFieldArg(reference, &table, &context, contextTable);
    // An unresolved reference is passed on as field 0 and yields a reset cell without an error.
    // The language error is thus touched only when copying a field's block failed.
    const int16_t error =
        ReadFieldIntoValue(table, field != 0 ? context.record : nullptr, field, out, FieldReadKeepsType);
    if (error != 0)
        LastLanguageError = error;
}

void ReadFieldOperand(EvalContext* context, const uint8_t* reference, ValueCell* out)
{
    // The sign of the context's table number plays no part here: -3 and 3 both select table 3.
    // With 0 there is no context table, and only references that name their own table can resolve.
    const int16_t tableNumber = context->tableNumber < 0 ? int16_t(-context->tableNumber) : context->tableNumber;
    Handle contextTable = tableNumber > 0 ? StructureTableDefinition(tableNumber) : nullptr;
    Handle table = nullptr;
    TableRecordContext resolved;
    const int16_t field = ResolveFieldArg(reference, &table, &resolved, contextTable);
    if (field == 0) {
        ResetCell(out);
        return;
    }
    // A failure is raised through the evaluation's context, whereas ReadFieldArg, which has no
    // context, stores the code in the error word directly.
    const int16_t error = ReadFieldIntoValue(table, resolved.record, field, out, /*keepType=*/false);
    if (error != 0)
        RaiseEvalError(context, error);
}

// --- writing ---

int16_t WriteFieldValueSameType(Handle table, RecordBuffer* record, int16_t field, const ValueCell* cell)
{
    // This writer converts nothing: the cell must have exactly the field's type or the write is
    // refused. It also sets no change marks, which WriteFieldArg does itself before writing.
    if (table == nullptr || record == nullptr || field < 1
        || field > StructureFieldCount(table))
        return kFieldWriteRefused;
    const int16_t type = StructureFieldType(table, field);
    const uint8_t cellType = CellType(cell);
    FieldStorage value;
    switch (type) {
    case kFieldAlpha:
        if (cellType != kCellString)
            return kFieldWriteRefused;
        // One byte more than the length is copied, because the length byte travels in front of the
        // characters.
        std::memcpy(value.alpha, cell->bytes + kCellPayloadOffset, size_t(cell->bytes[kCellPayloadOffset]) + 1);
        break;
    case kFieldReal:
        if (cellType != kCellReal)
            return kFieldWriteRefused;
        value.real = CellReal(cell, kCellValueOffset);
        break;
    case kFieldDate:
        if (cellType != kCellDate)
            return kFieldWriteRefused;
        std::memcpy(value.date, cell->bytes + kCellDateOffset, 6);
        break;
    case kFieldBoolean:
        if (cellType != kCellBoolean)
            return kFieldWriteRefused;
        value.longValue = cell->bytes[kCellValueOffset] != 0 ? 1 : 0;
        break;
    case kFieldInteger:
        if (cellType != kCellInteger)
            return kFieldWriteRefused;
        value.longValue = CellWord(cell, kCellValueOffset);
        break;
    case kFieldLongint:
    case kFieldTime:
        // Compares the cell type with the field type directly, which relies on Longint and Time
        // having the same codes in both numberings. Changing either set of codes would break this
        // test.
        if (cellType != uint8_t(type))
            return kFieldWriteRefused;
        value.longValue = CellLong(cell, kCellValueOffset);
        break;
    case kFieldLong64:
        if (cellType != kCellLong64)
            return kFieldWriteRefused;
        std::memcpy(&value.long64, cell->bytes + kCellValueOffset, 8);
        break;
    case kFieldText: {
        if (cellType != kCellText)
            return kFieldWriteRefused;
        int32_t copied = 0;
        // The record takes over the handle it is given, so it gets a copy and the cell stays the
        // owner of its own. A failed copy returns before the record is touched.
        if (!CopyData(CellHandle(cell, kCellTextHandleOffset), CellWord(cell, kCellTextLengthOffset), &value.data,
                &copied))
            return int16_t(LastToolboxError);
        value.size = copied;
        break;
    }
    case kFieldPicture:
    case kFieldBlob: {
        if (cellType != (type == kFieldPicture ? kCellPicture : kCellBlob))
            return kFieldWriteRefused;
        int32_t copied = 0;
        if (!CopyData(CellHandle(cell, kCellDataHandleOffset), CellLong(cell, kCellDataSizeOffset), &value.data,
                &copied))
            return int16_t(LastToolboxError);
        value.size = copied > kLargestStoredSize ? kWholeHandleSize : copied;
        break;
    }
    default:
        return kFieldWriteRefused;
    }
    return SetFieldValue(table, record, field, value);
}

int16_t WriteFieldArg(const uint8_t* reference, const ValueCell* cell)
{
    MethodFrame* frame = CurrentMethodFrame;
    const int16_t tableNumber = frame != nullptr ? frame->tableNumber : 0;
    Handle contextTable = tableNumber > 0 ? StructureTableDefinition(tableNumber) : nullptr;
    Handle table = nullptr;
    TableRecordContext context;
    const int16_t field = ResolveFieldArg(reference, &table, &context, contextTable);
    if (field == 0)
        return kFieldWriteRefused;
    // The marks are set before any pairing is tried, and stay set when it fails.
    MarkFieldModified(context.table, context.record, field);
    return WriteFieldFromValue(table, context.record, field, cell);
}

namespace {

// The field a reference designates, against the running frame's table;
// 0 when it is not a field.
int16_t ResolveFieldOfRunningFrame(const uint8_t* reference, Handle* table, TableRecordContext* context)
{
    // The frame serves only to supply the table for relative references. Without a running frame,
    // or with a table number of 0 or less, a reference must name its own table to resolve.
    MethodFrame* frame = CurrentMethodFrame;
    const int16_t tableNumber = frame != nullptr ? frame->tableNumber : 0;
    Handle contextTable = tableNumber > 0 ? StructureTableDefinition(tableNumber) : nullptr;
    return ResolveFieldArg(reference, table, context, contextTable);
}

} // namespace

int16_t FieldArgType(const uint8_t* reference)
{
    Handle table = nullptr;
    TableRecordContext context;
    const int16_t field = ResolveFieldOfRunningFrame(reference, &table, &context);
    // Resolution requires a current record as well, so a valid field of a table without one also
    // answers -1. StructureFieldType is asked only once the table is known to exist.
    return field != 0 ? StructureFieldType(table, field) : int16_t(-1);
}

Handle FieldArgDataHandle(const uint8_t* reference, int16_t fieldType)
{
    Handle table = nullptr;
    TableRecordContext context;
    const int16_t field = ResolveFieldOfRunningFrame(reference, &table, &context);
    // The type is compared before the read so that the caller gets a block of the kind it asked
    // for. The handle returned still belongs to the record and must not be disposed by the caller.
    if (field == 0 || context.record == nullptr || StructureFieldType(table, field) != fieldType)
        return nullptr;
    FieldStorage value;
    GetFieldValue(table, context.record, field, &value);
    return value.data;
}

int16_t StoreHandleInFieldArg(const uint8_t* reference, Handle data)
{
    Handle table = nullptr;
    TableRecordContext context;
    const int16_t field = ResolveFieldOfRunningFrame(reference, &table, &context);
    if (field == 0 || context.record == nullptr) {
        // The handle passes to this function even when the store is refused, so it is released
        // here and the caller must not use it afterwards.
        if (data != nullptr)
            TbDisposeHandle(data);
        return kFieldWriteRefused;
    }
    MarkFieldModified(context.table, context.record, field);
    FieldStorage value;
    // The current value is read first so that the other members of the storage hold what the field
    // holds, and then only the block is replaced. The old handle is not released here;
    // SetFieldValue does that once the new one is in place.
    GetFieldValue(table, context.record, field, &value);
    value.data = data;
    value.size = kWholeHandleSize;
    return SetFieldValue(table, context.record, field, value);
}

int16_t WriteFieldFromValue(Handle table, RecordBuffer* record, int16_t field, const ValueCell* cell)
{
    if (table == nullptr || record == nullptr || field < 1 || field > StructureFieldCount(table))
        return kFieldWriteRefused;
    const int16_t type = StructureFieldType(table, field);
    const uint8_t from = CellType(cell);
    FieldStorage value;
    bool paired = true;
    int32_t whole = 0;
    switch (from) {
    case kCellReal:
        // A whole-number form is prepared for the integer, Longint and Time targets. A Real field
        // takes the original double instead, so 2.75 keeps its fraction there.
        whole = RealToLong(CellReal(cell, kCellValueOffset));
        break;
    case kCellInteger:
        whole = CellWord(cell, kCellValueOffset);
        break;
    case kCellLongint:
    case kCellTime:
        whole = CellLong(cell, kCellValueOffset);
        break;
    default:
        break;
    }
    const bool number = from == kCellReal || from == kCellInteger || from == kCellLongint || from == kCellTime;
    // Long64 cells share the pairing rules of the numbers but give their value only to a Long64
    // field; Real, Integer, Longint and Time fields receive 0 from them.
    if (number || from == kCellLong64) {
        switch (type) {
        case kFieldReal:
            value.real = from == kCellReal ? CellReal(cell, kCellValueOffset)
                : from == kCellLong64      ? 0.0
                                           : double(whole);
            break;
        case kFieldInteger:
            // A Time cell does not pair with an Integer field, although it does with Real, Longint
            // and Time fields.
            paired = from != kCellTime;
            value.longValue = from == kCellLong64 ? 0 : int16_t(whole);
            break;
        case kFieldLongint:
        case kFieldTime:
            value.longValue = from == kCellLong64 ? 0 : whole;
            break;
        case kFieldLong64:
            if (from == kCellLong64)
                std::memcpy(&value.long64, cell->bytes + kCellValueOffset, 8);
            break;
        default:
            paired = false;
            break;
        }
    } else {
        unsigned char buffer[256];
        const char* characters = nullptr;
        int32_t length = 0;
        switch (from) {
        case kCellText:
        case kCellFixedString:
            (void)CellCharacters(cell, &characters, &length, buffer);   // one of its types
            if (type == kFieldAlpha) {
                // The declared length applies when there is one below kMaxAlphaField, otherwise
                // that constant is the limit. Longer text is cut without an error: 35 characters
                // written to a field declared with 20 store the first 20.
                int32_t limit = kMaxAlphaField;
                const int16_t declared = AlphaLength(table, field);
                if (declared > 0 && declared < limit)
                    limit = declared;
                if (length > limit)
                    length = limit;
                value.alpha[0] = uint8_t(length);
                if (length > 0)
                    std::memcpy(value.alpha + 1, characters, size_t(length));
            } else if (type == kFieldText) {
                // An empty text gets no handle at all, only size 0, which is the form in which
                // SetFieldValue keeps empty values.
                if (length > 0) {
                    value.data = NewHandleKeepErr(length);
                    if (value.data == nullptr)
                        return int16_t(LastToolboxError);
                    std::memcpy(*value.data, characters, size_t(length));
                }
                value.size = length;
            } else {
                paired = false;
            }
            break;
        case kCellDate:
            // The bytes are copied whether or not the types pair; an unpaired value is dropped at
            // the end and never reaches the record.
            paired = type == kFieldDate;
            std::memcpy(value.date, cell->bytes + kCellDateOffset, 6);
            break;
        case kCellBoolean:
            // Besides a Boolean field an Integer field accepts a Boolean, which is stored there as
            // 1 or 0.
            paired = type == kFieldBoolean || type == kFieldInteger;
            value.longValue = cell->bytes[kCellValueOffset] != 0 ? 1 : 0;
            break;
        case kCellPicture:
        case kCellBlob: {
            paired = type == (from == kCellPicture ? kFieldPicture : kFieldBlob);
            // Leaving before the copy means that a mismatch costs no memory and has no handle to
            // release.
            if (!paired)
                break;
            int32_t copied = 0;
            if (!CopyData(CellHandle(cell, kCellDataHandleOffset), CellLong(cell, kCellDataSizeOffset), &value.data,
                    &copied))
                return int16_t(LastToolboxError);
            value.size = copied > kLargestStoredSize ? kWholeHandleSize : copied;
            break;
        }
        default:
            paired = false;
            break;
        }
    }
    // All refused pairings meet here before SetFieldValue is called, so the record keeps its old
    // value.
    if (!paired) {
        if (value.data != nullptr)
            TbDisposeHandle(value.data);
        return kFieldWriteRefused;
    }
    return SetFieldValue(table, record, field, value);
}

// --- the statement interpreter's field access ---

namespace {

// The size of the interpreter's slot for a field target.
constexpr int16_t kStatementReferenceBytes = 30;

// The last field value handed to the interpreter: it never releases it, so
// it is kept here until the next read or store.
ValueCell sFieldRead;
bool sFieldReadHeld = false;

// The flag makes a repeated call harmless and keeps the static cell from being cleared before a
// first read has filled it.
void ReleaseFieldRead()
{
    if (sFieldReadHeld)
        ClearValue(&sFieldRead);
    sFieldReadHeld = false;
}

} // namespace

bool ResolveStatementField(EvalContext* evaluation, const uint8_t* reference, ResolvedField* out)
{
    *out = ResolvedField{};
    if (reference == nullptr)
        return false;
    // The interpreter keeps a field target's token without its kind and
    // flag bytes, in a slot of kStatementReferenceBytes.
    FieldReference parsed;
    // With the two leading bytes gone the field number lies at 0, the table at 2, the depth at 4
    // and the path from 6 on.
    parsed.field = Word(reference + kFieldTokenFieldOffset - 2);
    parsed.table = Word(reference + kFieldTokenTableOffset - 2);
    const int16_t depth = Word(reference + kFieldTokenDepthOffset - 2);
    // The slot has (30 - 6) / 2 = 12 words left for the path. The depth is cut to this as well as
    // to the size of the path array, so that the loop reads no bytes beyond the slot.
    const int16_t room = int16_t((kStatementReferenceBytes - (kFieldTokenPathOffset - 2)) / 2);
    parsed.depth = depth < 0 ? int16_t(0) : std::min(depth, std::min(room, kMaxFieldReferencePath));
    for (int16_t level = 0; level < parsed.depth; ++level)
        parsed.path[level] = Word(reference + kFieldTokenPathOffset - 2 + 2 * level);
    const int16_t contextNumber =
        evaluation->tableNumber < 0 ? int16_t(-evaluation->tableNumber) : evaluation->tableNumber;
    Handle contextTable = contextNumber > 0 ? StructureTableDefinition(contextNumber) : nullptr;
    Handle table = nullptr;
    TableRecordContext context;
    const int16_t field = ResolveFieldArg(parsed, &table, &context, contextTable);
    if (field == 0)
        return false;
    out->table = table;
    out->record = context.record;
    // This is the number of the main table even when the field lies in a subtable.
    // MarkStatementField needs it to find the table state to flag.
    out->tableNumber = parsed.table != 0 ? parsed.table : contextNumber;
    out->field = field;
    out->type = StructureFieldType(table, field);
    const int16_t declared = AlphaLength(table, field);
    // A missing length, or one that is not below the maximum, is reported as kMaxAlphaLength, so
    // the caller always gets a usable positive limit.
    out->declaredLength = declared > 0 && declared < kMaxAlphaLength ? declared : int16_t(kMaxAlphaLength);
    return true;
}

void ReadStatementField(const ResolvedField* field, ValueCell* value)
{
    // This ends the life of the value handed out by the previous call, so the interpreter must be
    // done with that one before it reads another field.
    ReleaseFieldRead();
    ResetCell(&sFieldRead);
    // Set before the read, so that the cell is cleared later even if the read reports an error.
    sFieldReadHeld = true;
    const int16_t error = ReadFieldIntoValue(static_cast<Handle>(field->table),
        static_cast<RecordBuffer*>(field->record), field->field, &sFieldRead, /*keepType=*/false);
    if (error != 0)
        LastLanguageError = error;
    // A plain byte copy: a text, picture or BLOB handle in it is the very one held by sFieldRead.
    // The copy is valid only until the next field read or store releases that cell.
    std::memcpy(value, &sFieldRead, sizeof(ValueCell));
}

// The store takes over the cell: its storage is released once copied.
void WriteStatementField(const ResolvedField* field, ValueCell* value)
{
    // A refused value is reported by the store.
    (void)WriteFieldFromValue(static_cast<Handle>(field->table), static_cast<RecordBuffer*>(field->record),
        field->field, value);   // an unpaired value leaves the field as it was
    ClearValue(value);
    ReleaseFieldRead();
}

void MarkStatementField(const ResolvedField* field)
{
    // ResolvedField carries the record but not the table state, so the state is looked up again by
    // number.
    MarkFieldModified(ProcessTableState(field->tableNumber), static_cast<RecordBuffer*>(field->record),
        field->field);
}

// --- delimiters ---

namespace {

void StoreDelimiter(const unsigned char* name, uint8_t code)
{
    ValueCell cell;
    (void)GetVariableByName(nullptr, kProcessVariableKind, name, &cell);   // missing: undefined
    // The delimiter as a one-character Pascal string, for the cell types that hold characters. The
    // existing variable decides the form: number cells keep the code as a number, text and
    // FixedString cells keep the character.
    unsigned char one[2] = {1, code};
    switch (CellType(&cell)) {
    case kCellReal:
        SetCellReal(&cell, kCellValueOffset, double(code));
        break;
    case kCellText:
        // The old text has to be released before the cell is reset, because the reset would drop
        // the only reference to its handle.
        ClearValue(&cell);
        ResetCell(&cell);
        PStringToTextValue(one, &cell);
        break;
    case kCellUndefined:
        // A variable that does not exist yet comes back undefined and is created as a Longint
        // holding the code.
        ResetCell(&cell);
        SetLongCell(&cell, kCellLongint, code);
        break;
    case kCellLongint:
        SetCellLong(&cell, kCellValueOffset, code);
        break;
    case kCellLong64:
        std::memset(cell.bytes + kCellValueOffset, 0, 8);
        break;
    // Written in place, so the variable keeps the capacity it was declared with.
    case kCellFixedString:
        PStringToTextValue(one, &cell);
        break;
    default:
        ClearValue(&cell);
        ResetCell(&cell);
        // Any other type is replaced by a FixedString. Type and capacity are set before the
        // character is written, so that the write finds a finished FixedString cell.
        SetCellType(&cell, kCellFixedString);
        SetCellWord(&cell, kCellFixedCapacityOffset, kMaxAlphaField);
        PStringToTextValue(one, &cell);
        break;
    }
    (void)SetVariableByName(nullptr, kProcessVariableKind, name, &cell);   // a failure is reported by the set
}

uint8_t ReadDelimiter(const unsigned char* name, uint8_t fallback)
{
    ValueCell cell;
    (void)GetVariableByName(nullptr, kProcessVariableKind, name, &cell);   // missing: undefined
    unsigned char string[256];
    switch (CellType(&cell)) {
    case kCellReal:
        // Only the low byte of a number counts: 9.0 gives 9, and 265 in a Longint variable gives 9
        // too, since 265 - 256 = 9.
        return uint8_t(RealToLong(CellReal(&cell, kCellValueOffset)));
    case kCellLongint:
        return uint8_t(CellLong(&cell, kCellValueOffset));
    case kCellText:
    case kCellFixedString:
        (void)ValueToPString(&cell, string);   // one of its types
        // The first character is the delimiter and the rest is ignored. An empty string has no
        // character to give, so the fallback applies, as it does for a missing variable.
        return string[0] > 0 ? string[1] : fallback;
    case kCellLong64:
        return 0;
    default:
        return fallback;
    }
}

} // namespace

void SetDelimiterVariables(uint8_t fieldDelimiter, uint8_t recordDelimiter)
{
    StoreDelimiter(kFieldDelimiterName, fieldDelimiter);
    StoreDelimiter(kRecordDelimiterName, recordDelimiter);
}

void GetDelimiterVariables(uint8_t* fieldDelimiter, uint8_t* recordDelimiter)
{
    *fieldDelimiter = ReadDelimiter(kFieldDelimiterName, kDefaultFieldDelimiter);
    *recordDelimiter = ReadDelimiter(kRecordDelimiterName, kDefaultRecordDelimiter);
}

// --- subtables ---

namespace {

Handle SearchSubtableOwner(Handle table, Handle subtable, int16_t* field, int32_t level)
{
    // The search goes depth first and enters each subtable before the next field. A null table
    // counts as "not found", so callers may pass on a structure lookup unchecked.
    if (table == nullptr || level > kMaxSubtableSearchDepth)
        return nullptr;
    const int16_t count = StructureFieldCount(table);
    for (int16_t f = 1; f <= count; ++f) {
        if (StructureFieldType(table, f) != kFieldSubtable)
            continue;
        Handle inner = StructureSubtableDefinition(table, f);
        if (inner == nullptr)
            continue;
        // Handles are compared by identity, so the caller must pass the structure's own descriptor
        // and not a copy of it. The field is written only here, at the hit.
        if (inner == subtable) {
            *field = f;
            return table;
        }
        // The result is passed up unchanged, so the caller receives the direct owner, not the
        // table where the search began. For a subtable B inside subtable A of table 2, the answer
        // is A and the field in A that holds B.
        if (Handle found = SearchSubtableOwner(inner, subtable, field, level + 1))
            return found;
    }
    return nullptr;
}

int16_t MainTableNumber(Handle definition)
{
    // A linear comparison of handles over all main tables. Table numbers start at 1, which leaves
    // 0 free to mean "not a main table".
    const int16_t count = StructureTableCount();
    for (int16_t t = 1; t <= count; ++t)
        if (StructureTableDefinition(t) == definition)
            return t;
    return 0;
}

} // namespace

Handle FindSubtableOwner(Handle subtable, int16_t* field, Handle table)
{
    *field = 0;
    if (subtable == nullptr)
        return nullptr;
    // A given table limits the search to that table and its subtables. Without one the main tables
    // are searched in ascending order and the first hit is returned.
    if (table != nullptr)
        return SearchSubtableOwner(table, subtable, field, 0);
    const int16_t count = StructureTableCount();
    for (int16_t t = 1; t <= count; ++t)
        if (Handle found = SearchSubtableOwner(StructureTableDefinition(t), subtable, field, 0))
            return found;
    return nullptr;
}

Handle FindParentOfSubtable(Handle descriptor)
{
    // A main table has no parent and ends here with null, without searching the structure.
    if (descriptor == nullptr || MainTableNumber(descriptor) != 0)
        return nullptr;
    int16_t field = 0;
    return FindSubtableOwner(descriptor, &field, nullptr);
}

Handle FindParentTable(Handle descriptor, int16_t* depth)
{
    *depth = 0;
    Handle current = descriptor;
    // Climbs one owner at a time and counts the steps. A main table returns at once with depth 0;
    // a subtable inside a subtable of table 4 takes two steps and returns table 4 with depth 2.
    // When no main table is reached the depth is set back to 0.
    for (int32_t level = 0; current != nullptr && level <= kMaxSubtableSearchDepth; ++level) {
        if (MainTableNumber(current) != 0)
            return current;
        current = FindParentOfSubtable(current);
        ++*depth;
    }
    *depth = 0;
    return nullptr;
}

int16_t TableNumberOfDescriptor(Handle descriptor, int16_t* depth)
{
    // A descriptor that belongs to no table gives number 0 and depth 0, the same depth as a main
    // table. Callers must therefore test the number before they use the depth, as GetTableContext
    // and RecordDefinition do.
    Handle main = FindParentTable(descriptor, depth);
    return main != nullptr ? MainTableNumber(main) : 0;
}
