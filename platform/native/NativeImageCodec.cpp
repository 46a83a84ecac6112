// The image codecs. Each library is driven from memory: libpng through its
// simplified interface, libjpeg-turbo with an error handler that jumps back
// out of the library (only C frames lie between the jump and its target,
// so no destructor is skipped), giflib with a read routine over the bytes,
// libtiff with client routines over the bytes and an allocation ceiling.
// No library prints anything: their messages are dropped and their
// failures become this unit's error codes.
#include "platform/native/NativeImageCodec.h"

#include <cstdio>     // before jpeglib.h, which uses FILE without declaring it

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Packs a pixel as 0xAARRGGBB: red 0x10, green 0x20, blue 0x30 and alpha 0xFF give 0xFF102030.
// Each part must lie in 0 to 255, as a larger one would spill into its neighbour.
uint32_t Argb(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// Pixels of a checked size, or false when memory is short.
bool AllocatePixels(NativeImage& image, int32_t width, int32_t height)
{
    try {
        // The sides are widened before they are multiplied, so the product is not worked out in 32
        // bits. The zero fill is transparent black, which the GIF decoder leaves wherever it draws
        // nothing.
        image.pixels.assign(size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The sides are set after the pixels exist, so a failed allocation does not leave an image
    // claiming pixels it lacks.
    image.width = width;
    image.height = height;
    return true;
}

// The image's colours as packed red, green and blue bytes, one row after
// the other (alpha is not written: pictures are opaque).
bool RgbRows(const NativeImage& image, std::vector<uint8_t>& rgb)
{
    try {
        rgb.resize(image.pixels.size() * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Pixel i fills bytes 3i to 3i + 2 with no padding between rows, so 0xFF102030 gives 10 20 30.
    // The encoders count on this packing when they step from row to row.
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint32_t p = image.pixels[i];
        rgb[3 * i] = uint8_t(p >> 16);
        rgb[3 * i + 1] = uint8_t(p >> 8);
        rgb[3 * i + 2] = uint8_t(p);
    }
    return true;
}

// --- PNG ---

int16_t DecodePng(const uint8_t* bytes, size_t size, NativeImage& out)
{
    // The simplified interface wants the structure zeroed and its version set before the first
    // call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size))
        return kNativeImageErrDamaged;
    // The header alone has been read here, so an oversized picture is refused before memory is
    // taken for its pixels. Leaving between the begin and finish calls means the reader's state
    // must be freed by hand.
    if (int16_t err = NativeImageCheckSize(image.width, image.height, size); err != kNativeImageNoErr) {
        png_image_free(&image);
        return err;
    }
    // Setting the format makes libpng convert palette, grey and 16-bit files alike to four bytes a
    // pixel. It must be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba;
    try {
        rgba.resize(size_t(PNG_IMAGE_SIZE(image)));
    } catch (const std::bad_alloc&) {
        png_image_free(&image);
        return kNativeImageErrMemory;
    }
    // The finishing call frees the reader's state whether it succeeds or fails, so no
    // png_image_free follows. A row stride of 0 means rows packed without gaps, as the loop below
    // expects.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return kNativeImageErrDamaged;
    if (!AllocatePixels(out, int32_t(image.width), int32_t(image.height)))
        return kNativeImageErrMemory;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = Argb(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]);
    return kNativeImageNoErr;
}

// Compresses the picture as opaque RGB in two passes: one learns the length, the other writes into
// a buffer of that length.
int16_t EncodePng(const NativeImage& source, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> rgb;
    if (!RgbRows(source, rgb))
        return kNativeImageErrMemory;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(source.width);
    image.height = png_uint_32(source.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t length = 0;
    // Asks for the length without storing data. This is a macro that takes the structure and the
    // length themselves, not their addresses.
    if (!png_image_write_get_memory_size(image, length, 0, rgb.data(), 0, nullptr))
        return kNativeImageErrDamaged;
    try {
        out.resize(length);
    } catch (const std::bad_alloc&) {
        return kNativeImageErrMemory;
    }
    if (!png_image_write_to_memory(&image, out.data(), &length, 0, rgb.data(), 0, nullptr))
        return kNativeImageErrDamaged;
    // The write call puts the number of bytes it really wrote into length, and the buffer is
    // trimmed to that.
    out.resize(length);
    return kNativeImageNoErr;
}

// --- JPEG ---

struct JpegErrorManager {
    // This must stay the first member: libjpeg knows only the jpeg_error_mgr, and JpegFail casts
    // that pointer back to the whole structure to reach the jump buffer.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's standard fatal handler, which ends the process. libjpeg requires
// that this handler does not return; control goes back to the setjmp of the decoder or encoder
// that is running.
[[noreturn]] void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr)
{
}

// Receives warnings and trace messages. Since it does nothing, damage that libjpeg can recover
// from does not stop the decoding; fatal errors go through JpegFail.
void JpegQuietLevel(j_common_ptr, int)
{
}

// Fills in the standard handlers first and then replaces three of them; in the other order
// jpeg_std_error would overwrite the replacements.
void InstallJpegErrors(JpegErrorManager& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.output_message = JpegQuiet;
    errors.manager.emit_message = JpegQuietLevel;
}

// The decoder's working memory is capped so that a progressive file's
// coefficient buffers cannot take more than this.
constexpr long kJpegMaxWorkingMemory = 512L << 20;

int16_t DecodeJpeg(const uint8_t* bytes, size_t size, NativeImage& out)
{
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = &errors.manager;
    // The handlers must be in place before jpeg_create_decompress, since that call can already
    // report an error. It clears the rest of the structure but keeps the err pointer.
    InstallJpegErrors(errors);
    // The row and the image are declared ahead of setjmp, so they are still alive when a jump
    // lands there and are destroyed by the ordinary return.
    std::vector<uint8_t> row;
    NativeImage image;
    // setjmp answers 0 when first called and 1 when JpegFail jumps here. Any fatal libjpeg error
    // from here on therefore ends as a damaged file, with out left untouched.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return kNativeImageErrDamaged;
    }
    jpeg_create_decompress(&info);
    // The memory manager exists once the create call has run, so the cap has to come after it, and
    // before the header is read.
    info.mem->max_memory_to_use = kJpegMaxWorkingMemory;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return kNativeImageErrDamaged;
    }
    if (int16_t err = NativeImageCheckSize(info.image_width, info.image_height, size); err != kNativeImageNoErr) {
        jpeg_destroy_decompress(&info);
        return err;
    }
    // libjpeg turns YCCK into CMYK but neither of them into RGB, so four-ink files are asked for
    // as CMYK and converted in the row loop. Other files are asked for as RGB.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const auto width = int32_t(info.output_width);
    const auto height = int32_t(info.output_height);
    const auto components = size_t(info.output_components);
    // The loop below indexes by these component counts, and the size limits were checked on the
    // header's sides. Output that differs from either is refused before pixels are allocated.
    if ((cmyk && components != 4) || (!cmyk && components != 3) || width != int32_t(info.image_width)
        || height != int32_t(info.image_height)) {
        jpeg_destroy_decompress(&info);
        return kNativeImageErrDamaged;
    }
    bool allocated = AllocatePixels(image, width, height);
    if (allocated) {
        // A bad_alloc is caught here and turned into a flag, so that the decompressor is destroyed
        // before the function returns.
        try {
            row.resize(size_t(width) * components);
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    if (!allocated) {
        jpeg_destroy_decompress(&info);
        return kNativeImageErrMemory;
    }
    while (info.output_scanline < info.output_height) {
        // The row number is taken before the read, because jpeg_read_scanlines moves
        // output_scanline on to the next row.
        const auto y = size_t(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        uint32_t* target = image.pixels.data() + y * size_t(width);
        for (size_t x = 0; x < size_t(width); ++x) {
            const uint8_t* p = row.data() + x * components;
            if (cmyk) {
                // Adobe's files store the inks inverted: each byte is 255 - ink.
                const uint32_t k = p[3];
                // With inverted inks each byte is the light left over, so a colour is its own byte
                // scaled by the black one: 200 with black 128 gives 200 * 128 / 255 = 100. A black
                // byte of 0 gives black, and 255 leaves the colour as it is.
                target[x] = Argb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255, 255);
            } else {
                target[x] = Argb(p[0], p[1], p[2], 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The picture is handed over after jpeg_finish_decompress, which can itself fail and jump.
    out = std::move(image);
    return kNativeImageNoErr;
}

// Compresses the picture as three-component JPEG into a buffer that libjpeg allocates, then copies
// the result into out.
int16_t EncodeJpeg(const NativeImage& source, int32_t quality, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> rgb;
    if (!RgbRows(source, rgb))
        return kNativeImageErrMemory;
    jpeg_compress_struct info;
    JpegErrorManager errors;
    info.err = &errors.manager;
    InstallJpegErrors(errors);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return kNativeImageErrDamaged;
    }
    jpeg_create_compress(&info);
    // With a null buffer and a length of 0, libjpeg allocates the output itself with malloc and
    // enlarges it as needed. The caller has to release it with free.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(source.width);
    info.image_height = JDIMENSION(source.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. Quality and sampling factors
    // come afterwards, as this call would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, std::clamp(quality, int32_t(0), int32_t(100)), TRUE);
    // At high qualities the colour planes keep their full resolution, so
    // sharp colour edges stay sharp (as other encoders do from 90 up).
    if (quality >= 90) {
        // The default samples brightness 2 by 2 against 1 by 1 for the colour planes, which halves
        // their resolution both ways. Equal factors of 1 remove that difference.
        for (int i = 0; i < info.num_components; ++i) {
            info.comp_info[i].h_samp_factor = 1;
            info.comp_info[i].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(source.width) * 3;
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the source
    // row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {rgb.data() + size_t(info.next_scanline) * stride};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    int16_t err = kNativeImageNoErr;
    // buffer and length hold the final stream once jpeg_finish_compress has run. The exception is
    // caught so that the buffer is freed even when the copy fails.
    try {
        out.assign(buffer, buffer + length);
    } catch (const std::bad_alloc&) {
        err = kNativeImageErrMemory;
    }
    std::free(buffer);
    return err;
}

// --- GIF ---

struct ByteSource {
    // The bytes are borrowed, and position never passes size, so the subtraction in ReadGifBytes
    // cannot wrap.
    const uint8_t* data;
    size_t size;
    size_t position;
};

// giflib's read callback: copies what is left, up to count, and moves on. Near the end it returns
// fewer bytes than asked, which giflib takes as a failed read; with 10 bytes left, a request for
// 16 returns 10.
int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int count)
{
    auto* source = static_cast<ByteSource*>(gif->UserData);
    if (count <= 0)
        return 0;
    const size_t n = std::min(size_t(count), source->size - source->position);
    std::memcpy(buffer, source->data + source->position, n);
    source->position += n;
    return int(n);
}

// The first image of the file on a canvas of the logical screen's size
// (where the screen is empty, the image's); the canvas outside the image
// and the image's transparent pixels are transparent black.
int16_t DecodeGifImage(GifFileType* gif, size_t size, NativeImage& out)
{
    // This value is -1, which no pixel index equals, so without a graphics control block no colour
    // is treated as transparent.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK)
            return kNativeImageErrDamaged;
        // The file ended before any image was found.
        if (record == TERMINATE_RECORD_TYPE)
            return kNativeImageErrDamaged;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return kNativeImageErrDamaged;
            GraphicsControlBlock control;
            // The first byte of an extension block is its length, and the control data after it
            // needs 4 bytes. The block precedes the image it describes, so the transparent index
            // is remembered until the image comes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4
                && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparent = control.TransparentColor;
            // All sub-blocks have to be read, up to the null that marks the end, or the next
            // record type would be read from the middle of the extension.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return kNativeImageErrDamaged;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) != GIF_OK)
            return kNativeImageErrDamaged;
        const GifImageDesc& desc = gif->Image;
        const int32_t canvasWidth = gif->SWidth > 0 ? gif->SWidth : desc.Width;
        const int32_t canvasHeight = gif->SHeight > 0 ? gif->SHeight : desc.Height;
        // The image must lie wholly on the canvas, since rows are written without clipping. On a
        // screen 100 wide, an image at left 60 and 50 wide reaches 110 and is refused. The sums
        // are made in 64 bits so that they cannot overflow.
        if (desc.Left < 0 || desc.Top < 0 || desc.Width <= 0 || desc.Height <= 0
            || int64_t(desc.Left) + desc.Width > canvasWidth || int64_t(desc.Top) + desc.Height > canvasHeight)
            return kNativeImageErrTooLarge;
        if (int16_t err = NativeImageCheckSize(canvasWidth, canvasHeight, size); err != kNativeImageNoErr)
            return err;
        // The image's own pixels must be compressible into the bytes present too.
        if (int16_t err = NativeImageCheckSize(desc.Width, desc.Height, size); err != kNativeImageNoErr)
            return err;
        // The image's own colour table takes precedence over the file's shared one; with neither,
        // the indexes have no colours.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || map->Colors == nullptr)
            return kNativeImageErrDamaged;
        NativeImage image;
        std::vector<GifPixelType> line;
        try {
            line.resize(size_t(desc.Width));
        } catch (const std::bad_alloc&) {
            return kNativeImageErrMemory;
        }
        if (!AllocatePixels(image, canvasWidth, canvasHeight))
            return kNativeImageErrMemory;
        // Interlaced images send rows 0, 8, 16 ..., then 4, 12 ..., then
        // 2, 6 ..., then 1, 3 ...
        static const int32_t kPassStart[4] = {0, 4, 2, 1};
        static const int32_t kPassStep[4] = {8, 8, 4, 2};
        const int32_t passes = desc.Interlace ? 4 : 1;
        // Lines arrive in file order, and y is the row where each belongs. For 10 interlaced rows
        // the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so each row is filled once.
        for (int32_t pass = 0; pass < passes; ++pass) {
            const int32_t start = desc.Interlace ? kPassStart[pass] : 0;
            const int32_t step = desc.Interlace ? kPassStep[pass] : 1;
            for (int32_t y = start; y < desc.Height; y += step) {
                if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK)
                    return kNativeImageErrDamaged;
                uint32_t* target = image.pixels.data() + size_t(desc.Top + y) * size_t(canvasWidth) + size_t(desc.Left);
                for (int32_t x = 0; x < desc.Width; ++x) {
                    // Transparent pixels keep the canvas's zero. So do indexes beyond the colour
                    // table, which must not be looked up: a table of 4 colours has entries 0 to 3.
                    const int index = line[size_t(x)];
                    if (index == transparent || index >= map->ColorCount)
                        continue;
                    const GifColorType& c = map->Colors[index];
                    target[x] = Argb(c.Red, c.Green, c.Blue, 255);
                }
            }
        }
        out = std::move(image);
        return kNativeImageNoErr;
    }
}

// Opens the bytes through ReadGifBytes and leaves the record walk to DecodeGifImage, so that its
// many early returns all come back to one place where the file is closed.
int16_t DecodeGif(const uint8_t* bytes, size_t size, NativeImage& out)
{
    ByteSource source{bytes, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadGifBytes, &error);
    if (gif == nullptr)
        return kNativeImageErrDamaged;
    NativeImage image;
    const int16_t err = DecodeGifImage(gif, size, image);
    DGifCloseFile(gif, &error);
    if (err == kNativeImageNoErr)
        out = std::move(image);
    return err;
}

// --- TIFF ---

// The file in memory for libtiff: read from bytes, or written into a
// growing vector.
struct TiffMemory {
    // When output is set the callbacks work on that vector and ignore data and size; otherwise
    // they read the borrowed bytes, and writing is refused.
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<uint8_t>* output = nullptr;
    uint64_t position = 0;
};

// Reads from the current position and returns the number of bytes copied. At or past the end it
// returns 0, which is tested before the subtraction that would wrap there. It also serves files
// being written, as libtiff may read back what it wrote.
tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* file = static_cast<TiffMemory*>(handle);
    const size_t size = file->output != nullptr ? file->output->size() : file->size;
    const uint8_t* data = file->output != nullptr ? file->output->data() : file->data;
    if (count <= 0 || file->position >= size)
        return 0;
    const size_t n = std::min(size_t(count), size_t(size - file->position));
    std::memcpy(buffer, data + file->position, n);
    file->position += n;
    return tmsize_t(n);
}

tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* file = static_cast<TiffMemory*>(handle);
    if (file->output == nullptr || count < 0)
        return -1;
    // The vector grows only when the write passes its end; a write inside it replaces bytes in
    // place, as when libtiff goes back to fill in an offset. After a seek past the end, resize
    // fills the gap with zeros.
    const uint64_t end = file->position + uint64_t(count);
    try {
        if (end > file->output->size())
            file->output->resize(size_t(end));
    } catch (const std::bad_alloc&) {
        // Exceptions must not travel through libtiff's C code, so short memory is reported as a
        // failed write.
        return -1;
    }
    std::memcpy(file->output->data() + file->position, buffer, size_t(count));
    file->position = end;
    return count;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<TiffMemory*>(handle);
    const uint64_t size = file->output != nullptr ? file->output->size() : file->size;
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = size;
    // The offset is unsigned, so a backward move arrives as a huge number and the sum wraps round
    // to the right place: base 100 with an offset of -20 gives 80. Positions past the end are
    // accepted, and TiffRead and TiffWrite deal with them.
    file->position = base + offset;
    return file->position;
}

// Nothing to release: the bytes or the vector belong to the caller of OpenTiff.
int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffSize(thandle_t handle)
{
    auto* file = static_cast<TiffMemory*>(handle);
    return file->output != nullptr ? file->output->size() : file->size;
}

// Answering 0 says that the file cannot be mapped, so libtiff uses TiffRead instead, and TiffUnmap
// has nothing to undo.
int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void TiffUnmap(thandle_t, void*, toff_t)
{
}

// Serves for both errors and warnings. A nonzero answer tells libtiff that the message is dealt
// with, so it is not passed on to the global handlers, which would print it.
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// No single allocation of libtiff's may exceed the largest image's pixels.
constexpr tmsize_t kTiffMaxAllocation = tmsize_t(kNativeImageMaxPixels * 4);

// Opens the memory file with the allocation limit and the quiet handlers already in force, so they
// cover the reading of the header too. libtiff keeps the address of file, which must therefore
// outlive the returned handle.
TIFF* OpenTiff(TiffMemory& file, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffMaxAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("memory", mode, &file, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
        TiffUnmap, options);
    // libtiff copies the settings while opening, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    return tiff;
}

// A 16-bit sample to 8 bits, rounded to the nearest.
uint32_t Sample16To8(uint32_t value)
{
    // Adding half the divisor rounds to the nearest: 32768 gives 8388607 / 65535 = 128. The
    // largest sample gives 16744192 before the division, well within 32 bits, and ends as 255.
    return (value * 255 + 32767) / 65535;
}

// The layouts read here sample by sample instead of through libtiff's RGBA
// reader, which ignores the alpha sample of palette images and multiplies
// the colours of unassociated alpha by it (what is divided back out where
// alpha is low has lost most of its precision): strips of contiguous
// unsigned 8- or 16-bit samples, rows from the top left, palette with an
// alpha sample, or RGB with no extra sample or unassociated alpha.
bool ReadsTiffSamples(TIFF* tiff, uint16_t* photometric, uint16_t* samples, uint16_t* bits)
{
    uint16_t planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT;
    uint16_t extraCount = 0;
    uint16_t* extra = nullptr;
    // Photometric has no default value, so a file without it is left to the RGBA reader. The
    // fields below fall back to libtiff's defaults, such as 1 bit and 1 sample.
    if (TIFFIsTiled(tiff) || TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, photometric) != 1)
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    if (planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT || orientation != ORIENTATION_TOPLEFT
        || (*bits != 8 && *bits != 16))
        return false;
    const bool unassociated = extraCount == 1 && extra != nullptr && extra[0] == EXTRASAMPLE_UNASSALPHA;
    // Two samples are the index and one extra sample, which is read as alpha whatever kind the
    // file declares. A plain palette image has one sample and goes to the RGBA reader.
    if (*photometric == PHOTOMETRIC_PALETTE)
        return *samples == 2 && extraCount == 1;
    if (*photometric == PHOTOMETRIC_RGB)
        return (*samples == 3 && extraCount == 0) || (*samples == 4 && unassociated);
    return false;
}

// Fills an image already allocated at the file's size, row by row. It counts on ReadsTiffSamples
// having accepted the layout, so bits is 8 or 16 and samples is 2, 3 or 4.
int16_t ReadTiffSamples(TIFF* tiff, uint16_t photometric, uint16_t samples, uint16_t bits, NativeImage& image)
{
    uint16_t *mapRed = nullptr, *mapGreen = nullptr, *mapBlue = nullptr;
    bool wideMap = false;
    if (photometric == PHOTOMETRIC_PALETTE) {
        if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &mapRed, &mapGreen, &mapBlue) != 1 || mapRed == nullptr
            || mapGreen == nullptr || mapBlue == nullptr)
            return kNativeImageErrDamaged;
        // Old writers stored 8-bit colour maps: no entry above 255.
        const size_t entries = size_t(1) << bits;
        // Each map has one entry for every possible index, 256 or 65536, so a sample can never
        // point past it. One entry above 255 shows a 16-bit map, whose values are scaled down;
        // otherwise they are used as they are.
        for (size_t i = 0; i < entries && !wideMap; ++i)
            wideMap = mapRed[i] > 255 || mapGreen[i] > 255 || mapBlue[i] > 255;
    }
    const tmsize_t rowSize = TIFFScanlineSize(tiff);
    // The row libtiff delivers must hold all the samples the pixel loop reads: 100 pixels of 4
    // samples at 16 bits need 800 bytes.
    const size_t need = size_t(image.width) * samples * (bits / 8);
    if (rowSize <= 0 || size_t(rowSize) < need)
        return kNativeImageErrDamaged;
    std::vector<uint8_t> row;
    try {
        row.resize(size_t(rowSize));
    } catch (const std::bad_alloc&) {
        return kNativeImageErrMemory;
    }
    for (int32_t y = 0; y < image.height; ++y) {
        // Rows are asked for in rising order, as compressed strips can be decoded only forwards. A
        // single bad row fails the whole picture.
        if (TIFFReadScanline(tiff, row.data(), uint32_t(y), 0) != 1)
            return kNativeImageErrDamaged;
        uint32_t* target = image.pixels.data() + size_t(y) * size_t(image.width);
        for (int32_t x = 0; x < image.width; ++x) {
            // The samples of the pixel, as stored (libtiff gives 16-bit
            // samples in this machine's order).
            uint32_t value[4] = {0, 0, 0, 0};
            for (uint16_t i = 0; i < samples; ++i) {
                // The byte offset of sample i: with 4 samples of 16 bits, sample 1 of pixel 2 is
                // at (2 * 4 + 1) * 2 = 18.
                const size_t at = (size_t(x) * samples + i) * (bits / 8);
                if (bits == 8) {
                    value[i] = row[at];
                } else {
                    uint16_t wide;
                    // Copied byte by byte because the row is a byte array, which should not be
                    // read through a 16-bit pointer.
                    std::memcpy(&wide, row.data() + at, sizeof wide);
                    value[i] = wide;
                }
            }
            uint32_t red, green, blue, alpha;
            if (photometric == PHOTOMETRIC_PALETTE) {
                const uint32_t index = value[0];
                red = wideMap ? Sample16To8(mapRed[index]) : mapRed[index];
                green = wideMap ? Sample16To8(mapGreen[index]) : mapGreen[index];
                blue = wideMap ? Sample16To8(mapBlue[index]) : mapBlue[index];
                alpha = bits == 16 ? Sample16To8(value[1]) : value[1];
            } else {
                auto scale = [bits](uint32_t v) { return bits == 16 ? Sample16To8(v) : v; };
                red = scale(value[0]);
                green = scale(value[1]);
                blue = scale(value[2]);
                alpha = samples == 4 ? scale(value[3]) : 255;
            }
            target[x] = Argb(red, green, blue, alpha);
        }
    }
    return kNativeImageNoErr;
}

// Reads the picture in one of two ways: sample by sample where ReadsTiffSamples accepts the
// layout, else through libtiff's RGBA reader. Each step runs only while err is clear, so every
// path after a successful open reaches TIFFClose.
int16_t DecodeTiff(const uint8_t* bytes, size_t size, NativeImage& out)
{
    TiffMemory file;
    file.data = bytes;
    file.size = size;
    // The "m" turns off memory mapping, in keeping with TiffMap.
    TIFF* tiff = OpenTiff(file, "rm");
    if (tiff == nullptr)
        return kNativeImageErrDamaged;
    uint32_t width = 0, height = 0;
    int16_t err = kNativeImageNoErr;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1)
        err = kNativeImageErrDamaged;
    // The sides are unsigned 32-bit numbers in the file; the check takes them as 64-bit ones, so a
    // huge side cannot turn negative. It has to pass before they are cast to int32_t below.
    if (err == kNativeImageNoErr)
        err = NativeImageCheckSize(width, height, size);
    uint16_t photometric = 0, samples = 1, bits = 1;
    const bool direct = err == kNativeImageNoErr && ReadsTiffSamples(tiff, &photometric, &samples, &bits);
    char message[1024] = {0};
    // Asks libtiff whether its RGBA reader can handle the file before memory is taken for the
    // pixels. The reason it gives in message is dropped.
    if (err == kNativeImageNoErr && !direct && TIFFRGBAImageOK(tiff, message) != 1)
        err = kNativeImageErrDamaged;
    NativeImage image;
    if (err == kNativeImageNoErr && !AllocatePixels(image, int32_t(width), int32_t(height)))
        err = kNativeImageErrMemory;
    if (err == kNativeImageNoErr && direct) {
        err = ReadTiffSamples(tiff, photometric, samples, bits, image);
        TIFFClose(tiff);
        if (err == kNativeImageNoErr)
            out = std::move(image);
        return err;
    }
    // The pixel array itself serves as libtiff's raster and is reordered in place afterwards. The
    // final 0 asks libtiff to carry on past read errors, whereas the direct path stops at the
    // first bad row.
    if (err == kNativeImageNoErr
        && TIFFReadRGBAImageOriented(tiff, width, height, image.pixels.data(), ORIENTATION_TOPLEFT, 0) != 1)
        err = kNativeImageErrDamaged;
    TIFFClose(tiff);
    if (err != kNativeImageNoErr)
        return err;
    // libtiff's raster is red in the low byte, alpha in the high one, with
    // the colours multiplied by alpha (the file's own associated alpha
    // here): they are put back unmultiplied.
    for (uint32_t& p : image.pixels) {
        const uint32_t alpha = TIFFGetA(p);
        uint32_t red = TIFFGetR(p), green = TIFFGetG(p), blue = TIFFGetB(p);
        // Alpha 0 cannot be divided by, and 255 changes nothing. Otherwise half of alpha is added
        // to round: red 50 at alpha 100 gives (12750 + 50) / 100 = 128. The cap at 255 catches a
        // colour larger than its alpha.
        if (alpha != 0 && alpha != 255) {
            red = std::min(255u, (red * 255 + alpha / 2) / alpha);
            green = std::min(255u, (green * 255 + alpha / 2) / alpha);
            blue = std::min(255u, (blue * 255 + alpha / 2) / alpha);
        }
        p = Argb(red, green, blue, alpha);
    }
    out = std::move(image);
    return kNativeImageNoErr;
}

// Writes the picture as LZW-compressed RGB strips into a local vector through the TiffMemory
// callbacks, and passes that vector on when everything has succeeded.
int16_t EncodeTiff(const NativeImage& source, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> rgb;
    if (!RgbRows(source, rgb))
        return kNativeImageErrMemory;
    std::vector<uint8_t> bytes;
    TiffMemory file;
    file.output = &bytes;
    TIFF* tiff = OpenTiff(file, "w");
    if (tiff == nullptr)
        return kNativeImageErrMemory;
    // The chain stops at the first tag refused. The strip size comes last because
    // TIFFDefaultStripSize works it out from the row size, which depends on the width, samples and
    // bits set before it.
    bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(source.width)) == 1
        && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(source.height)) == 1
        && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) == 1
        && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1
        && TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1
        && TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1
        && TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0)) == 1;
    const size_t stride = size_t(source.width) * 3;
    for (int32_t y = 0; ok && y < source.height; ++y)
        ok = TIFFWriteScanline(tiff, rgb.data() + size_t(y) * stride, uint32_t(y), 0) == 1;
    if (ok)
        ok = TIFFWriteDirectory(tiff) == 1;
    // Closing frees the handle and can still write through file, so it must come before bytes is
    // moved away.
    TIFFClose(tiff);
    if (!ok)
        return kNativeImageErrDamaged;
    out = std::move(bytes);
    return kNativeImageNoErr;
}

} // namespace

// Judges the format by the opening bytes alone, testing the length before each comparison, so
// short or empty data gives kUnknown. A match says nothing about the rest of the file, which the
// decoders check for themselves.
NativeImageFormat NativeImageFormatOf(const uint8_t* bytes, size_t size)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes == nullptr)
        return NativeImageFormat::kUnknown;
    if (size >= 8 && std::memcmp(bytes, kPng, 8) == 0)
        return NativeImageFormat::kPng;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return NativeImageFormat::kJpeg;
    if (size >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0))
        return NativeImageFormat::kGif;
    // The two signatures are the little-endian and big-endian forms of the same header. Their
    // lengths are given because each holds a zero byte.
    if (size >= 4 && (std::memcmp(bytes, "II*\0", 4) == 0 || std::memcmp(bytes, "MM\0*", 4) == 0))
        return NativeImageFormat::kTiff;
    return NativeImageFormat::kUnknown;
}

// Limits what a file can make the decoders allocate. Besides the fixed limits on side and area,
// the area may not exceed a basic allowance plus a share for each byte of the file, so a tiny file
// cannot claim a huge picture.
int16_t NativeImageCheckSize(int64_t width, int64_t height, size_t fileSize)
{
    if (width <= 0 || height <= 0 || width > kNativeImageMaxSide || height > kNativeImageMaxSide)
        return kNativeImageErrTooLarge;
    // Both sides are within kNativeImageMaxSide by now, so they are multiplied after the range
    // test and not before it.
    const int64_t pixels = width * height;
    if (pixels > kNativeImageMaxPixels)
        return kNativeImageErrTooLarge;
    // The file size counts up to 2^30 bytes at most, which keeps the product bounded however large
    // the file is.
    if (pixels > kNativeImageSmallPixels + kNativeImagePixelsPerByte * int64_t(std::min<size_t>(fileSize, 1u << 30)))
        return kNativeImageErrTooLarge;
    return kNativeImageNoErr;
}

// Picks the decoder from the data itself, not from any name or type given by the caller. Null
// bytes count as an unknown format and give kNativeImageErrFormat, while a null out gives
// kNativeImageErrParam.
int16_t NativeImageDecode(const uint8_t* bytes, size_t size, NativeImage* out)
{
    if (out == nullptr)
        return kNativeImageErrParam;
    switch (NativeImageFormatOf(bytes, size)) {
    case NativeImageFormat::kPng: return DecodePng(bytes, size, *out);
    case NativeImageFormat::kJpeg: return DecodeJpeg(bytes, size, *out);
    case NativeImageFormat::kGif: return DecodeGif(bytes, size, *out);
    case NativeImageFormat::kTiff: return DecodeTiff(bytes, size, *out);
    default: return kNativeImageErrFormat;
    }
}

int16_t NativeImageEncode(NativeImageFormat format, const NativeImage& image, int32_t quality,
    std::vector<uint8_t>* out)
{
    // The encoders read width times height pixels without checking again, so the array must have
    // exactly that many. The sides are tested first, so the product is made from positive, limited
    // numbers.
    if (out == nullptr || image.width <= 0 || image.height <= 0 || image.width > kNativeImageMaxSide
        || image.height > kNativeImageMaxSide || image.pixels.size() != size_t(image.width) * size_t(image.height))
        return kNativeImageErrParam;
    std::vector<uint8_t> bytes;
    int16_t err = kNativeImageErrFormat;
    // quality matters to JPEG alone. GIF can be decoded but not written, so it keeps the format
    // error set above.
    switch (format) {
    case NativeImageFormat::kPng: err = EncodePng(image, bytes); break;
    case NativeImageFormat::kJpeg: err = EncodeJpeg(image, quality, bytes); break;
    case NativeImageFormat::kTiff: err = EncodeTiff(image, bytes); break;
    default: break;
    }
    // The result is built apart and moved at the end, so a failed encoding leaves the caller's
    // vector as it was.
    if (err == kNativeImageNoErr)
        *out = std::move(bytes);
    return err;
}
