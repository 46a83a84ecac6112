#include "framework/controls/MenuLayer.h"

#include "framework/controls/VControl.h"
#include "framework/controls/VMenuBar.h"
#include "framework/controls/VTextMenu.h"
#include "framework/files/VResourceFile.h"
#include "framework/ui/TextMenuHooks.h"
#include "framework/ui/VCommand.h"

void RegisterMenuLayer()
{
    VCommandHooks commands{};
    commands.menuCommandChanged = [](VMenu* menu, VCommand* command, void*) { menu->CommandChanged(command); };
    commands.setMenuCommandLink = [](VMenu* menu, VCommand* command, void*) { menu->SetCommand(command); };
    commands.menuBarUpdateItem = [](VMenuBar* bar, VCommand* command, void*) { bar->CommandChanged(command); };
    FillControlCommandHooks(commands);
    SetCommandHooks(commands);

    VTextMenuHooks menus;
    menus.newTextMenu = [](void*, VFrame& frame, VPainter&, void* menuData, int32_t extra, int16_t lookKind) -> void* {
        if (menuData == nullptr || extra <= 0 || extra > 32767)
            return nullptr;
        auto* menu = new VTextMenu(&frame, 0, static_cast<VResourceFile*>(menuData), int16_t(extra));
        menu->SetLook(int8_t(lookKind));
        return menu;
    };
    menus.trackPopup = [](void*, void* menu, int32_t, int32_t x, int32_t y) -> int32_t {
        auto* textMenu = static_cast<VTextMenu*>(menu);
        const int32_t choice = textMenu->TrackPopup(x, y, /*align=*/false);
        return int16_t(uint32_t(choice) >> 16) != 0 ? (choice & 0xFFFF) : 0;
    };
    menus.deleteTextMenu = [](void*, void* menu) { delete static_cast<VTextMenu*>(menu); };
    SetTextMenuHooks(menus);
}

void UnregisterMenuLayer()
{
    SetTextMenuHooks({});
    SetCommandHooks(VCommandHooks{});
}
