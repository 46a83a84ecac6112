#include "db/RecordLocks.h"

#include "db/TableState.h"

#include "protocol/StructureBytes.h"

#include "framework/files/ServerRequests.h"
#include "platform/toolbox/TbMemory.h"

namespace {

OwnedHandle SendLockRequest(int16_t code, int32_t record, int16_t table, int16_t replyDescription)
{
    uint8_t payload[6];
    StoreI32(payload, record);
    StoreI16(payload + 4, table);
    return OwnedHandle(ServerRequest(code, payload, 6, kSwapRecordKey, replyDescription));
}

} // namespace

void UnlockTableRecords(int16_t table)
{
    const TableState* state = GetTableState(table);
    int32_t keep = kNoRecord;
    if (state != nullptr && state->recordNumber >= 0 && state->loaded && !state->readOnly)
        keep = state->recordNumber;
    (void)SendLockRequest(kReqUnlockRecords, keep, table, 0);
}

int16_t SetRecordLockState(int32_t record, int16_t table)
{
    (void)SendLockRequest(kReqSetRecordLock, record, table, 0);
    return ServerRequestError();
}

void UnlockRecord(int32_t record, int16_t table)
{
    (void)SendLockRequest(kReqReleaseRecord, record, table, 0);
}

int16_t AskWhoLockedRecord(int32_t record, int16_t table)
{
    OwnedHandle reply = SendLockRequest(kReqWhoLockedRecord, record, table, kSwapWord);
    if (ServerRequestError() != 0 || !reply || TbGetHandleSize(reply.Get()) < 2)
        return 0;
    return LoadI16(reinterpret_cast<const uint8_t*>(*reply.Get()));
}
