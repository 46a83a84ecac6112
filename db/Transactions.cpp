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

#include "framework/core/ByteSwap.h"
#include "framework/core/SchedulerHooks.h"
#include "platform/toolbox/TbMemory.h"

#include <vector>

namespace {

constexpr int16_t kSwapShort = 39;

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

int32_t Ordered32(int32_t v)
{
    return ServerOrderDiffers() ? int32_t(SwapBytes32(uint32_t(v))) : v;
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
    uint8_t payload[2];
    StoreI16(payload, exclusive ? int16_t(1) : int16_t(0));
    const int16_t err = SendServerRequest(req_starttrans, payload, 2, kSwapShort, 0).Error();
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
    const int16_t err = SendServerRequest(req_annultrans, nullptr, 0, 0, 0).Error();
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
    std::vector<uint8_t> payload(4 + 4 * tables);
    StoreI32(payload.data(), Ordered32(int32_t(kTransactionValidationMarker)));
    for (size_t i = 0; i < tables; ++i) {
        const TableState& state = *process.tables[i];
        int32_t number = state.recordNumber;
        if (state.readOnly)
            number += kReadOnlyRecordOffset;
        StoreI32(payload.data() + 4 + 4 * i, Ordered32(number));
    }
    RequestResult answer = SendServerRequest(req_fintrans, payload.data(), int32_t(payload.size()), 0, 0);
    int16_t status = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    const bool whole = reply && *reply.Get() != nullptr
        && TbGetHandleSize(reply.Get()) >= int32_t(4 + 4 * tables);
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
    const auto* bytes = reinterpret_cast<const uint8_t*>(*reply.Get());
    const int32_t validation = Ordered32(LoadI32(bytes));
    EndTransactionState(process);
    for (size_t i = 0; i < tables; ++i) {
        TableState& state = *process.tables[i];
        state.recordNumber = Ordered32(LoadI32(bytes + 4 + 4 * i));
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
