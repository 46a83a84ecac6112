// Mac-style resource files.
//
// File layout (all numbers big-endian):
//   header (16 bytes, padded to 256): data offset, map offset, data length,
//     map length;
//   data area: per resource a 32-bit length and the bytes;
//   map: a copy of the header (16), next-map handle (4), file reference (2),
//     file attributes (2), type list offset (2), name list offset (2), both
//     from the map's start; the type list: count - 1 (2), then per type the
//     type (4), its resource count - 1 (2) and the offset of its reference
//     list from the type list's start (2); reference entries of 12 bytes: id
//     (2), name offset from the name list or -1 (2), attributes (1), data
//     offset from the data area (3), reserved (4); the name list holds Pascal
//     strings.
//
// Open files are kept whole in memory: every resource's stored bytes, its
// attributes and name, and its handle when loaded. Reading a resource copies
// its stored bytes into a handle and hands them to the file's converter
// (direction in). TbWriteResource and TbUpdateResFile take a changed handle's
// bytes back through the converter (direction out); TbUpdateResFile and
// TbCloseResFile write the file to a temporary file beside it and rename that
// into place. 'STR#' counts are kept in host order in memory, as every
// program-side reader expects.
//
// Each open file indexes its entries by (type, id), by (type, name) and by
// type, every list in file order, so that a lookup costs a hash probe per
// file of the chain and still answers the first match in file order, as a
// scan of the file would. Entries carry a sequence number that grows along
// the file's order; every change of an entry's file, id or name goes through
// IndexEntry and UnindexEntry, which keep the three indexes in step.
#include "platform/toolbox/TbResources.h"

#include "platform/toolbox/TbFileReplace.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kHeaderSize = 256;
constexpr uint32_t kMapHeaderSize = 28;
constexpr uint32_t kTypeEntrySize = 8;
constexpr uint32_t kRefEntrySize = 12;
constexpr uint32_t kStrListType = FourCC("STR#");
constexpr int16_t kFirstUniqueID = 128;
constexpr uint64_t kMaxDataOffset = 0xFFFFFF;    // 24-bit data offsets
constexpr uint64_t kMaxListOffset = 0xFFFF;      // 16-bit list offsets in the map
constexpr uint64_t kMaxNameOffset = 0xFFFE;      // 0xFFFF marks a resource without a name
constexpr uint64_t kMaxFileSize = INT32_MAX;     // the file layer's signed 32-bit positions

struct ResEntry {
    uint32_t type = 0;
    int16_t id = 0;
    bool hasName = false;
    std::string name;                 // at most 255 bytes
    uint8_t attrs = 0;
    std::vector<uint8_t> stored;      // the bytes as the file holds them
    Handle handle = nullptr;          // the loaded data, owned by the file
    int16_t fileRef = 0;
    uint64_t seq = 0;                 // grows along the file's order
};

// Entries in file order (ascending sequence numbers).
using EntryList = std::vector<ResEntry*>;

struct ResFile {
    int16_t refNum = 0;
    std::string path;
    uint16_t fileAttrs = 0;
    bool dirty = false;
    TbResConverter converter = nullptr;
    std::vector<std::unique_ptr<ResEntry>> entries;
    uint64_t nextSeq = 0;
    std::unordered_map<uint64_t, EntryList> byId;        // IdKey(type, id)
    std::unordered_map<std::string, EntryList> byName;   // NameKey(type, name), named entries only
    std::unordered_map<uint32_t, EntryList> byType;
};

} // namespace

int16_t gCurrentResFile = -1;

namespace {

std::vector<std::unique_ptr<ResFile>> sFiles;     // in opening order
std::unordered_map<Handle, ResEntry*> sByHandle;
int16_t sNextRefNum = 1;
bool sResLoad = true;
bool sHookInstalled = false;

// --- big-endian fields ---

uint16_t Get16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t Get24(const uint8_t* p)
{
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, uint16_t(v >> 16));
    Put16(out, uint16_t(v));
}

void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

// --- string lists: counts in host order in memory ---

void SwapStrListCount(uint32_t type, std::vector<uint8_t>& bytes)
{
    if (type == kStrListType && bytes.size() >= 2)
        std::swap(bytes[0], bytes[1]);
}

bool HostIsLittleEndian()
{
    const uint16_t probe = 1;
    return *reinterpret_cast<const uint8_t*>(&probe) == 1;
}

// --- entry indexes ---

uint64_t IdKey(uint32_t type, int16_t id)
{
    return (uint64_t(type) << 16) | uint16_t(id);
}

std::string NameKey(uint32_t type, const char* name, size_t length)
{
    std::string key(4 + length, '\0');
    std::memcpy(key.data(), &type, 4);
    std::memcpy(key.data() + 4, name, length);
    return key;
}

bool BySeq(const ResEntry* a, const ResEntry* b)
{
    return a->seq < b->seq;
}

void AddToList(EntryList& list, ResEntry* entry)
{
    if (list.empty() || list.back()->seq < entry->seq)
        list.push_back(entry);
    else
        list.insert(std::upper_bound(list.begin(), list.end(), entry, BySeq), entry);
}

// Removes the entry from the list; drops the list from its index when empty.
template <typename Index, typename Key>
void RemoveFromList(Index& index, const Key& key, ResEntry* entry)
{
    auto it = index.find(key);
    if (it == index.end())
        return;
    EntryList& list = it->second;
    auto at = std::lower_bound(list.begin(), list.end(), entry, BySeq);
    if (at != list.end() && *at == entry)
        list.erase(at);
    if (list.empty())
        index.erase(it);
}

void IndexEntry(ResFile& file, ResEntry* entry)
{
    AddToList(file.byId[IdKey(entry->type, entry->id)], entry);
    AddToList(file.byType[entry->type], entry);
    if (entry->hasName)
        AddToList(file.byName[NameKey(entry->type, entry->name.data(), entry->name.size())], entry);
}

void UnindexEntry(ResFile& file, ResEntry* entry)
{
    RemoveFromList(file.byId, IdKey(entry->type, entry->id), entry);
    RemoveFromList(file.byType, entry->type, entry);
    if (entry->hasName)
        RemoveFromList(file.byName, NameKey(entry->type, entry->name.data(), entry->name.size()), entry);
}

// Takes the entry in at the end of the file's order.
ResEntry* AppendEntry(ResFile& file, std::unique_ptr<ResEntry> entry)
{
    entry->seq = file.nextSeq++;
    ResEntry* kept = entry.get();
    file.entries.push_back(std::move(entry));
    IndexEntry(file, kept);
    return kept;
}

const EntryList* ListOf(const ResFile& file, uint64_t idKey)
{
    auto it = file.byId.find(idKey);
    return it != file.byId.end() ? &it->second : nullptr;
}

// --- open files ---

void OnResourceHandleDisposed(Handle h);

void InstallHook()
{
    if (!sHookInstalled) {
        TbSetResourceDisposeHook(OnResourceHandleDisposed);
        sHookInstalled = true;
    }
}

ResFile* FindFile(int16_t refNum)
{
    for (auto& f : sFiles)
        if (f->refNum == refNum)
            return f.get();
    return nullptr;
}

int IndexOfFile(int16_t refNum)
{
    for (size_t i = 0; i < sFiles.size(); ++i)
        if (sFiles[i]->refNum == refNum)
            return int(i);
    return -1;
}

// The files a lookup searches, as positions in sFiles from first down to
// last: the whole chain (the current file, then every file opened before
// it) or the current file alone. Empty when no file is current.
struct Scope {
    int first;
    int last;

    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (int i = first; i >= last && i >= 0; --i)
            if (!visit(*sFiles[size_t(i)]))
                return;
    }
};

Scope Chain()
{
    return {IndexOfFile(gCurrentResFile), 0};
}

Scope CurrentOnly()
{
    int current = IndexOfFile(gCurrentResFile);
    return {current, current};
}

// Parses a file image; false when any offset or count leaves the image.
bool ParseImage(const std::vector<uint8_t>& image, ResFile& file)
{
    const size_t size = image.size();
    if (size < 16)
        return false;
    const uint8_t* p = image.data();
    uint32_t dataOffset = Get32(p), mapOffset = Get32(p + 4);
    uint32_t dataLength = Get32(p + 8), mapLength = Get32(p + 12);
    if (uint64_t(dataOffset) + dataLength > size || uint64_t(mapOffset) + mapLength > size)
        return false;
    if (mapLength < kMapHeaderSize + 2)
        return false;
    const uint8_t* map = p + mapOffset;
    uint32_t typeListOffset = Get16(map + 24);
    uint32_t nameListOffset = Get16(map + 26);
    if (typeListOffset + 2 > mapLength || nameListOffset > mapLength)
        return false;
    file.fileAttrs = Get16(map + 22);
    const uint8_t* typeList = map + typeListOffset;
    uint32_t typeCount = uint32_t(uint16_t(Get16(typeList) + 1));
    if (typeListOffset + 2 + uint64_t(typeCount) * kTypeEntrySize > mapLength)
        return false;
    for (uint32_t t = 0; t < typeCount; ++t) {
        const uint8_t* typeEntry = typeList + 2 + t * kTypeEntrySize;
        uint32_t type = Get32(typeEntry);
        uint32_t count = uint32_t(Get16(typeEntry + 4)) + 1;
        uint32_t refListOffset = Get16(typeEntry + 6);
        if (typeListOffset + uint64_t(refListOffset) + uint64_t(count) * kRefEntrySize > mapLength)
            return false;
        for (uint32_t r = 0; r < count; ++r) {
            const uint8_t* ref = typeList + refListOffset + r * kRefEntrySize;
            auto entry = std::make_unique<ResEntry>();
            entry->type = type;
            entry->id = int16_t(Get16(ref));
            int16_t nameOffset = int16_t(Get16(ref + 2));
            entry->attrs = ref[4] & uint8_t(~kTbResChanged);
            uint32_t dataAt = Get24(ref + 5);
            if (nameOffset != -1) {
                uint64_t at = uint64_t(nameListOffset) + uint16_t(nameOffset);
                if (at + 1 > mapLength || at + 1 + map[at] > mapLength)
                    return false;
                entry->hasName = true;
                entry->name.assign(reinterpret_cast<const char*>(map + at + 1), map[at]);
            }
            if (uint64_t(dataAt) + 4 > dataLength)
                return false;
            uint32_t length = Get32(p + dataOffset + dataAt);
            if (uint64_t(dataAt) + 4 + length > dataLength)
                return false;
            const uint8_t* bytes = p + dataOffset + dataAt + 4;
            entry->stored.assign(bytes, bytes + length);
            entry->fileRef = file.refNum;
            AppendEntry(file, std::move(entry));
        }
    }
    return true;
}

// The file's types in order of their first entry.
std::vector<uint32_t> TypesOf(const ResFile& file)
{
    std::vector<std::pair<uint64_t, uint32_t>> firsts;
    firsts.reserve(file.byType.size());
    for (const auto& [type, list] : file.byType)
        firsts.emplace_back(list.front()->seq, type);
    std::sort(firsts.begin(), firsts.end());
    std::vector<uint32_t> types;
    types.reserve(firsts.size());
    for (const auto& first : firsts)
        types.push_back(first.second);
    return types;
}

// Takes a changed, loaded resource's bytes back into its stored form.
void StoreHandle(ResFile& file, ResEntry& entry)
{
    if (entry.handle == nullptr || *entry.handle == nullptr)
        return;
    int32_t size = TbGetHandleSize(entry.handle);
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*entry.handle),
        reinterpret_cast<uint8_t*>(*entry.handle) + size);
    if (file.converter != nullptr && !bytes.empty())
        file.converter(0, entry.type, uint32_t(bytes.size()), bytes.data());
    if (HostIsLittleEndian())
        SwapStrListCount(entry.type, bytes);
    entry.stored = std::move(bytes);
    entry.attrs &= uint8_t(~kTbResChanged);
    file.dirty = true;
}

// --- format limits ---

// The size of an entry's data as the next write will store it: a changed,
// loaded resource is taken from its handle (the converter keeps the size).
uint64_t PendingSize(const ResEntry& e)
{
    if ((e.attrs & kTbResChanged) && e.handle != nullptr && *e.handle != nullptr)
        return uint64_t(TbGetHandleSize(e.handle));
    return e.stored.size();
}

// Whether the file, as BuildImage would lay it out now, fits every field of
// the format: each resource's data offset in 24 bits, the name-list offset
// (and so every reference-list offset and count before it) in 16 bits, each
// name's offset in 16 bits short of the no-name mark, the file in 32 bits.
bool FitsFormat(const ResFile& file)
{
    // One pass in file order: data offsets, and per type (in order of first
    // appearance, as BuildImage lists them) its name bytes and the length of
    // its last name.
    struct TypeNames {
        uint32_t type;
        uint64_t bytes;
        uint64_t lastLength;
        bool any;
    };
    std::vector<TypeNames> types;
    uint64_t dataAt = 0;
    for (const auto& entry : file.entries) {
        const ResEntry& e = *entry;
        if (dataAt > kMaxDataOffset)
            return false;
        dataAt += 4 + PendingSize(e);
        size_t t = 0;
        while (t < types.size() && types[t].type != e.type)
            ++t;
        if (t == types.size())
            types.push_back({e.type, 0, 0, false});
        if (e.hasName) {
            types[t].bytes += 1 + e.name.size();
            types[t].lastLength = 1 + e.name.size();
            types[t].any = true;
        }
    }
    uint64_t nameListOffset = kMapHeaderSize + 2 + types.size() * uint64_t(kTypeEntrySize)
        + file.entries.size() * uint64_t(kRefEntrySize);
    if (nameListOffset > kMaxListOffset)
        return false;
    // The last name laid out is the last name of the last type that has one.
    uint64_t nameBytes = 0, lastNameAt = 0;
    for (const TypeNames& t : types) {
        if (t.any)
            lastNameAt = nameBytes + t.bytes - t.lastLength;
        nameBytes += t.bytes;
    }
    if (lastNameAt > kMaxNameOffset)
        return false;
    return kHeaderSize + dataAt + nameListOffset + nameBytes <= kMaxFileSize;
}

std::vector<uint8_t> BuildImage(const ResFile& file)
{
    std::vector<uint8_t> data;
    std::vector<uint32_t> dataOffsets;
    for (const auto& e : file.entries) {
        dataOffsets.push_back(uint32_t(data.size()));
        Put32(data, uint32_t(e->stored.size()));
        data.insert(data.end(), e->stored.begin(), e->stored.end());
    }

    std::vector<uint32_t> types = TypesOf(file);
    std::vector<uint8_t> names;
    std::vector<uint8_t> map(kMapHeaderSize, 0);
    Put16(map, uint16_t(types.size() - 1));
    size_t refListStart = 2 + types.size() * kTypeEntrySize;
    std::vector<uint8_t> typeEntries, refEntries;
    for (uint32_t type : types) {
        uint16_t count = 0;
        uint16_t refOffset = uint16_t(refListStart + refEntries.size());
        for (size_t i = 0; i < file.entries.size(); ++i) {
            const ResEntry& e = *file.entries[i];
            if (e.type != type)
                continue;
            ++count;
            Put16(refEntries, uint16_t(e.id));
            if (e.hasName) {
                Put16(refEntries, uint16_t(names.size()));
                names.push_back(uint8_t(e.name.size()));
                names.insert(names.end(), e.name.begin(), e.name.end());
            } else {
                Put16(refEntries, 0xFFFF);
            }
            refEntries.push_back(e.attrs & uint8_t(~kTbResChanged));
            refEntries.push_back(uint8_t(dataOffsets[i] >> 16));
            refEntries.push_back(uint8_t(dataOffsets[i] >> 8));
            refEntries.push_back(uint8_t(dataOffsets[i]));
            Put32(refEntries, 0);
        }
        Put32(typeEntries, type);
        Put16(typeEntries, uint16_t(count - 1));
        Put16(typeEntries, refOffset);
    }
    map.insert(map.end(), typeEntries.begin(), typeEntries.end());
    map.insert(map.end(), refEntries.begin(), refEntries.end());
    uint16_t nameListOffset = uint16_t(map.size());
    map.insert(map.end(), names.begin(), names.end());

    uint32_t dataOffset = kHeaderSize;
    uint32_t mapOffset = dataOffset + uint32_t(data.size());
    std::vector<uint8_t> image(kHeaderSize, 0);
    Set32(image, 0, dataOffset);
    Set32(image, 4, mapOffset);
    Set32(image, 8, uint32_t(data.size()));
    Set32(image, 12, uint32_t(map.size()));
    std::copy(image.begin(), image.begin() + 16, map.begin());
    map[22] = uint8_t(file.fileAttrs >> 8);
    map[23] = uint8_t(file.fileAttrs);
    map[24] = 0;
    map[25] = uint8_t(kMapHeaderSize);
    map[26] = uint8_t(nameListOffset >> 8);
    map[27] = uint8_t(nameListOffset);
    image.insert(image.end(), data.begin(), data.end());
    image.insert(image.end(), map.begin(), map.end());
    return image;
}

// Writes the whole image to a temporary file, brings it to the disk and
// renames it into place, so that the file is the old one or the new one even
// when the process dies while writing.
OSErr WriteImage(const std::string& path, const std::vector<uint8_t>& image)
{
    if (image.size() > kMaxFileSize)
        return kTbResFileFullErr;
    return TbNativeReplaceFile(path.c_str(), image.data(), int32_t(image.size())) == 0 ? kTbNoErr : kTbIOErr;
}

OSErr Flush(ResFile& file)
{
    bool pending = file.dirty;
    for (const auto& e : file.entries)
        pending = pending || (e->attrs & kTbResChanged) != 0;
    if (pending && !FitsFormat(file))
        return kTbResFileFullErr;
    for (auto& e : file.entries)
        if (e->attrs & kTbResChanged)
            StoreHandle(file, *e);
    if (!file.dirty)
        return kTbNoErr;
    OSErr err = WriteImage(file.path, BuildImage(file));
    if (err == kTbNoErr)
        file.dirty = false;
    return err;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, OSErr& err)
{
    const int32_t failure = TbNativeReadWholeFile(path.c_str(), INT64_MAX, &out);
    if (failure == 0)
        return true;
    // A file that opened but could not be read is an I/O error; one that
    // could not be opened counts as missing.
    const bool readFailed = failure == EIO || failure == EISDIR || failure == ENOMEM || failure == EFBIG;
    err = readFailed ? kTbIOErr : kTbFileNotFoundErr;
    return false;
}

// --- loading ---

bool LoadInto(ResFile& file, ResEntry& entry)
{
    if (entry.handle == nullptr) {
        entry.handle = TbNewHandle(int32_t(entry.stored.size()));
        if (entry.handle == nullptr) {
            gTbProcessWords->resourceError = kTbMemFullErr;
            return false;
        }
        TbSetHandleState(entry.handle, int8_t(kTbHandleResource));
        sByHandle[entry.handle] = &entry;
    } else if (*entry.handle == nullptr) {
        TbReallocateHandle(entry.handle, int32_t(entry.stored.size()));
        if (TbMemError() != kTbNoErr) {
            gTbProcessWords->resourceError = kTbMemFullErr;
            return false;
        }
    } else {
        return true;
    }
    if (!entry.stored.empty())
        std::memcpy(*entry.handle, entry.stored.data(), entry.stored.size());
    if (HostIsLittleEndian() && entry.type == kStrListType && entry.stored.size() >= 2)
        std::swap((*entry.handle)[0], (*entry.handle)[1]);
    if (file.converter != nullptr && !entry.stored.empty())
        file.converter(1, entry.type, uint32_t(entry.stored.size()), *entry.handle);
    if (entry.attrs & kTbResPurgeable)
        TbHandlePurgeable(entry.handle);
    return true;
}

// Answers the resource's handle, loaded unless loading is switched off (then
// an empty handle that TbLoadResource fills later).
Handle HandleOf(ResFile& file, ResEntry& entry)
{
    gTbProcessWords->resourceError = kTbNoErr;
    if (sResLoad)
        return LoadInto(file, entry) ? entry.handle : nullptr;
    if (entry.handle == nullptr) {
        entry.handle = TbNewHandle(0);
        if (entry.handle == nullptr) {
            gTbProcessWords->resourceError = kTbMemFullErr;
            return nullptr;
        }
        TbEmptyHandle(entry.handle);
        TbSetHandleState(entry.handle, int8_t(kTbHandleResource));
        sByHandle[entry.handle] = &entry;
    }
    return entry.handle;
}

// The first entry, in chain order, of the list that find answers per file.
template <typename Find>
Handle Lookup(Scope scope, Find find)
{
    ResFile* file = nullptr;
    ResEntry* entry = nullptr;
    scope.ForEach([&](ResFile& f) {
        const EntryList* list = find(f);
        if (list == nullptr || list->empty())
            return true;
        file = &f;
        entry = list->front();
        return false;
    });
    if (entry == nullptr) {
        gTbProcessWords->resourceError = kTbResNotFound;
        return nullptr;
    }
    return HandleOf(*file, *entry);
}

Handle ById(Scope scope, uint32_t type, int16_t id)
{
    uint64_t key = IdKey(type, id);
    return Lookup(scope, [key](const ResFile& f) { return ListOf(f, key); });
}

Handle ByName(Scope scope, uint32_t type, const unsigned char* name)
{
    if (name == nullptr) {
        gTbProcessWords->resourceError = kTbResNotFound;
        return nullptr;
    }
    std::string key = NameKey(type, reinterpret_cast<const char*>(name + 1), name[0]);
    return Lookup(scope, [&key](const ResFile& f) -> const EntryList* {
        auto it = f.byName.find(key);
        return it != f.byName.end() ? &it->second : nullptr;
    });
}

const EntryList* TypeListOf(const ResFile& file, uint32_t type)
{
    auto it = file.byType.find(type);
    return it != file.byType.end() ? &it->second : nullptr;
}

Handle ByIndex(Scope scope, uint32_t type, int16_t index)
{
    ResFile* file = nullptr;
    ResEntry* entry = nullptr;
    if (index >= 1) {
        size_t remaining = size_t(index);
        scope.ForEach([&](ResFile& f) {
            const EntryList* list = TypeListOf(f, type);
            size_t count = list != nullptr ? list->size() : 0;
            if (remaining > count) {
                remaining -= count;
                return true;
            }
            file = &f;
            entry = (*list)[remaining - 1];
            return false;
        });
    }
    if (entry == nullptr) {
        gTbProcessWords->resourceError = kTbResNotFound;
        return nullptr;
    }
    return HandleOf(*file, *entry);
}

int16_t Count(Scope scope, uint32_t type)
{
    size_t n = 0;
    scope.ForEach([&](const ResFile& f) {
        const EntryList* list = TypeListOf(f, type);
        n += list != nullptr ? list->size() : 0;
        return true;
    });
    gTbProcessWords->resourceError = kTbNoErr;
    return int16_t(std::min<size_t>(n, INT16_MAX));
}

std::vector<uint32_t> TypesIn(Scope scope)
{
    std::vector<uint32_t> types;
    scope.ForEach([&](const ResFile& f) {
        for (uint32_t t : TypesOf(f))
            if (std::find(types.begin(), types.end(), t) == types.end())
                types.push_back(t);
        return true;
    });
    return types;
}

int16_t Unique(Scope scope, uint32_t type)
{
    for (int32_t id = kFirstUniqueID; id <= INT16_MAX; ++id) {
        uint64_t key = IdKey(type, int16_t(id));
        bool used = false;
        scope.ForEach([&](const ResFile& f) {
            const EntryList* list = ListOf(f, key);
            used = list != nullptr && !list->empty();
            return !used;
        });
        if (!used)
            return int16_t(id);
    }
    return -1;
}

ResEntry* EntryOf(Handle h)
{
    auto it = sByHandle.find(h);
    if (it == sByHandle.end()) {
        gTbProcessWords->resourceError = kTbResNotFound;
        return nullptr;
    }
    return it->second;
}

void ForgetHandle(ResEntry& entry)
{
    if (entry.handle != nullptr) {
        sByHandle.erase(entry.handle);
        int8_t state = TbGetHandleState(entry.handle);
        TbSetHandleState(entry.handle, int8_t(state & ~kTbHandleResource));
        entry.handle = nullptr;
    }
}

void OnResourceHandleDisposed(Handle h)
{
    auto it = sByHandle.find(h);
    if (it != sByHandle.end()) {
        it->second->handle = nullptr;
        sByHandle.erase(it);
    }
}

// Removes an entry from its file; its handle (if any) becomes ordinary.
bool RemoveEntry(ResEntry* entry)
{
    ResFile* file = FindFile(entry->fileRef);
    if (file == nullptr)
        return false;
    ForgetHandle(*entry);
    UnindexEntry(*file, entry);
    auto& v = file->entries;
    auto at = std::lower_bound(v.begin(), v.end(), entry->seq,
        [](const std::unique_ptr<ResEntry>& e, uint64_t seq) { return e->seq < seq; });
    if (at != v.end() && at->get() == entry)
        v.erase(at);
    file->dirty = true;
    return true;
}

} // namespace

// --- files ---

int16_t TbOpenResFile(const char* path)
{
    InstallHook();
    if (path == nullptr || *path == 0) {
        gTbProcessWords->resourceError = kTbParamErr;
        return -1;
    }
    for (auto& f : sFiles) {
        if (f->path == path) {
            gCurrentResFile = f->refNum;
            gTbProcessWords->resourceError = kTbNoErr;
            return f->refNum;
        }
    }
    std::vector<uint8_t> image;
    OSErr err = kTbNoErr;
    if (!ReadWholeFile(path, image, err)) {
        gTbProcessWords->resourceError = err;
        return -1;
    }
    auto file = std::make_unique<ResFile>();
    file->refNum = sNextRefNum;
    file->path = path;
    if (!ParseImage(image, *file)) {
        gTbProcessWords->resourceError = kTbMapReadErr;
        return -1;
    }
    sNextRefNum = sNextRefNum == INT16_MAX ? 1 : int16_t(sNextRefNum + 1);
    int16_t refNum = file->refNum;
    sFiles.push_back(std::move(file));
    gCurrentResFile = refNum;
    gTbProcessWords->resourceError = kTbNoErr;
    return refNum;
}

int16_t TbOpenResFileP(const unsigned char* path)
{
    if (path == nullptr) {
        gTbProcessWords->resourceError = kTbParamErr;
        return -1;
    }
    std::string p(reinterpret_cast<const char*>(path + 1), path[0]);
    return TbOpenResFile(p.c_str());
}

bool TbIsResFileOpen(const char* path)
{
    if (path == nullptr)
        return false;
    for (auto& f : sFiles)
        if (f->path == path)
            return true;
    return false;
}

void TbCreateResFile(const char* path)
{
    if (path == nullptr || *path == 0) {
        gTbProcessWords->resourceError = kTbParamErr;
        return;
    }
    if (std::FILE* existing = std::fopen(path, "rb")) {
        std::fclose(existing);
        gTbProcessWords->resourceError = kTbDuplicateNameErr;
        return;
    }
    ResFile empty;
    gTbProcessWords->resourceError = WriteImage(path, BuildImage(empty));
}

void TbCloseResFile(int16_t refNum)
{
    int index = IndexOfFile(refNum);
    if (index < 0) {
        gTbProcessWords->resourceError = kTbResFNotFound;
        return;
    }
    ResFile& file = *sFiles[size_t(index)];
    gTbProcessWords->resourceError = Flush(file);
    for (auto& e : file.entries) {
        if (e->handle != nullptr) {
            Handle h = e->handle;
            ForgetHandle(*e);
            TbDisposeHandle(h);
        }
    }
    sFiles.erase(sFiles.begin() + index);
    if (gCurrentResFile == refNum)
        gCurrentResFile = sFiles.empty() ? -1 : sFiles.back()->refNum;
}

void TbUpdateResFile(int16_t refNum)
{
    ResFile* file = FindFile(refNum);
    gTbProcessWords->resourceError = file == nullptr ? kTbResFNotFound : Flush(*file);
}

void TbUseResFile(int16_t refNum)
{
    if (FindFile(refNum) == nullptr) {
        gTbProcessWords->resourceError = kTbResFNotFound;
        return;
    }
    gCurrentResFile = refNum;
    gTbProcessWords->resourceError = kTbNoErr;
}

void TbSetResLoad(bool load)
{
    sResLoad = load;
}

void TbSetResFileCallback(int16_t refNum, TbResConverter converter)
{
    ResFile* file = FindFile(refNum);
    if (file == nullptr) {
        gTbProcessWords->resourceError = kTbResFNotFound;
        return;
    }
    file->converter = converter;
    gTbProcessWords->resourceError = kTbNoErr;
}

int16_t TbHomeResFile(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return -1;
    gTbProcessWords->resourceError = kTbNoErr;
    return e->fileRef;
}

// --- lookups ---

Handle TbGetResource(uint32_t type, int16_t id)
{
    return ById(Chain(), type, id);
}

Handle TbGet1Resource(uint32_t type, int16_t id)
{
    return ById(CurrentOnly(), type, id);
}

Handle TbGetNamedResource(uint32_t type, const unsigned char* name)
{
    return ByName(Chain(), type, name);
}

Handle TbGet1NamedResource(uint32_t type, const unsigned char* name)
{
    return ByName(CurrentOnly(), type, name);
}

Handle TbGetIndexedResource(uint32_t type, int16_t index)
{
    return ByIndex(Chain(), type, index);
}

Handle TbGet1IndexedResource(uint32_t type, int16_t index)
{
    return ByIndex(CurrentOnly(), type, index);
}

int16_t TbCountResources(uint32_t type)
{
    return Count(Chain(), type);
}

int16_t TbCount1Resources(uint32_t type)
{
    return Count(CurrentOnly(), type);
}

int16_t TbCountTypes()
{
    gTbProcessWords->resourceError = kTbNoErr;
    return int16_t(TypesIn(Chain()).size());
}

int16_t TbCount1Types()
{
    gTbProcessWords->resourceError = kTbNoErr;
    return int16_t(TypesIn(CurrentOnly()).size());
}

uint32_t TbGetIndexedType(int16_t index)
{
    std::vector<uint32_t> types = TypesIn(Chain());
    if (index < 1 || size_t(index) > types.size()) {
        gTbProcessWords->resourceError = kTbResNotFound;
        return 0;
    }
    gTbProcessWords->resourceError = kTbNoErr;
    return types[size_t(index - 1)];
}

uint32_t TbGet1IndexedType(int16_t index)
{
    std::vector<uint32_t> types = TypesIn(CurrentOnly());
    if (index < 1 || size_t(index) > types.size()) {
        gTbProcessWords->resourceError = kTbResNotFound;
        return 0;
    }
    gTbProcessWords->resourceError = kTbNoErr;
    return types[size_t(index - 1)];
}

int16_t TbUniqueID(uint32_t type)
{
    gTbProcessWords->resourceError = kTbNoErr;
    return Unique(Chain(), type);
}

int16_t TbUnique1ID(uint32_t type)
{
    gTbProcessWords->resourceError = kTbNoErr;
    return Unique(CurrentOnly(), type);
}

// --- information ---

void TbGetResInfo(Handle resource, int16_t* id, uint32_t* type, unsigned char* name)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return;
    if (id != nullptr)
        *id = e->id;
    if (type != nullptr)
        *type = e->type;
    if (name != nullptr) {
        name[0] = uint8_t(e->name.size());
        std::memcpy(name + 1, e->name.data(), e->name.size());
    }
    gTbProcessWords->resourceError = kTbNoErr;
}

void TbSetResInfo(Handle resource, int16_t id, const unsigned char* name)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return;
    if (e->attrs & kTbResProtected) {
        gTbProcessWords->resourceError = kTbResAttrErr;
        return;
    }
    ResFile* f = FindFile(e->fileRef);
    // The entry leaves the indexes while its id and name change and comes
    // back under the ones it keeps.
    if (f != nullptr)
        UnindexEntry(*f, e);
    OSErr err = kTbNoErr;
    if (name != nullptr) {
        bool hadName = e->hasName;
        std::string oldName = e->name;
        e->hasName = true;
        e->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        if (f != nullptr && !FitsFormat(*f)) {
            e->hasName = hadName;
            e->name = oldName;
            err = kTbResFileFullErr;
        }
    }
    if (err == kTbNoErr)
        e->id = id;
    if (f != nullptr) {
        IndexEntry(*f, e);
        if (err == kTbNoErr)
            f->dirty = true;
    }
    gTbProcessWords->resourceError = err;
}

int16_t TbGetResAttrs(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return 0;
    gTbProcessWords->resourceError = kTbNoErr;
    return e->attrs;
}

void TbSetResAttrs(Handle resource, int16_t attrs)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return;
    e->attrs = uint8_t(attrs);
    if (ResFile* f = FindFile(e->fileRef))
        f->dirty = true;
    gTbProcessWords->resourceError = kTbNoErr;
}

int32_t TbGetResourceSizeOnDisk(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return -1;
    gTbProcessWords->resourceError = kTbNoErr;
    return int32_t(e->stored.size());
}

// --- changes ---

void TbLoadResource(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return;
    ResFile* f = FindFile(e->fileRef);
    gTbProcessWords->resourceError = kTbNoErr;
    if (f != nullptr)
        LoadInto(*f, *e);
}

void TbReleaseResource(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return;
    Handle h = e->handle;
    ForgetHandle(*e);
    e->attrs &= uint8_t(~kTbResChanged);
    TbDisposeHandle(h);
    gTbProcessWords->resourceError = kTbNoErr;
}

void TbDetachResource(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return;
    ForgetHandle(*e);
    gTbProcessWords->resourceError = kTbNoErr;
}

void TbAddResource(Handle data, uint32_t type, int16_t id, const unsigned char* name)
{
    ResFile* file = FindFile(gCurrentResFile);
    if (file == nullptr) {
        gTbProcessWords->resourceError = kTbResFNotFound;
        return;
    }
    if (!TbIsHandleValid(data) || sByHandle.count(data) != 0) {
        gTbProcessWords->resourceError = kTbAddResFailed;
        return;
    }
    auto entry = std::make_unique<ResEntry>();
    entry->type = type;
    entry->id = id;
    if (name != nullptr && name[0] > 0) {
        entry->hasName = true;
        entry->name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    entry->attrs = kTbResChanged;
    entry->handle = data;
    entry->fileRef = file->refNum;
    file->entries.push_back(std::move(entry));
    bool fits = FitsFormat(*file);
    entry = std::move(file->entries.back());
    file->entries.pop_back();
    if (!fits) {
        gTbProcessWords->resourceError = kTbResFileFullErr;
        return;
    }
    TbSetHandleState(data, int8_t(TbGetHandleState(data) | kTbHandleResource));
    sByHandle[data] = AppendEntry(*file, std::move(entry));
    file->dirty = true;
    gTbProcessWords->resourceError = kTbNoErr;
}

void TbChangedResource(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return;
    if (e->attrs & kTbResProtected) {
        gTbProcessWords->resourceError = kTbResAttrErr;
        return;
    }
    ResFile* f = FindFile(e->fileRef);
    uint8_t oldAttrs = e->attrs;
    e->attrs |= kTbResChanged;
    if (f != nullptr && !FitsFormat(*f)) {
        e->attrs = oldAttrs;
        gTbProcessWords->resourceError = kTbResFileFullErr;
        return;
    }
    if (f != nullptr)
        f->dirty = true;
    gTbProcessWords->resourceError = kTbNoErr;
}

void TbWriteResource(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr)
        return;
    ResFile* f = FindFile(e->fileRef);
    if (f != nullptr && (e->attrs & kTbResChanged)) {
        if (!FitsFormat(*f)) {
            gTbProcessWords->resourceError = kTbResFileFullErr;
            return;
        }
        StoreHandle(*f, *e);
    }
    gTbProcessWords->resourceError = kTbNoErr;
}

void TbDeleteResource(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr) {
        gTbProcessWords->resourceError = kTbRmvResFailed;
        return;
    }
    if (e->attrs & kTbResProtected) {
        gTbProcessWords->resourceError = kTbRmvResFailed;
        return;
    }
    Handle h = e->handle;
    RemoveEntry(e);
    TbDisposeHandle(h);
    gTbProcessWords->resourceError = kTbNoErr;
}

void TbRemoveResource(Handle resource)
{
    ResEntry* e = EntryOf(resource);
    if (e == nullptr || (e->attrs & kTbResProtected)) {
        gTbProcessWords->resourceError = kTbRmvResFailed;
        return;
    }
    RemoveEntry(e);
    gTbProcessWords->resourceError = kTbNoErr;
}

// --- string lists ---

void GetIndexedPString(unsigned char* out, Handle list, int16_t index)
{
    out[0] = 0;
    if (list == nullptr || *list == nullptr)
        return;
    int32_t size = TbGetHandleSize(list);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*list);
    if (size < 2 || index < 1)
        return;
    int16_t count;
    std::memcpy(&count, bytes, 2);
    if (index > count)
        return;
    int32_t at = 2;
    for (int32_t i = 1; i < index; ++i) {
        if (at >= size)
            return;
        at += 1 + bytes[at];
    }
    if (at >= size || at + 1 + bytes[at] > size)
        return;
    std::memcpy(out, bytes + at, size_t(bytes[at]) + 1);
}

void TbGetIndString(unsigned char* out, int16_t id, int16_t index)
{
    out[0] = 0;
    bool load = sResLoad;
    sResLoad = true;
    Handle list = TbGetResource(kStrListType, id);
    sResLoad = load;
    GetIndexedPString(out, list, index);
}
