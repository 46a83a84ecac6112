#include "db/RecordKeys.h"

#include "db/TableState.h"

#include "protocol/RecordKeyRequests.h"
#include "protocol/SessionRequests.h"

RequestResult SendRecordKeyRequest(int16_t code, int32_t record, int16_t table, int16_t replyDescription)
{
    const std::vector<uint8_t> payload = EncodeRecordKey(RecordKeyRequest{record, table}, ServerOrderDiffers());
    return SendServerRequest(code, payload.data(), int32_t(payload.size()), 0, replyDescription);
}

RequestResult SendTableNumberRequest(int16_t code, int16_t table, int16_t replyDescription)
{
    const std::vector<uint8_t> payload = EncodeTableNumber(TableNumberRequest{table}, ServerOrderDiffers());
    return SendServerRequest(code, payload.data(), int32_t(payload.size()), 0, replyDescription);
}

void PostRecordKeyRequest(int16_t code, int32_t record, int16_t table)
{
    const std::vector<uint8_t> payload = EncodeRecordKey(RecordKeyRequest{record, table}, ServerOrderDiffers());
    PostServerRequest(code, payload.data(), int32_t(payload.size()), 0);
}
