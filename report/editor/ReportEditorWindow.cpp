/*
 * Runs the modal quick report editor for one table: a dialog that owns the document and its two
 * grids, and a plug-in area whose single view draws the field list beside whichever grid fits the
 * document's kind. Mouse and key input arrives at the view and buttons at the dialog; both turn
 * them into calls on the list grid or the cross-table grid, which change the shared document, and
 * then redraw. The document is read from the caller's bytes, or from a per-table slot, as the
 * dialog is made, and written back to bytes as it closes. Text being typed is held by the grid, so
 * it must be ended before the selection moves or the document is written.
 */
#include "report/editor/ReportEditorWindow.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Document.h"
#include "report/CQR_Output.h"
#include "report/ReportAreaCommands.h"
#include "report/ReportText.h"
#include "report/editor/CQR_BuilderListView.h"
#include "report/editor/CQR_BuilderXView.h"
#include "report/editor/ReportDocumentFile.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineValues.h"
#include "framework/controls/VPlugIn.h"
#include "framework/controls/VScrolledView.h"
#include "framework/controls/VViewScroller.h"
#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VMacText.h"
#include "framework/core/VStr.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VRect.h"
#include "framework/ui/VDialKQ.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VLookHandler.h"
#include "language/runtime/CodeStructureHooks.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr int32_t kFieldListWidth = 120;
constexpr int32_t kFieldRowHeight = 16;
constexpr int32_t kLabelFontKind = 5;
constexpr uint32_t kGridLine = 0x808080;
constexpr uint32_t kSelectedFill = kBuilderSelectedFill;
constexpr uint32_t kEditFill = 0xFFFFFF;
constexpr uint32_t kListFill = 0xF4F4F4;
constexpr uint32_t kPageEdge = 0x0000C0;   // a dark red
constexpr int16_t kCrossPopUpMenu = 14906;

std::map<int16_t, std::vector<uint8_t>>& Slots()
{
    // One report's bytes per table number, kept between openings of the editor. A std::map keeps
    // references to its elements valid while others are added, which OpenQuickReportEditor and
    // QuickReportSlot depend on.
    static std::map<int16_t, std::vector<uint8_t>> slots;
    return slots;
}

VStr<255> Text(const std::string& bytes)
{
    VStr<255> text;
    // The bytes are taken as Mac Roman, one per character, and cut at the 255 the string can hold.
    text.FromChars(bytes.data(), 0, int32_t(std::min<size_t>(bytes.size(), 255)), kCharSetMacRoman);
    return text;
}

std::string FieldName(int16_t table, int16_t field)
{
    // Without an engine the list still shows usable names, such as "Field 3".
    if (gEngine == nullptr)
        return "Field " + std::to_string(field);
    VMacText name;
    gEngine->GetFieldName(name, table, field, /*virtualNumbers=*/false);
    return MacBytesOf(name);
}

int16_t FieldCount(int16_t table)
{
    // Tables are numbered from 1. An unknown table or one without a definition has no fields, so
    // the field list stays empty and no click can pick one.
    if (table < 1 || table > StructureTableCount())
        return 0;
    Handle definition = StructureTableDefinition(table);
    return definition != nullptr ? StructureFieldCount(definition) : int16_t(0);
}

// The builder area's one view: the field list and the grid of the
// document's kind (the list grid, or the cross-table grid).
class CQR_BuilderView final : public VScrolledView {
public:
    CQR_BuilderView(VViewScroller* scroller, CQR_BuilderListView& grid, CQR_BuilderXView& cross, int16_t table)
        : VScrolledView(nullptr), fGrid(grid), fCross(cross), fTable(table)
    {
        SetEnabled(true);
        // The view has no parent of its own and joins the window through the scroller, which must
        // therefore exist first.
        scroller->SetScrolledView(this, /*relayout=*/true);
        SetWidthFollowsFrame(true);
    }

    void Redraw() { InvalidateAll(kInvalidateDrawNow); }

    void DrawContent(VPainter& painter) override
    {
        painter.SetFillColor(0xFFFFFF);
        painter.FillRectXYWH(0, 0, GetWidth(), GetHeight());
        painter.UseStandardFont(kLabelFontKind);
        DrawFieldList(painter);
        if (!IsListView())
            DrawCross(painter);
        else
            DrawGrid(painter);
    }

    // Asked anew on each event instead of being remembered, because a command or an opened file
    // can change the document's kind while the view lives.
    bool IsListView() const { return !fCross.HasCrossShape(); }

    bool OnMouseDown(VClic& click) override
    {
        // The keys typed into a cell come here.
        if (!IsFocused())
            (void)TakeFocus();   // a view that cannot take it gets no keys, and edits nothing
        const int32_t x = click.X();
        const int32_t y = click.Y();
        // A press in the field list picks a field but does not yet place it. The pick stays until
        // a release over the grid (a drag) or, if the button was let go in the list, until the
        // next press on the grid (two clicks).
        if (x < kFieldListWidth) {
            fGrid.EndCellEdit();
            fCross.CommitCellEdit();
            // Rows are 16 pixels high and fields count from 1, so y = 35 gives 35 / 16 + 1 = 3. A
            // press below the last field picks 0, which drops an earlier pick.
            const int32_t field = y / kFieldRowHeight + 1;
            fPicked = field >= 1 && field <= FieldCount(fTable) ? int16_t(field) : int16_t(0);
            Redraw();
            return true;
        }
        const int32_t gx = x - kFieldListWidth;
        if (!IsListView())
            return CrossMouseDown(gx, y);
        if (fPicked != 0) {
            Drop(gx);
            return true;
        }
        // A resize still under way at a new press means that no release was delivered, so this
        // press ends it.
        if (fResizing >= 1) {
            EndResize(gx, y);
            return true;
        }
        const CQR_GridHit hit = fGrid.HitTest(gx, y);
        if (hit.part == kHitLeftEdge || hit.part == kHitRightEdge) {
            fGrid.EndCellEdit();
            // A left edge belongs to the column before it: the left edge of column 3 resizes
            // column 2. The left edge of column 1 gives 0, which the tests for >= 1 pass over, so
            // the heading column keeps its width.
            fResizing = hit.part == kHitLeftEdge ? hit.column - 1 : hit.column;
            fResizeStartX = gx;
            fResizeStartY = y;
            fResizeStartWidth = fGrid.GetColumnWidth(fResizing);
            return true;
        }
        if (hit.part == kHitCell || hit.part == kHitTopEdge || hit.part == kHitBottomEdge) {
            const CQR_Selection& s = fGrid.Selection();
            // A second click counts as such when exactly this cell is selected and lies outside
            // the heading row and column, both numbered 0.
            if (s.IsOneCell() && s.firstColumn == hit.column && s.firstRow == hit.row && hit.column >= 1
                && hit.row >= 1)
                (void)fGrid.BeginCellEdit();   // a cell without text stays selected
            else {
                // The edited cell is known by being the selected one, so the edit must end before
                // the selection moves, or the text would belong to another cell.
                fGrid.EndCellEdit();
                fGrid.SelectCell(hit.column, hit.row);
            }
        } else {
            fGrid.EndCellEdit();
            fGrid.ClearSelection();
        }
        Redraw();
        return true;
    }

    // On the cross-table grid: the cell under the mouse selected, and its
    // commands in a pop-up menu.
    bool OnRightMouseDown(VClic& click) override
    {
        if (IsListView())
            return ListRightMouseDown(click);
        fCross.CommitCellEdit();
        const CQR_XHit hit = fCross.HitTest(click.X() - kFieldListWidth, click.Y());
        (void)fCross.SelectCell(hit.part != 0 ? hit.cell : -1);   // redrawn below either way
        Redraw();
        // Cell 0, the top left corner, can be selected but has no commands, so no menu opens on
        // it.
        if (hit.part != 0 && hit.cell != 0)
            CrossPopUp(hit.cell, click);
        return true;
    }

    bool OnMouseUp(VClic& click) override
    {
        const int32_t gx = click.X() - kFieldListWidth;
        if (!IsListView()) {
            // The cross-table grid may resize its column 0, so here any value from 0 up is a
            // resize, while the list grid below starts at 1.
            if (fResizing >= 0)
                EndCrossResize(gx, click.Y());
            else if (fPicked != 0 && gx >= 0)
                DropOnCross(gx, click.Y());
            return true;
        }
        if (fResizing >= 1) {
            EndResize(gx, click.Y());
            return true;
        }
        // A release still inside the field list has a negative gx and keeps the pick, which is
        // what makes the two-click way of placing a field work.
        if (fPicked != 0 && gx >= 0)
            Drop(gx);
        return true;
    }

    int16_t DoKey(const VKeySwitch& key) override
    {
        if (!IsListView())
            return CrossKey(key);
        // Keys matter while a cell is being edited. Otherwise, and with the command key down, they
        // are handed back so that the host can use them as shortcuts.
        if (!fGrid.IsEditing() || key.IsCommandDown())
            return kKeyNotHandled;
        const uint16_t c = key.GetCharacter();
        const int16_t number = key.GetKeyNumber();
        if (c == kKeyReturn || c == kKeyTab || c == 3 || number == kKeyReturn || number == kKeyEnter
            || number == kKeyTab) {
            fGrid.EndCellEdit();
        } else if (c == kKeyEscape || number == kKeyEscape) {
            // Ending an edit keeps the edit text, so escape first puts the cell's stored text back
            // and then ends the edit as usual.
            fGrid.SetEditText(fGrid.GetText(fGrid.Selection().firstColumn, fGrid.Selection().firstRow));
            fGrid.EndCellEdit();
        } else if (c == 8 || number == kKeyDelete) {
            std::string text = fGrid.EditText();
            if (!text.empty())
                text.pop_back();
            // Removing one byte removes one character, because the edit text holds one byte per
            // character. On an empty text the key changes nothing but still counts as handled.
            fGrid.SetEditText(text);
        } else if (c >= 32 && c < 256 && c != 127) {
            // Control codes and 127 are left out, and codes from 256 up would not fit the one byte
            // kept per character. Typing appends at the end; there is no insertion point inside
            // the text.
            fGrid.SetEditText(fGrid.EditText() + char(c));
        } else {
            return kKeyNotHandled;
        }
        Redraw();
        return 0;
    }

private:
    // --- the cross-table grid ---

    bool CrossMouseDown(int32_t gx, int32_t y)
    {
        // A waiting pick comes first, then a waiting resize; a press that finishes either one does
        // not also select a cell.
        if (fPicked != 0) {
            DropOnCross(gx, y);
            return true;
        }
        if (fResizing >= 0) {
            EndCrossResize(gx, y);
            return true;
        }
        const CQR_XHit hit = fCross.HitTest(gx, y);
        if (hit.part == 4) {
            fCross.CommitCellEdit();
            // Cells are numbered row by row, three to a row, so cell 5 is column 5 % 3 = 2 in row
            // 5 / 3 = 1. The modulus leaves the column whose edge was taken.
            fResizing = hit.cell % 3;
            fResizeStartX = gx;
            fResizeStartY = y;
            fResizeStartWidth = fCross.ColumnWidth(fResizing);
            return true;
        }
        // Editing starts on a click on a cell that is already selected and takes text. While an
        // edit is running, even a click on the same cell goes to the other branch and commits it.
        if (hit.part == 1 && fCross.IsCellSelected(hit.cell) && fCross.IsEditableCell(hit.cell)
            && !fCross.IsEditing()) {
            (void)fCross.BeginCellEdit(hit.cell);   // checked above
        } else {
            fCross.CommitCellEdit();
            (void)fCross.SelectCell(hit.part == 1 ? hit.cell : -1);   // a redraw follows either way
        }
        Redraw();
        return true;
    }

    // Command 0 marks a separator, which RunPopUp never returns. A checked item is sent with the
    // value 0 to turn it off, any other with 1.
    struct PopUpItem {
        const char* text;
        int32_t command;
        bool checked;
    };

    // Automatic width; the source in the formula editor (source cells);
    // the operators (operator cells); the borders.
    void CrossPopUp(int32_t cell, const VClic& click)
    {
        std::vector<PopUpItem> items;
        const CQR_Column* column = fCross.Document()->ColumnAt(int16_t(cell % 3));
        items.push_back({"Automatic width", kCmdAutoWidth, column != nullptr && column->autoWidth});
        if (CQR_BuilderXView::SourceColumnOf(cell) >= 0)
            items.push_back({"Edit source", kCmdEditSource, false});
        items.push_back({"-", 0, false});
        // These are column 1 and column 2 of row 1, and column 1 of row 2: the cells whose values
        // are computed by operators.
        if (cell == 4 || cell == 5 || cell == 7) {
            uint8_t bits = 0;
            (void)fCross.GetSelectionOperators(&bits);   // the cell is selected
            static const PopUpItem kOperators[] = {{"Sum", kCmdSum, false}, {"Average", kCmdAverage, false},
                {"Maximum", kCmdMaximum, false}, {"Minimum", kCmdMinimum, false}, {"Count", kCmdCount, false},
                {"Standard deviation", kCmdStandardDeviation, false}};
            for (PopUpItem item : kOperators) {
                // An operator's bit is 1 shifted by its command's distance from kCmdSum, so sum
                // itself is bit 1; standard deviation has its bit, 32, given outright.
                const int32_t bit = item.command == kCmdStandardDeviation ? 32 : 1 << (item.command - kCmdSum);
                item.checked = (bits & bit) != 0;
                items.push_back(item);
            }
            items.push_back({"-", 0, false});
        }
        items.push_back({"Borders", kCmdCellBorders, false});
        // The item returned points into items, so the vector must stay alive and unchanged until
        // the command has been sent.
        if (const PopUpItem* item = RunPopUp(items, click)) {
            (void)fCross.DoCommand(item->command, item->checked ? 0 : 1);   // a check item turns over
            Redraw();
        }
    }

    // The items in a pop-up menu at the click; the item chosen (a
    // separator or nothing: null).
    const PopUpItem* RunPopUp(const std::vector<PopUpItem>& items, const VClic& click)
    {
        MenuHandle menu = TbNewMenu(kCrossPopUpMenu, nullptr);
        if (menu == nullptr)
            return nullptr;
        for (const PopUpItem& item : items) {
            // A Pascal string again: the length byte is followed by at most 63 characters, which
            // fills the 64-byte buffer.
            unsigned char text[64] = {};
            const size_t length = std::min<size_t>(std::strlen(item.text), 63);
            text[0] = uint8_t(length);
            std::memcpy(text + 1, item.text, length);
            (void)TbAppendMenuItemRecord(menu, text, 0, 0, item.checked ? kTbCheckMark : 0, 0);   // short texts
        }
        int32_t chosen = 0;
        // The menu has to be in the menu list while it is tracked and out of it before it is
        // disposed of. If it cannot be inserted, chosen stays 0 and the result is null.
        if (TbInsertMenu(menu, kTbInsertSubmenu) == kTbNoErr) {
            int32_t x = 0;
            int32_t y = 0;
            GetGlobalOrigin(&x, &y);
            // The click is relative to the view, so the view's global origin is added. The call
            // takes the vertical position before the horizontal one.
            chosen = TbPopUpMenuSelect(menu, int16_t(y + click.Y()), int16_t(x + click.X()), 1);
            TbDeleteMenu(kCrossPopUpMenu);
        }
        TbDisposeMenu(menu);
        // The result packs the menu's number in the high word and the item, counted from 1, in the
        // low word. 0x3A3A0003 is menu 14906, item 3, so items[2] is returned; 0, when nothing was
        // chosen, fails the menu test.
        const int32_t entry = chosen & 0xFFFF;
        if ((chosen >> 16) != kCrossPopUpMenu || entry < 1 || size_t(entry) > items.size()
            || items[size_t(entry - 1)].command == 0)
            return nullptr;
        return &items[size_t(entry - 1)];
    }
    // --- the list grid's pop-up menu ---

    // The cell under the point selected as a left click selects it (never
    // editing), or nothing; then the commands of the place in a pop-up
    // menu, but on a column edge.
    bool ListRightMouseDown(VClic& click)
    {
        fGrid.EndCellEdit();
        const int32_t gx = click.X() - kFieldListWidth;
        const CQR_GridHit hit = fGrid.HitTest(gx, click.Y());
        const bool cell = hit.part == kHitCell || hit.part == kHitTopEdge || hit.part == kHitBottomEdge;
        if (cell)
            fGrid.SelectCell(hit.column, hit.row);
        else
            fGrid.ClearSelection();
        Redraw();
        // Over the field list, or on a column edge, the selection has been updated but there are
        // no commands to offer.
        if (gx < 0 || hit.part == kHitLeftEdge || hit.part == kHitRightEdge)
            return true;
        std::vector<PopUpItem> items;
        // Column 0 holds the row headings, so a report has columns of its own from a count of 2.
        // Without them, commands on rows and borders have nothing to work on, and appending a
        // column is the one offer.
        const bool columns = fGrid.ColumnCount() > 1;
        const CQR_Document& document = *fGrid.Document();
        if (!cell) {
            items.push_back({"Append formula column", kCmdAppendFormula, false});
        } else if (hit.column >= 1 && hit.row >= 1) {
            // Break rows start at grid row 3 and report columns at grid column 1, while the
            // document counts both from 0: the cell in column 2, row 4 asks for column 1, level 1.
            // Rows 1 and 2 have no operators to show, so nothing is checked there.
            uint8_t bits = hit.row >= 3 ? document.GetBreakOperators(int16_t(hit.column - 1), int16_t(hit.row - 3)) : 0;
            static const PopUpItem kOperators[] = {{"Sum", kCmdSum, false}, {"Average", kCmdAverage, false},
                {"Maximum", kCmdMaximum, false}, {"Minimum", kCmdMinimum, false}, {"Count", kCmdCount, false},
                {"Standard deviation", kCmdStandardDeviation, false}};
            for (PopUpItem item : kOperators) {
                const int32_t bit = item.command == kCmdStandardDeviation ? 32 : 1 << (item.command - kCmdSum);
                item.checked = (bits & bit) != 0;
                items.push_back(item);
            }
        } else if (hit.column == 0 && hit.row >= 1) {
            items.push_back({"Append formula column", kCmdAppendFormula, false});
            if (!columns)
                return RunListPopUp(items, click);
            // RowCode turns the grid's row into the number the document knows it by, so the check
            // mark reflects that row's hidden state.
            items.push_back({"Hide rows", kCmdHideRows, document.GetRowHidden(int16_t(fGrid.RowCode(hit.row)))});
            // Spacing is offered for the break rows alone, which are those from row 3 up to the
            // one before the last.
            if (hit.row >= 3 && hit.row < fGrid.RowCount() - 1)
                items.push_back({"Spacing...", kCmdBreakSpacing, false});
        } else if (hit.column >= 1) {
            const CQR_Column* column = document.ColumnAt(int16_t(hit.column - 1));
            items.push_back({"Insert formula column", kCmdInsertFormula, false});
            items.push_back({"Edit source", kCmdEditSource, false});
            items.push_back({"Remove", kCmdRemoveColumns, false});
            items.push_back({"Hide columns", kCmdHideColumns, column != nullptr && column->hidden});
            items.push_back({"-", 0, false});
            items.push_back({"Repeated values", kCmdShowRepeated, column != nullptr && column->showRepeatedValues});
            items.push_back({"Automatic width", kCmdAutoWidth, column != nullptr && column->autoWidth});
        } else {
            items.push_back({"Append formula column", kCmdAppendFormula, false});
            if (!columns)
                return RunListPopUp(items, click);
        }
        items.push_back({"-", 0, false});
        items.push_back({"Borders", kCmdCellBorders, false});
        return RunListPopUp(items, click);
    }

    bool RunListPopUp(const std::vector<PopUpItem>& items, const VClic& click)
    {
        // The value true is returned even when nothing was chosen, so that the callers can return
        // it directly as a click that was handled.
        if (const PopUpItem* item = RunPopUp(items, click)) {
            (void)fGrid.DoCommand(item->command, item->checked ? 0 : 1);   // a check item turns over
            Redraw();
        }
        return true;
    }

    void EndCrossResize(int32_t gx, int32_t y)
    {
        // A column 80 wide whose edge is taken at x = 200 and released at 230 becomes 80 + 230 -
        // 200 = 110. Released 20 or more pixels higher or lower, it gets its 80 back, which lets
        // the user abandon the resize.
        const bool away = std::abs(y - fResizeStartY) >= 20;
        fCross.SetColumnWidth(fResizing, away ? fResizeStartWidth : fResizeStartWidth + gx - fResizeStartX);
        fResizing = -1;
        Redraw();
    }

    void DropOnCross(int32_t gx, int32_t y)
    {
        const int16_t field = fPicked;
        // Cleared before the target is tested, so a drop on a place that refuses it also ends the
        // pick.
        fPicked = 0;
        // AcceptsDrag has to come first: it works from the point, and GetDropColumn takes none and
        // gives the column that test found. The new reference is handed to DropSource and not
        // deleted here.
        if (fCross.AcceptsDrag(gx, y))
            (void)fCross.DropSource(fCross.GetDropColumn(), new CQR_Data_Field_Ref(fTable, field));   // shown
        Redraw();
    }

    int16_t CrossKey(const VKeySwitch& key)
    {
        // Follows the same key rules as the list grid, except that this grid has its own call for
        // cancelling an edit, so the old text need not be put back.
        if (!fCross.IsEditing() || key.IsCommandDown())
            return kKeyNotHandled;
        const uint16_t c = key.GetCharacter();
        const int16_t number = key.GetKeyNumber();
        if (c == kKeyReturn || c == kKeyTab || c == 3 || number == kKeyReturn || number == kKeyEnter
            || number == kKeyTab) {
            fCross.CommitCellEdit();
        } else if (c == kKeyEscape || number == kKeyEscape) {
            fCross.CancelCellEdit();
        } else if (c == 8 || number == kKeyDelete) {
            std::string text = fCross.EditText();
            if (!text.empty())
                text.pop_back();
            fCross.SetEditText(text);
        } else if (c >= 32 && c < 256 && c != 127) {
            fCross.SetEditText(fCross.EditText() + char(c));
        } else {
            return kKeyNotHandled;
        }
        Redraw();
        return 0;
    }

    void DrawCross(VPainter& painter)
    {
        CQR_PainterMeasurer measurer(painter);
        // The layout is measured with the painter's own fonts before any cell is drawn, since the
        // cell rectangles and the row heights below are taken from it.
        fCross.Layout(measurer);
        // From here on x = 0 is the grid's left edge, as in the mouse code, where the field list's
        // width is subtracted.
        painter.PushOrigin(kFieldListWidth, 0);
        for (int32_t g = 0; g < 3; ++g)
            for (int32_t r = 0; r < 3; ++r)
                DrawCrossCell(painter, measurer, r * 3 + g);
        // The grid lines at the bottom of each row and the right of each
        // column.
        painter.SetFillColor(kGridLine);
        // The lines are drawn after the cells, on the last pixel of each row and column, so no
        // cell's fill covers them.
        int32_t y = 0;
        for (int32_t r = 0; r < 3; ++r) {
            y += fCross.RowHeight(r);
            painter.FillRectXYWH(0, y - 1, fCross.GridWidth(), 1);
        }
        int32_t x = 0;
        for (int32_t g = 0; g < 3; ++g) {
            x += fCross.ColumnWidth(g);
            painter.FillRectXYWH(x - 1, 0, 1, fCross.GridHeight());
        }
        painter.SetLineColor(kGridLine);
        painter.FrameRectXYWH(0, 0, fCross.GridWidth(), fCross.GridHeight());
        // Where the output's page ends.
        const CQR_Output* output = fCross.Document()->GetOutput();
        // Without an output, or when it gives no page width, no page edge is drawn.
        if (const int32_t page = output != nullptr ? output->GetPageWidth() : 0; page > 0) {
            painter.SetFillColor(kPageEdge);
            painter.FillRectXYWH(page, 0, 1, GetHeight());
        }
        painter.PopOrigin();
        // Drawing the cells leaves their fonts set, so the label font is put back.
        painter.UseStandardFont(kLabelFontKind);
    }

    // The cell draws itself; the cell being edited shows the typed text
    // over its first line.
    void DrawCrossCell(VPainter& painter, CQR_TextMeasurer& measurer, int32_t cell)
    {
        const CQR_XRect r = fCross.GetCellRect(cell);
        fCross.Cell(cell)->Draw(*fCross.Document(), painter, r.x, r.y, cell % 3, cell / 3);
        if (fCross.EditedCell() != cell)
            return;
        CQR_FontInfo font;
        (void)fCross.GetStyle(cell, &font);   // every cell has a style in a cross-table document
        const int32_t line = measurer.LineHeight(font);   // sets the cell's size and style
        painter.SetFillColor(kEditFill);
        // The white strip covers one line with 2 pixels above and below it, but never more than
        // the cell's own height.
        painter.FillRectXYWH(r.x, r.y, r.width, std::min(r.height, line + 4));
        painter.SetTextColor(font.textColour & 0xFFFFFF);
        // The bar added to the text stands for the insertion point. It is drawn at the end because
        // typing appends there, and it never enters the edit text itself.
        painter.DrawTextInBox(Text(fCross.EditText() + "|"), int16_t(JustificationToAlignment(font.justification)), 0,
            r.x + 2, r.y + 2, r.width - 4, line, true);
    }

    // The edge taken goes where the mouse is released (or, where the host
    // gives presses alone, where it is pressed next); 20 pixels or more
    // away vertically, the width goes back to what it was.
    void EndResize(int32_t gx, int32_t y)
    {
        const bool away = std::abs(y - fResizeStartY) >= 20;
        fGrid.SetColumnWidth(fResizing, away ? fResizeStartWidth : fResizeStartWidth + gx - fResizeStartX);
        fResizing = -1;
        Redraw();
    }

    void Drop(int32_t gx)
    {
        const int16_t field = fPicked;
        // Whatever the drop leads to, the pick is used up, so the next press on the grid selects
        // again.
        fPicked = 0;
        if (gx >= 0) {
            const int32_t position = fGrid.FindDropPosition(gx);
            (void)fGrid.DropSource(position, new CQR_Data_Field_Ref(fTable, field));   // the grid shows it
        }
        Redraw();
    }

    void DrawFieldList(VPainter& painter)
    {
        painter.SetFillColor(kListFill);
        painter.FillRectXYWH(0, 0, kFieldListWidth - 4, GetHeight());
        painter.SetLineColor(kGridLine);
        painter.FrameRectXYWH(0, 0, kFieldListWidth - 4, GetHeight());
        const int16_t count = FieldCount(fTable);
        for (int16_t f = 1; f <= count; ++f) {
            // The inverse of the division in OnMouseDown: field 3 is drawn from y = 32 to 47, so a
            // press at 35 finds it. Change both together.
            const int32_t y = (f - 1) * kFieldRowHeight;
            if (f == fPicked) {
                painter.SetFillColor(kSelectedFill);
                painter.FillRectXYWH(1, y + 1, kFieldListWidth - 6, kFieldRowHeight - 1);
            }
            painter.SetTextColor(0);
            painter.DrawTextInBox(Text(FieldName(fTable, f)), 0, 1, 4, y, kFieldListWidth - 10, kFieldRowHeight,
                /*truncate=*/true);
        }
    }

    // Every cell draws itself; the cell being edited shows the typed text
    // instead; the grid lines around each.
    void DrawGrid(VPainter& painter)
    {
        painter.PushOrigin(kFieldListWidth, 0);
        const int32_t columns = fGrid.ColumnCount();
        const int32_t rows = fGrid.RowCount();
        for (int32_t g = 0; g < columns; ++g) {
            const int32_t x = fGrid.ColumnLeft(g);
            const int32_t w = fGrid.GetColumnWidth(g);
            for (int32_t r = 0; r < rows; ++r) {
                const int32_t y = fGrid.RowTop(r);
                const int32_t h = fGrid.RowHeight(r);
                CQR_BLVCell* cell = fGrid.CellAt(g, r);
                // The grid does not name the edited cell; it is the selected one while an edit
                // runs, which holds because editing starts from a selection of one cell.
                const bool edited = fGrid.IsEditing() && cell->selected;
                if (edited) {
                    CQR_FontInfo font;
                    const bool styled = fGrid.GetCellStyle(g, r, &font);
                    painter.SetFillColor(kEditFill);
                    painter.FillRectXYWH(x, y, w, h);
                    painter.SetTextColor(0);
                    painter.SetFontStyle(uint8_t(styled ? font.style & 7 : 0));
                    const int16_t horizontal = !styled ? 0 : font.justification == 11 ? 1 : font.justification == 9 ? 2 : 0;
                    painter.DrawTextInBox(Text(fGrid.EditText() + "|"), horizontal, 1, x + 4, y, w - 8, h, true);
                    // Reset at once, so that the edited cell's bold or italic does not carry over
                    // to cells drawn after it.
                    painter.SetFontStyle(0);
                } else {
                    cell->Draw(*fGrid.Document(), painter, x, y, g, r);
                }
                painter.SetLineColor(kGridLine);
                // One pixel wider and higher than the cell, so that neighbouring cells share a
                // single line instead of showing a double one.
                painter.FrameRectXYWH(x, y, w + 1, h + 1);
            }
        }
        painter.PopOrigin();
    }

    CQR_BuilderListView& fGrid;
    CQR_BuilderXView& fCross;
    int16_t fTable;
    // The field waiting to be placed, counted from 1; 0 when there is none.
    int16_t fPicked = 0;
    // The column being resized, or -1 for none. Both grids use it and the three start values
    // below, since one of them is shown at a time.
    int32_t fResizing = -1;
    int32_t fResizeStartX = 0;
    int32_t fResizeStartY = 0;
    int32_t fResizeStartWidth = 0;
};

class CQR_BuilderPlugin final : public VPlugIn {
public:
    CQR_BuilderPlugin(VDialKQ* dialog, const VString& name, const PlugInAreaParams& params, CQR_BuilderListView& grid,
        CQR_BuilderXView& cross, int16_t table)
        : VPlugIn(dialog, name, &params)
    {
        // The view works in the area's own coordinates, so the bounds start at 0, 0 and keep just
        // the area's size.
        const VRect bounds(0, 0, params.bounds.right - params.bounds.left, params.bounds.bottom - params.bounds.top);
        fScroller = new VViewScroller(this, &bounds, /*verticalBar=*/false, /*horizontalBar=*/false,
            /*smallBars=*/false);
        fView = new CQR_BuilderView(fScroller, grid, cross, table);
    }

    CQR_BuilderView* View() const { return fView; }

protected:
    void OnAreaInit(int32_t, int32_t) override
    {
        fView->SetActive(true);
        // Keys go to the focused view, so the builder view is made the default as the area starts.
        fView->MakeDefault();
        (void)fView->TakeFocus();   // it takes the focus when the area has it
    }

private:
    VViewScroller* fScroller = nullptr;
    CQR_BuilderView* fView = nullptr;
};

// The dialog's buttons and the commands they send to the builder.
struct ButtonCommand {
    const char* name;
    int32_t command;
};
// The buttons that send one fixed command without a value. Those that switch something on or off,
// such as bSum and bBold, are missing here because DoObjectAction must first find out the present
// state.
constexpr ButtonCommand kButtons[] = {
    {"bNew", kCmdNewReport},
    {"bOpen", kCmdOpenReport},
    {"bSave", kCmdSaveReport},
    {"bSaveAs", kCmdSaveReportAs},
    {"bRevert", kCmdRevertReport},
    {"bRemove", kCmdRemoveColumns},
    {"bLeft", kCmdMoveColumnLeft},
    {"bRight", kCmdMoveColumnRight},
    {"bPreview", kCmdPrintPreview},
    {"bRun", kCmdRunReport},
    {"bSpacing", kCmdBreakSpacing},
    {"bHeaders", kCmdHeadersFooters},
    {"bBorders", kCmdCellBorders},
    {"bFormat", kCmdAutoFormat},
    {"bFormula", kCmdAppendFormula},
    {"bSource", kCmdEditSource},
};

class CQuickReportDialog final : public VDialKQ, public CQR_DocumentOwner {
public:
    CQuickReportDialog(int16_t table, const std::vector<uint8_t>* initial)
        : VDialKQ(nullptr, kQuickReportForm), fDocument(this, table), fFile(&fDocument), fGrid(&fDocument, &fFile),
          fCross(&fDocument)
    {
        fDocument.SetReportKind(0);
        fDocument.SetTableNumber(table);
        // Empty bytes simply mean a new report. Bytes that cannot be read give an empty one too:
        // Reset clears what a failed read may have left, and the table is set again after it.
        if (initial != nullptr && !initial->empty() && fDocument.ReadFromBytes(*initial) != 0) {
            fDocument.Reset();
            fDocument.SetTableNumber(table);
        }
        // Setting up the document is not a change made by the user, so the mark is cleared once
        // all of it is done.
        fDocument.SetModified(false);
        // The area is known to the quick report area commands by this
        // reference while the editor is open.
        fReference = AttachReportArea(&fDocument);
        fGrid.SetAreaReference(fReference);
        fCross.SetAreaReference(fReference);
    }
    // The reference is detached before the members are destroyed, so no area command can reach a
    // document that is already gone.
    ~CQuickReportDialog() override { DetachReportArea(fReference); }
    CQuickReportDialog(const CQuickReportDialog&) = delete;
    CQuickReportDialog& operator=(const CQuickReportDialog&) = delete;

    // The report written when the dialog closed, which the dialog then
    // forgets.
    std::vector<uint8_t> TakeResultDocument()
    {
        fHasResult = false;
        return std::move(fResult);
    }
    bool HasResult() const { return fHasResult; }

    // The selection the area commands see: the cross grid's cells (columns
    // and rows 1 to 3) or the list grid's rectangle.
    void GetSelection(int32_t selection[4]) const override
    {
        // The result is first column, first row, last column, last row. The cross grid counts from
        // 0 and the commands from 1, so its cell in column 1, row 2 is given as 2, 3, 2, 3; no
        // selection gives -1 in all four.
        if (fCross.HasCrossShape()) {
            const bool none = fCross.HasNoSelection();
            selection[0] = none ? -1 : fCross.FirstSelectedColumn() + 1;
            selection[1] = none ? -1 : fCross.FirstSelectedRow() + 1;
            selection[2] = none ? -1 : fCross.LastSelectedColumn() + 1;
            selection[3] = none ? -1 : fCross.LastSelectedRow() + 1;
            return;
        }
        const CQR_Selection& s = fGrid.Selection();
        selection[0] = s.firstColumn;
        selection[1] = s.firstRow;
        selection[2] = s.lastColumn;
        selection[3] = s.lastRow;
    }
    void SetSelection(const int32_t selection[4]) override
    {
        if (fCross.HasCrossShape())
            fCross.SelectRect(selection[0], selection[1], selection[2], selection[3]);
        else
            fGrid.SetSelection({selection[0], selection[2], selection[1], selection[3]});
        Redraw();
    }

protected:
    bool PrepareOpen() override
    {
        BindPlugInArea(kQuickReportArea);
        return true;
    }
    DialogPlugInView* CreatePlugIn(const std::string& areaName, const PlugInAreaParams& params) override
    {
        // The form's other areas, if it has any, are not the builder's and get null.
        if (areaName != kQuickReportArea)
            return nullptr;
        VStr<31> name;
        name.FromCString(areaName.c_str(), kSourceAnsi);
        fArea = new CQR_BuilderPlugin(this, name, params, fGrid, fCross, fDocument.GetTableNumber());
        return fArea;
    }
    void DoObjectAction(const std::string& objectName, int32_t) override
    {
        // A cross-table report tries its own buttons first. The document and run buttons come back
        // as not handled and go on to the list grid's commands, which work on the same document
        // and file.
        if (fCross.HasCrossShape() && CrossAction(objectName)) {
            Redraw();
            return;
        }
        for (const ButtonCommand& button : kButtons)
            if (objectName == button.name) {
                (void)fGrid.DoCommand(button.command);   // every button names a builder command
                Redraw();
                return;
            }
        if (objectName == "bSum" || objectName == "bAverage" || objectName == "bCount") {
            const int32_t command = objectName == "bSum" ? kCmdSum : objectName == "bAverage" ? kCmdAverage : kCmdCount;
            // The button turns the operator on unless every selected break
            // cell has it already.
            (void)fGrid.DoCommand(command, AllHave(command) ? 0 : 1);
        } else if (objectName == "bBold") {
            CQR_FontInfo font;
            // The first selected cell outside the headings decides for the whole selection: if it
            // is bold, bold is turned off everywhere, otherwise on.
            const CQR_Selection s = fGrid.Expanded();
            const bool bold = !s.Empty()
                && fGrid.GetCellStyle(std::max(1, s.firstColumn), std::max(1, s.firstRow), &font)
                && (font.style & 1) != 0;
            (void)fGrid.DoCommand(kCmdBold, bold ? 0 : 1);   // a builder command
        } else if (objectName == "bBreak") {
            AddBreak();
        } else {
            return;
        }
        Redraw();
    }
    void OnClose() override
    {
        // Both edits end before the document is written, so text still being typed when the dialog
        // closes is part of the result.
        fGrid.EndCellEdit();
        fCross.CommitCellEdit();
        fResult.clear();
        // If writing fails, fHasResult stays false and the caller keeps the bytes it had.
        fHasResult = fDocument.WriteToBytes(&fResult) == 0;
    }

private:
    // The buttons on a cross-table report: the operators and the style of
    // the selected cells, their borders; the columns and breaks of a list
    // do nothing; the document and run buttons are the list's.
    bool CrossAction(const std::string& objectName)
    {
        int32_t command = 0;
        if (objectName == "bSum")
            command = kCmdSum;
        else if (objectName == "bAverage")
            command = kCmdAverage;
        else if (objectName == "bCount")
            command = kCmdCount;
        if (command != 0) {
            uint8_t bits = 0;
            const uint8_t bit = uint8_t(1 << (command - kCmdSum));
            // When the operators cannot be had for the selection, the button counts as off and the
            // command turns it on.
            const bool all = fCross.GetSelectionOperators(&bits) && (bits & bit) != 0;
            (void)fCross.DoCommand(command, all ? 0 : 1);   // a cross command
            return true;
        }
        if (objectName == "bBold") {
            CQR_FontInfo font;
            const bool bold = fCross.GetSelectionStyle(&font) && (font.style & 1) != 0;
            (void)fCross.DoCommand(kCmdBold, bold ? 0 : 1);   // as above
            return true;
        }
        if (objectName == "bBorders" || objectName == "bFormat" || objectName == "bSource") {
            const int32_t cross = objectName == "bBorders" ? kCmdCellBorders
                : objectName == "bFormat"                  ? kCmdAutoFormat
                                                           : kCmdEditSource;
            (void)fCross.DoCommand(cross);   // as above
            return true;
        }
        // Reported as handled so that they stop here; otherwise the list grid would run its column
        // and break commands on a cross-table document.
        if (objectName == "bBreak" || objectName == "bRemove" || objectName == "bLeft" || objectName == "bRight"
            || objectName == "bSpacing" || objectName == "bFormula")
            return true;
        // The buttons left over save, open, preview or run the document, so the typed text must be
        // in it before the list grid gets the command.
        fCross.CommitCellEdit();
        return false;
    }

    void Redraw()
    {
        // The document is reachable by area commands from the constructor on, before the area has
        // been made, so a redraw may come while there is no view yet.
        if (fArea != nullptr && fArea->View() != nullptr)
            fArea->View()->Redraw();
    }

    bool AllHave(int32_t command) const
    {
        const uint8_t bit = uint8_t(1 << (command - kCmdSum));
        const CQR_Selection s = fGrid.Expanded();
        bool any = false;
        // Starts past the heading column and at row 3, the first break row, and takes 1 and 3 off
        // again for the document's own counting from 0.
        for (int32_t g = std::max(1, s.firstColumn); !s.Empty() && g <= s.lastColumn; ++g)
            for (int32_t r = std::max(3, s.firstRow); r <= s.lastRow; ++r) {
                any = true;
                if ((fDocument.GetBreakOperators(int16_t(g - 1), int16_t(r - 3)) & bit) == 0)
                    return false;
            }
        // A selection without a single break cell gives false, so that the button then turns the
        // operator on.
        return any;
    }

    // The selected column becomes the innermost sort level, and so a
    // break; a column already sorted is left as it is.
    void AddBreak()
    {
        const CQR_Selection s = fGrid.Selection();
        if (s.Empty() || s.firstColumn < 1)
            return;
        const int16_t entry = int16_t(s.firstColumn);
        std::vector<int16_t> order = fDocument.GetSortOrder();
        // An entry's sign does not count in the comparison. With the order {2, -1}, column 1 is
        // found and nothing changes, while column 3 is appended to give {2, -1, 3}.
        for (int16_t e : order)
            if (std::abs(e) == entry)
                return;
        order.push_back(entry);
        fDocument.SetSortOrder(order);
        fGrid.ClearSelection();
    }

    CQR_Document fDocument;
    ReportDocumentFile fFile;
    CQR_BuilderListView fGrid;
    CQR_BuilderXView fCross;
    int32_t fReference = 0;
    CQR_BuilderPlugin* fArea = nullptr;
    std::vector<uint8_t> fResult;
    bool fHasResult = false;
};

} // namespace

bool OpenQuickReportEditor(int16_t table, std::vector<uint8_t>* document, bool* cancelled)
{
    // Set to true up front, so that a table out of range, which returns early, is also reported as
    // cancelled.
    if (cancelled != nullptr)
        *cancelled = true;
    if (table < 1 || table > StructureTableCount())
        return false;
    // A caller that passes no document shares the table's slot, so the next opening for that table
    // starts from the report left there.
    std::vector<uint8_t>& slot = document != nullptr ? *document : Slots()[table];
    bool accepted = false;
    {
        CQuickReportDialog dialog(table, &slot);
        accepted = dialog.DoModal();
        // The slot is replaced whole or not at all; when nothing could be written at closing, the
        // old bytes stay.
        if (dialog.HasResult())
            slot = dialog.TakeResultDocument();
    }
    if (cancelled != nullptr)
        *cancelled = !accepted;
    return accepted;
}

const std::vector<uint8_t>& QuickReportSlot(int16_t table)
{
    // Asking for a table without a slot creates an empty one. The reference lasts until
    // ReleaseQuickReportSlots clears them all.
    return Slots()[table];
}

void ReleaseQuickReportSlots()
{
    Slots().clear();
}
