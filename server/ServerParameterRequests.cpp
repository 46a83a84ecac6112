// The server side of the database parameters (request 172): {u8 1 set or
// 0 get, u8 0, s16 table, s32 selector, s32 value}. The server keeps the
// value a client sets for a table and selector, for every link, while it
// runs; the reply is the s32 value now current (0 for one never set). A
// table outside the structure is refused; the clients' own selectors never
// reach the server.
#include "server/RequestDispatcher.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServerRecordRequests.h"

#include "protocol/ParameterRequests.h"

namespace {

constexpr int16_t req_dbparam = 172;

void DatabaseParameter(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    ServedRecords* records = ServedRecordsOf(dispatcher, result);
    ParameterRequest request;
    if (records == nullptr || !PayloadRead(DecodeParameter(*call.reader, call.length, &request), result))
        return;
    const bool set = request.set;
    const int16_t sent = request.table;
    const int32_t selector = request.selector;
    const int32_t value = request.value;
    int16_t table = 0;
    if (!RecordTableOf(*records, sent, &table, result))
        return;
    const auto key = std::make_pair(table, selector);
    if (set)
        records->parameters[key] = value;
    const auto found = records->parameters.find(key);
    WireWriter writer = dispatcher.NewReply();
    writer.PutS32(found != records->parameters.end() ? found->second : 0);
    SetReply(result, writer);
}

} // namespace

void RegisterParameterRequests(RequestDispatcher& dispatcher)
{
    dispatcher.SetHandler(req_dbparam, &DatabaseParameter);
}
