// Fuzz target: 'MENU' resources read from outside (the program's resource
// files). The bytes are read as a menu record; every item it kept must be
// readable, measurable and changeable, and the menu must go into and out
// of a menu bar. The same bytes are read as the framework's 'XMNU' and
// 'XMBR' forms, whose records must stay within the bytes given.
#include "fuzz/FuzzSupport.h"

#include "framework/controls/MenuResources.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MenuResource framework;
    if (ReadMenuResource(data, int32_t(size > 65536 ? 65536 : size), &framework)
        && 38 + 48 * int64_t(framework.items.size()) > int64_t(size))
        std::abort();
    std::vector<int16_t> ids;
    if (ReadMenuBarResource(data, int32_t(size > 65536 ? 65536 : size), &ids) && 66 + 2 * int64_t(ids.size()) > int64_t(size))
        std::abort();
    MenuHandle menu = TbMenuFromResourceBytes(data, int32_t(size > 65536 ? 65536 : size));
    if (menu == nullptr)
        return 0;
    const int16_t count = TbCountMenuItems(menu);
    unsigned char text[256];
    for (int16_t item = 1; item <= count; ++item) {
        TbGetMenuItemText(menu, item, text);
        if (text[0] == 0)
            std::abort();   // an empty text would have ended the items
        TbMenuKeyText(menu, item, text);
        (void)TbIsMenuItemEnabled(menu, item);   // only a crash or a leak counts
        (void)TbItemSubmenu(menu, item);   // only a crash or a leak counts
    }
    TbCalcMenuSize(menu);
    Handle list = TbNewHandleClear(kTbMenuListHeader);
    TbSetMenuBarList(list);
    if (TbInsertMenu(menu, kTbInsertAtEnd) == kTbNoErr)
        (void)TbMenuTitleRect(1);   // only a crash or a leak counts
    if (count > 0)
        TbDeleteMenuItem(menu, 1);
    if (TbCountMenuItems(menu) != (count > 0 ? count - 1 : 0))
        std::abort();
    TbDisposeMenu(menu);
    TbSetMenuBarList(nullptr);
    TbDisposeHandle(list);
    return 0;
}
