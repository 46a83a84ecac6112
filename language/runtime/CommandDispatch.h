// The road from a call in code to the handler of a built-in command: the
// caller (the argument walk of a command call, or compiled code) hands the
// command number, its result cell and the argument records to
// DispatchCommand, which passes them to the CommandDispatcher handed in
// (the command library's, above this layer). With the null one no command
// runs: the call raises kErrCommandNotAvailable and leaves the result cell
// alone.
// The argument block holds one pointer per argument; argument n (1-based)
// is entry n - 1, each a value cell (argument-kind byte 0) or an 88-byte
// reference record (byte 1 set). The block and the records stay the
// caller's. One thread.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct MethodFrame;
struct ValueCell;

// Raised when a command is called and no dispatcher is registered.
constexpr int16_t kErrCommandNotAvailable = 60;

class CommandDispatcher {
public:
    virtual ~CommandDispatcher() = default;
    // Runs command number command (negative: the compiled-code form of the
    // same command) with count argument records from arguments, writing its
    // result into result; frame is the call frame running it (may be null).
    virtual void Dispatch(int16_t command, ValueCell* result, MethodFrame* frame, void* const* arguments,
        int16_t count) = 0;
};
// Without commands: every call raises kErrCommandNotAvailable.
class NullCommandDispatcher final : public CommandDispatcher {
public:
    void Dispatch(int16_t command, ValueCell* result, MethodFrame* frame, void* const* arguments,
        int16_t count) override;
};
// The dispatcher must outlive its use; Reset returns to the null one.
void SetCommandDispatcher(CommandDispatcher& dispatcher);
void ResetCommandDispatcher();

// Runs the command in CurrentMethodFrame with the count pointers of the
// block arguments (null when count is 0); a block shorter than count
// pointers runs nothing and raises kErrCommandNotAvailable. The outcome is
// the last language-error word.
void DispatchCommand(int16_t command, ValueCell* result, Handle arguments, int16_t count);
// The same with the count argument pointers in place (they stay the
// caller's and do not move while the handler runs).
void DispatchCommandAt(int16_t command, ValueCell* result, void* const* arguments, int16_t count);
