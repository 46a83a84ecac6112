/*
 * Gives plug-ins access to the language: variables, project methods, formulas, processes and array
 * sorting. Values cross between the engine's ValueCell and the plug-in's HostVariable through
 * CellToHostVariable and HostVariableToCell, which copy the data behind handles so that each side
 * can release its own. Formula calls turn text into tokens, or check tokens handed in, before
 * EvaluateFormula runs them. The language's error travels through the global LastLanguageError,
 * which is cleared before a run and read after it. A refused call leaves its reason in the block's
 * error field.
 */
#include "plugins/HostLanguageCalls.h"

#include "plugins/PointerRecords.h"

#include "language/commands/ArrayCommands.h"

#include "language/runtime/CodeBlock.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/Detokenizer.h"
#include "language/runtime/EditorParser.h"
#include "language/runtime/ArrayValues.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/Tokenizer.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableReferences.h"
#include "language/runtime/VariableSets.h"

#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"

#include "framework/core/SchedulerHooks.h"
#include "db/TableState.h"
#include "db/session/DatabaseOpening.h"
#include "db/engine/VEngine.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/util/ValueCell.h"
#include "protocol/VStructure.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

namespace {

constexpr int16_t kErrMemory = -108;
// A language text's length is a signed 16-bit word.
constexpr int32_t kMaxLanguageText = INT16_MAX;
// The time slice of a process started for the framework: it runs from the
// scheduler's next step, after the starter has its number.
constexpr int32_t kFrameworkProcessSlice = -1;

// Copies bytes instead of casting the pointer, because fields in these blocks can be unaligned,
// such as the handle at byte 2 of a text element.
template <typename T>
T Read(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The counterpart of Read, for targets with the same loose alignment.
template <typename T>
void Write(void* p, T value)
{
    std::memcpy(p, &value, sizeof value);
}

// A copy of the handle; *ok false when memory is short (null stays null).
Handle Duplicate(Handle h, bool* ok)
{
    if (h == nullptr)
        return nullptr;
    const int32_t size = TbGetHandleSize(h);
    Handle copy = TbNewHandle(size);
    // *ok is cleared here but not set to true on success, so one flag can run through a loop. A
    // null result with *ok still true means that the source was null.
    if (copy == nullptr) {
        *ok = false;
        return nullptr;
    }
    if (size > 0)
        std::memcpy(*copy, *h, size_t(size));
    return copy;
}

// Types whose element block is complete when copied as plain bytes. Text and picture arrays are
// left out because their elements are handles, which need copies of their own.
bool IsCopiedArray(uint8_t type)
{
    switch (type) {
    case kCellRealArray:
    case kCellIntegerArray:
    case kCellLongintArray:
    case kCellDateArray:
    case kCellStringArray:
    case kCellBooleanArray:
    case kCellLong64Array:
    case kCellTimeArray:
        return true;
    default:
        return false;
    }
}

// Copies the picture handles of an element block of count + 1 handles.
bool DuplicateElementHandles(Handle elements, int32_t count)
{
    bool ok = true;
    if (elements == nullptr)
        return true;
    // Elements run from 0 to count, so count 3 means 4 slots. The block's real size limits this
    // when the stated count is larger.
    const int32_t slots = std::min<int32_t>(count + 1, TbGetHandleSize(elements) / int32_t(sizeof(Handle)));
    for (int32_t i = 0; i < slots; ++i) {
        Handle element = Read<Handle>(*elements + i * sizeof(Handle));
        // The block is a byte copy, so its slots still hold the source's handles until they are
        // replaced. After a failed copy the remaining slots become null; otherwise clearing the
        // new block would release handles that belong to the source.
        Write<Handle>(*elements + i * sizeof(Handle), ok ? Duplicate(element, &ok) : nullptr);
    }
    return ok;
}

// Releases whatever the half-built record holds and passes the error through, so a failing
// conversion can end in one statement.
int16_t Fail(int16_t error, HostVariable* out)
{
    VEngine::ClearVariableRecord(out);
    return error;
}

// Resets the cell after releasing it, so a caller may clear it again, as HostRunMethodCall does
// with its whole row of cells.
int16_t FailCell(int16_t error, ValueCell* out)
{
    ClearValue(out);
    ResetCell(out);
    return error;
}

// The highest element number that the block really holds, or -1 without a usable block. With last
// 10, a block of 60 bytes and a stride of 10, the answer is 5, for elements 0 to 5.
int32_t ArrayCount(int32_t last, Handle elements, int32_t stride)
{
    if (elements == nullptr || stride <= 0 || last < 0)
        return -1;
    return std::min(last, TbGetHandleSize(elements) / stride - 1);
}

} // namespace

// --- conversions ---

int16_t CellToHostVariable(const ValueCell& cell, HostVariable* out)
{
    // The old content is overwritten, not released. A caller whose record may hold a handle must
    // clear it first, as HostRunMethodCall does.
    std::memset(out, 0, sizeof *out);
    const uint8_t type = CellType(&cell);
    bool ok = true;
    switch (type) {
    case kCellString:
    case kCellFixedString: {
        const unsigned char* text
            = cell.bytes + (type == kCellString ? kCellPayloadOffset : kCellFixedStringOffset);
        SetHostVariableKind(out, type == kCellString ? kVarAlpha : kVarString);
        // The length is stored twice, in the value field and as the string's own first byte. The
        // copy below takes text[0] + 1 bytes to include that byte, 4 for a string of 3 characters.
        SetHostVariableWord(out, kVarValueOffset, text[0]);
        std::memcpy(out->bytes + kVarStringOffset, text, size_t(text[0]) + 1);
        return 0;
    }
    case kCellReal:
        SetHostVariableKind(out, kVarReal);
        SetHostVariableReal(out, CellReal(&cell, kCellValueOffset));
        return 0;
    case kCellDate:
        SetHostVariableKind(out, kVarDate);
        std::memcpy(out->bytes + kVarValueOffset, cell.bytes + kCellDateOffset, 6);
        return 0;
    case kCellBoolean:
        SetHostVariableKind(out, kVarBoolean);
        // Any nonzero byte becomes exactly 1 here, and HostVariableToCell does the same on the way
        // back.
        SetHostVariableLong(out, kVarValueOffset, cell.bytes[kCellValueOffset] != 0 ? 1 : 0);
        return 0;
    case kCellInteger:
        SetHostVariableKind(out, kVarInteger);
        SetHostVariableLong(out, kVarValueOffset, CellWord(&cell, kCellValueOffset));
        return 0;
    case kCellLongint:
    case kCellTime:
        SetHostVariableKind(out, type == kCellTime ? kVarTime : kVarLong);
        SetHostVariableLong(out, kVarValueOffset, CellLong(&cell, kCellValueOffset));
        return 0;
    case kCellText: {
        Handle text = CellHandle(&cell, kCellTextHandleOffset);
        // The stored length is not relied on alone: a length of 20 over a handle of 12 bytes
        // copies 12.
        const int32_t length = text != nullptr ? std::min<int32_t>(CellWord(&cell, kCellTextLengthOffset),
                                                     TbGetHandleSize(text))
                                               : 0;
        SetHostVariableKind(out, kVarText);
        // An empty text goes out as a null handle with length 0, not as a handle of size 0.
        Handle copy = length > 0 ? TbNewHandle(length) : nullptr;
        if (length > 0 && copy == nullptr)
            return Fail(kErrMemory, out);
        if (copy != nullptr)
            std::memcpy(*copy, *text, size_t(length));
        SetHostVariableLong(out, kVarValueOffset, copy != nullptr ? length : 0);
        SetHostVariableHandle(out, copy);
        return 0;
    }
    case kCellPicture:
    case kCellBlob: {
        Handle data = CellHandle(&cell, kCellDataHandleOffset);
        SetHostVariableKind(out, type == kCellBlob ? kVarBlob : kVarPicture);
        Handle copy = Duplicate(data, &ok);
        if (!ok)
            return Fail(kErrMemory, out);
        SetHostVariableLong(out, kVarValueOffset, copy != nullptr ? TbGetHandleSize(copy) : 0);
        SetHostVariableHandle(out, copy);
        return 0;
    }
    case kCellTextArray: {
        Handle elements = CellHandle(&cell, kCellArrayBlockOffset);
        const int32_t count = ArrayCount(CellLong(&cell, kCellArrayLastOffset), elements, kCellTextElementSize);
        SetHostVariableKind(out, kVarTextArray);
        // An array without a block is not an error: the record keeps its kind, with a null handle
        // and a last element of 0.
        if (count < 0)
            return 0;
        // The block starts cleared and is attached to the record before the loop. If a copy fails
        // halfway, Fail can then release the texts made so far and finds null in the slots not
        // reached.
        Handle copy = TbNewHandleClear((count + 1) * kVarTextElementSize);
        if (copy == nullptr)
            return Fail(kErrMemory, out);
        SetHostVariableHandle(out, copy);
        SetHostVariableLong(out, kVarValueOffset, count);
        SetHostVariableWord(out, kVarCurrentOffset, CellWord(&cell, kCellArrayCurrentOffset));
        for (int32_t i = 0; i <= count && ok; ++i) {
            const unsigned char* element = reinterpret_cast<unsigned char*>(*elements) + i * kCellTextElementSize;
            Handle text = Read<Handle>(element + 2);
            Handle textCopy = Duplicate(text, &ok);
            unsigned char* target = reinterpret_cast<unsigned char*>(*copy) + i * kVarTextElementSize;
            // The two element layouts differ: a cell's element has a 16-bit length and its handle
            // at byte 2, a record's has a 32-bit length and its handle at byte 4. An element
            // without text gets length 0.
            Write<int32_t>(target, textCopy != nullptr ? Read<int16_t>(element) : 0);
            Write<Handle>(target + 4, textCopy);
        }
        return ok ? 0 : Fail(kErrMemory, out);
    }
    case kCellPictureArray:
    default:
        // A type with no counterpart in the record goes out as undefined, and the conversion still
        // succeeds.
        if (!IsCopiedArray(type) && type != kCellPictureArray) {
            SetHostVariableKind(out, kVarUndefined);
            return 0;
        }
        {
            Handle elements = CellHandle(&cell, kCellArrayBlockOffset);
            Handle copy = Duplicate(elements, &ok);
            if (!ok)
                return Fail(kErrMemory, out);
            // Time arrays leave as long arrays, so their type is lost if the record is handed
            // back. For the other types here the cell's type number serves as the record's kind
            // unchanged.
            const uint8_t kind = type == kCellTimeArray ? kVarLongArray : type;
            SetHostVariableKind(out, kind);
            SetHostVariableHandle(out, copy);
            SetHostVariableLong(out, kVarValueOffset, CellLong(&cell, kCellArrayLastOffset));
            SetHostVariableWord(out, kVarCurrentOffset, CellWord(&cell, kCellArrayCurrentOffset));
            // The copied block is already in the record, so a failure here lets Fail release it
            // together with the pictures copied so far.
            if (type == kCellPictureArray && !DuplicateElementHandles(copy, CellLong(&cell, kCellArrayLastOffset)))
                return Fail(kErrMemory, out);
        }
        return 0;
    case kCellUndefined:
        SetHostVariableKind(out, kVarUndefined);
        return 0;
    }
}

int16_t HostVariableToCell(const HostVariable& record, ValueCell* out)
{
    // Resets without releasing, so the cell passed in must not own anything.
    ResetCell(out);
    const uint8_t kind = HostVariableKind(record);
    bool ok = true;
    switch (kind) {
    case kVarAlpha:
    case kVarString: {
        const unsigned char* text = record.bytes + kVarStringOffset;
        if (kind == kVarAlpha) {
            SetCellType(out, kCellString);
            std::memcpy(out->bytes + kCellPayloadOffset, text, size_t(text[0]) + 1);
        } else {
            SetCellType(out, kCellFixedString);
            // The record carries no capacity, so the cell gets 255, the most that a length byte
            // can count.
            SetCellWord(out, kCellFixedCapacityOffset, 255);
            std::memcpy(out->bytes + kCellFixedStringOffset, text, size_t(text[0]) + 1);
        }
        return 0;
    }
    case kVarReal:
    case kVarReal2:
        SetCellType(out, kCellReal);
        SetCellReal(out, kCellValueOffset, HostVariableReal(record));
        return 0;
    case kVarDate:
        SetCellType(out, kCellDate);
        std::memcpy(out->bytes + kCellDateOffset, record.bytes + kVarValueOffset, 6);
        return 0;
    case kVarBoolean:
        SetCellType(out, kCellBoolean);
        out->bytes[kCellValueOffset] = HostVariableLong(record, kVarValueOffset) != 0 ? 1 : 0;
        return 0;
    case kVarInteger:
        SetCellType(out, kCellInteger);
        // Only the low 16 bits fit the cell: 70000 becomes 4464.
        SetCellWord(out, kCellValueOffset, int16_t(HostVariableLong(record, kVarValueOffset)));
        return 0;
    case kVarLong:
    case kVarTime:
        SetCellType(out, kind == kVarTime ? kCellTime : kCellLongint);
        SetCellLong(out, kCellValueOffset, HostVariableLong(record, kVarValueOffset));
        return 0;
    case kVarText: {
        Handle text = HostVariableHandle(record);
        int32_t length = HostVariableLong(record, kVarValueOffset);
        if (text == nullptr || length < 0)
            length = 0;
        // The stated length is judged before it is cut to the handle's size, so 40000 is refused
        // even when the handle holds 100 bytes.
        if (length > kMaxLanguageText)
            return FailCell(kHostErrValueTooLong, out);
        length = text != nullptr ? std::min(length, TbGetHandleSize(text)) : 0;
        // An empty text gets a handle of size 0 here, whereas CellToHostVariable gives a null one.
        Handle copy = TbNewHandle(length);
        if (copy == nullptr)
            return FailCell(kErrMemory, out);
        if (length > 0)
            std::memcpy(*copy, *text, size_t(length));
        SetCellType(out, kCellText);
        SetCellWord(out, kCellTextLengthOffset, int16_t(length));
        SetCellHandle(out, kCellTextHandleOffset, copy);
        return 0;
    }
    case kVarPicture:
    case kVarBlob: {
        Handle data = HostVariableHandle(record);
        Handle copy = Duplicate(data, &ok);
        if (!ok)
            return FailCell(kErrMemory, out);
        const int32_t size = HostVariableLong(record, kVarValueOffset);
        // The record may state less than its handle holds: size 100 with a handle of 128 bytes
        // trims the copy to 100. A negative or larger size keeps the whole copy.
        if (copy != nullptr && size >= 0 && size < TbGetHandleSize(copy))
            TbSetHandleSize(copy, size);
        SetCellType(out, kind == kVarBlob ? kCellBlob : kCellPicture);
        SetCellLong(out, kCellDataSizeOffset, copy != nullptr ? TbGetHandleSize(copy) : 0);
        SetCellHandle(out, kCellDataHandleOffset, copy);
        return 0;
    }
    case kVarTextArray: {
        Handle elements = HostVariableHandle(record);
        const int32_t count
            = ArrayCount(HostVariableLong(record, kVarValueOffset), elements, kVarTextElementSize);
        SetCellType(out, kCellTextArray);
        if (count < 0)
            return 0;
        // The lengths are checked before anything is allocated, because a cell's element stores
        // its length in 16 bits. One text that is too long refuses the whole array.
        for (int32_t i = 0; i <= count; ++i) {
            const int32_t length = Read<int32_t>(*elements + i * kVarTextElementSize);
            if (length > kMaxLanguageText)
                return FailCell(kHostErrValueTooLong, out);
        }
        Handle copy = TbNewHandleClear((count + 1) * kCellTextElementSize);
        if (copy == nullptr)
            return FailCell(kErrMemory, out);
        SetCellHandle(out, kCellArrayBlockOffset, copy);
        SetCellLong(out, kCellArrayLastOffset, count);
        SetCellWord(out, kCellArrayCurrentOffset, HostVariableWord(record, kVarCurrentOffset));
        for (int32_t i = 0; i <= count && ok; ++i) {
            const unsigned char* element = reinterpret_cast<unsigned char*>(*elements) + i * kVarTextElementSize;
            Handle textCopy = Duplicate(Read<Handle>(element + 4), &ok);
            unsigned char* target = reinterpret_cast<unsigned char*>(*copy) + i * kCellTextElementSize;
            Write<int16_t>(target, textCopy != nullptr ? int16_t(Read<int32_t>(element)) : 0);
            Write<Handle>(target + 2, textCopy);
        }
        return ok ? 0 : FailCell(kErrMemory, out);
    }
    case kVarRealArray:
    case kVarIntegerArray:
    case kVarLongArray:
    case kVarDateArray:
    case kVarPictureArray:
    case kVarStringArray:
    case kVarBooleanArray:
    case kVarLong8Array: {
        Handle copy = Duplicate(HostVariableHandle(record), &ok);
        if (!ok)
            return FailCell(kErrMemory, out);
        // The record's kind is used directly as the cell's type, so for these arrays the two sets
        // of numbers must stay equal.
        SetCellType(out, kind);
        SetCellHandle(out, kCellArrayBlockOffset, copy);
        SetCellLong(out, kCellArrayLastOffset, HostVariableLong(record, kVarValueOffset));
        SetCellWord(out, kCellArrayCurrentOffset, HostVariableWord(record, kVarCurrentOffset));
        if (kind == kVarPictureArray && !DuplicateElementHandles(copy, HostVariableLong(record, kVarValueOffset)))
            return FailCell(kErrMemory, out);
        return 0;
    }
    case kVarUndefined:
        return 0;
    default:
        // An unknown kind is refused with the cell already reset, so there is nothing for the
        // caller to release.
        return kHostErrUnknownSelector;
    }
}

// --- variables ---

namespace {

void GetVariable(HostParamBlock& block, uint8_t kind)
{
    auto* record = static_cast<HostVariable*>(block.pointer);
    if (record == nullptr || block.name[0] == 0) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    ValueCell cell;
    ResetCell(&cell);
    // An undefined variable is answered like one that does not exist, and the plug-in's record is
    // not written.
    if (!GetVarRefValue(kind, block.name, &cell, 0) || CellType(&cell) == kCellUndefined) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    // The read is a shallow copy of the variable: the record gets copies.
    block.error = CellToHostVariable(cell, record);
}

void SetVariable(HostParamBlock& block, uint8_t kind)
{
    auto* record = static_cast<HostVariable*>(block.pointer);
    if (record == nullptr || block.name[0] == 0) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    ValueCell cell;
    const int16_t err = HostVariableToCell(*record, &cell);
    // A failed conversion has already emptied the cell, and the record has not been changed, so
    // its data still belongs to the plug-in.
    if (err != 0) {
        block.error = err;
        return;
    }
    // The variable takes the cell; the old value goes with the replacement.
    if (!SetVarRefValue(kind, block.name, &cell, 0)) {
        // The variable did not take the cell, so its copied handles are released here.
        ClearValue(&cell);
        block.error = kHostErrUnknownSelector;
        return;
    }
    // The record's data is this side's once the call succeeds.
    VEngine::ClearVariableRecord(record);
}

} // namespace

void HostCreateVariableCall(HostParamBlock& block)
{
    // Types an empty cell can stand for with nothing allocated.
    constexpr uint8_t kCreatable[] = { kCellReal, kCellText, kCellDate, kCellBoolean, kCellInteger, kCellLongint,
        kCellPicture, kCellTime, kCellLong64, kCellBlob };
    constexpr unsigned char kInterprocessMarker = 215;
    const auto type = uint8_t(block.param1);
    // The whole number is tested because the cast keeps just the low byte: 257 would otherwise
    // pass as type 1.
    if (block.param1 < 0 || block.param1 > 255
        || std::find(std::begin(kCreatable), std::end(kCreatable), type) == std::end(kCreatable)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    unsigned char name[256];
    std::memcpy(name, block.name, size_t(block.name[0]) + 1);
    uint8_t kind = kProcessVariableKind;
    size_t marker = 0;
    if (name[0] >= 1 && name[1] == kInterprocessMarker)
        marker = 1;
    else if (name[0] >= 2 && name[1] == '<' && name[2] == '>')
        marker = 2;
    // The marker selects the kind and is not part of the stored name. "<>Total" has length 7 and
    // marker 2, which leaves "Total" with length 5.
    if (marker != 0) {
        kind = kInterprocessVariableKind;
        // Source and target overlap, so this must be memmove. The length byte is reduced
        // afterwards, since the move still counts with the old length.
        std::memmove(name + 1, name + 1 + marker, name[0] - marker);
        name[0] = uint8_t(name[0] - marker);
    }
    // Catches an empty name as well as one that consisted of the marker alone.
    if (name[0] == 0) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    ValueCell cell;
    ResetCell(&cell);
    // A variable that exists but is undefined counts as not found and is given the requested type
    // below.
    const bool found = GetVarRefValue(kind, name, &cell, 0) && CellType(&cell) != kCellUndefined;
    ClearValue(&cell);
    if (found)
        return;
    ResetCell(&cell);
    SetCellType(&cell, type);
    if (!SetVarRefValue(kind, name, &cell, 0))
        block.error = kHostErrUnknownSelector;
}

namespace {

// A variable reference's parts: its kind, its name (cut to 31 characters)
// and its element index (-1 the whole variable).
void ReadVariableReference(const uint8_t* reference, uint8_t* kind, unsigned char* name, int32_t* index)
{
    constexpr int32_t kNameOffset = 2;
    // The name's length byte is at 2 and its 31 characters fill bytes 3 to 33, so the index
    // follows at byte 34, where it is unaligned and has to be copied by bytes.
    constexpr int32_t kIndexOffset = 34;
    constexpr int32_t kNameMax = 31;
    *kind = reference[1];
    name[0] = uint8_t(std::min<int32_t>(reference[kNameOffset], kNameMax));
    std::memcpy(name + 1, reference + kNameOffset + 1, name[0]);
    std::memcpy(index, reference + kIndexOffset, sizeof *index);
}

// A field reference's field, table and subtable steps (at most what the
// record holds).
bool ReadFieldReference(const uint8_t* reference, FieldReference* out)
{
    int16_t steps = 0;
    std::memcpy(&out->field, reference + 2, 2);
    std::memcpy(&out->table, reference + 4, 2);
    std::memcpy(&steps, reference + 6, 2);
    // The count comes from the plug-in's bytes and drives the loop below, so a negative or too
    // large one is refused before any step is copied.
    if (steps < 0 || steps > kPointerRecordMaxSteps)
        return false;
    out->depth = steps;
    for (int16_t i = 0; i < steps; ++i)
        std::memcpy(&out->path[i], reference + kPointerRecordStepsOffset + 2 * i, 2);
    return true;
}

} // namespace

void HostReadReferenceCall(HostParamBlock& block)
{
    const auto* reference = static_cast<const uint8_t*>(block.pointer);
    auto* record = reinterpret_cast<HostVariable*>(block.dataHandle);
    // The error is set in advance, so the plain returns below are refusals. A successful
    // conversion at the end replaces it with 0.
    block.error = kHostErrUnknownSelector;
    if (reference == nullptr || record == nullptr)
        return;
    ValueCell cell;
    ResetCell(&cell);
    // A field's value and an element are copies this side releases; a
    // whole variable is read shallow and stays the variable's.
    bool owned = true;
    // Byte 0 of the reference tells a field (0) from a variable (anything else).
    if (reference[0] == 0) {
        FieldReference field;
        if (!ReadFieldReference(reference, &field))
            return;
        const VStructure* structure = DatabaseStructure();
        if (structure == nullptr || !structure->IsValidTable(field.table)) {
            block.error = kHostErrBadTable;
            return;
        }
        Handle table = nullptr;
        TableRecordContext context;
        const int16_t number = ResolveFieldArg(field, &table, &context, nullptr);
        // Without a field number or a loaded record there is no value to read.
        if (number == 0 || context.record == nullptr)
            return;
        const int16_t err = ReadFieldIntoValue(table, context.record, number, &cell, /*keepType=*/false);
        if (err != 0) {
            ClearValue(&cell);
            block.error = err;
            return;
        }
    } else {
        uint8_t kind = 0;
        unsigned char name[32];
        int32_t index = -1;
        ReadVariableReference(reference, &kind, name, &index);
        if (name[0] == 0 || !GetVarRefValue(kind, name, &cell, 0) || CellType(&cell) == kCellUndefined)
            return;
        owned = false;
        // Element 0 can be read too; a negative index means the whole variable. With a last index
        // of 4, the numbers 0 to 4 are accepted and 5 is refused.
        if (index >= 0) {
            // An element outside the array is refused here, not raised in
            // the process.
            if (!IsArrayCellType(CellType(&cell)) || index > ArrayLastIndex(&cell))
                return;
            ValueCell element;
            ResetCell(&element);
            GetArrayElementValue(&cell, index, -1, /*copy=*/true, &element);
            // This replaces a shallow view of the variable, so nothing is lost. The cell now holds
            // a copy of one element, which has to be released.
            cell = element;
            owned = true;
        }
    }
    // The record gets copies of its own, so an owned cell can be released right after this whether
    // the conversion succeeded or not.
    block.error = CellToHostVariable(cell, record);
    if (owned)
        ClearValue(&cell);
}

void HostWriteReferenceCall(HostParamBlock& block)
{
    const auto* reference = static_cast<const uint8_t*>(block.pointer);
    auto* record = reinterpret_cast<HostVariable*>(block.dataHandle);
    block.error = kHostErrUnknownSelector;
    // A reference whose byte 0 is 0 names a field; fields can be read by HostReadReferenceCall but
    // are refused here.
    if (reference == nullptr || record == nullptr || reference[0] == 0)
        return;
    uint8_t kind = 0;
    unsigned char name[32];
    int32_t index = -1;
    ReadVariableReference(reference, &kind, name, &index);
    if (name[0] == 0)
        return;
    if (index >= 0) {
        // An element outside the array is refused here, not raised in the
        // process.
        ValueCell array;
        ResetCell(&array);
        // This cell is a shallow view used for checking the type and the bounds, so it is not
        // released.
        if (!GetVarRefValue(kind, name, &array, 0) || !IsArrayCellType(CellType(&array))
            || index > ArrayLastIndex(&array))
            return;
    }
    ValueCell cell;
    const int16_t err = HostVariableToCell(*record, &cell);
    if (err != 0) {
        block.error = err;
        return;
    }
    VarRef target;
    std::memcpy(target.name, name, size_t(name[0]) + 1);
    target.kind = kind;
    // Any negative index in the reference becomes kNoIndex, the engine's mark for a whole
    // variable.
    target.index = index >= 0 ? index : kNoIndex;
    // A whole variable takes the cell; an element takes a copy of its value.
    const bool written = index >= 0 ? WriteVarRef(&target, &cell) : SetVarRefValue(kind, name, &cell, 0);
    // After a whole variable was written, the cell's handles belong to it and clearing them would
    // destroy the new value. After an element write or a refusal they are still this side's.
    if (!written || index >= 0)
        ClearValue(&cell);
    if (!written)
        return;
    // The variable took the value: the caller's record passes to it.
    VEngine::ClearVariableRecord(record);
    block.error = 0;
}

void HostGetVariableCall(HostParamBlock& block)
{
    GetVariable(block, kProcessVariableKind);
}

void HostSetVariableCall(HostParamBlock& block)
{
    SetVariable(block, kProcessVariableKind);
}

void HostGetInterprocessVariableCall(HostParamBlock& block)
{
    GetVariable(block, kInterprocessVariableKind);
}

void HostSetInterprocessVariableCall(HostParamBlock& block)
{
    SetVariable(block, kInterprocessVariableKind);
}

// --- project methods ---

void HostFindMethodCall(HostParamBlock& block)
{
    int16_t id = 0;
    int16_t group = 0;
    // An unknown name answers 0 without an error.
    block.param1 = FindMethodByName(block.name, &id, &group) ? id : 0;
}

void HostMethodIdentifierCall(HostParamBlock& block)
{
    // With param1 0 the method is looked up by name. Otherwise the number is checked: a known one
    // comes back unchanged, an unknown one as 0.
    if (block.param1 == 0) {
        HostFindMethodCall(block);
        return;
    }
    // A method's number is its identifier here (117 and 508 answer alike).
    const auto& methods = OpenDatabaseMethods();
    const bool known = std::any_of(methods.begin(), methods.end(),
        [&](const DatabaseMethod& method) { return method.id == block.param1; });
    if (!known)
        block.param1 = 0;
}

void HostRunMethodCall(HostParamBlock& block)
{
    auto records = static_cast<Handle>(block.pointer);
    const int32_t count = block.param2;
    const int16_t id = int16_t(block.param1);
    // The handle holds count + 1 records: record 0 for the result, then the parameters. Two
    // parameters thus need room for three records. The limit of 32766 keeps count + 1 within 16
    // bits.
    if (records == nullptr || !TbIsLiveHandle(records) || count < 0 || count > INT16_MAX - 1 || id == 0
        || TbGetHandleSize(records) < (count + 1) * kHostVariableSize) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    int16_t lineCount = 0;
    Handle code = LoadMethodCode(id, &lineCount);
    // From here on, each way out has to give the code back through ReleaseMethodCode.
    if (code == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    OwnedHandle cells(TbNewHandleClear((count + 1) * kValueCellSize));
    if (cells.Get() == nullptr) {
        ReleaseMethodCode(id, code, lineCount);
        block.error = kErrMemory;
        return;
    }
    auto* cell = reinterpret_cast<ValueCell*>(*cells.Get());
    ResetCell(&cell[0]);
    int16_t err = 0;
    for (int32_t i = 1; i <= count; ++i) {
        const auto* record = reinterpret_cast<const HostVariable*>(*records) + i;
        // After the first failed conversion the remaining cells are just reset, so the loop at the
        // end can clear the whole row without knowing where it stopped.
        if (err == 0)
            err = HostVariableToCell(*record, &cell[i]);
        else
            ResetCell(&cell[i]);
    }
    // When a parameter could not be converted, the method is not run and the result record stays
    // as the plug-in passed it.
    if (err == 0) {
        LastLanguageError = 0;
        RunMethodOrFormula(code, lineCount, int16_t(count), cells.Get(), id);
        err = LastLanguageError;
        // The address is taken from the handle again, because the block may have moved while the
        // method ran.
        cell = reinterpret_cast<ValueCell*>(*cells.Get());
        auto* result = reinterpret_cast<HostVariable*>(*records);
        // CellToHostVariable overwrites the record without releasing it, so the old result must be
        // cleared first.
        VEngine::ClearVariableRecord(result);
        const int16_t converted = CellToHostVariable(cell[0], result);
        // The result is converted even after a language error, but the method's own error wins
        // over one from the conversion.
        if (err == 0)
            err = converted;
    }
    ReleaseMethodCode(id, code, lineCount);
    cell = reinterpret_cast<ValueCell*>(*cells.Get());
    for (int32_t i = 0; i <= count; ++i)
        ClearValue(&cell[i]);
    block.error = err;
}

// --- formulas ---

namespace {

// The text a plug-in hands over in a handle (Mac characters, at most what
// a line holds); false for a handle that is gone or too long.
bool HandedText(Handle text, std::string* out)
{
    if (text == nullptr || !TbIsLiveHandle(text))
        return false;
    const int32_t length = TbGetHandleSize(text);
    // Tokenize passes the length on as a 16-bit number, so 32767 bytes are accepted and 32768 are
    // not.
    if (length > INT16_MAX)
        return false;
    out->assign(*text, static_cast<size_t>(length));
    return true;
}

// The tokens of the formula text in the handle, or null.
OwnedHandle Tokenize(Handle text)
{
    std::string formula;
    if (!HandedText(text, &formula))
        return OwnedHandle();
    return TokenizeTextForTable(nullptr, formula.data(), int16_t(formula.size()));
}

// The tokens of the text in the handle read as a line of a method by the
// editors' parser; null when the line has a fault.
OwnedHandle ParseMethodLine(Handle text)
{
    std::string written;
    SharedUniString line;
    // A false answer from AssignChars counts as a failure only for a text with characters; an
    // empty text still goes to the parser.
    if (!HandedText(text, &written)
        || (!line.AssignChars(written.data(), int32_t(written.size()), 0) && !written.empty()))
        return OwnedHandle();
    CParser parser;
    if (parser.Parse(nullptr, line) != 0)
        return OwnedHandle();
    return parser.TakeCode();
}

} // namespace

void HostTokenizeFormulaCall(HostParamBlock& block)
{
    // This call uses the editors' parser, whereas HostCheckFormulaCall, HostRunTextCall and
    // HostEvaluateTextCall go through Tokenize.
    OwnedHandle tokens = ParseMethodLine(static_cast<Handle>(block.pointer));
    if (tokens.Get() == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    // Release hands the tokens over to the plug-in; without it they would be freed when this
    // function returns.
    block.dataHandle = tokens.Release();
}

void HostCheckFormulaCall(HostParamBlock& block)
{
    OwnedHandle tokens = Tokenize(static_cast<Handle>(block.pointer));
    // A handle that is gone or too long gives 0 like a faulty formula, with no error set. The
    // tokens themselves are dropped.
    block.param1 = tokens.Get() != nullptr ? 1 : 0;
}

void HostEvaluateFormulaCall(HostParamBlock& block)
{
    auto tokens = static_cast<Handle>(block.pointer);
    auto* record = reinterpret_cast<HostVariable*>(block.dataHandle);
    if (tokens == nullptr || !TbIsLiveHandle(tokens) || record == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    // Tokens from outside run only when every token is well formed.
    if (CheckCodeBlock(nullptr, tokens) != 0) {
        block.error = kHostErrBadTokens;
        return;
    }
    ValueCell result;
    ResetCell(&result);
    // Cleared so that an error left by earlier code is not reported as this formula's.
    LastLanguageError = 0;
    EvaluateFormula(nullptr, nullptr, tokens, 0, &result, 0, 0, nullptr, -1, nullptr, nullptr);
    block.error = LastLanguageError;
    // Cleared again once it is saved, so the formula's error does not stay behind for the code
    // that called the plug-in.
    LastLanguageError = 0;
    // The record is written only after an evaluation without error; otherwise the plug-in finds it
    // unchanged.
    if (block.error == 0)
        block.error = CellToHostVariable(result, record);
    ClearValue(&result);
}

namespace {

// Runs tokens as statements; the language's error is the answer.
void RunTokens(Handle tokens, HostParamBlock& block)
{
    // Works like HostEvaluateFormulaCall but with the statement flag set, and the result is
    // released unread. The caller must have made or checked the tokens.
    ValueCell result;
    ResetCell(&result);
    LastLanguageError = 0;
    EvaluateFormula(nullptr, nullptr, tokens, /*statement=*/1, &result, 0, 0, nullptr, -1, nullptr, nullptr);
    block.error = LastLanguageError;
    LastLanguageError = 0;
    ClearValue(&result);
}

} // namespace

void HostRunTextCall(HostParamBlock& block)
{
    auto text = static_cast<Handle>(block.pointer);
    // A null handle has its own error; one that is no longer live fails in Tokenize and answers
    // kHostErrUnknownSelector.
    if (text == nullptr) {
        block.error = kHostErrMissingHandle;
        return;
    }
    OwnedHandle tokens = Tokenize(text);
    if (tokens.Get() == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    RunTokens(tokens.Get(), block);
}

void HostRunTokensCall(HostParamBlock& block)
{
    auto tokens = static_cast<Handle>(block.pointer);
    if (tokens == nullptr) {
        block.error = kHostErrMissingHandle;
        return;
    }
    // The handle must be known to be live before CheckCodeBlock reads through it.
    if (!TbIsLiveHandle(tokens)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    if (CheckCodeBlock(nullptr, tokens) != 0) {
        block.error = kHostErrBadTokens;
        return;
    }
    RunTokens(tokens, block);
}

void HostTokensToTextCall(HostParamBlock& block)
{
    auto tokens = static_cast<Handle>(block.pointer);
    // Cleared before the checks, so a refused call does not leave the caller's old value looking
    // like a text.
    block.dataHandle = nullptr;
    if (tokens == nullptr) {
        block.error = kHostErrMissingHandle;
        return;
    }
    if (!TbIsLiveHandle(tokens)) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    if (CheckCodeBlock(nullptr, tokens) != 0) {
        block.error = kHostErrBadTokens;
        return;
    }
    block.dataHandle = CodeToTextWithTokenSpan(nullptr, tokens, 0, nullptr, nullptr);
    // A null text after the tokens passed their check is reported as a lack of memory.
    if (block.dataHandle == nullptr)
        block.error = kErrMemory;
}

void HostEvaluateTextCall(HostParamBlock& block)
{
    auto text = static_cast<Handle>(block.pointer);
    if (text == nullptr) {
        block.error = kHostErrMissingHandle;
        return;
    }
    OwnedHandle tokens = Tokenize(text);
    if (tokens.Get() == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    // Working on a copy keeps the plug-in's pointer on its text while the inner call sees the
    // tokens. The value reaches the plug-in through the record in dataHandle, which both blocks
    // share, so just the error is copied back.
    HostParamBlock inner = block;
    inner.pointer = tokens.Get();
    HostEvaluateFormulaCall(inner);
    block.error = inner.error;
}

void HostReleaseResultCall(HostParamBlock& block)
{
    if (auto* record = static_cast<HostVariable*>(block.pointer))
        VEngine::ClearVariableRecord(record);
}

// --- processes ---

namespace {

void RunProcedure(void* procedure)
{
    // The plug-in's procedure address travels as the new process's argument and is turned back
    // into a function here, inside that process.
    reinterpret_cast<VProcessProcedure>(procedure)();
}

} // namespace

void HostCurrentProcessCall(HostParamBlock& block)
{
    block.param1 = SchedulerCurrentProcess();
}

// The process a window belongs to; no window: the front one's.
void HostWindowProcessCall(HostParamBlock& block)
{
    block.param1 = GetWindowProcess(block.pointer != nullptr ? block.pointer : FindFrontVisibleWindow());
}

void HostCheckTimeSliceCall(HostParamBlock&)
{
    SchedulerCheckTimeSlice();
}

void HostYieldCall(HostParamBlock&)
{
    SchedulerYieldNow();
}

void HostNewProcessCall(HostParamBlock& block)
{
    if (block.pointer == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    // The sign is dropped: -32000 and 32000 ask for the same stack.
    const int32_t stackSize = block.param3 < 0 ? -block.param3 : block.param3;
    // Started as an internal process (-10), then a plug-in's own (-9); the
    // answer is its process number.
    constexpr int32_t kPluginProcessKind = -9;
    const int16_t context = NewLanguageProcess(&RunProcedure, kFrameworkProcessSlice, stackSize, block.name,
        /*keepResourceFile=*/false, kInternalProcessKind, block.pointer);
    // This value identifies the process to SetProcessKind and GetBasicContext. It is not the
    // answer, which is the processNumber read below.
    if (context == 0) {
        block.error = kErrMemory;
        block.param1 = 0;
        return;
    }
    SetProcessKind(context, kPluginProcessKind);
    const TaskUserBasic* basic = GetBasicContext(context);
    block.param1 = basic != nullptr ? basic->processNumber : 0;
}

void HostWaitNextEventCall(HostParamBlock& block)
{
    auto* event = static_cast<TbEventRecord*>(block.pointer);
    if (event == nullptr) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    // A low word of 0xFFFF, as in -1 or 65535, stands for the mask of every process event; other
    // values are cut to 16 bits.
    const int16_t mask = (block.param1 & 0xFFFF) == 0xFFFF ? kEveryProcessEventMask : int16_t(block.param1);
    block.param4 = ProcessWaitNextEvent(mask, event, block.param2) ? 1 : 0;
}

namespace {

// The whole event record a live handle holds; null for anything else.
TbEventRecord* EventRecordOf(HostParamBlock& block)
{
    auto record = static_cast<Handle>(block.pointer);
    // The size test guarantees a whole record, so callers can copy it without checking again. The
    // error is set here, and they simply return on null.
    if (record == nullptr || !TbIsLiveHandle(record) || *record == nullptr
        || TbGetHandleSize(record) < int32_t(sizeof(TbEventRecord))) {
        block.error = kHostErrUnknownSelector;
        return nullptr;
    }
    return reinterpret_cast<TbEventRecord*>(*record);
}

} // namespace

void HostDeliverEventCall(HostParamBlock& block)
{
    const TbEventRecord* record = EventRecordOf(block);
    if (record == nullptr)
        return;
    // Refuses what a 16-bit process number cannot hold, so the cast below does not change the
    // number.
    if (block.param1 < 0 || block.param1 > INT16_MAX) {
        block.error = kHostErrUnknownSelector;
        return;
    }
    TbEventRecord event{};
    std::memcpy(&event, record, sizeof event);
    auto destination = int16_t(block.param1);
    // A key press meant for no process or for an inactive one goes to the owner of the front
    // window. With destination 3, active process 5 and a front window of process 5, it goes to 5.
    // If no owner is found, the destination stays.
    if (event.what == kTbKeyDownEvent && (destination == 0 || destination != GetActiveProcess())) {
        if (const int16_t owner = GetWindowProcess(FindFrontVisibleWindow()); owner > 0)
            destination = owner;
    }
    if (destination == 0 || !DeliverProcessEvent(event, destination))
        block.error = kHostErrUnknownSelector;
}

void HostTakeNextEventCall(HostParamBlock& block)
{
    // Set before the handle is checked, so a refused call also says that no event was taken.
    block.switch1 = 0;
    TbEventRecord* record = EventRecordOf(block);
    if (record == nullptr)
        return;
    const int16_t mask = (block.param1 & 0xFFFF) == 0xFFFF ? kEveryProcessEventMask : int16_t(block.param1);
    TbEventRecord event{};
    block.switch1 = ProcessGetNextEvent(mask, &event) ? 1 : 0;
    // The record is written even when no event was taken, so the plug-in's earlier event does not
    // remain in it.
    std::memcpy(record, &event, sizeof event);
}

void HostEndProcessCall(HostParamBlock&)
{
    EndCurrentProcess();
}

void HostPauseProcessCall(HostParamBlock& block)
{
    PauseProcess(int16_t(block.param1));
}

void HostResumeProcessCall(HostParamBlock& block)
{
    ResumeProcess(int16_t(block.param1));
}

void HostDelayProcessCall(HostParamBlock& block)
{
    DelayProcess(int16_t(block.param1), block.param2);
}

void HostActiveProcessCall(HostParamBlock& block)
{
    block.param1 = GetActiveProcess();
}

// --- sorting arrays ---

void HostSortArraysCall(HostParamBlock& block)
{
    constexpr int32_t kKindOffset = 2;
    constexpr int32_t kElementOffset = 4;
    constexpr int32_t kCodeOffset = 6;
    constexpr int32_t kNameOffset = 8;
    constexpr uint8_t kDescendingCode = 5;
    constexpr int16_t kIndexArrayKind = -1;
    if (block.count <= 0)
        return;
    const unsigned char* entries = HostBlockEntries(&block);
    // The vectors get their full size now and do not grow later, so the cell addresses stored
    // before the sort stay valid.
    std::vector<ValueCell> cells(size_t(block.count));
    std::vector<SortedArray> arrays(size_t(block.count));
    std::vector<Handle> indexes(size_t(block.count), nullptr);
    int32_t last = -1;   // the first key's highest element number
    for (int32_t i = 0; i < block.count; ++i) {
        const unsigned char* entry = entries + i * kHostBlockEntrySize;
        int16_t kind = 0;
        int16_t element = 0;
        std::memcpy(&kind, entry + kKindOffset, 2);
        std::memcpy(&element, entry + kElementOffset, 2);
        const uint8_t code = entry[kCodeOffset];
        // Code 0 gives direction 0, an array that is carried along and is not a key. Code 5 sorts
        // downwards and any other code upwards.
        arrays[size_t(i)].direction = code == 0 ? 0 : code == kDescendingCode ? -1 : 1;
        ResetCell(&cells[size_t(i)]);
        // An index array has no name, just the caller's handle. It is filled in a second pass,
        // because its length depends on the first key, which may come later in the list.
        if (kind == kIndexArrayKind) {
            Handle index = nullptr;
            std::memcpy(&index, entry + kNameOffset, sizeof index);
            if (index == nullptr || !TbIsLiveHandle(index)) {
                block.error = kHostErrNotAnArray;
                return;
            }
            indexes[size_t(i)] = index;
            continue;
        }
        unsigned char name[32];
        name[0] = std::min<uint8_t>(entry[kNameOffset], 31);
        std::memcpy(name + 1, entry + kNameOffset + 1, name[0]);
        ValueCell& cell = cells[size_t(i)];
        // The low byte of the entry's kind word selects which kind of variable the name is looked
        // up as.
        if (name[0] == 0 || !GetVarRefValue(uint8_t(kind & 0xFF), name, &cell, 0)
            || !IsArrayCellType(CellType(&cell))) {
            block.error = kHostErrNotAnArray;
            return;
        }
        if (CellType(&cell) == kCellArrayOfArrays && element > 0) {
            // One row of a two-dimensional array, shared with the variable.
            if (element > ArrayLastIndex(&cell)) {
                block.error = kHostErrNotAnArray;
                return;
            }
            ValueCell row;
            ResetCell(&row);
            // Without a copy, the row's block is the variable's own; a copied row would be sorted
            // and then lost.
            GetArrayElementValue(&cell, element, -1, /*copy=*/false, &row);
            cell = row;
        }
        // The first entry with a direction fixes the length of the index arrays; later keys do not
        // change it.
        if (last < 0 && arrays[size_t(i)].direction != 0)
            last = ArrayLastIndex(&cell);
    }
    if (last < 0)
        last = 0;
    // The index arrays: element numbers 0 to n in the caller's handles.
    for (int32_t i = 0; i < block.count; ++i) {
        Handle index = indexes[size_t(i)];
        if (index == nullptr)
            continue;
        // With last 3, the handle gets 4 numbers of 4 bytes, 16 in all, holding 0, 1, 2 and 3.
        // Moved along by the sort, they tell which former element now stands in each place.
        const int32_t size = int32_t(sizeof(int32_t)) * (last + 1);
        TbSetHandleSize(index, size);
        // The new size is read back to find out whether the handle could be resized.
        if (TbGetHandleSize(index) != size) {
            block.error = kErrMemory;
            return;
        }
        for (int32_t n = 0; n <= last; ++n)
            std::memcpy(*index + size_t(n) * sizeof(int32_t), &n, sizeof n);
        ValueCell& cell = cells[size_t(i)];
        SetCellType(&cell, kCellLongintArray);
        SetCellLong(&cell, kCellArrayLastOffset, last);
        // The cell merely borrows the caller's handle, so it must not be cleared here.
        SetCellHandle(&cell, kCellArrayBlockOffset, index);
        SetCellWord(&cell, kCellArrayCurrentOffset, 0);
    }
    for (int32_t i = 0; i < block.count; ++i)
        arrays[size_t(i)].cell = &cells[size_t(i)];
    // The cells share their blocks with the variables (and the caller's
    // index handles): the sort moves the elements in place.
    const int16_t err = SortMultipleArrays(arrays.data(), block.count);
    // The sort's own code for a value that is not an array is translated for plug-ins; its other
    // errors pass through unchanged.
    if (err != 0)
        block.error = err == kErrSortNotAnArray ? kHostErrNotAnArray : err;
}

void HostTokenBlockOrderCall(HostParamBlock& block)
{
    auto* tokens = static_cast<Handle>(block.pointer);
    // Only the handle is checked: the tokens are neither read nor changed, and a live handle
    // leaves the error as it was.
    if (tokens == nullptr || !TbIsLiveHandle(tokens) || *tokens == nullptr)
        block.error = kHostErrUnknownSelector;
}
