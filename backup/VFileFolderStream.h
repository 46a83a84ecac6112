// Writes a backup archive: one logical stream on segment files
// (VFileStreamCutter.h) that holds a catalogue, always through a
// compression layer of method 0, and then the bytes of every file through
// up to three layers, outermost first: interlacing (D > 0), redundancy
// (N > 0), compression (rate 1 or 2). The catalogue (little-endian): u32
// 'VFFS', u32 version 2, u8 compressed, u32 N, u32 D, u32 entry count, and
// per entry the name (u32 length L; when L > 0 u32 character set 2 and L + 1
// UTF-16 units ending with 0), u32 creator, u32 file type, u32 data size,
// u32 resource size. The data part holds per entry u32 'File' and exactly
// the data size's bytes (and, for a resource fork, another 'File' and its
// bytes). Entry names use "/" and start with "./" (see the Add operations).
// Every file's size is checked before the first byte is written: a file of
// 4 GB or more is refused whole. The object owns every file handed to it;
// a file the caller holds open (the database's own) is read where the
// writer wants whatever its position, and left open.
#pragma once

#include "backup/ArchiveFormat.h"

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VFile;
class VFileErrorStack;

constexpr uint32_t kCatalogueTag = ArchiveTag("VFFS");
constexpr uint32_t kFileDataTag = ArchiveTag("File");
constexpr uint32_t kCatalogueVersion = 2;
constexpr uint32_t kBackupCreator = ArchiveTag("KQ06");
constexpr uint32_t kBackupFileType = ArchiveTag("KQBK");
constexpr uint32_t kLogBackupFileType = ArchiveTag("KQBL");

class VFileFolderStream : public VObject {
public:
    VFileFolderStream();
    ~VFileFolderStream() override;
    VFileFolderStream(const VFileFolderStream&) = delete;
    VFileFolderStream& operator=(const VFileFolderStream&) = delete;

    // Makes every missing folder of the path's folder; 100 when one cannot
    // be made.
    [[nodiscard]] int16_t SetArchivePath(const std::string& path);
    // 0 no compression layer, 1 method 1 ("fast"), 2 method 0 ("compact").
    void SetCompressionRate(int32_t rate) { fRate = rate; }
    // Blocks per parity block (0: no redundancy layer); interlacing step
    // (0: no interlacing layer).
    void SetRedundancy(uint32_t blocks) { fRedundancy = blocks; }
    void SetInterlacing(uint32_t step) { fInterlacing = step; }
    // The size limit of a segment file; 0 means 0x80000000.
    void SetSegmentSize(uint32_t bytes) { fSegmentSize = bytes; }
    void SetCreator(uint32_t creator) { fCreator = creator; }
    void SetFileType(uint32_t type) { fFileType = type; }
    void SetProgressCallback(ArchiveProgressCallback callback) { fProgress = std::move(callback); }
    void SetSegmentNameCallback(SegmentNameCallback callback) { fSegmentNames = std::move(callback); }
    // Files inside this folder are named from it ("./Sub/File.ext" for
    // <base>/Sub/File.ext). An empty text clears it; the text ends with "/".
    void SetBaseFolder(const std::string& folder) { fBaseFolder = folder; }

    // An entry named from the file's path with "::<tag>::" behind it when the
    // tag is not empty; the resource file's resource fork (when it has one)
    // goes with it. 208 for a null file.
    [[nodiscard]] int16_t AddNamedFile(std::unique_ptr<VFile> file, std::unique_ptr<VFile> resourceFile,
        const std::string& tag);
    // 208 when the file does not exist.
    [[nodiscard]] int16_t AddFile(const std::string& path);
    // Stored as <archiveFolder>/<file name>; 208 when the file does not exist.
    [[nodiscard]] int16_t AddFileAs(const std::string& path, const std::string& archiveFolder);
    // Stored under the name given (a "./" path, "::<tag>::" behind it when
    // the tag is not empty) whatever the file's own: a copy of a file that
    // stands for the file. 208 when the file does not exist.
    [[nodiscard]] int16_t AddFileNamed(const std::string& path, const std::string& name, const std::string& tag);
    // Every file of the folder and its subfolders, named from the folder's
    // last component; ".DS_Store" and "Icon\r" files are left out. 208 when
    // the folder holds no file, 100 when it cannot be listed.
    [[nodiscard]] int16_t AddFolder(const std::string& folder);

    // 0, 218 when cancelled, or the first error; the segments written so
    // far stay on disk.
    [[nodiscard]] int16_t WriteArchive();
    // The archive's path without its extension, known after writing.
    const std::string& GetArchiveBasePath() const { return fArchiveBasePath; }
    // The errors met on the archived files and the layers.
    VFileErrorStack& ErrorStack() { return *fErrors; }

private:
    struct Entry {
        VFile* file;
        VFile* resourceFile;
        std::string name;
        int64_t dataSize;
        int64_t resourceSize;
    };

    std::string NameForPath(const std::string& path) const;
    [[nodiscard]] int16_t CollectEntries(std::vector<Entry>& entries);
    [[nodiscard]] int16_t WriteCatalogue(VStream& catalogue, const std::vector<Entry>& entries);
    [[nodiscard]] int16_t WriteFork(VFile& file, int16_t fork, VStream& stream, uint8_t* buffer, bool* cancel);
    void Report(int32_t kind, bool* cancel);
    void PushError(VFile& file, const char* message, int16_t code);

    std::unique_ptr<VFile> fArchiveFile;
    std::string fBaseFolder;
    std::vector<std::string> fPlainFiles;
    std::vector<std::string> fFolders;
    std::vector<std::unique_ptr<VFile>> fOwned;
    std::vector<std::pair<VFile*, VFile*>> fNamedFiles;
    std::vector<std::string> fTags;
    std::vector<std::pair<std::string, std::string>> fPairs;
    std::vector<std::pair<std::string, std::string>> fRenamed;
    int32_t fRate = 2;
    uint32_t fRedundancy = 0;
    uint32_t fInterlacing = 0;
    uint32_t fSegmentSize = 0;
    uint32_t fCreator = 0;
    uint32_t fFileType = 0;
    ArchiveProgressCallback fProgress;
    SegmentNameCallback fSegmentNames;
    uint64_t fDone = 0;
    uint64_t fTotal = 0;
    std::string fArchiveBasePath;
    std::unique_ptr<VFileErrorStack> fErrors;
};
