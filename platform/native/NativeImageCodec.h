// Image files in memory: PNG, JPEG, GIF and TIFF decoded into 32-bit
// pixels, and PNG, JPEG and TIFF encoded from them, over libpng,
// libjpeg-turbo, giflib and libtiff (only this unit includes their headers).
// Pixels are host-order 0xAARRGGBB values, not premultiplied, rows top to
// bottom without padding. Decoding checks the sizes a file announces against
// the limits below and against the bytes present before it allocates the
// pixels, and never reads outside the given bytes; a GIF gives its first
// image, a TIFF its first directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class NativeImageFormat : int32_t {
    kUnknown = 0,
    kPng,
    kJpeg,
    kGif,
    kTiff,
};

struct NativeImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;   // width * height, 0xAARRGGBB
};

// Errors.
constexpr int16_t kNativeImageNoErr = 0;
constexpr int16_t kNativeImageErrFormat = -1;     // not a file of a known format
constexpr int16_t kNativeImageErrDamaged = -2;    // the codec refused the bytes
constexpr int16_t kNativeImageErrTooLarge = -3;   // sizes past the limits or the bytes present
constexpr int16_t kNativeImageErrMemory = -4;     // the pixels or the output could not be had
constexpr int16_t kNativeImageErrParam = -5;      // an image without pixels or of a wrong size

// The largest width or height taken or written (the 16-bit fields of the
// program's pictures hold no more), and the most pixels an image may have.
constexpr int32_t kNativeImageMaxSide = 32767;
constexpr int64_t kNativeImageMaxPixels = int64_t(64) << 20;
// However well a format compresses, a file of n bytes may announce at most
// kNativeImagePixelsPerByte * n + kNativeImageSmallPixels pixels: more is a
// file that lies about its size.
constexpr int64_t kNativeImagePixelsPerByte = 8192;
constexpr int64_t kNativeImageSmallPixels = int64_t(1) << 20;

// The format by the file's first bytes.
NativeImageFormat NativeImageFormatOf(const uint8_t* bytes, size_t size);

// Whether an image of this size may come from a file of fileSize bytes
// (kNativeImageNoErr) or not (kNativeImageErrTooLarge).
int16_t NativeImageCheckSize(int64_t width, int64_t height, size_t fileSize);

// The image of the bytes, whose format is found from them; *out is written
// only on success.
int16_t NativeImageDecode(const uint8_t* bytes, size_t size, NativeImage* out);

// The image's file in the format (PNG, JPEG or TIFF; kNativeImageErrFormat
// for the others); quality 0 to 100 for JPEG. *out is written only on success.
int16_t NativeImageEncode(NativeImageFormat format, const NativeImage& image, int32_t quality,
    std::vector<uint8_t>* out);
