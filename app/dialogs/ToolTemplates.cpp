// The readers of the tool-window templates.
#include "app/dialogs/ToolTemplates.h"

namespace {

int16_t Word(const uint8_t* p)
{
    // Combining the bytes high one first gives the same result on any processor: 01 2C reads as
    // 300 and FF FF as -1.
    return int16_t(uint16_t((p[0] << 8) | p[1]));
}

} // namespace

void DefaultItemTemplate(int16_t defaultFont, int16_t defaultSize, ItemTemplate* out)
{
    out->font = defaultFont;
    out->size = defaultSize;
    out->style = 0;
    out->justification = 0;
    out->extraValue = 0;
    out->editValuePositive = false;
    out->valueA = -1;
    out->valueB = -1;
    out->editValue = -1;
    out->tag = 0;
}

bool ReadItemTemplateBytes(const uint8_t* data, size_t size, int16_t defaultFont, int16_t defaultSize,
    ItemTemplate* out)
{
    // Checked once before anything is written: the last value read takes bytes 20 and 21, so 22
    // bytes cover every read below.
    if (data == nullptr || size < kItemTemplateSize)
        return false;
    const int16_t font = Word(data);
    const int16_t pointSize = Word(data + 2);
    out->font = font == -1 ? defaultFont : font;
    out->size = pointSize == -1 ? defaultSize : pointSize;
    out->style = data[4];
    out->extraValue = Word(data + 6);
    out->editValue = Word(data + 8);
    out->editValuePositive = out->editValue > 0;
    out->justification = Word(data + 10);
    out->editValue2 = Word(data + 12);
    out->editValue3 = Word(data + 14);
    out->valueA = Word(data + 16);
    out->valueB = Word(data + 18);
    out->tag = Word(data + 20);
    return true;
}

int16_t ReadItemListBytes(const uint8_t* data, size_t size, std::vector<ItemListEntry>* out)
{
    out->clear();
    if (data == nullptr || size < 2)
        return kTemplateDamaged;
    // The stored value is one less than the count: FF FF gives no items, 00 02 gives three. The
    // sum is made in 32 bits, so 32767 does not overflow.
    const int32_t count = int32_t(Word(data)) + 1;
    // Every advance is checked against the bytes left, so at never passes size and the unsigned
    // size - at cannot wrap.
    size_t at = 2;
    // Items gather here first, so damage found in a late item still leaves out empty.
    std::vector<ItemListEntry> items;
    for (int32_t i = 0; i < count; ++i) {
        // Four unused bytes, the rectangle, the type and the length.
        if (size - at < 14)
            return kTemplateDamaged;
        ItemListEntry item;
        const uint8_t* p = data + at + 4;
        item.bounds = Rect{Word(p), Word(p + 2), Word(p + 4), Word(p + 6)};
        // A type byte of 0x88 gives a disabled item of kind 8, static text.
        item.enabled = (p[8] & 0x80) == 0;
        item.kind = uint8_t(p[8] & 0x7F);
        const size_t length = p[9];
        at += 14;
        if (size - at < length)
            return kTemplateDamaged;
        item.data.assign(reinterpret_cast<const char*>(data + at), length);
        // With 5 data bytes in the first item, the data starts at 16 and ends at 21; the pad byte
        // moves the next item to 22.
        at += length;
        // The next item starts at an even offset; the last one's pad byte
        // may be missing.
        if ((length & 1) != 0 && at < size)
            ++at;
        items.push_back(std::move(item));
    }
    *out = std::move(items);
    return 0;
}

bool ReadWindowTemplateBytes(const uint8_t* data, size_t size, Rect* out)
{
    if (data == nullptr || size < 8)
        return false;
    *out = Rect{Word(data), Word(data + 2), Word(data + 4), Word(data + 6)};
    return true;
}

int16_t ItemDataId(const std::string& data)
{
    if (data.size() < 2)
        return 0;
    return Word(reinterpret_cast<const uint8_t*>(data.data()));
}
