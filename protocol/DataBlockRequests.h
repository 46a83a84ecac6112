// Requests 107 `req_readfile`, 108 `req_writefile` and 133 `req_existfile`:
// blocks of data the server keeps under a name and two 32-bit words for
// the plug-ins (a chart area's template, for one). Encoded and decoded here
// for the client and the server alike. Each starts with a 42-byte header:
// a 33-byte name field (a Pascal string), a filler byte, the first word at
// 34 and the second at 38. The existence request names the block in the
// field; the read and the write leave it empty and follow the header with
// the name as a text (s16 length, then the characters), the write then with
// the block's bytes to the end of the payload.
//
// Replies: the read, the block's bytes (kDataBlockErrNotFound when there is
// none); the write, nothing; the existence, an s16: 0 when the block is
// kept, 1 when not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WireReader;

constexpr int16_t req_readfile = 107;
constexpr int16_t req_writefile = 108;
constexpr int16_t req_existfile = 133;

constexpr int32_t kDataBlockHeaderSize = 42;
constexpr int32_t kDataBlockNameFieldSize = 33;
// The longest name a block is kept under, and the longest a request for
// its existence names.
constexpr int32_t kMostDataBlockNameLength = 110;
constexpr int32_t kMostExistingNameLength = kDataBlockNameFieldSize - 1;
// The largest block the server keeps.
constexpr int32_t kMostDataBlockSize = 16 * 1024 * 1024;

// No block is kept under that name and those words (a file not found).
constexpr int16_t kDataBlockErrNotFound = -43;
// The server cannot keep the block (its folder refused it).
constexpr int16_t kDataBlockErrNotKept = -34;

enum class DataBlockRequestKind { kRead, kWrite, kExists };

struct DataBlockRequest {
    DataBlockRequestKind kind = DataBlockRequestKind::kRead;
    std::string name;
    int32_t first = 0;
    int32_t second = 0;
    std::vector<uint8_t> data;   // the write's block
};

// -50 (nothing sent) for an empty name, or one longer than the request
// carries, or a block past kMostDataBlockSize.
[[nodiscard]] int16_t EncodeRequestChecked(const DataBlockRequest& request, bool swap, std::vector<uint8_t>* out);
// False when the payload does not hold a request of the kind, its name is
// empty or too long, or the block is past kMostDataBlockSize.
bool DecodeDataBlockRequest(WireReader& reader, int32_t length, DataBlockRequestKind kind, DataBlockRequest* request);
