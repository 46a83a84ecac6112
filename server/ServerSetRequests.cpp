// The server side of sets and named selections: the server sets (requests
// 152 to 162, 167), record numbers to and from sets and selections (171,
// 183), a selection as a bit table and a record's place in it (20, 21),
// the records highlighted in a list (114) and the named selections (83 to
// 86). A set holds record numbers of one table with its current record; a
// name is found without regard to ASCII case. A name that begins with the
// interprocess prefix ("<>", or the Mac lozenge that stands for it) names
// a set of the user's program, shared by every link logged in as that user
// (its processes) and by no other user's: another user's link finds no
// set of that name, and makes its own. The other names belong to the link
// and go with it. Set errors go out as kSetErrBase - code.
//
// Bit tables: bit n (record number n) is bit n & 7 of byte n / 8. A set
// node (157, 158): s32 link (not used), s32 current record, s16 table
// (negated: the bits stand for the numbers from kFirstTransactionRecord),
// s32 bit count, name81 at 14, an unused byte, the bits from 96.
#include "server/ServerRecordRequests.h"

#include "server/RecordStore.h"
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"

#include "protocol/PasswordRequests.h"
#include "protocol/QueryDestination.h"
#include "protocol/SetRequests.h"
#include "protocol/VStructure.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kName81 = 81;
constexpr uint8_t kMacLozenge = 0xD7;
constexpr int16_t kIntersection = 1;
constexpr int16_t kUnion = 2;
constexpr int16_t kDifference = 3;
// Bits a set node may carry: every record number below the transaction range.
constexpr int32_t kMostBits = kFirstTransactionRecord;

// A name as given (Pascal string) and its key: the lozenge replaced by the
// interprocess prefix, ASCII folded to capitals.
struct SetName {
    std::string given;
    std::string key;
    bool shared = false;
};

SetName NameOf(const uint8_t* bytes, int32_t length)
{
    SetName name;
    name.given.assign(reinterpret_cast<const char*>(bytes), size_t(length));
    std::string key = name.given;
    if (!key.empty() && uint8_t(key[0]) == kMacLozenge)
        key.replace(0, 1, "<>");
    for (char& c : key) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    name.shared = key.compare(0, 2, "<>") == 0;
    name.key = key;
    return name;
}

SetName NameOf(const std::string& given)
{
    return NameOf(reinterpret_cast<const uint8_t*>(given.data()), int32_t(given.size()));
}

// The name81 that is the whole of a request's payload.
bool ReadSetName(const RequestCall& call, SetName* name)
{
    SetNameRequest request;
    if (!DecodeSetName(*call.reader, call.length, /*transactionParts=*/false, &request))
        return false;
    *name = NameOf(request.name);
    return true;
}

std::map<std::string, ServerRecordSet>& SetsFor(ServedRecords& records, int16_t client, const SetName& name)
{
    return name.shared ? records.sharedSets[records.CallerUser()] : records.Link(client).sets;
}

ServerRecordSet* FindSet(ServedRecords& records, int16_t client, const SetName& name, DispatchResult* result)
{
    auto& sets = SetsFor(records, client, name);
    auto found = sets.find(name.key);
    if (found == sets.end()) {
        result->error = kSetErrNoSet;
        return nullptr;
    }
    // A set shared between links may be of a table this link may not use.
    if (!records.CallerMayUseTable(found->second.table)) {
        result->error = kErrNotAllowed;
        return nullptr;
    }
    return &found->second;
}

std::map<std::string, NamedSelection>& SelectionsFor(ServedRecords& records, int16_t client, const SetName& name)
{
    return name.shared ? records.sharedSelections[records.CallerUser()] : records.Link(client).namedSelections;
}

void ReplaceSelection(ServedRecords& records, int16_t client, int16_t table, std::vector<int32_t> numbers)
{
    LinkRecordState::Selection& selection = records.Link(client).selections[table];
    selection.records = std::move(numbers);
    selection.stamp = records.NextStamp();
}

// A table number sent as s32 (sign-extended), checked.
bool TableOf32(const ServedRecords& records, int32_t sent, int16_t* table, DispatchResult* result)
{
    if (sent < -32768 || sent > 32767) {
        result->error = kStoreErrNoTable;
        return false;
    }
    return RecordTableOf(records, int16_t(sent), table, result);
}

// Bits of the record numbers from first, below first + count.
std::vector<uint8_t> BitsOf(const std::set<int32_t>& numbers, int32_t first, int32_t count)
{
    std::vector<uint8_t> bits(size_t((count + 7) / 8), 0);
    for (auto it = numbers.lower_bound(first); it != numbers.end() && *it - first < count; ++it) {
        const int32_t n = *it - first;
        bits[size_t(n / 8)] |= uint8_t(1u << (n & 7));
    }
    return bits;
}

// --- sets ---

// 152: {s32 record, name81}; the reply is the s16 member flag.
void IsInSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SetMemberRequest request;
    if (records == nullptr || !PayloadRead(DecodeSetMember(*call.reader, call.length, &request), result))
        return;
    const ServerRecordSet* set = FindSet(*records, call.client, NameOf(request.name), result);
    if (set == nullptr)
        return;
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(set->records.count(request.record) != 0 ? 1 : 0);
    SetReply(result, writer);
}

// 153: {name81}; the reply is the s32 count.
void CountSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SetName name;
    if (records == nullptr || !PayloadRead(ReadSetName(call, &name), result))
        return;
    const ServerRecordSet* set = FindSet(*records, call.client, name, result);
    if (set == nullptr)
        return;
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(int32_t(set->records.size()));
    SetReply(result, writer);
}

// 154: {name81, a byte, s32 table, s32 position}: the set of the link's
// selection, its current record the one at the position (-1 outside).
// 155: {name81, a byte, s32 table}: an empty set.
void CreateSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SetCommandRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeSetCommand(*call.reader, call.length, call.code, &request), result)
        || !TableOf32(*records, request.table, &table, result))
        return;
    const SetName name = NameOf(request.name);
    const int32_t position = call.code == req_ens_createemptyset ? -1 : request.record;
    ServerRecordSet set;
    set.table = table;
    if (call.code == req_ens_createset) {
        const std::vector<int32_t>& selection = records->Link(call.client).selections[table].records;
        set.records.insert(selection.begin(), selection.end());
        set.current = position >= 0 && position < int32_t(selection.size()) ? selection[size_t(position)] : -1;
    } else {
        set.current = 0;
    }
    SetsFor(*records, call.client, name)[name.key] = std::move(set);
}

// 156: {name81, a byte, s32 table, s32 record, s32 1 add / 0 remove}.
void AddToSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SetCommandRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeSetCommand(*call.reader, call.length, call.code, &request), result)
        || !TableOf32(*records, request.table, &table, result))
        return;
    const SetName name = NameOf(request.name);
    const int32_t record = request.record;
    const int32_t include = request.include;
    ServerRecordSet* set = FindSet(*records, call.client, name, result);
    if (set == nullptr)
        return;
    if (set->table != table) {
        result->error = kSetErrOtherTable;
        return;
    }
    if (record < 0) {
        result->error = kStoreErrNoRecord;
        return;
    }
    if (include != 0)
        set->records.insert(record);
    else
        set->records.erase(record);
}

// 157: a whole set node. A node of a negated table carries the numbers of
// the transaction range and joins the set of that name.
void ReceiveSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SetNodeRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeSetNode(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const int32_t count = request.bitCount;
    if (count > kMostBits) {
        result->error = kServerErrBadPayload;
        return;
    }
    const int16_t sentTable = request.table;
    const int32_t current = request.current;
    const SetName name = NameOf(request.name);
    const uint8_t* bits = request.bits.data();
    const int32_t first = sentTable < 0 ? kFirstTransactionRecord : 0;
    auto& sets = SetsFor(*records, call.client, name);
    ServerRecordSet& set = sets[name.key];
    if (sentTable > 0 || set.table != table) {
        set = ServerRecordSet();
        set.table = table;
        set.current = current;
    }
    for (int32_t n = 0; n < count; ++n) {
        if ((bits[n / 8] >> (n & 7)) & 1)
            set.records.insert(first + n);
    }
}

// 158: {name81}; the reply is the set's node, its bits up to the table's
// record count (and two spare bytes). A name whose length byte is negated
// asks for the set's transaction part instead: the node's table negated,
// its bits the numbers from kFirstTransactionRecord up to the highest one
// the set holds.
void SendSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    if (records == nullptr)
        return;
    SetNameRequest request;
    if (!PayloadRead(DecodeSetName(*call.reader, call.length, /*transactionParts=*/true, &request), result))
        return;
    const bool transactionPart = request.transactionPart;
    const SetName name = NameOf(request.name);
    const ServerRecordSet* set = FindSet(*records, call.client, name, result);
    if (set == nullptr)
        return;
    int32_t first = 0;
    int32_t range = 0;
    if (transactionPart) {
        first = kFirstTransactionRecord;
        if (!set->records.empty() && *set->records.rbegin() >= first)
            range = *set->records.rbegin() - first + 1;
    } else if (Failed(records->store->RecordRange(set->table, &range), result)) {
        return;
    }
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(0);
    writer.PutS32(set->current);
    writer.PutS16(transactionPart ? int16_t(-set->table) : set->table);
    writer.PutS32(range);
    uint8_t field[kName81] = {};
    field[0] = uint8_t(name.given.size());
    std::memcpy(field + 1, name.given.data(), name.given.size());
    writer.PutBytes(field, kName81);
    writer.PutU8(0);
    std::vector<uint8_t> bits = BitsOf(set->records, first, range);
    bits.resize(bits.size() + 2, 0);
    writer.PutBytes(bits.data(), int32_t(bits.size()));
    SetReply(result, writer);
}

// 159: {name81}; no reply. Deleting a set that does not exist is no error.
void DeleteSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SetName name;
    if (records != nullptr && PayloadRead(ReadSetName(call, &name), result))
        SetsFor(*records, call.client, name).erase(name.key);
}

// 160: {name81}: the set becomes the link's selection of its table; the
// reply is the s16 table and the s32 position of the set's current record
// in it (0 when it is not there).
void UseSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SetName name;
    if (records == nullptr || !PayloadRead(ReadSetName(call, &name), result))
        return;
    const ServerRecordSet* set = FindSet(*records, call.client, name, result);
    if (set == nullptr)
        return;
    std::vector<int32_t> numbers(set->records.begin(), set->records.end());
    auto at = std::find(numbers.begin(), numbers.end(), set->current);
    const int32_t position = at == numbers.end() ? 0 : int32_t(at - numbers.begin());
    const int16_t table = set->table;
    ReplaceSelection(*records, call.client, table, std::move(numbers));
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(table);
    writer.PutS32(position);
    SetReply(result, writer);
}

// 161: {s16 operation (1 intersection, 2 union, 3 difference), the first,
// second and result names as Pascal strings of their own length}.
void CombineSets(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    CombineSetsRequest request;
    if (records == nullptr || !PayloadRead(DecodeCombineSets(*call.reader, call.length, &request), result))
        return;
    const int16_t operation = request.operation;
    const SetName first = NameOf(request.first);
    const SetName second = NameOf(request.second);
    const SetName target = NameOf(request.result);
    if (operation < kIntersection || operation > kDifference) {
        result->error = kServerErrBadPayload;
        return;
    }
    const ServerRecordSet* a = FindSet(*records, call.client, first, result);
    const ServerRecordSet* b = a == nullptr ? nullptr : FindSet(*records, call.client, second, result);
    if (b == nullptr)
        return;
    if (a->table != b->table) {
        result->error = kSetErrOtherTable;
        return;
    }
    ServerRecordSet combined;
    combined.table = a->table;
    auto out = std::inserter(combined.records, combined.records.end());
    if (operation == kIntersection)
        std::set_intersection(a->records.begin(), a->records.end(), b->records.begin(), b->records.end(), out);
    else if (operation == kUnion)
        std::set_union(a->records.begin(), a->records.end(), b->records.begin(), b->records.end(), out);
    else
        std::set_difference(a->records.begin(), a->records.end(), b->records.begin(), b->records.end(), out);
    combined.current = a->current >= 0 && combined.records.count(a->current) != 0 ? a->current : 0;
    SetsFor(*records, call.client, target)[target.key] = std::move(combined);
}

// 162: {source and destination names as Pascal strings of their own length}.
void CopySet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    CopySetRequest request;
    if (records == nullptr || !PayloadRead(DecodeCopySet(*call.reader, call.length, &request), result))
        return;
    const SetName source = NameOf(request.source);
    const SetName destination = NameOf(request.destination);
    const ServerRecordSet* set = FindSet(*records, call.client, source, result);
    if (set != nullptr) {
        ServerRecordSet copy = *set;
        SetsFor(*records, call.client, destination)[destination.key] = std::move(copy);
    }
}

// 167: {name81}; the reply is the set's s16 table, 0 when there is no such set.
void SetTable(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SetName name;
    if (records == nullptr || !PayloadRead(ReadSetName(call, &name), result))
        return;
    const auto& sets = SetsFor(*records, call.client, name);
    auto found = sets.find(name.key);
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(found == sets.end() ? int16_t(0) : found->second.table);
    SetReply(result, writer);
}

// --- record numbers, selections as bits ---

// 171: {name in 82 bytes (empty: the table's selection), s16 0, s16 table,
// s16 mode, s32 count, count s32 record numbers}: the numbers become the
// link's selection or the set of that name.
void NumbersToSelectionOrSet(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    NumbersToSetRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeNumbersToSet(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const SetName name = NameOf(request.name);
    std::vector<int32_t> numbers = std::move(request.numbers);
    if (std::any_of(numbers.begin(), numbers.end(), [](int32_t n) { return n < 0; })) {
        result->error = kStoreErrNoRecord;
        return;
    }
    if (name.given.empty()) {
        ReplaceSelection(*records, call.client, table, std::move(numbers));
        return;
    }
    ServerRecordSet set;
    set.table = table;
    set.records.insert(numbers.begin(), numbers.end());
    SetsFor(*records, call.client, name)[name.key] = std::move(set);
}

// 183: {s16 table, a name of at most 81 characters (empty: the link's
// selection), 88 bytes}; the reply is the s32 record numbers.
void RecordNumbersOf(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    RecordNumbersRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeRecordNumbers(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const SetName name = NameOf(request.name);
    std::vector<int32_t> numbers;
    if (name.given.empty()) {
        numbers = records->Link(call.client).selections[table].records;
    } else {
        const ServerRecordSet* set = FindSet(*records, call.client, name, result);
        if (set == nullptr)
            return;
        if (set->table != table) {
            result->error = kSetErrOtherTable;
            return;
        }
        numbers.assign(set->records.begin(), set->records.end());
    }
    WireWriter writer = dispatcher.NewReply();
    for (int32_t n : numbers)
        writer.PutS32(n);
    SetReply(result, writer);
}

// 20: {s16 table, negated for the transaction range}; the reply is the
// bit table of the link's selection: the table's record count of bits, or
// for the transaction range as many as its highest number needs.
void SelectionBits(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SelectionBitsRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeSelectionBits(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const int16_t sentTable = request.table;
    const std::vector<int32_t>& selection = records->Link(call.client).selections[table].records;
    const std::set<int32_t> numbers(selection.begin(), selection.end());
    int32_t first = 0;
    int32_t count = 0;
    if (sentTable < 0) {
        first = kFirstTransactionRecord;
        count = numbers.empty() || *numbers.rbegin() < first ? 0 : *numbers.rbegin() - first + 1;
    } else if (Failed(records->store->RecordRange(table, &count), result)) {
        return;
    }
    std::vector<uint8_t> bits = BitsOf(numbers, first, count);
    SetReply(result, std::move(bits));
}

// 21: {s16 table, s32 record}; the reply is the s32 position of the record
// in the link's selection, -1 when it is not there.
void PositionInSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    SelectionPositionRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeSelectionPosition(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const int32_t record = request.record;
    const std::vector<int32_t>& selection = records->Link(call.client).selections[table].records;
    auto at = std::find(selection.begin(), selection.end(), record);
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(at == selection.end() ? -1 : int32_t(at - selection.begin()));
    SetReply(result, writer);
}

// 114: {s16 table (negated: the transaction range), s32 first, s32
// second}: the records at the positions first to second (either order,
// clamped to the selection) of the link's selection, highlighted in a list
// of the client; the reply is their bit table, as for request 20.
void HighlightedBits(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    HighlightedRowsRequest request;
    int16_t table = 0;
    if (records == nullptr || !PayloadRead(DecodeHighlightedRows(*call.reader, call.length, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const int16_t sentTable = request.table;
    const int32_t first = request.first;
    const int32_t second = request.second;
    const std::vector<int32_t>& selection = records->Link(call.client).selections[table].records;
    std::set<int32_t> numbers;
    const int64_t last = int64_t(selection.size()) - 1;
    const int64_t from = std::clamp<int64_t>(std::min(first, second), 0, last + 1);
    const int64_t to = std::clamp<int64_t>(std::max(first, second), -1, last);
    for (int64_t position = from; position <= to; ++position)
        numbers.insert(selection[size_t(position)]);
    int32_t start = 0;
    int32_t count = 0;
    if (sentTable < 0) {
        start = kFirstTransactionRecord;
        count = numbers.empty() || *numbers.rbegin() < start ? 0 : *numbers.rbegin() - start + 1;
    } else if (Failed(records->store->RecordRange(table, &count), result)) {
        return;
    }
    SetReply(result, BitsOf(numbers, start, count));
}

// --- named selections ---

// 83 (copy) and 86 (cut): {s16 table, name81, a byte, s32 position}; the
// link's selection is kept under the name; a cut empties it.
void KeepNamedSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    NamedSelectionRequest request;
    int16_t table = 0;
    if (records == nullptr
        || !PayloadRead(DecodeNamedSelection(*call.reader, call.length, /*withPosition=*/true, &request), result)
        || !RecordTableOf(*records, request.table, &table, result))
        return;
    const SetName name = NameOf(request.name);
    const int32_t position = request.position;
    NamedSelection kept;
    kept.table = table;
    kept.position = position;
    kept.records = records->Link(call.client).selections[table].records;
    SelectionsFor(*records, call.client, name)[name.key] = std::move(kept);
    if (call.code == req_moveselect)
        ReplaceSelection(*records, call.client, table, {});
}

// 84: {s16 not used, name81, ...}: the named selection becomes the link's
// selection of its table; the reply is the s16 table (-1: no such named
// selection) and the s32 position kept with it.
void UseNamedSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    NamedSelectionRequest request;
    if (records == nullptr
        || !PayloadRead(DecodeNamedSelection(*call.reader, call.length, /*withPosition=*/false, &request), result))
        return;
    const SetName name = NameOf(request.name);
    auto& selections = SelectionsFor(*records, call.client, name);
    auto found = selections.find(name.key);
    WireWriter writer = dispatcher.NewReply();
    if (found != selections.end() && !records->CallerMayUseTable(found->second.table)) {
        result->error = kErrNotAllowed;
        return;
    }
    if (found == selections.end()) {
        writer.PutS16(-1);
        writer.PutS32(0);
    } else {
        ReplaceSelection(*records, call.client, found->second.table, found->second.records);
        writer.PutS16(found->second.table);
        writer.PutS32(found->second.position);
    }
    SetReply(result, writer);
}

// 85: {s16 not used, name81, ...}; no reply.
void ClearNamedSelection(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    NamedSelectionRequest request;
    if (records != nullptr
        && PayloadRead(DecodeNamedSelection(*call.reader, call.length, /*withPosition=*/false, &request), result))
        SelectionsFor(*records, call.client, NameOf(request.name)).erase(NameOf(request.name).key);
}

} // namespace

std::vector<int32_t> PlaceQueryResult(ServedRecords& records, int16_t client, int16_t table,
    std::vector<int32_t> found)
{
    LinkRecordState& link = records.Link(client);
    if (link.queryLimit > 0 && int64_t(found.size()) > link.queryLimit)
        found.resize(size_t(link.queryLimit));
    if (link.queryLockNumber != 0) {
        ServerRecordSet refused;
        refused.table = table;
        for (int32_t record : found) {
            if (!records.TakeLock(client, table, record))
                refused.records.insert(record);
        }
        link.sets[NameOf(reinterpret_cast<const uint8_t*>("LockedSet"), 9).key] = std::move(refused);
    }
    const SetName name = NameOf(reinterpret_cast<const uint8_t*>(link.queryDestinationName.data()),
        int32_t(link.queryDestinationName.size()));
    switch (link.queryDestination) {
    case kDestinationSet: {
        ServerRecordSet set;
        set.table = table;
        set.records.insert(found.begin(), found.end());
        SetsFor(records, client, name)[name.key] = std::move(set);
        break;
    }
    case kDestinationNamedSelection: {
        NamedSelection kept;
        kept.table = table;
        kept.records = found;
        SelectionsFor(records, client, name)[name.key] = std::move(kept);
        break;
    }
    case kDestinationVariable:
        break;
    default:
        ReplaceSelection(records, client, table, found);
        break;
    }
    return found;
}

void RegisterSetRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_ens_isdedans, &IsInSet);
    dispatcher.SetHandler(req_ens_cardinal, &CountSet);
    dispatcher.SetHandler(req_ens_createset, &CreateSet);
    dispatcher.SetHandler(req_ens_createemptyset, &CreateSet);
    dispatcher.SetHandler(req_ens_addtoset, &AddToSet);
    dispatcher.SetHandler(req_ens_sendset, &ReceiveSet);
    dispatcher.SetHandler(req_ens_getset, &SendSet);
    dispatcher.SetHandler(req_ens_deleteset, &DeleteSet);
    dispatcher.SetHandler(req_ens_useset, &UseSet);
    dispatcher.SetHandler(req_ens_melange, &CombineSets);
    dispatcher.SetHandler(req_ens_copy, &CopySet);
    dispatcher.SetHandler(req_ens_findfile, &SetTable);
    dispatcher.SetHandler(req_RecNumsToSelOrSet, &NumbersToSelectionOrSet);
    dispatcher.SetHandler(req_SelToRecNums, &RecordNumbersOf);
    dispatcher.SetHandler(req_seltosheet, &SelectionBits);
    dispatcher.SetHandler(req_getnumficinsel, &PositionInSelection);
    dispatcher.SetHandler(req_selinlist, &HighlightedBits);
    dispatcher.SetHandler(req_copyselet, &KeepNamedSelection);
    dispatcher.SetHandler(req_moveselect, &KeepNamedSelection);
    dispatcher.SetHandler(req_useselect, &UseNamedSelection);
    dispatcher.SetHandler(req_killselect, &ClearNamedSelection);
}
