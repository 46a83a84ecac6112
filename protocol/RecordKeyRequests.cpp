// Field-by-field encoding and decoding of the record key.
#include "protocol/RecordKeyRequests.h"

#include "protocol/WireBuffer.h"

std::vector<uint8_t> EncodeRecordKey(const RecordKeyRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS32(request.record);
    writer.PutS16(request.table);
    return std::move(writer.Bytes());
}

bool DecodeRecordKey(WireReader& reader, int32_t length, RecordKeyRequest* request)
{
    RecordKeyRequest read;
    if (length < kRecordKeyPayloadSize || !(reader.GetS32(&read.record) && reader.GetS16(&read.table)))
        return false;
    *request = read;
    return true;
}
