// The list-row prefetcher: one per drawing pass of a list form. It asks the
// server for a whole window of the form's rows in one request (189), keeping
// per row the record numbers of the tables involved and the values of the
// fields the form uses, and makes the rows current one at a time as
// placeholders whose field reads the cache answers. The fields a form uses
// are learnt while it is drawn (every field access registers itself) and
// kept in the structure's resource 'LAYc' under the form's id, so that the
// next pass fetches them from the start.
//
// The cache owns the text, picture and BLOB blocks of its cells; a value
// read through it shares the block (as a record's own block is shared), so
// it lives while the window holds its row. The prefetcher is installed as
// the running process's (SetProcessPrefetcher) and must be uninstalled
// before it is deleted.
#pragma once

#include "protocol/PrefetchCells.h"

#include "framework/core/VObject.h"
#include "framework/util/ValueCell.h"

#include <cstdint>
#include <vector>

class VTableDef;
struct FieldValue;
struct RecordBuffer;

// The form's list of used fields: FourCC("LAYc").
constexpr uint32_t kListLayoutType = 0x4C415963u;
constexpr int16_t kListLayoutVersion = 1;
constexpr int32_t kListLayoutHeaderSize = 8;
constexpr int32_t kListLayoutFieldSize = 6;
// A reply that does not read as its layout.
constexpr int16_t kErrBadPrefetchReply = -10530;

struct PrefetchFieldEntry {
    int16_t table = 0;
    int16_t field = 0;
    uint8_t cached = 0;   // the cached rows carry the field's value
};

// One entry of a reply's trailer.
struct PrefetchTableInfo {
    int16_t table = 0;
    int32_t recordCount = 0;
    int32_t selectionSize = 0;
    int32_t selectionStamp = 0;
};

// The cached rows of a reply, one after the other: per row a record number
// per table (below 0: no record of that table) and a value cell per field
// entry. The storage is kept from reply to reply.
struct PrefetchRows {
    int32_t rowCount = 0;
    int32_t tableCount = 0;
    int32_t fieldCount = 0;
    std::vector<int32_t> records;   // rowCount x tableCount
    std::vector<ValueCell> cells;   // rowCount x fieldCount
    bool blocks = false;            // a cell may own a text, picture or BLOB block

    bool empty() const { return rowCount == 0; }
    size_t size() const { return size_t(rowCount); }
    const int32_t* RecordsOf(int32_t row) const { return records.data() + size_t(row) * size_t(tableCount); }
    const ValueCell* CellsOf(int32_t row) const { return cells.data() + size_t(row) * size_t(fieldCount); }
    ValueCell* CellsOf(int32_t row) { return cells.data() + size_t(row) * size_t(fieldCount); }
};

// Reads a reply of request 189 (in the server's order; otherOrder: it
// differs from this machine's): the type bytes of fieldCount entries, then
// rowCount rows of tableCount record numbers and fieldCount values, then
// the table trailer ended by an s16 0. Every length is checked against the
// bytes before anything is allocated. On success the rows and the trailer
// are the caller's (ReleasePrefetchRows); on failure nothing is kept and
// kErrBadPrefetchReply (or the memory error) is answered.
[[nodiscard]] int16_t ReadPrefetchReply(const uint8_t* data, int32_t size, int32_t fieldCount,
    int32_t tableCount, int32_t rowCount, bool otherOrder, PrefetchRows* rows,
    std::vector<PrefetchTableInfo>* trailer);
// Frees the blocks of every cell and empties the rows; the bytes freed.
int32_t ReleasePrefetchRows(PrefetchRows* rows);

class VDBPrefetcher : public VObject {
public:
    // Reads the form's 'LAYc' when it is acceptable, else starts empty.
    VDBPrefetcher(int16_t formId, int16_t mainTable);
    // Undoes the one-record selections of related tables left by rows
    // without related record, frees the cache and, when the field list
    // grew, writes it as the form's 'LAYc'.
    ~VDBPrefetcher() override;
    VDBPrefetcher(const VDBPrefetcher&) = delete;
    VDBPrefetcher& operator=(const VDBPrefetcher&) = delete;

    // Fetches the rows first .. first + count - 1 of the main table's
    // selection (cut to the selection) with request 189. False when no
    // field is known yet or the request failed; the cache is empty then.
    // A window that follows the one fetched before it asks at once for the
    // next two, ahead of its caller (PostServerRequestForLater): the server
    // builds them while these rows are used, always with the next request
    // waiting, and a call takes the first one's reply when it asks for
    // exactly that window and nothing else read the link in between (else
    // it asks again, and those asked for ahead are forgotten).
    bool PrefetchListRows(int32_t first, int32_t count);
    // How many windows have been asked for ahead.
    int32_t WindowsAhead() const { return int32_t(fAhead.size()); }
    // Makes a cached row the current records of its tables (placeholders
    // answered from the cache).
    bool LoadRowAsCurrent(int32_t row);
    // The entry index of (table, field), appended when new; -1 for a
    // subtable field or an invalid one.
    int32_t RegisterFieldUse(int16_t table, int16_t field);
    // A copy of the row's cell of (table, field) sharing its block; false
    // when the field is not cached or the row lies outside the window.
    bool GetCachedValue(int16_t table, int16_t field, int32_t row, ValueCell* out) const;
    // The cell GetCachedValue copies, read in place (null when it answers
    // false); valid until the cache changes.
    const ValueCell* CachedCell(int16_t table, int16_t field, int32_t row) const;
    // Replaces the row's cell (the cache takes over the cell's block).
    bool SetCachedValue(int16_t table, int16_t field, int32_t row, const ValueCell& cell);
    // Empties the cache; the bytes freed.
    int32_t FlushRowCache();

    int16_t FormId() const { return fFormId; }
    int16_t MainTable() const { return fMainTable; }
    bool Changed() const { return fChanged; }
    int32_t FirstRow() const { return fFirstRow; }
    int32_t RowCount() const { return fRowCount; }
    int32_t CountFields() const { return int32_t(fFields.size()); }
    const PrefetchFieldEntry& FieldAt(int32_t index) const { return fFields[size_t(index)]; }
    // The tables whose record numbers a row carries, main table first; a
    // table not fetched yet is negated.
    const std::vector<int16_t>& Tables() const { return fTables; }
    bool IsPrefetchTable(int16_t table) const;

private:
    void ReadListLayout();
    void BuildRequest(int32_t first, int32_t count, PrefetchRowsRequest* payload) const;
    void AskWindowsAhead(int32_t first, int32_t count, int32_t asked, int32_t selectionSize);
    void WriteListLayout();
    void MarkAutoRelatedTables(int16_t table);
    int32_t FindField(int16_t table, int16_t field) const;
    bool RowInWindow(int32_t row) const;

    bool fChanged = false;
    int16_t fFormId = 0;
    int16_t fMainTable = 1;
    uint8_t fPrefetchTables[32] = {};
    std::vector<int16_t> fTables;
    int32_t fFirstRow = -1;
    int32_t fRowCount = 0;
    std::vector<PrefetchFieldEntry> fFields;
    bool fDistinctFields = true;      // no (table, field) has two entries
    mutable int32_t fLastFound = -1;  // the entry FindField found last
    PrefetchRows fRows;
    // The windows asked for ahead, in order: each one's ticket and request.
    struct AheadWindow {
        uint64_t ticket = 0;
        int32_t end = 0;   // the row after the window
        PrefetchRowsRequest request;
    };
    std::vector<AheadWindow> fAhead;
    PrefetchRowsRequest fRequest;
    int32_t fLastEnd = -1;   // the row after the last window fetched
};

// The running process's prefetcher (null: none). Not owned.
void SetProcessPrefetcher(VDBPrefetcher* prefetcher);
VDBPrefetcher* ProcessPrefetcher();

// Called by every field access: registers the field with the process's
// prefetcher, when one is installed.
void RegisterPrefetchFieldUse(const VTableDef* definition, int16_t field);
// A field of a prefetched placeholder answered from the process's
// prefetcher; false (and the placeholder turned into one that fetches its
// record) when the cache cannot answer.
bool ReadPrefetchedField(const VTableDef* definition, RecordBuffer* placeholder, int16_t field,
    FieldValue* value);
// A value assigned to a field of a prefetched placeholder, kept in the
// cache only; false (and the placeholder turned into one that fetches its
// record) when the cache cannot take it.
bool WritePrefetchedField(const VTableDef* definition, const FieldValue& value, RecordBuffer* placeholder,
    int16_t field);
