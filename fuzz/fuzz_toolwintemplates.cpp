// Fuzz target: the templates tool windows are built from. The input is the
// bytes of one resource, read as an item list ('DITL'), a window template
// ('DLOG') and an item template ('Item'). The item list never gives more
// items than its count announces, never an item whose data passes 255
// bytes, and refuses a list cut short with nothing in the result.
#include "app/dialogs/ToolTemplates.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    std::vector<ItemListEntry> items;
    const int16_t error = ReadItemListBytes(data, size, &items);
    if (error != 0 && !items.empty())
        std::abort();
    if (error == 0 && size >= 2) {
        const int32_t count = int32_t(int16_t(uint16_t((data[0] << 8) | data[1]))) + 1;
        if (int32_t(items.size()) != (count > 0 ? count : 0))
            std::abort();
    }
    for (const ItemListEntry& item : items) {
        if (item.data.size() > 255 || item.kind > 0x7F)
            std::abort();
        (void)ItemDataId(item.data);
    }
    Rect window{};
    if (ReadWindowTemplateBytes(data, size, &window) != (size >= 8))
        std::abort();
    ItemTemplate itemTemplate;
    DefaultItemTemplate(0, 12, &itemTemplate);
    if (ReadItemTemplateBytes(data, size, 0, 12, &itemTemplate) != (size >= kItemTemplateSize))
        std::abort();
    if (itemTemplate.editValuePositive != (size >= kItemTemplateSize && itemTemplate.editValue > 0))
        std::abort();
    return 0;
}
