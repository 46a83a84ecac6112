// The import and export engine's chunks: the values of a run of records
// moved in one exchange with the server when every column is a plain field
// of the table.
#include "importexport/IE.h"

#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCellText.h"

#include "db/ArrayTransfers.h"
#include "db/TableState.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/util/ValueCell.h"

#include <algorithm>

bool IE::DirectTransfer() const
{
    // Every column a plain field of the table (no text, picture, BLOB or
    // time, no variable), in a format whose values are their texts.
    if (fSettings.useForm != 0 || fSettings.format == kFormatDBF || fSettings.format == kFormatNative)
        return false;
    const VStructure* structure = DatabaseStructure();
    const VTableDef* definition = structure != nullptr && fSettings.table >= 1 && fSettings.table <= structure->CountTables()
        ? structure->TableDef(fSettings.table)
        : nullptr;
    if (definition == nullptr || fSettings.exportColumns.empty())
        return false;
    for (const IE_Field& c : fSettings.exportColumns) {
        if (c.kind != IE_FieldKind::kCrit || !c.HasFieldTarget() || c.table != fSettings.table
            || !definition->IsValidField(c.field))
            return false;
        switch (definition->FieldType(c.field)) {
        case kFieldAlpha:
        case kFieldReal:
        case kFieldInteger:
        case kFieldLongint:
        case kFieldDate:
        case kFieldBoolean:
            break;
        default:
            return false;
        }
    }
    return true;
}

int32_t IE::BatchSize(bool firstPass)
{
    return firstPass ? 50 : 200;
}

bool IE::ExportChunks(int32_t count, const std::function<bool(const std::vector<std::string>&, int32_t)>& write)
{
    const int16_t table = fSettings.table;
    bool firstPass = true;
    for (int32_t first = 0; first < count;) {
        const int32_t n = std::min(BatchSize(firstPass), count - first);
        firstPass = false;
        // The chunk's values of every column, in one request.
        ACVCritArray list(table);
        list.SetMainTable(table);
        for (const IE_Field& c : fSettings.exportColumns) {
            ValueCell byField{};
            SetCellType(&byField, kCellUndefined);
            if (list.AddValuePair(byField, table, c.field) < 0)
                return false;
        }
        if (list.SelectionToArrays(first, first + n - 1, /*quiet=*/false) != 0)
            return false;   // reported by the transfer
        std::vector<ValueCell> arrays(fSettings.exportColumns.size());
        for (size_t i = 0; i < arrays.size(); ++i)
            if (!list.GetValue(int32_t(i), &arrays[i])) {
                ReportIEProblem(kMessageExportProblem, kIEErrFileIO, "the values of a chunk of records did not come");
                return false;
            }
        std::vector<std::string> values(arrays.size());
        for (int32_t r = 0; r < n; ++r) {
            for (size_t i = 0; i < arrays.size(); ++i) {
                unsigned char text[256] = {};
                ValueToText(&arrays[i], r + 1, text, sizeof text, 0);
                values[i].assign(reinterpret_cast<const char*>(text + 1), text[0]);
            }
            if (!write(values, first + r))
                return false;
        }
        first += n;
    }
    return true;
}
