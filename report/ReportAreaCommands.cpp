#include "report/ReportAreaCommands.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Document.h"
#include "report/CQR_FileOutput.h"
#include "report/CQR_Graph_Output.h"
#include "report/CQR_GridwellOutput.h"
#include "report/CQR_HTML_Output.h"
#include "report/CQR_Output.h"
#include "report/CQR_Printer_Output.h"
#include "report/GridwellHost.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/PictureArguments.h"
#include "language/commands/VariableArguments.h"
#include "language/runtime/CodeStructureHooks.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/LanguageVocabulary.h"

#include "framework/util/ValueCell.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace reportareacommands {

constexpr int16_t kErrNoArea = 9850;

// An area made by a method: a report document with no editor.
struct ReportArea {
    ReportArea() : document(&owner, 1) {}
    CQR_DocumentOwner owner;
    CQR_Document document;
};

std::map<int32_t, std::unique_ptr<ReportArea>> sAreas;
int32_t sLastArea = 0;
// The editors' documents, not owned.
std::map<int32_t, CQR_Document*> sAttached;

// What the area keeps for the report module beside its document: the
// three report texts, the document cells' texts that 736 and 739 set, the
// option bytes of the three cells of column 3, the rows' values and the
// area's and the document's properties. The run here reads none of them:
// their meaning is the report module's, and this one prints from the
// document's columns, breaks and bands; a method reads back what it set.
struct AreaValues {
    std::string texts[3];
    std::map<std::pair<int16_t, int16_t>, std::string> cellTexts;
    uint8_t cellOptions[3] = {};
    std::map<int32_t, int16_t> rowValues;
    int32_t areaProperties[7] = {};
    int32_t documentProperties[2] = {};
    // The template the area was given (the HTML output uses it, one made
    // later included).
    bool hasTemplate = false;
    std::string templateText;
    // The text "Set report area text" gave the area.
    std::string areaText;
};

std::map<const CQR_Document*, AreaValues> sValues;
// The text "Set report area text" gave the module (area 0).
std::string sModuleText;

AreaValues& ValuesOf(const CQR_Document* doc)
{
    return sValues[doc];
}


// An area error: 9850, or 9850 plus the argument's position, reported with
// the command's name (a method's error handler sees the code negated).
void AreaError(const CommandFrame* frame, int16_t code)
{
    unsigned char name[256] = {0};
    TbGetIndString(name, kCommandNameList, frame->commandNumber);
    ReportErrorMessage(code, name);
}

void ArgumentError(const CommandFrame* frame, int16_t position)
{
    AreaError(frame, int16_t(kErrNoArea + position));
}

// The area of argument 1; raises 9850 when there is none.
// The area of argument 1, an editor's or a made one; null when there is
// none (nothing reported).
CQR_Document* FindArea(CommandFrame* frame)
{
    if (frame->argumentCount < 1)
        return nullptr;
    const int32_t reference = GetArgLong(frame, 1);
    if (const auto attached = sAttached.find(reference); attached != sAttached.end())
        return attached->second;
    const auto found = sAreas.find(reference);
    return found != sAreas.end() ? &found->second->document : nullptr;
}

CQR_Document* Area(CommandFrame* frame)
{
    CQR_Document* doc = FindArea(frame);
    if (doc == nullptr)
        AreaError(frame, kErrNoArea);
    return doc;
}

// The list area's rows: 1 the titles, 2 the detail lines, 3 on the
// subtotal levels from the innermost, the row past the count the grand
// total. The level of a break row, or -1.
int16_t BreakLevelOfRow(const CQR_Document& doc, int32_t row)
{
    const int32_t rows = doc.GetBreakLevelCount() + 1;
    if (row == -3)
        row = rows + 1;
    if (row < 3 || row > rows + 1)
        return -1;
    return int16_t(row - 3);
}

void CmdNewArea(CommandFrame* frame)
{
    const int32_t reference = ++sLastArea;
    sAreas[reference] = std::make_unique<ReportArea>();
    SetResultLong(frame, reference);
}

void CmdDeleteArea(CommandFrame* frame)
{
    // A report running in another process (it yields at every record)
    // keeps its area until it ends.
    CQR_Document* doc = Area(frame);
    if (doc != nullptr && sAttached.count(GetArgLong(frame, 1)) != 0) {
        ArgumentError(frame, 1);   // an editor's area is the editor's to end
        return;
    }
    if (doc != nullptr && !doc->IsRunning()) {
        sValues.erase(doc);
        sAreas.erase(GetArgLong(frame, 1));
    }
}

void CmdSetKind(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame)) {
        const int32_t kind = GetArgLong(frame, 2);
        if (kind != 1 && kind != 2)
            return ArgumentError(frame, 2);
        doc->SetReportKind(kind - 1);
    }
}

void CmdKind(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame))
        SetResultLong(frame, doc->GetReportKind() + 1);
}

void CmdSetTable(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame)) {
        const int32_t table = GetArgLong(frame, 2);
        if (table < 1 || table > StructureTableCount())
            return ArgumentError(frame, 2);
        doc->SetTableNumber(int16_t(table));
    }
}

void CmdTable(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame))
        SetResultLong(frame, doc->GetTableNumber());
}

void CmdCountColumns(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame))
        SetResultLong(frame, doc->CountColumns());
}

void CmdInsertColumn(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr || doc->GetReportKind() == 1)
        return;
    const int32_t position = GetArgLong(frame, 2) - 1;
    const std::string source = ArgPStringText(frame, 3);
    if (source.empty())
        return ArgumentError(frame, 3);
    int16_t highest = doc->HighestFormulaNumber();
    const int16_t reportedBefore = LastLanguageError;
    CQR_Data_Ref* reference = MakeReference(source, doc->GetTableNumber(), 0, &highest);
    // A text that makes no source is refused: with the error its parse
    // reported, else as the source argument's, as an empty one is.
    if (reference == nullptr) {
        if (LastLanguageError == reportedBefore)
            ArgumentError(frame, 3);
        return;
    }
    doc->SetHighestFormulaNumber(highest);
    (void)doc->InsertColumn(int16_t(std::clamp<int32_t>(position, 0, doc->CountColumns())), reference);   // never refuses a source
}

void CmdDeleteColumn(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame)) {
        const int32_t column = GetArgLong(frame, 2) - 1;
        if (column < 0 || column >= doc->CountColumns() || (doc->GetReportKind() == 1 && column < 3))
            return ArgumentError(frame, 2);
        doc->RemoveColumn(int16_t(column));
    }
}

void SetVarText(CommandFrame* frame, int16_t n, const std::string& text)
{
    unsigned char string[256];
    const size_t length = std::min<size_t>(text.size(), 255);
    string[0] = uint8_t(length);
    std::copy_n(text.data(), length, string + 1);
    SetVarArgString(frame, n, string);
}

// The column of argument 2 (from 1); raises 9852 outside the columns.
CQR_Column* ColumnArgument(CommandFrame* frame, CQR_Document& doc, int16_t* index)
{
    const int32_t column = GetArgLong(frame, 2) - 1;
    if (column < 0 || column >= doc.CountColumns()) {
        ArgumentError(frame, 2);
        return nullptr;
    }
    *index = int16_t(column);
    return doc.ColumnAt(int16_t(column));
}

void CmdSetColumnInfo(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    int16_t index = 0;
    CQR_Column* column = doc != nullptr ? ColumnArgument(frame, *doc, &index) : nullptr;
    if (column == nullptr)
        return;
    doc->SetColumnTitle(index, ArgPStringText(frame, 3));
    const std::string source = ArgPStringText(frame, 4);
    if (!source.empty())
        doc->SetColumnSourceFromText(index, source);
    doc->SetColumnHidden(index, GetArgBoolean(frame, 5));
    const int32_t width = GetArgLong(frame, 6);
    doc->SetColumnWidth(index, width < 0 ? int16_t(-1) : int16_t(std::min<int32_t>(width, 32767)));
    doc->SetColumnShowRepeated(index, GetArgBoolean(frame, 7));
    doc->SetColumnFormat(index, ArgPStringText(frame, 8));
}

void CmdGetColumnInfo(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    int16_t index = 0;
    CQR_Column* column = doc != nullptr ? ColumnArgument(frame, *doc, &index) : nullptr;
    if (column == nullptr)
        return;
    SetVarText(frame, 3, doc->GetColumnTitle(index));
    SetVarText(frame, 4, doc->GetColumnSourceText(index, false));
    SetVarArgLong(frame, 5, doc->GetColumnHidden(index) ? 1 : 0);
    // An automatic width is answered negated.
    const int16_t width = column->autoWidth ? column->width : column->fixedWidth;
    SetVarArgLong(frame, 6, column->autoWidth ? -width : width);
    SetVarArgLong(frame, 7, doc->GetColumnShowRepeated(index) ? 1 : 0);
    std::string format = doc->GetColumnFormat(index);
    if (format.size() == 1 && format[0] >= '1' && format[0] <= '9')
        format[0] = char(format[0] - '0');
    SetVarText(frame, 8, format);
}

void CmdFindColumn(CommandFrame* frame)
{
    SetResultLong(frame, -1);
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const std::string source = ArgPStringText(frame, 2);
    for (int16_t c = doc->CountColumns(); c-- > 0;) {
        if (doc->GetColumnSource(c) != nullptr && doc->GetColumnSourceText(c, false) == source) {
            SetResultLong(frame, c + 1);
            return;
        }
    }
}

void CmdSetDestination(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const int32_t kind = GetArgLong(frame, 2);
    const std::string text = frame->argumentCount >= 3 ? ArgPStringText(frame, 3) : std::string();
    CQR_Output* output = nullptr;
    if (kind == 1)
        output = new CQR_Printer_Output(doc, text == "*");
    else if (kind == 2)
        output = new CQR_FileOutput(doc, text);
    else if (kind == 4)
        output = new CQR_Graph_Output(doc);
    else if (kind == 5)
        output = new CQR_HTML_Output(doc, text);
    else if (kind == 3 && CurrentGridwellHost().IsGridwellPresent())
        output = new CQR_GridwellOutput(doc);
    if (output == nullptr)
        return ArgumentError(frame, 2);
    if (const auto kept = sValues.find(doc); kept != sValues.end() && kept->second.hasTemplate)
        output->SetTemplate(kept->second.templateText);
    doc->SetOutput(output);
}

void CmdGetDestination(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr || doc->GetOutput() == nullptr)
        return;
    int32_t kind = 0;
    switch (doc->GetOutput()->GetKind()) {
    case kOutputPrinter: kind = 1; break;
    case kOutputTextFile: kind = 2; break;
    case kOutputGraph: kind = 4; break;
    case kOutputGridwell: kind = 3; break;
    case kOutputHTML: kind = 5; break;
    default: break;
    }
    SetVarArgLong(frame, 2, kind);
    if (frame->argumentCount >= 3) {
        std::string text;
        if (kind == 2 || kind == 5)
            doc->GetOutput()->GetDestination(&text);
        SetVarText(frame, 3, text);
    }
}

void CmdSetTemplate(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    OwnedHandle text(GetArgTextHandle(frame, 2));
    if (!text)
        return ArgumentError(frame, 2);
    const int32_t size = TbGetHandleSize(text.Get());
    AreaValues& values = ValuesOf(doc);
    values.hasTemplate = true;
    values.templateText = size > 0 ? std::string(*text.Get(), size_t(size)) : std::string();
    if (doc->GetOutput() != nullptr)
        doc->GetOutput()->SetTemplate(values.templateText);
}

void CmdGetTemplate(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const auto kept = sValues.find(doc);
    const std::string text = kept != sValues.end() && kept->second.hasTemplate ? kept->second.templateText
        : doc->GetOutput() != nullptr                                           ? doc->GetOutput()->GetTemplate()
                                                                                : std::string();
    OwnedHandle handle(TbNewHandle(int32_t(text.size())));
    if (!handle)
        return RaiseCommandError(kTbMemFullErr);
    if (!text.empty())
        std::memcpy(*handle.Get(), text.data(), text.size());
    // A template is longer than a string result holds: the result is a Text.
    if (frame->result != nullptr)
        ClearValue(frame->result);
    SetResultTextHandle(frame, handle.Get());
}

// Argument 2: 1 the header, 2 the footer; raises 9852 otherwise.
CQR_HeaderFooter* Band(CommandFrame* frame, CQR_Document* doc)
{
    const int32_t which = GetArgLong(frame, 2);
    if (which != 1 && which != 2) {
        ArgumentError(frame, 2);
        return nullptr;
    }
    return &doc->HeaderFooter(which == 1);
}

void CmdSetHeaderFooter(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    CQR_HeaderFooter* band = doc != nullptr ? Band(frame, doc) : nullptr;
    if (band == nullptr)
        return;
    const int32_t height = frame->argumentCount >= 6 ? GetArgLong(frame, 6) : band->height;
    if (height < 0 || height > 32000)
        return ArgumentError(frame, 6);
    // With seven arguments or more: the picture (an empty one clears the
    // band's) and its alignment, 0 left, 1 centre (the default), 2 right;
    // both checked before anything changes.
    const bool withPicture = frame->argumentCount >= 7;
    const int32_t mode = frame->argumentCount >= 8 ? GetArgLong(frame, 8) : 1;
    if (mode < 0 || mode > 2)
        return ArgumentError(frame, 8);
    std::vector<uint8_t> picture;
    if (withPicture && !LoadPictureArg(frame, 7, &picture))
        return ArgumentError(frame, 7);
    // The band keeps the picture's data; the trailer is the variable's.
    picture.resize(picture.size() > size_t(kPictureTrailerBytes) ? picture.size() - kPictureTrailerBytes : 0);
    const bool header = band == &doc->HeaderFooter(true);
    for (int16_t i = 0; i < 3; ++i)
        doc->SetHeaderFooterText(header, i,
            frame->argumentCount >= 3 + i ? ArgPStringText(frame, int16_t(3 + i)) : std::string());
    doc->SetHeaderFooterHeight(header, int16_t(height));
    if (withPicture)
        doc->SetHeaderFooterPicture(header, mode, picture);
}

void CmdGetHeaderFooter(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    CQR_HeaderFooter* band = doc != nullptr ? Band(frame, doc) : nullptr;
    if (band == nullptr)
        return;
    const bool header = band == &doc->HeaderFooter(true);
    for (int16_t i = 0; i < 3 && frame->argumentCount >= 3 + i; ++i)
        SetVarText(frame, int16_t(3 + i), doc->GetHeaderFooterText(header, i));
    if (frame->argumentCount >= 6)
        SetVarArgLong(frame, 6, doc->GetHeaderFooterHeight(header));
    int32_t mode = 1;
    const std::vector<uint8_t>& picture = doc->GetHeaderFooterPicture(header, &mode);
    if (frame->argumentCount >= 7)
        (void)StorePictureArg(frame, 7, picture);   // a memory error is reported by the store
    if (frame->argumentCount >= 8)
        SetVarArgLong(frame, 8, mode);
}

void CmdRun(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame))
        (void)doc->Run();   // OK tells the method whether the report ran
}

void CmdSetSorts(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    ValueCell columns{};
    const int32_t count = GetNumericArrayArgCount(frame, 2, &columns);
    if (count < 0)
        return ArgumentError(frame, 2);
    std::vector<int32_t> entries;
    for (int32_t i = 1; i <= count; ++i)
        entries.push_back(GetNumericArrayElement(&columns, i));
    ReleaseReadArray(&columns);
    if (entries.size() > 30)
        return ArgumentError(frame, 2);
    if (frame->argumentCount >= 3) {
        ValueCell orders{};
        const int32_t orderCount = GetNumericArrayArgCount(frame, 3, &orders);
        if (orderCount < 0)
            return ArgumentError(frame, 3);
        std::vector<int32_t> directions;
        for (int32_t i = 1; i <= orderCount; ++i)
            directions.push_back(GetNumericArrayElement(&orders, i));
        ReleaseReadArray(&orders);
        if (directions.size() != entries.size())
            return;   // arrays of different sizes change nothing
        for (size_t i = 0; i < entries.size(); ++i)
            if (directions[i] < 0)
                entries[i] = -entries[i];
    }
    std::vector<int16_t> order;
    for (int32_t entry : entries) {
        if (std::abs(entry) < 1 || std::abs(entry) > doc->CountColumns())
            return ArgumentError(frame, 2);
        order.push_back(int16_t(entry));
    }
    doc->SetSortOrder(order);
}

void CmdGetSorts(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const std::vector<int16_t>& order = doc->GetSortOrder();
    const int32_t last = int32_t(order.size());
    ValueCell columns{};
    if (PrepareNumericArrayArg(frame, 2, last, &columns))
        return;
    for (int32_t i = 0; i < last; ++i)
        SetNumericArrayElement(&columns, i + 1, std::abs(order[size_t(i)]));
    StoreArrayToVarArg(frame, 2, &columns);
    if (frame->argumentCount >= 3) {
        ValueCell orders{};
        if (PrepareNumericArrayArg(frame, 3, last, &orders))
            return;
        for (int32_t i = 0; i < last; ++i)
            SetNumericArrayElement(&orders, i + 1, order[size_t(i)] > 0 ? 1 : -1);
        StoreArrayToVarArg(frame, 3, &orders);
    }
}

void CmdCellValue(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const int32_t column = GetArgLong(frame, 2) - 1;
    if (column < 0 || column >= doc->CountColumns())
        return ArgumentError(frame, 2);
    const int32_t row = GetArgLong(frame, 3);
    const ValueCell* value = ArgValue(frame, 4);
    const bool text = value != nullptr && (CellType(value) == kCellText || CellType(value) == kCellString);
    const std::string words = text ? ArgPStringText(frame, 4) : std::string();
    if (doc->GetReportKind() == 1) {
        // The cross table's rows: 1 its title row, 2 its data rows, 3 its
        // totals line.
        if (row < 1 || row > 3)
            return ArgumentError(frame, 3);
        doc->SetBreakText(int16_t(column), int16_t(row - 1), words);
        if (!text)
            doc->SetBreakOperators(int16_t(column), int16_t(row - 1), uint8_t(GetArgLong(frame, 4)));
        return;
    }
    const int16_t level = BreakLevelOfRow(*doc, row);
    if (row == 1 || row == 2) {
        if (row == 1 && text)
            doc->SetColumnTitle(int16_t(column), words);
        return;
    }
    if (level < 0)
        return ArgumentError(frame, 3);
    doc->SetBreakText(int16_t(column), level, words);
    if (!text)
        doc->SetBreakOperators(int16_t(column), level, uint8_t(GetArgLong(frame, 4)));
}

bool RowInRange(const CQR_Document& doc, int32_t row)
{
    return row != 0 && row >= -3 && row <= doc.GetBreakLevelCount() + 1;
}

void CmdSetRowHidden(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame)) {
        const int32_t row = GetArgLong(frame, 2);
        if (!RowInRange(*doc, row))
            return ArgumentError(frame, 2);
        doc->SetRowHidden(int16_t(row), GetArgBoolean(frame, 3));
    }
}

void CmdIsRowHidden(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame)) {
        const int32_t row = GetArgLong(frame, 2);
        if (!RowInRange(*doc, row))
            return ArgumentError(frame, 2);
        SetResultLong(frame, doc->GetRowHidden(int16_t(row)) ? 1 : 0);
    }
}

// Set report area text(area; text): a text the area keeps, or with area 0
// the module.
std::string ArgTextOf(CommandFrame* frame, int16_t n)
{
    OwnedHandle text(GetArgTextHandle(frame, n));
    const int32_t size = text ? TbGetHandleSize(text.Get()) : 0;
    return size > 0 ? std::string(*text.Get(), size_t(size)) : std::string();
}

void CmdSetAreaText(CommandFrame* frame)
{
    if (frame->argumentCount >= 1 && GetArgLong(frame, 1) == 0) {
        sModuleText = ArgTextOf(frame, 2);
        return;
    }
    if (CQR_Document* doc = Area(frame))
        ValuesOf(doc).areaText = ArgTextOf(frame, 2);
}

void CmdReportToBlob(CommandFrame* frame)
{
    if (CQR_Document* doc = Area(frame)) {
        BlobBytes bytes;
        if (doc->WriteToBytes(&bytes) == 0)
            (void)StoreBlob(frame, 2, bytes);   // a failed store is reported by the store
    }
}

void CmdBlobToReport(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    BlobBytes bytes;
    if (!LoadBlob(frame, 2, &bytes))
        return ArgumentError(frame, 2);
    if (doc->ReadFromBytes(bytes) != 0) {
        doc->Reset();
        SetOKStatus(0);
        return;
    }
    SetOKStatus(1);
}

// Colours cross to the language as 0x00RRGGBB; the report keeps 0x00BBGGRR.
uint32_t SwapRedBlue(uint32_t colour)
{
    return (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
}

// The language's alignments 0 to 3 and the report's codes.
constexpr int16_t kAlignmentCodes[] = {0, 10, 11, 9};

int32_t AlignmentOfCode(int16_t code)
{
    for (int32_t i = 1; i < 4; ++i)
        if (kAlignmentCodes[i] == code)
            return i;
    return 0;
}

// The font record and the border set of a cell: in a list area row 1 (or
// -1) the titles, 2 (or -2) the detail lines, then the subtotal levels
// and -3 the grand total; -4 and -5 the header's and the footer's font
// (no column, no borders). In a cross table rows 1 to 3. Null (the error
// raised: 9852 for the column, 9853 for the row) when the cell is not one.
struct CellFormat {
    CQR_FontInfo* font = nullptr;
    CQR_BorderSet* borders = nullptr;
};

CellFormat CellFormatArgument(CommandFrame* frame, CQR_Document& doc, bool borders)
{
    const int32_t row = GetArgLong(frame, 3);
    const bool cross = doc.GetReportKind() == 1;
    if (!borders && (row == -4 || row == -5))
        return {&doc.HeaderFooter(row == -4).font, nullptr};
    const int32_t column = GetArgLong(frame, 2) - 1;
    if (column < 0 || column >= doc.CountColumns()) {
        ArgumentError(frame, 2);
        return {};
    }
    CQR_Column& cell = *doc.ColumnAt(int16_t(column));
    int32_t level = -1;
    if (cross) {
        if (row < 1 || row > 3) {
            ArgumentError(frame, 3);
            return {};
        }
        level = row - 1;
    } else if (row == 1 || row == -1) {
        return {&cell.titleFont, &cell.titleBorders};
    } else if (row == 2 || row == -2) {
        return {&cell.dataFont, &cell.dataBorders};
    } else {
        level = BreakLevelOfRow(doc, row);
    }
    if (level < 0 || size_t(level) >= cell.breakLines.size()) {
        ArgumentError(frame, 3);
        return {};
    }
    return {&cell.breakLines[size_t(level)].font, &cell.breakLines[size_t(level)].borders};
}

void CmdSetTextProperty(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const CellFormat cell = CellFormatArgument(frame, *doc, /*borders=*/false);
    if (cell.font == nullptr)
        return;
    const int32_t property = GetArgLong(frame, 4);
    const int32_t value = GetArgLong(frame, 5);
    CQR_FontInfo& font = *cell.font;
    switch (property) {
    case 1: {
        // The record follows the number with its family's name, which the
        // report draws with; a number no family has keeps the name.
        font.familyId = int16_t(std::clamp<int32_t>(value, -32768, 32767));
        unsigned char name[256] = {0};
        TbGetFontName(font.familyId, name);
        if (name[0] != 0)
            font.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        break;
    }
    case 2: font.size = int16_t(std::clamp<int32_t>(value, 1, 32767)); break;
    case 3: case 4: case 5: {
        const int16_t bit = int16_t(1 << (property - 3));
        font.style = int16_t(value != 0 ? font.style | bit : font.style & ~bit);
        break;
    }
    case 6: font.textColour = SwapRedBlue(uint32_t(value)); break;
    case 7:
        if (value < 0 || value > 3) {
            font.justification = 0;
            doc->Changed();
            return ArgumentError(frame, 5);
        }
        font.justification = kAlignmentCodes[value];
        break;
    case 8: font.background = SwapRedBlue(uint32_t(value)); break;
    case 9: font.alternate = value <= -1 ? -1 : int32_t(SwapRedBlue(uint32_t(value))); break;
    default:
        return ArgumentError(frame, 4);
    }
    doc->Changed();
}

void CmdTextProperty(CommandFrame* frame)
{
    SetResultLong(frame, -1);
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const int32_t property = GetArgLong(frame, 4);
    const CellFormat cell = CellFormatArgument(frame, *doc, /*borders=*/false);
    if (cell.font == nullptr)
        return;
    const CQR_FontInfo& font = *cell.font;
    switch (property) {
    case 1: SetResultLong(frame, font.familyId); break;
    case 2: SetResultLong(frame, font.size); break;
    case 3: case 4: case 5: SetResultLong(frame, (font.style >> (property - 3)) & 1); break;
    case 6: SetResultLong(frame, int32_t(SwapRedBlue(font.textColour))); break;
    case 7: SetResultLong(frame, AlignmentOfCode(font.justification)); break;
    case 8: SetResultLong(frame, int32_t(SwapRedBlue(font.background))); break;
    case 9: SetResultLong(frame, font.alternate < 0 ? -1 : int32_t(SwapRedBlue(uint32_t(font.alternate)))); break;
    default:
        return ArgumentError(frame, 4);
    }
}

// The six borders of a set: left, top, right, bottom and the two inner
// lines, bits 1 to 32.
void CmdSetBorders(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const CellFormat cell = CellFormatArgument(frame, *doc, /*borders=*/true);
    if (cell.borders == nullptr)
        return;
    const int32_t set = GetArgLong(frame, 4);
    if (set < 1 || set > 63)
        return ArgumentError(frame, 4);
    const int32_t line = GetArgLong(frame, 5);
    if (line < 0 || line > 4)
        return ArgumentError(frame, 5);
    const int32_t colour = frame->argumentCount >= 6 ? GetArgLong(frame, 6) : -1;
    for (int32_t i = 0; i < 6; ++i)
        if ((set & (1 << i)) != 0) {
            cell.borders->entries[i].line = uint8_t(line);
            cell.borders->entries[i].colour = colour < 0 ? -1 : int32_t(SwapRedBlue(uint32_t(colour)));
        }
    doc->Changed();
}

void CmdGetBorders(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const CellFormat cell = CellFormatArgument(frame, *doc, /*borders=*/true);
    if (cell.borders == nullptr)
        return;
    const int32_t border = GetArgLong(frame, 4);
    int32_t index = -1;
    for (int32_t i = 0; i < 6; ++i)
        if (border == 1 << i)
            index = i;
    if (index < 0)
        return ArgumentError(frame, 4);
    const CQR_BorderEntry& entry = cell.borders->entries[index];
    SetVarArgLong(frame, 5, entry.line);
    if (frame->argumentCount >= 6)
        SetVarArgLong(frame, 6, entry.colour < 0 ? -1 : int32_t(SwapRedBlue(uint32_t(entry.colour))));
}

// The selection of the area's grid: a cross table's 3 by 3 cells
// (columns and rows 1 to 3), a list's grid (column 0 the row labels, row 0
// the sources, rows to the break levels + 2). A rectangle outside the grid
// is ignored; all -1 selects nothing.
bool SelectionFits(const CQR_Document& doc, const int32_t s[4])
{
    if (s[0] == -1 && s[1] == -1 && s[2] == -1 && s[3] == -1)
        return true;
    if (doc.GetReportKind() == 1)
        return s[0] >= 1 && s[1] >= 1 && s[2] >= s[0] && s[3] >= s[1] && s[2] <= 3 && s[3] <= 3;
    return s[0] >= -1 && s[1] >= -1 && s[2] >= s[0] && s[3] >= s[1] && s[2] < doc.CountColumns() + 1
        && s[3] < doc.GetBreakLevelCount() + 3;
}

CQR_DocumentOwner* OwnerOf(CQR_Document* doc)
{
    return doc != nullptr ? doc->Owner() : nullptr;
}

void CmdGetSelection(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    CQR_DocumentOwner* owner = OwnerOf(doc);
    if (owner == nullptr)
        return;
    int32_t s[4] = {-1, -1, -1, -1};
    owner->GetSelection(s);
    if (!SelectionFits(*doc, s))
        std::fill(s, s + 4, -1);   // the grid changed under it
    SetVarArgLong(frame, 2, s[0]);
    SetVarArgLong(frame, 3, s[1]);
    if (frame->argumentCount >= 5) {
        SetVarArgLong(frame, 4, s[2]);
        SetVarArgLong(frame, 5, s[3]);
    }
}

void CmdSetSelection(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    CQR_DocumentOwner* owner = OwnerOf(doc);
    if (owner == nullptr)
        return;
    const int32_t left = GetArgLong(frame, 2);
    const int32_t top = GetArgLong(frame, 3);
    const bool four = frame->argumentCount >= 5;
    const int32_t s[4] = {left, top, four ? GetArgLong(frame, 4) : left, four ? GetArgLong(frame, 5) : top};
    if (SelectionFits(*doc, s))
        owner->SetSelection(s);
}

// A method's areas are offscreen: no window.
void CmdWindow(CommandFrame* frame)
{
    if (Area(frame) != nullptr)
        SetResultLong(frame, 0);
}

// The rows a method counts: a cross table's three, a list's titles,
// details and break levels.
int32_t RowCount(const CQR_Document& doc)
{
    return doc.GetReportKind() == 1 ? 3 : doc.GetBreakLevelCount() + 1;
}

// Number argument n when it lies in low to high; false (9850 + n raised)
// otherwise.
bool ArgInRange(CommandFrame* frame, int16_t n, int32_t low, int32_t high, int32_t* value)
{
    *value = GetArgLong(frame, n);
    if (*value >= low && *value <= high)
        return true;
    ArgumentError(frame, n);
    return false;
}

// 737, 740, 741: argument 2 is not read; an empty text changes nothing.
void CmdSetReportText(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const std::string text = ArgPStringText(frame, 3);
    if (text.empty())
        return;
    const int index = frame->commandNumber == kCommandSetReportTitle ? 0
        : frame->commandNumber == kCommandSetReportSubtitle          ? 1
                                                                      : 2;
    ValuesOf(doc).texts[index] = text;
    doc->Changed();
}

// 736 (column 1, row 2) and 739 (column 2, row 1): a reference that names
// no area is passed over without an error.
void CmdSetFirstCellText(CommandFrame* frame)
{
    CQR_Document* doc = FindArea(frame);
    if (doc == nullptr)
        return;
    const bool firstColumn = frame->commandNumber == kCommandSetReportFirstColumnText;
    ValuesOf(doc).cellTexts[{int16_t(firstColumn ? 1 : 2), int16_t(firstColumn ? 2 : 1)}] = ArgPStringText(frame, 2);
    doc->Changed();
}

// 742, 743, 744: the six option bits of the cell of column 3 in row 1, 2
// or 3.
void CmdSetCellOptions(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    int32_t options = 0;
    if (!ArgInRange(frame, 2, 0, 63, &options))
        return;
    ValuesOf(doc).cellOptions[frame->commandNumber - kCommandSetReportHeaderOptions] = uint8_t(options);
    doc->Changed();
}

// 761, 762: rows 1 to the row count, a 16-bit value each.
void CmdRowValue(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    int32_t row = 0;
    if (!ArgInRange(frame, 2, 1, RowCount(*doc), &row))
        return;
    std::map<int32_t, int16_t>& values = ValuesOf(doc).rowValues;
    if (frame->commandNumber == kCommandGetReportRowValue) {
        const auto found = values.find(row);
        SetVarArgLong(frame, 3, found != values.end() ? found->second : 0);
        return;
    }
    values[row] = int16_t(GetArgLong(frame, 3));
    doc->Changed();
}

// 768: a cell's flag byte and text, what 767 sets: in a cross table rows
// 1 to 3; in a list the info row (the row minus 1, the row count for -3)
// from 0 to the row count: 0 the titles, 1 the details, then the break
// levels. The flag is the cell's summary operators.
void CmdGetCellInfo(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const int32_t column = GetArgLong(frame, 2) - 1;
    if (column < 0 || column >= doc->CountColumns())
        return ArgumentError(frame, 2);
    const int32_t row = GetArgLong(frame, 3);
    int32_t flag = 0;
    std::string text;
    if (doc->GetReportKind() == 1) {
        if (row - 1 < 0 || row - 1 > 2)
            return ArgumentError(frame, 3);
        flag = doc->GetBreakOperators(int16_t(column), int16_t(row - 1));
        text = doc->GetBreakText(int16_t(column), int16_t(row - 1));
    } else {
        const int32_t info = row == -3 ? RowCount(*doc) : row - 1;
        if (info < 0 || info > RowCount(*doc))
            return ArgumentError(frame, 3);
        if (info == 0) {
            text = doc->GetColumnTitle(int16_t(column));
        } else if (info >= 2) {
            const int16_t level = BreakLevelOfRow(*doc, row);
            if (level >= 0) {
                flag = doc->GetBreakOperators(int16_t(column), level);
                text = doc->GetBreakText(int16_t(column), level);
            }
        }
    }
    SetVarArgLong(frame, 4, flag);
    SetVarText(frame, 5, text);
}

// 795, 796 (properties 1 to 7) and 773, 772 (1 and 2); the readers answer
// -1 when a check fails.
void CmdProperty(CommandFrame* frame)
{
    const int16_t command = frame->commandNumber;
    const bool reading = command == kCommandReportAreaProperty || command == kCommandReportDocumentProperty;
    if (reading)
        SetResultLong(frame, -1);
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    const bool area = command == kCommandReportAreaProperty || command == kCommandSetReportAreaProperty;
    int32_t property = 0;
    if (!ArgInRange(frame, 2, 1, area ? 7 : 2, &property))
        return;
    AreaValues& values = ValuesOf(doc);
    int32_t& slot = area ? values.areaProperties[property - 1] : values.documentProperties[property - 1];
    if (reading) {
        SetResultLong(frame, slot);
        return;
    }
    slot = GetArgLong(frame, 3);
    doc->Changed();
}

// 791: the areas of methods have no editor, and an editor's commands are
// its own window's: every command is refused.
void CmdRunEditorCommand(CommandFrame* frame)
{
    if (Area(frame) != nullptr)
        ArgumentError(frame, 2);
}

// 792: commands 0 to 3006; with no editor to enable one, every status is
// 0 and every title empty.
void CmdEditorCommandStatus(CommandFrame* frame)
{
    CQR_Document* doc = Area(frame);
    if (doc == nullptr)
        return;
    int32_t command = 0;
    if (!ArgInRange(frame, 2, 0, 3006, &command))
        return;
    SetResultLong(frame, 0);
    if (frame->argumentCount >= 3)
        SetVarText(frame, 3, std::string());
}

struct Entry {
    int16_t command;
    CommandHandler handler;
};

const Entry kEntries[] = {
    {kCommandNewReportArea, CmdNewArea},
    {kCommandDeleteReportArea, CmdDeleteArea},
    {kCommandSetReportKind, CmdSetKind},
    {kCommandReportKind, CmdKind},
    {kCommandSetReportTable, CmdSetTable},
    {kCommandReportTable, CmdTable},
    {kCommandCountReportColumns, CmdCountColumns},
    {kCommandSetReportColumnInfo, CmdSetColumnInfo},
    {kCommandGetReportColumnInfo, CmdGetColumnInfo},
    {kCommandFindReportColumn, CmdFindColumn},
    {kCommandInsertReportColumn, CmdInsertColumn},
    {kCommandDeleteReportColumn, CmdDeleteColumn},
    {kCommandSetReportDestination, CmdSetDestination},
    {kCommandGetReportDestination, CmdGetDestination},
    {kCommandRunReport, CmdRun},
    {kCommandSetReportTemplate, CmdSetTemplate},
    {kCommandSetReportHeaderFooter, CmdSetHeaderFooter},
    {kCommandGetReportHeaderFooter, CmdGetHeaderFooter},
    {kCommandGetReportTemplate, CmdGetTemplate},
    {kCommandSetReportSorts, CmdSetSorts},
    {kCommandGetReportSorts, CmdGetSorts},
    {kCommandSetReportCellValue, CmdCellValue},
    {kCommandSetReportRowHidden, CmdSetRowHidden},
    {kCommandIsReportRowHidden, CmdIsRowHidden},
    {kCommandReportToBlob, CmdReportToBlob},
    {kCommandBlobToReport, CmdBlobToReport},
    {kCommandSetReportAreaText, CmdSetAreaText},
    {kCommandReportWindow, CmdWindow},
    {kCommandSetReportTextProperty, CmdSetTextProperty},
    {kCommandReportTextProperty, CmdTextProperty},
    {kCommandSetReportBorders, CmdSetBorders},
    {kCommandGetReportBorders, CmdGetBorders},
    {kCommandGetReportSelection, CmdGetSelection},
    {kCommandSetReportSelection, CmdSetSelection},
    {kCommandSetReportFirstColumnText, CmdSetFirstCellText},
    {kCommandSetReportFirstRowText, CmdSetFirstCellText},
    {kCommandSetReportTitle, CmdSetReportText},
    {kCommandSetReportSubtitle, CmdSetReportText},
    {kCommandSetReportFootnote, CmdSetReportText},
    {kCommandSetReportHeaderOptions, CmdSetCellOptions},
    {kCommandSetReportDetailOptions, CmdSetCellOptions},
    {kCommandSetReportTotalOptions, CmdSetCellOptions},
    {kCommandSetReportRowValue, CmdRowValue},
    {kCommandGetReportRowValue, CmdRowValue},
    {kCommandGetReportCellInfo, CmdGetCellInfo},
    {kCommandReportAreaProperty, CmdProperty},
    {kCommandSetReportAreaProperty, CmdProperty},
    {kCommandReportDocumentProperty, CmdProperty},
    {kCommandSetReportDocumentProperty, CmdProperty},
    {kCommandRunReportCommand, CmdRunEditorCommand},
    {kCommandReportCommandStatus, CmdEditorCommandStatus},
};

} // namespace reportareacommands

using namespace reportareacommands;

void RegisterReportAreaCommands()
{
    for (const Entry& entry : kEntries)
        RegisterCommand(entry.command, entry.handler);
}

void UnregisterReportAreaCommands()
{
    for (const Entry& entry : kEntries)
        RegisterCommand(entry.command, nullptr);
    sValues.clear();
    sAreas.clear();
}

int32_t AttachReportArea(CQR_Document* document)
{
    const int32_t reference = ++sLastArea;
    sAttached[reference] = document;
    return reference;
}

void DetachReportArea(int32_t reference)
{
    if (const auto attached = sAttached.find(reference); attached != sAttached.end())
        sValues.erase(attached->second);
    sAttached.erase(reference);
}

std::string ReportAreaText(const CQR_Document* document)
{
    const auto kept = sValues.find(document);
    return kept != sValues.end() ? kept->second.areaText : std::string();
}

std::string ReportModuleText()
{
    return sModuleText;
}
