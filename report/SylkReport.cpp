/*
 * Appends SYLK records to one growing text. Begin starts the text and resets the numbering, so it
 * comes first; fonts and picture formats have to be added before the cells that name them, because
 * PutFormat leaves out a field whose key is not known. The last column and row are shared by
 * format and cell records.
 */
#include "report/SylkReport.h"

namespace {

constexpr char kEndOfRecord = 13;

} // namespace

void SylkReport::Begin()
{
    fText = "ID;PKQREPORT;N;E";
    fText += kEndOfRecord;
    fFonts.clear();
    fPictures.clear();
    fFontCount = 0;
    fPictureCount = 0;
    fLastColumn = 0;
    fLastRow = 0;
}

void SylkReport::AddPictureFormat(int32_t key, const std::string& format)
{
    fText += "P;P" + format;
    fText += kEndOfRecord;
    // The number rises for a repeated key too, since its record was written: after keys 5, 5 and 7
    // the key 7 has number 3.
    fPictures.emplace(key, ++fPictureCount);   // a key added again keeps its first record
}

void SylkReport::AddFont(int32_t key, const std::string& name, int16_t size, uint8_t style)
{
    fText += "P;F" + name + ";M";
    // The size is written in twentieths of a point: 12 becomes 240.
    Number(int32_t(size) * 20);
    fText += ';';
    if (style != 0) {
        fText += 'S';
        const char letters[] = {'B', 'I', 'U', 'O', 'H'};
        for (int bit = 0; bit < 5; ++bit)
            if (style & (1 << bit))
                fText += letters[bit];
    }
    fText += kEndOfRecord;
    fFonts.emplace(key, ++fFontCount);   // as above
}

// A coordinate is written only when it differs from the last one: a first format at column 2, row
// 3 writes X2;Y3; and the record of the same cell after it writes neither.
void SylkReport::Position(int32_t column, int32_t row)
{
    if (column != fLastColumn) {
        fLastColumn = column;
        fText += 'X';
        Number(column);
        fText += ';';
    }
    if (row != fLastRow) {
        fLastRow = row;
        fText += 'Y';
        Number(row);
        fText += ';';
    }
}

void SylkReport::PutFormat(int32_t column, int32_t row, int32_t pictureKey, int32_t fontKey, char alignment)
{
    fText += "F;";
    Position(column, row);
    if (const auto picture = fPictures.find(pictureKey); picture != fPictures.end()) {
        fText += 'P';
        Number(picture->second);
        fText += ';';
    }
    if (const auto font = fFonts.find(fontKey); font != fFonts.end()) {
        fText += "SM";
        Number(font->second);
        fText += alignment;
        fText += ';';
    }
    fText += kEndOfRecord;
}

void SylkReport::PutCell(int32_t column, int32_t row, const std::string& text)
{
    fText += "C;";
    Position(column, row);
    fText += 'K' + text;
    fText += kEndOfRecord;
}

void SylkReport::End()
{
    fText += 'E';
    fText += kEndOfRecord;
}
