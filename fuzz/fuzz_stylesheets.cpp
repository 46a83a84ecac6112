// Fuzz target: the style sheet lists of a structure. The input is the bytes
// of a 'Stlx' or 'Stl#' resource: brought to the current layout (a list
// that fits neither layout is refused), then its names read. No list gives
// more names than its count or a name longer than 31 characters.
#include "app/dialogs/StyleSheetList.h"

#include "framework/util/StyleSheetLists.h"

#include "platform/toolbox/TbMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void CheckNames(const uint8_t* data, size_t size)
{
    int16_t count = 0;
    if (size >= 2)
        std::memcpy(&count, data, 2);
    const auto names = ReadStyleSheetNames(data, size);
    if (int32_t(names.size()) > (count > 0 ? count : 0))
        std::abort();
    for (const StyleSheetName& entry : names)
        if (entry.name.size() > 31)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    CheckNames(data, size);
    Handle list = TbNewHandle(int32_t(size));
    if (list == nullptr)
        return 0;
    if (size > 0)
        std::memcpy(*list, data, size);
    Handle converted = ConvertStyleSheetList(list);
    if (converted != nullptr) {
        if (!StyleSheetListIsNew(converted))
            std::abort();
        CheckNames(reinterpret_cast<const uint8_t*>(*converted), size_t(TbGetHandleSize(converted)));
        if (converted != list)
            TbDisposeHandle(converted);
    }
    TbDisposeHandle(list);
    return 0;
}
