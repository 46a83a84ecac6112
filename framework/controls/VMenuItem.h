// The items of a text menu: separators, text items (their own text or, for
// a name item, the command's name), and submenu items that own the text
// menu they open. An item reports its choice through its command, found
// through its menu; an item without command shows disabled and chooses
// nothing. Items are owned by their menu.
#pragma once

#include "framework/core/VObject.h"
#include "framework/core/VStr.h"

#include <cstdint>

class VCommand;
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
    // The submenu this item opens, or null.
    virtual VTextMenu* GetSubmenu() const { return nullptr; }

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
