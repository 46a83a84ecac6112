// How a grid shows its contents: the font of a column, a header or the whole
// grid (VGridFont), the pair of row background colours (VGridColor) and the
// display formats of each kind of value (VGridFormat). Each copies part by
// part under a mask, compares, and has a stream form and a chunk form
// ('GFON', 'GCLR', 'GFOR').
//
// A column or header without an object of its own uses the process-wide
// templates: the default column font, the default header font and the
// default column format.
#pragma once

#include "forms/grid/GridBytes.h"
#include "framework/core/VObject.h"

#include <string>

constexpr int32_t kGridFontChunk = FourCC("GFON");
constexpr int32_t kGridColorChunk = FourCC("GCLR");
constexpr int32_t kGridFormatChunk = FourCC("GFOR");

// Part masks of VGridFont.
constexpr int32_t kGridFontStyleSheet = 0x01;
constexpr int32_t kGridFontFamily = 0x02;
constexpr int32_t kGridFontSize = 0x04;
constexpr int32_t kGridFontBold = 0x08;
constexpr int32_t kGridFontItalic = 0x10;
constexpr int32_t kGridFontUnderline = 0x20;
constexpr int32_t kGridFontColor = 0x40;
constexpr int32_t kGridFontAlignment = 0x80;
constexpr int32_t kGridAllParts = -1;

// Style bits of a grid font.
constexpr uint8_t kGridStyleBold = 0x01;
constexpr uint8_t kGridStyleItalic = 0x02;
constexpr uint8_t kGridStyleUnderline = 0x04;

// Alignments: 0 by the value's kind, 1 left, 2 right, 3 centre.
constexpr int32_t kGridAlignDefault = 0;
constexpr int32_t kGridAlignLeft = 1;
constexpr int32_t kGridAlignRight = 2;
constexpr int32_t kGridAlignCenter = 3;

// The longest texts of a format.
constexpr size_t kGridFormatTextCapacity = 80;

// The parts are plain fields, set and read directly: accessors would add
// nothing. The font is kept as its family number; callers that have a
// font's name turn it into the number (the form runtime's font commands do).
// The style sheet number is kept and stored but not applied: the form
// runtime draws no form object through a style sheet, and a grid's fonts
// follow it.
class VGridFont : public VObject {
public:
    VGridFont() = default;
    VGridFont(const VGridFont& font, int32_t mask) : VObject() { CopyFrom(font, mask); }
    VGridFont(const VGridFont& other) : VObject() { Assign(other); }
    VGridFont& operator=(const VGridFont& other) { Assign(other); return *this; }

    void Assign(const VGridFont& font) { CopyFrom(font, kGridAllParts); }
    // The parts the mask selects; bold, italic and underline bit by bit.
    void CopyFrom(const VGridFont& font, int32_t mask);
    bool IsEqual(const VGridFont& font) const;
    bool IsDifferent(const VGridFont& font) const { return !IsEqual(font); }

    int16_t styleSheet = -1;     // stored style sheet number; -1 none
    int16_t font = 1;            // font family number
    int16_t size = 9;            // point size
    uint8_t style = 0;           // kGridStyle bits
    int32_t alignment = kGridAlignDefault;
    int32_t color = -1;          // 0x00RRGGBB; negative: the view's text colour

    bool IsBold() const { return (style & kGridStyleBold) != 0; }
    bool IsItalic() const { return (style & kGridStyleItalic) != 0; }
    bool IsUnderline() const { return (style & kGridStyleUnderline) != 0; }

    // A read that fails leaves the object as it was rather than half read,
    // so that a damaged document never mixes its parts with the ones held
    // (the same for the colours and the formats below).
    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    int32_t WriteChunk(GridChunkOutput& out) const;
    // Reads the data of a 'GFON' chunk; 0, or kIffShortChunk.
    int32_t ReadChunk(const std::vector<uint8_t>& data, bool otherOrder);
};

class VGridColor : public VObject {
public:
    static constexpr int32_t kNotSet = -2;

    VGridColor() = default;
    VGridColor(int32_t a, int32_t b) : first(a), second(b) {}
    VGridColor(const VGridColor& other) : VObject(), first(other.first), second(other.second) {}
    VGridColor& operator=(const VGridColor& other) { first = other.first; second = other.second; return *this; }

    void Set(int32_t a, int32_t b) { first = a; second = b; }
    // Mask 0x01 the first colour, 0x02 the second.
    void CopyFrom(const VGridColor& color, int32_t mask);
    bool IsEqual(const VGridColor& c) const { return first == c.first && second == c.second; }
    // The colour of a row (from 1): the second for odd rows, the first for even ones.
    int32_t ForRow(int32_t row) const { return (row & 1) != 0 ? second : first; }

    int32_t first = kNotSet;
    int32_t second = kNotSet;

    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    int32_t WriteChunk(GridChunkOutput& out) const;
    int32_t ReadChunk(const std::vector<uint8_t>& data, bool otherOrder);
};

// Part masks of VGridFormat.
constexpr int32_t kGridFormatText = 0x001;
constexpr int32_t kGridFormatNumber = 0x002;
constexpr int32_t kGridFormatDate = 0x004;
constexpr int32_t kGridFormatTime = 0x008;
constexpr int32_t kGridFormatPicture = 0x010;
constexpr int32_t kGridFormatBoolean = 0x020;
constexpr int32_t kGridFormatTrueText = 0x040;
constexpr int32_t kGridFormatFalseText = 0x080;
constexpr int32_t kGridFormatCheckBoxTitle = 0x100;

class VGridFormat : public VObject {
public:
    VGridFormat() = default;
    VGridFormat(const VGridFormat& format, int32_t mask) : VObject() { CopyFrom(format, mask); }
    VGridFormat(const VGridFormat& other) : VObject() { Assign(other); }
    VGridFormat& operator=(const VGridFormat& other) { Assign(other); return *this; }

    void Assign(const VGridFormat& format) { CopyFrom(format, kGridAllParts); }
    void CopyFrom(const VGridFormat& format, int32_t mask);
    // Every part compared exactly, the format texts too: a format whose
    // letters changed case is a changed format, stored again.
    bool IsEqual(const VGridFormat& format) const;

    // Texts are cut to kGridFormatTextCapacity units when set.
    void SetTextFormat(const std::u16string& t) { textFormat = CutGridText(t, kGridFormatTextCapacity); }
    void SetNumberFormat(const std::u16string& t) { numberFormat = CutGridText(t, kGridFormatTextCapacity); }
    void SetTrueText(const std::u16string& t) { trueText = CutGridText(t, kGridFormatTextCapacity); }
    void SetFalseText(const std::u16string& t) { falseText = CutGridText(t, kGridFormatTextCapacity); }
    void SetCheckBoxTitle(const std::u16string& t) { checkBoxTitle = CutGridText(t, kGridFormatTextCapacity); }

    std::u16string textFormat;
    std::u16string numberFormat;
    uint8_t dateFormat = 1;
    uint8_t timeFormat = 1;
    uint8_t pictureFormat = 1;
    uint8_t booleanDisplay = 1;  // 1 the true or false text, 2 a check box
    std::u16string trueText;
    std::u16string falseText;
    std::u16string checkBoxTitle;

    [[nodiscard]] int16_t ReadFromStream(VStream& stream, int32_t tag) override;
    [[nodiscard]] int16_t WriteToStream(VStream& stream, int32_t tag) const override;
    int32_t WriteChunk(GridChunkOutput& out) const;
    int32_t ReadChunk(const std::vector<uint8_t>& data, bool otherOrder);
};

// The process-wide templates.
VGridFont& DefaultColumnFont();
VGridFont& DefaultHeaderFont();
VGridFormat& DefaultColumnFormat();

// 2 (right) for numbers, times and dates (value kinds 2 to 7), 1 (left)
// for every other kind. Strings are left-aligned always: the program runs
// no right-to-left script, so the rule that right-aligns the strings of one
// never applies.
int32_t DefaultAlignmentForKind(int32_t valueKind);
// 2 (right) for the declared array types 3, 4 and 5 (real, date, time),
// else 1.
int32_t DefaultAlignmentForType(int32_t declaredType);
