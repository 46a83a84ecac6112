// The attribute records every part of a chart shares (fill, pen, text style,
// value format reference) and the attribute tables that hold one per series
// or per category: a block with a 16-bit count, then that many entries of
// the record's stored size (14, 16 or 10 bytes), numbered from 1. Entries
// are read and written field by field; a table owns nothing but its bytes.
// Layer: chart.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <cstdint>

namespace plotwell {

constexpr uint8_t kFillColor = 1;     // a colour with a shade
constexpr uint8_t kFillPattern = 2;   // an 8-byte pattern
constexpr int16_t kFullShade = 10000;
constexpr int16_t kDefaultPenWidth = 256;

struct ChartFill {
    uint8_t kind = kFillColor;
    uint32_t color = 0;              // red, green, blue in the three high bytes
    int16_t shade = 0;               // hundredths of a percent (kind 1)
    uint8_t pattern[8] = {};         // kind 2
};

struct ChartPen {
    ChartFill fill;
    int16_t width = kDefaultPenWidth;   // 1/1024 point
};

struct ChartTextStyle {
    int16_t font = 1;
    int16_t size = 9;
    uint8_t face = 0;
    uint32_t color = 0;
};

// The sizes of the stored records, which the tables hold.
constexpr int32_t kFillBytes = 14;
constexpr int32_t kPenBytes = 16;
constexpr int32_t kTextStyleBytes = 10;

void WriteFill(const ChartFill& fill, uint8_t* bytes);
ChartFill ReadFill(const uint8_t* bytes);
void WritePen(const ChartPen& pen, uint8_t* bytes);
ChartPen ReadPen(const uint8_t* bytes);
void WriteTextStyle(const ChartTextStyle& style, uint8_t* bytes);
ChartTextStyle ReadTextStyle(const uint8_t* bytes);
// No shade: kind 1, colour 0, shade 0. Full: kind 1, colour 0, shade 10000.
ChartFill NoShadeFill();
ChartFill FullShadeFill();

// The kinds of table.
enum class AttributeTable : uint8_t { Fills, Pens, TextStyles };

// A table of count entries, each at its kind's default (fills: no shade;
// pens: full shade, width 256; text styles: font 1, size 9).
[[nodiscard]] OSErr NewAttributeTable(AttributeTable kind, int16_t count, Handle* out);
int16_t AttributeTableCount(Handle table);
// Nothing when the count is unchanged; growth initialises only the entries
// it adds, shrinking drops the last ones.
[[nodiscard]] OSErr ResizeAttributeTable(AttributeTable kind, int16_t count, Handle table);
[[nodiscard]] inline OSErr ResizeFillTable(int16_t count, Handle table)
{
    return ResizeAttributeTable(AttributeTable::Fills, count, table);
}
[[nodiscard]] inline OSErr ResizePenTable(int16_t count, Handle table)
{
    return ResizeAttributeTable(AttributeTable::Pens, count, table);
}
[[nodiscard]] inline OSErr ResizeTextStyleTable(int16_t count, Handle table)
{
    return ResizeAttributeTable(AttributeTable::TextStyles, count, table);
}
[[nodiscard]] OSErr DuplicateAttributeTable(Handle table, Handle* out);
void DisposeAttributeTable(Handle* variable);
// The entries from index on (1-based) to their kind's default.
void InitAttributeEntries(AttributeTable kind, int16_t from, Handle table);
// Fills from index on take the defaults in turn, default (index mod count)
// first, wrapping to the first after the last.
void FillEntriesFromDefaults(int16_t from, Handle table, Handle defaults);

bool GetFillEntry(Handle table, int16_t index, ChartFill* out);
void SetFillEntry(Handle table, int16_t index, const ChartFill& fill);
bool GetPenEntry(Handle table, int16_t index, ChartPen* out);
void SetPenEntry(Handle table, int16_t index, const ChartPen& pen);
bool GetTextStyleEntry(Handle table, int16_t index, ChartTextStyle* out);
void SetTextStyleEntry(Handle table, int16_t index, const ChartTextStyle& style);

} // namespace plotwell
