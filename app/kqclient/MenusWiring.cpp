#include "app/kqclient/MenusWiring.h"

#include "app/dialogs/DialogLayer.h"
#include "app/kqclient/PropertiesWiring.h"
#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/ApplicationMenuBars.h"
#include "app/shell/ClipboardWindowEvents.h"
#include "app/shell/DatabaseProperties.h"
#include "app/shell/HelpFiles.h"
#include "app/shell/StandardMenuBars.h"
#include "app/shell/WindowsMenu.h"
#include "forms/runtime/EntryMenus.h"
#include "framework/controls/MenuLayer.h"
#include "framework/core/ShortcutResources.h"
#include "framework/ui/VShortcut.h"
#include "language/commands/MenuCommands.h"
#include "language/commands/SoundCommands.h"
#include "platform/display/AudioOutput.h"
#include "plugins/ProgramMenus.h"
#include "process/ProcessControl.h"

namespace {

// The frame shows the front process's own bar.
class FrontProcessMenuBar final : public DefaultProcessListener {
public:
    void DefaultProcessChanged(int16_t) override { (void)ShowFrontProcessMenuBar(); }
};
FrontProcessMenuBar sFrontProcessMenuBar;

} // namespace

void RegisterMenusWiring()
{
    SetApplicationEnvironmentDelegate(ProgramEnvironmentDelegate());
    // Methods change the menus.
    SetMenuBarDelegate(ApplicationMenuBarsDelegate());
    // Input forms take the commands chosen while they run.
    SetEntryMenuDelegate(InputFormEntryMenus());
    // Modal dialogs dim the menus.
    SetDialogMenuDelegate(DialogDimmedMenus());
    SetExternalWindowList(&PluginExternalWindowList());
    // The Database Properties run their form in the dialog layer.
    SetDatabasePropertiesDelegate(ProgramDatabaseProperties());
    // Methods play sounds.
    SetSoundDelegate(ShellSounds());
    // The Help menu's files that cannot open say so.
    SetHelpFilesDelegate(&ShellHelpFiles());
    // Commands refresh the framework's menus, and frames pop up text menus.
    RegisterMenuLayer();
    // The menus show the shortcuts that 'XKEY' resources give.
    RegisterShortcutMaker();
    // The other processes run while a menu is open.
    RegisterMenuTrackingScheduler();
    // The frame shows the front process's own bar.
    SetDefaultProcessListener(sFrontProcessMenuBar);
}

void UnregisterMenusWiring()
{
    ResetDefaultProcessListener();
    ResetDatabasePropertiesDelegate();
    ResetSoundDelegate();
    ResetHelpFilesDelegate();
    // A sound file still playing ends with the program.
    AudioShutdown();
    UnregisterMenuTrackingScheduler();
    ResetDialogMenuDelegate();
    SetExternalWindowList(nullptr);
    ResetEntryMenuDelegate();
    ResetMenuBarDelegate();
    ForgetAboutMethod();
    ReleaseAllApplicationMenuBars();
    ResetShortcutMaker();
    UnregisterMenuLayer();
    CloseShellClipboardWindow();
    ResetApplicationEnvironmentDelegate();
}
