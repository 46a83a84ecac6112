// A process's transaction on the server: started with request 11, ended
// by validation (12) or cancellation (13). While it is open the records the
// process creates carry temporary numbers from kFirstTransactionRecord on
// and the process's sets keep companions for them (UserSets.h). One
// process at a time may hold an exclusive transaction; a process that
// starts any transaction waits, yielding, while another holds one.
#pragma once

#include <cstdint>

// The language error of a validation after an operation inside the
// transaction failed (the transaction is cancelled instead).
constexpr int16_t kErrTransactionFailed = 9445;

// Request 11. A start inside an open transaction does nothing (they do
// not nest). The server's refusal comes back and leaves the process
// outside a transaction.
[[nodiscard]] int16_t StartServerTransaction(bool exclusive);
// Request 12: the records of the transaction are stored and every table's
// current record takes the number the server gives it. Answers the
// language error code: 0 validated, kErrTransactionFailed (cancelled
// instead), the server's status, or the request's error when no whole
// reply came (the server has then dropped the transaction, and the client
// ends it as cancelled). Sets the process's OK status (1 only when 0).
int16_t ValidateServerTransaction();
// Request 13: the records of the transaction are dropped; a current record
// created in it becomes a new record again (kNewRecord).
[[nodiscard]] int16_t CancelServerTransaction();
// Drops the companions of the process's sets.
void EndTransactionSets();
// The process holding an exclusive transaction, 0 when none.
int16_t ExclusiveTransactionOwner();
