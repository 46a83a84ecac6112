// Logical palettes as owned entry vectors, the stock palette of the twenty
// static colours and the layer's palette pointer.
#include "platform/toolbox/TbPalette.h"

#include <cstddef>
#include <new>
#include <vector>

struct TbPalette {
    std::vector<TbPaletteEntry> entries;
};

namespace {

// The static colours of the stock palette, in their fixed order.
TbPalette MakeDefaultPalette()
{
    TbPalette palette;
    palette.entries = {
        {0, 0, 0, 0}, {128, 0, 0, 0}, {0, 128, 0, 0}, {128, 128, 0, 0},
        {0, 0, 128, 0}, {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0},
        {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
        {128, 128, 128, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {255, 255, 0, 0},
        {0, 0, 255, 0}, {255, 0, 255, 0}, {0, 255, 255, 0}, {255, 255, 255, 0},
    };
    return palette;
}

const TbPalette sDefaultPalette = MakeDefaultPalette();
// Borrowed: TbDeletePalette does not reset it, so a palette set here must be replaced by another
// or null before it is deleted.
const TbPalette* sLayerPalette = nullptr;
int32_t sDeviceColorCount = -1;

}

TbPalette* TbCreatePalette(int32_t version, const TbPaletteEntry* entries, int32_t count)
{
    if (version != kTbPaletteVersion || entries == nullptr || count < 1
        || count > kTbMaxPaletteEntries)
        return nullptr;
    TbPalette* palette = new (std::nothrow) TbPalette;
    if (palette == nullptr)
        return nullptr;
    // The nothrow new covers only the palette object; the vector's own allocation can still throw,
    // and the half-made palette is then freed and reported as null.
    try {
        palette->entries.assign(entries, entries + count);
    } catch (const std::bad_alloc&) {
        delete palette;
        return nullptr;
    }
    return palette;
}

void TbDeletePalette(TbPalette* palette)
{
    // The stock palette is a static object, not a heap one, so deleting it would be undefined; the
    // address comparison keeps it out.
    if (palette != &sDefaultPalette)
        delete palette;
}

int32_t TbPaletteEntryCount(const TbPalette* palette)
{
    return palette != nullptr ? int32_t(palette->entries.size()) : 0;
}

int32_t TbGetPaletteEntries(const TbPalette* palette, int32_t start, int32_t count,
    TbPaletteEntry* out)
{
    // A null palette counts as size 0, so the range check below also keeps the copy loop from
    // dereferencing it.
    int32_t size = TbPaletteEntryCount(palette);
    if (out == nullptr || start < 0 || start >= size || count < 1)
        return 0;
    // Comparing count with the entries left avoids overflow in start + count: of 20 entries, start
    // 18 and count 5 copy 2.
    int32_t copied = count < size - start ? count : size - start;
    for (int32_t i = 0; i < copied; ++i)
        out[i] = palette->entries[std::size_t(start + i)];
    return copied;
}

const TbPalette* TbDefaultPalette()
{
    return &sDefaultPalette;
}

const TbPalette* TbLayerPalette()
{
    return sLayerPalette;
}

void TbSetLayerPalette(const TbPalette* palette)
{
    sLayerPalette = palette;
}

int32_t TbDeviceColorCount(const void* /*device*/)
{
    return sDeviceColorCount;
}

void TbSetDeviceColorCount(int32_t count)
{
    // One value answers for all devices, since TbDeviceColorCount ignores its argument.
    sDeviceColorCount = count;
}
