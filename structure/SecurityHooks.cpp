#include "structure/SecurityHooks.h"

#include "platform/toolbox/TbTime.h"

namespace {

SecurityProcessHooks sProcessHooks;
SecuritySettingsHooks sSettingsHooks;
SecurityDialogHooks sDialogHooks;
// The token field of the one process there is without a process table.
VSecurityToken* sOnlyProcessToken = nullptr;

} // namespace

bool IsUserSessionProcessKind(int16_t kind)
{
    switch (kind) {
    case 2: case 3: case 4: case -1: case -2: case -6: case -7: case -8: case -9:
        return true;
    default:
        return false;
    }
}

void SetSecurityProcessHooks(const SecurityProcessHooks& hooks)
{
    sProcessHooks = hooks;
}

void SetSecuritySettingsHooks(const SecuritySettingsHooks& hooks)
{
    sSettingsHooks = hooks;
}

void SetSecurityDialogHooks(const SecurityDialogHooks& hooks)
{
    sDialogHooks = hooks;
}

int16_t SecurityCountProcesses()
{
    return sProcessHooks.countProcesses ? sProcessHooks.countProcesses(sProcessHooks.context) : 1;
}

int16_t SecurityCurrentProcess()
{
    return sProcessHooks.currentProcess ? sProcessHooks.currentProcess(sProcessHooks.context) : 1;
}

bool SecurityProcessEnded(int16_t process)
{
    if (process < 1 || process > SecurityCountProcesses())
        return true;
    return sProcessHooks.processEnded ? sProcessHooks.processEnded(process, sProcessHooks.context) : false;
}

int16_t SecurityProcessKind(int16_t process)
{
    return sProcessHooks.processKind ? sProcessHooks.processKind(process, sProcessHooks.context) : 1;
}

VSecurityToken** SecurityTokenSlot(int16_t process)
{
    if (process < 1 || process > SecurityCountProcesses())
        return nullptr;
    if (sProcessHooks.tokenSlot)
        return sProcessHooks.tokenSlot(process, sProcessHooks.context);
    return process == 1 ? &sOnlyProcessToken : nullptr;
}

const SecuritySettingsHooks& SecuritySettings()
{
    return sSettingsHooks;
}

const SecurityDialogHooks& SecurityDialogs()
{
    return sDialogHooks;
}

uint32_t SecurityTicks()
{
    return sSettingsHooks.ticks ? sSettingsHooks.ticks(sSettingsHooks.context) : TbTickCount();
}

bool SecurityStructureResource(uint32_t type, int16_t id, std::vector<uint8_t>* data)
{
    data->clear();
    return sSettingsHooks.structureResource != nullptr
        && sSettingsHooks.structureResource(type, id, data, sSettingsHooks.context);
}
