// The colour encodings, port and screen helpers and drawing recipes over
// the current toolbox port. The drawing recipes make a painter on the
// port's surface for the call, limited to the port's clip, and tell the
// toolbox that the window's pixels changed when they are done.
#include "framework/ui/DrawingHelpers.h"

#include "framework/ui/LookElementHooks.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"

#include "framework/graphics/ColorIconData.h"
#include "framework/graphics/FormDataDrawing.h"
#include "framework/graphics/VIcon.h"
#include "framework/graphics/VOval.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRegion.h"
#include "framework/graphics/VRoundRect.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/VStr.h"
#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeRegion.h"
#include "platform/native/NativeSystemColors.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbPortColor.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTypes.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kPaletteType = FourCC("pltt");
constexpr uint32_t kSmallIconType = FourCC("SICN");
// Entry i of the palette resource starts at byte 16 + 16 * i, so entry 2 starts at byte 48.
constexpr int32_t kPaletteHeaderSize = 16;
constexpr int32_t kPaletteEntrySize = 16;
constexpr int32_t kSmallIconSize = 16;
// Sixteen rows of two bytes, one bit for each pixel.
constexpr int32_t kSmallIconBytes = 32;

// The eight classic colours, 0x00RRGGBB.
constexpr uint32_t kClassicColors[kColorIndexClassicCount] = {
    0x000000, 0xFFFFFF, 0xDD0806, 0x008011, 0x0000D4, 0x02ABEA, 0xF20884, 0xFCF305};
// The toolbox's classic colour constants in the same order.
constexpr int32_t kClassicToolboxColors[kColorIndexClassicCount] = {kTbBlackColor, kTbWhiteColor, kTbRedColor,
    kTbGreenColor, kTbBlueColor, kTbCyanColor, kTbMagentaColor, kTbYellowColor};
// The built-in colour table: the classic colours, then greys and the
// darker primaries.
constexpr uint32_t kColorTable[16] = {0x000000, 0xFFFFFF, 0xDD0806, 0x008011, 0x0000D4, 0x02ABEA, 0xF20884,
    0xFCF305, 0xC0C0C0, 0x808080, 0x404040, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080};

// Window-rectangle margins of IsWindowRectOnScreen.
constexpr int16_t kOnScreenLeft = 15;
constexpr int16_t kOnScreenTop = 10;
constexpr int16_t kOnScreenRight = 5;
constexpr int16_t kOnScreenBottom = 10;
constexpr int16_t kOffScreenCorner = 10;

// Toggles: the box's side, the title's distance from the box, the gap of a
// radio pair after the first title.
constexpr int32_t kToggleBox = 13;
constexpr int32_t kToggleTitleOffset = 16;
constexpr int32_t kRadioPairGap = 40;
constexpr int32_t kFlatCorner = 4;
constexpr uint32_t kVersionStampMask = 0xF0000000u;
// Only the top four bits of the build stage are compared, so 0xB0000012 counts as beta and
// 0xA0000012 does not.
constexpr uint32_t kVersionStampBeta = 0xB0000000u;
constexpr int32_t kVersionStampMargin = 5;
constexpr int32_t kDarkenSpread = 512;
constexpr uint32_t kLuminanceThreshold = 32775;

// The program's palette, read once on first use. The loaded flag is also set when the resource is
// missing or too short, so a failed load is not tried again until DisposePaletteResource resets
// the cache.
struct PaletteCache {
    bool loaded = false;
    std::vector<uint32_t> entries;   // 0x00RRGGBB
};
PaletteCache sPalette;

// Spreads a byte over the full 16-bit range: 257 is 0x101, so 0x80 becomes 0x8080 and 0xFF becomes
// 0xFFFF. The mask lets callers pass a shifted colour without cutting off the higher bytes first.
uint16_t Widen(uint32_t byte)
{
    return uint16_t((byte & 0xFF) * 257);
}

// Swaps the red and blue bytes between 0x00RRGGBB and the Windows order 0x00BBGGRR: 0xDD0806
// becomes 0x0608DD. Applying it twice gives the colour back, less its top byte, which is dropped.
uint32_t ColorRefOf(uint32_t platformColor)
{
    return ((platformColor & 0xFF) << 16) | (platformColor & 0xFF00) | ((platformColor >> 16) & 0xFF);
}

// Resource data is stored high byte first, whatever the machine's own order, so words are put
// together from single bytes.
uint16_t BigEndianWord(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// coordinate.
int16_t Clamp16(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, -32768, 32767));
}

// Computed in 32 bits because the edges of a 16-bit rectangle can lie up to 65535 apart. A
// reversed rectangle gives a negative width, which the drawing code tests for.
int32_t Width(const Rect& r)
{
    return int32_t(r.right) - r.left;
}

int32_t Height(const Rect& r)
{
    return int32_t(r.bottom) - r.top;
}

// The look's colours as Windows colour values, with the classic ones when
// no look handler exists yet.
struct LookColors {
    // Each of these defaults has equal red, green and blue parts, so they read the same in either
    // byte order.
    uint32_t face = 0xC0C0C0;
    uint32_t light = 0xFFFFFF;
    uint32_t shadow = 0x808080;
    uint32_t darkShadow = 0x000000;
    uint32_t text = 0x000000;
    uint32_t grayText = 0x808080;
    uint32_t window = 0xFFFFFF;
};

LookColors CurrentLookColors()
{
    LookColors colors;
    const VLookHandler* look = GetCurrentLookHandler();
    if (look == nullptr)
        return colors;
    // A colour the look does not define leaves the classic default in place, so the result is
    // complete even with a partial look.
    auto take = [look](int32_t index, uint32_t* out) {
        const int32_t value = look->GetColor(index);
        if (value != kLookNoColor)
            *out = uint32_t(value);
    };
    take(kLookColorFace, &colors.face);
    take(kLookColorHighlightEdge, &colors.light);
    take(kLookColorShadow, &colors.shadow);
    take(kLookColorDarkShadow, &colors.darkShadow);
    take(kLookColorWindowText, &colors.text);
    take(kLookColorGrayText, &colors.grayText);
    take(kLookColorWindow, &colors.window);
    return colors;
}

// A painter on the current port's surface for one drawing, limited to the
// port's clip; the window is shown again at the end.
class PortDrawing {
public:
    // Leaves the painter null when there is no current port or the port has no surface; callers
    // must test the object before using it. The port is taken once here, so a later change of the
    // current port does not redirect the drawing.
    PortDrawing()
        : fPort(TbGetPort())
    {
        NativeDCRef dc = fPort != nullptr ? TbGetPortDC(fPort) : nullptr;
        if (dc == nullptr)
            return;
        fPainter = std::make_unique<VPainter>(dc, /*prepare=*/true);
        VRegion clip;
        // The first call only counts the rectangles and the second fills the vector; a negative
        // count is treated as none.
        const int32_t count = TbGetRegionRects(fPort->clipRgn, nullptr, 0);
        std::vector<Rect> rects(size_t(std::max(count, 0)));
        TbGetRegionRects(fPort->clipRgn, rects.data(), count);
        for (const Rect& r : rects)
            clip.UnionWithRect(r.left, r.top, Width(r), Height(r));
        // The clip region can reach beyond the port, so it is cut to the port's rectangle. An
        // empty result lets nothing be drawn.
        clip.IntersectWithRect(fPort->portRect.left, fPort->portRect.top, Width(fPort->portRect),
            Height(fPort->portRect));
        fPainter->ClipToDeviceRegion(clip, /*intersect=*/false);
    }
    ~PortDrawing()
    {
        // The painter goes first, so its work on the surface is finished before the toolbox is
        // told that the window's pixels changed.
        fPainter.reset();
        if (WindowPtr window = TbGetPortWindow(fPort))
            TbWindowDrawn(window);
    }
    PortDrawing(const PortDrawing&) = delete;
    PortDrawing& operator=(const PortDrawing&) = delete;

    explicit operator bool() const { return fPainter != nullptr; }
    VPainter& operator*() const { return *fPainter; }
    VPainter* operator->() const { return fPainter.get(); }
    GrafPtr Port() const { return fPort; }

private:
    GrafPtr fPort;
    std::unique_ptr<VPainter> fPainter;
};

void LoadPalette()
{
    if (sPalette.loaded)
        return;
    // Set before the resource is looked up, so that each early return below also counts as loaded,
    // with an empty palette.
    sPalette.loaded = true;
    sPalette.entries.clear();
    Handle resource = TbGetResource(kPaletteType, kProgramPaletteId);
    if (resource == nullptr)
        return;
    // The byte pointer below points into the handle's block, which must not move while the entries
    // are read.
    HandleLockGuard lock(resource);
    const int32_t size = TbGetHandleSize(resource);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    if (size < 2)
        return;
    const int32_t count = BigEndianWord(bytes);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = kPaletteHeaderSize + int64_t(i) * kPaletteEntrySize;
        // The count in the header is not relied on alone: reading stops at the first entry whose
        // six colour bytes would pass the end. In a 40-byte resource that claims five entries,
        // those at 16 and 32 are read and the one at 48 is not.
        if (at + 6 > size)
            break;
        const uint8_t* entry = bytes + at;
        // Each component is a 16-bit word of which only the high byte is kept, hence offsets 0, 2
        // and 4: the words 0xDD00, 0x0800, 0x0600 give 0xDD0806.
        sPalette.entries.push_back(uint32_t(entry[0]) << 16 | uint32_t(entry[2]) << 8 | entry[4]);
    }
}

void SetPortRGB(bool fore, uint32_t platformColor)
{
    RGBColor colour{};
    LongToRGBColor(platformColor, &colour);
    if (fore)
        TbSetForeColorRGB(colour);
    else
        TbSetBackColorRGB(colour);
}

// Draws the 13-pixel box at the given top-left corner. The state bits choose the colours: pressed
// or disabled fills with the face colour, and disabled greys the mark. A radio button returns
// early and ignores the mixed flag.
void DrawToggleBox(VPainter& painter, const LookColors& colors, int32_t x, int32_t y, int16_t state, bool radio,
    bool mixed)
{
    const bool disabled = (state & kToggleDisabled) != 0;
    const bool pressed = (state & kTogglePressed) != 0;
    const uint32_t inside = pressed || disabled ? colors.face : colors.window;
    const uint32_t mark = disabled ? colors.grayText : colors.text;
    if (radio) {
        painter.SetFillColor(inside);
        painter.SetLineColor(colors.shadow);
        painter.FillOvalXYWH(x, y, kToggleBox, kToggleBox);
        painter.FrameOvalXYWH(x, y, kToggleBox, kToggleBox);
        if ((state & kToggleChecked) != 0) {
            painter.SetFillColor(mark);
            // Insetting by 4 on each side leaves a centred 5-pixel dot, as 4 + 5 + 4 = 13.
            painter.FillOvalXYWH(x + 4, y + 4, kToggleBox - 8, kToggleBox - 8);
        }
        return;
    }
    // A sunken box: shadow outside on the top and left, light on the bottom and right.
    painter.SetFillColor(inside);
    painter.FillRectXYWH(x, y, kToggleBox, kToggleBox);
    painter.SetLineColor(colors.shadow);
    painter.DrawLine(x, y, x + kToggleBox - 1, y);
    painter.DrawLine(x, y, x, y + kToggleBox - 1);
    painter.SetLineColor(colors.light);
    painter.DrawLine(x, y + kToggleBox - 1, x + kToggleBox - 1, y + kToggleBox - 1);
    painter.DrawLine(x + kToggleBox - 1, y, x + kToggleBox - 1, y + kToggleBox - 1);
    painter.SetLineColor(colors.darkShadow);
    painter.DrawLine(x + 1, y + 1, x + kToggleBox - 2, y + 1);
    painter.DrawLine(x + 1, y + 1, x + 1, y + kToggleBox - 2);
    painter.SetLineColor(mark);
    // Mixed is tested before checked, so a box that is both shows the filled square and not the
    // tick.
    if (mixed) {
        painter.SetFillColor(mark);
        painter.FillRectXYWH(x + 4, y + 4, kToggleBox - 8, kToggleBox - 8);
    } else if ((state & kToggleChecked) != 0) {
        // The classic tick: three rows thick, from the left third down and up to the right.
        for (int32_t row = 0; row < 3; ++row) {
            // Relative to the box, the tick runs from (3,5) to (5,7) to (10,2); each further row
            // repeats it one pixel lower.
            painter.DrawLine(x + 3, y + 5 + row, x + 5, y + 7 + row);
            painter.DrawLine(x + 5, y + 7 + row, x + 10, y + 2 + row);
        }
    }
}

// The shift moves the whole text box right and down by the same amount, without changing its size;
// DrawButtonLabel uses it to make a pressed label appear to sink. Text too wide for the rectangle
// is truncated.
void DrawCentredLabel(VPainter& painter, const Rect& rect, const VString& label, uint32_t colour, int32_t shift)
{
    painter.SetTextColor(colour);
    painter.DrawTextInBox(label, 1, 1, rect.left + shift, rect.top + shift, Width(rect), Height(rect),
        /*truncate=*/true);
}

// A copy of the icon whose colour table entries went through the change.
template <typename Change>
bool DrawWithChangedTable(const Rect& rect, VIcon& icon, bool greyed, uint32_t greyColour, Change change)
{
    // Rewrites the colour table in the copy's data, passing each colour through the change, and
    // then plots the copy at the rectangle's top-left corner. The rectangle's size is not used, so
    // the icon is not scaled. False when there is no surface, no icon data or the data does not
    // parse.
    PortDrawing drawing;
    if (!drawing || icon.Data() == nullptr)
        return false;
    VIcon copy(icon);
    Handle data = copy.Data();
    if (data == nullptr)
        return false;
    {
        // The parsed records and the entry pointer point into this block, so it stays locked until
        // the last entry is written. The lock ends before the copy is plotted.
        HandleLockGuard lock(data);
        ColorIconRecords records;
        const uint32_t size = uint32_t(TbGetHandleSize(data));
        if (!ParseColorIcon(*data, size, &records))
            return false;
        auto* base = reinterpret_cast<uint8_t*>(*data);
        // The parser hands out a read-only pointer; its distance from the start of the block is
        // applied to the writable base to reach the same table.
        uint8_t* entries = base + (records.pixMap.colorEntries - reinterpret_cast<const uint8_t*>(*data));
        for (int32_t i = 0; i < records.pixMap.entryCount; ++i) {
            uint8_t* entry = entries + int64_t(i) * 8;
            // An entry is eight bytes: a leading word that is left as it is, then red, green and
            // blue at offsets 2, 4 and 6, high byte first. The loop below writes them back in the
            // same order.
            RGBColor colour{BigEndianWord(entry + 2), BigEndianWord(entry + 4), BigEndianWord(entry + 6)};
            colour = change(colour);
            const uint16_t words[3] = {colour.red, colour.green, colour.blue};
            for (int32_t c = 0; c < 3; ++c) {
                entry[2 + 2 * c] = uint8_t(words[c] >> 8);
                entry[3 + 2 * c] = uint8_t(words[c]);
            }
        }
    }
    return PlotIconPixels(*drawing, copy, rect.left, rect.top, greyed, greyColour);
}

} // namespace

// --- colours ---

void ColorRefToRGBColor(uint32_t colorRef, RGBColor* out)
{
    if (out == nullptr)
        return;
    // A Windows colour value has red in its lowest byte, the reverse of LongToRGBColor, which
    // takes red from bits 16 to 23.
    out->red = Widen(colorRef);
    out->green = Widen(colorRef >> 8);
    out->blue = Widen(colorRef >> 16);
}

void SetForeColorFromColorRef(uint32_t colorRef)
{
    RGBColor colour{};
    ColorRefToRGBColor(colorRef, &colour);
    TbSetForeColorRGB(colour);
}

void SetBackColorFromColorRef(uint32_t colorRef)
{
    RGBColor colour{};
    ColorRefToRGBColor(colorRef, &colour);
    TbSetBackColorRGB(colour);
}

void LongToRGBColor(uint32_t platformColor, RGBColor* out)
{
    if (out == nullptr)
        return;
    out->red = Widen(platformColor >> 16);
    out->green = Widen(platformColor >> 8);
    out->blue = Widen(platformColor);
}

uint32_t RGBColorToLong(const RGBColor& colour)
{
    // Only the high byte of each component survives. A colour made by LongToRGBColor comes back
    // exactly, since 0x80 was widened to 0x8080; others lose their low bytes.
    return uint32_t(colour.red >> 8) << 16 | uint32_t(colour.green >> 8) << 8 | uint32_t(colour.blue >> 8);
}

// Loads the palette when needed and answers its number of entries, 0 when the resource is missing
// or unreadable.
int32_t GetPaletteResource()
{
    LoadPalette();
    return int32_t(sPalette.entries.size());
}

void DisposePaletteResource()
{
    // Clears the loaded flag along with the entries, so the next palette function reads the
    // resource again.
    sPalette = PaletteCache{};
}

uint32_t PaletteEntryToLong(int32_t index)
{
    LoadPalette();
    if (sPalette.entries.empty())
        return 0;
    // An index outside the palette on either side gives the last entry: with ten entries both -1
    // and 12 give entry 9. An empty palette has been answered with 0 above, so there is a last
    // entry here.
    if (index < 0 || index >= int32_t(sPalette.entries.size()))
        index = int32_t(sPalette.entries.size()) - 1;
    return sPalette.entries[size_t(index)];
}

// Looks for an exact match, ignoring the top byte of the colour. Among equal entries the first one
// is found; -1 means the colour is not in the palette.
int32_t FindPaletteIndexOfColor(uint32_t platformColor)
{
    LoadPalette();
    const auto it = std::find(sPalette.entries.begin(), sPalette.entries.end(), platformColor & 0xFFFFFF);
    return it == sPalette.entries.end() ? -1 : int32_t(it - sPalette.entries.begin());
}

// Despite the fallback to 0 this is no nearest-colour search. A caller that must tell a missing
// colour from entry 0 needs FindPaletteIndexOfColor.
int32_t MatchPaletteIndex(const RGBColor& colour)
{
    const int32_t index = FindPaletteIndexOfColor(RGBColorToLong(colour));
    return index < 0 ? 0 : index;
}

void SetColorFromPaletteIndex(int32_t index, RGBColor* out)
{
    LongToRGBColor(PaletteEntryToLong(index), out);
}

// Translates both indices to 0x00RRGGBB values without touching the port; either output may be
// null. The two default indices give the special default codes and not real colours, and an
// unknown index gives 0, which is also black.
void ColorIndexToRGB(int16_t foreIndex, int16_t backIndex, int32_t* outFore, int32_t* outBack)
{
    auto convert = [](int16_t index, bool back) -> int32_t {
        if (index == kColorIndexDefaultFore)
            return kColorDefaultFore;
        if (index == kColorIndexDefaultBack)
            return kColorDefaultBack;
        if (index >= kColorIndexPaletteBase)
            return int32_t(PaletteEntryToLong(index - kColorIndexPaletteBase));
        // As a back colour, black and white change places, so asking for black gives white.
        // SetColorsByIndex makes the same exchange and the two must stay in step.
        if (back && (index == kColorIndexBlack || index == kColorIndexWhite))
            return int32_t(index == kColorIndexBlack ? kClassicColors[kColorIndexWhite] : kClassicColors[0]);
        if (index >= 0 && index < kColorIndexClassicCount)
            return int32_t(kClassicColors[index]);
        return 0;
    };
    if (outFore != nullptr)
        *outFore = convert(foreIndex, false);
    if (outBack != nullptr)
        *outBack = convert(backIndex, true);
}

// Applies the indices directly to the current port. Unlike ColorIndexToRGB it resolves the default
// indices to the look's text and window colours, and leaves the port's colour unchanged for an
// unknown index.
void SetColorsByIndex(int16_t foreIndex, int16_t backIndex)
{
    const LookColors look = CurrentLookColors();
    auto set = [&look](int16_t index, bool fore) {
        if (index == kColorIndexDefaultFore || index == kColorIndexDefaultBack) {
            // The default is chosen by the index and not by the side being set, so the default
            // fore index used as back colour gives the text colour.
            const uint32_t colorRef = index == kColorIndexDefaultFore ? look.text : look.window;
            if (fore)
                SetForeColorFromColorRef(colorRef);
            else
                SetBackColorFromColorRef(colorRef);
            return;
        }
        if (index >= kColorIndexPaletteBase) {
            SetPortRGB(fore, PaletteEntryToLong(index - kColorIndexPaletteBase));
            return;
        }
        int16_t classic = index;
        if (!fore && (index == kColorIndexBlack || index == kColorIndexWhite))
            classic = index == kColorIndexBlack ? kColorIndexWhite : kColorIndexBlack;
        if (classic < 0 || classic >= kColorIndexClassicCount)
            return;
        if (fore)
            TbForeColor(kClassicToolboxColors[classic]);
        else
            TbBackColor(kClassicToolboxColors[classic]);
    };
    set(foreIndex, true);
    set(backIndex, false);
}

void SetBlackOnWhite()
{
    TbForeColor(kTbBlackColor);
    TbBackColor(kTbWhiteColor);
}

void ResetPenAndColors()
{
    TbMoveTo(0, 0);
    SetBlackOnWhite();
}

void SavePortColors(SavedPortColors* out)
{
    if (out == nullptr)
        return;
    RGBColor back{};
    RGBColor fore{};
    TbGetBackColorRGB(&back);
    TbGetForeColorRGB(&fore);
    *out = SavedPortColors{{back.red, back.green, back.blue}, {fore.red, fore.green, fore.blue}};
}

void RestorePortColors(const SavedPortColors& saved)
{
    SavedPortColors now{};
    SavePortColors(&now);
    // Back and fore are compared separately and set only where they differ, so restoring unchanged
    // colours makes no colour calls on the port.
    if (std::memcmp(now.back, saved.back, sizeof now.back) != 0)
        TbSetBackColorRGB(RGBColor{saved.back[0], saved.back[1], saved.back[2]});
    if (std::memcmp(now.fore, saved.fore, sizeof now.fore) != 0)
        TbSetForeColorRGB(RGBColor{saved.fore[0], saved.fore[1], saved.fore[2]});
}

uint32_t GetColorTableEntry(int32_t index)
{
    constexpr int32_t count = int32_t(sizeof kColorTable / sizeof kColorTable[0]);
    // Wraps in both directions. C++ keeps the sign of the dividend in a remainder, so the count is
    // added once more: -1 gives entry 15 and 16 gives entry 0.
    return kColorTable[((index % count) + count) % count];
}

// --- ports and shapes ---

int16_t GetPortTextFont(const TbPortRecord* port)
{
    return port != nullptr ? port->txFont : 0;
}

int16_t GetPortTextSize(const TbPortRecord* port)
{
    return port != nullptr ? port->txSize : 0;
}

Point GetPortPenLocation(const TbPortRecord* port)
{
    return port != nullptr ? port->pnLoc : Point{0, 0};
}

void GetPortFontInfo(PortFontInfo* out)
{
    if (out == nullptr)
        return;
    *out = PortFontInfo{0, 0, 0, 0};
    PortDrawing drawing;
    if (!drawing)
        return;
    // A size of 0 or less leaves the painter's own font size in use. The output was zeroed first,
    // so a port without a surface gives zero metrics.
    if (drawing.Port()->txSize > 0)
        drawing->SetFontSize(drawing.Port()->txSize, /*absolute=*/false);
    out->ascent = drawing->GetFontAscent();
    out->descent = drawing->GetFontDescent();
    out->leading = drawing->GetFontLeading();
    // The width of a capital W stands for the widest character; adding 0.999 before the cut rounds
    // up, so 11.2 becomes 12.
    out->widMax = int16_t(drawing->MeasureText("W", 1, 0, 1.0) + 0.999);
}

bool IsPortRecordingPicture(const TbPortRecord*)
{
    return false;
}

void SetTextFont(int16_t font)
{
    TbTextFont(font);
}

int32_t GetScrollBarWidth()
{
    return NativeSystemMetric(kSysMetricVScrollWidth);
}

// The caller owns the record and gives it back through DisposePortRecord, which closes the port
// before freeing its memory.
TbPortRecord* CreatePortRecord()
{
    auto* port = new TbPortRecord{};
    TbOpenPort(port);
    return port;
}

void DisposePortRecord(TbPortRecord* port)
{
    if (port == nullptr)
        return;
    TbClosePort(port);
    delete port;
}

void SetPortPassThrough(TbPortRecord* port)
{
    TbSetPort(port);
}

int16_t CopyBitsPassThrough(const TbPixMap* source, TbPixMap* destination, const Rect& sourceRect,
    const Rect& destinationRect, int16_t mode, TbRegion* mask)
{
    return TbCopyBits(source, destination, sourceRect, destinationRect, mode, mask);
}

// Replaces the current port's clip with the rectangle, cut to the region when one is given; a null
// region means the rectangle alone. The previous clip is not saved. The passed region is only read
// and stays the caller's.
void ClipToRectInRgn(TbRegion* region, const Rect& rect)
{
    RgnHandle clip = TbNewRegion();
    if (clip == nullptr)
        return;
    TbRectRegion(clip, rect);
    if (region != nullptr)
        TbSectRegion(clip, region, clip);
    TbSetClip(clip);
    TbDisposeRegion(clip);
}

void ClipToOvalInRgn(TbRegion* region, const Rect& rect)
{
    const VRegion oval(VOval(rect.left, rect.top, Width(rect), Height(rect)));
    const int32_t count = NativeRegionGetRects(oval.RegionHandle(), nullptr, 0);
    // As in PortDrawing, the first call counts and the second fills. The oval arrives as a set of
    // rectangles that are joined one by one into the toolbox region.
    std::vector<NativeRegionRect> rects(size_t(std::max(count, 0)));
    NativeRegionGetRects(oval.RegionHandle(), rects.data(), count);
    RgnHandle clip = TbNewRegion();
    RgnHandle cell = TbNewRegion();
    // When either region could not be made the clip stays as it was; both are still handed to the
    // disposal below.
    if (clip != nullptr && cell != nullptr) {
        for (const NativeRegionRect& r : rects) {
            TbSetRectRegion(cell, Clamp16(r.left), Clamp16(r.top), Clamp16(r.right), Clamp16(r.bottom));
            TbUnionRegion(clip, cell, clip);
        }
        if (region != nullptr)
            TbSectRegion(clip, region, clip);
        TbSetClip(clip);
    }
    TbDisposeRegion(cell);
    TbDisposeRegion(clip);
}

// Takes over the region: it is disposed of once it has been set as the clip, so the caller must
// not use it again. Null leaves the clip unchanged.
void SetClipAndDispose(TbRegion* region)
{
    if (region == nullptr)
        return;
    TbSetClip(region);
    TbDisposeRegion(region);
}

bool RectIntersectsVisRgn(const Rect& rect)
{
    GrafPtr port = TbGetPort();
    if (port == nullptr)
        return false;
    RgnHandle area = TbNewRegion();
    RgnHandle visible = TbNewRegion();
    TbRectRegion(area, rect);
    // The visible area is taken to be the port's whole rectangle, so windows lying in front are
    // not considered. The answer is true when the rectangle, the port and the clip share some
    // area.
    TbRectRegion(visible, port->portRect);
    TbSectRegion(area, visible, area);
    TbSectRegion(area, port->clipRgn, area);
    const bool meets = !TbIsEmptyRegion(area);
    TbDisposeRegion(visible);
    TbDisposeRegion(area);
    return meets;
}

void NormalizeRect(Rect* rect)
{
    if (rect == nullptr)
        return;
    if (rect->left > rect->right)
        std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom)
        std::swap(rect->top, rect->bottom);
}

int16_t MaxShort(int16_t a, int16_t b)
{
    return a > b ? a : b;
}

bool EqualPoints(const Point& a, const Point& b)
{
    return a.h == b.h && a.v == b.v;
}

void ScrollRectPlain(const Rect& rect, int16_t dh, int16_t dv, bool defaultColours)
{
    GrafPtr port = TbGetPort();
    NativeDCRef dc = port != nullptr ? TbGetPortDC(port) : nullptr;
    if (dc == nullptr || Width(rect) <= 0 || Height(rect) <= 0)
        return;
    // The same rectangle is both the scrolled area and the limit, so pixels pushed past its edge
    // are dropped and nothing outside changes. With dv = -10 the content moves up and the bottom
    // ten rows are vacated.
    const NativeRegionRect area{rect.left, rect.top, rect.right, rect.bottom};
    NativeRegionPtr vacated(NativeRegionCreateEmpty());
    if (vacated == nullptr || !NativeDCScroll(dc, dh, dv, &area, &area, vacated.get(), nullptr))
        return;
    uint32_t background = 0;
    if (defaultColours) {
        const uint32_t window = CurrentLookColors().window;
        // Turns the look's Windows colour value into the 0x00RRGGBB order that the port's back
        // colour has in the other branch, so one conversion to a brush colour serves both.
        background = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
    } else {
        RGBColor back{};
        TbGetBackColorRGB(&back);
        background = RGBColorToLong(back);
    }
    // The pixel value carries opacity in its top byte, so it is filled in before the conversion.
    NativeBrushRef brush = NativeBrushCreateSolid(NativePixelToColor(0xFF000000u | background));
    if (brush != nullptr) {
        NativeDCFillRegion(dc, vacated.get(), brush);
        NativeBrushDelete(brush);
    }
    // This function draws on the surface directly, without a PortDrawing, so it has to report the
    // changed pixels itself.
    if (WindowPtr window = TbGetPortWindow(port))
        TbWindowDrawn(window);
}

// The region is new on each call and belongs to the caller. Null when it could not be made.
TbRegion* GetDesktopRegion()
{
    RgnHandle region = TbNewRegion();
    if (region != nullptr)
        TbRectRegion(region, TbGetWindowManagerPort()->portRect);
    return region;
}

bool IsWindowRectOnScreen(const Rect& rect)
{
    const Rect screen = TbGetWindowManagerPort()->portRect;
    // The rectangle is shrunk by the margins before the test, so it may hang over the screen's
    // edges a little: with the screen's left edge at 0, a left edge of -15 passes and -16 fails.
    const Rect inner{Clamp16(int32_t(rect.top) + kOnScreenTop), Clamp16(int32_t(rect.left) + kOnScreenLeft),
        Clamp16(int32_t(rect.bottom) - kOnScreenBottom), Clamp16(int32_t(rect.right) - kOnScreenRight)};
    return inner.left >= screen.left && inner.top >= screen.top && inner.right <= screen.right
        && inner.bottom <= screen.bottom;
}

void CenterRectOnScreenIfOff(Rect* rect)
{
    if (rect == nullptr || IsWindowRectOnScreen(*rect))
        return;
    Rect area = TbGetWindowManagerPort()->portRect;
    // The menu bar's height is taken off the top, so the rectangle is centred in the space below
    // it.
    area.top = Clamp16(int32_t(area.top) + TbGetMenuBarHeight());
    const int32_t width = Width(*rect);
    const int32_t height = Height(*rect);
    int32_t left = area.left + kOffScreenCorner;
    int32_t top = area.top + kOffScreenCorner;
    // Both dimensions must fit for centring; otherwise the rectangle goes 10 pixels in from the
    // area's top-left corner. With a 1024 by 768 screen and a 20-pixel menu bar, a 400 by 300
    // rectangle gets left 312 and top 20 + (748 - 300) / 2 = 244. Its size is kept.
    if (width <= Width(area) && height <= Height(area)) {
        left = area.left + (Width(area) - width) / 2;
        top = area.top + (Height(area) - height) / 2;
    }
    *rect = Rect{Clamp16(top), Clamp16(left), Clamp16(int64_t(top) + height), Clamp16(int64_t(left) + width)};
}

void GetWindowGlobalRect(TbWindowRecord* window, Rect* out)
{
    if (out == nullptr)
        return;
    // A pointer that is not a window gives an empty rectangle, so callers get a defined value
    // either way.
    if (!TbIsWindow(window)) {
        *out = Rect{0, 0, 0, 0};
        return;
    }
    const Rect content = TbGetWindowContentRect(window);
    // The position comes from the window's content rectangle and the size from its port, whose own
    // coordinates are not screen coordinates.
    const Rect port = TbGetWindowPort(window)->portRect;
    *out = Rect{content.top, content.left, Clamp16(int32_t(content.top) + Height(port)),
        Clamp16(int32_t(content.left) + Width(port))};
}

// --- icons ---

bool DrawSmallIcon(int16_t listId, int16_t index, const Point& point, bool flag)
{
    Handle list = TbGetResource(kSmallIconType, listId);
    if (list == nullptr || index < 0)
        return false;
    HandleLockGuard lock(list);
    const int64_t at = int64_t(index) * kSmallIconBytes;
    // The whole icon must lie inside the resource: index 2 starts at byte 64 and needs at least 96
    // bytes.
    if (at + kSmallIconBytes > TbGetHandleSize(list))
        return false;
    PortDrawing drawing;
    if (!drawing)
        return false;
    const auto* bits = reinterpret_cast<const uint8_t*>(*list) + at;
    // With the flag the point is the icon's top-left corner; without it the icon ends at the
    // point, so (100,100) covers pixels 84 to 99 in both directions.
    const int32_t left = flag ? point.h : point.h - kSmallIconSize;
    const int32_t top = flag ? point.v : point.v - kSmallIconSize;
    RGBColor fore{};
    RGBColor back{};
    TbGetForeColorRGB(&fore);
    TbGetBackColorRGB(&back);
    const uint32_t foreRef = ColorRefOf(RGBColorToLong(fore));
    const uint32_t backRef = ColorRefOf(RGBColorToLong(back));
    for (int32_t y = 0; y < kSmallIconSize; ++y) {
        const uint16_t row = BigEndianWord(bits + 2 * y);
        // The highest bit of a row is its leftmost pixel. Clear bits are painted in the back
        // colour, so the icon covers what was beneath it.
        for (int32_t x = 0; x < kSmallIconSize; ++x)
            drawing->SetPixel(left + x, top + y, ((row >> (15 - x)) & 1) != 0 ? foreRef : backRef);
    }
    return true;
}

bool DrawColorIcon(const Rect& rect, VIcon& icon)
{
    PortDrawing drawing;
    return drawing && DrawLookPicture(*drawing, icon, rect.left, rect.top, /*greyed=*/false, 0);
}

bool DrawDisabledColorIcon(const Rect& rect, VIcon& icon)
{
    const LookColors look = CurrentLookColors();
    return DrawWithChangedTable(rect, icon, /*greyed=*/false, 0, [&look](const RGBColor& colour) {
        // Pure black is picked out first and becomes the look's shadow colour; the luminance test
        // below would have left it black. Each other colour turns into plain white or plain black.
        if (colour.red == 0 && colour.green == 0 && colour.blue == 0) {
            RGBColor grey{};
            ColorRefToRGBColor(look.shadow, &grey);
            return grey;
        }
        return IsLightByLuminance(colour) ? RGBColor{0xFFFF, 0xFFFF, 0xFFFF} : RGBColor{0, 0, 0};
    });
}

// Lightening moves each component halfway to full on its own, while darkening goes through
// DarkenColor, which looks at the three together.
bool DrawTintedColorIcon(const Rect& rect, VIcon& icon, bool lighten)
{
    return DrawWithChangedTable(rect, icon, /*greyed=*/false, 0, [lighten](const RGBColor& colour) {
        if (!lighten)
            return DarkenColor(colour);
        return RGBColor{LightenComponent(colour.red), LightenComponent(colour.green), LightenComponent(colour.blue)};
    });
}

uint16_t LightenComponent(uint16_t component)
{
    // The sum is made in 32 bits because two 16-bit values can overflow 16. A component of 0
    // becomes 32767 and a full one stays 65535.
    return uint16_t((uint32_t(component) + 65535u) / 2);
}

// Halves each component, then halves the smaller ones again unless the colour is close to grey, so
// a dark colour keeps a clear hue: (60000, 30000, 20000) becomes (30000, 15000, 10000) and then
// (30000, 7500, 5000).
RGBColor DarkenColor(const RGBColor& colour)
{
    RGBColor out{uint16_t(colour.red / 2), uint16_t(colour.green / 2), uint16_t(colour.blue / 2)};
    const uint16_t largest = std::max({out.red, out.green, out.blue});
    const uint16_t smallest = std::min({out.red, out.green, out.blue});
    // Tested on the halved values. Near-greys stop here, as a second halving of two components
    // would give them a visible tint.
    if (largest - smallest < kDarkenSpread)
        return out;
    // All but the largest component are halved once more (the first of
    // equal largest ones is kept).
    uint16_t* parts[3] = {&out.red, &out.green, &out.blue};
    // Without this flag equal largest components would all be kept. Halved yellow (30000, 30000,
    // 0) becomes (30000, 15000, 0).
    bool keptLargest = false;
    for (uint16_t* part : parts) {
        if (*part == largest && !keptLargest) {
            keptLargest = true;
            continue;
        }
        *part = uint16_t(*part / 2);
    }
    return out;
}

bool IsLightByLuminance(const RGBColor& colour)
{
    // The weights add up to 100, so the quotient stays on the 16-bit scale. Full green gives 38665
    // and counts as light; full red gives 19660 and does not.
    const uint64_t weighted = uint64_t(colour.red) * 30 + uint64_t(colour.green) * 59 + uint64_t(colour.blue) * 11;
    return weighted / 100 > kLuminanceThreshold;
}

// --- text ---

int32_t FitTruncatedText(VPainter& painter, const unsigned char* text, int32_t length, int32_t width,
    bool* ellipsis)
{
    if (ellipsis != nullptr)
        *ellipsis = false;
    if (text == nullptr || length <= 0 || width <= 0)
        return 0;
    // Text that fits whole is measured without the dots, so it is not shortened just to make room
    // for them.
    if (painter.MeasureText(text, length, 0, 1.0) <= width)
        return length;
    const double dots = painter.MeasureText("...", 3, 0, 1.0);
    // The search drops one character at a time from the end until the rest and the dots fit
    // together. With characters 8 wide, dots 12 wide and a width of 50, ten characters are cut to
    // four, as 4 * 8 + 12 = 44.
    int32_t fit = length - 1;
    while (fit > 0 && painter.MeasureText(text, fit, 0, 1.0) + dots > width)
        --fit;
    // When not even one character fits beside the dots the answer is 0 and no ellipsis is
    // reported, so the caller draws nothing.
    if (fit > 0 && ellipsis != nullptr)
        *ellipsis = true;
    return fit;
}

void DrawPictureQuiet(Handle picture, const Rect& rect)
{
    if (picture == nullptr || *picture == nullptr)
        return;
    PortDrawing drawing;
    if (!drawing)
        return;
    // The flag's old value is kept and put back, not simply set, so a caller that had already
    // switched it off finds it still off. No return lies between the two assignments.
    const uint8_t alert = MemAlertEnabled;
    MemAlertEnabled = 0;
    {
        // The picture is read through a bare pointer while it is drawn, so its block must stay in
        // place.
        HandleLockGuard lock(picture);
        DrawPictureInFormat(*drawing, rect, reinterpret_cast<const uint8_t*>(*picture), TbGetHandleSize(picture),
            kPictureFormatScaled, /*focused=*/false);
    }
    MemAlertEnabled = alert;
}

void DrawTruncatedText(const unsigned char* text, int32_t length, int32_t width)
{
    if (text == nullptr || length <= 0 || width <= 0)
        return;
    PortDrawing drawing;
    if (!drawing)
        return;
    GrafPtr port = drawing.Port();
    if (port->txSize > 0)
        drawing->SetFontSize(port->txSize, /*absolute=*/false);
    RGBColor fore{};
    TbGetForeColorRGB(&fore);
    drawing->SetTextColor(ColorRefOf(RGBColorToLong(fore)));
    bool ellipsis = false;
    const int32_t fit = FitTruncatedText(*drawing, text, length, width, &ellipsis);
    // Nothing is drawn and the port's pen stays where it was.
    if (fit == 0)
        return;
    // The new painter does not share the toolbox pen, so the drawing starts from the position
    // stored in the port.
    drawing->MovePenTo(port->pnLoc.h, port->pnLoc.v, /*reset=*/true);
    drawing->DrawChars(text, fit, 0, 1.0);
    if (ellipsis)
        drawing->DrawChars("...", 3, 0, 1.0);
    double x = 0;
    double y = 0;
    drawing->GetPenPosition(&x, &y);
    // The toolbox pen is moved to the end of what was drawn, dots included, so that following text
    // continues there. The line's vertical position is kept.
    TbMoveTo(Clamp16(int64_t(x)), port->pnLoc.v);
}

void DrawTruncatedTextP(const unsigned char* pascalText, int32_t width)
{
    // The first byte of a Pascal string is its length and the characters follow it.
    if (pascalText != nullptr)
        DrawTruncatedText(pascalText + 1, pascalText[0], width);
}

// --- drawn controls ---

void DrawCheckBoxIcon(const Rect& rect, int16_t state, bool radio, bool mixed)
{
    PortDrawing drawing;
    if (!drawing)
        return;
    // Centres the box vertically: in a height of 20 it starts (20 - 13) / 2 = 3 pixels down. A
    // rectangle lower than the box lets it stick out.
    const int32_t y = rect.top + (Height(rect) - kToggleBox) / 2;
    DrawToggleBox(*drawing, CurrentLookColors(), rect.left, y, state, radio, mixed);
}

void DrawCheckBoxWithTitle(const Rect& rect, const VString& title, int16_t state, bool radio, bool focus)
{
    PortDrawing drawing;
    if (!drawing)
        return;
    const LookColors look = CurrentLookColors();
    const int32_t y = rect.top + (Height(rect) - kToggleBox) / 2;
    DrawToggleBox(*drawing, look, rect.left, y, state, radio, /*mixed=*/false);
    const int32_t titleLeft = rect.left + kToggleTitleOffset;
    // A rectangle narrower than the title's offset gives a title width of 0 and not a negative
    // one.
    const int32_t titleWidth = std::max(0, Width(rect) - kToggleTitleOffset);
    drawing->SetTextColor((state & kToggleDisabled) != 0 ? look.grayText : look.text);
    drawing->DrawTextInBox(title, 0, 1, titleLeft, rect.top, titleWidth, Height(rect), /*truncate=*/false);
    if (focus) {
        // The focus frame follows the text and not the whole rectangle, but is held to the title's
        // room when the text is longer.
        const int32_t textWidth = std::min<int32_t>(titleWidth, int32_t(drawing->GetTextWidth(title)) + 2);
        drawing->SetLineColor(look.shadow);
        drawing->FrameRectXYWH(titleLeft - 1, rect.top, textWidth + 1, Height(rect));
    }
}

void DrawRadioPair(const Rect& rect, const VString& trueTitle, const VString& falseTitle, bool value, bool enabled)
{
    int32_t firstWidth = 0;
    {
        // The measuring object ends with this block, before DrawCheckBoxWithTitle makes its own
        // painter on the same port.
        PortDrawing measure;
        if (!measure)
            return;
        firstWidth = int32_t(measure->GetTextWidth(trueTitle));
    }
    const int16_t disabled = enabled ? 0 : kToggleDisabled;
    DrawCheckBoxWithTitle(rect, trueTitle, int16_t(disabled | (value ? kToggleChecked : 0)), /*radio=*/true, false);
    Rect second = rect;
    // The second button starts after the first one's title and the gap: with left 10 and a title
    // 50 wide it starts at 10 + 16 + 50 + 40 = 116.
    second.left = Clamp16(int32_t(rect.left) + kToggleTitleOffset + firstWidth + kRadioPairGap);
    // When the first button leaves no room the second is not drawn. The value checks one of the
    // two and leaves the other clear.
    if (second.left < second.right)
        DrawCheckBoxWithTitle(second, falseTitle, int16_t(disabled | (value ? 0 : kToggleChecked)), true, false);
}

void DrawBevelRect(const Rect& rect, uint32_t light, uint32_t dark)
{
    PortDrawing drawing;
    if (!drawing || Width(rect) <= 0 || Height(rect) <= 0)
        return;
    // A rectangle's right and bottom edges lie just outside it, so the last pixel column and row
    // are one less.
    const int32_t right = rect.right - 1;
    const int32_t bottom = rect.bottom - 1;
    drawing->SetLineColor(ColorRefOf(light));
    drawing->DrawLine(rect.left, rect.top, right, rect.top);
    drawing->DrawLine(rect.left, rect.top, rect.left, bottom);
    // The dark edges come after the light ones and so lie on top at the corners they share. Both
    // colours arrive as 0x00RRGGBB and are converted for the painter.
    drawing->SetLineColor(ColorRefOf(dark));
    drawing->DrawLine(rect.left, bottom, right, bottom);
    drawing->DrawLine(right, rect.top, right, bottom);
}

// --- button colours ---

uint8_t UseSystemButtonColors = 0;

namespace {

constexpr uint32_t kDefaultButtonFace = 0xFFFFFF;
constexpr uint32_t kDefaultButtonText = 0x000000;
constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kPixelColourBits = 0x00FFFFFF;
// An indexed map's entry that stands for the button face: red and blue full,
// some green.
constexpr uint32_t kEntryRedAndBlue = 0x00FF00FF;
constexpr uint32_t kEntryGreen = 0x0000FF00;

// The current port's back colour as a Windows colour value.
uint32_t PortBackColorRef()
{
    RGBColor back{};
    TbGetBackColorRGB(&back);
    return ColorRefOf(RGBColorToLong(back));
}

// The rectangle filled with the current port's back colour.
void FillWithBackColor(const Rect& rect)
{
    PortDrawing drawing;
    if (!drawing || Width(rect) <= 0 || Height(rect) <= 0)
        return;
    drawing->SetFillColor(PortBackColorRef());
    drawing->FillRectXYWH(rect.left, rect.top, Width(rect), Height(rect));
}

} // namespace

// Gives a Windows colour value. The default is white, which reads the same in either byte order.
uint32_t ButtonFaceColor()
{
    return UseSystemButtonColors != 0 ? NativeSystemColor(kSysColorButtonFace) : kDefaultButtonFace;
}

uint32_t ButtonTextColor()
{
    return UseSystemButtonColors != 0 ? NativeSystemColor(kSysColorButtonText) : kDefaultButtonText;
}

void SetButtonColors()
{
    // With the system colours switched off the port keeps its colours, so a caller cannot count on
    // button colours being set.
    if (UseSystemButtonColors == 0)
        return;
    SetBackColorFromColorRef(ButtonFaceColor());
    SetForeColorFromColorRef(ButtonTextColor());
}

void RestoreDefaultColors()
{
    SetBlackOnWhite();
}

// Fills with the port's own back colour, or with the system's button face when that is switched
// on. The second way leaves the port black on white and not in its former colours, so a caller
// that needs those must save them, as DrawButtonFace does.
void EraseRectButtonFace(const Rect& rect)
{
    if (UseSystemButtonColors == 0) {
        FillWithBackColor(rect);
        return;
    }
    SetButtonColors();
    FillWithBackColor(rect);
    RestoreDefaultColors();
}

// Copies like TbCopyBits, but first replaces the key colour in the source with the button face.
// Pixel maps of 32 bits have their pixels changed, those of up to 8 bits an entry of a copied
// colour table; other sources are copied unchanged.
int16_t ButtonFaceBitsProc(const TbPixMap* source, TbPixMap* destination, const Rect& sourceRect,
    const Rect& destinationRect, int16_t mode, TbRegion* mask)
{
    if (source == nullptr || (source->rowBytes & kTbPixMapFlag) == 0)
        return TbCopyBits(source, destination, sourceRect, destinationRect, mode, mask);
    const uint32_t face = ColorRefOf(UseSystemButtonColors != 0 ? ButtonFaceColor() : kDefaultButtonFace);
    // The row length is in bytes and carries flag bits, so it is masked and then divided by the
    // four bytes of a 32-bit pixel. It may include padding beyond the visible width.
    const int64_t rowPixels = (source->rowBytes & kTbRowBytesMask) / 4;
    if (source->pixelSize == 32 && source->baseAddr != nullptr) {
        // As many rows as the source rectangle is high, from the map's first
        // row, and never past the map's own rows.
        const int64_t rows = std::min<int64_t>(std::max(Height(sourceRect), 0), std::max(Height(source->bounds), 0));
        auto* pixels = reinterpret_cast<uint32_t*>(source->baseAddr);
        // The pixels are changed in the source itself, so the replaced key pixels are gone after
        // the first call and a later call with another face colour finds none there. The top byte
        // of each pixel is kept.
        for (int64_t i = 0; i < rows * rowPixels; ++i)
            if ((pixels[i] & kPixelColourBits) == kButtonFaceKeyPixel)
                pixels[i] = (pixels[i] & ~kPixelColourBits) | face;
        return TbCopyBits(source, destination, sourceRect, destinationRect, mode, mask);
    }
    if (source->pixelSize > 8 || source->table == nullptr || source->tableCount <= 0)
        return TbCopyBits(source, destination, sourceRect, destinationRect, mode, mask);
    // The replacement goes into a copy, so the source's own table keeps its entry and the next
    // call can apply a different face colour.
    std::vector<uint32_t> table(source->table, source->table + source->tableCount);
    for (uint32_t& entry : table)
        if ((entry & kEntryRedAndBlue) == kEntryRedAndBlue && (entry & kEntryGreen) != 0) {
            // Only the first matching entry is replaced. White, 0xFFFFFF, matches; pure magenta,
            // 0xFF00FF, has no green and does not.
            entry = kOpaque | face;
            break;
        }
    // The changed map borrows the local table, which must therefore live until the copy is done.
    TbPixMap shown = *source;
    shown.table = table.data();
    return TbCopyBits(&shown, destination, sourceRect, destinationRect, mode, mask);
}

void DrawButtonFace(const Rect& rect, bool pressed)
{
    if (Width(rect) <= 0 || Height(rect) <= 0)
        return;
    // EraseRectButtonFace can leave the port black on white, so the caller's colours are saved
    // around it. The edges are drawn afterwards, or the fill would cover them.
    SavedPortColors saved{};
    SavePortColors(&saved);
    EraseRectButtonFace(rect);
    RestorePortColors(saved);
    PortDrawing drawing;
    if (!drawing)
        return;
    const LookColors look = CurrentLookColors();
    const int32_t x = rect.left;
    const int32_t y = rect.top;
    const int32_t right = rect.right - 1;
    const int32_t bottom = rect.bottom - 1;
    // A pressed button gets a dark frame with a shadow inside its top and left only; the raised
    // one below has light at the top and left and two dark lines at the bottom and right.
    if (pressed) {
        drawing->SetLineColor(look.darkShadow);
        drawing->FrameRectXYWH(x, y, Width(rect), Height(rect));
        drawing->SetLineColor(look.shadow);
        drawing->DrawLine(x + 1, y + 1, right - 1, y + 1);
        drawing->DrawLine(x + 1, y + 1, x + 1, bottom - 1);
        return;
    }
    drawing->SetLineColor(look.light);
    drawing->DrawLine(x, y, right, y);
    drawing->DrawLine(x, y, x, bottom);
    drawing->SetLineColor(look.darkShadow);
    drawing->DrawLine(x, bottom, right, bottom);
    drawing->DrawLine(right, y, right, bottom);
    drawing->SetLineColor(look.shadow);
    drawing->DrawLine(x + 1, bottom - 1, right - 1, bottom - 1);
    drawing->DrawLine(right - 1, y + 1, right - 1, bottom - 1);
}

void DrawButtonLabel(const Rect& rect, const VString& label, bool pressed, bool enabled)
{
    PortDrawing drawing;
    if (!drawing)
        return;
    const LookColors look = CurrentLookColors();
    // Pressing moves the label one pixel right and down; the colour depends on the enabled state
    // alone.
    DrawCentredLabel(*drawing, rect, label, enabled ? look.text : look.grayText, pressed ? 1 : 0);
}

void DrawFlatButton(const Rect& rect, bool pressed, bool hot)
{
    PortDrawing drawing;
    if (!drawing || Width(rect) <= 0 || Height(rect) <= 0)
        return;
    const LookColors look = CurrentLookColors();
    const uint32_t face = UseSystemButtonColors != 0 ? ButtonFaceColor() : PortBackColorRef();
    const VRoundRect shape(rect.left, rect.top, Width(rect), Height(rect), kFlatCorner, kFlatCorner);
    drawing->SetFillColor(pressed ? look.shadow : face);
    // The outline takes the face colour unless the button is pressed or hot, so at rest it blends
    // into the fill. A pressed button is shadow-coloured throughout.
    drawing->SetLineColor(pressed || hot ? look.shadow : face);
    drawing->FillFrameRoundRect(shape);
}

void DrawFlatButtonLabel(const Rect& rect, const VString& label, bool pressed, bool enabled)
{
    PortDrawing drawing;
    if (!drawing)
        return;
    const LookColors look = CurrentLookColors();
    // Disabled wins over pressed. A pressed label takes the window colour to stand out from the
    // shadow-coloured face of DrawFlatButton, and it is not shifted.
    DrawCentredLabel(*drawing, rect, label, enabled ? (pressed ? look.window : look.text) : look.grayText, 0);
}

void DrawVersionStamp(uint32_t buildStage)
{
    if ((buildStage & kVersionStampMask) != kVersionStampBeta)
        return;
    PortDrawing drawing;
    if (!drawing)
        return;
    char text[64];
    // The stage is printed whole in hexadecimal, so 0xB0000012 gives "Version B0000012, Beta, Not
    // Debug". That is 33 characters, well within the buffer.
    std::snprintf(text, sizeof text, "Version %X, Beta, Not Debug", unsigned(buildStage));
    drawing->SetFontStyle(kTbFaceBold);
    drawing->SetTextColor(0x000000);
    // The text starts 5 pixels in from the left, with the pen 5 pixels above the port's bottom
    // edge.
    drawing->MovePenTo(kVersionStampMargin, drawing.Port()->portRect.bottom - kVersionStampMargin, /*reset=*/true);
    drawing->DrawChars(text, int32_t(std::strlen(text)), 0, 1.0);
}

void EmptyDrawProc(void*, void*, void*, void*, void*) {}

void EmptyUserItemProc(TbWindowRecord*, int16_t, const Rect&) {}

// Draws a one-colour frame around the item in the current port. The window and the item number are
// not used, so the right port must be current beforehand.
void FrameUserItem(TbWindowRecord*, int16_t, const Rect& rect)
{
    SavedPortColors saved{};
    SavePortColors(&saved);
    {
        // The inner block ends the painter before the port's colours are restored.
        PortDrawing drawing;
        if (drawing) {
            drawing->SetLineColor(0x000000);
            drawing->FrameRectXYWH(rect.left, rect.top, Width(rect), Height(rect));
        }
    }
    RestorePortColors(saved);
}
