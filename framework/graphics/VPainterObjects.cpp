// Installing the painter's state into its device context: the colour set
// of a drawing kind (ApplyMode), the lazily built pen and brushes, and the
// Begin/End pairs that select them and put back what they replaced.
#include "framework/graphics/VPainter.h"

#include "framework/core/VSystem.h"
#include "framework/graphics/GeometryArithmetic.h"

#include <cstring>
#include <utility>

namespace {

bool AllRows(const uint8_t rows[8], uint8_t value)
{
    for (int32_t i = 0; i < 8; ++i) {
        if (rows[i] != value)
            return false;
    }
    return true;
}

bool SameRows(const uint8_t rows[8], const uint8_t (&expected)[8])
{
    return std::memcmp(rows, expected, 8) == 0;
}

// The two halves (rows 0-3 and 4-7) are equal and the first is one of the
// four-row sequences given.
bool HalvesAmong(const uint8_t rows[8], std::initializer_list<const char*> halves)
{
    if (std::memcmp(rows, rows + 4, 4) != 0)
        return false;
    for (const char* half : halves) {
        // The sequences contain zero bytes, so the four bytes are compared by count; a string
        // compare would stop at the first zero and take different rows for equal.
        if (std::memcmp(rows, half, 4) == 0)
            return true;
    }
    return false;
}

bool IsOldWindows()
{
    const int32_t code = VSystem::GetOSVersionCode();
    return code == kOSVersionWindows3 || code == kOSVersionWindows9x;
}

} // namespace

// Puts the colours and drawing mode for one kind of drawing into the DC. It does nothing when that
// mode is already in force, so code that changes a colour during the mode has to send it to the DC
// itself, as BeginLine and RefreshFillBrush do. The range test relies on the line mode having the
// lowest value and the text mode the highest.
void VPainter::ApplyMode(int16_t mode)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr || mode == fGdiMode || mode < kGdiModeLine || mode > kGdiModeText)
        return;
    switch (mode) {
    case kGdiModeErase:
        NativeDCSetBackMode(dc, NativeBackMode::kOpaque);
        NativeDCSetRop2(dc, NativeRop2::kCopyPen);
        break;
    case kGdiModeText:
        NativeDCSetRop2(dc, NativeRop2::kCopyPen);
        // A text mode outside these three leaves the DC's background mode as it was.
        if (fTextMode == kTextOpaque)
            NativeDCSetBackMode(dc, NativeBackMode::kOpaque);
        else if (fTextMode == kTextTransparent || fTextMode == 8)
            NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
        NativeDCSetBackColor(dc, fBackColor);
        NativeDCSetTextColor(dc, fTextColor);
        break;
    default:
        // The mask operation ANDs the pen with the destination, so white leaves the pixels alone
        // and black stays black. The not-xor operation also leaves pixels alone for white, and
        // drawing the same thing twice restores them. Any other transfer mode keeps the operation
        // already set.
        if (fTransferMode == kTransferCopy)
            NativeDCSetRop2(dc, NativeRop2::kCopyPen);
        else if (fTransferMode == kTransferOr || fTransferMode == kTransferOr2)
            NativeDCSetRop2(dc, NativeRop2::kMaskPen);
        else if (fTransferMode == kTransferXor)
            NativeDCSetRop2(dc, NativeRop2::kNotXorPen);
        // In opaque mode the gaps of a hatched brush are painted in fBackColor instead of showing
        // what lies beneath.
        NativeDCSetBackMode(dc, NativeBackMode::kOpaque);
        NativeDCSetBackColor(dc, fBackColor);
        // The text and background colours colour the monochrome patterns.
        NativeDCSetTextColor(dc, mode == kGdiModeLine ? fPenColor : fFillColor);
        break;
    }
    fGdiMode = mode;
}

// --- brushes ---

NativeBrushRef VPainter::MakeBrush(const uint8_t pattern[8], uint32_t colour) const
{
    static const uint8_t kForward[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
    static const uint8_t kBackward[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    static const uint8_t kDiagonalCross[8] = {0x01, 0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82};
    if (AllRows(pattern, 0xFF))
        return NativeBrushCreateSolid(colour);
    // The stock brush takes no colour, so an empty pattern fills white whatever the fill and
    // background colours are.
    if (AllRows(pattern, 0x00))
        return NativeStockBrush(NativeStockBrushKind::kWhite);
    // Each of these bytes has two bits four apart, giving a vertical line every four pixels. The
    // four phases all map to one hatch, so the exact column is not kept.
    if (AllRows(pattern, 0x11) || AllRows(pattern, 0x22) || AllRows(pattern, 0x44) || AllRows(pattern, 0x88))
        return NativeBrushCreateHatch(NativeHatch::kVertical, colour);
    if (HalvesAmong(pattern, {"\xFF\x00\x00\x00", "\x00\xFF\x00\x00", "\x00\x00\xFF\x00", "\x00\x00\x00\xFF"}))
        return NativeBrushCreateHatch(NativeHatch::kHorizontal, colour);
    // The top bit is the leftmost pixel, so 0x80, 0x40, 0x20 moves one pixel right with each row
    // down.
    if (SameRows(pattern, kForward))
        return NativeBrushCreateHatch(NativeHatch::kForwardDiagonal, colour);
    if (SameRows(pattern, kBackward))
        return NativeBrushCreateHatch(NativeHatch::kBackwardDiagonal, colour);
    if (SameRows(pattern, kDiagonalCross))
        return NativeBrushCreateHatch(NativeHatch::kDiagonalCross, colour);
    if (HalvesAmong(pattern, {"\xFF\x88\x88\x88", "\x88\xFF\x88\x88", "\x88\x88\xFF\x88", "\x88\x88\x88\xFF"}))
        return NativeBrushCreateHatch(NativeHatch::kCross, colour);
    // Under device scaling the dither patterns become stock greys by share of set bits: 0x88 sets
    // two of eight (light), 0xAA four (middle), 0x77 six (dark). The colour argument has no effect
    // on them.
    if (fDeviceScalingOn != 0) {
        if (HalvesAmong(pattern, {"\x88\x22\x88\x22", "\x22\x88\x22\x88"}))
            return NativeStockBrush(NativeStockBrushKind::kLightGray);
        if (HalvesAmong(pattern, {"\xAA\x55\xAA\x55", "\x55\xAA\x55\xAA"}))
            return NativeStockBrush(NativeStockBrushKind::kGray);
        if (HalvesAmong(pattern, {"\x77\xDD\x77\xDD", "\xDD\x77\xDD\x77"}))
            return NativeStockBrush(NativeStockBrushKind::kDarkGray);
    }
    // Monochrome brushes paint 0 bits in the text colour: the inverted rows
    // put the set pattern bits in the fill colour.
    uint8_t inverted[8];
    // For example, a row of 0x81 becomes 0x7E, whose two 0 bits are the outer pixels.
    for (int32_t i = 0; i < 8; ++i)
        inverted[i] = uint8_t(~pattern[i]);
    // This brush carries no colour of its own; it follows the DC's text colour at the time of
    // drawing.
    return NativeBrushCreatePattern(inverted);
}

// --- pens ---

void VPainter::RebuildPen()
{
    // The width scales by the mean of the two axes: size 2 with factors 1 and 3 and both scales 1
    // gives 2 * 2 * 1 = 4.
    const int32_t width = TruncTo32(fPenSize * ((fFactorX + fFactorY) / 2.0) * ((fScaleX + fScaleY) / 2.0));
    // The cap follows the unscaled size, so a pen of size 1 keeps round ends however far it is
    // magnified.
    const NativeLineCap cap = fPenSize >= 2.0 ? NativeLineCap::kFlat : NativeLineCap::kRound;
    NativePenRef pen = nullptr;
    fPenDotted = 0;
    if (AllRows(fLinePattern, 0x00)) {
        pen = NativeStockPen(NativeStockPenKind::kNull);
    } else {
        const uint8_t* pattern = nullptr;
        if (!AllRows(fLinePattern, 0xFF)) {
            // On the old systems lines are plotted point by point
            // (DrawRawLine) and other drawing uses the solid pen; elsewhere
            // the pen paints the pattern as it stands, its set bits in the
            // background colour.
            if (IsOldWindows())
                fPenDotted = 1;
            else
                pattern = fLinePattern;
        }
        pen = NativePenCreate(width, fPenColor, pattern, cap, NativeLineJoin::kMiter);
    }
    DisposePen(std::exchange(fPen, pen));
}

// EndLine must follow with the same nullBrush and with the DC still present, since a missing DC
// makes either call return without touching the stacks.
void VPainter::BeginLine(bool nullBrush)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    if (fPenDirty != 0) {
        RebuildPen();
        fPenDirty = 0;
        // ApplyMode below returns at once when line mode is already in force, so the new pen
        // colour has to reach the DC here.
        if (fGdiMode == kGdiModeLine)
            NativeDCSetTextColor(dc, fPenColor);
    }
    fPenStack.PushHandle(NativeDCSelectPen(dc, fPen));
    ApplyMode(kGdiModeLine);
    if (nullBrush)
        fObjectStack.PushHandle(NativeDCSelectBrush(dc, NativeStockBrush(NativeStockBrushKind::kNull)));
}

void VPainter::EndLine(bool nullBrush)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    if (nullBrush)
        NativeDCSelectBrush(dc, fObjectStack.PopHandle<NativeBrush>());
    NativeDCSelectPen(dc, fPenStack.PopHandle<NativePen>());
    FreeRetiredObjects(false);
}

// Without a DC the brush stays marked dirty, so it is built by the first call that has one.
void VPainter::RefreshFillBrush()
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr || fBrushDirty == 0)
        return;
    DisposeBrush(std::exchange(fFillBrush, MakeBrush(fFillPattern, fFillColor)));
    fBrushDirty = 0;
    if (fGdiMode == kGdiModeFill)
        NativeDCSetTextColor(dc, fFillColor);
}

void VPainter::BeginFill(bool nullPen)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    RefreshFillBrush();
    fBrushStack.PushHandle(NativeDCSelectBrush(dc, fFillBrush));
    ApplyMode(kGdiModeFill);
    if (nullPen)
        fObjectStack.PushHandle(NativeDCSelectPen(dc, NativeStockPen(NativeStockPenKind::kNull)));
}

// The argument must match BeginFill's: true without the earlier push takes a handle belonging to
// another pair, and false after it leaves the null pen selected and its handle on the shared
// object stack.
void VPainter::EndFill(bool nullPen)
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    if (nullPen)
        NativeDCSelectPen(dc, fObjectStack.PopHandle<NativePen>());
    NativeDCSelectBrush(dc, fBrushStack.PopHandle<NativeBrush>());
    FreeRetiredObjects(false);
}

void VPainter::BeginErase()
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    // The solid brush holds the background colour itself, which is why erase mode sets no colours
    // in the DC.
    if (fBackBrushDirty != 0) {
        DisposeBrush(std::exchange(fBackBrush, NativeBrushCreateSolid(fBackColor)));
        fBackBrushDirty = 0;
    }
    ApplyMode(kGdiModeErase);
    fObjectStack.PushHandle(NativeDCSelectPen(dc, NativeStockPen(NativeStockPenKind::kNull)));
    fObjectStack.PushHandle(NativeDCSelectBrush(dc, fBackBrush));
}

void VPainter::EndErase()
{
    NativeDCRef dc = fCurrentDC;
    if (dc == nullptr)
        return;
    // Both handles share one stack and the brush was pushed last, so it must come off first; the
    // other order would take the pen's handle as a brush.
    NativeDCSelectBrush(dc, fObjectStack.PopHandle<NativeBrush>());
    NativeDCSelectPen(dc, fObjectStack.PopHandle<NativePen>());
    // Retired objects are freed last, once the DC has its former pen and brush back.
    FreeRetiredObjects(false);
}
