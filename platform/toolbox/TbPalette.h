// The toolbox layer's colour records and logical palettes: a palette is an
// owned list of up to 65,535 four-byte entries. The layer keeps one palette
// of its own for indexed drawing (none until the drawing layer sets one) and
// offers the stock default palette of the twenty static system colours.
// Display devices of this system are true-colour: they have no palette.
#pragma once

#include <cstdint>

// A colour with 16-bit components (0 to 65535).
struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// A palette entry: 8-bit components and flags.
struct TbPaletteEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t flags;
};

struct TbPalette;

constexpr int32_t kTbPaletteVersion = 0x300;
constexpr int32_t kTbMaxPaletteEntries = 65535;

// A new palette with copies of the entries; null when the version is not
// kTbPaletteVersion, the count is below 1 or above kTbMaxPaletteEntries,
// entries is null, or memory is short. The caller deletes it.
TbPalette* TbCreatePalette(int32_t version, const TbPaletteEntry* entries, int32_t count);
// Null does nothing; the stock palette is never deleted.
void TbDeletePalette(TbPalette* palette);
// The number of entries; 0 for null.
int32_t TbPaletteEntryCount(const TbPalette* palette);
// Copies up to count entries from start into out; answers how many were
// copied (0 when start is outside the palette).
int32_t TbGetPaletteEntries(const TbPalette* palette, int32_t start, int32_t count,
    TbPaletteEntry* out);

// The stock default palette: the twenty static colours, black first and
// white last.
const TbPalette* TbDefaultPalette();

// The layer's own palette for indexed drawing (not owned by the layer);
// null restores none.
const TbPalette* TbLayerPalette();
void TbSetLayerPalette(const TbPalette* palette);

// The number of colours of a display device's palette: -1 for a true-colour
// device, which every device of this system is unless the display layer (or
// a test) says otherwise with TbSetDeviceColorCount.
int32_t TbDeviceColorCount(const void* device);
// The answer of TbDeviceColorCount for every device.
void TbSetDeviceColorCount(int32_t count);
