/*
 * Keeps a menu as a list of items and mirrors it in a native toolbox menu. The items come from a
 * menu resource or from AddItem and InsertItem; BuildNative then writes them to the native record
 * through FillItem, submenus included. What an item shows, its check mark, key and enabled state,
 * is worked out from its command at that moment. CommandChanged therefore builds again while a
 * native menu exists. SelectItem goes the other way and turns a chosen item number into a changed
 * command value and a sent command.
 */
#include "framework/controls/VTextMenu.h"

#include "framework/controls/MenuResources.h"
#include "framework/controls/VMenuItem.h"
#include "framework/files/VResourceFile.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VShortcut.h"
#include "platform/toolbox/TbMenuTracking.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr uint32_t kTextKind = 0x54455854;   // 'TEXT'
constexpr uint32_t kNameKind = 0x4E414D45;   // 'NAME'
constexpr uint32_t kLineKind = 0x4C494E45;   // 'LINE'
constexpr uint32_t kHierKind = 0x48494552;   // 'HIER'
constexpr uint32_t kColourKind = 0x48434F4C;   // 'HCOL'
constexpr uint32_t kPatternKind = 0x48504154;  // 'HPAT'
constexpr uint32_t kFontKind = 0x464F4E54;     // 'FONT'
constexpr uint32_t kOutlineFontKind = 0x464E5454;   // 'FNTT'
// A group command holding this value shows all its items as checked; see IsItemChecked.
constexpr int32_t kMixedGroupValue = -97;
constexpr int32_t kCheckedValue = 1;
constexpr int32_t kMixedValue = 2;

} // namespace

VTextMenu::VTextMenu(VFrame* owner, int32_t commandNumber, VResourceFile* file, int16_t menuId)
    : VMenu(owner, commandNumber)
{
    LoadNamed(file, menuId);
}

VTextMenu::VTextMenu(VMenu* parent, int32_t commandNumber, VResourceFile* file, int16_t menuId)
    : VMenu(parent, commandNumber)
{
    LoadNamed(file, menuId);
}

VTextMenu::VTextMenu(VMenuBar* bar, int32_t commandNumber, VResourceFile* file, int16_t menuId)
    : VMenu(bar, commandNumber)
{
    LoadNamed(file, menuId);
}

VTextMenu::~VTextMenu()
{
    // The native side goes first, because DisposeNative walks the items to detach their commands
    // and must find them alive.
    DisposeNative();
    DeleteItems(true);
}

void VTextMenu::DeleteItems(bool deleteThem)
{
    std::vector<VMenuItem*> items;
    // The list is emptied before the items are touched, so that a RemoveItem call made while an
    // item goes away cannot disturb this loop. With deleteThem false the items live on and are no
    // longer this menu's.
    items.swap(fItems);
    for (VMenuItem* item : items) {
        item->DetachFromMenu();
        if (deleteThem)
            delete item;
    }
}

void VTextMenu::LoadNamed(VResourceFile* file, int16_t menuId)
{
    // Menu id 0 or a null file makes an empty menu, to be filled by AddItem or InsertItem.
    if (file != nullptr && menuId != 0)
        LoadFromResource(file, menuId);
}

void VTextMenu::LoadFromResource(VResourceFile* file, int16_t menuId)
{
    Handle resource = file->GetResource(kMenuResourceType, menuId, nullptr);
    if (resource == nullptr)
        return;
    MenuResource record;
    const auto* bytes = static_cast<const uint8_t*>(file->LockResource(resource));
    // The resource is unlocked and released whether or not the read succeeds; what follows works
    // from the record. A failed read leaves the title and items untouched.
    const bool read = bytes != nullptr && ReadMenuResource(bytes, int32_t(file->GetResourceSize(resource)), &record);
    file->UnlockResource(resource);
    file->ReleaseResource(resource);
    if (!read)
        return;
    VStr<255> text;
    file->ResolveStringRef(&text, record.title);
    SetTitle(text);
    // A command set through the constructor wins; the record's number serves a menu that has none.
    if (GetCommand() == nullptr)
        SetCommand(FindCommand(record.command));
    for (const MenuItemRecord& entry : record.items) {
        VMenuItem* item = nullptr;
        switch (entry.kind) {
        case kTextKind:
            file->ResolveStringRef(&text, entry.text);
            item = new VMenuItemText(this, entry.command, text, entry.checkable, 0);
            break;
        case kNameKind:
            item = new VMenuItemName(this, entry.command, entry.checkable, 0);
            break;
        case kLineKind:
            item = new VMenuItemLine(this, 0);
            break;
        case kHierKind: {
            char digits[32] = {};
            std::copy(entry.text + 1, entry.text + 1 + entry.text[0], digits);
            const long id = std::strtol(digits, nullptr, 10);
            // The text of a 'HIER' entry is the submenu's resource id in decimal: "129" loads menu
            // 129 from the same file, along with its own submenus, inside the constructor. An
            // unknown command or an id outside 1 to 32767 still makes the item, but with a null
            // submenu.
            VTextMenu* submenu = FindCommand(entry.command) != nullptr && id > 0 && id <= 32767
                ? new VTextMenu(static_cast<VMenu*>(this), entry.command, file, int16_t(id))
                : nullptr;
            item = new VMenuItemSubText(this, entry.command, submenu);
            break;
        }
        case kColourKind:
            file->ResolveStringRef(&text, entry.text);
            item = new VMenuItemSubColor(this, entry.command, text, file);
            break;
        case kPatternKind:
            file->ResolveStringRef(&text, entry.text);
            item = new VMenuItemSubPattern(this, entry.command, text, file);
            break;
        case kFontKind:
        case kOutlineFontKind:
            file->ResolveStringRef(&text, entry.text);
            // The last argument is what tells a 'FONT' entry from an 'FNTT' one.
            item = new VMenuItemSubFont(this, entry.command, text, entry.kind == kFontKind);
            break;
        default:
            break;   // an unknown kind makes no item
        }
        // SelectItem sends this value along with the item's command.
        if (item != nullptr)
            item->SetValue(entry.value);
    }
}

// --- items ---

VMenuItem* VTextMenu::GetItem(int16_t index) const
{
    return index >= 1 && index <= int16_t(fItems.size()) ? fItems[size_t(index - 1)] : nullptr;
}

void VTextMenu::InsertItem(VMenuItem* item, int16_t position)
{
    // Positions count from 1 and are brought into range: 0 or less inserts at the front, and 9 in
    // a list of 3 appends.
    const size_t at = std::min<size_t>(size_t(std::max<int16_t>(position, 1) - 1), fItems.size());
    fItems.insert(fItems.begin() + ptrdiff_t(at), item);
}

void VTextMenu::AddItem(VMenuItem* item)
{
    fItems.push_back(item);
}

void VTextMenu::RemoveItem(VMenuItem* item)
{
    // The item is taken out but not deleted. One that is not in the list changes nothing.
    fItems.erase(std::remove(fItems.begin(), fItems.end(), item), fItems.end());
}

VMenuItem* VTextMenu::FindItemByCommand(int32_t number) const
{
    // Depth first: an item is tested before its submenu, and the submenu is searched in full
    // before the next item.
    for (VMenuItem* item : fItems) {
        if (item->GetCommand() != nullptr && item->GetCommand()->GetNumber() == number)
            return item;
        if (VTextMenu* submenu = item->GetSubmenu())
            if (VMenuItem* found = submenu->FindItemByCommand(number))
                return found;
    }
    return nullptr;
}

VTextMenu* VTextMenu::FindSubmenu(int32_t number) const
{
    // Looks at this menu's own items and does not go down into their submenus.
    for (VMenuItem* item : fItems)
        if (item->HasSubmenu() && item->GetCommand() != nullptr && item->GetCommand()->GetNumber() == number)
            return item->GetSubmenu();
    return nullptr;
}

bool VTextMenu::IsItemEnabled(const VMenuItem& item) const
{
    // The menu's own command counts too: if it is missing or disabled, all items are disabled.
    return GetCommand() != nullptr && GetCommand()->IsEnabled() && item.GetCommand() != nullptr
        && item.GetCommand()->IsEnabled() && !item.IsSeparator();
}

bool VTextMenu::IsItemChecked(const VMenuItem& item) const
{
    VCommand* command = item.GetCommand();
    if (command == nullptr)
        return false;
    // In a group the group's value decides, as the number of the chosen command: 205 checks the
    // item whose command is 205. Whether the item is checkable is not asked here.
    if (VCommand* group = command->GetGroup()) {
        if (group->IsValueNull())
            return false;
        const int32_t value = group->GetLongValue();
        return value == kMixedGroupValue || value == command->GetNumber();
    }
    if (!item.IsCheckable() || command->IsValueNull())
        return false;
    const int32_t value = command->GetLongValue();
    // A mixed value gets the same check mark as a checked one.
    return value == kCheckedValue || value == kMixedValue;
}

uint8_t VTextMenu::ItemKey(const VMenuItem& item) const
{
    if (item.GetCommand() == nullptr)
        return 0;
    VShortcut* shortcut = FindShortcut(item.GetCommand()->GetNumber());
    // The native record holds a single key byte with no room for further modifiers, so shortcuts
    // with Option or Shift are not shown. Result 0 means no key.
    if (shortcut == nullptr || !shortcut->IsCommandDown() || shortcut->IsOptionDown() || shortcut->IsShiftDown())
        return 0;
    VStr<63> name;
    shortcut->GetKeyName(name);
    char text[8] = {};
    name.ToCString(text, sizeof text, kCharSetMacRoman);
    // Names longer than one character, such as those of function keys, are dropped; a letter is
    // returned as a capital.
    if (name.GetLength() != 1 || !std::isalnum(static_cast<unsigned char>(text[0])))
        return 0;
    return uint8_t(std::toupper(static_cast<unsigned char>(text[0])));
}

// --- the toolbox record ---

void VTextMenu::FillItem(int16_t number, bool refresh)
{
    // The number counts from 1 and must lie within fItems; the native menu must exist.
    VMenuItem& item = *fItems[size_t(number - 1)];
    MenuHandle menu = NativeMenu();
    // The Pascal string "-" is how the toolbox marks a separator line, so a separator keeps these
    // starting values.
    unsigned char text[256] = {1, '-'};
    uint8_t key = 0;
    uint8_t mark = 0;
    if (!item.IsSeparator()) {
        VStr<255> label;
        item.GetText(label);
        label.ToPString(text, 255, kCharSetMacRoman);
        if (text[0] == 0 || (text[0] == 1 && text[1] == '-'))
            text[0] = 1, text[1] = ' ';   // an empty text would end the items; "-" would be a line
        key = ItemKey(item);
        mark = IsItemChecked(item) ? kTbCheckMark : uint8_t(0);
        // The submenu is built before the item is written, because its native id goes into the
        // item's mark byte and a special code into the key byte. An item with a submenu thus shows
        // neither a check mark nor a shortcut.
        if (VMenu* submenu = item.PeekSubmenu()) {
            submenu->SetLook(GetLook());
            submenu->BuildNative(fPopUp);
            if (submenu->NativeMenu() != nullptr) {
                (void)TbInsertMenu(submenu->NativeMenu(), kTbInsertSubmenu);   // listed once
                key = kTbSubmenuKey;
                mark = uint8_t(submenu->NativeId());
            }
        }
    }
    const bool enabled = IsItemEnabled(item);
    item.SetEnabled(enabled);
    if (refresh) {
        (void)TbSetMenuItemText(menu, number, text);   // a refused text leaves the old one
        TbSetItemCmd(menu, number, key);
        TbSetItemMark(menu, number, mark);
    } else if (!TbAppendMenuItemRecord(menu, text, 0, key, mark, 0)) {
        return;
    }
    if (enabled)
        TbEnableMenuItem(menu, number);
    else
        TbDisableMenuItem(menu, number);
    if (!fPopUp && item.GetCommand() != nullptr) {
        // Detaching first keeps repeated builds from attaching the menu twice. Pop-up menus are
        // not attached to the commands.
        item.GetCommand()->DetachMenu(this);
        item.GetCommand()->AttachMenu(this);
    }
}

void VTextMenu::BuildNative(bool popUp)
{
    // With an unchanged number of items the native menu is updated in place; otherwise it is made
    // anew. The count alone decides, since FillItem rewrites text, key and mark in both cases.
    const bool refresh = NativeMenu() != nullptr && TbCountMenuItems(NativeMenu()) == int16_t(fItems.size());
    if (NativeMenu() != nullptr && !refresh)
        VMenu::DisposeNative();
    // Has to be set before the loop below, as FillItem reads it and passes it on to submenus.
    fPopUp = popUp;
    if (!CreateNativeMenu(/*submenu=*/GetParent() != nullptr))
        return;
    if (!popUp && GetCommand() != nullptr) {
        GetCommand()->DetachMenu(this);
        GetCommand()->AttachMenu(this);
    }
    for (int16_t number = 1; number <= int16_t(fItems.size()); ++number)
        FillItem(number, refresh);
    // Item number 0 stands for the menu as a whole.
    if (GetCommand() == nullptr || !GetCommand()->IsEnabled())
        TbDisableMenuItem(NativeMenu(), 0);
    else
        TbEnableMenuItem(NativeMenu(), 0);
    // The size depends on the item texts, so it is calculated after they are in place.
    TbCalcMenuSize(NativeMenu());
}

void VTextMenu::DisposeNative()
{
    // Submenus go before the menu that lists them.
    for (VMenuItem* item : fItems) {
        if (item->GetCommand() != nullptr)
            item->GetCommand()->DetachMenu(this);
        item->DisposeSubmenu();
    }
    VMenu::DisposeNative();
}

void VTextMenu::CommandChanged(VCommand*)
{
    // Before the first BuildNative there is nothing to bring up to date. Which command changed
    // does not matter, because the whole menu is filled again.
    if (NativeMenu() == nullptr)
        return;
    BuildNative(fPopUp);
    TbDrawMenuBar();
}

void VTextMenu::SelectItem(int16_t number)
{
    VMenuItem* item = GetItem(number);
    VCommand* command = item != nullptr ? item->GetCommand() : nullptr;
    if (command == nullptr)
        return;
    VCommand* send = command;
    // The value is changed before the command is sent, so that the receiver finds the new one. For
    // a grouped item its own command is set to 1 and the group's command is sent in its place.
    if (VCommand* group = command->GetGroup()) {
        command->SetLongValue(nullptr, kCheckedValue, /*notify=*/1);
        send = group;
    } else if (item->IsCheckable()) {
        // Only 1 counts as on here: 1 becomes 0, while null, 0 and the mixed value 2 become 1.
        const bool on = !command->IsValueNull() && command->GetLongValue() == kCheckedValue;
        command->SetLongValue(nullptr, on ? 0 : kCheckedValue, /*notify=*/1);
    }
    (void)SendCommand(send->GetNumber(), item->GetValue());   // an owner that does not take it changes nothing
}
