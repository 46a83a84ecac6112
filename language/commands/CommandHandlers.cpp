// The table of command handlers and the dispatch into it.
#include "language/commands/CommandHandlers.h"

#include <cstdio>
#include <cstdlib>

#include "language/commands/CommandFrame.h"
#include "language/commands/StructureFolder.h"

#include "language/runtime/CommandDispatch.h"
#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/MethodExecution.h"

#include "framework/core/SchedulerHooks.h"

#include "process/ProcessLanguageState.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

std::array<CommandHandler, size_t(kMaxCommandNumber) + 1> sHandlers{};

// The numbers of the command table that name no command (first, last).
constexpr std::pair<int16_t, int16_t> kUnusedCommands[] = {{69, 69}, {92, 92}, {115, 115}, {123, 139}, {141, 142},
    {173, 173}, {183, 183}, {196, 196}, {211, 211}, {217, 217}, {272, 272}, {312, 313}, {318, 318}, {337, 337},
    {374, 374}, {399, 399}, {406, 410}, {414, 421}, {427, 427}, {429, 429}, {451, 451}, {455, 455}, {518, 518},
    {537, 537}, {568, 599}, {636, 637}, {701, 701}, {800, 802}, {828, 828}, {838, 840}, {848, 848}, {871, 871},
    {885, 886}, {918, 918}, {929, 968}, {970, 970}};
constexpr int16_t kLastTableCommand = 971;
constexpr int16_t kFirstInternalOperation = 2049;
constexpr int16_t kLastInternalOperation = 2065;

// The commands that open an input form or a dialog for data entry: an
// aborting process yields instead of running them, so no dialog holds it.
constexpr int16_t kAbortCheckedCommands[] = {40, 56, 57, 59, 204};

bool IsUnusedCommand(int16_t command)
{
    if (command == 0 || (command > kLastTableCommand && command < kFirstOperationNumber))
        return true;
    return std::any_of(std::begin(kUnusedCommands), std::end(kUnusedCommands),
        [command](const std::pair<int16_t, int16_t>& r) { return command >= r.first && command <= r.second; });
}

bool IsInternalOperation(int16_t command)
{
    return command >= kFirstInternalOperation && command <= kLastInternalOperation;
}

// Calls from code reach the handlers.
class HandlerDispatcher final : public CommandDispatcher {
public:
    void Dispatch(int16_t command, ValueCell* result, MethodFrame* frame, void* const* arguments,
        int16_t count) override
    {
        RunCommandHandler(command, result, frame, arguments, count);
    }
};
HandlerDispatcher sHandlerDispatcher;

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
    const int16_t number = command < 0 ? int16_t(-command) : command;
    CommandHandler handler = CommandHandlerFor(command);
    if (handler == nullptr) {
        if (IsUnusedCommand(number)) {
            // An unused number is logged and runs nothing.
            LogCommandCall(number);
            LogCommandReturn();
            return;
        }
        // Past the language's commands, numbers without an operation are
        // the dispatcher's to ignore. A command of the table that this
        // program does not carry is reported rather than skipped, so that
        // a method that needs it is told why nothing happened.
        if (number < kFirstOperationNumber)
            RaiseCommandError(kErrCommandNotAvailable);
        return;
    }
    CommandFrame frame;
    frame.commandNumber = number;
    frame.result = result;
    frame.callFrame = callFrame;
    frame.arguments = count > 0 ? arguments : nullptr;
    frame.argumentCount = count > 0 ? count : 0;
    if (IsInternalOperation(number)) {
        // The evaluator's own operations are not logged.
        handler(&frame);
        return;
    }
    LogCommandCall(frame.commandNumber);
    const bool abortChecked = std::find(std::begin(kAbortCheckedCommands), std::end(kAbortCheckedCommands), number)
        != std::end(kAbortCheckedCommands);
    if (abortChecked && CurrentProcessState() != nullptr && CurrentProcessState()->aborted != 0) {
        SchedulerYieldNow();
        LogCommandReturn();
        return;
    }
    // A document or file command finds a relative name beside the structure.
    const bool inStructureFolder = UsesStructureFolder(frame.commandNumber);
    if (inStructureFolder)
        EnterStructureFolder();
    handler(&frame);
    if (inStructureFolder)
        LeaveStructureFolder();
    LogCommandReturn();
    // No error tail for compiled methods: the program runs no compiled
    // code (no compiled-code entry is installed), so a language error is
    // always the interpreter's to examine after the call. Nor a time-slice
    // check here: the statement loop checks the slice after every
    // statement and every loop turn, a negated number included, so a
    // command never holds the other processes longer than its statement.
}

void RegisterCommandDispatch()
{
    SetCommandDispatcher(sHandlerDispatcher);
}
