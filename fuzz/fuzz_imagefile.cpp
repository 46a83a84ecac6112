// Fuzz target: image files imported through the picture bridge (PNG, JPEG,
// GIF and TIFF, from files and from memory). The first byte picks the
// format, whose signature is put before the rest, so the fuzzer spends its
// time inside one codec: 0 PNG, 1 JPEG, 2 GIF, 3 TIFF little-endian, 4 TIFF
// big-endian. Sizes that the bytes cannot hold must be refused before any
// pixel is allocated, and nothing may be read outside the bytes.
#include "fuzz/FuzzSupport.h"

#include "framework/core/VMemoryMgr.h"
#include "framework/graphics/PictureBridge.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/TbMemory.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitFramework();
    static bool started = false;
    if (!started) {
        PictureModuleStartup();
        started = true;
    }
    static const std::string kSignatures[] = {
        std::string("\x89PNG\r\n\x1a\n", 8),
        std::string("\xFF\xD8\xFF", 3),
        std::string("GIF89a", 6),
        std::string("II*\0", 4),
        std::string("MM\0*", 4),
    };
    FuzzReader in(data, size);
    const std::string& signature = kSignatures[in.U8() % 5];
    std::string bytes = signature;
    bytes.append(reinterpret_cast<const char*>(in.Rest()), in.Remaining());

    NativeImage image;
    if (NativeImageDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image) == kNativeImageNoErr
        && (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height)))
        __builtin_trap();

    Handle handle = gMemoryMgr->NewHandleFromData(bytes.data(), uint32_t(bytes.size()));
    int16_t error = 0;
    Handle picture = ImportPictureFromData(handle, &error);
    if ((picture == nullptr) == (error == 0))
        __builtin_trap();
    if (picture != nullptr)
        TbDisposeHandle(picture);
    TbDisposeHandle(handle);
    return 0;
}
