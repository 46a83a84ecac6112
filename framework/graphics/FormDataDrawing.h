// The drawing of a form's data objects: the value of a field or of a
// variable shown as text in its rectangle, a picture value placed by the
// object's display format, and the pop-up box of a pop-up object. The form
// runtime reads the value and turns it into text with the object's display
// format; these routines only draw, in window coordinates, through the
// painter they are given, which they leave black on white. The controls
// (buttons, check boxes, radio buttons) are drawn by the form runtime
// through the look handlers of the window layer.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>

class VPainter;

// What a data routine reads of the object.
struct VFormDataRecord {
    Rect rect = {};
    const unsigned char* fontName = nullptr;  // Pascal; null or empty: the standard font
    int16_t fontSize = 12;
    uint8_t face = 0;
    uint8_t storedJustification = 0;          // 0 default, 10 left, 11 centre, 12 right
    bool transparent = false;                 // no erase before drawing
    bool invert = false;                      // the rectangle inverted after the text
    int16_t topOffset = 0;                    // taken off the text rectangle's top
    int32_t foreColor = 0;                    // 0x00RRGGBB
    int32_t backColor = 0xFFFFFF;
};

// The justification in effect for a value: the stored code minus 10 when
// it is not 0, else the code the value's formatting returned minus 10
// (9, right, for numbers; 0 for text, which then reads as left).
int16_t ValueJustification(uint8_t storedJustification, int16_t formattedCode);

// The value's text (Mac Roman bytes) in the object's rectangle: erased to
// the background colour unless transparent, the object's font, the text
// wrapped in the rectangle, then the inversion when asked.
void DrawObjectValueText(VPainter& painter, const VFormDataRecord& object, const char* text, int32_t length,
    int16_t justification);

// The picture display format of a display format string (Pascal): empty 0;
// a first character below 32 gives that character modulo 16; otherwise the
// string's length.
int16_t PictureDisplayFormat(const unsigned char* format);

// Picture display formats.
constexpr int16_t kPictureFormatTruncatedCentred = 1;
constexpr int16_t kPictureFormatScaled = 2;
constexpr int16_t kPictureFormatOnBackground = 3;
constexpr int16_t kPictureFormatTruncated = 4;
constexpr int16_t kPictureFormatProportional = 5;
constexpr int16_t kPictureFormatProportionalCentred = 6;
constexpr int16_t kPictureFormatTiled = 7;

// Where a picture of the frame's size (width, height) goes in the
// rectangle for the format (tiled gives the first tile).
Rect PlacePictureInFormat(int16_t format, int32_t frameWidth, int32_t frameHeight, const Rect& rect);

// A picture value (QuickDraw picture bytes, possibly followed by its 6-byte
// trailer) in the rectangle by the display format. Bytes shorter than 10
// only erase the rectangle to white (nothing at all in format 3).
void DrawPictureInFormat(VPainter& painter, const Rect& rect, const uint8_t* picture, int32_t length,
    int16_t format, bool focused);

// The box of a pop-up object: the rectangle less 2 pixels right and below,
// a one-pixel black shadow offset by (1, 1), erased and framed; the text
// area (the box inset by 1) comes back.
Rect DrawPopupFrame(VPainter& painter, const Rect& rect);

// --- highlight buttons ---
// Whether the pixels under the rectangle show the painter's background
// colour or the highlight colour (more than 5 of them do): such an object
// is inverted in the highlight colour, any other plainly.
bool RectShowsBackgroundColor(VPainter& painter, const Rect& rect);
// Inverts the rectangle: plainly, or with useHighlight as the highlight
// mode does it, the background colour and the highlight colour exchanged
// and every other pixel left as it is. Either way twice gives it back.
void InvertRectWithHilite(VPainter& painter, const Rect& rect, bool useHighlight);
