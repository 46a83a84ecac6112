// Field-by-field encoding and decoding of the transaction and table
// selection requests.
#include "protocol/TransactionRequests.h"

#include "protocol/SharedRequestCodes.h"
#include "protocol/WireBuffer.h"

#include <cstring>

std::vector<uint8_t> EncodeStartTransaction(const StartTransactionRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.exclusive ? int16_t(1) : int16_t(0));
    return std::move(writer.Bytes());
}

bool DecodeStartTransaction(WireReader& reader, int32_t length, StartTransactionRequest* request)
{
    int16_t exclusive = 0;
    // The length is tested before the reader is touched, so a payload under two bytes consumes
    // nothing. The encoder writes 1 or 0, but any nonzero word decodes as exclusive.
    if (length < 2 || !reader.GetS16(&exclusive))
        return false;
    request->exclusive = exclusive != 0;
    return true;
}

std::vector<uint8_t> EncodeValidateTransaction(const ValidateTransactionRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutU32(kTransactionValidationMarker);
    for (const int32_t number : request.current)
        writer.PutS32(number);
    return std::move(writer.Bytes());
}

bool DecodeValidateTransaction(WireReader& reader, int32_t length, int16_t tables,
    ValidateTransactionRequest* request)
{
    // The size must match exactly, not merely suffice: with 3 tables the marker and three numbers
    // make 16 bytes, and 12 or 20 are both refused.
    if (tables < 0 || length != 4 + 4 * int32_t(tables))
        return false;
    uint32_t marker = 0;
    // The -1 filler never reaches the caller: either every element is overwritten or the vector is
    // dropped.
    std::vector<int32_t> current(size_t(tables), -1);
    bool read = reader.GetU32(&marker) && marker == kTransactionValidationMarker;
    // Once a read or the marker fails, the && skips the remaining reads, and request keeps its old
    // content.
    for (int32_t& number : current)
        read = read && reader.GetS32(&number);
    if (!read)
        return false;
    request->current = std::move(current);
    return true;
}

void WriteValidateTransactionReply(const ValidateTransactionReply& reply, WireWriter& writer)
{
    writer.PutS32(reply.status);
    for (const int32_t number : reply.current)
        writer.PutS32(number);
}

bool DecodeValidateTransactionReply(WireReader& reader, size_t tables, ValidateTransactionReply* reply)
{
    // The reply comes without a length, so the bytes left in the reader are measured instead. Two
    // tables need at least 12 bytes, and further bytes are left unread.
    if (size_t(reader.Remaining()) < 4 + 4 * tables)
        return false;
    ValidateTransactionReply read;
    read.current.assign(tables, 0);
    bool whole = reader.GetS32(&read.status);
    // The numbers carry no count of their own; both sides must agree on the number of tables
    // beforehand.
    for (int32_t& number : read.current)
        whole = whole && reader.GetS32(&number);
    if (!whole)
        return false;
    *reply = std::move(read);
    return true;
}

std::vector<uint8_t> EncodeSelectAll(const SelectAllRequest& request, bool swap)
{
    WireWriter writer(swap);
    writer.PutS16(request.table);
    return std::move(writer.Bytes());
}

bool DecodeSelectAll(WireReader& reader, int32_t length, SelectAllRequest* request)
{
    int16_t table = 0;
    if (length < 2 || !reader.GetS16(&table))
        return false;
    request->table = table;
    return true;
}

std::vector<uint8_t> EncodeExcludedTables(const ExcludedTablesRequest& request)
{
    // The tables travel as plain bytes, which is why this encoder takes no swap argument.
    return std::vector<uint8_t>(request.tables, request.tables + kExcludedTablesPayloadSize);
}

bool DecodeExcludedTables(WireReader& reader, int32_t length, ExcludedTablesRequest* request)
{
    // Reading into a local array first keeps request unchanged when the bytes run short.
    uint8_t tables[kExcludedTablesPayloadSize];
    if (length < kExcludedTablesPayloadSize || !reader.GetBytes(tables, kExcludedTablesPayloadSize))
        return false;
    std::memcpy(request->tables, tables, sizeof tables);
    return true;
}
