// The program's own menu bars and the menu commands of the shell. A menu
// bar is a toolbox menu list wrapped in a reference-counted VKQMenuBar; the
// current list of the toolbox is the one the display draws across the top
// of the frame. At start-up the shell loads its own 'MENU' resources and
// builds the six fixed bars: the User environment's (index 1), the Design
// environment's (2), the layout editor's (3), the Design bar with the form
// editor's Object menu (4) and the picture and text editors' bars (5, 6),
// with the palette submenus (PaletteMenus.h); it keeps the application
// environment's Edit menu for the application's bars
// (ApplicationMenuBars.h). The design windows that show bars 2 to 6 and
// update their items belong to the design environment. A menu command is one 32-bit
// word: the menu id in the high 16 bits, the item in the low 16 bits.
// One thread; nothing here yields, except the menu tracking loops, which
// let the other processes run while a menu is open once
// RegisterMenuTrackingScheduler ran.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/TbMenus.h"

#include <cstdint>

struct TbEventRecord;

// The kinds of VKQMenuBar's constructor.
constexpr int16_t kMenuBarNew = 0;       // a new empty list
constexpr int16_t kMenuBarCopy = 1;      // a copy of the toolbox's current list
constexpr int16_t kMenuBarCurrent = 2;   // the toolbox's current list itself
// The fixed bars.
constexpr int16_t kUserEnvironmentBar = 1;
constexpr int16_t kDesignBar = 2;
constexpr int16_t kLayoutEditorBar = 3;
constexpr int16_t kDesignObjectBar = 4;
constexpr int16_t kPictureEditorBar = 5;
constexpr int16_t kTextEditorBar = 6;
constexpr int16_t kStandardBarCount = 6;
// The height of the menu bar in the frame while a bar is shown.
constexpr int16_t kShellMenuBarHeight = 20;
// Fixed menus and items the shell itself answers for.
constexpr int16_t kApplicationMenu = 1;
constexpr int16_t kUserFileMenu = 1700;
constexpr int16_t kUserEditMenu = 1701;
constexpr int16_t kUserQuitItem = 11;
constexpr int16_t kUserPreferencesItem = 12;
// The Design environment's File (Quit at 13), Edit (Preferences at 15) and
// Object menus.
constexpr int16_t kDesignFileMenu = 1400;
constexpr int16_t kDesignEditMenu = 1500;
constexpr int16_t kDesignObjectMenu = 300;
// The Edit menu of the application environment, put into the application's
// own bars; item 10 shows the clipboard.
constexpr int16_t kApplicationEditMenu = 1704;
constexpr int16_t kApplicationClipboardItem = 10;
// The standard actions: 34 of them (0 unused); a state byte of 255 leaves
// an action's items as they are, 0 disables and 1 enables them.
constexpr int16_t kMenuActionStateCount = 34;
constexpr uint8_t kMenuActionStateLeave = 255;

class VKQMenuBar : public VObject {
public:
    explicit VKQMenuBar(int16_t kind);
    // Disposes the list unless it is the toolbox's current one.
    ~VKQMenuBar() override;
    VKQMenuBar(const VKQMenuBar&) = delete;
    VKQMenuBar& operator=(const VKQMenuBar&) = delete;

    // The count after the change; a release to 0 deletes the bar. Null
    // bars answer 0.
    static int32_t Retain(VKQMenuBar* bar);
    static int32_t Release(VKQMenuBar* bar);

    // Makes the list the toolbox's current one; the bar that was current
    // keeps its own list.
    void Install();
    bool IsInstalled() const;
    Handle MenuList() const { return fList; }

    // In-bar operations, done with the bar's list current for the call.
    MenuHandle GetMenuAt(int16_t n);
    [[nodiscard]] OSErr InsertMenu(MenuHandle menu, int16_t beforeId);
    MenuHandle GetMenuHandle(int16_t id);
    void DeleteMenu(int16_t id);
    // Disposes of the menu with the bar's list current (it leaves the bar).
    void DisposeMenu(MenuHandle menu);
    void Clear();

private:
    Handle fList = nullptr;
    int32_t fReferences = 1;
    bool fFlags[2] = {true, true};
};

// Loads the shell's menus and builds the fixed bars (once).
// False when a menu is missing from the resources.
bool BuildStandardMenuBars();
// The fixed bar of the index, null when not built.
VKQMenuBar* StandardMenuBar(int16_t index);
// Shows the fixed bar of the index in the frame (building the bars first).
void ShowMenuBarByIndex(int16_t index);
// Takes the menu bar off the frame (once: hiding a hidden bar changes
// nothing), and puts it back at its height (nothing unless hidden).
void HideShellMenuBar();
void ShowShellMenuBar();
bool IsShellMenuBarHidden();
// The text of the first item of the application menu (a Pascal string,
// never empty).
void SetAboutItemText(const unsigned char* text);
// The Edit menu of the application environment (loaded with the fixed bars;
// in no fixed bar), null when it is missing.
MenuHandle ApplicationEditMenu();
// Hides the menu bar and releases the fixed bars and their menus.
void ReleaseStandardMenuBars();
// Disposes of the menu (null: nothing) and forgets it.
void DisposeMenuHandleAndClear(MenuHandle* menu);
// The Help menu (loaded with the fixed bars, the last menu of every bar),
// null when it is missing.
MenuHandle ShellHelpMenu();

// --- menu commands ---
MenuHandle FindMenuItem(int32_t command, int16_t* item);
void EnableMenuCommand(int32_t command, bool enable);
bool IsMenuCommandEnabled(int32_t command);
// The item's enable state (item 0: the menu's), each item's its own,
// past item 31 too; false for no menu.
bool IsMenuItemEnabled(MenuHandle menu, int16_t item);
void CheckMenuCommand(int32_t command, bool checked);
void SetMenuCommandText(int32_t command, const unsigned char* text);
// Puts the standard items of the Design menus back to their base state;
// each design window's menu update runs it before it enables the items the
// window supports. frontWindowClosable: the front window is the clipboard,
// a design window or an internal dialog (File's Close); searchFieldActive:
// the main toolbar's search field has set Cut, Copy and Paste, which stay.
void UpdateStandardMenuItems(bool frontWindowClosable, bool searchFieldActive);
// The Quit item's command (0 when it is disabled and only enabled is asked).
int32_t QuitCommand(bool onlyEnabled);
int32_t MakeMenuCommand(int16_t menu, int16_t item);
// False for a User environment item whose work the program does not do
// yet: it stays dimmed whatever the state says.
bool UserMenuItemBuilt(int32_t command);
// The command of the fixed item that carries the standard action in the
// menus shown now: the edit actions (17 to 23 and 31) on the User
// environment's Edit menu when it is shown, else on the application's
// Edit menu when that is; Quit (27) and Preferences (32) only in the User
// environment. 0 when no fixed item carries it.
int32_t StandardActionCommand(int16_t action);

// The menu command an event asks for, tracking the menus it opens: a press
// in the menu bar, Ctrl with an item's key, F10 (the first menu) and Alt
// with a title's first letter. 0 when the event is not for the menus or
// nothing was chosen. F1, the help key, opens the help (HelpFiles.h) and
// answers 0.
int32_t MenuCommandForEvent(const TbEventRecord& event);
// While a menu is open the tracking loop gives the other processes their
// turn at each step (unless the running code may not switch), and the
// scheduler leaves the toolbox's input to the loop; unregistered, a menu
// holds every process until it closes.
void RegisterMenuTrackingScheduler();
void UnregisterMenuTrackingScheduler();
// Carries out the commands the shell answers for (Quit asks the frame to
// close, as Ctrl+Q does); false for the others.
bool PerformShellMenuCommand(int32_t command);
// Items 6 and 7 of the User environment's menu 1703 and the Design
// environment's menu 1502 start or stop the web server and open its root
// page in the browser.
constexpr int16_t kWebServerUserMenu = 1703;
constexpr int16_t kWebServerDesignMenu = 1502;
constexpr int16_t kWebServerToggleItem = 6;
constexpr int16_t kWebServerTestItem = 7;
// The menu items whose work belongs to features above the shell: the items
// of the File menu's Import and Export submenus (menus 173 and 174) and the
// web server's items. The null handler answers none of them: the two File
// items show dimmed and nobody answers the web server's.
class FeatureMenuHandler {
public:
    virtual ~FeatureMenuHandler() = default;
    virtual bool AnswersFileTransferMenus() const = 0;
    virtual void FileTransferMenuItem(int16_t menu, int16_t item) = 0;
    virtual bool AnswersWebServerMenus() const = 0;
    virtual void WebServerMenuItem(int16_t item) = 0;
};
class NullFeatureMenuHandler final : public FeatureMenuHandler {
public:
    bool AnswersFileTransferMenus() const override { return false; }
    void FileTransferMenuItem(int16_t, int16_t) override {}
    bool AnswersWebServerMenus() const override { return false; }
    void WebServerMenuItem(int16_t) override {}
};
// The handler must outlive its use; Reset returns to the null one.
void SetFeatureMenuHandler(FeatureMenuHandler& handler);
void ResetFeatureMenuHandler();
