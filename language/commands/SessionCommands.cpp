// The alert, semaphore and table-count commands.
#include "language/commands/SessionCommands.h"

#include "language/commands/CommandDialogs.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "language/runtime/DeveloperToolsHooks.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/VariableSets.h"

#include "process/LocalSemaphores.h"

#include "net/ServerProgress.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"

#include <cstring>
#include <string>

namespace {

NullCommandDialogs sNullDialogs;
CommandDialogs* sDialogs = &sNullDialogs;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kDialogsSlotListed = (RegisterDelegateSlot("CommandDialogs",
    [](const void*) { return sDialogs != &sNullDialogs; }, nullptr), true);

NullSessionQuitDelegate sNullQuit;
SessionQuitDelegate* sQuit = &sNullQuit;
const bool kQuitSlotListed = (RegisterDelegateSlot("SessionQuitDelegate",
    [](const void*) { return sQuit != &sNullQuit; }, nullptr), true);

std::string Text(const unsigned char* pascal)
{
    return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

void SetResultBoolean(CommandFrame* frame, bool value)
{
    if (frame->result == nullptr)
        return;
    SetCellType(frame->result, kCellBoolean);
    frame->result->bytes[kCellValueOffset] = value ? 1 : 0;
}

// The semaphore name of argument 1, cut to the limit (the semaphore layer
// cuts it again where a double-byte character would be split).
void SemaphoreName(const CommandFrame* frame, unsigned char* name)
{
    GetArgPString(frame, 1, name);
    if (name[0] > kSemaphoreNameLimit)
        name[0] = kSemaphoreNameLimit;
}

} // namespace

void SetCommandDialogs(CommandDialogs& dialogs)
{
    sDialogs = &dialogs;
}

void ResetCommandDialogs()
{
    sDialogs = &sNullDialogs;
}

CommandDialogs& CurrentCommandDialogs()
{
    return *sDialogs;
}

// --- the alert ---

void CmdShowAlert(CommandFrame* frame)
{
    if (CheckProcessAllowsCommand(frame) == 0)
        return;
    ServiceDebugWindowIfOpen();
    unsigned char message[256] = {};
    GetArgPString(frame, 1, message);
    unsigned char title[256] = {};
    if (GetOptionalArgPString(frame, 2, title) && title[0] > kAlertTitleLimit)
        title[0] = kAlertTitleLimit;
    // A third argument would title a Cancel button, which the alert's form
    // does not have: it is read by the syntax and shown nowhere.
    sDialogs->ShowAlert(Text(message), Text(title));
}

// A title argument n, cut to the limit; empty when absent.
std::string OptionalTitle(CommandFrame* frame, int16_t n)
{
    unsigned char title[256] = {};
    if (GetOptionalArgPString(frame, n, title) && title[0] > kAlertTitleLimit)
        title[0] = kAlertTitleLimit;
    return Text(title);
}

void CmdConfirm(CommandFrame* frame)
{
    if (CheckProcessAllowsCommand(frame) == 0)
        return;
    SetOKStatus(0);
    ServiceDebugWindowIfOpen();
    unsigned char message[256] = {};
    GetArgPString(frame, 1, message);
    const std::string ok = OptionalTitle(frame, 2);
    const std::string cancel = OptionalTitle(frame, 3);
    SetOKStatus(sDialogs->Confirm(Text(message), ok, cancel) ? 1 : 0);
    UpdateOKVariable();
}

void CmdRequestText(CommandFrame* frame)
{
    if (CheckProcessAllowsCommand(frame) == 0)
        return;
    unsigned char message[256] = {};
    GetArgPString(frame, 1, message);
    if (message[0] > kRequestTextLimit)
        message[0] = kRequestTextLimit;
    unsigned char preset[256] = {};
    if (GetOptionalArgPString(frame, 2, preset) && preset[0] > kRequestTextLimit)
        preset[0] = kRequestTextLimit;
    const std::string ok = OptionalTitle(frame, 3);
    const std::string cancel = OptionalTitle(frame, 4);
    std::string answer = Text(preset);
    // A stop the user asked for before (a progress's Stop) does not end the
    // request, and comes back after it.
    const bool interrupted = ServerStopFlag();
    SetServerStopFlag(false);
    ServiceDebugWindowIfOpen();
    const bool accepted = sDialogs->RequestText(Text(message), &answer, ok, cancel);
    SetServerStopFlag(interrupted);
    if (!accepted || answer.size() > size_t(kRequestTextLimit))
        answer = accepted ? answer.substr(0, kRequestTextLimit) : std::string();
    SetOKStatus(accepted ? 1 : 0);
    UpdateOKVariable();
    unsigned char result[256];
    result[0] = uint8_t(answer.size());
    std::memcpy(result + 1, answer.data(), answer.size());
    SetResultString(frame, result);
}

// --- semaphores ---

void CmdTestAndSetSemaphore(CommandFrame* frame)
{
    unsigned char name[256] = {};
    SemaphoreName(frame, name);
    int32_t ticks = 0;
    // No second argument: no waiting.
    (void)GetOptionalArgLong(frame, 2, &ticks);
    SetResultBoolean(frame, Semaphore(name, ticks < 0 ? 0 : ticks));
}

void CmdTestSemaphore(CommandFrame* frame)
{
    unsigned char name[256] = {};
    SemaphoreName(frame, name);
    SetResultBoolean(frame, TestSemaphore(name) != 0);
}

void CmdReleaseSemaphore(CommandFrame* frame)
{
    unsigned char name[256] = {};
    SemaphoreName(frame, name);
    ClearSemaphore(name);
}

// --- the structure ---

void CmdCountTables(CommandFrame* frame)
{
    SetResultLong(frame, IsDatabaseOpenForMethods() ? StructureTableCount() : 0);
}

// Quit: the server hears that the client goes, and the session ends once
// the running method hands control back (the quit sequence then runs the
// exit method and ends every process). Nothing when a quit is under way.
void CmdQuitApplication(CommandFrame*)
{
    if (!sQuit->QuitRequested())
        sQuit->RequestQuit();
}

void SetSessionQuitDelegate(SessionQuitDelegate* delegate)
{
    sQuit = delegate != nullptr ? delegate : &sNullQuit;
}

void RegisterSessionCommands()
{
    RegisterCommand(kCommandShowAlert, CmdShowAlert);
    RegisterCommand(kCommandConfirm, CmdConfirm);
    RegisterCommand(kCommandRequestText, CmdRequestText);
    RegisterCommand(kCommandTestAndSetSemaphore, CmdTestAndSetSemaphore);
    RegisterCommand(kCommandReleaseSemaphore, CmdReleaseSemaphore);
    RegisterCommand(kCommandCountTables, CmdCountTables);
    RegisterCommand(kCommandTestSemaphore, CmdTestSemaphore);
    RegisterCommand(kCommandQuitApplication, CmdQuitApplication);
}
