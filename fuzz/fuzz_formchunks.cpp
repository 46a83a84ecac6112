// Fuzz target: the reader of the pictures of a form description in the
// form editor's chunk format. The input is the description as a structure
// stores it, in either byte order. The pictures come out within the
// bounds, none holds more bytes than the input, and nothing may crash.
#include "structure/FormChunkPictures.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<FormChunkPicture> pictures;
    const int16_t error = ReadFormChunkPictures(data, size, &pictures);
    if (error != 0 && !pictures.empty())
        std::abort();
    if (pictures.size() > kMaxFormChunkPictures)
        std::abort();
    size_t total = 0;
    for (const FormChunkPicture& picture : pictures) {
        if (picture.libraryName.size() > 31 || picture.page < 0)
            std::abort();
        total += picture.picture.size();
    }
    if (total > size)
        std::abort();
    return 0;
}
