// Fuzz target: the replies the database client layer reads for a process's
// table states: record loads (requests 2 and 89 with the related tables'
// trailer, and the placeholder's later fetch), the selection's size,
// blocks, positions and states (17, 37, 5, 23), the index lookup (79), a
// named selection brought back (84), and the trailers read after a query
// and a join. The replies come from the input in the order the client asks
// (TableRepliesSupport.h); no reply may crash the client or make it read
// past what it was given.
#include "fuzz/FuzzSupport.h"
#include "fuzz/TableRepliesSupport.h"

#include "db/DatabaseClientHooks.h"
#include "db/RecordRequests.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "protocol/RecordBuffer.h"
#include "protocol/VTableDef.h"

#include "net/RequestChannel.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

FuzzReader* sInput = nullptr;
int16_t sLastError = 0;

Handle NextReply(int16_t, const void*, int32_t, int16_t, int16_t, void*)
{
    if (sInput == nullptr || sInput->Remaining() == 0) {
        sLastError = -20010;
        return nullptr;
    }
    const uint8_t kind = sInput->U8();
    const uint16_t length = sInput->U16();
    size_t got = 0;
    const uint8_t* bytes = sInput->Bytes(length, &got);
    if (kind != 1) {
        sLastError = -20010;
        return nullptr;
    }
    sLastError = 0;
    Handle reply = TbNewHandle(int32_t(got));
    if (reply != nullptr && got > 0)
        std::memcpy(*reply, bytes, got);
    return reply;
}

int16_t LastError(void*)
{
    return sLastError;
}

int16_t Receive(void* buffer, int32_t length, void*)
{
    size_t got = 0;
    const uint8_t* bytes = sInput != nullptr ? sInput->Bytes(size_t(length), &got) : nullptr;
    if (bytes == nullptr || got != size_t(length))
        return -20002;
    std::memcpy(buffer, bytes, got);
    return 0;
}

void ReadEveryField(int16_t table)
{
    TableState* state = GetTableState(table);
    if (state == nullptr || state->record == nullptr)
        return;
    for (int16_t field = 1; field <= state->definition->CountFields(); ++field) {
        FieldValue value;
        GetRecordFieldValue(state->definition, state->record, field, &value);
    }
}

// Every request is answered from the input, in the order the client asks.
class InputInterceptor : public RequestInterceptor {
public:
    bool Intercept(int16_t code, const void* payload, int32_t length, RequestResult* result) override
    {
        OwnedHandle reply(NextReply(code, payload, length, 0, 0, nullptr));
        *result = RequestResult(LastError(nullptr), std::move(reply));
        return true;
    }
    bool InterceptReceive(void* buffer, int32_t length, int16_t* error) override
    {
        *error = Receive(buffer, length, nullptr);
        return true;
    }
};
InputInterceptor sInterceptor;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static std::unique_ptr<VStructure> sStructure = tablereplies::BuildStructure();
    if (sStructure == nullptr)
        return 0;
    static bool ready = false;
    if (!ready) {
        SetRequestInterceptor(&sInterceptor);
        // Every progress exchange runs to its end.
        static class : public NullDatabaseClientDelegate {
            bool RunServerProgressExchange(int16_t, int32_t) override { return true; }
        } completing;
        SetDatabaseClientDelegate(completing);
        ready = true;
    }
    FuzzReader input(data, size);
    const uint8_t order = input.U8();
    ConnectionByteOrder = (order & 1) != 0 ? kConnectionOtherOrder : kConnectionSameOrder;
    sInput = &input;
    SetDatabaseStructure(sStructure.get());

    (void)LoadCurrentRecord(1, 1, false, false);   // only a crash or a leak counts
    ReadEveryField(1);
    (void)LoadCurrentRecord(2, 1, true, true);   // only a crash or a leak counts
    ReadEveryField(1);
    ReadEveryField(2);
    (void)PushRecord(1);   // only a crash or a leak counts
    SelectAllRecords(1);
    for (int32_t position = 0; position < 140; position += 7)
        (void)GetSelectedRecordNumber(position, 1);   // only a crash or a leak counts
    SyncSelectionStates(-1);
    FieldValue key;
    key.alpha[0] = 1;
    key.alpha[1] = 'k';
    (void)FindKeyValue(&key, kFieldAlpha, 2, 2);   // only a crash or a leak counts
    (void)PopTempSelection(1);   // only a crash or a leak counts
    AddQueryLine(1, 0, 1, kQueryIsEqual, &key, kQueryFirstLine, kFieldAlpha);
    (void)RunQuery(1, 0);   // only a crash or a leak counts
    (void)JoinSelection(1, 2);   // only a crash or a leak counts
    PopRecord(1);

    sInput = nullptr;
    SetDatabaseStructure(nullptr);
    ConnectionByteOrder = kConnectionSameOrder;
    return 0;
}
