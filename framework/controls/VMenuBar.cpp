/*
 * Keeps a row of menus and the toolbox menu list built from them by the first install. Menus come
 * in through AddMenu, from a resource or from a caller, and must be there before that first
 * install, because the list is filled only once. A choice comes back through TakeChoice, which
 * checks that its menu belongs to this bar before passing it on. CommandChanged carries a
 * command's state the other way, to the native titles.
 */
#include "framework/controls/VMenuBar.h"

#include "framework/controls/MenuResources.h"
#include "framework/controls/VTextMenu.h"
#include "framework/files/VResourceFile.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/VFrame.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenus.h"

#include <algorithm>

VMenuBar::VMenuBar(VFrame* owner, VResourceFile* file, int16_t barId) : fOwner(owner)
{
    if (file != nullptr)
        LoadFromResource(file, barId);
}

VMenuBar::~VMenuBar()
{
    // The list must stop being the toolbox's current one before its handle is disposed below.
    if (fInstalled)
        Uninstall();
    // This runs before the owned menus are deleted, because it still reads each menu to reach its
    // command.
    for (VMenu* menu : fMenus)
        if (menu->GetCommand() != nullptr)
            menu->GetCommand()->DetachMenuBar(this);
    for (VMenu* menu : fOwned)
        delete menu;
    if (fList != nullptr)
        TbDisposeHandle(fList);
}

void VMenuBar::LoadFromResource(VResourceFile* file, int16_t barId)
{
    Handle resource = file->GetResource(kMenuBarResourceType, barId, nullptr);
    if (resource == nullptr)
        return;
    // The ids are gathered first so that the resource is unlocked and released, whether or not it
    // could be read, before a menu is made.
    std::vector<int16_t> ids;
    const auto* bytes = static_cast<const uint8_t*>(file->LockResource(resource));
    const bool read = bytes != nullptr && ReadMenuBarResource(bytes, int32_t(file->GetResourceSize(resource)), &ids);
    file->UnlockResource(resource);
    file->ReleaseResource(resource);
    if (!read)
        return;
    for (int16_t id : ids)
        AddMenu(new VTextMenu(this, 0, file, id), /*owned=*/true);
}

void VMenuBar::AddMenu(VMenu* menu, bool owned)
{
    fMenus.push_back(menu);
    if (owned)
        fOwned.push_back(menu);
}

VMenu* VMenuBar::MenuAt(int32_t index) const
{
    return index >= 1 && index <= int32_t(fMenus.size()) ? fMenus[size_t(index - 1)] : nullptr;
}

void VMenuBar::Install()
{
    if (fInstalled)
        return;
    fInstalled = true;
    if (fList == nullptr) {
        fList = TbNewHandleClear(kTbMenuListHeader);
        if (fList == nullptr)
            return;
        Handle saved = TbGetMenuBarList();
        // TbInsertMenu names no list and works on the current one, so the new list is made current
        // while it fills.
        TbSetMenuBarList(fList);
        for (VMenu* menu : fMenus) {
            menu->BuildNative(/*popUp=*/false);
            if (menu->NativeMenu() == nullptr)
                continue;
            (void)TbInsertMenu(menu->NativeMenu(), kTbInsertAtEnd);   // a list that cannot grow shows fewer menus
            // Item 0 stands for the whole menu, title included; a menu without a command is shown
            // disabled.
            if (menu->GetCommand() == nullptr || !menu->GetCommand()->IsEnabled())
                TbDisableMenuItem(menu->NativeMenu(), 0);
            if (menu->GetCommand() != nullptr) {
                // Detaching first drops an earlier attachment of this bar, as when two menus share
                // a command.
                menu->GetCommand()->DetachMenuBar(this);
                menu->GetCommand()->AttachMenuBar(this);
            }
        }
        TbSetMenuBarList(saved);
    }
    TbSetMenuBarList(fList);
}

void VMenuBar::InstallOver()
{
    fPrevious.push_back(TbGetMenuBarList());
    Install();
}

void VMenuBar::Uninstall()
{
    fInstalled = false;
    Handle previous = nullptr;
    if (!fPrevious.empty()) {
        previous = fPrevious.back();
        fPrevious.pop_back();
    }
    TbSetMenuBarList(previous);
}

void VMenuBar::CommandChanged(VCommand* command)
{
    if (fList == nullptr)
        return;
    const auto it = std::find_if(fMenus.begin(), fMenus.end(), [command](VMenu* m) { return m->GetCommand() == command; });
    if (it == fMenus.end())
        return;
    VMenu* menu = *it;
    if (menu->NativeMenu() != nullptr) {
        if (command->IsEnabled())
            TbEnableMenuItem(menu->NativeMenu(), 0);
        else
            TbDisableMenuItem(menu->NativeMenu(), 0);
    }
    menu->CommandChanged(command);
    TbDrawMenuBar();
}

bool VMenuBar::TakeChoice(int32_t choice)
{
    // The high half is the menu id and the low half the item: 0x00810003 is item 3 of menu 129.
    // Climbing to the topmost parent lets a choice made in a submenu count as this bar's.
    VMenu* menu = VMenu::FromNativeId(int16_t(uint32_t(choice) >> 16));
    VMenu* top = menu;
    while (top != nullptr && top->GetParent() != nullptr)
        top = top->GetParent();
    if (top == nullptr || std::find(fMenus.begin(), fMenus.end(), top) == fMenus.end())
        return false;
    return VMenu::DeliverChoice(choice);
}

VCommand* VMenuBar::FindCommand(int32_t number) const
{
    return fOwner != nullptr ? fOwner->FindCommand(number) : nullptr;
}

bool VMenuBar::SendCommand(int32_t number, intptr_t data) const
{
    if (fOwner == nullptr)
        return false;
    (void)fOwner->SendMessage(fOwner, number, data);   // the owner's answer says only whether it took it
    return true;
}

VShortcut* VMenuBar::FindShortcut(int32_t number) const
{
    return fOwner != nullptr ? fOwner->FindShortcut(number) : nullptr;
}
