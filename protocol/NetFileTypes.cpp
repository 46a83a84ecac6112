// Type and creator sit big-endian at offsets 16 and 20 of the 60-byte
// information record; a new record starts with the "AFP" header.
#include "protocol/NetFileTypes.h"

#include "platform/toolbox/TbFiles.h"

#include <cstring>

namespace {

constexpr int32_t kTypeOffset = 16;
constexpr int32_t kCreatorOffset = 20;

void PutBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void NewRecord(uint8_t* record)
{
    std::memset(record, 0, kTbMacInfoSize);
    std::memcpy(record, "AFP", 4);
    record[6] = 0x01;     // version 0x00010000, little-endian
    record[15] = 0x80;    // backup time 0x80000000, little-endian
    record[48] = 4;
}

} // namespace

int32_t WriteFileTypeAndCreator(const char* path, uint32_t type, uint32_t creator)
{
    uint8_t record[kTbMacInfoSize];
    int32_t length = kTbMacInfoSize;
    if (TbNativeReadMacInfo(path, record, &length) != 0 || length != kTbMacInfoSize)
        NewRecord(record);
    PutBig32(record + kTypeOffset, type);
    PutBig32(record + kCreatorOffset, creator);
    return TbNativeWriteMacInfo(path, record, kTbMacInfoSize);
}

bool ReadFileType(const char* path, uint32_t* type)
{
    uint8_t record[kTbMacInfoSize];
    int32_t length = kTbMacInfoSize;
    if (TbNativeReadMacInfo(path, record, &length) != 0 || length < kCreatorOffset)
        return false;
    const uint8_t* p = record + kTypeOffset;
    *type = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return true;
}
