// Field-by-field encoding and decoding of the field aggregate requests.
#include "protocol/AggregateRequests.h"

#include "protocol/WireBuffer.h"

#include "framework/core/ExtendedReal.h"

// Turns an aggregate request into its payload of 2 + 2 + 10 + 4 = 18 bytes and back, walking the
// fields in one order both ways.
std::vector<uint8_t> EncodeAggregate(const AggregateRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.field);
    writer.PutS16(request.table);
    uint8_t stored[kExtended80Size];
    DoubleToExtended80(request.current, stored);
    writer.PutBytes(stored, kExtended80Size);
    writer.PutS32(request.record);
    return std::move(writer.Bytes());
}

bool DecodeAggregate(WireReader& reader, int32_t length, AggregateRequest* request)
{
    // Filled apart from *request, so that a refused payload leaves the caller's request as it was.
    AggregateRequest read;
    uint8_t stored[kExtended80Size];
    // A longer payload passes; what follows the 18 bytes stays unread.
    if (length < kAggregatePayloadSize
        || !(reader.GetS16(&read.field) && reader.GetS16(&read.table) && reader.GetBytes(stored, kExtended80Size)
            && reader.GetS32(&read.record)))
        return false;
    Extended80ToDouble(stored, &read.current);
    *request = read;
    return true;
}
