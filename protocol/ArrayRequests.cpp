// Field-by-field encoding and decoding of the array transfers' requests.
#include "protocol/ArrayRequests.h"

#include "protocol/WireBuffer.h"

#include <cstddef>

std::vector<uint8_t> EncodeSelectionToArrays(const SelectionToArraysRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS32(request.first);
    writer.PutS32(request.last);
    writer.PutS16(request.defaultTable);
    writer.PutS16(int16_t(request.pairs.size()));
    for (const ArrayTransferPair& pair : request.pairs) {
        writer.PutS16(pair.table);
        writer.PutS16(pair.field);
        writer.PutS16(pair.kind);
        writer.PutS16(pair.stringLength);
    }
    return std::move(writer.Bytes());
}

bool DecodeSelectionToArrays(WireReader& reader, int32_t length, SelectionToArraysRequest* request)
{
    SelectionToArraysRequest read;
    int16_t count = 0;
    if (length < kSelectionToArraysHeaderSize || !reader.GetS32(&read.first) || !reader.GetS32(&read.last)
        || !reader.GetS16(&read.defaultTable) || !reader.GetS16(&count) || count < 1
        || reader.Remaining() != kSelectionToArraysPairSize * int32_t(count))
        return false;
    read.pairs.resize(size_t(count));
    for (ArrayTransferPair& pair : read.pairs) {
        // The size was checked: none of the reads runs short.
        (void)(reader.GetS16(&pair.table) && reader.GetS16(&pair.field) && reader.GetS16(&pair.kind)
            && reader.GetS16(&pair.stringLength));
    }
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeArraysToSelectionHeader(const ArraysToSelectionHeader& header, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(int16_t(header.pairs.size()));
    writer.PutS16(header.defaultTable);
    writer.PutS16(header.mode);
    for (const ArrayTransferPair& pair : header.pairs) {
        writer.PutS16(pair.table);
        writer.PutS16(pair.field);
    }
    return std::move(writer.Bytes());
}

bool DecodeArraysToSelectionHeader(WireReader& reader, int32_t length, ArraysToSelectionHeader* header)
{
    ArraysToSelectionHeader read;
    int16_t count = 0;
    if (length < 6 || !reader.GetS16(&count) || !reader.GetS16(&read.defaultTable) || !reader.GetS16(&read.mode)
        || count < 1 || reader.Remaining() < 4 * int32_t(count))
        return false;
    read.pairs.resize(size_t(count));
    for (ArrayTransferPair& pair : read.pairs) {
        // The size was checked: neither read runs short.
        (void)(reader.GetS16(&pair.table) && reader.GetS16(&pair.field));
    }
    *header = std::move(read);
    return true;
}
