// Field-by-field encoding and decoding of the registered clients' requests.
#include "protocol/ClientCallRequests.h"

#include "protocol/WireBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

// The 68 bytes between a call's names and its parameter count.
constexpr int32_t kCallUnfilledSize = kClientCallHeaderSize - 2 * kClientCallNameField - 2;

// The field is a length byte, then up to 31 characters. A 40-character name goes out with length
// 31 and its first 31 bytes, so the length always matches what the field holds.
void PutName(const std::string& name, WireWriter& writer)
{
    // Zeroed first because all 32 bytes are sent: what lies behind a short name goes as 0 and not
    // as leftover stack memory.
    uint8_t field[kClientCallNameField] = {};
    const size_t length = std::min(name.size(), size_t(kClientCallNameLimit));
    field[0] = uint8_t(length);
    std::memcpy(field + 1, name.data(), length);
    writer.PutBytes(field, kClientCallNameField);
}

// strict: a length byte past the field fails; otherwise it is cut.
bool GetName(WireReader& reader, bool strict, std::string* name)
{
    uint8_t field[kClientCallNameField];
    // The whole field is taken before its length byte is judged, so the reader ends up behind all
    // 32 bytes whatever the name's length.
    if (!reader.GetBytes(field, kClientCallNameField) || (strict && field[0] > kClientCallNameLimit))
        return false;
    // The cut matters only when strict is false: a length byte of 200 then yields the 31
    // characters present and never reads past the field.
    const size_t length = std::min<size_t>(field[0], kClientCallNameLimit);
    name->assign(reinterpret_cast<const char*>(field + 1), length);
    return true;
}

// True when the reader stands where the payload that began at start
// (what remained then) ends.
bool ReadWhole(const WireReader& reader, int32_t start, int32_t length)
{
    // Compares the bytes consumed with the payload's length, since the reader may hold more than
    // this payload. With 200 bytes at start and 60 remaining, 140 were read, which must equal
    // length.
    return start - reader.Remaining() == length;
}

} // namespace

std::vector<uint8_t> EncodeClientRegistration(const ClientRegistrationRequest& request)
{
    // The order does not matter here: the payload is two byte fields with no number in them.
    WireWriter writer(false);
    PutName(request.user, writer);
    PutName(request.name, writer);
    return std::move(writer.Bytes());
}

bool DecodeClientRegistration(WireReader& reader, int32_t length, ClientRegistrationRequest* request)
{
    // Filled locally and moved out only once both names have been read, so a failed decode leaves
    // the caller's request untouched. The same pattern is used by the other decoders here.
    ClientRegistrationRequest read;
    if (length < kClientRegistrationPayloadSize || !GetName(reader, true, &read.user)
        || !GetName(reader, true, &read.name))
        return false;
    *request = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeRegisteredClientsRequest(const RegisteredClientsRequest& /*request*/)
{
    // The braces make a vector of one element with the value 0, not an empty vector.
    return {0};
}

bool DecodeRegisteredClientsRequest(WireReader& reader, int32_t length, RegisteredClientsRequest* /*request*/)
{
    uint8_t none = 0;
    return length >= 1 && reader.GetU8(&none);
}

void WriteRegisteredClients(const std::vector<RegisteredClient>& clients, WireWriter& writer)
{
    // The count and the loop stop at the same limit, 32,767. Changing one alone would announce a
    // number of entries that the reply does not carry.
    writer.PutS16(int16_t(std::min<size_t>(clients.size(), INT16_MAX)));
    for (size_t i = 0; i < clients.size() && i < size_t(INT16_MAX); ++i) {
        PutName(clients[i].name, writer);
        writer.PutS32(clients[i].link);
    }
}

bool DecodeRegisteredClients(WireReader& reader, std::vector<RegisteredClient>* clients)
{
    int16_t count = 0;
    // Checked before the vector is sized, so a false count cannot cause a large allocation. Each
    // entry takes 36 bytes: a count of 3 needs 108 bytes still in the reader.
    if (!reader.GetS16(&count) || count < 0 || int64_t(count) * kListedClientSize > reader.Remaining())
        return false;
    std::vector<RegisteredClient> read(static_cast<size_t>(count));
    for (RegisteredClient& client : read) {
        // The count was checked against what is left: neither read runs short.
        (void)GetName(reader, false, &client.name);
        (void)reader.GetS32(&client.link);
    }
    *clients = std::move(read);
    return true;
}

bool WriteClientCall(const ClientCallRequest& request, WireWriter& writer)
{
    // Guards the cast to s16 below: 32,768 parameters would otherwise go out as a negative count,
    // which DecodeClientCall refuses.
    if (request.parameters.size() > size_t(INT16_MAX))
        return false;
    PutName(request.method, writer);
    PutName(request.client, writer);
    const uint8_t unfilled[kCallUnfilledSize] = {};
    writer.PutBytes(unfilled, kCallUnfilledSize);
    writer.PutS16(int16_t(request.parameters.size()));
    return EncodeCallParameters(request.parameters, writer);
}

// Encodes into its own writer and hands the bytes over only on success, so the partial output
// WriteClientCall may leave behind is dropped here.
int16_t EncodeRequestChecked(const ClientCallRequest& request, bool swap, std::vector<uint8_t>* out)
{
    WireWriter writer(swap);
    if (!WriteClientCall(request, writer))
        return kCallNotEncoded;
    *out = std::move(writer.Bytes());
    return 0;
}

bool DecodeClientCall(WireReader& reader, int32_t length, ClientCallRequest* request)
{
    ClientCallRequest read;
    int16_t count = 0;
    // Taken before the first read, because ReadWhole measures the header together with the
    // parameters.
    const int32_t start = reader.Remaining();
    // The order of the tests counts: the header's size comes first, the count must be known and
    // not negative before the parameters are read, and only then can the total be compared with
    // length.
    if (length < kClientCallHeaderSize || !GetName(reader, true, &read.method) || !GetName(reader, true, &read.client)
        || !reader.Skip(kCallUnfilledSize) || !reader.GetS16(&count) || count < 0
        || !DecodeCallParameters(reader, count, &read.parameters) || !ReadWhole(reader, start, length))
        return false;
    *request = std::move(read);
    return true;
}

int16_t EncodeRequestChecked(const ServerProcessRequest& request, bool swap, std::vector<uint8_t>* out)
{
    // With parameters the count must be exactly theirs: three parameters need 3. Without any, both
    // -1 and 0 pass and are sent as given. A negative count cast to size_t becomes huge and so
    // matches no real size.
    const bool countFits = request.parameters.empty()
        ? request.count == -1 || request.count == 0
        : size_t(request.count) == request.parameters.size() && request.count > 0;
    if (!countFits)
        return kCallNotEncoded;
    WireWriter writer(swap);
    PutName(request.method, writer);
    PutName(request.process, writer);
    writer.PutS32(request.stack);
    writer.PutS32(1);
    writer.PutS16(request.count);
    writer.PutU8(request.unique ? 1 : 0);
    writer.PutU8(0);
    if (!EncodeCallParameters(request.parameters, writer))
        return kCallNotEncoded;
    *out = std::move(writer.Bytes());
    return 0;
}

bool DecodeServerProcess(WireReader& reader, int32_t length, ServerProcessRequest* request)
{
    ServerProcessRequest read;
    const int32_t start = reader.Remaining();
    int32_t one = 0;
    uint8_t unique = 0;
    uint8_t zero = 0;
    // The fields add up to the 76-byte header: 32 + 32 + 4 + 4 + 2 + 1 + 1. The constant word and
    // the last byte are read to step over them; their values are not kept.
    if (length < kServerProcessHeaderSize || !GetName(reader, true, &read.method)
        || !GetName(reader, true, &read.process) || !reader.GetS32(&read.stack) || !reader.GetS32(&one)
        || !reader.GetS16(&read.count) || !reader.GetU8(&unique) || !reader.GetU8(&zero))
        return false;
    read.unique = unique != 0;
    // A count of -1 stays in the request as received, but is passed on as 0 parameters. Anything
    // lower fails.
    if (read.count < -1 || !DecodeCallParameters(reader, std::max<int16_t>(read.count, 0), &read.parameters)
        || !ReadWhole(reader, start, length))
        return false;
    *request = std::move(read);
    return true;
}
