// Requests on a link's current selections as typed messages, encoded and
// decoded here for the client and the server alike: a block of the
// selection's record numbers (37), a record put at a place (6) or made the
// only one (22), the selection cut to a count (7), and a selection made of
// bits (19). Decoding checks sizes, nothing more: which tables and records
// a link may reach is the server's rule. The selection states (23) carry a
// table's number alone (protocol/SessionRequests.h).
#pragma once

#include <cstdint>
#include <vector>

class WireReader;

// 37 `req_getcachefic`: {s16 table, s32 first position, s32 count}; the
// reply is count s32 record numbers.
struct SelectionBlockRequest {
    int16_t table = 0;
    int32_t first = 0;
    int32_t count = 0;
};

std::vector<uint8_t> EncodeSelectionBlock(const SelectionBlockRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SelectionBlockRequest& m, bool swap) { return EncodeSelectionBlock(m, swap); }
bool DecodeSelectionBlock(WireReader& reader, int32_t length, SelectionBlockRequest* request);

// 6 `req_putfic` and 22 `req_put1fic` (which sends position 0 and ignores
// it): {s32 position, s16 table, s32 record}.
struct SelectionPlaceRequest {
    int32_t position = 0;
    int16_t table = 0;
    int32_t record = 0;
};

std::vector<uint8_t> EncodeSelectionPlace(const SelectionPlaceRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SelectionPlaceRequest& m, bool swap) { return EncodeSelectionPlace(m, swap); }
bool DecodeSelectionPlace(WireReader& reader, int32_t length, SelectionPlaceRequest* request);

// 7 `req_fixfic`: {s16 table (0: every table), s32 count}.
struct TruncateSelectionRequest {
    int16_t table = 0;
    int32_t count = 0;
};

std::vector<uint8_t> EncodeTruncateSelection(const TruncateSelectionRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const TruncateSelectionRequest& m, bool swap) { return EncodeTruncateSelection(m, swap); }
bool DecodeTruncateSelection(WireReader& reader, int32_t length, TruncateSelectionRequest* request);

// 19 `req_sheettosel`: {the bits, bit n for the record n (or the
// transaction's record n), then s16 table (negated for the transaction's
// records, plus a flag for a set taken as the selection) and s32 the
// number of bits that count}.
constexpr int32_t kBitsTrailerSize = 6;

struct BitsToSelectionRequest {
    std::vector<uint8_t> bits;
    int16_t table = 0;
    int32_t count = 0;
};

std::vector<uint8_t> EncodeBitsToSelection(const uint8_t* bits, int32_t size, int16_t table, int32_t count,
    bool swap);
inline std::vector<uint8_t> EncodeRequest(const BitsToSelectionRequest& m, bool swap)
{
    return EncodeBitsToSelection(m.bits.data(), int32_t(m.bits.size()), m.table, m.count, swap);
}
// False when the payload is shorter than the trailer.
bool DecodeBitsToSelection(const uint8_t* payload, int32_t length, bool swap, BitsToSelectionRequest* request);
