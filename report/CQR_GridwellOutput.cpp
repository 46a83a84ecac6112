/*
 * Turns the calls of a report run into SYLK text through a report object that lives from Open to
 * Close. Open registers picture formats and fonts under keys derived from each column's number,
 * title rows and lines each start a new row, and the cells refer back to those keys. Cells fill a
 * row from left to right as they arrive, so a spreadsheet column and the document's column number
 * can differ. Close takes the finished text and hands it to the destination or to a replaceable
 * plug-in host.
 */
#include "report/CQR_GridwellOutput.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/GridwellHost.h"
#include "report/ReportText.h"

#include "framework/core/VValue.h"
#include "platform/toolbox/HookRegistry.h"

namespace {

class NullGridwellHost : public GridwellHost {};

NullGridwellHost sNullGridwell;
// Not null at any time: SetGridwellHost puts the null object back when given null, so callers need
// no check.
GridwellHost* sGridwell = &sNullGridwell;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kGridwellSlotListed = (RegisterDelegateSlot("GridwellHost",
    [](const void*) { return sGridwell != &sNullGridwell; }, nullptr), true);

} // namespace

// The host is kept by pointer and not owned, so it has to be replaced, with null if need be,
// before it is destroyed.
void SetGridwellHost(GridwellHost* host)
{
    sGridwell = host != nullptr ? host : &sNullGridwell;
}

GridwellHost& CurrentGridwellHost()
{
    return *sGridwell;
}

char SylkAlignmentLetter(int16_t justification)
{
    if (justification == -1 || justification == 9)
        return 'R';
    if (justification == 1 || justification == 11)
        return 'C';
    return 'L';
}

CQR_GridwellOutput::CQR_GridwellOutput(CQR_Document* document, std::string* destination)
    : CQR_Output(document), fDestination(destination)
{
}

// Compares addresses. A column that is not in the document gives 0, and its cell then asks for
// font key 0, which Open does not register.
int32_t CQR_GridwellOutput::ColumnNumber(const CQR_Column* column) const
{
    for (int16_t c = 0; c < Document()->CountColumns(); ++c)
        if (Document()->ColumnAt(c) == column)
            return c + 1;
    return 0;
}

bool CQR_GridwellOutput::Open()
{
    fReport = std::make_unique<SylkReport>();
    fReport->Begin();
    fRow = 0;
    fColumn = 0;
    const CQR_Document& doc = *Document();
    for (int16_t c = 0; c < doc.CountColumns(); ++c) {
        const CQR_Column& column = *doc.ColumnAt(c);
        if (!column.hidden)
            fReport->AddPictureFormat(c + 1, CellFormat(column, -1));
    }
    for (int16_t c = 0; c < doc.CountColumns(); ++c) {
        const CQR_Column& column = *doc.ColumnAt(c);
        if (column.hidden)
            continue;
        const int32_t n = c + 1;
        fReport->AddFont(-n, column.titleFont.name, column.titleFont.size, uint8_t(column.titleFont.style));
        fReport->AddFont(100 * n, column.dataFont.name, column.dataFont.size, uint8_t(column.dataFont.style));
        // The break lines' fonts: under keys no cell asks for.
        for (int16_t j = 1; j <= doc.GetBreakLevelCount() && size_t(j - 1) < column.breakLines.size(); ++j) {
            const CQR_FontInfo& font = column.breakLines[size_t(j - 1)].font;
            // Break level 1 of column 3 goes under -100003, apart from its title key -3 and its
            // data key 300.
            fReport->AddFont(-(100000 * j + n), font.name, font.size, uint8_t(font.style));
        }
    }
    return true;
}

void CQR_GridwellOutput::NextRow()
{
    fColumn = 0;
    fRow = fReport ? fReport->GetLastRow() + 1 : 0;
}

void CQR_GridwellOutput::PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t, bool, bool)
{
    // Owned from the first line on, so the early return frees the value too.
    std::unique_ptr<VValueSingle> owned(value);
    if (!fReport)
        return;
    ++fColumn;
    const std::string text = value != nullptr ? ValueMacText(*value, std::string()) : std::string();
    const CQR_Column* fontColumn = column != nullptr ? column : Document()->ColumnAt(0);
    const char letter = SylkAlignmentLetter(fontColumn != nullptr ? fontColumn->titleFont.justification : int16_t(0));
    fReport->PutFormat(fColumn, fRow, 0, -ColumnNumber(column), letter);
    fReport->PutCell(fColumn, fRow, text);
}

void CQR_GridwellOutput::PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated)
{
    std::unique_ptr<CGenValueArray> owned(values);
    if (!fReport)
        return;
    ++fColumn;
    // Just the first value is used. A repeated one leaves the text empty, yet the cell is still
    // put, so that the cells after it keep their spreadsheet column.
    const VValueSingle* value = values != nullptr && !repeated ? values->ValueAt(0) : nullptr;
    const std::string format = column != nullptr ? CellFormat(*column, kind) : std::string();
    const std::string text = value != nullptr ? ValueMacText(*value, format) : std::string();
    static const CQR_FontInfo kDefault;
    const CQR_FontInfo* font = &kDefault;
    if (column != nullptr) {
        if (kind < 2)
            font = &column->dataFont;
        else if (size_t(kind - 2) < column->breakLines.size())
            font = &column->breakLines[size_t(kind - 2)].font;
    }
    const int32_t n = ColumnNumber(column);
    // Break line cells name the data font's key as well; what they take from their own font is the
    // alignment.
    fReport->PutFormat(fColumn, fRow, n, 100 * n, SylkAlignmentLetter(font->justification));
    fReport->PutCell(fColumn, fRow, text);
}

void CQR_GridwellOutput::Close()
{
    // The move below leaves fReport null, so a second Close, or one without Open, ends here.
    if (!fReport)
        return;
    fReport->End();
    // The report object is done with either way: its text goes to the
    // destination, or to a window of the Gridwell plug-in (none shows
    // without that plug-in; the run is not affected).
    const std::unique_ptr<SylkReport> report = std::move(fReport);
    if (fDestination != nullptr)
        *fDestination = report->Text();
    else
        CurrentGridwellHost().ShowSylkInGridwellWindow(report->Text());
}
