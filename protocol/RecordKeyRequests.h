// The record key that most record requests carry, as a typed message
// encoded and decoded here for the client and the server alike: {s32
// record, s16 table}, the table negated where a request gives the sign a
// meaning (a read-only load, the current record). A request whose payload
// goes on after the key (a save) reads the rest from the same reader.
#pragma once

#include <cstdint>
#include <vector>

class WireReader;

constexpr int32_t kRecordKeyPayloadSize = 6;

struct RecordKeyRequest {
    int32_t record = 0;
    int16_t table = 0;
};

std::vector<uint8_t> EncodeRecordKey(const RecordKeyRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const RecordKeyRequest& m, bool swap) { return EncodeRecordKey(m, swap); }
// False when the payload is shorter than the key; reads the key's six
// bytes and leaves the reader after them.
bool DecodeRecordKey(WireReader& reader, int32_t length, RecordKeyRequest* request);

// 4 `req_saverec`: {the record key, then the record image in the client's
// own order, its marker telling the server which}.
struct SaveRecordRequest {
    RecordKeyRequest key;
    std::vector<uint8_t> image;
};

std::vector<uint8_t> EncodeSaveRecord(const SaveRecordRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SaveRecordRequest& m, bool swap) { return EncodeSaveRecord(m, swap); }
// False when the payload is shorter than the key; the image is the rest of
// the payload, taken as it comes (the server checks it against the table).
bool DecodeSaveRecord(WireReader& reader, int32_t length, SaveRecordRequest* request);
