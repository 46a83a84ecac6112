// The items of a text menu: separators, text items (their own text or, for
// a name item, the command's name), submenu items that own the text menu
// they open, and the items that open a colour palette, a pattern palette
// or a font list (made with the item when it has a command; the item's
// command is the palette's, so the choice reaches the same command). An item reports its choice through its command, found
// through its menu; an item without command shows disabled and chooses
// nothing. Items are owned by their menu.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VStr.h"

#include <cstdint>

class VCommand;
class VMenu;
class VResourceFile;
class VTextMenu;

class VMenuItem : public VObject {
public:
    // Appends itself to the menu (inserts at position when it is above 0).
    VMenuItem(VTextMenu* menu, int32_t commandNumber, int16_t position);
    ~VMenuItem() override;
    VMenuItem(const VMenuItem&) = delete;
    VMenuItem& operator=(const VMenuItem&) = delete;

    virtual bool HasSubmenu() const { return false; }
    virtual bool IsSeparator() const { return false; }
    virtual void GetText(VString& out) const;
    // The text submenu this item opens, or null.
    virtual VTextMenu* GetSubmenu() const { return nullptr; }
    // Any menu this item opens (a text submenu, a palette, a font list), or null.
    virtual VMenu* PeekSubmenu() const;
    // Takes the native menu of the menu this item opens away, when it opens one.
    void DisposeSubmenu();

    VTextMenu* GetMenu() const { return fMenu; }
    VCommand* GetCommand() const { return fCommand; }
    bool IsEnabled() const { return fEnabled; }
    void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsCheckable() const { return fCheckable; }
    void SetCheckable(bool checkable) { fCheckable = checkable; }
    int32_t GetValue() const { return fValue; }
    void SetValue(int32_t value) { fValue = value; }
    // Forgets the menu (it is being deleted).
    void DetachFromMenu() { fMenu = nullptr; }

private:
    VTextMenu* fMenu;
    VCommand* fCommand = nullptr;
    bool fEnabled = true;
    bool fCheckable = false;
    int32_t fValue = 0;
};

class VMenuItemLine : public VMenuItem {
public:
    VMenuItemLine(VTextMenu* menu, int16_t position);
    bool IsSeparator() const override { return true; }
};

class VMenuItemText : public VMenuItem {
public:
    VMenuItemText(VTextMenu* menu, int32_t commandNumber, const VString& text, bool checkable, int16_t position);
    void GetText(VString& out) const override;

private:
    VStr<255> fText;
};

class VMenuItemName : public VMenuItem {
public:
    VMenuItemName(VTextMenu* menu, int32_t commandNumber, bool checkable, int16_t position);
    // The command's name; empty without command.
    void GetText(VString& out) const override;
};

// Owns the submenu; its text is the submenu's title.
class VMenuItemSubText : public VMenuItem {
public:
    VMenuItemSubText(VTextMenu* menu, int32_t commandNumber, VTextMenu* submenu);
    ~VMenuItemSubText() override;
    bool HasSubmenu() const override { return fSubmenu != nullptr; }
    VTextMenu* GetSubmenu() const override { return fSubmenu; }
    void GetText(VString& out) const override;
    // Deletes the old submenu and keeps the new one.
    void SetSubmenu(VTextMenu* submenu);

private:
    VTextMenu* fSubmenu;
};

// A text item that opens a palette or the font list: the menu is made with
// the item (only when the item has a command) and deleted with it.
class VMenuItemSub : public VMenuItemText {
public:
    VMenuItemSub(VTextMenu* menu, int32_t commandNumber, const VString& text);
    ~VMenuItemSub() override;
    bool HasSubmenu() const override { return fOpened != nullptr; }
    VMenu* PeekSubmenu() const override { return fOpened; }

protected:
    void SetOpenedMenu(VMenu* menu) { fOpened = menu; }

private:
    VMenu* fOpened = nullptr;
};

// A colour palette (VColorMenu from the file's 'pltt' 9000).
class VMenuItemSubColor : public VMenuItemSub {
public:
    VMenuItemSubColor(VTextMenu* menu, int32_t commandNumber, const VString& text, VResourceFile* file);
};

// A pattern palette (VPatternMenu from the file's 'PAT#' 9000).
class VMenuItemSubPattern : public VMenuItemSub {
public:
    VMenuItemSubPattern(VTextMenu* menu, int32_t commandNumber, const VString& text, VResourceFile* file);
};

// The font list (all fonts with fontList, else the outline fonts).
class VMenuItemSubFont : public VMenuItemSub {
public:
    VMenuItemSubFont(VTextMenu* menu, int32_t commandNumber, const VString& text, bool fontList);
};
