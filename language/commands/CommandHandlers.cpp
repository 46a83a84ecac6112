// The table of command handlers and the dispatch into it.
#include "language/commands/CommandHandlers.h"

#include <cstdio>
#include <cstdlib>

#include "language/commands/CommandFrame.h"
#include "language/commands/StructureFolder.h"

#include "language/runtime/CommandDispatch.h"
#include "language/runtime/DeveloperToolsHooks.h"

#include <array>

namespace {

std::array<CommandHandler, size_t(kMaxCommandNumber) + 1> sHandlers{};

void DispatchToHandler(int16_t command, ValueCell* result, MethodFrame* frame, void* const* arguments,
    int16_t count, void*)
{
    RunCommandHandler(command, result, frame, arguments, count);
}

} // namespace

bool RegisterCommandHandler(int16_t command, CommandHandler handler)
{
    if (command < 1 || command > kMaxCommandNumber)
        return false;
    sHandlers[size_t(command)] = handler;
    return true;
}

void RegisterCommand(int16_t command, CommandHandler handler)
{
    if (!RegisterCommandHandler(command, handler)) {
        std::fprintf(stderr, "kqclient: command number %d is outside the command table\n", int(command));
        std::abort();
    }
}

CommandHandler CommandHandlerFor(int16_t command)
{
    if (command < 0)
        command = int16_t(-command);
    if (command < 1 || command > kMaxCommandNumber)
        return nullptr;
    return sHandlers[size_t(command)];
}

void RunCommandHandler(int16_t command, ValueCell* result, MethodFrame* callFrame, void* const* arguments,
    int16_t count)
{
    CommandHandler handler = CommandHandlerFor(command);
    if (handler == nullptr) {
        // Past the language's commands, numbers without an operation are
        // the dispatcher's to ignore.
        if (command < kFirstOperationNumber && command > -kFirstOperationNumber)
            RaiseCommandError(kErrCommandNotAvailable);
        return;
    }
    CommandFrame frame;
    frame.commandNumber = command < 0 ? int16_t(-command) : command;
    frame.result = result;
    frame.callFrame = callFrame;
    frame.arguments = count > 0 ? arguments : nullptr;
    frame.argumentCount = count > 0 ? count : 0;
    LogCommandCall(frame.commandNumber);
    // A document or file command finds a relative name beside the structure.
    const bool inStructureFolder = UsesStructureFolder(frame.commandNumber);
    if (inStructureFolder)
        EnterStructureFolder();
    handler(&frame);
    if (inStructureFolder)
        LeaveStructureFolder();
    LogCommandReturn();
}

void RegisterCommandDispatch()
{
    CommandDispatchHooks hooks;
    hooks.dispatchCommand = DispatchToHandler;
    SetCommandDispatchHooks(hooks);
}
