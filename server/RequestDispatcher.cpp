// The development server's request dispatcher: one request (code and
// payload, from an identified client) in, its reply out, numbers in the
// server's wire order. Each subsystem's requests are handled in the server's
// file for that subsystem, which fills the dispatcher's table of handlers.
#include "server/RequestDispatcher.h"

#include "server/RecordStore.h"
#include "server/RequestHandlerSupport.h"
#include "server/ServedClientCalls.h"
#include "server/ServedUsers.h"
#include "server/ServerRecordRequests.h"
#include "server/ServerResourceStore.h"

#include "protocol/PasswordRequests.h"
#include "protocol/RequestFrames.h"
#include "protocol/ServerFileLists.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/PseudoResManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

// The map reply's limit before the rest goes out as extra bytes.
constexpr int32_t kDefaultMapReplyLimit = 32000;

// What a link may ask before it has logged in: what the opening of a
// database needs up to the log-in. That is the link's identification and
// keep-alive, whether a password dialog is needed, the users' names and
// stamp for the log-in dialog and its password check, and reading the
// structure's resources and files. Nothing is written, locked or changed:
// every other request waits for the log-in.
constexpr int16_t kBeforeLogIn[] = {
    req_sendid2, req_hello,
    req_doisdialogpass, req_testpass, req_getlistusers, req_passcount, req_ValidateIdentInfo,
    req_getres, req_getindres, req_getresmap, req_getresfilenum, req_currenttime, req_xgetresid,
    req_ListPseudoResFiles, req_getallindres,
    req_getcheckres, req_getindresstruct, req_GetKQXCatInfo, req_GetFileFinder,
};

bool AllowedBeforeLogIn(int16_t code)
{
    for (int16_t allowed : kBeforeLogIn)
        if (allowed == code)
            return true;
    return false;
}

} // namespace

RequestDispatcher::RequestDispatcher(ServerResourceStore& store)
    : fStore(store), fWireOrder(HostByteOrder()), fMapReplyLimit(kDefaultMapReplyLimit),
      fRecords(std::make_unique<ServedRecords>()), fUsers(std::make_unique<ServedUsers>()),
      fClientCalls(std::make_unique<ServedClientCalls>())
{
    fRecords->SetUsers(fUsers.get());
    RegisterResourceRequests();
    RegisterConnectionRequests();
    RegisterFileCacheRequests();
    RegisterRecordRequests();
    RegisterSelectionRequests();
    RegisterUserRequests();
    RegisterSemaphoreRequests();
    RegisterBackupRequests();
    RegisterNewTableRequests();
    RegisterDataBlockRequests();
    RegisterClientCallRequests(*this);
}

RequestDispatcher::~RequestDispatcher() = default;

void RequestDispatcher::SetWireOrder(int16_t order)
{
    if (order == kByteOrderBig || order == kByteOrderLittle)
        fWireOrder = order;
    // A reply made ahead is in the old order.
    fRecords->readAhead = ServedRecords::ReadAhead();
}

bool RequestDispatcher::Swaps() const
{
    return fWireOrder != HostByteOrder();
}

void RequestDispatcher::SetClock(ServerClock clock, void* context)
{
    fClock = clock;
    fClockContext = context;
}

uint32_t RequestDispatcher::Now() const
{
    return fClock != nullptr ? fClock(fClockContext) : PseudoClockSeconds();
}

void RequestDispatcher::SetMapReplyLimit(int32_t bytes)
{
    fMapReplyLimit = bytes > 0 ? bytes : kDefaultMapReplyLimit;
}

// --- clients ---

int16_t RequestDispatcher::ConnectClient()
{
    if (CountClients() >= fMaxClients)
        return 0;
    // Fewer clients than ids: a free id comes within one round of them.
    for (int32_t tries = 0; tries < kMaxClientId; ++tries) {
        int16_t client = fNextClient;
        fNextClient = int16_t(fNextClient >= kMaxClientId ? 1 : fNextClient + 1);
        if (client >= 1 && fClients.count(client) == 0) {
            fClients[client];
            fRecords->readAhead = ServedRecords::ReadAhead();
            return client;
        }
    }
    return 0;
}

void RequestDispatcher::SetMaxClients(int32_t count)
{
    fMaxClients = count > 0 && count < kMaxClientId ? count : kMaxClientId;
}

void RequestDispatcher::DisconnectClient(int16_t client)
{
    fRecords->readAhead = ServedRecords::ReadAhead();
    fClients.erase(client);
    fIdentified.erase(client);
    fRecords->DropLink(client);
    fUsers->DropClient(client);
    fClientCalls->DropLink(client);
    for (auto it = fLocks.begin(); it != fLocks.end();) {
        if (it->second == client)
            it = fLocks.erase(it);
        else
            ++it;
    }
}

const std::map<std::string, int16_t>& RequestDispatcher::Semaphores() const
{
    return fRecords->Semaphores();
}

bool RequestDispatcher::IsConnected(int16_t client) const
{
    return fClients.count(client) != 0;
}

void RequestDispatcher::SetClientAddress(int16_t client, uint32_t address)
{
    if (IsConnected(client))
        fUsers->SetClientAddress(client, address);
}

void RequestDispatcher::SetIdentified(int16_t client)
{
    if (IsConnected(client))
        fIdentified.insert(client);
}

bool RequestDispatcher::NextNotice(int16_t client, ResourceChangeNotice* notice)
{
    auto it = fClients.find(client);
    if (it == fClients.end() || it->second.empty())
        return false;
    *notice = it->second.front();
    it->second.pop_front();
    return true;
}

int32_t RequestDispatcher::CountNotices(int16_t client) const
{
    auto it = fClients.find(client);
    return it == fClients.end() ? 0 : int32_t(it->second.size());
}

void RequestDispatcher::Notify(int16_t fromClient, int32_t ref, uint32_t type, int16_t id,
    int16_t kind)
{
    for (auto& [client, queue] : fClients) {
        if (client != fromClient)
            queue.push_back(ResourceChangeNotice { type, id, ref, kind });
    }
}

int16_t RequestDispatcher::LockHolder(int32_t ref, uint32_t type, int16_t id) const
{
    auto it = fLocks.find(ResourceKey(ref, type, id));
    return it == fLocks.end() ? 0 : it->second;
}

bool RequestDispatcher::LockedByOther(int16_t client, int32_t ref, uint32_t type,
    int16_t id) const
{
    int16_t holder = LockHolder(ref, type, id);
    return holder != 0 && holder != client;
}

// --- counts ---

int32_t RequestDispatcher::RequestCount(int16_t code) const
{
    auto it = fCounts.find(code);
    return it == fCounts.end() ? 0 : it->second;
}

void RequestDispatcher::ResetRequestCounts()
{
    fCounts.clear();
    fTotalRequests = 0;
}

// --- dispatch ---

void RequestDispatcher::SetHandler(int16_t code, RequestHandler handler)
{
    if (handler == nullptr)
        fHandlers.erase(code);
    else
        fHandlers[code] = handler;
}

// The prologue every request shares: the count, the payload's bounds, the
// client check, the log-in check and the payload's reader; then the handler
// its subsystem registered.
void RequestDispatcher::Dispatch(int16_t client, int16_t code, const uint8_t* payload,
    int32_t length, DispatchResult* result)
{
    *result = DispatchResult();
    if (payload == nullptr || length < 0)
        length = 0;
    ++fCounts[code];
    ++fTotalRequests;
    NoteRequestForReadAhead(*fRecords, client, code);
    if (!IsConnected(client)) {
        result->error = kServerErrNoClient;
        return;
    }
    auto it = fHandlers.find(code);
    if (it == fHandlers.end()) {
        result->error = kServerErrUnknownRequest;
        return;
    }
    if (fUsers->ActingUser(client) == 0 && !AllowedBeforeLogIn(code)) {
        result->error = kErrNotAllowed;
        return;
    }
    WireReader reader(payload, length, Swaps());
    RequestCall call{ client, code, payload, length, &reader };
    // The record requests check the link's access to the tables they name.
    fRecords->SetCallingClient(client);
    it->second(*this, call, result);
    if (fLog) {
        std::fprintf(fLog.get(), "%lld link %d request %d error %d\n", static_cast<long long>(std::time(nullptr)),
            int(client), int(code), int(result->error));
        std::fflush(fLog.get());
    }
}

bool RequestDispatcher::RunIdleWork()
{
    return MakeSelectionReadAhead(*this);
}

int16_t RequestDispatcher::StartRequestLog(const std::string& name)
{
    if (name.empty()) {
        fLog.reset();
        fLogName.clear();
        return 0;
    }
    // A plain file name: nothing a client sends may lead the file elsewhere.
    constexpr size_t kLogNameLimit = 63;
    const bool plain = name.size() <= kLogNameLimit && name[0] != '.'
        && std::all_of(name.begin(), name.end(), [](char c) { return c != '/' && c != '\\' && uint8_t(c) >= 0x20; });
    if (!plain)
        return kServerErrBadPayload;
    if (fLogFolder.empty())
        return kServerErrNoLogFile;
    const std::string folder = fLogFolder + "/Logs";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return kServerErrNoLogFile;
    const int fd = ::open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return kServerErrNoLogFile;
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        ::close(fd);
        return kServerErrNoLogFile;
    }
    fLog.reset(file);
    fLogName = name;
    return 0;
}
