#include "app/shell/ApplicationMenuBars.h"

#include "app/shell/DatabaseProperties.h"
#include "app/shell/HelpFiles.h"
#include "app/shell/StandardMenuBars.h"

#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"
#include "structure/FormLoader.h"
#include "framework/util/WindowMenuHelpers.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

// A menu of the structure built for a bar, with its items as the
// structure gave them.
struct LoadedCustomMenu {
    MenuHandle menu = nullptr;
    std::vector<CustomMenuItem> items;
    // Each item's plain shortcut (Ctrl and the key, without Shift), 0: none.
    std::vector<uint8_t> keys;
};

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
// The group whose members may choose the item (0: everybody).
constexpr size_t kGroupOffset = 72;
constexpr uint16_t kCheckedFlag = 0x0080;
constexpr uint16_t kEnabledFlag = 0x0100;
constexpr uint16_t kSeparatorFlag = 0x0200;
constexpr uint16_t kShortcutFlag = 0x0400;
constexpr uint16_t kShortcutShiftFlag = 0x0020;
constexpr uint16_t kBoldFlag = 0x8000;
constexpr uint16_t kItalicFlag = 0x4000;
constexpr uint16_t kUnderlineFlag = 0x2000;
constexpr int16_t kMaxStandardAction = 33;
constexpr int16_t kMaxInstalledMenus = 128;
constexpr size_t kBarOptionOffset = 4;
constexpr int16_t kNoEditMenuOption = 1;
// Item 1: the first menu's title after which the Edit menu goes.
constexpr int16_t kEditPlaceList = 79;
// Undo, Cut, Copy, Paste, Clear, Select All and Redo; Show Clipboard.
constexpr int16_t kEditActions[] = {17, 18, 19, 20, 21, 22, 31};
constexpr int16_t kShowClipboardAction = 23;
constexpr int16_t kWindowsMenuId = 1601;
// A custom item's command as the language and the action search make it:
// 1000 + the item in the low word.
constexpr int32_t kCustomItemBase = 1000;
// The key that stands in for the Quit and Preferences actions on an item
// that carries no action.
constexpr int16_t kQuitAction = 27;
constexpr uint8_t kQuitKey = 'Q';
constexpr uint8_t kPreferencesKey = ',';


// Each process's own bar: its number, the bar and the menus built for it.
struct ProcessBar {
    VKQMenuBar* bar = nullptr;
    int16_t number = 0;
    std::vector<LoadedCustomMenu> menus;
};
std::map<int16_t, ProcessBar> sProcessBars;
// While a menu is open the bar it belongs to and its menus stay: the keys
// and clicks the user gives it are meant for them. The front process's
// bar shows once it closes (due), or else the bar a process set meanwhile
// (its process); the bars replaced or released meanwhile go then.
struct ChangesAfterMenu {
    bool due = false;
    int16_t setBy = 0;
    std::vector<ProcessBar> left;
};
ChangesAfterMenu sAfterMenu;

bool MenuOpen()
{
    return TbGetMenuTrackState().tracking;
}
// Each process's added bar: its menus, put into the bar the process showed
// when it was added (its own bar, else the User environment's), which is
// kept until they leave it.
struct AddedBar {
    VKQMenuBar* target = nullptr;   // retained
    int16_t number = 0;
    std::vector<LoadedCustomMenu> menus;
};
std::map<int16_t, AddedBar> sAddedBars;
// Toolbox ids 2500 + b of the custom menus in use, shared by every bar so
// that a command names one item whichever bar it came from. A full pool
// gives no id rather than one that is in use already.
constexpr size_t kMenuIdPoolSize = 4096;
class MenuIdPool {
public:
    // The first free id, or 0 when all are taken.
    int16_t Allocate()
    {
        for (size_t b = 0; b < kMenuIdPoolSize; ++b) {
            if (!fInUse.test(b)) {
                fInUse.set(b);
                return int16_t(kFirstCustomMenuId + int32_t(b));
            }
        }
        return 0;
    }
    void Free(int16_t id)
    {
        const int32_t b = int32_t(id) - kFirstCustomMenuId;
        if (b >= 0 && size_t(b) < kMenuIdPoolSize)
            fInUse.reset(size_t(b));
    }

private:
    std::bitset<kMenuIdPoolSize> fInUse;
};
MenuIdPool sMenuIdPool;

// Gives a built menu's id back to the pool and disposes of it; it has left
// every bar by then.
void ReleaseCustomMenu(LoadedCustomMenu& m)
{
    sMenuIdPool.Free(TbGetMenuID(m.menu));
    ProcessDisposeMenu(m.menu);
    m.menu = nullptr;
}

void ReleaseMenuBar(std::vector<LoadedCustomMenu>& menus)
{
    for (LoadedCustomMenu& m : menus)
        ReleaseCustomMenu(m);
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

// Shows the front process's bar, else the main process's, else the User
// environment's.
void ShowFrontOrMainBar()
{
    VKQMenuBar* bar = GetProcessMenuBar(GetDefaultProcess(false));
    if (bar == nullptr)
        bar = GetProcessMenuBar(1);
    if (bar == nullptr)
        ShowMenuBarByIndex(kUserEnvironmentBar);
    else if (!bar->IsInstalled())
        ShowBar(bar);
}

// Takes the bar and its menus away; the frame shows the front process's
// bar when it showed this one.
void RemoveAddedMenuBar(int16_t process);

// A bar that left its process goes with its menus; the frame shows the
// front process's bar when it showed this one.
void DisposeProcessBar(ProcessBar& gone)
{
    if (gone.bar != nullptr) {
        if (gone.bar->IsInstalled())
            ShowFrontOrMainBar();
        gone.bar->Clear();
        (void)VKQMenuBar::Release(gone.bar);   // the count left is of no interest
        gone.bar = nullptr;
    }
    ReleaseMenuBar(gone.menus);
}

void ReleaseBar(int16_t process)
{
    RemoveAddedMenuBar(process);
    auto found = sProcessBars.find(process);
    if (found == sProcessBars.end())
        return;
    ProcessBar released = std::move(found->second);
    sProcessBars.erase(found);
    if (MenuOpen()) {
        sAfterMenu.due = true;
        sAfterMenu.left.push_back(std::move(released));
        return;
    }
    DisposeProcessBar(released);
}

// The bars left while a menu was open go.
void ReleaseBarsLeft(std::vector<ProcessBar>& left)
{
    for (ProcessBar& bar : left)
        DisposeProcessBar(bar);
    left.clear();
}

// The bars of processes that ended go with them (once no menu is open).
void ReleaseEndedProcessBars()
{
    if (MenuOpen()) {
        sAfterMenu.due = true;
        return;
    }
    std::vector<int16_t> ended;
    for (const auto& [process, bar] : sProcessBars)
        if (!IsProcessInUse(process))
            ended.push_back(process);
    for (const auto& [process, bar] : sAddedBars)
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

// A text of the structure: a reference ":list,item" to an item of one of
// its string lists becomes that item; an empty text the default one.
void StructureText(unsigned char* text)
{
    if (text[0] > 1 && text[1] == ':')
        ResolveStringRef(text);
    if (text[0] == 0)
        DefaultItemText(text);
}

// Appends the 86-byte item record to the menu as its next item: the text (a
// separator "-"), the key (a letter raised to a capital), the style, the
// mark, the check and the enabled state. False when memory runs short.
bool AppendCustomMenuItem(const uint8_t* item, LoadedCustomMenu* loaded)
{
    uint16_t flags;
    std::memcpy(&flags, item + kFlagsOffset, 2);
    unsigned char text[256];
    FieldText(item, kTextBytes, text);
    StructureText(text);
    if ((flags & kSeparatorFlag) != 0) {
        text[0] = 1;
        text[1] = '-';
    }
    uint8_t key = 0;
    if ((flags & kShortcutFlag) != 0 && item[kKeyOffset] != 0 && item[kKeyOffset] != ' ') {
        key = item[kKeyOffset];
        if (key >= 'a' && key <= 'z')
            key = uint8_t(key - 'a' + 'A');
    }
    // Bold, italic and underline as the toolbox's style bits.
    const uint8_t style = uint8_t(((flags & kBoldFlag) != 0 ? 1 : 0) | ((flags & kItalicFlag) != 0 ? 2 : 0)
        | ((flags & kUnderlineFlag) != 0 ? 4 : 0));
    MenuHandle menu = loaded->menu;
    if (!TbAppendMenuItemRecord(menu, text, 0, key, item[kMarkOffset], style))
        return false;
    const int16_t number = TbCountMenuItems(menu);
    // A submenu item's mark is its submenu's id, not a check mark.
    if (key != kTbSubmenuKey)
        TbCheckMenuItem(menu, number, (flags & kCheckedFlag) != 0);
    if ((flags & kEnabledFlag) != 0)
        TbEnableMenuItem(menu, number);
    else
        TbDisableMenuItem(menu, number);
    loaded->keys.push_back(key != kTbSubmenuKey && (flags & kShortcutShiftFlag) == 0 ? key : uint8_t(0));
    CustomMenuItem custom;
    FieldText(item + kMethodOffset, kTextBytes, custom.methodName);
    int16_t action;
    std::memcpy(&action, item + kActionOffset, 2);
    custom.standardAction = action >= 0 && action <= kMaxStandardAction ? action : int16_t(0);
    custom.flags = flags & kCustomItemNewProcess;
    std::memcpy(&custom.group, item + kGroupOffset, 2);
    loaded->items.push_back(custom);
    return true;
}

// Builds the toolbox menu of a 'MENK' with the id: its title (a reference
// resolved, the default text when empty), then its items. False, nothing
// kept, when the bytes are damaged or memory runs short.
bool BuildCustomMenu(const std::vector<uint8_t>& bytes, int16_t id, LoadedCustomMenu* loaded)
{
    const int16_t count = Word(bytes, 0);
    if (count < 0 || bytes.size() < kMenuHeader + kItemBytes * size_t(count))
        return false;
    unsigned char title[256];
    FieldText(bytes.data() + 2, kTitleBytes, title);
    StructureText(title);
    loaded->menu = TbNewMenu(id, title);
    if (loaded->menu == nullptr)
        return false;
    for (int16_t j = 0; j < count; ++j) {
        if (!AppendCustomMenuItem(bytes.data() + kMenuHeader + kItemBytes * size_t(j), loaded)) {
            TbDisposeMenu(loaded->menu);
            *loaded = LoadedCustomMenu();
            return false;
        }
    }
    TbCalcMenuSize(loaded->menu);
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

// Reads the bar list ('LIBA' 0) and the 'BAKQ' of bar number bar (1 up);
// false when the structure has no such bar or its bytes are damaged.
bool LoadLibraryMenuBar(int16_t bar, MenuBarResourceReader reader, std::vector<uint8_t>* barBytes)
{
    std::vector<uint8_t> list;
    if (reader == nullptr || bar < 1 || !reader(kBarListType, 0, &list))
        return false;
    const int16_t barCount = Word(list, 0);
    if (bar > barCount || list.size() < 2 + 2 * size_t(barCount))
        return false;
    const int16_t barId = Word(list, 2 * size_t(bar));
    if (barId == -1 || !reader(kBarType, barId, barBytes))
        return false;
    const int16_t menuCount = Word(*barBytes, 0);
    return menuCount >= 0 && barBytes->size() >= kBarHeader + kBarEntry * size_t(menuCount);
}

// Reads the 'MENK' of menu index (0 up) of a bar LoadLibraryMenuBar read.
bool LoadLibraryMenu(const std::vector<uint8_t>& barBytes, int16_t index, MenuBarResourceReader reader,
    std::vector<uint8_t>* menuBytes)
{
    return reader(kMenuType, Word(barBytes, kBarHeader + kBarEntry * size_t(index)), menuBytes);
}

// Menu index of the bar read and built with an id from the pool; false,
// the id given back, when it is missing, damaged or the pool is full.
bool GetCustomMenu(const std::vector<uint8_t>& barBytes, int16_t index, MenuBarResourceReader reader,
    LoadedCustomMenu* loaded)
{
    std::vector<uint8_t> bytes;
    const int16_t id = AllocateMenuId();
    if (id != 0 && LoadLibraryMenu(barBytes, index, reader, &bytes) && BuildCustomMenu(bytes, id, loaded))
        return true;
    sMenuIdPool.Free(id);
    return false;
}

// Reads bar number bar and builds its menus (at most the first
// kMaxInstalledMenus); false, nothing kept, when the structure has no such
// bar or its resources are damaged. Each process builds its own.
bool LoadMenuBar(int16_t bar, MenuBarResourceReader reader, std::vector<uint8_t>* barBytes,
    std::vector<LoadedCustomMenu>* menus)
{
    if (!LoadLibraryMenuBar(bar, reader, barBytes))
        return false;
    const int16_t menuCount = Word(*barBytes, 0);
    for (int16_t i = 0; i < menuCount && i < kMaxInstalledMenus; ++i) {
        LoadedCustomMenu loaded;
        if (!GetCustomMenu(*barBytes, i, reader, &loaded)) {
            ReleaseMenuBar(*menus);
            return false;
        }
        menus->push_back(std::move(loaded));
    }
    return true;
}

// Takes the process's added bar out of the bar it went into and disposes
// its menus.
void RemoveAddedMenuBar(int16_t process)
{
    auto found = sAddedBars.find(process);
    if (found == sAddedBars.end())
        return;
    AddedBar added = std::move(found->second);
    sAddedBars.erase(found);
    for (const LoadedCustomMenu& m : added.menus)
        added.target->DeleteMenu(TbGetMenuID(m.menu));
    ReleaseMenuBar(added.menus);
    if (added.target->IsInstalled())
        TbDrawMenuBar();
    (void)VKQMenuBar::Release(added.target);   // the count left is of no interest
}

// The process's own bar (null: none) and its added bar (null: none).
ProcessBar* OwnBarOf(int16_t process)
{
    auto found = sProcessBars.find(process);
    return found != sProcessBars.end() && found->second.bar != nullptr ? &found->second : nullptr;
}

AddedBar* AddedBarOf(int16_t process)
{
    auto found = sAddedBars.find(process);
    return found != sAddedBars.end() ? &found->second : nullptr;
}

// The current process's menus in the language's order: its own bar's,
// then its added bar's.
std::vector<LoadedCustomMenu*> ProcessMenus()
{
    std::vector<LoadedCustomMenu*> menus;
    if (ProcessBar* own = OwnBarOf(CurrentProcessNumber()))
        for (LoadedCustomMenu& m : own->menus)
            menus.push_back(&m);
    if (AddedBar* added = AddedBarOf(CurrentProcessNumber()))
        for (LoadedCustomMenu& m : added->menus)
            menus.push_back(&m);
    return menus;
}

LoadedCustomMenu* ProcessMenuAt(int16_t position)
{
    const std::vector<LoadedCustomMenu*> menus = ProcessMenus();
    return position >= 1 && position <= int16_t(menus.size()) ? menus[size_t(position - 1)] : nullptr;
}

// The bar currently shown to the current process: its own, else the User
// environment's.
VKQMenuBar* ProcessMenuBar()
{
    const ProcessBar* own = OwnBarOf(CurrentProcessNumber());
    return own != nullptr ? own->bar : StandardMenuBar(kUserEnvironmentBar);
}

// Whether the routed operations act on the toolbox's current bar.
bool ProcessMenuBarShown()
{
    VKQMenuBar* bar = ProcessMenuBar();
    return bar == nullptr || bar->IsInstalled();
}

// The menus of every process's bars, own and added.
std::vector<const std::vector<LoadedCustomMenu>*> AllLoadedCustomMenus()
{
    std::vector<const std::vector<LoadedCustomMenu>*> all;
    for (const auto& [process, entry] : sProcessBars)
        all.push_back(&entry.menus);
    for (const auto& [process, entry] : sAddedBars)
        all.push_back(&entry.menus);
    return all;
}

// The loaded menus of bar number bar: the current process's own or added
// bar first, else any process's.
const std::vector<LoadedCustomMenu>* LoadedBarMenus(int16_t bar)
{
    if (bar == 0)
        return nullptr;
    const int16_t process = CurrentProcessNumber();
    if (ProcessBar* own = OwnBarOf(process); own != nullptr && own->number == bar)
        return &own->menus;
    if (AddedBar* added = AddedBarOf(process); added != nullptr && added->number == bar)
        return &added->menus;
    for (const auto& [other, entry] : sProcessBars)
        if (entry.bar != nullptr && entry.number == bar)
            return &entry.menus;
    for (const auto& [other, entry] : sAddedBars)
        if (entry.number == bar)
            return &entry.menus;
    return nullptr;
}

// Makes the bar (with its number and menus) the process's in place of its
// previous one, which goes with its menus once the new one took its place.
// The new one is shown when the previous one was, when the process is in
// front, or when the front process has no bar of its own.
void SetProcessMenuBar(int16_t process, VKQMenuBar* shown, int16_t number, std::vector<LoadedCustomMenu> menus)
{
    auto previous = sProcessBars.find(process);
    const bool wasShown = previous != sProcessBars.end() && previous->second.bar != nullptr
        && previous->second.bar->IsInstalled();
    ProcessBar old;
    if (previous != sProcessBars.end()) {
        old = std::move(previous->second);
        sProcessBars.erase(previous);
    }
    ProcessBar& entry = sProcessBars[process];
    entry.menus = std::move(menus);
    entry.bar = shown;
    entry.number = number;
    const int16_t front = GetDefaultProcess(false);
    auto frontBar = sProcessBars.find(front);
    const bool show = wasShown || front == process || frontBar == sProcessBars.end()
        || frontBar->second.bar == nullptr || !IsProcessInUse(front);
    if (MenuOpen()) {
        if (show) {
            sAfterMenu.due = true;
            sAfterMenu.setBy = process;
        }
        sAfterMenu.left.push_back(std::move(old));
        return;
    }
    if (show)
        shown->Install();
    // The old bar leaves once the new one took its place.
    DisposeProcessBar(old);
}

void SetCurrentProcessMenuBar(VKQMenuBar* shown, int16_t number, std::vector<LoadedCustomMenu> menus)
{
    SetProcessMenuBar(CurrentProcessNumber(), shown, number, std::move(menus));
}

} // namespace

int16_t AllocateMenuId()
{
    return sMenuIdPool.Allocate();
}

void FreeMenuId(int16_t id)
{
    sMenuIdPool.Free(id);
}

bool InstallProcessMenuBar(int16_t bar, MenuBarResourceReader reader)
{
    // The bars of processes that ended give their menu ids back first.
    ReleaseEndedProcessBars();
    std::vector<uint8_t> barBytes;
    std::vector<LoadedCustomMenu> menus;
    if (!LoadMenuBar(bar, reader, &barBytes, &menus))
        return false;
    // The process's added bar goes with its previous bar.
    RemoveAddedMenuBar(CurrentProcessNumber());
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
    for (LoadedCustomMenu& m : menus) {
        // A bar full of menus keeps those it has.
        (void)shown->InsertMenu(m.menu, kTbInsertAtEnd);
        if (editAfterFirst && &m == &menus.front())
            // A bar full of menus keeps those it has.
            (void)shown->InsertMenu(edit, kTbInsertAtEnd);
    }
    // Help stays the last menu (shared, not owned).
    if (MenuHandle help = ShellHelpMenu())
        (void)shown->InsertMenu(help, kTbInsertAtEnd);
    SetCurrentProcessMenuBar(shown, bar, std::move(menus));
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

bool ReadMenuBarListing(int16_t bar, MenuBarResourceReader reader, MenuBarListing* listing)
{
    listing->menus.clear();
    std::vector<uint8_t> barBytes;
    if (!LoadLibraryMenuBar(bar, reader, &barBytes))
        return false;
    const auto text = [](const unsigned char* pascal) {
        return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
    };
    const int16_t menuCount = Word(barBytes, 0);
    for (int16_t i = 0; i < menuCount; ++i) {
        std::vector<uint8_t> bytes;
        if (!LoadLibraryMenu(barBytes, i, reader, &bytes))
            return false;
        const int16_t count = Word(bytes, 0);
        if (count < 0 || bytes.size() < kMenuHeader + kItemBytes * size_t(count))
            return false;
        MenuBarListing::Menu menu;
        unsigned char field[256];
        FieldText(bytes.data() + 2, kTitleBytes, field);
        StructureText(field);
        menu.title = text(field);
        for (int16_t j = 0; j < count; ++j) {
            const uint8_t* item = bytes.data() + kMenuHeader + kItemBytes * size_t(j);
            uint16_t flags;
            std::memcpy(&flags, item + kFlagsOffset, 2);
            MenuBarListing::Item entry;
            FieldText(item, kTextBytes, field);
            StructureText(field);
            entry.text = text(field);
            FieldText(item + kMethodOffset, kTextBytes, field);
            entry.method = text(field);
            entry.enabled = (flags & kEnabledFlag) != 0;
            entry.separator = (flags & kSeparatorFlag) != 0;
            menu.items.push_back(std::move(entry));
        }
        listing->menus.push_back(std::move(menu));
    }
    return true;
}

bool ApplicationMenuItem(int32_t command, CustomMenuItem* item)
{
    const int16_t id = int16_t(uint32_t(command) >> 16);
    const int32_t number = CustomItemToItemNumber(command & 0xFFFF);
    if (id < kFirstCustomMenuId || number < 1)
        return false;
    // Menu ids are unique across the processes' bars.
    for (const std::vector<LoadedCustomMenu>* menus : AllLoadedCustomMenus()) {
        for (const LoadedCustomMenu& m : *menus) {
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
    for (VKQMenuItemIterator walk; !walk.IsDone(); walk.Next()) {
        const int16_t action = walk.CurrentAction();
        if (action == 0)
            continue;
        const bool enabled = walk.IsCurrentEnabled();
        if (states[action] == 1 && !enabled)
            walk.EnableCurrent(true);
        else if (states[action] == 0 && enabled)
            walk.EnableCurrent(false);
    }
}

void ReleaseProcessMenuBars()
{
    ReleaseBar(CurrentProcessNumber());
}

void ReleaseAllApplicationMenuBars()
{
    std::vector<int16_t> processes;
    for (const auto& [process, bar] : sProcessBars)
        processes.push_back(process);
    for (const auto& [process, bar] : sAddedBars)
        processes.push_back(process);
    for (int16_t process : processes)
        ReleaseBar(process);
    if (!MenuOpen()) {
        ReleaseBarsLeft(sAfterMenu.left);
        sAfterMenu = ChangesAfterMenu();
    }
}

bool ShowFrontProcessMenuBar()
{
    // The open menu's bar and menus stay until the menu closes: the keys
    // and clicks the user gives it are meant for them.
    if (MenuOpen()) {
        sAfterMenu.due = true;
        return GetProcessMenuBar(GetDefaultProcess(false)) != nullptr;
    }
    // A bar that still shows for a process that ended goes first.
    ReleaseEndedProcessBars();
    VKQMenuBar* bar = GetProcessMenuBar(GetDefaultProcess(false));
    if (bar == nullptr)
        return false;
    if (!bar->IsInstalled())
        ShowBar(bar);
    return true;
}

void ShowDueFrontProcessMenuBar()
{
    if (!sAfterMenu.due || MenuOpen())
        return;
    ChangesAfterMenu after = std::move(sAfterMenu);
    sAfterMenu = ChangesAfterMenu();
    if (!ShowFrontProcessMenuBar()) {
        VKQMenuBar* set = after.setBy != 0 ? GetProcessMenuBar(after.setBy) : nullptr;
        if (set != nullptr && !set->IsInstalled())
            ShowBar(set);
    }
    ReleaseBarsLeft(after.left);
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
    return int16_t(ProcessMenus().size());
}

MenuHandle ApplicationMenuAt(int16_t position)
{
    const LoadedCustomMenu* m = ProcessMenuAt(position);
    return m != nullptr ? m->menu : nullptr;
}

int16_t CountAddedMenus()
{
    const AddedBar* added = AddedBarOf(CurrentProcessNumber());
    return added != nullptr ? int16_t(added->menus.size()) : int16_t(0);
}

int16_t AddedMenuBarNumber()
{
    const AddedBar* added = AddedBarOf(CurrentProcessNumber());
    return added != nullptr ? added->number : int16_t(0);
}

void NoteApplicationItemsInserted(int16_t position, int16_t after, int16_t count)
{
    LoadedCustomMenu* m = ProcessMenuAt(position);
    if (m == nullptr || count <= 0)
        return;
    std::vector<CustomMenuItem>& items = m->items;
    const size_t at = std::min(size_t(std::max<int16_t>(after, 0)), items.size());
    CustomMenuItem like;
    if (!items.empty())
        like = items[at > 0 ? at - 1 : 0];
    items.insert(items.begin() + std::ptrdiff_t(at), size_t(count), like);
    // Items the language adds carry no shortcut of the structure's.
    m->keys.insert(m->keys.begin() + std::ptrdiff_t(std::min(at, m->keys.size())), size_t(count), uint8_t(0));
    DrawRoutedMenuBar();
}

void NoteApplicationItemDeleted(int16_t position, int16_t item)
{
    LoadedCustomMenu* m = ProcessMenuAt(position);
    if (m == nullptr)
        return;
    std::vector<CustomMenuItem>& items = m->items;
    if (item >= 1 && item <= int16_t(items.size()))
        items.erase(items.begin() + (item - 1));
    if (item >= 1 && item <= int16_t(m->keys.size()))
        m->keys.erase(m->keys.begin() + (item - 1));
    DrawRoutedMenuBar();
}

namespace {

// Puts an added bar's menus into the current process's bar after its own
// menus, before the Windows and Help menus, which stay last.
void InstallBarMenus(const std::vector<LoadedCustomMenu>& menus)
{
    int16_t before = kTbInsertAtEnd;
    if (ProcessGetMenuHandle(kWindowsMenuId) != nullptr)
        before = kWindowsMenuId;
    else if (ProcessGetMenuHandle(kHelpMenuId) != nullptr)
        before = kHelpMenuId;
    for (const LoadedCustomMenu& m : menus)
        // A bar full of menus keeps those it has.
        (void)ProcessInsertMenu(m.menu, before);
}

} // namespace

bool SetAddedMenuBar(int16_t bar, MenuBarResourceReader reader)
{
    const int16_t process = CurrentProcessNumber();
    if (AddedBar* added = AddedBarOf(process); added != nullptr && added->number == bar)
        return true;
    RemoveAddedMenuBar(process);
    if (bar == 0)
        return true;
    VKQMenuBar* target = ProcessMenuBar();
    std::vector<uint8_t> barBytes;
    std::vector<LoadedCustomMenu> menus;
    if (target == nullptr || !LoadMenuBar(bar, reader, &barBytes, &menus))
        return false;
    InstallBarMenus(menus);
    (void)VKQMenuBar::Retain(target);   // the count is of no interest: the entry keeps the bar
    AddedBar& entry = sAddedBars[process];
    entry.target = target;
    entry.number = bar;
    entry.menus = std::move(menus);
    DrawRoutedMenuBar();
    return true;
}

int32_t FindActionItemInBar(int16_t bar, int16_t action, bool onlyEnabled)
{
    const std::vector<LoadedCustomMenu>* menus = LoadedBarMenus(bar);
    if (menus == nullptr)
        return 0;
    const uint8_t key = action == kQuitAction ? kQuitKey : action == kPreferencesAction ? kPreferencesKey : uint8_t(0);
    int32_t exact = 0;
    int32_t candidate = 0;
    for (const LoadedCustomMenu& m : *menus) {
        const int16_t id = TbGetMenuID(m.menu);
        const int16_t count = TbCountMenuItems(m.menu);
        for (size_t j = 0; j < m.items.size() && int16_t(j + 1) <= count; ++j) {
            const int16_t number = int16_t(j + 1);
            const int32_t command = (int32_t(id) << 16) | (kCustomItemBase + number);
            const bool usable = !onlyEnabled || IsMenuItemEnabled(m.menu, number);
            if (m.items[j].standardAction == action) {
                // The last menu with an exact match decides.
                exact = usable ? command : 0;
                break;
            }
            if (key != 0 && candidate == 0 && j < m.keys.size() && m.keys[j] == key)
                candidate = usable ? command : 0;
        }
    }
    return exact != 0 ? exact : candidate;
}

int32_t FindStandardActionCommand(int16_t action, bool onlyEnabled)
{
    if (action != kQuitAction && action != kPreferencesAction)
        return 0;
    // The User environment's own Quit and Preferences items.
    if (const int32_t fixed = StandardActionCommand(action); fixed != 0)
        return FindMenuItem(fixed, nullptr) != nullptr && (!onlyEnabled || IsMenuCommandEnabled(fixed)) ? fixed : 0;
    const int16_t process = CurrentProcessNumber();
    const ProcessBar* own = OwnBarOf(process);
    const AddedBar* added = AddedBarOf(process);
    int32_t command = own != nullptr ? FindActionItemInBar(own->number, action, onlyEnabled) : 0;
    if (command == 0 && added != nullptr)
        command = FindActionItemInBar(added->number, action, onlyEnabled);
    // The application's bars keep the User environment's File menu, whose
    // Quit item answers when the application's menus have none.
    if (command == 0 && action == kQuitAction)
        command = QuitCommand(onlyEnabled);
    return command;
}

int32_t PreferencesCommand(bool onlyEnabled)
{
    return FindStandardActionCommand(kPreferencesAction, onlyEnabled);
}

void EnableStandardAction(int16_t action, bool enable)
{
    int16_t item = 0;
    if (MenuHandle menu = FindMenuItem(StandardActionCommand(action), &item))
        SetMenuItemEnabled(menu, item, enable);
    for (VKQMenuItemIterator walk; !walk.IsDone(); walk.Next())
        if (walk.CurrentAction() == action && walk.IsCurrentEnabled() != enable)
            walk.EnableCurrent(enable);
}

void GetStandardActionStates(const bool* wanted, uint8_t* states)
{
    if (wanted == nullptr || states == nullptr)
        return;
    for (int16_t action = 1; action < kMenuActionStateCount; ++action) {
        if (!wanted[action] || states[action] != kMenuActionStateLeave)
            continue;
        const int32_t command = StandardActionCommand(action);
        if (command == 0)
            continue;   // no fixed item carries it: left for the custom items
        states[action] = IsMenuCommandEnabled(command) ? 1 : 0;
    }
    for (VKQMenuItemIterator walk; !walk.IsDone(); walk.Next()) {
        const int16_t action = walk.CurrentAction();
        if (action != 0 && wanted[action] && states[action] == kMenuActionStateLeave)
            states[action] = walk.IsCurrentEnabled() ? 1 : 0;
    }
}

struct SavedMenuItems {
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
    for (const std::vector<LoadedCustomMenu>* menus : AllLoadedCustomMenus())
        for (const LoadedCustomMenu& m : *menus)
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

SavedMenuItems* DisableMenusForDialog(int16_t process)
{
    // A modal dialog runs without the process's added bar.
    RemoveAddedMenuBar(process);
    auto found = sProcessBars.find(process);
    VKQMenuBar* bar = found != sProcessBars.end() && found->second.bar != nullptr
        ? found->second.bar
        : StandardMenuBar(kUserEnvironmentBar);
    if (bar == nullptr)
        return nullptr;
    auto* saved = new SavedMenuItems;
    saved->bar = bar;
    // The count is of no interest: the record keeps the bar.
    (void)VKQMenuBar::Retain(bar);
    // The bar's Edit menu stays: the focus sets its items.
    const int16_t editMenu = bar->GetMenuHandle(kUserEditMenu) != nullptr ? kUserEditMenu : kApplicationEditMenu;
    DisableMenusExcept(bar, editMenu, saved);
    DisableItemsForDialog(bar, saved);
    DrawIfShown(bar);
    return saved;
}

void DisableMenusExcept(VKQMenuBar* bar, int16_t exceptId, SavedMenuItems* saved)
{
    for (int16_t n = 1;; ++n) {
        MenuHandle menu = bar->GetMenuAt(n);
        if (menu == nullptr)
            break;
        const int16_t id = TbGetMenuID(menu);
        if (id == exceptId || CustomItemsOf(menu) != nullptr)
            continue;
        // The application menu keeps its title: its About item goes dim.
        const int16_t item = id == kApplicationMenu ? int16_t(1) : int16_t(0);
        if (IsMenuItemEnabled(menu, item)) {
            TbDisableMenuItem(menu, item);
            AppendSavedMenuItem(id, item, saved);
        }
    }
}

void DisableItemsForDialog(VKQMenuBar* bar, SavedMenuItems* saved)
{
    for (int16_t n = 1;; ++n) {
        MenuHandle menu = bar->GetMenuAt(n);
        if (menu == nullptr)
            break;
        const std::vector<CustomMenuItem>* items = CustomItemsOf(menu);
        if (items == nullptr)
            continue;
        const int16_t id = TbGetMenuID(menu);
        const int16_t count = TbCountMenuItems(menu);
        for (int16_t j = 1; j <= count; ++j) {
            const int16_t action = size_t(j) <= items->size() ? (*items)[size_t(j - 1)].standardAction : int16_t(0);
            if (IsEditAction(action) || !IsMenuItemEnabled(menu, j))
                continue;
            TbDisableMenuItem(menu, j);
            AppendSavedMenuItem(id, j, saved);
        }
    }
}

void RestoreItemsAfterDialog(SavedMenuItems* saved)
{
    if (saved == nullptr)
        return;
    ReenableSavedItems(saved);
    DrawIfShown(saved->bar);
    (void)VKQMenuBar::Release(saved->bar);   // the count left is of no interest
    delete saved;
}

void ReenableSavedItems(SavedMenuItems* saved)
{
    VKQMenuBar* fixed = StandardMenuBar(kUserEnvironmentBar);
    for (const auto& [id, item] : saved->items) {
        // The program's own menus are shared by every bar and outlive a
        // process's bar (and go with the fixed bars at the program's end); a
        // custom menu is found in the bar, while it lasts.
        MenuHandle menu = id >= kFirstCustomMenuId ? saved->bar->GetMenuHandle(id)
            : fixed != nullptr                     ? fixed->GetMenuHandle(id)
                                                   : nullptr;
        if (menu != nullptr && item <= TbCountMenuItems(menu))
            TbEnableMenuItem(menu, item);
    }
}

void AppendSavedMenuItem(int16_t menuId, int16_t item, SavedMenuItems* saved)
{
    if (saved != nullptr)
        saved->items.emplace_back(menuId, item);
}

// --- names and numbers ---

void DefaultItemText(unsigned char* text)
{
    text[0] = 1;
    text[1] = 0xCA;
}

int16_t CustomItemToItemNumber(int32_t number)
{
    return int16_t(number > kCustomItemBase ? number - kCustomItemBase : number);
}

int16_t MenuRefToIndex(int32_t reference)
{
    constexpr int32_t kLastPosition = 100;
    constexpr int32_t kFirstAddedMenu = 2049;
    constexpr int32_t kLastAddedMenu = 2147;
    const int16_t count = CountApplicationMenus();
    if (reference >= 0 && reference <= kLastPosition)
        return reference <= count ? int16_t(reference) : int16_t(0);
    if (reference >= kFirstAddedMenu && reference <= kLastAddedMenu) {
        const int16_t added = CountAddedMenus();
        const int32_t inAdded = reference - kFirstAddedMenu + 1;
        return added > 0 && inAdded <= added ? int16_t(count - added + inAdded) : int16_t(0);
    }
    for (int16_t i = 1; i <= count; ++i)
        if (TbGetMenuID(ApplicationMenuAt(i)) == reference)
            return i;
    return 0;
}

// --- routed menu operations ---

VKQMenuBar* GetProcessMenuBar(int16_t process)
{
    auto found = sProcessBars.find(process);
    return found != sProcessBars.end() && IsProcessInUse(process) ? found->second.bar : nullptr;
}

void DrawRoutedMenuBar()
{
    if (ProcessMenuBarShown())
        TbDrawMenuBar();
}

void HiliteRoutedMenu(int16_t id)
{
    if (ProcessMenuBarShown())
        TbHiliteMenu(id);
}

OSErr ProcessInsertMenu(MenuHandle menu, int16_t beforeId)
{
    VKQMenuBar* bar = ProcessMenuBar();
    return bar == nullptr || bar->IsInstalled() ? TbInsertMenu(menu, beforeId) : bar->InsertMenu(menu, beforeId);
}

MenuHandle ProcessGetMenuHandle(int16_t id)
{
    VKQMenuBar* bar = ProcessMenuBar();
    return bar == nullptr || bar->IsInstalled() ? TbGetMenuHandle(id) : bar->GetMenuHandle(id);
}

void ProcessDeleteMenu(int16_t id)
{
    VKQMenuBar* bar = ProcessMenuBar();
    if (bar == nullptr || bar->IsInstalled())
        TbDeleteMenu(id);
    else
        bar->DeleteMenu(id);
}

void ProcessDisposeMenu(MenuHandle menu)
{
    VKQMenuBar* bar = ProcessMenuBar();
    if (bar == nullptr || bar->IsInstalled())
        TbDisposeMenu(menu);
    else
        bar->DisposeMenu(menu);
}

void ProcessClearMenuBar()
{
    VKQMenuBar* bar = ProcessMenuBar();
    if (bar == nullptr || bar->IsInstalled())
        TbClearMenuBar();
    else
        bar->Clear();
}

// --- the item walk ---

VKQMenuItemIterator::VKQMenuItemIterator()
{
    const int16_t process = CurrentProcessNumber();
    const ProcessBar* own = OwnBarOf(process);
    StartBar(own != nullptr ? own->number : int16_t(0), true);
    if (IsDone()) {
        const AddedBar* added = AddedBarOf(process);
        StartBar(added != nullptr ? added->number : int16_t(0), false);
    }
}

void VKQMenuItemIterator::StartBar(int16_t bar, bool continueWithAdded)
{
    // The added bar is the process's own copy even where its own bar has
    // the same number.
    const AddedBar* added = continueWithAdded ? nullptr : AddedBarOf(CurrentProcessNumber());
    fMenus = added != nullptr && added->number == bar ? &added->menus : LoadedBarMenus(bar);
    fMenu = nullptr;
    fMenuIndex = -1;
    fContinue = continueWithAdded;
    if (fMenus != nullptr && !fMenus->empty())
        NextMenu();
}

namespace {

// The items of a built menu the walk visits: those the structure gave that
// the menu still has.
int32_t WalkedItemCount(const LoadedCustomMenu& m)
{
    return std::min<int32_t>(int32_t(m.items.size()), TbCountMenuItems(m.menu));
}

} // namespace

void VKQMenuItemIterator::NextMenu()
{
    fMenu = nullptr;
    if (fMenus == nullptr)
        return;
    while (size_t(++fMenuIndex) < fMenus->size()) {
        const LoadedCustomMenu& m = (*fMenus)[size_t(fMenuIndex)];
        if (WalkedItemCount(m) > 0) {
            fMenu = m.menu;
            fItem = 0;
            return;
        }
    }
}

void VKQMenuItemIterator::Next()
{
    if (IsDone())
        return;
    if (++fItem < WalkedItemCount((*fMenus)[size_t(fMenuIndex)]))
        return;
    NextMenu();
    if (IsDone() && fContinue) {
        const AddedBar* added = AddedBarOf(CurrentProcessNumber());
        StartBar(added != nullptr ? added->number : int16_t(0), false);
    }
}

const CustomMenuItem* VKQMenuItemIterator::CurrentItem() const
{
    return IsDone() ? nullptr : &(*fMenus)[size_t(fMenuIndex)].items[size_t(fItem)];
}

int16_t VKQMenuItemIterator::CurrentAction() const
{
    const CustomMenuItem* item = CurrentItem();
    return item != nullptr && item->standardAction > 0 && item->standardAction < kMenuActionStateCount
        ? item->standardAction
        : int16_t(0);
}

void VKQMenuItemIterator::EnableCurrent(bool enable)
{
    if (IsDone())
        return;
    if (enable)
        TbEnableMenuItem(fMenu, CurrentItemNumber());
    else
        TbDisableMenuItem(fMenu, CurrentItemNumber());
}

bool VKQMenuItemIterator::IsCurrentEnabled() const
{
    return !IsDone() && IsMenuItemEnabled(fMenu, CurrentItemNumber());
}
