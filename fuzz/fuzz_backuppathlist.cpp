// Fuzz target: the backup's path lists, stored among the structure's
// preferences that come from the server. The input is the stored bytes (the
// block compression layer around a string array). A list that reads is
// written back and must read again as the same list; one that does not
// read must leave the list empty.
#include "fuzz/FuzzSupport.h"

#include "backup/ArchivePathList.h"

#include "fuzz/StoredPrefStream.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    std::string stored(reinterpret_cast<const char*>(data), size);
    const PrefStreamMaker make = [&stored](uint32_t) -> std::unique_ptr<VStream> {
        return std::make_unique<StoredPrefStream>(&stored);
    };
    std::vector<std::string> list;
    if (ReadArchivePathList(make, kArchivePathsWritten, &list) != 0) {
        if (!list.empty())
            std::abort();
        return 0;
    }
    // A text that was not valid in its own character set reads once as the
    // program's nearest: from then on the list must stay as it is.
    for (int pass = 0; pass < 2; ++pass) {
        if (WriteArchivePathList(make, kArchivePathsWritten, list) != 0)
            std::abort();
        std::vector<std::string> again;
        if (ReadArchivePathList(make, kArchivePathsWritten, &again) != 0 || again.size() != list.size())
            std::abort();
        if (pass == 1 && again != list)
            std::abort();
        list = again;
    }
    return 0;
}
