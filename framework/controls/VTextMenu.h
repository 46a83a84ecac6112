// The framework's ordinary menu: a title and its items, read from an
// 'XMNU' resource (MenuResources.h) or filled by the caller, built into a
// toolbox menu record for the menu engine: separators as lines, each
// item's shortcut key (Ctrl and a letter or digit) as the record's key,
// a checked item (its command's value 1, or its group's value equal to its
// command number) with the check mark, a disabled item (no command, or the
// menu's or the item's command disabled) disabled, and a submenu item
// naming the submenu's record. Kinds of item the resource may name that
// need palettes or font lists ('HCOL', 'HPAT', 'FONT', 'FNTT') are not
// made here. One thread.
#pragma once

#include "framework/controls/VMenu.h"

#include <vector>

class VMenuItem;
class VResourceFile;

class VTextMenu : public VMenu {
public:
    VTextMenu(VFrame* owner, int32_t commandNumber, VResourceFile* file, int16_t menuId);
    VTextMenu(VMenu* parent, int32_t commandNumber, VResourceFile* file, int16_t menuId);
    VTextMenu(VMenuBar* bar, int32_t commandNumber, VResourceFile* file, int16_t menuId);
    // Deletes every item (and so every submenu).
    ~VTextMenu() override;

    // Reads the menu: its title, its command (unless it has one) and one
    // item per record; nothing when the resource is missing or damaged.
    void LoadFromResource(VResourceFile* file, int16_t menuId);

    void BuildNative(bool popUp) override;
    void DisposeNative() override;
    void CommandChanged(VCommand* command) override;
    // A group member turns on; a checkable item toggles (1 and 0); then the
    // command (the group's for a member) goes out with the item's value.
    void SelectItem(int16_t item) override;
    bool HasItemList() const override { return true; }
    int16_t GetItemCount() const override { return int16_t(fItems.size()); }

    VMenuItem* GetItem(int16_t index) const;   // 1-based, null outside
    void InsertItem(VMenuItem* item, int16_t position);
    void AddItem(VMenuItem* item);
    void RemoveItem(VMenuItem* item);
    // Empties the list; with deleteThem the items are deleted too (else
    // they are left to whoever holds them, forgetting the menu).
    void DeleteItems(bool deleteThem);
    // The first item whose command has the number, submenus searched after
    // their item; null when none.
    VMenuItem* FindItemByCommand(int32_t number) const;
    VTextMenu* FindSubmenu(int32_t number) const;

private:
    void LoadNamed(VResourceFile* file, int16_t menuId);
    bool IsItemEnabled(const VMenuItem& item) const;
    bool IsItemChecked(const VMenuItem& item) const;
    uint8_t ItemKey(const VMenuItem& item) const;
    void FillItem(int16_t number, bool refresh);

    std::vector<VMenuItem*> fItems;
    bool fPopUp = false;
};
