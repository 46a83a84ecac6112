// Field-by-field encoding and decoding of the transaction and table
// selection requests.
#include "protocol/SessionRequests.h"

#include "protocol/SharedRequestCodes.h"
#include "protocol/WireBuffer.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> EncodeStartTransaction(const StartTransactionRequest& request, bool swap)
{
    WireWriter writer(swap);
    // The flag travels as a full 16-bit word, so the payload is two bytes.
    writer.PutS16(request.exclusive ? int16_t(1) : int16_t(0));
    return std::move(writer.Bytes());
}

bool DecodeStartTransaction(WireReader& reader, int32_t length, StartTransactionRequest* request)
{
    int16_t exclusive = 0;
    // Two bytes are the minimum, not the exact size; request is written only after the word has
    // been read.
    if (length < 2 || !reader.GetS16(&exclusive))
        return false;
    request->exclusive = exclusive != 0;
    return true;
}

std::vector<uint8_t> EncodeValidateTransaction(const ValidateTransactionRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutU32(kTransactionValidationMarker);
    // No count is sent: the receiver derives it from its own number of tables, so current must
    // hold one entry for each.
    for (const int32_t number : request.current)
        writer.PutS32(number);
    return std::move(writer.Bytes());
}

bool DecodeValidateTransaction(WireReader& reader, int32_t length, int16_t tables,
    ValidateTransactionRequest* request)
{
    // The size must match exactly: three tables make 4 + 4 * 3 = 16 bytes. A negative count is
    // refused first, before it can become a huge vector size.
    if (tables < 0 || length != 4 + 4 * int32_t(tables))
        return false;
    uint32_t marker = 0;
    std::vector<int32_t> current(size_t(tables), -1);
    // Once read turns false, by a short read or another marker, the loop reads no further numbers.
    // The -1 placeholders never reach the caller, because the vector is moved out only on success.
    bool read = reader.GetU32(&marker) && marker == kTransactionValidationMarker;
    for (int32_t& number : current)
        read = read && reader.GetS32(&number);
    if (!read)
        return false;
    request->current = std::move(current);
    return true;
}

// Appends to a writer the caller owns, so the byte order is the one that writer was made with. As
// in the request, the number of tables is not sent.
void WriteValidateTransactionReply(const ValidateTransactionReply& reply, WireWriter& writer)
{
    writer.PutS32(reply.status);
    for (const int32_t number : reply.current)
        writer.PutS32(number);
}

bool DecodeValidateTransactionReply(WireReader& reader, size_t tables, ValidateTransactionReply* reply)
{
    // Checked before the vector is sized, so a short reply allocates nothing. Unlike the request,
    // a longer one is accepted and its extra bytes stay unread.
    if (size_t(reader.Remaining()) < 4 + 4 * tables)
        return false;
    ValidateTransactionReply read;
    read.current.assign(tables, 0);
    bool whole = reader.GetS32(&read.status);
    for (int32_t& number : read.current)
        whole = whole && reader.GetS32(&number);
    if (!whole)
        return false;
    *reply = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeTableNumber(const TableNumberRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    return std::move(writer.Bytes());
}

bool DecodeTableNumber(WireReader& reader, int32_t length, TableNumberRequest* request)
{
    // The table number is passed on as read, negative values included, since -1 has a meaning for
    // some of the requests that share this payload.
    int16_t table = 0;
    if (length < 2 || !reader.GetS16(&table))
        return false;
    request->table = table;
    return true;
}

std::vector<uint8_t> EncodeExcludedTables(const ExcludedTablesRequest& request)
{
    // The bytes are copied as they stand and need no writer, which is why there is no swap
    // parameter.
    return std::vector<uint8_t>(request.tables, request.tables + kExcludedTablesPayloadSize);
}

bool DecodeExcludedTables(WireReader& reader, int32_t length, ExcludedTablesRequest* request)
{
    uint8_t tables[kExcludedTablesPayloadSize];
    // Reading into a local array keeps the caller's table bits intact when the read fails.
    if (length < kExcludedTablesPayloadSize || !reader.GetBytes(tables, kExcludedTablesPayloadSize))
        return false;
    std::memcpy(request->tables, tables, sizeof tables);
    return true;
}

std::vector<uint8_t> EncodeLinkUserInfo(const LinkUserInfoRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.link);
    return std::move(writer.Bytes());
}

bool DecodeLinkUserInfo(WireReader& reader, int32_t length, LinkUserInfoRequest* request)
{
    int16_t link = 0;
    // Only the size is checked; whether the link number exists is left to the caller.
    if (length < 2 || !reader.GetS16(&link))
        return false;
    request->link = link;
    return true;
}

namespace {

// Writes the full 32 bytes whatever the name's length, so the field that follows keeps its place.
// The zeroed buffer pads short names.
void PutNameField(const std::string& name, WireWriter& writer)
{
    uint8_t field[kLinkUserNameField] = {};
    const size_t length = std::min(name.size(), size_t(kLinkUserNameField - 1));
    field[0] = uint8_t(length);
    std::memcpy(field + 1, name.data(), length);
    writer.PutBytes(field, kLinkUserNameField);
}

bool GetNameField(WireReader& reader, std::string* name)
{
    uint8_t field[kLinkUserNameField];
    if (!reader.GetBytes(field, kLinkUserNameField))
        return false;
    // An oversized length byte is cut, not refused: 40 becomes 31, which keeps the copy inside the
    // local field.
    const size_t length = std::min<size_t>(field[0], kLinkUserNameField - 1);
    name->assign(reinterpret_cast<const char*>(field + 1), length);
    return true;
}

} // namespace

void WriteLinkUserInfoReply(const LinkUserInfoReply& reply, WireWriter& writer)
{
    // The order is the wire layout: 32 + 2 + 32 = 66 bytes, the value of kLinkUserInfoReplySize.
    // DecodeLinkUserInfoReply must read in the same order.
    PutNameField(reply.station, writer);
    writer.PutS16(reply.user);
    PutNameField(reply.process, writer);
}

bool DecodeLinkUserInfoReply(WireReader& reader, LinkUserInfoReply* reply)
{
    LinkUserInfoReply read;
    // The && chain stops at the first field that fails, and the partly filled local is dropped.
    if (!(GetNameField(reader, &read.station) && reader.GetS16(&read.user) && GetNameField(reader, &read.process)))
        return false;
    *reply = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeLogFile(const LogFileRequest& request)
{
    // The length has to fit one byte. The payload is only as long as the name: "log" takes 4
    // bytes, and an empty name a single zero byte.
    const size_t length = std::min<size_t>(request.name.size(), 255);
    std::vector<uint8_t> bytes(1 + length);
    bytes[0] = uint8_t(length);
    std::memcpy(bytes.data() + 1, request.name.data(), length);
    return bytes;
}

bool DecodeLogFile(WireReader& reader, int32_t length, LogFileRequest* request)
{
    uint8_t size = 0;
    // 255 characters hold whatever a one-byte length can ask for, so size needs no check against
    // the buffer. The length test covers the first byte alone; GetBytes has to refuse a name that
    // is cut short.
    char name[255];
    if (length < 1 || !reader.GetU8(&size) || !reader.GetBytes(name, size))
        return false;
    request->name.assign(name, size);
    return true;
}

std::vector<uint8_t> EncodeHello(const HelloRequest& request, bool swap)
{
    WireWriter writer(swap);
    // Without a value the payload stays empty, and that absence is how DecodeHello learns
    // hasValue.
    if (request.hasValue)
        writer.PutS16(request.value);
    return std::move(writer.Bytes());
}

bool DecodeHello(WireReader& reader, int32_t length, HelloRequest* request)
{
    HelloRequest read;
    // A single byte or a longer payload is refused; length 0 succeeds with hasValue false and
    // value 0.
    if (length != 0 && length != 2)
        return false;
    if (length == 2) {
        if (!reader.GetS16(&read.value))
            return false;
        read.hasValue = true;
    }
    *request = read;
    return true;
}

std::vector<uint8_t> EncodeClock(const ClockRequest& request, bool swap)
{
    // The payload has the same form as the hello request, so the work is shared. The braces fill
    // HelloRequest by position, so the order of its members matters here and in DecodeClock.
    return EncodeHello({request.hasValue, request.value}, swap);
}

bool DecodeClock(WireReader& reader, int32_t length, ClockRequest* request)
{
    HelloRequest read;
    // The size rule is DecodeHello's; request is left alone when it fails.
    if (!DecodeHello(reader, length, &read))
        return false;
    *request = {read.hasValue, read.value};
    return true;
}
