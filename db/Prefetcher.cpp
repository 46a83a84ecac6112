/*
 * Shows a list's rows without loading their records: one server request brings the record numbers
 * and the field values of a window of rows. Field accesses register the fields they use,
 * PrefetchListRows asks for those fields and ReadPrefetchReply decodes the answer into fRows.
 * LoadRowAsCurrent then gives the tables placeholder records that carry the row number, and
 * ReadPrefetchedField and WritePrefetchedField use that number to reach the cell in the window.
 * The list of fields is kept per form in the structure file, read at construction and written back
 * at destruction if it grew. Rows must be fetched before they can be made current, and a fetch or
 * a flush ends the life of the cells handed out before.
 */
#include "db/Prefetcher.h"

#include "db/RecordPlaceholders.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/FieldTypes.h"
#include "protocol/PrefetchCells.h"
#include "protocol/RecordBuffer.h"
#include "protocol/StructureBytes.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "framework/util/BitFields.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

// Rules the code below keeps:
//  1. `fTables` is, from each fetch on, the main table followed by the
//     tables of the field entries in the order of their first entry: the
//     list the server derives from the entries alone, so the record numbers
//     of a reply are read against the tables they belong to. A table
//     learnt since the last fetch is appended negated.
//  2. `fRows` is empty or holds exactly `fRowCount` rows of the window
//     starting at `fFirstRow`, each with one record number per table and
//     one cell per field entry; only entries marked `cached` are answered.
//  3. The cells own their blocks; a copy handed out shares them.

namespace {

// The layout resource stores its counts as s16, so 32767 is the largest count that reads back as a
// positive number. RegisterFieldUse refuses further fields from there on.
constexpr int32_t kMostFieldEntries = 32767;
// A picture block shorter than this is left as it came, since ReadCell reverses the header in
// place and would otherwise run past the block's end.
constexpr int32_t kPictureHeaderBytes = 10;

// Keyed by the scheduler's process number. The map does not own the prefetchers: an entry has to
// be taken out before its prefetcher goes, which the destructor does for the running process.
std::map<int16_t, VDBPrefetcher*> sPrefetchers;

// --- reading a reply ---

struct Cursor {
    // position stays between 0 and size, because Take is the one step that moves it and it refuses
    // what does not fit.
    const uint8_t* data;
    int32_t size;
    int32_t position;

    int32_t Left() const { return size - position; }
    bool Take(int32_t count, const uint8_t** out)
    {
        // Block lengths come from the reply as signed numbers, hence the test for a negative
        // count. Comparing with Left() instead of adding count to position keeps a huge length
        // from overflowing.
        if (count < 0 || Left() < count)
            return false;
        *out = data + position;
        position += count;
        return true;
    }
};

// The bytes go through a local copy, so p may lie at an odd address and the reply itself is not
// changed.
int16_t Read16(const uint8_t* p, bool swap)
{
    uint8_t b[2] = { p[0], p[1] };
    if (swap)
        Swap16At(b);
    return LoadI16(b);
}

int32_t Read32(const uint8_t* p, bool swap)
{
    uint8_t b[4] = { p[0], p[1], p[2], p[3] };
    if (swap)
        Swap32At(b);
    return LoadI32(b);
}

// ReadPrefetchReply checks its column types with this before it reads a row, so a type added to
// ReadCell has to be added here too, or replies with it are refused.
bool IsReplyCellType(uint8_t type)
{
    switch (type) {
    case kCellString: case kCellReal: case kCellText: case kCellPicture: case kCellBlob: case kCellDate:
    case kCellBoolean: case kCellInteger: case kCellLongint: case kCellTime: case kCellLong64:
        return true;
    default:
        return false;
    }
}

// The cell's type byte, its argument kind and every payload but a
// string's: what a cell of the reply's types holds beyond a string's
// characters, cleared before each value instead of the whole cell.
constexpr size_t kCellHeadBytes = 16;

bool IsBlockCellType(uint8_t type)
{
    return type == kCellText || type == kCellPicture || type == kCellBlob;
}

// The count bytes as they came, reversed when the orders differ.
void CopyOrdered(uint8_t* to, const uint8_t* from, size_t count, bool swap)
{
    // The count is reversed as one run: 01 02 03 04 becomes 04 03 02 01. The two buffers must not
    // overlap.
    if (swap)
        std::reverse_copy(from, from + count, to);
    else
        std::memcpy(to, from, count);
}

// One value of the type into the cell; false when the bytes run out or a
// block cannot be had (the cell then holds nothing it owns). The cell's
// bytes are written in place: a window holds thousands of cells.
bool ReadCell(Cursor& cursor, uint8_t type, bool swap, ValueCell* cell, int16_t* memoryError)
{
    uint8_t* bytes = cell->bytes;
    // This wipes a handle left in the cell without disposing of it, so a cell used again must have
    // been released first; ReadPrefetchReply does that at its start.
    std::memset(bytes, 0, kCellHeadBytes);
    bytes[kCellTypeOffset] = kCellUndefined;
    uint8_t* value = bytes + kCellValueOffset;
    const uint8_t* p = nullptr;
    switch (type) {
    case kCellString: {
        if (!cursor.Take(1, &p))
            return false;
        // The count byte is stored in front of the characters as it arrived: 03 'a' 'b' 'c' takes
        // four bytes of the reply and fills value[0] to value[3].
        const uint8_t length = p[0];
        if (!cursor.Take(length, &p))
            return false;
        value[0] = length;
        std::memcpy(value + 1, p, length);
        break;
    }
    case kCellReal: case kCellLong64:
        // A 64-bit number is reversed like the real: taken as it came it
        // would be another number whenever the orders differ.
        if (!cursor.Take(8, &p))
            return false;
        CopyOrdered(value, p, 8, swap);
        break;
    case kCellText: case kCellPicture: case kCellBlob: {
        if (!cursor.Take(4, &p))
            return false;
        // Zero or a negative length means an empty value: no block is made and the cell gets a
        // null handle. A positive length is checked against the bytes left before the allocation,
        // so a block is not made larger than the reply.
        const int32_t length = Read32(p, swap);
        Handle block = nullptr;
        if (length > 0) {
            if (!cursor.Take(length, &p))
                return false;
            block = TbNewHandle(length);
            if (block == nullptr) {
                *memoryError = kErrOutOfMemory;
                return false;
            }
            std::memcpy(*block, p, size_t(length));
            if (type == kCellPicture && swap && length >= kPictureHeaderBytes)
                ReverseBytes(reinterpret_cast<uint8_t*>(*block), kPictureHeaderBytes);
        }
        if (type == kCellText) {
            // The word says just whether there is a block: -1 with one, 0 without. The true length
            // is the handle's size, which readers of the cell must ask for.
            const int16_t given = block != nullptr ? int16_t(-1) : int16_t(0);
            std::memcpy(bytes + kCellTextLengthOffset, &given, 2);
            std::memcpy(bytes + kCellTextHandleOffset, &block, sizeof block);
        } else {
            // Unlike a text's word this is the real byte count; WritePrefetchedField puts -1 here
            // instead, so test it for zero and take the length from the handle.
            const int32_t size = block != nullptr ? length : 0;
            std::memcpy(bytes + kCellDataSizeOffset, &size, 4);
            std::memcpy(bytes + kCellDataHandleOffset, &block, sizeof block);
        }
        break;
    }
    case kCellDate:
        if (!cursor.Take(6, &p))
            return false;
        CopyOrdered(bytes + kCellDateOffset, p, 6, swap);
        break;
    case kCellBoolean:
        if (!cursor.Take(1, &p))
            return false;
        value[0] = p[0];
        break;
    case kCellInteger:
        if (!cursor.Take(2, &p))
            return false;
        CopyOrdered(value, p, 2, swap);
        break;
    case kCellLongint: case kCellTime:
        if (!cursor.Take(4, &p))
            return false;
        CopyOrdered(value, p, 4, swap);
        break;
    default:
        return false;
    }
    // The type is written last. Up to here the cell says kCellUndefined, so after a failure
    // CellBlock finds nothing in it to release.
    bytes[kCellTypeOffset] = type;
    return true;
}

// Counts 0 for a handle whose block is gone (a null master pointer) as well as for cells without a
// block.
int32_t CellBlockSize(const ValueCell& cell)
{
    Handle block = nullptr;
    if (CellType(&cell) == kCellText)
        block = CellHandle(&cell, kCellTextHandleOffset);
    else if (CellType(&cell) == kCellPicture || CellType(&cell) == kCellBlob)
        block = CellHandle(&cell, kCellDataHandleOffset);
    return block != nullptr && *block != nullptr ? TbGetHandleSize(block) : 0;
}

// The type decides where the handle lies, since text cells keep it at another offset than pictures
// and BLOBs. For other types the bytes there are part of the value and must not be taken for a
// handle.
Handle CellBlock(const ValueCell& cell)
{
    if (CellType(&cell) == kCellText)
        return CellHandle(&cell, kCellTextHandleOffset);
    if (CellType(&cell) == kCellPicture || CellType(&cell) == kCellBlob)
        return CellHandle(&cell, kCellDataHandleOffset);
    return nullptr;
}

// Lengths from 32768 up are answered as -1, smaller ones as they are: 32767 gives 32767, 32768
// gives -1. A caller that sees -1 has to take the length from the handle; 0 means no block or an
// empty one.
int32_t BlockLength(Handle block)
{
    if (block == nullptr || *block == nullptr)
        return 0;
    const int32_t size = TbGetHandleSize(block);
    return size >= 32768 ? -1 : size;
}

// --- the form's list of used fields ---

bool StructureFileIsHostOrder()
{
    // Without a structure file the answer is host order, so nothing gets swapped.
    CPseudoResFile* file = PseudoStructureFile();
    return file == nullptr || PseudoResFileIsHostOrder(file->RefNum());
}

} // namespace

// --- reply ---

int32_t ReleasePrefetchRows(PrefetchRows* rows)
{
    // Worked out before the counts are reset below. For 20 rows, 2 tables and 3 fields it starts
    // with 160 bytes of record numbers plus 60 cells, and the loop adds the size of the blocks it
    // meets. The sum measures the rows in use, not the capacity of the vectors.
    int32_t freed = int32_t(size_t(rows->rowCount) * (size_t(rows->tableCount) * sizeof(int32_t)
                                                      + size_t(rows->fieldCount) * sizeof(ValueCell)));
    // Only text, picture and BLOB cells own a block: rows without any are
    // let go as they are.
    const size_t cells = rows->blocks ? size_t(rows->rowCount) * size_t(rows->fieldCount) : 0;
    for (size_t i = 0; i < cells && i < rows->cells.size(); ++i) {
        ValueCell& cell = rows->cells[i];
        // The size has to be taken before ClearValue lets the block go.
        freed += CellBlockSize(cell);
        if (CellBlock(cell) != nullptr)
            ClearValue(&cell);
    }
    // The vectors keep their length for the next reply. What they still hold is stale, so the row
    // count alone tells which rows may be read.
    rows->rowCount = 0;
    rows->blocks = false;
    return freed;
}

// The reply is read in one pass: a type byte per field, then per row a 4-byte record number per
// table and a value per field, then entries of a 2-byte table number and three 4-byte numbers,
// ended by table 0. Answers 0 or an error; after an error rows and trailer are empty. The smallest
// size a row can have is checked first: 10 rows with 2 tables and 3 fields need at least 10 x (8 +
// 3) = 110 bytes.
int16_t ReadPrefetchReply(const uint8_t* data, int32_t size, int32_t fieldCount, int32_t tableCount,
    int32_t rowCount, bool otherOrder, PrefetchRows* rows, std::vector<PrefetchTableInfo>* trailer)
{
    ReleasePrefetchRows(rows);
    trailer->clear();
    if (data == nullptr || size < 0 || fieldCount < 0 || tableCount < 1 || rowCount < 0)
        return kErrBadPrefetchReply;
    Cursor cursor{ data, size, 0 };
    const uint8_t* types = nullptr;
    if (!cursor.Take(fieldCount, &types))
        return kErrBadPrefetchReply;
    for (int32_t i = 0; i < fieldCount; ++i) {
        if (!IsReplyCellType(types[i]))
            return kErrBadPrefetchReply;
        // One column of blocks is enough to make ReleasePrefetchRows walk the cells. The release
        // at the top has put the flag back to false for this reply.
        rows->blocks = rows->blocks || IsBlockCellType(types[i]);
    }
    // From the first row on, failures are kept in err instead of returned, so that the cleanup at
    // the end also frees the blocks already read.
    int16_t err = 0;
    // Each row takes at least its record numbers and a byte per value, so a
    // count the bytes cannot hold is refused before anything is allocated.
    if (int64_t(rowCount) * (int64_t(tableCount) * 4 + fieldCount) > cursor.Left())
        return kErrBadPrefetchReply;
    // The storage of the last reply is taken again: no allocation per row.
    rows->tableCount = tableCount;
    rows->fieldCount = fieldCount;
    // The vectors grow but do not shrink, so they may be longer than this reply needs. Rows are
    // therefore addressed by tableCount and fieldCount, not by the vector's size.
    if (rows->records.size() < size_t(rowCount) * size_t(tableCount))
        rows->records.resize(size_t(rowCount) * size_t(tableCount));
    if (rows->cells.size() < size_t(rowCount) * size_t(fieldCount))
        rows->cells.resize(size_t(rowCount) * size_t(fieldCount));
    // A row counts once it is read whole or in part, so that a failure
    // frees the blocks read so far.
    for (int32_t r = 0; r < rowCount && err == 0; ++r) {
        const uint8_t* p = nullptr;
        if (!cursor.Take(4 * tableCount, &p)) {
            err = kErrBadPrefetchReply;
            break;
        }
        int32_t* records = rows->records.data() + size_t(r) * size_t(tableCount);
        if (otherOrder) {
            for (int32_t t = 0; t < tableCount; ++t)
                records[t] = Read32(p + 4 * t, true);
        } else {
            std::memcpy(records, p, size_t(tableCount) * 4);
        }
        ValueCell* cells = rows->cells.data() + size_t(r) * size_t(fieldCount);
        // Cells taken again still hold the bytes of an earlier reply. If the third of five values
        // fails, the release below also visits the fourth and fifth, and without this mark it
        // would dispose of old handles a second time.
        for (int32_t f = 0; f < fieldCount; ++f)
            cells[f].bytes[kCellTypeOffset] = kCellUndefined;
        rows->rowCount = r + 1;
        for (int32_t f = 0; f < fieldCount && err == 0; ++f) {
            int16_t memoryError = 0;
            // A failure to allocate is told apart from a malformed reply, so that the caller gets
            // kErrOutOfMemory and not kErrBadPrefetchReply.
            if (!ReadCell(cursor, types[f], otherOrder, &cells[f], &memoryError))
                err = memoryError != 0 ? memoryError : kErrBadPrefetchReply;
        }
    }
    while (err == 0) {
        const uint8_t* p = nullptr;
        if (!cursor.Take(2, &p)) {
            err = kErrBadPrefetchReply;
            break;
        }
        PrefetchTableInfo info;
        info.table = Read16(p, otherOrder);
        // Table 0 ends the entries and has no numbers after it. A reply that stops without it is
        // refused, even if its rows were complete.
        if (info.table == 0)
            break;
        if (!cursor.Take(12, &p)) {
            err = kErrBadPrefetchReply;
            break;
        }
        info.recordCount = Read32(p, otherOrder);
        info.selectionSize = Read32(p + 4, otherOrder);
        info.selectionStamp = Read32(p + 8, otherOrder);
        trailer->push_back(info);
    }
    // Leftover bytes mean that the counts given here do not match the ones the reply was built
    // with, so the values read may belong to other columns.
    if (err == 0 && cursor.Left() != 0)
        err = kErrBadPrefetchReply;
    if (err != 0) {
        ReleasePrefetchRows(rows);
        trailer->clear();
    }
    return err;
}

// --- the prefetcher ---

VDBPrefetcher::VDBPrefetcher(int16_t formId, int16_t mainTable)
    : fFormId(formId), fMainTable(mainTable >= 1 ? mainTable : int16_t(1))
{
    // The list of one table comes first, because ReadListLayout leaves it standing when the
    // resource is absent or does not fit. The main table's bit has to be set before the relations
    // are followed, so that a relation leading back to it ends there.
    fTables.push_back(fMainTable);
    ReadListLayout();
    BitFieldSet(fPrefetchTables, fMainTable, kBitField256Size);
    MarkAutoRelatedTables(fMainTable);
}

// Must run in the process the prefetcher was installed for: the entry is looked up under the
// running process, and one under another process would keep its pointer.
VDBPrefetcher::~VDBPrefetcher()
{
    if (ProcessPrefetcher() == this)
        SetProcessPrefetcher(nullptr);
    const bool allFetched = std::none_of(fTables.begin(), fTables.end(), [](int16_t t) { return t < 0; });
    if (allFetched) {
        for (int16_t table : fTables) {
            if (table == fMainTable || !IsPrefetchTable(table))
                continue;
            TableState* state = GetTableState(table);
            // This is the trace LoadRowAsCurrent leaves: a related table with a selection of one
            // and no selection blocks. Once its record is gone that selection names nothing, so it
            // becomes empty. A selection with blocks of its own is left alone.
            if (state != nullptr && state->recordNumber == kNoRecord && state->selectionSize == 1
                && state->selectionBlocks.empty())
                state->selectionSize = 0;
        }
    }
    // Comes before the layout is written, so the entries are stored with cached at 0.
    FlushRowCache();
    if (fChanged && !fFields.empty())
        WriteListLayout();
}

// The lower bound matters because fTables holds negated numbers for tables learnt since the last
// fetch, and those must not reach the bit field.
bool VDBPrefetcher::IsPrefetchTable(int16_t table) const
{
    return table >= 1 && BitFieldTest(fPrefetchTables, table, kBitField256Size);
}

// Follows the automatic many-to-one relations from one table to the next, so fPrefetchTables ends
// up with the tables whose current record a row may set.
void VDBPrefetcher::MarkAutoRelatedTables(int16_t table)
{
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return;
    const VTableDef* definition = structure->TableDef(table);
    for (int16_t field = 1; field <= definition->CountFields(); ++field) {
        // Numbers outside 1 to 255 are skipped, as the set has 256 bits. The test for a table
        // already marked is what ends the recursion.
        const int16_t related = definition->RelatedTable(field);
        if (definition->FieldType(field) == kFieldSubtable || related < 1 || related > 255
            || definition->RelatedField(field) == 0 || definition->RelationDepth(field) != 0
            || !IsAutoManyToOne(definition, field) || IsPrefetchTable(related))
            continue;
        // Marked before the call, not after: with relations 1 to 2 to 3 to 1 the walk comes back
        // to table 1, finds its bit and stops, where it would otherwise go round without end.
        BitFieldSet(fPrefetchTables, related, kBitField256Size);
        MarkAutoRelatedTables(related);
    }
}

// Answers the entry's index, which is also its column in the window's rows, or -1. It remembers
// the hit in fLastFound although it is const, so even a lookup changes the object.
int32_t VDBPrefetcher::FindField(int16_t table, int16_t field) const
{
    const auto count = int32_t(fFields.size());
    auto matches = [&](int32_t i) { return fFields[size_t(i)].table == table && fFields[size_t(i)].field == field; };
    // A list reads the same fields in the same order row after row: the
    // entry found last, then the one after it, are tried first. Only where
    // no entry is there twice: else the last one is the answer.
    if (fDistinctFields && fLastFound >= 0 && fLastFound < count) {
        if (matches(fLastFound))
            return fLastFound;
        // After the last entry the guess wraps to the first, as the next row begins there: with
        // entries 0 to 2 and a last hit at 2, entry 0 is tried.
        const int32_t next = fLastFound + 1 < count ? fLastFound + 1 : 0;
        if (matches(next))
            return fLastFound = next;
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        if (matches(i))
            return fLastFound = i;
    }
    return -1;
}

// With fFirstRow 40 and fRowCount 20, rows 40 to 59 are in the window. After a flush the first row
// is -1 and both counts are 0, so no row passes.
bool VDBPrefetcher::RowInWindow(int32_t row) const
{
    return !fRows.empty() && row >= fFirstRow && row - fFirstRow < fRowCount
        && row - fFirstRow < fRows.rowCount;
}

// Answers the index of the field's entry, old or new, or -1 for a field that cannot be fetched
// ahead. A new entry has no values until the next PrefetchListRows; until then CachedCell answers
// null for it.
int32_t VDBPrefetcher::RegisterFieldUse(int16_t table, int16_t field)
{
    const int32_t found = FindField(table, field);
    if (found >= 0)
        return found;
    const VStructure* structure = DatabaseStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return -1;
    const VTableDef* definition = structure->TableDef(table);
    if (!definition->IsValidField(field) || definition->FieldType(field) == kFieldSubtable
        || fFields.size() >= size_t(kMostFieldEntries))
        return -1;
    // Added at the end, so the columns of the window already held keep their indexes. FindField
    // has just ruled out a duplicate, so fDistinctFields stays right.
    fFields.push_back({ table, field, 0 });
    fChanged = true;
    // Both signs are looked for, so a table is listed once. While a negated one is there
    // LoadRowAsCurrent refuses rows, because the window has no record number for that table.
    if (std::find(fTables.begin(), fTables.end(), table) == fTables.end()
        && std::find(fTables.begin(), fTables.end(), int16_t(-table)) == fTables.end())
        fTables.push_back(int16_t(-table));
    return int32_t(fFields.size()) - 1;
}

// Answers the bytes let go. The windows asked for ahead and fLastEnd are left as they are, which
// is why PrefetchListRows can flush first and still use a reply already on its way.
int32_t VDBPrefetcher::FlushRowCache()
{
    const int32_t freed = ReleasePrefetchRows(&fRows);
    for (PrefetchFieldEntry& entry : fFields)
        entry.cached = 0;
    fFirstRow = -1;
    fRowCount = 0;
    return freed;
}

// Replaces the window by up to count rows from first on, after fitting both to the main table's
// selection. False leaves no window, and the caller has to do without cached rows. On success the
// table states take over the record counts and selections that came with the reply.
bool VDBPrefetcher::PrefetchListRows(int32_t first, int32_t count)
{
    FlushRowCache();
    TableState* main = GetTableState(fMainTable);
    if (fFields.empty() || main == nullptr)
        return false;
    const int32_t size = main->selectionSize;
    if (first < 0)
        first = 0;
    // A start past the end moves to the last row: with 10 rows selected, 12 becomes 9. An empty
    // selection gives row 0, and the count becomes 0 below.
    if (first > size - 1)
        first = size > 1 ? size - 1 : 0;
    if (count < 0)
        count = 0;
    // Kept before the clipping, as the windows ahead must have the size the caller asks for and
    // not that of a clipped last one. With 100 rows, first 95 and count 20, count becomes 5 and
    // asked stays 20.
    const int32_t asked = count;
    if (int64_t(first) + count > size)
        count = std::max(0, size - first);

    // The table list the server derives from the entries (rule 1).
    fTables.assign(1, fMainTable);
    // Entries hold positive table numbers, so the negated ones vanish from the list here, before
    // the reply is known. If the fetch then fails, rows are still refused because the window is
    // empty.
    for (const PrefetchFieldEntry& entry : fFields) {
        if (std::find(fTables.begin(), fTables.end(), entry.table) == fTables.end())
            fTables.push_back(entry.table);
    }

    const int32_t n = int32_t(fFields.size());
    BuildRequest(first, count, &fRequest);
    // The first window asked for ahead answers when it is this one; else
    // those asked for ahead are forgotten (the channel drops their replies).
    RequestResult answer;
    bool collected = false;
    if (!fAhead.empty() && fAhead.front().request == fRequest) {
        // The ticket is copied out first, since the erase destroys the window it stands in.
        const uint64_t ticket = fAhead.front().ticket;
        fAhead.erase(fAhead.begin());
        collected = CollectPostedReply(ticket, 0, &answer);
    }
    // Also reached when the posted reply could not be collected. The windows behind it are then
    // dropped too, and the rows are asked for with a request of their own.
    if (!collected) {
        fAhead.clear();
        answer = SendServerRequest(req_getcacheddisplay_new, fRequest);
    }
    OwnedHandle reply = answer.TakeReply();
    // Compared before fLastEnd moves on. After rows 0 to 19 fLastEnd is 20, so a call for row 20
    // counts as reading on and a jump to row 50 does not; jumps ask for nothing ahead.
    const bool follows = first == fLastEnd;
    fLastEnd = first + count;
    if (answer.Error() == 0 && reply && follows)
        AskWindowsAhead(first, count, asked, size);
    std::vector<PrefetchTableInfo> trailer;
    int16_t err = answer.Error();
    if (err == 0 && (!reply || *reply.Get() == nullptr))
        err = kErrBadPrefetchReply;
    if (err == 0) {
        // The lock keeps the reply in place while it is read, as ReadCell allocates handles in
        // between and the cursor holds a plain pointer into it.
        HandleLockGuard lock(reply.Get());
        err = ReadPrefetchReply(reinterpret_cast<const uint8_t*>(lock.Data()), TbGetHandleSize(reply.Get()), n,
            int32_t(fTables.size()), count, ServerOrderDiffers(), &fRows, &trailer);
    }
    if (err != 0) {
        FlushRowCache();
        return false;
    }
    // The window's place and the cached marks are set after the whole reply was read, so a failed
    // fetch cannot leave entries marked for rows that are not there.
    fFirstRow = first;
    fRowCount = count;
    for (PrefetchFieldEntry& entry : fFields)
        entry.cached = 1;
    const VStructure* structure = DatabaseStructure();
    // The main table can be among these, so the selection size the next call fits its rows to may
    // differ from the one used above. The cached selection is dropped after the new size and stamp
    // are in place.
    for (const PrefetchTableInfo& info : trailer) {
        if (structure == nullptr || !structure->IsValidTable(info.table))
            continue;
        SetTableRecordCount(info.table, info.recordCount);
        if (TableState* state = GetTableState(info.table)) {
            state->selectionSize = info.selectionSize;
            state->selectionStamp = info.selectionStamp;
        }
        FlushSelectionCache(info.table);
    }
    return true;
}

// The fields go out in the order of fFields, and the reply's columns are read back by the same
// index. The result is also compared with the requests sent ahead, so it must depend on nothing
// but the arguments and the entries.
void VDBPrefetcher::BuildRequest(int32_t first, int32_t count, PrefetchRowsRequest* payload) const
{
    PrefetchRowsRequest& request = *payload;
    request.mainTable = fMainTable;
    request.first = first;
    request.rows = count;
    request.fields.clear();
    request.fields.reserve(fFields.size());
    for (const PrefetchFieldEntry& entry : fFields)
        request.fields.push_back({entry.table, entry.field});
}

// The windows after first .. first + count - 1 not asked for yet, up to two
// ahead, each as the next call asking for asked rows from the end of the
// one before would ask for it, while the selection goes on. Two: the
// server then finds the next request waiting whenever it ends one, instead
// of sleeping until the rows are used.
void VDBPrefetcher::AskWindowsAhead(int32_t first, int32_t count, int32_t asked, int32_t selectionSize)
{
    constexpr size_t kWindowsAhead = 2;
    if (count < 1 || asked < 1)
        return;
    // With windows still waiting, the next one starts where the last of them ends; otherwise it
    // starts right after the present one.
    int64_t next = fAhead.empty() ? int64_t(first) + count : fAhead.back().end;
    while (fAhead.size() < kWindowsAhead && next < selectionSize) {
        // Clipped as PrefetchListRows clips, or the requests would not compare equal later. With
        // 90 rows and 20 asked for, after rows 40 to 59 the windows are 60 to 79 and 80 to 89, the
        // last with a count of 10.
        const auto nextCount = int32_t(std::min<int64_t>(asked, selectionSize - next));
        AheadWindow window;
        BuildRequest(int32_t(next), nextCount, &window.request);
        window.end = int32_t(next + nextCount);
        window.ticket = PostServerRequestForLater(req_getcacheddisplay_new, window.request);
        // Ticket 0 means the request was not posted. Nothing is recorded, and those rows are asked
        // for in the ordinary way when their turn comes.
        if (window.ticket == 0)
            return;
        next = window.end;
        fAhead.push_back(std::move(window));
    }
}

// Makes the row's records current in the main table and the related tables without loading them:
// the states get the record numbers and a placeholder whose prefetchRow leads field accesses to
// the window. Must follow a PrefetchListRows that covers the row; otherwise it answers false
// before any state is touched.
bool VDBPrefetcher::LoadRowAsCurrent(int32_t row)
{
    if (!RowInWindow(row) || std::any_of(fTables.begin(), fTables.end(), [](int16_t t) { return t < 0; }))
        return false;
    // The record numbers are matched to the tables by position, so the two lists must have the
    // same length.
    if (size_t(fRows.tableCount) != fTables.size())
        return false;
    const int32_t* records = fRows.RecordsOf(row - fFirstRow);
    for (size_t i = 0; i < fTables.size(); ++i) {
        // A table with registered fields that the automatic relations do not reach keeps its own
        // current record, although the row holds a number for it.
        const int16_t table = fTables[i];
        if (!IsPrefetchTable(table))
            continue;
        const int32_t record = records[i];
        TableState* state = GetTableState(table);
        // The row before's placeholder, when the cache still answers for
        // it, owns nothing: it is taken out before the unload and serves
        // as this row's, instead of one freed and one made per row.
        RecordBuffer* spare = nullptr;
        if (state != nullptr && state->loaded && state->record != nullptr
            && state->record->state == kRecordPrefetchedPlaceholder) {
            spare = state->record;
            // The state lets go of the placeholder before the unload, so that the unload does not
            // release what is used again below.
            state->record = nullptr;
        }
        UnloadCurrentRecord(table);
        if (state == nullptr)
            continue;
        // A negative record number means that the row has no record in this table, and the state
        // then says so. The change counter goes up even when two rows share the same related
        // record.
        state->loaded = record >= 0 ? 1 : 0;
        state->recordNumber = record;
        state->readOnly = 1;
        state->modified = 0;
        ++state->recordChanges;
        if (record >= 0 && state->definition != nullptr) {
            RecordBuffer* placeholder = spare;
            spare = nullptr;
            if (placeholder != nullptr) {
                // Made anew where it lies.
                placeholder->~RecordBuffer();
                new (placeholder) RecordBuffer;
            } else {
                placeholder = new (std::nothrow) RecordBuffer;
            }
            if (placeholder != nullptr) {
                placeholder->fieldCount = state->definition->CountFields();
                std::memset(placeholder->changedFields, 0, sizeof placeholder->changedFields);
                std::memset(placeholder->assignedFields, 0, sizeof placeholder->assignedFields);
                placeholder->state = kRecordPrefetchedPlaceholder;
                placeholder->link = record;
                placeholder->selectionLink = 1;
                placeholder->prefetchRow = row;
            }
            // When no placeholder could be made, the table counts as not loaded, although its
            // record number stays set.
            state->record = placeholder;
            state->loaded = placeholder != nullptr ? 1 : 0;
        }
        // Still set when the old placeholder found no use, because this row has no record here or
        // the table has no definition. Without this call it would leak, as the state no longer
        // points to it.
        ReleaseRecordBuffer(state->definition, spare);
        // The main table keeps its selection and moves its position in it. A related table gets a
        // selection of its one record, or none, with no selection blocks, which is the state the
        // destructor looks for.
        if (table == fMainTable) {
            state->selectionPosition = row;
        } else {
            FlushSelectionCache(table);
            state->selectionSize = record >= 0 ? 1 : 0;
        }
    }
    return true;
}

// The copy shares the window's block, so it must not be disposed of and is good until the window
// is flushed or the cell is written.
bool VDBPrefetcher::GetCachedValue(int16_t table, int16_t field, int32_t row, ValueCell* out) const
{
    const ValueCell* cell = CachedCell(table, field, row);
    if (cell == nullptr)
        return false;
    *out = *cell;
    return true;
}

// Answers the cell where it lies in fRows, or null when the field or the row is not in the window.
// The pointer does not outlive the next fetch or flush.
const ValueCell* VDBPrefetcher::CachedCell(int16_t table, int16_t field, int32_t row) const
{
    const int32_t index = FindField(table, field);
    if (index < 0 || !fFields[size_t(index)].cached || !RowInWindow(row))
        return nullptr;
    // Entries registered after the fetch lie beyond the columns of the window; the index must not
    // run into the next row's cells.
    if (index >= fRows.fieldCount)
        return nullptr;
    return &fRows.CellsOf(row - fFirstRow)[index];
}

// On true the window owns the block in cell and releases it with the row; on false nothing was
// stored and the block stays the caller's.
bool VDBPrefetcher::SetCachedValue(int16_t table, int16_t field, int32_t row, const ValueCell& cell)
{
    const int32_t index = FindField(table, field);
    if (index < 0 || !fFields[size_t(index)].cached || !RowInWindow(row))
        return false;
    if (index >= fRows.fieldCount)
        return false;
    // A field read through ReadPrefetchedField hands out this very handle, and writing the value
    // back brings it in again. Clearing the old cell then would dispose of the block just being
    // stored.
    ValueCell& old = fRows.CellsOf(row - fFirstRow)[index];
    // The old block goes unless the new cell hands the same one back.
    if (CellBlock(old) != nullptr && CellBlock(old) != CellBlock(cell))
        ClearValue(&old);
    old = cell;
    // Without this a block stored in a window that had none would be passed over by
    // ReleasePrefetchRows.
    fRows.blocks = fRows.blocks || CellBlock(cell) != nullptr;
    return true;
}

// 'LAYc': s16 entries f, s16 tables t, s16 main table, s16 version, t s16
// table numbers, f entries {s16 table, s16 field, u8 cached, u8 pad}, in
// the structure file's byte order.
void VDBPrefetcher::ReadListLayout()
{
    const VStructure* structure = DatabaseStructure();
    CPseudoResFile* file = PseudoStructureFile();
    if (structure == nullptr || file == nullptr)
        return;
    // PseudoGet1Resource looks in the current resource file, so the structure file is made current
    // for the call and the caller's one is put back straight after.
    const int16_t saved = PseudoCurResFile();
    PseudoUseResFile(file->RefNum());
    // The resource stays the file's: its bytes are read from a copy.
    Handle layout = PseudoGet1Resource(kListLayoutType, fFormId);
    PseudoUseResFile(saved);
    if (layout == nullptr || *layout == nullptr)
        return;
    const int32_t size = TbGetHandleSize(layout);
    std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
    if (size > 0)
        std::memcpy(bytes.data(), *layout, size_t(size));
    const bool swap = !StructureFileIsHostOrder();
    if (size < kListLayoutHeaderSize)
        return;
    // Negative counts become 0, which for the tables is refused below.
    const int32_t fieldCount = std::max<int16_t>(0, Read16(bytes.data(), swap));
    const int32_t tableCount = std::max<int16_t>(0, Read16(bytes.data() + 2, swap));
    const int16_t main = Read16(bytes.data() + 4, swap);
    const int16_t version = Read16(bytes.data() + 6, swap);
    const int16_t tables = structure->CountTables();
    // The size must match exactly, which also makes the reads below stay inside the copy. By the
    // format above, 2 tables and 3 fields take 8 + 4 + 18 = 30 bytes.
    if (size != kListLayoutHeaderSize + 2 * tableCount + kListLayoutFieldSize * fieldCount
        || version != kListLayoutVersion || main != fMainTable || main < 1 || main > tables || tableCount < 1
        || tableCount > tables)
        return;
    std::vector<int16_t> tableList;
    for (int32_t i = 0; i < tableCount; ++i) {
        const int16_t table = Read16(bytes.data() + kListLayoutHeaderSize + 2 * i, swap);
        // Negated tables are accepted and keep their sign. -32768 has no positive s16 and stays
        // negative here, so the range test refuses it.
        const int16_t absolute = table < 0 ? int16_t(-table) : table;
        if (absolute < 1 || absolute > tables)
            return;
        tableList.push_back(table);
    }
    std::vector<PrefetchFieldEntry> fields;
    const uint8_t* entries = bytes.data() + kListLayoutHeaderSize + 2 * tableCount;
    for (int32_t i = 0; i < fieldCount; ++i) {
        const uint8_t* p = entries + kListLayoutFieldSize * i;
        PrefetchFieldEntry entry{ Read16(p, swap), Read16(p + 2, swap), p[4] };
        if (entry.table < 1 || entry.table > tables || entry.field < 0
            || entry.field > structure->TableDef(entry.table)->CountFields())
            return;
        fields.push_back(entry);
    }
    // The members change after the last check. A layout with one bad entry is dropped as a whole,
    // and the constructor's list stays in force.
    fTables = std::move(tableList);
    fFields = std::move(fields);
    // Duplicates are looked for in a sorted copy, because the order of fFields is the order of the
    // columns and must not change.
    std::vector<std::pair<int16_t, int16_t>> keys;
    keys.reserve(fFields.size());
    for (const PrefetchFieldEntry& entry : fFields)
        keys.emplace_back(entry.table, entry.field);
    std::sort(keys.begin(), keys.end());
    // With a duplicate the shortcuts in FindField could hit the earlier entry, so they are
    // switched off and the search from the end decides.
    fDistinctFields = std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

void VDBPrefetcher::WriteListLayout()
{
    CPseudoResFile* file = PseudoStructureFile();
    if (DatabaseStructure() == nullptr || file == nullptr || fTables.empty())
        return;
    // Capped so that the count fits its s16. The field count needs no cap here, as
    // RegisterFieldUse and the s16 read from the file already keep it within range.
    const int32_t tableCount = std::min<int32_t>(int32_t(fTables.size()), kMostFieldEntries);
    const int32_t fieldCount = int32_t(fFields.size());
    const int32_t size = kListLayoutHeaderSize + 2 * tableCount + kListLayoutFieldSize * fieldCount;
    // Cleared, because the pad byte of the entries is not written below.
    Handle block = TbNewHandleClear(size);
    if (block == nullptr)
        return;
    {
        // The block's pointer and its lock end with this scope, before the handle goes to the
        // resource calls.
        const bool swap = !StructureFileIsHostOrder();
        HandleLockGuard lock(block);
        auto* p = reinterpret_cast<uint8_t*>(lock.Data());
        StoreOrdered16(p, int16_t(fieldCount), swap);
        StoreOrdered16(p + 2, int16_t(tableCount), swap);
        StoreOrdered16(p + 4, fMainTable, swap);
        StoreOrdered16(p + 6, kListLayoutVersion, swap);
        for (int32_t i = 0; i < tableCount; ++i)
            StoreOrdered16(p + kListLayoutHeaderSize + 2 * i, fTables[size_t(i)], swap);
        uint8_t* entries = p + kListLayoutHeaderSize + 2 * tableCount;
        for (int32_t i = 0; i < fieldCount; ++i) {
            uint8_t* e = entries + kListLayoutFieldSize * i;
            StoreOrdered16(e, fFields[size_t(i)].table, swap);
            StoreOrdered16(e + 2, fFields[size_t(i)].field, swap);
            e[4] = fFields[size_t(i)].cached;
        }
    }
    const int16_t saved = PseudoCurResFile();
    PseudoUseResFile(file->RefNum());
    // The old layout goes first, so that the file does not end up with two resources of the same
    // type and number.
    PseudoRemoveResourceID(kListLayoutType, fFormId, false);
    // The file takes the block whatever the outcome.
    PseudoAddResource(OwnedHandle(block), kListLayoutType, fFormId);
    // After a failed add the block may no longer be touched, as the file had taken it. After a
    // good one the handle serves just to name the resource to write.
    if (PseudoResError == 0)
        PseudoWriteResource(block);
    PseudoUseResFile(saved);
}

// --- the process's prefetcher and the field access ---

void SetProcessPrefetcher(VDBPrefetcher* prefetcher)
{
    // Acts on the running process's entry. Passing null erases the entry instead of storing a null
    // pointer, which lets ProcessPrefetcher return at once when no list is being drawn.
    const int16_t process = SchedulerCurrentProcess();
    InstallRecordPlaceholderDelegate();
    if (prefetcher == nullptr)
        sPrefetchers.erase(process);
    else
        sPrefetchers[process] = prefetcher;
}

// Answers null when the running process has no prefetcher. The test for an empty map also makes it
// valid to look at the first entry below.
VDBPrefetcher* ProcessPrefetcher()
{
    if (sPrefetchers.empty())
        return nullptr;
    // Every field access asks: most often one process draws a list.
    const int16_t process = SchedulerCurrentProcess();
    const auto first = sPrefetchers.begin();
    if (first->first == process)
        return first->second;
    auto it = sPrefetchers.find(process);
    return it != sPrefetchers.end() ? it->second : nullptr;
}

// A negative field number counts as its absolute value. The use has an effect from the next fetch
// on: the window held now gains no values by it.
void RegisterPrefetchFieldUse(const VTableDef* definition, int16_t field)
{
    VDBPrefetcher* prefetcher = ProcessPrefetcher();
    if (prefetcher == nullptr || definition == nullptr || definition->TableNumber() < 1)
        return;
    // A field the prefetcher cannot take is fetched with its record instead.
    (void)prefetcher->RegisterFieldUse(definition->TableNumber(), field < 0 ? int16_t(-field) : field);
}

// Fills the member of value that belongs to the field's type and answers true, or changes nothing
// in value and answers false. A text, picture or BLOB handle is the window's own, so the caller
// must not dispose of it nor keep it past the next flush.
bool ReadPrefetchedField(const VTableDef* definition, RecordBuffer* placeholder, int16_t field, FieldValue* value)
{
    VDBPrefetcher* prefetcher = ProcessPrefetcher();
    // Without a definition the type is kFieldSubtable and the table 0; either one keeps the lookup
    // below from using the null pointer.
    const uint8_t type = definition != nullptr ? definition->FieldType(field) : kFieldSubtable;
    const int16_t table = definition != nullptr ? definition->TableNumber() : int16_t(0);
    // The cached cell is read where it lies.
    const ValueCell* cached = prefetcher != nullptr && table > 0 && placeholder != nullptr
            && definition->IsValidField(field) && type != kFieldSubtable
        ? prefetcher->CachedCell(table, field, placeholder->prefetchRow)
        : nullptr;
    // The cell's type has to fit the field as it is defined now. A cell left undefined, or one of
    // another type, is not served.
    bool served = cached != nullptr && cached->bytes[kCellTypeOffset] == PrefetchCellTypeOf(type);
    if (served) {
        const ValueCell& cell = *cached;
        switch (type) {
        case kFieldAlpha:
            // Copies the count byte and the characters: a count of 5 copies 6 bytes.
            std::memcpy(value->alpha, cell.bytes + kCellValueOffset, size_t(cell.bytes[kCellValueOffset]) + 1);
            break;
        case kFieldReal:
            value->real = CellReal(&cell, kCellValueOffset);
            break;
        case kFieldText: {
            // The length word tells whether there is a text at all; with 0 the handle is not
            // looked at.
            Handle block = CellWord(&cell, kCellTextLengthOffset) != 0 ? CellHandle(&cell, kCellTextHandleOffset)
                                                                        : nullptr;
            value->block = block;
            value->blockLength = BlockLength(block);
            break;
        }
        case kFieldPicture: case kFieldBlob: {
            Handle block = CellLong(&cell, kCellDataSizeOffset) != 0 ? CellHandle(&cell, kCellDataHandleOffset)
                                                                      : nullptr;
            value->block = block;
            value->blockLength = BlockLength(block);
            break;
        }
        case kFieldDate:
            std::memcpy(value->date, cell.bytes + kCellDateOffset, 6);
            break;
        case kFieldBoolean:
            value->word = cell.bytes[kCellValueOffset] != 0 ? 1 : 0;
            break;
        case kFieldInteger:
            value->word = CellWord(&cell, kCellValueOffset);
            break;
        case kFieldLongInteger: case kFieldTime:
            value->longValue = CellLong(&cell, kCellValueOffset);
            break;
        case kFieldInteger64:
            std::memcpy(&value->integer64, cell.bytes + kCellValueOffset, 8);
            break;
        default:
            served = false;
            break;
        }
    }
    // Reached also when the field was simply not part of the fetch. The changed state marks that
    // the window no longer stands for the whole record, and LoadRowAsCurrent will not take such a
    // placeholder for reuse.
    if (!served && placeholder != nullptr)
        placeholder->state = kRecordPlaceholder;
    return served;
}

// Builds a cell from the value and puts it into the window. On true the block in value has passed
// to the window; on false the caller still owns it, and the placeholder is marked as in
// ReadPrefetchedField.
bool WritePrefetchedField(const VTableDef* definition, const FieldValue& value, RecordBuffer* placeholder,
    int16_t field)
{
    VDBPrefetcher* prefetcher = ProcessPrefetcher();
    const int16_t n = field < 0 ? int16_t(-field) : field;
    ValueCell cell;
    ResetCell(&cell);
    const uint8_t type = definition != nullptr ? definition->FieldType(n) : kFieldSubtable;
    bool stored = prefetcher != nullptr && definition != nullptr && definition->TableNumber() > 0
        && placeholder != nullptr && definition->IsValidField(n);
    if (stored) {
        SetCellType(&cell, PrefetchCellTypeOf(type));
        switch (type) {
        case kFieldAlpha: {
            // Longer values are cut to kMaxAlphaLength characters, with the count byte lowered to
            // match.
            const uint8_t length = std::min<uint8_t>(value.alpha[0], uint8_t(kMaxAlphaLength));
            cell.bytes[kCellValueOffset] = length;
            std::memcpy(cell.bytes + kCellValueOffset + 1, value.alpha + 1, length);
            break;
        }
        case kFieldReal:
            SetCellReal(&cell, kCellValueOffset, value.real);
            break;
        case kFieldText: {
            // The test is for a length other than 0 and not for a positive one, because
            // BlockLength reports long blocks as -1.
            const bool given = value.blockLength != 0 && value.block != nullptr;
            SetCellWord(&cell, kCellTextLengthOffset, given ? int16_t(-1) : int16_t(0));
            SetCellHandle(&cell, kCellTextHandleOffset, given ? value.block : nullptr);
            break;
        }
        case kFieldPicture: case kFieldBlob: {
            const bool given = value.blockLength != 0 && value.block != nullptr;
            // The size is a mere mark here: ReadPrefetchedField tests it for zero and takes the
            // length from the handle.
            SetCellLong(&cell, kCellDataSizeOffset, given ? -1 : 0);
            SetCellHandle(&cell, kCellDataHandleOffset, given ? value.block : nullptr);
            break;
        }
        case kFieldDate:
            std::memcpy(cell.bytes + kCellDateOffset, value.date, 6);
            break;
        case kFieldBoolean:
            cell.bytes[kCellValueOffset] = value.word != 0 ? 1 : 0;
            break;
        case kFieldInteger:
            SetCellWord(&cell, kCellValueOffset, value.word);
            break;
        case kFieldLongInteger: case kFieldTime:
            SetCellLong(&cell, kCellValueOffset, value.longValue);
            break;
        case kFieldInteger64:
            std::memcpy(cell.bytes + kCellValueOffset, &value.integer64, 8);
            break;
        default:
            stored = false;
            break;
        }
    }
    // The row comes from the placeholder, so a window fetched since that no longer covers it makes
    // this fail, and the value is not stored in another row.
    if (stored)
        stored = prefetcher->SetCachedValue(definition->TableNumber(), n, placeholder->prefetchRow, cell);
    if (!stored && placeholder != nullptr)
        placeholder->state = kRecordPlaceholder;
    return stored;
}
