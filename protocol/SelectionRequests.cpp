// Field-by-field encoding and decoding of the selection requests.
#include "protocol/SelectionRequests.h"

#include "protocol/WireBuffer.h"

std::vector<uint8_t> EncodeSelectionBlock(const SelectionBlockRequest& request, bool swap)
{
    WireWriter writer(swap);
    // Table first, then the two s32 values, 10 bytes in all; the decoder reads them in the same
    // order.
    writer.PutS16(request.table);
    writer.PutS32(request.first);
    writer.PutS32(request.count);
    return std::move(writer.Bytes());
}

bool DecodeSelectionBlock(WireReader& reader, int32_t length, SelectionBlockRequest* request)
{
    SelectionBlockRequest read;
    if (length < 10 || !reader.GetS16(&read.table) || !reader.GetS32(&read.first) || !reader.GetS32(&read.count))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeSelectionPlace(const SelectionPlaceRequest& request, bool swap)
{
    WireWriter writer(swap);
    // This payload is also 10 bytes, but the position precedes the table. A size test cannot tell
    // it from a selection block, so the request code has to pick the right decoder.
    writer.PutS32(request.position);
    writer.PutS16(request.table);
    writer.PutS32(request.record);
    return std::move(writer.Bytes());
}

bool DecodeSelectionPlace(WireReader& reader, int32_t length, SelectionPlaceRequest* request)
{
    SelectionPlaceRequest read;
    if (length < 10 || !reader.GetS32(&read.position) || !reader.GetS16(&read.table)
        || !reader.GetS32(&read.record))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeTruncateSelection(const TruncateSelectionRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    writer.PutS32(request.count);
    return std::move(writer.Bytes());
}

bool DecodeTruncateSelection(WireReader& reader, int32_t length, TruncateSelectionRequest* request)
{
    TruncateSelectionRequest read;
    // 6 is the s16 table and the s32 count.
    if (length < 6 || !reader.GetS16(&read.table) || !reader.GetS32(&read.count))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeBitsToSelection(const uint8_t* bits, int32_t size, int16_t table, int32_t count,
    bool swap)
{
    WireWriter writer(swap);
    // The bits go first and unswapped, and their size is not sent: the decoder works it out from
    // the payload's length.
    writer.PutBytes(bits, size);
    writer.PutS16(table);
    writer.PutS32(count);
    return std::move(writer.Bytes());
}

// Takes the payload itself rather than a reader, because the trailer is located from the end.
bool DecodeBitsToSelection(const uint8_t* payload, int32_t length, bool swap, BitsToSelectionRequest* request)
{
    if (length < kBitsTrailerSize)
        return false;
    // A payload of 38 bytes holds 32 bytes of bits with the trailer at offset 32; one of exactly 6
    // has no bits.
    const int32_t size = length - kBitsTrailerSize;
    // This reader covers the trailer alone, so swap applies to table and count and never to the
    // bits.
    WireReader trailer(payload + size, kBitsTrailerSize, swap);
    BitsToSelectionRequest read;
    if (!trailer.GetS16(&read.table) || !trailer.GetS32(&read.count))
        return false;
    // The bits are copied, so the request does not depend on the payload's lifetime. count is
    // passed on as sent, without being compared with the size of the bits.
    read.bits.assign(payload, payload + size);
    *request = std::move(read);
    return true;
}
