// Request 79 `req_findcle`, the search of a key value in a table's index,
// as a typed message encoded and decoded here for the client and the
// server alike: {a value cell of 86 bytes (the value's type at 0, the value
// from 2), s16 index (the field number) at 86, s16 table negated at 88}.
// With the other byte order a date travels reversed as a whole and a real
// in the stored 10-byte form; in the same order a real is the 8-byte
// double. The reply (s32 first record or -1, then for an alpha value the
// key as stored) is read by the client as it comes.
#pragma once

#include "protocol/RecordBuffer.h"

#include <cstdint>
#include <vector>

class WireReader;

constexpr int32_t kFindKeyPayloadSize = 90;
constexpr int32_t kFindKeyCellSize = 86;
constexpr int32_t kFindKeyValueOffset = 2;
// The longest alpha key the server reads back.
constexpr int32_t kMostFindKeyAlpha = 80;

// Writes a value of a type into at most room bytes, in this machine's
// order: an alpha or text value as a Pascal string cut to fit, a real as
// the 10 stored bytes when stored80, else as the 8-byte double.
void PutFieldValueBytes(uint8_t* out, int32_t room, const FieldValue& value, uint8_t type, bool stored80);

struct FindKeyRequest {
    uint8_t type = 0;
    FieldValue value;
    int16_t field = 0;
    // The table's number (the wire carries it negated).
    int16_t table = 0;
};

std::vector<uint8_t> EncodeFindKey(const FindKeyRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const FindKeyRequest& m, bool swap) { return EncodeFindKey(m, swap); }
// False when the payload is shorter than the request or the value's type
// one a key cannot hold (alpha, real, date, boolean, integer, long integer,
// time).
bool DecodeFindKey(WireReader& reader, int32_t length, FindKeyRequest* request);
