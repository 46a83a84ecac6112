// The application's own menu bars, read from the structure's menu-bar
// resources: the bar list ('LIBA' 0), a 'BAKQ' per bar (its 'MENK' ids at
// 12 + 6(i-1)) and a 'MENK' per menu (title, then 86-byte items with the
// text, the method's name, the flags, the key and the standard action). An
// item whose key is the submenu mark opens the program's submenu whose id
// its mark holds (the shell's palettes, PaletteMenus.h).
// The process's bar is the application menu and the User environment's
// File menu (whose Quit stays), the application environment's Edit menu
// (before the bar's menus, or after the first when its title is item 1 of
// string list 79; none when the bar's option at offset 4 is 1), then the
// bar's menus, each built into a
// toolbox menu with an id from 2500 up. An item's command is
// (menu id << 16) | item, as the menu tracking answers it.
// Each process has its own bar: a method's process installs the bar it
// asks for, the frame shows the bar of the front process (a process
// without one leaves the bar shown as it is), and the menus get their ids
// from a pool shared by all the bars (2500 to 6595), so that a command
// names one item whichever bar it came from. The bar of a process that
// ended goes at the next install.
// One thread; nothing here yields.
#pragma once

#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/StandardMenuBars.h"
#include "framework/core/VObject.h"
#include "platform/toolbox/TbMenus.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads a structure resource; false when it is missing.
using MenuBarResourceReader = bool (*)(uint32_t type, int16_t id, std::vector<uint8_t>* data);

constexpr int16_t kFirstCustomMenuId = 2500;
// The custom menus' ids, 2500 to 6595, shared by every bar: the first free
// one, or 0 when all are taken (never one in use); an id given back is free
// again.
int16_t AllocateMenuId();
void FreeMenuId(int16_t id);

// The text an item or a menu title left empty in the structure shows: a
// non-breaking space of the Mac character set (no double-byte script here).
void DefaultItemText(unsigned char* text);
// The item number of a custom item's command: the language and the action
// search put 1000 + the item in the low word, the menu tracking the item
// itself; values above 1000 lose the 1000.
int16_t CustomItemToItemNumber(int32_t number);

// Builds bar number bar (1 up) from the resources and shows it in place of
// the current one; false (nothing changed) when the structure has no such
// bar or its resources are damaged.
bool InstallProcessMenuBar(int16_t bar, MenuBarResourceReader reader);
// A bar as the resources hold it, for a page that lists it: each menu's
// title and its items' texts (references resolved, empty texts the
// default one), methods and states.
struct MenuBarListing {
    struct Item {
        std::string text;
        std::string method;   // empty: none
        bool enabled = false;
        bool separator = false;
    };
    struct Menu {
        std::string title;
        std::vector<Item> items;
    };
    std::vector<Menu> menus;
};
// Bar number bar (1 up); false when the structure has no such bar or its
// resources are damaged.
bool ReadMenuBarListing(int16_t bar, MenuBarResourceReader reader, MenuBarListing* listing);
// The custom item a command names; false when it names none.
bool ApplicationMenuItem(int32_t command, CustomMenuItem* item);
// The standard action of the custom item a command names (0: none) and
// whether the item runs a method; -1 when the command names no custom item.
int16_t ApplicationItemAction(int32_t command, bool* hasMethod);
// Gives the states of the standard actions (kMenuActionStateCount bytes,
// kMenuActionStateLeave: as they are) to the fixed items that carry them in
// the bar shown now and to the application's own items that carry them.
void SetStandardActionStates(const uint8_t* states);
// Removes the current process's bar and disposes its menus; the frame
// then shows the front process's bar (or the User environment's).
void ReleaseProcessMenuBars();
// Every process's bar (the program's end).
void ReleaseAllApplicationMenuBars();
// Shows the bar of the front process (the one that owns the front window)
// when it has one of its own; false when it has none. While a menu is open
// the bar it belongs to stays: the change waits for the menu to close
// (ShowDueFrontProcessMenuBar), and the answer is whether one will show.
bool ShowFrontProcessMenuBar();
// Shows the front process's bar when a change waited for an open menu.
void ShowDueFrontProcessMenuBar();
// The bar of a process in use that has one of its own, else null.
VKQMenuBar* GetProcessMenuBar(int16_t process);

// --- routed menu operations ---
// The current process's menus are its own bar, else the User environment's
// fixed bar. While that bar is the one the frame shows, these act on the
// toolbox's current bar and the display operations draw; otherwise they
// change the process's bar in place without drawing, and it shows as
// changed when it is shown again.
void DrawRoutedMenuBar();
// Highlights the title of menu id in the bar shown (0: none).
void HiliteRoutedMenu(int16_t id);
[[nodiscard]] OSErr ProcessInsertMenu(MenuHandle menu, int16_t beforeId);
MenuHandle ProcessGetMenuHandle(int16_t id);
void ProcessDeleteMenu(int16_t id);
// Disposes of the menu, taking it out of the process's bar first; and
// empties the process's bar.
void ProcessDisposeMenu(MenuHandle menu);
void ProcessClearMenuBar();
// The index (1 up) of the current process's menu a language menu
// reference names: 0 to 100 are positions, 2049 to 2147 the added bar's
// menus, anything else a menu id; 0 when none answers.
int16_t MenuRefToIndex(int32_t reference);

// The number of the current process's bar (0: none), and showing it again
// as it was left (false when the process has none).
int16_t ApplicationMenuBarNumber();
bool ShowApplicationMenuBar();
// The current process's own menus (the application, File and Edit menus
// not counted), numbered from 1; null past the count.
int16_t CountApplicationMenus();
MenuHandle ApplicationMenuAt(int16_t position);
// The process's menus are its own bar's, then its added bar's: a second
// bar of the structure that a form or a dialog puts after the first (the
// count and the positions above include them). Setting the bar the process
// has added already changes nothing; 0 removes it; false (no added bar
// left) when the structure has no such bar. Without a bar of its own the
// process adds to the User environment's bar. The language tells the added
// bar's menus by the numbers 2049 up (MenuIndexOfNumber).
bool SetAddedMenuBar(int16_t bar, MenuBarResourceReader reader);
int16_t AddedMenuBarNumber();
int16_t CountAddedMenus();

// The standard actions over the fixed items and the application's items.
// The command of the item of bar number bar (the current process's, else
// any process's) that carries the action, or failing that has the
// action's key (Ctrl+Q for Quit, Ctrl+, for Preferences, without Shift):
// 0 when none, or when it is disabled and only enabled items are asked for.
int32_t FindActionItemInBar(int16_t bar, int16_t action, bool onlyEnabled);
// The Quit (27) or Preferences (32) command of the process: the User
// environment's item, else its bars' item, else (Quit) the File menu's.
int32_t FindStandardActionCommand(int16_t action, bool onlyEnabled);
int32_t PreferencesCommand(bool onlyEnabled);
// Enables or disables the fixed item and the process's items that carry
// the action.
void EnableStandardAction(int16_t action, bool enable);
// For each action wanted (kMenuActionStateCount flags) whose state is
// still kMenuActionStateLeave: 1 or 0 as its fixed item, else its first
// custom item, is enabled; left as it is when no item carries it.
void GetStandardActionStates(const bool* wanted, uint8_t* states);

// The language changed the items of menu position: count items inserted
// after item after (each runs what the item before it runs, the menu's
// first item's method for items put first), or item deleted. Both redraw
// the bar.
void NoteApplicationItemsInserted(int16_t position, int16_t after, int16_t count);
void NoteApplicationItemDeleted(int16_t position, int16_t item);

// The menus while a modal dialog of process runs: the bar it shows (its
// own, else the User environment's) keeps its Edit menus as the focus sets
// them and its custom items that carry an edit action; the other custom
// items, the About item and the other menus as a whole are dimmed, and
// what was dimmed is kept. Restoring enables exactly those again (menus
// or items that went meanwhile are skipped) and frees what was kept.
struct SavedMenuItems;
struct LoadedCustomMenu;
SavedMenuItems* DisableMenusForDialog(int16_t process);
void RestoreItemsAfterDialog(SavedMenuItems* saved);
// The two halves of the dimming: the menus that hold no custom items, as a
// whole (the About item for the application menu), but exceptId's; and the
// custom items that carry no edit action. Each keeps what it dimmed.
void DisableMenusExcept(VKQMenuBar* bar, int16_t exceptId, SavedMenuItems* saved);
void DisableItemsForDialog(VKQMenuBar* bar, SavedMenuItems* saved);
// Enables again what was kept (menus or items that went are skipped).
void ReenableSavedItems(SavedMenuItems* saved);
// Keeps {menu id, item} (item 0: the whole menu) for the restoring.
void AppendSavedMenuItem(int16_t menuId, int16_t item, SavedMenuItems* saved);

// Walks the items of the current process's custom menus: those of bar
// number bar and, when continuing, then those of the process's added bar.
// Menus without items are passed over; items the language deleted are not
// visited.
class VKQMenuItemIterator : public VObject {
public:
    // Starts at the process's own bar, else its added bar.
    VKQMenuItemIterator();
    ~VKQMenuItemIterator() override = default;

    void StartBar(int16_t bar, bool continueWithAdded);
    void NextMenu();
    void Next();
    bool IsDone() const { return fMenus == nullptr || fMenu == nullptr; }
    // The current item (null when the walk is over), its number in its
    // menu and its standard action (0 for none).
    const CustomMenuItem* CurrentItem() const;
    int16_t CurrentItemNumber() const { return int16_t(fItem + 1); }
    MenuHandle CurrentMenu() const { return fMenu; }
    int16_t CurrentAction() const;
    void EnableCurrent(bool enable);
    bool IsCurrentEnabled() const;

private:
    const std::vector<LoadedCustomMenu>* fMenus = nullptr;   // the bar's menus being walked
    MenuHandle fMenu = nullptr;
    int32_t fMenuIndex = -1;
    int32_t fItem = 0;
    bool fContinue = false;
};
