/*
 * Builds a version 2 QuickDraw picture by appending big-endian opcodes and their data to one byte
 * buffer. The constructor writes the header with an empty size word; each drawing call then checks
 * its arguments, appends one opcode through Op() and returns, or goes through Refuse() with the
 * buffer untouched. Finish() copies the buffer, ends it and fills in the size, and MakePictData()
 * turns that copy into a handle. The order of calls is the order of drawing, and state such as
 * pen, colours and font holds for the opcodes that follow.
 */
#include "framework/graphics/PictWriter.h"

#include "framework/graphics/QuickDrawRegion.h"
#include "framework/graphics/VPictData.h"

#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPackBits.h"

#include <algorithm>
#include <cstring>

namespace {

// Takes 64 bits so that callers can pass sums such as left + width without overflow before the
// test.
bool Fits16(int64_t v)
{
    return v >= INT16_MIN && v <= INT16_MAX;
}

template <typename... Values>
bool AllFit16(Values... values)
{
    return (Fits16(values) && ...);
}

// Widens the 8-bit component at the shift to 16 bits; times 257 repeats the byte, so 0xFF gives
// 0xFFFF and 0x80 gives 0x8080.
uint16_t Component(uint32_t colour, int shift)
{
    return uint16_t(((colour >> shift) & 0xFF) * 257);
}

std::vector<uint8_t> Pack(const uint8_t* row, size_t size)
{
    // Sized for the worst case, since data without repeats grows when packed; the buffer is cut to
    // the written length below.
    std::vector<uint8_t> packed(TbPackBitsBound(uint32_t(size)));
    uint32_t written = 0;
    if (TbPackBits(row, uint32_t(size), packed.data(), uint32_t(packed.size()), &written) != kTbNoErr)
        written = 0;
    packed.resize(written);
    return packed;
}

// Runs of 16-bit words: a flag byte n of 0 to 127 and n + 1 literal words,
// or -1 to -127 and one word repeated 1 - n times.
std::vector<uint8_t> PackWords(const uint8_t* row, size_t words)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    auto word = [row](size_t k) { return uint16_t(row[2 * k] << 8 | row[2 * k + 1]); };
    // The words A A A B C C come out as FE A, 00 B, FF C: a run of three, one literal, a run of
    // two, 9 bytes for 12.
    while (i < words) {
        size_t run = 1;
        // The limit of 128 keeps the flag at -127 or above, so the byte 0x80 is not produced.
        while (i + run < words && run < 128 && word(i + run) == word(i))
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(int8_t(1 - int32_t(run))));
            out.push_back(row[2 * i]);
            out.push_back(row[2 * i + 1]);
            i += run;
            continue;
        }
        size_t literal = 1;
        // The literal ends before a word that equals its successor, which leaves that pair for the
        // run branch. The word at i is already known to differ from the next one, so the count can
        // start at 1.
        while (i + literal < words && literal < 128
            && !(i + literal + 1 < words && word(i + literal) == word(i + literal + 1)))
            ++literal;
        out.push_back(uint8_t(literal - 1));
        out.insert(out.end(), row + 2 * i, row + 2 * (i + literal));
        i += literal;
    }
    return out;
}

} // namespace

PictWriter::PictWriter(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Only the 16-bit range is tested; an empty or reversed frame is accepted.
    fValid = AllFit16(left, top, right, bottom);
    if (!fValid) {
        fFirstError = kTbParamErr;
        return;
    }
    fFrame[0] = left;
    fFrame[1] = top;
    fFrame[2] = right;
    fFrame[3] = bottom;
    // The size word, a placeholder until Finish() overwrites it in its copy.
    Word(0);
    Word(top);
    Word(left);
    Word(bottom);
    Word(right);
    Op(0x0011);
    Word(0x02FF);
    Op(0x0C00);
    Word(-2);                 // extended version 2
    Word(0);
    // Resolutions are 16.16 fixed point: 0x0048 is 72 in the whole part, with a zero fraction.
    Long(0x00480000);         // 72 dpi across and down
    Long(0x00480000);
    Word(top);
    Word(left);
    Word(bottom);
    Word(right);
    Long(0);
}

// Every refusal passes through here, so FirstError() keeps the earliest error while later calls
// can still succeed. Callers must reach it before their first Op(), or half an opcode would stay
// in the buffer.
OSErr PictWriter::Refuse()
{
    if (fFirstError == kTbNoErr)
        fFirstError = kTbParamErr;
    return kTbParamErr;
}

void PictWriter::Byte(uint32_t value)
{
    fBytes.push_back(uint8_t(value));
}

// Keeps the low 16 bits without a range check, which is the caller's duty. Negative values come
// out in two's complement, -2 as FF FE, and unsigned values up to 0xFFFF pass unchanged.
void PictWriter::Word(int32_t value)
{
    fBytes.push_back(uint8_t(uint32_t(value) >> 8));
    fBytes.push_back(uint8_t(value));
}

void PictWriter::Long(uint32_t value)
{
    Word(int32_t(value >> 16));
    Word(int32_t(value & 0xFFFF));
}

void PictWriter::Align()
{
    if (fBytes.size() % 2 != 0)
        Byte(0);
}

// Opcodes of a version 2 picture start at even offsets. Text, packed rows and comments may end on
// an odd one, and the pad byte is added here, before the next opcode, so opcodes must not be
// written with Word() directly.
void PictWriter::Op(uint16_t op)
{
    Align();
    Word(op);
}

void PictWriter::RectWords(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Word(top);
    Word(left);
    Word(bottom);
    Word(right);
}

OSErr PictWriter::ClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!fValid || !AllFit16(left, top, right, bottom))
        return Refuse();
    Op(0x0001);
    // A rectangular region is just its size word and its box: 2 + 8 = 10 bytes.
    Word(10);
    RectWords(left, top, right, bottom);
    return kTbNoErr;
}

// The region is encoded into a local buffer first, so a failure leaves the picture alone. Its
// bytes follow the opcode directly, so the encoder has to supply the region's own size word and
// box.
OSErr PictWriter::ClipRegion(const NativeRegionRect* rects, int32_t count)
{
    std::vector<uint8_t> region;
    if (!fValid || !EncodeQuickDrawRegion(rects, count, &region))
        return Refuse();
    Op(0x0001);
    fBytes.insert(fBytes.end(), region.begin(), region.end());
    return kTbNoErr;
}

OSErr PictWriter::PenSize(int32_t width, int32_t height)
{
    if (!fValid || !AllFit16(width, height))
        return Refuse();
    Op(0x0007);
    // QuickDraw points are stored vertical first, so height precedes width here, and y precedes x
    // in the other opcodes.
    Word(height);
    Word(width);
    return kTbNoErr;
}

OSErr PictWriter::PenMode(int16_t mode)
{
    if (!fValid)
        return Refuse();
    Op(0x0008);
    Word(mode);
    return kTbNoErr;
}

OSErr PictWriter::BackPattern(const uint8_t rows[8])
{
    if (!fValid)
        return Refuse();
    Op(0x0002);
    fBytes.insert(fBytes.end(), rows, rows + 8);
    return kTbNoErr;
}

OSErr PictWriter::PenPattern(const uint8_t rows[8])
{
    if (!fValid)
        return Refuse();
    Op(0x0009);
    fBytes.insert(fBytes.end(), rows, rows + 8);
    return kTbNoErr;
}

OSErr PictWriter::FillPattern(const uint8_t rows[8])
{
    if (!fValid)
        return Refuse();
    Op(0x000A);
    fBytes.insert(fBytes.end(), rows, rows + 8);
    return kTbNoErr;
}

OSErr PictWriter::FillColourPattern(uint16_t red, uint16_t green, uint16_t blue, const uint8_t rows[8])
{
    if (!fValid)
        return Refuse();
    Op(0x0014);
    // Pattern type 2 means an RGB colour follows the one-bit rows, in place of a pixel map.
    Word(2);
    fBytes.insert(fBytes.end(), rows, rows + 8);
    Word(red);
    Word(green);
    Word(blue);
    return kTbNoErr;
}

OSErr PictWriter::ForeColour(uint16_t red, uint16_t green, uint16_t blue)
{
    if (!fValid)
        return Refuse();
    Op(0x001A);
    Word(red);
    Word(green);
    Word(blue);
    return kTbNoErr;
}

OSErr PictWriter::BackColour(uint16_t red, uint16_t green, uint16_t blue)
{
    if (!fValid)
        return Refuse();
    Op(0x001B);
    Word(red);
    Word(green);
    Word(blue);
    return kTbNoErr;
}

OSErr PictWriter::OldForeColour(uint32_t colour)
{
    if (!fValid)
        return Refuse();
    Op(0x000E);
    Long(colour);
    return kTbNoErr;
}

OSErr PictWriter::OvalSize(int32_t width, int32_t height)
{
    if (!fValid || !AllFit16(width, height))
        return Refuse();
    Op(0x000B);
    Word(height);
    Word(width);
    return kTbNoErr;
}

OSErr PictWriter::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!fValid || !AllFit16(x1, y1, x2, y2))
        return Refuse();
    Op(0x0020);
    Word(y1);
    Word(x1);
    Word(y2);
    Word(x2);
    return kTbNoErr;
}

// The start is the pen position the reader holds at this point; the writer does not track it, so
// the caller must have put the pen there.
OSErr PictWriter::LineFrom(int32_t x, int32_t y)
{
    if (!fValid || !AllFit16(x, y))
        return Refuse();
    Op(0x0021);
    Word(y);
    Word(x);
    return kTbNoErr;
}

OSErr PictWriter::ShortLine(int32_t x, int32_t y, int32_t dh, int32_t dv)
{
    if (!fValid || !AllFit16(x, y) || dh < -128 || dh > 127 || dv < -128 || dv > 127)
        return Refuse();
    Op(0x0022);
    Word(y);
    Word(x);
    // The deltas are signed bytes with the horizontal one first, unlike the point before them; -1
    // is stored as 0xFF.
    Byte(uint32_t(dh));
    Byte(uint32_t(dv));
    return kTbNoErr;
}

OSErr PictWriter::ShortLineFrom(int32_t dh, int32_t dv)
{
    if (!fValid || dh < -128 || dh > 127 || dv < -128 || dv > 127)
        return Refuse();
    Op(0x0023);
    Byte(uint32_t(dh));
    Byte(uint32_t(dv));
    return kTbNoErr;
}

// The opcode is family plus verb: a painted round rectangle is 0x40 + 1 = 0x41. The verb range
// matters because a larger value would land on another opcode. Round rectangles take their corners
// from the last OvalSize(), which must come earlier.
OSErr PictWriter::Shape(int32_t family, int32_t verb, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!fValid || !AllFit16(left, top, right, bottom) || verb < 0 || verb > 4
        || (family != kPictShapeRect && family != kPictShapeRoundRect && family != kPictShapeOval))
        return Refuse();
    Op(uint16_t(family + verb));
    RectWords(left, top, right, bottom);
    return kTbNoErr;
}

// The same-shape opcodes lie 8 above the plain ones, so filling the last oval is 0x50 + 8 + 4 =
// 0x5C. No rectangle is written, and nothing here checks that a Shape() of the family came before.
OSErr PictWriter::SameShape(int32_t family, int32_t verb)
{
    if (!fValid || verb < 0 || verb > 4
        || (family != kPictShapeRect && family != kPictShapeRoundRect && family != kPictShapeOval))
        return Refuse();
    Op(uint16_t(family + 8 + verb));
    return kTbNoErr;
}

OSErr PictWriter::Arc(int32_t verb, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t start,
    int32_t angle)
{
    if (!fValid || !AllFit16(left, top, right, bottom, start, angle) || verb < 0 || verb > 4)
        return Refuse();
    Op(uint16_t(0x60 + verb));
    RectWords(left, top, right, bottom);
    Word(start);
    Word(angle);
    return kTbNoErr;
}

OSErr PictWriter::Polygon(int32_t verb, const int32_t* points, int32_t count)
{
    // The polygon's size word counts itself, the box and 4 bytes a point, and is kept within a
    // signed 16-bit value: 8189 points give 32766 and are the most accepted. The sum is done in 64
    // bits so that a huge count cannot wrap past the test.
    if (!fValid || verb < 0 || verb > 4 || count < 1 || points == nullptr || 10 + int64_t(count) * 4 > INT16_MAX)
        return Refuse();
    // One pass checks every point and gathers the box, which must be known before the points are
    // written. For (0,0), (10,0), (0,20) the size is 22 and the box is top 0, left 0, bottom 20,
    // right 10.
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int32_t i = 0; i < count; ++i) {
        if (!AllFit16(points[2 * i], points[2 * i + 1]))
            return Refuse();
        left = std::min(left, points[2 * i]);
        right = std::max(right, points[2 * i]);
        top = std::min(top, points[2 * i + 1]);
        bottom = std::max(bottom, points[2 * i + 1]);
    }
    Op(uint16_t(0x70 + verb));
    Word(10 + count * 4);
    RectWords(left, top, right, bottom);
    for (int32_t i = 0; i < count; ++i) {
        Word(points[2 * i + 1]);
        Word(points[2 * i]);
    }
    return kTbNoErr;
}

OSErr PictWriter::Region(int32_t verb, const NativeRegionRect* rects, int32_t count)
{
    std::vector<uint8_t> region;
    if (!fValid || verb < 0 || verb > 4 || !EncodeQuickDrawRegion(rects, count, &region))
        return Refuse();
    Op(uint16_t(0x80 + verb));
    fBytes.insert(fBytes.end(), region.begin(), region.end());
    return kTbNoErr;
}

OSErr PictWriter::Font(int16_t number)
{
    if (!fValid)
        return Refuse();
    Op(0x0003);
    Word(number);
    return kTbNoErr;
}

OSErr PictWriter::FontName(int16_t number, const char* name)
{
    size_t length = 0;
    if (!fValid || TextBytes(name, &length) != kTbNoErr)
        return Refuse();
    Op(0x002C);
    // The data length covers the font number (2), the name's count byte (1) and the name, so
    // "Geneva" gives 9.
    Word(int32_t(3 + length));
    Word(number);
    Byte(uint32_t(length));
    fBytes.insert(fBytes.end(), name, name + length);
    return kTbNoErr;
}

OSErr PictWriter::Face(uint8_t style)
{
    if (!fValid)
        return Refuse();
    Op(0x0004);
    Byte(style);
    return kTbNoErr;
}

OSErr PictWriter::TextSize(int32_t size)
{
    if (!fValid || !Fits16(size))
        return Refuse();
    Op(0x000D);
    Word(size);
    return kTbNoErr;
}

OSErr PictWriter::TextMode(int16_t mode)
{
    if (!fValid)
        return Refuse();
    Op(0x0005);
    Word(mode);
    return kTbNoErr;
}

// Measures the text for the opcodes that store it behind a one-byte count, hence the limit of 255.
// An empty string is accepted; null is refused before the length is set.
OSErr PictWriter::TextBytes(const char* text, size_t* length) const
{
    if (text == nullptr)
        return kTbParamErr;
    *length = std::strlen(text);
    return *length > 255 ? kTbParamErr : kTbNoErr;
}

OSErr PictWriter::Text(int32_t x, int32_t y, const char* text)
{
    size_t length = 0;
    if (!fValid || !AllFit16(x, y) || TextBytes(text, &length) != kTbNoErr)
        return Refuse();
    Op(0x0028);
    Word(y);
    Word(x);
    Byte(uint32_t(length));
    fBytes.insert(fBytes.end(), text, text + length);
    return kTbNoErr;
}

OSErr PictWriter::TextOffset(int32_t dh, int32_t dv, const char* text)
{
    size_t length = 0;
    if (!fValid || dh < 0 || dh > 255 || dv < 0 || dv > 255 || TextBytes(text, &length) != kTbNoErr)
        return Refuse();
    // Picks the shortest opcode, as the offsets are unsigned bytes: (5,0) gives 29 05, (0,12)
    // gives 2A 0C, (5,12) gives 2B 05 0C. When both are zero the first form is used with a 0.
    if (dv == 0) {
        Op(0x0029);
        Byte(uint32_t(dh));
    } else if (dh == 0) {
        Op(0x002A);
        Byte(uint32_t(dv));
    } else {
        Op(0x002B);
        Byte(uint32_t(dh));
        Byte(uint32_t(dv));
    }
    Byte(uint32_t(length));
    fBytes.insert(fBytes.end(), text, text + length);
    return kTbNoErr;
}

OSErr PictWriter::BitMap(const uint8_t* bits, int32_t rowBytes, int32_t width, int32_t height, int32_t left,
    int32_t top, int16_t mode)
{
    // Rows must be even in length and wide enough for the pixels. The far edges are summed in 64
    // bits, so they are known to fit before the rectangle is written with 32-bit sums.
    if (!fValid || bits == nullptr || width < 1 || height < 1 || rowBytes < (width + 7) / 8 || rowBytes > 0x3FFF
        || rowBytes % 2 != 0 || !AllFit16(left, top, int64_t(left) + width, int64_t(top) + height, width, height))
        return Refuse();
    // Rows under 8 bytes are stored raw and without a count, which a reader infers from the row
    // bytes alone; the opcode has to agree with that choice.
    const bool packed = rowBytes >= 8;
    Op(packed ? 0x0098 : 0x0090);
    Word(rowBytes);
    // The first rectangle is the bitmap's bounds, the second the source part, here the whole
    // image; the destination has the same size, so nothing is stretched.
    RectWords(0, 0, width, height);
    RectWords(0, 0, width, height);
    RectWords(left, top, left + width, top + height);
    Word(mode);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits + size_t(y) * size_t(rowBytes);
        if (!packed) {
            fBytes.insert(fBytes.end(), row, row + rowBytes);
            continue;
        }
        const std::vector<uint8_t> p = Pack(row, size_t(rowBytes));
        // The width of the count depends on the unpacked row bytes, not on the packed size,
        // because the reader has to know it before reading the count.
        if (rowBytes > 250)
            Word(int32_t(p.size()));
        else
            Byte(uint32_t(p.size()));
        fBytes.insert(fBytes.end(), p.begin(), p.end());
    }
    return kTbNoErr;
}

OSErr PictWriter::IndexedPixMap(const uint8_t* indexes, int32_t width, int32_t height, int32_t depth,
    const uint32_t* table, int32_t tableSize, int32_t left, int32_t top, int16_t mode)
{
    if (!fValid || indexes == nullptr || table == nullptr || width < 1 || height < 1
        || (depth != 1 && depth != 2 && depth != 4 && depth != 8) || tableSize < 1 || tableSize > (1 << depth)
        || !AllFit16(width, height, left, top, int64_t(left) + width, int64_t(top) + height))
        return Refuse();
    // Rounds the row up to whole 16-bit words: 10 pixels of depth 4 are 40 bits, (40 + 15) / 16 =
    // 3 words, 6 bytes.
    const int64_t rowBytes = ((int64_t(width) * depth + 15) / 16) * 2;
    if (rowBytes > 0x3FFF)
        return Refuse();
    // All indexes are checked before the opcode is written. An index below the table size, which
    // is at most 2 to the depth, also fits its pixel, so the shifts below cannot spill into a
    // neighbour.
    for (int64_t i = 0; i < int64_t(width) * height; ++i) {
        if (indexes[i] >= tableSize)
            return Refuse();
    }
    Op(0x0098);
    // The high bit of the row bytes tells a reader that a pixel map follows rather than a bitmap;
    // the limit of 0x3FFF keeps it free.
    Word(int32_t(rowBytes | 0x8000));
    RectWords(0, 0, width, height);
    Word(0);                    // version
    Word(0);                    // pack type: the default
    Long(0);
    Long(0x00480000);
    Long(0x00480000);
    Word(0);                    // indexed
    Word(depth);
    Word(1);
    Word(depth);
    Long(0);
    Long(0);
    Long(0);
    Long(0);                    // colour table seed, flags, size
    Word(0);
    // Colour tables store their entry count less one.
    Word(tableSize - 1);
    for (int32_t i = 0; i < tableSize; ++i) {
        Word(i);
        // The low byte of a table colour is red, so shifts 0, 8 and 16 give the red, green, blue
        // order of the file.
        Word(Component(table[i], 0));
        Word(Component(table[i], 8));
        Word(Component(table[i], 16));
    }
    RectWords(0, 0, width, height);
    RectWords(left, top, left + width, top + height);
    Word(mode);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    const int32_t perByte = 8 / depth;
    for (int32_t y = 0; y < height; ++y) {
        // The buffer is reused and pixels are merged in with OR, so the last row's bits must go
        // first.
        std::fill(row.begin(), row.end(), 0);
        for (int32_t x = 0; x < width; ++x) {
            // The leftmost pixel takes the highest bits. At depth 2, x = 5 falls in byte 1 as its
            // second pixel, with shift 8 - 2 * 2 = 4.
            const int32_t shift = 8 - depth * (x % perByte + 1);
            row[size_t(x / perByte)] |= uint8_t(indexes[size_t(y) * size_t(width) + size_t(x)] << shift);
        }
        if (rowBytes < 8) {
            fBytes.insert(fBytes.end(), row.begin(), row.end());
            continue;
        }
        const std::vector<uint8_t> p = Pack(row.data(), row.size());
        if (rowBytes > 250)
            Word(int32_t(p.size()));
        else
            Byte(uint32_t(p.size()));
        fBytes.insert(fBytes.end(), p.begin(), p.end());
    }
    return kTbNoErr;
}

OSErr PictWriter::DirectPixMap(const uint32_t* pixels, int32_t width, int32_t height, int32_t depth, int32_t left,
    int32_t top, int32_t right, int32_t bottom, int16_t mode)
{
    if (!fValid || pixels == nullptr || width < 1 || height < 1 || (depth != 16 && depth != 32)
        || !AllFit16(width, height, left, top, right, bottom))
        return Refuse();
    // Counts 4 bytes a pixel at depth 32, though the packed rows below carry only three planes.
    const int64_t rowBytes = int64_t(width) * (depth / 8);
    if (rowBytes > 0x3FFF)
        return Refuse();
    Op(0x009A);
    // Stands in the base address field that a direct-bits opcode has before the row bytes.
    Long(0x000000FF);
    Word(int32_t(rowBytes | 0x8000));
    RectWords(0, 0, width, height);
    Word(0);
    // Pack type 3 is runs of 16-bit words and 4 is PackBits over separate component planes; the
    // row code below must match.
    Word(depth == 16 ? 3 : 4);
    Long(0);
    Long(0x00480000);
    Long(0x00480000);
    Word(16);                   // direct pixels
    Word(depth);
    Word(3);
    Word(depth == 16 ? 5 : 8);
    Long(0);
    Long(0);
    Long(0);
    RectWords(0, 0, width, height);
    RectWords(left, top, right, bottom);
    Word(mode);
    std::vector<uint8_t> row;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* source = pixels + size_t(y) * size_t(width);
        row.clear();
        if (depth == 16) {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = source[x];
                // Keeps the top five bits of each component as 0RRRRRGGGGGBBBBB and drops alpha:
                // 0xFFFF8000 gives 31, 16 and 0, which is 0x7E00.
                const uint32_t v = (((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F);
                row.push_back(uint8_t(v >> 8));
                row.push_back(uint8_t(v));
            }
        } else {
            // Reds come first, then greens, then blues, as equal neighbours within one plane pack
            // better. With width 3 the reds take bytes 0 to 2, the greens 3 to 5 and the blues 6
            // to 8.
            row.resize(size_t(width) * 3);
            for (int32_t x = 0; x < width; ++x) {
                row[size_t(x)] = uint8_t(source[x] >> 16);
                row[size_t(width + x)] = uint8_t(source[x] >> 8);
                row[size_t(2 * width + x)] = uint8_t(source[x]);
            }
        }
        std::vector<uint8_t> p;
        if (rowBytes < 8)
            p = row;
        else if (depth == 16)
            p = PackWords(row.data(), size_t(width));
        else
            p = Pack(row.data(), row.size());
        if (rowBytes >= 8) {
            // Decided by the row bytes in the header: at depth 32, 62 pixels make 248 and take a
            // byte count, 63 make 252 and take a word.
            if (rowBytes > 250)
                Word(int32_t(p.size()));
            else
                Byte(uint32_t(p.size()));
        }
        fBytes.insert(fBytes.end(), p.begin(), p.end());
    }
    return kTbNoErr;
}

OSErr PictWriter::ShortComment(int16_t kind)
{
    if (!fValid)
        return Refuse();
    Op(0x00A0);
    Word(kind);
    return kTbNoErr;
}

// Kind, length and data lie 2, 4 and 6 bytes after the start of the opcode, the layout
// PictHasPictureMarker() reads. Null data is accepted when the length is 0. The length word holds
// the true length even if it is odd; the pad comes with the next opcode.
OSErr PictWriter::LongComment(int16_t kind, const void* data, uint32_t length)
{
    if (!fValid || length > 0xFFFF || (data == nullptr && length > 0))
        return Refuse();
    Op(0x00A1);
    Word(kind);
    Word(int32_t(length));
    const auto* bytes = static_cast<const uint8_t*>(data);
    fBytes.insert(fBytes.end(), bytes, bytes + length);
    return kTbNoErr;
}

// Works on a copy, so the writer can go on and be finished again. The size is filled in last,
// after the padding and the end opcode, so that it counts both; a size of 0x12345 is stored as 23
// 45.
std::vector<uint8_t> PictWriter::Finish() const
{
    std::vector<uint8_t> out = fBytes;
    if (out.size() % 2 != 0)
        out.push_back(0);
    out.push_back(0x00);
    out.push_back(0xFF);
    out[0] = uint8_t(out.size() >> 8);
    out[1] = uint8_t(out.size());
    return out;
}

VPictData* PictWriter::MakePictData() const
{
    // A writer with a bad frame has no header, and the swap below needs its ten bytes.
    if (!fValid)
        return nullptr;
    std::vector<uint8_t> bytes = Finish();
    // A toolbox handle keeps the five header words in the machine's order.
    for (size_t i = 0; i < 10; i += 2) {
        // Assembles the big-endian value and copies it back in native order; the opcodes after the
        // header stay big-endian.
        const uint16_t word = uint16_t(bytes[i] << 8 | bytes[i + 1]);
        std::memcpy(bytes.data() + i, &word, 2);
    }
    Handle handle = TbNewHandle(int32_t(bytes.size()));
    if (handle == nullptr)
        return nullptr;
    {
        // The lock lasts for this block only, so the handle is unlocked again before the picture
        // data takes it.
        HandleLockGuard lock(handle);
        std::memcpy(lock.Data(), bytes.data(), bytes.size());
    }
    return new VPictData(handle, true);
}
