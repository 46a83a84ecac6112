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
