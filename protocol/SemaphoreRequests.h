// Requests 14 `req_setsemaphore` (mode 1 set, 0 test) and 15
// `req_clearsemaphore` (mode 2), the server's global semaphores, as a typed
// message encoded and decoded here for the client and the server alike:
// {the name as a Pascal string in a field of 32 bytes, s32 ticks, s16 mode}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WireReader;

constexpr int32_t kSemaphoreNameFieldSize = 32;
constexpr int32_t kMostSemaphoreNameLength = kSemaphoreNameFieldSize - 1;

struct SemaphoreRequest {
    std::string name;
    int32_t ticks = 0;
    int16_t mode = 0;
};

// The name is cut to kMostSemaphoreNameLength characters.
std::vector<uint8_t> EncodeSemaphore(const SemaphoreRequest& request, bool swap);
inline std::vector<uint8_t> EncodeRequest(const SemaphoreRequest& m, bool swap) { return EncodeSemaphore(m, swap); }
// False when the payload is shorter than the request or the name empty or
// longer than its field holds.
bool DecodeSemaphore(WireReader& reader, int32_t length, SemaphoreRequest* request);
