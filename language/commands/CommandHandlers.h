// The command library's side of command dispatch: handlers registered by
// command number, and the routine that builds a CommandFrame for a call
// and runs the handler. RegisterCommandDispatch hands that routine to the
// runtime (as its CommandDispatcher), through which calls from code and
// compiled code reach the handlers. An unused number of the command
// table (and 0, and 972 to 2047) is logged and runs nothing; a command of
// the table without a handler runs nothing and raises
// kErrCommandNotAvailable. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct CommandFrame;
struct MethodFrame;
struct ValueCell;

// From this number up, the dispatcher's internal operations: a number
// without one does nothing (below it, kErrCommandNotAvailable).
constexpr int16_t kFirstOperationNumber = 2048;
// The highest command number a handler can be registered for.
constexpr int16_t kMaxCommandNumber = 4095;

using CommandHandler = void (*)(CommandFrame* frame);

// Registers (or, with null, removes) the handler of a command number;
// false for a number outside 1..kMaxCommandNumber.
[[nodiscard]] bool RegisterCommandHandler(int16_t command, CommandHandler handler);
// The same for the program's own commands, whose numbers are constants: a
// number outside the table is a fault of the program, which stops at once
// with a message saying which.
void RegisterCommand(int16_t command, CommandHandler handler);
CommandHandler CommandHandlerFor(int16_t command);

// Builds the frame (a negative number is the compiled-code form of the
// same command) and runs the command's handler.
void RunCommandHandler(int16_t command, ValueCell* result, MethodFrame* callFrame, void* const* arguments,
    int16_t count);

// Hands the runtime a CommandDispatcher that runs RunCommandHandler.
void RegisterCommandDispatch();
