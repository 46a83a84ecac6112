// The resource requests' key and a resource's name as typed messages,
// encoded and decoded here for the client's resource files and the server
// alike. The key: {s32 server file, u32 type, s16 id}, then, for a request
// of the key alone, the two flag bytes (12 bytes in all), or, for a
// resource written (25, 26), its data.
// Decoding checks sizes only: which files and resources a link may reach
// is the server's rule.
#pragma once

#include "framework/files/ServerRequests.h"

#include <cstdint>
#include <vector>

class WireReader;

constexpr int32_t kResourceKeyFieldsSize = 10;
constexpr int32_t kResourceKeySize = kResourceKeyFieldsSize + 2;

// The key with its flags.
std::vector<uint8_t> EncodeResourceKey(const ServerResourceKey& key, bool swap);
// The key without its flags, then length bytes of data (null when 0).
std::vector<uint8_t> EncodeResourceWrite(const ServerResourceKey& key, const void* data, int32_t length, bool swap);
// Reads the file, the type and the id, and leaves the reader at what
// follows (the flags or the data); false when the payload is shorter.
bool DecodeResourceKey(WireReader& reader, int32_t length, ServerResourceKey* key);
// Reads the flags after the key; false when they are not there.
bool DecodeResourceKeyFlags(WireReader& reader, ServerResourceKey* key);

// 168 `req_xgetresid` and 170 `req_xsetresname`: {u32 type, s16 id, the
// name as a Pascal string in a field of 32 bytes}.
constexpr int32_t kResourceNameFieldSize = 32;
constexpr int32_t kResourceNameLimit = kResourceNameFieldSize - 1;
constexpr int32_t kResourceNameRecordSize = 6 + kResourceNameFieldSize;

// A longer name is cut to kResourceNameLimit characters.
std::vector<uint8_t> EncodeResourceName(const ServerResourceName& name, bool swap);
// False when the payload is shorter than the record; a length byte past
// the field is cut to it.
bool DecodeResourceName(WireReader& reader, int32_t length, ServerResourceName* name);
