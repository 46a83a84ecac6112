// Field-by-field encoding and decoding of the semaphore requests.
#include "protocol/SemaphoreRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>

std::vector<uint8_t> EncodeSemaphore(const SemaphoreRequest& request, bool swap)
{
    uint8_t field[kSemaphoreNameFieldSize] = {};
    // A name that is too long is cut, not refused, and the zeroed field pads a short one.
    const size_t length = std::min<size_t>(request.name.size(), kMostSemaphoreNameLength);
    field[0] = uint8_t(length);
    std::copy(request.name.begin(), request.name.begin() + std::ptrdiff_t(length), field + 1);
    WireWriter writer(swap);
    writer.PutBytes(field, kSemaphoreNameFieldSize);
    writer.PutS32(request.ticks);
    writer.PutS16(request.mode);
    return std::move(writer.Bytes());
}

bool DecodeSemaphore(WireReader& reader, int32_t length, SemaphoreRequest* request)
{
    SemaphoreRequest read;
    uint8_t field[kSemaphoreNameFieldSize] = {};
    // The 6 bytes after the name field are the s32 ticks and the s16 mode.
    if (length < kSemaphoreNameFieldSize + 6
        || !(reader.GetBytes(field, kSemaphoreNameFieldSize) && reader.GetS32(&read.ticks) && reader.GetS16(&read.mode)))
        return false;
    // An empty name is refused, though the encoder will write one, and a length byte above the
    // limit fails instead of being cut as in DecodeResourceName. *request is then left unchanged.
    if (field[0] == 0 || field[0] > kMostSemaphoreNameLength)
        return false;
    read.name.assign(reinterpret_cast<const char*>(field + 1), field[0]);
    *request = std::move(read);
    return true;
}
