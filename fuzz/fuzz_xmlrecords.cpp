// Fuzz target: the reader of XML import documents. Whatever the bytes, the
// reader ends; a document it reads has one value per column in every
// record, and writing its records again and reading that document gives
// the same columns and records (a carriage return, "<", "&" and letters the
// Mac set has included). The first byte chooses a validating read.
#include "importexport/xml/XmlRecords.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    XmlImportOptions options;
    options.validate = (data[0] & 1) != 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    XmlRecords records;
    const int16_t result = XML_IE::AnalyseDocument(bytes, options, &records);
    if (result != kXmlReadOk) {
        if (!records.rows.empty())
            std::abort();   // a refused document keeps nothing
        return 0;
    }
    if (records.rows.size() != records.hasValue.size() || records.firstValues.size() != records.columnNames.size())
        std::abort();
    for (size_t i = 0; i < records.rows.size(); ++i)
        if (records.rows[i].size() != records.columnNames.size()
            || records.hasValue[i].size() != records.columnNames.size())
            std::abort();
    // Written again (names as they came, where they are still XML names
    // in the Mac set), the same records come back.
    XmlExportLayout layout;
    layout.encoding = "UTF-8";
    layout.makeNames = false;
    layout.tableName = "Records";
    layout.columnNames = records.columnNames;
    XML_IE writer;
    std::string out;
    std::string problem;
    if (!writer.WriteHeader(layout, &out, nullptr, &problem))
        return 0;
    for (const std::vector<std::string>& row : records.rows)
        if (!writer.WriteRecord(row, &out, &problem))
            return 0;   // a control character of an XML 1.1 document
    writer.WriteTrailer(&out);
    XmlRecords again;
    if (XML_IE::AnalyseDocument(std::vector<uint8_t>(out.begin(), out.end()), {}, &again) != kXmlReadOk)
        std::abort();
    if (!records.rows.empty() && (again.columnNames != records.columnNames || again.rows != records.rows))
        std::abort();
    if (records.rows.empty() && !again.rows.empty())
        std::abort();
    return 0;
}
