// The program's menus over the shell, the form runtime and the plug-ins' windows.
#include "plugins/ProgramMenus.h"

#include "app/dialogs/ADialKQ.h"
#include "app/dialogs/DialogAlerts.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/WindowKinds.h"
#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/ApplicationMenuBars.h"
#include "app/shell/ClipboardWindowEvents.h"
#include "app/shell/DatabaseProperties.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/HelpFiles.h"
#include "app/shell/SoundPlayback.h"
#include "app/shell/StandardMenuBars.h"
#include "app/shell/WindowsMenu.h"
#include "db/session/MenuBarLibraryLock.h"
#include "db/session/StartupMethods.h"
#include "forms/runtime/EntryMenus.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/VFormObject.h"
#include "framework/controls/MenuLayer.h"
#include "framework/core/ShortcutResources.h"
#include "framework/ui/ClipboardWindow.h"
#include "framework/ui/VShortcut.h"
#include "language/commands/MenuCommands.h"
#include "language/commands/SoundCommands.h"
#include "language/commands/ProcessCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodExecution.h"
#include "structure/UserTables.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbWindows.h"
#include "plugins/ExternalWindows.h"
#include "plugins/PluginNotifiers.h"
#include "process/LanguageProcess.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "protocol/VStructure.h"
#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"
#include "structure/PasswordModule.h"
#include "structure/SecurityHooks.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The standard actions of custom items this wiring performs besides the
// Preferences one.
constexpr int16_t kShowClipboardAction = 23;
constexpr int16_t kDesignAction = 24;
constexpr int16_t kQuitAction = 27;

void ReportMenuLine(const char* line)
{
    ReportLine(line);
}

// The name of the method the last menu item asked for, for its run.
unsigned char sMenuMethodName[82] = {};

// The logged-in user's record, when the environment window's rectangle is
// kept per user (no outside password module, a user logged in).
bool CurrentUserRecord(int16_t* user, UserRecord* record)
{
    if (IsPasswordModuleActive() || gSecurityManager == nullptr)
        return false;
    *user = gSecurityManager->CurrentUserNumber();
    return *user != 0 && ReadUserRecord(*user, record) == 0;
}

// Builds the application's bar under the menu-bar library's server lock;
// false when the lock stayed with another client or the bar is not there.
bool InstallLibraryBar(int16_t bar)
{
    if (bar <= 0)
        return InstallProcessMenuBar(bar, &SecurityStructureResource);
    MenuBarLibraryLock lock;
    if (lock.Error() != 0)
        return false;
    return InstallProcessMenuBar(bar, &SecurityStructureResource);
}

// Adds the application's bar after the process's own menus (0: takes the
// added one away), under the library's lock as above.
bool AddLibraryBar(int16_t bar)
{
    if (bar <= 0)
        return SetAddedMenuBar(0, &SecurityStructureResource);
    MenuBarLibraryLock lock;
    if (lock.Error() != 0)
        return false;
    return SetAddedMenuBar(bar, &SecurityStructureResource);
}

// The forms that show their own bar, by process and bar number.
std::map<std::pair<int16_t, int16_t>, int32_t> sFormBarUses;

// A form's own bar: n added after the process's menus, -n in their place.
// Answers the number of the bar it replaced (the added one, or the
// process's own; 0: none).
int16_t InstallFormBar(int16_t bar)
{
    if (bar > 0) {
        const int16_t replaced = AddedMenuBarNumber();
        // A bar the structure lacks leaves the menus as they were.
        (void)AddLibraryBar(bar);
        return replaced;
    }
    const int16_t replaced = ApplicationMenuBarNumber();
    if (replaced != -bar)
        // A bar the structure lacks leaves the menus as they were.
        (void)InstallLibraryBar(int16_t(-bar));
    return replaced;
}

// Takes the form's bar away once no form of the process shows it, when it
// is still the one shown (a method may have set another meanwhile, which
// stays): what it replaced comes back.
void RemoveFormBar(int16_t bar, int16_t replaced)
{
    if (sFormBarUses.count({CurrentProcessNumber(), bar}) != 0)
        return;
    if (bar > 0) {
        if (AddedMenuBarNumber() == bar)
            // A bar gone from the structure meanwhile leaves none added.
            (void)AddLibraryBar(replaced);
        return;
    }
    if (ApplicationMenuBarNumber() != -bar || replaced == -bar)
        return;
    // A bar gone from the structure meanwhile leaves the process without one.
    if (replaced <= 0 || !InstallLibraryBar(replaced))
        ReleaseProcessMenuBars();
}

// The menu commands' view of the shell's menus: a process's menus are the
// application's bar that the frame shows.
class ProgramMenuBars final : public MenuBarDelegate {
public:
    int16_t CountProcessMenus() override { return CountApplicationMenus(); }
    MenuHandle ProcessMenu(int16_t position) override { return ApplicationMenuAt(position); }
    int16_t CountAddedMenus() override { return ::CountAddedMenus(); }
    int16_t MenuRefToIndex(int32_t reference) override { return ::MenuRefToIndex(reference); }
    bool InstallMenuBar(int16_t bar) override { return InstallLibraryBar(bar); }
    void ItemsInserted(int16_t position, int16_t after, int16_t count) override
    {
        NoteApplicationItemsInserted(position, after, count);
    }
    void ItemDeleted(int16_t position, int16_t item) override { NoteApplicationItemDeleted(position, item); }
    // A process whose bar is not shown draws nothing.
    void MenusChanged() override { DrawRoutedMenuBar(); }
    void SetAboutItem(const unsigned char* text) override { SetAboutItemText(text); }
    void SetMenuBarShown(bool shown) override
    {
        if (shown)
            ShowShellMenuBar();
        else
            HideShellMenuBar();
    }
    int16_t MenuBarHeight() override { return kShellMenuBarHeight; }
};
ProgramMenuBars sProgramMenuBars;

// An input form's view of the shell's menus: it tracks them, does the Edit
// items itself and hands the other commands to the application
// environment's menu handling.
class ProgramEntryMenus final : public EntryMenuDelegate {
public:
    int32_t MenuCommandForEvent(const TbEventRecord& event) override { return ::MenuCommandForEvent(event); }
    int16_t ItemAction(int32_t command, bool* hasMethod) override
    {
        return ApplicationItemAction(command, hasMethod);
    }
    void PerformCommand(int32_t command) override { HandleApplicationMenuCommand(command); }
    void ShowClipboard() override { ShowShellClipboardWindow(); }
    void ApplyActionStatesToMenus(const uint8_t* states) override { SetStandardActionStates(states); }
    int16_t InstallMenuBar(int16_t bar) override { return InstallFormBar(bar); }
    void AcquireMenuBar(int16_t bar) override { ++sFormBarUses[{CurrentProcessNumber(), bar}]; }
    void ReleaseMenuBar(int16_t bar) override
    {
        auto found = sFormBarUses.find({CurrentProcessNumber(), bar});
        if (found != sFormBarUses.end() && --found->second <= 0)
            sFormBarUses.erase(found);
    }
    void RemoveMenuBarMenus(int16_t bar, int16_t replaced) override { RemoveFormBar(bar, replaced); }
};
ProgramEntryMenus sProgramEntryMenus;

// A modal dialog dims its process's menus while it runs.
class ProgramDialogMenus final : public DialogMenuDelegate {
public:
    void* DimMenus(int16_t process) override { return DisableMenusForDialog(process); }
    void RestoreMenus(void* dimmed) override { RestoreItemsAfterDialog(static_cast<SavedMenuItems*>(dimmed)); }
};
ProgramDialogMenus sProgramDialogMenus;

// The Windows menu lists the plug-ins' windows after the others.
class ProgramExternalWindows final : public ExternalWindowList {
public:
    int16_t CountExternalWindows() override { return ::CountExternalWindows(); }
    WindowPtr ExternalWindowAt(int16_t index) override { return ::ExternalWindowAt(index); }
};
ProgramExternalWindows sProgramExternalWindows;

// The language's sounds play through the shell.
class ProgramSounds final : public SoundDelegate {
public:
    void PlaySound(const unsigned char* name, bool wait) override { PlaySoundByName(name, wait); }
};
ProgramSounds sProgramSounds;

// Help files that cannot open here are told of in an alert. The help key
// is for the object with the focus in the running entry's form, else the
// object under the mouse there, else the form itself.
class ProgramHelpFiles final : public HelpFilesDelegate {
public:
    void ShowHelpAlert(const std::string& text) override
    {
        ReportLine("alert: " + text);
        ShowAttentionAlert(text);
    }
    bool FindHelpObject(HelpFormObject* object) override
    {
        saisierec* entry = CurrentInputContext();
        VStructure* structure = OpenStructure();
        if (entry == nullptr || structure == nullptr)
            return false;
        VFormObject* found = entry->GetCurrentObject();
        if (found == nullptr && entry->HostWindow() != nullptr) {
            GrafPtr port = TbGetPort();
            TbSetPort(TbGetWindowPort(entry->HostWindow()));
            Point mouse{0, 0};
            TbGetMouse(&mouse);
            TbSetPort(port);
            found = entry->FindObjectAt(mouse, /*activeOnly=*/false);
        }
        int16_t table = entry->TableNumber();
        int16_t form = entry->FormId();
        if (const FormObject* description = found != nullptr ? found->Description() : nullptr;
            description != nullptr && description->originTable > 0) {
            table = description->originTable;   // inherited: the form it came from
            form = description->originFormId;
        }
        object->definition = structure->TableDef(table);
        object->formId = form;
        return object->definition != nullptr;
    }
};
ProgramHelpFiles sProgramHelpFiles;

} // namespace

MenuBarDelegate& ApplicationMenuBarsDelegate()
{
    return sProgramMenuBars;
}

EntryMenuDelegate& InputFormEntryMenus()
{
    return sProgramEntryMenus;
}

DialogMenuDelegate& DialogDimmedMenus()
{
    return sProgramDialogMenus;
}

ExternalWindowList& PluginExternalWindowList()
{
    return sProgramExternalWindows;
}

SoundDelegate& ShellSounds()
{
    return sProgramSounds;
}

HelpFilesDelegate& ShellHelpFiles()
{
    return sProgramHelpFiles;
}

namespace {

// The environment's answers in this program.
class ProgramEnvironment final : public NullApplicationEnvironmentDelegate {
public:
    // The process's bar of the application's own menu bars; without one
    // the environment shows the User environment's bar.
    void InstallMenuBar(int16_t) override
    {
        const taskuser* context = CurrentLanguageContext();
        const int16_t bar = context != nullptr ? int16_t(context->processMenuBar) : int16_t(0);
        // The bar the process's methods installed (and changed) shows as it is.
        if (bar != 0 && bar == ApplicationMenuBarNumber() && ShowApplicationMenuBar())
            return;
        if (!InstallLibraryBar(bar))
            ::ShowMenuBarByIndex(kUserEnvironmentBar);
    }
    void ReleaseMenuBars() override { ReleaseProcessMenuBars(); }
    bool CustomItem(int32_t command, CustomMenuItem* item) override
    {
        // The About item runs the method a method gave it.
        if (const unsigned char* about = AboutMethodName(); command == MakeMenuCommand(kApplicationMenu, 1) && about[0] != 0) {
            *item = CustomMenuItem();
            std::memcpy(item->methodName, about, size_t(about[0]) + 1);
            return true;
        }
        return ApplicationMenuItem(command, item);
    }
    int32_t LookupMethod(const unsigned char* name, int32_t* codeId, int16_t* accessGroup) override
    {
        const int16_t id = FindDatabaseMethodId(name);
        *codeId = id;
        *accessGroup = 0;
        std::memcpy(sMenuMethodName, name, size_t(name[0] < 81 ? name[0] : 80) + 1);
        return id;
    }
    void RunMethodInPlace(int32_t method, int32_t, int32_t) override
    {
        (void)RunStartupMethod(int16_t(method), sMenuMethodName);   // the method shows its own errors
    }
    bool IsUserInGroup(int16_t group) override { return UserInGroup(group); }
    void ShowAccessAlert() override { ShowPasswordAlertB(); }
    void ShowMenuBarByIndex(int16_t index) override { ::ShowMenuBarByIndex(index); }
    void SetStandardActionStates(const uint8_t* states) override { ::SetStandardActionStates(states); }
    void SetMenuItemEnabled(int16_t menu, int16_t item, bool enabled) override
    {
        EnableMenuCommand(MakeMenuCommand(menu, item), enabled);
    }
    bool CommonMenuCommand(int32_t command) override
    {
        // Inside the environment's loop Quit ends the loop at once (the
        // frame's quit request is taken only by the main process's loop).
        if (command != 0 && command == ::QuitCommand(/*onlyEnabled=*/true)) {
            QuitRequested = true;
            return true;
        }
        return PerformShellMenuCommand(command);
    }
    int32_t MenuCommandFromKey(const TbEventRecord& event) override { return MenuCommandForEvent(event); }
    int32_t MenuCommandFromClick(const TbEventRecord& event) override
    {
        // A plug-in's window in front enables its edit menu items first.
        constexpr int16_t kEditMenu = 1701;
        AdjustExternalWindowEditMenu(kEditMenu);
        return MenuCommandForEvent(event);
    }
    // The system's Quit and Preferences requests choose the item of the
    // action: the User environment's, else the application's own.
    // A quit already under way (the frame's close, a Quit item confirmed)
    // asks nothing more.
    int32_t QuitCommand() override
    {
        return QuitRequested ? 0 : FindStandardActionCommand(kQuitAction, /*onlyEnabled=*/true);
    }
    int32_t PreferencesCommand() override { return ::PreferencesCommand(/*onlyEnabled=*/true); }
    // This program has no Design environment: its action stays dim.
    bool CanAccessDesign() override { return false; }
    // An item of the Preferences action opens the Database Properties; of
    // the clipboard action, the clipboard's window; of the Quit action, asks
    // and then quits as the frame's close keys do.
    void PerformStandardAction(int16_t action) override
    {
        if (action == kPreferencesAction)
            (void)OpenDatabaseProperties(/*firstPage=*/0, /*design=*/false);   // accepted or not, nothing follows
        else if (action == kShowClipboardAction) {
            ShowShellClipboardWindow();
            if (::IsClipboardWindow(TbFrontWindow()))
                ReportMenuLine("clipboard window shown");
        } else if (action == kDesignAction) {
            // Dim while there is no Design environment; said plainly should
            // a method have enabled its item.
            ReportMenuLine("alert: The Design environment is not part of this program.");
            ShowAttentionAlert("The Design environment is not part of this program.");
        } else if (action == kQuitAction) {
            const bool confirmed = ConfirmAreYouSure();
            ReportMenuLine(confirmed ? "quit confirmed" : "quit refused");
            if (confirmed)
                TbPostQuitRequest();
        }
    }
    // The Edit menu's Show Clipboard and the clipboard window's events.
    bool IsClipboardWindow(ShellWindow window) override
    {
        return ::IsClipboardWindow(static_cast<WindowPtr>(window));
    }
    void ShowClipboardWindow() override { ShowShellClipboardWindow(); }
    void RefreshClipboardWindow() override { RefreshClipboardWindowIfChanged(); }
    // A modeless dialog of the process takes its window's events first.
    bool RouteEventToModelessDialog(const TbEventRecord& event) override
    {
        return ::RouteEventToModelessDialog(event);
    }
    // The idle step: the modeless dialogs, then the windows whose kind
    // wants idle time.
    void ModelessDialogIdle() override
    {
        RunModelessDialogIdle();
        SendIdleToKindWindows();
        IdleExternalWindows();
        BroadcastToPluginAreas();
    }
    // Plug-ins' windows of their own take their events and menu commands.
    bool ExternalWindowEvent(const TbEventRecord& event) override { return HandleExternalWindowEvent(event); }
    bool ExternalWindowMenuCommand(int32_t command) override { return ::ExternalWindowMenuCommand(command); }
    // The environment window's rectangle kept in the user's record: the
    // server takes that field alone from the user.
    bool UserWindowRect(Rect* rect) override
    {
        int16_t user = 0;
        UserRecord record;
        if (!CurrentUserRecord(&user, &record))
            return false;
        int16_t sides[4];
        std::memcpy(sides, record.bytes + kUserWindowRectOffset, sizeof sides);
        *rect = Rect{sides[0], sides[1], sides[2], sides[3]};
        return true;
    }
    bool SaveUserWindowRect(const Rect& rect) override
    {
        int16_t user = 0;
        UserRecord record;
        if (!CurrentUserRecord(&user, &record))
            return false;
        const int16_t sides[4] = {rect.top, rect.left, rect.bottom, rect.right};
        std::memcpy(record.bytes + kUserWindowRectOffset, sides, sizeof sides);
        return SendRecordWithWord(user, record) == 0;
    }
};

} // namespace

ApplicationEnvironmentDelegate& ProgramEnvironmentDelegate()
{
    static ProgramEnvironment environment;
    return environment;
}

