// Fuzz target: a fixed-width document cut by the column widths the user
// set (the import dialog's boundaries) instead of those its analysis
// finds. The first byte is the layout (as fuzz_importdocument's second:
// bit 0 the PC platform, bit 1 column titles, bits 2-3 the first line,
// bits 6-7 the record delimiter; no field delimiter), the second the count
// of widths (0 to 16), then one signed byte per width (a width of 0 or
// less gives no column); the rest is the document. Every record read has
// exactly one text per column, each text fits its column's width, the
// columns are the positive widths in order, and a title line only names
// them.
#include "fuzz/FuzzSupport.h"

#include "importexport/TextFormats.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 2)
        return 0;
    static const char* const kRecords[] = {"\r", "\r\n", "\n", "#\r\n"};
    const uint8_t options = data[0];
    TextLayout layout;
    layout.platform = (options & 1) != 0 ? kPlatformPC : kPlatformMac;
    layout.columnTitles = (options & 2) != 0;
    layout.firstLine = 1 + ((options >> 2) & 3);
    layout.fieldDelimiter.clear();
    layout.recordDelimiter = kRecords[(options >> 6) & 3];
    const size_t count = data[1] % 17;
    if (size < 2 + count)
        return 0;
    std::vector<int16_t> positive;
    for (size_t i = 0; i < count; ++i) {
        layout.columnWidths.push_back(int16_t(int8_t(data[2 + i])));
        if (layout.columnWidths.back() > 0)
            positive.push_back(layout.columnWidths.back());
    }
    if (positive.empty())
        layout.columnWidths.clear();   // no width given: the analysis finds them
    const std::vector<uint8_t> bytes(data + 2 + count, data + size);
    ImportedDocument document;
    const int16_t read = FxTEXT_IE::AnalyseDocument(bytes, layout, &document);
    if (read != 0)
        return 0;
    if (document.rows.size() != document.hasValue.size())
        std::abort();
    if (!positive.empty()) {
        if (document.columns.size() != positive.size())
            std::abort();
        for (size_t c = 0; c < positive.size(); ++c)
            if (document.columns[c].width != positive[c])
                std::abort();
    }
    for (size_t r = 0; r < document.rows.size(); ++r) {
        if (document.rows[r].size() != document.columns.size() || document.hasValue[r].size() != document.columns.size())
            std::abort();
        // A text is at most its width (a PC document's characters may
        // convert to as many of the program's).
        for (size_t c = 0; c < document.columns.size(); ++c)
            if (!positive.empty() && document.rows[r][c].size() > size_t(document.columns[c].width))
                std::abort();
    }
    return 0;
}
