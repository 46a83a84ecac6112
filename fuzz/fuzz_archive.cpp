// Fuzz target: backup archives, which come from disks, other machines and
// the server (its client update and plug-in archives). The input is a
// one-segment archive; it is verified, then restored into a folder inside a
// box, and nothing may appear in the box outside that folder, nor may a
// failed restore leave anything in it.
#include "fuzz/FuzzSupport.h"

#include "backup/VFileFolderUnStream.h"

#include <cstdlib>
#include <filesystem>

namespace {

size_t CountEntries(const std::filesystem::path& folder)
{
    std::error_code ignored;
    size_t count = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static const std::string archive = FuzzScratchPath("Input.KBK");
    static const std::string box = FuzzScratchPath("box");
    if (!FuzzWriteFile(archive, data, size))
        return 0;
    {
        VFileFolderUnStream verify;
        if (verify.SetArchivePath(archive) == 0)
            (void)verify.RestoreAll();
    }
    std::error_code ignored;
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
    // The box holds the destination folder and nothing else; a restore that
    // failed leaves the destination empty.
    if (CountEntries(box) != CountEntries(destination) + 1)
        std::abort();
    if (err != 0 && CountEntries(destination) != 0)
        std::abort();
    return 0;
}
