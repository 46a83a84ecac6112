// Requests of the query family as typed messages, encoded and decoded here
// for the client and the server alike, numbers in the wire order the writer
// or reader was made for: the two query settings (their layout in
// protocol/QueryDestination.h) and the client's own sort of a selection.
// Decoding checks the payload's size and every field's place and nothing
// more: which kinds, names and tables a link may take is the server's rule.
#pragma once

#include "protocol/CallParameters.h"
#include "protocol/QueryDestination.h"
#include "protocol/SharedRequestCodes.h"

#include "framework/core/RealNumbers.h"

#include <cstdint>
#include <vector>

class WireReader;

// Request 150 `req_SetSearchLimit`.
struct SearchLimitRequest {
    int32_t limit = 0;
};

// Request 151 `req_SetSearchDest`: the short form (without the lock number)
// when withLockNumber is false.
struct SearchDestinationRequest {
    int16_t kind = kDestinationSelection;
    // Pascal string: length byte, then at most kQueryDestinationMaxName
    // characters; encoding cuts a longer one there.
    uint8_t name[kQueryDestinationNameSize] = {};
    int16_t lockWord = 0;
    bool withLockNumber = true;
    int32_t lockNumber = 0;
};

std::vector<uint8_t> EncodeSearchLimit(const SearchLimitRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SearchLimitRequest& m, bool swap) { return EncodeSearchLimit(m, swap); }
// False when the payload is not exactly the limit.
bool DecodeSearchLimit(WireReader& reader, int32_t length, SearchLimitRequest* request);

std::vector<uint8_t> EncodeSearchDestination(const SearchDestinationRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SearchDestinationRequest& m, bool swap) { return EncodeSearchDestination(m, swap); }
// False when the payload has neither the short nor the long form's size.
bool DecodeSearchDestination(WireReader& reader, int32_t length, SearchDestinationRequest* request);

// Request 129 `req_ficselverstabfic`: {s16 table}, before the client orders
// the table's selection itself.
struct PrepareClientSortRequest {
    int16_t table = 0;
};

constexpr int32_t kPrepareClientSortPayloadSize = 2;

std::vector<uint8_t> EncodePrepareClientSort(const PrepareClientSortRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const PrepareClientSortRequest& m, bool swap) { return EncodePrepareClientSort(m, swap); }
// False when the payload is too short for the table.
bool DecodePrepareClientSort(WireReader& reader, int32_t length, PrepareClientSortRequest* request);

// Request 93 `req_selret`: {u8 mode 3, u8 0, s16 field, s16 table, s16 0,
// 32 zero bytes}. The table's selection becomes the records related through
// the field to another table's selection.
constexpr uint8_t kRelateSelectionMode = 3;
constexpr int32_t kRelateSelectionPayloadSize = 40;
// What a decoder needs of it: the mode, the byte after it, field and table.
constexpr int32_t kRelateSelectionReadSize = 6;

struct RelateSelectionRequest {
    uint8_t mode = kRelateSelectionMode;
    int16_t field = 0;
    int16_t table = 0;
};

std::vector<uint8_t> EncodeRelateSelection(const RelateSelectionRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const RelateSelectionRequest& m, bool swap) { return EncodeRelateSelection(m, swap); }
// False when the payload is too short for the mode, field and table; the
// zeros after them are not read.
bool DecodeRelateSelection(WireReader& reader, int32_t length, RelateSelectionRequest* request);

// Request 122 `req_join`: {s16 source table, s16 target table}.
constexpr int32_t kJoinSelectionPayloadSize = 4;

struct JoinSelectionRequest {
    int16_t sourceTable = 0;
    int16_t targetTable = 0;
};

std::vector<uint8_t> EncodeJoinSelection(const JoinSelectionRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const JoinSelectionRequest& m, bool swap) { return EncodeJoinSelection(m, swap); }
// False when the payload is too short for the two tables.
bool DecodeJoinSelection(WireReader& reader, int32_t length, JoinSelectionRequest* request);

// Request 184 `req_QueryWithArray`: the 16 bytes of a field reference (its
// field at 1 and table at 3, in the sender's order; between byte orders the
// reference is reversed as one block), then the keys: a typed value, most
// often an array (protocol/CallParameters.h).
constexpr int32_t kQueryArrayReferenceSize = 16;

struct QueryWithArrayRequest {
    // Host order.
    uint8_t reference[kQueryArrayReferenceSize] = {};
    CallValue keys;

    int16_t Field() const;
    int16_t Table() const;
    void SetFieldAndTable(int16_t field, int16_t table);
};

// kCallNotEncoded, with *out empty, when the keys do not encode.
int16_t EncodeRequestChecked(const QueryWithArrayRequest& request, bool swap, std::vector<uint8_t>* out);
// False when the payload is shorter than the reference or the keys do not
// fill the rest exactly.
bool DecodeQueryWithArray(WireReader& reader, int32_t length, QueryWithArrayRequest* request);

// Requests 35 `req_search` and 97 `req_searchinsel` (criterion lines) and
// 36 `req_sort` (sort lines): the query block. A 4-byte header {s16 line
// count, negative when the extension block follows; s16 table, negative
// when the query runs with flag 0}, then a 96-byte line per criterion
// {s16 field, s16 table (0: the block's), u8 operator, u8, u8 value type,
// u8, 81 value bytes, 3 bytes, u8 conjunction, 3 bytes} (the offsets of
// framework/core/RealNumbers.h and those below), then 12 bytes of
// extension per line, the query editor's, reversed as one block between
// byte orders.
constexpr int32_t kQueryHeaderSize = 4;
constexpr int32_t kQueryExtensionSize = 12;
constexpr int32_t kQueryValueSize = 81;
constexpr int32_t kQueryLineOperator = 4;
constexpr int32_t kQueryLineConjunction = 92;

struct QueryBlockLine {
    int16_t field = 0;
    int16_t table = 0;
    uint8_t op = 0;
    uint8_t valueType = 0;
    uint8_t conjunction = 0;
    // The value of its type in this machine's order, a real in its stored
    // 10 bytes (which have one order on every machine).
    uint8_t value[kQueryValueSize] = {};
};

struct QueryBlockRequest {
    // As sent: negative when the query runs with flag 0.
    int16_t table = 0;
    bool extended = false;
    std::vector<QueryBlockLine> lines;
    // kQueryExtensionSize bytes per line when extended.
    std::vector<uint8_t> extension;
};

// Puts a line's value of a type into the other byte order (or back): a date
// reversed as one 6-byte unit, words, longs and 64-bit integers swapped;
// text and stored reals stay as they are.
void SwapQueryValue(uint8_t* value, uint8_t type);

std::vector<uint8_t> EncodeQueryBlock(const QueryBlockRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const QueryBlockRequest& m, bool swap) { return EncodeQueryBlock(m, swap); }
// False when the payload is not the header and the lines (and extension)
// its count gives.
bool DecodeQueryBlock(WireReader& reader, int32_t length, QueryBlockRequest* request);
