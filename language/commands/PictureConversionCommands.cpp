// The picture conversion and picture file commands.
#include "language/commands/PictureConversionCommands.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/CommandDialogs.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/PictureArguments.h"
#include "language/commands/VariableArguments.h"

#include "language/runtime/LanguageErrors.h"

#include "framework/core/VArrayListOf.h"
#include "framework/graphics/PictureBridge.h"
#include "platform/native/NativeDocumentIcon.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPictFormat = FourCC("PICT");
// Both spellings occur: the exporters are asked with the upper-case code, the codec in
// CmdConvertPicture with the lower-case one.
constexpr uint32_t kLowerJpeg = FourCC("jpeg");
constexpr uint32_t kUpperJpeg = FourCC("JPEG");
constexpr int32_t kPictFileHeader = 512;
constexpr int32_t kPictureHeaderBytes = 10;
constexpr int16_t kErrFileIO = -36;
constexpr int16_t kMessageBlobMemory = 105;
constexpr int16_t kMessageWritePictureFile = 99;

// Packs the first four bytes of the text, first byte highest. A shorter text is filled with zero
// bytes, not spaces, so "PNG" gives 0x504E4700; bytes after the fourth are ignored.
uint32_t CodeOf(const std::string& text)
{
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < text.size() ? uint8_t(text[i]) : 0u);
    return code;
}

// The reverse of CodeOf for a full code: 0x50494354 gives "PICT".
std::string TextOf(uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[size_t(i)] = char((code >> (24 - 8 * i)) & 0xFF);
    return text;
}

// The picture data of argument n without its trailer, in a new handle;
// null when there is none.
Handle PictureDataArg(const CommandFrame* frame, int16_t n)
{
    std::vector<uint8_t> picture;
    // Six bytes or fewer hold no more than a trailer, so they count as no picture. The caller owns
    // the handle returned and must dispose of it. Null also covers a failed allocation, which is
    // not reported here.
    if (!LoadPictureArg(frame, n, &picture) || picture.size() <= size_t(kPictureTrailerBytes))
        return nullptr;
    const int32_t size = int32_t(picture.size()) - kPictureTrailerBytes;
    Handle h = TbNewHandle(size);
    if (h != nullptr)
        std::memcpy(*h, picture.data(), size_t(size));
    return h;
}

// Copies the block's bytes out and disposes of the handle, so the caller must not touch it
// afterwards. Null gives an empty vector, which lets the result of an export or import be passed
// straight in and tested with empty().
std::vector<uint8_t> TakeHandle(Handle h)
{
    std::vector<uint8_t> bytes;
    if (h == nullptr)
        return bytes;
    if (*h != nullptr)
        bytes.assign(reinterpret_cast<const uint8_t*>(*h), reinterpret_cast<const uint8_t*>(*h) + TbGetHandleSize(h));
    TbDisposeHandle(h);
    return bytes;
}

// Sets the document variable from a length-prefixed string: the first byte holds the length, so a
// path over 255 bytes is cut there. An empty path sets it to the empty text, which the file
// commands use to mark a failure.
void SetDocument(const std::string& path)
{
    unsigned char name[256];
    name[0] = uint8_t(std::min<size_t>(path.size(), 255));
    std::memcpy(name + 1, path.data(), name[0]);
    SetDocumentVariable(name);
}

void PictureToBlob(CommandFrame* frame, uint32_t format)
{
    // OK starts at 0 so that each early return below leaves it there.
    SetOKStatus(0);
    if (format == kLowerJpeg)
        format = kUpperJpeg;
    BlobBytes data;
    if (Handle picture = PictureDataArg(frame, 1); picture != nullptr) {
        data = TakeHandle(ExportPictureToHandle(picture, format));
        TbDisposeHandle(picture);
    }
    if (LastLanguageError != 0)
        return;
    // No conversion gave data: the BLOB is emptied.
    if (StoreBlob(frame, 2, data))
        SetOKStatus(1);
}

void CmdPictureToGif(CommandFrame* frame)
{
    PictureToBlob(frame, kExportSubtypeGif);
}

void CmdPictureToBlob(CommandFrame* frame)
{
    PictureToBlob(frame, CodeOf(ArgPStringText(frame, 3)));
}

void CmdBlobToPicture(CommandFrame* frame)
{
    SetOKStatus(0);
    if (frame->argumentCount != 2)
        return;
    BlobBytes blob;
    if (!LoadBlob(frame, 1, &blob))
        return;
    std::vector<uint8_t> picture;
    if (!blob.empty()) {
        Handle data = TbNewHandle(int32_t(blob.size()));
        if (data == nullptr) {
            ReportRuntimeError(kMessageBlobMemory, kTbMemFullErr);
            return;
        }
        std::memcpy(*data, blob.data(), blob.size());
        int16_t err = 0;
        // The error code is not looked at; an empty result is what marks a failed import.
        picture = TakeHandle(ImportPictureFromData(data, &err));
        TbDisposeHandle(data);
    }
    // The store also runs when the import failed, so the variable is then emptied while OK stays
    // 0.
    if (StorePictureArg(frame, 2, picture) && !picture.empty() && LastLanguageError == 0)
        SetOKStatus(1);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes)
{
    // A file the reader refuses, for instance over the size limit passed here, counts as
    // unreadable and gives false.
    return TbNativeReadWholeFile(path.c_str(), kMaxPictureFile, bytes) == 0;
}

void CmdReadPictureFile(CommandFrame* frame)
{
    SetOKStatus(0);
    if (frame->argumentCount != 2)
        return;
    const std::string path = ArgPStringText(frame, 1);
    std::vector<uint8_t> bytes;
    // No path: the file dialog chooses one; there is none here: cancelled.
    std::vector<uint8_t> picture;
    // A missing path, an unreadable or empty file, a failed allocation and a failed import all
    // leave the picture empty and meet in the one test below.
    if (!path.empty() && ReadWholeFile(path, &bytes) && !bytes.empty()) {
        Handle data = TbNewHandle(int32_t(bytes.size()));
        if (data != nullptr) {
            std::memcpy(*data, bytes.data(), bytes.size());
            int16_t err = 0;
            picture = TakeHandle(ImportPictureFromData(data, &err));
            TbDisposeHandle(data);
        }
    }
    // Unlike CmdBlobToPicture, a failure here leaves the picture variable as it was and clears
    // only the document variable.
    if (picture.empty()) {
        SetDocument(std::string());
        return;
    }
    if (StorePictureArg(frame, 2, picture) && LastLanguageError == 0) {
        SetDocument(path);
        SetOKStatus(1);
    }
}

void CmdWritePictureFile(CommandFrame* frame)
{
    SetOKStatus(0);
    uint32_t format = kPictFormat;
    if (frame->argumentCount >= 3) {
        const std::string type = ArgPStringText(frame, 3);
        // A type must be exactly four bytes, so "PNG" without its padding space is refused. This
        // return comes before the picture is loaded and leaves the document variable alone.
        if (type.size() != 4)
            return;
        format = CodeOf(type);
    }
    const std::string path = ArgPStringText(frame, 1);
    Handle picture = PictureDataArg(frame, 2);
    if (path.empty() || picture == nullptr) {
        // With an empty path the picture may still have been loaded, so it has to be released
        // here.
        TbDisposeHandle(picture);
        SetDocument(std::string());
        return;
    }
    std::vector<uint8_t> bytes;
    if (format == kPictFormat) {
        // A PICT file: 512 bytes of zeros, then the picture with its size
        // word and frame big-endian.
        std::vector<uint8_t> data = TakeHandle(picture);
        bytes.assign(size_t(kPictFileHeader), 0);
        // Turns the first ten bytes, five 16-bit words, from the machine's order to big-endian in
        // place. The word is read as a number and written high byte first, so this holds on either
        // kind of machine: 0x0102, stored as 02 01 on a little-endian one, becomes 01 02. The
        // second bound stops the loop early for data shorter than the header.
        for (size_t i = 0; i + 1 < data.size() && i < size_t(kPictureHeaderBytes); i += 2) {
            uint16_t word = 0;
            std::memcpy(&word, data.data() + i, 2);
            data[i] = uint8_t(word >> 8);
            data[i + 1] = uint8_t(word & 0xFF);
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
    } else {
        // The export leaves the source handle with this method, hence the separate disposal; in
        // the PICT branch TakeHandle has already released it.
        bytes = TakeHandle(ExportPictureToHandle(picture, format == kLowerJpeg ? kUpperJpeg : format));
        TbDisposeHandle(picture);
        if (bytes.empty()) {
            SetDocument(std::string());
            return;
        }
    }
    // The data goes to a neighbouring file first and is renamed over the target when complete, so
    // a failed write does not damage a picture file already there. Staying in the same directory
    // keeps the rename within one file system.
    const std::string temporary = path + ".kqtmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes the last buffered bytes, so its result counts as part of the write. The
    // close stands first in the condition so that it runs even when the write has failed.
    if (file != nullptr)
        written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        SetDocument(std::string());
        ReportRuntimeError(kMessageWritePictureFile, kErrFileIO);
        return;
    }
    SetDocument(path);
    SetOKStatus(1);
}

void CmdPictureExportTypes(CommandFrame* frame)
{
    if (frame->argumentCount < 1)
        return;
    std::vector<std::string> types;
    std::vector<std::string> names;
    // The smart pointer frees the list object, not the entries it points to; those are deleted
    // after the loop. The list counts from 1.
    std::unique_ptr<VArrayListPtrOf<VQT_IEComponentInfo*>> list(ListExportComponents(kGraphicsExporterType));
    if (list != nullptr) {
        for (int32_t i = 1; i <= list->GetCount(); ++i) {
            const VQT_IEComponentInfo* info = list->GetAt(i);
            if (info == nullptr)
                continue;
            types.push_back(TextOf(info->fComponentSubtype));
            std::string name;
            const UniChar* units = static_cast<const UniChar*>(info->fName.LockChars());
            // Each UTF-16 unit becomes one byte: those below 256 keep their value, the others turn
            // into a question mark.
            for (int32_t j = 0; units != nullptr && j < info->fName.GetLength(); ++j)
                name.push_back(units[j] < 256 ? char(units[j]) : '?');
            info->fName.UnlockChars();
            names.push_back(name);
        }
        // The elements are the caller's too.
        for (int32_t i = 1; i <= list->GetCount(); ++i)
            delete list->GetAt(i);
    }
    // With no exporter listed, the arrays still get one entry, so the caller does not receive
    // empty ones.
    if (types.empty()) {
        types.push_back("PICT");
        names.push_back("PICT");
    }
    // Both lists are filled in step, so element i of the names belongs to element i of the types.
    // The second array is written only when the caller passed it.
    const std::vector<std::string>* arrays[2] = {&types, &names};
    for (int16_t n = 1; n <= std::min<int16_t>(frame->argumentCount, 2) && LastLanguageError == 0; ++n) {
        const std::vector<std::string>& items = *arrays[n - 1];
        // The scratch array calls take no argument number when filling, so each array must be
        // prepared, filled from element 1 and stored before the next one is prepared.
        PrepareStringArrayArg(frame, n, int32_t(items.size()));
        if (LastLanguageError != 0)
            return;
        for (size_t i = 0; i < items.size(); ++i) {
            unsigned char text[256];
            text[0] = uint8_t(std::min<size_t>(items[i].size(), 255));
            std::memcpy(text + 1, items[i].data(), text[0]);
            SetScratchArrayString(int32_t(i + 1), text);
        }
        StoreScratchArrayToVarArg(frame, n);
    }
}

// --- thumbnails ---

constexpr int32_t kDefaultThumbnailSide = 48;
// Exact stretches to the full width and height. Fitted keeps the proportions and shrinks the
// thumbnail to the scaled picture. Centred keeps them too, but places the picture in the middle of
// a white area of the full size.
constexpr int32_t kThumbnailExact = 2;
constexpr int32_t kThumbnailFitted = 5;
constexpr int32_t kThumbnailCentred = 6;
// Bounds the memory one call can ask for: 4096 x 4096 pixels of four bytes are 64 MiB.
constexpr int32_t kMaxThumbnailSide = 4096;

// The picture's pixels, rendered at its frame size; false when it cannot
// be drawn.
bool RenderPicture(Handle picture, NativeImage* image)
{
    // The pixels are obtained by exporting to PNG and decoding that again. Sizes of zero are
    // refused because the thumbnail code divides by the source's width and height.
    const std::vector<uint8_t> png = TakeHandle(ExportPictureToHandle(picture, kExportSubtypePng));
    return !png.empty() && NativeImageDecode(png.data(), png.size(), image) == kNativeImageNoErr
        && image->width > 0 && image->height > 0;
}

// The source scaled into the rectangle (left, top, width, height) of the
// target, each target pixel the average of the source pixels it covers.
void ScaleInto(const NativeImage& source, NativeImage* target, int32_t left, int32_t top, int32_t width,
    int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        // Target row y covers source rows y0 up to but not including y1. From 100 rows to 48, row
        // 0 takes rows 0 and 1, and row 47 takes 97 to 99. When enlarging, the range could be
        // empty, so y1 is at least y0 + 1 and source rows repeat. The 64-bit product avoids
        // overflow; columns work the same way.
        const int32_t y0 = int32_t(int64_t(y) * source.height / height);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * source.height / height));
        for (int32_t x = 0; x < width; ++x) {
            const int32_t x0 = int32_t(int64_t(x) * source.width / width);
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * source.width / width));
            uint64_t sum[4] = {};
            uint64_t count = 0;
            for (int32_t sy = y0; sy < y1 && sy < source.height; ++sy)
                for (int32_t sx = x0; sx < x1 && sx < source.width; ++sx) {
                    const uint32_t pixel = source.pixels[size_t(sy) * size_t(source.width) + size_t(sx)];
                    // The four 8-bit channels are summed separately, so their order within the
                    // pixel does not matter here.
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (pixel >> (8 * c)) & 0xFF;
                    ++count;
                }
            uint32_t pixel = 0;
            // An empty source gives no samples; the count test then avoids a division by zero and
            // leaves the pixel 0. The average is rounded down.
            for (int c = 0; c < 4 && count > 0; ++c)
                pixel |= uint32_t(sum[c] / count) << (8 * c);
            // There is no bounds check on the target: the caller must have sized its pixels to
            // hold the whole rectangle. The old pixel is replaced, not blended.
            target->pixels[size_t(top + y) * size_t(target->width) + size_t(left + x)] = pixel;
        }
    }
}

// Does not set OK itself; when the picture is missing, cannot be drawn or cannot be converted, the
// target argument stays as it was.
void CmdCreateThumbnail(CommandFrame* frame)
{
    if (frame->argumentCount < 2)
        return;
    Handle picture = PictureDataArg(frame, 1);
    if (picture == nullptr)
        return;
    NativeImage source;
    const bool rendered = RenderPicture(picture, &source);
    // Released before the result is tested, so both outcomes free it.
    TbDisposeHandle(picture);
    if (!rendered)
        return;
    int32_t width = kDefaultThumbnailSide;
    int32_t height = kDefaultThumbnailSide;
    int32_t mode = kThumbnailCentred;
    (void)GetOptionalArgLong(frame, 3, &width);   // absent: the default stays
    (void)GetOptionalArgLong(frame, 4, &height);   // absent: the default stays
    (void)GetOptionalArgLong(frame, 5, &mode);   // absent: the default stays
    // A width below 1 falls back to the default and only then meets the upper limit; the height
    // does the same, and an unknown mode becomes centred.
    if (width < 1)
        width = kDefaultThumbnailSide;
    if (height < 1)
        height = kDefaultThumbnailSide;
    width = std::min(width, kMaxThumbnailSide);
    height = std::min(height, kMaxThumbnailSide);
    if (mode != kThumbnailExact && mode != kThumbnailFitted)
        mode = kThumbnailCentred;
    int32_t innerWidth = width;
    int32_t innerHeight = height;
    if (mode != kThumbnailExact) {
        // The smaller ratio makes both sides fit. A 200 x 100 picture in 48 x 48 has ratios 0.24
        // and 0.48, so it becomes 48 x 24; a smaller picture is enlarged. The clamp keeps very
        // flat pictures visible: 1000 x 5 would round to a height of 0 and gets 1.
        const double scale = std::min(double(width) / source.width, double(height) / source.height);
        innerWidth = std::clamp(int32_t(std::lround(source.width * scale)), 1, width);
        innerHeight = std::clamp(int32_t(std::lround(source.height * scale)), 1, height);
    }
    NativeImage thumbnail;
    thumbnail.width = mode == kThumbnailFitted ? innerWidth : width;
    thumbnail.height = mode == kThumbnailFitted ? innerHeight : height;
    // Opaque white fills the margins that centring leaves: the 48 x 24 picture in a 48 x 48 area
    // starts at row 12.
    thumbnail.pixels.assign(size_t(thumbnail.width) * size_t(thumbnail.height), 0xFFFFFFFFu);
    ScaleInto(source, &thumbnail, (thumbnail.width - innerWidth) / 2, (thumbnail.height - innerHeight) / 2, innerWidth,
        innerHeight);
    std::vector<uint8_t> png;
    if (NativeImageEncode(NativeImageFormat::kPng, thumbnail, 0, &png) != kNativeImageNoErr)
        return;
    Handle data = TbNewHandle(int32_t(png.size()));
    if (data == nullptr) {
        ReportRuntimeError(kMessageBlobMemory, kTbMemFullErr);
        return;
    }
    std::memcpy(*data, png.data(), png.size());
    int16_t err = 0;
    // The image becomes a language picture by way of PNG and the importer, whose result carries no
    // trailer yet; StorePictureArg adds it.
    const std::vector<uint8_t> made = TakeHandle(ImportPictureFromData(data, &err));
    TbDisposeHandle(data);
    if (!made.empty())
        (void)StorePictureArg(frame, 2, made);   // a failure is reported as it happens
}

// --- document icons ---

constexpr int32_t kSmallIconSide = 16;
constexpr int32_t kLargeIconSide = 32;
constexpr int32_t kMaxIconSide = 1024;

// A picture of the image's pixels; empty when one cannot be made.
std::vector<uint8_t> PictureOfImage(const NativeImage& image)
{
    // Uses the same PNG route as the thumbnails and returns data without a trailer. A failed
    // encoding is silent, while a failed allocation is also reported as an error.
    std::vector<uint8_t> png;
    if (NativeImageEncode(NativeImageFormat::kPng, image, 0, &png) != kNativeImageNoErr)
        return {};
    Handle data = TbNewHandle(int32_t(png.size()));
    if (data == nullptr) {
        ReportRuntimeError(kMessageBlobMemory, kTbMemFullErr);
        return {};
    }
    std::memcpy(*data, png.data(), png.size());
    int16_t err = 0;
    std::vector<uint8_t> picture = TakeHandle(ImportPictureFromData(data, &err));
    TbDisposeHandle(data);
    return picture;
}

// Path; picture {; size}: the desktop's icon of the document (the small
// one for sizes 1 to 16, else the large one), drawn at 32 x 32 and scaled
// to size x size (32 when the size is 0 or absent). No path: the user
// chooses the document. OK 1 when a picture was made.
void CmdGetDocumentIcon(CommandFrame* frame)
{
    SetOKStatus(0);
    std::string path = ArgPStringText(frame, 1);
    int32_t size = 0;
    (void)GetOptionalArgLong(frame, 3, &size);   // absent: a large icon at 32
    // Negative sizes are treated like 0.
    if (size <= 0)
        size = kLargeIconSide;
    size = std::min(size, kMaxIconSide);
    if (path.empty()) {
        std::vector<std::string> chosen;
        // If nothing is chosen the path stays empty, the drawing is skipped, and the store at the
        // end empties the picture variable.
        if (CurrentCommandDialogs().SelectDocuments(false, 0, std::string(), std::string(), std::string(), 0, &chosen)
            && !chosen.empty())
            path = chosen.front();
    }
    NativeImage icon;
    std::vector<uint8_t> picture;
    // Size 16 asks the desktop for the small icon, 17 already for the large one.
    if (!path.empty() && NativeDocumentIcon(path, size <= kSmallIconSide ? kSmallIconSide : kLargeIconSide, &icon)) {
        // Drawn on the white of the offscreen world: the icon's
        // transparency is blended with it.
        for (uint32_t& pixel : icon.pixels) {
            const uint32_t alpha = pixel >> 24;
            uint32_t blended = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t channel = (pixel >> shift) & 0xFFu;
                // Mixes each colour channel with white by alpha, taking the colours as not yet
                // multiplied by it. A channel of 200 at alpha 128 gives (200 * 128 + 255 * 127) /
                // 255 = 227; alpha 0 gives 255 and alpha 255 keeps the channel. The alpha byte
                // itself is set to opaque.
                blended |= ((channel * alpha + 0xFFu * (0xFFu - alpha)) / 0xFFu) << shift;
            }
            pixel = blended;
        }
        NativeImage drawn;
        drawn.width = kLargeIconSide;
        drawn.height = kLargeIconSide;
        drawn.pixels.assign(size_t(kLargeIconSide) * size_t(kLargeIconSide), 0xFFFFFFFFu);
        // The icon may come in another size, so it is first brought to 32 x 32. A 16 x 16 icon
        // loses nothing when 16 is asked for: its pixels are doubled here, and averaging each 2 x
        // 2 block below gives them back.
        ScaleInto(icon, &drawn, 0, 0, kLargeIconSide, kLargeIconSide);
        NativeImage scaled;
        scaled.width = size;
        scaled.height = size;
        scaled.pixels.assign(size_t(size) * size_t(size), 0xFFFFFFFFu);
        ScaleInto(drawn, &scaled, 0, 0, size, size);
        picture = PictureOfImage(scaled);
    }
    // A failed icon stores an empty picture, so an old one does not remain in the variable, and OK
    // stays 0.
    if (StorePictureArg(frame, 2, picture) && !picture.empty() && LastLanguageError == 0)
        SetOKStatus(1);
}

} // namespace

// Convert picture (picture; codec; quality): the picture compressed with the
// codec at the quality (0 to 1024), keeping its trailer.
void CmdConvertPicture(CommandFrame* frame)
{
    if (frame->argumentCount != 3) {
        ReportRuntimeError(kMessageConvertPicture, kErrConvertPictureArguments);
        return;
    }
    uint32_t codec = CodeOf(ArgPStringText(frame, 2));
    if (codec == kUpperJpeg)
        codec = kLowerJpeg;
    const int32_t quality = GetArgLong(frame, 3);
    std::vector<uint8_t> picture;
    // An empty picture ends the command without an error and without a change.
    if (LastLanguageError != 0 || !LoadPictureArg(frame, 1, &picture) || picture.empty())
        return;
    uint8_t trailer[kPictureTrailerBytes] = {};
    if (picture.size() >= size_t(kPictureTrailerBytes)) {
        // The trailer is set aside before compression, since it is not part of the picture data,
        // and goes back on at the store. It must be copied before the resize drops it.
        std::memcpy(trailer, picture.data() + picture.size() - kPictureTrailerBytes, kPictureTrailerBytes);
        picture.resize(picture.size() - kPictureTrailerBytes);
    }
    Handle data = TbNewHandle(int32_t(picture.size()));
    if (data == nullptr) {
        ReportRuntimeError(kMessageBlobMemory, kTbMemFullErr);
        return;
    }
    if (!picture.empty())
        std::memcpy(*data, picture.data(), picture.size());
    QTHandle source = CopyPictureToQuickTime(data);
    TbDisposeHandle(data);
    QTHandle converted = NewEmptyQTPicture();
    SpatialSettings settings;
    settings.codecType = codec;
    // Values outside the range are drawn to its ends: -5 becomes 0, and anything above the maximum
    // becomes the maximum.
    settings.spatialQuality = uint32_t(std::clamp<int32_t>(quality, 0, int32_t(kMaxSpatialQuality)));
    // If either handle could not be made, the codec is not called and the failure counts as lack
    // of memory.
    const int16_t err = source != nullptr && converted != nullptr
        ? CompressPictureWithCodec(source, converted, settings)
        : int16_t(kTbMemFullErr);
    if (source != nullptr)
        QTDisposeHandle(source);
    // The source is already released on every path; on an error only the target picture is left to
    // free, and the argument keeps its old picture.
    if (err != 0) {
        if (converted != nullptr)
            DisposeQTPicture(converted);
        ReportRuntimeError(kMessageConvertPicture, err);
        return;
    }
    const std::vector<uint8_t> result = TakeHandle(CopyPictureFromQuickTime(converted));
    // The bytes must be copied out above before the converted picture is disposed of.
    DisposeQTPicture(converted);
    (void)StorePictureArgWithTrailer(frame, 1, result, trailer);   // a failure is reported as it happens
}

void RegisterPictureConversionCommands()
{
    static constexpr struct {
        int16_t command;
        CommandHandler handler;
    } kHandlers[] = {
        {kCommandPictureToGif, CmdPictureToGif},
        {kCommandReadPictureFile, CmdReadPictureFile},
        {kCommandWritePictureFile, CmdWritePictureFile},
        {kCommandPictureExportTypes, CmdPictureExportTypes},
        {kCommandBlobToPicture, CmdBlobToPicture},
        {kCommandPictureToBlob, CmdPictureToBlob},
        {kCommandMakeThumbnail, CmdCreateThumbnail},
        {kCommandConvertPicture, CmdConvertPicture},
        {kCommandGetDocumentIcon, CmdGetDocumentIcon},
    };
    // Each row of the table ties one command number to its handler; a new command in this group
    // needs a row there to be registered.
    for (const auto& entry : kHandlers)
        RegisterCommand(entry.command, entry.handler);
}
