// PNG output through libpng's simplified interface.
#include "platform/display/DisplayPng.h"

#include "platform/native/NativeDC.h"

#include <cstdio>
#include <vector>

#include <png.h>

OSErr SaveBitmapAsPng(NativeBitmap* bitmap, const char* path)
{
    if (bitmap == nullptr || path == nullptr || path[0] == 0)
        return kTbParamErr;
    // Zeroed first, since libpng wants the fields not set here, such as its opaque pointer, to be
    // null or 0.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(NativeBitmapWidth(bitmap));
    image.height = png_uint_32(NativeBitmapHeight(bitmap));
    // 0xAARRGGBB words are stored B, G, R, A on this little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    // The first call has no buffer and only reports the bytes needed; the second fills the buffer
    // and sets size to the bytes really written, which is what goes to the file.
    png_alloc_size_t size = 0;
    const void* pixels = NativeBitmapPixels(bitmap);
    const png_int_32 stride = png_int_32(PNG_IMAGE_ROW_STRIDE(image));   // in bytes: four a pixel
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr))
        return kTbMemFullErr;
    std::vector<unsigned char> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels, stride, nullptr))
        return kTbMemFullErr;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return kTbIOErr;
    const bool written = std::fwrite(encoded.data(), 1, size, file) == size;
    // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
    // write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(path);
        return kTbIOErr;
    }
    return kTbNoErr;
}
