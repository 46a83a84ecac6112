// The server's resources in pseudo resource files. Reads take fresh copies
// (nothing stays loaded), writes go to the disk file at once with the
// server's stamp, each atomically through the file's journal, and removals
// leave no listener notice behind: the clients hear of changes through the
// dispatcher's change notices only.
#include "server/ServerResourceStore.h"

#include "server/PseudoStateSaver.h"

#include "framework/files/CPseudoResFile.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// The creator of the server's files.
constexpr uint32_t kServerFileCreator = FourCC("6+QK");

std::string FileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? std::string(slash + 1) : std::string(path);
}

bool SameName(const unsigned char* a, const unsigned char* b)
{
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

int16_t ErrorOr(int16_t fallback)
{
    return PseudoResError != 0 ? PseudoResError : fallback;
}

} // namespace

ServerResourceStore::ServerResourceStore() = default;

ServerResourceStore::~ServerResourceStore()
{
    PseudoStateSaver saver;
    for (File& file : fFiles)
        file.pseudo->Close(true);
    fFiles.clear();
}

int16_t ServerResourceStore::AddFile(const char* path, uint32_t kind, int32_t* ref)
{
    if (path == nullptr || ref == nullptr)
        return kServerErrBadPayload;
    if (gPseudoResManager == nullptr)
        return kPseudoErrNoFile;
    TbFSSpec spec;
    OSErr specErr = TbNativePathToFSSpec(path, &spec);
    if (specErr != 0 && specErr != kTbFileNotFoundErr)
        return specErr;
    TbNativeInfo info;
    bool exists = TbNativeGetInfo(path, &info) == 0;

    PseudoStateSaver saver;
    // Each write is atomic: a server stopped at any moment (a kill, a
    // crash, a power cut) leaves each file with its old contents or its
    // new ones, byte for byte the format the clients read.
    auto pseudo = std::make_unique<CPseudoResFile>(spec, false);
    pseudo->UseJournal();
    bool opened = exists ? pseudo->Open(true) : pseudo->Create(kServerFileCreator, kind);
    // A file made but stopped before its first contents were written (and
    // left no journal to finish it) holds nothing: it is made again.
    if (!opened && exists && TbNativeGetInfo(path, &info) == 0 && info.size == 0
        && TbNativeDelete(path) == 0) {
        pseudo = std::make_unique<CPseudoResFile>(spec, false);
        pseudo->UseJournal();
        opened = pseudo->Create(kServerFileCreator, kind);
    }
    if (!opened) {
        int16_t err = ErrorOr(kPseudoErrBadFile);
        pseudo.reset();
        return err;
    }
    // The server's files are its own: no search of a client in this process
    // may find them.
    gPseudoResManager->RemoveFile(pseudo.get());
    pseudo->SetKind(kind);

    File file;
    file.info.ref = fNextRef++;
    file.info.kind = kind;
    file.info.name = FileNameOf(path);
    file.pseudo = std::move(pseudo);
    fFiles.push_back(std::move(file));
    *ref = file.info.ref;
    return 0;
}

int16_t ServerResourceStore::Flush()
{
    PseudoStateSaver saver;
    int16_t result = 0;
    for (File& file : fFiles) {
        if (!file.pseudo->UpdateFile() && result == 0)
            result = ErrorOr(kPseudoErrBadFile);
    }
    return result;
}

CPseudoResFile* ServerResourceStore::Find(int32_t ref) const
{
    for (const File& file : fFiles) {
        if (file.info.ref == ref)
            return file.pseudo.get();
    }
    return nullptr;
}

int32_t ServerResourceStore::FileOfKind(uint32_t kind) const
{
    for (const File& file : fFiles) {
        if (file.info.kind == kind)
            return file.info.ref;
    }
    return 0;
}

// --- reading ---

int16_t ServerResourceStore::Get(int32_t ref, uint32_t type, int16_t id,
    std::vector<uint8_t>* data, uint32_t* stamp)
{
    CPseudoResFile* pseudo = Find(ref);
    if (pseudo == nullptr)
        return kServerErrNoFile;
    PseudoStateSaver saver;
    int16_t typeIndex;
    int16_t entryIndex;
    if (!pseudo->FindEntry(type, id, &typeIndex, &entryIndex, true))
        return kServerErrNoResource;
    int32_t entryStamp = 0;
    OwnedHandle copy = pseudo->GetResourceCopy(type, id, &entryStamp);
    if (!copy)
        return ErrorOr(kServerErrNoResource);
    int32_t size = TbGetHandleSize(copy.Get());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*copy.Get());
    data->assign(bytes, bytes + size);
    *stamp = uint32_t(entryStamp);
    return 0;
}

int16_t ServerResourceStore::GetIndexed(int32_t ref, uint32_t type, int16_t index,
    std::vector<uint8_t>* data, int16_t* id, uint32_t* stamp)
{
    CPseudoResFile* pseudo = Find(ref);
    if (pseudo == nullptr)
        return kServerErrNoFile;
    int16_t typeIndex;
    {
        PseudoStateSaver saver;
        typeIndex = pseudo->TypeIndex(type);
    }
    PseudoResEntry* entry = typeIndex > 0 ? pseudo->EntryAt(typeIndex, index) : nullptr;
    if (entry == nullptr)
        return kServerErrNoResource;
    *id = entry->id;
    return Get(ref, type, entry->id, data, stamp);
}

bool ServerResourceStore::Exists(int32_t ref, uint32_t type, int16_t id)
{
    CPseudoResFile* pseudo = Find(ref);
    if (pseudo == nullptr)
        return false;
    PseudoStateSaver saver;
    int16_t typeIndex;
    int16_t entryIndex;
    return pseudo->FindEntry(type, id, &typeIndex, &entryIndex, true);
}

int16_t ServerResourceStore::CountOfType(int32_t ref, uint32_t type)
{
    CPseudoResFile* pseudo = Find(ref);
    if (pseudo == nullptr)
        return 0;
    PseudoStateSaver saver;
    int16_t typeIndex = pseudo->TypeIndex(type);
    return typeIndex > 0 ? pseudo->CountEntriesAt(typeIndex) : 0;
}

int16_t ServerResourceStore::Map(int32_t ref, std::vector<ServerTypeMap>* map)
{
    CPseudoResFile* pseudo = Find(ref);
    if (pseudo == nullptr)
        return kServerErrNoFile;
    PseudoStateSaver saver;
    map->clear();
    int16_t typeCount = pseudo->CountTypes();
    for (int32_t typeIndex = 1; typeIndex <= typeCount; ++typeIndex) {
        ServerTypeMap typeMap;
        typeMap.type = pseudo->TypeAt(typeIndex);
        int16_t count = pseudo->CountEntriesAt(typeIndex);
        for (int32_t entryIndex = 1; entryIndex <= count; ++entryIndex) {
            const PseudoResEntry* entry = pseudo->EntryAt(typeIndex, entryIndex);
            if (entry == nullptr)
                break;
            typeMap.ids.push_back(entry->id);
            typeMap.stamps.push_back(uint32_t(entry->stamp));
        }
        map->push_back(std::move(typeMap));
    }
    return 0;
}

// --- writing ---

int16_t ServerResourceStore::Put(int32_t ref, uint32_t type, int16_t id, const uint8_t* data,
    int32_t size, uint32_t stamp)
{
    CPseudoResFile* pseudo = Find(ref);
    if (pseudo == nullptr)
        return kServerErrNoFile;
    if (size < 0 || (size > 0 && data == nullptr))
        return kServerErrBadPayload;
    PseudoStateSaver saver;
    static const uint8_t kNothing = 0;
    // The map goes to the disk with every change, so that a stopped server
    // leaves a file that opens again.
    if (!pseudo->WriteResourceData(size > 0 ? data : &kNothing, size, type, id, int32_t(stamp))
        || (!fDeferWrites && !pseudo->UpdateFile()))
        return ErrorOr(kPseudoErrBadFile);
    return 0;
}

int16_t ServerResourceStore::Remove(int32_t ref, uint32_t type, int16_t id, uint32_t stamp)
{
    CPseudoResFile* pseudo = Find(ref);
    if (pseudo == nullptr)
        return kServerErrNoFile;
    PseudoStateSaver saver;
    int16_t typeIndex;
    int16_t entryIndex;
    if (!pseudo->FindEntry(type, id, &typeIndex, &entryIndex, true))
        return kServerErrNoResource;
    // Without the listeners of this process: they belong to a client.
    if (!pseudo->DropEntry(type, id) || (!fDeferWrites && !pseudo->UpdateFile()))
        return ErrorOr(kPseudoErrBadFile);
    if (type != kPseudoNamesType)
        // The resource is gone already; a name left behind names nothing and is not an error for the caller.
        (void)SetName(ref, type, id, reinterpret_cast<const unsigned char*>(""), stamp);
    return 0;
}

int16_t ServerResourceStore::UniqueID(int32_t ref, uint32_t type, int16_t* id)
{
    CPseudoResFile* pseudo = Find(ref);
    if (pseudo == nullptr)
        return kServerErrNoFile;
    PseudoStateSaver saver;
    *id = pseudo->UniqueID(type);
    return 0;
}

// --- names ---
// The names live in the file's 'NAM#' 128: {i32 type count, per type {u32
// type, i32 n, n x {s16 id, 32-byte Pascal name}}}, in the file's (this
// machine's) order. The store reads and rewrites it as a whole.

namespace {

struct NameItem {
    uint32_t type;
    int16_t id;
    unsigned char name[kPseudoNameSize];
};

template <typename T>
bool ReadNumber(const uint8_t*& p, const uint8_t* end, T* out)
{
    if (end - p < int32_t(sizeof(T)))
        return false;
    std::memcpy(out, p, sizeof(T));
    p += sizeof(T);
    return true;
}

template <typename T>
void WriteNumber(std::vector<uint8_t>& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Parses what it can of a names resource; a damaged rest is ignored.
std::vector<NameItem> ParseNames(const std::vector<uint8_t>& bytes)
{
    std::vector<NameItem> items;
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    int32_t typeCount;
    if (!ReadNumber(p, end, &typeCount))
        return items;
    for (int32_t t = 0; t < typeCount; ++t) {
        uint32_t type;
        int32_t count;
        if (!ReadNumber(p, end, &type) || !ReadNumber(p, end, &count) || count < 0)
            return items;
        for (int32_t i = 0; i < count; ++i) {
            NameItem item;
            item.type = type;
            if (!ReadNumber(p, end, &item.id) || end - p < kPseudoNameSize)
                return items;
            std::memcpy(item.name, p, kPseudoNameSize);
            if (item.name[0] > kPseudoNameSize - 1)
                item.name[0] = kPseudoNameSize - 1;
            p += kPseudoNameSize;
            items.push_back(item);
        }
    }
    return items;
}

std::vector<uint8_t> BuildNames(const std::vector<NameItem>& items)
{
    std::vector<uint32_t> types;
    for (const NameItem& item : items) {
        bool known = false;
        for (uint32_t type : types)
            known = known || type == item.type;
        if (!known)
            types.push_back(item.type);
    }
    std::vector<uint8_t> out;
    WriteNumber(out, int32_t(types.size()));
    for (uint32_t type : types) {
        int32_t count = 0;
        for (const NameItem& item : items)
            count += item.type == type ? 1 : 0;
        WriteNumber(out, type);
        WriteNumber(out, count);
        for (const NameItem& item : items) {
            if (item.type != type)
                continue;
            WriteNumber(out, item.id);
            out.insert(out.end(), item.name, item.name + kPseudoNameSize);
        }
    }
    return out;
}

} // namespace

int16_t ServerResourceStore::IDByName(int32_t ref, uint32_t type, const unsigned char* name,
    int16_t* id)
{
    *id = 0;
    if (Find(ref) == nullptr)
        return kServerErrNoFile;
    std::vector<uint8_t> bytes;
    uint32_t stamp;
    if (Get(ref, kPseudoNamesType, kPseudoNamesID, &bytes, &stamp) != 0)
        return 0;
    for (const NameItem& item : ParseNames(bytes)) {
        if (item.type == type && SameName(item.name, name)) {
            *id = item.id;
            break;
        }
    }
    return 0;
}

void ServerResourceStore::NameOf(int32_t ref, uint32_t type, int16_t id, unsigned char name[256])
{
    name[0] = 0;
    std::vector<uint8_t> bytes;
    uint32_t stamp;
    if (Get(ref, kPseudoNamesType, kPseudoNamesID, &bytes, &stamp) != 0)
        return;
    for (const NameItem& item : ParseNames(bytes)) {
        if (item.type == type && item.id == id) {
            std::memcpy(name, item.name, size_t(item.name[0]) + 1);
            return;
        }
    }
}

int16_t ServerResourceStore::SetName(int32_t ref, uint32_t type, int16_t id,
    const unsigned char* name, uint32_t stamp)
{
    if (Find(ref) == nullptr)
        return kServerErrNoFile;
    std::vector<uint8_t> bytes;
    uint32_t oldStamp;
    bool had = Get(ref, kPseudoNamesType, kPseudoNamesID, &bytes, &oldStamp) == 0;
    std::vector<NameItem> items = ParseNames(bytes);
    std::vector<NameItem> kept;
    for (const NameItem& item : items) {
        if (item.type != type || item.id != id)
            kept.push_back(item);
    }
    if (name[0] > 0) {
        NameItem item = {};
        item.type = type;
        item.id = id;
        uint8_t length = name[0] > kPseudoNameSize - 1 ? uint8_t(kPseudoNameSize - 1) : name[0];
        item.name[0] = length;
        std::memcpy(item.name + 1, name + 1, length);
        kept.push_back(item);
    } else if (!had || kept.size() == items.size()) {
        return 0;
    }
    std::vector<uint8_t> out = BuildNames(kept);
    return Put(ref, kPseudoNamesType, kPseudoNamesID, out.data(), int32_t(out.size()), stamp);
}
