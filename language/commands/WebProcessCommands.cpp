// The web process commands outside a web process.
#include "language/commands/WebProcessCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

namespace {

// Argument n becomes an empty text array.
void EmptyTextArray(const CommandFrame* frame, int16_t n)
{
    PrepareStringArrayArg(frame, n, 0);
    if (LastLanguageError == 0)
        StoreScratchArrayToVarArg(frame, n);
}

// Argument n becomes an empty numeric array.
void EmptyNumberArray(const CommandFrame* frame, int16_t n)
{
    ValueCell numbers;
    ResetCell(&numbers);
    if (PrepareNumericArrayArg(frame, n, 0, &numbers)) {
        ClearValue(&numbers);
        return;
    }
    StoreArrayToVarArg(frame, n, &numbers);
}

// 657, 698: no web process, contextual or secured.
void CmdNoWebProcess(CommandFrame* frame)
{
    SetResultBooleanValue(frame, false);
}

// 619, 677: nothing is sent; OK 0.
void CmdReplyOutsideWebProcess(CommandFrame* /*frame*/)
{
    SetOKStatus(0);
    UpdateOKVariable();
}

// 658: no page is cached; a usage of 0.
void CmdGetWebCacheStatistics(CommandFrame* frame)
{
    EmptyTextArray(frame, 1);
    if (LastLanguageError != 0)
        return;
    EmptyNumberArray(frame, 2);
    if (LastLanguageError != 0)
        return;
    SetVarArgLong(frame, 3, 0);
}

// 683: no request body; 697: no request header (one argument: the empty
// text).
void CmdGetRequestParts(CommandFrame* frame)
{
    if (frame->commandNumber == kCommandGetHttpHeader && frame->argumentCount < 2) {
        const unsigned char empty[1] = {0};
        SetVarArgString(frame, 1, empty);
        return;
    }
    EmptyTextArray(frame, 1);
    if (LastLanguageError == 0)
        EmptyTextArray(frame, 2);
}

// 659, 660, 813: no reply or request to change.
void CmdNoWebContext(CommandFrame* /*frame*/)
{
}

} // namespace

void RegisterWebProcessCommands()
{
    RegisterCommand(kCommandIsContextualWebProcess, CmdNoWebProcess);
    RegisterCommand(kCommandIsWebConnectionSecured, CmdNoWebProcess);
    RegisterCommand(kCommandReplyWithFile, CmdReplyOutsideWebProcess);
    RegisterCommand(kCommandReplyWithHtmlText, CmdReplyOutsideWebProcess);
    RegisterCommand(kCommandGetWebCacheStatistics, CmdGetWebCacheStatistics);
    RegisterCommand(kCommandGetWebFormVariables, CmdGetRequestParts);
    RegisterCommand(kCommandGetHttpHeader, CmdGetRequestParts);
    RegisterCommand(kCommandReplyWithRedirect, CmdNoWebContext);
    RegisterCommand(kCommandSetHttpHeader, CmdNoWebContext);
    RegisterCommand(kCommandSetWebContextTexts, CmdNoWebContext);
}
