// The resource file face of the served structure's resources. They live in
// the pseudo resource files; this class reaches them only through the host
// interface: the host entry point with a negative resource selector, or one
// of the host's resource workers called directly, each with a resource
// parameter block. The host makes the block's file number the current
// pseudo resource file for the one operation and restores the previous one.
// Until the host answers the resource selectors no structure file is known,
// and every operation answers its neutral result (Update 401).
#pragma once

#include "framework/core/VStack.h"
#include "framework/files/VResourceFile.h"

#include <memory>

struct DesignFetchedHandles;
struct HostParamBlock;

// Resource selectors of the host entry point.
constexpr int16_t kHostResAdd = -310;             // flag: the host picks the id
constexpr int16_t kHostResRelease = -314;         // by handle, or by type and id
constexpr int16_t kHostResDetach = -315;
constexpr int16_t kHostResWrite = -316;
constexpr int16_t kHostResLock = -322;            // flag set locks, clear unlocks
constexpr int16_t kHostResTypes = -326;           // handle: a new list of 32-bit types
constexpr int16_t kHostResStructureFile = -347;   // file number: the structure's file
constexpr int16_t kHostResUpdate = -348;
constexpr int16_t kHostResUseFile = -384;         // answers the previous current file
constexpr int16_t kHostResUniqueID = -392;
constexpr int16_t kHostResReleaseOnServer = -439; // by handle, or by type and id

// The host's resource workers, called directly with a block that uses the
// host entry point's fields as resource calls do: table the file number,
// field a second value, switch1 a flag, name, pointer the handle (or
// data), error, param1 the type, param2 the id, param3 a size or count.
// Where a worker looks a resource up, a handle in the block names it; else
// a non-empty name (the id by name); else the type and id.
enum class DesignResWorker : int16_t {
    kGet,         // flag set: fetch, field = whether it was already loaded; pointer out
    kRemove,
    kInfo,        // type, id, name and size of the resource
    kCount,       // param3 = the number of resources of the type
    kIndexed,     // pointer = the resource of index param2 of the type
    kNames,       // pointer = a new handle of 32-byte names of the type
    kIdList,      // pointer = a new handle of 16-bit ids of the type
    kSetName,
};

// The host's workers. The null workers answer kHostErrUnknownSelector in
// the block and change nothing else. The selectors go to the host entry
// point the framework start-up stored.
class DesignResWorkers {
public:
    virtual ~DesignResWorkers() = default;
    // Runs one worker; flag is the worker's own argument. The block's error
    // is 0 when it is called.
    virtual void RunWorker(DesignResWorker worker, HostParamBlock* block, bool flag) = 0;
};
class NullDesignResWorkers final : public DesignResWorkers {
public:
    void RunWorker(DesignResWorker worker, HostParamBlock* block, bool flag) override;
};
// The workers must outlive their use; Reset returns to the null ones.
void SetDesignResWorkers(DesignResWorkers& workers);
void ResetDesignResWorkers();

class VDesignResFile : public VResourceFile {
public:
    // Asks the host for the open structure's resource file; the object
    // never opens or closes it.
    VDesignResFile();
    ~VDesignResFile() override;

    int16_t FileNumber() const { return fFileNumber; }

    // --- VResourceFile ---
    int16_t AddResource(uint32_t type, int16_t id, const VString* name, const void* data,
        uint32_t size) override;
    bool RemoveResourceHandle(Handle resource) override;
    bool RemoveResource(uint32_t type, int16_t id) override;
    bool RemoveNamedResource(uint32_t type, const VString* name) override;
    // With wasLoaded, a resource not loaded before is fetched for this
    // caller and released on the server when the caller releases it.
    Handle GetResource(uint32_t type, int16_t id, bool* wasLoaded) override;
    int16_t GetResourceID(Handle resource) override;
    // 0 when absent.
    int16_t GetIndResourceID(uint32_t type, int16_t index) override;
    int16_t GetIDByPName(uint32_t type, const unsigned char* name) override;
    // The name cut to 79 characters.
    int16_t GetIDByName(uint32_t type, const VString* name) override;
    VArrayLong* GetTypes() override;
    int16_t UniqueID(uint32_t type) override;
    VArrayString* GetResourceNames(uint32_t type) override;
    VArrayWord* GetResourceIDs(uint32_t type) override;
    void ReleaseResourceByID(uint32_t type, int16_t id) override;
    void ReleaseResource(Handle resource) override;
    [[nodiscard]] int16_t Update() override;
    Handle GetIndResource(uint32_t type, int16_t index, bool* wasLoaded) override;
    void GetResourceNameByID(VString* out, uint32_t type, int16_t id) override;
    void GetResourceNameOfHandle(VString* out, Handle resource) override;
    bool IsOpen() const override;
    int16_t CountResources(uint32_t type) override;
    void* LockResource(Handle resource) override;
    void UnlockResource(Handle resource) override;
    uint32_t GetResourceSize(Handle resource) override;
    bool SetResourceSize(Handle resource, uint32_t size) override;
    Handle DetachResource(Handle resource) override;
    void WriteResource(Handle resource) override;
    uint32_t GetResourceSizeByID(uint32_t type, int16_t id) override;
    bool RemoveAllOfType(uint32_t type) override;
    void SetResourceName(uint32_t type, int16_t id, const VString* name) override;
    bool ResourceExists(uint32_t type, int16_t id) override;
    void BeginUse() override;
    void EndUse() override;
    int16_t GetCharSet() const override;

private:
    // A block for this file, everything else cleared.
    HostParamBlock NewBlock() const;
    // Releases the handle on the server when this file fetched it.
    void ReleaseIfFetched(Handle resource);
    bool RemoveWith(HostParamBlock& block);

    VWordStack fUseStack;
    int16_t fFileNumber = -1;
    // The handles this file fetched for callers, released on the server
    // when the caller releases them.
    std::unique_ptr<DesignFetchedHandles> fFetched;
};
