// Field-by-field encoding and decoding of the data block requests.
#include "protocol/DataBlockRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>

namespace {

constexpr int16_t kBadRequest = -50;

size_t MostNameLength(DataBlockRequestKind kind)
{
    // An existence request must fit its name into the header's Pascal field, at most 32
    // characters. The other kinds send it after the header and may use 110.
    return size_t(kind == DataBlockRequestKind::kExists ? kMostExistingNameLength : kMostDataBlockNameLength);
}

} // namespace

int16_t EncodeRequestChecked(const DataBlockRequest& request, bool swap, std::vector<uint8_t>* out)
{
    if (request.name.empty() || request.name.size() > MostNameLength(request.kind)
        || request.data.size() > size_t(kMostDataBlockSize))
        return kBadRequest;
    // One byte more than the name field: the filler, which brings the first word to offset 34. The
    // array stays all 0 for reads and writes.
    uint8_t field[kDataBlockNameFieldSize + 1] = {};
    const bool named = request.kind == DataBlockRequestKind::kExists;
    if (named) {
        field[0] = uint8_t(request.name.size());
        std::copy(request.name.begin(), request.name.end(), field + 1);
    }
    WireWriter writer(swap);
    writer.PutBytes(field, int32_t(sizeof field));
    writer.PutS32(request.first);
    writer.PutS32(request.second);
    if (!named) {
        writer.PutS16(int16_t(request.name.size()));
        writer.PutBytes(request.name.data(), int32_t(request.name.size()));
    }
    // The block goes without a length of its own. The receiver takes everything up to the
    // payload's end, so nothing may be written after it.
    if (request.kind == DataBlockRequestKind::kWrite && !request.data.empty())
        writer.PutBytes(request.data.data(), int32_t(request.data.size()));
    *out = std::move(writer.Bytes());
    return 0;
}

bool DecodeDataBlockRequest(WireReader& reader, int32_t length, DataBlockRequestKind kind, DataBlockRequest* request)
{
    DataBlockRequest read;
    read.kind = kind;
    uint8_t field[kDataBlockNameFieldSize + 1] = {};
    // Once the reader is known to hold length bytes, the later checks need only compare sizes with
    // left.
    if (length < kDataBlockHeaderSize || reader.Remaining() < length
        || !(reader.GetBytes(field, int32_t(sizeof field)) && reader.GetS32(&read.first) && reader.GetS32(&read.second)))
        return false;
    // Counts the payload bytes not yet read. For a write of 149 bytes with a 5-character name,
    // left is 107 here and 100 after the name, which is the block's size.
    int32_t left = length - kDataBlockHeaderSize;
    if (kind == DataBlockRequestKind::kExists) {
        if (field[0] == 0 || field[0] > kMostExistingNameLength)
            return false;
        read.name.assign(reinterpret_cast<const char*>(field + 1), field[0]);
    } else {
        int16_t size = 0;
        // The size is tested against both the limit and the bytes left before the string is
        // resized to it.
        if (left < 2 || !reader.GetS16(&size) || size <= 0 || size > kMostDataBlockNameLength || left - 2 < size)
            return false;
        read.name.resize(size_t(size));
        if (!reader.GetBytes(read.name.data(), size))
            return false;
        left -= 2 + size;
    }
    if (kind == DataBlockRequestKind::kWrite) {
        // Tested before the resize, so an oversized payload is refused without allocating room for
        // it.
        if (left > kMostDataBlockSize)
            return false;
        read.data.resize(size_t(left));
        if (left > 0 && !reader.GetBytes(read.data.data(), left))
            return false;
    }
    *request = std::move(read);
    return true;
}
