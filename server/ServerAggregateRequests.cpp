// The server side of the field aggregates over a link's selection (the sum,
// average, minimum and maximum of a numeric field, requests 103 to 106),
// and of the counts and state the language asks about the server: the
// connected users and their processes (101, 102) and whether the database
// is locked (190); the first records of a table in an index's order
// (124); who works through a link (46); and the read-only state of a link's tables (95, 96).
#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServedUsers.h"
#include "server/ServerRecordRequests.h"

#include "protocol/AggregateRequests.h"
#include "protocol/RelationRequests.h"
#include "protocol/FieldTypes.h"
#include "protocol/RecordBuffer.h"
#include "protocol/SessionRequests.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "framework/core/ExtendedReal.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <limits>
#include <vector>

namespace {

constexpr int16_t req_userinfo = 46;
constexpr int16_t req_protecr = 95;
constexpr int16_t req_deprotecr = 96;
constexpr int16_t req_nbusers = 101;
constexpr int16_t req_nbuserprocess = 102;
constexpr int16_t req_scanindex = 124;
constexpr int16_t req_sum = 103;
constexpr int16_t req_average = 104;
constexpr int16_t req_min = 105;
constexpr int16_t req_max = 106;
constexpr int16_t req_isdatabaselocked = 190;

bool IsNumericField(uint8_t type)
{
    return type == kFieldReal || type == kFieldInteger || type == kFieldLongInteger || type == kFieldTime
        || type == kFieldInteger64;
}

double NumberOfField(uint8_t type, const FieldValue& value)
{
    switch (type) {
    case kFieldReal: return value.real;
    case kFieldInteger: return value.word;
    case kFieldLongInteger: case kFieldTime: return value.longValue;
    case kFieldInteger64: return double(value.integer64);
    default: return 0;
    }
}

// 103 to 106: {s16 field, s16 table, 10-byte extended real, s32 record};
// the reply is the aggregate of the field over the link's selection of the
// table as a 10-byte extended real. The record named (the client's current
// record, -1 none) counts with the value sent, which may not be saved yet.
// An empty selection gives 0 whatever the aggregate.
void FieldAggregate(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    AggregateRequest request;
    if (records == nullptr || !PayloadRead(DecodeAggregate(*call.reader, call.length, &request), result))
        return;
    const int16_t field = request.field;
    const int16_t sent = request.table;
    const int32_t current = request.record;
    int16_t table = 0;
    if (!RecordTableOf(*records, sent, &table, result))
        return;
    const VTableDef* definition = records->structure->TableDef(table);
    if (!definition->IsValidField(field) || !IsNumericField(definition->FieldType(field))) {
        result->error = kStoreErrNoTable;
        return;
    }
    const uint8_t type = definition->FieldType(field);
    const double currentValue = request.current;
    const std::vector<int32_t> selection = records->Link(call.client).selections[table].records;
    double sum = 0;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -std::numeric_limits<double>::infinity();
    StoreReadingGuard reading(records->store);
    for (int32_t number : selection) {
        double value = 0;
        if (current >= 0 && number == current) {
            value = currentValue;
        } else {
            std::vector<uint8_t> image;
            if (Failed(LinkRecordImage(*records, call.client, table, number, &image), result))
                return;
            RecordBuffer* buffer = nullptr;
            int32_t at = 0;
            if (ReadRecordImage(definition, image.data(), int32_t(image.size()), &at, false, &buffer) != 0
                || buffer == nullptr) {
                result->error = kStoreErrBadImage;
                return;
            }
            FieldValue fieldValue;
            GetRecordFieldValue(definition, buffer, field, &fieldValue);
            value = NumberOfField(type, fieldValue);
            ReleaseRecordBuffer(definition, buffer);
        }
        sum += value;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    double answer = 0;
    if (!selection.empty()) {
        switch (call.code) {
        case req_sum: answer = sum; break;
        case req_average: answer = sum / double(selection.size()); break;
        case req_min: answer = lowest; break;
        default: answer = highest; break;
        }
    }
    uint8_t reply[kExtended80Size];
    DoubleToExtended80(answer, reply);
    WireWriter writer = dispatcher.NewReply();
    writer.PutBytes(reply, kExtended80Size);
    SetReply(result, writer);
}

// 101 and 102, no payload: a 16-bit count of the connected links: a
// session's main link and each of its processes' own links (a process
// named with "$" shares the main one), so both count the same.
void CountConnected(RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result)
{
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(int16_t(std::min<int32_t>(dispatcher.CountClients(), std::numeric_limits<int16_t>::max())));
    SetReply(result, writer);
}

// 190, no payload: one byte, 0: the development server never locks its
// database (it has no backup or maintenance that would).
void IsDatabaseLocked(RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result)
{
    WireWriter writer = dispatcher.NewReply();
    writer.PutU8(0);
    SetReply(result, writer);
}

// 95 and 96: {s16 table, -1 every table}: the link's table is made
// read-only or read-write. Each load says itself whether it wants the
// record read-only (a negated table), so only the table is checked here.
void ProtectTable(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    TableNumberRequest request;
    if (records == nullptr || !PayloadRead(DecodeTableNumber(*call.reader, call.length, &request), result))
        return;
    int16_t table = 0;
    // Only the check matters: it leaves its error in the result.
    if (request.table != -1)
        (void)RecordTableOf(*records, request.table, &table, result);
}

// One record's key in an index scan: a number, or a text compared
// without case.
struct ScanKey {
    double number = 0;
    std::string text;
    int32_t record = 0;
};

ScanKey KeyOf(uint8_t type, const FieldValue& value, int32_t record)
{
    ScanKey key;
    key.record = record;
    switch (type) {
    case kFieldAlpha:
        key.text.assign(reinterpret_cast<const char*>(value.alpha + 1), value.alpha[0]);
        break;
    case kFieldDate:
        key.number = double(value.date[2]) * 10000 + double(value.date[1]) * 100 + value.date[0];
        break;
    case kFieldBoolean:
        key.number = value.word != 0 ? 1 : 0;
        break;
    default:
        key.number = NumberOfField(type, value);
        break;
    }
    for (char& c : key.text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// 124: {s32 count, s16 table (negated: from the highest key down), s16
// field}: the link's selection of the table becomes the first count of
// its records in the order of the field's index (equal keys by record
// number); the reply is the new selection's size.
void ScanIndex(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    ScanIndexRequest request;
    if (records == nullptr || !PayloadRead(DecodeScanIndex(*call.reader, call.length, &request), result))
        return;
    const int32_t count = request.count;
    const int16_t sent = request.table;
    const int16_t field = request.field;
    int16_t table = 0;
    if (!RecordTableOf(*records, sent, &table, result))
        return;
    const VTableDef* definition = records->structure->TableDef(table);
    const uint8_t type = definition->IsValidField(field) ? definition->FieldType(field) : uint8_t(0xFF);
    if (type != kFieldAlpha && type != kFieldDate && type != kFieldBoolean && !IsNumericField(type)) {
        result->error = kStoreErrNoIndex;
        return;
    }
    std::vector<int32_t> numbers;
    StoreReadingGuard reading(records->store);
    if (Failed(LinkRecordNumbers(*records, call.client, table, &numbers), result))
        return;
    std::vector<ScanKey> keys;
    keys.reserve(numbers.size());
    for (int32_t number : numbers) {
        std::vector<uint8_t> image;
        if (Failed(LinkRecordImage(*records, call.client, table, number, &image), result))
            return;
        RecordBuffer* buffer = nullptr;
        int32_t at = 0;
        if (ReadRecordImage(definition, image.data(), int32_t(image.size()), &at, false, &buffer) != 0
            || buffer == nullptr) {
            result->error = kStoreErrBadImage;
            return;
        }
        FieldValue value;
        GetRecordFieldValue(definition, buffer, field, &value);
        keys.push_back(KeyOf(type, value, number));
        ReleaseRecordBuffer(definition, buffer);
    }
    const bool descending = sent < 0;
    std::stable_sort(keys.begin(), keys.end(), [descending](const ScanKey& a, const ScanKey& b) {
        const bool before = a.text != b.text ? a.text < b.text : a.number < b.number;
        const bool after = a.text != b.text ? b.text < a.text : b.number < a.number;
        if (before || after)
            return descending ? after : before;
        return a.record < b.record;
    });
    const size_t kept = std::min<size_t>(keys.size(), size_t(std::max<int32_t>(count, 0)));
    LinkRecordState::Selection& selection = records->Link(call.client).selections[table];
    selection.records.clear();
    for (size_t i = 0; i < kept; ++i)
        selection.records.push_back(keys[i].record);
    selection.stamp = records->NextStamp();
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(int32_t(selection.records.size()));
    SetReply(result, writer);
}

// 46: {s16 link}: who works through the link, 66 bytes: the station's
// name (a 32-byte Pascal string), s16 the user logged in on it (0 none),
// the process's name (32 bytes), both names as the link's identity gave
// them (empty for a link that gave none).
void LinkUserInfo(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    LinkUserInfoRequest request;
    if (!PayloadRead(DecodeLinkUserInfo(*call.reader, call.length, &request), result))
        return;
    LinkUserInfoReply reply;
    reply.user = request.link > 0 ? dispatcher.Users().LoggedUser(request.link) : int16_t(0);
    if (request.link > 0) {
        const ServedUsers::LinkNames names = dispatcher.Users().ClientNames(request.link);
        reply.station = names.station;
        reply.process = names.process;
    }
    WireWriter writer = dispatcher.NewReply();
    WriteLinkUserInfoReply(reply, writer);
    SetReply(result, writer);
}

} // namespace

void RegisterAggregateRequests(RequestDispatcher& dispatcher)
{
    for (int16_t code : {req_sum, req_average, req_min, req_max})
        dispatcher.SetHandler(code, &FieldAggregate);
    dispatcher.SetHandler(req_userinfo, &LinkUserInfo);
    dispatcher.SetHandler(req_protecr, &ProtectTable);
    dispatcher.SetHandler(req_deprotecr, &ProtectTable);
    dispatcher.SetHandler(req_scanindex, &ScanIndex);
    dispatcher.SetHandler(req_nbusers, &CountConnected);
    dispatcher.SetHandler(req_nbuserprocess, &CountConnected);
    dispatcher.SetHandler(req_isdatabaselocked, &IsDatabaseLocked);
}
