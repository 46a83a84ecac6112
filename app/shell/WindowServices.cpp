#include "app/shell/WindowServices.h"

#include "app/shell/KeyboardAnswers.h"

#include "process/ProcessControl.h"

#include "process/PendingUpdates.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

int32_t RightToLeftSetting = 0;
int16_t OpenQueryWindowCount = 0;

namespace {

constexpr int32_t kRightToLeft = 2;
constexpr int16_t kDefaultWindowIcon = 205;
constexpr int16_t kZoomOutPart = 8;
constexpr uint32_t kPressTicks = 15;

int32_t sAppliedRightToLeft = 0;
// Whether the last caller asked for the layout (the application
// environment does while it runs).
bool sRightToLeftWanted = false;
std::map<ShellWindow, bool> sRightToLeftWindows;
// A maximised window's rectangle (content, global) before it was maximised.
std::map<ShellWindow, Rect> sRestoreRects;
bool sMenuBarHidden = false;
int16_t sHiddenMenuBarHeight = 0;
int16_t sNextWindowIcon = kDefaultWindowIcon;
NativeWindowRecord sNextWindowRecord;
MnemonicButtons* sButtons = nullptr;   // null: the dialogs' own

MnemonicButtons& Buttons()
{
    return sButtons != nullptr ? *sButtons : DialogMnemonicButtons();
}

WindowPtr W(ShellWindow window)
{
    auto* toolbox = static_cast<WindowPtr>(window);
    return toolbox != nullptr && TbIsWindow(toolbox) ? toolbox : nullptr;
}

void InvalidateEveryWindow()
{
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window))
        InvalWholeWindow(window);
}

uint16_t UpperCase(uint16_t c)
{
    return c >= 'a' && c <= 'z' ? uint16_t(c - 'a' + 'A') : c;
}

} // namespace

// --- rectangles and windows ---

int16_t MainToolbarHeight()
{
    return 0;
}

void GetScreenBounds(Rect* out, bool wholeDesktop)
{
    if (out == nullptr)
        return;
    const GrafPtr desktop = TbGetWindowManagerPort();
    const Rect screen = desktop != nullptr ? desktop->portRect : Rect{};
    if (wholeDesktop) {
        *out = Rect{0, 0, int16_t(screen.bottom - screen.top), int16_t(screen.right - screen.left)};
        return;
    }
    *out = Rect{MainToolbarHeight(), 0, screen.bottom, screen.right};
}

bool IsWindowMaximised(ShellWindow window)
{
    return sRestoreRects.count(window) != 0;
}

void ToggleWindowZoom(ShellWindow window, int16_t part)
{
    WindowPtr toolbox = W(window);
    if (toolbox == nullptr || !TbHasWindowZoomBox(toolbox))
        return;
    if (part == kZoomOutPart) {
        if (IsWindowMaximised(window))
            return;
        sRestoreRects[window] = TbGetWindowContentRect(toolbox);
        Rect bounds;
        GetScreenBounds(&bounds, false);
        bounds.top = int16_t(bounds.top + TbGetMenuBarHeight());
        const TbWindowFrameWidths frame = TbGetWindowFrameWidths(toolbox);
        TbMoveWindow(toolbox, int16_t(bounds.left + frame.left), int16_t(bounds.top + frame.top), false);
        TbSizeWindow(toolbox, int16_t(bounds.right - bounds.left - frame.left - frame.right),
            int16_t(bounds.bottom - bounds.top - frame.top - frame.bottom), true);
        return;
    }
    auto saved = sRestoreRects.find(window);
    if (saved == sRestoreRects.end())
        return;
    const Rect rect = saved->second;
    sRestoreRects.erase(saved);
    TbMoveWindow(toolbox, rect.left, rect.top, false);
    TbSizeWindow(toolbox, int16_t(rect.right - rect.left), int16_t(rect.bottom - rect.top), true);
}

void AdjustPlacementRect(ShellWindow window, Rect* rect)
{
    if (rect == nullptr)
        return;
    auto saved = sRestoreRects.find(window);
    WindowPtr toolbox = W(window);
    if (saved != sRestoreRects.end() && toolbox != nullptr) {
        const Rect current = TbGetWindowContentRect(toolbox);
        const Rect& normal = saved->second;
        rect->left = int16_t(rect->left + normal.left - current.left);
        rect->top = int16_t(rect->top + normal.top - current.top);
        rect->right = int16_t(rect->left + (normal.right - normal.left));
        rect->bottom = int16_t(rect->top + (normal.bottom - normal.top));
    }
    rect->top = int16_t(rect->top - MainToolbarHeight());
    rect->bottom = int16_t(rect->bottom - MainToolbarHeight());
}

void DragWindowByCaption(ShellWindow window)
{
    WindowPtr toolbox = W(window);
    if (toolbox == nullptr)
        return;
    Point mouse{};
    TbGetMouse(&mouse);
    Rect limits;
    GetScreenBounds(&limits, true);
    TbDragWindow(toolbox, mouse, limits);
}

void ShiftWindowsForToolbar(int16_t offset)
{
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window)) {
        if (GetWindowKind(window) != kWindowClassFloating)
            continue;
        const Rect content = TbGetWindowContentRect(window);
        TbMoveWindow(window, content.left, int16_t(content.top + offset), false);
    }
}

int16_t FindWindowAt(Point point, ShellWindow* window, int32_t /*ignored*/)
{
    WindowPtr found = nullptr;
    const int16_t part = TbFindWindow(point, &found);
    if (window != nullptr)
        *window = found;
    return part;
}

bool RedrawWindowIfNeeded(ShellWindow /*window*/)
{
    return false;
}

void FlushGdi(int32_t /*ignored*/)
{
}

// --- right-to-left layout ---

int32_t SetWindowsRightToLeft(bool on)
{
    const int32_t previous = sAppliedRightToLeft;
    sRightToLeftWanted = on;
    if (RightToLeftSetting == kRightToLeft && on && sAppliedRightToLeft != kRightToLeft) {
        sAppliedRightToLeft = kRightToLeft;
        InvalidateEveryWindow();
    } else if (sAppliedRightToLeft == kRightToLeft && !(RightToLeftSetting == kRightToLeft && on)) {
        sAppliedRightToLeft = 0;
        InvalidateEveryWindow();
    }
    return previous;
}

int32_t ReapplyWindowsRightToLeft()
{
    return SetWindowsRightToLeft(sRightToLeftWanted);
}

int32_t AppliedRightToLeftState()
{
    return sAppliedRightToLeft;
}

void SetWindowRightToLeft(ShellWindow window, bool flag)
{
    if (window == nullptr)
        return;
    const bool mirrored = flag && RightToLeftSetting == kRightToLeft;
    if (mirrored)
        sRightToLeftWindows[window] = true;
    else
        sRightToLeftWindows.erase(window);
}

bool IsWindowRightToLeft(ShellWindow window)
{
    return sRightToLeftWindows.count(window) != 0 && W(window) != nullptr;
}

// --- menus ---

int16_t GetNativeMenuBarHeight()
{
    return sMenuBarHidden ? sHiddenMenuBarHeight : TbGetMenuBarHeight();
}

void HideMenuBar()
{
    if (sMenuBarHidden)
        return;
    sHiddenMenuBarHeight = TbGetMenuBarHeight();
    TbSetMenuBarHeight(0);
    sMenuBarHidden = true;
}

int32_t ShowMenuBar()
{
    if (!sMenuBarHidden)
        return 0;
    TbSetMenuBarHeight(sHiddenMenuBarHeight);
    sMenuBarHidden = false;
    return 1;
}

void ScreenRectToWindowRect(ShellWindow window, Rect* rect)
{
    constexpr int16_t kMenuBarOffset = 20;
    if (rect == nullptr || W(window) == nullptr)
        return;
    rect->top = int16_t(rect->top + kMenuBarOffset);
    rect->bottom = int16_t(rect->bottom + kMenuBarOffset);
}

// --- the help menu ---

namespace {
struct HelpMenuItem {
    int32_t id = 0;
    std::vector<unsigned char> text;   // Pascal string; empty: a separator
};
std::vector<HelpMenuItem> sHelpMenu;
} // namespace

void InsertHelpMenuItem(int16_t position, const unsigned char* text, int32_t id)
{
    HelpMenuItem item;
    item.id = id;
    if (text != nullptr)
        item.text.assign(text, text + text[0] + 1);
    const size_t at = position < 1 ? 0 : std::min(size_t(position - 1), sHelpMenu.size());
    sHelpMenu.insert(sHelpMenu.begin() + std::ptrdiff_t(at), std::move(item));
}

void DeleteHelpMenuItem(int16_t item)
{
    if (item >= 1 && size_t(item) <= sHelpMenu.size())
        sHelpMenu.erase(sHelpMenu.begin() + (item - 1));
}

int16_t CountHelpMenuItems()
{
    return int16_t(sHelpMenu.size());
}

bool GetHelpMenuItem(int16_t item, int32_t* id, unsigned char* text)
{
    if (item < 1 || size_t(item) > sHelpMenu.size())
        return false;
    const HelpMenuItem& entry = sHelpMenu[size_t(item - 1)];
    if (id != nullptr)
        *id = entry.id;
    if (text != nullptr) {
        text[0] = 0;
        if (!entry.text.empty())
            std::memcpy(text, entry.text.data(), entry.text.size());
    }
    return true;
}

void ClearHelpMenu()
{
    sHelpMenu.clear();
}

// --- keyboard and mouse ---

void SendClickToControl(ShellWindow window, int16_t vertical, int16_t horizontal)
{
    WindowPtr toolbox = W(window);
    if (toolbox == nullptr)
        return;
    const Rect content = TbGetWindowContentRect(toolbox);
    TbEventRecord event{};
    event.what = kTbMouseDownEvent;
    event.when = TbTickCount();
    event.where.v = int16_t(content.top + vertical);
    event.where.h = int16_t(content.left + horizontal);
    event.modifiers = 0;
    TbPostEventRecord(event);
}

int16_t GetMouseButtons()
{
    return MouseButtonState();
}

int16_t GetCapsLockKeyState()
{
    return (TbCurrentModifiers() & kTbAlphaLockModifier) != 0 ? 1 : 0;
}

void SetMnemonicButtons(MnemonicButtons& buttons)
{
    sButtons = &buttons;
}

void ResetMnemonicButtons()
{
    sButtons = nullptr;
}

bool TitleHasMnemonic(const unsigned char* title, uint16_t character)
{
    if (title == nullptr)
        return false;
    const uint16_t wanted = UpperCase(character);
    const int32_t length = title[0];
    // An '&' that is the last character marks nothing.
    for (int32_t i = 1; i < length; ++i) {
        if (title[i] == '&' && UpperCase(title[i + 1]) == wanted)
            return true;
    }
    return false;
}

int32_t PressMnemonicButtons(uint16_t character)
{
    ShellWindow window = FrontDocumentKindWindow();
    if (window == nullptr)
        return 0;
    int32_t pressed = 0;
    const int32_t count = Buttons().CountButtons(window);
    for (int32_t i = 0; i < count; ++i) {
        unsigned char title[256] = {};
        if (!Buttons().ButtonTitle(window, i, title) || !TitleHasMnemonic(title, character))
            continue;
        PressButtonBriefly(window, i);
        ++pressed;
    }
    return pressed;
}

void PressButtonBriefly(ShellWindow window, int32_t index)
{
    if (!Buttons().IsActive(window, index))
        return;
    Buttons().SetPressed(window, index, true);
    // The press is shown for a fixed quarter second, asleep rather than
    // spinning on the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 * kPressTicks / 60));
    Buttons().SetPressed(window, index, false);
    Buttons().Click(window, index);
}

void QueryWindowOpened(int32_t)
{
    ++OpenQueryWindowCount;
}

void QueryWindowClosed(int32_t)
{
    if (OpenQueryWindowCount > 0)
        --OpenQueryWindowCount;
}

// --- the next window ---

void SetNextWindowIcon(int16_t id)
{
    sNextWindowIcon = id;
}

int16_t GetNextWindowIcon()
{
    return sNextWindowIcon;
}

void SetWindowSmallIcon(ShellWindow /*window*/)
{
    sNextWindowIcon = kDefaultWindowIcon;
}

void ConfigureNextNativeWindow(int32_t kind, int32_t /*ignored*/, int32_t variant)
{
    NativeWindowRecord record;
    record.frameOwned = true;
    if (kind == 3 && variant == 2) {
        record.style = 0x44000000;
        record.words[0] = -1104;
        record.values[1] = 1;
    } else if ((kind == 0 && variant == -42) || kind == 6) {
        record.style = 0x84CD0000;
        record.words[0] = -1104;
        record.words[1] = -1133;
        record.words[2] = -1132;
        record.values[2] = 1;
    } else if (kind == 8) {
        record.style = 0x80800000;
        record.words[1] = -1106;
        record.words[2] = -1105;
        record.values[1] = 1;
        record.flag = 1;
    } else if (kind == 1 && variant == 5 && GetFrontWindowKind(nullptr) >= 5) {
        record.style = 0x84C800C0;
        record.value = 1;
        record.words[0] = -1104;
        record.words[1] = -1108;
        record.words[2] = -1107;
    } else {
        return;
    }
    sNextWindowRecord = record;
}

const NativeWindowRecord& NextNativeWindowRecord()
{
    return sNextWindowRecord;
}

namespace {
bool sLayerOption53 = false;
} // namespace

void SetLayerOption53()
{
    sLayerOption53 = true;
}

bool LayerOption53()
{
    return sLayerOption53;
}
