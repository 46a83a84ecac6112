#include "app/shell/WindowsMenu.h"

#include "app/process/ProcessScheduler.h"
#include "app/process/WindowActivation.h"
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

WindowListEntry EntryOf(WindowPtr window, int16_t code)
{
    WindowListEntry entry;
    unsigned char title[256];
    TbGetWindowTitle(window, title);
    entry.title[0] = uint8_t(title[0] > kTitleLimit ? kTitleLimit : title[0]);
    std::memcpy(entry.title + 1, title + 1, entry.title[0]);
    entry.code = code;
    entry.window = window;
    return entry;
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
    const unsigned char separator[] = {1, '-'};
    if (!TbAppendMenuItemRecord(menu, separator, 0, 0, 0, 0))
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
        if (window == main || !TbIsWindowVisible(window))
            continue;
        WindowListEntry entry = EntryOf(window, position);
        if (entry.title[0] == 0)
            continue;
        if (!separated) {
            WindowListEntry line;
            line.code = kSeparatorCode;
            separated = Add(line);
        }
        if (!Add(entry))
            break;   // the list is full: the remaining windows are not listed
    }
    for (int16_t i = 0; i < sEntryCount; ++i) {
        const int16_t item = int16_t(kWindowsFirstEntryItem + i);
        if (sEntries[i].code == kSeparatorCode) {
            if (TbAppendMenuItemRecord(menu, separator, 0, 0, 0, 0))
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
    TbDrawMenuBar();
    return sEntryCount;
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
