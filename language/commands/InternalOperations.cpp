// The dispatcher's internal operations.
#include "language/commands/InternalOperations.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/ExpressionEvaluator.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueOperators.h"

#include "structure/UserAccess.h"

#include "framework/core/Dates.h"
#include "framework/core/RealNumbers.h"
#include "framework/core/TextCompare.h"
#include "framework/core/VValue.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The handlers here carry out comparisons, date arithmetic, string repetition, operators and field
// access on the argument slots of a command frame. A slot may hold a cell pointer, a field token
// or a bare 32-bit value, and nothing in the frame says which, so each handler must use the
// accessor that fits its operation. Slots outside the argument count read as null or 0, which a
// handler either treats as an empty operand or answers by returning. Comparisons pass a 0, 1 or 2
// through WriteOrder into the result, and the field character operations work on a temporary copy
// of the field's value.
ValueCell* CellSlot(const CommandFrame* frame, int16_t n)
{
    return n >= 1 && n <= frame->argumentCount ? static_cast<ValueCell*>(frame->arguments[n - 1]) : nullptr;
}

// The slot points at field token bytes and not at a cell, so the bytes may only go to the field
// functions that parse tokens.
const uint8_t* TokenSlot(const CommandFrame* frame, int16_t n)
{
    return n >= 1 && n <= frame->argumentCount ? static_cast<const uint8_t*>(frame->arguments[n - 1]) : nullptr;
}

// A slot that holds a plain 32-bit value rather than a pointer.
int32_t ValueSlot(const CommandFrame* frame, int16_t n)
{
    // The number is carried in the pointer's own bits and must not be dereferenced; the cast keeps
    // its low 32 bits.
    return n >= 1 && n <= frame->argumentCount ? int32_t(reinterpret_cast<intptr_t>(frame->arguments[n - 1])) : 0;
}

// A number operand (0 for a missing slot).
int32_t LongOf(const ValueCell* cell)
{
    return cell != nullptr ? ValueToLong(cell) : 0;
}

// The comparisons' word: -1 before, 0 equal, 1 after, from the text
// layer's 2, 0 and 1.
int16_t OrderWord(int16_t comparison)
{
    return comparison == 2 ? int16_t(-1) : comparison == 1 ? int16_t(1) : int16_t(0);
}

// The word is copied to the very start of the result's bytes, not to the payload offset, so the
// result has to be read as a bare 16-bit word and not as a typed cell.
void WriteOrder(CommandFrame* frame, int16_t comparison)
{
    if (frame->result == nullptr)
        return;
    const int16_t word = OrderWord(comparison);
    std::memcpy(frame->result->bytes, &word, 2);
}

// A text cell's characters (none for a null handle).
struct TextRun {
    const char* bytes = nullptr;
    int32_t length = 0;
    // Separates a cell without a block from one whose block holds no characters; both have length
    // 0, but only the first has no bytes to point at.
    bool null = true;
};

// The returned pointer is borrowed from the cell's block and holds only while that block neither
// moves nor is released. A negative stored length is taken as 0.
TextRun TextOf(const ValueCell* cell)
{
    TextRun run;
    if (cell == nullptr)
        return run;
    Handle handle = CellHandle(cell, kCellTextHandleOffset);
    if (handle == nullptr || *handle == nullptr)
        return run;
    run.null = false;
    run.bytes = *handle;
    run.length = std::max<int32_t>(0, CellWord(cell, kCellTextLengthOffset));
    return run;
}

// Points at the length byte, with the characters after it. A missing cell yields a static zero
// length, so callers can read the first byte without a null test.
const unsigned char* FixedStringOf(const ValueCell* cell)
{
    static const unsigned char kEmpty[1] = {0};
    return cell != nullptr ? cell->bytes + kCellFixedStringOffset : kEmpty;
}

// The cell stores day, month and year as three consecutive words; a missing cell gives a date of
// all zeros.
VDateRecord DateOf(const ValueCell* cell)
{
    VDateRecord date{};
    if (cell != nullptr) {
        date.day = CellWord(cell, kCellDateOffset);
        date.month = CellWord(cell, kCellDateOffset + 2);
        date.year = CellWord(cell, kCellDateOffset + 4);
    }
    return date;
}

// Turns a date into a day number, so that differences and shifts become plain addition and
// subtraction.
double DaysOf(const ValueCell* cell)
{
    double days = 0;
    DateToDays(DateOf(cell), &days);
    return days;
}

void OpReadField(CommandFrame* frame)
{
    const uint8_t* token = TokenSlot(frame, 1);
    ValueCell* out = CellSlot(frame, 2);
    if (token == nullptr || out == nullptr)
        return;
    // The destination keeps the type it has (a compiled variable's own).
    FieldReadKeepsType = true;
    // The flag is global and affects field reads in general, so it is raised for this one call and
    // lowered straight after it.
    ReadFieldArg(token, out);
    FieldReadKeepsType = false;
}

void OpWriteField(CommandFrame* frame)
{
    const uint8_t* token = TokenSlot(frame, 1);
    const ValueCell* in = CellSlot(frame, 2);
    if (token != nullptr && in != nullptr)
        (void)WriteFieldArg(token, in);   // a refused write leaves the field as it was, as an assignment does
}

// Two text cells in the language's ordered comparison: 0 equal, 1 the
// first greater, 2 the first smaller; a null handle is an empty text.
// Both blocks stay locked while they are compared.
int16_t CompareTextValues(const ValueCell* first, const ValueCell* second)
{
    Handle a = first != nullptr ? CellHandle(first, kCellTextHandleOffset) : nullptr;
    Handle b = second != nullptr ? CellHandle(second, kCellTextHandleOffset) : nullptr;
    // The locks come before TextOf because the runs hold raw pointers into the blocks. A missing
    // handle, or one whose block is gone, is passed as null and so is not locked.
    HandleLockGuard lockA(a != nullptr && *a != nullptr ? a : nullptr);
    HandleLockGuard lockB(b != nullptr && *b != nullptr ? b : nullptr);
    const TextRun runA = TextOf(first);
    const TextRun runB = TextOf(second);
    return CompareTextOrdered(runA.bytes != nullptr ? runA.bytes : "", runB.bytes != nullptr ? runB.bytes : "",
        runA.length, runB.length);
}

// Both slots are read as text cells without a look at their type bytes, so the caller must pass
// texts.
void CompareValuesOp(CommandFrame* frame)
{
    WriteOrder(frame, CompareTextValues(CellSlot(frame, 1), CellSlot(frame, 2)));
}

// The first differing part decides, from year to day: 31 December 2020 against 1 January 2021
// differs in the year, gives 2, and is written as -1.
void CompareDatesOp(CommandFrame* frame)
{
    const VDateRecord a = DateOf(CellSlot(frame, 1));
    const VDateRecord b = DateOf(CellSlot(frame, 2));
    int16_t order = 0;
    if (a.year != b.year)
        order = a.year > b.year ? 1 : 2;
    else if (a.month != b.month)
        order = a.month > b.month ? 1 : 2;
    else if (a.day != b.day)
        order = a.day > b.day ? 1 : 2;
    WriteOrder(frame, order);
}

void CompareStringsOp(CommandFrame* frame)
{
    WriteOrder(frame, CompareNameOrRef(FixedStringOf(CellSlot(frame, 1)), FixedStringOf(CellSlot(frame, 2))));
}

// A string against a text (textFirst: the text is the first operand).
void CompareStringWithText(CommandFrame* frame, bool textFirst)
{
    // The slots are sorted out here, but the order is always that of the first operand against the
    // second, whichever of them is the text.
    const unsigned char* string = FixedStringOf(CellSlot(frame, textFirst ? 2 : 1));
    const TextRun text = TextOf(CellSlot(frame, textFirst ? 1 : 2));
    // For the string "abc" and a null text the order is 1 when the string comes first and 2 when
    // the text does, written as 1 and -1.
    if (text.null) {
        // A text without a handle is empty.
        const int16_t order = string[0] == 0 ? 0 : textFirst ? 2 : 1;
        WriteOrder(frame, order);
        return;
    }
    WriteOrder(frame, textFirst ? CompareTextOrdered(text.bytes, string + 1, text.length, string[0])
                                : CompareTextOrdered(string + 1, text.bytes, string[0], text.length));
}

void CompareStringTextOp(CommandFrame* frame)
{
    CompareStringWithText(frame, false);
}

void CompareTextStringOp(CommandFrame* frame)
{
    CompareStringWithText(frame, true);
}

// Takes the string and the count in either order and fills the result according to its type: a
// fixed string within its capacity, otherwise a new text block.
void RepeatStringOp(CommandFrame* frame)
{
    const ValueCell* first = CellSlot(frame, 1);
    const ValueCell* second = CellSlot(frame, 2);
    ValueCell* result = frame->result;
    if (first == nullptr || second == nullptr || result == nullptr)
        return;
    const uint8_t firstType = CellType(first);
    // A numeric first operand means the count was written first; after the swap, first is always
    // taken as the string and second as the count.
    if (firstType == kCellReal || firstType == kCellLongint || firstType == kCellLong64)
        std::swap(first, second);
    const int32_t count = LongOf(second);
    // The string operand's characters: a fixed string's, else a text's.
    const unsigned char* bytes = nullptr;
    int32_t length = 0;
    if (CellType(first) == kCellFixedString) {
        bytes = first->bytes + kCellFixedStringOffset + 1;
        length = first->bytes[kCellFixedStringOffset];
    } else {
        const TextRun text = TextOf(first);
        bytes = reinterpret_cast<const unsigned char*>(text.bytes);
        length = text.length;
    }
    if (CellType(result) == kCellFixedString) {
        // With capacity 5, "ab" repeated 3 times is copied at 0 and at 2; the third copy would
        // need 6 bytes, so the result is "abab" with length 4. The 255 limit keeps the length
        // within its one byte.
        const int32_t capacity = CellWord(result, kCellFixedCapacityOffset);
        unsigned char* out = result->bytes + kCellFixedStringOffset;
        int32_t used = 0;
        for (int32_t i = 0; i < count; ++i) {
            // Only whole copies that fit are taken.
            if (used + length > capacity || used + length > 255)
                continue;
            std::memcpy(out + 1 + used, bytes, size_t(length));
            used += length;
        }
        out[0] = uint8_t(used);
        return;
    }
    // The cell the caller passes is empty: what it held is not released.
    SetCellType(result, kCellText);
    result->bytes[kCellArgumentKindOffset] = 0;
    // The length stays 0 until the characters are in place, so each early return below leaves an
    // empty text in the result.
    SetCellWord(result, kCellTextLengthOffset, 0);
    Handle text = TbNewHandle(0);
    SetCellHandle(result, kCellTextHandleOffset, text);
    if (text == nullptr || count <= 0 || length == 0)
        return;
    int32_t copies = count;
    // The product is formed in 64 bits because a large count would overflow 32. The cut keeps
    // whole copies: with a limit of 100 and a length of 7, 14 copies remain, 98 bytes. The length
    // is known not to be 0 here, which the division needs.
    if (int64_t(length) * copies > kRepeatTextMax)
        copies = kRepeatTextMax / length;
    const int32_t size = length * copies;
    TbSetHandleSize(text, size);
    // Both the error and the actual size are checked before copying, since the copies would run
    // past a block that did not grow.
    if (TbMemError() != 0 || TbGetHandleSize(text) != size)
        return;
    // The block's address is read through the handle after the resize, because resizing may move
    // the block.
    for (int32_t i = 0; i < copies; ++i)
        std::memcpy(*text + size_t(i) * size_t(length), bytes, size_t(length));
    SetCellWord(result, kCellTextLengthOffset, int16_t(size));
}

void DateDifferenceOp(CommandFrame* frame)
{
    ValueCell* result = frame->result;
    if (result == nullptr)
        return;
    // First minus second: 10 March less 1 March is 9, and the reverse is -9. The result cell's
    // type, set beforehand by the caller, picks how the number is stored.
    const double days = DaysOf(CellSlot(frame, 1)) - DaysOf(CellSlot(frame, 2));
    // The type byte stays the result cell's own.
    switch (CellType(result)) {
    case kCellLong64: {
        // The whole days, as a 64-bit cell holds them.
        const int64_t whole = int64_t(std::llround(days));
        std::memcpy(result->bytes + kCellValueOffset, &whole, sizeof whole);
        break;
    }
    case kCellLongint:
        SetCellLong(result, kCellValueOffset, RealToLong(days));
        break;
    default:
        SetCellReal(result, kCellValueOffset, days);
        break;
    }
}

// Only the three date words of the result are written; its type byte stays as the caller set it.
void MoveDate(CommandFrame* frame, bool forward)
{
    ValueCell* result = frame->result;
    if (result == nullptr)
        return;
    const int32_t shift = LongOf(CellSlot(frame, 2));
    VDateRecord moved{};
    // The shift is converted before it is negated, so the smallest 32-bit value does not overflow.
    // Going through day numbers carries over month ends: 30 January plus 3 days is 2 February.
    DaysToDate(DaysOf(CellSlot(frame, 1)) + (forward ? double(shift) : -double(shift)), &moved);
    SetCellWord(result, kCellDateOffset, moved.day);
    SetCellWord(result, kCellDateOffset + 2, moved.month);
    SetCellWord(result, kCellDateOffset + 4, moved.year);
}

void DateMinusDaysOp(CommandFrame* frame)
{
    MoveDate(frame, false);
}

void DatePlusDaysOp(CommandFrame* frame)
{
    MoveDate(frame, true);
}

void OpOperator(CommandFrame* frame)
{
    ValueCell* left = CellSlot(frame, 1);
    ValueCell* right = CellSlot(frame, 2);
    if (left == nullptr || right == nullptr || frame->result == nullptr)
        return;
    // The operator code is a bare value in the third slot, of which only the low byte counts; the
    // operands in the first two slots are cells.
    const uint8_t op = uint8_t(ValueSlot(frame, 3) & 0xFF);
    // Operands the operator cannot take are a language error, as in
    // interpreted code.
    if (const int16_t error = ApplyBinaryOperator(left, right, op, frame->result, false); error != 0)
        RaiseCommandError(error);
}

void RaiseErrorCodeOp(CommandFrame* frame)
{
    const int32_t code = ValueSlot(frame, 1);
    // The operation leaves the last language-error word as it found it.
    const int16_t saved = LastLanguageError;
    // Codes of zero or below go to the runtime error report; a positive code is raised as a
    // language error, and only while no error handler is installed.
    if (code <= 0)
        ReportRuntimeError(0, int16_t(code));
    else if (!IsErrorHandlerInstalled())
        RaiseCommandError(int16_t(code & 0xFFFF));
    LastLanguageError = saved;
}

void OpGroupTest(CommandFrame* frame)
{
    if (frame->result == nullptr)
        return;
    // Byte 2 only: the type byte is not written.
    frame->result->bytes[kCellPayloadOffset] =
        IsUserInGroup(int16_t(ValueSlot(frame, 1)), CurrentSecurityToken()) ? 1 : 0;
}

// Gives its operation number a handler that neither reads the frame nor writes a result.
void OpNothing(CommandFrame*) {}

// The field of the token against the running method's table: its
// definition and record (false when either is missing).
bool ResolveCharField(const uint8_t* token, Handle* table, TableRecordContext* context, int16_t* field)
{
    if (token == nullptr)
        return false;
    // Outside a running method there is no table to resolve against, so a null context table is
    // passed on.
    const MethodFrame* method = CurrentMethodFrame;
    const int16_t tableNumber = method != nullptr ? method->tableNumber : int16_t(0);
    Handle contextTable = tableNumber > 0 ? StructureTableDefinition(tableNumber) : nullptr;
    *field = ResolveFieldArg(token, table, context, contextTable);
    // The record is checked as well because both callers read the field from it right after this
    // succeeds.
    return *field > 0 && *table != nullptr && context->record != nullptr;
}

// The bytes of a text, picture or BLOB cell (null for other cells).
char* CellBytes(ValueCell* cell, int32_t* size)
{
    *size = 0;
    const uint8_t type = CellType(cell);
    const bool text = type == kCellText;
    if (!text && type != kCellPicture && type != kCellBlob)
        return nullptr;
    // Texts keep their handle and a 16-bit length at other offsets than pictures and BLOBs, which
    // have a 32-bit size. The returned pointer belongs to the cell and ends with it.
    Handle handle = CellHandle(cell, text ? kCellTextHandleOffset : kCellDataHandleOffset);
    if (handle == nullptr || *handle == nullptr)
        return nullptr;
    *size = text ? int32_t(CellWord(cell, kCellTextLengthOffset)) : CellLong(cell, kCellDataSizeOffset);
    return *handle;
}

void GetFieldCharOp(CommandFrame* frame)
{
    ValueCell* out = CellSlot(frame, 2);
    if (out == nullptr)
        return;
    // Positions count from 0: in a field holding "abc", position 1 gives 98, the code of "b".
    const int32_t position = LongOf(CellSlot(frame, 3));
    Handle table = nullptr;
    TableRecordContext context;
    int16_t field = 0;
    if (!ResolveCharField(TokenSlot(frame, 1), &table, &context, &field)) {
        SetValueLong(0, out);
        return;
    }
    ValueCell value;
    // The temporary cell is reset before the read fills it, and it owns what it receives, so it
    // must be cleared once the bytes have been used.
    ResetCell(&value);
    (void)ReadFieldIntoValue(table, context.record, field, &value, false);   // a failed read reads as empty
    int32_t size = 0;
    const char* bytes = CellBytes(&value, &size);
    // The cast to an unsigned byte keeps codes above 127 positive: byte 0xE9 reads as 233, not
    // -23.
    if (bytes != nullptr && position >= 0 && position < size)
        SetValueLong(uint8_t(bytes[position]), out);
    ClearValue(&value);
}

// Reads the whole field into a temporary cell, changes one byte there and writes the whole value
// back through the same token.
void SetFieldCharOp(CommandFrame* frame)
{
    const int32_t character = LongOf(CellSlot(frame, 2));
    const int32_t position = LongOf(CellSlot(frame, 3));
    const uint8_t* token = TokenSlot(frame, 1);
    Handle table = nullptr;
    TableRecordContext context;
    int16_t field = 0;
    if (!ResolveCharField(token, &table, &context, &field))
        return;
    ValueCell value;
    ResetCell(&value);
    (void)ReadFieldIntoValue(table, context.record, field, &value, false);   // a failed read reads as empty
    int32_t size = 0;
    // Only a byte within the present value is replaced, so the value never grows. The character is
    // cut to its low byte: 321 stores 65.
    if (char* bytes = CellBytes(&value, &size); bytes != nullptr && position >= 0 && position < size)
        bytes[position] = char(uint8_t(character));
    // Written back in every case, which marks the record modified.
    (void)WriteFieldArg(token, &value);   // a refused write leaves the field as it was
    ClearValue(&value);
}

} // namespace

// Each number is tied to the handler that knows its slot layout, so a number moved to another
// handler would have its tokens, cells and bare values misread. Registration must come before the
// first dispatch of these operations.
void RegisterInternalOperations()
{
    RegisterCommand(kOperationReadField, OpReadField);
    RegisterCommand(kOperationWriteField, OpWriteField);
    RegisterCommand(kOperationCompareTexts, CompareValuesOp);
    RegisterCommand(kOperationCompareDates, CompareDatesOp);
    RegisterCommand(kOperationCompareStrings, CompareStringsOp);
    RegisterCommand(kOperationCompareStringText, CompareStringTextOp);
    RegisterCommand(kOperationCompareTextString, CompareTextStringOp);
    RegisterCommand(kOperationRepeatString, RepeatStringOp);
    RegisterCommand(kOperationDateDifference, DateDifferenceOp);
    RegisterCommand(kOperationDateMinusDays, DateMinusDaysOp);
    RegisterCommand(kOperationDatePlusDays, DatePlusDaysOp);
    RegisterCommand(kOperationOperator, OpOperator);
    RegisterCommand(kOperationRaiseError, RaiseErrorCodeOp);
    RegisterCommand(kOperationGroupTest, OpGroupTest);
    RegisterCommand(kOperationNothing, OpNothing);
    RegisterCommand(kOperationGetFieldChar, GetFieldCharOp);
    RegisterCommand(kOperationSetFieldChar, SetFieldCharOp);
}
