// The import and export dialogs: the program's forms "Import" and "Export"
// over the settings of one run. The import dialog shows the document's
// columns as a strip of items, left to right, each naming the field that
// receives the column; a click on a field gives it to the current item,
// an item's own menu (its button, or a press held on it) gives it a field
// or none, Delete takes the current item away, and in fixed-width text the
// boundary between two items is dragged to set the columns' widths, the
// preview under the strip cut again as the drag ends; a click on the
// preview cuts the column under it there. The columns may instead take what a form's objects show (the
// Form tab), the records then saved through that form; the records are
// added, replace the table's selection or are only read. The export
// dialog chooses the document (typed, or in a save dialog), the records
// (all the table's, or its selection), its format and its columns (the
// table's fields, or a form's objects, each record then loaded through
// the form), whose edges are dragged in a strip (in fixed-width text,
// setting their widths) and whose menus change their fields. Both show their options on pages chosen by tabs. The dialogs
// of a transfer through a data source pair the remote table's columns
// with the table's fields. Each runs modally in the calling process. One
// thread.
#pragma once

#include <cstdint>
#include <vector>

struct IE_Field;
struct IE_Settings;
class IE;
struct ODBCDialogRun;

inline constexpr const char* kImportDialogFormName = "Import";
inline constexpr const char* kExportDialogFormName = "Export";
inline constexpr const char* kODBCImportDialogFormName = "ODBC Import";
inline constexpr const char* kODBCExportDialogFormName = "ODBC Export";

// True when the user accepted; the settings then hold what was chosen.
bool RunImportDialog(IE_Settings& settings, IE& engine);
bool RunExportDialog(IE_Settings& settings, IE& engine);
// The dialog of a transfer through a data source: the remote table's
// columns paired with the table's fields. True when the user accepted.
bool RunODBCTransferDialog(ODBCDialogRun& run);
// What the form at the position of the table's list shows, in the form's
// order: the export's columns, or the targets of an import's columns.
std::vector<IE_Field> FormColumnsOfForm(int16_t table, int16_t position, bool forImport);

// The geometry of the import strip, in characters of the preview font:
// an item of a fixed-width column is (width x 'm' width + 8) pixels wide.
constexpr int32_t kStripItemPadding = 8;
// A column that can be split: above 10 characters the current one keeps
// 10; from 3 to 10 it is halved, the new one the smaller half.
struct SplitWidths {
    int16_t kept = 0;
    int16_t added = 0;
};
// False when the width cannot be split (below 3).
bool SplitColumnWidth(int16_t width, SplitWidths* out);
