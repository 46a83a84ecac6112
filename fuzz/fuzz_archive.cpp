// Fuzz target: backup archives, which come from disks, other machines and
// the server (its client update and plug-in archives). The first byte picks
// the form of the rest: 0, a whole one-segment archive as it lies on disk;
// 1, a catalogue's content (a 16-bit length, then its bytes) and the data
// part's content, which the target wraps in the layers the catalogue names
// with the archive's own writers, so that the digests hold and the fuzzer
// reaches the entries behind them. Each archive is verified, then restored
// into a folder inside a box: nothing may appear in the box outside that
// folder, and a failed restore may leave no file in it.
#include "fuzz/FuzzSupport.h"

#include "backup/VCompressStream.h"
#include "backup/VFileFolderUnStream.h"
#include "backup/VFileStreamCutter.h"
#include "backup/VInterlacingStream.h"
#include "backup/VRedundancyStream.h"

#include "framework/files/VFile.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

size_t CountEntries(const std::filesystem::path& folder, bool filesOnly)
{
    std::error_code ignored;
    size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (!filesOnly || !it->is_directory(ignored))
            ++count;
    }
    return count;
}

// The catalogue and the data part through the layers the catalogue's head
// names (every layer that the head leaves out is left out).
bool WrapInLayers(const std::string& path, const uint8_t* catalogue, size_t catalogueSize, const uint8_t* data,
    size_t dataSize)
{
    VFile file(path.c_str(), kCharSetUTF8);
    VFileStreamCutter segments(&file, 0);
    {
        VCompressStream head(&segments, 0);
        if (head.OpenWriting() != 0)
            return false;
        (void)head.PutData(catalogue, uint32_t(catalogueSize));
        if (head.CloseWriting(true) != 0)
            return false;
    }
    const bool compressed = catalogueSize > 8 && catalogue[8] != 0;
    const uint32_t redundancy = catalogueSize >= 13 ? LoadU32(catalogue + 9, false) : 0;
    const uint32_t interlacing = catalogueSize >= 17 ? LoadU32(catalogue + 13, false) : 0;
    if (redundancy > kRedundancyMaxBlocks || interlacing > kInterlacingMaxStep)
        return true;   // the reader refuses such a head before the data part
    std::unique_ptr<VInterlacingStream> interlaced;
    std::unique_ptr<VRedundancyStream> redundant;
    std::unique_ptr<VCompressStream> compression;
    VStream* outer = &segments;
    if (interlacing > 0) {
        interlaced.reset(new VInterlacingStream(outer, interlacing));
        outer = interlaced.get();
    }
    if (redundancy > 0) {
        redundant.reset(new VRedundancyStream(outer, redundancy));
        outer = redundant.get();
    }
    if (compressed) {
        compression.reset(new VCompressStream(outer, data[0] & 1));
        outer = compression.get();
    }
    if (outer->OpenWriting() != 0)
        return false;
    (void)outer->PutData(data, uint32_t(dataSize));
    return outer->CloseWriting(true) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static const std::string archive = FuzzScratchPath("Input.KBK");
    static const std::string box = FuzzScratchPath("box");
    if (size < 1)
        return 0;
    std::error_code ignored;
    std::filesystem::remove(archive, ignored);
    if (data[0] == 1) {
        FuzzReader in(data + 1, size - 1);
        const uint16_t catalogueSize = in.U16();
        size_t got = 0;
        const uint8_t* catalogue = in.Bytes(catalogueSize, &got);
        static const uint8_t kNothing[1] = {0};
        const uint8_t* rest = in.Remaining() > 0 ? in.Rest() : kNothing;
        if (!WrapInLayers(archive, catalogue, got, rest, in.Remaining()))
            return 0;
    } else if (!FuzzWriteFile(archive, data + 1, size - 1)) {
        return 0;
    }
    {
        VFileFolderUnStream verify;
        if (verify.SetArchivePath(archive) == 0)
            (void)verify.RestoreAll();
    }
    std::filesystem::remove_all(box, ignored);
    const std::string destination = box + "/dest";
    VFileFolderUnStream reader;
    if (reader.SetArchivePath(archive) != 0 || reader.SetDestinationFolder(destination) != 0)
        return 0;
    const int16_t err = reader.RestoreAll();
    for (const std::string& target : reader.GetTargetPaths()) {
        if (target.compare(0, destination.size() + 1, destination + "/") != 0)
            std::abort();
    }
    if (CountEntries(box, false) != CountEntries(destination, false) + 1)
        std::abort();
    if (err != 0 && CountEntries(destination, true) != 0)
        std::abort();
    return 0;
}
