// The grid view's drawing, hit testing and measuring: the header cells in
// the look's column-header element with the sort mark, the rows with the
// columns' background colours (even rows the first colour, odd rows the
// second), the row-control arrays' styles and colours, the selection in
// the look's selection colours, and the grid lines.
#include "forms/grid/GridEditors.h"
#include "forms/grid/GridView.h"

#include "framework/controls/EditEngine.h"
#include "framework/controls/VCellScrolledView.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VScrollBar.h"
#include "framework/controls/VViewScroller.h"

#include "framework/core/Dates.h"
#include "framework/core/VSystem.h"
#include "framework/core/NumberFormats.h"
#include "framework/core/VText.h"
#include "framework/core/VValue.h"
#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"
#include "framework/graphics/VShape.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VLookHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

uint32_t GridLookRgb(const VLookHandler* look, int32_t index, uint32_t fallback)
{
    if (look == nullptr)
        return fallback;
    const int32_t c = look->GetColor(index);
    if (c == kLookNoColor)
        return fallback;
    const uint32_t v = uint32_t(c);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

void SetGridFill(VPainter& painter, uint32_t rgb)
{
    painter.SetFillRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    painter.SetFillPattern(kPatternSolid);
}

namespace {

constexpr int32_t kHeaderElement = 39;
constexpr int32_t kSortMarkMetric = 11;
constexpr uint32_t kDefaultLineColor = 0xAAAAAA;

void SetTextColor(VPainter& painter, uint32_t rgb)
{
    painter.SetTextRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

void SetLine(VPainter& painter, int32_t color)
{
    const uint32_t rgb = color < 0 ? kDefaultLineColor : uint32_t(color);
    painter.SetLineRGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

void UseFont(VPainter& painter, const VGridFont& font, uint8_t style)
{
    painter.UseStandardFont(0);
    painter.SetFontSize(font.size > 0 ? font.size : 9, false);
    painter.SetFontStyle(style);
}

VText TextOf(const std::u16string& text)
{
    VText value;
    value.FromUniChars(reinterpret_cast<const UniChar*>(text.data()), 0, int32_t(text.size()));
    return value;
}

std::u16string Ascii(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p != 0; ++p)
        out.push_back(char16_t(uint8_t(*p)));
    return out;
}

// A number as text: whole numbers without decimals, others with up to ten
// significant digits.
std::u16string NumberText(double value)
{
    char buffer[64];
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::floor(value))
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return Ascii(buffer);
}

std::u16string UnitsOfPascal(const unsigned char* text)
{
    return TextEditUnitsOfMacText(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

// A text as a Mac Roman Pascal string, cut to 255 bytes.
void PascalOfUnits(const std::u16string& units, unsigned char out[256])
{
    const std::string mac = MacTextOfTextEditUnits(units);
    out[0] = uint8_t(std::min<size_t>(mac.size(), 255));
    std::memcpy(out + 1, mac.data(), out[0]);
}

// A number laid into the column's number format.
std::u16string FormattedNumberText(double number, const std::u16string& format)
{
    unsigned char shown[256] = {};
    unsigned char pattern[256] = {};
    RealToText(number, shown, 0);
    PascalOfUnits(format, pattern);
    ApplyNumberFormat(shown, pattern);
    return UnitsOfPascal(shown);
}

// A text laid into the column's text format. A text longer than a format
// can hold (255 bytes) shows as it is.
std::u16string FormattedText(const std::u16string& text, const std::u16string& format)
{
    if (MacTextOfTextEditUnits(text).size() > 255)
        return text;
    unsigned char shown[256] = {};
    unsigned char pattern[256] = {};
    PascalOfUnits(text, shown);
    PascalOfUnits(format, pattern);
    // A text the format does not fit shows as the format leaves it.
    (void)ApplyTextFormat(shown, pattern);
    return UnitsOfPascal(shown);
}

// Horizontal placement of a cell's text: 0 left, 2 right, 1 centred.
int16_t BoxPlacement(int32_t alignment)
{
    return alignment == kGridAlignRight ? 2 : (alignment == kGridAlignCenter ? 1 : 0);
}

// A cell's text on one line, centred in its height and cut with "..." when
// too wide: laid out by the shared edit engine as an edit box lays out its
// text (the painter's own drawing while there is no engine).
void DrawCellText(VPainter& painter, const VString& text, int16_t horizontal, int32_t x, int32_t y, int32_t width,
    int32_t height)
{
    if (SharedEditEngine() == nullptr) {
        painter.DrawTextInBox(text, horizontal, 1, x, y, width, height, /*truncate=*/true);
        return;
    }
    EditEngineTextRequest request;
    request.painter = &painter;
    request.text = &text;
    request.horizontal = horizontal;
    request.vertical = 1;
    request.rect = VRect(x, y, width, height);
    request.ellipsis = true;
    // The drawing's answer says only whether the box was empty.
    (void)DrawTextWithEditEngine(request);
}

} // namespace

int32_t VGridView::ColumnWidth(int32_t column) const
{
    const VGridColumn* c = GetColumn(column);
    return c != nullptr && c->shown ? std::max<int32_t>(c->width, 0) : 0;
}

int32_t VGridView::ColumnLeft(int32_t column) const
{
    int32_t x = 0;
    for (int32_t n = 1; n < column && n <= GetColumnCount(); ++n)
        x += ColumnWidth(n);
    return x;
}

int32_t VGridView::VisibleRowCount(int32_t height) const
{
    const VScrollBar* bar = GetCellScroller() != nullptr ? GetCellScroller()->GetHorizontalBar() : nullptr;
    const int32_t area = height - (headerPanesShown ? headerHeight : 0) - (bar != nullptr ? bar->GetHeight() : 0);
    return area > 0 ? area / RowHeight() : 0;
}

void VGridView::ScrollRows(int32_t delta, int32_t height)
{
    const int32_t last = std::max(1, GetRowCount() - VisibleRowCount(height) + 1);
    firstVisibleRow = std::clamp(firstVisibleRow + delta, 1, last);
}

void VGridView::HitTest(int32_t x, int32_t y, int32_t* column, int32_t* row)
{
    SyncCellGeometry();
    *column = ColumnAtPosition(x, /*scaled=*/true);
    *row = -1;
    const int32_t header = headerPanesShown ? headerHeight : 0;
    if (y < header) {
        *row = 0;
        return;
    }
    int32_t sx = 0, sy = 0;
    GetCellArea()->GetScrollPosition(&sx, &sy);
    const int32_t r = RowAtPosition(y - header + sy, /*scaled=*/true);
    *row = r >= 1 && r <= GetRowCount() ? r : -1;
}

std::u16string VGridView::CellText(int32_t column, int32_t row, int32_t* valueKind) const
{
    *valueKind = 0;
    const VGridColumn* c = GetColumn(column);
    if (c == nullptr || c->Data() == nullptr)
        return {};
    GridCellValue value;
    if (!c->Data()->GetCellValue(row, &value))
        return {};
    *valueKind = value.kind;
    VGridFormat format;
    c->GetEffectiveFormat(&format);
    switch (value.kind) {
    case 1:
        if (format.booleanDisplay == 1)
            return GridVariables().ResolveText(value.boolean ? format.trueText : format.falseText);
        return {};
    case 2:
    case 3:
    case 4:
    case 5:
        if (c->displayMode != 1)
            return {};
        if (c->valuesThroughList != 0) {
            // The required list's item, else the label array's element at
            // the value's position, else the choice list's item; nothing
            // when the list has no such item.
            std::u16string shown;
            if (c->requiredList != -1) {
                (void)GridVariables().FindListItemText(c->requiredList, int32_t(value.number), &shown); // no item: no text
                return shown;
            }
            if (c->HasLabelArray()) {
                const int32_t position = int32_t(value.number);
                const auto& labels = c->LabelTexts();
                return position >= 1 && size_t(position) <= labels.size() ? labels[size_t(position - 1)]
                                                                           : std::u16string();
            }
            (void)GridVariables().FindListItemText(c->choiceList, int32_t(value.number), &shown); // no item: no text
            return shown;
        }
        if (format.numberFormat.empty())
            return NumberText(value.number);
        return FormattedNumberText(value.number, format.numberFormat);
    case 6: {
        // Times and dates in the column's format numbers, as fields show them.
        unsigned char shown[256] = {};
        FormatTime(int32_t(value.number), shown, format.timeFormat);
        return UnitsOfPascal(shown);
    }
    case 7: {
        if (value.day == 0 || value.month == 0 || value.year == 0)
            return {};
        unsigned char shown[256] = {};
        FormatDate(VDateRecord{value.day, value.month, value.year}, shown, format.dateFormat);
        return UnitsOfPascal(shown);
    }
    case 8:
        return format.textFormat.empty() ? value.text : FormattedText(value.text, format.textFormat);
    // A picture cell shows nothing: the variable delegate hands the grid no
    // picture data, so no picture format has anything to place.
    default:
        return {};
    }
}

// --- the cell view ---

void VGridView::SyncCellGeometry()
{
    SuspendRelayout();
    const int32_t columns = GetColumnCount();
    const int32_t cellColumns = VCellView::GetColumnCount();
    // The cell view's own operations: the grid's overrides would change
    // the grid's columns.
    if (cellColumns < columns)
        VCellView::InsertColumns(cellColumns + 1, columns - cellColumns, /*adjustSelection=*/false);
    else if (cellColumns > columns)
        VCellView::DeleteColumns(columns + 1, cellColumns - columns, /*closeFrames=*/true, /*adjustSelection=*/false);
    for (int32_t n = 1; n <= columns; ++n) {
        const VGridColumn& column = *fColumns[size_t(n - 1)];
        SetColumnWidth(int16_t(std::clamp<int32_t>(column.width, 0, 32000)), n, /*redraw=*/false);
        SetColumnVisible(n, column.shown, /*redraw=*/false);
        SetColumnMinMax(column.minWidth, column.maxWidth, n);
    }
    SetRowHeight(int16_t(RowHeight()), 0, /*redraw=*/false);
    const int32_t rows = GetRowCount();
    const int32_t cellRows = VCellView::GetRowCount();
    if (cellRows < rows)
        InsertRows(cellRows + 1, rows - cellRows, /*adjustSelection=*/false);
    else if (cellRows > rows)
        DeleteRows(rows + 1, cellRows - rows, /*keepRowHeaderFrames=*/false, /*adjustSelection=*/false);
    SetSelectionMode(selectionMode);
    ResumeRelayout();
    if (VViewScroller* scroller = GetCellScroller(); scroller != nullptr
        && ((scroller->GetVerticalBar() != nullptr) != verticalScrollBar
            || (scroller->GetHorizontalBar() != nullptr) != horizontalScrollBar))
        SetScrollBars(verticalScrollBar, horizontalScrollBar);
    if (AreHeaderPanesShown() != headerPanesShown)
        ShowHeaderPanes(headerPanesShown);
    if (GetColumnHeaderHeight(false) != headerHeight)
        SetColumnHeaderHeight(headerHeight);
    RelayoutColumns(/*redraw=*/false);
    RelayoutRows(/*redraw=*/false);
    const int32_t first = std::clamp(firstVisibleRow, 1, std::max(1, rows));
    int32_t sx = 0, sy = 0;
    GetCellArea()->GetScrollPosition(&sx, &sy);
    ScrollCellsTo(sx, rows > 0 ? GetRowPosition(first, /*scaled=*/true) : 0, /*redraw=*/false);
}

void VGridView::CellAreaScrolled()
{
    VCellView::CellAreaScrolled();
    int32_t sx = 0, sy = 0;
    GetCellArea()->GetScrollPosition(&sx, &sy);
    int32_t row = RowAtPosition(sy, /*scaled=*/true);
    if (row >= 1 && GetRowPosition(row, /*scaled=*/true) < sy)
        ++row;
    if (row >= 1)
        firstVisibleRow = std::min(row, std::max(1, GetRowCount()));
}

void VGridView::RowSettings(int32_t row, int32_t* back, int32_t* fore, int32_t* style) const
{
    *back = *fore = *style = kGridNoRowSetting;
    if (const VGridVarData* a = RowArray(kGridRowBackColors))
        *back = a->GetElementCount() >= row ? a->GetLongElement(row) : kGridNoRowSetting;
    if (const VGridVarData* a = RowArray(kGridRowFontColors))
        *fore = a->GetElementCount() >= row ? a->GetLongElement(row) : kGridNoRowSetting;
    if (const VGridVarData* a = RowArray(kGridRowStyles))
        *style = a->GetElementCount() >= row ? a->GetLongElement(row) : kGridNoRowSetting;
}

void VGridView::DrawColumnHeaderCell(VPainter& painter, int32_t n, int32_t x, int32_t y, int32_t w, int32_t h,
    int32_t)
{
    const VGridColumn* column = GetColumn(n);
    if (column == nullptr || w <= 0)
        return;
    VLookHandler* look = GetCurrentLookHandler();
    const int32_t sortMark = look != nullptr ? std::max(0, look->GetMetric(kSortMarkMetric)) : 12;
    const VGridHeader& header = column->Header();
    const bool pressed = size_t(n - 1) < headerFlags.size() && headerFlags[size_t(n - 1)];
    const int32_t state = pressed ? kLookStatePressed : (n == hotHeader ? kLookStateHot : kLookStateNormal);
    int32_t flags = 0;
    int32_t titleWidth = w;
    if (IsSortColumn(n) && (header.SortDirection() == 1 || header.SortDirection() == 2)) {
        flags = header.SortDirection() == 1 ? 1 : 2;
        titleWidth -= sortMark;
    }
    if (look != nullptr) {
        look->DrawElement(painter, kHeaderElement, state, x, y, w, h, nullptr, &flags);
    } else {
        SetGridFill(painter, 0xDDDDDD);
        painter.FillRectXYWH(x, y, w, h);
    }
    if (const std::u16string title = GridVariables().ResolveText(header.title); !title.empty()) {
        VGridFont font;
        header.GetEffectiveFont(&font);
        UseFont(painter, font, font.style);
        SetTextColor(painter, font.color < 0 ? 0 : uint32_t(font.color));
        const int32_t alignment = font.alignment == kGridAlignDefault ? kGridAlignCenter : font.alignment;
        painter.DrawTextInBox(TextOf(title), BoxPlacement(alignment), 1, x + 2, y + 2,
            std::max(0, titleWidth - 4), h - 4, /*truncate=*/true);
    }
}

// The cells of the running list box. The form editor's view, which shows
// each column's variable name and row number instead of values, is not
// part of this program.
void VGridView::DrawCell(VPainter& painter, int32_t n, int32_t row, int32_t x, int32_t y, int32_t w,
    int32_t rowHeight, int32_t)
{
    const VGridColumn* c = GetColumn(n);
    if (c == nullptr || w <= 0)
        return;
    const VGridColumn& column = *c;
    VLookHandler* look = GetCurrentLookHandler();
    const uint32_t selectionBack = GridLookRgb(look, kLookColorSelection, 0x0A246A);
    const uint32_t selectionText = GridLookRgb(look, kLookColorSelectedText, 0xFFFFFF);
    // While a cell's editor is open no row shows selected.
    const bool selected = IsRowSelected(row) && !(IsEditing() && fEditor != nullptr);
    const int32_t lastShown = GetLastShownColumn();
    int32_t rowBack = kGridNoRowSetting;
    int32_t rowFore = kGridNoRowSetting;
    int32_t rowStyle = kGridNoRowSetting;
    RowSettings(row, &rowBack, &rowFore, &rowStyle);

    int32_t back = rowBack != kGridNoRowSetting ? rowBack : column.colors.ForRow(row);
    uint32_t fill = selected ? selectionBack : (back < 0 ? 0xFFFFFFu : uint32_t(back) & 0xFFFFFF);
    const int32_t fillWidth = verticalLines && n != lastShown ? w - 1 : w;
    const int32_t fillHeight = horizontalLines ? rowHeight - 1 : rowHeight;
    SetGridFill(painter, fill);
    painter.FillRectXYWH(x, y, fillWidth, fillHeight);

    VGridFont font;
    column.GetEffectiveFont(&font);
    uint8_t style = font.style;
    if (rowStyle != kGridNoRowSetting)
        style = uint8_t(rowStyle & 0x07);
    int32_t fore = rowFore != kGridNoRowSetting ? rowFore : font.color;
    // A row's own font colour holds in a selected row too; without one a
    // selected row takes the look's selected text colour.
    uint32_t textColor = selected && rowFore == kGridNoRowSetting ? selectionText
                                                                  : (fore < 0 ? 0u : uint32_t(fore) & 0xFFFFFF);

    // The edited cell shows its editor.
    if (IsEditCell(n, row) && fEditor != nullptr) {
        UseFont(painter, font, style);
        SetTextColor(painter, fore < 0 ? 0u : uint32_t(fore) & 0xFFFFFF);
        fEditor->Draw(painter, x, y, w, rowHeight, horizontalLineColor);
        return;
    }

    int32_t kind = 0;
    const std::u16string text = CellText(n, row, &kind);
    VGridFormat format;
    column.GetEffectiveFormat(&format);
    const bool checkBox = (kind == 1 && format.booleanDisplay == 2) || (kind >= 2 && kind <= 5 && column.displayMode == 2);
    int32_t textLeft = x + 2;
    int32_t textWidth = std::max(0, w - 4);
    VGridControlView* control = kind != 0 ? const_cast<VGridColumn&>(column).ControlView() : nullptr;
    if (control != nullptr) {
        // The control marks the edited cell while no text editor is open.
        control->SetFocusMark(IsEditCell(n, row));
        control->Place({x, y, w, rowHeight});
        if (control->IsCheckBox()) {
            GridCellValue value;
            column.Data()->GetCellValue(row, &value);
            control->SetValue(value);
            control->Draw(painter);
        } else if (control->DrawsInCell()) {
            control->Draw(painter);
            GridRect area{textLeft, y, textWidth, rowHeight};
            control->ExcludeGlyphHorizontally(&area);
            textWidth = std::max(0, area.x + area.width - textLeft - 1);
        }
    }
    if (control != nullptr && control->IsCheckBox()) {
    } else if (checkBox && look != nullptr) {
        GridCellValue value;
        column.Data()->GetCellValue(row, &value);
        const bool on = kind == 1 ? value.boolean : value.number != 0;
        const int32_t box = 12;
        look->DrawElement(painter, kLookElementCheckBox, on ? kLookStateOn : kLookStateNormal,
            x + 3 - kLookToggleBoxOffset, y + (rowHeight - box) / 2, box + kLookToggleBoxOffset, box, nullptr, nullptr);
    } else if (!text.empty()) {
        UseFont(painter, font, style);
        SetTextColor(painter, textColor);
        const int32_t alignment = font.alignment == kGridAlignDefault ? DefaultAlignmentForKind(kind) : font.alignment;
        // Every column draws through the shared edit engine, centred in the
        // row as a font's text is: no column has a private text editor that
        // would set its text at the bottom of the cell.
        DrawCellText(painter, TextOf(text), BoxPlacement(alignment), textLeft, y + 1, textWidth, rowHeight - 2);
    }
    if (verticalLines && n != lastShown) {
        SetLine(painter, verticalLineColor);
        painter.DrawLine(x + w - 1, y, x + w - 1, y + rowHeight - 1);
    }
    if (horizontalLines) {
        SetLine(painter, horizontalLineColor);
        painter.DrawLine(x, y + rowHeight - 1, x + w - 1, y + rowHeight - 1);
    }
}

// --- drawing ---

void VGridView::Draw(VPainter& painter, int32_t left, int32_t top, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    if (GetWidth() != width || GetHeight() != height)
        Resize(width, height, kInvalidateNone);
    SyncCellGeometry();
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(left, top, width, height), /*intersect=*/true);
    painter.SetTextMode(kTextTransparent);

    // The area under the cells.
    SetGridFill(painter, 0xFFFFFF);
    painter.FillRectXYWH(left, top, width, height);

    // Each pane draws its visible cells through the hooks above, at its
    // place in the view and its scroll position.
    for (VCellScrolledView* pane : {headerPanesShown ? GetColumnHeaderView() : nullptr, GetCellArea()}) {
        if (pane == nullptr)
            continue;
        int32_t px = 0, py = 0, sx = 0, sy = 0;
        GetPanePosition(*pane, &px, &py);
        pane->GetScrollPosition(&sx, &sy);
        VPainterClipSaver paneClip(painter);
        painter.ClipToRect(VShape(left + px, top + py, pane->GetWidth(), pane->GetHeight()), /*intersect=*/true);
        VPainterOriginGuard origin(painter, left + px - sx, top + py - sy);
        pane->DrawCells(painter, nullptr);
    }

    // The cell area's scroll bars, and the corner where both meet.
    if (VViewScroller* scroller = GetCellScroller(); scroller != nullptr) {
        int32_t bx = 0, by = 0;
        scroller->GetPosition(&bx, &by);
        VScrollBar* bars[] = {scroller->GetVerticalBar(), scroller->GetHorizontalBar()};
        for (VScrollBar* bar : bars) {
            if (bar == nullptr)
                continue;
            const VRect place = bar->Frame();
            VPainterClipSaver barClip(painter);
            painter.ClipToRect(VShape(left + bx + place.X(), top + by + place.Y(), place.Width(), place.Height()),
                /*intersect=*/true);
            VPainterOriginGuard origin(painter, left + bx + place.X(), top + by + place.Y());
            bar->DrawContent(painter);
        }
        if (bars[0] != nullptr && bars[1] != nullptr) {
            VLookHandler* look = GetCurrentLookHandler();
            SetGridFill(painter, GridLookRgb(look, kLookColorFace, 0xC0C0C0));
            painter.FillRectXYWH(left + bx + bars[0]->Frame().X(), top + by + bars[1]->Frame().Y(),
                bars[0]->GetWidth(), bars[1]->GetHeight());
        }
    }

    DrawDragFeedback(painter, left, top);

    // The open list of an in-cell drop-down, below its cell.
    if (int32_t lx = 0, ly = 0, lw = 0, lh = 0; DropDownListRect(&lx, &ly, &lw, &lh) && lw > 0 && lh > 0) {
        const VGridDropDownList& list = static_cast<VGridDropDownView*>(OpenDropDown())->List();
        const auto& choices = OpenDropDown()->Command().choices;
        VLookHandler* look = GetCurrentLookHandler();
        VGridFont font;
        GetColumn(fDropDownColumn)->GetEffectiveFont(&font);
        UseFont(painter, font, 0);
        SetGridFill(painter, 0xFFFFFF);
        painter.FillRectXYWH(left + lx, top + ly, lw, lh);
        const int32_t item = VGridDropDownList::ItemHeight();
        const int32_t shown = std::min<int32_t>(int32_t(choices.size()), lh / std::max(1, item));
        // The highlighted item stays in sight.
        const int32_t first = DropDownFirstShown(lh);
        for (int32_t i = 0; i < shown; ++i) {
            const int32_t index = first + i + 1;
            const bool lit = index == list.Highlighted();
            if (lit) {
                SetGridFill(painter, GridLookRgb(look, kLookColorSelection, 0x0A246A));
                painter.FillRectXYWH(left + lx + 1, top + ly + i * item + 1, lw - 2, item - 1);
            }
            SetTextColor(painter, lit ? GridLookRgb(look, kLookColorSelectedText, 0xFFFFFF) : 0);
            painter.DrawTextInBox(TextOf(choices[size_t(index - 1)]), 0, 1, left + lx + 3, top + ly + i * item + 1,
                std::max(0, lw - 6), item - 2, /*truncate=*/true);
        }
        painter.SetLineRGB(0, 0, 0);
        painter.FrameRectXYWH(left + lx, top + ly, lw, lh);
    }
}

void VGridView::ClearDropFeedback()
{
    dropRow = -1;
    dropFeedback = 0;
    draggedColumn = 0;
    draggedColumnOffset = 0;
    draggedColumnInsertion = 0;
}

void VGridView::DrawDragFeedback(VPainter& painter, int32_t left, int32_t top)
{
    constexpr uint32_t kFeedbackColor = 0x000080;
    VCellScrolledView* cells = GetCellArea();
    if (cells == nullptr)
        return;
    int32_t px = 0, py = 0, sx = 0, sy = 0;
    GetPanePosition(*cells, &px, &py);
    cells->GetScrollPosition(&sx, &sy);
    const int32_t paneWidth = cells->GetWidth();

    // A dragged row: where it would land, over the cells.
    if (dropFeedback != 0 && dropRow >= 1 && dropRow <= GetRowCount()) {
        VPainterClipSaver clip(painter);
        painter.ClipToRect(VShape(left + px, top + py, paneWidth, cells->GetHeight()), /*intersect=*/true);
        const int32_t y = top + py + GetRowPosition(dropRow, /*scaled=*/true) - sy;
        if (dropFeedback == 2) {
            SetGridFill(painter, kFeedbackColor);
            painter.FillRectXYWH(left + px, y, paneWidth, 2);
        } else {
            painter.SetLineRGB(0, 0, 0x80);
            painter.FrameRectXYWH(left + px, y, paneWidth, RowHeight() - (horizontalLines ? 1 : 0));
        }
    }

    // A dragged header: the mark before the column where it would land
    // (never among the locked columns) and the header itself, half through.
    VCellScrolledView* headers = headerPanesShown ? GetColumnHeaderView() : nullptr;
    if (headers == nullptr || !IsColumnNumber(draggedColumn))
        return;
    int32_t hx = 0, hy = 0;
    GetPanePosition(*headers, &hx, &hy);
    const int32_t height = headerHeight;
    const int32_t count = GetColumnCount();
    VPainterClipSaver clip(painter);
    painter.ClipToRect(VShape(left + hx, top + hy, headers->GetWidth(), height), /*intersect=*/true);
    const int32_t insertion = draggedColumnInsertion;
    auto drawMark = [&] {
        if (insertion <= lockedColumns || insertion < 1 || insertion > count + 1)
            return;
        const int32_t x = insertion == count + 1 ? ColumnLeft(count) + ColumnWidth(count) - sx - 3
                                                 : ColumnLeft(insertion) - sx;
        SetGridFill(painter, kFeedbackColor);
        painter.FillRectXYWH(left + hx + x, top + hy, 2, height);
    };
    // Blended, the header lies over the mark, which shows through; copied
    // whole (without the blending routine) the mark goes over it.
    const bool blend = PainterAlphaBlendRoutine() != nullptr;
    if (blend)
        drawMark();
    const int32_t width = ColumnWidth(draggedColumn);
    VOffscreenPainter image(std::max(width, 1), std::max(height, 1), 0);
    if (width > 0 && height > 0 && image.HasBitmap()) {
        DrawColumnHeaderCell(image, draggedColumn, 0, 0, width, height, 0);
        // Without the blending routine the header is copied opaque.
        (void)image.SetBlendAlpha(128);
        const int32_t x = ColumnLeft(draggedColumn) - sx + draggedColumnOffset;
        image.CopyBitsTo(VShape(0, 0, width, height), painter, VShape(left + hx + x, top + hy, width, height),
            blend ? 10 : 0);
    }
    if (!blend)
        drawMark();
}

void VGridView::GetBestColumnSize(VPainter& painter, int32_t column, int32_t* width, int32_t* height) const
{
    *width = 0;
    *height = 0;
    const VGridColumn* c = GetColumn(column);
    if (c == nullptr || c->Data() == nullptr)
        return;
    VGridFont font;
    c->GetEffectiveFont(&font);
    UseFont(painter, font, font.style);
    bool listMark = c->choiceList != -1 || c->requiredList != -1 || c->HasLabelArray();
    // The rows the list box shows: a longer array's further elements are
    // not measured.
    const int32_t rows = GetRowCount();
    auto measure = [&](const std::u16string& text) {
        int32_t w = 0;
        int32_t h = 0;
        if (!text.empty())
            painter.MeasureTextBlock(reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), &w, &h,
                /*wrap=*/false);
        *width = std::max(*width, w);
        *height = std::max(*height, h);
    };
    // A check box: its glyph (a pixel larger on the later systems). The
    // in-cell boxes draw no title, so none is measured.
    auto checkBox = [&] {
        const int32_t os = VSystem::GetOSVersionCode();
        const int32_t box = os == 7 || os == 8 ? 13 : 12;
        *width = std::max(*width, box);
        *height = std::max(*height, box);
        listMark = false;
    };
    VGridFormat format;
    c->GetEffectiveFormat(&format);
    for (int32_t row = 1; row <= rows; ++row) {
        int32_t kind = 0;
        const std::u16string text = CellText(column, row, &kind);
        if (kind == 1) {
            if (format.booleanDisplay == 1) {
                measure(GridVariables().ResolveText(format.trueText));
                measure(GridVariables().ResolveText(format.falseText));
                listMark = true;
            } else if (format.booleanDisplay == 2) {
                checkBox();
            }
            break;
        }
        if (kind < 2 || kind > 8)
            break;
        if (kind <= 5 && c->displayMode == 2) {
            checkBox();
            break;
        }
        measure(text);
        if (kind == 6)
            break;
    }
    if (listMark)
        *width += 9;
    if (*width > 0)
        *width += 4;
    if (*height > 0)
        *height += 4;
}

void VGridView::GetHeaderLabelSize(VPainter& painter, int32_t column, int32_t* width, int32_t* height) const
{
    *width = 0;
    *height = headerHeight;
    const VGridColumn* c = GetColumn(column);
    if (c == nullptr || c->Header().title.empty())
        return;
    VGridFont font;
    c->Header().GetEffectiveFont(&font);
    UseFont(painter, font, font.style);
    const std::u16string title = GridVariables().ResolveText(c->Header().title);
    int32_t h = 0;
    painter.MeasureTextBlock(reinterpret_cast<const uint16_t*>(title.data()), int32_t(title.size()), width, &h,
        /*wrap=*/false);
    // The headers draw no picture: the title alone is the label.
    if (*width > 0)
        *width += 4;
}

void VGridView::GetBestSize(VPainter& painter, int32_t* width, int32_t* height) const
{
    *width = 0;
    for (int32_t n = 1; n <= GetColumnCount(); ++n) {
        if (!GetColumn(n)->shown)
            continue;
        int32_t cellWidth = 0;
        int32_t cellHeight = 0;   // the rows keep the list box's row height
        GetBestColumnSize(painter, n, &cellWidth, &cellHeight);
        int32_t labelWidth = 0;
        int32_t labelHeight = 0;
        GetHeaderLabelSize(painter, n, &labelWidth, &labelHeight);
        const VGridColumn& c = *GetColumn(n);
        *width += std::clamp<int32_t>(std::max(cellWidth, labelWidth), c.minWidth, std::max<int32_t>(c.minWidth, c.maxWidth));
    }
    *height = (headerPanesShown ? headerHeight : 0) + GetRowCount() * RowHeight();
}
