// Field-by-field encoding and decoding of the query family's requests.
#include "protocol/QueryRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>

std::vector<uint8_t> EncodeSearchLimit(const SearchLimitRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS32(request.limit);
    return std::move(writer.Bytes());
}

bool DecodeSearchLimit(WireReader& reader, int32_t length, SearchLimitRequest* request)
{
    SearchLimitRequest read;
    if (length != kQueryLimitPayloadSize || !reader.GetS32(&read.limit))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeSearchDestination(const SearchDestinationRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.kind);
    uint8_t name[kQueryDestinationNameSize] = {};
    name[0] = std::min<uint8_t>(request.name[0], uint8_t(kQueryDestinationMaxName));
    std::copy(request.name + 1, request.name + 1 + name[0], name + 1);
    writer.PutBytes(name, kQueryDestinationNameSize);
    // The byte after the name and the variable's reference, the client's
    // own, go as zeros.
    const uint8_t unused[kQueryDestinationLockWordOffset - kQueryDestinationNameOffset - kQueryDestinationNameSize]
        = {};
    writer.PutBytes(unused, int32_t(sizeof unused));
    writer.PutS16(request.lockWord);
    if (request.withLockNumber)
        writer.PutS32(request.lockNumber);
    return std::move(writer.Bytes());
}

bool DecodeSearchDestination(WireReader& reader, int32_t length, SearchDestinationRequest* request)
{
    SearchDestinationRequest read;
    read.withLockNumber = length == kQueryDestinationLockedSize;
    if (length != kQueryDestinationBlockSize && !read.withLockNumber)
        return false;
    if (!(reader.GetS16(&read.kind) && reader.GetBytes(read.name, kQueryDestinationNameSize)
            && reader.Skip(kQueryDestinationLockWordOffset - kQueryDestinationNameOffset - kQueryDestinationNameSize)
            && reader.GetS16(&read.lockWord) && (!read.withLockNumber || reader.GetS32(&read.lockNumber))))
        return false;
    *request = read;
    return true;
}

std::vector<uint8_t> EncodePrepareClientSort(const PrepareClientSortRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    return std::move(writer.Bytes());
}

bool DecodePrepareClientSort(WireReader& reader, int32_t length, PrepareClientSortRequest* request)
{
    PrepareClientSortRequest read;
    if (length < kPrepareClientSortPayloadSize || !reader.GetS16(&read.table))
        return false;
    *request = read;
    return true;
}
