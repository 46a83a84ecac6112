// The label hooks of the look handlers, their colour-icon pictures drawn
// through the icons' kept bitmaps, and the plotting of an icon's pixels
// that stands in where no bitmap can be made. Every row, bit and pixel
// index of the icon data is checked against the data's end before it is
// read.
#include "framework/ui/LookElementHooks.h"

#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"

#include "framework/core/VMemoryMgr.h"
#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

NullLookLabelDrawer sNullLabels;
LookLabelDrawer* sLabels = &sNullLabels;
// Listed with the program's delegate slots: unset while the null one holds it.
const bool kLabelsSlotListed = (RegisterDelegateSlot("LookLabelDrawer",
    [](const void*) { return sLabels != &sNullLabels; }, nullptr), true);

constexpr int32_t kColourTableRoom = 256;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

int32_t Height(const Rect& r)
{
    return int32_t(r.bottom) - r.top;
}

int32_t Width(const Rect& r)
{
    return int32_t(r.right) - r.left;
}

// Bit (x, y) of a one-bit map, most significant bit first; false outside.
bool BitAt(const ColorIconBitMap& map, int32_t x, int32_t y)
{
    if (map.bits == nullptr || x < 0 || y < 0 || y >= Height(map.bounds) || x / 8 >= map.rowBytes)
        return false;
    const uint8_t byte = map.bits[int64_t(map.rowBytes) * y + x / 8];
    return ((byte >> (7 - x % 8)) & 1) != 0;
}

uint16_t Word(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

// The pixel map's colours by pixel value: each table entry at the value it
// names; value 0 white unless the table sets it, others black.
void ReadColourTable(const ColorIconPixMap& pix, uint32_t table[kColourTableRoom])
{
    for (int32_t i = 0; i < kColourTableRoom; ++i)
        table[i] = i == 0 ? kWhite : kBlack;
    for (int32_t i = 0; i < pix.entryCount; ++i) {
        const uint8_t* entry = pix.colorEntries + int64_t(i) * 8;
        const uint16_t value = Word(entry);
        if (value >= kColourTableRoom)
            continue;
        table[value] = uint32_t(entry[2]) | uint32_t(entry[4]) << 8 | uint32_t(entry[6]) << 16;
    }
}

bool IsReadableIndexedMap(const ColorIconPixMap& pix)
{
    const int32_t depth = pix.pixelSize;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
        return false;
    if (pix.pixelType != 0 || pix.pixels == nullptr || pix.rowBytes <= 0)
        return false;
    if (int64_t(Width(pix.bounds)) * depth > int64_t(pix.rowBytes) * 8)
        return false;
    return int64_t(pix.rowBytes) * Height(pix.bounds) <= int64_t(pix.pixelBytes);
}

uint32_t PixelValue(const ColorIconPixMap& pix, int32_t x, int32_t y)
{
    const int32_t depth = pix.pixelSize;
    const int64_t bit = int64_t(x) * depth;
    const uint8_t byte = pix.pixels[int64_t(pix.rowBytes) * y + bit / 8];
    const int32_t shift = 8 - depth - int32_t(bit % 8);
    return (byte >> shift) & ((1u << depth) - 1);
}

void Plot(VPainter& painter, int32_t x, int32_t y, uint32_t colour)
{
    painter.SetFillColor(colour);
    painter.FillRectXYWH(x, y, 1, 1);
}

} // namespace

void SetLookLabelDrawer(LookLabelDrawer& drawer)
{
    sLabels = &drawer;
}

void ResetLookLabelDrawer()
{
    sLabels = &sNullLabels;
}

LookLabelDrawer& CurrentLookLabelDrawer()
{
    return *sLabels;
}

bool DrawIconBitmaps(VPainter& painter, VIcon& icon, int32_t x, int32_t y, bool greyed, uint32_t greyColour)
{
    NativeDCRef dc = painter.GetDC();
    if (dc == nullptr)
        return false;
    if ((icon.MaskBitmap() == nullptr || icon.OneBitBitmap() == nullptr || icon.ColorBitmap() == nullptr)
        && icon.Data() != nullptr) {
        InstallPainterIconHooks();
        icon.PrepareBitmaps(&painter, icon.Data());
    }
    auto* mask = static_cast<NativeBitmapRef>(icon.MaskBitmap());
    auto* oneBit = static_cast<NativeBitmapRef>(icon.OneBitBitmap());
    auto* colour = static_cast<NativeBitmapRef>(icon.ColorBitmap());
    if (mask == nullptr || oneBit == nullptr || colour == nullptr)
        return false;
    NativeDCRef memory = NativeDCCreateMemory();
    if (memory == nullptr)
        return false;
    const NativeColor oldBack = NativeDCSetBackColor(dc, kWhite);
    const NativeColor oldText = NativeDCSetTextColor(dc, kBlack);
    // A one-bit bitmap's set bits (the shape, black) take the text colour,
    // its clear bits the back colour.
    auto copy = [&](NativeBitmapRef bitmap, uint32_t rop) {
        NativeBitmapRef previous = NativeDCSelectBitmap(memory, bitmap);
        const int32_t width = NativeBitmapWidth(bitmap), height = NativeBitmapHeight(bitmap);
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        painter.MapRect(x, y, width, height, &left, &top, &right, &bottom);
        if (right - left == width && bottom - top == height)
            NativeDCBitBlt(dc, left, top, width, height, memory, 0, 0, rop);
        else
            NativeDCStretchBlt(dc, left, top, right - left, bottom - top, memory, 0, 0, width, height, rop);
        NativeDCSelectBitmap(memory, previous);
    };
    if (greyed) {
        // The shape made white, then given the grey.
        copy(oneBit, kNativeRopMergePaint);
        NativeDCSetTextColor(dc, greyColour);
        copy(oneBit, kNativeRopSrcAnd);
    } else {
        // The mask's shape made white, then the colours laid in it.
        copy(mask, kNativeRopMergePaint);
        copy(colour, kNativeRopSrcAnd);
    }
    NativeDCSetBackColor(dc, oldBack);
    NativeDCSetTextColor(dc, oldText);
    NativeDCDelete(memory);
    return true;
}

bool DrawLookPicture(VPainter& painter, VIcon& icon, int32_t x, int32_t y, bool greyed, uint32_t greyColour)
{
    if (DrawIconBitmaps(painter, icon, x, y, greyed, greyColour))
        return true;
    return PlotIconPixels(painter, icon, x, y, greyed, greyColour);
}

bool PlotIconPixels(VPainter& painter, const VIcon& icon, int32_t x, int32_t y, bool greyed, uint32_t greyColour)
{
    Handle data = icon.Data();
    if (data == nullptr)
        return false;
    HandleLockGuard lock(data);
    ColorIconRecords records;
    if (!ParseColorIcon(lock.Data(), gMemoryMgr->GetHandleSize(data), &records))
        return false;
    const ColorIconPixMap& pix = records.pixMap;
    const int32_t width = Width(pix.bounds);
    const int32_t height = Height(pix.bounds);
    if (width <= 0 || height <= 0)
        return false;

    if (greyed) {
        for (int32_t row = 0; row < height; ++row) {
            for (int32_t column = 0; column < width; ++column) {
                if (BitAt(records.bitMap, column, row))
                    Plot(painter, x + column, y + row, greyColour);
            }
        }
        return true;
    }
    const bool indexed = IsReadableIndexedMap(pix);
    uint32_t table[kColourTableRoom];
    if (indexed)
        ReadColourTable(pix, table);
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            if (!BitAt(records.mask, column, row))
                continue;
            uint32_t colour;
            if (indexed)
                colour = table[PixelValue(pix, column, row)];
            else
                colour = BitAt(records.bitMap, column, row) ? kBlack : kWhite;
            Plot(painter, x + column, y + row, colour);
        }
    }
    return true;
}
