// The host entry point's answers about the language (variables, formulas,
// project methods) and the shell's processes. Variables cross between the
// language's value cells and the bridge's variable records as deep copies:
// each side keeps what it had and owns what it receives. The language's
// texts hold at most 32,767 characters; a longer text sent to a variable is
// refused whole with kHostErrValueTooLong, never cut.
//
// Where the values travel: the block's pointers are the machine's width, so
// an address or handle that a 32-bit block would carry in param1 travels in
// `pointer` or `dataHandle` here (the result variable of 31 and 84, the
// tokens of 82 and 185, the reference of 585 and 586), and a value crosses
// as the framework bridge's variable record (HostVariable), never as the
// interpreter's own 260-byte cell, whose layout is this program's alone.
// Because reads hand out copies, a variable's old value is never the
// caller's: a write (20, 126) always releases it, whatever replaceFlag
// says. Tokens handed out (82) carry no version header: they only ever
// come back to this program (83, 84, 185), which checks every token of a
// block it is given instead of trusting a header.
#pragma once

#include "framework/core/HostParamBlock.h"

struct HostVariable;
struct ValueCell;

void HostGetVariableCall(HostParamBlock& block);
// Creates the variable `name` (interprocess when it starts with the
// interprocess marker or "<>", which is taken off) as an empty value of
// type `param1` unless it exists; -1 for a type an empty value cannot be
// made of (alpha, arrays, pointers).
void HostCreateVariableCall(HostParamBlock& block);
// The variable or field a 42-byte reference record at `pointer` names
// (PointerRecords.h) read into (585) or, for a whole variable, written from
// (586) the variable record at `dataHandle`; -1 for what the reference
// does not name (an element outside the array, a field without a current
// record), 4001 for a field of a table outside the structure. Element and
// field writes are refused (-1).
void HostReadReferenceCall(HostParamBlock& block);
void HostWriteReferenceCall(HostParamBlock& block);
void HostSetVariableCall(HostParamBlock& block);
void HostGetInterprocessVariableCall(HostParamBlock& block);
void HostSetInterprocessVariableCall(HostParamBlock& block);
void HostFindMethodCall(HostParamBlock& block);
void HostRunMethodCall(HostParamBlock& block);
void HostTokenizeFormulaCall(HostParamBlock& block);
void HostCheckFormulaCall(HostParamBlock& block);
void HostEvaluateFormulaCall(HostParamBlock& block);
// Text in `pointer` run as a statement (30) or evaluated into the variable
// record at `dataHandle` (31); tokens in `pointer` run as a statement (83).
// A null handle gives kHostErrMissingHandle, a block that is no handle of
// this program (or text beyond the language's 32,767 characters) -1;
// otherwise the language's error.
// Tokens (83, 84, 185) are checked token by token first: a malformed block
// runs nothing and gives kHostErrBadTokens.
constexpr int16_t kHostErrMissingHandle = -109;
// An array descriptor of 518 that names no array.
constexpr int16_t kHostErrNotAnArray = 52;
constexpr int16_t kHostErrBadTokens = -50;
void HostRunTextCall(HostParamBlock& block);
void HostEvaluateTextCall(HostParamBlock& block);
void HostRunTokensCall(HostParamBlock& block);
// The method text of the tokens in `pointer` into a new handle (the
// caller's) in `dataHandle`.
void HostTokensToTextCall(HostParamBlock& block);
void HostReleaseResultCall(HostParamBlock& block);

void HostWindowProcessCall(HostParamBlock& block);
void HostCurrentProcessCall(HostParamBlock& block);
void HostCheckTimeSliceCall(HostParamBlock& block);
void HostYieldCall(HostParamBlock& block);
void HostNewProcessCall(HostParamBlock& block);
// The running process's wait for its next event (pointer: the event record,
// param1: the event mask, every event for 0xFFFF; param2: the sleep in
// ticks); param4 is 1 when an event came.
void HostWaitNextEventCall(HostParamBlock& block);
// The event record in the handle `pointer` (a live handle holding a whole
// record, else -1): delivered to process param1 (560; a key-down goes to
// the process of the front window instead when param1 is 0 or not the
// active process), or the calling process's next event for mask param1
// taken into it without waiting (362; switch1 whether one came).
void HostDeliverEventCall(HostParamBlock& block);
void HostTakeNextEventCall(HostParamBlock& block);
void HostEndProcessCall(HostParamBlock& block);
void HostPauseProcessCall(HostParamBlock& block);
void HostResumeProcessCall(HostParamBlock& block);
void HostDelayProcessCall(HostParamBlock& block);
void HostActiveProcessCall(HostParamBlock& block);

// The conversions: 0 or the error (the target is then left undefined and
// owns nothing).
[[nodiscard]] int16_t CellToHostVariable(const ValueCell& cell, HostVariable* out);
[[nodiscard]] int16_t HostVariableToCell(const HostVariable& record, ValueCell* out);

// Sorts arrays together (518), by the count 50-byte array descriptors that
// follow the block: at +2 the 16-bit variable kind (its low byte; -1 an
// index array), at +4 the 16-bit element (the row of an array of arrays;
// 0 the variable itself), at +6 the sort code (0 sorted along, 5 a
// descending key, any other an ascending key), at +8 the variable's name
// (Pascal, at most 31 characters) or, for an index array, the handle that
// becomes 32-bit element numbers 0 to n, n the element count of the first
// key, sorted along. kHostErrNotAnArray for a variable that holds no
// array, the sort's error for arrays of different counts, nothing changed.
void HostSortArraysCall(HostParamBlock& block);

// The identifier of project method param1 (0 when there is none), or of
// the one named `name` when param1 is 0, into param1 (423). switch1 would
// also open it in the design environment, which this client does not have.
void HostMethodIdentifierCall(HostParamBlock& block);
// 116 answers no text-edit record (as 81: the program edits with its own
// editor); 162 converts nothing: token blocks are made here, in this
// machine's order and the one format (a live handle answers 0, else -1).
void HostTokenBlockOrderCall(HostParamBlock& block);
