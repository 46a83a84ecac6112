// The server mode of the pseudo resource files: the map from the server
// (request 32), data fetched by request and kept in memory and in the local
// cache file with the server's stamp, writes and removals sent at once, the
// server's locks, names and change notices, and the session's file list.
// Every reply is read against its length; a fetch marks its entry with the
// fetching size so that other processes wait instead of asking again, and
// every path resets that mark. Entries are looked up again after each
// request, because the map may change while a request waits.
#include "framework/files/ServerResourceCache.h"

#include "framework/core/VArrayKinds.h"
#include "framework/core/ByteSwap.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/files/CPseudoCustResFile.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResHooks.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerRequests.h"
#include "framework/files/StructureResourceConversion.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbTime.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

uint32_t gPseudoCacheCreator = kPseudoDefaultCreator;
int32_t gServerStructureFileRef = 0;
int32_t gServerCompanionFileRef = 0;

namespace {

// --- session state ---

// The next file reference of a server-backed file.
int16_t sNextServerFileRef = kPseudoFirstServerFileRef;
// The structure file, by its reference number (0: none), so that a closed
// file is never reached through a stale pointer.
int16_t sStructureFileRefNum = 0;
// Tick of the last keep-alive request that carried its payload.
uint32_t sLastHelloWithPayloadTick = 0;

// Ticks after which a keep-alive carries its payload.
constexpr uint32_t kHelloWithPayloadTicks = 3600;
// The extra bytes of a map reply are received in pieces of at most this size.
constexpr int32_t kMapReceiveChunk = 10240;
// The value request 34 carries.
constexpr int32_t kFileNumberMarker = -4444;

// Layout descriptions of the request payloads (ByteSwap.txt).
constexpr int16_t kSwapDescriptionShort = 39;       // one s16
constexpr int16_t kSwapDescriptionLong = 66;        // one i32
constexpr int16_t kSwapDescriptionNameRecord = 138; // {u32, s16, 32-byte name}

// The word of the keep-alive sent once a minute.
constexpr int16_t kHelloValue = 1;

// The error of request 33 without a reply.
constexpr int16_t kUniqueIDNoReply = -1;

// Where the id lies in the reply of request 168 (the name record back).
constexpr int32_t kNameRecordIDOffset = 4;

// Attribute rules of a fetch: what survives, and the fresh use counter.
constexpr uint16_t kFetchKeptAttributes = 0x5C00;
constexpr uint16_t kFetchFreshCounter = 0x00FE;

// --- wire helpers ---

bool ConnectionSwaps()
{
    return ConnectionByteOrder != kConnectionSameOrder;
}

// Reads a reply field by field in the connection's order; a field that does
// not fit fails.
class ReplyReader {
public:
    ReplyReader(const char* data, int32_t length)
        : fData(reinterpret_cast<const uint8_t*>(data)), fLength(data != nullptr ? length : 0)
    {
    }

    bool GetS16(int16_t* out)
    {
        uint16_t value;
        if (!GetBytes(&value, 2))
            return false;
        *out = int16_t(ConnectionSwaps() ? SwapBytes16(value) : value);
        return true;
    }
    bool GetU32(uint32_t* out)
    {
        uint32_t value;
        if (!GetBytes(&value, 4))
            return false;
        *out = ConnectionSwaps() ? SwapBytes32(value) : value;
        return true;
    }
    bool GetS32(int32_t* out)
    {
        uint32_t value;
        if (!GetU32(&value))
            return false;
        *out = int32_t(value);
        return true;
    }
    bool GetU8(uint8_t* out) { return GetBytes(out, 1); }
    bool GetBytes(void* out, int32_t count)
    {
        if (count < 0 || count > Remaining())
            return false;
        if (count > 0)
            std::memcpy(out, fData + fPosition, size_t(count));
        fPosition += count;
        return true;
    }
    bool Skip(int32_t count)
    {
        if (count < 0 || count > Remaining())
            return false;
        fPosition += count;
        return true;
    }
    int32_t Position() const { return fPosition; }
    int32_t Remaining() const { return fLength - fPosition; }

private:
    const uint8_t* fData;
    int32_t fLength;
    int32_t fPosition = 0;
};

// Sends a request; the reply belongs to the caller.
OwnedHandle SendRequest(int16_t code, const void* payload, int32_t length,
    int16_t sendDescription, int16_t replyDescription)
{
    return OwnedHandle(ServerRequest(code, payload, length, sendDescription, replyDescription));
}

// Converts resource data between host order and the server's.
void ConvertData(uint32_t type, void* data, int32_t size, bool in)
{
    if (!ConnectionSwaps() || data == nullptr || size <= 0)
        return;
    if (in)
        SwapStructureResourceIn(true, type, size, data);
    else
        SwapStructureResourceOut(true, type, size, data);
}

void ConvertHandleIn(uint32_t type, Handle data)
{
    if (data == nullptr || *data == nullptr)
        return;
    HandleLockGuard lock(data);
    ConvertData(type, lock.Data(), TbGetHandleSize(data), true);
}

// --- keep-alive ---

void SendHello(bool withPayload)
{
    OwnedHandle reply(ServerKeepAlive(withPayload, kHelloValue));
}

// Before a get: a keep-alive with its payload once a minute (when asked),
// else a plain one after the keep-alive interval of silence.
void KeepAlive(bool minutePayload)
{
    uint32_t now = TbTickCount();
    if (minutePayload && now - sLastHelloWithPayloadTick > kHelloWithPayloadTicks) {
        SendHello(true);
        sLastHelloWithPayloadTick = now;
        return;
    }
    int32_t interval = gPseudoKeepAliveInterval;
    if (interval >= 0 && now - gLastRequestTick > uint32_t(interval))
        SendHello(false);
}

// --- entries ---

PseudoResEntry* FindEntryNow(CPseudoResFile* file, uint32_t type, int16_t id,
    bool includeScrambled)
{
    int16_t typeIndex;
    int16_t entryIndex;
    if (!file->FindEntry(type, id, &typeIndex, &entryIndex, includeScrambled))
        return nullptr;
    return file->EntryAt(typeIndex, entryIndex);
}

// Gives the entry the fetched data (which the call takes over): copied into
// the handle the entry already has, so that holders of that handle see the
// new data, or adopted as its handle. On a memory error the entry is left
// as it was and the data are released.
int16_t PutIntoEntry(PseudoResEntry* entry, OwnedHandle data)
{
    PseudoResChangeNote changing;
    if (entry->data == nullptr || entry->data == data.Get()) {
        entry->data = data.Release();
        return 0;
    }
    int32_t size = TbGetHandleSize(data.Get());
    if (*entry->data == nullptr)
        TbReallocateHandle(entry->data, size);
    else
        TbSetHandleSize(entry->data, size);
    OSErr memErr = TbMemError();
    if (memErr == 0 && size > 0 && *entry->data == nullptr)
        memErr = kTbMemFullErr;
    if (memErr == 0 && size > 0)
        std::memcpy(*entry->data, *data.Get(), size_t(size));
    return memErr;
}

// What to do with the cache file's copy after a fetch.
enum class CacheAction { kWrite, kDrop };

// Puts fetched data (converted here) into the entry of (type, id): into the
// content of the handle it already has, so that holders of that handle see
// the new data, or as its new handle. No data: the entry keeps what it had
// and, when that is a handle, stays stale so that the next get asks again.
// Resets the fetching size in every case. Answers the entry's handle or null.
Handle StoreFetched(CPseudoResFile* file, uint32_t type, int16_t id, bool includeScrambled,
    OwnedHandle data, bool withStamp, uint32_t stamp, CacheAction cacheAction, int16_t* err)
{
    PseudoResChangeNote changing;
    PseudoResEntry* entry = FindEntryNow(file, type, id, includeScrambled);
    if (entry == nullptr) {
        // Removed while the request waited.
        return nullptr;
    }
    entry->size = 0;
    if (!data) {
        if (entry->data != nullptr)
            entry->attributes |= kPseudoAttrChanged;
        return nullptr;
    }
    ConvertHandleIn(type, data.Get());
    int16_t putErr = PutIntoEntry(entry, std::move(data));
    if (putErr != 0) {
        entry->attributes |= kPseudoAttrChanged;
        if (*err == 0)
            *err = putErr;
        return nullptr;
    }
    if (withStamp)
        entry->stamp = int32_t(stamp);
    entry->attributes = uint16_t((entry->attributes & kFetchKeptAttributes) | kFetchFreshCounter);
    Handle result = entry->data;
    int32_t entryStamp = entry->stamp;

    CPseudoResFile* cache = file->CacheFile();
    if (cache != nullptr) {
        int16_t saved = PseudoResError;
        if (cacheAction == CacheAction::kWrite)
            cache->WriteResourceWithStamp(result, type, id, entryStamp);
        else
            cache->DropEntry(type, id);
        SetPseudoResError(saved);
        gPseudoCacheDirty = true;
    }
    return result;
}

// A resource's name as requests 168 and 170 carry it (cut to 31
// characters).
ServerResourceName NameOf(uint32_t type, int16_t id, const unsigned char* name)
{
    ServerResourceName record{type, id, std::string()};
    if (name != nullptr) {
        const size_t length = name[0] > kPseudoNameSize - 1 ? size_t(kPseudoNameSize - 1) : name[0];
        record.name.assign(reinterpret_cast<const char*>(name + 1), length);
    }
    return record;
}

// A constructed file whose open failed: out of the chain, then destroyed.
void DeleteUnopened(std::unique_ptr<CPseudoResFile> file)
{
    if (gPseudoResManager != nullptr && gPseudoResManager->IsInChain(file.get()))
        gPseudoResManager->RemoveFile(file.get());
}

} // namespace

bool PseudoCachedStampIsFresh(uint32_t serverStamp, uint32_t cachedStamp)
{
    int64_t difference = int64_t(serverStamp) - int64_t(cachedStamp);
    return difference >= 0 && difference <= kPseudoCacheFreshSeconds;
}

// --- the server-mode slots of CPseudoResFile ---

namespace {

// Sends a request whose payload is the 12-byte key; answers the reply.
OwnedHandle SendKeyRequest(int16_t code, int32_t serverRef, uint32_t type, int16_t id,
    int16_t replyDescription)
{
    return OwnedHandle(ServerResourceRequest(code, {serverRef, type, id, {}}, false, nullptr, 0, replyDescription));
}

// The reply's first s16 (already converted by its description).
bool ReplyShort(const OwnedHandle& reply, int16_t* out)
{
    if (!reply || *reply.Get() == nullptr || TbGetHandleSize(reply.Get()) < 2)
        return false;
    std::memcpy(out, *reply.Get(), 2);
    return true;
}

// Finds the entry, waiting (yielding) while another process fetches it.
PseudoResEntry* FindSettledEntry(CPseudoResFile* file, uint32_t type, int16_t id,
    bool includeScrambled)
{
    for (;;) {
        int16_t typeIndex;
        int16_t entryIndex;
        if (!file->FindEntry(type, id, &typeIndex, &entryIndex, includeScrambled))
            return nullptr;
        PseudoResEntry* entry = file->EntryAt(typeIndex, entryIndex);
        if (entry == nullptr)
            return nullptr;
        if (entry->size != kPseudoSizeFetching)
            return entry;
        SchedulerYieldNow();
    }
}

bool IsStale(const PseudoResEntry* entry)
{
    return (entry->attributes & kPseudoAttrChanged) != 0;
}

// Whether the entry holds data that can be used: a handle whose bytes were
// not purged, and not stale.
bool HasFreshData(const PseudoResEntry* entry)
{
    return entry->data != nullptr && *entry->data != nullptr && !IsStale(entry);
}

// Sends request 24 or 42 and takes the reply apart: the data (a new handle
// the caller owns, null when none came) and the stamp of its last 4 bytes.
int16_t RequestResource(int16_t code, int32_t serverRef, uint32_t type, int16_t id,
    OwnedHandle* data, uint32_t* stamp)
{
    data->Reset();
    OwnedHandle reply = SendKeyRequest(code, serverRef, type, id, 0);
    int16_t err = ServerRequestError();
    if (!reply)
        return err;
    int32_t size = TbGetHandleSize(reply.Get());
    if (size < 4 || *reply.Get() == nullptr) {
        // Too short to hold its stamp: nothing of it can be trusted.
        return err != 0 && err != kRequestErrLockedByOther ? err : kRequestErrBadReply;
    }
    uint32_t value;
    std::memcpy(&value, *reply.Get() + size - 4, 4);
    *stamp = ConnectionSwaps() ? SwapBytes32(value) : value;
    TbSetHandleSize(reply.Get(), size - 4);
    *data = std::move(reply);
    return err;
}

// Takes the cache file's copy of (type, id) out of the cache, or nothing.
// Secret types are never taken from a cache.
OwnedHandle TakeFromCache(CPseudoResFile* file, uint32_t type, int16_t id, bool includeScrambled)
{
    CPseudoResFile* cache = file->CacheFile();
    if (cache == nullptr || IsSecretResourceType(type))
        return OwnedHandle();
    int16_t typeIndex;
    int16_t entryIndex;
    if (!cache->FindEntry(type, id, &typeIndex, &entryIndex, includeScrambled))
        return OwnedHandle();
    Handle data = cache->GetResource(type, id, includeScrambled);
    if (data == nullptr)
        return OwnedHandle();
    // Detached, the handle no longer belongs to the cache file.
    cache->DetachEntry(data);
    return OwnedHandle(data);
}

// The data of requests 25 and 26: a copy of the resource's bytes, in the
// peer's order when asked. Null when memory is short.
OwnedHandle BuildPutData(uint32_t type, Handle data, bool convert)
{
    int32_t size = data != nullptr && *data != nullptr ? TbGetHandleSize(data) : 0;
    OwnedHandle block(TbNewHandle(size));
    if (!block)
        return OwnedHandle();
    if (size > 0) {
        std::memcpy(*block.Get(), *data, size_t(size));
        if (convert)
            ConvertData(type, *block.Get(), size, false);
    }
    return block;
}

// Sends the key and the data of request 25 or 26; answers the error.
int16_t SendPutData(int16_t code, int32_t serverRef, uint32_t type, int16_t id, const OwnedHandle& block)
{
    HandleLockGuard lock(block.Get());
    OwnedHandle reply(ServerResourceRequest(code, {serverRef, type, id, {}}, true, lock.Data(),
        TbGetHandleSize(block.Get()), 0));
    return ServerRequestError();
}

void DropFromCache(CPseudoResFile* file, uint32_t type, int16_t id)
{
    CPseudoResFile* cache = file->CacheFile();
    if (cache == nullptr)
        return;
    int16_t saved = PseudoResError;
    cache->DropEntry(type, id);
    SetPseudoResError(saved);
    gPseudoCacheDirty = true;
}

// Closes and destroys a cache file that is not kept; it must not stay in
// the chain.
void DiscardCacheFile(std::unique_ptr<CPseudoResFile> cache)
{
    if (cache == nullptr)
        return;
    if (gPseudoResManager != nullptr && gPseudoResManager->IsInChain(cache.get()))
        gPseudoResManager->RemoveFile(cache.get());
    cache->Close(false);
}

// Whether the cache file's 'pver' lies in the session's accepted range.
bool CacheVersionAccepted(CPseudoResFile* cache)
{
    int32_t stamp;
    OwnedHandle version = cache->GetResourceCopy(kPseudoVersionType, kPseudoVersionID, &stamp);
    if (!version)
        return false;
    bool accepted = false;
    if (TbGetHandleSize(version.Get()) >= 4 && *version.Get() != nullptr) {
        int32_t value;
        std::memcpy(&value, *version.Get(), 4);
        int16_t written = int16_t(value & 0xFFFF);
        accepted = written >= AcceptedVersionRange[0] && written <= AcceptedVersionRange[1];
    }
    return accepted;
}

} // namespace

// --- opening on the server ---

bool CPseudoResFile::OpenOnServer(int32_t serverFileRef)
{
    PseudoResChangeNote changing;
    // The clock offset: client seconds minus server seconds.
    uint32_t clientSeconds = PseudoClockSeconds();
    OwnedHandle reply(ServerClockRequest(1, kSwapDescriptionLong));
    if (reply && *reply.Get() != nullptr && TbGetHandleSize(reply.Get()) >= 4) {
        int32_t serverSeconds;
        std::memcpy(&serverSeconds, *reply.Get(), 4);
        gPseudoServerClockOffset = int32_t(clientSeconds - uint32_t(serverSeconds));
    }
    reply.Reset();

    fFileRef = sNextServerFileRef++;
    fServerFileRef = serverFileRef;
    ReleaseMap();
    fLocal = false;
    fHostOrder = true;

    if (!LoadServerMap())
        return false;

    // The cache file: kept when it opens cleanly and was written by an
    // accepted client version.
    auto cache = std::make_unique<CPseudoResFile>(fSpec, false);
    bool kept = cache->Open(false);
    if (!kept) {
        DeleteUnopened(std::move(cache));
    } else if (!CacheVersionAccepted(cache.get())) {
        DiscardCacheFile(std::move(cache));
        kept = false;
    }

    if (cache == nullptr) {
        // No old cache file to delete is fine: a fresh one is made next.
        (void)TbFSDelete(&fSpec);
        cache = std::make_unique<CPseudoResFile>(fSpec, false);
        if (!cache->Create(gPseudoCacheCreator, FileKind())) {
            DeleteUnopened(std::move(cache));
        } else {
            OwnedHandle version(TbNewHandle(4));
            if (version) {
                int32_t value = ClientVersion;
                std::memcpy(*version.Get(), &value, 4);
                cache->WriteResourceWithStamp(version.Get(), kPseudoVersionType,
                    kPseudoVersionID, 0);
            }
        }
    }

    if (cache != nullptr) {
        cache->SetIsCacheFile(true);
        if (kept) {
            // A copy stands for the server's only when it is at most 30
            // seconds older; secrets never stay in a cache.
            for (int32_t typeIndex = 1; typeIndex <= fTypeCount; ++typeIndex) {
                uint32_t type = TypeAt(typeIndex);
                int16_t count = CountEntriesAt(typeIndex);
                for (int32_t entryIndex = 1; entryIndex <= count; ++entryIndex) {
                    const PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
                    if (entry == nullptr)
                        break;
                    int16_t cacheType;
                    int16_t cacheEntry;
                    if (!cache->FindEntry(type, entry->id, &cacheType, &cacheEntry, true))
                        continue;
                    const PseudoResEntry* cached = cache->EntryAt(cacheType, cacheEntry);
                    if (cached == nullptr)
                        continue;
                    if (IsSecretResourceType(type)
                        || !PseudoCachedStampIsFresh(uint32_t(entry->stamp),
                            uint32_t(cached->stamp)))
                        cache->DropEntry(type, entry->id);
                }
            }
        }
        if (gPseudoResManager != nullptr)
            gPseudoResManager->RemoveFile(cache.get());
    }
    fCacheFile = std::move(cache);

    if (gPseudoResManager != nullptr)
        gPseudoResManager->PushFile(this);
    SendKeyRequest(req_getresfilenum, kFileNumberMarker, 0, 0, 0);
    SetPseudoResError(0);
    return true;
}

bool CPseudoResFile::LoadServerMap()
{
    PseudoResChangeNote changing;
    if (fLocal) {
        SetPseudoResError(kPseudoErrMap);
        return false;
    }
    OwnedHandle reply = SendKeyRequest(req_getresmap, fServerFileRef, 0, 0, 0);
    int16_t err = ServerRequestError();
    if (!reply) {
        ReleaseMap();
        SetPseudoResError(err != 0 ? err : kPseudoErrMap);
        return false;
    }

    // The extra bytes follow the reply on the connection.
    int32_t size = TbGetHandleSize(reply.Get());
    uint32_t extra = 0;
    if (err == 0 && (size < 4 || *reply.Get() == nullptr))
        err = kPseudoErrMap;
    if (err == 0) {
        std::memcpy(&extra, *reply.Get(), 4);
        if (ConnectionSwaps())
            extra = SwapBytes32(extra);
        if (extra > uint32_t(INT32_MAX - size))
            err = kPseudoErrMap;
    }
    if (err == 0 && extra > 0) {
        // The reply grows with what arrives: a count the server does not
        // honour costs no more memory than the bytes it really sent.
        int32_t received = 0;
        while (err == 0 && received < int32_t(extra)) {
            int32_t chunk = int32_t(extra) - received;
            if (chunk > kMapReceiveChunk)
                chunk = kMapReceiveChunk;
            TbSetHandleSize(reply.Get(), size + received + chunk);
            err = TbMemError();
            if (err == 0 && *reply.Get() == nullptr)
                err = kTbMemFullErr;
            if (err == 0) {
                HandleLockGuard lock(reply.Get());
                err = ServerReceive(lock.Data() + size + received, chunk);
            }
            received += chunk;
        }
        size += int32_t(extra);
    }

    ReleaseMap();
    if (err == 0 && !NewEmptyMap())
        err = kPseudoErrMemory;
    if (err == 0) {
        HandleLockGuard lock(reply.Get());
        ReplyReader reader(lock.Data(), size);
        int16_t typeCount = 0;
        if (!reader.Skip(4) || !reader.GetS16(&typeCount) || typeCount < 0)
            err = kPseudoErrMap;
        for (int32_t t = 0; err == 0 && t < typeCount; ++t) {
            int16_t count;
            uint32_t type;
            if (!reader.GetS16(&count) || !reader.GetU32(&type) || count < 0
                || reader.Remaining() < int32_t(count) * 6) {
                err = kPseudoErrMap;
                break;
            }
            ReplyReader ids = reader;
            reader.Skip(int32_t(count) * 2);
            for (int32_t i = 0; i < count; ++i) {
                // Both reads are inside the length checked above.
                int16_t id = 0;
                uint32_t stamp = 0;
                ids.GetS16(&id);
                reader.GetU32(&stamp);
                PseudoResEntry entry = {};
                entry.id = id;
                entry.stamp = int32_t(stamp);
                int16_t typeIndex;
                if (AppendEntry(type, entry, &typeIndex) == 0) {
                    err = kPseudoErrMemory;
                    break;
                }
            }
        }
    }
    reply.Reset();
    if (err != 0) {
        ReleaseMap();
        SetPseudoResError(err);
        return false;
    }
    SetPseudoResError(0);
    return true;
}

// --- reading ---

Handle CPseudoResFile::ServerGetResource(uint32_t type, int16_t id, bool includeScrambled)
{
    KeepAlive(true);
    PseudoResEntry* entry = FindSettledEntry(this, type, id, includeScrambled);
    if (entry == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    int16_t err = 0;
    if (!HasFreshData(entry) && !IsStale(entry)) {
        OwnedHandle cached = TakeFromCache(this, type, id, includeScrambled);
        entry = FindEntryNow(this, type, id, includeScrambled);
        if (entry == nullptr) {
            SetPseudoResError(kPseudoErrNoResource);
            return nullptr;
        }
        if (cached && PutIntoEntry(entry, std::move(cached)) == 0)
            entry->attributes =
                uint16_t((entry->attributes & kFetchKeptAttributes) | kFetchFreshCounter);
    }
    if (!HasFreshData(entry)) {
        entry->size = kPseudoSizeFetching;
        OwnedHandle data;
        uint32_t stamp = 0;
        err = RequestResource(req_getres, fServerFileRef, type, id, &data, &stamp);
        StoreFetched(this, type, id, includeScrambled, std::move(data), true, stamp,
            CacheAction::kWrite, &err);
        entry = FindEntryNow(this, type, id, includeScrambled);
    }
    Handle result = nullptr;
    if (entry != nullptr && HasFreshData(entry)) {
        NoteGet(entry);
        result = entry->data;
    }
    if (result == nullptr && err == 0)
        err = kPseudoErrNoResource;
    SetPseudoResError(result != nullptr ? 0 : err);
    return result;
}

Handle CPseudoResFile::FetchResourceLocked(uint32_t type, int16_t id, bool* lockedByAnother,
    bool includeScrambled)
{
    if (lockedByAnother != nullptr)
        *lockedByAnother = false;
    if (fLocal)
        return GetResource(type, id, includeScrambled);
    PseudoResEntry* entry = FindSettledEntry(this, type, id, includeScrambled);
    if (entry == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    entry->size = kPseudoSizeFetching;
    OwnedHandle data;
    uint32_t stamp = 0;
    int16_t err = RequestResource(req_getreslock, fServerFileRef, type, id, &data, &stamp);
    if (err == kRequestErrLockedByOther) {
        if (lockedByAnother != nullptr)
            *lockedByAnother = true;
        err = 0;
    }
    Handle result = StoreFetched(this, type, id, includeScrambled, std::move(data), true, stamp,
        CacheAction::kWrite, &err);
    if (result != nullptr) {
        entry = FindEntryNow(this, type, id, includeScrambled);
        if (entry != nullptr) {
            // The purgeable bit moves to "was purgeable"; the counter stays.
            uint16_t attributes = entry->attributes;
            bool purgeable = (attributes & kPseudoAttrPurgeable) != 0;
            attributes &= uint16_t(~(kPseudoAttrPurgeable | kPseudoAttrWasPurgeable));
            if (purgeable)
                attributes |= kPseudoAttrWasPurgeable;
            entry->attributes = attributes;
        }
    }
    if (result == nullptr && err == 0)
        err = kPseudoErrNoResource;
    SetPseudoResError(result != nullptr ? 0 : err);
    return result;
}

bool CPseudoResFile::RefreshResource(Handle data)
{
    PseudoResChangeNote changing;
    int16_t typeIndex;
    int16_t entryIndex;
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex)) {
        SetPseudoResError(kPseudoErrNoHandle);
        return false;
    }
    if (fLocal) {
        SetPseudoResError(0);
        return true;
    }
    KeepAlive(false);
    if (!FindEntryOfHandle(data, &typeIndex, &entryIndex)) {
        SetPseudoResError(kPseudoErrNoHandle);
        return false;
    }
    PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    if (entry == nullptr || !IsStale(entry)) {
        SetPseudoResError(0);
        return true;
    }
    uint32_t type = TypeAt(typeIndex);
    int16_t id = entry->id;
    entry->size = kPseudoSizeFetching;
    entry->attributes &= uint16_t(~kPseudoAttrChanged);
    OwnedHandle fetched;
    uint32_t stamp = 0;
    int16_t err = RequestResource(req_getres, fServerFileRef, type, id, &fetched, &stamp);
    Handle result = StoreFetched(this, type, id, true, std::move(fetched), true, stamp,
        CacheAction::kWrite, &err);
    if (result == nullptr && err == 0)
        err = kPseudoErrNoResource;
    SetPseudoResError(result != nullptr ? 0 : err);
    return result != nullptr;
}

Handle CPseudoResFile::ServerGetIndResource(uint32_t type, int16_t index)
{
    KeepAlive(false);
    int16_t typeIndex = TypeIndex(type);
    PseudoResEntry* entry = typeIndex > 0 ? EntryAt(typeIndex, index) : nullptr;
    if (entry == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return nullptr;
    }
    int16_t id = entry->id;
    entry = FindSettledEntry(this, type, id, true);
    int16_t err = 0;
    if (entry != nullptr && !HasFreshData(entry)) {
        entry->size = kPseudoSizeFetching;
        OwnedHandle reply = SendKeyRequest(req_getindres, fServerFileRef, type, index, 0);
        err = ServerRequestError();
        StoreFetched(this, type, id, true, std::move(reply), false, 0, CacheAction::kDrop, &err);
        entry = FindEntryNow(this, type, id, true);
    }
    Handle result = nullptr;
    if (entry != nullptr && HasFreshData(entry)) {
        NoteGet(entry);
        result = entry->data;
    }
    if (result == nullptr && err == 0)
        err = kPseudoErrNoResource;
    SetPseudoResError(result != nullptr ? 0 : err);
    return result;
}

// --- writing ---

bool CPseudoResFile::ServerAddResource(Handle data, uint32_t type, int16_t id,
    bool convertForServer)
{
    PseudoResChangeNote changing;
    int16_t typeIndex;
    int16_t entryIndex;
    int32_t now = StampNow();
    if (FindEntry(type, id, &typeIndex, &entryIndex, true)) {
        PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
        if (data == nullptr) {
            entry->attributes |= kPseudoAttrChanged;
        } else {
            if (entry->data != nullptr && entry->data != data)
                TbDisposeHandle(entry->data);
            entry->data = data;
            entry->stamp = now;
            entry->size = 0;
            entry->attributes |= kPseudoAttrChanged;
        }
    } else {
        PseudoResEntry entry = {};
        entry.data = data;
        entry.id = id;
        entry.stamp = now;
        entry.attributes = data != nullptr ? kPseudoAttrChanged : 0;
        if (AppendEntry(type, entry, &typeIndex) == 0) {
            // No entry holds the block: it is the file's to dispose of.
            if (data != nullptr)
                TbDisposeHandle(data);
            SetPseudoResError(kPseudoErrMemory);
            return false;
        }
    }
    Notify(type, id, kResNoticeAdded);
    if (data == nullptr) {
        SetPseudoResError(0);
        return true;
    }
    OwnedHandle block = BuildPutData(type, data, convertForServer);
    if (!block) {
        SetPseudoResError(kPseudoErrMemory);
        return false;
    }
    DropFromCache(this, type, id);
    int16_t err = SendPutData(req_addres, fServerFileRef, type, id, block);
    SetPseudoResError(err);
    return err == 0;
}

bool CPseudoResFile::ServerChangedResource(Handle data, int16_t typeIndex, int16_t entryIndex)
{
    PseudoResChangeNote changing;
    PseudoResEntry* entry = EntryAt(typeIndex, entryIndex);
    if (entry == nullptr || entry->data != data) {
        SetPseudoResError(kPseudoErrNoHandle);
        return false;
    }
    uint32_t type = TypeAt(typeIndex);
    int16_t id = entry->id;
    entry->stamp = StampNow();
    CountResourceWrite(type, id);
    Notify(type, id, kResNoticeChanged);
    OwnedHandle block = BuildPutData(type, data, true);
    if (!block) {
        SetPseudoResError(kPseudoErrMemory);
        return false;
    }
    DropFromCache(this, type, id);
    int16_t err = SendPutData(req_writeres, fServerFileRef, type, id, block);
    SetPseudoResError(err);
    return err == 0;
}

bool CPseudoResFile::ServerRemoveResource(uint32_t type, int16_t id)
{
    PseudoResChangeNote changing;
    SendKeyRequest(req_rmveres, fServerFileRef, type, id, 0);
    int16_t err = ServerRequestError();
    if (err == 0)
        DropFromCache(this, type, id);
    SetPseudoResError(err);
    return err == 0;
}

int16_t CPseudoResFile::ServerUniqueID(uint32_t type)
{
    OwnedHandle reply = SendKeyRequest(req_uniqid, fServerFileRef, type, 0, kSwapDescriptionShort);
    int16_t err = ServerRequestError();
    int16_t id = 0;
    if (!ReplyShort(reply, &id)) {
        id = 0;
        if (err == 0)
            err = reply ? kRequestErrBadReply : kUniqueIDNoReply;
    }
    SetPseudoResError(err);
    return id;
}

// --- locks ---

bool CPseudoResFile::ReleaseOnServer(uint32_t type, int16_t id)
{
    int16_t typeIndex;
    int16_t entryIndex;
    if (fLocal || !FindEntry(type, id, &typeIndex, &entryIndex, true)) {
        SetPseudoResError(kPseudoErrNoResource);
        return false;
    }
    SendKeyRequest(req_unloadres, fServerFileRef, type, id, 0);
    int16_t err = ServerRequestError();
    SetPseudoResError(err);
    return err == 0;
}

int16_t CPseudoResFile::WhoLocked(uint32_t type, int16_t id)
{
    int16_t typeIndex;
    int16_t entryIndex;
    if (fLocal || !FindEntry(type, id, &typeIndex, &entryIndex, true))
        return 0;
    OwnedHandle reply = SendKeyRequest(req_wholockedres, fServerFileRef, type, id,
        kSwapDescriptionShort);
    int16_t err = ServerRequestError();
    int16_t holder = 0;
    if (!ReplyShort(reply, &holder)) {
        holder = 0;
        if (err == 0 && reply)
            err = kRequestErrBadReply;
    }
    SetPseudoResError(err);
    return holder;
}

// --- change notices ---

void CPseudoResFile::ApplyServerNotice(uint32_t type, int16_t id, int16_t kind)
{
    PseudoResChangeNote changing;
    if (fLocal)
        return;
    switch (kind) {
    case kResourceNoticeChanged: {
        PseudoResEntry* entry = FindEntryNow(this, type, id, true);
        if (entry != nullptr)
            entry->attributes |= kPseudoAttrChanged;
        if (fCacheFile != nullptr) {
            DropFromCache(this, type, id);
            Notify(type, id, kResNoticeChanged);
        }
        break;
    }
    case kResourceNoticeAdded:
        AddResource(nullptr, type, id, false);
        DropFromCache(this, type, id);
        break;
    case kResourceNoticeRemoved:
        if (fCacheFile != nullptr) {
            DropFromCache(this, type, id);
            Notify(type, id, kResNoticeRemoved);
        }
        break;
    default:
        break;
    }
}

bool CPseudoResFile::AcceptsNotices()
{
    return false;
}



// --- the server halves of the mixed operations without a slot of their own ---

int16_t PseudoServerGetAllOfType(CPseudoResFile* file, uint32_t type, int16_t count,
    VHandleArray* handles, VWordArray* ids, VPtrArray* names)
{
    if (count <= 0) {
        SetPseudoResError(0);
        return 0;
    }
    KeepAlive(false);
    const ServerResourceKey key{file->ServerFileRef(), type, count,
        {uint8_t(ids != nullptr ? 1 : 0), uint8_t(names != nullptr ? 1 : 0)}};
    OwnedHandle reply(ServerResourceRequest(req_getallindres, key, false, nullptr, 0, 0));
    int16_t err = ServerRequestError();
    if (!reply) {
        SetPseudoResError(err != 0 ? err : kPseudoErrNoResource);
        return 0;
    }

    // Every record is checked before any is used.
    struct Record {
        int32_t offset;
        int32_t length;
        int16_t id;
        int32_t nameOffset;
        int16_t nameLength;
    };
    std::vector<Record> records;
    {
        HandleLockGuard lock(reply.Get());
        ReplyReader reader(lock.Data(), TbGetHandleSize(reply.Get()));
        while (int32_t(records.size()) < count && reader.Remaining() > 0) {
            Record record = {};
            if (!reader.GetS32(&record.length) || record.length < 0) {
                err = kRequestErrBadReply;
                break;
            }
            record.offset = reader.Position();
            if (!reader.Skip(record.length)
                || (ids != nullptr && !reader.GetS16(&record.id))) {
                err = kRequestErrBadReply;
                break;
            }
            if (names != nullptr) {
                if (!reader.GetS16(&record.nameLength) || record.nameLength < 0) {
                    err = kRequestErrBadReply;
                    break;
                }
                record.nameOffset = reader.Position();
                if (!reader.Skip(record.nameLength)) {
                    err = kRequestErrBadReply;
                    break;
                }
            }
            records.push_back(record);
        }
    }
    if (err != 0) {
        SetPseudoResError(err);
        return 0;
    }

    int16_t typeIndex = file->TypeIndex(type);
    int16_t got = 0;
    for (const Record& record : records) {
        PseudoResEntry* entry =
            typeIndex > 0 ? file->EntryAt(typeIndex, int16_t(got + 1)) : nullptr;
        if (entry == nullptr)
            break;
        int16_t id = ids != nullptr ? record.id : entry->id;
        Handle data = nullptr;
        if (record.length > 0) {
            OwnedHandle fresh(TbNewHandle(record.length));
            if (!fresh) {
                err = kTbMemFullErr;
                break;
            }
            std::memcpy(*fresh.Get(), *reply.Get() + record.offset, size_t(record.length));
            data = StoreFetched(file, type, entry->id, true, std::move(fresh), false, 0,
                CacheAction::kWrite, &err);
            typeIndex = file->TypeIndex(type);
        }
        if (handles != nullptr)
            handles->Append(&data);
        if (ids != nullptr)
            ids->Append(&id);
        if (names != nullptr) {
            Ptr text = TbNewPtr(record.nameLength + 1);
            if (text != nullptr) {
                std::memcpy(text, *reply.Get() + record.nameOffset, size_t(record.nameLength));
                text[record.nameLength] = 0;
            }
            names->AddPtr(text);
        }
        ++got;
    }
    SetPseudoResError(err);
    return got;
}

int16_t PseudoServerGetResourceIDByName(CPseudoResFile* file, uint32_t type,
    const unsigned char* name)
{
    if (file == nullptr || name == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return 0;
    }
    OwnedHandle reply(ServerResourceNameRequest(req_xgetresid, NameOf(type, 0, name), kSwapDescriptionNameRecord));
    int16_t err = ServerRequestError();
    int16_t id = 0;
    if (reply && *reply.Get() != nullptr
        && TbGetHandleSize(reply.Get()) >= kNameRecordIDOffset + 2)
        std::memcpy(&id, *reply.Get() + kNameRecordIDOffset, 2);
    else if (reply && err == 0)
        err = kRequestErrBadReply;
    SetPseudoResError(err);
    return id;
}

bool PseudoServerSetResourceName(CPseudoResFile* file, uint32_t type, int16_t id,
    const unsigned char* name)
{
    if (file == nullptr || name == nullptr) {
        SetPseudoResError(kPseudoErrNoResource);
        return false;
    }
    OwnedHandle reply(ServerResourceNameRequest(req_xsetresname, NameOf(type, id, name), 0));
    int16_t err = ServerRequestError();
    SetPseudoResError(err);
    return err == 0;
}

// --- the session ---

int16_t OpenServerStructureFile(const TbFSSpec& cacheSpec)
{
    OwnedHandle reply = SendRequest(req_ListPseudoResFiles, nullptr, 0, 0, 0);
    int16_t err = ServerRequestError();
    if (!reply) {
        SetPseudoResError(err != 0 ? err : kPseudoErrNoFile);
        return 0;
    }
    int32_t structureRef = 0;
    int32_t companionRef = 0;
    {
        HandleLockGuard lock(reply.Get());
        ReplyReader reader(lock.Data(), TbGetHandleSize(reply.Get()));
        int16_t count = 0;
        if (err == 0 && (!reader.GetS16(&count) || count < 0))
            err = kRequestErrBadReply;
        for (int32_t i = 0; err == 0 && i < count; ++i) {
            int32_t ref;
            uint32_t kind;
            int16_t flags;
            uint8_t nameLength;
            if (!reader.GetS32(&ref) || !reader.GetU32(&kind) || !reader.GetS16(&flags)
                || !reader.GetU8(&nameLength) || !reader.Skip(nameLength)) {
                err = kRequestErrBadReply;
                break;
            }
            if (kind == kPseudoKindStructure)
                structureRef = ref;
            else if (kind == kPseudoKindCompanion)
                companionRef = ref;
        }
    }
    reply.Reset();
    if (err != 0) {
        SetPseudoResError(err);
        return 0;
    }
    gServerStructureFileRef = structureRef;
    gServerCompanionFileRef = companionRef;
    sNextServerFileRef = kPseudoFirstServerFileRef;
    if (structureRef == 0) {
        SetPseudoResError(kPseudoErrNoFile);
        return 0;
    }

    auto file = std::make_unique<CPseudoResFile>(cacheSpec, false);
    if (!file->OpenOnServer(structureRef)) {
        int16_t openErr = PseudoResError != 0 ? PseudoResError : kPseudoErrBadFile;
        DeleteUnopened(std::move(file));
        SetPseudoResError(openErr);
        return 0;
    }
    return AdoptPseudoResFile(std::move(file))->RefNum();
}

void PseudoSetStructureFile(CPseudoResFile* file)
{
    PseudoResChangeNote changing;
    if (file == nullptr) {
        sStructureFileRefNum = 0;
        return;
    }
    sStructureFileRefNum = file->RefNum();
    file->SetKind(kPseudoKindStructure);
}

CPseudoResFile* PseudoStructureFile()
{
    if (sStructureFileRefNum == 0)
        return nullptr;
    int16_t saved = PseudoResError;
    int16_t savedMirror = PseudoResErrorMirror;
    CPseudoResFile* file = PseudoFindResFile(sStructureFileRefNum);
    PseudoResError = saved;
    PseudoResErrorMirror = savedMirror;
    if (file == nullptr)
        sStructureFileRefNum = 0;
    return file;
}

CPseudoCustResFile* GetCompanionFile(CPseudoResFile* owner, uint32_t creator)
{
    if (owner == nullptr)
        return nullptr;
    if (owner->Companion() != nullptr)
        return static_cast<CPseudoCustResFile*>(owner->Companion());
    TbFSSpec spec = owner->FileSpec();
    CPseudoCustResFile::CompanionName(owner->FileSpec().name, spec.name);
    auto companion = std::make_unique<CPseudoCustResFile>(spec, false, creator);
    if (!owner->IsLocal() && gServerCompanionFileRef != 0)
        companion->OpenOnServer(gServerCompanionFileRef);
    companion->SetKind(kPseudoKindCompanion);
    CPseudoCustResFile* raw = companion.get();
    owner->SetCompanion(std::move(companion));
    return raw;
}

void PseudoApplyServerNotice(uint32_t type, int16_t id, int32_t serverFileRef, int16_t kind)
{
    if (serverFileRef == 0)
        return;
    int16_t saved = PseudoResError;
    int16_t savedMirror = PseudoResErrorMirror;
    VPtrArray* files = AllPseudoResFiles();
    for (int32_t i = files != nullptr ? files->GetCount() - 1 : -1; i >= 0; --i) {
        CPseudoResFile* file = static_cast<CPseudoResFile*>(files->PtrAt(i));
        if (file != nullptr && !file->IsLocal() && file->ServerFileRef() == serverFileRef) {
            file->ApplyServerNotice(type, id, kind);
            break;
        }
    }
    PseudoResError = saved;
    PseudoResErrorMirror = savedMirror;
}
