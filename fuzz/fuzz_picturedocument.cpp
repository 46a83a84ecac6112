// Fuzz target: picture documents, which come from other programs and
// disks. Whatever a document holds after its header becomes picture data
// with its trailer, and written back it gives the same bytes.
#include "fuzz/FuzzSupport.h"

#include "language/commands/PictureFileCommands.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> picture = PictureDataFromDocument(data, size);
    if (picture.size() != size + 6)
        std::abort();
    const std::vector<uint8_t> stored = DocumentFromPictureData(picture.data(), picture.size());
    if (size > 0 && (stored.size() != size || !std::equal(stored.begin(), stored.end(), data)))
        std::abort();
    return 0;
}
