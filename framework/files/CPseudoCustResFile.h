// The companion file of a structure file: a pseudo resource file beside the
// structure's (its name ends in "REA") that holds the structure's companion
// records, served from the server's 'AlDB' file. It is never in the
// manager's chain. While it has no map, every reading operation answers as
// if the resource did not exist, and the first write creates it locally.
#pragma once

#include "framework/files/CPseudoResFile.h"

class CPseudoCustResFile : public CPseudoResFile {
public:
    // creator: the creator to give the file when it has to be created here.
    CPseudoCustResFile(const TbFSSpec& spec, bool readOnly, uint32_t creator);

    // The companion's name for an owner's file name (Pascal strings): the
    // text after the last "." replaced by "REA", the dot kept; a name without
    // a dot becomes "REA".
    static void CompanionName(const unsigned char* ownerName, unsigned char* out);

    // --- the companion's own slots ---
    // The scrambled attribute of the handle's entry.
    virtual bool IsScrambled(Handle data);
    // Creates the file here (creator, type 'BASA') when it has no map, out of
    // the chain; true when the file has a map afterwards.
    virtual bool EnsureOpenForWriting();
    virtual bool IsLoaded();

    // --- opening: out of the chain after success ---
    bool Open(bool acceptUnclosed) override;
    bool OpenOnServer(int32_t serverFileRef) override;
    uint32_t FileKind() override;
    bool CheckFile(PseudoProgressProc progress, void* userValue) override;

    // --- writing: the file is created first when needed ---
    bool AddResource(Handle data, uint32_t type, int16_t id, bool convertForServer) override;
    bool WriteResourceWithStamp(Handle data, uint32_t type, int16_t id, int32_t stamp) override;
    bool WriteResourceData(const void* data, int32_t size, uint32_t type, int16_t id,
        int32_t stamp) override;
    bool ChangedResource(Handle data, int16_t typeIndex, int16_t entryIndex) override;

    // --- reading: nothing while not loaded ---
    int16_t GetResourceIDByName(uint32_t type, const unsigned char* name) override;
    bool GetResourceName(uint32_t type, int16_t id, unsigned char* nameOut) override;
    OwnedHandle GetResourceNames(uint32_t type) override;
    std::unique_ptr<VWordArray> GetResourceIDs(uint32_t type) override;
    std::unique_ptr<VLongArray> GetResourceTypes() override;
    int32_t GetResourceSize(uint32_t type, int16_t id) override;
    uint32_t GetIndType(int16_t index) override;
    OwnedHandle GetResourceCopy(uint32_t type, int16_t id, int32_t* stampOut) override;
    Handle GetResource(uint32_t type, int16_t id, bool includeScrambled) override;
    bool VisitResource(uint32_t type, int16_t id, bool includeScrambled,
        CPseudoResVisitor* visitor) override;
    Handle GetIndResource(uint32_t type, int16_t index) override;
    int16_t GetAllOfType(uint32_t type, int16_t count, VHandleArray* handles, VWordArray* ids,
        VPtrArray* names) override;
    int16_t CountTypes() override;
    Handle GetLoadedHandle(uint32_t type, int16_t id) override;
    bool GetResInfo(Handle data, int16_t* idOut, uint32_t* typeOut) override;
    OwnedHandle ListResources() override;
    bool FindEntry(uint32_t type, int16_t id, int16_t* typeIndexOut, int16_t* entryIndexOut,
        bool includeScrambled) override;
    bool FindEntryOfHandle(Handle data, int16_t* typeIndexOut, int16_t* entryIndexOut) override;
    int16_t GetIndResourceInfo(int16_t* idOut, uint32_t type, int16_t index,
        uint16_t* attributesOut) override;
    int32_t GetResourceStamp(uint32_t type, int16_t id, bool includeScrambled) override;
    int32_t GetStampOfHandle(Handle data) override;
    int16_t CountResources(uint32_t type, bool includeScrambled) override;
    OwnedHandle FindDuplicateIDs(PseudoProgressProc progress, void* userValue) override;
    Handle FetchResourceLocked(uint32_t type, int16_t id, bool* lockedByAnother,
        bool includeScrambled) override;
    int16_t WhoLocked(uint32_t type, int16_t id) override;
    int16_t TypeIndex(uint32_t type) override;

    uint32_t Creator() const { return fCreator; }

private:
    // The answer of a reading operation while not loaded: no such resource.
    void ReportMissing();
    void LeaveChain();

    uint32_t fFileType;
    uint32_t fCreator;
};
