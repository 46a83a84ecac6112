// Fuzz target: the framework controls' description resources ('XBUT',
// 'XCHK', 'XEDT', 'XTXT', 'XKLI', 'XICO', 'XMBU', 'XCCH', 'XDRP') and icon
// sets ('XIC#') read from
// a program's resource files. The first byte picks the type; the rest are
// the resource's bytes. A description read must keep its title inside its
// 32-byte slot and its icon pairs inside the bytes given.
#include "fuzz/FuzzSupport.h"

#include "framework/controls/ControlResources.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const uint32_t kTypes[] = {kControlResourceButton, kControlResourceCheck, kControlResourceEditBox,
        kControlResourceTextBox, kControlResourceKeyLight, kControlResourceIcon, kControlResourceMenuButton,
        kControlResourceChooser, kControlResourceDropDown};
    const uint32_t type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const uint8_t* bytes = data + 1;
    const int64_t length = int64_t(size - 1);
    ControlDescription out;
    if (ReadControlDescription(type, bytes, length, &out)) {
        if (out.title[0] > 31)
            std::abort();
        if (out.values.size() != out.iconIds.size()
            || (!out.values.empty() && 56 + 4 * int64_t(out.values.size()) > length))
            std::abort();
    }
    for (const std::vector<unsigned char>& item : out.items) {
        if (item.empty() || item[0] + size_t(1) != item.size() || item.size() > 66)
            std::abort();
    }
    int16_t ids[4];
    if (ReadIconSet(bytes, length, ids) && length < 8)
        std::abort();
    return 0;
}
