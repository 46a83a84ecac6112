// Field-by-field encoding and decoding of the relation and index scan
// requests.
#include "protocol/RelationRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> EncodeLoadWithRelations(const LoadWithRelationsRequest& request, bool swap)
{
    // The key's 6 bytes, two flag bytes and 32 bytes of table bits make the 40 that the decoder
    // asks for. Only the key depends on swap.
    std::vector<uint8_t> bytes = EncodeRecordKey(request.key, swap);
    bytes.push_back(request.manyToOne ? 1 : 0);
    bytes.push_back(request.oneToMany ? 1 : 0);
    bytes.insert(bytes.end(), request.excludedTables, request.excludedTables + kRelationTableBitsSize);
    return bytes;
}

bool DecodeLoadWithRelations(WireReader& reader, int32_t length, LoadWithRelationsRequest* request)
{
    LoadWithRelationsRequest read;
    uint8_t manyToOne = 0;
    uint8_t oneToMany = 0;
    // The reads run in wire order and stop at the first that fails. DecodeRecordKey gets the full
    // length, since it only asks for at least its own 6 bytes.
    if (length < kLoadWithRelationsPayloadSize || !DecodeRecordKey(reader, length, &read.key)
        || !reader.GetU8(&manyToOne) || !reader.GetU8(&oneToMany)
        || !reader.GetBytes(read.excludedTables, kRelationTableBitsSize))
        return false;
    // Any nonzero byte counts as true, not just the 1 the encoder writes.
    read.manyToOne = manyToOne != 0;
    read.oneToMany = oneToMany != 0;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeAutoRelations(const AutoRelationsRequest& request, bool swap)
{
    WireWriter writer(swap);
    // The short form carries on or off alone, so any nonzero value is sent as 1, even the 2 that
    // means off in an override. Table, field and path are not sent.
    if (request.allRelations) {
        writer.PutU8(request.manyToOne != 0 ? 1 : 0);
        writer.PutU8(request.oneToMany != 0 ? 1 : 0);
        return std::move(writer.Bytes());
    }
    // The count comes from path itself and pathLength is not consulted: a path of 7 steps is sent
    // as its first 5, with 5 as the length.
    const size_t steps = std::min(request.path.size(), size_t(kRelationPathLimit));
    writer.PutS16(request.manyToOne);
    writer.PutS16(request.oneToMany);
    writer.PutS16(request.table);
    writer.PutS16(request.field);
    writer.PutS16(int16_t(steps));
    // All five slots are written, zeros after the last step, so an override stays at 20 bytes
    // whatever its path.
    for (size_t i = 0; i < size_t(kRelationPathLimit); ++i)
        writer.PutS16(i < steps ? request.path[i] : int16_t(0));
    return std::move(writer.Bytes());
}

bool DecodeAutoRelations(WireReader& reader, int32_t length, AutoRelationsRequest* request)
{
    AutoRelationsRequest read;
    // Only a length of exactly 2 selects the flags. Any other length is read as an override, which
    // fails if the reader runs out before ten words.
    if (length == kAllRelationsPayloadSize) {
        uint8_t flags[2];
        if (!reader.GetBytes(flags, 2))
            return false;
        read.allRelations = true;
        read.manyToOne = flags[0] != 0 ? 1 : 0;
        read.oneToMany = flags[1] != 0 ? 1 : 0;
        *request = read;
        return true;
    }
    // Five fixed words come first, then the path slots, so step i is words[5 + i].
    int16_t words[5 + kRelationPathLimit];
    for (int16_t& word : words) {
        if (!reader.GetS16(&word))
            return false;
    }
    read.pathLength = words[4];
    // The length sent is clamped before it is used to copy: 9 takes 5 steps and -1 takes none.
    // pathLength keeps the raw value, so a caller can still tell that it was out of range.
    const int16_t steps = std::clamp<int16_t>(words[4], 0, kRelationPathLimit);
    read.manyToOne = words[0];
    read.oneToMany = words[1];
    read.table = words[2];
    read.field = words[3];
    read.path.assign(words + 5, words + 5 + steps);
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeScanIndex(const ScanIndexRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS32(request.count);
    writer.PutS16(request.table);
    writer.PutS16(request.field);
    return std::move(writer.Bytes());
}

bool DecodeScanIndex(WireReader& reader, int32_t length, ScanIndexRequest* request)
{
    ScanIndexRequest read;
    // 8 is the s32 count and two s16 values.
    if (length < 8 || !reader.GetS32(&read.count) || !reader.GetS16(&read.table) || !reader.GetS16(&read.field))
        return false;
    *request = read;
    return true;
}
