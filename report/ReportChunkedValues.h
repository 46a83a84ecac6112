// The values of a report's columns taken a chunk of records at a time:
// when every column with a source is a plain field of the report's table
// (text, number or date), the run reads the fields' values of a chunk of
// the selection in one request instead of loading each record. Layer: the
// quick report.
#pragma once

#include "importexport/SelectionChunks.h"
#include "language/runtime/ElementTexts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQR_Document;
class VValueSingle;

class ReportChunkedValues {
public:
    // Null when a column's source needs its record loaded (a formula, a
    // variable, another table's field, a subtable's, a field of another
    // type).
    static std::unique_ptr<ReportChunkedValues> For(CQR_Document& document);
    ~ReportChunkedValues();

    // The chunk that holds position (0-based) of the selection's count
    // loaded; false when the request failed (reported there) or the values
    // came in arrays of another kind.
    bool Reach(int32_t position, int32_t count);
    // A new value of the column (its index in the document) for the record
    // at position, which the last Reach brought; null for a column without
    // source.
    VValueSingle* ValueOf(size_t column, int32_t position);
    // Whether the column's value at position, which the last Reach
    // brought, is a text of the same characters as the one it had at the
    // position before, which the column was given last (by ValueOf, or
    // found so here): the run then keeps the value it has.
    bool Repeats(size_t column, int32_t position);

    // The column's number at position, which the last Reach brought, for a
    // column whose array holds reals (as the value ValueOf would make
    // holds it); false for any other column.
    // (Inline: the run asks it for every number of every record.)
    bool RealAt(size_t column, int32_t position, double* number)
    {
        if (column >= fArrayOfColumn.size() || fArrayOfColumn[column] < 0 || !fLoader.Holds(position))
            return false;
        const size_t array = size_t(fArrayOfColumn[column]);
        const size_t at = size_t(position - fLoader.First());
        if (array >= fReals.size() || at >= fReals[array].size())
            return false;
        *number = fReals[array][at];
        fLastPosition[column] = position;
        return true;
    }

private:
    ReportChunkedValues(int16_t table, std::vector<int16_t> fields, std::vector<int32_t> arrayOfColumn);
    VValueSingle* MakeValue(size_t column, int32_t position);
    // The column's text at position (truncated as a field's text is), or
    // false for a column whose array holds no texts.
    bool TextAt(size_t column, int32_t position, std::string* text);
    // A text array's elements in its block (none: not a text array).
    struct TextBlock {
        Handle block = nullptr;
        int64_t held = 0;
        int32_t last = -1;
    };
    // Whether elements a and b of the text array have the same characters.
    static bool SameTexts(const TextBlock& texts, int32_t a, int32_t b);
    SelectionChunkLoader fLoader;
    std::vector<int32_t> fArrayOfColumn;   // -1: no source
    std::vector<std::unique_ptr<ElementTexts>> fTexts;   // by array, for the loaded chunk's text arrays
    // By array, the loaded chunk's numbers of a real array (element r + 1
    // at r), read once for every column that shows the field; empty for
    // the other arrays.
    std::vector<std::vector<double>> fReals;
    std::vector<TextBlock> fTextBlocks;   // by array, for the loaded chunk
    std::vector<int32_t> fLastPosition;   // by column: the position of the value given last
    std::string fScratch;
    // The text of each column's last text value and that value: sorted
    // records repeat their texts, which are then copied, not made again.
    struct LastText {
        std::string text;
        std::unique_ptr<VValueSingle> value;
    };
    std::vector<LastText> fLastTexts;
    // A field shown in more than one column: the value made for the first
    // of them at a position, copied for the others.
    struct Shared {
        int32_t position = -1;
        std::unique_ptr<VValueSingle> value;
    };
    std::vector<Shared> fShared;   // by field; only fields of two columns or more
};
