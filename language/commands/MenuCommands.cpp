/*
 * Carries out the language's menu commands: choosing and showing a process's menu bar, reading and
 * changing menus and their items, and running pop-up menus. RegisterMenuCommands ties the command
 * numbers to the handlers, and each handler takes its arguments from the command frame and puts
 * any result back there. Menus of the bar are found through the delegate in sMenuBars, their items
 * are then read or changed with toolbox calls, and handlers that change items tell the delegate
 * afterwards. Item texts for appending, inserting and popping up share one path:
 * ParseMenuItemsText cuts and decodes them, PutItem adds them to a menu. The delegate pointer and
 * the About method's name are shared by the whole program, while the bar number and last selection
 * are kept in the process context.
 */
#include "language/commands/MenuCommands.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "language/runtime/LanguageErrors.h"

#include "process/LanguageProcess.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>

namespace {

// sMenuBars starts here and ResetMenuBarDelegate returns it here, so the handlers call through it
// without a null check.
NullMenuBarDelegate sNullMenuBars;
MenuBarDelegate* sMenuBars = &sNullMenuBars;
// The method the About item runs (empty: none).
unsigned char sAboutMethod[kMaxAboutMethodName + 1] = {};
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kMenuBarsSlotListed = (RegisterDelegateSlot("MenuBarDelegate",
    [](const void*) { return sMenuBars != &sNullMenuBars; }, nullptr), true);

// A Pascal string holds its length in one byte, so 255 characters is the longest an item can be.
constexpr size_t kMaxItemLength = 255;
// CmdMenuSelected turns a menu number from here up into the menu's place in the bar; smaller
// numbers are reported as they are.
constexpr int32_t kFirstMenuIdAsNumber = 256;
// Item numbers above this base are reported with the base taken off: 1003 is told as item 3, while
// 1000 itself stays 1000.
constexpr int32_t kLanguageItemBase = 1000;
constexpr uint8_t kLiteralItemsByte = 1;
// CmdPopUpMenu looks for a free id from the first to the last of these, both included. Both fit in
// the int16_t that a menu id is held in.
constexpr int16_t kFirstPopUpMenuId = 30000;
constexpr int16_t kLastPopUpMenuId = 32000;

// The text styles of the '<' metacharacter.
uint8_t StyleOfCharacter(char c)
{
    // The values are single bits, so MakeItem can combine several marks: "<B<I" gives 1 | 2 = 3.
    // An unknown letter adds nothing.
    switch (c) {
    case 'B': return 1;
    case 'I': return 2;
    case 'U': return 4;
    case 'O': return 8;
    case 'S': return 16;
    case 'C': return 32;
    case 'E': return 64;
    default: return 0;
    }
}

// Turns one cut piece of an items text into an item. In a literal piece every character is text;
// otherwise the metacharacters are taken out and set the item's other fields. "Save/S" becomes the
// text "Save" with the key S, and "(Save" a disabled "Save".
MenuItemSpec MakeItem(const std::string& raw, bool literal)
{
    MenuItemSpec item;
    if (literal) {
        item.text = raw;
    } else {
        for (size_t j = 0; j < raw.size(); ++j) {
            const char c = raw[j];
            // The marks '^', '!', '<' and '/' use up the character after them. One that ends the
            // piece has nothing to take and is dropped without a trace in the text.
            const bool hasNext = j + 1 < raw.size();
            switch (c) {
            case '(':
                item.enabled = false;
                break;
            case '^':
                if (hasNext)
                    item.icon = uint8_t(raw[++j]);
                break;
            case '!':
                if (hasNext)
                    item.mark = uint8_t(raw[++j]);
                break;
            case '<':
                if (hasNext)
                    item.style |= StyleOfCharacter(raw[++j]);
                break;
            case '/':
                if (hasNext)
                    item.key = uint8_t(raw[++j]);
                break;
            default:
                item.text.push_back(c);
                break;
            }
        }
    }
    // A piece made only of metacharacters, or an empty one between two separators, still becomes
    // an item. The space keeps the promise that ItemPString's callers rely on: the text is never
    // empty.
    if (item.text.empty())
        item.text = " ";
    // The key byte of a submenu would open one.
    if (item.key == kTbSubmenuKey)
        item.key = 0;
    return item;
}

// The toolbox's Pascal form of an item's text (never empty, at most 255).
void ItemPString(const std::string& text, unsigned char* out)
{
    // The output must have room for 256 bytes, the length byte and up to 255 characters. The cut
    // comes first because a longer length would not fit in the length byte.
    const size_t length = std::min(text.size(), kMaxItemLength);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, text.data(), length);
}

// Puts the item after item after (past the count: at the end); false when
// memory is short.
bool PutItem(MenuHandle menu, int16_t after, const MenuItemSpec& item)
{
    unsigned char text[256];
    ItemPString(item.text, text);
    if (!TbInsertMenuItemRecord(menu, after, text, item.icon, item.key, item.mark, item.style))
        return false;
    // The count is read after the insertion, so the smaller value is the new item's real place.
    // Appending to 4 items passes INT16_MAX: the minimum of 32768 and 5 is 5. Doing the arithmetic
    // in 32 bits keeps the 32768 from wrapping.
    if (!item.enabled)
        TbDisableMenuItem(menu, int16_t(std::min<int32_t>(after + 1, TbCountMenuItems(menu))));
    return true;
}

// The current process, or the living process the argument names; null
// (the command does nothing) for a web process.
bool ChooseProcess(const CommandFrame* frame, int16_t n)
{
    // The answer is only whether the command may go on. A number that is absent, out of range or
    // names no living process leaves the current process as the one judged, and having no context
    // at all counts as permission.
    const taskuser* context = CurrentLanguageContext();
    int32_t process = 0;
    if (GetOptionalArgLong(frame, n, &process) && process >= 1 && process <= INT16_MAX) {
        const taskuser* named = FindContextOfProcess(int16_t(process));
        if (named != nullptr && named->alive && !named->ended)
            context = named;
    }
    return context == nullptr || context->processKind != kWebProcessKind;
}

// The menu of argument 1 and its position; null when it names none.
MenuHandle MenuArgument(const CommandFrame* frame, int16_t* position = nullptr)
{
    // MenuIndexOfNumber gives 0 in a web process, so the test for at least 1 also ends the lookup
    // there. The position is written even when no menu is found.
    const int16_t index = MenuIndexOfNumber(GetArgLong(frame, 1));
    if (position != nullptr)
        *position = index;
    return index >= 1 ? sMenuBars->ProcessMenu(index) : nullptr;
}

// The menu of argument 1 and the item of argument 2 when the item lies
// within it (item 0 only where allowed).
MenuHandle ItemArgument(const CommandFrame* frame, int16_t processArg, int16_t* item, bool allowZero,
    int16_t* position = nullptr)
{
    // The item number is written only on success, so callers must test the returned menu before
    // using it. The range check is made on the 32-bit argument, before the cast, so a large number
    // can't wrap round to a valid item.
    if (!ChooseProcess(frame, processArg))
        return nullptr;
    MenuHandle menu = MenuArgument(frame, position);
    const int32_t number = GetArgLong(frame, 2);
    if (menu == nullptr || LastLanguageError != 0 || number < (allowZero ? 0 : 1)
        || number > TbCountMenuItems(menu))
        return nullptr;
    *item = int16_t(number);
    return menu;
}

// The trailing digits of a text as a number (0 when it ends in none).
int32_t TrailingNumber(const std::string& text)
{
    // Walks back over the digits at the end, then reads them forward: "Bar #12" gives 12, "12 Bar"
    // gives 0. Reading stops once the value reaches 100000, so it can't overflow, and such a value
    // is already beyond the bar numbers CmdSetMenuBar accepts.
    size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    int32_t value = 0;
    for (size_t i = start; i < text.size() && value < 100000; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Tells a number from a name or a star by the cell's type, without converting the value. A missing
// cell counts as no number.
bool IsNumberArgument(const CommandFrame* frame, int16_t n)
{
    const ValueCell* cell = ArgValue(frame, n);
    if (cell == nullptr)
        return false;
    const uint8_t type = CellType(cell);
    return type == kCellLongint || type == kCellReal || type == kCellInteger || type == kCellTime;
}

// The argument walk hands a star over as a Longint holding the operator's
// code, or as an operator record.
bool IsStarArgument(const CommandFrame* frame, int16_t n)
{
    // The count is tested first, so an argument beyond the end is no star, while one that is
    // present but omitted counts as one.
    if (n > frame->argumentCount)
        return false;
    if (IsArgOmitted(frame, n))
        return true;
    const ValueCell* cell = ArgValue(frame, n);
    return cell != nullptr && CellType(cell) == kCellLongint && CellLong(cell, kCellValueOffset) == kStarOperatorCode;
}

// An items text argument whole (a text, not a string of 255): its items
// are cut at 255 characters each, not the text.
std::string ArgItemsText(const CommandFrame* frame, int16_t n)
{
    // The copy is made by the handle's size and not up to a zero byte, so zero bytes within the
    // text are kept. A missing handle or an empty master pointer gives an empty text.
    OwnedHandle text(GetArgTextHandle(frame, n));
    if (!text || *text.Get() == nullptr)
        return std::string();
    return std::string(*text.Get(), size_t(TbGetHandleSize(text.Get())));
}

// Finds a process that can still take a change; null for an ended one or a number out of range.
// The range test must precede the cast, as 65537 would otherwise be cut to 1 and name process 1.
taskuser* LivingProcess(int32_t process)
{
    taskuser* named = process >= 1 && process <= INT16_MAX ? FindContextOfProcess(int16_t(process)) : nullptr;
    return named != nullptr && named->alive && !named->ended ? named : nullptr;
}

} // namespace

// Only the address is kept, so the delegate must live until another is set or ResetMenuBarDelegate
// is called.
void SetMenuBarDelegate(MenuBarDelegate& delegate)
{
    sMenuBars = &delegate;
}

void ResetMenuBarDelegate()
{
    sMenuBars = &sNullMenuBars;
}

// The result points at the shared buffer itself: a later CmdSetAboutItem or ForgetAboutMethod
// changes what the caller sees.
const unsigned char* AboutMethodName()
{
    return sAboutMethod;
}

void ForgetAboutMethod()
{
    sAboutMethod[0] = 0;
}

// Gives 0 without a context, a value RestoreProcessMenuBar ignores, so a saved result can be
// handed back to it unchecked.
int16_t CurrentProcessMenuBar()
{
    const taskuser* context = CurrentLanguageContext();
    return context != nullptr ? context->processMenuBar : int16_t(0);
}

// Puts a bar back, doing nothing when it is already the process's bar. The number is recorded only
// after the installation succeeds, so a failure leaves the process with its earlier number.
void RestoreProcessMenuBar(int16_t bar)
{
    taskuser* context = CurrentLanguageContext();
    if (context == nullptr || bar < 1 || context->processMenuBar == bar)
        return;
    if (sMenuBars->InstallMenuBar(bar))
        context->processMenuBar = bar;
}

// Cuts a text into items at ';' or return. When the first byte is the literal mark, that same byte
// is the separator instead, and ';' and the metacharacters are plain text. "Open/O;(Close" gives
// "Open" with key O and a disabled "Close". An empty text gives no items.
std::vector<MenuItemSpec> ParseMenuItemsText(const std::string& text)
{
    std::vector<MenuItemSpec> items;
    const bool literal = !text.empty() && uint8_t(text[0]) == kLiteralItemsByte;
    std::string collected;
    auto flush = [&] {
        // Items past the limit are dropped, but the collected text is cleared all the same so that
        // the scan goes on cleanly.
        if (items.size() < kMaxItemsPerText)
            items.push_back(MakeItem(collected, literal));
        collected.clear();
    };
    for (size_t i = literal ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool separator = literal ? uint8_t(c) == kLiteralItemsByte : (c == ';' || c == '\r');
        if (separator) {
            flush();
            continue;
        }
        collected.push_back(c);
        // The length counts raw characters, metacharacters included. A run of 600 without a
        // separator becomes pieces of 255, 255 and 90.
        if (collected.size() == kMaxItemLength)
            flush();
    }
    // A separator at the very end adds no blank item, as nothing has been collected after it:
    // "A;B;" gives two items.
    if (!collected.empty())
        flush();
    return items;
}

// Gives a menu's place in the bar from its number; 0 in a web process, which callers treat as no
// menu.
int16_t MenuIndexOfNumber(int32_t number)
{
    const taskuser* context = CurrentLanguageContext();
    if (context != nullptr && context->processKind == kWebProcessKind)
        return 0;
    return sMenuBars->MenuRefToIndex(number);
}

// --- the menu bar ---

void CmdSetMenuBar(CommandFrame* frame)
{
    int32_t bar = 0;
    if (IsNumberArgument(frame, 1)) {
        bar = GetArgLong(frame, 1);
    } else {
        std::string name = ArgPStringText(frame, 1);
        if (name.size() > 31)
            name.resize(31);
        // The structure's bars carry no names: a name is its trailing number.
        bar = TrailingNumber(name);
    }
    if (LastLanguageError != 0)
        return;
    // Works out which process is meant and whether a star is given before touching anything, since
    // the star can end the command early and another process takes a different path.
    taskuser* target = CurrentLanguageContext();
    // Only a star can stand third; second, the star's code is a process
    // number only when such a process lives.
    bool star = IsStarArgument(frame, 3);
    if (frame->argumentCount >= 2) {
        taskuser* named = IsNumberArgument(frame, 2) ? LivingProcess(GetArgLong(frame, 2)) : nullptr;
        if (named != nullptr)
            target = named;
        else
            star = star || IsStarArgument(frame, 2);
    }
    if (target != nullptr && target->processKind == kWebProcessKind)
        return;
    // No menu of the structure is edited in this client, so the position is
    // never only stored for an editor. Process 1's bar is installed even
    // while the application's event loop runs: whether it runs is the
    // shell's, which this library does not reach.
    if (star && target != nullptr && target->processMenuBar == bar)
        return;   // already installed, its items as they are
    if (bar < 1 || bar > INT16_MAX) {
        RaiseCommandError(kErrNoSuchMenuBar);
        return;
    }
    // Installing acts on the current process's bar, so for another one only the number is
    // recorded. Whether the structure has that bar is not checked on this path.
    if (target != nullptr && target != CurrentLanguageContext()) {
        // Another process shows the bar the next time its menus are installed.
        target->processMenuBar = int16_t(bar);
        return;
    }
    // The bar number is stored after a successful installation only; a refused bar raises the
    // error and leaves the old number.
    if (!sMenuBars->InstallMenuBar(int16_t(bar))) {
        RaiseCommandError(kErrNoSuchMenuBar);
        return;
    }
    if (target != nullptr)
        target->processMenuBar = int16_t(bar);
}

void CmdMenuSelected(CommandFrame* frame)
{
    const taskuser* context = CurrentLanguageContext();
    const uint32_t choice = context != nullptr ? context->menuSelection : 0;
    // The selection packs the menu in the high 16 bits and the item in the low 16, and the result
    // is packed the same way: menu 2, item 3 is 2 * 65536 + 3 = 131075. No selection gives 0.
    int32_t menu = int32_t(choice >> 16);
    int32_t item = int32_t(choice & 0xFFFF);
    if (item > kLanguageItemBase)
        item -= kLanguageItemBase;
    if (menu >= kFirstMenuIdAsNumber) {
        // A menu of the process's bar is told by its place in the bar.
        const int16_t position = MenuIndexOfNumber(menu);
        menu = position;
    }
    SetResultLong(frame, choice == 0 ? 0 : menu * 65536 + item);
}

void CmdSetAboutItem(CommandFrame* frame)
{
    std::string text = ArgPStringText(frame, 1);
    std::string method = frame->argumentCount >= 2 ? ArgPStringText(frame, 2) : std::string();
    if (LastLanguageError != 0)
        return;
    if (text.size() > kMaxSetItemText)
        text.resize(kMaxSetItemText);
    // A caller may end the text with a separator line of its own; it is cut off here, so "About
    // Demo;(-" becomes "About Demo".
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, ";(-") == 0)
        text.resize(text.size() - 3);
    if (text.empty())
        text = "  ";
    // The name must be cut before the copy below, as the shared buffer holds just this many
    // characters after its length byte. An empty name leaves no method to run.
    if (method.size() > kMaxAboutMethodName)
        method.resize(kMaxAboutMethodName);
    unsigned char itemText[256];
    ItemPString(text, itemText);
    sAboutMethod[0] = uint8_t(method.size());
    std::memcpy(sAboutMethod + 1, method.data(), method.size());
    sMenuBars->SetAboutItem(itemText);
}

void CmdShowMenuBar(CommandFrame*)
{
    // A process that is ending can't show the bar, though CmdHideMenuBar still lets it hide it.
    // Without a context both go ahead.
    const taskuser* context = CurrentLanguageContext();
    if (context != nullptr && (context->processKind == kWebProcessKind || context->ending))
        return;
    sMenuBars->SetMenuBarShown(true);
}

void CmdHideMenuBar(CommandFrame*)
{
    const taskuser* context = CurrentLanguageContext();
    if (context != nullptr && context->processKind == kWebProcessKind)
        return;
    sMenuBars->SetMenuBarShown(false);
}

void CmdMenuBarHeight(CommandFrame* frame)
{
    SetResultLong(frame, sMenuBars->MenuBarHeight());
}

void CmdMenuBarScreen(CommandFrame* frame)
{
    // The program's frame lies on one screen, the main one.
    SetResultLong(frame, 1);
}

// --- menus and items ---

void CmdCountMenus(CommandFrame* frame)
{
    SetResultLong(frame, ChooseProcess(frame, 1) ? sMenuBars->CountProcessMenus() : 0);
}

void CmdCountMenuItems(CommandFrame* frame)
{
    if (!ChooseProcess(frame, 2))
        return;
    // No menu: the result stays as it was.
    if (MenuHandle menu = MenuArgument(frame))
        SetResultLong(frame, TbCountMenuItems(menu));
}

void CmdMenuTitle(CommandFrame* frame)
{
    unsigned char title[256] = {};
    if (ChooseProcess(frame, 2))
        TbGetMenuTitle(MenuArgument(frame), title);
    SetResultString(frame, title);
}

// Serves four command numbers, told apart by the frame. Enabling and disabling have no value
// argument, so their process argument is the third, not the fourth. Each branch that finishes
// reports the change to the delegate at the end.
void CmdSetMenuItem(CommandFrame* frame)
{
    const int16_t command = frame->commandNumber;
    const bool enabling = command == kCommandEnableMenuItem || command == kCommandDisableMenuItem;
    int16_t item = 0;
    MenuHandle menu = ItemArgument(frame, enabling ? 3 : 4, &item, /*allowZero=*/false);
    if (menu == nullptr)
        return;
    if (command == kCommandEnableMenuItem) {
        TbEnableMenuItem(menu, item);
    } else if (command == kCommandDisableMenuItem) {
        TbDisableMenuItem(menu, item);
    } else if (command == kCommandSetMenuItemMark) {
        const std::string mark = ArgPStringText(frame, 3);
        if (LastLanguageError != 0)
            return;
        // An empty text takes the mark away. Otherwise only the first character is used, and it is
        // written after the check call so that it is the mark that remains.
        if (mark.empty()) {
            TbSetItemMark(menu, item, 0);
            TbCheckMenuItem(menu, item, false);
        } else {
            TbCheckMenuItem(menu, item, true);
            TbSetItemMark(menu, item, uint8_t(mark[0]));
        }
    } else {
        std::string text = ArgPStringText(frame, 3);
        if (LastLanguageError != 0)
            return;
        if (text.size() > kMaxSetItemText)
            text.resize(kMaxSetItemText);
        unsigned char pstring[256];
        ItemPString(text.empty() ? std::string(" ") : text, pstring);
        (void)TbSetMenuItemText(menu, item, pstring);   // memory short: the item keeps its text
        TbCalcMenuSize(menu);
    }
    sMenuBars->MenusChanged();
}

void CmdMenuItemMark(CommandFrame* frame)
{
    int16_t item = 0;
    MenuHandle menu = ItemArgument(frame, 3, &item, /*allowZero=*/false);
    // Built as a Pascal string of one character. No menu, no such item or no mark all leave the
    // length 0, an empty result.
    unsigned char mark[2] = {0, 0};
    if (menu != nullptr && TbGetItemMark(menu, item) != 0) {
        mark[0] = 1;
        mark[1] = TbGetItemMark(menu, item);
    }
    SetResultString(frame, mark);
}

void CmdAppendMenuItems(CommandFrame* frame)
{
    int16_t position = 0;
    if (!ChooseProcess(frame, 3))
        return;
    MenuHandle menu = MenuArgument(frame, &position);
    if (menu == nullptr)
        return;
    const std::string text = ArgItemsText(frame, 2);
    if (LastLanguageError != 0)
        return;
    // The count before is the place after which the new items stand, and the difference afterwards
    // is how many really went in, which may be fewer than the text held when memory ran short.
    const int16_t before = TbCountMenuItems(menu);
    for (const MenuItemSpec& item : ParseMenuItemsText(text))
        if (!PutItem(menu, INT16_MAX, item))
            break;   // memory is short: the items so far stay
    TbCalcMenuSize(menu);
    sMenuBars->ItemsInserted(position, before, int16_t(TbCountMenuItems(menu) - before));
}

void CmdInsertMenuItems(CommandFrame* frame)
{
    int16_t position = 0;
    int16_t after = 0;
    MenuHandle menu = ItemArgument(frame, 4, &after, /*allowZero=*/true, &position);
    // Item 0 passes the argument check but is turned away here, so nothing can be inserted before
    // the first item.
    if (menu == nullptr || after < 1)
        return;
    const std::string text = ArgPStringText(frame, 3);
    if (LastLanguageError != 0)
        return;
    const int16_t before = TbCountMenuItems(menu);
    // Moves on with each item so that they keep the order of the text: after item 2, "A;B" puts A
    // at 3 and B at 4. With a fixed place B would land before A.
    int16_t at = after;
    for (const MenuItemSpec& item : ParseMenuItemsText(text)) {
        if (!PutItem(menu, at, item))
            break;
        ++at;
    }
    TbCalcMenuSize(menu);
    sMenuBars->ItemsInserted(position, after, int16_t(TbCountMenuItems(menu) - before));
}

void CmdDeleteMenuItem(CommandFrame* frame)
{
    int16_t position = 0;
    int16_t item = 0;
    MenuHandle menu = ItemArgument(frame, 3, &item, /*allowZero=*/false, &position);
    if (menu == nullptr)
        return;
    // The delegate is told after the deletion, with the number the item had before it; the items
    // behind it have already moved up by one.
    TbDeleteMenuItem(menu, item);
    TbCalcMenuSize(menu);
    sMenuBars->ItemDeleted(position, item);
}

void CmdMenuItemText(CommandFrame* frame)
{
    int16_t item = 0;
    unsigned char text[256] = {};
    if (MenuHandle menu = ItemArgument(frame, 3, &item, /*allowZero=*/false))
        TbGetMenuItemText(menu, item, text);
    SetResultString(frame, text);
}

void CmdSetMenuItemKey(CommandFrame* frame)
{
    int16_t item = 0;
    MenuHandle menu = ItemArgument(frame, 4, &item, /*allowZero=*/false);
    if (menu == nullptr)
        return;
    // Only the low byte is kept: 321 becomes 65, the letter A. An item that already opens a
    // submenu is left alone too, since a new key would cut it off from that submenu.
    const uint8_t key = uint8_t(GetArgLong(frame, 3) & 0xFF);
    // The submenu key would make the item open a submenu of its mark.
    if (LastLanguageError != 0 || key == kTbSubmenuKey || TbGetItemCmd(menu, item) == kTbSubmenuKey)
        return;
    TbSetItemCmd(menu, item, key);
    TbCalcMenuSize(menu);
    sMenuBars->MenusChanged();
}

void CmdMenuItemKey(CommandFrame* frame)
{
    int16_t item = 0;
    MenuHandle menu = ItemArgument(frame, 3, &item, /*allowZero=*/false);
    // A submenu's key byte is reported as 0, the same answer as for an item without a key or one
    // that isn't found.
    const uint8_t key = menu != nullptr ? TbGetItemCmd(menu, item) : uint8_t(0);
    SetResultLong(frame, key == kTbSubmenuKey ? 0 : key);
}

void CmdSetMenuItemStyle(CommandFrame* frame)
{
    int16_t item = 0;
    MenuHandle menu = ItemArgument(frame, 4, &item, /*allowZero=*/false);
    if (menu == nullptr)
        return;
    const uint8_t style = uint8_t(GetArgLong(frame, 3) & 0xFF);
    if (LastLanguageError != 0)
        return;
    TbSetItemStyle(menu, item, style);
    sMenuBars->MenusChanged();
}

void CmdMenuItemStyle(CommandFrame* frame)
{
    int16_t item = 0;
    MenuHandle menu = ItemArgument(frame, 3, &item, /*allowZero=*/false);
    // The item's disabled mark is no text style.
    SetResultLong(frame, menu != nullptr ? (TbGetItemStyle(menu, item) & ~kTbItemDisabledStyle) : 0);
}

// --- pop-up menus ---

void CmdPopUpMenu(CommandFrame* frame)
{
    const std::string text = ArgItemsText(frame, 1);
    if (LastLanguageError != 0)
        return;
    // Given coordinates are local to the current port and are held to the 16-bit range before the
    // conversion to global ones. Without them the menu opens one pixel right of and below the
    // mouse.
    Point where{0, 0};
    if (frame->argumentCount >= 4) {
        where.h = int16_t(std::clamp<int32_t>(GetArgLong(frame, 3), INT16_MIN, INT16_MAX));
        where.v = int16_t(std::clamp<int32_t>(GetArgLong(frame, 4), INT16_MIN, INT16_MAX));
        TbLocalToGlobal(&where);
    } else {
        TbGetMouse(&where);
        TbLocalToGlobal(&where);
        where.h = int16_t(where.h + 1);
        where.v = int16_t(where.v + 1);
    }
    const std::vector<MenuItemSpec> items = ParseMenuItemsText(text);
    // Leaving here also guarantees at least one item below, which the clamp of the proposed item
    // needs for its upper bound.
    if (text.empty() || items.empty()) {
        SetResultLong(frame, 0);
        return;
    }
    int32_t proposed = 1;
    (void)GetOptionalArgLong(frame, 2, &proposed);   // absent: the default stays
    proposed = std::clamp<int32_t>(proposed, 1, int32_t(items.size()));
    // The first id of the pop-up range no menu holds: the same free id the
    // toolbox's unique-id search would give, within a known range.
    int16_t id = kFirstPopUpMenuId;
    // The loop also stops at the last id without knowing whether it is free, so the id is looked
    // up once more before the menu is made. A full range is reported as short memory.
    while (id < kLastPopUpMenuId && TbGetMenuHandle(id) != nullptr)
        ++id;
    MenuHandle menu = TbGetMenuHandle(id) == nullptr ? TbNewMenu(id, nullptr) : nullptr;
    if (menu == nullptr) {
        RaiseCommandError(kTbMemFullErr);
        return;
    }
    for (const MenuItemSpec& item : items)
        if (!PutItem(menu, INT16_MAX, item))
            break;
    TbCalcMenuSize(menu);
    int32_t chosen = 0;
    // The menu must be in the toolbox's menu list while it is tracked; as a submenu it takes no
    // place in the bar. It comes off the list before it is disposed of, or the list would keep a
    // dead handle.
    if (TbCountMenuItems(menu) > 0 && TbInsertMenu(menu, kTbInsertSubmenu) == kTbNoErr) {
        // Memory may have run short while the menu was filled, so the proposed item is held to the
        // items really there.
        proposed = std::min<int32_t>(proposed, TbCountMenuItems(menu));
        chosen = TbPopUpMenuSelect(menu, where.v, where.h, int16_t(proposed));
        TbDeleteMenu(id);
    }
    TbDisposeMenu(menu);
    // The toolbox answers with the menu id in the high word and the item in the low one: for id
    // 30000 and item 2 the shift gives 30000 and the mask 2. A cancelled menu gives 0, which
    // doesn't match the id.
    SetResultLong(frame, (chosen >> 16) == id ? (chosen & 0xFFFF) : 0);
}

void RegisterMenuCommands()
{
    struct Entry {
        int16_t number;
        CommandHandler handler;
    };
    // CmdSetMenuItem stands here four times. Another number tied to it needs a branch of its own
    // there, or it would be treated as the command that sets the text.
    static constexpr Entry kEntries[] = {
        {kCommandSetMenuBar, CmdSetMenuBar},
        {kCommandEnableMenuItem, CmdSetMenuItem},
        {kCommandDisableMenuItem, CmdSetMenuItem},
        {kCommandMenuSelected, CmdMenuSelected},
        {kCommandSetMenuItemMark, CmdSetMenuItem},
        {kCommandSetAboutItem, CmdSetAboutItem},
        {kCommandSetMenuItemText, CmdSetMenuItem},
        {kCommandCountMenus, CmdCountMenus},
        {kCommandCountMenuItems, CmdCountMenuItems},
        {kCommandAppendMenuItems, CmdAppendMenuItems},
        {kCommandInsertMenuItems, CmdInsertMenuItems},
        {kCommandDeleteMenuItem, CmdDeleteMenuItem},
        {kCommandMenuItemText, CmdMenuItemText},
        {kCommandSetMenuItemKey, CmdSetMenuItemKey},
        {kCommandMenuItemKey, CmdMenuItemKey},
        {kCommandSetMenuItemStyle, CmdSetMenuItemStyle},
        {kCommandMenuItemStyle, CmdMenuItemStyle},
        {kCommandMenuItemMark, CmdMenuItemMark},
        {kCommandMenuTitle, CmdMenuTitle},
        {kCommandShowMenuBar, CmdShowMenuBar},
        {kCommandHideMenuBar, CmdHideMenuBar},
        {kCommandMenuBarHeight, CmdMenuBarHeight},
        {kCommandMenuBarScreen, CmdMenuBarScreen},
        {kCommandPopUpMenu, CmdPopUpMenu},
    };
    for (const Entry& entry : kEntries)
        RegisterCommand(entry.number, entry.handler);
}
