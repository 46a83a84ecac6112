// The server side of the connection's own requests: the identity and
// version exchange of a new link (196), the keep-alive (41), and the names
// of the data and log files (185, 199).
#include "server/RequestDispatcher.h"

#include "server/RecordStore.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServedUsers.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"

#include "protocol/PasswordRequests.h"
#include "protocol/RequestFrames.h"
#include "protocol/SessionRequests.h"
#include "protocol/SharedRequestCodes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// 196: checks the payload and answers the versions; this server
// distributes no client builds and does not check them. The payload is four
// Pascal strings of at most 31 characters and a zero word; a link's first
// identification must carry the client's marker in place of the user name
// (a client that does not send it is not one of ours). Later ones name the
// link's user and need not.
void Identity(RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result)
{
    IdentityRequest identity;
    if (!PayloadRead(DecodeIdentity(*call.reader, call.length, &identity), result))
        return;
    if (!dispatcher.IsIdentified(call.client)) {
        if (!IsClientIdentityMarker(identity.user)) {
            result->error = kErrIdentificationRefused;
            return;
        }
        dispatcher.SetIdentified(call.client);
    }
    // Who works through the link: each process of a client that has a link
    // of its own names itself here.
    dispatcher.Users().SetClientNames(call.client, {identity.owner, identity.process});
    WireWriter writer = dispatcher.NewReply();
    writer.PutS16(0);
    writer.PutU32(dispatcher.ServerVersion());
    writer.PutU32(dispatcher.OldestClientVersion());
    for (int32_t i = 0; i < 6; ++i)
        writer.PutU8(0);
    writer.PutU32(0);   // the client build it distributes
    writer.PutU32(0);   // the lowest build accepted
    writer.PutU32(0);   // the highest build accepted
    writer.PutU8(0);    // no build check
    writer.PutU8(0);
    SetReply(result, writer);
}

} // namespace

void RequestDispatcher::SetVersions(uint32_t serverVersion, uint32_t oldestClientVersion)
{
    fServerVersion = serverVersion;
    fOldestClientVersion = oldestClientVersion;
}

void RequestDispatcher::RegisterConnectionRequests()
{
    SetHandler(req_sendid2, &Identity);
    // Keeps the link alive: nothing to answer (the TCP server takes note of
    // a quit notice).
    SetHandler(req_hello, [](RequestDispatcher&, const RequestCall& call, DispatchResult* result) {
        HelloRequest hello;
        // A payload that is not a hello is answered with the bad-payload
        // error; there is nothing else to do either way.
        (void)PayloadRead(DecodeHello(*call.reader, call.length, &hello), result);
    });
    SetHandler(req_dataname, [](RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result) {
        WireWriter writer = dispatcher.NewReply();
        writer.PutBytes(dispatcher.DataFileName().data(), int32_t(dispatcher.DataFileName().size()));
        SetReply(result, writer);
    });
    // The request log's name; an empty reply while there is none.
    SetHandler(req_logname, [](RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result) {
        WireWriter writer = dispatcher.NewReply();
        writer.PutBytes(dispatcher.RequestLogName().data(), int32_t(dispatcher.RequestLogName().size()));
        SetReply(result, writer);
    });
    // A whole copy of the records, into the folder's "Backups" under the
    // time it was made; a store whose database keeps its own backups
    // answers kStoreErrNoBackup.
    SetHandler(req_fullbackup, [](RequestDispatcher& dispatcher, const RequestCall&, DispatchResult* result) {
        RecordStore* store = dispatcher.Records().store;
        if (store == nullptr || dispatcher.ServedFolder().empty()) {
            result->error = kStoreErrNoBackup;
            return;
        }
        const std::string folder = dispatcher.ServedFolder() + "/Backups";
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            result->error = kStoreErrDatabase;
            return;
        }
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm parts{};
        // A time of day always converts, and the stamp always fits.
        (void)gmtime_r(&now, &parts);
        (void)std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
        std::string path = folder + "/Records-" + stamp + ".sqlite";
        // Two backups within a second get their own files.
        for (int n = 2; std::filesystem::exists(path); ++n)
            path = folder + "/Records-" + stamp + "-" + std::to_string(n) + ".sqlite";
        result->error = store->WriteBackup(path);
    });
    // A Pascal name: the request log starts in that file of the folder's
    // "Logs" folder (empty: it stops).
    SetHandler(req_setlogfile, [](RequestDispatcher& dispatcher, const RequestCall& call, DispatchResult* result) {
        LogFileRequest request;
        if (!PayloadRead(DecodeLogFile(*call.reader, call.length, &request), result))
            return;
        result->error = dispatcher.StartRequestLog(request.name);
    });
}
