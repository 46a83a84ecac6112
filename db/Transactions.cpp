// Transaction state of the processes: DatabaseProcess::inTransaction is
// raised only by a start the server accepted and lowered by validation or
// cancellation, which both leave every set without its companion and empty
// the selections of the tables that got new records. The exclusive owner
// word is the only coordination between the client's processes; an owner
// whose process no longer exists holds nothing.
#include "db/Transactions.h"

#include "db/DatabaseClientHooks.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"

#include "net/RequestChannel.h"

#include "protocol/SharedRequestCodes.h"
#include "protocol/StructureBytes.h"
#include "protocol/SessionRequests.h"
#include "protocol/WireBuffer.h"

#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/TbMemory.h"

#include <vector>

namespace {

int16_t sExclusiveOwner = 0;

// Waits while another process holds an exclusive transaction.
void WaitForExclusiveOwner(int16_t process)
{
    while (sExclusiveOwner != 0 && sExclusiveOwner != process) {
        bool ended = false;
        bool active = false;
        if (!SchedulerProcessState(sExclusiveOwner, &ended, &active) || ended || !SchedulerCanYield()) {
            sExclusiveOwner = 0;
            break;
        }
        SchedulerYieldNow();
    }
}

void ReleaseExclusiveOwner(int16_t process)
{
    if (sExclusiveOwner == process)
        sExclusiveOwner = 0;
}

// The client's side of an ended transaction: no longer inside, no
// companions, the selections that got new records emptied.
void EndTransactionState(DatabaseProcess& process)
{
    ReleaseExclusiveOwner(process.process);
    process.inTransaction = false;
    process.transactionFailed = false;
    EndTransactionSets();
    for (auto& state : process.tables) {
        if (state->newRecordCount > 0)
            TruncateSelection(state->table, 0);
    }
}

// After a cancellation: a current record created in the transaction is a
// new record again.
void ForgetNewRecords(DatabaseProcess& process)
{
    for (auto& state : process.tables) {
        if (state->recordNumber >= kFirstTransactionRecord)
            state->recordNumber = kNewRecord;
        state->newRecordCount = 0;
    }
}

void SetOK(DatabaseProcess& process, bool ok)
{
    process.okStatus = ok ? 1 : 0;
    DbUpdateOKVariable(process.okStatus);
}

} // namespace

int16_t ExclusiveTransactionOwner()
{
    return sExclusiveOwner;
}

int16_t StartServerTransaction(bool exclusive)
{
    if (CurrentDatabaseProcess().inTransaction)
        return 0;
    WaitForExclusiveOwner(CurrentDatabaseProcess().process);
    const auto payload = StartTransactionRequest{exclusive};
    const int16_t err = SendServerRequest(req_starttrans, payload).Error();
    if (err != 0)
        return err;
    DatabaseProcess& process = CurrentDatabaseProcess();
    if (exclusive)
        sExclusiveOwner = process.process;
    process.inTransaction = true;
    process.transactionFailed = false;
    for (auto& state : process.tables) {
        if (state->userSet != nullptr && state->userSet->StartTransactionBits() != 0) {
            (void)CancelServerTransaction();   // the memory error is the answer; this only ends what began
            return kErrOutOfMemory;
        }
        state->newRecordCount = 0;
    }
    return 0;
}

int16_t CancelServerTransaction()
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.transactionEnding = true;
    if (!process.inTransaction) {
        process.transactionEnding = false;
        return 0;
    }
    const int16_t err = SendServerRequest(req_annultrans, EmptyRequest{}).Error();
    EndTransactionState(process);
    ForgetNewRecords(process);
    process.transactionEnding = false;
    return err;
}

int16_t ValidateServerTransaction()
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.transactionEnding = true;
    if (!process.inTransaction) {
        process.transactionEnding = false;
        return 0;
    }
    if (process.transactionFailed) {
        (void)CancelServerTransaction();   // already failed: the cancel only ends it
        SetOK(process, false);
        DbSetLanguageError(kErrTransactionFailed);
        process.transactionEnding = false;
        return kErrTransactionFailed;
    }
    const size_t tables = process.tables.size();
    ValidateTransactionRequest request;
    for (size_t i = 0; i < tables; ++i) {
        const TableState& state = *process.tables[i];
        request.current.push_back(state.readOnly ? state.recordNumber + kReadOnlyRecordOffset : state.recordNumber);
    }
    const bool swap = ServerOrderDiffers();
    RequestResult answer = SendServerRequest(req_fintrans, request);
    int16_t status = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    ValidateTransactionReply validated;
    bool whole = false;
    if (reply && *reply.Get() != nullptr) {
        WireReader reader(reinterpret_cast<const uint8_t*>(*reply.Get()), TbGetHandleSize(reply.Get()), swap);
        whole = DecodeValidateTransactionReply(reader, tables, &validated);
    }
    if (status == 0 && !whole)
        status = kRequestErrBadReply;
    if (status != 0) {
        // Without the server's answer the transaction is gone on the
        // server's side (a lost link drops it): end it here as cancelled.
        EndTransactionState(process);
        ForgetNewRecords(process);
        SetOK(process, false);
        DbSetLanguageError(status);
        process.transactionEnding = false;
        return status;
    }
    const int32_t validation = validated.status;
    EndTransactionState(process);
    for (size_t i = 0; i < tables; ++i) {
        TableState& state = *process.tables[i];
        state.recordNumber = validated.current[i];
        state.newRecordCount = 0;
    }
    status = int16_t(validation);
    if (validation < INT16_MIN || validation > INT16_MAX)
        status = kRequestErrBadReply;
    SetOK(process, status == 0);
    if (status != 0)
        DbSetLanguageError(status);
    process.transactionEnding = false;
    return status;
}

void EndTransactionSets()
{
    DatabaseProcess& process = CurrentDatabaseProcess();
    process.companionSetNodes.clear();
    for (auto& state : process.tables) {
        if (state->userSet != nullptr)
            state->userSet->EndTransactionBits();
    }
}
