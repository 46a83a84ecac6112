// The array transfers' requests as typed messages, encoded and decoded
// here for the client and the server alike: a selection's fields into
// arrays (91) and arrays into a selection's records (92). Decoding checks
// sizes and counts, nothing more: which tables and fields a link may reach,
// and how many pairs one request may carry, are the server's rule.
#pragma once

#include <cstdint>
#include <vector>

class WireReader;

// 91 `req_selTOarray`: {s32 first position, s32 last, s16 default table,
// s16 pair count, per pair s16 table (0: the default), s16 field, s16 the
// array's kind (or "by the field's type"), s16 a string array's length}.
constexpr int32_t kSelectionToArraysHeaderSize = 12;
constexpr int32_t kSelectionToArraysPairSize = 8;

struct ArrayTransferPair {
    int16_t table = 0;
    int16_t field = 0;
    int16_t kind = 0;
    int16_t stringLength = 0;
};

struct SelectionToArraysRequest {
    int32_t first = 0;
    int32_t last = 0;
    int16_t defaultTable = 0;
    std::vector<ArrayTransferPair> pairs;
};

std::vector<uint8_t> EncodeSelectionToArrays(const SelectionToArraysRequest& request, bool swap);
// False unless at least one pair comes and the payload holds exactly the
// pairs its count says.
bool DecodeSelectionToArrays(WireReader& reader, int32_t length, SelectionToArraysRequest* request);

// 92 `req_arrayTOsel`: {s16 pair count, s16 default table, s16 the
// transfer's mode word, per pair s16 table and s16 field}, then an array
// per pair as the value transfer writes it, which the caller reads on from
// the reader.
struct ArraysToSelectionHeader {
    int16_t defaultTable = 0;
    int16_t mode = 0;
    // Table (0: the default) and field of each array.
    std::vector<ArrayTransferPair> pairs;
};

std::vector<uint8_t> EncodeArraysToSelectionHeader(const ArraysToSelectionHeader& header, bool swap);
// False when the count is below 1 or the pairs do not fit; leaves the
// reader after them, at the arrays.
bool DecodeArraysToSelectionHeader(WireReader& reader, int32_t length, ArraysToSelectionHeader* header);
