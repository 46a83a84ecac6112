// Fuzz target: the HTML report output's page template. The first byte
// picks the cell kinds, the repeated flags and how many lines are made;
// the rest is the template, cut into its title, row and column parts,
// filled with the cells of a three-column report (one column hidden from
// the numbering's point of view by its place only) and put back into the
// page.
#include "fuzz/FuzzSupport.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/CQR_HTML_Output.h"
#include "report/ReportText.h"
#include "report/tests/ReportTestStructure.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static ReportTestStructure structure;
    if (size == 0)
        return 0;
    const uint8_t choice = data[0];
    const std::string page(reinterpret_cast<const char*>(data + 1), size - 1);
    CQR_Document document(nullptr, 1);
    for (int c = 0; c < 3; ++c) {
        CQR_Column* column = document.AppendColumn();
        column->title = "T<" + std::to_string(c) + ">\n";
        column->dataFont.style = int16_t(choice & 7);
        column->dataFont.alternate = (choice & 8) != 0 ? 0x00FF00 : -1;
        column->breakLines.resize(1);
    }
    auto* output = new CQR_HTML_Output(&document, std::string());
    document.SetOutput(output);
    output->SetTemplate(page);
    if (!output->Open())
        return 0;
    output->StartTitleRow();
    for (int16_t c = 0; c < 3; ++c)
        output->PutTitleCell(NewTextValue(document.ColumnAt(c)->title), document.ColumnAt(c), -1, true, true);
    output->EndTitleRow();
    const int lines = 1 + (choice >> 4 & 3);
    for (int l = 0; l < lines; ++l) {
        const int16_t kind = (choice & 0x40) != 0 && l == lines - 1 ? 2 : 1;
        output->StartLine(kind);
        for (int16_t c = 0; c < 3; ++c) {
            auto* values = new CGenValueArray;
            values->AppendValue(NewTextValue("v&" + std::to_string(l * 3 + c) + "\xA5"));
            if (kind == 2)
                values->AppendValue(NewTextValue("second"));
            output->PutCell(values, document.ColumnAt(c), kind, (choice & 0x80) != 0 && c == 0);
        }
        output->PutCell(nullptr, nullptr, kind, false);
        output->EndLine();
    }
    output->AssemblePage();
    return 0;
}
