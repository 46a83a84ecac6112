// Writes QuickDraw pictures of version 2, opcode by opcode: the header
// (version and extended header opcodes), clip, pen, patterns, colours,
// lines, the shapes in their five verbs, text, bit maps and pixel maps
// (PackBits-packed), and comments; PictPlayer.h plays them back. Every
// field is fixed-width: a value that does not fit its field (coordinates
// and sizes past 16 bits, text past 255 bytes, data past its length
// field) is refused with kTbParamErr before anything of the opcode is
// written, and the picture stays as it was.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>
#include <vector>

class VPictData;
struct NativeRegionRect;

// The five verbs of the shape opcodes.
constexpr int32_t kPictVerbFrame = 0;
constexpr int32_t kPictVerbPaint = 1;
constexpr int32_t kPictVerbErase = 2;
constexpr int32_t kPictVerbInvert = 3;
constexpr int32_t kPictVerbFill = 4;

// The shape families of PictWriter::Shape.
constexpr int32_t kPictShapeRect = 0x30;
constexpr int32_t kPictShapeRoundRect = 0x40;
constexpr int32_t kPictShapeOval = 0x50;

class PictWriter {
public:
    // A picture of the frame (left, top, right, bottom); a frame that does
    // not fit 16 bits makes a writer whose every call answers kTbParamErr.
    PictWriter(int32_t left, int32_t top, int32_t right, int32_t bottom);

    [[nodiscard]] OSErr ClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    [[nodiscard]] OSErr ClipRegion(const NativeRegionRect* rects, int32_t count);
    [[nodiscard]] OSErr PenSize(int32_t width, int32_t height);
    [[nodiscard]] OSErr PenMode(int16_t mode);
    // Pattern rows (8 bytes, bit 7 leftmost): 0x02 back, 0x09 pen, 0x0A fill.
    [[nodiscard]] OSErr BackPattern(const uint8_t rows[8]);
    [[nodiscard]] OSErr PenPattern(const uint8_t rows[8]);
    [[nodiscard]] OSErr FillPattern(const uint8_t rows[8]);
    // A fill pixel pattern of one RGB colour (16-bit components), with the
    // one-bit rows a one-bit device would use.
    [[nodiscard]] OSErr FillColourPattern(uint16_t red, uint16_t green, uint16_t blue, const uint8_t rows[8]);
    [[nodiscard]] OSErr ForeColour(uint16_t red, uint16_t green, uint16_t blue);
    [[nodiscard]] OSErr BackColour(uint16_t red, uint16_t green, uint16_t blue);
    // The old eight-colour model (33 black, 30 white, 205 red, ...).
    [[nodiscard]] OSErr OldForeColour(uint32_t colour);
    [[nodiscard]] OSErr OvalSize(int32_t width, int32_t height);

    [[nodiscard]] OSErr Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    [[nodiscard]] OSErr LineFrom(int32_t x, int32_t y);
    // dh and dv from -128 to 127.
    [[nodiscard]] OSErr ShortLine(int32_t x, int32_t y, int32_t dh, int32_t dv);
    [[nodiscard]] OSErr ShortLineFrom(int32_t dh, int32_t dv);

    [[nodiscard]] OSErr Shape(int32_t family, int32_t verb, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The last shape of the family again.
    [[nodiscard]] OSErr SameShape(int32_t family, int32_t verb);
    // Angles in degrees, clockwise from twelve o'clock.
    [[nodiscard]] OSErr Arc(int32_t verb, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t start,
        int32_t angle);
    // Points as x, y pairs.
    [[nodiscard]] OSErr Polygon(int32_t verb, const int32_t* points, int32_t count);
    [[nodiscard]] OSErr Region(int32_t verb, const NativeRegionRect* rects, int32_t count);

    [[nodiscard]] OSErr Font(int16_t number);
    [[nodiscard]] OSErr FontName(int16_t number, const char* name);
    [[nodiscard]] OSErr Face(uint8_t style);
    [[nodiscard]] OSErr TextSize(int32_t size);
    [[nodiscard]] OSErr TextMode(int16_t mode);
    // Mac Roman text at the baseline point, or offset from the last one.
    [[nodiscard]] OSErr Text(int32_t x, int32_t y, const char* text);
    [[nodiscard]] OSErr TextOffset(int32_t dh, int32_t dv, const char* text);

    // A one-bit image (rows of rowBytes bytes, set bits in the fore colour)
    // copied to the destination with the transfer mode; packed when the
    // rows are 8 bytes or more.
    [[nodiscard]] OSErr BitMap(const uint8_t* bits, int32_t rowBytes, int32_t width, int32_t height, int32_t left,
        int32_t top, int16_t mode);
    // An indexed pixel map of depth 1, 2, 4 or 8: one index a byte in
    // indexes (width x height), the table's colours 0x00BBGGRR.
    [[nodiscard]] OSErr IndexedPixMap(const uint8_t* indexes, int32_t width, int32_t height, int32_t depth,
        const uint32_t* table, int32_t tableSize, int32_t left, int32_t top, int16_t mode);
    // Direct pixels 0xAARRGGBB at 16 bits (packed words) or 32 bits (three
    // packed planes), stretched to the destination rectangle.
    [[nodiscard]] OSErr DirectPixMap(const uint32_t* pixels, int32_t width, int32_t height, int32_t depth,
        int32_t left, int32_t top, int32_t right, int32_t bottom, int16_t mode);

    [[nodiscard]] OSErr ShortComment(int16_t kind);
    [[nodiscard]] OSErr LongComment(int16_t kind, const void* data, uint32_t length);

    // The picture as stored on streams (all big-endian) with the end
    // opcode; the size word holds the low 16 bits of the size.
    std::vector<uint8_t> Finish() const;
    // The picture as picture data of kind 1 (the caller's); null when
    // memory is short.
    VPictData* MakePictData() const;

    // The error of the first refused call, kTbNoErr when none was.
    OSErr FirstError() const { return fFirstError; }

private:
    OSErr Refuse();
    void Op(uint16_t op);
    void Word(int32_t value);
    void Long(uint32_t value);
    void Byte(uint32_t value);
    void RectWords(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void Align();
    OSErr TextBytes(const char* text, size_t* length) const;

    std::vector<uint8_t> fBytes;
    int32_t fFrame[4] = {};
    bool fValid = true;
    OSErr fFirstError = 0;
};
