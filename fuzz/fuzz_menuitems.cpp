// Fuzz target: the items texts that methods hand the menu commands (Append
// menu items, Insert menu items, Pop up menu), any bytes. Every item must
// have a text of 1 to 255 bytes, never the submenu key, only text styles;
// the items must fit a toolbox menu and read back as they went in.
#include "fuzz/FuzzSupport.h"

#include "language/commands/MenuCommands.h"

#include "platform/toolbox/TbMenus.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<MenuItemSpec> items = ParseMenuItemsText(text);
    if (items.size() > kMaxItemsPerText || items.size() > size + 1)
        std::abort();
    MenuHandle menu = TbNewMenu(31000, nullptr);
    if (menu == nullptr)
        return 0;
    int16_t count = 0;
    for (const MenuItemSpec& item : items) {
        if (item.text.empty() || item.text.size() > 255 || item.key == kTbSubmenuKey
            || (item.style & kTbItemDisabledStyle) != 0)
            std::abort();
        unsigned char p[256];
        p[0] = uint8_t(item.text.size());
        std::memcpy(p + 1, item.text.data(), item.text.size());
        if (!TbAppendMenuItemRecord(menu, p, item.icon, item.key, item.mark, item.style))
            break;
        ++count;
        unsigned char back[256];
        TbGetMenuItemText(menu, count, back);
        if (back[0] != p[0] || std::memcmp(back + 1, p + 1, p[0]) != 0 || TbGetItemCmd(menu, count) != item.key)
            std::abort();
    }
    if (TbCountMenuItems(menu) != count)
        std::abort();
    TbDisposeMenu(menu);
    return 0;
}
