// Field-by-field encoding and decoding of the resource requests' key.
#include "protocol/ResourceRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the 10 bytes that both key encoders start with: s32 file, u32 type, s16 id. The flags are
// left to the caller because a write has its data at that place.
void PutKeyFields(const ServerResourceKey& key, WireWriter& writer)
{
    writer.PutS32(key.file);
    writer.PutU32(key.type);
    writer.PutS16(key.id);
}

} // namespace

std::vector<uint8_t> EncodeResourceKey(const ServerResourceKey& key, bool swap)
{
    WireWriter writer(swap);
    PutKeyFields(key, writer);
    writer.PutU8(key.flags[0]);
    writer.PutU8(key.flags[1]);
    return std::move(writer.Bytes());
}

std::vector<uint8_t> EncodeResourceWrite(const ServerResourceKey& key, const void* data, int32_t length, bool swap)
{
    WireWriter writer(swap);
    PutKeyFields(key, writer);
    // The data is passed on as raw bytes; swap affects the key fields only, so any byte order
    // inside the resource is the caller's concern.
    writer.PutBytes(data, length);
    return std::move(writer.Bytes());
}

bool DecodeResourceKey(WireReader& reader, int32_t length, ServerResourceKey* key)
{
    ServerResourceKey read;
    // The flags are not read here, and the assignment below replaces the whole key, flags
    // included, with those of a fresh ServerResourceKey. DecodeResourceKeyFlags must therefore
    // come after this call, on the same reader.
    if (length < kResourceKeyFieldsSize || !reader.GetS32(&read.file) || !reader.GetU32(&read.type)
        || !reader.GetS16(&read.id))
        return false;
    *key = read;
    return true;
}

bool DecodeResourceKeyFlags(WireReader& reader, ServerResourceKey* key)
{
    // Both bytes are read into a local first, so the key's flags change together or not at all.
    uint8_t flags[2] = {};
    if (!reader.GetU8(&flags[0]) || !reader.GetU8(&flags[1]))
        return false;
    key->flags[0] = flags[0];
    key->flags[1] = flags[1];
    return true;
}

std::vector<uint8_t> EncodeResourceName(const ServerResourceName& name, bool swap)
{
    uint8_t field[kResourceNameFieldSize] = {};
    const size_t length = std::min(name.name.size(), size_t(kResourceNameLimit));
    // A name of 40 bytes is sent as its first 31 with 31 as the length byte; the unused rest of
    // the field stays 0.
    field[0] = uint8_t(length);
    std::memcpy(field + 1, name.name.data(), length);
    WireWriter writer(swap);
    writer.PutU32(name.type);
    writer.PutS16(name.id);
    writer.PutBytes(field, kResourceNameFieldSize);
    return std::move(writer.Bytes());
}

bool DecodeResourceName(WireReader& reader, int32_t length, ServerResourceName* name)
{
    ServerResourceName read;
    uint8_t field[kResourceNameFieldSize] = {};
    if (length < kResourceNameRecordSize || !reader.GetU32(&read.type) || !reader.GetS16(&read.id)
        || !reader.GetBytes(field, kResourceNameFieldSize))
        return false;
    // A length byte of 200 is taken as 31, so the copy ends within the 32-byte field.
    // DecodeIdentity, by contrast, rejects such a length.
    read.name.assign(reinterpret_cast<const char*>(field + 1), std::min<size_t>(field[0], kResourceNameLimit));
    *name = std::move(read);
    return true;
}
