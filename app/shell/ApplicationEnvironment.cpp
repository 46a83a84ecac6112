/*
 * Runs the application's own environment window: an event loop for one process that routes
 * presses, keys, updates and posted application events to menus, dialogs and methods, and that
 * sizes, stores and paints the background window. RunApplicationEnvironment wraps
 * RunApplicationEventLoop, whose events go through DispatchEvent to one handler per kind, and menu
 * choices from mouse, keyboard and posted events meet in HandleApplicationMenuCommand. Handlers do
 * not leave the loop themselves: they set LeaveApplicationRequested or QuitRequested, which the
 * loop tests after each event or idle turn. What depends on the rest of the program is asked of a
 * replaceable delegate, and the window's rectangle is kept in gDatabaseSettingsRecord while the
 * window is shrunk.
 */
#include "app/shell/ApplicationEnvironment.h"

#include "app/shell/ClipboardWindowEvents.h"

#include "language/commands/ProcessCommands.h"

#include "process/LanguageProcess.h"
#include "process/PendingUpdates.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "process/StPortSetter.h"
#include "process/WindowActivation.h"
#include "app/shell/MainToolbar.h"
#include "app/shell/StandardMenuBars.h"
#include "app/shell/WindowProcedures.h"
#include "app/shell/WindowServices.h"
#include "framework/files/PseudoResManager.h"
#include "framework/util/WindowMenuHelpers.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <cstdio>

// Ends the loop without quitting the program; the loop clears it on entry, so a request left from
// an earlier run does not end the next one.
int16_t LeaveApplicationRequested = 0;
// 1 while the loop itself is in control and 0 while a menu method runs in place. The leave action
// is enabled only at 1.
uint8_t AppEnvironmentTopLevel = 0;
// The opposite of the loop's running: 0 from the loop's start until its clean-up, 1 otherwise.
int16_t UserEnvironmentActive = 1;
uint8_t ApplicationWindowShrunk = 0;
int32_t MethodProcessCounter = 0;
int16_t PendingMenuChoice[2] = {0, 0};
DatabaseSettingsRecord gDatabaseSettingsRecord;

namespace {

NullApplicationEnvironmentDelegate sNullEnvironment;
// Points at the null delegate until another is set, so the code below calls through it without
// testing for null.
ApplicationEnvironmentDelegate* sEnvironment = &sNullEnvironment;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kEnvironmentSlotListed = (RegisterDelegateSlot("ApplicationEnvironmentDelegate",
    [](const void*) { return sEnvironment != &sNullEnvironment; }, nullptr), true);

constexpr int16_t kLoopSleep = 10;
constexpr uint8_t kLeaveCharacter = 0xC4;
constexpr int16_t kEditMenu = 1701;
constexpr int16_t kClipboardMenu = 1500;
constexpr int16_t kShowClipboardItem = 9;
constexpr int16_t kLeaveAction = 25;
constexpr int32_t kStandardActionCount = 34;
// Fills the state table first, so that an action with no rule of its own reaches the delegate as
// 255 rather than as 0 (off) or 1 (on).
constexpr uint8_t kStateLeaveAlone = 255;
constexpr int16_t kMinimumGrowWidth = 100;
constexpr int16_t kMinimumGrowHeight = 70;
constexpr int16_t kTitleHeight = 20;
// The top two bits of the stored flags are compared together: 0x8000 means shrunk, while 0xC000
// does not match.
constexpr uint16_t kShrunkFlagsMask = 0xC000;
constexpr uint16_t kShrunkFlags = 0x8000;
constexpr int16_t kMethodAccessError = 63;
constexpr int16_t kMethodAccessCode = -9991;
constexpr int32_t kMenuMethodProcessKind = 2;
constexpr uint32_t kBackgroundPictureType = FourCC("MEPI");
constexpr uint32_t kPictureType = FourCC("PICT");
constexpr int16_t kDefaultBackgroundPicture = 5002;
constexpr int16_t kMenuBarPictureBase = 500;
constexpr int16_t kOffscreenLeft = -5000;

// The stored window pointer is checked against the toolbox on each call, so a window that has gone
// comes back as null. Callers therefore ask again after anything that may have closed it.
WindowPtr EnvironmentToolboxWindow()
{
    auto* window = static_cast<WindowPtr>(EnvironmentWindow());
    return window != nullptr && TbIsWindow(window) ? window : nullptr;
}

Rect PortRect(WindowPtr window)
{
    const GrafPtr port = window != nullptr ? TbGetWindowPort(window) : nullptr;
    return port != nullptr ? port->portRect : Rect{};
}

// Touching edges do not count as overlap: spans 0 to 10 and 10 to 20 are apart. An empty or
// inverted rectangle overlaps nothing, and the placement code relies on that to reject a rectangle
// of zeros.
bool SectRect(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom && a.left < a.right
        && a.top < a.bottom && b.left < b.right && b.top < b.bottom;
}

void OffsetRect(Rect& r, int16_t dh, int16_t dv)
{
    r.left = int16_t(r.left + dh);
    r.right = int16_t(r.right + dh);
    r.top = int16_t(r.top + dv);
    r.bottom = int16_t(r.bottom + dv);
}

// Whether the strip 15 to 5 pixels above the rectangle's top, inset 10 on
// both sides, lies on the screen.
bool IsTitleStripOnScreen(const Rect& r)
{
    Rect screen;
    GetScreenBounds(&screen, true);
    const Rect strip{int16_t(r.top - 15), int16_t(r.left + 10), int16_t(r.top - 5), int16_t(r.right - 10)};
    return SectRect(strip, screen);
}

bool InAccessGroupSetting()
{
    return sEnvironment->IsInAccessGroupSetting();
}

void RedrawEnvironment()
{
    if (WindowPtr window = EnvironmentToolboxWindow())
        InvalWholeWindow(window);
}

void ToolbarUpdate()
{
    sEnvironment->ToolbarUpdateForEnvironment();
}

// Neither call asks for a redraw (both pass false), so callers invalidate or show the window
// afterwards where its contents must be painted again.
void SizeAndMove(WindowPtr window, const Rect& r)
{
    TbSizeWindow(window, int16_t(r.right - r.left), int16_t(r.bottom - r.top), false);
    TbMoveWindow(window, r.left, r.top, false);
}

// The picture frame of a 'PICT' (after its 16-bit size), big-endian.
bool PictureFrame(Handle picture, Rect* frame)
{
    // Ten bytes are the 16-bit size and the four 16-bit frame words; a shorter handle would be
    // read past its end.
    if (picture == nullptr || *picture == nullptr || TbGetHandleSize(picture) < 10)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*picture);
    // Joins two bytes, high one first, and keeps the sign: 0x01 0x2C gives 300 and 0xFF 0xFE gives
    // -2. The words follow in Rect's order: top, left, bottom, right.
    auto word = [bytes](int offset) { return int16_t(uint16_t(bytes[offset] << 8 | bytes[offset + 1])); };
    *frame = Rect{word(2), word(4), word(6), word(8)};
    return true;
}

// --- the loop's dispatch ---

void HandleMouseDown(const TbEventRecord& event)
{
    WindowPtr window = nullptr;
    const int16_t part = TbFindWindow(event.where, &window);
    // A press in the menu bar stays with the menus even when a clipboard window is reported for
    // it.
    const bool clipboard = window != nullptr && sEnvironment->IsClipboardWindow(window);
    if (clipboard && part != kTbInMenuBar) {
        // The clipboard window's parts are its handler's.
        (void)ClipboardWindowEventHandler(window, &event, kClipboardWindowEvent);   // the window's press
        return;
    }
    switch (part) {
    case kTbInMenuBar: {
        // The menus show the states of now when they open.
        UpdateApplicationMenuStates();
        const int32_t command = sEnvironment->MenuCommandFromClick(event);
        HandleApplicationMenuCommand(command);
        break;
    }
    case kTbInContent:
        // A press in the contents only brings the window forward. The toolbar is left where it is,
        // and the front document window needs no selecting.
        if (window != nullptr && window != GetToolbarWindow() && ShellWindow(window) != FrontDocumentKindWindow())
            SelectProcessWindow(window);
        break;
    case kTbInDrag: {
        Rect limits;
        GetScreenBounds(&limits, true);
        TbDragWindow(window, event.where, limits);
        break;
    }
    case kTbInGrow: {
        // The handler takes a pointer it could write through, so it gets a copy of the constant
        // event. A non-null event makes it track the grow box instead of repainting.
        TbEventRecord copy = event;
        ApplicationBackgroundEventHandler(&copy, 0);
        break;
    }
    case kTbInZoomIn:
    case kTbInZoomOut:
        if (TrackZoomBox(window, event.where, part))
            InvalWholeWindow(window);
        break;
    default:
        break;
    }
}

// False when the key asks to leave the environment at once.
bool HandleKey(const TbEventRecord& event)
{
    // Ctrl with an item's key, F10 and Alt with a title's letter reach the
    // menus; a Ctrl key is the menus' even when it names no item.
    const int32_t command
        = sEnvironment->MenuCommandFromKey(event);
    // The modifier is tested as well as the command, so a Ctrl key that names no item arrives as
    // command 0, which chooses nothing, and is not tried as the leave key.
    if (command != 0 || (event.modifiers & kTbCommandKeyModifier) != 0) {
        HandleApplicationMenuCommand(command);
        return true;
    }
    if (uint8_t(event.message & 0xFF) == kLeaveCharacter) {
        // While access groups are being set the key leaves the environment and the false result
        // breaks the loop. Otherwise it asks the program to quit, and the loop ends at its usual
        // test.
        if (InAccessGroupSetting()) {
            LeaveApplicationRequested = 1;
            return false;
        }
        QuitRequested = true;
    }
    return true;
}

void HandleUpdate(const TbEventRecord& event)
{
    WindowPtr window = TbGetEventWindow(event);
    if (window == nullptr)
        return;
    if (sEnvironment->IsClipboardWindow(window)) {
        (void)ClipboardWindowEventHandler(window, &event, kClipboardWindowEvent);   // its update
        return;
    }
    if (window == EnvironmentToolboxWindow()) {
        ApplicationBackgroundUpdateHandler(window, 0);
        return;
    }
    UpdateOrDropWindow(window);
}

void HandleApplicationEvent(const TbEventRecord& event)
{
    // A posted application event has its code in the message and its argument in the modifiers
    // field, which holds no key state here.
    const int32_t parameter = event.modifiers;
    auto execute = [](int32_t method, bool trace, bool newProcess) {
        sEnvironment->ExecuteMethodCommand(method, trace, newProcess);
    };
    // The four EX codes differ in two switches, trace and new process: EXDN has both, EXEM trace
    // only, EXEN new process only, EXND neither. EXEM with method 0 shows the method list instead.
    switch (event.message) {
    case FourCC("EXDN"):
        execute(parameter, true, true);
        break;
    case FourCC("EXEM"):
        if (parameter != 0)
            execute(parameter, true, false);
        else
            sEnvironment->ShowMethodListDialog();
        break;
    case FourCC("EXEN"):
        execute(parameter, false, true);
        break;
    case FourCC("EXND"):
        execute(parameter, false, false);
        break;
    case FourCC("PREF"):
        HandleApplicationMenuCommand(sEnvironment->PreferencesCommand());
        break;
    case FourCC("QUIT"):
        // Parameter 1 quits directly; other values go through the quit menu command, so they take
        // the same path as a choice from the menu.
        if (parameter == 1)
            QuitRequested = true;
        else
            HandleApplicationMenuCommand(sEnvironment->QuitCommand());
        break;
    default:
        sEnvironment->ToolbarOrHelpEvent(event);
        break;
    }
}

// The order decides who wins: the main toolbar, then external windows, then modeless dialogs, then
// the environment. The result is false only when HandleKey asks to leave at once; an event nobody
// wants still gives true, or the loop would stop on it.
bool DispatchEvent(const TbEventRecord& event)
{
    if (MainToolbarTakesEvent(event))
        return true;
    if (sEnvironment->ExternalWindowEvent(event))
        return true;
    // Key-up, activate and application events pass the modeless dialogs by, so a posted command
    // reaches its handler even while such a dialog is open.
    const bool dialogFirst = event.what != kTbKeyUpEvent && event.what != kTbActivateEvent
        && event.what != kApplicationEvent;
    if (dialogFirst && sEnvironment->RouteEventToModelessDialog(event))
        return true;
    switch (event.what) {
    case kTbMouseDownEvent:
        HandleMouseDown(event);
        break;
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent:
        return HandleKey(event);
    case kTbUpdateEvent:
        HandleUpdate(event);
        break;
    case kApplicationEvent:
        HandleApplicationEvent(event);
        break;
    default:
        break;
    }
    return true;
}

void IdleSteps()
{
    sEnvironment->RefreshClipboardWindow();
    UpdateApplicationMenuStates();
    sEnvironment->ModelessDialogIdle();
}

bool LoopShouldEnd()
{
    // The process may have no language context, in which case only the two global requests can end
    // the loop.
    const taskuser* context = CurrentLanguageContext();
    return LeaveApplicationRequested != 0 || QuitRequested || (context != nullptr && context->abortRequested);
}

} // namespace

// Only the address is kept, so the delegate must outlive its use here or be taken out with
// ResetApplicationEnvironmentDelegate first.
void SetApplicationEnvironmentDelegate(ApplicationEnvironmentDelegate& environment)
{
    sEnvironment = &environment;
}

void ResetApplicationEnvironmentDelegate()
{
    sEnvironment = &sNullEnvironment;
}

// --- the environment ---

void RunApplicationEnvironment()
{
    // With bShowCust at 0 the window is shrunk before the loop starts; otherwise the loop places
    // it at its computed rectangle.
    if (gDatabaseSettingsRecord.bShowCust == 0)
        ShrinkApplicationWindow();
    // The state before is not restored: the loop below ends by removing it.
    (void)SetWindowsRightToLeft(true);
    if (WindowPtr window = EnvironmentToolboxWindow())
        SetWindowRightToLeft(window, true);
    RunApplicationEventLoop();
    // The environment is left; the earlier state does not matter any more.
    (void)SetWindowsRightToLeft(false);
    if (RightToLeftSetting == 2) {
        if (WindowPtr window = EnvironmentToolboxWindow())
            SetWindowRightToLeft(window, false);
    }
}

void DispatchApplicationEvent(const TbEventRecord& event)
{
    // Whether anyone handled the event is of no interest to the caller.
    (void)DispatchEvent(event);
}

void RunApplicationEventLoop()
{
    WindowPtr window = EnvironmentToolboxWindow();
    WindowUpdateHandler oldUpdate = nullptr;
    int32_t oldUpdateData = 0;
    WindowEventHandler oldEvent = nullptr;
    int32_t oldEventData = 0;
    // The window gets the background handlers for the loop's duration. The previous ones are kept
    // with their data and put back at the end.
    if (window != nullptr) {
        SetWindowUpdateHandler(window, &ApplicationBackgroundUpdateHandler, 0, &oldUpdate, &oldUpdateData);
        SetWindowEventHandlers(window, &ApplicationBackgroundEventHandler, 0, &oldEvent, &oldEventData);
    }
    AppEnvironmentTopLevel = 1;
    UserEnvironmentActive = 0;
    if (gDatabaseSettingsRecord.bShowCust != 0)
        PlaceApplicationWindow();
    ToolbarUpdate();
    // Cleared just before the loop. QuitRequested is not, so a quit already pending ends the loop
    // after its first event or idle turn.
    LeaveApplicationRequested = 0;
    if (window != nullptr)
        InvalWholeWindow(window);
    taskuser* context = CurrentLanguageContext();
    if (context != nullptr) {
        // A bar the process's methods installed before stays as they left it.
        if (context->processMenuBar == 0)
            context->processMenuBar = 1;
        sEnvironment->InstallMenuBar(0);
    }
    UpdateApplicationMenuStates();
    ToolbarUpdate();

    TbEventRecord event{};
    for (;;) {
        // Set anew on each turn, because handling an event can leave another port current.
        if (window != nullptr)
            TbSetPort(TbGetWindowPort(window));
        // The sleep paces the idle steps; an idle environment sleeps until
        // something happens.
        if (!ProcessWaitIdleEvent(kEveryProcessEventMask, &event, kLoopSleep)) {
            IdleSteps();
        } else if (!DispatchEvent(event)) {
            break;   // the leave key ends the loop at once
        }
        if (LoopShouldEnd())
            break;
    }

    sEnvironment->ReleaseMenuBars();
    sEnvironment->ShowMenuBarByIndex(1);
    // On a quit the window is neither restored nor its rectangle saved. Otherwise the restoring
    // comes before the saving below, or the 2 by 2 rectangle of a shrunk window would be stored as
    // its place.
    if (!QuitRequested)
        RestoreApplicationWindow();
    // Looked up again, as the window may have been closed while the loop ran; a null here skips
    // the restoring of the handlers too.
    window = EnvironmentToolboxWindow();
    if (window != nullptr) {
        SelectProcessWindow(window);
        InvalWholeWindow(window);
    }
    if (!QuitRequested)
        SaveApplicationWindowRect();
    context = CurrentLanguageContext();
    if (context != nullptr)
        context->processMenuBar = 0;
    sEnvironment->NotifyPluginsEnvironmentChanged();
    UserEnvironmentActive = 1;
    ToolbarUpdate();
    if (window != nullptr) {
        SetWindowUpdateHandler(window, oldUpdate, oldUpdateData, nullptr, nullptr);
        SetWindowEventHandlers(window, oldEvent, oldEventData, nullptr, nullptr);
    }
}

// Takes the menu in the high 16 bits and the item in the low 16: 1701 * 65536 + 9 is item 9 of
// menu 1701. External windows come first, then the common commands, the Edit and clipboard menus,
// and last the custom items, which run a standard action or a method.
void HandleApplicationMenuCommand(int32_t command)
{
    PendingMenuChoice[0] = 0;
    PendingMenuChoice[1] = 0;
    if (sEnvironment->ExternalWindowMenuCommand(command))
        return;
    const int16_t menu = int16_t(command >> 16);
    const int16_t item = int16_t(command & 0xFFFF);
    // No menu means that nothing was chosen, as after a press released outside the menus.
    if (menu == 0)
        return;
    if (sEnvironment->CommonMenuCommand(command))
        return;
    if (menu == kClipboardMenu || menu == kEditMenu || menu == kApplicationEditMenu) {
        // Without a form the Edit menu only shows the clipboard.
        const int16_t clipboardItem = menu == kApplicationEditMenu ? kApplicationClipboardItem : kShowClipboardItem;
        if (item == clipboardItem)
            sEnvironment->ShowClipboardWindow();
        return;
    }
    CustomMenuItem custom;
    if (!sEnvironment->CustomItem(command, &custom)) {
        RedrawEnvironment();
        return;
    }
    // An item without a method stands for its standard action. Action 26 is performed and the
    // window redrawn; action 5 only redraws; action 25 is performed and then leaves or quits.
    // Action 0, an item with neither method nor action, also leaves or quits.
    if (custom.methodName[0] == 0) {
        const int16_t action = custom.standardAction;
        if ((action >= 23 && action <= 27) || action == 32) {
            sEnvironment->PerformStandardAction(action);
        }
        if (action > 0 && action != kLeaveAction) {
            RedrawEnvironment();
            return;
        }
        if (InAccessGroupSetting())
            LeaveApplicationRequested = 1;
        else
            QuitRequested = true;
        RedrawEnvironment();
        return;
    }
    // Access is tested twice: the item's own group here, with an alert, and the method's group
    // after the lookup, with a runtime error. Group 0 restricts nobody.
    if (custom.group != 0 && !sEnvironment->IsUserInGroup(custom.group)) {
        sEnvironment->ShowAccessAlert();
        RedrawEnvironment();
        return;
    }
    int32_t codeId = 0;
    int16_t accessGroup = 0;
    const int32_t method = sEnvironment->LookupMethod(custom.methodName, &codeId, &accessGroup);
    if (method == 0) {
        RedrawEnvironment();
        return;
    }
    taskuser* context = CurrentLanguageContext();
    if (accessGroup != 0 && !sEnvironment->IsUserInGroup(accessGroup)) {
        sEnvironment->ReportRuntimeError(kMethodAccessError, kMethodAccessCode);
    } else {
        // Marks the menus busy while the method is started or run; the end of the function sets
        // the flag back.
        if (context != nullptr)
            context->menusIdle = false;
        if ((custom.flags & kCustomItemNewProcess) != 0) {
            ++MethodProcessCounter;
            char name[32];
            // Builds a Pascal string: the text starts at name[1] and its length goes to name[0].
            // Counter 7 gives "ML_7" with length 4, and the longest 32-bit number still fits the
            // 32 bytes.
            const int length = std::snprintf(name + 1, sizeof name - 1, "ML_%d", int(MethodProcessCounter));
            name[0] = char(length);
            // The method process body every process started for a method runs.
            const int16_t created = NewMethodProcess(MethodProcessParameters{int16_t(codeId), 0, nullptr}, 1,
                GetDefaultStackSize(4), reinterpret_cast<const unsigned char*>(name));
            SetProcessKind(created, kMenuMethodProcessKind);
        } else {
            // For a method run in place the loop is not at top level, which turns the leave action
            // off meanwhile. The old value is saved rather than assumed to be 1, since this
            // function can be entered when it is already 0.
            const uint8_t savedTopLevel = AppEnvironmentTopLevel;
            AppEnvironmentTopLevel = 0;
            if (context != nullptr)
                context->menuSelection = uint32_t(command);
            sEnvironment->RunMethodInPlace(method, codeId, command);
            // Fetched again because a whole method has run since; the menu selection it could read
            // is cleared once it is done.
            context = CurrentLanguageContext();
            if (context != nullptr)
                context->menuSelection = 0;
            AppEnvironmentTopLevel = savedTopLevel;
        }
    }
    context = CurrentLanguageContext();
    if (context != nullptr)
        context->menusIdle = true;
    RedrawEnvironment();
}

void UpdateApplicationMenuStates()
{
    WindowPtr window = EnvironmentToolboxWindow();
    // Only while the environment window is the process's front-most window.
    WindowPtr front = nullptr;
    // Takes the first visible window of the current process in the list and skips those of other
    // processes, so their windows in front do not stop the update.
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w)) {
        if (TbIsWindowVisible(w) && GetWindowProcess(w) == CurrentProcessNumber()) {
            front = w;
            break;
        }
    }
    if (window == nullptr || front != window)
        return;
    uint8_t states[kStandardActionCount];
    for (uint8_t& state : states)
        state = kStateLeaveAlone;
    auto enable = [](int16_t item, bool on) {
        sEnvironment->SetMenuItemEnabled(kEditMenu, item, on);
    };
    const bool environmentInFront = FrontDocumentKindWindow() == ShellWindow(window);
    // Editing needs a document window other than the environment's. When the environment is the
    // front one, items 3 to 6 and actions 1 to 16 and 18 to 21 are turned off.
    for (int16_t item = 3; item <= 6; ++item)
        enable(item, !environmentInFront);
    const uint8_t editState = environmentInFront ? 0 : 1;
    for (int action = 1; action <= 16; ++action)
        states[action] = editState;
    for (int action = 18; action <= 21; ++action)
        states[action] = editState;
    enable(1, false);
    enable(7, false);
    enable(kShowClipboardItem, true);
    states[17] = 0;
    states[22] = 0;
    states[31] = 0;
    states[23] = 1;
    states[24] = sEnvironment->CanAccessDesign() ? 1 : 0;
    // The leave action needs both the loop in control and access groups being set; a method
    // running in place turns it off.
    states[25] = AppEnvironmentTopLevel != 0 && InAccessGroupSetting() ? 1 : 0;
    states[26] = 1;
    // The entries not set above, 0, 27 to 30, 32 and 33, are still 255 when the table is handed
    // over.
    sEnvironment->SetStandardActionStates(states);
}

// --- the environment window's rectangle ---

void GetDefaultApplicationRect(Rect* rect, int16_t mode)
{
    // Mode 0 fills the screen below the menu bar and title: a 1024 by 768 screen at 0,0 with a
    // 20-pixel menu bar gives top 42, left 3, bottom 764, right 1019. Mode 2 gives the 2 by 2
    // shrunk rectangle around the origin. Another mode leaves the rectangle as it was, so the
    // caller must have set it.
    if (rect == nullptr)
        return;
    if (mode == 0) {
        Rect screen;
        GetScreenBounds(&screen, false);
        *rect = Rect{int16_t(screen.top + GetNativeMenuBarHeight() + kTitleHeight + 2), int16_t(screen.left + 3),
            int16_t(screen.bottom - 4), int16_t(screen.right - 5)};
    } else if (mode == 2) {
        *rect = Rect{-1, -1, 1, 1};
    }
}

// Prefers the user's stored rectangle to the structure's, moves it until its title can be reached,
// and falls back on the default when it is empty or still off the screen. It only computes; the
// window is not touched.
Rect ComputeApplicationWindowRect()
{
    Rect r{};
    uint16_t flags = 0;
    if (!sEnvironment->UserWindowRect(&r)) {
        r = Rect{};
        // Without a stored rectangle r stays empty and the default placement is used.
        (void)sEnvironment->StructureWindowRect(&r, &flags);
    }
    const Rect strip{int16_t(r.top - 20), r.left, int16_t(r.top - 7), r.right};
    Rect usable;
    GetScreenBounds(&usable, false);
    usable.top = int16_t(usable.top + 20 + MainToolbarHeight());
    usable.bottom = int16_t(usable.bottom + 20);
    if (!SectRect(strip, usable)) {
        // Puts the top 45 pixels below the toolbar's height. With a screen top of 0, a 30-pixel
        // toolbar and a stored top of 10, the strip from -10 to 3 misses the usable area, which
        // starts at 50; the shift of 65 makes the top 75 and the strip 55 to 68.
        OffsetRect(r, 0, int16_t(MainToolbarHeight() + 45 - r.top));
        if (r.left < 0)
            OffsetRect(r, int16_t(-r.left), 0);
    }
    // Tested after the shift, which keeps the width: an empty rectangle overlaps nothing, is
    // moved, and is still empty here.
    if (r.right <= r.left) {
        GetDefaultApplicationRect(&r, 0);
        return r;
    }
    Rect screen;
    GetScreenBounds(&screen, true);
    const Rect titleStrip{r.top, r.left, int16_t(r.top + 18), r.right};
    if (!SectRect(titleStrip, screen))
        GetDefaultApplicationRect(&r, 0);
    return r;
}

void InitApplicationWindowRect()
{
    Rect r = ComputeApplicationWindowRect();
    // A rectangle under 30 pixels either way is replaced too, so a stored 25-pixel height does not
    // come back as a sliver.
    if (!IsTitleStripOnScreen(r) || r.bottom - r.top < 30 || r.right - r.left < 30)
        GetDefaultApplicationRect(&r, 0);
    Rect ignored;
    uint16_t flags = 0;
    if (sEnvironment->StructureWindowRect(&ignored, &flags)
        && (flags & kShrunkFlagsMask) == kShrunkFlags)
        ApplicationWindowShrunk = 1;
    gDatabaseSettingsRecord.applicationWindowRect = r;
}

void PlaceApplicationWindow()
{
    WindowPtr window = EnvironmentToolboxWindow();
    if (window == nullptr)
        return;
    const Rect r = ComputeApplicationWindowRect();
    // Read before the move, because the old position tells whether the window was parked off the
    // screen at -5000 or beyond and must now be shown.
    const Rect content = TbGetWindowContentRect(window);
    SizeAndMove(window, r);
    if (content.left <= kOffscreenLeft)
        ShowProcessWindow(window);
    InvalWholeWindow(window);
}

void ShrinkApplicationWindow()
{
    ApplicationWindowShrunk = 1;
    WindowPtr window = EnvironmentToolboxWindow();
    if (window == nullptr)
        return;
    const Rect global = TbGetWindowContentRect(window);
    // The rectangle is kept only while the title strip can be seen. A window already shrunk has a
    // strip of negative width, so shrinking it twice does not overwrite the good rectangle with
    // the small one.
    if (IsTitleStripOnScreen(global)) {
        gDatabaseSettingsRecord.applicationWindowRect = global;
        SaveApplicationWindowRect();
    }
    Rect shrunk;
    GetDefaultApplicationRect(&shrunk, 2);
    SizeAndMove(window, shrunk);
    InvalWholeWindow(window);
}

void RestoreApplicationWindow()
{
    WindowPtr window = EnvironmentToolboxWindow();
    if (window == nullptr)
        return;
    // A window that is not shrunk keeps the place it has now, as the stored rectangle may be older
    // than the user's last move.
    if (ApplicationWindowShrunk != 0)
        SizeAndMove(window, gDatabaseSettingsRecord.applicationWindowRect);
    ApplicationWindowShrunk = 0;
    ShowProcessWindow(window);
}

void SaveApplicationWindowRect()
{
    WindowPtr window = EnvironmentToolboxWindow();
    if (window == nullptr)
        return;
    const Rect global = TbGetWindowContentRect(window);
    // The user's record takes the rectangle alone; without one the structure keeps it.
    if (sEnvironment->SaveUserWindowRect(global))
        return;
    sEnvironment->SaveStructureWindowRect(global);
}

// --- the background ---

Rect CentredPictureRect(const Rect& port, const Rect& frame)
{
    const int32_t width = frame.right - frame.left;
    const int32_t height = frame.bottom - frame.top;
    // Centres by halving the spare room: a 200 by 100 picture in an 800 by 600 port lands at left
    // 300, top 250. A larger picture gets a negative offset and loses its edges evenly: 300 wide
    // in 100 starts at -100.
    const int32_t left = ((port.right - port.left) - width) / 2;
    const int32_t top = ((port.bottom - port.top) - height) / 2;
    return Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
}

void DrawApplicationBackground()
{
    WindowPtr window = EnvironmentToolboxWindow();
    if (window == nullptr)
        return;
    StPortSetter port(TbGetWindowPort(window));
    const Rect portRect = PortRect(window);
    TbClipRect(portRect);
    taskuser* context = CurrentLanguageContext();
    if (context != nullptr) {
        context->drawingRect[0] = portRect.top;
        context->drawingRect[1] = portRect.left;
        context->drawingRect[2] = portRect.bottom;
        context->drawingRect[3] = portRect.right;
    }
    if (NativeDeviceContext* dc = port.DeviceContext()) {
        // a failed fill leaves the old pixels; the port's right and bottom
        // are outside it, the fill takes the last pixels inside
        (void)NativeDCFillRectangle(dc, portRect.left, portRect.top, portRect.right + 1, portRect.bottom + 1,
            NativeStockBrush(NativeStockBrushKind::kWhite));
    }
    const int16_t bar = context != nullptr ? context->processMenuBar : int16_t(0);
    Handle picture = nullptr;
    bool pseudo = false;
    // A menu bar can bring its own background, looked up as 500 plus its number, so bar 1 uses
    // 501. Without a bar, the pseudo layer or a match, the standard picture 5002 is taken.
    if (bar != 0 && PseudoResLayerPresent()) {
        picture = PseudoGetResource(kBackgroundPictureType, int16_t(bar + kMenuBarPictureBase), true);
        pseudo = picture != nullptr;
    }
    if (picture == nullptr)
        picture = TbGetResource(kPictureType, kDefaultBackgroundPicture);
    Rect frame;
    // A missing picture or one too short to hold a frame leaves the plain white fill.
    if (picture != nullptr && PictureFrame(picture, &frame))
        sEnvironment->DrawPicture(picture, CentredPictureRect(portRect, frame));
    // Only a picture from the pseudo layer is flagged; one from the ordinary resources is not.
    if (pseudo)
        PseudoSetResourceFlag(picture);
    TbWindowDrawn(window);
}

void ApplicationBackgroundUpdateHandler(ShellWindow window, int32_t /*data*/)
{
    auto* toolbox = static_cast<WindowPtr>(window);
    if (toolbox == nullptr || !TbIsWindow(toolbox))
        return;
    StPortSetter port(TbGetWindowPort(toolbox));
    // The painting must stay between begin and end, which bracket one window update.
    BeginWindowUpdate(window);
    DrawApplicationBackground();
    EndWindowUpdate(window);
}

void ApplicationBackgroundEventHandler(void* event, int32_t /*data*/)
{
    WindowPtr window = EnvironmentToolboxWindow();
    if (window == nullptr)
        return;
    // Without an event the call means repaint now: the whole window is invalidated first, so that
    // the update that follows covers all of it.
    if (event == nullptr) {
        InvalWholeWindow(window);
        ApplicationBackgroundUpdateHandler(window, 0);
        return;
    }
    const auto* record = static_cast<const TbEventRecord*>(event);
    // The limits are not a place on the screen: top and left hold the smallest height and width,
    // 70 and 100, and bottom and right the largest.
    const Rect limits{kMinimumGrowHeight, kMinimumGrowWidth, 32767, 32767};
    const int32_t size = TbGrowWindow(window, record->where, limits);
    // The new width is in the low word and the height in the high one: 0x00C8012C is 300 wide and
    // 200 high. A result of 0 leaves the size alone.
    if (size != 0)
        TbSizeWindow(window, int16_t(size & 0xFFFF), int16_t(size >> 16), true);
}
