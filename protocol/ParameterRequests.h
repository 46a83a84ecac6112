// Request 172 `req_dbparam`, a database parameter read or set, as a typed
// message encoded and decoded here for the client and the server alike:
// {u8 1 set or 0 get, u8 0, s16 table, s32 selector, s32 value}. The
// reply is the s32 value now current.
#pragma once

#include <cstdint>
#include <vector>

class WireReader;

constexpr int32_t kParameterPayloadSize = 12;

struct ParameterRequest {
    bool set = false;
    int16_t table = 0;
    int32_t selector = 0;
    int32_t value = 0;
};

std::vector<uint8_t> EncodeParameter(const ParameterRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const ParameterRequest& m, bool swap) { return EncodeParameter(m, swap); }
// False unless the payload is exactly the request with a set byte of 0 or 1.
bool DecodeParameter(WireReader& reader, int32_t length, ParameterRequest* request);
