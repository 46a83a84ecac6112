#include "app/shell/MainToolbar.h"
#include "app/shell/Diagnostics.h"

#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"
#include "app/shell/WindowServices.h"
#include "framework/controls/VDockView.h"
#include "framework/controls/VEditBox.h"
#include "framework/controls/VStatusBar.h"
#include "framework/controls/VTextDropDown.h"
#include "framework/controls/VToolBar.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VCommandMgr.h"
#include "framework/ui/VFocusMgr.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VWindow.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VClic.h"
#include "framework/core/VStr.h"
#include "framework/core/VTask_Root.h"
#include "framework/files/VMacResFile.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCommandCount = 8;
constexpr int32_t kWindowHeight = 80;
const char* const kChoices[] = {"Cities", "Countries", "Rivers"};

std::string TextOf(const VString& text)
{
    char buffer[256];
    text.ToCString(buffer, int32_t(sizeof buffer), kCharSetAnsi);
    return buffer;
}

void Print(const std::string& line)
{
    ReportLine("toolbar " + line);
}

void FitWindowToBars();

// The commands of the toolbar's items, and what their use does.
class ToolbarCommands final : public VWindowHandler {
public:
    ToolbarCommands()
    {
        for (int32_t n = kMainToolbarFirstCommand; n < kMainToolbarFirstCommand + kCommandCount; ++n)
            Add(n);
        Add(kMainToolbarSearchCommand);
        Add(kMainToolbarChoiceCommand);
        Add(kMainToolbarStatusCommand);
        Add(kMainToolbarRecordsMenuCommand);
        Add(kMainToolbarBarMenuCommand);
        // The bars' own commands of their context menus: hide and dock.
        Add(kBarMenuCommand);
        Add(kBarMsgHide);
        Add(kBarMsgDock);
        Add(kBarMsgToolbarsDialog);
        auto* choices = new VArrayString(int32_t(std::size(kChoices)));
        for (size_t i = 0; i < std::size(kChoices); ++i) {
            VStr<63> text;
            text.FromCString(kChoices[i], kSourceAnsi);
            choices->FromVString(text, int32_t(i) + 1);
        }
        if (VCommand* choice = fCommands.GetCommand(kMainToolbarChoiceCommand))
            choice->SetChoiceList(choices, /*shared=*/false);
        else
            delete choices;
    }
    VCommand* FindCommand(int32_t number) override { return fCommands.GetCommand(number); }
    uint8_t HandleMessage(VFrame*, int32_t code, intptr_t) override
    {
        if (code == kBarMsgBarsChanged) {
            FitWindowToBars();
            return 0;
        }
        VCommand* command = FindCommand(code);
        if (command == nullptr || code == kMainToolbarStatusCommand || code == kBarMsgHide || code == kBarMsgDock
            || code == kBarMsgToolbarsDialog || code == kBarMenuCommand || code == kMainToolbarRecordsMenuCommand
            || code == kMainToolbarBarMenuCommand)
            return 0;
        std::string line;
        if (code == kMainToolbarSearchCommand || code == kMainToolbarChoiceCommand) {
            VStr<255> text;
            command->GetTextValue(text);
            line = (code == kMainToolbarSearchCommand ? "search " : "choice ") + TextOf(text);
        } else {
            line = "command " + std::to_string(code);
        }
        Print(line);
        VStr<255> status;
        status.FromCString(line.c_str(), kSourceAnsi);
        if (VCommand* shown = fCommands.GetCommand(kMainToolbarStatusCommand))
            shown->SetTextValue(nullptr, status, 1);
        return 1;
    }

private:
    void Add(int32_t number)
    {
        VStr<63> name;
        auto* command = new VCommand(number, name, false);
        // Without room for it the number has no command: its items do nothing.
        if (!fCommands.SetCommand(number, command))
            delete command;
    }
    VCommandMgr fCommands;
};

// The bars' owners are the scheduler's processes: a floating bar's call
// to its owner waits, yielding, only while that process still runs.
class SchedulerBarProcesses final : public BarProcessDelegate {
public:
    int32_t CurrentProcess() override { return CurrentProcessNumber(); }
    bool IsProcessRunning(int32_t process) override
    {
        const ProcessRecord* record = IsValidProcess(int16_t(process)) ? GetProcessRecord(int16_t(process)) : nullptr;
        return record != nullptr && record->inUse && !record->finished;
    }
    void YieldToOthers() override { YieldNow(); }
    // The owner hears of a waiting call through an application event.
    void WakeProcess(int32_t process) override
    {
        // A process gone answers nothing: the caller stops waiting.
        (void)PostProcessEvent(int16_t(process), kWakeForBarCall, 0);
    }
    VTask_Root* MakeFloaterTask(VDockView& dock) override
    {
        return sFloaterTaskMaker != nullptr ? sFloaterTaskMaker(&dock) : nullptr;
    }
    // The task's loop ends at its next event. Only a process that still
    // runs is waited for (one the scheduler already disposed of would never
    // end), and a call of its windows that waits for this process is
    // answered meanwhile, or neither could go on.
    void EndFloaterTask(VTask_Root& task) override;

    // The application event that wakes the owner: 'TBAR'.
    static constexpr uint32_t kWakeForBarCall = 0x54424152;
    static FloaterTaskMaker sFloaterTaskMaker;
};
FloaterTaskMaker SchedulerBarProcesses::sFloaterTaskMaker = nullptr;
SchedulerBarProcesses sBarProcesses;

struct MainToolbar {
    ToolbarCommands commands;
    VMacResFile file{TbCurResFile()};
    VWindow* window = nullptr;
    VDockView* dock = nullptr;
    // A field of the toolbar took the keyboard with the last press.
    bool keys = false;
};
MainToolbar* sToolbar = nullptr;

void SchedulerBarProcesses::EndFloaterTask(VTask_Root& task)
{
    const int32_t process = task.GetProcess();
    task.VTask_Root::Quit();
    while (task.GetProcess() != 0 && IsProcessRunning(process)) {
        if (sToolbar != nullptr && sToolbar->dock != nullptr)
            sToolbar->dock->AnswerFloatingCalls();
        YieldNow();
    }
}

// A bar shown (the menu toolbar from the toolbars dialog) may need more
// room than the window has: the window grows to its bars. It never shrinks,
// so a bar hidden leaves its place empty rather than moving what lies
// below the toolbar.
void FitWindowToBars()
{
    if (sToolbar == nullptr || sToolbar->window == nullptr || sToolbar->dock == nullptr)
        return;
    VDockView* dock = sToolbar->dock;
    const int32_t needed = dock->GetTopMargin() + dock->GetStatusHeight();
    if (needed <= sToolbar->window->GetHeight())
        return;
    const int32_t width = sToolbar->window->GetWidth();
    sToolbar->window->Resize(width, needed, kInvalidateNone);
    dock->Resize(width, needed, kInvalidateNone);
    sToolbar->window->InvalidateAll(kInvalidateLater);
}

WindowPtr ToolbarWindow()
{
    return sToolbar != nullptr && sToolbar->window != nullptr
        ? static_cast<WindowPtr>(sToolbar->window->GetWindowRecord())
        : nullptr;
}

// The toolbox window moves; the frame tree keeps its origin at the
// window's corner, where the clicks' and the mouse's local points are taken.
void PlaceUnderMenuBar(VWindow* window)
{
    TbMoveWindow(static_cast<WindowPtr>(window->GetWindowRecord()), 0, TbGetMenuBarHeight(), /*front=*/false);
}

void DrawToolbar(ShellWindow, int32_t)
{
    if (sToolbar == nullptr || sToolbar->window == nullptr)
        return;
    (void)sToolbar->window->DrawUpdate();   // nothing to draw is fine
}

bool MakeToolbar()
{
    sToolbar = new MainToolbar;
    sToolbar->file.SetWholeChain(true);
    auto* window = new VWindow(&sToolbar->commands, kWindowKindPlain, false, false, false);
    sToolbar->window = window;
    Rect screen{};
    GetScreenBounds(&screen, true);
    const int32_t width = screen.right - screen.left;
    PlaceUnderMenuBar(window);
    window->Resize(width, kWindowHeight, kInvalidateNone);
    auto* dock = new VDockView(window);
    dock->SetProcessDelegate(&sBarProcesses);
    sToolbar->dock = dock;
    dock->Resize(width, kWindowHeight, kInvalidateNone);
    {
        VFramePainterGuard painter(*window);
        dock->LoadBars(painter.Get(), &sToolbar->file, kMainToolbarDock);
    }
    if (dock->GetBarCount() == 0)
        return false;
    // The window is as high as its bars.
    window->SetVisible(true);
    dock->LayoutBars();
    const int32_t height = dock->GetTopMargin() + dock->GetStatusHeight();
    window->Resize(width, height, kInvalidateNone);
    dock->Resize(width, height, kInvalidateNone);
    ShellWindow shell = window->GetWindowRecord();
    RegisterWindow(kWindowClassFloating, shell, 1, false);
    SetWindowUpdateHandler(shell, &DrawToolbar, 0, nullptr, nullptr);
    window->InvalidateAll(kInvalidateLater);
    return true;
}

// The window of a bar torn off the toolbar, when the toolbox window is one.
VToolBarWindow* FloatingWindowOf(WindowPtr window)
{
    if (sToolbar == nullptr || sToolbar->dock == nullptr || window == nullptr)
        return nullptr;
    for (VToolBar* bar : sToolbar->dock->BarsOnSide(kDockFloating)) {
        VToolBarWindow* floating = bar->GetFloatingWindow();
        if (floating != nullptr && static_cast<WindowPtr>(floating->GetWindowRecord()) == window)
            return floating;
    }
    return nullptr;
}

// A press may have torn a bar off or docked one: the toolbar's window and
// the floating ones show what changed at once.
void DrawChanges()
{
    if (sToolbar == nullptr || sToolbar->dock == nullptr)
        return;
    // Windows of bars docked again go, and their entries with them; the
    // process layer hands the events of a new floating window to the main
    // process, whose event loop gives them to the toolbar.
    sToolbar->dock->Idle();
    PurgeClosedWindows();
    // Nothing to update is no error.
    (void)sToolbar->window->DrawUpdate();
    // The floating windows seen at the last pass: a new one is reported once
    // (the floater task may have given it its process already).
    static std::vector<const void*> sFloatingSeen;
    std::vector<const void*> seen;
    for (VToolBar* bar : sToolbar->dock->BarsOnSide(kDockFloating)) {
        if (VToolBarWindow* floating = bar->GetFloatingWindow()) {
            // The floater task's process takes the window's events.
            const VTask_Root* task = sToolbar->dock->FloaterTask();
            const int16_t process = task != nullptr && task->GetProcess() != 0 ? int16_t(task->GetProcess()) : 1;
            const void* record = floating->GetWindowRecord();
            const bool fresh = std::find(sFloatingSeen.begin(), sFloatingSeen.end(), record) == sFloatingSeen.end();
            seen.push_back(record);
            RegisterWindow(kWindowClassFloating, floating->GetWindowRecord(), process, false);
            if (fresh && process != 1)
                Print("window floats in a process of its own");
            // Nothing to update is no error.
            (void)floating->DrawUpdate();
        }
    }
    sFloatingSeen = std::move(seen);
}

// Whether a field of the toolbar holds the keyboard.
bool FieldHasKeys()
{
    if (sToolbar == nullptr || sToolbar->window == nullptr || !sToolbar->window->IsShown())
        return false;
    VFocusMgr* focus = sToolbar->window->GetFocusManager();
    return sToolbar->keys && focus != nullptr && focus->GetFocused() != nullptr;
}

} // namespace

bool ShowMainToolbar(bool show)
{
    if (show && sToolbar == nullptr) {
        if (!MakeToolbar()) {
            ReleaseMainToolbar();
            return false;
        }
        Print("shown");
        return true;
    }
    if (sToolbar == nullptr)
        return true;
    // Under the menu bar, which may have come since the window was made.
    if (show)
        PlaceUnderMenuBar(sToolbar->window);
    if (sToolbar->window->IsVisible() != show) {
        sToolbar->window->SetVisible(show);
        Print(show ? "shown" : "hidden");
    }
    if (show)
        sToolbar->window->InvalidateAll(kInvalidateLater);
    return true;
}

bool IsMainToolbarShown()
{
    return sToolbar != nullptr && sToolbar->window != nullptr && sToolbar->window->IsVisible();
}

bool MainToolbarTakesEvent(const TbEventRecord& event)
{
    WindowPtr toolbar = ToolbarWindow();
    if (toolbar == nullptr)
        return false;
    // The calls of floating windows that wait for this process are answered
    // at each of its events; the event that woke it for them is taken.
    sToolbar->dock->AnswerFloatingCalls();
    if (event.what == kApplicationEvent && uint32_t(event.message) == SchedulerBarProcesses::kWakeForBarCall) {
        DrawChanges();
        return true;
    }
    if (!sToolbar->window->IsVisible())
        return false;
    switch (event.what) {
    case kTbMouseDownEvent:
    case kTbRightMouseDownEvent: {
        WindowPtr window = nullptr;
        const int16_t part = TbFindWindow(event.where, &window);
        if (VToolBarWindow* floating = FloatingWindowOf(window)) {
            // A bar torn off the toolbar: its items, or its face, which
            // drags it back onto the toolbar or elsewhere.
            if (part == kTbInContent) {
                VClic click(event, floating->GetNativeWindow());
                // A click on no button does nothing.
                (void)floating->DispatchClick(click);
                sToolbar->keys = true;
            }
            DrawChanges();
            return true;
        }
        if (window != toolbar) {
            // A press elsewhere takes the keyboard from the toolbar's fields.
            sToolbar->keys = false;
            return false;
        }
        if (part != kTbInContent)
            return true;
        VClic click(event, sToolbar->window->GetNativeWindow());
        // A click on no button does nothing.
        (void)sToolbar->window->DispatchClick(click);
        sToolbar->keys = true;
        DrawChanges();
        return true;
    }
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent: {
        // Keys with Ctrl stay the menus'.
        if (!FieldHasKeys() || (event.modifiers & kTbCommandKeyModifier) != 0)
            return false;
        // A key the bar does not take goes nowhere else.
        (void)sToolbar->window->DoKey(VKeySwitch(event, false));
        return true;
    }
    case kTbUpdateEvent:
        if (VToolBarWindow* floating = FloatingWindowOf(TbGetEventWindow(event))) {
            // Nothing to update is no error.
            (void)floating->DrawUpdate();
            return true;
        }
        if (TbGetEventWindow(event) != toolbar)
            return false;
        DrawToolbar(toolbar, 0);
        return true;
    default:
        return false;
    }
}

void SetMainToolbarFloaterTasks(FloaterTaskMaker maker)
{
    SchedulerBarProcesses::sFloaterTaskMaker = maker;
}

void ReleaseMainToolbar()
{
    if (sToolbar == nullptr)
        return;
    if (sToolbar->window != nullptr) {
        ForgetWindow(sToolbar->window->GetWindowRecord());
        sToolbar->window->Close();
        delete sToolbar->window;
    }
    delete sToolbar;
    sToolbar = nullptr;
}
