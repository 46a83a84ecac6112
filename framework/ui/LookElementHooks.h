// What the look handlers draw through others: the labels of elements (the
// look table hands in the text drawing; the null drawer draws none); and
// their colour-icon pictures, drawn through the icon's own bitmaps, which
// the icon builds once and keeps (the pixels are plotted one by one only
// where no bitmap can be made).
#pragma once

#include <cstdint>

class VIcon;
class VLookHandler;
class VPainter;
class VString;

class LookLabelDrawer {
public:
    virtual ~LookLabelDrawer() = default;
    // Draws text in the box (painter units), centred vertically and left-
    // aligned or centred (kLookLabelLeft, kLookLabelCentre), in colour
    // (0x00BBGGRR), in the handler's interface font of fontKind
    // (VLookHandler::GetFont), or the painter's current font for
    // kLookLabelCurrentFont.
    virtual void DrawLabel(VPainter& painter, const VLookHandler& handler, const VString& text, int32_t x,
        int32_t y, int32_t width, int32_t height, int32_t alignment, int32_t fontKind, uint32_t colour) = 0;
};
class NullLookLabelDrawer final : public LookLabelDrawer {
public:
    void DrawLabel(VPainter&, const VLookHandler&, const VString&, int32_t, int32_t, int32_t, int32_t, int32_t,
        int32_t, uint32_t) override
    {
    }
};
// The drawer must outlive its use; Reset returns to the null one.
void SetLookLabelDrawer(LookLabelDrawer& drawer);
void ResetLookLabelDrawer();
LookLabelDrawer& CurrentLookLabelDrawer();

// Draws the icon with its top-left corner at (x, y): its colours, or,
// greyed, its shape in greyColour (0x00BBGGRR). Through the icon's kept
// bitmaps (made on its first drawing); plotted when the painter has no
// device context or the bitmaps cannot be made. True when anything was
// drawn.
bool DrawLookPicture(VPainter& painter, VIcon& icon, int32_t x, int32_t y, bool greyed, uint32_t greyColour);
// Draws through the icon's kept bitmaps only; false (nothing drawn) when the
// painter has no device context or the icon no bitmaps.
bool DrawIconBitmaps(VPainter& painter, VIcon& icon, int32_t x, int32_t y, bool greyed, uint32_t greyColour);
// The plotting: every pixel under the icon's mask in its colour (indexed
// pixel maps of 1, 2, 4 or 8 bits; other pixel maps show their one-bit
// image in black), or, greyed, every set pixel of the one-bit image in
// greyColour. False for an icon without data or with damaged data.
bool PlotIconPixels(VPainter& painter, const VIcon& icon, int32_t x, int32_t y, bool greyed, uint32_t greyColour);
