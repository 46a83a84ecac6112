/*
 * Lays a report out on printer pages: a host supplies pages and dialogs, a session holds one print
 * job and its painter, and the output tracks the vertical position. Open starts the job and works
 * out the drawing area, StartPage draws the bands, and a line runs from StartLine through PutCell
 * to EndLine. PutCell measures and buffers, because fills and borders need the height of the
 * tallest cell; EndLine draws. fLineMemory keeps, by column position, the stretch of cells on the
 * page whose borders are still to be closed. The output works in points, the session's metrics in
 * hundredths of a millimetre.
 */
#include "report/CQR_Printer_Output.h"

#include "report/CGenValueArray.h"
#include "report/CQR_Document.h"
#include "report/ReportPrintHost.h"
#include "report/ReportText.h"

#include "language/commands/CommandFrame.h"

#include "db/engine/EnginePictures.h"

#include "framework/core/VValue.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdlib>
#include <ctime>

namespace {

class NullReportPrintHost : public ReportPrintHost {};

NullReportPrintHost sNullHost;
ReportPrintHost* sHost = &sNullHost;

// Listed with the program's delegate slots: unset while the null one holds it.
const bool kHostSlotListed = (RegisterDelegateSlot("ReportPrintHost",
    [](const void*) { return sHost != &sNullHost; }, nullptr), true);

// A page has one pixel a point: 72 to the inch.
constexpr double kPagePixelsPerInch = 72;

constexpr uint32_t kWhite = 0xFFFFFF;
// Stands in fLineKind after a title row, so that the next line counts as a change of kind.
constexpr int32_t kTitleLineKind = -1000;

CQR_BorderEntry NoBorder()
{
    return CQR_BorderEntry{kBorderStyleNoneToo, -1};
}

// Every code replaced, its letters in either case.
std::string ReplaceCode(const std::string& text, char code, const std::string& with)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The code must be given in lower case, since just the text's letter is folded. On page 4,
        // ##p gives #4: the first sign is copied as it stands and the second starts the code.
        if (text[i] == '#' && i + 1 < text.size() && std::tolower(uint8_t(text[i + 1])) == code) {
            out += with;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string ClockText(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[64] = {};
    (void)std::strftime(text, sizeof text, format, &parts);   // the formats fit
    return text;
}

} // namespace

// Null restores the null host. The pointer is not owned, so a host has to be taken out again
// before it is destroyed.
void SetReportPrintHost(ReportPrintHost* host)
{
    sHost = host != nullptr ? host : &sNullHost;
}

ReportPrintHost& CurrentReportPrintHost()
{
    return *sHost;
}

// An inch is 72 points or 2540 units. The fraction is cut off: 10 points give 352.
int32_t PointsToHundredthsMM(int32_t points)
{
    return int32_t(points * 2.54 / kPagePixelsPerInch * 1000);
}

// The float constant lies slightly above 0.001, which helps keep whole results from being cut to
// the number below: 2540 units give 72.
int32_t HundredthsMMToPoints(int32_t hundredths)
{
    return int32_t(hundredths * double(0.001f) * kPagePixelsPerInch * 0.39370078740157477);
}

// --- the print session ---

CReportPrintSession::CReportPrintSession()
{
    CurrentReportPrintHost().OpenPrinter();
    ComputeMetrics();
}

CReportPrintSession::~CReportPrintSession()
{
    // The painter exists while a document is open, so one that was already ended is not closed a
    // second time.
    if (fPainter)
        EndDocument();
    CurrentReportPrintHost().ClosePrinter();
}

void CReportPrintSession::ComputeMetrics()
{
    const ReportPaper paper = CurrentReportPrintHost().Paper();
    fLandscape = paper.right - paper.left > paper.bottom - paper.top;
    fPaperWidth = PointsToHundredthsMM(paper.width);
    fPaperHeight = PointsToHundredthsMM(paper.height);
    fMargins[0] = PointsToHundredthsMM(paper.left);
    fMargins[1] = PointsToHundredthsMM(paper.top);
    // The right and bottom margins are what lies beyond the printable edge: with a paper width of
    // 600 and the edge at 580, 20 points give 705 units.
    fMargins[2] = PointsToHundredthsMM(paper.width - paper.right);
    fMargins[3] = PointsToHundredthsMM(paper.height - paper.bottom);
}

CReportPainter* CReportPrintSession::StartDocument(const std::string& jobName)
{
    ReportPrintHost& host = CurrentReportPrintHost();
    host.SetJobName(jobName);
    NativeDCRef page = host.OpenPage();
    if (page == nullptr || host.Cancelled() || host.PrintError() != 0) {
        // A page can be handed out although the job is cancelled or in error; it is finished
        // before the document closes.
        if (page != nullptr)
            host.FinishPage();
        host.CloseDocument();
        return nullptr;
    }
    fPainter = std::make_unique<CReportPainter>(page);
    fPageOpen = true;
    return fPainter.get();
}

bool CReportPrintSession::NextPage()
{
    ReportPrintHost& host = CurrentReportPrintHost();
    if (fPageOpen)
        host.FinishPage();
    // Cleared before the checks, so that EndDocument does not finish the old page again when no
    // new one follows.
    fPageOpen = false;
    // A job stopped at the page just finished (the preview's Stop) opens
    // no other.
    if (host.Cancelled())
        return false;
    NativeDCRef page = host.OpenPage();
    if (page == nullptr || host.Cancelled() || host.PrintError() != 0) {
        if (page != nullptr)
            host.FinishPage();
        return false;
    }
    host.SetProgressPosition(0);
    if (!fPainter)
        return false;
    // The same painter goes on with the new page, so the pointer held by the printer output stays
    // valid.
    fPainter->SetPort(page);
    fPageOpen = true;
    return true;
}

void CReportPrintSession::EndDocument()
{
    ReportPrintHost& host = CurrentReportPrintHost();
    if (fPageOpen)
        host.FinishPage();
    fPageOpen = false;
    host.CloseDocument();
    fPainter.reset();
}

bool CReportPrintSession::SetUpPage()
{
    if (!CurrentReportPrintHost().RunPageSetupDialog())
        return false;
    // The dialog may have changed the paper, so the metrics are read again.
    ComputeMetrics();
    return true;
}

bool CReportPrintSession::RunPrintDialog()
{
    if (!CurrentReportPrintHost().RunPrintDialog())
        return false;
    ComputeMetrics();
    return true;
}

void CReportPrintSession::GetMargins(int32_t out[4]) const
{
    std::copy(fMargins, fMargins + 4, out);
}

void CReportPrintSession::GetPrintableSize(int32_t* width, int32_t* height) const
{
    *width = fPaperWidth - fMargins[0] - fMargins[2];
    *height = fPaperHeight - fMargins[1] - fMargins[3];
}

void CReportPrintSession::GetPaperSize(int32_t* width, int32_t* height) const
{
    *width = fPaperWidth;
    *height = fPaperHeight;
}

// --- the printer output ---

CQR_Printer_Output::CQR_Printer_Output(CQR_Document* document, bool noPrintDialog)
    : CQR_Output(document), fNoPrintDialog(noPrintDialog)
{
}

CQR_Printer_Output::~CQR_Printer_Output()
{
    fSession.reset();
    if (fPrintRecord != nullptr)
        TbDisposeHandle(fPrintRecord);
}

void CQR_Printer_Output::SetPrintRecord(Handle record)
{
    // Setting the record already held must not dispose of it.
    if (fPrintRecord != nullptr && fPrintRecord != record)
        TbDisposeHandle(fPrintRecord);
    fPrintRecord = record;
}

CQR_PrinterPreviewOutput::CQR_PrinterPreviewOutput(CQR_Document* document, const CQR_Output* standsFor)
    : CQR_Printer_Output(document, /*noPrintDialog=*/false)
{
    // The record is copied because each output disposes of its own; a shared handle would be
    // disposed of twice. When no memory is left for the copy, the preview goes on without a
    // record.
    Handle kept = standsFor != nullptr ? standsFor->GetPrintRecord() : nullptr;
    if (kept != nullptr) {
        const int32_t size = TbGetHandleSize(kept);
        Handle copy = TbNewHandle(size);
        if (copy != nullptr) {
            std::memcpy(*copy, *kept, size_t(size));
            SetPrintRecord(copy);
        }
    }
    fPreviewBefore = CurrentReportPrintHost().SetPreview(true);
}

CQR_PrinterPreviewOutput::~CQR_PrinterPreviewOutput()
{
    (void)CurrentReportPrintHost().SetPreview(fPreviewBefore);   // the setting it replaced comes back
}

// Made on first use, because making a session opens the printer.
CReportPrintSession* CQR_Printer_Output::GetPrintSession()
{
    if (!fSession)
        fSession = std::make_unique<CReportPrintSession>();
    return fSession.get();
}

int16_t CQR_Printer_Output::GetError() const
{
    return CurrentReportPrintHost().PrintError();
}

int32_t CQR_Printer_Output::GetPageWidth() const
{
    const ReportPaper paper = CurrentReportPrintHost().Paper();
    return paper.right - paper.left;
}

bool CQR_Printer_Output::SetUpPage()
{
    const bool changed = GetPrintSession()->SetUpPage();
    // Dropping the session closes the printer and destroys its painter, so this belongs outside a
    // run. Open then starts a session with fresh metrics.
    fSession.reset();
    return changed;
}

bool CQR_Printer_Output::WouldOverflow(int16_t height)
{
    // An exact fit is allowed: with the area ending at 720 and the position at 700, a height of 20
    // fits and 21 does not. The footer band is not subtracted here.
    return fPosition + height > fArea.y + fArea.height;
}

bool CQR_Printer_Output::Open()
{
    if (fSession)
        Close();
    fNumbers.Clear();
    // Asked before the session is made, since that already opens the printer.
    if (!CurrentReportPrintHost().HasPrinter()) {
        SetOKStatus(0);   // no printer: as a refused print dialog
        return false;
    }
    CReportPrintSession* session = GetPrintSession();
    if (Document()->GetShowPrintDialog() && !fNoPrintDialog && !session->RunPrintDialog()) {
        SetOKStatus(0);
        fSession.reset();
        return false;
    }
    // Null when the job could not start. Open still returns true, and the drawing code checks for
    // it.
    fPainter = session->StartDocument(std::string());
    const CQR_Document& doc = *Document();
    const int32_t left = doc.Margin(0);
    const int32_t top = doc.Margin(1);
    const int32_t right = doc.Margin(2);
    const int32_t bottom = doc.Margin(3);
    // One negative margin is enough to send all four the other way. Here a left margin of 10 with
    // a printer margin of 18 points starts the area at 28.
    if (left >= 0 && top >= 0 && right >= 0 && bottom >= 0) {
        // The document's margins lie inside the printer's own: the area
        // is what the printer draws on less the document's margins.
        int32_t minimum[4];
        session->GetMinimumMargins(minimum);
        int32_t width = 0;
        int32_t height = 0;
        session->GetPrintableSize(&width, &height);
        fArea.x = left + HundredthsMMToPoints(minimum[0]);
        fArea.y = top + HundredthsMMToPoints(minimum[1]);
        fArea.width = HundredthsMMToPoints(width) - left - right;
        fArea.height = HundredthsMMToPoints(height) - top - bottom;
    } else {
        int32_t width = 0;
        int32_t height = 0;
        session->GetPaperSize(&width, &height);
        // The margins count from the paper's edge with their sign turned: -36 on the left starts
        // 36 points in, and a paper 595 wide with -36 on both sides leaves 523.
        fArea.x = -left;
        fArea.y = -top;
        fArea.width = HundredthsMMToPoints(width) + left + right;
        fArea.height = HundredthsMMToPoints(height) + top + bottom;
    }
    fPageCount = 0;
    fLineMemory.clear();
    return true;
}

void CQR_Printer_Output::Close()
{
    // When a failed page change has already closed the page, the session's destructor ends the
    // document instead.
    if (fSession && fSession->PageOpen())
        fSession->EndDocument();
    fSession.reset();
    fPainter = nullptr;
    fLineCells.reset();
}

void CQR_Printer_Output::Progress(int32_t position)
{
    CurrentReportPrintHost().SetProgressPosition(position);
}

bool CQR_Printer_Output::StartPage()
{
    // The first page is not held to the limit. With a last page of 3, the fourth call returns
    // false and sets OK to 0.
    if (fPageCount >= 1 && fPageCount >= CurrentReportPrintHost().LastPage()) {
        SetOKStatus(0);
        CQR_Output::EndPage();
        return false;
    }
    ++fPageCount;
    // StartDocument has already opened page one, so the session is asked for a page from the
    // second one on.
    if (fPageCount > 1 && (!fSession || !fSession->NextPage())) {
        CQR_Output::EndPage();
        return false;
    }
    fPosition = fArea.y;
    Progress(fPosition);
    // The header moves fPosition below itself; the footer leaves it alone.
    DrawBand(true);
    DrawBand(false);
    // At 0 the next line shows repeated values again, so that a group's value appears once more at
    // the top of the page.
    fLineCounter = 0;
    fLineMemory.clear();
    return CQR_Output::StartPage();
}

void CQR_Printer_Output::DrawBand(bool header)
{
    const CQR_HeaderFooter& band = Document()->HeaderFooter(header);
    const int16_t height = Document()->GetHeaderFooterHeight(header);
    if (height <= 0)
        return;
    ReportRect rect{fArea.x, fArea.y, fArea.width, height};
    if (header) {
        rect.y = fPosition;
        fPosition += height;
        Progress(fPosition);
    } else {
        rect.y = fArea.y + fArea.height - height;
    }
    if (fPainter == nullptr)
        return;
    fPainter->ApplyFont(Document()->GetHeaderFooterFont(header));
    // The band's picture, at the band's top (header) or bottom (footer),
    // placed by its alignment, kept within the printable area.
    int32_t mode = 1;
    const std::vector<uint8_t>& picture = Document()->GetHeaderFooterPicture(header, &mode);
    if (!picture.empty()) {
        fPainter->SaveClip();
        (void)fPainter->ClipToRect(fArea);   // an empty area draws nothing
        (void)fPainter->DrawAlignedPicture(picture, int16_t(mode), header ? 0 : 2, rect);   // bytes that hold no picture draw nothing
        fPainter->RestoreClip();
    }
    const std::string page = std::to_string(fPageCount);
    for (int16_t i = 0; i < 3; ++i) {
        if (band.texts[i].empty())
            continue;
        std::string text = ReplaceCode(band.texts[i], 'h', ClockText("%H:%M:%S"));
        text = ReplaceCode(text, 'p', page);
        text = ReplaceCode(text, 'd', ClockText("%d/%m/%Y"));
        fPainter->DrawText(text, rect.x, rect.y, rect.width, rect.height, i);
    }
}

void CQR_Printer_Output::EndPage()
{
    if (fPainter != nullptr) {
        fPainter->SetPenWidth(0.25);
        // Stretches cut off by the end of the page get their bottom border here, since no later
        // line on this page will close them.
        for (const ColumnRun& run : fLineMemory)
            fPainter->DrawBorders(run.rect.x, run.rect.y, run.rect.width, run.rect.height, run.borders,
                kBorderBottom);
    }
    fLineMemory.clear();
    CQR_Output::EndPage();
}

void CQR_Printer_Output::PutTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, bool first, bool last)
{
    std::unique_ptr<VValueSingle> owned(value);
    if (column == nullptr)
        return;
    const int32_t width = column->ComputeWidth();
    int32_t height = column->hidden ? 0 : column->titleRowHeight;
    if (height <= 0 && !column->hidden && value != nullptr) {
        int32_t w = 0;
        // A clone is measured because MeasureTitleCell frees what it is given, and the value is
        // still to be drawn.
        MeasureTitleCell(static_cast<VValueSingle*>(value->Clone()), column, kind, &w, &height);
    }
    const ReportRect cell{fArea.x + column->left, fPosition, width, height};
    if (fPainter != nullptr && IsPageOpen() && value != nullptr) {
        const CQR_FontInfo& font = CellFont(column, kind);
        fPainter->ApplyFont(font);
        const std::string text = ValueMacText(*value, std::string());
        if ((font.background & kWhite) != kWhite) {
            fPainter->SetFillColour(font.background);
            fPainter->FillRect(cell);
        }
        const int16_t justification = font.justification == 0 ? int16_t(10) : font.justification;
        // The inset matches what MeasureTitleCell adds: text 12 high is measured as 15, and 15
        // less 3 gives it 12 again.
        fPainter->DrawText(text, cell.x + 2, cell.y + 2, cell.width - 4, cell.height - 3,
            ColumnJustificationToAlignment(justification, column));
        fTitleHeight = int16_t(std::max<int32_t>(fTitleHeight, height));
    }
    if (fPainter != nullptr && IsPageOpen()) {
        CQR_BorderSet borders = column->titleBorders;
        // Cells after the first use entry 3 in place of entry 0, and those before the last lose
        // entry 4, so that neighbours do not both draw the edge they share.
        if (!first)
            borders.entries[0] = borders.entries[3];
        if (!last)
            borders.entries[4] = NoBorder();
        fPainter->DrawBorders(cell.x, cell.y, cell.width, cell.height, borders,
            kBorderLeft | kBorderTop | kBorderRight | kBorderBottom);
    }
}

void CQR_Printer_Output::MeasureTitleCell(VValueSingle* value, CQR_Column* column, int16_t kind, int32_t* width,
    int32_t* height)
{
    std::unique_ptr<VValueSingle> owned(value);
    *width = 0;
    *height = 0;
    if (column != nullptr && value != nullptr) {
        // Measuring may happen with no document open, and the shared painter serves then.
        CReportPainter& painter = fPainter != nullptr ? *fPainter : GetSharedComputingPainter();
        painter.ApplyFont(CellFont(column, kind));
        painter.MeasureText(ValueMacText(*value, std::string()), width, height);
    }
    *height += 3;
    *width += 4;
}

void CQR_Printer_Output::EndTitleRow()
{
    fLineKind = kTitleLineKind;
    fPosition += fTitleHeight;
}

void CQR_Printer_Output::StartLine(int16_t kind)
{
    fLineCells = std::make_unique<std::vector<CQR_CellBuffer>>();
    fLineHeight = 0;
    // Compared before fLineKind takes the new kind. DrawCellBorders uses the answer to choose
    // between a separator and a new stretch.
    fSameKind = kind == fLineKind;
    fLineKind = kind;
    fSpacing = 0;
    const CQR_Document& doc = *Document();
    const CQR_Column* first = doc.ColumnAt(0);
    // Spacing applies to break lines of report kind 0: kind 2 is the first break level and kind 3
    // the second, up to the sort count. The first column's break line speaks for the whole row.
    if (doc.GetReportKind() == 0 && kind - 1 >= 1 && kind - 1 <= doc.GetSortCount() && first != nullptr
        && size_t(kind - 2) < first->breakLines.size())
        fSpacing = first->breakLines[size_t(kind - 2)].spacing;
}

void CQR_Printer_Output::PutCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated)
{
    std::unique_ptr<CGenValueArray> owned(values);
    if (!fLineCells || column == nullptr)
        return;
    CQR_CellBuffer cell;
    cell.values = std::move(owned);
    cell.column = column;
    cell.kind = kind;
    cell.left = column->left;
    cell.width = column->ComputeWidth();
    cell.repeated = repeated;
    cell.borders = HairlineBorders();
    if (kind == 1)
        cell.borders = column->dataBorders;
    else if (kind >= 2 && size_t(kind - 2) < column->breakLines.size())
        cell.borders = column->breakLines[size_t(kind - 2)].borders;
    int32_t width = std::abs(cell.width);
    int32_t height = 0;
    DrawCell(cell, false, &width, &height);
    // Kept within what the 16-bit height can hold.
    fLineHeight = int16_t(std::clamp<int32_t>(std::max<int32_t>(fLineHeight, height), 0, 32000));
    fLineCells->push_back(std::move(cell));
}

void CQR_Printer_Output::MeasureCell(CGenValueArray* values, CQR_Column* column, int16_t kind, bool repeated,
    int32_t* width, int32_t* height)
{
    CQR_CellBuffer cell;
    // Owned before the check, so the early return frees the values; it leaves the caller's sizes
    // alone.
    cell.values.reset(values);
    if (values == nullptr || column == nullptr)
        return;
    cell.column = column;
    cell.kind = kind;
    cell.left = column->left;
    cell.width = column->autoWidth ? 0 : column->ComputeWidth();
    cell.repeated = repeated;
    cell.borders = HairlineBorders();
    *width = std::abs(cell.width);
    *height = 0;
    DrawCell(cell, false, width, height);
}

// Runs twice for a printed cell. With draw false, width brings in the room available and both
// sizes come back; with draw true, fLineHeight is final and the cell is painted at fPosition.
void CQR_Printer_Output::DrawCell(CQR_CellBuffer& cell, bool draw, int32_t* width, int32_t* height)
{
    // A repeated value is left blank except on the first line of a page.
    const bool shown = !(cell.repeated && fLineCounter >= 1);
    const int32_t count = shown && cell.values ? cell.values->CountValues() : 0;
    const int32_t callerWidth = width != nullptr ? *width : 0;
    if (!draw && count == 0) {
        *height = 0;
        return;
    }
    // Several values share the height equally. Two values 12 high measure 24 plus 3, so the line
    // is at least 27 high, and at 27 each slot gets (27 - 3) / 2 = 12.
    const int32_t slot = count >= 1 ? (fLineHeight - 3) / count : fLineHeight - 3;
    CReportPainter& painter = fPainter != nullptr ? *fPainter : GetSharedComputingPainter();
    const CQR_FontInfo& font = CellFont(cell.column, cell.kind);
    painter.ApplyFont(font);
    const ReportRect rect{fArea.x + cell.left, fPosition, cell.width, fLineHeight};
    const ReportRect textRect{rect.x + 2, rect.y + 2, rect.width - 4, rect.height - 3};
    if (draw) {
        // The counter starts at 0 on a new page, so the first, third and fifth lines take the
        // alternate colour; a negative one means there is none.
        const uint32_t fill = fLineCounter % 2 == 1 || font.alternate < 0 ? font.background : uint32_t(font.alternate);
        if ((fill & kWhite) != kWhite) {
            painter.SetFillColour(fill);
            painter.FillRect(rect);
        }
    }
    bool valueDrawn = false;
    int32_t widest = 0;
    int32_t total = 0;
    const std::string format = CellFormat(*cell.column, cell.kind);
    for (int32_t j = 0; j < count; ++j) {
        const VValueSingle* value = cell.values->ValueAt(j);
        if (value == nullptr)
            continue;
        if (value->GetValueKind() == kValuePicture) {
            DrawPictureValue(*value, format, draw, callerWidth, ReportRect{textRect.x, textRect.y + j * slot,
                textRect.width, slot}, &widest, &total);
            valueDrawn = valueDrawn || draw;
            continue;
        }
        const bool plain = cell.kind >= 2 && value->GetValueKind() == kValueString;
        const std::string& text = fNumbers.Text(*value, plain ? std::string() : format);
        if (draw) {
            painter.DrawText(text, textRect.x, textRect.y + j * slot, textRect.width, slot,
                ColumnJustificationToAlignment(font.justification, cell.column));
            valueDrawn = valueDrawn || !text.empty();
        } else {
            // Goes in as the room for the text and comes back as its measured width; 0 means that
            // no room was given.
            int32_t w = callerWidth > 0 ? callerWidth - 4 : 0;
            int32_t h = 0;
            painter.MeasureText(text, &w, &h);
            total += h;
            widest = std::max(widest, w);
        }
    }
    if (!draw) {
        *width = std::max(callerWidth, widest) + 4;
        *height = total + 3;
        return;
    }
    DrawCellBorders(cell, rect, valueDrawn);
}

void CQR_Printer_Output::DrawPictureValue(const VValueSingle& value, const std::string& format, bool draw,
    int32_t callerWidth, const ReportRect& rect, int32_t* widest, int32_t* total)
{
    // The display format of a picture is its number: the one character
    // whose code it is, or its digits.
    const int32_t number = format.size() == 1 && uint8_t(format[0]) < '0' ? uint8_t(format[0]) : std::atoi(format.c_str());
    std::vector<uint8_t> picture;
    if (Handle data = EnginePictureData(value)) {
        picture.assign(reinterpret_cast<const uint8_t*>(*data), reinterpret_cast<const uint8_t*>(*data) + TbGetHandleSize(data));
        TbDisposeHandle(data);
    }
    if (draw) {
        if (fPainter != nullptr)
            fPainter->DrawFormattedPicture(picture, number, rect);
        return;
    }
    int32_t width = 0;
    int32_t height = 0;
    if (!CReportPainter::PictureSize(picture, &width, &height))
        return;
    const int32_t available = callerWidth > 0 ? callerWidth - 4 : 0;
    // Formats 5 and 6 are scaled down in proportion when too wide: 200 by 100 with 96 points
    // available becomes 96 by 48. The product is taken in 64 bits so that it does not overflow.
    if ((number == 5 || number == 6) && available > 0 && available < width) {
        height = int32_t(int64_t(height) * available / width);
        width = available;
    }
    *total += height;
    *widest = std::max(*widest, width);
}

// Cells at the same x form a stretch down the page. A change of line kind closes the stretch with
// a bottom border and draws a top one for the new cell; within one kind a separator goes between
// lines. This needs fPainter, which EndLine has checked.
void CQR_Printer_Output::DrawCellBorders(const CQR_CellBuffer& cell, const ReportRect& rect, bool valueDrawn)
{
    CReportPainter& painter = *fPainter;
    const CQR_BorderSet& borders = cell.borders;
    ColumnRun* found = nullptr;
    for (size_t i = fLineMemory.size(); i-- > 0;)
        if (fLineMemory[i].rect.x == rect.x) {
            found = &fLineMemory[i];
            break;
        }
    if (!fSameKind) {
        if (found != nullptr) {
            // The column's run before closes below its last cell.
            CQR_BorderSet closing = found->borders;
            closing.entries[1] = closing.entries[5];
            painter.DrawBorders(found->rect.x, found->rect.y, found->rect.width, found->rect.height, closing,
                kBorderBottom);
        }
        painter.DrawBorders(rect.x, rect.y, rect.width, rect.height, borders, kBorderTop);
    } else if (found != nullptr && (cell.kind >= 2 || valueDrawn)) {
        // The separator between two lines of one group.
        CQR_BorderSet separator = borders;
        // A detail cell in which no value was drawn gets no separator, so a blank repeat runs on
        // from the cell above.
        separator.entries[1] = separator.entries[2];
        painter.DrawBorders(rect.x, rect.y, rect.width, rect.height, separator, kBorderTop);
    }
    painter.DrawBorders(rect.x, rect.y, rect.width, rect.height, borders, kBorderLeft | kBorderRight);
    if (found != nullptr) {
        // The stretch now reaches this cell's bottom: begun at 100, with a cell 15 high at 130, it
        // becomes 45 high. Spacing between lines is thus included.
        found->rect.height = rect.y + rect.height - found->rect.y;
        found->borders = borders;
    } else {
        fLineMemory.push_back(ColumnRun{rect, borders});
    }
}

void CQR_Printer_Output::EndLine()
{
    std::unique_ptr<std::vector<CQR_CellBuffer>> cells = std::move(fLineCells);
    if (!cells || fPainter == nullptr || !IsPageOpen())
        return;
    // The marker is found here when a title row was put after StartLine, as at a page change in
    // the middle of a line. The line is then the first below the titles, so it counts as a change
    // of kind, and its own kind is taken back from its cells.
    if (fLineKind == kTitleLineKind) {
        fSameKind = false;
        if (!cells->empty())
            fLineKind = cells->front().kind;
    }
    int32_t width = 0;
    int32_t height = 0;
    for (CQR_CellBuffer& cell : *cells)
        DrawCell(cell, true, &width, &height);
    fPosition += fLineHeight;
    // Counted after the drawing, because DrawCell reads it for repeated values and alternating
    // colours.
    ++fLineCounter;
    Progress(fPosition);
    int32_t spacing = fSpacing;
    if (spacing < 0)
        spacing = int32_t(-(int64_t(spacing) * fLineHeight) / 100);
    fPosition += spacing;
    Progress(fPosition);
}

void CQR_Printer_Output::AddSpace(int32_t points)
{
    fPosition += points;
}
