// Fuzz target: the grid view's stream form, as a form's runtime description
// carries a list box. The first byte chooses the stream's byte order; the
// rest is read as a grid, written again and read back.
#include "fuzz/FuzzSupport.h"

#include "forms/grid/GridView.h"
#include "framework/core/VHandleStream.h"
#include "platform/toolbox/TbMemory.h"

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
    VHandleStream stream(&h);
    stream.SetByteOrder(order, kStreamOrderHost);
    if (stream.OpenReading() == 0) {
        VGridView view;
        if (view.ReadFromStream(stream, 0) == 0) {
            view.ColumnsChanged(400);
            Handle out = nullptr;
            VHandleStream writer(&out);
            writer.SetByteOrder(order, kStreamOrderHost);
            if (writer.OpenWriting() == 0) {
                (void)view.WriteToStream(writer, 0);   // only a crash or a leak counts
                (void)writer.CloseWriting(true);   // only a crash or a leak counts
                VGridView again;
                if (writer.OpenReading() == 0) {
                    (void)again.ReadFromStream(writer, 0);   // only a crash or a leak counts
                    (void)writer.CloseReading();   // only a crash or a leak counts
                }
            }
            if (out != nullptr)
                TbDisposeHandle(out);
        }
        (void)stream.CloseReading();   // only a crash or a leak counts
    }
    TbDisposeHandle(h);
    return 0;
}
