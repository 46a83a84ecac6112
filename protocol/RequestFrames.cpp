/*
 * Lays out an identity as four fixed fields and a zero word, reads it back, and masks payload
 * buffers in place. Encoder and decoder rely on the same field size and offsets, so a layout
 * change must reach both. The identity is built of single bytes, which is why no byte order is
 * passed. Masking is its own inverse: a second pass with the same mask and length restores the
 * data.
 */
#include "protocol/RequestFrames.h"

#include "protocol/WireBuffer.h"

#include <algorithm>
#include <cstring>

void XorMaskBuffer(void* data, int32_t length, uint32_t mask)
{
    if (data == nullptr || length < 4 || mask == 0)
        return;
    uint8_t* p = static_cast<uint8_t*>(data);
    // With a length of 10 the words at 0 and 4 are masked and bytes 8 and 9 stay as they are.
    for (int32_t at = 0; at + 4 <= length; at += 4) {
        uint32_t word;
        // memcpy lets data start at any address, with no alignment needed for a 32-bit access.
        std::memcpy(&word, p + at, 4);
        word ^= mask;
        std::memcpy(p + at, &word, 4);
    }
}

namespace {

void PutIdentityField(const std::string& text, uint8_t* field)
{
    const size_t length = std::min(text.size(), size_t(kIdentityFieldLimit));
    field[0] = uint8_t(length);
    std::memcpy(field + 1, text.data(), length);
}

} // namespace

std::vector<uint8_t> EncodeIdentity(const IdentityRequest& request)
{
    // The zero fill supplies the padding after each text and the closing zero word, as the fields
    // end at byte 128.
    std::vector<uint8_t> bytes(size_t(kIdentityPayloadSize), 0);
    PutIdentityField(request.owner, bytes.data());
    PutIdentityField(request.user, bytes.data() + kIdentityUserOffset);
    PutIdentityField(request.password, bytes.data() + kIdentityPasswordOffset);
    PutIdentityField(request.process, bytes.data() + 3 * kIdentityFieldSize);
    return bytes;
}

bool DecodeIdentity(WireReader& reader, int32_t length, IdentityRequest* request)
{
    uint8_t bytes[kIdentityPayloadSize];
    if (length != kIdentityPayloadSize || !reader.GetBytes(bytes, kIdentityPayloadSize)
        || bytes[kIdentityZeroOffset] != 0 || bytes[kIdentityZeroOffset + 1] != 0)
        return false;
    std::string* fields[] = {&request->owner, &request->user, &request->password, &request->process};
    // All four length bytes are checked before any field is assigned, so a bad one leaves *request
    // untouched.
    for (int32_t i = 0; i < 4; ++i)
        if (bytes[i * kIdentityFieldSize] > kIdentityFieldLimit)
            return false;
    for (int32_t i = 0; i < 4; ++i) {
        const uint8_t* field = bytes + i * kIdentityFieldSize;
        fields[i]->assign(reinterpret_cast<const char*>(field + 1), field[0]);
    }
    return true;
}

bool IsClientIdentityMarker(const std::string& user)
{
    // The sizes must match first, which keeps memcmp inside both buffers.
    return user.size() == kClientIdentityMarker[0]
        && std::memcmp(user.data(), kClientIdentityMarker + 1, user.size()) == 0;
}
