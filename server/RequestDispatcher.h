// The development server's request dispatcher: one request (code and
// payload, from an identified client) in, its reply out, numbers in the
// server's wire order. A table maps each request code to its handler; each
// subsystem's handlers live in the server's file for that subsystem
// (ServerResourceRequests.cpp, ServerConnectionRequests.cpp,
// ServerFileCacheRequests.cpp, ServerRecordRequests.cpp) and register
// there. It keeps the resource locks per client and queues
// the change notices of one client's changes for every other client.
// Every payload is read field by field against its length: a short or
// malformed payload gets kServerErrBadPayload, never a read past its end.
// Until a link has logged in (while passwords are in use) it may send only
// what the log-in needs; anything else is refused with kErrNotAllowed.
#pragma once

#include "framework/files/ServerRequests.h"
#include "protocol/WireBuffer.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

class RecordStore;
class ServedRecords;
class ServedUsers;
class ServerResourceStore;
class VStructure;

// What the server answers to one request.
struct DispatchResult {
    int16_t error = 0;
    bool hasReply = false;
    std::vector<uint8_t> reply;
    // Bytes that follow the reply on the connection, for the client to take
    // with ReceiveFromServer (the extra bytes of a large resource map).
    std::vector<uint8_t> trailing;
    // A long operation (a query, a sort) continues after its reply with the
    // progress exchange when finish is set: the transport sends a progress
    // header {s16 0, s32 value} per value, then one with the value -1, and
    // reads the client's 2-byte answer (0 go on, -1 stop) after each; a stop
    // skips to the final header. Then finish runs, told whether the client
    // let the operation run to its end, and may fill trailing, which goes
    // out last.
    std::vector<int32_t> progress;
    std::function<void(bool completed, std::vector<uint8_t>* trailing)> finish;
};

// An unknown request code.
constexpr int16_t kServerErrUnknownRequest = -20010;
// A request from a client id that is not connected.
constexpr int16_t kServerErrNoClient = -20011;
// A request log the server cannot open (no folder, or the file refused).
constexpr int16_t kServerErrNoLogFile = -20014;
// A resource written larger than the server's limit.
constexpr int16_t kServerErrResourceTooLarge = -20018;

// The server's clock: seconds on the scale of the resource stamps (from
// 1904, as PseudoClockSeconds).
using ServerClock = uint32_t (*)(void* context);

// One request as its handler sees it (the payload is in the wire order).
// The reader, made by the dispatcher, reads the payload's fields in the
// host's order, each against the payload's length.
struct RequestCall {
    int16_t client;
    int16_t code;
    const uint8_t* payload;
    int32_t length;
    WireReader* reader;
};

// The 12-byte key {ref, type, id or index, 2 zero bytes} that most resource
// requests start with; the zero bytes are not required.
struct ResourceKeyFields {
    int32_t ref = 0;
    uint32_t type = 0;
    int16_t id = 0;
};

class RequestDispatcher;
struct ServedClientCalls;
using RequestHandler = void (*)(RequestDispatcher& dispatcher, const RequestCall& call,
    DispatchResult* result);

// The versions the server answers to the identity request (196).
constexpr uint32_t kServerVersionNumber = 0xF0010808u;
constexpr uint32_t kServerOldestClientVersion = 0xF0010805u;

// The files the server offers to its clients' file caches: the folder
// (empty: none) holds one sub-folder per kind ("0" to "15") of files, and
// "structure.res", the image of the structure's resource file.
struct ServerFilesOptions {
    std::string folder;
    std::string baseName = "Structure";   // the base name of the structure cache
    bool hasCheckValue = false;           // checkValue replaces the image's own
    uint32_t checkValue = 0;
    // Names added to every list as if the files existed (tests of clients
    // against a hostile server).
    std::vector<std::string> extraNames;
};

class RequestDispatcher {
public:
    explicit RequestDispatcher(ServerResourceStore& store);
    ~RequestDispatcher();
    RequestDispatcher(const RequestDispatcher&) = delete;
    RequestDispatcher& operator=(const RequestDispatcher&) = delete;

    // The order of numbers on the wire: kByteOrderBig or kByteOrderLittle
    // (ByteSwap.h); this machine's order at first.
    void SetWireOrder(int16_t order);
    int16_t WireOrder() const { return fWireOrder; }
    // Replaces the clock (null restores the system clock).
    void SetClock(ServerClock clock, void* context);
    uint32_t Now() const;
    // A resource map reply longer than this many bytes sends the rest as
    // extra bytes after the reply.
    void SetMapReplyLimit(int32_t bytes);
    // The largest resource a client may write, in bytes (0 restores the
    // default); a larger one is refused with kServerErrResourceTooLarge.
    void SetResourceSizeLimit(int32_t bytes);
    int32_t ResourceSizeLimit() const { return fResourceSizeLimit; }
    static constexpr int32_t kDefaultResourceSizeLimit = 16 * 1024 * 1024;

    // Clients: ids from 1; a disconnected client's locks and notices go.
    // ConnectClient answers 0 when the bound of clients served at once is
    // reached (every id from 1 to 32767 at most).
    int16_t ConnectClient();
    void SetMaxClients(int32_t count);
    int32_t CountClients() const { return int32_t(fClients.size()); }
    static constexpr int32_t kMaxClientId = 32767;
    static constexpr int32_t kDefaultMaxClients = 4096;
    void DisconnectClient(int16_t client);
    bool IsConnected(int16_t client) const;
    // The address a connected client's link comes from (IPv4, this
    // machine's order): failed log-ins are counted per address.
    void SetClientAddress(int16_t client, uint32_t address);
    // Whether the link's first identification (request 196 with the
    // client's marker) has been accepted; a connected link starts without.
    bool IsIdentified(int16_t client) const { return fIdentified.count(client) != 0; }
    void SetIdentified(int16_t client);

    // Sets or (null) removes the handler of a request code.
    void SetHandler(int16_t code, RequestHandler handler);
    // A writer for a reply, in the wire order.
    WireWriter NewReply() const { return WireWriter(Swaps()); }

    // The files offered to the clients' file caches.
    void SetFilesOptions(const ServerFilesOptions& options) { fFilesOptions = options; }
    const ServerFilesOptions& FilesOptions() const { return fFilesOptions; }

    // The versions answered to the identity request.
    void SetVersions(uint32_t serverVersion, uint32_t oldestClientVersion);
    // The name the data-file request (185) answers: the records' file, or
    // the PostgreSQL database without its credentials. The log-file request
    // (199) answers none: this server keeps no log file of the records.
    void SetDataFileName(const std::string& name) { fDataFileName = name; }
    const std::string& DataFileName() const { return fDataFileName; }
    // The request log a client asks for (request 111) is kept in the
    // folder's "Logs" folder, under a plain file name; no folder: no log.
    void SetLogFolder(const std::string& folder) { fLogFolder = folder; }
    // The served folder (empty: none): the request logs and the records'
    // backups go into it.
    const std::string& ServedFolder() const { return fLogFolder; }
    // Starts the log in the file of that name (empty: stops it); 0, or
    // kServerErrBadPayload for a name that is not a plain file name,
    // kServerErrNoLogFile when it cannot be opened.
    int16_t StartRequestLog(const std::string& name);
    const std::string& RequestLogName() const { return fLogName; }
    uint32_t ServerVersion() const { return fServerVersion; }
    uint32_t OldestClientVersion() const { return fOldestClientVersion; }

    // The records served (ServerRecordRequests.cpp): the structure and its
    // store (both outlive the dispatcher; null serves none; setting them
    // forgets every link's record state), and every link's record state.
    void SetRecordStore(const VStructure* structure, RecordStore* store);
    ServedRecords& Records() { return *fRecords; }
    // Called after a client changed the structure's directory, table-name
    // list or a table definition (ServerNewTableRequests.cpp): opens the
    // records again for the structure as it now is. Unset: nothing.
    void SetStructureReload(std::function<void()> reload) { fStructureReload = std::move(reload); }
    // Writes one structure resource for the client, as a write of the
    // client's would (its rights checked, the other clients told), and
    // opens the records again for a definition; 0 or the error.
    int16_t PutStructureResource(int16_t client, uint32_t type, int16_t id, const std::vector<uint8_t>& data);
    // The resource store's structure file (0 when none).
    int32_t StructureFile();
    ServerResourceStore& Files() { return fStore; }
    // The users and groups served and who is logged in on each link
    // (ServerUserRequests.cpp).
    ServedUsers& Users() { return *fUsers; }
    // The server semaphores (ServerSemaphoreRequests.cpp, kept with the
    // records' shared state): each held name and the link that holds it.
    const std::map<std::string, int16_t>& Semaphores() const;
    // The clients registered under a name and the calls waiting for them
    // (ServerClientCallRequests.cpp); a link's go with it.
    ServedClientCalls& ClientCalls() { return *fClientCalls; }

    // Work left for a time the server would otherwise wait for traffic (a
    // reply worked out ahead of its request, ServerArrayRequests.cpp): the
    // server's loop calls it before it waits; true when it did some, and
    // the loop looks at its links again before waiting.
    bool RunIdleWork();
    // Handles one request of a client. result is filled anew.
    void Dispatch(int16_t client, int16_t code, const uint8_t* payload, int32_t length,
        DispatchResult* result);
    // The oldest change notice waiting for the client.
    bool NextNotice(int16_t client, ResourceChangeNotice* notice);
    int32_t CountNotices(int16_t client) const;

    // The client that holds the lock of a resource, 0 when none.
    int16_t LockHolder(int32_t ref, uint32_t type, int16_t id) const;

    // What the dispatcher has seen since the last reset.
    int32_t RequestCount(int16_t code) const;
    int32_t TotalRequests() const { return fTotalRequests; }
    void ResetRequestCounts();

private:
    // Each fills the table with its subsystem's handlers.
    void RegisterResourceRequests();
    void RegisterConnectionRequests();
    void RegisterFileCacheRequests();
    void RegisterRecordRequests();
    void RegisterSelectionRequests();
    void RegisterUserRequests();
    void RegisterSemaphoreRequests();
    void RegisterBackupRequests();
    void RegisterNewTableRequests();
    void RegisterDataBlockRequests();
    // Opens the records again when the change was one of the structure's
    // definitions (ServerNewTableRequests.cpp).
    void StructureResourceWritten(int32_t ref, uint32_t type);

    using ResourceKey = std::tuple<int32_t, uint32_t, int16_t>;

    bool Swaps() const;
    void Notify(int16_t fromClient, int32_t ref, uint32_t type, int16_t id, int16_t kind);
    bool LockedByOther(int16_t client, int32_t ref, uint32_t type, int16_t id) const;
    // A change of one resource: a write's data, or a removal.
    struct ResourceChange {
        int32_t ref;
        uint32_t type;
        int16_t id;
        const uint8_t* data;
        int32_t size;
        bool removing;
    };
    // Whether the link may make the change (add, write, remove or name):
    // 0 or kErrNotAllowed (ServerResourceRequests.cpp).
    int16_t MayChangeResource(int16_t client, const ResourceChange& change);
    // The group the structure header names for the design environment.
    int16_t DesignGroup();
    // The pictures the structure's picture library names.
    std::set<int16_t> LibraryPictures();

    // The resource requests (ServerResourceRequests.cpp). Those taking a
    // key are registered behind the shared key reader.
    void GetResource(const RequestCall& call, const ResourceKeyFields& key, DispatchResult* result);
    void PutResource(const RequestCall& call, const ResourceKeyFields& key, DispatchResult* result);
    void RemoveResource(const RequestCall& call, const ResourceKeyFields& key,
        DispatchResult* result);
    void GetIndexedResource(const RequestCall& call, const ResourceKeyFields& key,
        DispatchResult* result);
    void Unlock(const RequestCall& call, const ResourceKeyFields& key, DispatchResult* result);
    void WhoLocked(const RequestCall& call, const ResourceKeyFields& key, DispatchResult* result);
    void GetResourceMap(const RequestCall& call, DispatchResult* result);
    void UniqueID(const RequestCall& call, DispatchResult* result);
    void CurrentTime(const RequestCall& call, DispatchResult* result);
    void GetIDByName(const RequestCall& call, DispatchResult* result);
    void SetName(const RequestCall& call, DispatchResult* result);
    void ListFiles(const RequestCall& call, DispatchResult* result);
    void GetAllOfType(const RequestCall& call, DispatchResult* result);

    ServerResourceStore& fStore;
    int16_t fWireOrder;
    ServerClock fClock = nullptr;
    void* fClockContext = nullptr;
    int32_t fMapReplyLimit;
    int32_t fResourceSizeLimit = kDefaultResourceSizeLimit;
    // The library pictures users (not designers) added while it runs.
    std::set<int16_t> fUserPictures;
    int16_t fNextClient = 1;
    int32_t fMaxClients = kDefaultMaxClients;
    std::map<int16_t, std::deque<ResourceChangeNotice>> fClients;
    std::map<ResourceKey, int16_t> fLocks;
    std::map<int16_t, int32_t> fCounts;
    int32_t fTotalRequests = 0;
    std::map<int16_t, RequestHandler> fHandlers;
    uint32_t fServerVersion = kServerVersionNumber;
    std::string fDataFileName;
    uint32_t fOldestClientVersion = kServerOldestClientVersion;
    ServerFilesOptions fFilesOptions;
    std::unique_ptr<ServedRecords> fRecords;
    std::unique_ptr<ServedUsers> fUsers;
    std::unique_ptr<ServedClientCalls> fClientCalls;
    std::set<int16_t> fIdentified;
    std::string fLogFolder;
    std::string fLogName;
    std::function<void()> fStructureReload;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fLog{nullptr, &std::fclose};
};
