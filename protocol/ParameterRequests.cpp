// Field-by-field encoding and decoding of the database parameter request.
#include "protocol/ParameterRequests.h"

#include "protocol/WireBuffer.h"

std::vector<uint8_t> EncodeParameter(const ParameterRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutU8(request.set ? 1 : 0);
    writer.PutU8(0);
    writer.PutS16(request.table);
    writer.PutS32(request.selector);
    writer.PutS32(request.value);
    return std::move(writer.Bytes());
}

bool DecodeParameter(WireReader& reader, int32_t length, ParameterRequest* request)
{
    ParameterRequest read;
    uint8_t set = 0;
    uint8_t unused = 0;
    // The fields add up to 1 + 1 + 2 + 4 + 4 = 12 bytes, and the reader must be empty after them,
    // so nothing may follow this request in it. A set byte of 2 fails although the size is right,
    // and *request then keeps its old contents.
    if (length != kParameterPayloadSize
        || !(reader.GetU8(&set) && reader.GetU8(&unused) && reader.GetS16(&read.table)
            && reader.GetS32(&read.selector) && reader.GetS32(&read.value))
        || reader.Remaining() != 0 || set > 1)
        return false;
    read.set = set != 0;
    *request = read;
    return true;
}
