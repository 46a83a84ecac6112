// Fuzz target: enhanced metafiles played onto a device context. The input
// is the metafile's bytes; what passes the metafile checks is played into
// a small bitmap at its own size, stretched and shifted: every record the
// player draws must be read only inside its own bytes.
#include "fuzz/FuzzSupport.h"

#include "platform/native/NativeMetafile.h"
#include "platform/native/NativeMetafilePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NativeMetafileRef metafile = NativeMetafileCreateFromBytes(data, uint32_t(size));
    if (metafile == nullptr)
        return 0;
    NativeBitmapRef bitmap = NativeBitmapCreate(16, 12);
    NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
    const NativeRegionRect rects[] = {{0, 0, 16, 12}, {-7, 3, 40, 9}, {5, 5, 6, 6}};
    for (const NativeRegionRect& rect : rects)
        (void)NativeMetafilePlay(dc, metafile, rect);   // only a crash or a leak counts
    NativeDCDelete(dc);
    NativeBitmapDelete(bitmap);
    NativeMetafileDelete(metafile);
    return 0;
}
