// Field-by-field encoding and decoding of the password system's requests.
#include "protocol/PasswordRequests.h"

#include "protocol/WireBuffer.h"

std::vector<uint8_t> EncodePluginGroup(const PluginGroupRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.accessId);
    return std::move(writer.Bytes());
}

bool DecodePluginGroup(WireReader& reader, int32_t length, PluginGroupRequest* request)
{
    PluginGroupRequest read;
    if (length < 2 || !reader.GetS16(&read.accessId))
        return false;
    *request = read;
    return true;
}
