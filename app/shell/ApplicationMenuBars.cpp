#include "app/shell/ApplicationMenuBars.h"

#include "app/shell/StandardMenuBars.h"

#include "app/process/ProcessControl.h"
#include "app/process/ProcessScheduler.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

namespace {

constexpr uint32_t kBarListType = 0x4C494241u;   // 'LIBA'
constexpr uint32_t kBarType = 0x42414B51u;       // 'BAKQ'
constexpr uint32_t kMenuType = 0x4D454E4Bu;      // 'MENK'
constexpr size_t kBarHeader = 12;
constexpr size_t kBarEntry = 6;
constexpr size_t kMenuHeader = 24;
constexpr size_t kItemBytes = 86;
constexpr size_t kTitleBytes = 16;
constexpr size_t kTextBytes = 32;
constexpr size_t kMethodOffset = 32;
constexpr size_t kFlagsOffset = 64;
constexpr size_t kKeyOffset = 68;
constexpr size_t kMarkOffset = 69;
constexpr size_t kActionOffset = 74;
constexpr uint16_t kCheckedFlag = 0x0080;
constexpr uint16_t kEnabledFlag = 0x0100;
constexpr uint16_t kSeparatorFlag = 0x0200;
constexpr uint16_t kShortcutFlag = 0x0400;
constexpr int16_t kMaxStandardAction = 33;
constexpr int16_t kMaxInstalledMenus = 128;
constexpr size_t kBarOptionOffset = 4;
constexpr int16_t kNoEditMenuOption = 1;
// Item 1: the first menu's title after which the Edit menu goes.
constexpr int16_t kEditPlaceList = 79;
// Undo, Cut, Copy, Paste, Clear, Select All and Redo; Show Clipboard.
constexpr int16_t kEditActions[] = {17, 18, 19, 20, 21, 22, 31};
constexpr int16_t kShowClipboardAction = 23;

struct LoadedMenu {
    MenuHandle menu = nullptr;
    std::vector<CustomMenuItem> items;
};

// Each process's own bar: its number, the bar and the menus built for it.
struct ProcessBar {
    VKQMenuBar* bar = nullptr;
    int16_t number = 0;
    std::vector<LoadedMenu> menus;
};
std::map<int16_t, ProcessBar> sProcessBars;
// Toolbox ids 2500 + b of the custom menus in use.
constexpr size_t kMenuIdPoolSize = 4096;
std::bitset<kMenuIdPoolSize> sMenuIdsInUse;

// The first free id, or 0 when all are taken.
int16_t AllocateMenuId()
{
    for (size_t b = 0; b < kMenuIdPoolSize; ++b) {
        if (!sMenuIdsInUse.test(b)) {
            sMenuIdsInUse.set(b);
            return int16_t(kFirstCustomMenuId + int32_t(b));
        }
    }
    return 0;
}

void FreeMenuId(int16_t id)
{
    const int32_t b = int32_t(id) - kFirstCustomMenuId;
    if (b >= 0 && size_t(b) < kMenuIdPoolSize)
        sMenuIdsInUse.reset(size_t(b));
}

void DisposeMenus(std::vector<LoadedMenu>& menus)
{
    for (LoadedMenu& m : menus) {
        FreeMenuId(TbGetMenuID(m.menu));
        TbDisposeMenu(m.menu);
    }
    menus.clear();
}

// The current process's bar (null: it has none).
ProcessBar* CurrentBar()
{
    auto found = sProcessBars.find(CurrentProcessNumber());
    return found != sProcessBars.end() && found->second.bar != nullptr ? &found->second : nullptr;
}

// Shows the bar in the frame.
void ShowBar(VKQMenuBar* bar)
{
    bar->Install();
    TbSetMenuBarHeight(IsShellMenuBarHidden() ? int16_t(0) : kShellMenuBarHeight);
    TbDrawMenuBar();
}

// The bar of the process, when it has one and lives.
VKQMenuBar* LiveBarOf(int16_t process)
{
    auto found = sProcessBars.find(process);
    return found != sProcessBars.end() && IsProcessInUse(process) ? found->second.bar : nullptr;
}

// Shows the front process's bar, else the main process's, else the User
// environment's.
void ShowFrontOrMainBar()
{
    VKQMenuBar* bar = LiveBarOf(GetDefaultProcess(false));
    if (bar == nullptr)
        bar = LiveBarOf(1);
    if (bar == nullptr)
        ShowStandardMenuBar(kUserEnvironmentBar);
    else if (!bar->IsInstalled())
        ShowBar(bar);
}

// Takes the bar and its menus away; the frame shows the front process's
// bar when it showed this one.
void ReleaseBar(int16_t process)
{
    auto found = sProcessBars.find(process);
    if (found == sProcessBars.end())
        return;
    ProcessBar released = std::move(found->second);
    sProcessBars.erase(found);
    if (released.bar != nullptr) {
        if (released.bar->IsInstalled())
            ShowFrontOrMainBar();
        released.bar->Clear();
        (void)VKQMenuBar::Release(released.bar);   // the count left is of no interest
    }
    DisposeMenus(released.menus);
}

// The bars of processes that ended go with them.
void ReleaseEndedProcessBars()
{
    std::vector<int16_t> ended;
    for (const auto& [process, bar] : sProcessBars)
        if (!IsProcessInUse(process))
            ended.push_back(process);
    for (int16_t process : ended)
        ReleaseBar(process);
}

int16_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    int16_t value = 0;
    if (at + 2 <= bytes.size())
        std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// A Pascal string of a field of width bytes, its length kept inside it.
void FieldText(const uint8_t* field, size_t width, unsigned char* out)
{
    const size_t length = field[0] < width ? field[0] : width - 1;
    out[0] = uint8_t(length);
    std::memcpy(out + 1, field + 1, length);
}

bool BuildMenu(const std::vector<uint8_t>& bytes, int16_t id, LoadedMenu* loaded)
{
    const int16_t count = Word(bytes, 0);
    if (count < 0 || bytes.size() < kMenuHeader + kItemBytes * size_t(count))
        return false;
    unsigned char title[kTitleBytes + 1];
    FieldText(bytes.data() + 2, kTitleBytes, title);
    MenuHandle menu = TbNewMenu(id, title);
    if (menu == nullptr)
        return false;
    for (int16_t j = 0; j < count; ++j) {
        const uint8_t* item = bytes.data() + kMenuHeader + kItemBytes * size_t(j);
        uint16_t flags;
        std::memcpy(&flags, item + kFlagsOffset, 2);
        unsigned char text[kTextBytes + 1];
        FieldText(item, kTextBytes, text);
        if ((flags & kSeparatorFlag) != 0 || text[0] == 0) {
            text[0] = 1;
            text[1] = '-';
        }
        uint8_t key = 0;
        if ((flags & kShortcutFlag) != 0 && item[kKeyOffset] != 0 && item[kKeyOffset] != ' ') {
            key = item[kKeyOffset];
            if (key >= 'a' && key <= 'z')
                key = uint8_t(key - 'a' + 'A');
        }
        if (!TbAppendMenuItemRecord(menu, text, 0, key, item[kMarkOffset], 0)) {
            TbDisposeMenu(menu);
            return false;
        }
        const int16_t number = int16_t(j + 1);
        // A submenu item's mark is its submenu's id, not a check mark.
        if (key != kTbSubmenuKey)
            TbCheckMenuItem(menu, number, (flags & kCheckedFlag) != 0);
        if ((flags & kEnabledFlag) != 0)
            TbEnableMenuItem(menu, number);
        else
            TbDisableMenuItem(menu, number);
        CustomMenuItem custom;
        FieldText(item + kMethodOffset, kTextBytes, custom.methodName);
        int16_t action = Word(bytes, kMenuHeader + kItemBytes * size_t(j) + kActionOffset);
        custom.standardAction = action >= 0 && action <= kMaxStandardAction ? action : int16_t(0);
        loaded->items.push_back(custom);
    }
    TbCalcMenuSize(menu);
    loaded->menu = menu;
    return true;
}

// Texts compared as the database compares names: ASCII letters in either case.
bool SameTitle(const unsigned char* a, const unsigned char* b)
{
    if (a[0] != b[0])
        return false;
    for (int i = 1; i <= a[0]; ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool InstallApplicationMenuBar(int16_t bar, MenuBarResourceReader reader)
{
    std::vector<uint8_t> list;
    if (reader == nullptr || bar < 1 || !reader(kBarListType, 0, &list))
        return false;
    const int16_t barCount = Word(list, 0);
    if (bar > barCount || list.size() < 2 + 2 * size_t(barCount))
        return false;
    const int16_t barId = Word(list, 2 * size_t(bar));
    std::vector<uint8_t> barBytes;
    if (barId == -1 || !reader(kBarType, barId, &barBytes))
        return false;
    const int16_t menuCount = Word(barBytes, 0);
    if (menuCount < 0 || barBytes.size() < kBarHeader + kBarEntry * size_t(menuCount))
        return false;
    ReleaseEndedProcessBars();
    std::vector<LoadedMenu> menus;
    bool built = true;
    for (int16_t i = 0; i < menuCount && i < kMaxInstalledMenus && built; ++i) {
        std::vector<uint8_t> bytes;
        LoadedMenu loaded;
        const int16_t id = AllocateMenuId();
        built = id != 0 && reader(kMenuType, Word(barBytes, kBarHeader + kBarEntry * size_t(i)), &bytes)
            && BuildMenu(bytes, id, &loaded);
        if (built)
            menus.push_back(std::move(loaded));
        else
            FreeMenuId(id);
    }
    if (!built) {
        DisposeMenus(menus);
        return false;
    }
    // The process's previous bar goes; the new one is shown when the
    // process is in front, or when the front process has no bar of its own.
    const int16_t process = CurrentProcessNumber();
    auto previous = sProcessBars.find(process);
    const bool wasShown = previous != sProcessBars.end() && previous->second.bar != nullptr
        && previous->second.bar->IsInstalled();
    ProcessBar old;
    if (previous != sProcessBars.end()) {
        old = std::move(previous->second);
        sProcessBars.erase(previous);
    }
    // A program without the standard bars shows the custom menus alone.
    (void)BuildStandardMenuBars();
    auto* shown = new VKQMenuBar(kMenuBarNew);
    // The application menu and the File menu of the User environment's bar
    // (shared, not owned), then the application's own menus.
    if (VKQMenuBar* standard = StandardMenuBar(kUserEnvironmentBar)) {
        for (int16_t id : {kApplicationMenu, kUserFileMenu})
            if (MenuHandle menu = standard->GetMenuHandle(id))
                // A bar full of menus keeps those it has.
                (void)shown->InsertMenu(menu, kTbInsertAtEnd);
    }
    // The Edit menu goes before the bar's menus, or after the first one when
    // that one's title is the File menu's; a bar whose option says so has
    // none.
    MenuHandle edit = Word(barBytes, kBarOptionOffset) != kNoEditMenuOption ? ApplicationEditMenu() : nullptr;
    bool editAfterFirst = false;
    if (edit != nullptr && !menus.empty()) {
        unsigned char first[256];
        unsigned char place[256];
        TbGetMenuTitle(menus.front().menu, first);
        TbGetIndString(place, kEditPlaceList, 1);
        editAfterFirst = place[0] != 0 && SameTitle(first, place);
    }
    if (edit != nullptr && !editAfterFirst)
        // A bar full of menus keeps those it has.
        (void)shown->InsertMenu(edit, kTbInsertAtEnd);
    for (LoadedMenu& m : menus) {
        // A bar full of menus keeps those it has.
        (void)shown->InsertMenu(m.menu, kTbInsertAtEnd);
        if (editAfterFirst && &m == &menus.front())
            // A bar full of menus keeps those it has.
            (void)shown->InsertMenu(edit, kTbInsertAtEnd);
    }
    // Help stays the last menu (shared, not owned).
    if (MenuHandle help = ShellHelpMenu())
        (void)shown->InsertMenu(help, kTbInsertAtEnd);
    ProcessBar& entry = sProcessBars[process];
    entry.menus = std::move(menus);
    entry.bar = shown;
    entry.number = bar;
    const int16_t front = GetDefaultProcess(false);
    auto frontBar = sProcessBars.find(front);
    if (wasShown || front == process || frontBar == sProcessBars.end() || frontBar->second.bar == nullptr
        || !IsProcessInUse(front))
        shown->Install();
    // The old bar leaves once the new one took its place.
    if (old.bar != nullptr) {
        old.bar->Clear();
        (void)VKQMenuBar::Release(old.bar);   // the count left is of no interest
    }
    DisposeMenus(old.menus);
    // Nothing is being edited yet: the edit actions' items are dim, the
    // clipboard can be shown.
    uint8_t states[kMenuActionStateCount];
    std::memset(states, kMenuActionStateLeave, sizeof states);
    for (int16_t action : kEditActions)
        states[action] = 0;
    states[kShowClipboardAction] = 1;
    SetStandardActionStates(states);
    if (shown->IsInstalled()) {
        TbSetMenuBarHeight(IsShellMenuBarHidden() ? int16_t(0) : kShellMenuBarHeight);
        TbDrawMenuBar();
    }
    return true;
}

bool ApplicationMenuItem(int32_t command, CustomMenuItem* item)
{
    const int16_t id = int16_t(uint32_t(command) >> 16);
    int32_t number = command & 0xFFFF;
    if (number > 1000)
        number -= 1000;   // the commands the language forms
    if (id < kFirstCustomMenuId || number < 1)
        return false;
    // Menu ids are unique across the processes' bars.
    for (const auto& [process, bar] : sProcessBars) {
        for (const LoadedMenu& m : bar.menus) {
            if (TbGetMenuID(m.menu) != id)
                continue;
            if (number > int32_t(m.items.size()))
                return false;
            *item = m.items[size_t(number - 1)];
            return true;
        }
    }
    return false;
}

int16_t ApplicationItemAction(int32_t command, bool* hasMethod)
{
    CustomMenuItem item;
    if (!ApplicationMenuItem(command, &item))
        return -1;
    if (hasMethod != nullptr)
        *hasMethod = item.methodName[0] != 0;
    return item.standardAction;
}

void SetStandardActionStates(const uint8_t* states)
{
    if (states == nullptr)
        return;
    for (int16_t action = 1; action < kMenuActionStateCount; ++action) {
        if (states[action] == kMenuActionStateLeave)
            continue;
        int16_t item = 0;
        MenuHandle menu = FindMenuItem(StandardActionCommand(action), &item);
        if (menu == nullptr)
            continue;
        // Only the open menu shows its items' states: the bar needs no redraw.
        if (states[action] == 1)
            TbEnableMenuItem(menu, item);
        else
            TbDisableMenuItem(menu, item);
    }
    // The process's own items that carry an action follow it.
    ProcessBar* current = CurrentBar();
    if (current == nullptr)
        return;
    for (LoadedMenu& m : current->menus) {
        for (size_t j = 0; j < m.items.size(); ++j) {
            const int16_t action = m.items[j].standardAction;
            const uint8_t state = action > 0 && action < kMenuActionStateCount ? states[action] : kMenuActionStateLeave;
            const int16_t number = int16_t(j + 1);
            if (state == kMenuActionStateLeave || number > TbCountMenuItems(m.menu))
                continue;
            const bool enabled = TbIsMenuItemEnabled(m.menu, number);
            if (state == 1 && !enabled)
                TbEnableMenuItem(m.menu, number);
            else if (state == 0 && enabled)
                TbDisableMenuItem(m.menu, number);
        }
    }
}

void ReleaseApplicationMenuBar()
{
    ReleaseBar(CurrentProcessNumber());
}

void ReleaseAllApplicationMenuBars()
{
    std::vector<int16_t> processes;
    for (const auto& [process, bar] : sProcessBars)
        processes.push_back(process);
    for (int16_t process : processes)
        ReleaseBar(process);
}

bool ShowFrontProcessMenuBar()
{
    // A bar that still shows for a process that ended goes first.
    ReleaseEndedProcessBars();
    VKQMenuBar* bar = LiveBarOf(GetDefaultProcess(false));
    if (bar == nullptr)
        return false;
    if (!bar->IsInstalled())
        ShowBar(bar);
    return true;
}

int16_t ApplicationMenuBarNumber()
{
    const ProcessBar* current = CurrentBar();
    return current != nullptr ? current->number : int16_t(0);
}

bool ShowApplicationMenuBar()
{
    ProcessBar* current = CurrentBar();
    if (current == nullptr)
        return false;
    ShowBar(current->bar);
    return true;
}

int16_t CountApplicationMenus()
{
    const ProcessBar* current = CurrentBar();
    return current != nullptr ? int16_t(current->menus.size()) : int16_t(0);
}

MenuHandle ApplicationMenuAt(int16_t position)
{
    const ProcessBar* current = CurrentBar();
    return current != nullptr && position >= 1 && position <= int16_t(current->menus.size())
        ? current->menus[size_t(position - 1)].menu
        : nullptr;
}

void NoteApplicationItemsInserted(int16_t position, int16_t after, int16_t count)
{
    ProcessBar* current = CurrentBar();
    if (current == nullptr || position < 1 || position > int16_t(current->menus.size()) || count <= 0)
        return;
    std::vector<CustomMenuItem>& items = current->menus[size_t(position - 1)].items;
    const size_t at = std::min(size_t(std::max<int16_t>(after, 0)), items.size());
    CustomMenuItem like;
    if (!items.empty())
        like = items[at > 0 ? at - 1 : 0];
    items.insert(items.begin() + std::ptrdiff_t(at), size_t(count), like);
    TbDrawMenuBar();
}

void NoteApplicationItemDeleted(int16_t position, int16_t item)
{
    ProcessBar* current = CurrentBar();
    if (current == nullptr || position < 1 || position > int16_t(current->menus.size()))
        return;
    std::vector<CustomMenuItem>& items = current->menus[size_t(position - 1)].items;
    if (item >= 1 && item <= int16_t(items.size()))
        items.erase(items.begin() + (item - 1));
    TbDrawMenuBar();
}

struct DimmedMenus {
    VKQMenuBar* bar = nullptr;   // retained
    // {menu id, item}; item 0 is the whole menu.
    std::vector<std::pair<int16_t, int16_t>> items;
};

namespace {

bool IsEditAction(int16_t action)
{
    return std::find(std::begin(kEditActions), std::end(kEditActions), action) != std::end(kEditActions);
}

// The custom items of a menu built for one of the bars (null: not custom).
const std::vector<CustomMenuItem>* CustomItemsOf(MenuHandle menu)
{
    for (const auto& [process, bar] : sProcessBars)
        for (const LoadedMenu& m : bar.menus)
            if (m.menu == menu)
                return &m.items;
    return nullptr;
}

void DrawIfShown(VKQMenuBar* bar)
{
    if (bar != nullptr && bar->IsInstalled())
        TbDrawMenuBar();
}

} // namespace

DimmedMenus* DimMenusForDialog(int16_t process)
{
    auto found = sProcessBars.find(process);
    VKQMenuBar* bar = found != sProcessBars.end() && found->second.bar != nullptr
        ? found->second.bar
        : StandardMenuBar(kUserEnvironmentBar);
    if (bar == nullptr)
        return nullptr;
    auto* dimmed = new DimmedMenus;
    dimmed->bar = bar;
    // The count is of no interest: the record keeps the bar.
    (void)VKQMenuBar::Retain(bar);
    for (int16_t n = 1;; ++n) {
        MenuHandle menu = bar->GetMenuAt(n);
        if (menu == nullptr)
            break;
        const int16_t id = TbGetMenuID(menu);
        if (id == kUserEditMenu || id == kApplicationEditMenu)
            continue;   // the focus sets the edit items
        if (id == kApplicationMenu) {
            if (TbIsMenuItemEnabled(menu, 1)) {
                TbDisableMenuItem(menu, 1);
                dimmed->items.emplace_back(id, int16_t(1));
            }
            continue;
        }
        const std::vector<CustomMenuItem>* items = CustomItemsOf(menu);
        if (items == nullptr) {
            if (TbIsMenuItemEnabled(menu, 0)) {
                TbDisableMenuItem(menu, 0);
                dimmed->items.emplace_back(id, int16_t(0));
            }
            continue;
        }
        const int16_t count = TbCountMenuItems(menu);
        for (int16_t j = 1; j <= count; ++j) {
            const int16_t action = size_t(j) <= items->size() ? (*items)[size_t(j - 1)].standardAction : int16_t(0);
            if (IsEditAction(action) || !TbIsMenuItemEnabled(menu, j))
                continue;
            TbDisableMenuItem(menu, j);
            dimmed->items.emplace_back(id, j);
        }
    }
    DrawIfShown(bar);
    return dimmed;
}

void RestoreMenusAfterDialog(DimmedMenus* dimmed)
{
    if (dimmed == nullptr)
        return;
    VKQMenuBar* fixed = StandardMenuBar(kUserEnvironmentBar);
    for (const auto& [id, item] : dimmed->items) {
        // The program's own menus are shared by every bar and outlive a
        // process's bar (and go with the fixed bars at the program's end); a
        // custom menu is found in the bar, while it lasts.
        MenuHandle menu = id >= kFirstCustomMenuId ? dimmed->bar->GetMenuHandle(id)
            : fixed != nullptr                     ? fixed->GetMenuHandle(id)
                                                   : nullptr;
        if (menu != nullptr && item <= TbCountMenuItems(menu))
            TbEnableMenuItem(menu, item);
    }
    DrawIfShown(dimmed->bar);
    (void)VKQMenuBar::Release(dimmed->bar);   // the count left is of no interest
    delete dimmed;
}
