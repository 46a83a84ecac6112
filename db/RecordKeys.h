// The requests that carry a record key alone (protocol/RecordKeyRequests.h),
// sent for the running process in the server's byte order.
#pragma once

#include "net/RequestChannel.h"

#include <cstdint>

// Sends the key and answers the exchange as SendServerRequest does.
RequestResult SendRecordKeyRequest(int16_t code, int32_t record, int16_t table, int16_t replyDescription = 0);
// Posts the key without waiting for the reply (PostServerRequest).
void PostRecordKeyRequest(int16_t code, int32_t record, int16_t table);
