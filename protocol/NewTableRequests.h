// Request 66 `req_newfile`, a new table in the structure, as a typed message
// encoded and decoded here for the client and the server alike: the
// table's box in the structure editor, {s16 top, left, bottom, right}.
#pragma once

#include <cstdint>
#include <vector>

class WireReader;

constexpr int32_t kNewTablePayloadSize = 8;

struct NewTableRequest {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

std::vector<uint8_t> EncodeNewTable(const NewTableRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const NewTableRequest& m, bool swap) { return EncodeNewTable(m, swap); }
// False when the payload is shorter than the box.
bool DecodeNewTable(WireReader& reader, int32_t length, NewTableRequest* request);
