/*
 * Serves the values of a report's columns out of arrays that hold a chunk of consecutive records.
 * For checks that the columns can be served this way and maps them to arrays, so that a field
 * shown twice is loaded once. Reach brings the chunk with a position and rebuilds the text and
 * number caches; only then may that position be asked for through ValueOf, RealAt or Repeats.
 * Those turn the position into an element relative to the loader's first record and note, per
 * column, the position served last, on which Repeats depends.
 */
#include "report/ReportChunkedValues.h"

#include "report/CQR_Data_Ref.h"
#include "report/CQR_Document.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/ValueCellText.h"
#include "db/engine/VEngine.h"
#include "db/engine/VEngineValues.h"
#include "db/engine/VEngineWrappers.h"

#include "framework/core/HostParamBlock.h"
#include "framework/core/VValue.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int16_t kTypeAlpha = 0;
constexpr int16_t kTypeReal = 1;
constexpr int16_t kTypeDate = 4;
constexpr int16_t kTypeInteger = 8;
constexpr int16_t kTypeLongint = 9;
// The largest chunk: the run needs every record before its first line
// (they are all measured first), so after the engine's first chunks it asks
// for them in ever fewer exchanges.
constexpr int32_t kReportChunkRecords = 3200;

} // namespace

ReportChunkedValues::ReportChunkedValues(int16_t table, std::vector<int16_t> fields, std::vector<int32_t> arrayOfColumn)
    : fLoader(table, std::move(fields), kReportChunkRecords), fArrayOfColumn(std::move(arrayOfColumn))
{
    // The run takes the chunks one after the other: each chunk's request
    // goes out as the one before arrives, and the server reads it while
    // the run measures or prints. An exchange in between (a header's
    // formula) or a run that stops early drops the reply asked for; the
    // chunk is then asked for again.
    fLoader.SetAskAhead(true);
    // Counts how many columns show each array. With fArrayOfColumn {0, 1, 0, -1} the counts come
    // out as {2, 1}, so only array 0 has a value to share.
    std::vector<int32_t> columns;
    for (const int32_t array : fArrayOfColumn)
        if (array >= 0) {
            if (columns.size() <= size_t(array))
                columns.resize(size_t(array) + 1);
            ++columns[size_t(array)];
        }
    fShared.resize(columns.size());
    // Repeats looks for the position before the one asked, which is -1 for record 0; -2 therefore
    // matches nothing until a value has been given.
    fLastPosition.assign(fArrayOfColumn.size(), -2);
    for (size_t array = 0; array < columns.size(); ++array)
        if (columns[array] < 2)
            fShared[array].position = INT32_MIN;   // one column: nothing to share
}

std::unique_ptr<ReportChunkedValues> ReportChunkedValues::For(CQR_Document& document)
{
    const int16_t table = document.GetTableNumber();
    std::vector<int16_t> fields;
    std::vector<int32_t> arrayOfColumn;
    for (int16_t c = 0; c < document.CountColumns(); ++c) {
        CQR_Column* column = document.ColumnAt(c);
        // A column without source still takes an entry, because fArrayOfColumn is indexed by the
        // column's place in the document.
        if (!column->source) {
            arrayOfColumn.push_back(-1);
            continue;
        }
        auto* field = dynamic_cast<CQR_Data_Field_Ref*>(column->source.get());
        // A single source of another kind turns down the whole report; chunked columns are not
        // mixed with columns that need their record.
        if (field == nullptr || field->GetTable() != table || field->Subfield() != 0)
            return nullptr;
        switch (field->GetValueType()) {
        case kTypeAlpha:
        case kTypeReal:
        case kTypeDate:
        case kTypeInteger:
        case kTypeLongint:
            break;
        default:
            return nullptr;
        }
        // A field in two columns travels once.
        const auto known = std::find(fields.begin(), fields.end(), field->Field());
        // For a new field, known is the end of the list, so the index is the place the field is
        // about to take: with fields {5, 7}, field 9 gets 2 and is then appended there.
        arrayOfColumn.push_back(int32_t(known - fields.begin()));
        if (known == fields.end())
            fields.push_back(field->Field());
    }
    if (fields.empty())
        return nullptr;
    return std::unique_ptr<ReportChunkedValues>(
        new ReportChunkedValues(table, std::move(fields), std::move(arrayOfColumn)));
}

bool ReportChunkedValues::Reach(int32_t position, int32_t count)
{
    // Inside the loaded chunk nothing is rebuilt; the caches made below still fit it.
    if (fLoader.Holds(position))
        return true;
    // A finished request counts only when the position is really in the chunk it brought.
    if (fLoader.LoadFrom(position, count) != SelectionChunkResult::kDone || !fLoader.Holds(position))
        return false;
    // The entries of the previous chunk go first, since each was made over an array of the loader.
    // An array without texts gets a null entry, which keeps the indexes of fTexts equal to those
    // of the arrays.
    fTexts.clear();
    for (const ValueCell& array : fLoader.Arrays()) {
        const bool texts = CellType(&array) == kCellTextArray || CellType(&array) == kCellStringArray;
        fTexts.push_back(texts ? std::make_unique<ElementTexts>(&array) : nullptr);
    }
    fReals.resize(fLoader.Arrays().size());
    for (size_t a = 0; a < fReals.size(); ++a) {
        const ValueCell& array = fLoader.Arrays()[a];
        std::vector<double>& reals = fReals[a];
        // An array skipped below keeps this empty vector, and that is how RealAt knows to answer
        // false for it.
        reals.clear();
        if (CellType(&array) != kCellRealArray)
            continue;
        // The elements lie one after the other, eight bytes each, element
        // 0 first; a block that does not hold them all leaves the columns
        // to make their values one by one.
        const Handle block = CellHandle(&array, kCellArrayBlockOffset);
        const int64_t count = fLoader.Size();
        // For 100 records the array must reach element 100 and the block must hold 101 doubles,
        // 808 bytes, as element 0 takes a place too.
        if (block == nullptr || *block == nullptr || CellLong(&array, kCellArrayLastOffset) < count
            || TbGetHandleSize(block) < (count + 1) * int64_t(sizeof(double)))
            continue;
        reals.resize(size_t(count));
        // Starting eight bytes in passes over element 0, so the chunk's first record lands at
        // index 0.
        std::memcpy(reals.data(), *block + sizeof(double), size_t(count) * sizeof(double));
    }
    for (const ValueCell& array : fLoader.Arrays())
        switch (CellType(&array)) {
        case kCellTextArray:
        case kCellStringArray:
        case kCellRealArray:
        case kCellIntegerArray:
        case kCellLongintArray:
        case kCellDateArray:
            break;
        default:
            return false;
        }
    return true;
}

// Defined here and not in the header, where VValueSingle is only declared: the unique_ptr members
// need the complete type to delete their values.
ReportChunkedValues::~ReportChunkedValues() = default;

bool ReportChunkedValues::TextAt(size_t column, int32_t position, std::string* text)
{
    // The column must be in range. Without a source the entry is -1, which as a size_t is beyond
    // every array index and fails the test below.
    const size_t array = size_t(fArrayOfColumn[column]);
    if (array >= fTexts.size() || fTexts[array] == nullptr)
        return false;
    // Elements count from 1: in a chunk that starts at record 3200, position 3205 is element 6.
    fTexts[array]->Assign(position - fLoader.First() + 1, text);
    if (text->size() > 255)
        text->resize(255);   // a field's text, as the engine gives it
    return true;
}

bool ReportChunkedValues::Repeats(size_t column, int32_t position)
{
    // The range tests come before the indexing they protect, and the text is fetched into fScratch
    // only when the column was served at position - 1 and has a remembered text.
    if (column >= fArrayOfColumn.size() || fArrayOfColumn[column] < 0 || fLastPosition[column] != position - 1
        || !fLoader.Holds(position) || column >= fLastTexts.size() || !fLastTexts[column].value
        || !TextAt(column, position, &fScratch) || fScratch != fLastTexts[column].text)
        return false;
    // Moving the position on lets a run of equal texts chain: after one ValueOf at 4, Repeats can
    // succeed at 5, 6 and 7.
    fLastPosition[column] = position;
    return true;
}

VValueSingle* ReportChunkedValues::ValueOf(size_t column, int32_t position)
{
    if (column >= fArrayOfColumn.size() || fArrayOfColumn[column] < 0)
        return nullptr;
    fLastPosition[column] = position;
    Shared& shared = fShared[size_t(fArrayOfColumn[column])];
    // A null value at the same position means that none could be made, so there is nothing to
    // clone and MakeValue is tried again.
    if (shared.position == position && shared.value)
        return static_cast<VValueSingle*>(shared.value->Clone());
    VValueSingle* made = MakeValue(column, position);
    // INT32_MIN marks a field shown in one column, for which no copy is kept. Otherwise the clone
    // stays here and the original goes to the caller, so each side owns its own value.
    if (shared.position != INT32_MIN) {
        shared.position = position;
        shared.value.reset(made != nullptr ? static_cast<VValueSingle*>(made->Clone()) : nullptr);
    }
    return made;
}

bool ReportChunkedValues::RealAt(size_t column, int32_t position, double* number)
{
    if (column >= fArrayOfColumn.size() || fArrayOfColumn[column] < 0 || !fLoader.Holds(position))
        return false;
    const size_t array = size_t(fArrayOfColumn[column]);
    const size_t at = size_t(position - fLoader.First());
    if (array >= fReals.size() || at >= fReals[array].size())
        return false;
    *number = fReals[array][at];
    fLastPosition[column] = position;
    return true;
}

VValueSingle* ReportChunkedValues::MakeValue(size_t column, int32_t position)
{
    const ValueCell& array = fLoader.Arrays()[size_t(fArrayOfColumn[column])];
    const int32_t element = position - fLoader.First() + 1;
    // The value as the engine gives a field's value of the current record.
    HostParamBlock block = NewClearedHostBlock();
    switch (CellType(&array)) {
    case kCellTextArray:
    case kCellStringArray: {
        if (!TextAt(column, position, &fScratch)) {
            unsigned char text[256] = {};
            ValueToText(&array, element, text, sizeof text, 0);
            fScratch.assign(reinterpret_cast<const char*>(text + 1), text[0]);
        }
        if (fLastTexts.size() <= column)
            fLastTexts.resize(column + 1);
        LastText& last = fLastTexts[column];
        if (last.value && last.text == fScratch)
            return static_cast<VValueSingle*>(last.value->Clone());
        // Two bytes of shortText are kept back: the count in front, and the last one, which stays
        // as the cleared block had it.
        const size_t length = std::min<size_t>(fScratch.size(), sizeof block.shortText - 2);
        block.param1 = kVarAlpha;
        block.shortText[0] = uint8_t(length);
        std::memcpy(block.shortText + 1, fScratch.data(), length);
        break;
    }
    default: {
        ValueCell cell{};
        SetCellType(&cell, kCellUndefined);
        GetArrayElementValue(&array, element, -1, /*copy=*/false, &cell);
        switch (CellType(&cell)) {
        case kCellReal:
            block.param1 = kVarReal;
            block.realValue = CellReal(&cell, kCellValueOffset);
            break;
        case kCellInteger:
            block.param1 = kVarInteger;
            block.wordValue = CellWord(&cell, kCellValueOffset);
            break;
        case kCellLongint:
            block.param1 = kVarLong;
            block.longValue = CellLong(&cell, kCellValueOffset);
            break;
        case kCellDate:
            block.param1 = kVarDate;
            for (int32_t i = 0; i < 3; ++i)
                block.dateValue[i] = CellWord(&cell, kCellDateOffset + 2 * i);
            break;
        default:
            return nullptr;
        }
        break;
    }
    }
    VValue* value = VEngine::ValueFromFieldBlock(block);
    // The cast below holds only for a typed single value, so an array or an untyped value is
    // deleted here and the caller gets null.
    if (value != nullptr && (value->IsArray() || !value->IsTypedValue())) {
        delete value;
        return nullptr;
    }
    auto* single = static_cast<VValueSingle*>(value);
    if (single != nullptr && block.param1 == kVarAlpha) {
        // Only the text case sets kVarAlpha, and it has already sized fLastTexts for this column.
        // The text is taken from the block, so it is the one the value was made from, after any
        // cut.
        LastText& last = fLastTexts[column];
        last.text.assign(reinterpret_cast<const char*>(block.shortText + 1), block.shortText[0]);
        last.value.reset(static_cast<VValueSingle*>(single->Clone()));
    }
    return single;
}
