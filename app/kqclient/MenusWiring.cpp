#include "app/kqclient/MenusWiring.h"

#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/StandardMenuBars.h"
#include "framework/controls/MenuLayer.h"
#include "framework/core/ShortcutResources.h"
#include "framework/ui/VShortcut.h"

void RegisterMenusWiring()
{
    ApplicationEnvironmentHooks hooks;
    // Without the application's own menu bars the environment shows the
    // User environment's bar.
    hooks.installMenuBar = [](int16_t, void*) { ShowStandardMenuBar(kUserEnvironmentBar); };
    hooks.showMenuBarByIndex = [](int16_t index, void*) { ShowStandardMenuBar(index); };
    hooks.setMenuItemEnabled = [](int16_t menu, int16_t item, bool enabled, void*) {
        EnableMenuCommand(MakeMenuCommand(menu, item), enabled);
    };
    hooks.commonMenuCommand = [](int32_t command, void*) { return PerformShellMenuCommand(command); };
    hooks.menuCommandFromKey = [](const TbEventRecord& event, void*) { return MenuCommandForEvent(event); };
    hooks.menuCommandFromClick = [](const TbEventRecord& event, void*) { return MenuCommandForEvent(event); };
    hooks.quitCommand = [](void*) { return QuitCommand(/*onlyEnabled=*/true); };
    SetApplicationEnvironmentHooks(hooks);
    // Commands refresh the framework's menus, and frames pop up text menus.
    RegisterMenuLayer();
    // The menus show the shortcuts that 'XKEY' resources give.
    RegisterShortcutMaker();
}

void UnregisterMenusWiring()
{
    SetShortcutHooks({});
    UnregisterMenuLayer();
    SetApplicationEnvironmentHooks({});
}
