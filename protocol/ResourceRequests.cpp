// Field-by-field encoding and decoding of the resource requests' key.
#include "protocol/ResourceRequests.h"

#include "protocol/WireBuffer.h"

namespace {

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
    writer.PutBytes(data, length);
    return std::move(writer.Bytes());
}

bool DecodeResourceKey(WireReader& reader, int32_t length, ServerResourceKey* key)
{
    ServerResourceKey read;
    if (length < kResourceKeyFieldsSize || !reader.GetS32(&read.file) || !reader.GetU32(&read.type)
        || !reader.GetS16(&read.id))
        return false;
    *key = read;
    return true;
}

bool DecodeResourceKeyFlags(WireReader& reader, ServerResourceKey* key)
{
    uint8_t flags[2] = {};
    if (!reader.GetU8(&flags[0]) || !reader.GetU8(&flags[1]))
        return false;
    key->flags[0] = flags[0];
    key->flags[1] = flags[1];
    return true;
}
