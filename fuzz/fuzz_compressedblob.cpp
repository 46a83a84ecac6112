// Fuzz target: compressed BLOBs, which come from records, documents and
// other programs. The first byte picks a whole container or one codec's
// chunk; a container that expands must compress again with both methods and
// expand back to the same bytes, and nothing may be read outside the input.
#include "fuzz/FuzzSupport.h"

#include "framework/util/BlobCodecs.h"

#include <cstdlib>

namespace {

void RoundTrip(const BlobBytes& plain)
{
    if (plain.size() < size_t(kBlobMinimumToCompress))
        return;
    for (int32_t method : {kBlobMethodLzss, kBlobMethodLz3a}) {
        BlobBytes again = plain;
        const int64_t size = CompressBlobBytes(again, method);
        if (size == kBlobAlreadyCompressed)
            return;
        if (size <= 0 || ExpandBlobBytes(again) != int64_t(plain.size()) || again != plain)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        BlobBytes blob(data, data + size);
        const int64_t expanded = ExpandBlobBytes(blob);
        if (expanded >= 0) {
            if (blob.size() != size_t(expanded))
                std::abort();
            RoundTrip(blob);
        } else if (blob != BlobBytes(data, data + size)) {
            std::abort();
        }
        return 0;
    }
    if (size < 2)
        return 0;
    // One chunk: two bytes of expected length (at most a chunk), then the
    // coded bytes.
    const int32_t expected = ((data[0] << 8) | data[1]) % (kBlobChunkSize + 1);
    BlobBytes out;
    const int32_t produced = mode == 1 ? LhExpandMemory(data + 2, int32_t(size - 2), expected, out)
                                       : Lz3aExpandMemory(data + 2, int32_t(size - 2), expected, out);
    if (produced >= 0 && (produced != expected || out.size() != size_t(expected)))
        std::abort();
    return 0;
}
