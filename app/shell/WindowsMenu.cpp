#include "app/shell/WindowsMenu.h"

#include "process/ProcessScheduler.h"
#include "process/WindowActivation.h"
#include "app/shell/ApplicationMenuBars.h"
#include "app/shell/StandardMenuBars.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbWindows.h"

#include <cstring>

namespace {

// The entry codes of the list: the environment's window, a separator, the
// other windows (their position in the list of windows).
constexpr int16_t kMainWindowCode = -5;
constexpr int16_t kSeparatorCode = 255;
constexpr int16_t kTitleLimit = 63;

struct WindowListEntry {
    unsigned char title[64] = {};
    int16_t code = -1;
    WindowPtr window = nullptr;
};

WindowListEntry sEntries[kWindowListLimit];
int16_t sEntryCount = 0;
ExternalWindowList* sExternalWindows = nullptr;
const unsigned char kSeparatorText[] = {1, '-'};

MenuHandle WindowsMenu()
{
    return FindMenuItem(MakeMenuCommand(kWindowsMenuId, 1), nullptr);
}

bool Add(const WindowListEntry& entry)
{
    if (sEntryCount >= kWindowListLimit)
        return false;
    sEntries[sEntryCount++] = entry;
    return true;
}

// The window's title, cut to the list's 63 characters.
void TakeTitle(WindowPtr window, unsigned char* out)
{
    unsigned char title[256];
    TbGetWindowTitle(window, title);
    out[0] = uint8_t(title[0] > kTitleLimit ? kTitleLimit : title[0]);
    std::memcpy(out + 1, title + 1, out[0]);
}

WindowListEntry EntryOf(WindowPtr window, int16_t code)
{
    WindowListEntry entry;
    TakeTitle(window, entry.title);
    entry.code = code;
    entry.window = window;
    return entry;
}

// Appends a separator entry; false when the list is full.
bool AddWindowListSeparator()
{
    WindowListEntry line;
    line.code = kSeparatorCode;
    return Add(line);
}

bool IsExternalWindow(WindowPtr window)
{
    if (sExternalWindows == nullptr)
        return false;
    const int16_t count = sExternalWindows->CountExternalWindows();
    for (int16_t i = 1; i <= count; ++i)
        if (sExternalWindows->ExternalWindowAt(i) == window)
            return true;
    return false;
}

// The plug-ins' visible windows that have a title, in their list's order,
// each with its 0-based index; after a separator when there are any.
void AddExternalWindows()
{
    if (sExternalWindows == nullptr)
        return;
    bool separated = false;
    const int16_t count = sExternalWindows->CountExternalWindows();
    for (int16_t i = 1; i <= count; ++i) {
        WindowPtr window = sExternalWindows->ExternalWindowAt(i);
        if (window == nullptr || !TbIsWindow(window) || !TbIsWindowVisible(window))
            continue;
        WindowListEntry entry = EntryOf(window, int16_t(i - 1));
        if (entry.title[0] == 0)
            continue;
        if (!separated && !(separated = AddWindowListSeparator()))
            return;
        if (!Add(entry))
            return;   // the list is full: the remaining windows are not listed
    }
}

} // namespace

int16_t RebuildWindowsMenu()
{
    MenuHandle menu = WindowsMenu();
    if (menu == nullptr)
        return 0;
    while (TbCountMenuItems(menu) > kWindowsFixedItems)
        TbDeleteMenuItem(menu, TbCountMenuItems(menu));
    sEntryCount = 0;
    if (!TbAppendMenuItemRecord(menu, kSeparatorText, 0, 0, 0, 0))
        return 0;
    TbDisableMenuItem(menu, int16_t(kWindowsFixedItems + 1));
    auto* main = static_cast<WindowPtr>(EnvironmentWindow());
    if (main != nullptr && (!TbIsWindow(main) || !TbIsWindowVisible(main)))
        main = nullptr;
    if (main != nullptr)
        // A full menu keeps the entries it has.
        (void)Add(EntryOf(main, kMainWindowCode));
    int16_t position = 0;
    bool separated = main == nullptr;
    for (WindowPtr window = TbGetWindowList(); window != nullptr; window = TbGetNextWindow(window), ++position) {
        if (window == main || !TbIsWindowVisible(window) || IsExternalWindow(window))
            continue;
        WindowListEntry entry = EntryOf(window, position);
        if (entry.title[0] == 0)
            continue;
        if (!separated)
            separated = AddWindowListSeparator();
        if (!Add(entry))
            break;   // the list is full: the remaining windows are not listed
    }
    AddExternalWindows();
    for (int16_t i = 0; i < sEntryCount; ++i) {
        const int16_t item = int16_t(kWindowsFirstEntryItem + i);
        if (sEntries[i].code == kSeparatorCode) {
            if (TbAppendMenuItemRecord(menu, kSeparatorText, 0, 0, 0, 0))
                TbDisableMenuItem(menu, item);
            continue;
        }
        // A placeholder first, so that the title's characters are taken as text.
        const unsigned char placeholder[] = {1, 'a'};
        if (!TbAppendMenuItemRecord(menu, placeholder, 0, 0, 0, 0))
            break;
        if (sEntries[i].title[0] != 0)
            (void)TbSetMenuItemText(menu, item, sEntries[i].title);   // the placeholder stays when memory is short
        TbEnableMenuItem(menu, item);
    }
    return sEntryCount;
}

void SetExternalWindowList(ExternalWindowList* list)
{
    sExternalWindows = list;
}

void RefreshWindowsMenu()
{
    // A menu that cannot be rebuilt keeps its items.
    (void)RebuildWindowsMenu();
    DrawRoutedMenuBar();
}

void SetWindowsMenuTitle(WindowPtr window)
{
    MenuHandle menu = WindowsMenu();
    if (menu == nullptr)
        return;
    for (int16_t i = 0; i < sEntryCount; ++i) {
        WindowListEntry& entry = sEntries[i];
        if (entry.code == kSeparatorCode || entry.window == nullptr || (window != nullptr && entry.window != window))
            continue;
        if (!TbIsWindow(entry.window))
            continue;
        TakeTitle(entry.window, entry.title);
        // An emptied title keeps the text the item had.
        if (entry.title[0] != 0)
            (void)TbSetMenuItemText(menu, int16_t(kWindowsFirstEntryItem + i), entry.title);   // the old text stays when memory is short
    }
}

bool SelectWindowsMenuItem(int16_t item)
{
    const int16_t index = int16_t(item - kWindowsFirstEntryItem);
    if (item < kWindowsFirstEntryItem || index >= sEntryCount)
        return false;
    const WindowListEntry& entry = sEntries[index];
    if (entry.code == kSeparatorCode || entry.window == nullptr || !TbIsWindow(entry.window))
        return false;
    SelectProcessWindow(entry.window);
    return true;
}
