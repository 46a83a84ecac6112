// Requests 103 `req_sum`, 104 `req_average`, 105 `req_min` and 106
// `req_max`, a numeric field's aggregate over the link's selection, as a
// typed message encoded and decoded here for the client and the server
// alike: {s16 field, s16 table, the current record's value as a 10-byte
// extended real, s32 current record (-1 none)}. The extended real is the
// same in either order. The reply is the aggregate as a 10-byte extended
// real.
#pragma once

#include <cstdint>
#include <vector>

class WireReader;

constexpr int32_t kAggregatePayloadSize = 18;

struct AggregateRequest {
    int16_t field = 0;
    int16_t table = 0;
    double current = 0;
    int32_t record = -1;
};

std::vector<uint8_t> EncodeAggregate(const AggregateRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const AggregateRequest& m, bool swap) { return EncodeAggregate(m, swap); }
// False when the payload is shorter than the request.
bool DecodeAggregate(WireReader& reader, int32_t length, AggregateRequest* request);
