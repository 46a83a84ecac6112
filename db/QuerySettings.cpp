#include "db/QuerySettings.h"

#include "db/DatabaseClientHooks.h"
#include "db/TableState.h"
#include "db/UserSets.h"

#include "protocol/QueryDestination.h"
#include "protocol/StructureBytes.h"

#include "net/RequestChannel.h"

#include <algorithm>
#include <cstring>

namespace {

// The server set that carries a query's records into a client set: a name
// no client set has (it does not begin with the local prefix) and no method
// writes (it begins with a control character).
constexpr unsigned char kClientSetCarrier[] = "\x0D\x01QueryResult$";

bool IntoClientSet(const DatabaseProcess& process)
{
    return process.queryDestinationKind == kDestinationSet && IsClientSetName(process.queryDestinationName);
}

// The block in the wire order; withNumber adds the lock number.
int16_t SendDestinationBlock(const DatabaseProcess& process, bool withNumber)
{
    uint8_t block[kQueryDestinationLockedSize] = {};
    StoreI16(block + kQueryDestinationKindOffset, process.queryDestinationKind);
    const unsigned char* name = IntoClientSet(process) ? kClientSetCarrier : process.queryDestinationName;
    const uint8_t length = std::min<uint8_t>(name[0], uint8_t(kQueryDestinationMaxName));
    block[kQueryDestinationNameOffset] = length;
    std::memcpy(block + kQueryDestinationNameOffset + 1, name + 1, length);
    // The variable's reference is the client's own: the server is sent none.
    StoreI16(block + kQueryDestinationLockWordOffset, process.queryLockWord);
    std::memcpy(block + kQueryDestinationLockNumberOffset, &process.queryLockNumber, 4);
    if (ServerOrderDiffers()) {
        Swap16At(block + kQueryDestinationKindOffset);
        Swap16At(block + kQueryDestinationLockWordOffset);
        Swap32At(block + kQueryDestinationLockNumberOffset);
    }
    return SendServerRequest(req_SetSearchDest, block,
        withNumber ? kQueryDestinationLockedSize : kQueryDestinationBlockSize, 0, 0)
        .Error();
}

} // namespace

int16_t SetQueryLimit(int32_t limit)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.queryLimit = limit > 0 ? limit : 0;
    uint8_t payload[kQueryLimitPayloadSize];
    std::memcpy(payload, &process.queryLimit, 4);
    if (ServerOrderDiffers())
        Swap32At(payload);
    return SendServerRequest(req_SetSearchLimit, payload, kQueryLimitPayloadSize, 0, 0).Error();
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
    return SendDestinationBlock(process, /*withNumber=*/false);
}

int16_t SetQueryLock(int32_t number)
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.queryLockWord = 1;
    process.queryLockNumber = number;
    return SendDestinationBlock(process, /*withNumber=*/true);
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
        (void)ClearSet(kClientSetCarrier);
}

PlainQueryScope::PlainQueryScope()
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    fChanged = process.queryDestinationKind != kDestinationSelection || process.queryLimit != 0
        || process.queryLockNumber != 0;
    if (!fChanged)
        return;
    fKind = process.queryDestinationKind;
    std::memcpy(fName, process.queryDestinationName, sizeof fName);
    fLockWord = process.queryLockWord;
    fLockNumber = process.queryLockNumber;
    fLimit = process.queryLimit;
    // A refused request leaves the server's settings: the query then runs
    // with them, as the process asked before.
    process.queryDestinationKind = kDestinationSelection;
    process.queryDestinationName[0] = 0;
    process.queryLockNumber = 0;
    (void)SendDestinationBlock(process, /*withNumber=*/true);
    (void)SetQueryLimit(0);
}

PlainQueryScope::~PlainQueryScope()
{
    if (!fChanged)
        return;
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.queryDestinationKind = fKind;
    std::memcpy(process.queryDestinationName, fName, sizeof fName);
    process.queryLockWord = fLockWord;
    process.queryLockNumber = fLockNumber;
    (void)SendDestinationBlock(process, /*withNumber=*/true);
    (void)SetQueryLimit(fLimit);
}
