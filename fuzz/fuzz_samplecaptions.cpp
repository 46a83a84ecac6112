// Fuzz target: the sample captions resource ('SCD#') the design dialogs
// read. The input is the point asked about (two 16-bit coordinates), the
// caller's maximum length (one byte), then the resource's bytes. A caption
// found never passes its 32-byte field or the maximum, and no entry is read
// beyond the bytes.
#include "fuzz/FuzzSupport.h"

#include "structure/ApplicationDialogs.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader reader(data, size);
    const int16_t x = int16_t(reader.U16());
    const int16_t y = int16_t(reader.U16());
    const int32_t maximum = reader.U8();
    // The resource's bytes in a block of their own, so that a read past
    // them is seen.
    std::vector<uint8_t> bytes(reader.Rest(), reader.Rest() + reader.Remaining());
    unsigned char out[256];
    const bool found = FindSampleCaptionIn(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()), x, y, out,
        maximum);
    if (out[0] > maximum || out[0] > kSampleCaptionNameSize - 1)
        std::abort();
    if (!found && out[0] != 0)
        std::abort();
    return 0;
}
