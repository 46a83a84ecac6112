// Fuzz target: method code as it arrives from outside. The first byte
// chooses the reader: even, the 'CCKQ' resource (cut into chunks, joined
// again, and the join must cut into the same chunks); odd, a chunk read from
// a stream, in the other byte order when bit 1 is set.
#include "fuzz/FuzzSupport.h"

#include "structure/MethodCode.h"

#include "framework/core/HandleHelpers.h"
#include "framework/core/VPtrStream.h"
#include "framework/files/ByteSwapDescription.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool ready = false;
    if (!ready) {
        ready = true;
        (void)LoadByteSwapDescriptionsFromPath(KQ_BYTESWAP_PATH);   // only a crash or a leak counts
        std::atexit(UnloadByteSwapDescriptions);
    }
    if (size < 1)
        return 0;
    uint8_t mode = data[0];
    const uint8_t* rest = data + 1;
    int32_t restSize = int32_t(size - 1);

    if ((mode & 1) == 0) {
        Handle chunks = nullptr;
        int16_t count = 0;
        Rect header;
        if (!DecodeMethodChunks(rest, restSize, &chunks, &count, &header))
            return 0;
        Handle joined = TbNewHandle(0);
        if (EncodeMethodChunks(header, count, chunks, joined) == 0) {
            Handle again = nullptr;
            int16_t againCount = 0;
            if (!DecodeMethodChunks(*joined, TbGetHandleSize(joined), &again, &againCount, nullptr)
                || againCount != count)
                std::abort();
            DisposeHandleArray(&again, &againCount);
        }
        TbDisposeHandle(joined);
        DisposeHandleArray(&chunks, &count);
        return 0;
    }

    VPtrStream stream(reinterpret_cast<const char*>(rest), uint32_t(restSize));
    stream.SetByteOrder((mode & 2) != 0 ? 1 : 0, 0);
    if (stream.OpenReading() != 0)
        return 0;
    Handle chunk = nullptr;
    if (ReadCodeChunkFromStream(&stream, &chunk) == 0 && chunk != nullptr)
        TbDisposeHandle(chunk);
    (void)stream.CloseReading();   // only a crash or a leak counts
    return 0;
}
