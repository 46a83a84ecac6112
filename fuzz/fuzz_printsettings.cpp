// Fuzz target: the stored form of a print session's settings (a document's
// page setup read from outside). Whatever the bytes, reading answers a code
// and leaves settings a session can use: every stored block within the
// limit and no larger than the input, and the settings written back read
// again to the same fields.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VHandleStream.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VPtrStream.h"
#include "framework/graphics/VPrintSession.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    VPtrStream stream(reinterpret_cast<const char*>(data), uint32_t(size));
    if (stream.OpenReading() != 0)
        return 0;
    stream.SetByteOrder(1, 2);
    VPrintSession_Root session;
    session.ReadSettings(&stream);
    (void)stream.CloseReading();   // a read-only stream over the input
    for (uint32_t tag : {kPrintChunkMac, kPrintChunkWindows, kPrintChunkCustom}) {
        const size_t held = session.StoredBlock(tag).size();
        if (held > kPrintMaxStoredBlock || held > size)
            std::abort();
    }
    if (gMemoryMgr == nullptr)
        return 0;
    Handle h = nullptr;
    VHandleStream out(&h);
    if (out.OpenWriting() != 0)
        return 0;
    out.SetByteOrder(1, 2);
    const int16_t written = session.WriteSettings(out);
    (void)out.CloseWriting(true);   // the handle's bytes are read below either way
    if (written == 0 && h != nullptr) {
        VPtrStream again(*h, uint32_t(gMemoryMgr->GetHandleSize(h)));
        if (again.OpenReading() == 0) {
            again.SetByteOrder(1, 2);
            VPrintSession_Root reread;
            const int16_t result = reread.ReadSettings(&again);
            VPrintSettings a;
            VPrintSettings b;
            session.ExportSettings(&a);
            reread.ExportSettings(&b);
            if (result == 0 && !(a == b))
                std::abort();
            (void)again.CloseReading();   // read-only
        }
    }
    if (h != nullptr)
        gMemoryMgr->DisposeHandle(h);
    return 0;
}
