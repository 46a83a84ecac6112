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

// The element type an array type reports when read through an index; other
// types as they stand, a Picture as 3.
uint8_t ReportedTypeOf(uint8_t type, bool throughIndex);

void RegisterVariableCommands();
