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
// toolbar) they register in ApplicationEnvironmentHooks; an unset routine
// answers "not handled" or does nothing. One thread.
#pragma once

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

struct ApplicationEnvironmentHooks {
    // Menu bars of the process.
    void (*installMenuBar)(int16_t bar, void* context) = nullptr;
    void (*releaseMenuBars)(void* context) = nullptr;
    void (*showMenuBarByIndex)(int16_t index, void* context) = nullptr;
    // The custom item a command names; false when the command names none.
    bool (*customItem)(int32_t command, CustomMenuItem* item, void* context) = nullptr;
    void (*setMenuItemEnabled)(int16_t menu, int16_t item, bool enabled, void* context) = nullptr;
    void (*setStandardActionStates)(const uint8_t* states, void* context) = nullptr;
    // Menu commands handled elsewhere first; true when taken.
    bool (*commonMenuCommand)(int32_t command, void* context) = nullptr;
    int32_t (*menuCommandFromKey)(const TbEventRecord& event, void* context) = nullptr;
    int32_t (*menuCommandFromClick)(const TbEventRecord& event, void* context) = nullptr;
    int32_t (*preferencesCommand)(void* context) = nullptr;
    int32_t (*quitCommand)(void* context) = nullptr;
    void (*performStandardAction)(int16_t action, void* context) = nullptr;
    // Users, groups and methods.
    bool (*isInAccessGroupSetting)(void* context) = nullptr;
    bool (*isUserInGroup)(int16_t group, void* context) = nullptr;
    bool (*canAccessDesign)(void* context) = nullptr;
    void (*showAccessAlert)(void* context) = nullptr;
    // The method's number (0: none) with its code id and access group.
    int32_t (*lookupMethod)(const unsigned char* name, int32_t* codeId, int16_t* accessGroup, void* context) = nullptr;
    void (*reportRuntimeError)(int16_t error, int16_t code, void* context) = nullptr;
    // Runs method m in place for a menu command (and releases what the run left).
    void (*runMethodInPlace)(int32_t method, int32_t codeId, int32_t command, void* context) = nullptr;
    // The body of a method process; its argument is the code id.
    void (*methodProcessBody)(void* argument) = nullptr;
    void (*executeMethodCommand)(int32_t method, bool trace, bool newProcess, void* context) = nullptr;
    void (*showMethodListDialog)(void* context) = nullptr;
    void (*toolbarOrHelpEvent)(const TbEventRecord& event, void* context) = nullptr;
    void (*toolbarUpdateForEnvironment)(void* context) = nullptr;
    void (*notifyPluginsEnvironmentChanged)(void* context) = nullptr;
    // Modeless dialogs and plug-in windows: true when they took the event.
    bool (*routeEventToModelessDialog)(const TbEventRecord& event, void* context) = nullptr;
    void (*modelessDialogIdle)(void* context) = nullptr;
    bool (*externalWindowEvent)(const TbEventRecord& event, void* context) = nullptr;
    bool (*externalWindowMenuCommand)(int32_t command, void* context) = nullptr;
    // The clipboard window (its events are its handler's,
    // ClipboardWindowEvents.h).
    bool (*isClipboardWindow)(ShellWindow window, void* context) = nullptr;
    void (*showClipboardWindow)(void* context) = nullptr;
    void (*refreshClipboardWindow)(void* context) = nullptr;
    // The saved rectangles: the current user's (false: none, or no user
    // record), sent back as the rectangle alone, and the structure's.
    bool (*userWindowRect)(Rect* rect, void* context) = nullptr;
    bool (*saveUserWindowRect)(const Rect& rect, void* context) = nullptr;
    bool (*structureWindowRect)(Rect* rect, uint16_t* flags, void* context) = nullptr;
    void (*saveStructureWindowRect)(const Rect& rect, void* context) = nullptr;
    // Draws a picture into a rectangle of the current port.
    void (*drawPicture)(Handle picture, const Rect& destination, void* context) = nullptr;
    void* context = nullptr;
};
void SetApplicationEnvironmentHooks(const ApplicationEnvironmentHooks& hooks);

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
