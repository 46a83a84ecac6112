// The quick report editor: the program's form "NQR_Dialog" run as a modal
// dialog on one table, its plug-in area "nqr_area" holding the builder
// area (the table's fields on the left, the list builder's grid on the
// right). A field clicked in the list is taken, and dropped where the
// grid is clicked next (between columns near an edge, onto a column in
// its middle; the dialog layer gives the area presses, not releases); a
// click selects a cell, a row (row label) or a column (its
// source); a click on the single selected cell edits its text in place
// (Return or Tab commits, Escape drops the edit); a column edge taken
// goes where the next press (or the release) puts it; a right click
// selects the cell under it and opens the commands of the place in a
// pop-up menu (hiding rows on a row label, hiding columns on a source).
// The buttons run the list builder's commands on the
// selection (Spacing the break spacing dialog on the selected subtotal
// row, Headers the headers and footers dialog, Borders the borders
// dialog on the selected cells, Format the formatting form on the area,
// Formula a formula column written in the formula editor, Source the
// selected column's source edited there).
// A cross-table report shows the cross-table grid instead (a field is
// dropped onto one of its three source cells; the operator, Bold and
// Borders buttons act on its selected cells). While the editor is open
// the quick report area commands reach its document by the area's
// reference. When the dialog closes the document is written into the
// table's report slot, which the next editor run on that table reads.
// One thread. Layer: the quick report editor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kQuickReportForm = "NQR_Dialog";
constexpr const char* kQuickReportArea = "nqr_area";

// Opens the editor on the table. With a document given (non-null), the
// editor starts from it and writes the result back into it; else the
// table's report slot is used. False when the table does not exist or the
// dialog was cancelled (the result is kept all the same, as the user left
// it).
bool OpenQuickReportEditor(int16_t table, std::vector<uint8_t>* document = nullptr, bool* cancelled = nullptr);

// The table's last report (empty when none) and its release.
const std::vector<uint8_t>& QuickReportSlot(int16_t table);
void ReleaseQuickReportSlots();
