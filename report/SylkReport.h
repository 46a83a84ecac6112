// A quick report as a SYLK spreadsheet text, built record by record: the
// header, picture-format and font records, a format record and a cell
// record per cell, the end record. Every record ends with a carriage
// return alone; cell texts go as they are (no quotes added). The n-th font
// (picture) record added has the number n; formats name them by the key
// they were added under. Texts are bytes of the Mac character set.
// Layer: the quick report.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class SylkReport {
public:
    void Begin();
    void AddPictureFormat(int32_t key, const std::string& format);
    // Size in points; style bits 1 bold, 2 italic, 4 underline, 8 outline,
    // 16 shadow.
    void AddFont(int32_t key, const std::string& name, int16_t size, uint8_t style);
    // alignment: 'L', 'C' or 'R'.
    void PutFormat(int32_t column, int32_t row, int32_t pictureKey, int32_t fontKey, char alignment);
    void PutCell(int32_t column, int32_t row, const std::string& text);
    void End();
    int32_t GetLastRow() const { return fLastRow; }
    const std::string& Text() const { return fText; }

private:
    void Position(int32_t column, int32_t row);
    void Number(int32_t n) { fText += std::to_string(n); }

    std::string fText;
    // The fonts' and picture formats' numbers in the document by their keys.
    using SylkRefList = std::map<int32_t, int32_t>;
    SylkRefList fFonts;
    SylkRefList fPictures;
    int32_t fFontCount = 0;
    int32_t fPictureCount = 0;
    int32_t fLastColumn = 0;
    int32_t fLastRow = 0;
};
