// The server file cache. A synchronisation runs in these states, each left
// on the first error (which is kept and reported at the end):
//  1. List: request 143. A failed request, a missing or malformed reply, or
//     a list naming a file the local folder cannot hold safely ends the run
//     here: nothing local has been touched yet (ReadServerList).
//  2. Folders: the kind's cache folder (and, for archive kinds, its
//     destination) are found or made, owner-only; Cache.xml is read.
//  3. Clean: every file of the cache folder that no entry of the list
//     describes with the same length and date (within 10 seconds) is
//     deleted, with what its archive expanded to (CleanFolder).
//  4. Fetch: each entry still to fetch is asked for (request 144) and
//     written from the bytes that follow its reply (FetchEntry); archives
//     are expanded, a new Cache.xml is checked.
//  5. Kind 0: the structure cache is checked and rebuilt when its check
//     value differs (CheckStructureCache).
// The bytes that follow a reply come in the server's frames of up to
// 10240 bytes (TrailingReader) and go to the disk in 2048-byte chunks.
#include "net/ServerFileCache.h"

#include "net/ClientFolders.h"
#include "net/RequestChannel.h"

#include "protocol/NetFileTypes.h"

#include "xml/VClientServerCache.h"

#include "framework/files/VFile.h"

#include "framework/core/HandleHelpers.h"
#include "platform/native/NativeFileSecurity.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbNativeText.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Reads the "Cache.xml" of a folder (its path ends with "/") into entries;
// false when the file is missing, cannot be read or does not parse.
bool ReadCacheList(const std::string& folder, CacheListEntries* entries)
{
    std::unique_ptr<VClientServerCache> cache = OpenClientServerCacheAt(folder.c_str());
    if (cache == nullptr)
        return false;
    cache->ReadEntries(entries->archiveNames, entries->names, entries->types, entries->contents);
    return true;
}
NullServerFileSyncServices sNullSync;
ServerFileSyncServices* sSync = &sNullSync;
// Listed with the program's delegate slots: unset while the null ones hold it.
const bool kSyncSlotListed = (RegisterDelegateSlot("ServerFileSyncServices",
    [](const void*) { return sSync != &sNullSync; }, nullptr), true);

std::string sBaseName;              // of the last list received
int16_t sCacheRef = -1;             // the open structure cache
int32_t sCacheCheck = 0;
std::string sCachePath;
bool sUpdateClientResources = false;

// Seconds from 1904-01-01 (the server's dates) to 1970-01-01.
constexpr int64_t kMacEpochOffset = 2082844800;
// Dates closer than this count as equal.
constexpr int64_t kDateTolerance = 10;
// The server's frames of the bytes that follow a reply.
constexpr int32_t kTrailingFrameSize = 10240;
constexpr uint32_t kCheckResourceType = FourCC("KQKQ");
constexpr int16_t kCheckResourceId = 0;
constexpr const char* kUpgradeArchiveName = "archive.mac";
constexpr const char* kStructureCacheExtension = ".res";
constexpr const char* kStructureCacheOtherExtension = ".rex";
constexpr int16_t kCacheMessageItem = 3;
constexpr int16_t kCacheMessageFileItem = 4;
constexpr int16_t kCacheMessageFolderItem = 5;
constexpr fs::perms kOwnerOnlyFile = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kOwnerOnlyFolder = fs::perms::owner_all;

int32_t GetS32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::string ClientFolder(int16_t folder)
{
    char path[4096];
    GetClientFolderPath(folder, path, sizeof path, /*create=*/true);
    return path;
}

std::string PascalText(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                   == std::tolower(static_cast<unsigned char>(y));
           });
}

// The folders of a kind: where its files are kept and, for archive kinds,
// where the archives expand (0 none).
struct KindFolders {
    int16_t files = 0;
    int16_t destination = 0;
};

bool FoldersOfKind(int16_t kind, KindFolders* folders)
{
    switch (kind) {
    case kServerFilesStructure:
        *folders = { kClientFolderWinExtras, 0 };
        return true;
    case kServerFilesKQPlugins:
        *folders = { kClientFolderKQPluginsCache, kClientFolderKQPlugins };
        return true;
    case kServerFilesPlugins:
        *folders = { kClientFolderPluginsCache, kClientFolderPlugins };
        return true;
    case kServerFilesExtras:
        *folders = { kClientFolderExtrasCache, kClientFolderExtras };
        return true;
    case kServerFilesUpgrade:
        *folders = { kClientFolderTemporary, 0 };
        return true;
    default:
        return false;
    }
}

int32_t KindCode(int16_t kind)
{
    return (kind & 15) | 16;
}

// Takes away every permission of the group and of others, and the
// execution bits of files, below and at path (links are not followed).
void MakeOwnerOnly(const fs::path& path)
{
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (error || fs::is_symlink(status))
        return;
    if (fs::is_directory(status)) {
        fs::permissions(path, kOwnerOnlyFolder, fs::perm_options::replace, error);
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            MakeOwnerOnly(it->path());
    } else {
        fs::permissions(path, kOwnerOnlyFile, fs::perm_options::replace, error);
    }
}

// Reads the bytes that follow a reply: frames of up to 10240 bytes until
// total bytes were taken, handed out in pieces of any size.
class TrailingReader {
public:
    explicit TrailingReader(int64_t total) : fLeft(total) {}

    int16_t Read(uint8_t* out, int32_t count)
    {
        while (count > 0) {
            if (fAt == fFrame.size()) {
                if (fLeft <= 0)
                    return kServerFilesErrBadList;
                int32_t frame = int32_t(std::min<int64_t>(fLeft, kTrailingFrameSize));
                fFrame.resize(size_t(frame));
                int16_t err = ReceiveFromServer(fFrame.data(), frame);
                if (err != 0)
                    return err;
                fLeft -= frame;
                fAt = 0;
            }
            size_t n = std::min(fFrame.size() - fAt, size_t(count));
            std::memcpy(out, fFrame.data() + fAt, n);
            fAt += n;
            out += n;
            count -= int32_t(n);
        }
        return 0;
    }

private:
    int64_t fLeft;
    std::vector<uint8_t> fFrame;
    size_t fAt = 0;
};

void Progress(int16_t stage, int32_t value, bool dial)
{
    sSync->Progress(stage, value, dial);
}

// --- one run ---

class SyncRun {
public:
    SyncRun(int16_t kind, bool dial) : fKind(kind), fDial(dial) {}
    int16_t Run();

private:
    bool IsArchiveKind() const { return fFolders.destination != 0; }
    int16_t ReadServerList();
    int16_t PrepareFolders();
    int16_t CleanFolder();
    int16_t CleanFile(const std::string& name);
    int16_t FetchAll();
    int16_t FetchEntry(ServerFileEntry& entry, std::vector<uint8_t>& buffer);
    int16_t ReceiveInto(int32_t file, TrailingReader& reader, int32_t length,
        std::vector<uint8_t>& buffer);
    int16_t ExpandArchive(const std::string& archiveName);
    int16_t DeleteExpandedItem(size_t index);
    int16_t ExpandedItemPath(size_t index, fs::path* path) const;
    void CheckNewCacheList();
    int32_t ArchiveIndex(const std::string& name) const;

    int16_t fKind;
    bool fDial;
    KindFolders fFolders;
    ServerFileList fList;
    std::vector<std::string> fLocalNames;   // native local name of each entry
    std::vector<bool> fToFetch;
    std::string fBase;                      // native local base name
    std::string fFolder;                    // the kind's files, ending with "/"
    std::string fDestination;               // where archives expand ("" none)
    CacheListEntries fCache;
    bool fProgressOpen = false;
};

int16_t SyncRun::Run()
{
    if (!FoldersOfKind(fKind, &fFolders))
        return kServerFilesErrNoFolder;
    int16_t err = ReadServerList();
    if (err == 0)
        err = PrepareFolders();
    if (err == 0)
        err = CleanFolder();
    if (err == 0)
        err = FetchAll();
    if (fProgressOpen)
        Progress(kSyncProgressClose, 0, fDial);
    return err;
}

int16_t SyncRun::ReadServerList()
{
    const auto payload = ServerFileListRequest{uint32_t(KindCode(fKind))};
    RequestResult answer = SendServerRequest(req_GetKQXCatInfo, payload, kSwapDescServerFileList);
    int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    if (err != 0)
        return err;
    if (!reply)
        return kServerFilesErrBadList;
    {
        HandleLockGuard lock(reply.Get());
        err = ParseServerFileList(reinterpret_cast<const uint8_t*>(*reply.Get()),
            TbGetHandleSize(reply.Get()), &fList);
    }
    if (err != 0)
        return err;
    sBaseName = PascalText(fList.baseName);
    unsigned char local[256];
    ServerNameToLocalName(fList.baseName, /*withExtension=*/false, local);
    fBase = NativeLocalName(local);
    if (fKind == kServerFilesStructure && !IsSafeLocalName(fBase))
        return kServerFilesErrBadName;
    // Every name must be usable as one file of the folder before anything
    // local is touched.
    for (const ServerFileEntry& entry : fList.entries) {
        ServerNameToLocalName(entry.name, /*withExtension=*/true, local);
        fLocalNames.push_back(NativeLocalName(local));
        if (!IsSafeLocalName(fLocalNames.back()))
            return kServerFilesErrBadName;
        fToFetch.push_back(true);
    }
    return 0;
}

int16_t SyncRun::PrepareFolders()
{
    if (IsArchiveKind()) {
        std::string cacheList = ClientFolder(fFolders.files);
        if (!cacheList.empty())
            (void)ReadCacheList(cacheList, &fCache);   // no list: no archive is known
        fDestination = ClientFolder(fFolders.destination);
        if (fDestination.empty() || cacheList.empty())
            return kServerFilesErrNoFolder;
        // Without a list of what was expanded, nothing expanded can be
        // trusted: the destination is emptied (with the cache folder inside
        // it, which is made again below).
        if (fCache.archiveNames.empty()) {
            std::error_code error;
            for (fs::directory_iterator it(fDestination, error), end; !error && it != end;
                 it.increment(error)) {
                std::error_code ignored;
                fs::remove_all(it->path(), ignored);
            }
        }
    }
    fFolder = ClientFolder(fFolders.files);
    if (fFolder.empty())
        return kServerFilesErrNoFolder;
    std::error_code error;
    fs::permissions(fFolder, kOwnerOnlyFolder, fs::perm_options::replace, error);
    if (fKind == kServerFilesUpgrade) {
        for (size_t i = 0; i < fLocalNames.size(); ++i) {
            if (fLocalNames[i] == kUpgradeArchiveName)
                fToFetch[i] = false;
        }
    }
    return 0;
}

int32_t SyncRun::ArchiveIndex(const std::string& name) const
{
    const size_t count = std::min({ fCache.archiveNames.size(), fCache.names.size(),
        fCache.types.size() });
    for (size_t i = 0; i < count; ++i) {
        if (fCache.archiveNames[i] == name)
            return int32_t(i);
    }
    return -1;
}

int16_t SyncRun::CleanFolder()
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(fFolder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!it->is_directory(ignored) || it->is_symlink(ignored))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        int16_t err = CleanFile(name);
        if (err != 0)
            return err;
    }
    return 0;
}

int16_t SyncRun::CleanFile(const std::string& name)
{
    if (EqualIgnoringCase(name, fBase + kStructureCacheExtension)
        || EqualIgnoringCase(name, fBase + kStructureCacheOtherExtension))
        return 0;
    const fs::path path = fs::path(fFolder) / name;
    bool upToDate = false;
    for (size_t i = 0; i < fList.entries.size(); ++i) {
        if (fKind == kServerFilesUpgrade && fLocalNames[i] == kUpgradeArchiveName) {
            fToFetch[i] = false;
            break;
        }
        if (fLocalNames[i] != name)
            continue;
        ServerFileEntry& entry = fList.entries[i];
        entry.resourceLength = 0;
        TbNativeInfo info{};
        if (TbNativeGetInfo(path.c_str(), &info) != 0 || info.isFolder)
            continue;
        int64_t date = int64_t(entry.modificationDate) - kMacEpochOffset;
        int64_t difference = info.modificationSeconds - date;
        if (difference > -kDateTolerance && difference < kDateTolerance
            && info.size == entry.dataLength) {
            fToFetch[i] = false;
            upToDate = true;
            break;
        }
    }
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::memcpy(pascal + 1, name.data(), pascal[0]);
    if (upToDate) {
        if (!IsArchiveKind() || IsCacheListFile(pascal))
            return 0;
        int32_t index = ArchiveIndex(name);
        if (index >= 0) {
            fs::path item;
            int16_t err = ExpandedItemPath(size_t(index), &item);
            if (err != 0)
                return err;
            std::error_code error;
            if (fs::exists(fs::symlink_status(item, error)))
                return 0;
        }
        return ExpandArchive(name);
    }
    std::error_code error;
    if (!fs::remove(path, error) || error)
        return kServerFilesErrIO;
    if (IsArchiveKind()) {
        int32_t index = ArchiveIndex(name);
        if (index >= 0)
            return DeleteExpandedItem(size_t(index));
    }
    return 0;
}

int16_t SyncRun::ExpandedItemPath(size_t index, fs::path* path) const
{
    const std::string& name = fCache.names[index];
    if (!IsSafeLocalName(name))
        return kServerFilesErrBadName;
    *path = fs::path(fDestination) / name;
    return 0;
}

int16_t SyncRun::DeleteExpandedItem(size_t index)
{
    fs::path item;
    int16_t err = ExpandedItemPath(index, &item);
    if (err != 0)
        return err;
    std::error_code error;
    if (fCache.types[index] == kCacheListTypeFile)
        fs::remove(item, error);
    else
        fs::remove_all(item, error);
    return error ? kServerFilesErrIO : 0;
}

int16_t SyncRun::ExpandArchive(const std::string& archiveName)
{
    if (sSync == &sNullSync)
        return 0;   // nothing expands: the items are not looked at either
    int32_t index = ArchiveIndex(archiveName);
    fs::path item;
    if (index >= 0) {
        int16_t err = ExpandedItemPath(size_t(index), &item);
        if (err != 0)
            return err;
    }
    const std::string archive = fFolder + archiveName;
    int16_t err = sSync->ExpandArchive(archive.c_str(), fDestination.c_str());
    // What an archive brings is never left writable or executable by others.
    if (index >= 0)
        MakeOwnerOnly(item);
    return err;
}

int16_t SyncRun::FetchAll()
{
    int64_t total = 0;
    if (fDial) {
        for (size_t i = 0; i < fList.entries.size(); ++i) {
            if (fToFetch[i])
                total += int64_t(fList.entries[i].dataLength) + fList.entries[i].resourceLength;
        }
    }
    std::vector<uint8_t> buffer;
    for (size_t i = 0; i < fList.entries.size(); ++i) {
        if (!fToFetch[i])
            continue;
        if (buffer.empty())
            buffer.resize(kServerFileChunk);
        if (!fProgressOpen) {
            Progress(kSyncProgressOpen, int32_t(std::min<int64_t>(total, INT32_MAX)), fDial);
            fProgressOpen = true;
        }
        int16_t err = FetchEntry(fList.entries[i], buffer);
        if (err != 0)
            return err;
        fToFetch[i] = false;
        if (!IsArchiveKind())
            continue;
        if (IsCacheListFile(fList.entries[i].name)) {
            CheckNewCacheList();
        } else {
            err = ExpandArchive(fLocalNames[i]);
            if (err != 0)
                return err;
        }
    }
    return 0;
}

int16_t SyncRun::FetchEntry(ServerFileEntry& entry, std::vector<uint8_t>& buffer)
{
    ServerFileFetchRequest request;
    request.kind = uint32_t(KindCode(fKind));
    const unsigned char* asked = entry.requestName[0] != 0 ? entry.requestName : entry.name;
    std::memcpy(request.name, asked, size_t(std::min<int32_t>(asked[0], kServerFileNameField - 1)) + 1);
    RequestResult answer = SendServerRequest(req_GetFileFinder, request, kSwapDescServerFileLengths);
    int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    if (err != 0)
        return err;
    if (!reply || TbGetHandleSize(reply.Get()) < 8)
        return kServerFilesErrBadList;
    const uint8_t* lengths = reinterpret_cast<const uint8_t*>(*reply.Get());
    const int32_t dataLength = GetS32(lengths);
    const int32_t resourceLength = GetS32(lengths + 4);
    unsigned char local[256];
    ServerNameToLocalName(entry.name, /*withExtension=*/true, local);
    std::memcpy(entry.name, local, std::min<size_t>(size_t(local[0]) + 1, kServerFileNameField));
    if (dataLength == -1 && resourceLength == -1)
        return 0;
    if (dataLength < 0 || resourceLength < 0)
        return kServerFilesErrBadList;
    const std::string name = NativeLocalName(local);
    if (!IsSafeLocalName(name))
        return kServerFilesErrBadName;
    const std::string path = fFolder + name;
    int32_t file = kTbNoFile;
    if (TbNativeCreateNew(path.c_str(), &file) != 0)
        return kServerFilesErrFileExists;
    // Owner-only from before the first byte lands; never executable.
    (void)NativeSetFilePermissions(path.c_str(), kNativeOwnerRead | kNativeOwnerWrite);
    TrailingReader reader(int64_t(dataLength) + resourceLength);
    err = ReceiveInto(file, reader, dataLength, buffer);
    // This system keeps no resource forks: the resource part is taken from
    // the connection (so the exchange stays in step) and not stored.
    if (err == 0)
        err = ReceiveInto(kTbNoFile, reader, resourceLength, buffer);
    TbNativeClose(file);
    if (err != 0)
        return err;
    // the type is only a label: the file reads without it
    (void)WriteFileTypeAndCreator(path.c_str(), entry.type, entry.creator);
    std::error_code error;
    auto when = std::chrono::system_clock::from_time_t(
        time_t(int64_t(entry.modificationDate) - kMacEpochOffset));
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(when), error);
    return 0;
}

int16_t SyncRun::ReceiveInto(int32_t file, TrailingReader& reader, int32_t length,
    std::vector<uint8_t>& buffer)
{
    while (length > 0) {
        int32_t chunk = std::min<int32_t>(length, int32_t(buffer.size()));
        int16_t err = reader.Read(buffer.data(), chunk);
        if (err != 0)
            return err;
        if (file != kTbNoFile) {
            int32_t written = 0;
            if (TbNativeWrite(file, buffer.data(), chunk, &written) != 0 || written != chunk)
                return kServerFilesErrIO;
        }
        if (fDial)
            Progress(kSyncProgressAdvance, chunk, fDial);
        length -= chunk;
    }
    return 0;
}

// A new Cache.xml that names an item without its archive: one message per
// such item, the last first.
void SyncRun::CheckNewCacheList()
{
    CacheListEntries fresh;
    (void)ReadCacheList(fFolder, &fresh);   // an unreadable list names nothing
    fCache = fresh;
    auto item = [](int16_t index) {
        unsigned char text[256] = {};
        TbGetIndString(text, kCacheMessageList, index);
        uint8_t native[1024];
        int32_t n = TbTextMacToNative(text + 1, text[0], native, sizeof native);
        return std::string(reinterpret_cast<const char*>(native), size_t(n));
    };
    auto replace = [](std::string& text, const std::string& key, const std::string& value) {
        size_t at = text.find(key);
        if (at != std::string::npos)
            text.replace(at, key.size(), value);
    };
    const std::string what = fKind == kServerFilesExtras ? "\"Extras\"" : "\"Plugin\"";
    for (size_t n = fresh.archiveNames.size(); n-- > 0;) {
        if (!fresh.archiveNames[n].empty())
            continue;
        std::string text = item(kCacheMessageItem);
        replace(text, "#1", item(fresh.types[n] == kCacheListTypeFile ? kCacheMessageFileItem
                                                                     : kCacheMessageFolderItem));
        replace(text, "#2", fresh.names[n]);
        replace(text, "#3", what);
        sSync->ShowMessage(text.c_str());
    }
}

// --- the structure cache ---

int32_t GetBigS32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// The check value stored in the open resource file; false when it has none.
bool StoredCheck(int16_t ref, int32_t* check)
{
    int16_t previous = TbCurResFile();
    TbUseResFile(ref);
    Handle h = TbGet1Resource(kCheckResourceType, kCheckResourceId);
    bool found = h != nullptr && TbGetHandleSize(h) >= 4;
    if (found)
        *check = GetBigS32(reinterpret_cast<const uint8_t*>(*h));
    TbUseResFile(previous);
    return found;
}

// Writes the structure image that follows request 121's reply into path.
int16_t ReceiveStructureImage(const std::string& path)
{
    const auto payload = StructureImageRequest{1};
    RequestResult answer = SendServerRequest(req_getindresstruct, payload, kSwapDescRequestLong);
    int16_t err = answer.Error();
    OwnedHandle reply = answer.TakeReply();
    if (err != 0)
        return err;
    if (!reply || TbGetHandleSize(reply.Get()) < 4)
        return kServerFilesErrBadList;
    const int32_t length = GetS32(reinterpret_cast<const uint8_t*>(*reply.Get()));
    if (length < 0)
        return kServerFilesErrBadList;
    int32_t file = kTbNoFile;
    if (TbNativeCreateNew(path.c_str(), &file) != 0)
        return kServerFilesErrIO;
    // the file works with the umask's rights too
    (void)NativeSetFilePermissions(path.c_str(), kNativeOwnerRead | kNativeOwnerWrite);
    TrailingReader reader(length);
    uint8_t chunk[kStructureImageChunk];
    for (int32_t left = length; left > 0 && err == 0;) {
        int32_t n = std::min<int32_t>(left, kStructureImageChunk);
        err = reader.Read(chunk, n);
        int32_t written = 0;
        if (err == 0 && (TbNativeWrite(file, chunk, n, &written) != 0 || written != n))
            err = kServerFilesErrIO;
        left -= n;
    }
    if (TbNativeClose(file) != 0 && err == 0)
        err = kServerFilesErrIO;
    return err;
}

// Stores the check value as the file's resource 'KQKQ' 0.
int16_t StoreCheck(int16_t ref, int32_t check)
{
    int16_t previous = TbCurResFile();
    TbUseResFile(ref);
    uint8_t bytes[4] = { uint8_t(uint32_t(check) >> 24), uint8_t(uint32_t(check) >> 16),
        uint8_t(uint32_t(check) >> 8), uint8_t(check) };
    Handle h = TbGet1Resource(kCheckResourceType, kCheckResourceId);
    int16_t err = 0;
    if (h != nullptr) {
        TbSetHandleSize(h, 4);
        err = TbMemError();
        if (err == 0) {
            std::memcpy(*h, bytes, 4);
            TbChangedResource(h);
            err = TbResError();
        }
    } else {
        Handle fresh = TbNewHandle(4);
        if (fresh == nullptr) {
            err = kServerFilesErrNoMemory;
        } else {
            std::memcpy(*fresh, bytes, 4);
            const unsigned char noName[1] = { 0 };
            TbAddResource(fresh, kCheckResourceType, kCheckResourceId, noName);
            err = TbResError();
            if (err != 0)
                TbDisposeHandle(fresh);
        }
    }
    if (err == 0) {
        TbUpdateResFile(ref);
        err = TbResError();
    }
    TbUseResFile(previous);
    return err;
}

int16_t CheckStructureCache(const std::string& base)
{
    const std::string folder = ClientFolder(kClientFolderLocal);
    if (folder.empty())
        return kServerFilesErrNoFolder;
    sCachePath = folder + base + kStructureCacheExtension;
    CloseStructureCache();

    RequestResult checkAnswer = SendServerRequest(req_getcheckres, EmptyRequest{}, kSwapDescRequestLong);
    // The whole 32-bit value is the check: two values that differ only in
    // their high half are different structures.
    const uint8_t* checkBytes = checkAnswer.Succeeded() ? checkAnswer.ReplyBytes(4) : nullptr;
    bool haveCheck = checkBytes != nullptr;
    int32_t check = haveCheck ? GetS32(checkBytes) : 0;

    std::error_code error;
    if (fs::exists(sCachePath, error)) {
        int16_t ref = TbOpenResFile(sCachePath.c_str());
        int32_t stored = 0;
        if (ref != -1 && haveCheck && !sUpdateClientResources && StoredCheck(ref, &stored)
            && stored == check) {
            sCacheRef = ref;
            sCacheCheck = check;
            return 0;
        }
        if (ref != -1)
            TbCloseResFile(ref);
    }

    fs::remove(sCachePath, error);
    Progress(kSyncProgressOpen, 0, /*dial=*/false);
    int16_t err = ReceiveStructureImage(sCachePath);
    int16_t ref = -1;
    if (err == 0) {
        ref = TbOpenResFile(sCachePath.c_str());
        err = ref == -1 ? TbResError() : 0;
        if (err == 0 && ref == -1)
            err = kServerFilesErrIO;
    }
    if (err == 0)
        err = StoreCheck(ref, check);
    Progress(kSyncProgressClose, 0, /*dial=*/false);
    if (err != 0) {
        if (ref != -1)
            TbCloseResFile(ref);
        fs::remove(sCachePath, error);
        return err;
    }
    sCacheRef = ref;
    sCacheCheck = check;
    return 0;
}

void ReportFailure(int16_t kind, int16_t err)
{
    sSync->Failed(kind, err, kSyncAlertList, kind == kServerFilesUpgrade ? kSyncAlertUpgradeItem : kSyncAlertItem);
}

} // namespace

// --- names and the list ---

void ServerNameToLocalName(const unsigned char* serverName, bool withExtension,
    unsigned char out[256])
{
    const int32_t length = serverName[0];
    const unsigned char* text = serverName + 1;
    int32_t dot = 0;
    while (dot < length && text[dot] != '.')
        ++dot;
    int32_t n = 0;
    for (int32_t i = 0; i < dot; ++i) {
        unsigned char c = text[i];
        if (c == ' ' || c == '*' || c == '/' || c == ':' || c == '?' || c == '\\')
            c = '_';
        out[++n] = c;
    }
    if (withExtension && dot < length) {
        int32_t end = std::min(length, dot + 4);
        for (int32_t i = dot; i < end; ++i)
            out[++n] = text[i];
    }
    out[0] = uint8_t(n);
}

std::string NativeLocalName(const unsigned char* localName)
{
    uint8_t native[1024];
    int32_t n = TbTextMacToNative(localName + 1, localName[0], native, sizeof native);
    return std::string(reinterpret_cast<const char*>(native), size_t(n));
}

bool IsCacheListFile(const unsigned char* name)
{
    return name != nullptr && EqualIgnoringCase(PascalText(name), kCacheListFileName);
}

// --- hooks ---

void SetServerFileSyncServices(ServerFileSyncServices& services)
{
    sSync = &services;
}

void ResetServerFileSyncServices()
{
    sSync = &sNullSync;
}

// --- synchronisation ---

int16_t SyncServerFiles(int16_t kind, bool showProgressDial)
{
    SyncRun run(kind, showProgressDial);
    int16_t err = run.Run();
    if (err == 0 && kind == kServerFilesStructure) {
        unsigned char base[256];
        unsigned char server[256];
        server[0] = uint8_t(std::min<size_t>(sBaseName.size(), 255));
        std::memcpy(server + 1, sBaseName.data(), server[0]);
        ServerNameToLocalName(server, /*withExtension=*/false, base);
        const std::string local = NativeLocalName(base);
        err = IsSafeLocalName(local) ? CheckStructureCache(local) : kServerFilesErrBadName;
    }
    if (err != 0)
        ReportFailure(kind, err);
    LastToolboxError = err != 0 ? 1 : 0;
    return err;
}

std::string LastServerBaseName()
{
    return sBaseName;
}

int32_t StructureCacheCheck()
{
    return sCacheCheck;
}

int16_t StructureCacheRefNum()
{
    return sCacheRef;
}

void CloseStructureCache()
{
    if (sCacheRef != -1)
        TbCloseResFile(sCacheRef);
    sCacheRef = -1;
}

std::string StructureCachePath()
{
    return sCachePath;
}

void SetUpdateClientResources(bool on)
{
    sUpdateClientResources = on;
}

bool UpdateClientResources()
{
    return sUpdateClientResources;
}
