// Field-by-field encoding and decoding of a new table's box.
#include "protocol/NewTableRequests.h"

#include "protocol/WireBuffer.h"

std::vector<uint8_t> EncodeNewTable(const NewTableRequest& request, bool swap)
{
    WireWriter writer(swap);
    // The order top, left, bottom, right is the wire's layout and must stay the same as in
    // DecodeNewTable.
    for (const int16_t side : {request.top, request.left, request.bottom, request.right})
        writer.PutS16(side);
    return std::move(writer.Bytes());
}

bool DecodeNewTable(WireReader& reader, int32_t length, NewTableRequest* request)
{
    NewTableRequest read;
    // A longer payload is accepted and its extra bytes stay unread; the request is assigned only
    // when all four sides were read.
    if (length < kNewTablePayloadSize
        || !(reader.GetS16(&read.top) && reader.GetS16(&read.left) && reader.GetS16(&read.bottom)
            && reader.GetS16(&read.right)))
        return false;
    *request = read;
    return true;
}
