// Commands on the language's variables themselves: clearing a variable
// (or removing a process variable named by a text), the type of a
// variable, parameter or field, and the running method's parameter count.
// One thread.
#pragma once

#include <cstdint>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandIsUndefined = 82;
constexpr int16_t kCommandClearVariable = 89;
constexpr int16_t kCommandCountParameters = 259;
constexpr int16_t kCommandTypeOf = 295;
constexpr int16_t kCommandSetVariablesOfProcess = 370;
constexpr int16_t kCommandGetProcessVariables = 371;

// The type a method parameter reports when the call has no such parameter.
constexpr int32_t kTypeOfMissingParameter = 5;

// Whether a variable (or its element) or a value is Undefined; a field
// never is.
void CmdIsUndefined(CommandFrame* frame);
// A variable (or its element): released and made Undefined. A text: the
// process variable of that name is removed.
void CmdClearVariable(CommandFrame* frame);
// The type number of a field, a method parameter or a variable.
void CmdTypeOf(CommandFrame* frame);
// The running method's parameter count, 0 without one.
void CmdCountParameters(CommandFrame* frame);

// Process; then pairs (variable of that process; value): each value, taken
// in the running process, is assigned to the variable in the other one,
// converted to the variable's type when it has one that the value converts
// to (else the variable keeps its value); an undefined variable takes the
// value as it is.
void CmdSetVariablesOfProcess(CommandFrame* frame);
// Process; then pairs (variable of that process; variable here): each
// variable here receives the other process's value the same way.
// For both: only this client's live processes are reached (a number out of
// 1 to the count, an ended process, and a negative number, which names a
// process of the server, change nothing); an unpaired variable raises 54
// before anything is assigned.
void CmdGetProcessVariables(CommandFrame* frame);

// The element type an array type reports when read through an index; other
// types as they stand, a Picture as 3.
uint8_t ReportedTypeOf(uint8_t type, bool throughIndex);

void RegisterVariableCommands();
