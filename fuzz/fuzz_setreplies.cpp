// Fuzz target: the replies the database client layer reads for sets and
// transactions: a selection's bits (20) made a client set, a server set's
// node (158) copied to the client, a set's position and table (160, 21,
// 167), record numbers (183), the highlighted records (114), a named
// selection brought back (84) and a validation's status and record numbers
// (12). The input has the layout of the table replies' target
// (TableRepliesSupport.h); no reply may crash the client or make it read
// past what it was given.
#include "fuzz/FuzzSupport.h"
#include "fuzz/TableRepliesSupport.h"

#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/Transactions.h"
#include "db/UserSets.h"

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
        // Any 16-bit error, the set errors of the server among them.
        sLastError = got >= 2 ? int16_t(bytes[0] | (bytes[1] << 8)) : int16_t(-20010);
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

const unsigned char kClient[] = "\x04$set";
const unsigned char kOther[] = "\x06$other";
const unsigned char kServer[] = "\x03Set";

// Every request is answered from the input, in the order the client asks.
class InputInterceptor : public RequestInterceptor {
public:
    bool Intercept(int16_t code, const void* payload, int32_t length, RequestResult* result) override
    {
        OwnedHandle reply(NextReply(code, payload, length, 0, 0, nullptr));
        *result = RequestResult(LastError(nullptr), std::move(reply));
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
        ready = true;
    }
    FuzzReader input(data, size);
    const uint8_t order = input.U8();
    ConnectionByteOrder = (order & 1) != 0 ? kConnectionOtherOrder : kConnectionSameOrder;
    sInput = &input;
    SetDatabaseStructure(sStructure.get());

    (void)StartServerTransaction((order & 2) != 0);   // only a crash or a leak counts
    GetTableState(1)->newRecordCount = input.U8();
    (void)CreateSet(kClient, 1, 0);   // only a crash or a leak counts
    (void)CopySet(kServer, kOther);   // only a crash or a leak counts
    (void)CombineSets(kSetUnion, kClient, kOther, kClient);   // only a crash or a leak counts
    (void)CountSet(kClient);   // only a crash or a leak counts
    int16_t table = 0;
    int32_t position = 0;
    (void)UseSet(kOther, &table, &position);   // only a crash or a leak counts
    (void)UseSet(kServer, &table, &position);   // only a crash or a leak counts
    int16_t err = 0;
    (void)IsInSet(kServer, -1, &err);   // only a crash or a leak counts
    (void)IsInSet(kClient, kFirstTransactionRecord + 3, &err);   // only a crash or a leak counts
    OwnedHandle numbers = GetRecordNumbers(1, kServer, &err);
    VUserSet* set = GetTableState(1)->userSet.get();
    (void)set->LoadHighlighted(0, 10);   // only a crash or a leak counts
    (void)set->NextMember(0, true);   // only a crash or a leak counts
    (void)set->Count();   // only a crash or a leak counts
    (void)UseNamedSelection(kServer);   // only a crash or a leak counts
    (void)ValidateServerTransaction();   // only a crash or a leak counts

    sInput = nullptr;
    SetDatabaseStructure(nullptr);
    ReleaseInterprocessSetNodes();
    ConnectionByteOrder = kConnectionSameOrder;
    return 0;
}
