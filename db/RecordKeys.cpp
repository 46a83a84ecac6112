/*
 * Packs a record and table number, or a table number alone, into a payload for the request
 * channel.
 */
#include "db/RecordKeys.h"

#include "db/TableState.h"

#include "protocol/RecordKeyRequests.h"
#include "protocol/SessionRequests.h"

RequestResult SendRecordKeyRequest(int16_t code, int32_t record, int16_t table, int16_t replyDescription)
{
    // The table's sign must survive: DeleteRecordOnServer passes table 5 as -5 for the current
    // record.
    const auto payload = RecordKeyRequest{record, table};
    return SendServerRequest(code, payload, replyDescription);
}

RequestResult SendTableNumberRequest(int16_t code, int16_t table, int16_t replyDescription)
{
    const auto payload = TableNumberRequest{table};
    return SendServerRequest(code, payload, replyDescription);
}

void PostRecordKeyRequest(int16_t code, int32_t record, int16_t table)
{
    const auto payload = RecordKeyRequest{record, table};
    // The caller learns of no error here; SendRecordKeyRequest returns one.
    PostServerRequest(code, payload);
}
