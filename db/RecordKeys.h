// The requests that carry a record key alone (protocol/RecordKeyRequests.h),
// sent for the running process in the server's byte order.
#pragma once

#include "net/RequestChannel.h"

#include <cstdint>

// Sends the key and answers the exchange as SendServerRequest does.
RequestResult SendRecordKeyRequest(int16_t code, int32_t record, int16_t table, int16_t replyDescription = 0);
// Posts the key without waiting for the reply (PostServerRequest).
void PostRecordKeyRequest(int16_t code, int32_t record, int16_t table);
// Sends a request whose payload is a table's number alone
// (protocol/SessionRequests.h): a selection's deletion, a sequence number,
// a table's read-only state.
RequestResult SendTableNumberRequest(int16_t code, int16_t table, int16_t replyDescription = 0);
