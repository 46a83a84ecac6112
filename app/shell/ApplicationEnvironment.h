// The application environment: the mode in which the served application
// runs for its user with its own menu bars, forms and a background window.
// Its loop runs inside the main process (or the process that switched to
// it): it waits for the process's events, routes clicks, keys and updates,
// turns menu choices into method runs (in place or in a new process), keeps
// the standard actions' menu states current, and ends when the user leaves
// the environment, quits or the process is asked to stop. It also places,
// shrinks, restores and saves the environment window's rectangle and draws
// its background picture.
//
// What the environment calls of later subsystems (menu bars, methods,
// users, modeless dialogs, the clipboard window, plug-in windows, the
// toolbar) they hand in as the ApplicationEnvironmentDelegate; the null one
// answers "not handled" or does nothing. One thread.
#pragma once

#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTypes.h"

#include <cstdint>

struct TbEventRecord;

// --- state ---
// The environment is to end without quitting.
extern int16_t LeaveApplicationRequested;
// 1 once the loop runs; 0 while a menu method runs in place.
extern uint8_t AppEnvironmentTopLevel;
// Cleared while the environment runs.
extern int16_t UserEnvironmentActive;
// The environment window is shrunk to 2 x 2 and gets its kept rectangle back at the end.
extern uint8_t ApplicationWindowShrunk;
// Numbers the processes started from menu items ("ML_" + number); shared
// with the method execution of the user environment ("P_" + number).
extern int32_t MethodProcessCounter;
// A menu choice waiting from a tool window's shortcut (menu id, item).
extern int16_t PendingMenuChoice[2];

// The database's settings the environment reads and writes.
struct DatabaseSettingsRecord {
    int16_t bShowCust = 1;                 // non-zero: the application window is shown
    Rect applicationWindowRect{};          // global coordinates
};
extern DatabaseSettingsRecord gDatabaseSettingsRecord;

// One custom menu item as the menu bars keep it.
struct CustomMenuItem {
    unsigned char methodName[81] = {};     // Pascal string; empty: none
    uint16_t flags = 0;                    // kCustomItemNewProcess
    int16_t standardAction = 0;
    int16_t group = 0;                     // whose members may choose it (0: everybody)
};
constexpr uint16_t kCustomItemNewProcess = 0x0001;

class ApplicationEnvironmentDelegate {
public:
    virtual ~ApplicationEnvironmentDelegate() = default;
    // Menu bars of the process.
    virtual void InstallMenuBar(int16_t bar) = 0;
    virtual void ReleaseMenuBars() = 0;
    virtual void ShowMenuBarByIndex(int16_t index) = 0;
    // The custom item a command names; false when the command names none.
    virtual bool CustomItem(int32_t command, CustomMenuItem* item) = 0;
    virtual void SetMenuItemEnabled(int16_t menu, int16_t item, bool enabled) = 0;
    virtual void SetStandardActionStates(const uint8_t* states) = 0;
    // Menu commands handled elsewhere first; true when taken.
    virtual bool CommonMenuCommand(int32_t command) = 0;
    virtual int32_t MenuCommandFromKey(const TbEventRecord& event) = 0;
    virtual int32_t MenuCommandFromClick(const TbEventRecord& event) = 0;
    virtual int32_t PreferencesCommand() = 0;
    virtual int32_t QuitCommand() = 0;
    virtual void PerformStandardAction(int16_t action) = 0;
    // Users, groups and methods.
    virtual bool IsInAccessGroupSetting() = 0;
    virtual bool IsUserInGroup(int16_t group) = 0;
    virtual bool CanAccessDesign() = 0;
    virtual void ShowAccessAlert() = 0;
    // The method's number (0: none) with its code id and access group.
    virtual int32_t LookupMethod(const unsigned char* name, int32_t* codeId, int16_t* accessGroup) = 0;
    virtual void ReportRuntimeError(int16_t error, int16_t code) = 0;
    // Runs method m in place for a menu command (and releases what the run left).
    virtual void RunMethodInPlace(int32_t method, int32_t codeId, int32_t command) = 0;
    virtual void ExecuteMethodCommand(int32_t method, bool trace, bool newProcess) = 0;
    virtual void ShowMethodListDialog() = 0;
    virtual void ToolbarOrHelpEvent(const TbEventRecord& event) = 0;
    virtual void ToolbarUpdateForEnvironment() = 0;
    virtual void NotifyPluginsEnvironmentChanged() = 0;
    // Modeless dialogs and plug-in windows: true when they took the event.
    virtual bool RouteEventToModelessDialog(const TbEventRecord& event) = 0;
    virtual void ModelessDialogIdle() = 0;
    virtual bool ExternalWindowEvent(const TbEventRecord& event) = 0;
    virtual bool ExternalWindowMenuCommand(int32_t command) = 0;
    // The clipboard window (its events are its handler's,
    // ClipboardWindowEvents.h).
    virtual bool IsClipboardWindow(ShellWindow window) = 0;
    virtual void ShowClipboardWindow() = 0;
    virtual void RefreshClipboardWindow() = 0;
    // The saved rectangles: the current user's (false: none, or no user
    // record), sent back as the rectangle alone, and the structure's.
    virtual bool UserWindowRect(Rect* rect) = 0;
    virtual bool SaveUserWindowRect(const Rect& rect) = 0;
    virtual bool StructureWindowRect(Rect* rect, uint16_t* flags) = 0;
    virtual void SaveStructureWindowRect(const Rect& rect) = 0;
    // Draws a picture into a rectangle of the current port.
    virtual void DrawPicture(Handle picture, const Rect& destination) = 0;
};
// Answers "not handled" to everything and does nothing.
class NullApplicationEnvironmentDelegate : public ApplicationEnvironmentDelegate {
public:
    void InstallMenuBar(int16_t) override {}
    void ReleaseMenuBars() override {}
    void ShowMenuBarByIndex(int16_t) override {}
    bool CustomItem(int32_t, CustomMenuItem*) override { return false; }
    void SetMenuItemEnabled(int16_t, int16_t, bool) override {}
    void SetStandardActionStates(const uint8_t*) override {}
    bool CommonMenuCommand(int32_t) override { return false; }
    int32_t MenuCommandFromKey(const TbEventRecord&) override { return 0; }
    int32_t MenuCommandFromClick(const TbEventRecord&) override { return 0; }
    int32_t PreferencesCommand() override { return 0; }
    int32_t QuitCommand() override { return 0; }
    void PerformStandardAction(int16_t) override {}
    bool IsInAccessGroupSetting() override { return false; }
    bool IsUserInGroup(int16_t) override { return false; }
    bool CanAccessDesign() override { return false; }
    void ShowAccessAlert() override {}
    int32_t LookupMethod(const unsigned char*, int32_t*, int16_t*) override { return 0; }
    void ReportRuntimeError(int16_t, int16_t) override {}
    void RunMethodInPlace(int32_t, int32_t, int32_t) override {}
    void ExecuteMethodCommand(int32_t, bool, bool) override {}
    void ShowMethodListDialog() override {}
    void ToolbarOrHelpEvent(const TbEventRecord&) override {}
    void ToolbarUpdateForEnvironment() override {}
    void NotifyPluginsEnvironmentChanged() override {}
    bool RouteEventToModelessDialog(const TbEventRecord&) override { return false; }
    void ModelessDialogIdle() override {}
    bool ExternalWindowEvent(const TbEventRecord&) override { return false; }
    bool ExternalWindowMenuCommand(int32_t) override { return false; }
    bool IsClipboardWindow(ShellWindow) override { return false; }
    void ShowClipboardWindow() override {}
    void RefreshClipboardWindow() override {}
    bool UserWindowRect(Rect*) override { return false; }
    bool SaveUserWindowRect(const Rect&) override { return false; }
    bool StructureWindowRect(Rect*, uint16_t*) override { return false; }
    void SaveStructureWindowRect(const Rect&) override {}
    void DrawPicture(Handle, const Rect&) override {}
};
// The delegate must outlive its use; Reset returns to the null one.
void SetApplicationEnvironmentDelegate(ApplicationEnvironmentDelegate& environment);
void ResetApplicationEnvironmentDelegate();

// --- the environment ---
void RunApplicationEnvironment();
void RunApplicationEventLoop();
// command: menu id in the high 16 bits, item in the low 16 bits.
void HandleApplicationMenuCommand(int32_t command);
void UpdateApplicationMenuStates();
// The dispatch of one event of the loop (L3 and L4).
void DispatchApplicationEvent(const TbEventRecord& event);

// --- the environment window's rectangle ---
void InitApplicationWindowRect();
Rect ComputeApplicationWindowRect();
void PlaceApplicationWindow();
void ShrinkApplicationWindow();
void RestoreApplicationWindow();
void SaveApplicationWindowRect();
// Mode 0: the screen less the menu bar and a title; mode 2: 2 x 2 at (-1, -1).
void GetDefaultApplicationRect(Rect* rect, int16_t mode);

// --- the background ---
void DrawApplicationBackground();
void ApplicationBackgroundUpdateHandler(ShellWindow window, int32_t data);
void ApplicationBackgroundEventHandler(void* event, int32_t data);
// Where a picture with the frame lands, centred in the port rectangle.
Rect CentredPictureRect(const Rect& port, const Rect& frame);
