// The painter's drawing state: colours (with the palette rule), patterns,
// pen size, modes, the look handler, origin and scale stacks, the
// transform from painter units to device pixels and the pen location.
#include "framework/graphics/VPainter.h"

#include "framework/graphics/GeometryArithmetic.h"
#include "framework/util/LookTable.h"
#include "framework/util/StandardColors.h"

#include <cmath>
#include <cstring>

namespace {

// Indexed directly by the pattern number, so the row order is part of the interface. If
// kPatternLastIndex grows without a new row here, the language fills the missing row with zeros
// and that index gives a blank pattern with no error.
constexpr uint8_t kStandardPatterns[kPatternLastIndex + 1][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},   // 0 none
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},   // 1 none
    {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88},   // 2 light grey
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},   // 3 grey
    {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77},   // 4 dark grey
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},   // 5 solid
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},   // 6 solid
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF},   // 7 horizontal lines
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},   // 8 vertical lines
    {0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88, 0xFF},   // 9 grid
    {0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10},   // 10 diagonal
    {0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08},   // 11 other diagonal
    {0x10, 0x28, 0x44, 0x82, 0x01, 0x82, 0x44, 0x28},   // 12 diagonal cross
};

uint32_t RGBBytes(uint8_t red, uint8_t green, uint8_t blue)
{
    // Red goes in the lowest byte and blue in the third: red 255, green 128, blue 0 gives
    // 0x0080FF. The top byte stays zero.
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16);
}

void SplitColor(uint32_t colour, uint8_t* red, uint8_t* green, uint8_t* blue)
{
    // The mask keeps the low 24 bits, so a palette flag that PaletteColor put above them does not
    // reach the split.
    SplitLong3Bytes(int32_t(colour & 0xFFFFFF), red, green, blue);
}

// The rows of a standard pattern; null for an index outside the table.
const uint8_t* StandardRows(int16_t index)
{
    return index >= 0 && index <= kPatternLastIndex ? kStandardPatterns[index] : nullptr;
}

// Pushes both values or, when the stack cannot grow, neither.
template <typename Stack, typename Value>
bool PushPair(Stack& stack, Value first, Value second)
{
    // The order matters to the callers: the second value lies on top, so PopOrigin and PopScale
    // must take y before x.
    if (!stack.Push(first))
        return false;
    if (!stack.Push(second)) {
        stack.Pop();
        return false;
    }
    return true;
}

} // namespace

// --- colours ---

uint32_t VPainter::PaletteColor(uint32_t rgb) const
{
    // Masking first drops any flag that came in with the value, so a colour read from one painter
    // and set in another gets the flag by the palette state at the time of this call.
    uint32_t colour = rgb & 0xFFFFFF;
    if (SystemPaletteCount() > 0)
        colour |= kPaletteRelativeFlag;
    return colour;
}

uint32_t VPainter::ColorOfIndex(int16_t index) const
{
    // An installed look handler decides the colour of an index; the general table answers only
    // when there is none. The setters below store the resulting colour, not the index, so a later
    // SelectLook does not recolour what was already set.
    if (fLookHandler != nullptr)
        return uint32_t(CurrentLookObjectAnswers().StandardColor(fLookHandler, index));
    return uint32_t(GetStandardColor(index));
}

// A colour that the installed colour set uses also clears that set, so that
// the next drawing installs the new colour (patterns take their colours
// from the device context).
void VPainter::SetLineColor(uint32_t rgb)
{
    fPenColor = PaletteColor(rgb);
    fPenDirty = 1;
    if (fGdiMode == kGdiModeLine)
        fGdiMode = kGdiModeNone;
}

void VPainter::SetFillColor(uint32_t rgb)
{
    fFillColor = PaletteColor(rgb);
    fBrushDirty = 1;
    if (fGdiMode == kGdiModeFill)
        fGdiMode = kGdiModeNone;
}

void VPainter::SetBackColor(uint32_t rgb)
{
    fBackColor = PaletteColor(rgb);
    // The back colour can be part of patterned lines and fills as well as of the background, so
    // the pen and both brushes are marked for rebuilding, and the test below covers the line, fill
    // and text colour sets.
    fPenDirty = 1;
    fBrushDirty = 1;
    fBackBrushDirty = 1;
    if (fGdiMode == kGdiModeLine || fGdiMode == kGdiModeFill || fGdiMode == kGdiModeText)
        fGdiMode = kGdiModeNone;
}

void VPainter::SetTextColor(uint32_t rgb)
{
    fTextColor = PaletteColor(rgb);
    // Unlike the line and fill setters, this one clears the installed set whatever it is, and it
    // marks no pen or brush because none is built from the text colour.
    fGdiMode = kGdiModeNone;
}

void VPainter::SetCopyForeColor(uint32_t rgb)
{
    // Only the field changes: no drawing object is marked and the installed colour set stays.
    fCopyForeColor = PaletteColor(rgb);
}

void VPainter::SetCopyBackColor(uint32_t rgb)
{
    fCopyBackColor = PaletteColor(rgb);
}

// The index and byte variants all end in the plain setters above, so the palette rule and the
// dirty flags are kept in one place.
void VPainter::SetLineColorIndex(int16_t index) { SetLineColor(ColorOfIndex(index)); }
void VPainter::SetFillColorIndex(int16_t index) { SetFillColor(ColorOfIndex(index)); }
void VPainter::SetBackColorIndex(int16_t index) { SetBackColor(ColorOfIndex(index)); }
void VPainter::SetTextColorIndex(int16_t index) { SetTextColor(ColorOfIndex(index)); }
void VPainter::SetCopyForeColorIndex(int16_t index) { SetCopyForeColor(ColorOfIndex(index)); }
void VPainter::SetCopyBackColorIndex(int16_t index) { SetCopyBackColor(ColorOfIndex(index)); }

void VPainter::SetLineRGB(uint8_t red, uint8_t green, uint8_t blue) { SetLineColor(RGBBytes(red, green, blue)); }
void VPainter::SetFillRGB(uint8_t red, uint8_t green, uint8_t blue) { SetFillColor(RGBBytes(red, green, blue)); }
void VPainter::SetBackRGB(uint8_t red, uint8_t green, uint8_t blue) { SetBackColor(RGBBytes(red, green, blue)); }
void VPainter::SetTextRGB(uint8_t red, uint8_t green, uint8_t blue) { SetTextColor(RGBBytes(red, green, blue)); }
void VPainter::SetCopyForeRGB(uint8_t red, uint8_t green, uint8_t blue) { SetCopyForeColor(RGBBytes(red, green, blue)); }
void VPainter::SetCopyBackRGB(uint8_t red, uint8_t green, uint8_t blue) { SetCopyBackColor(RGBBytes(red, green, blue)); }

void VPainter::GetBackColorParts(uint8_t* red, uint8_t* green, uint8_t* blue) const { SplitColor(fBackColor, red, green, blue); }
void VPainter::GetTextColorParts(uint8_t* red, uint8_t* green, uint8_t* blue) const { SplitColor(fTextColor, red, green, blue); }
void VPainter::GetLineColorParts(uint8_t* red, uint8_t* green, uint8_t* blue) const { SplitColor(fPenColor, red, green, blue); }
void VPainter::GetFillColorParts(uint8_t* red, uint8_t* green, uint8_t* blue) const { SplitColor(fFillColor, red, green, blue); }

// --- patterns and pen ---

bool VPainter::GetStandardPattern(int16_t index, uint8_t rows[8])
{
    // For an index outside the table the caller's rows are left untouched, so they must not be
    // read when the result is false.
    const uint8_t* standard = StandardRows(index);
    if (standard == nullptr)
        return false;
    std::memcpy(rows, standard, 8);
    return true;
}

void VPainter::SetLinePattern(int16_t index)
{
    // An index outside the table is ignored and the current pattern stays in force.
    if (const uint8_t* rows = StandardRows(index))
        SetLinePatternBits(rows);
}

void VPainter::SetFillPattern(int16_t index)
{
    if (const uint8_t* rows = StandardRows(index))
        SetFillPatternBits(rows);
}

void VPainter::SetLinePatternBits(const uint8_t rows[8])
{
    // The eight rows are copied, so the caller's array need not outlive the call. The pointer must
    // not be null.
    std::memcpy(fLinePattern, rows, 8);
    fPenDirty = 1;
}

void VPainter::SetFillPatternBits(const uint8_t rows[8])
{
    std::memcpy(fFillPattern, rows, 8);
    fBrushDirty = 1;
}

void VPainter::GetLinePatternBits(uint8_t rows[8]) const { std::memcpy(rows, fLinePattern, 8); }
void VPainter::GetFillPatternBits(uint8_t rows[8]) const { std::memcpy(rows, fFillPattern, 8); }

void VPainter::SetLineSize(double size)
{
    // The size is kept as given, without the scale. That is why PushScale, PopScale and
    // SetDeviceScale mark the pen dirty too.
    fPenSize = size;
    fPenDirty = 1;
}

void VPainter::SetPenShape(uint8_t shape)
{
    fPenShape = shape;
    fPenDirty = 1;
}

// --- modes and look ---

int16_t VPainter::SetTransferMode(int16_t mode)
{
    const int16_t previous = fTransferMode;
    fTransferMode = mode;
    // Cleared even when the mode is unchanged, so the next drawing sets up the device context
    // again. SetTextMode below leaves the installed set alone.
    fGdiMode = kGdiModeNone;
    return previous;
}

int16_t VPainter::SetTextMode(int16_t mode)
{
    const int16_t previous = fTextMode;
    fTextMode = mode;
    return previous;
}

int16_t VPainter::SelectLook(int16_t kind)
{
    const int16_t previous = fLookKind;
    // -1 is still accepted as a kind, while -2 and below only query the current one. Choosing the
    // current kind again leaves the handler as it is.
    if (kind <= -2 || kind == fLookKind)
        return previous;
    fLookKind = kind;
    // Kinds 1, 4 and 5 share look 4; every other accepted kind, -1 and 0 included, gets look 6.
    // fLookKind still keeps the kind that was asked for.
    fLookHandler = GetLookByNumber((kind == 1 || kind == 4 || kind == 5) ? 4 : 6);
    return previous;
}

// --- origin and scale ---

void VPainter::PushOrigin(int32_t dx, int32_t dy)
{
    // The shift is turned into device pixels before it is pushed, so PopOrigin can subtract the
    // stored amount without knowing the scale. With a scale of 1.5 and a device factor of 2, a dx
    // of 10 is pushed and added as 30.
    if (IsScaling()) {
        dx = TruncTo32(dx * (fScaleX * fFactorX));
        dy = TruncTo32(dy * (fScaleY * fFactorY));
    }
    if (!PushPair(fOriginStack, dx, dy))
        return;
    fOriginX = Wrap32(int64_t(fOriginX) + dx);
    fOriginY = Wrap32(int64_t(fOriginY) + dy);
}

void VPainter::PopOrigin()
{
    // A pop without a matching push does nothing.
    if (fOriginStack.GetCount() < 2)
        return;
    const int32_t dy = fOriginStack.Pop();
    const int32_t dx = fOriginStack.Pop();
    fOriginX = Wrap32(int64_t(fOriginX) - dx);
    fOriginY = Wrap32(int64_t(fOriginY) - dy);
}

void VPainter::GetBufferOffset(int32_t* x, int32_t* y) const
{
    const bool buffering = IsBuffering();
    if (x != nullptr)
        *x = buffering ? fBufferOffsetX : 0;
    if (y != nullptr)
        *y = buffering ? fBufferOffsetY : 0;
}

void VPainter::GetWindowOrigin(int32_t* x, int32_t* y) const
{
    int32_t bufferX = 0;
    int32_t bufferY = 0;
    GetBufferOffset(&bufferX, &bufferY);
    // The sum is made in doubles, so two large 32-bit values cannot overflow. The division then
    // brings device pixels back to painter units: offset 10 plus origin 50, with scale 2 and
    // factor 1.5, gives 60 / 3 = 20.
    double wx = double(bufferX) + fOriginX;
    double wy = double(bufferY) + fOriginY;
    if (fDeviceScalingOn != 0) {
        wx /= fScaleX * fFactorX;
        wy /= fScaleY * fFactorY;
    } else if (fScalingOn != 0) {
        wx /= fScaleX;
        wy /= fScaleY;
    }
    if (x != nullptr)
        *x = TruncTo32(wx);
    if (y != nullptr)
        *y = TruncTo32(wy);
}

void VPainter::PushScale(double x, double y)
{
    // The push comes first, so when the stack cannot grow the scale, the origin and the pen all
    // stay as they were.
    if (!PushPair(fScaleStack, x, y))
        return;
    fScaleX *= x;
    fScaleY *= y;
    // The origin is held in device pixels, so it has to grow with the scale: an origin of 40 under
    // a further scale of 2 becomes 80.
    fOriginX = TruncTo32(fOriginX * x);
    fOriginY = TruncTo32(fOriginY * y);
    // Decided from the product, not from the pushed values: 2 followed by 0.5 gives 1 and switches
    // scaling off again.
    fScalingOn = (fScaleX != 1.0 || fScaleY != 1.0) ? 1 : 0;
    // The pen's width follows the scale.
    fPenDirty = 1;
}

void VPainter::PopScale()
{
    if (fScaleStack.GetCount() < 2)
        return;
    const double y = fScaleStack.Pop();
    const double x = fScaleStack.Pop();
    // A pushed zero cannot be divided out, so that axis is skipped.
    if (x != 0.0)
        fScaleX /= x;
    if (y != 0.0)
        fScaleY /= y;
    fScalingOn = (fScaleX != 1.0 || fScaleY != 1.0) ? 1 : 0;
    fPenDirty = 1;
}

void VPainter::SetDeviceScale(double x, double y)
{
    // The device factors replace the old ones and are not stacked; they multiply with whatever
    // PushScale has built up.
    fFactorX = x;
    fFactorY = y;
    fDeviceScalingOn = (x != 1.0 || y != 1.0) ? 1 : 0;
    fPenDirty = 1;
}

// --- the transform ---

int32_t VPainter::MapX(int32_t x) const
{
    // Without scaling the work stays in integers and is exact. With it, the fraction is cut before
    // the origin is added, so rounding does not depend on the origin: x 7 at scale 1.5 is 10.5,
    // cut to 10, and with origin 100 gives 110.
    if (!IsScaling())
        return Wrap32(int64_t(fOriginX) + x);
    return Wrap32(int64_t(fOriginX) + TruncTo32(x * (fScaleX * fFactorX)));
}

int32_t VPainter::MapY(int32_t y) const
{
    if (!IsScaling())
        return Wrap32(int64_t(fOriginY) + y);
    return Wrap32(int64_t(fOriginY) + TruncTo32(y * (fScaleY * fFactorY)));
}

int32_t VPainter::ScaleWidth(int32_t width) const
{
    return IsScaling() ? TruncTo32(width * (fScaleX * fFactorX)) : width;
}

int32_t VPainter::ScaleHeight(int32_t height) const
{
    return IsScaling() ? TruncTo32(height * (fScaleY * fFactorY)) : height;
}

// The far edges are mapped as positions, not as left plus a scaled width, so rectangles that touch
// in painter units still touch in pixels. At scale 1.5, x 1 and width 1 map to 1 and 3, two pixels
// wide, where ScaleWidth(1) gives 1.
void VPainter::MapRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* left, int32_t* top,
    int32_t* right, int32_t* bottom) const
{
    *left = MapX(x);
    *top = MapY(y);
    *right = MapX(Wrap32(int64_t(x) + width));
    *bottom = MapY(Wrap32(int64_t(y) + height));
}

// --- pen location ---

void VPainter::MovePenTo(double x, double y, bool reset)
{
    // The pen is kept in device pixels, without the origin, so later changes of scale do not move
    // it.
    if (IsScaling()) {
        x *= fScaleX * fFactorX;
        y *= fScaleY * fFactorY;
    }
    // Must run before fPenY is overwritten. With a reference device, a move along the same line
    // keeps the carried fraction so that runs join up, while a move to another line starts afresh.
    if (reset || (fReferenceDevice != nullptr && y != fPenY))
        fAdvanceRemainder = 0.0f;
    fPenX = x;
    fPenXExtra = 0.0;
    fPenY = y;
}

void VPainter::MovePenBy(double dx, double dy)
{
    // Under scaling each step is cut to whole pixels and its fraction is dropped; the carried
    // remainder is neither used nor changed.
    if (IsScaling()) {
        fPenX += TruncTo32(dx * fScaleX * fFactorX);
        fPenY += TruncTo32(dy * fScaleY * fFactorY);
        return;
    }
    MovePenByX(dx);
    fPenY += dy;
}

void VPainter::MovePenByX(double dx)
{
    if (IsScaling()) {
        fPenX += TruncTo32(dx * fScaleX * fFactorX);
        return;
    }
    // Whole pixels move the pen; the fraction is carried to the next move.
    const double moved = std::trunc(double(fAdvanceRemainder) + fPenX + dx + 0.5);
    // From pen 10 with remainder 0.3, a move of 2.4 makes 12.7, so the pen goes to 13 and -0.3 is
    // carried. A second move of 2.4 makes 15.1, so the pen goes to 15 and 0.1 is carried. fPenX
    // must still hold the old position here.
    fAdvanceRemainder = float(fPenX + dx + double(fAdvanceRemainder) - moved);
    fPenX = moved;
}

void VPainter::GetPenPosition(double* x, double* y) const
{
    // The extra offset counts in the reported position. The division undoes the scaling of
    // MovePenTo.
    double px = fPenX + fPenXExtra;
    double py = fPenY;
    if (IsScaling()) {
        px /= fScaleX * fFactorX;
        py /= fScaleY * fFactorY;
    }
    if (x != nullptr)
        *x = px;
    if (y != nullptr)
        *y = py;
}

void VPainter::PushPenLocation()
{
    // A location is four entries. If one of the pushes fails, those already made are removed down
    // to this depth, so PopPenLocation finds complete groups.
    const int32_t depth = fPenLocationStack.GetCount();
    if (fPenLocationStack.Push(double(fAdvanceRemainder)) && fPenLocationStack.Push(fPenX)
        && fPenLocationStack.Push(fPenY) && fPenLocationStack.Push(fPenXExtra))
        return;
    while (fPenLocationStack.GetCount() > depth)
        fPenLocationStack.Pop();
}

void VPainter::PopPenLocation()
{
    if (fPenLocationStack.GetCount() < 4)
        return;
    // Reverse order of the pushes. The values are device pixels and are restored without applying
    // the current scale.
    fPenXExtra = fPenLocationStack.Pop();
    fPenY = fPenLocationStack.Pop();
    fPenX = fPenLocationStack.Pop();
    fAdvanceRemainder = float(fPenLocationStack.Pop());
}
