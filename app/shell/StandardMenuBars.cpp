// The fixed menu bars. The User environment's bar is built as the shell
// always builds it: menu 1 made in code, the File, Edit, Select, Records,
// Tools and Mode menus and the Windows menu loaded from the resources,
// their submenus attached by id, and the File menu trimmed to the items the
// environment uses.
#include "app/shell/StandardMenuBars.h"
#include "app/shell/ApplicationMenuBars.h"

#include "app/shell/DatabaseProperties.h"

#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/PaletteMenus.h"
#include "app/shell/HelpFiles.h"
#include "app/shell/WindowsMenu.h"

#include "process/ProcessScheduler.h"
#include "framework/util/WindowMenuHelpers.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int16_t kMenuTextsList = 13;
constexpr int16_t kWindowsMenu = 1601;
constexpr int16_t kRunMenu = 1703;
constexpr int16_t kRecordsMenu = 1800;
constexpr int16_t kFileSubmenus[3] = {172, 173, 174};
constexpr int16_t kFileSubmenuItems[3] = {1, 3, 4};
constexpr int16_t kQuerySubmenu = 181;
constexpr int16_t kQueryItem = 7;
constexpr int16_t kFirstTrimmedItem = 8;
constexpr int16_t kTrimmedItems = 4;
// The key code of F10 in the framework's keyboard translation.
constexpr uint8_t kF10KeyCode = 109;
// F1, the help key.
constexpr uint8_t kF1KeyCode = 122;
constexpr uint8_t kFunctionKeyChar = 16;

// The Design environment's menus and submenus.
constexpr int16_t kDesignNewSubmenu = 141;
constexpr int16_t kDesignOpenSubmenu = 142;
constexpr int16_t kDesignStyleSubmenu = 151;
constexpr int16_t kDesignStyleItem = 11;
constexpr int16_t kDesignModeMenu = 1501;
constexpr int16_t kDesignRunMenu = 1502;
constexpr int16_t kDesignMenu = 1600;
constexpr int16_t kDesignMenuTextsList = 190;
constexpr int16_t kDesignMenuTextItem = 6;
constexpr int16_t kDesignMenuTextTarget = 7;
constexpr int16_t kDesignAlignSubmenu = 46;
// The layout editor's and the picture and text editors' menus.
constexpr int16_t kLayoutMenu = 289;
constexpr int16_t kLayoutDrawingMenu = 288;
constexpr int16_t kEditorFontMenu = 281;
constexpr int16_t kFontMenuTextsList = 70;
constexpr int16_t kEditorSizeMenu = 282;
constexpr int16_t kPictureEditorMenu = 331;
constexpr int16_t kEditorEditMenu = 332;
constexpr int16_t kTextEditorMenu = 333;

VKQMenuBar* sBars[kStandardBarCount + 1] = {};
// The menus of each fixed bar in order (its StandardMenuSet), read by
// FindMenuItem for the Design menus.
constexpr size_t kMenuSetSlots = 18;
using MenuSet = std::array<MenuHandle, kMenuSetSlots>;
MenuSet sSets[kStandardBarCount + 1] = {};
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

// The menu of the id among a fixed bar's menus, or null.
MenuHandle MenuOfSet(int16_t index, int16_t id)
{
    for (MenuHandle menu : sSets[index])
        if (menu != nullptr && TbGetMenuID(menu) == id)
            return menu;
    return nullptr;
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

void VKQMenuBar::DisposeMenu(MenuHandle menu)
{
    // The walk's answer is of no interest.
    (void)WithList(fList, [menu] {
        TbDisposeMenu(menu);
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

namespace {

// The menus of a fixed bar, in order, and what a design bar adds to the
// toolbox's submenus.
struct FixedBar {
    int16_t index;
    std::vector<MenuHandle> menus;
};

// Makes a new list current, puts the menus into it and wraps a copy of it
// as the bar of the index; the slots of the set are kept for FindMenuItem.
bool MakeFixedBar(const FixedBar& fixed)
{
    Handle list = TbNewHandleClear(kTbMenuListHeader);
    if (list == nullptr)
        return false;
    Handle saved = TbGetMenuBarList();
    TbSetMenuBarList(list);
    bool complete = true;
    MenuSet& set = sSets[fixed.index];
    set.fill(nullptr);
    size_t slot = 0;
    for (MenuHandle menu : fixed.menus) {
        complete = complete && menu != nullptr;
        if (menu == nullptr)
            continue;
        complete = TbInsertMenu(menu, kTbInsertAtEnd) == kTbNoErr && complete;
        if (slot < set.size())
            set[slot++] = menu;
    }
    sBars[fixed.index] = new VKQMenuBar(kMenuBarCopy);
    TbClearMenuBar();
    TbSetMenuBarList(saved);
    TbDisposeHandle(list);
    return complete && sBars[fixed.index]->MenuList() != nullptr;
}

// A menu made in code and filled with the names of the fonts the drawing
// layer has (on the Mac, the system's 'FONT' resources).
MenuHandle MakeFontMenu()
{
    unsigned char title[256];
    TbGetIndString(title, kFontMenuTextsList, 1);
    if (title[0] == 0)
        std::memcpy(title, "\x04" "Font", 5);
    MenuHandle menu = TbNewMenu(kEditorFontMenu, title);
    if (menu == nullptr)
        return nullptr;
    sMenus.push_back(menu);
    for (int16_t number : TbFontFamilyNumbers()) {
        unsigned char name[256];
        TbGetFontName(number, name);
        // Names are set after a placeholder so that none is read as a
        // metacharacter; a font memory cannot hold is left out.
        if (name[0] != 0 && TbAppendMenuItemRecord(menu, reinterpret_cast<const unsigned char*>("\x01" "a"), 0, 0, 0, 0))
            (void)TbSetMenuItemText(menu, TbCountMenuItems(menu), name);   // memory short: the placeholder stays
    }
    return menu;
}

// The Design environment's menus (bars 2, 3 and 4) with their submenus.
bool LoadDesignMenus(std::vector<MenuHandle>* design)
{
    bool complete = true;
    MenuHandle newMenu = LoadSubmenu(kDesignNewSubmenu);
    TbDeleteMenuItem(newMenu, 1);
    complete = newMenu != nullptr && LoadSubmenu(kDesignOpenSubmenu) != nullptr && complete;
    MenuHandle file = Load(kDesignFileMenu);
    complete = file != nullptr && complete;
    Attach(file, 1, kDesignNewSubmenu);
    Attach(file, 2, kDesignOpenSubmenu);
    complete = LoadSubmenu(kDesignStyleSubmenu) != nullptr && complete;
    MenuHandle edit = Load(kDesignEditMenu);
    Attach(edit, kDesignStyleItem, kDesignStyleSubmenu);
    MenuHandle mode = Load(kDesignModeMenu);
    MenuHandle run = Load(kDesignRunMenu);
    complete = LoadSubmenu(161) != nullptr && LoadSubmenu(162) != nullptr && complete;
    MenuHandle designMenu = Load(kDesignMenu);
    Attach(designMenu, 1, 161);
    Attach(designMenu, 2, 162);
    *design = {file, edit, mode, run, designMenu};
    for (MenuHandle menu : *design)
        complete = complete && menu != nullptr;
    // Item 7 of the Design menu, from the texts; item 1 of Run only while
    // the open database runs compiled code (none is open at start-up).
    unsigned char text[256];
    TbGetIndString(text, kDesignMenuTextsList, kDesignMenuTextItem);
    if (designMenu != nullptr && text[0] != 0)
        (void)TbSetMenuItemText(designMenu, kDesignMenuTextTarget, text);   // memory short: the resource's text stays
    TbDisableMenuItem(run, 1);
    return complete;
}

} // namespace

namespace {

// The items of the User environment's menus whose work the program does
// not do yet show dimmed, never silent: File's Open Data File (the data
// file is the server's: no request names another one for it to open),
// Import and Export until a handler answers them, and the
// cache flush; Mode's Design; the runtime explorer;
// and About until a database gives it its text.
NullFeatureMenuHandler sNullFeatureMenus;
FeatureMenuHandler* sFeatureMenus = &sNullFeatureMenus;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kFeatureMenusSlotListed = (RegisterDelegateSlot("FeatureMenuHandler",
    [](const void*) { return sFeatureMenus != &sNullFeatureMenus; }, nullptr), true);

struct NotBuiltItem {
    int16_t menu;
    int16_t item;
    bool transfer;   // answered once a handler takes the file transfers
};
constexpr NotBuiltItem kNotBuiltItems[] = {{172, 2, false}, {kUserFileMenu, 3, true},
    {kUserFileMenu, 4, true}, {kUserFileMenu, 6, false}, {1702, 1, false},
    {kRunMenu, 4, false}};

bool NotBuilt(const NotBuiltItem& dimmed)
{
    return !dimmed.transfer || !sFeatureMenus->AnswersFileTransferMenus();
}

void DimItemsNotBuilt(MenuHandle application)
{
    for (const NotBuiltItem& dimmed : kNotBuiltItems)
        if (NotBuilt(dimmed))
            TbDisableMenuItem(FindMenuItem(MakeMenuCommand(dimmed.menu, dimmed.item), nullptr), dimmed.item);
    if (application != nullptr)
        TbDisableMenuItem(application, 1);
}

} // namespace

bool UserMenuItemBuilt(int32_t command)
{
    for (const NotBuiltItem& dimmed : kNotBuiltItems)
        if (MakeMenuCommand(dimmed.menu, dimmed.item) == command && NotBuilt(dimmed))
            return false;
    return true;
}

namespace {

} // namespace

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
    bool complete = application != nullptr;
    // The Windows menu and Help end every bar that has them.
    sWindowsMenu = Load(kWindowsMenu);
    sHelpMenu = Load(kHelpMenuId);
    InitHelpMenu(sHelpMenu);
    // The application environment's Edit menu goes into no fixed bar.
    sApplicationEditMenu = Load(kApplicationEditMenu);
    complete = complete && sApplicationEditMenu != nullptr;

    // The Design environment (bar 2), with the form editor's Object menu
    // (bar 4), and the layout editor's bar (3).
    std::vector<MenuHandle> design;
    complete = LoadDesignMenus(&design) && complete;
    std::vector<MenuHandle> menus{application};
    menus.insert(menus.end(), design.begin(), design.end());
    const std::vector<MenuHandle> tail{sWindowsMenu, sHelpMenu};
    auto withTail = [&tail](std::vector<MenuHandle> list) {
        list.insert(list.end(), tail.begin(), tail.end());
        return list;
    };
    complete = MakeFixedBar({kDesignBar, withTail(menus)}) && complete;
    MenuHandle object = Load(kDesignObjectMenu);
    complete = LoadSubmenu(kDesignAlignSubmenu) != nullptr && complete;
    Attach(object, 1, kDesignAlignSubmenu);
    std::vector<MenuHandle> objectMenus = menus;
    objectMenus.push_back(object);
    complete = MakeFixedBar({kDesignObjectBar, withTail(objectMenus)}) && complete;

    MenuHandle font = MakeFontMenu();
    MenuHandle sizes = Load(kEditorSizeMenu);
    // The palettes and the font list hang on the Drawing menu's items 1 to
    // 4; they are submenus of every bar (the forms' pop-ups use them too).
    (void)BuildShellPaletteMenus();   // a bar without them still shows its menus
    MenuHandle drawing = Load(kLayoutDrawingMenu);
    const int16_t palettes[][2] = {{1, kTextColourPalette}, {2, kFillColourPalette}, {3, kPenColourPalette},
        {4, kPatternPalette}};
    for (const auto& pair : palettes)
        Attach(drawing, pair[0], pair[1]);
    for (int16_t id : {int16_t(105), int16_t(106), int16_t(109), int16_t(107)})
        complete = LoadSubmenu(id) != nullptr && complete;
    std::vector<MenuHandle> layout = menus;
    layout.push_back(Load(kLayoutMenu));
    layout.push_back(drawing);
    complete = MakeFixedBar({kLayoutEditorBar, withTail(layout)}) && complete;
    // The picture and text editors' bars.
    MenuHandle editorEdit = Load(kEditorEditMenu);
    complete = MakeFixedBar({kPictureEditorBar, {application, Load(kPictureEditorMenu), editorEdit, font, sizes}})
        && complete;
    complete = MakeFixedBar({kTextEditorBar, {application, Load(kTextEditorMenu), editorEdit, font, sizes}})
        && complete;

    // The User environment (bar 1).
    for (int i = 0; i < 3; ++i) {
        MenuHandle submenu = LoadSubmenu(kFileSubmenus[i]);
        complete = complete && submenu != nullptr;
        if (i == 0)
            TbDeleteMenuItem(submenu, 2);
    }
    MenuHandle file = Load(kUserFileMenu);
    complete = complete && file != nullptr;
    TbDeleteMenuItem(file, 1);
    for (int i = 0; i < 3; ++i)
        Attach(file, kFileSubmenuItems[i], kFileSubmenus[i]);
    std::vector<MenuHandle> bar{application, file};
    for (int16_t id : {kUserEditMenu, int16_t(1702), kRunMenu})
        bar.push_back(Load(id));
    complete = LoadSubmenu(kQuerySubmenu) != nullptr && complete;
    MenuHandle records = Load(kRecordsMenu);
    Attach(records, kQueryItem, kQuerySubmenu);
    bar.push_back(records);
    bar.push_back(Load(1801));
    for (int i = 0; i < kTrimmedItems; ++i)
        TbDeleteMenuItem(file, kFirstTrimmedItem);
    complete = MakeFixedBar({kUserEnvironmentBar, withTail(bar)}) && complete;
    TbDisableMenuItem(FindMenuItem(MakeMenuCommand(kRunMenu, 1), nullptr), 1);
    // The User environment runs in the User mode.
    TbCheckMenuItem(FindMenuItem(MakeMenuCommand(1702, 2), nullptr), 2, true);
    DimItemsNotBuilt(application);
    TbSetMenuBarList(saved);
    TbDisposeHandle(building);
    return complete;
}

VKQMenuBar* StandardMenuBar(int16_t index)
{
    return index >= 1 && index <= kStandardBarCount ? sBars[index] : nullptr;
}

void ShowMenuBarByIndex(int16_t index)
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
        TbEnableMenuItem(menu, 1);   // the database's About answers it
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
    for (MenuSet& set : sSets)
        set.fill(nullptr);
    for (VKQMenuBar*& bar : sBars) {
        (void)VKQMenuBar::Release(bar);   // the count left is of no interest
        bar = nullptr;
    }
    for (MenuHandle& menu : sMenus) {
        TbDeleteMenu(TbGetMenuID(menu));
        DisposeMenuHandleAndClear(&menu);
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
    case kQuerySubmenu:
    case kDesignNewSubmenu:
    case kDesignOpenSubmenu:
    case kDesignStyleSubmenu:
    case 161:
    case 162: {
        // The submenus, loaded once, of the User environment's and the
        // Design environment's bars.
        for (MenuHandle loaded : sMenus)
            if (TbGetMenuID(loaded) == id)
                menu = loaded;
        break;
    }
    case kUserFileMenu:
    case kUserEditMenu:
    case 1702:
    case kRunMenu:
    case kRecordsMenu:
    case 1801:
        if (VKQMenuBar* bar = StandardMenuBar(kUserEnvironmentBar))
            menu = bar->GetMenuHandle(id);
        break;
    case kDesignObjectMenu:
        menu = MenuOfSet(kDesignObjectBar, id);
        break;
    case kDesignFileMenu:
    case kDesignEditMenu:
    case kDesignModeMenu:
    case kDesignRunMenu:
    case kDesignMenu:
        menu = MenuOfSet(kDesignBar, id);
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
        break;   // the editor bars' own menus are their editors'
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
        SetMenuItemEnabled(menu, item, enable);
        TbDrawMenuBar();
    }
}

bool IsMenuCommandEnabled(int32_t command)
{
    int16_t item = 0;
    MenuHandle menu = FindMenuItem(command, &item);
    return menu != nullptr && IsMenuItemEnabled(menu, item);
}

void DisposeMenuHandleAndClear(MenuHandle* menu)
{
    TbDisposeMenu(*menu);
    *menu = nullptr;
}

bool IsMenuItemEnabled(MenuHandle menu, int16_t item)
{
    return TbIsMenuItemEnabled(menu, item);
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
        // The help key opens the database's own help, else the program's, at
        // the help context of the form object it is for.
        HelpFormObject object;
        const bool found = HelpFilesObject(&object);
        (void)ShowContextHelp(kHelpKeyCode, kHelpContextObject, found ? &object : nullptr);   // no help: nothing happens
        return 0;
    }
    if ((event.modifiers & kTbCommandKeyModifier) != 0)
        return MenuCommandFromKeyEvent(event);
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
        // The bar changes that waited for the menu to close are made now.
        if (!begin)
            ShowDueFrontProcessMenuBar();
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

void SetFeatureMenuHandler(FeatureMenuHandler& handler)
{
    sFeatureMenus = &handler;
}

void ResetFeatureMenuHandler()
{
    sFeatureMenus = &sNullFeatureMenus;
}

bool PerformShellMenuCommand(int32_t command)
{
    if (const int16_t menu = int16_t(uint32_t(command) >> 16), item = int16_t(command & 0xFFFF);
        sFeatureMenus->AnswersWebServerMenus() && (menu == kWebServerUserMenu || menu == kWebServerDesignMenu)
        && (item == kWebServerToggleItem || item == kWebServerTestItem)) {
        sFeatureMenus->WebServerMenuItem(item);
        return true;
    }
    if (const int16_t menu = int16_t(uint32_t(command) >> 16); sFeatureMenus->AnswersFileTransferMenus() && (menu == 173 || menu == 174)) {
        sFeatureMenus->FileTransferMenuItem(menu, int16_t(command & 0xFFFF));
        return true;
    }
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
