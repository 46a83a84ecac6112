// Reads a backup archive (VFileFolderStream.h): the catalogue, then either
// every entry restored into a destination folder, or, with no destination,
// every byte read through every layer and dropped, which verifies the
// archive (each digest and each redundancy block is checked on the way).
//
// A restore is all or nothing, and only inside its destination:
//  1. Every stored name becomes a path below the destination folder: a
//     leading "./" or "/" is dropped, and a catalogue with a name that has
//     a ".." component, or nothing left, is damaged (220) and restores
//     nothing.
//  2. Before any byte is written, no target may exist unless replacing was
//     asked for, and none may stand where a folder of another is needed
//     (217); no folder on the way from the destination to a target may be
//     a symbolic link, and every name must be one this system can hold
//     (219).
//  3. Files are written under a staging folder inside the destination and
//     moved to their places only once the whole archive has been read
//     without an error; after an error the staged files (and any already
//     moved) are removed, and the destination holds no file of the
//     archive.
// The archive file given by SetArchiveFile stays the caller's.
#pragma once

#include "backup/ArchiveFormat.h"

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VFile;
class VFileErrorStack;
class VFileStreamCutter;

class VFileFolderUnStream : public VObject {
public:
    VFileFolderUnStream();
    ~VFileFolderUnStream() override;
    VFileFolderUnStream(const VFileFolderUnStream&) = delete;
    VFileFolderUnStream& operator=(const VFileFolderUnStream&) = delete;

    // 208 for null; the file stays the caller's.
    [[nodiscard]] int16_t SetArchiveFile(VFile* file);
    [[nodiscard]] int16_t SetArchivePath(const std::string& path);
    // Adds "/" when missing and makes every missing folder; 208 when one
    // cannot be made. An empty text means verify only.
    [[nodiscard]] int16_t SetDestinationFolder(const std::string& folder);
    // Whether a restore may replace files that exist (off unless asked).
    void SetReplaceExisting(bool replace) { fReplace = replace; }
    void SetProgressCallback(ArchiveProgressCallback callback) { fProgress = std::move(callback); }
    void SetSegmentNameCallback(SegmentNameCallback callback) { fSegmentNames = std::move(callback); }

    [[nodiscard]] int16_t ReadCatalogue();
    // 218 when cancelled; call once, after ReadCatalogue.
    [[nodiscard]] int16_t ExtractAll();
    // ReadCatalogue, then ExtractAll when it succeeded.
    [[nodiscard]] int16_t RestoreAll();

    // The catalogue's lists, in its order (UTF-8).
    const std::vector<std::string>& GetTargetPaths() const { return fTargets; }
    const std::vector<uint32_t>& GetDataSizes() const { return fDataSizes; }
    const std::vector<std::string>& GetStoredNames() const { return fStoredNames; }
    const std::vector<std::string>& GetNamedEntries() const { return fNamedEntries; }
    bool IsCompressed() const { return fCompressed; }
    uint32_t GetRedundancy() const { return fRedundancy; }
    uint32_t GetInterlacing() const { return fInterlacing; }
    VFileErrorStack& ErrorStack() { return *fErrors; }

private:
    [[nodiscard]] int16_t ReadEntries(VStream& catalogue);
    [[nodiscard]] int16_t CheckTargets();
    [[nodiscard]] int16_t CopyEntry(VStream& stream, uint32_t size, const std::string& stagedPath, uint8_t* buffer,
        bool* cancel);
    [[nodiscard]] int16_t ReadFileTag(VStream& stream);
    [[nodiscard]] int16_t MakeStagingFolder();
    [[nodiscard]] int16_t MoveIntoPlace(const std::vector<std::pair<std::string, std::string>>& staged);
    [[nodiscard]] int16_t MoveOne(const std::string& from, const std::string& to);
    void RemoveStaging();
    void Report(int32_t kind, bool* cancel);
    void KeepLastError(VFileErrorStack& from);

    std::unique_ptr<VFile> fOwnedArchive;
    VFile* fArchive = nullptr;
    std::string fDestination;
    bool fReplace = false;
    bool fCompressed = false;
    uint32_t fRedundancy = 0;
    uint32_t fInterlacing = 0;
    uint32_t fEntryCount = 0;
    std::vector<std::string> fStoredNames;
    std::vector<std::string> fTargets;
    std::vector<uint32_t> fCreators;
    std::vector<uint32_t> fTypes;
    std::vector<uint32_t> fDataSizes;
    std::vector<uint32_t> fResourceSizes;
    std::vector<std::string> fNamedEntries;
    std::unique_ptr<VFileStreamCutter> fSegments;
    std::string fStaging;
    ArchiveProgressCallback fProgress;
    SegmentNameCallback fSegmentNames;
    uint64_t fDone = 0;
    uint64_t fTotal = 0;
    std::unique_ptr<VFileErrorStack> fErrors;
};
