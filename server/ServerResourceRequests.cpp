// The server side of the pseudo resource layer's requests: each payload is
// parsed against its length, the store is asked, and the reply is written in
// the wire order. Locks and change notices are kept per client.
//
// Who may change a resource (add, write, remove, name: 25, 26, 29, 170):
// 1. nobody before the log-in (the dispatcher refuses every change then);
// 2. the structure's definition and its rights (its header and table
//    directory, tables, forms, methods and their code, menus, modules,
//    triggers, constants, syntax, the users and groups, the plug-ins'
//    access and references, the password module) change only for the
//    designer, the administrator and the members of the group the header
//    names for the design environment (a header without one leaves it to
//    the designer and the administrator);
// 3. but every logged-in user changes the header's settings fields, as the
//    Database Properties let their users (flags, options, save interval,
//    user list order, printing and window choices; not its table count,
//    version, the structure privileges' owner at 48 nor the design mode's
//    group at 66, which the dialog leaves to the designer and the
//    privileged), and the picture library (the language's library
//    commands): its index ('PIC#' 128), which may name only pictures it
//    named already, pictures that do not exist and pictures a user added,
//    and its pictures, a 'PICT' the index names or one that does not exist
//    yet; no other picture;
// 4. the settings the Database Properties keep for the privileged (the
//    default user, the User mode's group, the text comparison) change for
//    the designer and the administrator only;
// 5. every other resource is the application's or its plug-ins' data
//    (choice lists, caches, preferences, settings, a plug-in's own
//    resources) and changes for every logged-in user, as do the resources
//    of the other files;
// 6. no resource grows past the size limit (SetResourceSizeLimit).
#include "server/RequestDispatcher.h"

#include "server/RequestHandlerSupport.h"
#include "server/ServedUsers.h"
#include "server/ServerResourceStore.h"
#include "protocol/WireBuffer.h"

#include "protocol/PasswordRequests.h"
#include "protocol/ResourceRequests.h"
#include "protocol/SessionRequests.h"
#include "protocol/StructureBytes.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/PseudoResManager.h"

#include <algorithm>
#include <set>

namespace {

// The fixed layout of requests 168 and 170: type, id, 32-byte Pascal name.
constexpr int32_t kNameFieldSize = kResourceNameFieldSize;

// The record {u32 type, s16 id, 32-byte Pascal name} of the name requests;
// a name longer than its field is cut to it.
bool ReadNameRecord(WireReader& reader, int32_t length, uint32_t* type, int16_t* id,
    unsigned char name[kNameFieldSize], DispatchResult* result)
{
    ServerResourceName record;
    if (!PayloadRead(DecodeResourceName(reader, length, &record), result))
        return false;
    *type = record.type;
    *id = record.id;
    std::memset(name, 0, kNameFieldSize);
    name[0] = uint8_t(record.name.size());
    std::memcpy(name + 1, record.name.data(), record.name.size());
    return true;
}

constexpr uint32_t kStructureFileKind = FourCC("BAS5");

// Names live in the structure file, else in the first file served.
int32_t NameFileRef(const ServerResourceStore& store)
{
    int32_t ref = store.FileOfKind(kStructureFileKind);
    if (ref == 0 && store.CountFiles() > 0)
        ref = store.FileAt(0).ref;
    return ref;
}

// The structure's definition and rights (rule 2).
constexpr uint32_t kDefinitionTypes[] = {
    FourCC("PRKQ"), FourCC("FIKQ"), FourCC("WNKQ"),                    // header, directory, tables
    FourCC("FOKQ"), FourCC("FON#"), FourCC("TFKQ"),                    // forms
    FourCC("TPKQ"), FourCC("CCKQ"), FourCC("CCHE"), FourCC("MX86"), FourCC("VART"),   // methods, code
    FourCC("BAKQ"), FourCC("MENK"), FourCC("WLKQ"), FourCC("MEKQ"),    // menus
    FourCC("MODK"), FourCC("MAPK"), FourCC("xmd@"),                    // modules
    FourCC("TRIC"), FourCC("TRI2"), FourCC("TRI#"), FourCC("KQTR"), FourCC("TR2#"),   // triggers
    FourCC("KQK#"), FourCC("SYNT"), FourCC("GRAM"), FourCC("HEKQ"), FourCC("STR#"), FourCC("STR "),
    FourCC("PAKQ"), FourCC("grac"), FourCC("CPEL"), FourCC("PWxx"),    // users, groups, plug-ins, passwords
};
// The settings kept for the privileged (rule 4).
constexpr uint32_t kPrivilegedSettings[] = { FourCC("dusr"), FourCC("umod"), FourCC("cmps") };

// The picture library: its pictures and its index {s16 count, count x
// {32-byte Pascal name, s16 id}} (numbers in this machine's order).
constexpr uint32_t kPictureType = FourCC("PICT");
constexpr uint32_t kLibraryIndexType = FourCC("PIC#");
constexpr int16_t kLibraryIndexId = 128;
constexpr int32_t kLibraryEntrySize = 34;
constexpr int32_t kLibraryEntryIdOffset = 32;

// The ids an index lists; false when it is malformed.
bool LibraryIds(const uint8_t* data, int32_t size, std::set<int16_t>* ids)
{
    ids->clear();
    if (size == 0)
        return true;
    if (data == nullptr || size < 2)
        return false;
    const int16_t count = LoadI16(data);
    if (count < 0 || size != 2 + kLibraryEntrySize * int32_t(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        ids->insert(LoadI16(data + 2 + kLibraryEntrySize * i + kLibraryEntryIdOffset));
    return true;
}

// The structure header ('PRKQ' 0): the s32 group allowed to use the
// design environment.
constexpr uint32_t kStructureHeaderType = FourCC("PRKQ");
constexpr int32_t kDesignGroupOffset = 48;
// The header's fields the Database Properties' users may change, [from, to).
struct ByteRange {
    int32_t from;
    int32_t to;
};
constexpr ByteRange kHeaderSettings[] = { { 2, 4 }, { 7, 10 }, { 44, 48 }, { 56, 57 }, { 70, 71 }, { 72, 78 } };
// The dialog writes the header back at least this long (zeros past a
// shorter header's end).
constexpr int32_t kHeaderRecordSize = 3648;

// Whether the new header differs from the old in the settings fields only.
bool OnlyHeaderSettingsChange(const std::vector<uint8_t>& before, const uint8_t* data, int32_t size)
{
    const int32_t old = int32_t(before.size());
    if (data == nullptr || size < old || size > std::max(old, kHeaderRecordSize))
        return false;
    for (int32_t i = 0; i < size; ++i) {
        const uint8_t was = i < old ? before[size_t(i)] : 0;
        if (data[i] == was)
            continue;
        bool setting = false;
        for (const ByteRange& range : kHeaderSettings)
            setting = setting || (i >= range.from && i < range.to);
        if (!setting)
            return false;
    }
    return true;
}

} // namespace

void RequestDispatcher::SetResourceSizeLimit(int32_t bytes)
{
    fResourceSizeLimit = bytes > 0 ? bytes : kDefaultResourceSizeLimit;
}

int16_t RequestDispatcher::DesignGroup()
{
    const int32_t ref = fStore.FileOfKind(kStructureFileKind);
    std::vector<uint8_t> header;
    uint32_t stamp = 0;
    if (ref == 0 || fStore.Get(ref, kStructureHeaderType, 0, &header, &stamp) != 0
        || header.size() < size_t(kDesignGroupOffset + 4))
        return 0;
    const int32_t group = LoadI32(header.data() + kDesignGroupOffset);
    return group >= -32767 && group <= 32767 ? int16_t(group) : int16_t(0);
}

std::set<int16_t> RequestDispatcher::LibraryPictures()
{
    const int32_t ref = fStore.FileOfKind(kStructureFileKind);
    std::vector<uint8_t> index;
    uint32_t stamp = 0;
    std::set<int16_t> ids;
    if (ref != 0 && fStore.Get(ref, kLibraryIndexType, kLibraryIndexId, &index, &stamp) == 0)
        (void)LibraryIds(index.data(), int32_t(index.size()), &ids);   // a malformed index names none
    return ids;
}

int16_t RequestDispatcher::MayChangeResource(int16_t client, const ResourceChange& change)
{
    const int16_t user = fUsers->ActingUser(client);
    if (user == 0)
        return kErrNotAllowed;
    if (ServedUsers::IsPrivileged(user) || change.ref != fStore.FileOfKind(kStructureFileKind))
        return 0;
    const int16_t group = DesignGroup();
    if (group != 0 && fUsers->IsMember(user, group))
        return 0;
    for (uint32_t kept : kPrivilegedSettings)
        if (kept == change.type)
            return kErrNotAllowed;
    if (change.type == kStructureHeaderType && change.id == 0 && !change.removing && change.data != nullptr) {
        std::vector<uint8_t> header;
        uint32_t stamp = 0;
        return fStore.Get(change.ref, kStructureHeaderType, 0, &header, &stamp) == 0
                && OnlyHeaderSettingsChange(header, change.data, change.size)
            ? int16_t(0)
            : kErrNotAllowed;
    }
    for (uint32_t kept : kDefinitionTypes)
        if (kept == change.type)
            return kErrNotAllowed;
    if (change.type == kPictureType) {
        if (LibraryPictures().count(change.id) != 0 || fUserPictures.count(change.id) != 0)
            return 0;
        if (!change.removing && !fStore.Exists(change.ref, change.type, change.id)) {
            fUserPictures.insert(change.id);
            return 0;
        }
        return kErrNotAllowed;
    }
    if (change.type == kLibraryIndexType && change.id == kLibraryIndexId && !change.removing) {
        std::set<int16_t> named;
        if (!LibraryIds(change.data, change.size, &named))
            return kErrNotAllowed;
        const std::set<int16_t> before = LibraryPictures();
        for (int16_t id : named)
            if (before.count(id) == 0 && fUserPictures.count(id) == 0 && fStore.Exists(change.ref, kPictureType, id))
                return kErrNotAllowed;
    }
    return 0;
}

void RequestDispatcher::RegisterResourceRequests()
{
    SetHandler(req_getres, &WithResourceKey<&RequestDispatcher::GetResource>);
    SetHandler(req_getreslock, &WithResourceKey<&RequestDispatcher::GetResource>);
    SetHandler(req_addres, &WithResourceKey<&RequestDispatcher::PutResource>);
    SetHandler(req_writeres, &WithResourceKey<&RequestDispatcher::PutResource>);
    SetHandler(req_rmveres, &WithResourceKey<&RequestDispatcher::RemoveResource>);
    SetHandler(req_getindres, &WithResourceKey<&RequestDispatcher::GetIndexedResource>);
    SetHandler(req_unloadres, &WithResourceKey<&RequestDispatcher::Unlock>);
    SetHandler(req_wholockedres, &WithResourceKey<&RequestDispatcher::WhoLocked>);
    SetHandler(req_getresmap, &WithPayload<&RequestDispatcher::GetResourceMap>);
    SetHandler(req_uniqid, &WithPayload<&RequestDispatcher::UniqueID>);
    SetHandler(req_currenttime, &WithPayload<&RequestDispatcher::CurrentTime>);
    SetHandler(req_xgetresid, &WithPayload<&RequestDispatcher::GetIDByName>);
    SetHandler(req_xsetresname, &WithPayload<&RequestDispatcher::SetName>);
    SetHandler(req_ListPseudoResFiles, &WithPayload<&RequestDispatcher::ListFiles>);
    SetHandler(req_getallindres, &WithPayload<&RequestDispatcher::GetAllOfType>);
    // Nothing to answer: the session's file numbering is not kept here.
    SetHandler(req_getresfilenum, [](RequestDispatcher&, const RequestCall&, DispatchResult*) {});
}

// 24 and 42: the data followed by the stamp. A lock held by another client
// still gives the data, with the error that tells the client so.
void RequestDispatcher::GetResource(const RequestCall& call, const ResourceKeyFields& key,
    DispatchResult* result)
{
    const bool lock = call.code == req_getreslock;
    const int16_t client = call.client;
    const int32_t ref = key.ref;
    const uint32_t type = key.type;
    const int16_t id = key.id;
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
    WireWriter writer = NewReply();
    writer.PutBytes(data.data(), int32_t(data.size()));
    writer.PutU32(stamp);
    SetReply(result, writer);
}

// 25 and 26: {ref, type, id} then the data. Either adds a missing resource
// or replaces an existing one; the other clients hear which.
void RequestDispatcher::PutResource(const RequestCall& call, const ResourceKeyFields& key,
    DispatchResult* result)
{
    const int16_t client = call.client;
    const WireReader& reader = *call.reader;
    const int32_t ref = key.ref;
    const uint32_t type = key.type;
    const int16_t id = key.id;
    if (!fStore.HasFile(ref)) {
        result->error = kServerErrNoFile;
        return;
    }
    if (Failed(MayChangeResource(client, { ref, type, id, reader.Position(), reader.Remaining(), false }), result))
        return;
    if (reader.Remaining() > fResourceSizeLimit) {
        result->error = kServerErrResourceTooLarge;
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
    StructureResourceWritten(ref, type);
}

// 29.
void RequestDispatcher::RemoveResource(const RequestCall& call, const ResourceKeyFields& key,
    DispatchResult* result)
{
    const int16_t client = call.client;
    const int32_t ref = key.ref;
    const uint32_t type = key.type;
    const int16_t id = key.id;
    if (!fStore.HasFile(ref)) {
        result->error = kServerErrNoFile;
        return;
    }
    if (Failed(MayChangeResource(client, { ref, type, id, nullptr, 0, true }), result))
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
void RequestDispatcher::GetIndexedResource(const RequestCall&, const ResourceKeyFields& key,
    DispatchResult* result)
{
    std::vector<uint8_t> data;
    int16_t id;
    uint32_t stamp;
    if (Failed(fStore.GetIndexed(key.ref, key.type, key.id, &data, &id, &stamp), result))
        return;
    SetReply(result, std::move(data));
}

// 32: {u32 E, s16 type count, per type {s16 n, u32 type, n ids, n stamps}};
// past the limit, the last E bytes follow the reply.
void RequestDispatcher::GetResourceMap(const RequestCall& call, DispatchResult* result)
{
    ServerResourceKey key;
    if (!PayloadRead(DecodeResourceKey(*call.reader, call.length, &key), result))
        return;
    const int32_t ref = key.file;
    std::vector<ServerTypeMap> map;
    if (Failed(fStore.Map(ref, &map), result))
        return;
    WireWriter writer = NewReply();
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
void RequestDispatcher::UniqueID(const RequestCall& call, DispatchResult* result)
{
    ServerResourceKey key;
    if (!PayloadRead(DecodeResourceKey(*call.reader, call.length, &key), result))
        return;
    int16_t id = 0;
    if (Failed(fStore.UniqueID(key.file, key.type, &id), result))
        return;
    WireWriter writer = NewReply();
    writer.PutS16(id);
    SetReply(result, writer);
}

// 43: the client gives up its lock; another client's lock stays.
void RequestDispatcher::Unlock(const RequestCall& call, const ResourceKeyFields& key,
    DispatchResult*)
{
    auto it = fLocks.find(ResourceKey(key.ref, key.type, key.id));
    if (it != fLocks.end() && it->second == call.client)
        fLocks.erase(it);
}

// 45: s16 the client holding the lock, 0 when none.
void RequestDispatcher::WhoLocked(const RequestCall&, const ResourceKeyFields& key,
    DispatchResult* result)
{
    WireWriter writer = NewReply();
    writer.PutS16(LockHolder(key.ref, key.type, key.id));
    SetReply(result, writer);
}

// 127: i32 server seconds.
void RequestDispatcher::CurrentTime(const RequestCall& call, DispatchResult* result)
{
    ClockRequest request;
    if (!PayloadRead(DecodeClock(*call.reader, call.length, &request), result))
        return;
    WireWriter writer = NewReply();
    writer.PutU32(Now());
    SetReply(result, writer);
}

// 168: {u32 type, s16, 32-byte Pascal name} -> the same with the id at 4.
// Names live in the structure file.
void RequestDispatcher::GetIDByName(const RequestCall& call, DispatchResult* result)
{
    uint32_t type;
    int16_t unused;
    unsigned char name[kNameFieldSize];
    if (!ReadNameRecord(*call.reader, call.length, &type, &unused, name, result))
        return;
    int32_t ref = NameFileRef(fStore);
    int16_t id = 0;
    if (Failed(fStore.IDByName(ref, type, name, &id), result))
        return;
    WireWriter writer = NewReply();
    writer.PutU32(type);
    writer.PutS16(id);
    writer.PutBytes(name, kNameFieldSize);
    SetReply(result, writer);
}

// 170: {u32 type, s16 id, 32-byte Pascal name}.
void RequestDispatcher::SetName(const RequestCall& call, DispatchResult* result)
{
    uint32_t type;
    int16_t id;
    unsigned char name[kNameFieldSize];
    if (!ReadNameRecord(*call.reader, call.length, &type, &id, name, result))
        return;
    const int32_t ref = NameFileRef(fStore);
    if (Failed(MayChangeResource(call.client, { ref, type, id, nullptr, 0, false }), result))
        return;
    result->error = fStore.SetName(ref, type, id, name, Now());
}

// 194: {s16 count, count x {i32 ref, u32 kind, s16 0, u8 length, name}}.
void RequestDispatcher::ListFiles(const RequestCall&, DispatchResult* result)
{
    WireWriter writer = NewReply();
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
    SetReply(result, writer);
}

// 201: {ref, type, s16 count, u8 ids wanted, u8 names wanted} -> up to count
// records {i32 L, L bytes, [s16 id], [s16 m, m name bytes]}.
void RequestDispatcher::GetAllOfType(const RequestCall& call, DispatchResult* result)
{
    ServerResourceKey key;
    if (!PayloadRead(DecodeResourceKey(*call.reader, call.length, &key) && DecodeResourceKeyFlags(*call.reader, &key),
            result))
        return;
    const int32_t ref = key.file;
    const uint32_t type = key.type;
    int16_t count = key.id;
    const uint8_t idsWanted = key.flags[0];
    const uint8_t namesWanted = key.flags[1];
    if (!fStore.HasFile(ref)) {
        result->error = kServerErrNoFile;
        return;
    }
    int16_t available = fStore.CountOfType(ref, type);
    if (count > available)
        count = available;
    WireWriter writer = NewReply();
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
    SetReply(result, writer);
}
