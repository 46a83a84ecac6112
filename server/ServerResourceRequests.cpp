// The server side of the pseudo resource layer's requests: each payload is
// parsed against its length, the store is asked, and the reply is written in
// the wire order. Locks and change notices are kept per client.
#include "server/RequestDispatcher.h"

#include "server/RequestHandlerSupport.h"
#include "server/ServerResourceStore.h"
#include "server/WireBuffer.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/PseudoResManager.h"

namespace {

// The fixed layout of requests 168 and 170: type, id, 32-byte Pascal name.
constexpr int32_t kNameFieldSize = 32;

// The 12-byte key {ref, type, id or index, 2 zero bytes}; the zero bytes are
// not required.
// A payload too short for it is answered with the bad-payload error.
bool ReadKey(WireReader& reader, int32_t* ref, uint32_t* type, int16_t* id,
    DispatchResult* result)
{
    if (reader.GetS32(ref) && reader.GetU32(type) && reader.GetS16(id))
        return true;
    result->error = kServerErrBadPayload;
    return false;
}

// The record {u32 type, s16 id, 32-byte Pascal name} of the name requests;
// a name longer than its field is cut to it.
bool ReadNameRecord(WireReader& reader, uint32_t* type, int16_t* id,
    unsigned char name[kNameFieldSize], DispatchResult* result)
{
    if (!reader.GetU32(type) || !reader.GetS16(id) || !reader.GetBytes(name, kNameFieldSize)) {
        result->error = kServerErrBadPayload;
        return false;
    }
    if (name[0] > kNameFieldSize - 1)
        name[0] = kNameFieldSize - 1;
    return true;
}

// Names live in the structure file, else in the first file served.
int32_t NameFileRef(const ServerResourceStore& store)
{
    int32_t ref = store.FileOfKind(FourCC("BAS5"));
    if (ref == 0 && store.CountFiles() > 0)
        ref = store.FileAt(0).ref;
    return ref;
}

} // namespace

void RequestDispatcher::RegisterResourceRequests()
{
    SetHandler(req_getres, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.GetResource(call.client, call.payload, call.length, false, r);
    });
    SetHandler(req_getreslock, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.GetResource(call.client, call.payload, call.length, true, r);
    });
    SetHandler(req_addres, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.PutResource(call.client, call.payload, call.length, r);
    });
    SetHandler(req_writeres, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.PutResource(call.client, call.payload, call.length, r);
    });
    SetHandler(req_rmveres, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.RemoveResource(call.client, call.payload, call.length, r);
    });
    SetHandler(req_getindres, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.GetIndexedResource(call.payload, call.length, r);
    });
    SetHandler(req_getresmap, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.GetResourceMap(call.payload, call.length, r);
    });
    SetHandler(req_uniqid, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.UniqueID(call.payload, call.length, r);
    });
    // Nothing to answer: the session's file numbering is not kept here.
    SetHandler(req_getresfilenum, [](RequestDispatcher&, const RequestCall&, DispatchResult*) {});
    SetHandler(req_unloadres, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.Unlock(call.client, call.payload, call.length, r);
    });
    SetHandler(req_wholockedres, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.WhoLocked(call.payload, call.length, r);
    });
    SetHandler(req_currenttime, [](RequestDispatcher& d, const RequestCall&, DispatchResult* r) {
        d.CurrentTime(r);
    });
    SetHandler(req_xgetresid, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.GetIDByName(call.payload, call.length, r);
    });
    SetHandler(req_xsetresname, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.SetName(call.payload, call.length, r);
    });
    SetHandler(req_ListPseudoResFiles, [](RequestDispatcher& d, const RequestCall&, DispatchResult* r) {
        d.ListFiles(r);
    });
    SetHandler(req_getallindres, [](RequestDispatcher& d, const RequestCall& call, DispatchResult* r) {
        d.GetAllOfType(call.payload, call.length, r);
    });
}

// 24 and 42: the data followed by the stamp. A lock held by another client
// still gives the data, with the error that tells the client so.
void RequestDispatcher::GetResource(int16_t client, const uint8_t* payload, int32_t length,
    bool lock, DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    uint32_t type;
    int16_t id;
    if (!ReadKey(reader, &ref, &type, &id, result))
        return;
    std::vector<uint8_t> data;
    uint32_t stamp = 0;
    if (Failed(fStore.Get(ref, type, id, &data, &stamp), result))
        return;
    if (lock) {
        if (LockedByOther(client, ref, type, id))
            result->error = kRequestErrLockedByOther;
        else
            fLocks[ResourceKey(ref, type, id)] = client;
    }
    WireWriter writer(Swaps());
    writer.PutBytes(data.data(), int32_t(data.size()));
    writer.PutU32(stamp);
    SetReply(result, std::move(writer.Bytes()));
}

// 25 and 26: {ref, type, id} then the data. Either adds a missing resource
// or replaces an existing one; the other clients hear which.
void RequestDispatcher::PutResource(int16_t client, const uint8_t* payload, int32_t length,
    DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    uint32_t type;
    int16_t id;
    if (!ReadKey(reader, &ref, &type, &id, result))
        return;
    if (!fStore.HasFile(ref)) {
        result->error = kServerErrNoFile;
        return;
    }
    if (LockedByOther(client, ref, type, id)) {
        result->error = kRequestErrLockedByOther;
        return;
    }
    bool existed = fStore.Exists(ref, type, id);
    if (Failed(fStore.Put(ref, type, id, reader.Position(), reader.Remaining(), Now()), result))
        return;
    Notify(client, ref, type, id, existed ? kResourceNoticeChanged : kResourceNoticeAdded);
}

// 29.
void RequestDispatcher::RemoveResource(int16_t client, const uint8_t* payload, int32_t length,
    DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    uint32_t type;
    int16_t id;
    if (!ReadKey(reader, &ref, &type, &id, result))
        return;
    if (LockedByOther(client, ref, type, id)) {
        result->error = kRequestErrLockedByOther;
        return;
    }
    if (Failed(fStore.Remove(ref, type, id, Now()), result))
        return;
    fLocks.erase(ResourceKey(ref, type, id));
    Notify(client, ref, type, id, kResourceNoticeRemoved);
}

// 30: the data of the index-th resource, without a stamp.
void RequestDispatcher::GetIndexedResource(const uint8_t* payload, int32_t length,
    DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    uint32_t type;
    int16_t index;
    if (!ReadKey(reader, &ref, &type, &index, result))
        return;
    std::vector<uint8_t> data;
    int16_t id;
    uint32_t stamp;
    if (Failed(fStore.GetIndexed(ref, type, index, &data, &id, &stamp), result))
        return;
    SetReply(result, std::move(data));
}

// 32: {u32 E, s16 type count, per type {s16 n, u32 type, n ids, n stamps}};
// past the limit, the last E bytes follow the reply.
void RequestDispatcher::GetResourceMap(const uint8_t* payload, int32_t length,
    DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    if (!reader.GetS32(&ref)) {
        result->error = kServerErrBadPayload;
        return;
    }
    std::vector<ServerTypeMap> map;
    if (Failed(fStore.Map(ref, &map), result))
        return;
    WireWriter writer(Swaps());
    writer.PutU32(0);
    writer.PutS16(int16_t(map.size()));
    for (const ServerTypeMap& typeMap : map) {
        writer.PutS16(int16_t(typeMap.ids.size()));
        writer.PutU32(typeMap.type);
        for (int16_t id : typeMap.ids)
            writer.PutS16(id);
        for (uint32_t stamp : typeMap.stamps)
            writer.PutU32(stamp);
    }
    std::vector<uint8_t>& bytes = writer.Bytes();
    if (writer.Size() > fMapReplyLimit) {
        uint32_t extra = uint32_t(writer.Size() - fMapReplyLimit);
        writer.PatchU32(0, extra);
        result->trailing.assign(bytes.begin() + fMapReplyLimit, bytes.end());
        bytes.resize(size_t(fMapReplyLimit));
    }
    SetReply(result, std::move(bytes));
}

// 33: {ref, type, ...} -> s16 id.
void RequestDispatcher::UniqueID(const uint8_t* payload, int32_t length, DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    uint32_t type;
    if (!reader.GetS32(&ref) || !reader.GetU32(&type)) {
        result->error = kServerErrBadPayload;
        return;
    }
    int16_t id = 0;
    if (Failed(fStore.UniqueID(ref, type, &id), result))
        return;
    WireWriter writer(Swaps());
    writer.PutS16(id);
    SetReply(result, std::move(writer.Bytes()));
}

// 43: the client gives up its lock; another client's lock stays.
void RequestDispatcher::Unlock(int16_t client, const uint8_t* payload, int32_t length,
    DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    uint32_t type;
    int16_t id;
    if (!ReadKey(reader, &ref, &type, &id, result))
        return;
    auto it = fLocks.find(ResourceKey(ref, type, id));
    if (it != fLocks.end() && it->second == client)
        fLocks.erase(it);
}

// 45: s16 the client holding the lock, 0 when none.
void RequestDispatcher::WhoLocked(const uint8_t* payload, int32_t length, DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    uint32_t type;
    int16_t id;
    if (!ReadKey(reader, &ref, &type, &id, result))
        return;
    WireWriter writer(Swaps());
    writer.PutS16(LockHolder(ref, type, id));
    SetReply(result, std::move(writer.Bytes()));
}

// 127: i32 server seconds.
void RequestDispatcher::CurrentTime(DispatchResult* result)
{
    WireWriter writer(Swaps());
    writer.PutU32(Now());
    SetReply(result, std::move(writer.Bytes()));
}

// 168: {u32 type, s16, 32-byte Pascal name} -> the same with the id at 4.
// Names live in the structure file.
void RequestDispatcher::GetIDByName(const uint8_t* payload, int32_t length,
    DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    uint32_t type;
    int16_t unused;
    unsigned char name[kNameFieldSize];
    if (!ReadNameRecord(reader, &type, &unused, name, result))
        return;
    int32_t ref = NameFileRef(fStore);
    int16_t id = 0;
    if (Failed(fStore.IDByName(ref, type, name, &id), result))
        return;
    WireWriter writer(Swaps());
    writer.PutU32(type);
    writer.PutS16(id);
    writer.PutBytes(name, kNameFieldSize);
    SetReply(result, std::move(writer.Bytes()));
}

// 170: {u32 type, s16 id, 32-byte Pascal name}.
void RequestDispatcher::SetName(const uint8_t* payload, int32_t length, DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    uint32_t type;
    int16_t id;
    unsigned char name[kNameFieldSize];
    if (!ReadNameRecord(reader, &type, &id, name, result))
        return;
    result->error = fStore.SetName(NameFileRef(fStore), type, id, name, Now());
}

// 194: {s16 count, count x {i32 ref, u32 kind, s16 0, u8 length, name}}.
void RequestDispatcher::ListFiles(DispatchResult* result)
{
    WireWriter writer(Swaps());
    writer.PutS16(int16_t(fStore.CountFiles()));
    for (int32_t i = 0; i < fStore.CountFiles(); ++i) {
        const ServerFileInfo& info = fStore.FileAt(i);
        size_t nameLength = info.name.size() > 255 ? 255 : info.name.size();
        writer.PutS32(info.ref);
        writer.PutU32(info.kind);
        writer.PutS16(0);
        writer.PutU8(uint8_t(nameLength));
        writer.PutBytes(info.name.data(), int32_t(nameLength));
    }
    SetReply(result, std::move(writer.Bytes()));
}

// 201: {ref, type, s16 count, u8 ids wanted, u8 names wanted} -> up to count
// records {i32 L, L bytes, [s16 id], [s16 m, m name bytes]}.
void RequestDispatcher::GetAllOfType(const uint8_t* payload, int32_t length,
    DispatchResult* result)
{
    WireReader reader(payload, length, Swaps());
    int32_t ref;
    uint32_t type;
    int16_t count;
    uint8_t idsWanted;
    uint8_t namesWanted;
    if (!reader.GetS32(&ref) || !reader.GetU32(&type) || !reader.GetS16(&count)
        || !reader.GetU8(&idsWanted) || !reader.GetU8(&namesWanted)) {
        result->error = kServerErrBadPayload;
        return;
    }
    if (!fStore.HasFile(ref)) {
        result->error = kServerErrNoFile;
        return;
    }
    int16_t available = fStore.CountOfType(ref, type);
    if (count > available)
        count = available;
    WireWriter writer(Swaps());
    for (int32_t index = 1; index <= count; ++index) {
        std::vector<uint8_t> data;
        int16_t id = 0;
        uint32_t stamp = 0;
        if (Failed(fStore.GetIndexed(ref, type, index, &data, &id, &stamp), result))
            return;
        writer.PutS32(int32_t(data.size()));
        writer.PutBytes(data.data(), int32_t(data.size()));
        if (idsWanted != 0)
            writer.PutS16(id);
        if (namesWanted != 0) {
            unsigned char name[256] = { 0 };
            fStore.NameOf(ref, type, id, name);
            writer.PutS16(name[0]);
            writer.PutBytes(name + 1, name[0]);
        }
    }
    SetReply(result, std::move(writer.Bytes()));
}
