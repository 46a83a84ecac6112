#include "db/QuerySettings.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordLocks.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"

#include "protocol/QueryDestination.h"
#include "protocol/QueryRequests.h"
#include "protocol/SharedRequestCodes.h"
#include "protocol/StructureBytes.h"

#include "net/RequestChannel.h"

#include "platform/toolbox/TbMemory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The server set that carries a query's records into a client set: a name
// no client set has (it does not begin with the local prefix) and no method
// writes (it begins with a control character).
constexpr unsigned char kClientSetCarrier[] = "\x0D\x01QueryResult$";

// What was last sent on a link; a link never sent to holds the plain
// settings (as the server starts it).
struct SentSettings {
    int16_t kind = 0;
    unsigned char name[82] = {};
    int32_t lockNumber = 0;
    int32_t limit = 0;
};
std::map<const void*, SentSettings> sSent;

const void* CurrentLink()
{
    return CurrentConnectionRecord().link;
}

bool SameDestination(const SentSettings& sent, const DatabaseProcess& process)
{
    return sent.kind == process.queryDestinationKind && sent.lockNumber == process.queryLockNumber
        && std::memcmp(sent.name, process.queryDestinationName, size_t(process.queryDestinationName[0]) + 1) == 0;
}

bool IntoClientSet(const DatabaseProcess& process)
{
    return process.queryDestinationKind == kDestinationSet && IsClientSetName(process.queryDestinationName);
}

// The block in the wire order, always with the lock number; remembered as
// the link's when the server took it.
int16_t SendDestinationBlock(const DatabaseProcess& process)
{
    SearchDestinationRequest request;
    request.kind = process.queryDestinationKind;
    const unsigned char* name = IntoClientSet(process) ? kClientSetCarrier : process.queryDestinationName;
    const uint8_t length = std::min<uint8_t>(name[0], uint8_t(kQueryDestinationMaxName));
    request.name[0] = length;
    std::memcpy(request.name + 1, name + 1, length);
    // The variable's reference is the client's own: the server is sent none.
    // The lock word goes as 1: the number is always sent with it.
    request.lockWord = 1;
    request.withLockNumber = true;
    request.lockNumber = process.queryLockNumber;
    const int16_t err = SendServerRequest(req_SetSearchDest, request).Error();
    if (err == 0) {
        SentSettings& sent = sSent[CurrentLink()];
        sent.kind = process.queryDestinationKind;
        std::memcpy(sent.name, process.queryDestinationName, sizeof sent.name);
        sent.lockNumber = process.queryLockNumber;
    }
    return err;
}

int16_t SendLimit(const DatabaseProcess& process)
{
    const auto payload = SearchLimitRequest{process.queryLimit};
    const int16_t err = SendServerRequest(req_SetSearchLimit, payload).Error();
    if (err == 0)
        sSent[CurrentLink()].limit = process.queryLimit;
    return err;
}

} // namespace

int16_t SetQueryLimit(int32_t limit)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.queryLimit = limit > 0 ? limit : 0;
    return SendLimit(process);
}

int16_t SetQueryDestination(int16_t kind, const unsigned char* name)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    const uint8_t length = name != nullptr ? std::min<uint8_t>(name[0], uint8_t(kQueryDestinationMaxName)) : 0;
    if (kind < kDestinationSelection || kind > kDestinationVariable
        || (length == 0 && kind != kDestinationVariable))
        kind = kDestinationSelection;
    process.queryDestinationKind = kind;
    std::memset(process.queryDestinationName, 0, sizeof process.queryDestinationName);
    process.queryDestinationName[0] = length;
    if (length > 0)
        std::memcpy(process.queryDestinationName + 1, name + 1, length);
    return SendDestinationBlock(process);
}

int16_t SetQueryLock(int32_t number)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.queryLockWord = 1;
    process.queryLockNumber = number;
    return SendDestinationBlock(process);
}

int16_t SendQuerySettingsForQuery()
{
    const DatabaseProcess& process = CurrentDatabaseProcess();
    const auto found = sSent.find(CurrentLink());
    const SentSettings sent = found != sSent.end() ? found->second : SentSettings();
    int16_t err = 0;
    if (!SameDestination(sent, process))
        err = SendDestinationBlock(process);
    if (sent.limit != process.queryLimit) {
        const int16_t limitErr = SendLimit(process);
        if (err == 0)
            err = limitErr;
    }
    return err;
}

void FinishQueryDestination(int16_t table, int32_t count)
{
    (void)table;
    const DatabaseProcess& process = CurrentDatabaseProcess();
    if (process.queryDestinationKind == kDestinationVariable) {
        DbAssignQueryDestination(count < 0 ? 0 : count);
        return;
    }
    if (!IntoClientSet(process))
        return;
    unsigned char name[82];
    std::memcpy(name, process.queryDestinationName, sizeof name);
    // The query's own error is the one reported; a set the server did not
    // fill leaves the client set as it was.
    if (CopySet(kClientSetCarrier, name) == 0)
        (void)ClearSet(kClientSetCarrier);   // the carrier is the query's own: gone either way
}

int32_t PlaceClientQueryResult(Handle bits, int32_t bitCount, Handle createdBits, int32_t createdCount, int16_t table,
    int16_t* error)
{
    *error = 0;
    if (bits == nullptr || *bits == nullptr)
        return 0;
    const bool created = createdBits != nullptr && *createdBits != nullptr && createdCount > 0;
    const DatabaseProcess& process = CurrentDatabaseProcess();
    std::vector<int32_t> numbers;
    // Each table's records in order, the stored ones first; those past the
    // limit lose their bits.
    auto collect = [&](Handle table, int32_t count, int32_t first) {
        auto* bytes = reinterpret_cast<uint8_t*>(*table);
        const int32_t usable = std::min<int32_t>(count, TbGetHandleSize(table) * 8);
        for (int32_t n = 0; n < usable; ++n) {
            if (((bytes[n / 8] >> (n % 8)) & 1) == 0)
                continue;
            if (process.queryLimit > 0 && int32_t(numbers.size()) >= process.queryLimit)
                bytes[n / 8] = uint8_t(bytes[n / 8] & ~(1u << (n % 8)));   // past the limit
            else
                numbers.push_back(first + n);
        }
    };
    collect(bits, bitCount, 0);
    if (created)
        collect(createdBits, createdCount, kFirstTransactionRecord);
    auto keep = [error](int16_t err) {
        if (*error == 0)
            *error = err;
    };
    if (process.queryLockNumber != 0) {
        std::vector<int32_t> refused;
        for (int32_t record : numbers) {
            if (SetRecordLockState(record, table) != 0)
                refused.push_back(record);
        }
        keep(SendLockedSet(table, int32_t(refused.size()), refused.data()));
    }
    // The stored records become the selection, then those of the
    // transaction join them.
    auto toSelection = [&]() {
        keep(BitTableToSelection(bits, table));
        if (created)
            keep(NewRangeBitsToSelection(createdBits, table));
    };
    const int32_t count = int32_t(numbers.size());
    switch (process.queryDestinationKind) {
    case kDestinationSet:
        keep(MakeSetFromRecordNumbers(table, process.queryDestinationName, kNumbersToSet, count, numbers.data()));
        break;
    case kDestinationNamedSelection: {
        // The records found pass through the selection into the named one;
        // the selection comes back with its position.
        KeptSelection kept(table);
        toSelection();
        keep(CopyNamedSelection(process.queryDestinationName, table));
        break;
    }
    case kDestinationVariable:
        DbAssignQueryDestination(count);
        break;
    default:
        toSelection();
        break;
    }
    return count;
}

namespace {
int32_t sKeptSelections = 0;
} // namespace

KeptSelection::KeptSelection(int16_t table)
{
    // Each scope its own name: scopes nest.
    const std::string name = "\x01Kept" + std::to_string(++sKeptSelections) + "$";
    fName[0] = uint8_t(std::min<size_t>(name.size(), sizeof fName - 1));
    std::memcpy(fName + 1, name.data(), fName[0]);
    fKept = CopyNamedSelection(fName, table) == 0;   // a failure is reported by the copy
}

KeptSelection::~KeptSelection()
{
    --sKeptSelections;
    if (!fKept)
        return;
    (void)UseNamedSelection(fName);     // reports its own failure
    (void)ClearNamedSelection(fName);   // a named selection left behind goes with the link
}

void ForgetSentQuerySettings()
{
    sSent.clear();
}

PlainQueryScope::PlainQueryScope()
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    fKind = process.queryDestinationKind;
    std::memcpy(fName, process.queryDestinationName, sizeof fName);
    fLockWord = process.queryLockWord;
    fLockNumber = process.queryLockNumber;
    fLimit = process.queryLimit;
    process.queryDestinationKind = kDestinationSelection;
    process.queryDestinationName[0] = 0;
    process.queryLockNumber = 0;
    process.queryLimit = 0;
}

PlainQueryScope::~PlainQueryScope()
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.queryDestinationKind = fKind;
    std::memcpy(process.queryDestinationName, fName, sizeof fName);
    process.queryLockWord = fLockWord;
    process.queryLockNumber = fLockNumber;
    process.queryLimit = fLimit;
}
