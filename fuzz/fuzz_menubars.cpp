// Fuzz target: the application's menu-bar resources read from the
// structure (outside bytes: the server sends them). The input is split into
// the bar list ('LIBA' 0), a bar ('BAKQ', every id) and a menu ('MENK',
// every id): two 16-bit lengths, then the parts. Building the bar must
// refuse what is damaged and never read past a part; every item it kept
// answers its command, a modal dialog's dimming and restoring leaves every
// item as it found it, and the bar goes again.
#include "fuzz/FuzzSupport.h"

#include "app/shell/ApplicationMenuBars.h"

#include "process/ProcessScheduler.h"
#include "platform/toolbox/TbMenus.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> sList;
std::vector<uint8_t> sBar;
std::vector<uint8_t> sMenu;

bool Reader(uint32_t type, int16_t, std::vector<uint8_t>* data)
{
    if (type == 0x4C494241u)
        *data = sList;
    else if (type == 0x42414B51u)
        *data = sBar;
    else if (type == 0x4D454E4Bu)
        *data = sMenu;
    else
        return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 4 || size > 65536)
        return 0;
    uint16_t listSize;
    uint16_t barSize;
    std::memcpy(&listSize, data, 2);
    std::memcpy(&barSize, data + 2, 2);
    const size_t rest = size - 4;
    const size_t list = listSize < rest ? listSize : rest;
    const size_t bar = barSize < rest - list ? barSize : rest - list;
    // Copies of their own size, so that the sanitizer sees a read past them.
    sList.assign(data + 4, data + 4 + list);
    sBar.assign(data + 4 + list, data + 4 + list + bar);
    sMenu.assign(data + 4 + list + bar, data + size);
    if (InstallProcessMenuBar(1, &Reader)) {
        for (int16_t menu = kFirstCustomMenuId; menu < kFirstCustomMenuId + 128; ++menu)
            for (int32_t item = 1; item <= 256; ++item) {
                CustomMenuItem custom;
                if (!ApplicationMenuItem(int32_t(menu) << 16 | item, &custom))
                    break;
                if (custom.methodName[0] > 31 || custom.standardAction < 0 || custom.standardAction > 33)
                    std::abort();
            }
        std::vector<bool> before;
        for (int16_t m = 1; m <= CountApplicationMenus(); ++m)
            for (int16_t j = 0; j <= TbCountMenuItems(ApplicationMenuAt(m)); ++j)
                before.push_back(TbIsMenuItemEnabled(ApplicationMenuAt(m), j));
        RestoreItemsAfterDialog(DisableMenusForDialog(CurrentProcessNumber()));
        size_t at = 0;
        for (int16_t m = 1; m <= CountApplicationMenus(); ++m)
            for (int16_t j = 0; j <= TbCountMenuItems(ApplicationMenuAt(m)); ++j)
                if (at >= before.size() || before[at++] != TbIsMenuItemEnabled(ApplicationMenuAt(m), j))
                    std::abort();
    }
    ReleaseProcessMenuBars();
    return 0;
}
