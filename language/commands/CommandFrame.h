// The frame a built-in command's handler runs in, and the operations that
// read its arguments and write its result. A handler never touches an
// argument record directly: these readers apply the language's type rules
// (a numeric argument arrives as Real, Longint or Long64, a text as Text,
// String or FixedString, a date as Date, a time as Time). Argument n is
// 1-based; the plain readers expect n within the count, the optional ones
// check it. The frame lives on the dispatcher's stack for one command;
// argument records belong to the caller, which clears them afterwards.
// Errors are raised with RaiseCommandError and left in the last
// language-error word, which the handler tests after every step that can
// fail. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <string>

struct MethodFrame;
struct ValueCell;

// --- argument records ---

// Byte 1 of an argument record: 0 for a value cell, 1 for a reference.
constexpr int32_t kArgReferenceFlagOffset = 1;
constexpr uint8_t kArgIsValue = 0;
constexpr uint8_t kArgIsReference = 1;
// A reference record: byte 0 the token kind, the token's data from byte 2.
constexpr int32_t kArgReferenceSize = 88;
constexpr int32_t kArgTokenKindOffset = 0;
// Token kind 9, a variable: Pascal name (32 bytes) from 2, s32 array
// index at 34 (-1 none), u8 variable kind at 38, s32 owner of local
// variables at 40.
constexpr int32_t kArgVariableNameOffset = 2;
constexpr int32_t kArgVariableNameSize = 32;
constexpr int32_t kArgVariableIndexOffset = 34;
constexpr int32_t kArgVariableKindOffset = 38;
constexpr int32_t kArgVariableOwnerOffset = 40;
// Token kind 0, an operator: u8 code at 2. The operator * stands for an
// omitted argument (the star argument).
constexpr int32_t kArgOperatorOffset = 2;
constexpr uint8_t kStarOperatorCode = 3;

// Variable kinds.
constexpr uint8_t kArgLocalVariable = 0;
constexpr uint8_t kArgProcessVariable = 1;
constexpr uint8_t kArgInterprocessVariable = 2;

// --- language errors of the parameter access ---
constexpr int16_t kErrArgNotAVariable = 30;
constexpr int16_t kErrArgNotAnArray = 52;
constexpr int16_t kErrArgIndexOutOfRange = 53;
constexpr int16_t kErrArgElementType = 54;
constexpr int16_t kErrArgCannotBecomeArray = 61;
constexpr int16_t kErrArgArrayMemory = 62;
constexpr int16_t kErrCommandForbidden = 79;

// The longest text a Text variable takes from a handle.
constexpr int32_t kMaxVarArgText = 32000;
// The longest text a Text cell holds (its length is an s16).
constexpr int32_t kMaxCellText = 32767;
// The most characters a FixedString result takes from a handle.
constexpr int32_t kMaxFixedResultFromHandle = 80;

struct CommandFrame {
    int16_t commandNumber = 0;         // always positive here
    ValueCell* result = nullptr;       // Longint: an integer is wanted; FixedString: a string in place
    void* fieldTable = nullptr;        // out-fields of the field argument reader
    void* fieldRecordContext = nullptr;
    int16_t fieldNumber = 0;           // 0: not a field
    int16_t scratch = 0;               // free for the handler
    MethodFrame* callFrame = nullptr;  // null when no method runs
    void* const* arguments = nullptr;  // argument n is entry n - 1
    int16_t argumentCount = 0;
};

// Seven fields; dates and times of arguments pass through it.
struct DateTimeRecord {
    int16_t year = 0;
    int16_t month = 0;
    int16_t day = 0;
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
    int16_t dayOfWeek = 0;
};

// The language-error alert for the code at the running statement
// (compiled code: without a statement). With neither compiled code nor a
// running method nothing is shown, but the code is still left in the last
// language-error word, so the handler stops.
void RaiseCommandError(int16_t code);

// The record of argument n (null outside 1..count), and what it is.
const uint8_t* ArgRecord(const CommandFrame* frame, int16_t n);
bool IsReferenceArg(const uint8_t* record);
// The cell of a value argument; null for a reference or outside the count.
const ValueCell* ArgValue(const CommandFrame* frame, int16_t n);

// --- reading arguments ---

// A FixedString's string (at most 254 characters); other types through
// ValueToPString (at most 255; empty for types that are not strings).
void GetArgPString(const CommandFrame* frame, int16_t n, unsigned char* out);
// False when n is beyond the count or the argument is the star argument;
// otherwise ValueToPString's answer and string.
bool GetOptionalArgPString(const CommandFrame* frame, int16_t n, unsigned char* out);
// GetArgPString's string as bytes (at most 255).
std::string ArgPStringText(const CommandFrame* frame, int16_t n);
// A new block of a Text's characters (an empty block for an empty text) or
// a FixedString's; null for other types or when memory is short.
Handle GetArgTextHandle(const CommandFrame* frame, int16_t n);
// Longint, Time: the value; Real: rounded in the current rounding mode;
// any other type (Long64 among them, which converts to nothing) 0.
int32_t GetArgLong(const CommandFrame* frame, int16_t n);
// A Boolean: its value; another type: GetArgLong's answer is not 0.
bool GetArgBoolean(const CommandFrame* frame, int16_t n);
// False (out unchanged) when n is beyond the count.
bool GetOptionalArgLong(const CommandFrame* frame, int16_t n, int32_t* out);
// False when n is beyond the count; a Date argument fills day, month and
// year, other types leave the record unchanged.
bool GetOptionalArgDate(const CommandFrame* frame, int16_t n, DateTimeRecord* out);
// A Time argument of s seconds fills hour, minute and second; other types
// leave the record unchanged.
void GetArgTime(const CommandFrame* frame, int16_t n, DateTimeRecord* out);
bool GetOptionalArgTime(const CommandFrame* frame, int16_t n, DateTimeRecord* out);
// True when argument n exists and is the star argument. IsArgOmitted is
// the name the older command shares call it by.
bool IsAsteriskArg(const CommandFrame* frame, int16_t n);
bool IsArgOmitted(const CommandFrame* frame, int16_t n);
// True when argument n exists and is an operator (> < = * ...): its code
// in code.
bool OperatorArgument(const CommandFrame* frame, int16_t n, int32_t* code);

// --- the result ---

// A Longint result cell takes the value; any other becomes a Real.
void SetResultLong(CommandFrame* frame, int32_t value);
// A FixedString cell takes the string in place (the caller's string is cut
// to the capacity first); any other cell becomes a Text.
void SetResultString(CommandFrame* frame, unsigned char* string);
// SetResultString with the bytes, cut to 255 first.
void SetResultStringText(CommandFrame* frame, const std::string& text);
// A FixedString cell takes at most 80 characters, cut to its capacity;
// any other becomes a Text holding a copy (a null handle gives an empty
// text; a failed copy a null handle and length 0).
void SetResultTextHandle(CommandFrame* frame, Handle text);

// --- process state ---

// Stores 1 (flag non-zero) or 0 as the process's OK status and copies it
// into the language variable OK.
void SetOKStatus(int16_t flag);
// 1 when the process allows commands now; else error 79 and 0.
int16_t CheckProcessAllowsCommand(const CommandFrame* frame);
