// The look handlers' shared part: the framework palette, the state pictures,
// the drawing helpers and the classic Windows drawing of every element.
// Rectangles are (x, y, width, height) in painter units; the right edge is
// the column x + width - 1 and the bottom edge the row y + height - 1.
// Lines are drawn from their start to their end excluded.
#include "framework/ui/VLookHandler.h"

#include "framework/ui/LookElementHooks.h"

#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"

#include "framework/core/VString.h"

#include <cstring>

namespace {

// Indexes 0 to 10 are greys from white to black; index 15 is 0xFF0FFF, not
// pure magenta, so that drawings made with it keep their colour.
constexpr int32_t kPalette[kLookPaletteSize] = {
    0xFFFFFF, 0xE6E6E6, 0xCCCCCC, 0xB3B3B3, 0x999999, 0x808080, 0x686868, 0x4D4D4D, 0x343434,
    0x1A1A1A, 0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF0FFF, 0xFFFF00,
};

// The picture starts 4 pixels in and the label 20, so a picture wider than 16 pixels would run
// under the text.
constexpr int32_t kToggleLabelOffset = 20;
constexpr int32_t kTogglePictureOffset = kLookToggleBoxOffset;
// Four rows make the widest row 2 * 4 - 1 = 7 pixels. Starting 12 pixels from the right edge, the
// triangle leaves 5 free columns to its right, so the two values must be changed together.
constexpr int32_t kHeaderTriangleRows = 4;
constexpr int32_t kHeaderTriangleFromRight = 12;

} // namespace

// --- the palette and the state pictures ---

int32_t VLookHandler::PaletteColor(int32_t index)
{
    // The range test keeps both negative and interface indexes (17 and up) out of the table. A
    // GetColor can therefore pass on any index and treat kLookNoColor as a sign to look elsewhere.
    if (index < 0 || index >= kLookPaletteSize)
        return kLookNoColor;
    return kPalette[index];
}

// The mapping is a table because the state numbers are not evenly spaced: -100, -99 and -97 give
// slots 3, 4 and 5, while -98 (pressed hot) lies between them and falls to slot 0. The hot states
// 3 to 5 also share slot 0, even the hot checked one.
int32_t VLookHandler::PictureSlotOfState(int32_t state)
{
    switch (state) {
    case kLookStateOn: return 1;
    case kLookStateMixed: return 2;
    case kLookStatePressed: return 3;
    case kLookStatePressedOn: return 4;
    case kLookStatePressedMixed: return 5;
    case kLookStateDisabled: return 6;
    case kLookStateDisabledOn: return 7;
    case kLookStateDisabledMixed: return 8;
    default: return 0;
    }
}

VIcon* VLookHandler::ElementPicture(VPainter&, int32_t, int32_t)
{
    // Without an override, DrawToggle draws just the label and DrawArrowButton just the button's
    // background.
    return nullptr;
}

VIcon* VLookHandler::LoadPicture(std::unique_ptr<VIcon>& slot, VPainter& painter, const char* name)
{
    // Only the slot pointer is tested, so a picture that came back without data stays in its slot
    // and is not loaded again at each drawing; DrawPicture skips it by its null Data(). The slot
    // keeps ownership, and the returned pointer is valid until the slot is reset.
    if (slot == nullptr)
        slot = std::make_unique<VIcon>(&painter, nullptr, name);
    return slot.get();
}

void VLookHandler::DeletePictures(std::unique_ptr<VIcon>* slots, int32_t count)
{
    // Resetting leaves each slot null, which is what makes the next LoadPicture load the picture
    // afresh.
    for (int32_t i = 0; i < count; ++i)
        slots[i].reset();
}

int32_t VLookHandler::ExtraValue(const void* extra, int32_t index)
{
    // A null extra reads as 0, so a header cell drawn without data shows no sort triangle.
    if (extra == nullptr)
        return 0;
    int32_t value = 0;
    // The copy works for data at any alignment. The index counts 32-bit values, so index 2 reads
    // bytes 8 to 11, and the caller must supply at least (index + 1) * 4 bytes because no length
    // is passed.
    std::memcpy(&value, static_cast<const char*>(extra) + int64_t(index) * 4, sizeof value);
    return value;
}

// --- drawing helpers ---

void VLookHandler::PrepareDrawing(VPainter& painter)
{
    // The helpers below set colours but rely on these four settings: FillBox expects a solid fill,
    // and the edge arithmetic expects lines one pixel thick. The painter's earlier settings are
    // not saved or put back.
    painter.SetFillPattern(kPatternSolid);
    painter.SetLinePattern(kPatternSolid);
    painter.SetLineSize(1.0);
    painter.SetTransferMode(kTransferCopy);
}

void VLookHandler::FillBox(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
    int32_t index) const
{
    // Callers shrink rectangles without checking them first: a button 1 pixel wide asks for an
    // inner box of width -1. The test here and in the other helpers makes such a piece vanish.
    if (width <= 0 || height <= 0)
        return;
    painter.SetFillColor(ColorValue(index));
    painter.FillRectXYWH(x, y, width, height);
}

void VLookHandler::FrameBox(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
    int32_t index) const
{
    if (width <= 0 || height <= 0)
        return;
    painter.SetLineColor(ColorValue(index));
    painter.FrameRectXYWH(x, y, width, height);
}

void VLookHandler::HorizontalLine(VPainter& painter, int32_t x, int32_t y, int32_t width, uint32_t colour)
{
    if (width <= 0)
        return;
    painter.SetLineColor(colour);
    // The end point is excluded, so x + width gives exactly width pixels: from x = 10 with width
    // 5, columns 10 to 14 are drawn.
    painter.DrawLine(x, y, x + width, y);
}

void VLookHandler::VerticalLine(VPainter& painter, int32_t x, int32_t y, int32_t height, uint32_t colour)
{
    if (height <= 0)
        return;
    painter.SetLineColor(colour);
    painter.DrawLine(x, y, x, y + height);
}

void VLookHandler::DrawEdges(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
    uint32_t topLeft, uint32_t bottomRight)
{
    if (width <= 0 || height <= 0)
        return;
    // The top and left lines stop one pixel short, leaving the top right and bottom left corners
    // to the second colour. In a 10 by 6 box at (0, 0) the top covers columns 0 to 8 and the left
    // side rows 0 to 4; the bottom then covers columns 0 to 9 of row 5, and the right side all six
    // rows of column 9.
    HorizontalLine(painter, x, y, width - 1, topLeft);
    VerticalLine(painter, x, y, height - 1, topLeft);
    HorizontalLine(painter, x, y + height - 1, width, bottomRight);
    VerticalLine(painter, x + width - 1, y, height, bottomRight);
}

void VLookHandler::DrawRaisedBox(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (width <= 0 || height <= 0)
        return;
    // The fill must come first, since it covers the whole rectangle and would wipe out the edges.
    // In a 16 by 16 box at (0, 0) black takes row 15 and column 15, and the two-colour edges fit
    // the remaining 15 by 15 box, with the shadow on row 14 and column 14.
    FillBox(painter, x, y, width, height, kLookColorFace);
    const uint32_t black = ColorValue(kLookPaletteBlack);
    HorizontalLine(painter, x, y + height - 1, width, black);
    VerticalLine(painter, x + width - 1, y, height, black);
    DrawEdges(painter, x, y, width - 1, height - 1, ColorValue(kLookColorHighlightEdge), ColorValue(kLookColorShadow));
}

void VLookHandler::DrawWhiteBox(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    // The colours are set by palette index on the painter and not through GetColor, which a static
    // method cannot call, so a look's own interface colours have no effect on this box.
    painter.SetFillColorIndex(kLookPaletteWhite);
    painter.FillRectXYWH(x, y, width, height);
    painter.SetLineColorIndex(kLookPaletteBlack);
    painter.FrameRectXYWH(x, y, width, height);
}

void VLookHandler::FillPatterned(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height,
    int16_t pattern, uint32_t fore, uint32_t back)
{
    if (width <= 0 || height <= 0)
        return;
    painter.SetFillColor(fore);
    painter.SetBackColor(back);
    painter.SetFillPattern(pattern);
    painter.FillRectXYWH(x, y, width, height);
    // FillBox and DrawWhiteBox do not set a pattern themselves, so one left behind here would show
    // in the next plain fill. The fill and back colours stay changed.
    painter.SetFillPattern(kPatternSolid);
}

void VLookHandler::DrawTriangle(VPainter& painter, int32_t left, int32_t top, int32_t count, Direction apex,
    uint32_t colour)
{
    // Line i (0 the widest) is 2 * (count - i) - 1 long and starts i pixels in.
    for (int32_t i = 0; i < count; ++i) {
        // With count 4 the lengths are 7, 5, 3 and 1, so the triangle's box is 7 by 4 for up and
        // down and 4 by 7 for left and right. For kUp the widest line lies on row top + 3 and the
        // single pixel on row top, at column left + 3; kDown runs the other way.
        const int32_t length = 2 * (count - i) - 1;
        switch (apex) {
        case Direction::kUp: HorizontalLine(painter, left + i, top + count - 1 - i, length, colour); break;
        case Direction::kDown: HorizontalLine(painter, left + i, top + i, length, colour); break;
        case Direction::kLeft: VerticalLine(painter, left + count - 1 - i, top + i, length, colour); break;
        case Direction::kRight: VerticalLine(painter, left + i, top + i, length, colour); break;
        }
    }
}

void VLookHandler::DrawLabel(VPainter& painter, const VString* label, int32_t x, int32_t y, int32_t width,
    int32_t height, int32_t alignment, int32_t fontKind, int32_t colourIndex) const
{
    // Elements without text pass null down to here, so the other drawing methods need no test of
    // their own before the label is dereferenced.
    if (label == nullptr)
        return;
    CurrentLookLabelDrawer().DrawLabel(painter, *this, *label, x, y, width, height, alignment, fontKind,
        ColorValue(colourIndex));
}

void VLookHandler::DrawEngravedLabel(VPainter& painter, const VString* label, int32_t x, int32_t y, int32_t width,
    int32_t height, int32_t alignment, int32_t fontKind) const
{
    // The light copy must be drawn first. The grey text then covers it where they overlap, and
    // just the light rim at the lower right remains visible; in the other order the highlight
    // would cut into the text.
    DrawLabel(painter, label, x + 1, y + 1, width, height, alignment, fontKind, kLookColorHighlightEdge);
    DrawLabel(painter, label, x, y, width, height, alignment, fontKind, kLookColorGrayText);
}

void VLookHandler::DrawPicture(VPainter& painter, VIcon* picture, int32_t x, int32_t y, bool greyed) const
{
    if (picture == nullptr || picture->Data() == nullptr)
        return;
    DrawLookPicture(painter, *picture, x, y, greyed, ColorValue(kLookColorShadow));
}

void VLookHandler::DrawPictureCentred(VPainter& painter, VIcon* picture, int32_t x, int32_t y, int32_t width,
    int32_t height, int32_t shift, bool greyed) const
{
    // Width() and Height() are read before DrawPicture makes the same test, so the null check is
    // needed here too.
    if (picture == nullptr || picture->Data() == nullptr)
        return;
    // The halves are truncated toward zero. A 7-pixel picture in a width of 16 starts at offset 4,
    // leaving 5 pixels on its right; a 13-pixel picture in a width of 10 starts at -1 and
    // overhangs the box, as nothing here clips it.
    DrawPicture(painter, picture, x + (width - picture->Width()) / 2 + shift,
        y + (height - picture->Height()) / 2 + shift, greyed);
}

// --- pieces of the classic drawing ---

void VLookHandler::DrawTextCell(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height, const VString* label, int32_t fillIndex) const
{
    const bool pressed = IsPressedState(state);
    // A pressed cell ignores fillIndex. The pressed states (-100 to -97) and disabled states (-96
    // to -94) do not overlap, so the order of the two tests does not affect the result.
    FillBox(painter, x, y, width, height, pressed ? kLookColorSelection : fillIndex);
    const int32_t colour = pressed ? kLookColorSelectedText
        : IsDisabledState(state)   ? kLookColorGrayText
                                   : kLookColorWindowText;
    DrawLabel(painter, label, x, y, width, height, kLookLabelLeft, kLookLabelCurrentFont, colour);
}

void VLookHandler::FillButtonBackground(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height) const
{
    // The plain fill stays visible as a one-pixel border in the mixed state, where the pattern is
    // inset: a 20 by 20 button gets an 18 by 18 patterned area. Of the pressed states just
    // kLookStatePressedMixed is patterned, so kLookStatePressedOn keeps the plain face.
    FillBox(painter, x, y, width, height, kLookColorFace);
    const uint32_t face = ColorValue(kLookColorFace);
    const uint32_t white = ColorValue(kLookPaletteWhite);
    if (state == kLookStateOn || state == kLookStatePressedMixed)
        FillPatterned(painter, x, y, width, height, kPatternGray, face, white);
    else if (state == kLookStateMixed)
        FillPatterned(painter, x + 1, y + 1, width - 2, height - 2, kPatternGray, face, white);
}

bool VLookHandler::IsRaisedButtonState(int32_t element, int32_t state)
{
    // The pressed mixed state counts as raised although IsPressedState is true for it. A toolbar
    // button gains its bevel in the hot and mixed states, while the other buttons have one in the
    // normal and disabled states as well.
    switch (state) {
    case kLookStateMixed:
    case kLookStateHot:
    case kLookStateHotRaised:
    case kLookStatePressedMixed:
        return true;
    case kLookStateNormal:
    case kLookStateDisabled:
        return element != kLookElementToolbarButton;
    default:
        return false;
    }
}

bool VLookHandler::IsSunkenButtonState(int32_t state)
{
    // No state is both raised and sunken. Those in neither set, such as disabled on, disabled
    // mixed and pressed hot, get no bevel, and DrawButtonFrame answers 0 for them.
    return state == kLookStateOn || state == kLookStateHotOn || state == kLookStatePressed
        || state == kLookStatePressedOn;
}

int32_t VLookHandler::DrawButtonFrame(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height)
{
    FillButtonBackground(painter, state, x, y, width, height);
    const uint32_t black = ColorValue(kLookPaletteBlack);
    const uint32_t light = ColorValue(kLookColorHighlightEdge);
    const uint32_t shadow = ColorValue(kLookColorShadow);
    const bool push = element == kLookElementPushButton;
    if (IsRaisedButtonState(element, state)) {
        if (!push) {
            DrawEdges(painter, x, y, width, height, light, shadow);
            return 1;
        }
        // The push button's bevel is two pixels thick at the bottom and right. For 20 by 10 at (0,
        // 0) the highlight takes row 0 and column 0, black takes row 9 and column 19, and the
        // shadow lies inside on row 8 and column 18. The shadow starts one pixel in so that it
        // does not cover the highlight.
        HorizontalLine(painter, x, y, width - 1, light);
        VerticalLine(painter, x, y, height - 1, light);
        HorizontalLine(painter, x, y + height - 1, width, black);
        VerticalLine(painter, x + width - 1, y, height, black);
        HorizontalLine(painter, x + 1, y + height - 2, width - 2, shadow);
        VerticalLine(painter, x + width - 2, y + 1, height - 2, shadow);
        return 2;
    }
    if (IsSunkenButtonState(state)) {
        if (!push) {
            DrawEdges(painter, x, y, width, height, shadow, light);
            return 1;
        }
        // The sunken push button has a single black line at the top and left but a double light
        // line at the bottom and right, hence the two extra inner lines after the edges.
        DrawEdges(painter, x, y, width, height, black, light);
        HorizontalLine(painter, x + 1, y + height - 2, width - 2, light);
        VerticalLine(painter, x + width - 2, y + 1, height - 2, light);
        return 2;
    }
    return 0;
}

void VLookHandler::DrawButtonElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label)
{
    // The frame must be drawn before the label because it fills the whole rectangle. Its answer is
    // taken off every side: with 2, a push button of 80 by 24 leaves 76 by 20 for the label.
    const int32_t inset = DrawButtonFrame(painter, element, state, x, y, width, height);
    if (label != nullptr)
        DrawElement(painter, kLookElementButtonLabel, state, x + inset, y + inset, width - 2 * inset,
            height - 2 * inset, label, nullptr);
}

void VLookHandler::DrawButtonLabel(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height, const VString* label) const
{
    // The one-pixel shift makes the text follow the face of a button that is on or pressed. States
    // without a case of their own, among them pressed on, hot on, disabled on and disabled mixed,
    // use the unshifted plain label.
    switch (state) {
    case kLookStateOn:
    case kLookStatePressed:
        DrawLabel(painter, label, x + 1, y + 1, width, height, kLookLabelCentre, kLookLabelCurrentFont,
            kLookColorWindowText);
        break;
    case kLookStateMixed:
        DrawLabel(painter, label, x, y, width, height, kLookLabelCentre, kLookLabelCurrentFont, kLookColorGrayText);
        break;
    case kLookStateDisabled:
        DrawEngravedLabel(painter, label, x, y, width, height, kLookLabelCentre, kLookLabelCurrentFont);
        break;
    default:
        DrawLabel(painter, label, x, y, width, height, kLookLabelCentre, kLookLabelCurrentFont,
            kLookColorWindowText);
        break;
    }
}

void VLookHandler::DrawMenuItem(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label) const
{
    const bool pressed = IsPressedState(state);
    FillBox(painter, x, y, width, height, pressed ? kLookColorMenuSelection : kLookColorMenu);
    // Titles take font kind 0 and both sorts of item kind 1. All three elements are centred here,
    // so a look that wants left-aligned items has to draw them itself.
    const int32_t font = element == kLookElementMenuTitle ? 0 : 1;
    if (IsDisabledState(state))
        DrawEngravedLabel(painter, label, x, y, width, height, kLookLabelCentre, font);
    else
        DrawLabel(painter, label, x, y, width, height, kLookLabelCentre, font,
            pressed ? kLookColorMenuSelectedText : kLookColorMenuText);
}

void VLookHandler::DrawToggle(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label)
{
    // The state is handed to ElementPicture, so a disabled box is shown by the picture chosen for
    // it, and greyed stays false. When there is no picture or it is empty, the label is still
    // drawn at its usual place.
    VIcon* picture = ElementPicture(painter, element, state);
    if (picture != nullptr && picture->Data() != nullptr)
        DrawPicture(painter, picture, x + kTogglePictureOffset, y + (height - picture->Height()) / 2, false);
    DrawToggleLabel(painter, state, x, y, width, height, label);
}

void VLookHandler::DrawToggleLabel(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height, const VString* label) const
{
    const int32_t left = x + kToggleLabelOffset;
    // The width shrinks by as much as the left edge moves, which keeps the right edge in place: a
    // 100-pixel element gives its label 80 pixels.
    const int32_t room = width - kToggleLabelOffset;
    if (IsDisabledState(state))
        DrawEngravedLabel(painter, label, left, y, room, height, kLookLabelLeft, 2);
    else
        DrawLabel(painter, label, left, y, room, height, kLookLabelLeft, 2, kLookColorWindowText);
}

void VLookHandler::DrawArrowButtonFrame(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height) const
{
    if (IsPressedState(state)) {
        FillBox(painter, x, y, width, height, kLookColorFace);
        FrameBox(painter, x, y, width, height, kLookColorShadow);
    } else {
        DrawRaisedBox(painter, x, y, width, height);
    }
}

void VLookHandler::DrawArrowButton(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, int32_t pressedShift)
{
    DrawArrowButtonFrame(painter, state, x, y, width, height);
    // The background accepts every state but the arrow just three, so pressed on, for example,
    // gets the pressed frame without an arrow. Returning early also avoids loading a picture that
    // would not be drawn.
    if (state != kLookStateNormal && state != kLookStatePressed && state != kLookStateDisabled)
        return;
    VIcon* picture = ElementPicture(painter, element, state);
    const int32_t shift = state == kLookStatePressed ? pressedShift : 0;
    DrawPictureCentred(painter, picture, x, y, width, height, shift, state == kLookStateDisabled);
}

void VLookHandler::DrawHeaderCell(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height, const void* extra) const
{
    // The fill comes before the edges and the triangle, both of which lie on top of it. The
    // unpressed cell has a two-pixel bevel at the bottom and right, dark shadow outside and shadow
    // inside; the pressed cell has one flat outline.
    FillBox(painter, x, y, width, height, kLookColorFace);
    const uint32_t shadow = ColorValue(kLookColorShadow);
    if (IsPressedState(state)) {
        FrameBox(painter, x, y, width, height, kLookColorShadow);
    } else {
        DrawEdges(painter, x, y, width, height, ColorValue(kLookColorHighlightEdge), ColorValue(kLookColorDarkShadow));
        HorizontalLine(painter, x + 1, y + height - 2, width - 2, shadow);
        VerticalLine(painter, x + width - 2, y + 1, height - 2, shadow);
    }
    const int32_t flags = ExtraValue(extra, 0);
    if ((flags & 3) == 0)
        return;
    // Bit 0 is tested first, so flags of 3 draw the upward triangle. In a 100 by 20 cell at (0, 0)
    // the triangle's box starts at (88, 8) and covers columns 88 to 94 and rows 8 to 11.
    const Direction apex = (flags & 1) != 0 ? Direction::kUp : Direction::kDown;
    DrawTriangle(painter, x + width - kHeaderTriangleFromRight, y + (height - kHeaderTriangleRows) / 2,
        kHeaderTriangleRows, apex, shadow);
}

bool VLookHandler::GetFixedLookFont(int32_t kind, VString* name, int16_t* size, uint8_t* bold, uint8_t* italic)
{
    struct Font {
        const char* name;
        int16_t size;
        bool bold;
    };
    // The row number is the font kind. Kind 3 has a null name and marks a kind without a font, so
    // its row must stay to keep the later kinds in place.
    static constexpr Font kFonts[kLookFontCount] = {
        {"Arial", 10, true},
        {"MS Sans Serif", 8, false},
        {"Arial", 10, true},
        {nullptr, 0, false},
        {"MS Sans Serif", 8, false},
        {"MS Sans Serif", 8, false},
        {"Times New Roman", 10, false},
        {"Arial", 10, false},
    };
    // The range is tested before the table is read. On a false answer none of the outputs has been
    // written, so the caller's values remain.
    if (kind < 0 || kind >= kLookFontCount || kFonts[kind].name == nullptr)
        return false;
    const Font& font = kFonts[kind];
    if (name != nullptr)
        name->FromCString(font.name, kSourceAnsi);
    if (size != nullptr)
        *size = font.size;
    if (bold != nullptr)
        *bold = font.bold ? 1 : 0;
    if (italic != nullptr)
        *italic = 0;
    return true;
}

// --- the classic Windows elements ---

bool VLookHandler::DrawClassicElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label, const void* extra)
{
    // This runs for each element, also for nested parts that come back here through DrawElement,
    // so a pattern or line size left by earlier drawing does not leak in.
    PrepareDrawing(painter);
    const bool pressed = IsPressedState(state);
    switch (element) {
    case kLookElementFace:
        FillBox(painter, x, y, width, height, kLookColorFace);
        break;
    case kLookElementTwoToneLine: {
        const uint32_t shadow = ColorValue(kLookColorShadow);
        const uint32_t light = ColorValue(kLookColorHighlightEdge);
        // The direction depends on the width alone: any nonzero width gives a horizontal pair of
        // lines and the height is ignored. A vertical line must therefore be asked for with a
        // width of 0.
        if (width != 0) {
            HorizontalLine(painter, x, y, width, shadow);
            HorizontalLine(painter, x, y + 1, width, light);
        } else {
            VerticalLine(painter, x, y, height, shadow);
            VerticalLine(painter, x + 1, y, height, light);
        }
        break;
    }
    case kLookElementGroupFrame:
        // The face has to precede the frame and the label, which it would otherwise paint over.
        // The parts go through the virtual DrawElement, so a look that replaces one of them
        // changes the group frame too.
        DrawElement(painter, kLookElementFace, state, x, y, width, height, nullptr, nullptr);
        DrawElement(painter, kLookElementSunkenFrame, state, x, y, width, height, nullptr, nullptr);
        DrawLabel(painter, label, x, y, width, height, kLookLabelCentre, 1,
            state == kLookStateNormal ? kLookColorWindowText : kLookColorGrayText);
        break;
    case kLookElementTextCell:
    case kLookElementComboText:
    case kLookElementComboCell:
        DrawTextCell(painter, state, x, y, width, height, label, kLookColorWindow);
        break;
    case kLookElementEditFrame:
        FillBox(painter, x, y, width, height, kLookColorWindow);
        DrawEdges(painter, x, y, width, height, ColorValue(kLookColorShadow), ColorValue(kLookColorHighlightEdge));
        DrawEdges(painter, x + 1, y + 1, width - 2, height - 2, ColorValue(kLookPaletteBlack),
            ColorValue(kLookColorLight));
        // The text cell fills its own background, so the selection colour of a pressed field stays
        // inside the bevels. With width 100 the cell covers columns 4 to 94, leaving 4 pixels on
        // the left and 5 on the right.
        DrawElement(painter, kLookElementTextCell, state, x + 4, y + 4, width - 9, height - 9, label, nullptr);
        break;
    case kLookElementMenuTitle:
    case kLookElementMenuItem:
    case kLookElementMenuItemCentred:
        DrawMenuItem(painter, element, state, x, y, width, height, label);
        break;
    case kLookElementMenuSeparator:
        // With a height of 0 this fill draws nothing and the line below is the whole separator.
        FillBox(painter, x, y, width, height, kLookColorMenu);
        // Callers pass a height of 0: the outline is then one line.
        if (height <= 1)
            HorizontalLine(painter, x, y, width, ColorValue(kLookColorGrayText));
        else
            FrameBox(painter, x, y, width, height, kLookColorGrayText);
        break;
    case kLookElementPushButton:
    case kLookElementToolbarButton:
    case kLookElementColumnButton:
        DrawButtonElement(painter, element, state, x, y, width, height, label);
        break;
    case kLookElementButtonLabel:
        DrawButtonLabel(painter, state, x, y, width, height, label);
        break;
    case kLookElementRadioButton:
    case kLookElementCheckBox:
        DrawToggle(painter, element, state, x, y, width, height, label);
        break;
    case kLookElementGripper: {
        // The bar lies along the longer side and is 3 pixels thick, one pixel in from the top
        // left: 40 by 8 gives a bar of 38 by 3. A square counts as horizontal, and the background
        // is left as it was.
        const bool across = width >= height;
        const int32_t barWidth = across ? width - 2 : 3;
        const int32_t barHeight = across ? 3 : height - 2;
        DrawEdges(painter, x + 1, y + 1, barWidth, barHeight, ColorValue(kLookPaletteWhite),
            ColorValue(kLookColorShadow));
        break;
    }
    case kLookElementSeparator: {
        const uint32_t shadow = ColorValue(kLookColorShadow);
        const uint32_t light = ColorValue(kLookColorHighlightEdge);
        // The pair of lines is centred across the shorter side: a width of 5 puts the shadow in
        // column 2 and the highlight in column 3. A square rectangle gets horizontal lines.
        if (width < height) {
            const int32_t middle = x + (width - 1) / 2;
            VerticalLine(painter, middle, y, height, shadow);
            VerticalLine(painter, middle + 1, y, height, light);
        } else {
            const int32_t middle = y + (height - 1) / 2;
            HorizontalLine(painter, x, middle, width, shadow);
            HorizontalLine(painter, x, middle + 1, width, light);
        }
        break;
    }
    case kLookElementRaisedFrame:
        // The pressed frame keeps its raised direction but uses the painter's palette white and
        // black in place of the look's softer edge colours. The sunken frame below does the same
        // with the two sides exchanged.
        if (pressed)
            DrawEdges(painter, x, y, width, height, painter.ColorOfIndex(kLookPaletteWhite),
                painter.ColorOfIndex(kLookPaletteBlack));
        else
            DrawEdges(painter, x, y, width, height, ColorValue(kLookColorHighlightEdge), ColorValue(kLookColorShadow));
        break;
    case kLookElementSunkenFrame:
        if (pressed)
            DrawEdges(painter, x, y, width, height, painter.ColorOfIndex(kLookPaletteBlack),
                painter.ColorOfIndex(kLookPaletteWhite));
        else
            DrawEdges(painter, x, y, width, height, ColorValue(kLookColorShadow), ColorValue(kLookColorHighlightEdge));
        break;
    case kLookElementEtchedRect:
        // Each frame is one pixel smaller than the rectangle, so the pair offset by one pixel
        // fills it exactly. The shadow comes second and wins where the frames cross, as at (18, 1)
        // in a 20 by 10 rectangle.
        FrameBox(painter, x + 1, y + 1, width - 1, height - 1, kLookColorHighlightEdge);
        FrameBox(painter, x, y, width - 1, height - 1, kLookColorShadow);
        break;
    case kLookElementTrackFirst:
    case kLookElementTrackSecond:
        FillPatterned(painter, x, y, width, height, kPatternGray,
            ColorValue(pressed ? kLookColorDarkShadow : kLookColorScrollBar), painter.ColorOfIndex(kLookPaletteWhite));
        break;
    case kLookElementThumbFirst:
    case kLookElementThumbSecond:
    // The header names no constants for 24 and 25; they are drawn just like the scroll-bar thumbs.
    case 24:
    case 25:
        DrawRaisedBox(painter, x, y, width, height);
        break;
    case kLookElementNothing:
        break;
    case kLookElementArrowLeft:
    case kLookElementArrowRight:
    case kLookElementArrowUp:
    case kLookElementArrowDown:
    case kLookElementDropDownButton:
        DrawArrowButton(painter, element, state, x, y, width, height, /*pressedShift=*/0);
        break;
    case kLookElementProgressFill:
        FillBox(painter, x, y, width, height, kLookColorMenuSelection);
        break;
    case kLookElementComboBox:
    case kLookElementComboEdit: {
        // The edit frame fills the full rectangle, so the button must follow it. For 100 by 24 the
        // button is 20 by 20 at (78, 2), which leaves the 2-pixel bevel visible around it. The
        // text cell reaches under the button, so a long label can be partly covered.
        DrawElement(painter, kLookElementEditFrame, state, x, y, width, height, label, nullptr);
        const int32_t side = height - 4;
        DrawElement(painter, kLookElementDropDownButton, state, x + width - 2 - side, y + 2, side, side, nullptr,
            nullptr);
        break;
    }
    case 39:
    case 40:
    case 41:
        // The header cells, kLookElementHeaderFirst to kLookElementHeaderLast, are the one case
        // here that reads extra.
        DrawHeaderCell(painter, state, x, y, width, height, extra);
        break;
    default:
        // kLookElementScrollBar and kLookElementPanel have no case above and also end here, so a
        // look that wants them drawn otherwise must handle them before calling this method.
        DrawWhiteBox(painter, x, y, width, height);
        break;
    }
    return true;
}
