// Window kinds and window creation.
#include "app/dialogs/WindowKinds.h"

#include "app/dialogs/AView.h"

#include "process/PendingUpdates.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/WindowTable.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTime.h"

#include <cstring>
#include <string>
#include <map>
#include <vector>

namespace {

struct KindEntry {
    uint32_t code;
    WindowKindHandler handler = nullptr;
    bool wantsIdle = false;
};

struct WindowKind {
    uint32_t code = 0;
    int16_t index = 0;
    bool mainKind = false;
    uint32_t group = 0;
    uint32_t savedGroup = 0;
    bool hiddenByGroup = false;
};

// The group visibility: the front main window last seen (known: one was
// looked for since the last forget), when its group takes effect, and the
// re-entry guard (a handler of a shown window may run a scheduler step).
struct GroupState {
    WindowPtr front = nullptr;
    bool known = false;
    bool pending = false;
    uint32_t due = 0;
    bool busy = false;
};
GroupState sGroups;

std::vector<KindEntry> sKinds;
std::map<WindowPtr, WindowKind> sWindows;

// The entry of a window still in the list (entries of windows gone are
// dropped first).
WindowKind* EntryOf(WindowPtr window, bool make)
{
    for (auto it = sWindows.begin(); it != sWindows.end();)
        it = TbIsWindow(it->first) ? std::next(it) : sWindows.erase(it);
    if (window == nullptr || !TbIsWindow(window))
        return nullptr;
    auto it = sWindows.find(window);
    if (it != sWindows.end())
        return &it->second;
    return make ? &sWindows[window] : nullptr;
}

// The toolbox kind of a floating window.
constexpr int16_t kFloatingToolboxKind = 14;

uint32_t CodeOf(const char* text)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8)
        | uint32_t(uint8_t(text[3]));
}

bool MainKindCode(uint32_t code)
{
    for (const char* main : {"FORM", "ORGA", "SRCH", "STRU", "TASK", "PROC"})
        if (code == CodeOf(main))
            return true;
    return false;
}

} // namespace

void InitWindowKindTable()
{
    if (!sKinds.empty())
        return;
    const char* const codes[] = {"PROC", "ORGA", "MENU", "ENUM", "FORM", "STRU", "EXPL", "PIC#", "SRCH", "CmpW",
        "ObjL", "TlKt", "RtEx", "TBKQ", "DLKQ", "USER", "TABL", "CLIP"};
    for (const char* code : codes) {
        KindEntry entry{CodeOf(code)};
        const std::string text(code);
        entry.wantsIdle = text == "PROC" || text == "STRU" || text == "TBKQ";
        sKinds.push_back(entry);
    }
}

int16_t WindowKindIndex(uint32_t code)
{
    InitWindowKindTable();
    for (size_t i = 0; i < sKinds.size(); ++i)
        if (sKinds[i].code == code)
            return int16_t(i);
    return 0;
}

bool SetWindowKindHandler(uint32_t code, WindowKindHandler handler, bool wantsIdle)
{
    InitWindowKindTable();
    for (KindEntry& entry : sKinds)
        if (entry.code == code) {
            entry.handler = handler;
            entry.wantsIdle = wantsIdle;
            return true;
        }
    return false;
}

bool SetWindowKindCode(WindowPtr window, uint32_t code)
{
    return SetWindowKindCodeWithValue(window, code, 0);
}

namespace {

// A registered window's update, drawn inside its process (the scheduler's
// update call-in): the kind's handler gets an update event of the window.
void WindowKindUpdateCallback(ShellWindow shellWindow, int32_t)
{
    auto* window = static_cast<WindowPtr>(shellWindow);
    if (GetWindowKindCode(window) == 0)
        return;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    TbEventRecord update{};
    update.what = kTbUpdateEvent;
    update.message = TbGetWindowNumber(window);
    update.when = TbTickCount();
    bool handled = false;
    // What the call-in says is in handled; its own answer only repeats it.
    (void)CallWindowKindHandler(kWindowKindUpdate, &update, window, nullptr, &handled);
    if (!handled) {
        // A kind without a handler: nobody draws, the update area is dropped.
        BeginWindowUpdate(window);
        EndWindowUpdate(window);
    }
    TbSetPort(saved);
}

} // namespace

bool SetWindowKindCodeWithValue(WindowPtr window, uint32_t code, uint32_t group)
{
    WindowKind* entry = EntryOf(window, true);
    if (entry == nullptr)
        return false;
    // A window of the process table has its updates drawn by its kind.
    if (GetWindowEntry(window, /*registerIt=*/false) != nullptr)
        SetWindowUpdateHandler(window, &WindowKindUpdateCallback, 0, nullptr, nullptr);
    entry->code = code;
    entry->index = WindowKindIndex(code);
    entry->group = group;
    entry->mainKind = MainKindCode(code);
    return true;
}

bool AssignWindowKindCode(WindowPtr window, uint32_t code)
{
    WindowKind* entry = EntryOf(window, true);
    if (entry == nullptr)
        return false;
    entry->code = code;
    entry->index = WindowKindIndex(code);
    return true;
}

uint32_t GetWindowKindCode(WindowPtr window)
{
    const WindowKind* entry = EntryOf(window, false);
    return entry != nullptr ? entry->code : 0;
}

uint32_t GetWindowGroupCode(WindowPtr window)
{
    const WindowKind* entry = EntryOf(window, false);
    return entry != nullptr ? entry->group : 0;
}

bool IsMainKindWindow(WindowPtr window)
{
    const WindowKind* entry = EntryOf(window, false);
    return entry != nullptr && entry->mainKind;
}

int16_t CallWindowKindHandler(int16_t action, void* first, WindowPtr window, void* second, bool* handled)
{
    if (handled != nullptr)
        *handled = false;
    const WindowKind* entry = EntryOf(window, false);
    if (entry == nullptr || entry->code == 0 || GetWindowProcess(window) != CurrentProcessNumber())
        return 0;
    InitWindowKindTable();
    const WindowKindHandler handler = sKinds[size_t(entry->index)].handler;
    if (handler == nullptr)
        return 0;
    if (handled != nullptr)
        *handled = true;
    return handler(window, TbGetWindowRefCon(window), action, first, second);
}

// The kinds' idle flags alone decide: a window of a main kind whose own
// object asks for idle time is an editor's of the design environment,
// which this client does not have.
void SendIdleToKindWindows()
{
    std::vector<WindowPtr> windows;
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
        windows.push_back(w);
    for (WindowPtr w : windows) {
        const WindowKind* entry = EntryOf(w, false);
        if (entry == nullptr || entry->code == 0 || !sKinds[size_t(entry->index)].wantsIdle)
            continue;
        bool handled = false;
        // A kind without a handler does nothing.
        (void)CallWindowKindHandler(kWindowKindIdle, nullptr, w, nullptr, &handled);
    }
}

void RetagWindowGroup(uint32_t code, uint32_t other, bool restore)
{
    // Only the purge of entries of closed windows matters.
    (void)EntryOf(nullptr, false);
    sGroups.known = false;
    for (auto& [window, entry] : sWindows) {
        if (!restore && entry.group == code) {
            entry.savedGroup = code;
            entry.group = other;
        } else if (restore && entry.savedGroup == code) {
            entry.group = code;
            entry.savedGroup = 0;
        }
    }
}

// Answers the window that answered, not its successor: the callers hand
// their result back through data either way, and the window itself is
// what a caller would look for.
WindowPtr FindWindowByPredicate(bool (*predicate)(WindowPtr window, void* data), void* data)
{
    for (WindowPtr w = TbGetWindowList(); w != nullptr;) {
        WindowPtr next = TbGetNextWindow(w);
        if (GetWindowKindCode(w) != 0 && predicate(w, data))
            return w;
        w = next;
    }
    return nullptr;
}

// The toolbox here collapses no window, and the main toolbar's window is
// a floating one (kind 14): the two further tests of the walk are these.
WindowPtr FrontDocumentWindow()
{
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
        if (TbIsWindowVisible(w) && TbGetWindowKind(w) != kFloatingToolboxKind)
            return w;
    return TbGetWindowList();
}

WindowPtr FirstVisibleOwnWindow()
{
    const int16_t process = CurrentProcessNumber();
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w))
        if (TbIsWindowVisible(w) && TbGetWindowKind(w) != kFloatingToolboxKind && GetWindowProcess(w) == process)
            return w;
    return nullptr;
}

WindowPtr FrontVisibleWindowNotKind3()
{
    for (WindowPtr w = TbFrontWindow(); w != nullptr; w = TbGetNextWindow(w))
        if (TbIsWindowVisible(w) && GetWindowKind(w) != kWindowClassNeverActive)
            return w;
    return nullptr;
}

// A window of an input form has no kind code: the scheduler gives the
// form's data-entry context its events itself, so only the kinds' windows
// are served here.
bool DispatchEventToWindowKind(WindowPtr window, const TbEventRecord& event)
{
    bool handled = false;
    TbEventRecord copy = event;   // a handler may write into its record
    (void)CallWindowKindHandler(kWindowKindEvent, &copy, window, nullptr, &handled); // answers through handled
    return handled;
}

bool WindowKindActivateCallback(const TbEventRecord* event, WindowPtr window)
{
    if (GetWindowKindCode(window) == 0)
        return false;
    const GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window));
    bool handled = false;
    if (event != nullptr) {
        TbEventRecord copy = *event;
        (void)CallWindowKindHandler(kWindowKindEvent, &copy, window, nullptr, &handled); // answers through handled
    } else {
        (void)CallWindowKindHandler(kWindowKindActivateNoEvent, nullptr, window, nullptr, &handled); // likewise
    }
    TbSetPort(saved);
    return handled;
}

// --- groups of floating windows ---

namespace {

// The front main window for the groups: none in the background, else the
// first visible document or modal window.
WindowPtr GroupFrontWindow()
{
    if (IsApplicationInBackground())
        return nullptr;
    for (WindowPtr w = TbGetWindowList(); w != nullptr; w = TbGetNextWindow(w)) {
        const int32_t windowClass = GetWindowKind(w);
        if (TbIsWindowVisible(w) && (windowClass == kWindowClassDocument || windowClass == kWindowClassModalDialog))
            return w;
    }
    return nullptr;
}

// Shows the grouped windows whose group is wanted and hides the others
// (wanted 0: hides them all). Successors are read before a window changes.
void ShowOrHideGroups(uint32_t wanted)
{
    (void)EntryOf(nullptr, false); // drops the entries of windows gone
    std::vector<WindowPtr> grouped;
    for (const auto& [window, entry] : sWindows)
        if (entry.group != 0)
            grouped.push_back(window);
    for (WindowPtr window : grouped) {
        WindowKind* entry = EntryOf(window, false);
        if (entry == nullptr)
            continue;
        const bool visible = TbIsWindowVisible(window);
        if (wanted != 0 && entry->group == wanted) {
            if (!visible)
                TbShowWindow(window);
            entry->hiddenByGroup = false;
        } else if (visible) {
            TbHideWindow(window);
            entry->hiddenByGroup = true;
        }
    }
}

} // namespace

void UpdateGroupedWindows(bool forget)
{
    if (sGroups.busy)
        return;
    sGroups.busy = true;
    if (forget)
        sGroups.known = false;
    WindowPtr front = GroupFrontWindow();
    if (!sGroups.known || front != sGroups.front) {
        sGroups.front = front;
        sGroups.known = true;
        sGroups.pending = true;
        sGroups.due = SchedulerTicks() + kGroupDelayTicks;
    } else if (sGroups.pending && SchedulerTicks() - sGroups.due < 0x80000000u) {
        sGroups.pending = false;
        const WindowKind* entry = front != nullptr ? EntryOf(front, false) : nullptr;
        if (entry == nullptr || entry->code == 0)
            ShowOrHideGroups(0);
        else if (entry->group == 0)
            ShowOrHideGroups(entry->code);
        // A front window that is itself grouped changes nothing.
    }
    sGroups.busy = false;
}

bool IsWindowHiddenByGroup(WindowPtr window)
{
    const WindowKind* entry = EntryOf(window, false);
    return entry != nullptr && entry->hiddenByGroup;
}

WindowPtr CreateWindowFromRect(const Rect& bounds, bool keepOnScreen, const unsigned char* title, bool visible,
    int16_t procId, int32_t windowClass, WindowPtr behind, bool goAway, intptr_t refCon)
{
    SetNextWindowKind(windowClass);
    unsigned char name[256] = {};
    if (title != nullptr)
        std::memcpy(name, title, size_t(title[0]) + 1);
    Rect r = bounds;
    if (keepOnScreen && r.top > -1000) {
        // The title strip: the 12 pixels from 20 to 8 above the content.
        const Rect strip{int16_t(r.top - 20), r.left, int16_t(r.top - 8), r.right};
        int16_t width = 0;
        int16_t height = 0;
        TbGetScreenSize(&width, &height);
        const Rect usable{int16_t(TbGetMenuBarHeight() + 20), 0, int16_t(height + 20), width};
        const bool meets = strip.left < usable.right && usable.left < strip.right && strip.top < usable.bottom
            && usable.top < strip.bottom;
        if (!meets) {
            const int16_t dh = int16_t(20 - r.left);
            // 50 below the menu bar: the main toolbar is the shell's, a
            // layer above this one, and its height is not known here.
            const int16_t dv = int16_t(50 + TbGetMenuBarHeight() - r.top);
            r = Rect{int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv), int16_t(r.right + dh)};
        }
    }
    return TbNewColorWindow(nullptr, r, name, visible, procId, behind, goAway, refCon);
}

void HideGroupedWindows()
{
    ShowOrHideGroups(0);
}
