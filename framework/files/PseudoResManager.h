// The pseudo resource manager: a Resource-Manager-like interface over the
// open pseudo resource files (CPseudoResFile.h). Files form a chain searched
// from the current file towards the older ones; resources are reached by
// type and id or by the handle of their loaded data. Handles got here stay
// owned by their file: callers make them purgeable again after use, write
// changes back with PseudoWriteResource and never dispose them. Every
// operation stores its result in PseudoResError and PseudoResErrorMirror.
#pragma once

#include "framework/core/VObject.h"
#include "platform/toolbox/OwnedHandle.h"

#include <memory>
#include <vector>

class CPseudoResFile;
class CPseudoResVisitor;
class VHandleArray;
class VPtrArray;
class VWordArray;
class VLongArray;
struct TbFSSpec;

// --- errors ---
constexpr int16_t kPseudoErrNone = 0;
constexpr int16_t kPseudoErrBadFile = -1;         // bad signature, unclosed, failed check
constexpr int16_t kPseudoErrMap = -2;             // map or unit table unreadable
constexpr int16_t kPseudoErrNoHandle = -3;        // no file holds the handle
constexpr int16_t kPseudoErrNoFile = -4;          // no such open file, or no current file
constexpr int16_t kPseudoErrNoResource = -5;
constexpr int16_t kPseudoErrAllocation = -7;      // a resource lies in space marked free
constexpr int16_t kPseudoErrExists = -48;         // create of a file that exists
constexpr int16_t kPseudoErrMemory = -108;
constexpr int16_t kPseudoErrRefused = -128;       // user refused, or a progress routine stopped
constexpr int16_t kPseudoErrUnclosedOld = 4;      // a 'DDUU' file found unclosed
constexpr int16_t kPseudoErrMapFull = -194;       // a new type or entry would pass the map's 16-bit counts

// The two error words, set together by every operation of the layer.
extern int16_t PseudoResError;
extern int16_t PseudoResErrorMirror;
// Stores code in both words when the manager exists; answers code == 0.
bool SetPseudoResError(int16_t code);

// --- process-wide state of the layer ---
// Client clock minus server clock, seconds (measured when a server file opens).
extern int32_t gPseudoServerClockOffset;
// Ticks between keep-alive requests (480 at start-up).
extern int32_t gPseudoKeepAliveInterval;
// The data block marker; purging runs only once it is set.
extern uint16_t gPseudoDataBlockMarker;
// Set when the cache file of a server-backed file took or dropped a
// resource and its map on disk is behind; the event poll clears it and
// calls FlushPseudoResourceCache.
extern bool gPseudoCacheDirty;

// The clock of resource stamps: seconds since 1904-01-01 UTC, modulo 2^32.
uint32_t PseudoClockSeconds();

// --- the manager ---

class CPseudoResManager : public VObject {
public:
    CPseudoResManager();
    ~CPseudoResManager() override;

    CPseudoResManager(const CPseudoResManager&) = delete;
    CPseudoResManager& operator=(const CPseudoResManager&) = delete;

    // The current file's operations (AddResource, WriteResourceData) and the
    // chain searches (the others). AddResource takes the block as
    // PseudoAddResource says, also without a current file.
    virtual bool AddResource(Handle data, uint32_t type, int16_t id, bool convertForServer);
    virtual bool WriteResourceData(const void* data, int32_t size, uint32_t type, int16_t id, int32_t stamp);
    virtual Handle GetResource(uint32_t type, int16_t id, bool includeScrambled);
    virtual bool VisitResource(uint32_t type, int16_t id, bool includeScrambled, CPseudoResVisitor* visitor);
    virtual int16_t GetResourceIDByName(uint32_t type, const unsigned char* name);
    virtual bool GetResourceName(uint32_t type, int16_t id, unsigned char* nameOut);
    virtual bool SetResourceName(uint32_t type, int16_t id, const unsigned char* name);
    virtual OwnedHandle GetResourceNames(uint32_t type);
    virtual std::unique_ptr<VWordArray> GetResourceIDs(uint32_t type);
    virtual std::unique_ptr<VLongArray> GetResourceTypes();
    virtual int32_t GetResourceSize(uint32_t type, int16_t id);
    virtual bool ChangedResource(Handle data);
    virtual Handle GetLoadedHandle(uint32_t type, int16_t id);
    virtual CPseudoResFile* FindFileOfHandle(Handle data, int16_t* typeIndexOut, int16_t* entryIndexOut);

    CPseudoResFile* CurrentFile() const { return fCurrent; }
    void SetCurrentFile(CPseudoResFile* file) { fCurrent = file; }
    CPseudoResFile* Head() const { return fHead; }
    // Pushes a file on the chain and makes it current.
    void PushFile(CPseudoResFile* file);
    // Takes a file out of the chain; the current file moves to the head when
    // it was that file.
    void RemoveFile(CPseudoResFile* file);
    bool IsInChain(const CPseudoResFile* file) const;

    // The files the layer opened for its callers (PseudoOpenResFile,
    // PseudoCreateResFile, OpenServerStructureFile) belong to the manager
    // until they are closed. Adopt answers the file; Destroy destroys a file
    // the manager owns and answers false for any other.
    CPseudoResFile* Adopt(std::unique_ptr<CPseudoResFile> file);
    bool Destroy(CPseudoResFile* file);

private:
    CPseudoResFile* fCurrent = nullptr;
    CPseudoResFile* fHead = nullptr;
    std::vector<std::unique_ptr<CPseudoResFile>> fOwned;
};

// The one manager (null before CreatePseudoResManager).
extern CPseudoResManager* gPseudoResManager;

// Creates the manager, clears the error words and the write counter, sets
// the data block marker, the clock offset 0 and the keep-alive interval.
void CreatePseudoResManager();
// Closes every file of the chain (without update) and deletes the manager
// with the files it owns.
void DisposePseudoResManager();

// Hands a file that opened to the layer: the manager owns it from then on
// (without a manager, the layer's own list of files does).
CPseudoResFile* AdoptPseudoResFile(std::unique_ptr<CPseudoResFile> file);
// Closes the file (CPseudoResFile::Close) and destroys it when the layer
// owns it; a file owned elsewhere is only closed.
void ClosePseudoResFile(CPseudoResFile* file, bool update);

// Every pseudo file object in existence, in order of construction (the chain's
// files, cache and companion files). Created on first use, never released.
VPtrArray* AllPseudoResFiles();

// --- files ---
// Reference number, or 0 on failure.
int16_t PseudoOpenResFile(const TbFSSpec* spec, bool readOnly);
// A native path (UTF-8); -1 when it cannot be made a file specification.
int16_t PseudoOpenResFileByPath(const char* nativePath, bool readOnly);
int16_t PseudoCreateResFile(const TbFSSpec* spec, uint32_t creator, uint32_t fileType);
void PseudoCloseResFile(int16_t refNum, bool update);
void PseudoUpdateResFile(int16_t refNum);
// Updates every local file of the chain, then flushes the volumes.
void PseudoUpdateAllFiles();
// Writes the map of the cache file of every file of the chain to disk; the
// layer's error words stay as they were.
void FlushPseudoResourceCache();
CPseudoResFile* PseudoFindResFile(int16_t refNum);
void PseudoUseResFile(int16_t refNum);
int16_t PseudoCurResFile();
bool PseudoIsLocalResFile(int16_t refNum);
bool PseudoResFileIsHostOrder(int16_t refNum);
bool PseudoResLayerPresent();

// --- resources by type and id ---
Handle PseudoGetResource(uint32_t type, int16_t id, bool includeScrambled);
Handle PseudoGet1Resource(uint32_t type, int16_t id);
Handle PseudoGetIndResource(uint32_t type, int16_t index);
int16_t PseudoCountResources(uint32_t type, bool includeScrambled);
int16_t PseudoUniqueID(uint32_t type);
// The file takes the block whatever the outcome: the entry holds it (also
// when the server refuses the write: the entry keeps it as its copy), or,
// when the addition fails before an entry holds it, it is disposed of. The
// caller never disposes of it; a raw handle kept to reach the entry
// (PseudoWriteResource) is good only while PseudoResError reads 0.
void PseudoAddResource(OwnedHandle data, uint32_t type, int16_t id);
void PseudoAddResourceEx(OwnedHandle data, uint32_t type, int16_t id);
void PseudoWriteResourceData(const void* data, int32_t size, uint32_t type, int16_t id, int32_t stamp);
void PseudoRemoveResourceID(uint32_t type, int16_t id, bool includeScrambled);
bool PseudoGetResourceName(uint32_t type, int16_t id, unsigned char* nameOut);
void PseudoSetResourceName(uint32_t type, int16_t id, const unsigned char* name);
int16_t PseudoGetResourceIDByName(uint32_t type, const unsigned char* name);
OwnedHandle PseudoGetResourceNames(uint32_t type);
OwnedHandle PseudoGetResourceIDList(uint32_t type, int16_t* countOut);
OwnedHandle PseudoGetResourceTypeList();
int32_t PseudoGetResourceSize(uint32_t type, int16_t id);
Handle PseudoGetLoadedHandle(uint32_t type, int16_t id);
int16_t PseudoGetAllOfType(uint32_t type, int16_t count, VHandleArray* handles, VWordArray* ids,
    VPtrArray* names);
bool PseudoVisitResource(uint32_t type, int16_t id, bool includeScrambled, CPseudoResVisitor* visitor);

// --- resources by handle ---
CPseudoResFile* PseudoFindFileOfHandle(Handle data, int16_t* typeIndexOut, int16_t* entryIndexOut);
void PseudoWriteResource(Handle data);
void PseudoRemoveResource(Handle data);
// Type '!!!!' and id -10000 when no file holds the handle.
bool PseudoGetResInfo(Handle data, int16_t* idOut, uint32_t* typeOut);
void PseudoLockResource(Handle data);
void PseudoUnlockResource(Handle data);
void PseudoSetResourceFlag(Handle data);      // purgeable
void PseudoClearResourceFlag(Handle data);    // not purgeable
void PseudoDetachResource(Handle data);
int32_t PseudoGetStampOfHandle(Handle data);

// --- server-backed files (the files' server-mode slots do the work) ---
void PseudoRefreshResource(Handle data);
// Fetches with the server lock, retrying every 60 ticks while another
// client holds it.
void PseudoFetchResourceWait(Handle data);
void PseudoReleaseOnServer(Handle data);
void PseudoReleaseOnServerID(uint32_t type, int16_t id);
Handle PseudoFetchResource(uint32_t type, int16_t id, bool* lockedByAnother, bool includeScrambled);
int16_t PseudoWhoLocked(uint32_t type, int16_t id);

// --- memory ---
// Releases purgeable resource data; answers the bytes freed.
int32_t PseudoPurgeMemory(int32_t bytesWanted);

// --- write counter ---
void CountResourceWrite(uint32_t type, int16_t id);
int16_t GetResourceWriteCount(uint32_t type, int16_t id);
void ClearResourceWriteCounter();
