// A resource file of the toolbox layer: a Mac-style resource file on disk,
// opened by name (the name's extension of up to three characters replaced by
// ".RSR") or wrapped by its reference number. Every operation makes this file
// the current resource file for its toolbox calls and restores the previous
// one before it returns; on a file that is not open every operation answers
// its neutral result (0, null, -1, false, an empty text; Update 401).
#pragma once

#include "framework/core/VStack.h"
#include "framework/files/VResourceFile.h"

class VPath;

class VMacResFile : public VResourceFile {
public:
    // Wraps an open file; this object does not close it.
    explicit VMacResFile(int16_t refNum);
    // Open the file (created when missing and create is set); owned.
    VMacResFile(const VPath* path, bool create);
    VMacResFile(const VString* name, bool create);
    ~VMacResFile() override;

    // Switches to another open file (not owned): the current one is updated
    // and, when owned, closed. Nothing when refNum is already this file's.
    void AttachRefNum(int16_t refNum);
    int16_t RefNum() const { return fRefNum; }
    bool IsOwned() const { return fOwned != 0; }
    // When set, lookups search every open resource file of the chain from
    // the current one; when clear (the default), only this file.
    void SetWholeChain(bool wholeChain) { fWholeChain = wholeChain ? 1 : 0; }
    bool WholeChain() const { return fWholeChain != 0; }

    // --- VResourceFile ---
    int16_t AddResource(uint32_t type, int16_t id, const VString* name, const void* data,
        uint32_t size) override;
    bool RemoveResourceHandle(Handle resource) override;
    bool RemoveResource(uint32_t type, int16_t id) override;
    Handle GetResource(uint32_t type, int16_t id, bool* wasLoaded) override;
    int16_t GetResourceID(Handle resource) override;
    int16_t GetIndResourceID(uint32_t type, int16_t index) override;
    int16_t GetIDByPName(uint32_t type, const unsigned char* name) override;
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
    void OpenByName(const VString& name, bool create);
    // Lookups by the whole-chain flag, with the current file already set.
    Handle Lookup(uint32_t type, int16_t id);
    Handle LookupIndexed(uint32_t type, int16_t index);
    // Lookup handing out an empty handle instead of loading the data.
    Handle LookupQuietly(uint32_t type, int16_t id);
    int16_t CountOfType(uint32_t type);

    uint8_t fWholeChain = 0;
    int16_t fRefNum = -1;
    VWordStack fUseStack;
    uint8_t fOwned = 0;
};

// The path a resource file opened by name really has: an extension of up to
// three characters (a '.' among the last four characters, not before the
// last '/') is removed and ".RSR" appended when the name is then at most
// 251 characters long (longer names are used as they are).
void ResourceFilePathOf(const VString& name, VString& out);
