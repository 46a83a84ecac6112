// The server side of the table record count (request 18): the number of
// records of a table as the asking link sees them, its open transaction's
// creations and deletions included.
#include "server/RequestDispatcher.h"
#include "server/RecordStore.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServerRecordRequests.h"

#include "protocol/SessionRequests.h"

#include <vector>

namespace {

void TableRecordCount(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    TableNumberRequest request;
    if (records == nullptr || !PayloadRead(DecodeTableNumber(*call.reader, call.length, &request), result))
        return;
    const int16_t sent = request.table;
    int16_t table = 0;
    if (sent <= 0) {
        result->error = kStoreErrNoTable;
        return;
    }
    if (!RecordTableOf(*records, sent, &table, result))
        return;
    std::vector<int32_t> numbers;
    if (Failed(LinkRecordNumbers(*records, call.client, table, &numbers), result))
        return;
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(int32_t(numbers.size()));
    SetReply(result, writer);
}

} // namespace

void RegisterTableCountRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_nbrecords, &TableRecordCount);
}
