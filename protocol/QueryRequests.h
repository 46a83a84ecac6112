// Requests of the query family as typed messages, encoded and decoded here
// for the client and the server alike, numbers in the wire order the writer
// or reader was made for: the two query settings (their layout in
// protocol/QueryDestination.h) and the client's own sort of a selection.
// Decoding checks the payload's size and every field's place and nothing
// more: which kinds, names and tables a link may take is the server's rule.
#pragma once

#include "protocol/QueryDestination.h"
#include "protocol/SharedRequestCodes.h"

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
// False when the payload is not exactly the limit.
bool DecodeSearchLimit(WireReader& reader, int32_t length, SearchLimitRequest* request);

std::vector<uint8_t> EncodeSearchDestination(const SearchDestinationRequest& request, bool swap);
// False when the payload has neither the short nor the long form's size.
bool DecodeSearchDestination(WireReader& reader, int32_t length, SearchDestinationRequest* request);

// Request 129 `req_ficselverstabfic`: {s16 table}, before the client orders
// the table's selection itself.
struct PrepareClientSortRequest {
    int16_t table = 0;
};

constexpr int32_t kPrepareClientSortPayloadSize = 2;

std::vector<uint8_t> EncodePrepareClientSort(const PrepareClientSortRequest& request, bool swap);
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
// False when the payload is too short for the two tables.
bool DecodeJoinSelection(WireReader& reader, int32_t length, JoinSelectionRequest* request);

// Request 184 `req_QueryWithArray`: the 16 bytes of a field reference (its
// field at 1 and table at 3, in the sender's order; between byte orders the
// reference is reversed as one block), then the array of keys as the value
// transfer writes a typed value, in the wire's order already.
constexpr int32_t kQueryArrayReferenceSize = 16;

struct QueryWithArrayRequest {
    // Host order.
    uint8_t reference[kQueryArrayReferenceSize] = {};
    std::vector<uint8_t> keys;

    int16_t Field() const;
    int16_t Table() const;
    void SetFieldAndTable(int16_t field, int16_t table);
};

std::vector<uint8_t> EncodeQueryWithArray(const QueryWithArrayRequest& request, bool swap);
// False when the payload is shorter than the reference; the keys are the
// bytes after it, for the value reader.
bool DecodeQueryWithArray(WireReader& reader, int32_t length, QueryWithArrayRequest* request);
