// The Platinum look.
#include "framework/ui/VCopLookHandler.h"

#include "framework/graphics/VIcon.h"
#include "framework/graphics/VPainter.h"

#include "platform/toolbox/TbHighlightColor.h"

namespace {

constexpr int32_t kFace = 38;
constexpr int32_t kOnFace = 43;
constexpr int32_t kDropDownWidth = 22;
// Two more than kDropDownWidth, which leaves a gap of 2 pixels between the edit field and its
// button.
constexpr int32_t kComboEditNarrowing = 24;
constexpr int32_t kGripperThickness = 6;
constexpr int32_t kThumbGripMinimum = 10;

struct IndexedColor {
    int32_t index;
    int32_t colour;
};

// The interface colours, the grey ramp (37-48, no 46) and the thumb ramp
// (49-58); 28 and 61 follow the highlight rule.
constexpr IndexedColor kCopColors[] = {
    {17, 0xDDDDDD}, {18, 0xDDDDDD}, {19, 0xEEEEEE}, {20, 0xFFFFFF}, {21, 0x888888}, {22, 0x666666},
    {23, 0x999999}, {24, 0xFFFFFF}, {25, 0x000000}, {26, 0x000000}, {27, 0xFFFFFF}, {29, 0x888888},
    {30, 0xFFCC99}, {31, 0x000000}, {32, 0xFFFFFF}, {33, 0xDDDDDD}, {34, 0x993333}, {35, 0xFFFFFF},
    {36, 0xAAFFFF},
    {37, 0xEEEEEE}, {38, 0xDDDDDD}, {39, 0xCCCCCC}, {40, 0xBBBBBB}, {41, 0xAAAAAA}, {42, 0x999999},
    {43, 0x888888}, {44, 0x777777}, {45, 0x666666}, {47, 0x444444}, {48, 0x222222},
    {49, 0xEEEEEE}, {50, 0xFFCCCC}, {51, 0xFF9999}, {52, 0xCC6666}, {53, 0x993333}, {54, 0x880000},
    {55, 0x550000}, {56, 0x000000}, {57, 0xCC6666}, {58, 0x880000},
    {60, 0xBBBBBB}, {62, 0xBBBBBB}, {65, 0x888888},
};

// White on a black or white selection highlight, else black.
int32_t HighlightRuleColor()
{
    RGBColor highlight;
    TbGetHighlightColor(&highlight);
    const bool black = highlight.red == 0 && highlight.green == 0 && highlight.blue == 0;
    const bool white = highlight.red == 0xFFFF && highlight.green == 0xFFFF && highlight.blue == 0xFFFF;
    return black || white ? 0xFFFFFF : 0x000000;
}

// Tells whether a button is filled with kOnFace; this is independent of the pressed test, so a
// button that is both on and pressed gets the darker fill and the pressed edges.
bool IsOnState(int32_t state)
{
    return state == kLookStateOn || state == kLookStateHotOn || state == kLookStatePressedOn
        || state == kLookStateDisabledOn;
}

} // namespace

// The order must match the numbers PictureSlotOfState returns, because the slot indexes this table
// directly: normal, pushed and disabled groups, each with normal, checked and mixed.
// "CopCheckPushedChecked", for instance, is at position 4.
const char* const VCopLookHandler::kCheckPictureNames[kLookStatePictureCount] = {
    "CopCheckNormal", "CopCheckChecked", "CopCheckMixed",
    "CopCheckPushedNormal", "CopCheckPushedChecked", "CopCheckPushedMixed",
    "CopCheckDisabledNormal", "CopCheckDisabledChecked", "CopCheckDisabledMixed",
};

const char* const VCopLookHandler::kRadioPictureNames[kLookStatePictureCount] = {
    "CopRadioNormal", "CopRadioChecked", "CopRadioMixed",
    "CopRadioPushedNormal", "CopRadioPushedChecked", "CopRadioPushedMixed",
    "CopRadioDisabledNormal", "CopRadioDisabledChecked", "CopRadioDisabledMixed",
};

const char* const VCopLookHandler::kDropDownPictureName = "ArrowBottom";

VCopLookHandler::VCopLookHandler() = default;

// The handler owns the pictures that ElementPicture put in its slots, whichever element they
// belong to.
VCopLookHandler::~VCopLookHandler()
{
    DeletePictures(fPictures, kPictureSlots);
}

// Check box pictures take the first kLookStatePictureCount slots, radio button pictures the next
// kLookStatePictureCount, and the drop-down arrow the last slot of all. The arrow is one picture
// for every state; DrawElement shifts or dims it when drawing. Other elements have no picture and
// answer null.
VIcon* VCopLookHandler::ElementPicture(VPainter& painter, int32_t element, int32_t state)
{
    const int32_t slot = PictureSlotOfState(state);
    switch (element) {
    case kLookElementCheckBox:
        return LoadPicture(fPictures[slot], painter, kCheckPictureNames[slot]);
    case kLookElementRadioButton:
        return LoadPicture(fPictures[kLookStatePictureCount + slot], painter, kRadioPictureNames[slot]);
    case kLookElementDropDownButton:
        return LoadPicture(fPictures[kPictureSlots - 1], painter, kDropDownPictureName);
    default:
        return nullptr;
    }
}

// --- bevels and pieces ---

int32_t VCopLookHandler::DrawButtonFrame(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height)
{
    FillBox(painter, x, y, width, height, IsOnState(state) ? kOnFace : kFace);
    // A toolbar button at rest stays flat. This test comes before the disabled one, so a disabled
    // toolbar button gets no edges while other disabled buttons get a single ring.
    if (element == kLookElementToolbarButton && (state == kLookStateNormal || state == kLookStateDisabled))
        return 0;
    if (IsDisabledState(state)) {
        DrawEdges(painter, x, y, width, height, ColorValue(41), ColorValue(42));
        return 1;
    }
    if (IsPressedState(state)) {
        DrawEdges(painter, x, y, width, height, ColorValue(48), ColorValue(47));
        DrawEdges(painter, x + 1, y + 1, width - 2, height - 2, ColorValue(46), ColorValue(41));
        return 2;
    }
    DrawEdges(painter, x, y, width, height, ColorValue(45), ColorValue(kLookPaletteBlack));
    DrawEdges(painter, x + 1, y + 1, width - 2, height - 2, ColorValue(kLookPaletteWhite), ColorValue(42));
    return 2;
}

void VCopLookHandler::DrawEditFrame(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height, const VString* label) const
{
    FillBox(painter, x, y, width, height, kFace);
    DrawEdges(painter, x, y, width, height, ColorValue(41), ColorValue(kLookPaletteWhite));
    FrameBox(painter, x + 1, y + 1, width - 2, height - 2, IsDisabledState(state) ? 46 : kLookPaletteBlack);
    // The two rings above take 2 pixels on each side; a field higher than 17 pixels gets one more
    // as padding. A height of 18 leaves 18 - 6 = 12 for the text cell, a height of 17 leaves 17 -
    // 4 = 13.
    const int32_t inset = height > 17 ? 3 : 2;
    DrawTextCell(painter, state, x + inset, y + inset, width - 2 * inset, height - 2 * inset, label,
        kLookPaletteWhite);
}

void VCopLookHandler::DrawMenuEntry(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label) const
{
    const bool pressed = IsPressedState(state);
    FillBox(painter, x, y, width, height, pressed ? kLookColorMenuSelection : kLookColorMenu);
    // Menu titles use font kind 0 and items kind 1. Only the centred item is centred; titles are
    // aligned left like ordinary items.
    const int32_t font = element == kLookElementMenuTitle ? 0 : 1;
    const int32_t alignment = element == kLookElementMenuItemCentred ? kLookLabelCentre : kLookLabelLeft;
    if (IsDisabledState(state))
        DrawEngravedLabel(painter, label, x, y, width, height, alignment, font);
    else
        DrawLabel(painter, label, x, y, width, height, alignment, font,
            pressed ? kLookColorMenuSelectedText : kLookColorMenuText);
}

// A strip 6 pixels thick along the longer side, centred across it: colour
// 40 with white dots where both offsets from the strip's corner are even
// and dots of colour 46 where both are odd.
void VCopLookHandler::DrawGripper(VPainter& painter, int32_t x, int32_t y, int32_t width, int32_t height) const
{
    int32_t left = x, top = y, stripWidth = width, stripHeight = height;
    // A square counts as lying. A rectangle 40 wide and 20 high gets a strip 40 by 6 that starts
    // (20 - 6) / 2 = 7 pixels below y; one thinner than 6 pixels is covered across its whole
    // thickness.
    if (width >= height) {
        stripHeight = height < kGripperThickness ? height : kGripperThickness;
        top = y + (height - stripHeight) / 2;
    } else {
        stripWidth = width < kGripperThickness ? width : kGripperThickness;
        left = x + (width - stripWidth) / 2;
    }
    if (stripWidth <= 0 || stripHeight <= 0)
        return;
    FillBox(painter, left, top, stripWidth, stripHeight, 40);
    const uint32_t white = ColorValue(kLookPaletteWhite);
    const uint32_t dark = ColorValue(46);
    for (int32_t row = 0; row < stripHeight; ++row) {
        // Starting at row % 2 and stepping by 2 gives even columns in even rows and odd columns in
        // odd rows, so one loop places both kinds of dot.
        for (int32_t column = row % 2; column < stripWidth; column += 2) {
            painter.SetFillColor(row % 2 == 0 ? white : dark);
            painter.FillRectXYWH(left + column, top + row, 1, 1);
        }
    }
}

void VCopLookHandler::DrawTrack(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height) const
{
    // A track that cannot scroll is a flat box without edges. DrawElement skips the arrows in the
    // kLookStateNoArrows state too, so the two conditions have to be kept in step.
    if (IsDisabledState(state) || state == kLookStateNoArrows) {
        FillBox(painter, x, y, width, height, 37);
        return;
    }
    FillBox(painter, x, y, width, height, 41);
    DrawEdges(painter, x, y, width, height, ColorValue(44), ColorValue(39));
    DrawEdges(painter, x + 1, y + 1, width - 2, height - 2, ColorValue(43), ColorValue(40));
}

void VCopLookHandler::DrawThumb(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height) const
{
    const bool pressed = IsPressedState(state);
    // Pressing moves the fill, edges and grip lines one step along the thumb ramp: 51 becomes 52,
    // 50 becomes 51, 52 becomes 53 and 53 becomes 54. The outer frame stays at 56.
    FillBox(painter, x, y, width, height, pressed ? 52 : 51);
    FrameBox(painter, x, y, width, height, 56);
    DrawEdges(painter, x + 1, y + 1, width - 2, height - 2, ColorValue(pressed ? 51 : 50),
        ColorValue(pressed ? 53 : 52));
    // Three pairs of grip lines across the middle of a long enough thumb.
    const bool upright = height > width;
    const int32_t length = upright ? height : width;
    // The body is already drawn here, so a short thumb only lacks its grip lines.
    if (length < kThumbGripMinimum)
        return;
    const uint32_t light = ColorValue(pressed ? 51 : 50);
    const uint32_t dark = ColorValue(pressed ? 54 : 53);
    // The three pairs take 6 pixels, hence the step back by 3. An upright thumb 30 high at y = 0
    // starts at 12, with pairs at 12 and 13, 14 and 15, 16 and 17.
    const int32_t middle = (upright ? y + height / 2 : x + width / 2) - 3;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t at = middle + 2 * i;
        if (upright) {
            HorizontalLine(painter, x + 3, at, width - 6, light);
            HorizontalLine(painter, x + 3, at + 1, width - 6, dark);
        } else {
            VerticalLine(painter, at, y + 3, height - 6, light);
            VerticalLine(painter, at + 1, y + 3, height - 6, dark);
        }
    }
}

void VCopLookHandler::DrawLineArrow(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height) const
{
    DrawArrowButtonFrame(painter, state, x, y, width, height);
    const int32_t side = width < height ? width : height;
    // The triangle is a quarter of the shorter side deep and 2 * count - 1 pixels along its base.
    // A button of 16 by 16 gives count 4 and a base of 7, placed 4 pixels in from the left and 6
    // from the top for an up arrow. Below 4 pixels only the button frame is drawn.
    int32_t count = side / 4;
    if (count < 1)
        return;
    // Moves the arrow one pixel right and down with the pressed button.
    const int32_t shift = IsPressedState(state) ? 1 : 0;
    const uint32_t colour = ColorValue(IsDisabledState(state) ? kLookColorGrayText : kLookPaletteBlack);
    const int32_t longSide = 2 * count - 1;
    Direction apex = Direction::kUp;
    int32_t boxWidth = longSide, boxHeight = count;
    // Left and right arrows swap the sides of the box used for centring, since their base stands
    // upright; up and down keep the wide box set above.
    switch (element) {
    case kLookElementArrowLeft: apex = Direction::kLeft; boxWidth = count; boxHeight = longSide; break;
    case kLookElementArrowRight: apex = Direction::kRight; boxWidth = count; boxHeight = longSide; break;
    case kLookElementArrowUp: apex = Direction::kUp; break;
    default: apex = Direction::kDown; break;
    }
    DrawTriangle(painter, x + (width - boxWidth) / 2 + shift, y + (height - boxHeight) / 2 + shift, count, apex,
        colour);
}

// A push button 22 pixels wide at the right of the rectangle with a
// triangle up above its middle and one down below it.
void VCopLookHandler::DrawDropDownButton(VPainter& painter, int32_t state, int32_t x, int32_t y, int32_t width,
    int32_t height)
{
    // A rectangle narrower than 22 pixels becomes button altogether. With a width of 100 the
    // button starts 78 pixels in, and what lies to its left is not painted here.
    const int32_t buttonWidth = width < kDropDownWidth ? width : kDropDownWidth;
    const int32_t left = x + width - buttonWidth;
    DrawElement(painter, kLookElementPushButton, state, left, y, buttonWidth, height, nullptr, nullptr);
    const uint32_t colour = ColorValue(IsDisabledState(state) ? kLookColorGrayText : kLookPaletteBlack);
    const int32_t middle = y + height / 2;
    const int32_t triangleLeft = left + (buttonWidth - 5) / 2;
    // Each triangle is 3 rows deep and 5 pixels wide. The upper one fills rows middle - 4 to
    // middle - 2, the lower one middle + 1 to middle + 3, which leaves two rows free between them.
    DrawTriangle(painter, triangleLeft, middle - 4, 3, Direction::kUp, colour);
    DrawTriangle(painter, triangleLeft, middle + 1, 3, Direction::kDown, colour);
}

// --- the elements ---

bool VCopLookHandler::DrawElement(VPainter& painter, int32_t element, int32_t state, int32_t x, int32_t y,
    int32_t width, int32_t height, const VString* label, const void* extra)
{
    PrepareDrawing(painter);
    switch (element) {
    case kLookElementFace:
        FillBox(painter, x, y, width, height, kFace);
        return true;
    case kLookElementGroupFrame:
        // The fill covers the whole rectangle and would wipe out the frame and the label if it
        // came after them. The label is grey in any state but the normal one.
        FillBox(painter, x, y, width, height, kFace);
        DrawElement(painter, kLookElementSunkenFrame, state, x, y, width, height, nullptr, nullptr);
        DrawLabel(painter, label, x, y, width, height, kLookLabelCentre, 1,
            state == kLookStateNormal ? kLookColorWindowText : kLookColorGrayText);
        return true;
    case kLookElementTextCell:
    case kLookElementComboCell:
        DrawTextCell(painter, state, x, y, width, height, label, kLookPaletteWhite);
        return true;
    case kLookElementEditFrame:
        DrawEditFrame(painter, state, x, y, width, height, label);
        return true;
    case kLookElementMenuTitle:
    case kLookElementMenuItem:
    case kLookElementMenuItemCentred:
        DrawMenuEntry(painter, element, state, x, y, width, height, label);
        return true;
    case kLookElementMenuSeparator:
        HorizontalLine(painter, x, y, width, ColorValue(kLookColorGrayText));
        HorizontalLine(painter, x, y + 1, width, ColorValue(kLookPaletteWhite));
        return true;
    case kLookElementGripper:
        DrawGripper(painter, x, y, width, height);
        return true;
    case kLookElementRaisedFrame:
        DrawEdges(painter, x, y, width, height, ColorValue(kLookPaletteWhite), ColorValue(41));
        return true;
    case kLookElementTrackFirst:
    case kLookElementTrackSecond:
        DrawTrack(painter, state, x, y, width, height);
        return true;
    case kLookElementThumbFirst:
    case kLookElementThumbSecond:
        DrawThumb(painter, state, x, y, width, height);
        return true;
    case kLookElementArrowLeft:
    case kLookElementArrowRight:
    case kLookElementArrowUp:
    case kLookElementArrowDown:
        // Without arrows nothing is painted, yet the answer is still true, so the element counts
        // as handled.
        if (state != kLookStateNoArrows)
            DrawLineArrow(painter, element, state, x, y, width, height);
        return true;
    case kLookElementDropDownButton: {
        // The button is one pixel wider and higher than the rectangle asked for, and the picture
        // is centred in that enlarged box so that both share the same middle.
        DrawElement(painter, kLookElementPushButton, state, x, y, width + 1, height + 1, nullptr, nullptr);
        VIcon* picture = ElementPicture(painter, element, state);
        DrawPictureCentred(painter, picture, x, y, width + 1, height + 1, IsPressedState(state) ? 1 : 0,
            IsDisabledState(state));
        return true;
    }
    case kLookElementProgressFill:
        FillBox(painter, x, y, width, height, 47);
        return true;
    case kLookElementComboBox:
        DrawDropDownButton(painter, state, x, y, width, height);
        return true;
    case kLookElementComboText:
        // Leaves the rightmost 22 pixels to the button, which kLookElementComboBox draws
        // separately.
        DrawElement(painter, kLookElementMenuItem, state, x, y, width - kDropDownWidth, height, label, nullptr);
        return true;
    case kLookElementComboEdit:
        // For a width of 100 the edit field takes 76 pixels, 2 stay free and the button takes the
        // last 22. The button part is given exactly its own width, so DrawDropDownButton fills it
        // completely.
        DrawElement(painter, kLookElementEditFrame, state, x, y, width - kComboEditNarrowing, height, label, nullptr);
        DrawElement(painter, kLookElementComboBox, state, x + width - kDropDownWidth, y, kDropDownWidth, height,
            nullptr, nullptr);
        return true;
    case kLookElementPanel:
        DrawElement(painter, kLookElementFace, state, x, y, width, height, nullptr, nullptr);
        DrawElement(painter, kLookElementRaisedFrame, state, x, y, width, height, nullptr, nullptr);
        return true;
    default:
        return DrawClassicElement(painter, element, state, x, y, width, height, label, extra);
    }
}

// --- colours, fonts and metrics ---

int32_t VCopLookHandler::GetColor(int32_t index) const
{
    if (index >= 0 && index < kLookPaletteSize)
        return PaletteColor(index);
    // Worked out on each call rather than stored, so a changed selection highlight shows at the
    // next drawing.
    if (index == 28 || index == 61)
        return HighlightRuleColor();
    for (const IndexedColor& entry : kCopColors) {
        if (entry.index == index)
            return entry.colour;
    }
    return kLookNoColor;
}

// The device context plays no part: the answer depends on the kind alone.
bool VCopLookHandler::GetFont(NativeDeviceContext*, int32_t kind, VString* name, int16_t* size, uint8_t* bold,
    uint8_t* italic) const
{
    return GetFixedLookFont(kind, name, size, bold, italic);
}

// Kinds without a case of their own answer 0. The 24 for kLookMetricDropDownWidth equals
// kComboEditNarrowing and the 22 equals kDropDownWidth, so a change to those constants has to be
// repeated here.
int32_t VCopLookHandler::GetMetric(int32_t kind) const
{
    switch (kind) {
    case kLookMetricArrowWidth:
    case kLookMetricScrollBarThickness:
    case kLookMetricMinimumThumb:
    case kLookMetricSmallScrollBarThickness:
        return 16;
    case kLookMetricDropDownWidth: return 24;
    case kLookMetricDropDownWidthSmall:
    case kLookMetricDropDownWidthList:
        return 22;
    case kLookMetricTen: return 18;
    default: return 0;
    }
}
