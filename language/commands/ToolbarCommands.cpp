// The main toolbar's commands over the shell's delegate.
#include "language/commands/ToolbarCommands.h"

#include "language/commands/CommandHandlers.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

NullMainToolbarDelegate sNullDelegate;
MainToolbarDelegate* sDelegate = &sNullDelegate;
uint8_t sSetting = 0;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kToolbarSlotListed = (RegisterDelegateSlot("MainToolbarDelegate",
    [](const void*) { return sDelegate != &sNullDelegate; }, nullptr), true);

} // namespace

void SetMainToolbarDelegate(MainToolbarDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetMainToolbarDelegate()
{
    sDelegate = &sNullDelegate;
}

uint8_t MainToolbarSetting()
{
    return sSetting;
}

void CmdShowToolbar(CommandFrame*)
{
    sSetting = 1;
    sDelegate->ShowMainToolbar(true);
}

void CmdHideToolbar(CommandFrame*)
{
    sSetting = 0;
    sDelegate->ShowMainToolbar(false);
}

void RegisterToolbarCommands()
{
    RegisterCommand(kCommandShowToolbar, CmdShowToolbar);
    RegisterCommand(kCommandHideToolbar, CmdHideToolbar);
}
