// The fixed menu bars. The User environment's bar is built as the shell
// always builds it: menu 1 made in code, the File, Edit, Select, Records,
// Tools and Mode menus and the Windows menu loaded from the resources,
// their submenus attached by id, and the File menu trimmed to the items the
// environment uses.
#include "app/shell/StandardMenuBars.h"

#include "app/shell/DatabaseProperties.h"

#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/PaletteMenus.h"
#include "app/shell/HelpFiles.h"
#include "app/shell/WindowsMenu.h"

#include "app/process/ProcessScheduler.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr int16_t kMenuTextsList = 13;
constexpr int16_t kWindowsMenu = 1601;
constexpr int16_t kRecordsMenu = 1703;
constexpr int16_t kToolsMenu = 1800;
constexpr int16_t kFileSubmenus[3] = {172, 173, 174};
constexpr int16_t kFileSubmenuItems[3] = {1, 3, 4};
constexpr int16_t kTablesSubmenu = 181;
constexpr int16_t kTablesItem = 7;
constexpr int16_t kFirstTrimmedItem = 8;
constexpr int16_t kTrimmedItems = 4;
// The key code of F10 in the framework's keyboard translation.
constexpr uint8_t kF10KeyCode = 109;
// F1, the help key.
constexpr uint8_t kF1KeyCode = 122;
constexpr uint8_t kFunctionKeyChar = 16;

VKQMenuBar* sBars[kStandardBarCount + 1] = {};
bool sBarHidden = false;
std::vector<MenuHandle> sMenus;   // every menu the shell loaded, disposed at release
MenuHandle sWindowsMenu = nullptr;
MenuHandle sApplicationEditMenu = nullptr;
MenuHandle sHelpMenu = nullptr;

// Where each standard action sits in the User environment's menus and in
// the application environment's Edit menu (0: nowhere).
struct ActionPlace {
    int16_t action;
    int16_t userMenu;
    int16_t userItem;
    int16_t applicationItem;
};
constexpr ActionPlace kActionPlaces[] = {
    {17, kUserEditMenu, 1, 1}, {18, kUserEditMenu, 4, 4}, {19, kUserEditMenu, 5, 5}, {20, kUserEditMenu, 6, 6},
    {21, kUserEditMenu, 7, 7}, {22, kUserEditMenu, 8, 8}, {23, kUserEditMenu, 10, kApplicationClipboardItem},
    {31, kUserEditMenu, 2, 2}, {27, kUserFileMenu, kUserQuitItem, 0}, {32, kUserEditMenu, kUserPreferencesItem, 0},
};

// Runs the call with the bar's list current, then restores the current list.
template <typename Call>
auto WithList(Handle list, Call call)
{
    Handle saved = TbGetMenuBarList();
    TbSetMenuBarList(list);
    auto result = call();
    TbSetMenuBarList(saved);
    return result;
}

MenuHandle Load(int16_t id)
{
    MenuHandle menu = TbGetMenu(id);
    if (menu != nullptr)
        sMenus.push_back(menu);
    return menu;
}

void Attach(MenuHandle menu, int16_t item, int16_t submenuId)
{
    TbSetItemCmd(menu, item, kTbSubmenuKey);
    TbSetItemMark(menu, item, uint8_t(submenuId));
}

MenuHandle LoadSubmenu(int16_t id)
{
    MenuHandle menu = Load(id);
    if (menu != nullptr)
        (void)TbInsertMenu(menu, kTbInsertSubmenu);   // a submenu already listed stays
    return menu;
}

MenuHandle MakeApplicationMenu()
{
    MenuHandle menu = TbNewMenu(kApplicationMenu, reinterpret_cast<const unsigned char*>("\x01\x14"));
    if (menu == nullptr)
        return nullptr;
    sMenus.push_back(menu);
    // A placeholder first, then the text, so that no character of it is
    // read as a metacharacter.
    if (!TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x01" "a"), 0, 0, 0, 0))
        return menu;
    unsigned char text[256];
    TbGetIndString(text, kMenuTextsList, 1);
    if (text[0] != 0)
        (void)TbSetMenuItemText(menu, 1, text);   // the placeholder stays when memory is short
    return menu;
}

} // namespace

// --- VKQMenuBar ---

VKQMenuBar::VKQMenuBar(int16_t kind)
{
    if (kind == kMenuBarCopy)
        fList = TbCopyMenuBarList();
    else if (kind == kMenuBarCurrent)
        fList = TbGetMenuBarList();
    else
        fList = TbNewHandleClear(kTbMenuListHeader);
}

VKQMenuBar::~VKQMenuBar()
{
    if (fList != nullptr && !IsInstalled())
        TbDisposeHandle(fList);
}

int32_t VKQMenuBar::Retain(VKQMenuBar* bar)
{
    return bar != nullptr ? ++bar->fReferences : 0;
}

int32_t VKQMenuBar::Release(VKQMenuBar* bar)
{
    if (bar == nullptr)
        return 0;
    const int32_t count = --bar->fReferences;
    if (count == 0) {
        bar->fReferences = 1;
        delete bar;
    }
    return count;
}

void VKQMenuBar::Install()
{
    if (fList == nullptr || IsInstalled())
        return;
    // The old bar's menus leave the display; its own list stays as it is.
    TbSetMenuBarList(fList);
}

bool VKQMenuBar::IsInstalled() const
{
    return fList != nullptr && TbGetMenuBarList() == fList;
}

MenuHandle VKQMenuBar::GetMenuAt(int16_t n)
{
    return WithList(fList, [n] { return TbGetMenuBarMenu(n); });
}

OSErr VKQMenuBar::InsertMenu(MenuHandle menu, int16_t beforeId)
{
    return WithList(fList, [menu, beforeId] { return TbInsertMenu(menu, beforeId); });
}

MenuHandle VKQMenuBar::GetMenuHandle(int16_t id)
{
    return WithList(fList, [id] {
        for (int16_t n = 1; n <= TbCountMenuBarMenus(); ++n)
            if (TbGetMenuID(TbGetMenuBarMenu(n)) == id)
                return TbGetMenuBarMenu(n);
        return MenuHandle(nullptr);
    });
}

void VKQMenuBar::DeleteMenu(int16_t id)
{
    // A list without the menu changes nothing.
    (void)WithList(fList, [id] {
        TbDeleteMenu(id);
        return 0;
    });
}

void VKQMenuBar::Clear()
{
    if (fList == nullptr)
        return;
    TbSetHandleSize(fList, kTbMenuListHeader);
    if (*fList != nullptr)
        std::memset(*fList, 0, kTbMenuListHeader);
    if (IsInstalled())
        TbDrawMenuBar();
}

// --- the fixed bars ---

bool BuildStandardMenuBars()
{
    if (sBars[kUserEnvironmentBar] != nullptr)
        return true;
    Handle saved = TbGetMenuBarList();
    Handle building = TbNewHandleClear(kTbMenuListHeader);
    if (building == nullptr)
        return false;
    TbSetMenuBarList(building);

    MenuHandle application = MakeApplicationMenu();
    MenuHandle file = nullptr;
    bool complete = application != nullptr;
    for (int i = 0; i < 3; ++i) {
        MenuHandle submenu = LoadSubmenu(kFileSubmenus[i]);
        complete = complete && submenu != nullptr;
        if (i == 0)
            TbDeleteMenuItem(submenu, 2);
    }
    file = Load(kUserFileMenu);
    complete = complete && file != nullptr;
    TbDeleteMenuItem(file, 1);
    for (int i = 0; i < 3; ++i)
        Attach(file, kFileSubmenuItems[i], kFileSubmenus[i]);
    std::vector<MenuHandle> bar{application, file};
    for (int16_t id : {kUserEditMenu, int16_t(1702), kRecordsMenu}) {
        bar.push_back(Load(id));
        complete = complete && bar.back() != nullptr;
    }
    complete = LoadSubmenu(kTablesSubmenu) != nullptr && complete;
    MenuHandle tools = Load(kToolsMenu);
    Attach(tools, kTablesItem, kTablesSubmenu);
    bar.push_back(tools);
    bar.push_back(Load(1801));
    sWindowsMenu = Load(kWindowsMenu);
    bar.push_back(sWindowsMenu);
    // Help, the last menu; the help files found are listed in it.
    sHelpMenu = Load(kHelpMenuId);
    bar.push_back(sHelpMenu);
    InitHelpMenu(sHelpMenu);
    for (int i = 0; i < kTrimmedItems; ++i)
        TbDeleteMenuItem(file, kFirstTrimmedItem);
    // The application environment's Edit menu goes into no fixed bar.
    sApplicationEditMenu = Load(kApplicationEditMenu);
    complete = complete && sApplicationEditMenu != nullptr;
    for (MenuHandle menu : bar) {
        complete = complete && menu != nullptr;
        if (menu != nullptr)
            complete = TbInsertMenu(menu, kTbInsertAtEnd) == kTbNoErr && complete;
    }
    TbDisableMenuItem(TbGetMenuHandle(kRecordsMenu), 1);
    // The layout editor's palettes and font menu, kept as submenus; a bar
    // without them still shows its menus.
    (void)BuildShellPaletteMenus();
    sBars[kUserEnvironmentBar] = new VKQMenuBar(kMenuBarCopy);
    TbClearMenuBar();
    TbSetMenuBarList(saved);
    TbDisposeHandle(building);
    return complete;
}

VKQMenuBar* StandardMenuBar(int16_t index)
{
    return index >= 1 && index <= kStandardBarCount ? sBars[index] : nullptr;
}

void ShowStandardMenuBar(int16_t index)
{
    // A bar with a missing menu still shows the menus it has.
    (void)BuildStandardMenuBars();
    VKQMenuBar* bar = StandardMenuBar(index);
    if (bar == nullptr)
        return;
    bar->Install();
    TbSetMenuBarHeight(sBarHidden ? int16_t(0) : kShellMenuBarHeight);
    TbDrawMenuBar();
}

void HideShellMenuBar()
{
    if (sBarHidden)
        return;
    sBarHidden = true;
    TbSetMenuBarHeight(0);
    TbDrawMenuBar();
}

void ShowShellMenuBar()
{
    if (!sBarHidden)
        return;
    sBarHidden = false;
    TbSetMenuBarHeight(kShellMenuBarHeight);
    TbDrawMenuBar();
}

bool IsShellMenuBarHidden()
{
    return sBarHidden;
}

void SetAboutItemText(const unsigned char* text)
{
    // Bars that cannot be built leave the program without them.
    (void)BuildStandardMenuBars();
    VKQMenuBar* bar = StandardMenuBar(kUserEnvironmentBar);
    MenuHandle menu = bar != nullptr ? bar->GetMenuHandle(kApplicationMenu) : nullptr;
    if (menu != nullptr && text != nullptr && text[0] != 0) {
        (void)TbSetMenuItemText(menu, 1, text);   // memory short: the item keeps its text
        TbCalcMenuSize(menu);
        TbDrawMenuBar();
    }
}

MenuHandle ApplicationEditMenu()
{
    // Bars that cannot be built leave the program without them.
    (void)BuildStandardMenuBars();
    return sApplicationEditMenu;
}

void ReleaseStandardMenuBars()
{
    sBarHidden = false;
    ReleaseShellPaletteMenus();
    TbSetMenuBarList(nullptr);
    TbSetMenuBarHeight(0);
    for (VKQMenuBar*& bar : sBars) {
        (void)VKQMenuBar::Release(bar);   // the count left is of no interest
        bar = nullptr;
    }
    for (MenuHandle menu : sMenus) {
        TbDeleteMenu(TbGetMenuID(menu));
        TbDisposeMenu(menu);
    }
    sMenus.clear();
    sWindowsMenu = nullptr;
    sApplicationEditMenu = nullptr;
    sHelpMenu = nullptr;
    InitHelpMenu(nullptr);
}

MenuHandle ShellHelpMenu()
{
    return sHelpMenu;
}

// --- menu commands ---

int32_t MakeMenuCommand(int16_t menu, int16_t item)
{
    return int32_t(uint32_t(uint16_t(menu)) << 16 | uint16_t(item));
}

MenuHandle FindMenuItem(int32_t command, int16_t* item)
{
    const int16_t id = int16_t(uint32_t(command) >> 16);
    const int16_t number = int16_t(command & 0xFFFF);
    MenuHandle menu = nullptr;
    switch (id) {
    case 171:
    case 172:
    case 173:
    case 174:
    case kTablesSubmenu: {
        for (MenuHandle loaded : sMenus)
            if (TbGetMenuID(loaded) == id)
                menu = loaded;
        break;
    }
    case kUserFileMenu:
    case kUserEditMenu:
    case 1702:
    case kRecordsMenu:
    case kToolsMenu:
    case 1801:
        if (VKQMenuBar* bar = StandardMenuBar(kUserEnvironmentBar))
            menu = bar->GetMenuHandle(id);
        break;
    case kWindowsMenu:
        menu = sWindowsMenu;
        break;
    case kHelpMenuId:
        menu = sHelpMenu;
        break;
    case kApplicationEditMenu:
        menu = sApplicationEditMenu;
        break;
    default:
        break;   // the Design and editor bars are not built
    }
    if (menu != nullptr && (number < 1 || number > TbCountMenuItems(menu)))
        menu = nullptr;
    if (item != nullptr)
        *item = menu != nullptr ? number : int16_t(0);
    return menu;
}

void EnableMenuCommand(int32_t command, bool enable)
{
    int16_t item = 0;
    if (MenuHandle menu = FindMenuItem(command, &item)) {
        if (enable)
            TbEnableMenuItem(menu, item);
        else
            TbDisableMenuItem(menu, item);
        TbDrawMenuBar();
    }
}

bool IsMenuCommandEnabled(int32_t command)
{
    int16_t item = 0;
    MenuHandle menu = FindMenuItem(command, &item);
    return menu != nullptr && TbIsMenuItemEnabled(menu, item);
}

void CheckMenuCommand(int32_t command, bool checked)
{
    int16_t item = 0;
    if (MenuHandle menu = FindMenuItem(command, &item))
        TbCheckMenuItem(menu, item, checked);
}

void SetMenuCommandText(int32_t command, const unsigned char* text)
{
    int16_t item = 0;
    if (MenuHandle menu = FindMenuItem(command, &item))
        (void)TbSetMenuItemText(menu, item, text);   // refused texts leave the item as it was
}

int32_t StandardActionCommand(int16_t action)
{
    for (const ActionPlace& place : kActionPlaces) {
        if (place.action != action)
            continue;
        const bool edit = place.userMenu == kUserEditMenu && place.userItem != kUserPreferencesItem;
        if (!edit) {
            // Quit and Preferences are the main process's in the User environment.
            return UserEnvironmentActive != 0 && CurrentProcessNumber() == 1
                ? MakeMenuCommand(place.userMenu, place.userItem)
                : 0;
        }
        // The edit actions act on the Edit menu that the bar shown now holds.
        if (TbGetMenuHandle(kUserEditMenu) != nullptr)
            return MakeMenuCommand(kUserEditMenu, place.userItem);
        if (sApplicationEditMenu != nullptr && TbGetMenuHandle(kApplicationEditMenu) == sApplicationEditMenu)
            return MakeMenuCommand(kApplicationEditMenu, place.applicationItem);
        return 0;
    }
    return 0;
}

int32_t QuitCommand(bool onlyEnabled)
{
    const int32_t command = MakeMenuCommand(kUserFileMenu, kUserQuitItem);
    if (FindMenuItem(command, nullptr) == nullptr)
        return 0;
    return !onlyEnabled || IsMenuCommandEnabled(command) ? command : 0;
}

int32_t MenuCommandForEvent(const TbEventRecord& event)
{
    if (TbCountMenuBarMenus() == 0 || TbGetMenuBarHeight() <= 0)
        return 0;
    if (event.what == kTbMouseDownEvent || event.what == kTbKeyDownEvent) {
        // The Windows menu lists the windows open now.
        if (sWindowsMenu != nullptr && TbGetMenuHandle(kWindowsMenu) == sWindowsMenu)
            // A menu that cannot be rebuilt keeps its items.
            (void)RebuildWindowsMenu();
    }
    if (event.what == kTbMouseDownEvent)
        return event.where.v >= 0 && event.where.v < TbGetMenuBarHeight() ? TbMenuSelect(event.where) : 0;
    if (event.what != kTbKeyDownEvent)
        return 0;
    uint8_t character = uint8_t(event.message & 0xFF);
    const uint8_t keyCode = uint8_t((event.message >> 8) & 0xFF);
    if (keyCode == kF10KeyCode && (character == kFunctionKeyChar || character == 0))
        return TbMenuKeyboardSelect(1);
    if (keyCode == kF1KeyCode && (character == kFunctionKeyChar || character == 0)) {
        // The help key opens the database's own help, else the program's.
        (void)ShowContextHelp();   // no help: nothing happens
        return 0;
    }
    if ((event.modifiers & kTbCommandKeyModifier) != 0) {
        if (character >= 1 && character <= 26)
            character = uint8_t(character + 'A' - 1);   // a control character of a letter
        return TbMenuKey(character);
    }
    if ((event.modifiers & kTbOptionKeyModifier) != 0 && std::isalnum(character)) {
        const int16_t title = TbMenuTitleForMnemonic(character);
        return title != 0 ? TbMenuKeyboardSelect(title) : 0;
    }
    return 0;
}

void RegisterMenuTrackingScheduler()
{
    TbMenuTrackIdleHooks hooks;
    hooks.bracket = [](bool begin, void*) {
        // The scheduler's step takes no toolbox input while the loop reads it.
        EventPollSuspendCount += begin ? 1 : -1;
        if (EventPollSuspendCount < 0)
            EventPollSuspendCount = 0;
    };
    hooks.idle = [](void*) {
        if (!NoSwitchFlag)
            YieldNow();
    };
    TbSetMenuTrackIdleHooks(hooks);
}

void UnregisterMenuTrackingScheduler()
{
    TbSetMenuTrackIdleHooks({});
}

bool PerformShellMenuCommand(int32_t command)
{
    if (int16_t(uint32_t(command) >> 16) == kWindowsMenu)
        return SelectWindowsMenuItem(int16_t(command & 0xFFFF));
    if (int16_t(uint32_t(command) >> 16) == kHelpMenuId) {
        (void)HandleHelpMenuCommand(command);   // the fixed item does nothing
        return true;
    }
    if (TakeShellPaletteChoice(command))
        return true;
    if (command != 0 && command == StandardActionCommand(kPreferencesAction)) {
        (void)OpenDatabaseProperties(/*firstPage=*/0, /*design=*/false);   // accepted or not, nothing follows
        return true;
    }
    if (command != 0 && command == QuitCommand(/*onlyEnabled=*/true)) {
        // The same way as the frame's close keys.
        TbPostQuitRequest();
        return true;
    }
    return false;
}
