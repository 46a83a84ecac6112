// Fuzz target: an expression object read from its stored form, in both
// byte orders. The input's first byte picks the stream's order (bit 0:
// big-endian, else little-endian); the rest is a handle stream holding the
// stored form ('5OBJ' or '4OBJ' in either order, the references, formats,
// the display format and the tokens). Without an engine nothing is
// evaluated; nothing may crash, and an object read in full writes back and
// reads again to the same fields.
#include "fuzz/FuzzSupport.h"

#include "db/engine/VEngineTasks.h"
#include "framework/core/VHandleStream.h"
#include "platform/toolbox/TbMemory.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    if (size < 1)
        return 0;
    const int16_t order = (data[0] & 1) != 0 ? 1 : 2;
    Handle h = TbNewHandle(int32_t(size - 1));
    if (h == nullptr)
        return 0;
    if (size > 1)
        std::memcpy(*h, data + 1, size - 1);
    {
        VHandleStream stream(&h);
        if (stream.OpenReading() == kStreamNoErr) {
            stream.SetByteOrder(order, kStreamOrderHost);
            VEngineObject object;
            const int16_t err = object.ReadFromStream(stream, 0);
            (void)stream.CloseReading();   // only a crash or a leak counts
            if (err == kStreamNoErr) {
                Handle copy = nullptr;
                VHandleStream out(&copy);
                if (out.OpenWriting() == kStreamNoErr && object.WriteToStream(out, 0) == kStreamNoErr) {
                    (void)out.CloseWriting(true);   // only a crash or a leak counts
                    VHandleStream again(&copy);
                    VEngineObject reread;
                    if (again.OpenReading() == kStreamNoErr) {
                        if (reread.ReadFromStream(again, 0) != kStreamNoErr || reread.Table() != object.Table()
                            || reread.Field() != object.Field() || reread.DateFormat() != object.DateFormat()
                            || reread.TimeFormat() != object.TimeFormat())
                            std::abort();
                        (void)again.CloseReading();   // only a crash or a leak counts
                    }
                }
                if (copy != nullptr)
                    TbDisposeHandle(copy);
            }
        }
    }
    TbDisposeHandle(h);
    return 0;
}
