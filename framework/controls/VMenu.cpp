/*
 * Gives menus their toolbox records and routes choices back to them. One shared map from toolbox
 * id to menu joins the two directions: creating a record enters its id, a choice is looked up by
 * the menu id it carries, and disposal removes the entry. A pop-up is built, tracked, delivered
 * and disposed within a single TrackPopup call. Commands, messages and shortcuts climb the parent
 * chain to the first menu with an owner or a bar.
 */
#include "framework/controls/VMenu.h"

#include "framework/controls/VMenuBar.h"
#include "framework/core/VStr.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VDialKQ.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VLookHandler.h"
#include "platform/native/NativeDisplayMetrics.h"
#include "platform/toolbox/TbMenuTracking.h"

#include <algorithm>

#include <map>

namespace {

// The built menus by toolbox id.
std::map<int16_t, VMenu*>& BuiltMenus()
{
    static std::map<int16_t, VMenu*> menus;
    return menus;
}

// Reserves an id for the menu, entering it in the map at once. The wanted id is granted only when
// neither the map nor the toolbox has it; otherwise the lowest free id of the pool is taken, so
// with 20000 and 20001 in use the next menu gets 20002. Answers 0 when the pool is full.
int16_t TakeId(bool submenu, VMenu* menu, int16_t wanted)
{
    if (wanted > 0 && BuiltMenus().count(wanted) == 0 && TbGetMenuHandle(wanted) == nullptr) {
        BuiltMenus()[wanted] = menu;
        return wanted;
    }
    const int16_t first = submenu ? kFirstSubmenuId : kFirstMenuId;
    const int16_t last = submenu ? kLastSubmenuId : kLastMenuId;
    // The counter is wider than the ids because the last menu id, 32767, is the largest 16-bit
    // value: a 16-bit counter could not pass it to end the loop.
    for (int32_t id = first; id <= last; ++id) {
        // An id the toolbox already lists (the shell's own menus) is in use too.
        if (BuiltMenus().count(int16_t(id)) == 0 && TbGetMenuHandle(int16_t(id)) == nullptr) {
            BuiltMenus()[int16_t(id)] = menu;
            return int16_t(id);
        }
    }
    return 0;
}

} // namespace

VMenu::VMenu(VFrame* owner, int32_t commandNumber) : fOwner(owner)
{
    fCommand = FindCommand(commandNumber);
}

VMenu::VMenu(VMenu* parent, int32_t commandNumber) : fParent(parent)
{
    fCommand = FindCommand(commandNumber);
}

VMenu::VMenu(VMenuBar* bar, int32_t commandNumber) : fBar(bar)
{
    fCommand = FindCommand(commandNumber);
}

VMenu::~VMenu()
{
    // Takes the menu out of the id map too, so that no later choice can find a destroyed menu.
    DestroyNativeMenu();
    if (fCommand != nullptr)
        fCommand->DetachMenu(this);
}

// --- owner forwards ---

VCommand* VMenu::FindCommand(int32_t number) const
{
    for (const VMenu* menu = this; menu != nullptr; menu = menu->fParent) {
        if (menu->fOwner != nullptr)
            return menu->fOwner->FindCommand(number);
        if (menu->fBar != nullptr)
            return menu->fBar->FindCommand(number);
    }
    return nullptr;
}

bool VMenu::SendCommand(int32_t number, intptr_t data) const
{
    for (const VMenu* menu = this; menu != nullptr; menu = menu->fParent) {
        // The owner is passed as its own sender, and its answer of 0 is reported as true.
        if (menu->fOwner != nullptr)
            return menu->fOwner->SendMessage(menu->fOwner, number, data) == 0;
        if (menu->fBar != nullptr)
            return menu->fBar->SendCommand(number, data);
    }
    return false;
}

VShortcut* VMenu::FindShortcut(int32_t number) const
{
    for (const VMenu* menu = this; menu != nullptr; menu = menu->fParent) {
        if (menu->fOwner != nullptr)
            return menu->fOwner->FindShortcut(number);
        if (menu->fBar != nullptr)
            return menu->fBar->FindShortcut(number);
    }
    return nullptr;
}

// --- hooks ---

void VMenu::DisposeNative()
{
    DestroyNativeMenu();
    if (fCommand != nullptr)
        fCommand->DetachMenu(this);
}

void VMenu::CommandChanged(VCommand*)
{
}

void VMenu::SelectItem(int16_t item)
{
    if (fCommand == nullptr)
        return;
    // The value is set before the message goes out, so the owner can read the new choice while
    // handling it.
    fCommand->SetLongValue(nullptr, item, /*notify=*/1);
    (void)SendCommand(fCommand->GetNumber(), 0);   // an owner that does not take it leaves the value set
}

namespace {

// The controls' interface font (kind 1 of the menu's look, else of the
// current look) as the record's own font; none (the menu font stays) when
// the look has no such font.
void ApplyPopUpFont(MenuHandle menu, int8_t look)
{
    // A look of 0 or below, such as the default of -1, uses the current look.
    VLookHandler* handler = look > 0 ? GetLookHandler(look) : nullptr;
    if (handler == nullptr)
        handler = GetCurrentLookHandler();
    VStr<63> name;
    int16_t points = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    if (handler == nullptr || !handler->GetFont(nullptr, kPopUpMenuFontKind, &name, &points, &bold, &italic)
        || points <= 0)
        return;
    TbMenuFont font;
    name.ToCString(font.faceName, int32_t(sizeof font.faceName), kCharSetMacRoman);
    const int32_t dpi = std::max(1, NativeGetDisplayMetrics().logPixelsY);
    // Points are 1/72 inch: 9 points at 96 dots per inch give 12, plus 1 is 13 pixels. The added 1
    // also keeps the size above zero.
    font.pixelSize = int16_t(1 + points * dpi / 72);
    font.bold = bold != 0;
    font.italic = italic != 0;
    TbSetMenuFont(menu, &font);
}

} // namespace

namespace {

class MenuDialogPopUps final : public DialogPopUpMenuDelegate {
public:
    int16_t PopUpMenuAt(VMenu& menu, int32_t h, int32_t v, int16_t checkedItem) override
    {
        // The choice also reaches the menu's own command (SelectItem).
        return int16_t(menu.TrackPopup(h, v, /*align=*/false, checkedItem) & 0xFFFF);
    }
};

} // namespace

DialogPopUpMenuDelegate& MenuPopUpsForDialogs()
{
    static MenuDialogPopUps popUps;
    return popUps;
}

int32_t VMenu::TrackPopup(int32_t x, int32_t y, bool align, int16_t checkedItem)
{
    BuildNative(/*popUp=*/true);
    if (fNative == nullptr)
        return 0;
    if (checkedItem > 0)
        TbCheckMenuItem(fNative, checkedItem, true);
    // The font is set before the menu is measured below, since the width used for the alignment
    // depends on it.
    if (fPopUpFont)
        ApplyPopUpFont(fNative, fLook);
    // Measured from the origin, the right edge is the menu's width.
    if (align)
        x -= TbMenuBounds(fNative, Point{0, 0}).right;
    // The toolbox call takes the vertical coordinate first.
    const int32_t choice = TbPopUpMenuSelect(fNative, int16_t(y), int16_t(x), 0);
    (void)DeliverChoice(choice);   // no choice made is no error
    // Disposal must follow the delivery, which finds the menu through its id in the map; once the
    // record is gone the id leads nowhere.
    DisposeNative();
    return choice;
}

// --- the toolbox records ---

bool VMenu::CreateNativeMenu(bool submenu)
{
    // An existing record and its id are kept, so a repeated build takes no second id from the
    // pool.
    if (fNative != nullptr)
        return true;
    const int16_t id = TakeId(submenu, this, fWantedId);
    if (id == 0)
        return false;
    unsigned char title[256];
    fTitle.ToPString(title, 255, kCharSetMacRoman);
    fNative = TbNewMenu(id, title);
    if (fNative == nullptr) {
        // The id was reserved before the record was made, so a failure has to give it back.
        BuiltMenus().erase(id);
        return false;
    }
    fNativeId = id;
    return true;
}

void VMenu::DestroyNativeMenu()
{
    if (fNative == nullptr)
        return;
    TbDisposeMenu(fNative);
    BuiltMenus().erase(fNativeId);
    fNative = nullptr;
    fNativeId = 0;
}

VMenu* VMenu::FromNativeId(int16_t id)
{
    const auto it = BuiltMenus().find(id);
    return it != BuiltMenus().end() ? it->second : nullptr;
}

bool VMenu::DeliverChoice(int32_t choice)
{
    // The high word is the menu id and the low word the item: 0x4E200003 is item 3 of menu 20000.
    // The id may belong to a submenu, whose own SelectItem then runs.
    VMenu* menu = FromNativeId(int16_t(uint32_t(choice) >> 16));
    const int16_t item = int16_t(choice & 0xFFFF);
    if (menu == nullptr || item == 0)
        return false;
    menu->SelectItem(item);
    return true;
}

int32_t VMenu::CountNativeIds()
{
    return int32_t(BuiltMenus().size());
}

// The id is entered with a null menu: it counts as in use, but a choice carrying it is not
// delivered here and DeliverChoice answers false.
int16_t VMenu::TakeLooseNativeId()
{
    return TakeId(/*submenu=*/false, nullptr, 0);
}

void VMenu::ReleaseLooseNativeId(int16_t id)
{
    // Pass only ids from TakeLooseNativeId: the entry is erased whatever it holds, and a built
    // menu losing its entry would no longer receive choices.
    BuiltMenus().erase(id);
}
