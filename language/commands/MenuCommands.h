// The menu commands: the menu bar a process shows, its menus' items (their
// text, mark, key, style and enabling; items added, inserted and deleted),
// the menus' titles and counts, the last menu choice, the About item, the
// menu bar's visibility and height, and pop-up menus built from a text.
//
// A menu is named by a menu number: 1 to 100 the process's installed menus
// in order, any other number a toolbox menu id among them. Items are
// numbered from 1. A menu number that names no menu, or an item outside
// the menu, makes the changing commands do nothing and the reading ones
// answer an empty text or 0. An optional process number that names no
// living process is ignored; in a web process every command does nothing.
//
// Items texts (append, insert, pop-up) separate items by ';' or a carriage
// return; each item may carry the menu metacharacters: "(" disables it,
// "/c" gives it the key c, "!c" the mark c, "<c" a style (B I U O S C E)
// and "^c" an icon, and "-" alone is a line. A text that begins with the
// byte 1 takes every item literally, separated by the byte 1 alone. An
// item of more than 255 characters is cut into items of 255. The toolbox
// cannot hold an item without text: an empty item is a single space.
//
// The menus themselves belong to the shell, reached through the
// MenuBarDelegate that the program sets. One thread; no command yields,
// except Pop up menu while its menu is open.
#pragma once

#include "platform/toolbox/TbMenus.h"

#include <cstdint>
#include <string>
#include <vector>

struct CommandFrame;

// Command numbers.
constexpr int16_t kCommandSetMenuBar = 67;
constexpr int16_t kCommandEnableMenuItem = 149;
constexpr int16_t kCommandDisableMenuItem = 150;
constexpr int16_t kCommandMenuSelected = 152;
constexpr int16_t kCommandSetMenuItemMark = 208;
constexpr int16_t kCommandSetAboutItem = 316;
constexpr int16_t kCommandSetMenuItemText = 348;
constexpr int16_t kCommandCountMenus = 404;
constexpr int16_t kCommandCountMenuItems = 405;
constexpr int16_t kCommandAppendMenuItems = 411;
constexpr int16_t kCommandInsertMenuItems = 412;
constexpr int16_t kCommandDeleteMenuItem = 413;
constexpr int16_t kCommandMenuItemText = 422;
constexpr int16_t kCommandSetMenuItemKey = 423;
constexpr int16_t kCommandMenuItemKey = 424;
constexpr int16_t kCommandSetMenuItemStyle = 425;
constexpr int16_t kCommandMenuItemStyle = 426;
constexpr int16_t kCommandMenuItemMark = 428;
constexpr int16_t kCommandMenuTitle = 430;
constexpr int16_t kCommandShowMenuBar = 431;
constexpr int16_t kCommandHideMenuBar = 432;
constexpr int16_t kCommandMenuBarHeight = 440;
constexpr int16_t kCommandMenuBarScreen = 441;
constexpr int16_t kCommandPopUpMenu = 542;

// The language error of a menu bar that does not exist.
constexpr int16_t kErrNoSuchMenuBar = 31;
// The longest item text Set menu item text takes, and the longest About
// item text and About method name.
constexpr size_t kMaxSetItemText = 80;
constexpr size_t kMaxAboutMethodName = 30;

// The method the About item runs, as Set about gave it (Pascal; empty when
// none), and its forgetting when the session's menus go.
const unsigned char* AboutMethodName();
void ForgetAboutMethod();

// What the menu commands ask of the shell's menu bars.
class MenuBarDelegate {
public:
    virtual ~MenuBarDelegate() = default;
    // The current process's installed menus, numbered from 1; null past
    // the count.
    virtual int16_t CountProcessMenus() = 0;
    virtual MenuHandle ProcessMenu(int16_t position) = 0;
    // How many of them, the last ones, belong to the process's added bar
    // (a second bar a form puts after the first; the language numbers its
    // menus from 2049).
    virtual int16_t CountAddedMenus() = 0;
    // The position (1 up) of the menu a menu reference names: 0 to 100 are
    // positions, 2049 to 2147 the added bar's menus, anything else a menu
    // id; 0 when none answers.
    virtual int16_t MenuRefToIndex(int32_t reference) = 0;
    // Installs the structure's menu bar of the number for the current
    // process (its items as the structure has them) and shows it; false,
    // nothing changed, when the structure has no such bar.
    virtual bool InstallMenuBar(int16_t bar) = 0;
    // The items of menu position changed: count items inserted after item
    // after, or item deleted. The bar is drawn again.
    virtual void ItemsInserted(int16_t position, int16_t after, int16_t count) = 0;
    virtual void ItemDeleted(int16_t position, int16_t item) = 0;
    // The menus' items changed in place: draw the bar again.
    virtual void MenusChanged() = 0;
    // The first item of the program's first menu shows the text; it runs
    // the method AboutMethodName names.
    virtual void SetAboutItem(const unsigned char* text) = 0;
    // Takes the menu bar off the frame, or puts it back.
    virtual void SetMenuBarShown(bool shown) = 0;
    // The height of a menu bar of one line, in pixels.
    virtual int16_t MenuBarHeight() = 0;
};
// A program without menus: no process has any, no bar exists, and the
// bar is 0 pixels high.
class NullMenuBarDelegate final : public MenuBarDelegate {
public:
    int16_t CountProcessMenus() override { return 0; }
    MenuHandle ProcessMenu(int16_t) override { return nullptr; }
    int16_t CountAddedMenus() override { return 0; }
    int16_t MenuRefToIndex(int32_t) override { return 0; }
    bool InstallMenuBar(int16_t) override { return false; }
    void ItemsInserted(int16_t, int16_t, int16_t) override {}
    void ItemDeleted(int16_t, int16_t) override {}
    void MenusChanged() override {}
    void SetAboutItem(const unsigned char*) override {}
    void SetMenuBarShown(bool) override {}
    int16_t MenuBarHeight() override { return 0; }
};
void SetMenuBarDelegate(MenuBarDelegate& delegate);
void ResetMenuBarDelegate();

// The current process's chosen menu bar (0: none chosen).
int16_t CurrentProcessMenuBar();
// Makes the bar the current process's one again after a form that may
// have installed another (a form method's Set menu bar): the bar is
// installed and shown when the process shows another. A bar of 0 (the
// process had chosen none) or one the structure no longer has changes
// nothing.
void RestoreProcessMenuBar(int16_t bar);

// One item of an items text, as the toolbox stores it.
struct MenuItemSpec {
    std::string text;        // never empty
    uint8_t icon = 0;
    uint8_t key = 0;
    uint8_t mark = 0;
    uint8_t style = 0;       // bits 0 to 6
    bool enabled = true;
};
// The items of an items text (rules above); at most kMaxItemsPerText,
// the rest dropped.
constexpr size_t kMaxItemsPerText = 4096;
std::vector<MenuItemSpec> ParseMenuItemsText(const std::string& text);

// The position (1 up) among the current process's menus that a menu
// number names (0 to 100 a position, 2049 to 2147 a position in the added
// bar, else a menu id), 0 for none.
int16_t MenuIndexOfNumber(int32_t number);

void RegisterMenuCommands();
