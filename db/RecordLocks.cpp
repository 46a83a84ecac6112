#include "db/RecordLocks.h"
#include "db/RecordKeys.h"

#include "db/TableState.h"

#include "net/RequestChannel.h"

#include "protocol/StructureBytes.h"

#include "platform/toolbox/TbMemory.h"

namespace {

RequestResult SendLockRequest(int16_t code, int32_t record, int16_t table, int16_t replyDescription)
{
    return SendRecordKeyRequest(code, record, table, replyDescription);
}

} // namespace

void UnlockTableRecords(int16_t table)
{
    const TableState* state = GetTableState(table);
    int32_t keep = kNoRecord;
    if (state != nullptr && state->recordNumber >= 0 && state->loaded && !state->readOnly)
        keep = state->recordNumber;
    // Nothing is left to undo when an unlock fails: the server drops the
    // locks of a connection when it closes, and a lock still held shows to
    // the next writer as a busy record.
    (void)SendLockRequest(kReqUnlockRecords, keep, table, 0);
}

int16_t SetRecordLockState(int32_t record, int16_t table)
{
    return SendLockRequest(kReqSetRecordLock, record, table, 0).Error();
}

void UnlockRecord(int32_t record, int16_t table)
{
    // As with the table's unlock above: a failed release leaves nothing the
    // caller could mend.
    (void)SendLockRequest(kReqReleaseRecord, record, table, 0);
}

int16_t AskWhoLockedRecord(int32_t record, int16_t table)
{
    RequestResult answer = SendLockRequest(kReqWhoLockedRecord, record, table, kSwapWord);
    const uint8_t* bytes = answer.ReplyBytes(2);
    if (!answer.Succeeded() || bytes == nullptr)
        return 0;
    return LoadI16(bytes);
}
