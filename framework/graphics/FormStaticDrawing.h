// The drawing of a form's static objects (rectangles, rounded rectangles,
// ovals, lines, line grids, static texts and pictures) and the multi-line
// text drawer the form objects share. Each routine draws one object from a
// plain record the form runtime fills from the object's description, in
// window coordinates, through the painter it is given; the painter's pen,
// colours, patterns and text mode come back as black on white, pen 1 by 1,
// copy mode. This library knows nothing of the form records themselves:
// the form runtime above chooses the routine by the object's type.
#pragma once

#include "platform/toolbox/TbPort.h"

#include <cstdint>
#include <string>

class VPainter;

// Object types the routines draw.
constexpr uint8_t kFormShapeRect = 2;
constexpr uint8_t kFormShapeRoundRect = 3;
constexpr uint8_t kFormShapeOval = 4;
constexpr uint8_t kFormStaticText = 5;
constexpr uint8_t kFormShapeLine = 6;
constexpr uint8_t kFormStaticPicture = 10;
constexpr uint8_t kFormShapeLineGrid = 19;

// Colours are 0x00RRGGBB; these two stand for the look's foreground and
// background.
constexpr int32_t kFormColorLookFore = -1;
constexpr int32_t kFormColorLookBack = -2;

// A frame pattern that starts 01 02 03 04: the shape is filled but not framed.
bool IsNoFramePattern(const uint8_t pattern[8]);

// A static shape (types 2, 3, 4, 6, 19).
struct VFormShapeRecord {
    uint8_t type = kFormShapeRect;
    Rect rect = {};                 // the object's local rectangle
    int16_t penWidth = 1;           // negative on rectangles and lines: a 3D style
    int16_t penHeight = 1;
    uint8_t fill = 0;               // lines: the direction bits
    uint8_t hairline = 0;
    uint8_t fillPattern[8] = {};
    uint8_t framePattern[8] = {};
    int32_t foreColor = 0;
    int32_t backColor = 0xFFFFFF;
    int16_t rows = 0;               // line grids
    int16_t columns = 0;
};

// Rounded rectangles: filled with corner ovals of 15 by 15, framed with 10 by 10.
constexpr int32_t kRoundRectFillCorner = 15;
constexpr int32_t kRoundRectFrameCorner = 10;

// Shapes; threeD is the program's three-dimensional look setting (for the
// negative pen widths of rectangles).
void DrawRectObject(VPainter& painter, const VFormShapeRecord& shape, bool threeD);
void DrawRoundRectObject(VPainter& painter, const VFormShapeRecord& shape);
void DrawOvalObject(VPainter& painter, const VFormShapeRecord& shape);
void DrawLineObject(VPainter& painter, const VFormShapeRecord& shape);
void DrawLineGridObject(VPainter& painter, const VFormShapeRecord& shape);
// The line of a line object: the far corner is (right - w, bottom - h) so
// that the pen stays inside; bit 1 swaps the left and right ends, bit 2 the
// top and bottom ends (within that shortened rectangle, so a swapped line
// stays inside too); bit 0 runs the line from bottom left to top right.
void DrawObjectLine(VPainter& painter, const Rect& rect, int16_t penWidth, int16_t penHeight, uint8_t direction);
// The same in the pattern (0x00RRGGBB foreground on background).
void DrawObjectLineWith(VPainter& painter, const Rect& rect, int16_t penWidth, int16_t penHeight, uint8_t direction,
    const uint8_t rows[8], uint32_t fore, uint32_t back);

// A static text (type 5).
struct VFormTextRecord {
    Rect rect = {};
    const unsigned char* fontName = nullptr;  // Pascal; null or empty: the standard font
    int16_t fontSize = 12;
    uint8_t face = 0;
    uint8_t storedJustification = 0;
    uint8_t fill = 0;
    uint8_t fillPattern[8] = {};
    int32_t foreColor = 0;
    int32_t backColor = 0xFFFFFF;
    const char* text = nullptr;     // Mac Roman bytes
    int32_t length = 0;
};
void DrawStaticTextObject(VPainter& painter, const VFormTextRecord& text);

// A static picture (type 10): QuickDraw picture bytes (or none) and its
// display mode: 1 centred, 2 tiled, anything else scaled.
struct VFormPictureRecord {
    Rect rect = {};
    const uint8_t* picture = nullptr;
    int32_t length = 0;
    int16_t displayMode = 0;
    bool transparent = false;
};
void DrawStaticPictureObject(VPainter& painter, const VFormPictureRecord& picture);

// QuickDraw pictures as the forms keep them (the header's five words in
// the machine's order): the smallest one holds its size word and frame.
constexpr int32_t kMinQuickDrawPicture = 10;
// The frame's width and height; false for bytes too short to hold one.
bool QuickDrawPictureSize(const uint8_t* picture, int32_t length, int32_t* width, int32_t* height);
// Repeats the picture at its own size from the rectangle's top left
// across the rectangle (the caller clips to it); nothing for bytes that
// hold no picture frame.
void DrawPictureTiled(VPainter& painter, const uint8_t* picture, int32_t length, const Rect& rect);
// Plays the picture into the rectangle (painter coordinates), scaled to it.
void PlayQuickDrawPicture(VPainter& painter, const uint8_t* picture, int32_t length, const Rect& place);

// Justifications of DrawWrappedText.
constexpr int16_t kJustifyLeft = -2;
constexpr int16_t kJustifyRight = -1;
constexpr int16_t kJustifyDefault = 0;
constexpr int16_t kJustifyCentre = 1;

// Multi-line text (Mac Roman bytes) in the rectangle in the painter's font:
// one line when the rectangle is no higher than 1.5 lines (cut to what
// fits), else broken at carriage returns and at word ends; lines stop at
// the rectangle's bottom. Nothing for a null text or a length below 1.
void DrawWrappedText(VPainter& painter, const char* text, int32_t length, const Rect& rect,
    int16_t justification);
// Measures the text (Mac Roman bytes) as DrawWrappedText breaks it into
// lines of at most widthLimit pixels: *widest gets the widest line's width
// + 1, *totalHeight the lines' height; the line height (ascent + descent +
// leading + 1) is answered. A width limit of 0 or less, or an empty text,
// measures nothing (both 0). A text that ends with a carriage return
// counts no empty line after it; two in a row count one.
int16_t MeasureWrappedText(VPainter& painter, const char* text, int16_t length, int16_t* widest,
    int16_t* totalHeight, int16_t widthLimit);
// The same on a Pascal string's characters.
int16_t MeasureWrappedPString(VPainter& painter, const unsigned char* text, int16_t* widest, int16_t* totalHeight,
    int16_t widthLimit);
// The text (Mac Roman bytes) with a carriage return wherever
// DrawWrappedText ends a line in a box widthLimit wide in the painter's
// font: each paragraph cut at word ends (blanks at a cut dropped), line
// feeds and CR LF pairs made carriage returns; so that an editor that ends
// lines only at carriage returns shows the same lines. A width of 0 or less
// keeps the text as it is.
std::string BreakTextAtWidth(VPainter& painter, const char* text, int32_t length, int32_t widthLimit);
// The horizontal offset of a line of width w in a box of width W.
int32_t JustifiedLineOffset(int16_t justification, int32_t lineWidth, int32_t boxWidth, int32_t previous);

// A stored justification code (0 default, 10 left, 11 centre, 12 right)
// as DrawWrappedText takes it: s - 10, except 10 gives -2 and 0 gives -2.
int16_t MapStoredJustification(uint8_t stored);

// Whether the object (stored rectangle, type) overlaps the rectangle:
// a line whose ends share x (or y) counts one pixel wide (high).
bool ObjectIntersectsRect(const Rect& rect, const Rect& object, uint8_t type);

// The painter's colours from 0x00RRGGBB values (the look's black and
// white for kFormColorLookFore and kFormColorLookBack).
void SetFormLineColor(VPainter& painter, int32_t color);
void SetFormFillColor(VPainter& painter, int32_t color);
void SetFormBackColor(VPainter& painter, int32_t color);
void SetFormTextColor(VPainter& painter, int32_t color);
// Pen 1 by 1, solid patterns, black on white, copy mode.
void ResetFormPen(VPainter& painter);

// The classic on/off control in the rectangle: state 1 on, 0 off, -1
// mixed. A label of one text draws a 12 by 12 box at (left + 4, middle - 6),
// crossed by its diagonals when on, light grey when mixed, the text at
// left + 20; two texts separated by ";" draw two circles, the second after
// the first text, the chosen one (the first for on, the second for off)
// with a black dot. With round, a single text gets a circle (a radio
// button) in place of the box. The painter's font draws the texts.
void DrawOnOffPair(VPainter& painter, const Rect& rect, int32_t state, const char* label, int32_t length,
    bool round = false);

// --- graphs and gauges ---
// The parts of a graph's or gauge's format text (a Pascal string):
// "minimum;maximum;third;fourth;integer;rest", split at the method
// language's parameter separator. Reals are read as sign, digits and one
// decimal point (a comma counts as one); anything else ends the piece, an
// empty or unreadable piece is 0; the integer is kept within 16 bits; the
// rest is everything after the fifth separator (a Pascal string, at most
// restLimit characters, cut there). Each part is stored only where a place
// is given; the places of pieces the text lacks get 0 (the rest empty).
struct VGraphFormat {
    double* minimum = nullptr;
    double* maximum = nullptr;
    double* third = nullptr;
    double* fourth = nullptr;
    int16_t* integer = nullptr;
    unsigned char* rest = nullptr;
    int32_t restLimit = 255;
};
void ParseGraphFormat(const unsigned char* format, unsigned char separator, const VGraphFormat& out);
// Option bits of a graph's scale: labels on the other side (left or top),
// labels shown, ticks shown.
constexpr int16_t kGraphLabelsOtherSide = 0x01;
constexpr int16_t kGraphLabels = 0x02;
constexpr int16_t kGraphTicks = 0x10;
// Takes the room of a graph's scale labels out of its rectangle, only when
// ticks or labels are shown: a rectangle lower than it is wide loses one
// line height + 5 at the bottom (at the top with kGraphLabelsOtherSide)
// and half the label width + 5 on the left and on the right; any other
// loses the label width + 5 on the right (on the left) and half a line
// height at the top and at the bottom. The label is measured by the
// caller in the font the scale is drawn in ("99999" when it has none).
void ReserveGraphLabelSpace(Rect* rect, int16_t options, int32_t labelWidth, int32_t lineHeight);
// The same, the label (a Pascal string; null or empty: "99999") measured
// in the painter's font.
void ReserveGraphLabelSpace(VPainter& painter, Rect* rect, int16_t options, const unsigned char* label);

// --- character sets ---
// Converts a Pascal string in place between the Mac character set and the
// native one (UTF-8; toNative) and cuts the result to maximum characters
// (at most 255), never in the middle of a character.
void ConvertPStringCharSet(bool toNative, int32_t maximum, unsigned char* text);
