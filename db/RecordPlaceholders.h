// Placeholders: records of a table state or a list whose values the server
// still holds. The database client layer hands the record buffer its
// delegate (RecordBufferDelegate) with what it takes to answer them: fetching the
// record, the list prefetcher's cache and its count of the fields used.
#pragma once

#include <cstdint>

class VTableDef;
struct RecordBuffer;

// Turns a placeholder into the full record in place, fetching the record
// with request 2; without an answer (no server, a server error) the record
// becomes an empty one. The field accesses call it first.
void LoadPlaceholderRecord(const VTableDef* definition, RecordBuffer* buffer);

// Hands the record buffer the layer's own delegate. The layer hands it in
// once when the program starts and again wherever it installs a prefetcher
// or makes a table state's placeholder, so the delegate is in place before
// any record buffer needs it. Safe to call again.
void InstallRecordPlaceholderDelegate();
