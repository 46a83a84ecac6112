/*
 * Routes the password system's questions about processes, settings and dialogs to three
 * replaceable delegates. Each slot starts at a null delegate, so calls work before anything is
 * registered, and Set and Reset merely swap a pointer without taking ownership. The free functions
 * forward to whichever delegate holds the slot at that moment; some check the process number or
 * clear the output first.
 */
#include "structure/SecurityHooks.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbTime.h"

namespace {

NullSecurityProcessDelegate sNullProcesses;
NullSecuritySettingsDelegate sNullSettings;
NullSecurityDialogDelegate sNullDialogs;
// constinit gives the three pointers their null delegates before any dynamic initialization runs,
// so a delegate set by another file's static initializer is not overwritten later.
constinit SecurityProcessDelegate* sProcesses = &sNullProcesses;
constinit SecuritySettingsDelegate* sSettings = &sNullSettings;
constinit SecurityDialogDelegate* sDialogs = &sNullDialogs;
// Listed with the program's delegate slots: unset while the null ones hold them.
const bool kSlotsListed = (RegisterDelegateSlot("SecurityProcessDelegate",
                               [](const void*) { return sProcesses != &sNullProcesses; }, nullptr),
    RegisterDelegateSlot("SecuritySettingsDelegate", [](const void*) { return sSettings != &sNullSettings; }, nullptr),
    RegisterDelegateSlot("SecurityDialogDelegate", [](const void*) { return sDialogs != &sNullDialogs; }, nullptr),
    true);
// The token field of the one process there is without a process table.
VSecurityToken* sOnlyProcessToken = nullptr;

} // namespace

bool IsUserSessionProcessKind(int16_t kind)
{
    // Kind 1, which the null process table reports, is not among these.
    switch (kind) {
    case 2: case 3: case 4: case -1: case -2: case -6: case -7: case -8: case -9:
        return true;
    default:
        return false;
    }
}

VSecurityToken** NullSecurityProcessDelegate::TokenSlot(int16_t process)
{
    // Returns the field's address, not the token, so the caller can replace the token as well as
    // read it.
    return process == 1 ? &sOnlyProcessToken : nullptr;
}

uint32_t NullSecuritySettingsDelegate::Ticks()
{
    return TbTickCount();
}

void SetSecurityProcessDelegate(SecurityProcessDelegate& delegate)
{
    sProcesses = &delegate;
}

void ResetSecurityProcessDelegate()
{
    sProcesses = &sNullProcesses;
}

void SetSecuritySettingsDelegate(SecuritySettingsDelegate& delegate)
{
    sSettings = &delegate;
}

void ResetSecuritySettingsDelegate()
{
    sSettings = &sNullSettings;
}

void SetSecurityDialogDelegate(SecurityDialogDelegate& delegate)
{
    sDialogs = &delegate;
}

void ResetSecurityDialogDelegate()
{
    sDialogs = &sNullDialogs;
}

int16_t SecurityCountProcesses()
{
    return sProcesses->CountProcesses();
}

int16_t SecurityCurrentProcess()
{
    return sProcesses->CurrentProcess();
}

bool SecurityProcessEnded(int16_t process)
{
    // Process numbers run from 1 to the count; one outside counts as ended and the delegate is not
    // asked.
    if (process < 1 || process > SecurityCountProcesses())
        return true;
    return sProcesses->ProcessEnded(process);
}

int16_t SecurityProcessKind(int16_t process)
{
    return sProcesses->ProcessKind(process);
}

VSecurityToken** SecurityTokenSlot(int16_t process)
{
    if (process < 1 || process > SecurityCountProcesses())
        return nullptr;
    return sProcesses->TokenSlot(process);
}

SecuritySettingsDelegate& SecuritySettings()
{
    return *sSettings;
}

SecurityDialogDelegate& SecurityDialogs()
{
    return *sDialogs;
}

uint32_t SecurityTicks()
{
    return sSettings->Ticks();
}

bool SecurityStructureResource(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    // Cleared first so that no bytes of an earlier call remain when the delegate returns false
    // without touching the vector, as the null one does.
    data->clear();
    return sSettings->StructureResource(type, id, data);
}
