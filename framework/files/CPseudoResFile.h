// One pseudo resource file: Mac-style resources (four-character type, 16-bit
// id, attributes, time stamp) kept in one flat data file that the program
// manages itself, in 64-byte blocks with per-unit allocation bitmaps. A local
// file is read and written here; the server resource cache fills the slots
// marked "server" (their defaults: CPseudoResFileServer.cpp). Resource
// handles stay owned by the file. Every count, offset and size read from a
// file is checked against the file's size: a damaged file is refused, never
// read past its end.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/OwnedHandle.h"
#include "platform/toolbox/TbFiles.h"

#include <memory>

class VWordArray;
class VLongArray;
class VHandleArray;
class VPtrArray;
class CPseudoResFile;
class PseudoResJournal;
namespace pseudo {
struct MapIndex;
}

// --- file format ---

constexpr uint32_t kPseudoSignatureFirst = FourCC("DDUU");
constexpr uint32_t kPseudoSignatureLast = FourCC("DDUY");
constexpr uint32_t kPseudoSignatureNew = FourCC("DDUX");
constexpr uint32_t kPseudoMagic = FourCC("Mgic");
constexpr uint16_t kPseudoBlockMarker = 0x4446;

constexpr int32_t kPseudoBlockSize = 64;
constexpr int32_t kPseudoBlocksPerUnit = 4096;
constexpr int32_t kPseudoUnitSize = kPseudoBlockSize * kPseudoBlocksPerUnit;   // 262,144
constexpr int32_t kPseudoHeaderSize = 36;
constexpr int32_t kPseudoEntrySize = 20;          // a resource entry on disk
constexpr int32_t kPseudoTypeHeaderSize = 6;      // s16 count, u32 type on disk
constexpr int32_t kPseudoDataHeaderSize = 8;      // u16 marker, u32 type, s16 id
constexpr int32_t kPseudoBitmapSize = 512;
constexpr int32_t kPseudoNewFileSize = 5696;

// Header flags.
constexpr int32_t kPseudoFlagOpen = 0x0001;

// Attribute bits of an entry.
constexpr uint16_t kPseudoAttrLocked = 0x8000;
constexpr uint16_t kPseudoAttrPurgeable = 0x4000;
constexpr uint16_t kPseudoAttrChanged = 0x2000;       // server-backed: stale
constexpr uint16_t kPseudoAttrWasPurgeable = 0x1000;
constexpr uint16_t kPseudoAttrScrambled = 0x0800;
constexpr uint16_t kPseudoAttrMultipliedKey = 0x0400;
constexpr uint16_t kPseudoAttrCounterMask = 0x03FF;
// The bits that survive a reopening.
constexpr uint16_t kPseudoAttrKeptOnDisk = kPseudoAttrChanged | kPseudoAttrScrambled | kPseudoAttrMultipliedKey;

// An entry's size while a process fetches its data from the server.
constexpr int32_t kPseudoSizeFetching = -2;

// The kind of a file without a role, and the file kinds of FileKind.
constexpr uint32_t kPseudoKindNone = FourCC("None");
constexpr uint32_t kPseudoFileKindLock = FourCC("LOCK");
// GetIndType past the last type.
constexpr uint32_t kPseudoUnknownType = FourCC("????");

// The file's own resource that holds the names of its resources.
constexpr uint32_t kPseudoNamesType = FourCC("NAM#");
constexpr int16_t kPseudoNamesID = 128;
constexpr int32_t kPseudoNameSize = 32;           // Pascal string, 31 characters at most

// Records of ListResources and FindDuplicateIDs: 18 bytes in host order,
// {u32 type, s16 id, s32 data size, s32 offset, s32 stamp}, packed.
constexpr int32_t kPseudoListRecordSize = 18;
constexpr int32_t kPseudoListTypeOffset = 0;
constexpr int32_t kPseudoListIDOffset = 4;
constexpr int32_t kPseudoListSizeOffset = 6;
constexpr int32_t kPseudoListOffsetOffset = 10;
constexpr int32_t kPseudoListStampOffset = 14;

// Operations of SetEntryState.
enum : int16_t {
    kPseudoStateLock = 1,
    kPseudoStateUnlock = 2,
    kPseudoStatePurgeable = 3,
    kPseudoStateNotPurgeable = 4,
    kPseudoStateDetach = 5,
    kPseudoStateScrambleMultiplied = 6,
    kPseudoStateScramblePlain = 7,
    kPseudoStateNotScrambled = 8,
};

// One resource entry of the map, in host order. 1-based type and entry
// indices address the map throughout.
struct PseudoResEntry {
    Handle data;          // the loaded data, or null
    int32_t offset;       // file offset of the data block
    int32_t size;         // data block size, its 8-byte header included
    uint16_t attributes;
    int16_t id;
    int32_t stamp;        // seconds
};

// Answers non-zero to stop a long pass (CheckFile, FindDuplicateIDs).
using PseudoProgressProc = int16_t (*)(int32_t current, int32_t total, void* userValue);

// The scrambling key of a resource from the structure's modules (0: none).
using PseudoKeyFunction = uint32_t (*)(void* provider, int16_t id);

// Visited by VisitResource with the entry that holds the loaded data.
class CPseudoResVisitor {
public:
    virtual ~CPseudoResVisitor() = default;
    virtual void Visit(CPseudoResFile* file, int16_t typeIndex, int16_t entryIndex, Handle data) = 0;
};

// A count that moves whenever the data of a resource in any pseudo file may
// have changed: a resource added, written, changed, removed or fetched anew,
// a server's change notice, a file opened, its map loaded or released, a
// file closed. A layer that keeps something made from a resource's data (the
// structure's decoded method code) keeps it while the count holds.
uint64_t PseudoResChangeCount();

// Moves the count when made and again when gone: a change that waits for
// the server meanwhile (another process may read resources in between) is
// seen after it ended as well.
class PseudoResChangeNote {
public:
    PseudoResChangeNote();
    ~PseudoResChangeNote();
    PseudoResChangeNote(const PseudoResChangeNote&) = delete;
    PseudoResChangeNote& operator=(const PseudoResChangeNote&) = delete;
};

class CPseudoResFile : public VObject {
public:
    // Not open yet; registers itself among all pseudo file objects.
    CPseudoResFile(const TbFSSpec& spec, bool readOnly);
    // Releases everything still held and leaves the list of all files.
    ~CPseudoResFile() override;

    CPseudoResFile(const CPseudoResFile&) = delete;
    CPseudoResFile& operator=(const CPseudoResFile&) = delete;

    // --- opening, creating, closing ---
    virtual bool Open(bool acceptUnclosed);
    virtual bool Create(uint32_t creator, uint32_t fileType);

    // --- writing ---
    // The handle belongs to the file afterwards (null: an entry without
    // data), whatever the outcome: the entry holds it, or it is disposed of
    // when no entry came to hold it.
    virtual bool AddResource(Handle data, uint32_t type, int16_t id, bool convertForServer);
    // stamp 0 means now (client time minus the server clock offset).
    virtual bool WriteResourceWithStamp(Handle data, uint32_t type, int16_t id, int32_t stamp);
    virtual bool WriteResourceData(const void* data, int32_t size, uint32_t type, int16_t id, int32_t stamp);

    // --- names (server) ---
    virtual int16_t GetResourceIDByName(uint32_t type, const unsigned char* name);
    // Copies the name (a 32-byte Pascal string, empty when none); true when found.
    virtual bool GetResourceName(uint32_t type, int16_t id, unsigned char* nameOut);
    virtual bool SetResourceName(uint32_t type, int16_t id, const unsigned char* name);

    // --- lists (the caller owns the results) ---
    // 32-byte Pascal names of every resource of the type, in map order.
    virtual OwnedHandle GetResourceNames(uint32_t type);
    virtual std::unique_ptr<VWordArray> GetResourceIDs(uint32_t type);
    virtual std::unique_ptr<VLongArray> GetResourceTypes();

    // --- reading ---
    virtual int32_t GetResourceSize(uint32_t type, int16_t id);
    virtual uint32_t GetIndType(int16_t index);
    // A fresh copy the caller owns, converted to host order, still scrambled.
    virtual OwnedHandle GetResourceCopy(uint32_t type, int16_t id, int32_t* stampOut);
    virtual Handle GetResource(uint32_t type, int16_t id, bool includeScrambled);
    virtual bool VisitResource(uint32_t type, int16_t id, bool includeScrambled, CPseudoResVisitor* visitor);
    virtual Handle GetIndResource(uint32_t type, int16_t index);
    // Server: fetches up to count resources of the type (request 201).
    virtual int16_t GetAllOfType(uint32_t type, int16_t count, VHandleArray* handles, VWordArray* ids,
        VPtrArray* names);

    // --- removing ---
    virtual bool RemoveAllOfType(uint32_t type);
    virtual bool RemoveResourceID(uint32_t type, int16_t id, bool includeScrambled);
    virtual bool RemoveResource(Handle data);
    // Removes the entry and frees its space; no listeners, names or server.
    virtual bool DropEntry(uint32_t type, int16_t id);

    // --- entries ---
    virtual bool WasPurgeable(Handle data);
    virtual int16_t CountTypes();
    virtual Handle GetLoadedHandle(uint32_t type, int16_t id);
    virtual bool GetResInfo(Handle data, int16_t* idOut, uint32_t* typeOut);
    // Server: fetches the data of a stale entry again.
    virtual bool RefreshResource(Handle data);
    // One 18-byte record per entry.
    virtual OwnedHandle ListResources();
    virtual bool ChangedResource(Handle data, int16_t typeIndex, int16_t entryIndex);
    virtual bool FindEntry(uint32_t type, int16_t id, int16_t* typeIndexOut, int16_t* entryIndexOut,
        bool includeScrambled);
    virtual bool WriteChangedData();
    virtual bool UpdateFile();
    // Makes the file's updates atomic through a journal beside it
    // (PseudoResJournal.h): each update (UpdateFile, and the writes before
    // it) reaches the file whole or not at all, and an opening first
    // applies what a stopped update left whole in the journal. Called
    // before Open or Create; for a local file that one process writes.
    void UseJournal();
    // Writes the changes when asked, clears the open bit, closes the cache
    // and companion files (which this file owns and destroys), releases the
    // map and leaves the chain and the list of all files, so that the file is
    // no longer found by reference number or handle. The object itself lives
    // on until its owner destroys it (ClosePseudoResFile does both).
    virtual void Close(bool update);
    virtual bool FindEntryOfHandle(Handle data, int16_t* typeIndexOut, int16_t* entryIndexOut);
    virtual bool SetEntryState(Handle data, int16_t operation);
    virtual bool LockEntry(Handle data);
    virtual bool UnlockEntry(Handle data);
    virtual bool MakePurgeable(Handle data);
    virtual bool MakeUnpurgeable(Handle data);
    virtual bool DetachEntry(Handle data);
    virtual bool ProtectEntry(Handle data);
    // The index-th entry (1-based) of the type: its id (also in idOut) and attributes.
    virtual int16_t GetIndResourceInfo(int16_t* idOut, uint32_t type, int16_t index, uint16_t* attributesOut);
    virtual int32_t GetResourceStamp(uint32_t type, int16_t id, bool includeScrambled);
    virtual int32_t GetStampOfHandle(Handle data);
    virtual int16_t CountResources(uint32_t type, bool includeScrambled);
    virtual int16_t UniqueID(uint32_t type);
    virtual OwnedHandle FindDuplicateIDs(PseudoProgressProc progress, void* userValue);
    virtual bool CheckFile(PseudoProgressProc progress, void* userValue);
    virtual bool IsLocal();

    // --- server ---
    virtual Handle FetchResourceLocked(uint32_t type, int16_t id, bool* lockedByAnother, bool includeScrambled);
    virtual bool OpenOnServer(int32_t serverFileRef);
    virtual void ApplyServerNotice(uint32_t type, int16_t id, int16_t kind);
    virtual int16_t WhoLocked(uint32_t type, int16_t id);
    virtual bool AcceptsNotices();
    virtual bool ReleaseOnServer(uint32_t type, int16_t id);
    virtual uint32_t FileKind();

    // --- map ---
    // 1-based index of the type, 0 when the map has none.
    virtual int16_t TypeIndex(uint32_t type);
    // Writes the map at the current file position.
    virtual bool WriteMap();
    virtual bool LoadServerMap();

    // --- not virtual ---
    // Stores a signature 'DDUU'..'DDUY' and, unless read-only, writes it.
    bool SetFileSignature(uint32_t signature);
    uint32_t FileSignature() const { return fSignature; }

    int16_t RefNum() const { return fRefNum; }
    int16_t FileRef() const { return fFileRef; }
    uint32_t Kind() const { return fKind; }
    void SetKind(uint32_t kind) { fKind = kind; }
    bool IsReadOnly() const { return fReadOnly; }
    bool IsHostOrder() const { return fHostOrder; }
    bool WasFoundOpen() const { return fFoundOpen; }
    const TbFSSpec& FileSpec() const { return fSpec; }
    int32_t DataSize() const { return fDataSize; }
    int32_t MapOffset() const { return fMapOffset; }
    int32_t MapSize() const { return fMapSize; }
    int32_t UnitTableOffset() const { return fUnitTableOffset; }

    // A cache file keeps copies of a server's resources. Resources that hold
    // passwords or keys (IsSecretResourceType) are never written into one:
    // such a write is skipped with success and the resource is always
    // fetched from the server. Marking an open file as a cache drops (and
    // overwrites with zeros) the secret resources it already holds.
    bool IsCacheFile() const { return fIsCacheFile; }
    void SetIsCacheFile(bool isCache);

    // Releases loaded data of entries that are purgeable, not locked, not
    // changed in a local file, and whose use counter is at most
    // counterLimit, until more than wanted bytes were freed; the bytes freed.
    int32_t PurgeLoadedData(int32_t counterLimit, int32_t wanted);

    // The module key provider that supplies scrambling keys (null: none).
    void SetKeyProvider(PseudoKeyFunction function, void* provider);

    CPseudoResFile* Next() const { return fNext; }
    void SetNext(CPseudoResFile* next) { fNext = next; }
    // The cache file and the companion belong to this file.
    CPseudoResFile* CacheFile() const { return fCacheFile.get(); }
    void SetCacheFile(std::unique_ptr<CPseudoResFile> cache);
    CPseudoResFile* Companion() const { return fCompanion.get(); }
    void SetCompanion(std::unique_ptr<CPseudoResFile> companion);
    int32_t ServerFileRef() const { return fServerFileRef; }

    // --- the map in memory (1-based indices; null or 0 out of range) ---
    // Entry pointers stay valid until the map or that type block changes.
    int16_t CountEntriesAt(int16_t typeIndex) const;
    uint32_t TypeAt(int16_t typeIndex) const;
    PseudoResEntry* EntryAt(int16_t typeIndex, int16_t entryIndex) const;

protected:
    // --- map building and editing ---
    // Releases the map with every loaded handle; the map is then absent.
    void ReleaseMap();
    // An empty map (type count 0); false when memory is short.
    bool NewEmptyMap();
    bool HasMap() const { return fMap != nullptr; }
    // Appends a type block with no entries; its index or 0.
    int16_t AppendTypeBlock(uint32_t type);
    // Appends an entry to the type's block (created as needed); its entry
    // index or 0 (typeIndexOut receives the type index).
    int16_t AppendEntry(uint32_t type, const PseudoResEntry& entry, int16_t* typeIndexOut);
    // Removes an entry (later entries move down) and drops an emptied type
    // block; the entry's handle is not released.
    void RemoveEntryAt(int16_t typeIndex, int16_t entryIndex);
    void SetMapChanged() { fMapChanged = true; }

    // The attribute update of a successful get: counter + 1 modulo 256,
    // 0x1000 := 0x4000, 0x4000 cleared.
    static void NoteGet(PseudoResEntry* entry);
    // The entry's scrambling key (provider, else stamp; byte-reversed).
    uint32_t ScrambleKeyOf(const PseudoResEntry& entry) const;
    // Converts resource data between the file's order and host order.
    void ConvertDataIn(uint32_t type, Handle data) const;
    void ConvertDataOut(uint32_t type, Handle data) const;
    // Tells the resource listeners (type, id, kind).
    static void Notify(uint32_t type, int16_t id, int16_t kind);
    // Now, in the server's clock.
    static int32_t StampNow();

    // --- server-mode halves, called by the mixed operations when the file
    // is server-backed (filled by the server resource cache) ---
    Handle ServerGetResource(uint32_t type, int16_t id, bool includeScrambled);
    Handle ServerGetIndResource(uint32_t type, int16_t index);
    bool ServerAddResource(Handle data, uint32_t type, int16_t id, bool convertForServer);
    bool ServerChangedResource(Handle data, int16_t typeIndex, int16_t entryIndex);
    // Before a server-backed entry is removed (request 29).
    bool ServerRemoveResource(uint32_t type, int16_t id);
    int16_t ServerUniqueID(uint32_t type);

    // --- data file (local) ---
    // Reads or writes at an absolute offset; 0 or the file layer's error.
    [[nodiscard]] int16_t ReadAt(int32_t offset, void* buffer, int32_t count);
    // With a journal, a write waits for the end of the update (CommitWrites)
    // and reads see it meanwhile.
    [[nodiscard]] int16_t WriteAt(int32_t offset, const void* buffer, int32_t count);
    // The writes waiting in the journal into the file, atomically (none
    // without a journal); 0 or the file layer's error.
    [[nodiscard]] int16_t CommitWrites();
    // The positioning rule: lengthens the file with zeros below data size + 512.
    [[nodiscard]] int16_t SetPosition(int32_t offset);
    [[nodiscard]] int16_t FileLength(int32_t* length);
    void CloseDataFile();

    // --- space ---
    int32_t AllocateSpace(int32_t size);
    void FreeSpace(int32_t offset, int32_t size);

    // --- state (see the format description in CPseudoResFile.cpp) ---
    uint32_t fKind = kPseudoKindNone;
    int16_t fFileRef = 0;
    int16_t fRefNum = 0;
    int32_t fDataSize = 0;
    int32_t fMapOffset = 0;
    int32_t fUnitTableOffset = 0;
    int32_t fMapSize = 0;
    Handle fUnitTable = nullptr;          // s32 per unit
    int32_t fUnitCount = 0;
    Handle fBitmapCache = nullptr;        // one Handle per unit: 512 bytes + changed byte
    Handle fMap = nullptr;                // one Handle per type block
    int16_t fTypeCount = 0;
    bool fMapChanged = false;
    CPseudoResFile* fNext = nullptr;
    std::unique_ptr<CPseudoResFile> fCacheFile;
    int32_t fServerFileRef = 0;
    std::unique_ptr<CPseudoResFile> fCompanion;
    TbFSSpec fSpec;
    bool fReadOnly;
    bool fUnitTableChanged = false;
    bool fHostOrder = true;
    bool fLocal = true;
    bool fFoundOpen = false;
    bool fIsCacheFile = false;
    uint32_t fSignature = kPseudoSignatureNew;
    int32_t fFileLength = 0;              // length of the data file when opened
    PseudoKeyFunction fKeyFunction = nullptr;
    void* fKeyProvider = nullptr;
    std::unique_ptr<PseudoResJournal> fJournal;   // null: writes go to the file at once

private:
    [[nodiscard]] int16_t WriteDirect(int32_t offset, const void* buffer, int32_t count);
    // UpdateFile's writes (with a journal, waiting until it commits them).
    bool WriteUpdate();
    [[nodiscard]] int16_t ReadWithWaitingWrites(int32_t offset, void* buffer, int32_t count);
    bool ReadHeader(int32_t openTime);
    bool ReadUnitTable();
    bool ReadMap(int32_t openTime);
    [[nodiscard]] int16_t WriteHeader(bool openBit);
    bool WriteBitmaps();
    bool WriteUnitTable();
    bool MoveUnitTable();
    bool WriteMapInPlace();
    Handle BitmapOfUnit(int32_t unit);
    bool AddUnit();
    // Forgets the units from count on (their bitmaps and table entries).
    void DropUnitsFrom(int32_t count);
    bool MarkBlocks(int32_t offset, int32_t size, bool used);
    Handle ReadEntryData(const PseudoResEntry& entry, bool unscramble);
    bool WriteEntryData(uint32_t type, PseudoResEntry* entry);
    void RemoveFromNames(uint32_t type, int16_t id);
    bool RemoveEntry(int16_t typeIndex, int16_t entryIndex, bool withNotice);
    bool AskReadOnlyQuestion();
    void ReleaseSpaceTables();
    // Leaves the list of all pseudo file objects.
    void Unregister();
    // The map's lookup index, kept in step by the map editing functions.
    std::unique_ptr<pseudo::MapIndex> fIndex;
};

// Resource types that hold passwords or private keys of the structure:
// 'PAKQ' (users, groups and their passwords) and 'PKEY' (the SSL private key).
bool IsSecretResourceType(uint32_t type);
