// Label printing over the printing layer.
#include "user/LabelPrinting.h"

#include "user/EditorDialogSupport.h"
#include "user/LabelEditor.h"
#include "user/PrintJobs.h"

#include "language/commands/CommandFrame.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/FieldValues.h"
#include "language/runtime/MethodExecution.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/ValueCells.h"

#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

#include "platform/native/NativeCodePages.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeFont.h"

#include <algorithm>
#include <cstring>

namespace {

// The separator of two fields on one line: item 5 of this list.
constexpr int16_t kLabelTextList = 1301;
constexpr int16_t kSeparatorItem = 5;
constexpr int32_t kMacRomanCodePage = 10000;

// Reads from the record loaded for the table, so the caller must have made the right record
// current. A missing state, definition or record, or a read that fails, gives an empty text, which
// GetLabelFieldText handles like an empty field.
std::string FieldValueText(int16_t table, int16_t field)
{
    TableState* state = GetTableState(table);
    Handle definition = StructureTableDefinition(table);
    if (state == nullptr || definition == nullptr || state->record == nullptr)
        return {};
    ValueCell cell{};
    SetCellType(&cell, kCellUndefined);
    if (ReadFieldIntoValue(definition, state->record, field, &cell, /*keepType=*/true) != 0) {
        // The cell is cleared here too, since this path leaves before the common ClearValue at the
        // end.
        ClearValue(&cell);
        return {};
    }
    std::string text;
    switch (CellType(&cell)) {
    case kCellText: {
        OwnedHandle block = ValueToTextHandle(&cell);
        // The length kept in the cell decides how much is copied; zero or less leaves the text
        // empty.
        const int16_t length = CellWord(&cell, kCellTextLengthOffset);
        if (block.Get() != nullptr && length > 0)
            text.assign(*block.Get(), size_t(length));
        break;
    }
    case kCellPicture:
    case kCellBlob:
        break;   // drawn as nothing on a label
    default: {
        // The result is a Pascal string: the first byte is the length, so at most 255 characters
        // follow and the 256 bytes hold them.
        unsigned char out[256] = {};
        ValueToText(&cell, kWholeValueText, out, sizeof out, 0);
        text.assign(reinterpret_cast<const char*>(out + 1), out[0]);
        break;
    }
    }
    ClearValue(&cell);
    return text;
}

// The order of the tests matters: the table number must be in range and valid before TableDef is
// followed for the field count. The sign is dropped first, so field -3 is tested as field 3.
bool FieldExists(const LabelFieldRef& ref)
{
    const VStructure* structure = OpenStructure();
    const int16_t field = int16_t(ref.field < 0 ? -ref.field : ref.field);
    return structure != nullptr && ref.table >= 1 && ref.table <= structure->CountTables() && field >= 1
        && structure->IsValidTable(ref.table) && field <= structure->TableDef(ref.table)->CountFields();
}

std::u16string Utf16(const std::string& mac)
{
    // A Mac Roman byte becomes one UTF-16 unit, so this leaves room to spare. The text is then cut
    // to the count returned, and a negative count gives an empty text, which is not drawn.
    std::u16string out(mac.size() * 2 + 1, u'\0');
    const int32_t n = NativeCodePageToUtf16(kMacRomanCodePage, reinterpret_cast<const uint8_t*>(mac.data()),
        int32_t(mac.size()), reinterpret_cast<uint16_t*>(out.data()), int32_t(out.size()));
    out.resize(size_t(std::max(n, 0)));
    return out;
}

NativeColor ColourOf(int16_t number)
{
    // The default text colour (271) and the colours below the pop-up's are black.
    (void)number;
    return 0;
}

// Draws one object of the document at the label whose top-left lies at (x, y).
void DrawLabelObject(PrintPort& port, const LabelObject& o, int32_t x, int32_t y)
{
    NativeDCRef dc = port.DC();
    // Bounds are in editing coordinates, so the label's corner (70, 18) is taken off. A left bound
    // of 76 on a label at x = 265 lands at 271, plus the port's origin.
    const int32_t left = port.OriginX() + x + o.bounds.left - kLabelOriginLeft;
    const int32_t top = port.OriginY() + y + o.bounds.top - kLabelOriginTop;
    const int32_t right = left + (o.bounds.right - o.bounds.left);
    const int32_t bottom = top + (o.bounds.bottom - o.bounds.top);
    NativeDCSetTextColor(dc, ColourOf(o.textColour));
    if (o.kind == kLabelText || o.kind == kLabelField) {
        const std::string text = o.kind == kLabelField ? GetLabelFieldText(o) : o.text;
        if (text.empty())
            return;
        NativeFontDescription description;
        // The size is raised to at least 1, so a zero or negative size in a document cannot give a
        // zero height or reverse the sign.
        description.height = -std::max<int32_t>(o.size, 1);
        description.weight = (o.style & 1) != 0 ? kNativeFontWeightBold : kNativeFontWeightNormal;
        description.italic = (o.style & 2) != 0 ? 1 : 0;
        description.underline = (o.style & 4) != 0 ? 1 : 0;
        const std::string face = o.fontName.empty() ? std::string("Liberation Sans") : o.fontName;
        std::strncpy(description.faceName, face.c_str(), kNativeFontFaceNameMax);
        NativeFontRef font = NativeFontCreate(description);
        NativeFontRef previous = NativeDCSelectFont(dc, font);
        NativeTextMetrics metrics{};
        NativeDCGetTextMetrics(dc, &metrics);
        // At least 1, so that lines move down even if the metrics come back as zero.
        const int32_t lineHeight = std::max<int32_t>(metrics.height + metrics.externalLeading, 1);
        NativeDCSetBackMode(dc, NativeBackMode::kTransparent);
        size_t from = 0;
        int32_t lineTop = top;
        // Each return ends a line. The last piece runs to the end of the text and sets from to
        // size + 1, which ends the loop. "A\r\rB" gives three lines, of which the empty middle one
        // only moves lineTop down.
        while (from <= text.size()) {
            size_t end = text.find('\r', from);
            if (end == std::string::npos)
                end = text.size();
            const std::u16string line = Utf16(text.substr(from, end - from));
            if (!line.empty()) {
                int32_t width = 0;
                int32_t height = 0;
                NativeDCGetTextExtent(dc, reinterpret_cast<const uint16_t*>(line.data()), int32_t(line.size()), &width,
                    &height);
                int32_t lineLeft = left;
                if (o.justification == 1)
                    lineLeft = left + (right - left - width) / 2;
                else if (o.justification == -1)
                    lineLeft = right - width;
                NativeDCTextOut(dc, lineLeft, lineTop, reinterpret_cast<const uint16_t*>(line.data()),
                    int32_t(line.size()));
            }
            lineTop += lineHeight;
            from = end + 1;
        }
        // The font must be out of the device context before it is deleted.
        NativeDCSelectFont(dc, previous);
        NativeFontDelete(font);
        return;
    }
    // Shapes without a thickness draw nothing, but a line is still drawn, with a pen at least 1
    // wide.
    if (o.thickness <= 0 && o.kind != kLabelLine)
        return;
    NativePenRef pen = NativePenCreate(std::max<int16_t>(o.thickness, 1), ColourOf(o.frameColour), nullptr,
        NativeLineCap::kFlat, NativeLineJoin::kMiter);
    NativePenRef previousPen = NativeDCSelectPen(dc, pen);
    NativeBrushRef previousBrush = NativeDCSelectBrush(dc, NativeStockBrush(NativeStockBrushKind::kNull));
    switch (o.kind) {
    case kLabelRectangle:
        NativeDCRectangle(dc, left, top, right, bottom);
        break;
    case kLabelRoundRect:
        NativeDCRoundRect(dc, left, top, right, bottom, 16, 16);
        break;
    case kLabelOval:
        NativeDCEllipse(dc, left, top, right, bottom);
        break;
    case kLabelLine: {
        // For lines, justification holds the direction: 0 runs from top left to bottom right, 1
        // from bottom left to top right, 2 straight down the left edge and 3 along the top edge.
        int32_t x0 = left, y0 = top, x1 = right, y1 = bottom;
        if (o.justification == 1)
            std::swap(y0, y1);
        else if (o.justification == 2)
            x1 = x0;
        else if (o.justification == 3)
            y1 = y0;
        NativeDCMoveTo(dc, x0, y0, nullptr, nullptr);
        NativeDCLineTo(dc, x1, y1);
        break;
    }
    default:
        break;
    }
    // The earlier brush and pen go back first, because a pen still selected must not be deleted.
    NativeDCSelectBrush(dc, previousBrush);
    NativeDCSelectPen(dc, previousPen);
    NativePenDelete(pen);
}

// Turns the Pascal string into a std::string; with no open structure the length byte stays 0 and
// the name is empty.
std::string TableNameOf(int16_t table)
{
    const VStructure* structure = OpenStructure();
    unsigned char name[32] = {};
    if (structure != nullptr)
        structure->TableName(table, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Runs the document's project method, when it names one the user may run.
void RunLabelMethod(const LabelDocument& d)
{
    if (d.methodName.empty())
        return;
    unsigned char name[256] = {};
    // The name is passed on as a Pascal string, whose length byte allows 255 characters; a longer
    // name is cut to that.
    name[0] = uint8_t(std::min<size_t>(d.methodName.size(), 255));
    std::memcpy(name + 1, d.methodName.data(), name[0]);
    RunMethodByName(name, nullptr);
}

// A request that asks for the labels to be designed: the editor runs for
// the table; true when it was accepted.
bool LabelEditorCommand(int16_t table)
{
    return LabelEditor(table);
}

// Keeps the result beside the page job's own state, so that early refusals and the printing loop
// fill in the same result.
struct LabelJob : PageJob {
    const LabelDocument* document = nullptr;
    LabelPrintResult result;
};

} // namespace

// Joins the fields' values, leaving out empty lines. Suppose the name is "Ann", the company begins
// a new line but is empty, and the city "Paris" follows on the company's line. The company is left
// out and previousLeftOut makes the city start with a return, giving "Ann\rParis" instead of
// pulling the city up beside the name. If the first field is missing from the structure, the whole
// text is empty.
std::string GetLabelFieldText(const LabelObject& object)
{
    if (object.fields.empty() || !FieldExists(object.fields.front()))
        return {};
    const LabelFieldRef& first = object.fields.front();
    std::string text = FieldValueText(first.table, int16_t(first.field < 0 ? -first.field : first.field));
    const std::string sameLine = StringListText(kLabelTextList, kSeparatorItem, " ");
    bool previousLeftOut = false;
    for (size_t i = 1; i < object.fields.size(); ++i) {
        const LabelFieldRef& ref = object.fields[i];
        if (!FieldExists(ref))
            continue;
        const bool newLine = ref.field < 0;
        const std::string value = FieldValueText(ref.table, int16_t(newLine ? -ref.field : ref.field));
        const std::string separator = newLine || previousLeftOut ? std::string("\r") : sameLine;
        if (value.empty()) {
            // An empty field that begins a line, or comes before there is text, adds nothing; the
            // flag hands its line break to the next field that has a value.
            if (newLine || text.empty()) {
                previousLeftOut = true;
                continue;
            }
            // An empty field in the middle of a line still adds its separator, so with a space
            // between fields "Ann", "" and "Lee" become "Ann  Lee" with two spaces.
            text += separator;
            previousLeftOut = false;
            continue;
        }
        // No separator goes before the first value, so an empty first field does not leave a blank
        // at the start.
        if (!text.empty())
            text += separator;
        text += value;
        previousLeftOut = false;
    }
    return text;
}

// Turns a label's number into its column and row, both counted from 1. On a sheet 2 across and 7
// down, label 4 filled across gives row 3 / 2 + 1 = 2 and column 4 - 2 = 2. Filled down first,
// label 9 gives column 8 / 7 + 1 = 2 and row 9 - 7 = 2.
void LabelStartPlace(const LabelDocument& d, int16_t firstLabel, int16_t* column, int16_t* row)
{
    const int32_t across = std::max<int16_t>(d.labelsAcross, 1);
    const int32_t down = std::max<int16_t>(d.labelsDown, 1);
    // A number beyond the sheet is brought back onto it: 20 on a sheet of 14 becomes 14, and 0
    // becomes 1. The counts are at least 1, so the divisions below never divide by zero.
    const int32_t p = std::clamp<int32_t>(firstLabel, 1, across * down);
    if (d.fillDownFirst == 0) {
        *row = int16_t((p - 1) / across + 1);
        *column = int16_t(p - across * (*row - 1));
    } else {
        *column = int16_t((p - 1) / down + 1);
        *row = int16_t(p - down * (*column - 1));
    }
}

// Settles the document first, through the editor, from a file or as the current one, then opens
// the printer, shows the dialogs and steps through the selection, placing labels cell by cell. A
// designed document gets the print job dialog even with noDialogs; otherwise noDialogs suppresses
// both page setup and job dialogs. The table's selection position is changed during the loop and
// restored after it. OK is set to 0 on a refusal, a cancel or an empty selection, and to 1
// otherwise.
LabelPrintResult PrintLabels(int16_t table, bool noDialogs, const std::string& documentPath)
{
    LabelJob job;
    SetPrintingCancelled(false);
    // Used only before OpenPrinter, so these early returns have no printer or page to close.
    auto refuse = [&](const std::string& why) {
        job.result.problem = why;
        job.result.cancelled = true;
        SetOKStatus(0);
        return job.result;
    };
    TableState* state = GetTableState(table);
    if (state == nullptr)
        return refuse("no such table");
    // ":::" asks for the labels to be designed in the editor first.
    const bool designed = documentPath == kDesignLabelsName;
    if (designed) {
        if (!LabelEditorCommand(table))
            return refuse("the label editor was cancelled");
    } else if (!documentPath.empty()) {
        std::string reason;
        if (!LoadLabelDocumentFile(documentPath, &reason))
            return refuse(reason);
    }
    // With an empty path, the document already current is printed, or a new one with the defaults
    // if there is none.
    if (CurrentLabelDocument() == nullptr)
        NewLabelDocument();
    const LabelDocument& d = *CurrentLabelDocument();
    job.document = &d;
    SetPrintJobName(TableNameOf(table));
    // A port still open from earlier printing is finished and closed before this job opens the
    // printer.
    if (PrintPort* open = CurrentPrintPort(); open != nullptr) {
        FinishPrintJob(&open);
        ClosePrintPort(&open);
        ClosePrinter();
    }
    OpenPrinter();
    job.CheckError();
    // An empty selection does not return here: the printer is already open, so control goes on to
    // the common ending that closes it.
    const int32_t count = state->selectionSize;
    if (!job.cancelled && count == 0)
        job.result.problem = "the selection is empty";
    // Labels designed on the spot go on through the print job dialog.
    if (!job.cancelled && count > 0 && designed && !RunPrintJobDialog(/*offerPreview=*/true))
        job.cancelled = true;
    else if (!job.cancelled && count > 0 && !designed && !noDialogs
        && (!RunPageSetupDialog() || !RunPrintJobDialog(/*offerPreview=*/true)))
        job.cancelled = true;
    // BeginPage stands last in the condition, so no page is started after a cancel or for an empty
    // selection.
    if (!job.cancelled && count > 0 && job.BeginPage()) {
        const int32_t across = std::max<int16_t>(d.labelsAcross, 1);
        const int32_t down = std::max<int16_t>(d.labelsDown, 1);
        const int32_t blockTop = d.paper.top + d.topMargin;
        const int32_t blockLeft = d.paper.left + d.leftMargin;
        // The step from one label to the next includes the gap: with a width of 255 and a gap of
        // 10, the second column starts 265 right of the first.
        const int32_t stepH = d.labelWidth + d.horizontalGap;
        const int32_t stepV = d.labelHeight + d.verticalGap;
        // An object reaching out of the label makes every label clipped to it.
        bool clip = false;
        // Touching the edge already counts as reaching out. On a label 113 high, a field whose
        // bottom bound is 134 gives 134 - 18 = 116 >= 113 and turns clipping on, while one ending
        // at 118 gives 100 and does not.
        for (size_t i = 1; i < d.objects.size(); ++i) {
            const LabelRect& b = d.objects[i].bounds;
            clip = clip || b.left - kLabelOriginLeft <= 0 || b.top - kLabelOriginTop <= 0
                || b.right - kLabelOriginLeft >= d.labelWidth || b.bottom - kLabelOriginTop >= d.labelHeight;
        }
        int16_t column = 1;
        int16_t row = 1;
        // Only the first sheet starts at the chosen label; later sheets start at column 1, row 1,
        // so partly used sheets can be finished.
        LabelStartPlace(d, d.firstLabel, &column, &row);
        const int32_t perRecord = std::max<int16_t>(d.labelsPerRecord, 1);
        // Kept because the loop moves the position to the record being printed, and put back once
        // the loop ends, also when it stops early.
        const int32_t saved = state->selectionPosition;
        for (int32_t i = 0; i < count && !job.Stopped(); ++i) {
            if (!MakeRecordCurrent(GetSelectedRecordNumber(i, table), table, false))
                continue;   // a record that cannot be loaded is left out
            state->selectionPosition = i;
            ++job.result.records;
            // The method runs after the record has been made current and before drawing, so the
            // labels show what it changed in the loaded record.
            if (d.methodPerLabel == 0)
                RunLabelMethod(d);
            for (int32_t label = 0; label < perRecord && !job.Stopped(); ++label) {
                PollPrintProgress();
                if (d.methodPerLabel != 0 && d.formNumber < 1)
                    RunLabelMethod(d);
                const int32_t x = blockLeft + (column - 1) * stepH;
                const int32_t y = blockTop + (row - 1) * stepV;
                // Without a port nothing is drawn, but the label is still counted and the place
                // moves on.
                if (job.port != nullptr) {
                    NativeDCRef dc = job.port->DC();
                    if (clip)
                        NativeDCIntersectClipRect(dc, job.port->OriginX() + x, job.port->OriginY() + y,
                            job.port->OriginX() + x + d.labelWidth, job.port->OriginY() + y + d.labelHeight);
                    for (size_t o = 1; o < d.objects.size(); ++o)
                        DrawLabelObject(*job.port, d.objects[o], x, y);
                    // The clip must be lifted after each label. Otherwise the next label's
                    // rectangle would be intersected with this one, and nothing of it would show.
                    if (clip)
                        NativeDCSelectClipRegion(dc, nullptr);
                }
                ++job.result.labels;
                // The position is passed as int16_t, so it is limited to 32767 to keep a large
                // value from turning negative.
                SetPrintProgressPosition(int16_t(std::min<int32_t>(y + d.labelHeight, 32767)));
                bool full = false;
                // The place moves like a counter with a carry. On a sheet 2 across and 7 down,
                // filling across goes from column 2, row 1 to column 1, row 2. After column 2, row
                // 7 both return to 1 and the sheet is full.
                if (d.fillDownFirst == 0) {
                    if (++column > across) {
                        column = 1;
                        if (++row > down) {
                            row = 1;
                            full = true;
                        }
                    }
                } else if (++row > down) {
                    row = 1;
                    if (++column > across) {
                        column = 1;
                        full = true;
                    }
                }
                if (!full)
                    continue;
                // With 14 records, one label each and 14 places, the last label fills the sheet
                // exactly; without this test an empty second page would be started.
                const bool lastLabel = i == count - 1 && label == perRecord - 1;
                if (lastLabel)
                    break;   // the job ends with this page
                if (d.fillDownFirst == 0 && PrintPageNumber() >= CurrentPrintSettings().lastPage) {
                    job.cancelled = true;   // the last page of the range is printed
                    break;
                }
                // The full page is finished before its error state is checked, and a new page
                // begins only when CheckError allows it.
                FinishPrintJob(&job.port);
                if (job.CheckError())
                    job.BeginPage();
            }
        }
        state->selectionPosition = saved;
    }
    // The port and the progress display are closed only if a page was begun, while ClosePrinter
    // below matches the OpenPrinter above in either case.
    if (job.pages > 0) {
        FinishPrintJob(&job.port);
        job.CheckError();
        ClosePrintPort(&job.port);
        ClosePrintProgress();
    }
    ClosePrinter();
    job.result.error = job.error;
    job.result.pages = job.pages;
    // The printing layer's error is taken only when the job has none of its own, so the job's
    // error is not replaced.
    if (GetPrintError() != kPrintNoError && job.result.error == 0)
        job.result.error = GetPrintError();
    job.result.cancelled = job.cancelled || count == 0;
    SetOKStatus(job.result.cancelled ? 0 : 1);
    SetPrintingCancelled(false);
    return job.result;
}
