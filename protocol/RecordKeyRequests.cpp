// Field-by-field encoding and decoding of the record key.
#include "protocol/RecordKeyRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>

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
    // The length test comes first, so a payload under 6 bytes fails before the reader moves. Both
    // values go into a local, which leaves *request as it was on failure.
    if (length < kRecordKeyPayloadSize || !(reader.GetS32(&read.record) && reader.GetS16(&read.table)))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeSaveRecord(const SaveRecordRequest& request, bool swap)
{
    std::vector<uint8_t> bytes = EncodeRecordKey(request.key, swap);
    // The image is appended byte for byte; swap reaches only the key before it.
    bytes.insert(bytes.end(), request.image.begin(), request.image.end());
    return bytes;
}

bool DecodeSaveRecord(WireReader& reader, int32_t length, SaveRecordRequest* request)
{
    SaveRecordRequest read;
    if (!DecodeRecordKey(reader, length, &read.key))
        return false;
    // length counts the whole payload, key included: 106 gives 100 bytes of image, and exactly 6
    // gives an empty one. A length beyond what the reader holds is cut to what remains.
    const int32_t rest = std::min(length - kRecordKeyPayloadSize, reader.Remaining());
    read.image.assign(reader.Position(), reader.Position() + rest);
    (void)reader.Skip(rest);   // rest is within what remains
    *request = std::move(read);
    return true;
}
