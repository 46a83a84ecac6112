// Fuzz target: the documents and settings a record import reads. The first
// byte chooses the reader (0 delimited text, 1 fixed-width text with its
// recognition, 2 import settings, 3 export settings, 4 DIF, 5 SYLK, 6 the
// native format, whose records' typed values are read as well, 7 DBF), the
// second the
// layout (bit 0 the PC platform, bit 1 column titles, bits 2-3 the first
// line, bits 4-5 the field delimiter: tab, comma, semicolon, a two-character
// text; bits 6-7 the record delimiter: CR, CR LF, LF, a three-character
// text); the rest is the document or the settings stream. Every record read
// has exactly one text per column; a damaged document gives no record and
// says why; the records of a DIF or SYLK document, written again as letters
// and read back, come back as they were (line breaks and delimiters as
// spaces); settings read and written again must write the same bytes a
// second time.
#include "fuzz/FuzzSupport.h"

#include "importexport/DbfFormat.h"
#include "importexport/IE_Settings.h"
#include "importexport/NativeFormat.h"
#include "importexport/TextFormats.h"

#include "framework/core/HandleHelpers.h"
#include "framework/files/ByteBuffer.h"
#include "framework/files/ValueSerialisation.h"
#include "framework/util/ValueCell.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzimportdocument {

TextLayout LayoutOf(uint8_t options)
{
    static const char* const kFields[] = {"\t", ",", ";", "|;"};
    static const char* const kRecords[] = {"\r", "\r\n", "\n", "#\r\n"};
    TextLayout layout;
    layout.platform = (options & 1) != 0 ? kPlatformPC : kPlatformMac;
    layout.columnTitles = (options & 2) != 0;
    layout.firstLine = 1 + ((options >> 2) & 3);
    layout.fieldDelimiter = kFields[(options >> 4) & 3];
    layout.recordDelimiter = kRecords[(options >> 6) & 3];
    return layout;
}

void CheckDocument(const ImportedDocument& document)
{
    if (document.columns.size() > size_t(kMaxDocumentColumns) || document.rows.size() != document.hasValue.size())
        std::abort();
    for (size_t i = 0; i < document.rows.size(); ++i)
        if (document.rows[i].size() != document.columns.size() || document.hasValue[i].size() != document.columns.size())
            std::abort();
}

// What a reader gave: a document it read is checked, a damaged one must
// hold no record and a reason.
void CheckRead(int16_t result, const ImportedDocument& document)
{
    if (result == 0)
        CheckDocument(document);
    if (result == kReadDamaged && (!document.rows.empty() || document.problem.empty()))
        std::abort();
}

// The records written again in the same format, as letters, and read back.
void CheckRewritten(const ImportedDocument& document, bool dif)
{
    if (document.rows.empty() || document.columns.empty())
        return;
    TextLayout layout;
    layout.platform = kPlatformMac;   // no character conversion on the way
    std::vector<ExportColumnLayout> columns(document.columns.size(), ExportColumnLayout{"", kColumnAlpha, 0});
    std::string out;
    if (dif)
        DIF_IE::WriteHeader(layout, int32_t(document.rows.size()), int32_t(columns.size()), &out);
    else
        SYLK_IE::WriteHeader(layout, &out);
    std::vector<std::vector<std::string>> expected;
    for (size_t r = 0; r < document.rows.size(); ++r) {
        std::vector<std::string> row = document.rows[r];
        for (std::string& value : row) {
            if (value.size() > size_t(kMaxLongField) / 2)
                return;   // doubled quotes could make a line longer than the longest
            for (char& c : value)
                if (c == '\t' || c == '\r' || c == '\n')
                    c = ' ';
        }
        if (dif)
            DIF_IE::WriteRecord(layout, columns, row, &out);
        else
            SYLK_IE::WriteRecord(layout, columns, row, int32_t(r + 1), &out);
        expected.push_back(std::move(row));
    }
    if (dif)
        DIF_IE::WriteTrailer(layout, &out);
    else
        SYLK_IE::WriteTrailer(layout, &out);
    ImportedDocument again;
    const std::vector<uint8_t> bytes(out.begin(), out.end());
    const int16_t result = dif ? DIF_IE::AnalyseDocument(bytes, layout, &again) : SYLK_IE::AnalyseDocument(bytes, layout, &again);
    if (result != 0 || again.rows != expected)
        std::abort();
}

} // namespace fuzzimportdocument

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fuzzimportdocument;
    FuzzInitFramework();
    if (size < 2)
        return 0;
    const std::vector<uint8_t> bytes(data + 2, data + size);
    TextLayout layout = LayoutOf(data[1]);
    ImportedDocument document;
    switch (data[0] % 8) {
    case 7:
        CheckRead(DBF_IE::AnalyseDocument(bytes, layout, &document), document);
        break;
    case 6: {
        NativeDocument native;
        const int16_t read = _KQ_IE::AnalyseDocument(bytes, &native);
        if (read == kNativeDamaged && (!native.records.empty() || native.problem.empty()))
            std::abort();
        if (read != 0)
            break;
        for (const std::vector<uint8_t>& record : native.records) {
            Handle block = NewHandleKeepErr(int32_t(record.size()));
            if (block == nullptr)
                break;
            if (!record.empty())
                std::memcpy(*block, record.data(), record.size());
            ByteBuffer buffer{};
            BufferInitOnHandle(&buffer, native.swapValues, block);
            for (size_t i = 0; i < native.columns.size(); ++i) {
                ValueCell cell{};
                if (BufferReadTypedValue(&buffer, &cell) != 0)
                    break;
                ClearValue(&cell);
            }
            BufferDispose(&buffer);
        }
        break;
    }
    case 0:
        if (TEXT_IE::AnalyseDocument(bytes, layout, &document) == 0)
            CheckDocument(document);
        break;
    case 1: {
        layout.fieldDelimiter.clear();
        bool header = false;
        (void)FxTEXT_IE::RecogniseFixedWidth(bytes, layout, &header);   // any answer will do
        if (FxTEXT_IE::AnalyseDocument(bytes, layout, &document) == 0)
            CheckDocument(document);
        for (const DocumentColumn& column : document.columns)
            if (column.width < 0)
                std::abort();
        break;
    }
    case 4:
    case 5: {
        const bool dif = data[0] % 8 == 4;
        const int16_t read =
            dif ? DIF_IE::AnalyseDocument(bytes, layout, &document) : SYLK_IE::AnalyseDocument(bytes, layout, &document);
        CheckRead(read, document);
        if (read == 0 && layout.platform == kPlatformMac)
            CheckRewritten(document, dif);
        break;
    }
    default: {
        const bool forImport = data[0] % 8 == 2;
        IE_Settings settings;
        std::string problem;
        if (!ReadSettings(bytes, forImport, &settings, &problem))
            break;
        std::vector<uint8_t> once;
        WriteSettings(settings, forImport, &once);
        IE_Settings again;
        if (!ReadSettings(once, forImport, &again, &problem))
            std::abort();
        std::vector<uint8_t> twice;
        WriteSettings(again, forImport, &twice);
        if (once != twice)
            std::abort();
        break;
    }
    }
    return 0;
}
