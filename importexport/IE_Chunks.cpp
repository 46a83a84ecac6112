// The import and export engine's chunks: the values of a run of records
// moved in one exchange with the server when every column is a plain field
// of the table.
#include "importexport/IE.h"
#include "importexport/SelectionChunks.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/ElementTexts.h"
#include "language/runtime/StatementExecution.h"
#include "language/runtime/ValueCells.h"
#include "language/runtime/ValueCellText.h"

#include "db/ArrayTransfers.h"
#include "db/SelectionCache.h"
#include "db/UserSets.h"
#include "db/TableState.h"

#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/HandleHelpers.h"
#include "platform/toolbox/TbMemory.h"
#include "framework/util/ValueCell.h"

#include <cstring>

#include <algorithm>

bool IE::DirectTransfer() const
{
    // Every column a plain field of the table (no text, picture, BLOB or
    // time, no variable), in a format whose values are their texts; a
    // column with a display format goes record by record, where the format
    // shapes its values.
    if (fSettings.useForm != 0 || fSettings.format == kFormatDBF || fSettings.format == kFormatNative)
        return false;
    const VStructure* structure = DatabaseStructure();
    const VTableDef* definition = structure != nullptr && fSettings.table >= 1 && fSettings.table <= structure->CountTables()
        ? structure->TableDef(fSettings.table)
        : nullptr;
    if (definition == nullptr || fSettings.exportColumns.empty())
        return false;
    for (const IE_Field& c : fSettings.exportColumns) {
        if (c.kind != IE_FieldKind::IE_CritField || !c.HasFieldTarget() || c.table != fSettings.table
            || !definition->IsValidField(c.field)
            || (fSettings.format != kFormatDataSource && (!c.displayFormat.empty() || c.dateTimeFormat > 0)))
            return false;
        switch (definition->FieldType(c.field)) {
        case kFieldAlpha:
        case kFieldReal:
        case kFieldInteger:
        case kFieldLongint:
        case kFieldBoolean:
            break;
        case kFieldDate:
            // A data source takes dates as digits, which the chunks do not give.
            if (fSettings.format == kFormatDataSource)
                return false;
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

SelectionChunkLoader::SelectionChunkLoader(int16_t table, std::vector<int16_t> fields, int32_t largestChunk)
    : fTable(table), fFields(std::move(fields)), fLargestChunk(largestChunk)
{
}

SelectionChunkLoader::~SelectionChunkLoader() = default;

int32_t SelectionChunkLoader::PlannedSize() const
{
    const int32_t size = IE::BatchSize(fFirstPass);
    return fLargestChunk > 0 && !fFirstPass ? std::min(std::max(fNextSize, size), fLargestChunk) : size;
}

SelectionChunkResult SelectionChunkLoader::LoadFrom(int32_t first, int32_t count)
{
    fArrays.clear();
    fFirst = first;
    fSize = 0;
    const int32_t size = PlannedSize();
    if (fLargestChunk > 0)
        fNextSize = size * 2;
    const int32_t n = std::min(size, count - first);
    fFirstPass = false;
    // The chunk's values of every field, in one request; the list and its
    // arrays serve every chunk, each read into the last one's arrays.
    if (fList == nullptr) {
        fList = std::make_unique<ACVCritArray>(fTable);
        fList->SetMainTable(fTable);
        fList->SetReuseValues(true);
        for (int16_t field : fFields) {
            ValueCell byField{};
            SetCellType(&byField, kCellUndefined);
            if (fList->AddValuePair(byField, fTable, field) < 0) {
                fList.reset();
                return SelectionChunkResult::kValuesMissing;
            }
        }
    }
    if (fList->SelectionToArrays(first, first + n - 1, /*quiet=*/false) != 0)
        return SelectionChunkResult::kTransferFailed;
    fArrays.resize(fFields.size());
    for (size_t i = 0; i < fArrays.size(); ++i)
        if (!fList->GetValue(int32_t(i), &fArrays[i])) {
            fArrays.clear();
            return SelectionChunkResult::kValuesMissing;
        }
    fSize = n;
    // The next chunk's request goes out now: the server reads and sends
    // its values while the caller works on these.
    const int64_t next = int64_t(first) + n;
    // Not asked ahead, the next load asks the ordinary way.
    if (fAskAhead && next < count)
        (void)fList->AskSelectionAhead(int32_t(next), int32_t(std::min<int64_t>(next + PlannedSize(), count) - 1));
    return SelectionChunkResult::kDone;
}

SelectionChunkResult ForEachSelectionChunk(int16_t table, const std::vector<int16_t>& fields, int32_t count,
    const std::function<bool(const std::vector<ValueCell>& arrays, int32_t first, int32_t n)>& take)
{
    SelectionChunkLoader loader(table, fields);
    loader.SetAskAhead(true);
    for (int32_t first = 0; first < count; first += loader.Size()) {
        const SelectionChunkResult result = loader.LoadFrom(first, count);
        if (result != SelectionChunkResult::kDone)
            return result;
        if (!take(loader.Arrays(), first, loader.Size()))
            return SelectionChunkResult::kStopped;
    }
    return SelectionChunkResult::kDone;
}

bool IE::LoadRecordsDirect(int32_t count, const std::function<bool(const std::vector<std::string>&, int32_t)>& write)
{
    std::vector<int16_t> fields;
    for (const IE_Field& c : fSettings.exportColumns)
        fields.push_back(c.field);
    std::vector<std::string> values(fields.size());
    const SelectionChunkResult result = ForEachSelectionChunk(fSettings.table, fields, count,
        [&](const std::vector<ValueCell>& arrays, int32_t first, int32_t n) {
            std::vector<ElementTexts> texts;
            texts.reserve(arrays.size());
            for (const ValueCell& array : arrays)
                texts.emplace_back(&array);
            for (int32_t r = 0; r < n; ++r) {
                for (size_t i = 0; i < texts.size(); ++i)
                    texts[i].Assign(r + 1, &values[i]);
                if (!write(values, first + r))
                    return false;
            }
            return true;
        });
    if (result == SelectionChunkResult::kValuesMissing)
        ShowIEMessage(kMessageExportProblem, kIEErrFileIO, "the values of a chunk of records did not come");
    return result == SelectionChunkResult::kDone;
}

namespace iechunks {

// The array kind a field's chunk travels in; 0 for a field whose values do
// not travel in chunks.
uint8_t ArrayKindOf(int16_t fieldType)
{
    switch (fieldType) {
    case kFieldAlpha:
        return kCellTextArray;
    case kFieldReal:
        return kCellRealArray;
    case kFieldInteger:
        return kCellIntegerArray;
    case kFieldLongint:
        return kCellLongintArray;
    case kFieldDate:
        return kCellDateArray;
    default:
        return 0;
    }
}

// The arrays of one chunk, released with it.
class ChunkArrays {
public:
    ~ChunkArrays()
    {
        for (ValueCell& cell : fCells)
            ClearValue(&cell);
    }
    ValueCell* Add()
    {
        fCells.emplace_back();
        SetCellType(&fCells.back(), kCellUndefined);
        return &fCells.back();
    }

private:
    std::vector<ValueCell> fCells;
};

} // namespace iechunks

bool IE::DirectImport(const VTableDef* definition) const
{
    // Every column a plain field of the table, every value of a text the
    // arrays take.
    if (fSettings.useForm != 0 || fSettings.format == kFormatDBF || fSettings.format == kFormatNative
        || definition == nullptr || fSettings.importColumns.empty())
        return false;
    for (const IE_Field& c : fSettings.importColumns)
        if (!c.HasFieldTarget() || c.table != fSettings.table || !definition->IsValidField(c.field)
            || iechunks::ArrayKindOf(definition->FieldType(c.field)) == 0
            || (fSettings.format == kFormatDataSource && definition->FieldType(c.field) == kFieldDate))
            return false;
    for (const std::vector<std::string>& row : fDocument.rows)
        for (const std::string& value : row)
            if (value.size() > 255)
                return false;
    return true;
}

bool IE::ImportChunkDirect(const VTableDef* definition)
{
    const int16_t table = fSettings.table;
    const size_t count = fDocument.rows.size();
    std::vector<int32_t> numbers;
    bool done = true;
    bool firstPass = true;
    for (size_t first = 0; first < count && done;) {
        const size_t n = std::min(size_t(BatchSize(firstPass)), count - first);
        firstPass = false;
        // The chunk's records are made past the end of an empty selection.
        TruncateSelection(table, 0);
        ACVCritArray list(table);
        list.SetMainTable(table);
        iechunks::ChunkArrays arrays;
        for (size_t i = 0; i < fSettings.importColumns.size() && done; ++i) {
            const IE_Field& column = fSettings.importColumns[i];
            ValueCell* array = arrays.Add();
            const uint8_t kind = iechunks::ArrayKindOf(definition->FieldType(column.field));
            if (!DeclareArrayVariable(array, kind, int32_t(n), /*silent=*/true, 0, /*force=*/true)) {
                done = false;
                break;
            }
            for (size_t r = 0; r < n; ++r) {
                const std::vector<std::string>& row = fDocument.rows[first + r];
                const std::string text = i < row.size() ? row[i] : std::string();
                if (text.empty())
                    continue;   // the element's empty value
                std::string stored = text;
                if (kind == kCellRealArray || kind == kCellIntegerArray || kind == kCellLongintArray)
                    for (char& c : stored)
                        if (c == ',')
                            c = '.';
                unsigned char pascal[256];
                pascal[0] = uint8_t(stored.size());
                std::memcpy(pascal + 1, stored.data(), stored.size());
                if (TextToValue(pascal, array, int32_t(r + 1), 0) != 0)
                    done = false;
            }
            if (done && list.AddValuePair(*array, table, column.field) < 0)
                done = false;
        }
        if (!done) {
            ShowIEMessage(kMessageImportProblem, kIEErrFileIO, "memory is short for a chunk of records");
            break;
        }
        if (list.ArraysToSelection(/*quiet=*/false, /*mode=*/true) != 0) {
            done = false;   // reported by the transfer
            break;
        }
        int16_t error = 0;
        OwnedHandle made = GetRecordNumbers(table, nullptr, &error);
        if (!made) {
            done = false;
            break;
        }
        const int32_t bytes = TbGetHandleSize(made.Get());
        const size_t before = numbers.size();
        numbers.resize(before + size_t(bytes / 4));
        std::memcpy(numbers.data() + before, *made.Get(), size_t(bytes / 4) * 4);
        first += n;
        if (fGoing && !fGoing(int32_t(first), int32_t(count))) {
            done = false;   // the user's stop: the chunks that came in stay
            break;
        }
    }
    // The imported records, in document order, are the selection (those of
    // the chunks that came in when one did not).
    if (MakeSetFromRecordNumbers(table, nullptr, kNumbersToSelection, int32_t(numbers.size()), numbers.data()) != 0)
        done = false;
    SyncSelectionStates(table);
    return done;
}
