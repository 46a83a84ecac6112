// Plug-in areas in windows of their own: the area event record, the sending
// routine with its pairing rules, the external window table and the
// window's life: opening, drawing, events, menu commands, idle time and
// closing.
#include "plugins/ExternalWindows.h"

#include "plugins/PluginCommands.h"
#include "plugins/PluginNotifiers.h"
#include "plugins/Plugins.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/WindowsMenu.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/WindowCommands.h"

#include "process/PendingUpdates.h"
#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "process/StPortSetter.h"
#include "process/WindowTable.h"

#include "framework/graphics/VPainter.h"
#include "framework/util/ClipSaver.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowTracking.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counted in bytes without the length byte, so title buffers are one byte larger.
constexpr int32_t kTitleLimit = 80;
// Ten seconds at the toolbox's sixty ticks a second, counted from the last time a window was seen
// closing.
constexpr uint32_t kQuitWaitTicks = 600;
constexpr int16_t kCommandOpenAreaWindow = 309;
// The edit menus whose items become area events: the user environment's,
// the application environment's (which this client numbers 1704) and the
// other edit menu plug-ins were told of.
constexpr int32_t kEditMenu = 1701;
constexpr int32_t kApplicationEditMenu = 1704;
constexpr int32_t kOtherEditMenu = 1500;
// As a whole menu command, menu number in the high word: menus 0x2000 to 0x20FF with any item.
constexpr int32_t kPluginMenuRangeFirst = 0x20000000;
constexpr int32_t kPluginMenuRangeLast = 0x20FFFFFF;
constexpr uint32_t kWhite = 0xFFFFFF;

// One external window. The proxy area stands for the form object the
// window has not: its routine, rectangle, private data and pairing bytes.
struct ExternalWindowEntry {
    WindowPtr window = nullptr;
    unsigned char routineName[32] = {};
    int16_t routine = 0;
    // The plug-in's own value, handed to it by address on each call. Still 0 after the init event,
    // it means the window was refused.
    int32_t privateData = 0;
    Rect remembered{};
    uint8_t flag = 0;
    uint8_t offscreen = 0;
    // 1 from an activate until its deactivate. Copied to the proxy area before a call and back
    // after it, so that the sending routine can drop repeats.
    uint8_t activePair = 0;
    uint8_t selectedPair = 0;
    // The process that opened the window. Events are sent only while it is the current one.
    int16_t process = 0;
    // Owned by the entry and freed with it.
    std::unique_ptr<VPlugInNotifierList> notifiers;
    // Open, close requested (by a quit running in another process, for the owner to carry out) or
    // closing (inside CloseExternalWindow). A refused close sets it back to open.
    int32_t state = kExternalOpen;
    // The drag-and-drop properties block the plug-in set (empty: none).
    std::vector<uint8_t> dragProperties;
};

// The window whose area an event is being sent to, null when none.
WindowPtr sCalledWindow = nullptr;

// Entries are held by pointer, so an ExternalWindowEntry* survives growth of the vector and dies
// only when its own entry is erased. Indexes count from 1 and move down when an earlier entry
// goes. A plug-in call can do either, so after one the window is looked up again instead of
// trusting an old index or pointer.
std::vector<std::unique_ptr<ExternalWindowEntry>>& Table()
{
    static std::vector<std::unique_ptr<ExternalWindowEntry>> table;
    return table;
}

// Index 0, the answer of FindExternalWindowIndex for an unknown window, gives null like an index
// past the end, so a lookup can be passed straight in.
ExternalWindowEntry* EntryAt(int16_t index)
{
    auto& table = Table();
    return index >= 1 && index <= int16_t(table.size()) ? table[size_t(index - 1)].get() : nullptr;
}

// The content rectangle moved to the origin of the window's own port: top 100, left 50, bottom
// 400, right 250 becomes 0, 0, 300, 200.
Rect LocalRect(WindowPtr window)
{
    const Rect content = TbGetWindowContentRect(window);
    return Rect{0, 0, int16_t(content.bottom - content.top), int16_t(content.right - content.left)};
}

// Both are Pascal strings: the length bytes must agree before the text is compared, and case
// counts.
bool SameName(const unsigned char* a, const unsigned char* b)
{
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The toolbox window definition of a window kind as methods give it.
int16_t ProcIdOfKind(int32_t kind)
{
    switch (kind) {
    case 1: return kTbDialogBoxProc;
    case 2: return kTbPlainBoxProc;
    case 3: return kTbAltDialogBoxProc;
    case 4: return kTbNoGrowDocumentProc;
    case 5: return kTbMovableDialogProc;
    case 8: return kTbZoomDocumentProc;
    case 12: return kTbZoomNoGrowProc;
    default: return kTbDocumentProc;
    }
}

void UpdateExternalWindow(ShellWindow window, int32_t)
{
    (void)DrawExternalWindow(static_cast<WindowPtr>(window)); // an update asks for no answer
}

// Sends a code with the fields given and the rest of the record as it is.
void SendCode(int16_t index, int16_t what, int32_t message = 0, int32_t when = 0)
{
    gAreaEvent.what = what;
    gAreaEvent.message = message;
    gAreaEvent.when = when;
    SendExternalWindowEvent(index, kAreaSendAsIs);
}

// Overwrites the shared record with the event, its point turned into the window's coordinates. The
// conversion works in the current port, so the window's port is set around it.
void CopyToolboxEvent(const TbEventRecord& event, WindowPtr window)
{
    Point local = event.where;
    {
        StPortSetter setter(TbGetWindowPort(window));
        TbGlobalToLocal(&local);
    }
    gAreaEvent.what = event.what;
    gAreaEvent.message = int32_t(event.message);
    gAreaEvent.when = int32_t(event.when);
    gAreaEvent.whereV = local.v;
    gAreaEvent.whereH = local.h;
    gAreaEvent.modifiers = int16_t(event.modifiers);
}

// Area calls run in the language context of the window's process, so a window of another process
// has to wait for its owner or for a switch of context.
bool OwnedByCurrentProcess(const ExternalWindowEntry& entry)
{
    return entry.process == CurrentProcessNumber();
}

// The front window when it is an external window of the current process.
int16_t FrontOwnExternalWindow()
{
    const int16_t index = FindExternalWindowIndex(TbFrontWindow());
    const ExternalWindowEntry* entry = EntryAt(index);
    return entry != nullptr && OwnedByCurrentProcess(*entry) ? index : 0;
}

// Skips a null window and one already gone. The second test is needed because HideAndCloseWindow
// may have disposed of the window, and it must not be disposed of twice.
void DisposeEntryWindow(WindowPtr window)
{
    if (window == nullptr || !TbIsWindow(window))
        return;
    TbHideWindow(window);
    HideAndCloseWindow(window);
    if (TbIsWindow(window))
        TbDisposeWindow(window);
}

// A routine whose plug-in's resources (else the open resource chain) hold
// a 'WNVS' resource of the routine's number opens its window hidden: the
// plug-in shows it itself.
bool OpensHidden(const PluginCommandEntry& routine)
{
    const PluginRecord* record = PluginAt(routine.pluginIndex);
    Handle marker = nullptr;
    if (record != nullptr && record->resourceFile >= 0) {
        // The plug-in's file is made current only for the lookup, which searches that one file;
        // the caller's file is put back whether or not the marker was found.
        const int16_t saved = TbCurResFile();
        TbUseResFile(record->resourceFile);
        marker = TbGet1Resource(FourCC("WNVS"), routine.itemNumber);
        TbUseResFile(saved);
    } else {
        marker = TbGetResource(FourCC("WNVS"), routine.itemNumber);
    }
    if (marker == nullptr)
        return false;
    TbReleaseResource(marker);
    return true;
}

// "Open area window": left; top; right; bottom; kind; title; area routine.
void CmdOpenAreaWindow(CommandFrame* frame)
{
    const int32_t left = GetArgLong(frame, 1);
    const int32_t top = GetArgLong(frame, 2);
    const int32_t right = GetArgLong(frame, 3);
    const int32_t bottom = GetArgLong(frame, 4);
    int32_t kind = GetArgLong(frame, 5);
    unsigned char title[256] = {};
    GetArgPString(frame, 6, title);
    unsigned char routine[256] = {};
    GetArgPString(frame, 7, routine);
    // A negative kind asks for the variant (a close box) of the positive one.
    if (kind < 0)
        kind = -kind;
    WindowPtr window = nullptr;
    if (routine[0] != 0) {
        // Coordinates stop at the 16-bit limits: 40000 becomes 32767, where a plain cast would
        // wrap to -25536.
        const auto clamp = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
        const Rect bounds{clamp(top), clamp(left), clamp(bottom), clamp(right)};
        window = OpenExternalWindow(routine, bounds, title, ProcIdOfKind(kind), /*keepOnScreen=*/true);
    }
    // The method gets 0 when the routine name is empty or unknown, when the window could not be
    // made and when the plug-in refused it.
    SetResultLong(frame, window != nullptr ? ReferenceOfWindow(window) : 0);
}

} // namespace

// --- sending ---

int16_t FindAreaRoutine(const unsigned char* name)
{
    // Answers a command number counted from 1, or 0 for a null, empty or unknown name. The first
    // match in command order wins, whether exact or without the prefix: "%Area" has length 5, and
    // 5 - 1 equals the 4 of "Area", so its bytes from the second character on are compared.
    if (name == nullptr || name[0] == 0)
        return 0;
    const int16_t count = PluginCommands().count;
    for (int16_t command = 1; command <= count; ++command) {
        PluginCommandEntry entry;
        if (!GetPluginCommand(command, &entry) || entry.pluginIndex == 0)
            continue;
        if (SameName(entry.name, name))
            return command;
        // The listed name without its prefix character ("%Area" as "Area").
        if (entry.name[0] > 1 && (entry.name[1] == '%' || entry.name[1] == '_') && entry.name[0] - 1 == name[0]
            && std::memcmp(entry.name + 2, name + 1, name[0]) == 0)
            return command;
    }
    return 0;
}

// The plug-in works on copies of the record, rectangle, name and private data. Only after a
// successful call do the private data and the record go back; a changed rectangle or name is
// dropped. Without a routine, or when the call fails, gAreaEvent.message becomes
// kAreaAnswerNoRoutine. An event held back by the pairing rules leaves gAreaEvent as the caller
// filled it, so its message is then no answer of the plug-in.
void SendPlugInAreaEvent(PluginAreaTarget* area, int16_t mode)
{
    AreaEventRecord local = gAreaEvent;
    PluginCommandEntry routine;
    if (area == nullptr || area->routine == 0 || !GetPluginCommand(area->routine, &routine)
        || routine.pluginIndex == 0) {
        gAreaEvent.message = kAreaAnswerNoRoutine;
        return;
    }
    switch (mode) {
    // Init starts the area afresh. With the private data cleared here, a value other than 0 after
    // the call can only come from the plug-in.
    case kAreaSendInit:
        local.what = kAreaEventInit;
        area->activePair = 0;
        area->selectedPair = 0;
        area->privateData = 0;
        break;
    case kAreaSendDeinit: local.what = kAreaEventDeinit; break;
    case kAreaSendMouseMoved: local.what = kAreaEventMouseMoved; break;
    default: break;
    }
    // The paired events go only in turn.
    switch (local.what) {
    // The flag changes before the call: a second activate returns here unseen by the plug-in, and
    // so does a deactivate without an activate before it. Select and deselect follow the same rule
    // with a flag of their own.
    case kAreaEventActivate:
        if (area->activePair != 0)
            return;
        area->activePair = 1;
        break;
    case kAreaEventDeactivate:
        if (area->activePair == 0)
            return;
        area->activePair = 0;
        break;
    case kAreaEventSelect:
        if (area->selectedPair != 0)
            return;
        area->selectedPair = 1;
        break;
    case kAreaEventDeselect:
        if (area->selectedPair == 0)
            return;
        area->selectedPair = 0;
        break;
    default: break;
    }
    Rect rect = area->rect;
    unsigned char name[32];
    std::memcpy(name, area->name, sizeof name);
    int32_t privateData = area->privateData;
    // The order is the plug-in's parameter list: event record, rectangle, name, private data. Each
    // is passed by address, so the plug-in can write to it.
    void* arguments[4] = {&local, &rect, name, &privateData};
    PluginCommandParameters parameters{arguments, nullptr, 4, 0};
    if (CallPluginRecord(routine.pluginIndex, routine.itemNumber, &parameters) != 0) {
        gAreaEvent.message = kAreaAnswerNoRoutine;
        return;
    }
    area->privateData = privateData;
    gAreaEvent = local;
}

// --- the table ---

int16_t CountExternalWindows()
{
    return int16_t(Table().size());
}

// Answers a position counted from 1, good only until the table next changes, or 0 for null and for
// windows not in the table.
int16_t FindExternalWindowIndex(WindowPtr window)
{
    if (window == nullptr)
        return 0;
    const auto& table = Table();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i]->window == window)
            return int16_t(i + 1);
    return 0;
}

bool IsExternalWindow(WindowPtr window)
{
    return FindExternalWindowIndex(window) != 0;
}

// The first match wins if several areas share a value. An entry holds 0 until its init call has
// returned, so a plug-in cannot find its new window by private data from inside that call.
int16_t FindExternalWindowOfArea(int32_t privateData)
{
    const auto& table = Table();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i]->privateData == privateData)
            return int16_t(i + 1);
    return 0;
}

WindowPtr ExternalWindowAt(int16_t index)
{
    const ExternalWindowEntry* entry = EntryAt(index);
    return entry != nullptr ? entry->window : nullptr;
}

int32_t ExternalWindowPrivateData(int16_t index)
{
    const ExternalWindowEntry* entry = EntryAt(index);
    return entry != nullptr ? entry->privateData : 0;
}

// The list stays the entry's: the pointer is good until the list is replaced or the window's entry
// erased.
VPlugInNotifierList* ExternalWindowNotifiers(int16_t index)
{
    ExternalWindowEntry* entry = EntryAt(index);
    return entry != nullptr ? entry->notifiers.get() : nullptr;
}

// Takes over the list in either case: the entry frees the one it had, and without an entry the new
// list is deleted at once. The caller must not delete it.
void SetExternalWindowNotifiers(int16_t index, VPlugInNotifierList* list)
{
    if (ExternalWindowEntry* entry = EntryAt(index))
        entry->notifiers.reset(list);
    else
        delete list;
}

// Null means no such window; an empty block means the plug-in set none. The pointer goes with the
// entry.
const std::vector<uint8_t>* ExternalWindowDragProperties(int16_t index)
{
    const ExternalWindowEntry* entry = EntryAt(index);
    return entry != nullptr ? &entry->dragProperties : nullptr;
}

bool SetExternalWindowDragProperties(int16_t index, const std::vector<uint8_t>& bytes)
{
    ExternalWindowEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return false;
    entry->dragProperties = bytes;
    return true;
}

// Looked up afresh, so the answer is 0 once the window has been closed from inside its own call.
int16_t ExternalWindowBeingCalled()
{
    return sCalledWindow != nullptr ? FindExternalWindowIndex(sCalledWindow) : 0;
}

int16_t ExternalWindowProcess(int16_t index)
{
    const ExternalWindowEntry* entry = EntryAt(index);
    return entry != nullptr ? entry->process : 0;
}

// The point is passed on in global coordinates, unlike that of a mouse click. The plug-in answers
// in the modifiers field, cleared beforehand, so one that leaves it alone answers 0.
int16_t SendExternalWindowDragEvent(int16_t index, int16_t what, Point global, int32_t when)
{
    const ExternalWindowEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return 0;
    // A drag of another process over the window: the call runs in the
    // window's process (its language context and number) and comes back,
    // on the dragging process's fiber.
    WindowProcessContextSave owner;
    const bool switched = !OwnedByCurrentProcess(*entry);
    if (switched) {
        EnterWindowProcessContext(&owner, entry->window);
        // If the owner could not be made current, the send below would be dropped without a word;
        // the context is put back and the drag gets 0.
        if (!OwnedByCurrentProcess(*entry)) {
            LeaveWindowProcessContext(&owner);
            return 0;
        }
    }
    // The record as it was goes back once the plug-in answered.
    const AreaEventRecord saved = gAreaEvent;
    gAreaEvent.what = what;
    gAreaEvent.message = 0;
    gAreaEvent.when = when;
    gAreaEvent.whereV = global.v;
    gAreaEvent.whereH = global.h;
    gAreaEvent.modifiers = 0;
    SendExternalWindowEvent(index, kAreaSendAsIs);
    // Read before the saved record goes back over it.
    const int16_t answer = gAreaEvent.modifiers;
    gAreaEvent = saved;
    if (switched)
        LeaveWindowProcessContext(&owner);
    return answer;
}

// Builds a proxy area from the entry, sends the event to it and copies private data and pairing
// flags back. An unknown index or a window of another process is passed over, and gAreaEvent then
// still holds what the caller put there.
void SendExternalWindowEvent(int16_t index, int16_t mode)
{
    ExternalWindowEntry* entry = EntryAt(index);
    if (entry == nullptr || !OwnedByCurrentProcess(*entry))
        return;
    WindowPtr window = entry->window;
    PluginAreaTarget area;
    area.routine = entry->routine;
    area.rect = LocalRect(window);
    area.privateData = entry->privateData;
    area.activePair = entry->activePair;
    area.selectedPair = entry->selectedPair;
    {
        // The area draws in its window's port, clipped to it.
        GrafPtr port = TbGetWindowPort(window);
        StPortSetter setter(port);
        ClipSaver clip(port);
        clip.ClipToRect(area.rect);
        // The window whose area is called, for the host calls it makes.
        WindowPtr const outer = sCalledWindow;
        // The former value goes back after the call, so an event sent to one window from inside
        // the call to another leaves the outer window named again.
        sCalledWindow = window;
        SendPlugInAreaEvent(&area, mode);
        sCalledWindow = outer;
    }
    // The call may have changed the table: the entry is found again.
    if (ExternalWindowEntry* after = EntryAt(FindExternalWindowIndex(window))) {
        after->activePair = area.activePair == 1 ? 1 : 0;
        after->selectedPair = area.selectedPair == 1 ? 1 : 0;
        after->privateData = area.privateData;
    }
}

// An unknown name gives routine 0, which the next routine answers with null.
WindowPtr OpenExternalWindow(const unsigned char* routineName, const Rect& bounds, const unsigned char* title,
    int16_t procId, bool keepOnScreen)
{
    return OpenExternalWindowOfRoutine(FindAreaRoutine(routineName), bounds, title, procId, keepOnScreen);
}

int16_t PackageAreaRoutine(int16_t packageId)
{
    for (int16_t i = 1; i <= Plugins().count; ++i) {
        const PluginRecord* record = PluginAt(i);
        if (record != nullptr && record->id == packageId) {
            PluginCommandEntry entry;
            const int16_t routine = int16_t(record->firstCommand + 1);
            // The owner is checked because a package without commands has none at that number:
            // with firstCommand 12, command 13 would then belong to another plug-in.
            return GetPluginCommand(routine, &entry) && entry.pluginIndex == i ? routine : 0;
        }
    }
    return 0;
}

// Makes the window, enters it in the table, sends init and keeps the window only if the plug-in
// left private data. Menu, options and update handler follow once it has been accepted. Null means
// no such routine, no window, or a refusal, after which neither entry nor window remains.
WindowPtr OpenExternalWindowOfRoutine(int16_t routine, const Rect& bounds, const unsigned char* title, int16_t procId,
    bool keepOnScreen)
{
    PluginCommandEntry command;
    if (routine == 0 || !GetPluginCommand(routine, &command) || command.pluginIndex == 0)
        return nullptr;
    unsigned char windowTitle[kTitleLimit + 1] = {};
    if (title != nullptr) {
        // The length byte is cut to the limit first, and the copy then follows it; a null title
        // leaves the zeroed buffer, an empty title.
        windowTitle[0] = uint8_t(std::min<int32_t>(title[0], kTitleLimit));
        std::memcpy(windowTitle + 1, title + 1, windowTitle[0]);
    }
    Rect frame = bounds;
    if (keepOnScreen) {
        // A window whose content would lie off the usable screen moves to
        // left 20, top 50 below the menu bar.
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        const int16_t menuBar = TbGetMenuBarHeight();
        // The size is kept. With a screen 1024 wide and 768 high and a menu bar of 20, a window at
        // top 10, left 300, bottom 210, right 600 starts above 20 and moves to 70, 20, 270, 320,
        // still 300 by 200.
        if (frame.top < menuBar || frame.top >= height || frame.left >= width || frame.right <= 0) {
            const int16_t w = int16_t(frame.right - frame.left);
            const int16_t h = int16_t(frame.bottom - frame.top);
            frame = Rect{int16_t(menuBar + 50), 20, int16_t(menuBar + 50 + h), int16_t(20 + w)};
        }
    }
    WindowPtr window = TbNewColorWindow(nullptr, frame, windowTitle, !OpensHidden(command), procId, TbInFront(),
        /*goAwayFlag=*/true, 0);
    if (window == nullptr)
        return nullptr;
    RegisterWindow(kWindowClassDocument, window, CurrentProcessNumber(), /*layerDrawn=*/false);
    auto entry = std::make_unique<ExternalWindowEntry>();
    entry->window = window;
    // The listed name, any prefix character included; RetitleExternalWindow falls back on it.
    std::memcpy(entry->routineName, command.name, sizeof entry->routineName);
    entry->routine = routine;
    int16_t width = 0;
    int16_t height = 0;
    TbGetScreenSize(&width, &height);
    // The whole screen below the menu bar, until the user first resizes the window with the grow
    // box.
    entry->remembered = Rect{TbGetMenuBarHeight(), 0, height, width};
    entry->process = CurrentProcessNumber();
    // The entry must be in the table before init, because the send finds its window by index.
    Table().push_back(std::move(entry));
    const int16_t index = CountExternalWindows();

    gAreaEvent.what = kAreaEventInit;
    gAreaEvent.message = 0;
    gAreaEvent.when = -1;
    gAreaEvent.whereV = 0;
    gAreaEvent.whereH = 1;
    gAreaEvent.modifiers = 1;
    SendExternalWindowEvent(index, kAreaSendInit);
    // The init call may have closed this window or moved its entry, hence the new lookup. A failed
    // call also leaves the private data at 0, so a window whose plug-in could not be called is
    // taken down like a refused one.
    const int16_t now = FindExternalWindowIndex(window);
    if (now == 0 || EntryAt(now)->privateData == 0) {
        // The plug-in refused its window.
        if (now != 0)
            Table().erase(Table().begin() + (now - 1));
        DisposeEntryWindow(window);
        return nullptr;
    }
    RefreshWindowsMenu();
    SendCode(now, kAreaEventOptions);
    // The second-lowest byte of the answer carries the option: 0x0100 gives 1. SendCode cleared
    // the message, so a silent plug-in gives 0, and the 4444 of a failed call, 0x115C, gives 17.
    if (((gAreaEvent.message >> 8) & 0xFF) == 1)
        if (ExternalWindowEntry* entry = EntryAt(FindExternalWindowIndex(window)))
            entry->offscreen = 1;
    // Installed only now, so a refused window gets no draw event through this handler.
    SetWindowUpdateHandler(window, &UpdateExternalWindow, 0, nullptr, nullptr);
    return window;
}

// True once the window has left the table, false when it is unknown or the plug-in refused. Either
// event may make the plug-in close the window itself, so the index is looked up after each, and a
// missing window counts as closed. The window's process must be the current one, or the sends are
// dropped and the plug-in hears nothing of the closing.
bool CloseExternalWindow(WindowPtr window, bool byProgram)
{
    int16_t index = FindExternalWindowIndex(window);
    if (index == 0)
        return false;
    SendCode(index, kAreaEventDeselect);
    index = FindExternalWindowIndex(window);
    if (index == 0)
        return true;
    // Marked before the call, so that a quit waiting in another process sees that the plug-in is
    // busy closing and goes on waiting.
    EntryAt(index)->state = kExternalClosing;
    // Set after the deselect, which used the message field itself. Init mode and deinit mode fill
    // in the event code, so only the message is given here.
    gAreaEvent.message = byProgram ? kAreaMessageProgramCloses : 0;
    SendExternalWindowEvent(index, kAreaSendDeinit);
    index = FindExternalWindowIndex(window);
    if (index == 0)
        return true;
    if (gAreaEvent.message == kAreaAnswerRefuseClose) {
        // The window stays open: it is no longer closing, so that the quit
        // does not wait for it as for a window on its way out.
        EntryAt(index)->state = kExternalOpen;
        // The deselect sent at the start cleared the select flag, so this select gets through and
        // the area is selected again.
        SendCode(index, kAreaEventSelect);
        return false;
    }
    // The index is the one found after the last plug-in call. The entry goes before the window, so
    // nothing met during disposal still finds it in the table.
    Table().erase(Table().begin() + (index - 1));
    DisposeEntryWindow(window);
    RefreshWindowsMenu();
    return true;
}

namespace {

// The quit's second step for windows of other processes: an owner whose
// event loop ended at the quit gives its windows no more idle time, so the
// windows still only asked to close are closed by the program in their
// owner's context (its process number and language context), as the
// owner's idle step would have.
void CloseRequestedInOwnersContext()
{
    // Runs from the end, so a window that goes does not shift those still to be visited. A refusal
    // sets the state back to open, and the window is then not asked again on the next round.
    for (int16_t i = CountExternalWindows(); i >= 1; --i) {
        ExternalWindowEntry* entry = EntryAt(i);
        if (entry == nullptr || entry->state != kExternalCloseRequested)
            continue;
        // Window and process are copied because the entry is freed by a successful close.
        WindowPtr window = entry->window;
        const int16_t process = entry->process;
        WindowProcessContextSave owner;
        EnterWindowProcessContext(&owner, window);
        const int16_t current = CurrentProcessNumber();
        // Needed besides the context: the sending routine compares the entry's process with this
        // number and would drop the events.
        SetCurrentProcessNumber(process);
        (void)CloseExternalWindow(window, /*byProgram=*/true);   // a refusal keeps it open
        SetCurrentProcessNumber(current);
        LeaveWindowProcessContext(&owner);
    }
}

} // namespace

// Windows of the current process are closed at once; the others are marked, and their owners are
// given turns to close them. The wait ends when the table is empty, when only the current
// process's own refused windows are left, or when no window has been closing for kQuitWaitTicks.
void CloseAllExternalWindows()
{
    for (int16_t i = CountExternalWindows(); i >= 1; --i) {
        ExternalWindowEntry* entry = EntryAt(i);
        if (entry == nullptr)
            continue;
        if (OwnedByCurrentProcess(*entry))
            (void)CloseExternalWindow(entry->window, /*byProgram=*/true);   // a refusal is waited for below
        else if (entry->state == kExternalOpen)
            entry->state = kExternalCloseRequested;
    }
    uint32_t since = TbTickCount();
    while (CountExternalWindows() > 0) {
        bool closing = false;
        for (const auto& entry : Table())
            closing = closing || entry->state == kExternalClosing;
        // Restarts the count while a plug-in is at work on its closing, so a slow one is not given
        // up on halfway.
        if (closing)
            since = TbTickCount();
        else if (TbTickCount() - since >= kQuitWaitTicks) {
            ReportLine("quit: " + std::to_string(CountExternalWindows()) + " external windows left open");
            break;
        }
        // Only other processes can close what is left.
        bool others = false;
        for (const auto& entry : Table())
            others = others || !OwnedByCurrentProcess(*entry);
        // What is left belongs to this process and has already refused; waiting longer would
        // change nothing.
        if (!others)
            break;
        // Owners get their turn first and may close their windows in their own idle step; only
        // those still marked afterwards are closed from here.
        YieldNow();
        CloseRequestedInOwnersContext();
    }
}

void CloseProcessExternalWindows(int16_t process)
{
    bool any = false;
    for (const auto& entry : Table())
        any = any || entry->process == process;
    // Leaves the current process number untouched when there is nothing to close.
    if (!any)
        return;
    // The process being disposed of is made current for its areas' calls
    // (the main fiber disposes of it without resuming it).
    const int16_t current = CurrentProcessNumber();
    SetCurrentProcessNumber(process);
    for (int16_t i = CountExternalWindows(); i >= 1; --i)
        if (ExternalWindowEntry* entry = EntryAt(i); entry != nullptr && entry->process == process)
            (void)CloseExternalWindow(entry->window, /*byProgram=*/true);   // a refusal keeps it
    // What a refusal kept cannot outlive its process.
    for (int16_t i = CountExternalWindows(); i >= 1; --i)
        if (ExternalWindowEntry* entry = EntryAt(i); entry != nullptr && entry->process == process) {
            // Erased without another event, since the plug-in was already told in the first pass.
            // The window is copied first because the erase frees the entry.
            WindowPtr window = entry->window;
            Table().erase(Table().begin() + (i - 1));
            DisposeEntryWindow(window);
        }
    SetCurrentProcessNumber(current);
}

// The owner's regular step: it carries out a close that a quit in another process asked for, or
// else gives the area its idle event. It runs from the end, so a window that closes does not shift
// those still to come.
void IdleExternalWindows()
{
    for (int16_t i = CountExternalWindows(); i >= 1; --i) {
        ExternalWindowEntry* entry = EntryAt(i);
        if (entry == nullptr || !OwnedByCurrentProcess(*entry))
            continue;
        if (entry->state == kExternalCloseRequested) {
            (void)CloseExternalWindow(entry->window, /*byProgram=*/true);   // a refusal keeps it open
            continue;
        }
        gAreaEvent.what = kAreaEventIdle;
        gAreaEvent.modifiers = 0;
        gAreaEvent.when = 0;
        SendExternalWindowEvent(i, kAreaSendAsIs);
    }
}

// False when the window is not external or belongs to another process; nothing is drawn then and
// the update is not begun. Otherwise the window is painted white and the plug-in draws over it,
// between the begin and the end of the update.
bool DrawExternalWindow(WindowPtr window)
{
    const int16_t index = FindExternalWindowIndex(window);
    ExternalWindowEntry* entry = EntryAt(index);
    if (entry == nullptr || !OwnedByCurrentProcess(*entry))
        return false;
    StPortSetter setter(TbGetWindowPort(window));
    BeginWindowUpdate(window);
    // The painter lives only in this block, so it has let go of the device context before the
    // plug-in draws.
    if (NativeDCRef dc = setter.DeviceContext()) {
        const Rect local = LocalRect(window);
        VPainter painter(dc, /*prepare=*/true);
        painter.SetFillColor(kWhite);
        painter.FillRectXYWH(local.left, local.top, local.right, local.bottom);
    }
    gAreaEvent.what = kAreaEventDraw;
    // The draw event carries the window's number as its message.
    gAreaEvent.message = int32_t(TbGetWindowNumber(window));
    gAreaEvent.when = 0;
    SendExternalWindowEvent(index, kAreaSendAsIs);
    EndWindowUpdate(window);
    TbWindowDrawn(window);
    return true;
}

namespace {

// The size limit the area asks for; false when it forbids resizing.
bool AskSizeLimit(int16_t index, int16_t* minWidth, int16_t* minHeight)
{
    // Cleared first, so a value left from an earlier event cannot pass for the plug-in's answer.
    // Without an answer the limit stays at 100 by 70.
    gAreaEvent.modifiers = 0;
    SendCode(index, kAreaEventSizeLimit);
    *minWidth = 100;
    *minHeight = 70;
    if (gAreaEvent.modifiers != kAreaAnswerSizeLimit)
        return true;
    // Tested before the words are split, as -1 would otherwise read as a size. Any other answer
    // holds the width low and the height high: 0x00C8012C is 300 wide and 200 high.
    if (gAreaEvent.message == -1)
        return false;
    *minWidth = int16_t(gAreaEvent.message & 0xFFFF);
    *minHeight = int16_t((uint32_t(gAreaEvent.message) >> 16) & 0xFFFF);
    return true;
}

// Sent as a pair in this order once the tracking is over, so the plug-in does not hear of the
// sizes in between.
void SendResized(int16_t index)
{
    SendCode(index, kAreaEventResizing);
    SendCode(index, kAreaEventResized);
}

// Finds the window under the pointer and acts by the part that was hit. False only when that is no
// external window; otherwise the click is used up, even if the area refuses to close or resize.
bool MouseDown(const TbEventRecord& event)
{
    WindowPtr window = nullptr;
    const int16_t part = TbFindWindow(event.where, &window);
    const int16_t index = FindExternalWindowIndex(window);
    if (index == 0)
        return false;
    switch (part) {
    case kTbInContent:
        // The window comes to the front before its area sees the click.
        TbSelectWindow(window);
        CopyToolboxEvent(event, window);
        SendExternalWindowEvent(index, kAreaSendAsIs);
        break;
    case kTbInDrag: {
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        TbDragWindow(window, event.where, Rect{TbGetMenuBarHeight(), 0, height, width});
        break;
    }
    case kTbInGoAway:
        if (TbTrackGoAway(window, event.where))
            (void)CloseExternalWindow(window, /*byProgram=*/false);   // a refusal keeps it open
        break;
    case kTbInGrow: {
        int16_t w = 0;
        int16_t h = 0;
        if (!AskSizeLimit(index, &w, &h))
            break;
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        // The limit rectangle holds sizes, not places: top and left are the smallest height and
        // width, bottom and right the largest. An answer of 0 means the size did not change.
        const int32_t size = TbGrowWindow(window, event.where, Rect{h, w, height, width});
        if (size == 0)
            break;
        // Width in the low word, height in the high word, the same order as the area's size limit.
        TbSizeWindow(window, int16_t(size & 0xFFFF), int16_t((uint32_t(size) >> 16) & 0xFFFF), true);
        if (ExternalWindowEntry* entry = EntryAt(FindExternalWindowIndex(window)))
            entry->remembered = TbGetWindowContentRect(window);
        SendResized(index);
        break;
    }
    default: {
        // The zoom boxes.
        int16_t w = 0;
        int16_t h = 0;
        // The limit is asked first, so the box is not even tracked when the area forbids resizing.
        // The limit's numbers themselves are not used here.
        if (!AskSizeLimit(index, &w, &h) || !TbTrackBox(window, event.where, part))
            break;
        {
            StPortSetter setter(TbGetWindowPort(window));
            // Invalidation works in the current port's coordinates, hence the port setter and the
            // local rectangle; the whole content is then drawn again.
            TbInvalRect(LocalRect(window));
        }
        SendResized(index);
        break;
    }
    }
    return true;
}

} // namespace

// True means the event is used up; false leaves it to the caller. Mouse events go to the window
// under the pointer, keys to the front window, updates and activations to the window the event
// names, and other kinds to the front window if it belongs to the current process. Key-up and
// right clicks are left to the caller.
bool HandleExternalWindowEvent(const TbEventRecord& event)
{
    switch (event.what) {
    case kTbMouseDownEvent:
        return MouseDown(event);
    case kTbKeyDownEvent:
    case kTbAutoKeyEvent: {
        WindowPtr window = TbFrontWindow();
        const int16_t index = FindExternalWindowIndex(window);
        if (index == 0)
            return false;
        CopyToolboxEvent(event, window);
        SendExternalWindowEvent(index, kAreaSendAsIs);
        // A plug-in hands a key back by writing this answer into the message; whatever else the
        // message holds counts as handled.
        return gAreaEvent.message != kAreaAnswerKeyNotHandled;
    }
    case kTbKeyUpEvent:
        return false;
    case kTbUpdateEvent: {
        WindowPtr window = TbGetEventWindow(event);
        if (!IsExternalWindow(window))
            return false;
        // Drawing then replaces code, message and time; the point and the modifiers stay as copied
        // here.
        CopyToolboxEvent(event, window);
        return DrawExternalWindow(window);
    }
    case kTbActivateEvent: {
        WindowPtr window = TbGetEventWindow(event);
        const int16_t index = FindExternalWindowIndex(window);
        ExternalWindowEntry* entry = EntryAt(index);
        if (entry == nullptr)
            return false;
        // The flag is compared with the event, so a repeated activation sends neither of the two
        // events. The entry is not touched after the first send, which may have freed it.
        if ((event.modifiers & kTbActiveFlag) != 0 && entry->activePair == 0) {
            SendCode(index, kAreaEventActivate);
            SendCode(index, kAreaEventSelect);
        } else if ((event.modifiers & kTbActiveFlag) == 0 && entry->activePair != 0) {
            SendCode(index, kAreaEventDeactivate);
            SendCode(index, kAreaEventDeselect);
        }
        return true;
    }
    case kTbWheelEvent: {
        WindowPtr window = nullptr;
        const int16_t part = TbFindWindow(event.where, &window);
        const int16_t index = FindExternalWindowIndex(window);
        if (index == 0)
            return false;
        // Over the title bar or frame the wheel is used up without the area being told.
        if (part == kTbInContent) {
            CopyToolboxEvent(event, window);
            SendExternalWindowEvent(index, kAreaSendAsIs);
        }
        return true;
    }
    case kTbRightMouseDownEvent:
        return false;
    default: {
        const int16_t index = FrontOwnExternalWindow();
        if (index == 0)
            return false;
        // The point stays in global coordinates here, whereas CopyToolboxEvent would turn it into
        // the window's own.
        gAreaEvent.what = event.what;
        gAreaEvent.message = int32_t(event.message);
        gAreaEvent.when = int32_t(event.when);
        gAreaEvent.whereV = event.where.v;
        gAreaEvent.whereH = event.where.h;
        gAreaEvent.modifiers = int16_t(event.modifiers);
        SendExternalWindowEvent(index, kAreaSendAsIs);
        return true;
    }
    }
}

// The command holds the menu in its high word and the item in its low word. Commands in the
// plug-in range go to the area whole, in the message; edit items become events of their own. With
// menu 1701 and item 4 the command is 111476740, and entry 4 of the table sends event 31. False
// leaves the command to the caller.
bool ExternalWindowMenuCommand(int32_t command)
{
    const int16_t index = FindExternalWindowIndex(TbFrontWindow());
    if (index == 0)
        return false;
    const int32_t menu = (command >> 16) & 0xFFFF;
    const int32_t item = command & 0xFFFF;
    if (command >= kPluginMenuRangeFirst && command <= kPluginMenuRangeLast) {
        SendCode(index, kAreaEventMenuCommand, command);
        return true;
    }
    if (menu != kEditMenu && menu != kApplicationEditMenu && menu != kOtherEditMenu)
        return false;
    // Items 1 to 8 of the edit menus; item 3 is a separator.
    static constexpr int16_t kEditEvents[9] = {0, 30, 36, 0, 31, 32, 33, 34, 35};
    // The range is tested before the table is read; a 0 entry, as for item 3, sends nothing.
    if (item < 1 || item > 8 || kEditEvents[item] == 0)
        return false;
    SendCode(index, kEditEvents[item]);
    return true;
}

// The menu's number goes in the message, so the plug-in knows which edit menu to adjust. Nothing
// is sent unless the front window is an external one of the current process.
void AdjustExternalWindowEditMenu(int16_t editMenu)
{
    const int16_t index = FrontOwnExternalWindow();
    if (index == 0)
        return;
    SendCode(index, kAreaEventAdjustEditMenu, editMenu);
}

// A null or empty title puts back the routine's listed name. The Windows menu is told as well, or
// it would go on showing the old title.
void RetitleExternalWindow(int16_t index, const unsigned char* title)
{
    ExternalWindowEntry* entry = EntryAt(index);
    if (entry == nullptr)
        return;
    unsigned char text[kTitleLimit + 1] = {};
    if (title != nullptr && title[0] != 0) {
        text[0] = uint8_t(std::min<int32_t>(title[0], kTitleLimit));
        std::memcpy(text + 1, title + 1, text[0]);
    } else {
        text[0] = uint8_t(std::min<int32_t>(entry->routineName[0], kTitleLimit));
        std::memcpy(text + 1, entry->routineName + 1, text[0]);
    }
    TbSetWindowTitle(entry->window, text);
    SetWindowsMenuTitle(entry->window);
}

void RegisterAreaWindowCommands()
{
    RegisterCommand(kCommandOpenAreaWindow, CmdOpenAreaWindow);
}

// Windows go without a deinit event, so no plug-in is called. The entries are cleared only after
// the loop that reads them, and their notifier lists go with them.
void ResetExternalWindowsForTest()
{
    for (auto& entry : Table())
        DisposeEntryWindow(entry->window);
    Table().clear();
}
