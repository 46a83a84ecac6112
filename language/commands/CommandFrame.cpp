// Reading a command's arguments and writing its result.
#include "language/commands/CommandFrame.h"

#include "language/commands/CommandProcess.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCells.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/RealNumbers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// Turns the argument records of one command call into plain values and writes the command's answer
// into the frame's result cell. The readers reach a record through ArgRecord, which checks the
// count; those that want a value go on through ArgValue, which also turns references away. A null
// from either becomes an empty string, 0, false or an untouched output, not an error. The setters
// look at the type the result cell already has: a FixedString is filled in place, a Longint keeps
// an integer, and other cells are rebuilt. Errors and the OK status go to state outside the frame.
constexpr int32_t kMaxFixedArgString = 254;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;

// The capacity is clamped to 0..255 because the string's length goes into a single byte: a stored
// -5 gives 0 and 300 gives 255.
int32_t FixedCapacityOf(const ValueCell* cell)
{
    int32_t capacity = CellWord(cell, kCellFixedCapacityOffset);
    return capacity < 0 ? 0 : (capacity > 255 ? 255 : capacity);
}

// Puts length characters into a FixedString cell, cut to its capacity.
void PutFixed(ValueCell* cell, const void* characters, int32_t length)
{
    int32_t capacity = FixedCapacityOf(cell);
    if (length > capacity)
        length = capacity;
    cell->bytes[kCellFixedStringOffset] = uint8_t(length);
    // With length 0 the source is not touched, so it may be null. memmove allows the characters to
    // overlap the cell's own bytes.
    if (length > 0)
        std::memmove(cell->bytes + kCellFixedStringOffset + 1, characters, size_t(length));
}

// A Text cell of a new block of length characters (empty when memory is
// short); what the cell held is not released.
void MakeText(ValueCell* cell, const void* characters, int32_t length)
{
    // The block is allocated and filled before the cell is reset, so characters may still point
    // into what the cell holds.
    Handle text = NewHandleKeepErr(length);
    if (text != nullptr && length > 0)
        std::memcpy(*text, characters, size_t(length));
    ResetCell(cell);
    SetCellType(cell, kCellText);
    // Length and handle must agree: without a block the length is 0, so no characters are promised
    // behind a null handle. Callers keep length within an s16.
    SetCellWord(cell, kCellTextLengthOffset, text != nullptr ? int16_t(length) : 0);
    SetCellHandle(cell, kCellTextHandleOffset, text);
}

} // namespace

// The error goes to the first context that applies: compiled code, then the running method, then
// the error word alone. In the last case an error already in the word is kept, and a negative code
// such as -108 is stored as kSyntaxErrorBase + 108.
void RaiseCommandError(int16_t code)
{
    if (CompiledCodeActive()) {
        (void)ShowRuntimeErrorAlert(code, 0, nullptr, 0, nullptr, 0);   // left in the word
        return;
    }
    if (CurrentMethodFrame != nullptr) {
        // The error word it leaves is read by the statement that raised it.
        (void)ShowRuntimeErrorAlert(code, 0, CurrentMethodFrame->currentStatement, -1, nullptr, 0);
        return;
    }
    // Nothing to show it against; the handler must still stop.
    if (LastLanguageError == 0)
        LastLanguageError = code < 0 ? int16_t(kSyntaxErrorBase - code) : code;
}

const uint8_t* ArgRecord(const CommandFrame* frame, int16_t n)
{
    // With two arguments, n = 2 reads entry 1, while n = 0 and n = 3 give null.
    if (frame == nullptr || frame->arguments == nullptr || n < 1 || n > frame->argumentCount)
        return nullptr;
    return static_cast<const uint8_t*>(frame->arguments[n - 1]);
}

bool IsReferenceArg(const uint8_t* record)
{
    return record != nullptr && record[kArgReferenceFlagOffset] == kArgIsReference;
}

const ValueCell* ArgValue(const CommandFrame* frame, int16_t n)
{
    const uint8_t* record = ArgRecord(frame, n);
    // A reference record holds token data where a cell holds its value, so it must not be read as
    // a cell.
    if (record == nullptr || IsReferenceArg(record))
        return nullptr;
    return reinterpret_cast<const ValueCell*>(record);
}

// --- reading arguments ---

void GetArgPString(const CommandFrame* frame, int16_t n, unsigned char* out)
{
    // Set first, so that a missing or reference argument leaves a valid empty string.
    out[0] = 0;
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr)
        return;
    (void)ValueToPString(cell, out);   // empty for types that are not strings
    // The conversion can give 255 characters; a FixedString is then shortened to 254 by its length
    // byte alone.
    if (CellType(cell) == kCellFixedString && out[0] > kMaxFixedArgString)
        out[0] = kMaxFixedArgString;
}

bool GetOptionalArgPString(const CommandFrame* frame, int16_t n, unsigned char* out)
{
    // Here out is left untouched, so a default the caller put there survives. A reference other
    // than the star gets further and empties it.
    if (ArgRecord(frame, n) == nullptr || IsArgOmitted(frame, n))
        return false;
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr) {
        out[0] = 0;
        return false;
    }
    return ValueToPString(cell, out);
}

Handle GetArgTextHandle(const CommandFrame* frame, int16_t n)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr)
        return nullptr;
    uint8_t type = CellType(cell);
    if (type != kCellText && type != kCellFixedString)
        return nullptr;
    OwnedHandle text = ValueToTextHandle(cell);
    // The type is already known to be a string, so a null from the conversion is taken as an empty
    // text. The caller owns the block it receives.
    if (!text)
        text = OwnedHandle(NewHandleKeepErr(0));   // an empty text, or null when memory is short
    return text.Release();
}

bool GetArgBoolean(const CommandFrame* frame, int16_t n)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell != nullptr && CellType(cell) == kCellBoolean)
        return cell->bytes[kCellValueOffset] != 0;
    // Numbers go through GetArgLong's rounding first: a Real of 0.4, rounded to nearest, is 0 and
    // reads as false.
    return GetArgLong(frame, n) != 0;
}

int32_t GetArgLong(const CommandFrame* frame, int16_t n)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr)
        return 0;
    switch (CellType(cell)) {
    case kCellLongint:
    // A Time keeps its seconds where a Longint keeps its value, so one hour reads as 3600.
    case kCellTime:
        return CellLong(cell, kCellValueOffset);
    case kCellReal:
        return RealToLong(CellReal(cell, kCellValueOffset));
    default:
        return 0;
    }
}

bool GetOptionalArgLong(const CommandFrame* frame, int16_t n, int32_t* out)
{
    // The answer tells only whether the argument is there: a star or a text still gives true, with
    // 0 stored in out.
    if (ArgRecord(frame, n) == nullptr)
        return false;
    *out = GetArgLong(frame, n);
    return true;
}

bool GetOptionalArgDate(const CommandFrame* frame, int16_t n, DateTimeRecord* out)
{
    if (ArgRecord(frame, n) == nullptr)
        return false;
    const ValueCell* cell = ArgValue(frame, n);
    if (cell != nullptr && CellType(cell) == kCellDate) {
        out->day = CellWord(cell, kCellDateOffset);
        out->month = CellWord(cell, kCellDateOffset + 2);
        out->year = CellWord(cell, kCellDateOffset + 4);
    }
    // True even for an argument that is not a Date, so a caller that must know the difference has
    // to fill the record beforehand.
    return true;
}

void GetArgTime(const CommandFrame* frame, int16_t n, DateTimeRecord* out)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr || CellType(cell) != kCellTime)
        return;
    // 3725 seconds give 1 hour, 2 minutes and 5 seconds. Hours are not wrapped at a day: 90000
    // seconds give hour 25.
    int32_t seconds = CellLong(cell, kCellValueOffset);
    out->hour = int16_t(seconds / kSecondsPerHour);
    out->minute = int16_t((seconds % kSecondsPerHour) / kSecondsPerMinute);
    out->second = int16_t(seconds % kSecondsPerMinute);
}

bool GetOptionalArgTime(const CommandFrame* frame, int16_t n, DateTimeRecord* out)
{
    if (ArgRecord(frame, n) == nullptr)
        return false;
    GetArgTime(frame, n, out);
    return true;
}

bool IsAsteriskArg(const CommandFrame* frame, int16_t n)
{
    int32_t code = 0;
    return OperatorArgument(frame, n, &code) && code == kStarOperatorCode;
}

bool IsArgOmitted(const CommandFrame* frame, int16_t n)
{
    return IsAsteriskArg(frame, n);
}

bool OperatorArgument(const CommandFrame* frame, int16_t n, int32_t* code)
{
    const uint8_t* record = ArgRecord(frame, n);
    // Byte 0 is a token kind only in a reference record, so the reference test must come before
    // it.
    if (record == nullptr || !IsReferenceArg(record) || record[kArgTokenKindOffset] != 0)
        return false;
    *code = record[kArgOperatorOffset];
    return true;
}

// --- the result ---

void SetResultLong(CommandFrame* frame, int32_t value)
{
    ValueCell* cell = frame->result;
    if (cell == nullptr)
        return;
    if (CellType(cell) == kCellLongint) {
        SetCellLong(cell, kCellValueOffset, value);
        return;
    }
    ResetCell(cell);
    SetCellType(cell, kCellReal);
    // A double holds each 32-bit integer exactly, so nothing is lost in the Real.
    SetCellReal(cell, kCellValueOffset, double(value));
}

void SetResultString(CommandFrame* frame, unsigned char* string)
{
    ValueCell* cell = frame->result;
    if (cell == nullptr)
        return;
    if (CellType(cell) == kCellFixedString) {
        int32_t capacity = FixedCapacityOf(cell);
        // The cut shows in the caller's buffer: with capacity 10, a string of 14 characters comes
        // back with length 10.
        if (string[0] > capacity)
            string[0] = uint8_t(capacity);
        PutFixed(cell, string + 1, string[0]);
        return;
    }
    MakeText(cell, string + 1, string[0]);
}

void SetResultTextHandle(CommandFrame* frame, Handle text)
{
    ValueCell* cell = frame->result;
    if (cell == nullptr)
        return;
    int32_t length = text != nullptr && *text != nullptr ? TbGetHandleSize(text) : 0;
    if (CellType(cell) == kCellFixedString) {
        // Two cuts apply, this one and the capacity in PutFixed: 100 characters become 80 with
        // capacity 120, but 40 with capacity 40.
        if (length > kMaxFixedResultFromHandle)
            length = kMaxFixedResultFromHandle;
        HandleLockGuard lock(text);
        PutFixed(cell, lock.Data(), length);
        return;
    }
    if (length > kMaxCellText)
        length = kMaxCellText;
    // MakeText allocates before it copies, and an allocation can move unlocked blocks, so the
    // source is held still until the copy is done.
    HandleLockGuard lock(text);
    MakeText(cell, lock.Data(), length);
}

// --- process state ---

void SetOKStatus(int16_t flag)
{
    CommandProcessState* state = CurrentCommandProcess();
    state->okStatus = flag != 0 ? 1 : 0;
    // The state word and the language variable are written together so that they agree.
    CopyOKStatusToVariable(state->okStatus);
}

int16_t CheckProcessAllowsCommand(const CommandFrame*)
{
    if (CurrentCommandProcess()->commandForbidden == 0)
        return 1;
    RaiseCommandError(kErrCommandForbidden);
    return 0;
}

std::string ArgPStringText(const CommandFrame* frame, int16_t n)
{
    unsigned char text[256] = {};
    GetArgPString(frame, n, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

void SetResultStringText(CommandFrame* frame, const std::string& text)
{
    // SetResultString may shorten the string it is given, so it works on this local copy and text
    // stays as it was.
    unsigned char string[256];
    string[0] = uint8_t(text.size() < 255 ? text.size() : 255);
    std::memcpy(string + 1, text.data(), string[0]);
    SetResultString(frame, string);
}
