/*
 * Builds the entries of a text menu, each of which joins its menu while being constructed and
 * leaves it when destroyed. The base class handles that link and the command lookup; derived
 * classes supply the text and whatever menu the entry opens. Text submenus are reached through
 * GetSubmenu, palettes and font lists only through PeekSubmenu, which covers both.
 */
#include "framework/controls/VMenuItem.h"

#include "framework/controls/VCustomMenu.h"
#include "framework/controls/VTextMenu.h"
#include "framework/ui/VCommand.h"

// The item joins the menu before the derived parts exist, so a virtual call made on it during
// InsertItem or AddItem reaches VMenuItem's own versions, with empty text and no submenu. The
// command is looked up once, here.
VMenuItem::VMenuItem(VTextMenu* menu, int32_t commandNumber, int16_t position) : fMenu(menu)
{
    if (fMenu == nullptr)
        return;
    if (position > 0)
        fMenu->InsertItem(this, position);
    else
        fMenu->AddItem(this);
    fCommand = commandNumber != 0 ? fMenu->FindCommand(commandNumber) : nullptr;
}

VMenuItem::~VMenuItem()
{
    // After DetachFromMenu the pointer is null, so a menu being deleted is not called back.
    if (fMenu != nullptr)
        fMenu->RemoveItem(this);
}

void VMenuItem::GetText(VString& out) const
{
    out.Clear();
}

void VMenuItem::DisposeSubmenu()
{
    // PeekSubmenu is virtual, so this reaches palettes and font lists as well as text submenus.
    if (VMenu* submenu = PeekSubmenu())
        submenu->DisposeNative();
}

VMenu* VMenuItem::PeekSubmenu() const
{
    return GetSubmenu();
}

VMenuItemLine::VMenuItemLine(VTextMenu* menu, int16_t position) : VMenuItem(menu, 0, position)
{
    SetEnabled(false);
}

VMenuItemText::VMenuItemText(VTextMenu* menu, int32_t commandNumber, const VString& text, bool checkable,
    int16_t position)
    : VMenuItem(menu, commandNumber, position)
{
    fText.FromString(text);
    SetCheckable(checkable);
}

void VMenuItemText::GetText(VString& out) const
{
    out.FromString(fText);
}

VMenuItemName::VMenuItemName(VTextMenu* menu, int32_t commandNumber, bool checkable, int16_t position)
    : VMenuItem(menu, commandNumber, position)
{
    SetCheckable(checkable);
}

void VMenuItemName::GetText(VString& out) const
{
    // The name is read at each call, so a renamed command shows its new name the next time the
    // text is asked for.
    if (GetCommand() != nullptr)
        out.FromString(GetCommand()->GetName());
    else
        out.Clear();
}

VMenuItemSubText::VMenuItemSubText(VTextMenu* menu, int32_t commandNumber, VTextMenu* submenu)
    : VMenuItem(menu, commandNumber, 0), fSubmenu(submenu)
{
}

VMenuItemSubText::~VMenuItemSubText()
{
    delete fSubmenu;
}

void VMenuItemSubText::GetText(VString& out) const
{
    if (fSubmenu != nullptr)
        out.FromString(fSubmenu->GetTitle());
    else
        out.Clear();
}

void VMenuItemSubText::SetSubmenu(VTextMenu* submenu)
{
    // Setting the same submenu again must not delete it; passing null drops the old one and leaves
    // the item with empty text.
    if (submenu == fSubmenu)
        return;
    delete fSubmenu;
    fSubmenu = submenu;
}

VMenuItemSub::VMenuItemSub(VTextMenu* menu, int32_t commandNumber, const VString& text)
    : VMenuItemText(menu, commandNumber, text, /*checkable=*/false, 0)
{
}

VMenuItemSub::~VMenuItemSub()
{
    delete fOpened;
}

VMenuItemSubColor::VMenuItemSubColor(VTextMenu* menu, int32_t commandNumber, const VString& text,
    VResourceFile* file)
    : VMenuItemSub(menu, commandNumber, text)
{
    // The palette gets the item's own command number, and without a command none is made, so
    // HasSubmenu stays false. SetOpenedMenu deletes nothing, so it should be called once per item.
    if (GetCommand() != nullptr)
        SetOpenedMenu(new VColorMenu(static_cast<VMenu*>(menu), commandNumber, file));
}

VMenuItemSubPattern::VMenuItemSubPattern(VTextMenu* menu, int32_t commandNumber, const VString& text,
    VResourceFile* file)
    : VMenuItemSub(menu, commandNumber, text)
{
    if (GetCommand() != nullptr)
        SetOpenedMenu(new VPatternMenu(static_cast<VMenu*>(menu), commandNumber, file));
}

VMenuItemSubFont::VMenuItemSubFont(VTextMenu* menu, int32_t commandNumber, const VString& text, bool fontList)
    : VMenuItemSub(menu, commandNumber, text)
{
    if (GetCommand() != nullptr)
        SetOpenedMenu(new VFontMenu(static_cast<VMenu*>(menu), commandNumber, fontList));
}
