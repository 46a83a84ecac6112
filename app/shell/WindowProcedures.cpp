#include "app/shell/WindowProcedures.h"

#include "process/PendingUpdates.h"
#include "process/ProcessControl.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "process/WindowActivation.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "platform/native/NativeWakeEvent.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

namespace {

constexpr uint32_t kExitMessage = 0x45584954;   // 'EXIT'

// Written only by the frame's kActivate case. It starts true, so a click that comes before any
// activation message is not taken for one that wakes the program.
bool sApplicationActive = true;
std::vector<std::string> sOpenDocuments;

WindowPtr W(ShellWindow window)
{
    return static_cast<WindowPtr>(window);
}

// Tests for null before asking the toolbox, so callers may pass the window of any message
// unchecked.
bool IsToolboxWindow(ShellWindow window)
{
    return window != nullptr && TbIsWindow(W(window));
}

} // namespace

int32_t FrameWindowProc(const ShellMessage& message)
{
    if (message.window != nullptr)
        return ChildWindowProc(message, /*isMdiChild=*/false);
    switch (message.kind) {
    case ShellMessageKind::kClose:
        // Quitting is only posted as an event here, so the caller gets 0 whether or not the
        // windows agreed.
        if (AskChildWindowsToClose())
            PostQuitEvent();
        return 0;
    case ShellMessageKind::kQueryEndSession:
        if (message.logOff) {
            // At log-off the windows are not asked: the flags are set at once and 0 is answered.
            // No quit event is posted in this branch; kEndSession posts one.
            EndMainProcessRequested = true;
            MainProcessEnded = true;
            QuitForGood = true;
            LogOffRequest = true;
            return 0;
        }
        return AskChildWindowsToClose() ? 1 : 0;
    case ShellMessageKind::kEndSession:
        // The end of the user's session: the quit sequence runs for good.
        EndMainProcessRequested = true;
        QuitForGood = true;
        ReopenRequested = false;
        PostQuitEvent();
        return 0;
    case ShellMessageKind::kActivate:
        sApplicationActive = message.active;
        SetApplicationInBackground(!message.active);
        UpdateWindowHilites();
        return 0;
    case ShellMessageKind::kDrop:
        if (message.files != nullptr)
            AcceptDroppedFiles(nullptr, *message.files, /*fromChild=*/false);
        return 0;
    case ShellMessageKind::kColours:
    case ShellMessageKind::kClipboardChanged:
        // Every window is drawn again with the new colours or scrap.
        for (int16_t i = 1; i <= CountWindows(); ++i) {
            // The table counts from 1, and an index without an entry is skipped.
            if (const WindowTableEntry* entry = WindowEntryAt(i))
                InvalWholeWindow(entry->window);
        }
        return 0;
    default:
        return 0;
    }
}

int32_t ChildWindowProc(const ShellMessage& message, bool /*isMdiChild*/)
{
    ShellWindow window = message.window;
    switch (message.kind) {
    case ShellMessageKind::kQueryEndSession:
        return 1;   // the program's windows agree
    case ShellMessageKind::kClose:
        return AskChildWindowsToClose() ? 1 : 0;
    case ShellMessageKind::kPaint:
        // Drawn by its handler inside its process; otherwise the next
        // scheduler step polls at once and the owner gets the update.
        if (!IsToolboxWindow(window) || UpdateWindowNow(window) != 0)
            NativePostWake();
        return 0;
    case ShellMessageKind::kSizeMove: {
        // A held click of a window with an event handler goes to its process.
        const WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/false);
        // Delivered only when the main fiber is running; in any other process the message is
        // answered with 0 and nothing is called.
        if (entry != nullptr && entry->eventHandler != nullptr && CurrentProcessNumber() == MainFiber)
            DeliverWindowClickCallIn(window);
        return 0;
    }
    case ShellMessageKind::kMouse:
        if (message.buttonDown && message.rightButton && message.controlKey && IsToolboxWindow(window)) {
            // Control and the right button drag the window.
            const Rect limits{-32000, -32000, 32000, 32000};
            // Point takes the vertical coordinate first. Returning 1 here also keeps this click
            // from reaching the activation below, so an inactive program can have its window
            // dragged without coming to the front.
            TbDragWindow(W(window), Point{message.v, message.h}, limits);
            return 1;
        }
        if (message.buttonDown && !sApplicationActive) {
            // No window is set in this message, so FrameWindowProc handles it itself instead of
            // passing it back here.
            ShellMessage activate;
            activate.kind = ShellMessageKind::kActivate;
            activate.active = true;
            // Activation answers nothing.
            (void)FrameWindowProc(activate);
        }
        return 0;
    case ShellMessageKind::kActivate:
        // Only activation can be refused; a deactivation passes on whatever dialogs are open.
        if (message.active && !CanActivateOnClick(window))
            return 0;
        return ActivateProcessWindow(window, false, false) ? 1 : 0;
    case ShellMessageKind::kDrop:
        if (message.files != nullptr)
            AcceptDroppedFiles(window, *message.files, /*fromChild=*/true);
        return 0;
    default:
        return 0;
    }
}

// Asks the windows in list order and stops at the first that answers 0. With no windows the answer
// is true. It sends kQueryEndSession, not kClose, because the child's kClose case calls this
// function and would recurse without end.
bool AskChildWindowsToClose()
{
    ShellMessage query;
    query.kind = ShellMessageKind::kQueryEndSession;
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window)) {
        query.window = window;
        if (ChildWindowProc(query, false) == 0)
            return false;
    }
    return true;
}

// The event carries no paths, only the news that some wait, so they are stored before it is
// posted. Drops add up: two files and then three, with no taker between, give five paths in one
// take, and the taker for the second event then finds an empty list.
void AcceptDroppedFiles(ShellWindow /*window*/, const std::vector<std::string>& files, bool /*fromChild*/)
{
    if (files.empty())
        return;
    for (const std::string& path : files)
        sOpenDocuments.push_back(path);
    (void)PostProcessEvent(0, kOpenDocumentsMessage, 0);   // the list stays for the next taker
}

// The swap hands over the paths and leaves the shared list empty, so each request is taken once.
std::vector<std::string> TakeOpenDocumentRequests()
{
    std::vector<std::string> taken;
    taken.swap(sOpenDocuments);
    return taken;
}

// The exit request travels as a mouse-down event, told from a real click only by its message
// value. The fields not set here stay zero.
void PostExitEvent()
{
    TbEventRecord record{};
    record.what = kTbMouseDownEvent;
    record.message = kExitMessage;
    record.when = TbTickCount();
    TbPostEventRecord(record);
}

bool IsSameLayerSibling(ShellWindow window, ShellWindow other)
{
    // A null or stale window has no siblings, not even itself.
    if (!IsToolboxWindow(window) || !IsToolboxWindow(other))
        return false;
    // Under the frame, windows of the same family (floating or not) are siblings.
    return (GetWindowKind(window) == kWindowClassFloating) == (GetWindowKind(other) == kWindowClassFloating);
}

// Decides whether a click may bring a window forward. A modal dialog yields only to a dialog of
// its own process, while a document is held back by a visible modal dialog of any process. Windows
// without a table entry and those of other kinds may always come forward.
bool CanActivateOnClick(ShellWindow window)
{
    const WindowTableEntry* entry = GetWindowEntry(window, /*registerIt=*/false);
    if (!IsToolboxWindow(window) || entry == nullptr)
        return true;
    if (entry->kind == kWindowClassModalDialog) {
        for (WindowPtr other = TbGetWindowList(); other != nullptr; other = TbGetNextWindow(other)) {
            const WindowTableEntry* above = GetWindowEntry(other, /*registerIt=*/false);
            // The first visible modal dialog of this process in list order decides. With dialogs B
            // and A listed in that order, a click on B is allowed and one on A refused.
            if (above != nullptr && TbIsWindowVisible(other) && above->kind == kWindowClassModalDialog
                && above->process == entry->process)
                return other == window;
        }
        return true;
    }
    if (entry->kind == kWindowClassDocument) {
        for (WindowPtr other = TbGetWindowList(); other != nullptr; other = TbGetNextWindow(other)) {
            const WindowTableEntry* dialog = GetWindowEntry(other, /*registerIt=*/false);
            if (dialog != nullptr && TbIsWindowVisible(other) && dialog->kind == kWindowClassModalDialog)
                return false;
        }
    }
    return true;
}

// There is no toolbar window here, so callers must rule out a null window before comparing with
// this answer, or null would pass for the toolbar.
ShellWindow GetToolbarWindow()
{
    return nullptr;
}

bool IsApplicationActive()
{
    return sApplicationActive;
}

// --- commands without meaning here ---

namespace {

void RunUnavailableCommand(CommandFrame* frame)
{
    ReportUnavailableCommand(frame->commandNumber);
}

// Registering and unregistering both walk this list, so a number added here is covered by both.
constexpr int16_t kUnavailableCommands[] = {kUnavailableCommand799, kUnavailableCommand926, kUnavailableCommand927};

} // namespace

void ReportUnavailableCommand(int16_t command)
{
    // OK is set to 0 before the error is raised. Command 799 has its own error; any other number,
    // such as 926 or 927, gets the file command's.
    SetOKStatus(0);
    // Command 926 also clears the last file error, which the document
    // commands keep; until they are built there is no such word to clear.
    RaiseCommandError(command == kUnavailableCommand799 ? kErrCommandUnavailable : kErrFileCommandUnavailable);
}

void RegisterUnavailableCommands()
{
    for (int16_t command : kUnavailableCommands)
        RegisterCommand(command, &RunUnavailableCommand);
}

void UnregisterUnavailableCommands()
{
    for (int16_t command : kUnavailableCommands) {
        if (CommandHandlerFor(command) == &RunUnavailableCommand)
            RegisterCommand(command, nullptr);
    }
}
