// The menu of tables and their fields that the engine bridge builds for
// choosers: the bridge walks the structure through the host; the menus
// themselves belong to the controls library above this one, which
// registers how to make them. Without that table no menu is made.
#pragma once

#include <cstdint>

class VFrame;
class VMenu;
class VString;

struct VTableFieldMenuHooks {
    // The root text menu under the parent frame, titled; null when none
    // could be made.
    VMenu* (*newRootMenu)(void* context, VFrame* parent, const VString& title, VFrame* owner) = nullptr;
    // A submenu titled with the table's name and its item in the root menu.
    VMenu* (*addTableSubmenu)(void* context, VMenu* root, const VString& tableName) = nullptr;
    // A text item whose reference value is table * 65536 + field.
    void (*addFieldItem)(void* context, VMenu* submenu, const VString& fieldName, int32_t reference) = nullptr;
    void* context = nullptr;
};

// An empty table removes the menus.
void SetTableFieldMenuHooks(const VTableFieldMenuHooks& hooks);
