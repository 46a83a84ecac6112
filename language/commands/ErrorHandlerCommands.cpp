// The error-handler commands. The installed flag follows the name: set for
// a name, cleared for an empty one; the statement loop and the reporters
// read it to hand an error to the handler instead of showing it.
#include "language/commands/ErrorHandlerCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"

#include <cstring>

void CmdInstallErrorHandler(CommandFrame* frame)
{
    unsigned char name[256] = {};
    GetArgPString(frame, 1, name);
    if (LastLanguageError != 0)
        return;
    const uint8_t length = name[0] > kMaxErrorHandlerName ? kMaxErrorHandlerName : name[0];
    ProcessLanguageState* state = CurrentProcessState();
    std::memset(state->errorHandlerName, 0, sizeof state->errorHandlerName);
    state->errorHandlerName[0] = length;
    std::memcpy(state->errorHandlerName + 1, name + 1, length);
    state->errorHandlerInstalled = length != 0 ? 1 : 0;
}

void CmdErrorHandlerName(CommandFrame* frame)
{
    unsigned char name[256] = {};
    const ProcessLanguageState* state = CurrentProcessState();
    std::memcpy(name, state->errorHandlerName, size_t(state->errorHandlerName[0]) + 1);
    SetResultString(frame, name);
}

void RegisterErrorHandlerCommands()
{
    RegisterCommand(kCommandInstallErrorHandler, CmdInstallErrorHandler);
    RegisterCommand(kCommandErrorHandlerName, CmdErrorHandlerName);
}
