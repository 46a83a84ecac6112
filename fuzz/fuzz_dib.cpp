// Fuzz target: device-independent bitmaps read from outside (pictures,
// metafile records, the clipboard). The first four bytes split the rest
// into the BITMAPINFO and the bits; the next eight pick the scans and the
// raster operation. The header is read, a bitmap made of it and read back
// at every depth, its scans set into a small bitmap and the DIB stretched
// onto a small device context: a damaged DIB must be refused or read only
// inside the bytes given.
#include "fuzz/FuzzSupport.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDib.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzReader in(data, size);
    const uint32_t infoSize = in.U32() % 4096;
    const int32_t startScan = int32_t(in.U16() % 64);
    const int32_t scanCount = int32_t(in.U16() % 64);
    const uint32_t rop = uint32_t(in.U8()) << 16;
    const int32_t stretch = int32_t(in.U8() % 9) - 4;
    size_t got = 0;
    const uint8_t* info = in.Bytes(infoSize, &got);
    const uint32_t infoBytes = uint32_t(got);
    const uint8_t* bits = in.Rest();
    const uint32_t bitsSize = uint32_t(in.Remaining());

    NativeDibFormat format;
    if (NativeDibReadFormat(info, infoBytes, &format) != kNativeDibNoError)
        return 0;
    NativeBitmapRef image = nullptr;
    if (NativeBitmapCreateFromDib(info, infoBytes, bits, bitsSize, &image) == kNativeDibNoError) {
        // Read back at every depth, with the layer's tables.
        for (uint16_t depth : {1, 4, 8, 16, 24, 32}) {
            std::vector<uint8_t> header(40 + 256 * 4, 0);
            header[0] = 40;
            const int32_t width = NativeBitmapWidth(image) > 64 ? 64 : NativeBitmapWidth(image);
            const int32_t height = NativeBitmapHeight(image) > 64 ? 64 : NativeBitmapHeight(image);
            for (int i = 0; i < 4; ++i) {
                header[4 + i] = uint8_t(width >> (8 * i));
                header[8 + i] = uint8_t(height >> (8 * i));
            }
            header[12] = 1;
            header[14] = uint8_t(depth);
            std::vector<uint8_t> out(size_t((width * depth + 31) / 32 * 4) * size_t(height));
            // Only a crash or a leak counts.
            (void)NativeBitmapGetDibBits(image, 0, height, out.data(), uint32_t(out.size()), header.data(),
                uint32_t(header.size()), nullptr);
        }
        NativeBitmapDelete(image);
    }
    NativeBitmapRef small = NativeBitmapCreate(16, 12);
    // Only a crash or a leak counts.
    (void)NativeBitmapSetDibBits(small, startScan, scanCount, bits, bitsSize, info, infoBytes, nullptr);
    NativeDCRef dc = NativeDCCreateForBitmap(small);
    // Only a crash or a leak counts.
    (void)NativeDCStretchDib(dc, -3, -2, 20 + stretch, 15 - stretch, stretch, -stretch, format.width + stretch,
        format.height - stretch, bits, bitsSize, info, infoBytes, rop);
    NativeDCDelete(dc);
    NativeBitmapDelete(small);
    return 0;
}
