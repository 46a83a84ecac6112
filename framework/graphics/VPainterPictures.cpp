// The painter's picture, icon and bit-transfer operations: picture
// placement by display format, pictures drawn through their metafile
// (QuickDraw pictures converted once by the picture player and cached),
// colour icons in four states from bitmaps built out of their QuickDraw
// bit maps and pixel map, copies between painters with transfer modes,
// transparent and alpha-blended copies, and small fills that rest on them.
#include "framework/graphics/VPainter.h"

#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/PictPlayer.h"
#include "framework/graphics/VEmfData.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VImageData.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"
#include "framework/graphics/VPicture.h"
#include "framework/graphics/VPictureRecorder.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeMetafilePlayer.h"
#include "platform/toolbox/TbPackBits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Turns picture, icon and bitmap data into native bitmaps or metafiles and copies these to a
// device context with raster operations. A picture is resolved to a metafile, placed in device
// pixels and played, by way of a memory bitmap when it is tiled or has its white left out. An
// icon's bitmaps are built on first drawing through a hook object that leads back to the painter's
// own builders, then combined with the target in a fixed order of copies. Drawing code here
// changes the target's text and back colours, which also colour monochrome sources, so each
// routine that sets them puts the old ones back before it returns. Translucent fills are ordinary
// painter copies from an offscreen painter, using mode 10.
constexpr int32_t kDataKindPict = 1;
constexpr int32_t kDataKindEmf = 2;
// Serves both as the white colour key and as the mask of the 24 colour bits, so a colour with
// flags in its top byte still compares as white.
constexpr uint32_t kWhite = 0xFFFFFF;

using TransparentRoutine = bool (*)(NativeDCRef, int32_t, int32_t, int32_t, int32_t, NativeDCRef, int32_t, int32_t,
    int32_t, int32_t, NativeColor);
using AlphaRoutine = bool (*)(NativeDCRef, int32_t, int32_t, int32_t, int32_t, NativeDCRef, int32_t, int32_t,
    int32_t, int32_t, const NativeBlendFunction&);

// Drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2; HalfDown differs for negative
// values.
int32_t Truncate(double v)
{
    return int32_t(std::trunc(v));
}

// Halved, rounded down.
int32_t HalfDown(int32_t v)
{
    // Integer division would round toward zero. Here -3 gives -2, not -1, so a picture 3 wider
    // than its frame starts 2 to the left of it.
    return int32_t(std::floor(v / 2.0));
}

// The metafile a picture draws with: kind 2 its own, kind 1 its cached
// conversion, made by playing the picture into a recorder of its size.
NativeMetafileRef MetafileOf(VImageData* data)
{
    // The metafile stays with the picture data: callers play it and must not delete it. Null means
    // there is nothing to draw, either for want of data, for an unknown kind or because the
    // conversion could not be made.
    if (data == nullptr)
        return nullptr;
    if (data->GetDataKind() == kDataKindEmf)
        return static_cast<VEmfData*>(data)->GetMetafile();
    if (data->GetDataKind() != kDataKindPict)
        return nullptr;
    auto* pict = static_cast<VPictData*>(data);
    // The picture is played only while no conversion is cached. When recording fails nothing is
    // cached, so the next drawing tries again.
    if (pict->GetCachedEmf() == nullptr) {
        int32_t width = 0, height = 0;
        pict->GetSize(&width, &height);
        // Checked before the recorder is made, because its frame is the picture's own size and
        // must not be empty.
        if (width <= 0 || height <= 0 || pict->GetPictHandle() == nullptr)
            return nullptr;
        VPictureRecorder recorder(nullptr, 0, 0, width, height, true);
        if (!recorder.IsRecording())
            return nullptr;
        // A picture that does not play whole is recorded as far as it played, as it would be drawn.
        (void)PlayPictHandle(pict->GetPictHandle(), recorder.GetDC(), {0, 0, width, height});
        pict->SetCachedEmf(recorder.MakeEmfData());
    }
    return pict->GetCachedEmf() != nullptr ? pict->GetCachedEmf()->GetMetafile() : nullptr;
}

// Not source exclusive-or destination: ~(S ^ D).
constexpr uint32_t kRopNotSrcInvert = 0x00990066;

// Turns a small mode number into a raster operation. Mode 10, the alpha copy, has no entry, so
// CopyBitsTo must take it out before calling this.
uint32_t ModeRop(int32_t mode)
{
    switch (mode) {
    case 0: return kNativeRopSrcCopy;
    case 1: return kNativeRopSrcPaint;
    case 2: return kNativeRopSrcInvert;
    case 3: return kNativeRopSrcErase;
    case 4: return kNativeRopNotSrcCopy;
    case 5: return kNativeRopMergePaint;
    // 6 is the inverted source combined by exclusive or, and 8 a pattern
    // mode, which in a bit copy copies the source: neither is a raster
    // operation of its own.
    case 6: return kRopNotSrcInvert;
    case 7: return kNativeRopNotSrcErase;
    case 8: return kNativeRopSrcCopy;
    case 9: return kNativeRopSrcAnd;
    default:
        // A raster operation keeps its truth table in bits 16 to 23 and
        // its index in the low word; a small code is none of them.
        return mode > 0xFFFF ? uint32_t(mode) : kNativeRopSrcCopy;
    }
}

// The painter's builders of the colour icons' bitmaps.
class PainterIconBitmaps final : public IconBitmaps {
public:
    VIconBitmap MakeMaskBitmap(VPainter*, const ColorIconBitMap& bitMap) override
    {
        return VPainter::MakeMaskBitmap(bitMap);
    }
    VIconBitmap MakeBitmapFromPixMap(VPainter*, const ColorIconPixMap& pixMap) override
    {
        return VPainter::MakeBitmapFromPixMap(pixMap);
    }
    void DeleteBitmap(VIconBitmap bitmap) override { NativeBitmapDelete(static_cast<NativeBitmapRef>(bitmap)); }
    VPicture* RecordPicture(VIcon& icon, uint32_t backColour) override
    {
        // The size is raised to at least 1 by 1 so that an icon without extent still gives the
        // recorder a frame.
        VPictureRecorder recorder(nullptr, 0, 0, std::max(1, icon.Width()), std::max(1, icon.Height()), true);
        if (!recorder.IsRecording())
            return nullptr;
        // The background must be recorded before the icon, because DrawPixelMap combines its
        // bitmaps with what is already there instead of overwriting it.
        recorder.SetFillColor(backColour);
        recorder.FillRectXYWH(0, 0, icon.Width(), icon.Height());
        recorder.DrawPixelMap(icon, 0);
        return recorder.MakePicture();
    }
};
PainterIconBitmaps sPainterIconBitmaps;

} // namespace

// Mixes a over b for each 8-bit channel: alpha 255 gives a, 0 gives b. With channels 100 and 50
// and alpha 128 the sum is 50.2 + 24.9 = 75.1, cut to 75. With keepOnWhite, a white b returns a
// unmixed, top byte included; a mixed result has a top byte of zero.
uint32_t BlendColors(uint32_t a, uint32_t b, uint8_t alpha, bool keepOnWhite)
{
    if (keepOnWhite && (b & kWhite) == kWhite)
        return a;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        const uint32_t c = uint32_t(Truncate(alpha * double(ca) / 255.0 + (255 - alpha) * double(cb) / 255.0));
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

void InstallPainterIconHooks()
{
    // DrawPixelMap calls this before it has an icon prepare its bitmaps, so no separate start-up
    // call is needed for drawing; installing again just sets the same object.
    SetIconBitmaps(sPainterIconBitmaps);
}

// --- pictures ---

void VPainter::ComputePicturePlacement(const VPicture& picture, NativeRegionRect* pictureRect,
    NativeRegionRect* frameRect, double zoom) const
{
    *pictureRect = {0, 0, 0, 0};
    *frameRect = {0, 0, 0, 0};
    // Both rectangles are already zeroed, so a picture without data yields empty ones and callers
    // need no separate result.
    if (picture.GetData() == nullptr)
        return;
    int32_t pw = 0, ph = 0;
    picture.GetData()->GetSize(&pw, &ph);
    const int32_t x = picture.X(), y = picture.Y(), w = picture.Width(), h = picture.Height();
    int32_t left = x, top = y, width = 0, height = 0;
    switch (picture.GetDisplayFormat()) {
    case 2:
        width = pw;
        height = ph;
        // Centres the picture at its own size. The offset is in unzoomed units, so zoom is applied
        // to it before mapping: a width of 41 in a frame of 100 gives 59, halved to 29, or 58 at
        // zoom 2.
        left = x + Truncate(zoom * HalfDown(w - pw));
        top = y + Truncate(zoom * HalfDown(h - ph));
        break;
    case 4:
    case 6:
        // A picture without size has no proportion: it is drawn empty.
        if (pw > 0 && ph > 0) {
            const float kx = float(w) / float(pw), ky = float(h) / float(ph);
            // The smaller ratio makes the picture fit both ways. A 100 by 100 picture in a 200 by
            // 100 frame has ratios 2 and 1, so it stays 100 by 100. Format 4 leaves it at the top
            // left; format 6 centres it along the axis with room to spare, here moving it 50 to
            // the right.
            const float k = std::min(kx, ky);
            width = Truncate(pw * double(k));
            height = Truncate(ph * double(k));
            if (picture.GetDisplayFormat() == 6) {
                if (kx < ky)
                    top += Truncate(zoom * HalfDown(h - height));
                else
                    left += Truncate(zoom * HalfDown(w - width));
            }
        }
        break;
    case 5:
        width = w;
        height = h;
        break;
    case 1:
    case 3:
        width = pw;
        height = ph;
        break;
    default:
        // An unknown format keeps a size of zero, which makes DrawPicture return without drawing.
        break;
    }
    // Only the corners go through MapX and MapY, so the scale has to be multiplied into the sizes
    // here.
    const double fx = IsScaling() ? GetScaleX() * GetDeviceFactorX() : 1.0;
    const double fy = IsScaling() ? GetScaleY() * GetDeviceFactorY() : 1.0;
    auto place = [&](int32_t px, int32_t py, int32_t pwidth, int32_t pheight, NativeRegionRect* out) {
        out->left = MapX(px);
        out->top = MapY(py);
        // The far edge is the mapped corner plus a truncated size, not a mapped point, so a
        // picture's pixel size does not vary with its position.
        out->right = out->left + Truncate(zoom * pwidth * fx);
        out->bottom = out->top + Truncate(zoom * pheight * fy);
    };
    place(left, top, width, height, pictureRect);
    place(x, y, w, h, frameRect);
}

void VPainter::DrawPicture(const VPicture& picture, double zoom)
{
    NativeDCRef dc = GetDC();
    if (dc == nullptr)
        return;
    // Pairs with RestoreClip on the early return as well as on the normal path; a new exit between
    // them must restore too.
    SaveClip(false);
    NativeMetafileRef metafile = MetafileOf(picture.GetData());
    if (metafile == nullptr) {
        RestoreClip();
        return;
    }
    NativeRegionRect pic, frame;
    ComputePicturePlacement(picture, &pic, &frame, zoom);
    RestoreClip();
    const int32_t format = picture.GetDisplayFormat();
    const int32_t picWidth = pic.right - pic.left, picHeight = pic.bottom - pic.top;
    const int32_t frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    // Besides skipping empty pictures, this keeps the tile counts below from dividing by zero.
    if (picWidth <= 0 || picHeight <= 0)
        return;

    // The clip is read before it is narrowed. A result of 1 means savedClip holds a region, 0 that
    // the context had none.
    NativeRegionPtr savedClip(NativeRegionCreateEmpty());
    const int32_t hadClip = savedClip != nullptr ? NativeDCGetClipRegion(dc, savedClip.get()) : -1;
    // Tiles run past the frame, so tiling needs the clip in every case. Formats 1 and 2 draw at
    // the picture's own size and need it only when that exceeds the frame.
    const bool clip = format == kPictureDisplayTiled
        || ((format == 1 || format == 2) && (picWidth > frameWidth || picHeight > frameHeight));
    if (clip)
        NativeDCIntersectClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
    const NativeColor oldBack = NativeDCGetBackColor(dc), oldText = NativeDCGetTextColor(dc);
    const bool transparent = picture.GetDrawingMode() == kPictureDrawWhiteTransparent;

    // The metafile played once into a white bitmap of the picture's size.
    MemoryBitmapDC memory;
    // Tiling gains by playing the metafile once, and leaving out white needs a bitmap to copy
    // from. If the bitmap or the playing into it fails, drawAt plays the metafile straight to the
    // target at each place.
    const bool buffered = (format == kPictureDisplayTiled || transparent) && memory.Create(picWidth, picHeight, true)
        && NativeMetafilePlay(memory.DC(), metafile, {0, 0, picWidth, picHeight});
    auto drawAt = [&](int32_t x, int32_t y) {
        // Skips places outside the visible area, which saves work when many tiles are clipped
        // away.
        if (!NativeDCRectVisible(dc, x, y, x + picWidth, y + picHeight))
            return;
        if (!buffered)
            NativeMetafilePlay(dc, metafile, {x, y, x + picWidth, y + picHeight});
        else if (transparent)
            TransparentBlit(dc, x, y, picWidth, picHeight, memory.DC(), 0, 0);
        else
            NativeDCBitBlt(dc, x, y, picWidth, picHeight, memory.DC(), 0, 0, kNativeRopSrcCopy);
    };
    if (format == kPictureDisplayTiled) {
        NativeDCSetBackColor(dc, kWhite);
        NativeDCSetTextColor(dc, 0);
        // Rounded up so that the frame is covered: 100 across with tiles of 30 gives 4 columns,
        // 120 in all. An exact fit such as 90 also gives 4, and the last one falls wholly outside
        // the clip.
        const int32_t columns = frameWidth / picWidth + 1, rows = frameHeight / picHeight + 1;
        for (int32_t column = 0; column < columns; ++column)
            for (int32_t row = 0; row < rows; ++row)
                drawAt(pic.left + column * picWidth, pic.top + row * picHeight);
    } else {
        drawAt(pic.left, pic.top);
    }
    NativeDCSetBackColor(dc, oldBack);
    NativeDCSetTextColor(dc, oldText);
    // Reselects the saved region, or passes null to remove the clip when there was none before.
    if (clip && hadClip >= 0)
        NativeDCSelectClipRegion(dc, hadClip == 1 ? savedClip.get() : nullptr);
}

// --- icons ---

NativeBitmapRef VPainter::MakeMaskBitmap(const ColorIconBitMap& bitMap)
{
    // Builds a new bitmap that the caller owns, or returns null for missing bits, an empty box or
    // rows too short for the width.
    const int32_t width = int32_t(bitMap.bounds.right) - bitMap.bounds.left;
    const int32_t height = int32_t(bitMap.bounds.bottom) - bitMap.bounds.top;
    // The top bit of a QuickDraw row size is a flag, not part of the length.
    const int32_t rowBytes = bitMap.rowBytes & 0x7FFF;
    if (bitMap.bits == nullptr || width <= 0 || height <= 0 || (width + 7) / 8 > rowBytes)
        return nullptr;
    NativeBitmapRef bitmap = NativeBitmapCreateMonochrome(width, height);
    if (bitmap == nullptr)
        return nullptr;
    // Set bits are the icon's shape: black in the bitmap, the rest white.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bitMap.bits + size_t(y) * size_t(rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            // The leftmost pixel is the highest bit of a byte: x = 10 reads byte 1, shifted right
            // by 5.
            const bool set = ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
            NativeBitmapSetPixel(bitmap, x, y, set ? 0xFF000000u : 0xFFFFFFFFu);
        }
    }
    return bitmap;
}

// Decodes raw or packed rows into a new bitmap of opaque 32-bit pixels that the caller owns. Input
// it does not support, or whose data runs out, returns null, never a partly filled bitmap.
NativeBitmapRef VPainter::MakeBitmapFromPixMap(const ColorIconPixMap& pix)
{
    const int32_t width = int32_t(pix.bounds.right) - pix.bounds.left;
    const int32_t height = int32_t(pix.bounds.bottom) - pix.bounds.top;
    // The top two bits of a pixel map's row size are flags, so they are masked off before the
    // length is used.
    const int32_t rowBytes = pix.rowBytes & 0x3FFF;
    const int32_t depth = pix.pixelSize;
    // Pixel type 16 is QuickDraw's mark for pixels that hold their colour themselves;
    // one-component maps hold indexes into the colour table.
    const bool direct = pix.pixelType == 16 && (depth == 16 || depth == 32);
    const bool indexed = pix.componentCount == 1 && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
    if (pix.pixels == nullptr || width <= 0 || height <= 0 || width > kNativeBitmapMaxSide
        || height > kNativeBitmapMaxSide || (!direct && !indexed))
        return nullptr;
    if (int64_t(width) * (direct ? depth : depth) > int64_t(rowBytes) * 8)
        return nullptr;
    // QuickDraw does not pack rows shorter than 8 bytes, whatever the pack type says. Pack type 0
    // means the default for the depth: 3 for 16-bit, 4 for 32-bit, and raw rows for indexed
    // pixels.
    int32_t packType = rowBytes < 8 ? 1 : pix.packType;
    if (packType == 0)
        packType = direct && depth == 16 ? 3 : direct && depth == 32 ? 4 : 1;
    if (packType == 1 || packType == 2) {
        // Checks all raw rows at once, so the copy in the row loop needs no bounds test: 32 rows
        // of 16 bytes need 512 bytes of data.
        if (int64_t(rowBytes) * height > int64_t(pix.pixelBytes))
            return nullptr;
    } else if (packType != 3 && packType != 4) {
        return nullptr;
    }
    // Colours by index: each entry at the index it names; 0 white unless set.
    uint32_t table[256];
    for (int32_t i = 0; i < 256; ++i)
        table[i] = i == 0 ? 0xFFFFFFFFu : 0xFF000000u;
    for (int32_t i = 0; indexed && i < pix.entryCount; ++i) {
        // An entry is 8 bytes: a big-endian index, then red, green and blue as 16-bit values of
        // which the high byte is used. The array must hold entryCount such entries; indexes of 256
        // and above are ignored.
        const uint8_t* e = pix.colorEntries + size_t(i) * 8;
        const uint32_t value = uint32_t(e[0] << 8 | e[1]);
        if (value < 256)
            table[value] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[4]) << 8 | e[6];
    }
    NativeBitmapRef bitmap = NativeBitmapCreate(width, height);
    if (bitmap == nullptr)
        return nullptr;
    // Room for either layout: rowBytes for a raw or whole packed row, or three planes of width
    // bytes each.
    std::vector<uint8_t> row(size_t(rowBytes) + size_t(width) * 3, 0);
    uint32_t at = 0;
    // Reads one packed run, led by its length: one byte, or two big-endian bytes when rowBytes is
    // above 250. The read position carries over between calls, so rows and planes must be unpacked
    // strictly in stored order.
    auto unpack = [&](uint8_t* out, uint32_t size) {
        const uint32_t lengthBytes = rowBytes > 250 ? 2 : 1;
        if (at + lengthBytes > pix.pixelBytes)
            return false;
        const uint32_t length = lengthBytes == 2 ? uint32_t(pix.pixels[at] << 8 | pix.pixels[at + 1]) : pix.pixels[at];
        at += lengthBytes;
        // The position is already known to be within the data, so the subtraction cannot wrap,
        // whereas adding the length first could.
        if (length > pix.pixelBytes - at)
            return false;
        uint32_t consumed = 0;
        // The run was checked to lie inside the pixel data; a short run leaves the rest of the row as it was.
        (void)TbUnpackBits(pix.pixels + at, length, out, size, &consumed);
        // Moves on by the stored length, not by the bytes consumed, so the next run is found even
        // if this one unpacked short.
        at += length;
        return true;
    };
    uint32_t* pixels = NativeBitmapPixels(bitmap);
    for (int32_t y = 0; y < height; ++y) {
        // Cleared for each row, so that a short run leaves zeros and not pixels of the row above.
        std::fill(row.begin(), row.end(), 0);
        bool ok = true;
        if (packType == 1 || packType == 2)
            std::copy(pix.pixels + size_t(y) * size_t(rowBytes), pix.pixels + size_t(y + 1) * size_t(rowBytes),
                row.begin());
        else if (packType == 3)
            ok = unpack(row.data(), uint32_t(rowBytes));
        else
            for (int32_t plane = 0; plane < 3 && ok; ++plane)
                ok = unpack(row.data() + size_t(plane) * size_t(width), uint32_t(width));
        if (!ok) {
            NativeBitmapDelete(bitmap);
            return nullptr;
        }
        uint32_t* out = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (indexed) {
                const int64_t bit = int64_t(x) * depth;
                // Pixels are packed from the high bits down. At depth 4, x = 3 starts at bit 12:
                // byte 1, shift 0, the low four bits. The mask keeps the index at 255 or less,
                // within the table.
                out[x] = table[(row[size_t(bit / 8)] >> (8 - depth - bit % 8)) & ((1u << depth) - 1)];
            } else if (packType == 4) {
                // The planes are red, green and blue, each placed as such.
                out[x] = 0xFF000000u | uint32_t(row[size_t(x)]) << 16 | uint32_t(row[size_t(width + x)]) << 8
                    | row[size_t(2 * width + x)];
            } else if (depth == 16) {
                const uint32_t v = uint32_t(row[size_t(2 * x)] << 8 | row[size_t(2 * x + 1)]);
                const uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
                // Repeats the top bits of each 5-bit channel below it, so the full range is
                // reached: 31 becomes 248 + 7 = 255, 16 becomes 132 and 0 stays 0.
                out[x] = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
            } else {
                // The first byte of each 32-bit pixel is skipped and the pixel is made opaque.
                out[x] = 0xFF000000u | uint32_t(row[size_t(4 * x + 1)]) << 16 | uint32_t(row[size_t(4 * x + 2)]) << 8
                    | row[size_t(4 * x + 3)];
            }
        }
    }
    return bitmap;
}

// Draws the icon in one of four looks: 0 or less in colour, 1 as a one-colour shape, 2 the same
// with an extra copy one pixel down and right, 3 and above with the shape's first copy alone.
// False means that nothing was drawn.
bool VPainter::DrawPixelMap(VIcon& icon, int16_t state)
{
    NativeDCRef dc = GetDC();
    if (dc == nullptr)
        return false;
    // Bitmaps are prepared when any of the three is missing and then kept by the icon, which is
    // why they are not deleted here.
    if ((icon.MaskBitmap() == nullptr || icon.OneBitBitmap() == nullptr || icon.ColorBitmap() == nullptr)
        && icon.Data() != nullptr) {
        InstallPainterIconHooks();
        icon.PrepareBitmaps(this, icon.Data());
    }
    auto* mask = static_cast<NativeBitmapRef>(icon.MaskBitmap());
    auto* oneBit = static_cast<NativeBitmapRef>(icon.OneBitBitmap());
    auto* colour = static_cast<NativeBitmapRef>(icon.ColorBitmap());
    if (mask == nullptr || oneBit == nullptr || colour == nullptr)
        return false;
    NativeDCRef memory = NativeDCCreateMemory();
    if (memory == nullptr)
        return false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    MapRect(icon.X(), icon.Y(), icon.Width(), icon.Height(), &left, &top, &right, &bottom);
    // Monochrome bitmaps are painted in the target's text and back colours, so both must be set
    // before the first copy.
    const NativeColor oldBack = NativeDCSetBackColor(dc, ColorOfIndex(0));
    const NativeColor oldText = NativeDCSetTextColor(dc, ColorOfIndex(10));
    auto copy = [&](NativeBitmapRef bitmap, int32_t dx, int32_t dy, uint32_t rop) {
        // The earlier bitmap is selected again after each copy, so none of the icon's bitmaps is
        // still held when the memory context is deleted.
        NativeBitmapRef previous = NativeDCSelectBitmap(memory, bitmap);
        const int32_t w = NativeBitmapWidth(bitmap), h = NativeBitmapHeight(bitmap);
        // Equal sizes are copied pixel for pixel; otherwise the bitmap is stretched to the mapped
        // box, for example when the painter scales.
        if (right - left == w && bottom - top == h)
            NativeDCBitBlt(dc, left + dx, top + dy, w, h, memory, 0, 0, rop);
        else
            NativeDCStretchBlt(dc, left + dx, top + dy, right - left, bottom - top, memory, 0, 0, w, h, rop);
        NativeDCSelectBitmap(memory, previous);
    };
    if (state <= 0) {
        // The order matters: the inverted mask is first combined in by "or" to prepare the shape's
        // area, then the colour bitmap is combined by "and". Swapped, the mask step would cover
        // the colours.
        copy(mask, 0, 0, kNativeRopMergePaint);
        copy(colour, 0, 0, kNativeRopSrcAnd);
    } else if (state <= 2) {
        if (state == 2)
            copy(oneBit, 1, 1, kNativeRopMergePaint);
        copy(oneBit, 0, 0, kNativeRopMergePaint);
        // Changed between the two copies, so that the first prepares the shape's area and the
        // second paints the shape in colour 21.
        NativeDCSetTextColor(dc, ColorOfIndex(21));
        copy(oneBit, 0, 0, kNativeRopSrcAnd);
    } else {
        copy(oneBit, 0, 0, kNativeRopMergePaint);
    }
    NativeDCSetBackColor(dc, oldBack);
    NativeDCSetTextColor(dc, oldText);
    NativeDCDelete(memory);
    return true;
}

// --- bit transfers ---

void VPainter::CopyBitsTo(const VShape& sourceRect, VPainter& destination, const VShape& destinationRect,
    int32_t mode)
{
    NativeDCRef source = GetDC(), target = destination.GetDC();
    if (source == nullptr || target == nullptr)
        return;
    // Only the origins are added, and sizes are taken as they are: unlike DrawPicture, this copy
    // does not follow the painters' scale.
    const int32_t sx = sourceRect.X() + GetOriginX(), sy = sourceRect.Y() + GetOriginY();
    const int32_t dx = destinationRect.X() + destination.GetOriginX();
    const int32_t dy = destinationRect.Y() + destination.GetOriginY();
    const int32_t sw = sourceRect.Width(), sh = sourceRect.Height();
    const int32_t dw = destinationRect.Width(), dh = destinationRect.Height();
    // A copy from or to nothing draws nothing.
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    // The colours come from the source painter but are set on the target, where a monochrome
    // source is expanded. They are set after the early returns, so each path that changes them
    // also restores them.
    const NativeColor oldBack = NativeDCSetBackColor(target, GetCopyBackColor());
    const NativeColor oldText = NativeDCSetTextColor(target, GetCopyForeColor());
    // The alpha is the source painter's, so SetBlendAlpha has to be called on the painter being
    // copied from.
    if (mode == 10)
        AlphaBlit(target, dx, dy, dw, dh, source, sx, sy, sw, sh, fBlendAlpha);
    else if (sw == dw && sh == dh)
        NativeDCBitBlt(target, dx, dy, dw, dh, source, sx, sy, ModeRop(mode));
    else
        NativeDCStretchBlt(target, dx, dy, dw, dh, source, sx, sy, sw, sh, ModeRop(mode));
    NativeDCSetBackColor(target, oldBack);
    NativeDCSetTextColor(target, oldText);
}

// Copies every pixel but the pure white ones, at equal size. The result is 1 on every path, so it
// does not tell whether anything was drawn.
int32_t VPainter::TransparentBlit(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY)
{
    if (width <= 0 || height <= 0)
        return 1;
    if (auto routine = reinterpret_cast<TransparentRoutine>(PainterTransparentBltRoutine())) {
        routine(destination, x, y, width, height, source, sourceX, sourceY, width, height, kWhite);
        return 1;
    }
    // Without the routine: a mask of the source's white pixels, and the
    // source put in with two inverting copies around the mask.
    NativeBitmapRef maskBitmap = NativeBitmapCreateMonochrome(width, height);
    NativeDCRef mask = maskBitmap != nullptr ? NativeDCCreateForBitmap(maskBitmap) : nullptr;
    if (mask == nullptr) {
        NativeBitmapDelete(maskBitmap);
        return 1;
    }
    // A copy from colour to monochrome turns pixels of the source's back colour white and others
    // black, so white must be the back colour for this one copy.
    const NativeColor sourceBack = NativeDCSetBackColor(source, kWhite);
    NativeDCBitBlt(mask, 0, 0, width, height, source, sourceX, sourceY, kNativeRopSrcCopy);
    NativeDCSetBackColor(source, sourceBack);
    const NativeColor back = NativeDCGetBackColor(destination), text = NativeDCGetTextColor(destination);
    NativeDCSetBackColor(destination, 0);
    NativeDCSetTextColor(destination, kWhite);
    // First of three steps. A target of 0x50 under a source of 0x30 becomes 0x60, the mask's black
    // makes it 0, and the last step leaves 0x30. Under white, 0x50 becomes 0xAF, the mask's white
    // keeps it, and the last step brings back 0x50. Leaving out or reordering a step breaks this.
    NativeDCBitBlt(destination, x, y, width, height, source, sourceX, sourceY, kNativeRopSrcInvert);
    NativeDCSetBackColor(destination, kWhite);
    NativeDCSetTextColor(destination, 0);
    NativeDCBitBlt(destination, x, y, width, height, mask, 0, 0, kNativeRopSrcAnd);
    NativeDCSetBackColor(destination, 0);
    NativeDCSetTextColor(destination, kWhite);
    NativeDCBitBlt(destination, x, y, width, height, source, sourceX, sourceY, kNativeRopSrcInvert);
    NativeDCSetBackColor(destination, back);
    NativeDCSetTextColor(destination, text);
    // The context goes before the bitmap because it still has the bitmap selected.
    NativeDCDelete(mask);
    NativeBitmapDelete(maskBitmap);
    return 1;
}

int32_t VPainter::AlphaBlit(NativeDCRef destination, int32_t x, int32_t y, int32_t width, int32_t height,
    NativeDCRef source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint8_t alpha)
{
    // The routine is looked up at run time. Where there is none, nothing is drawn and the result
    // is still 1.
    if (auto routine = reinterpret_cast<AlphaRoutine>(PainterAlphaBlendRoutine())) {
        NativeBlendFunction blend;
        blend.constantAlpha = alpha;
        routine(destination, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, blend);
    }
    return 1;
}

void VPainter::FillRectAlpha(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t alpha,
    int16_t colourIndex)
{
    if (width <= 0 || height <= 0)
        return;
    // The colour is filled solid offscreen and blended as a whole, at the same size as the target
    // box so no stretching takes place.
    VOffscreenPainter offscreen(width, height, 0);
    if (!offscreen.HasBitmap())
        return;
    offscreen.SetFillColorIndex(colourIndex);
    offscreen.FillRectXYWH(0, 0, width, height);
    // Set on the offscreen painter, not on this one, because CopyBitsTo blends with the alpha of
    // the painter it copies from.
    offscreen.SetBlendAlpha(alpha);
    VShape source, target;
    source.SetBounds(0, 0, width, height);
    target.SetBounds(x, y, width, height);
    offscreen.CopyBitsTo(source, *this, target, 10);
}

void VPainter::FillRectAlphaRect(const VShape& rect, uint8_t alpha, int16_t colourIndex)
{
    FillRectAlpha(rect.X(), rect.Y(), rect.Width(), rect.Height(), alpha, colourIndex);
}

void VPainter::FillRectChecker(const VShape& rect)
{
    static const uint8_t kChecker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    // FillRect uses the painter's current colours and pattern, so all three are saved before any
    // is changed and put back after the fill.
    const uint32_t back = fBackColor, fill = fFillColor;
    uint8_t pattern[8];
    GetFillPatternBits(pattern);
    SetBackColorIndex(0);
    SetFillColorIndex(2);
    SetFillPatternBits(kChecker);
    FillRect(rect);
    SetFillPatternBits(pattern);
    // Only the 24 colour bits of the saved fields go back through the setters; anything in the top
    // byte is dropped.
    SetFillColor(fill & 0xFFFFFF);
    SetBackColor(back & 0xFFFFFF);
}

// Gives a separate bitmap of the same size and kind, which the caller must delete, or null for a
// null bitmap or a failed creation.
NativeBitmapRef VPainter::CopyBitmap(NativeBitmapRef bitmap)
{
    if (bitmap == nullptr)
        return nullptr;
    const int32_t width = NativeBitmapWidth(bitmap), height = NativeBitmapHeight(bitmap);
    NativeBitmapRef copy = NativeBitmapIsMonochrome(bitmap) ? NativeBitmapCreateMonochrome(width, height)
                                                           : NativeBitmapCreate(width, height);
    if (copy == nullptr)
        return nullptr;
    // Both kinds are copied as width * height elements without row padding, so the copy must be
    // created with the same kind and size as the original.
    std::copy(NativeBitmapPixels(bitmap), NativeBitmapPixels(bitmap) + size_t(width) * size_t(height),
        NativeBitmapPixels(copy));
    return copy;
}
