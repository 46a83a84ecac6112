// Fuzz target: the templates tool windows are built from. The input is the
// bytes of one resource, read as an item list ('DITL'), a window template
// ('DLOG') and an item template ('Item'). The item list never gives more
// items than its count announces, never an item whose data passes 255
// bytes, and refuses a list cut short with nothing in the result. A list
// that reads builds a tool window's views (the item rectangles and data as
// they come), which take Tab, keys, Return and a click and are drawn.
#include "app/dialogs/AWindowDesc.h"
#include "app/dialogs/ToolTemplates.h"

#include "platform/toolbox/TbWindows.h"

#include <cstdlib>
#include <vector>

namespace {

class ItemsDesc : public AWindowDesc {
public:
    explicit ItemsDesc(const std::vector<ItemListEntry>& items) : fItems(items) {}
    int16_t BuildViews(const Rect&) override { return BuildFromItems(fItems); }

private:
    const std::vector<ItemListEntry>& fItems;
};

} // namespace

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
        // Only a crash or a leak counts.
        (void)ItemDataId(item.data);
    }
    if (error == 0 && items.size() <= 64) {
        static bool registered = false;
        if (!registered) {
            RegisterViewKinds();
            registered = true;
        }
        WindowPtr window = TbNewWindow(nullptr, Rect{40, 40, 240, 240}, nullptr, true, 0, TbInFront(), true, 0);
        if (window != nullptr) {
            auto* desc = new ItemsDesc(items);
            if (desc->Init(window) != 0)
                std::abort();
            TbEventRecord key{};
            key.what = 3;
            for (const uint8_t c : {uint8_t(9), uint8_t(9), uint8_t('a'), uint8_t(28), uint8_t(13)}) {
                key.message = c;
                // Only a crash or a leak counts.
                (void)desc->KeyDown(key);
            }
            if (!items.empty()) {
                const Rect& r = items.front().bounds;
                desc->TrackMouseDown(Point{int16_t(r.top + 1), int16_t(r.left + 1)}, 0);
                desc->EndMouseTracking(Point{int16_t(r.top + 1), int16_t(r.left + 1)}, 0);
            }
            desc->DrawAll();
            delete desc;
            TbDisposeWindow(window);
        }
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
