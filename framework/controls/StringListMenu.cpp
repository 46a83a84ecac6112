/*
 * Builds a temporary toolbox menu from the strings, tracks it at once and turns the packed answer
 * into an item number. The menu and its borrowed id live only for the call, and each way out gives
 * the id back.
 */
#include "framework/controls/StringListMenu.h"

#include "framework/controls/VMenu.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"

#include <algorithm>

int16_t PopUpStringListMenu(int32_t x, int32_t y, const std::vector<std::string>& strings)
{
    const int16_t id = VMenu::TakeLooseNativeId();
    if (id == 0)
        return 0;
    MenuHandle menu = TbNewMenu(id, nullptr);
    if (menu == nullptr) {
        VMenu::ReleaseLooseNativeId(id);
        return 0;
    }
    const size_t count = std::min<size_t>(strings.size(), 32767);
    for (size_t i = 0; i < count; ++i) {
        // A Pascal string: one length byte, then up to 255 bytes of text.
        unsigned char text[256];
        const size_t length = std::min<size_t>(strings[i].size(), 255);
        text[0] = uint8_t(length);
        std::copy(strings[i].begin(), strings[i].begin() + ptrdiff_t(length), text + 1);
        if (length == 0)
            text[0] = 1, text[1] = ' ';   // an empty text would end the items
        else if (length == 1 && text[1] == '-')
            text[0] = 2, text[2] = ' ';   // a lone "-" would be a line
        if (!TbAppendMenuItemRecord(menu, text, 0, 0, 0, 0))
            break;   // memory is short: the items so far show
    }
    const int32_t choice = TbPopUpMenuSelect(menu, int16_t(y), int16_t(x), 0);
    TbDisposeMenu(menu);
    VMenu::ReleaseLooseNativeId(id);
    // The high word names the menu and the low word the item: with id 200, 0x00C80003 answers 3.
    // An answer of 0 cannot match, as the id is not 0.
    return int16_t(uint32_t(choice) >> 16) == id ? int16_t(choice & 0xFFFF) : int16_t(0);
}
