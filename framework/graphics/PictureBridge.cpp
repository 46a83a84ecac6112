// The picture bridge over the native image codecs. Imports decode the file
// to pixels (sizes checked against the bytes before any pixel is
// allocated), put transparent parts on white and write the pixels as a
// QuickDraw picture of 32-bit direct pixels (VOffscreenPainter's picture
// form). Exports draw the picture into a 32-bit offscreen world through the
// picture player and encode the pixels; GIF goes through the GIF writer.
#include "framework/graphics/PictureBridge.h"

#include "framework/graphics/GIFWriter.h"
#include "framework/graphics/WBMPWriter.h"
#include "framework/graphics/PictureDrawHooks.h"
#include "framework/graphics/PictureHeader.h"
#include "framework/graphics/VImageData.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"

#include "framework/core/VArrayListOf.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/VFile.h"
#include "framework/files/VFileStream.h"
#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbPort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

uint32_t sVersion = 0;

// The JPEG quality of exports without settings, on the 0 to 100 scale.
constexpr int32_t kDefaultJpegQuality = 85;
// QuickTime's quality scale runs from 0 to 1024 (codecMaxQuality).

int16_t ImportErrorOf(int16_t codecError)
{
    return codecError == kNativeImageErrMemory ? kPictErrMemory : kPictErrImport;
}

// The pixels as a picture in a new toolbox handle; transparent parts are
// put on white, as a picture has no alpha. Null when memory ran out or the
// picture's fields cannot hold the size.
Handle PictureOfImage(const NativeImage& image)
{
    VOffscreenPainter painter(image.width, image.height, 32);
    NativeBitmapRef bitmap = painter.GetBitmap();
    uint32_t* pixels = NativeBitmapPixels(bitmap);
    if (pixels == nullptr)
        return nullptr;
    const auto stride = size_t(NativeBitmapWidth(bitmap));
    for (int32_t y = 0; y < image.height; ++y) {
        const uint32_t* source = image.pixels.data() + size_t(y) * size_t(image.width);
        uint32_t* target = pixels + size_t(y) * stride;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t p = source[x];
            const uint32_t alpha = p >> 24;
            if (alpha == 255) {
                target[x] = p;
                continue;
            }
            uint32_t out = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                const uint32_t c = (p >> shift) & 0xFF;
                out |= ((c * alpha + 255 * (255 - alpha) + 127) / 255) << shift;
            }
            target[x] = out;
        }
    }
    std::unique_ptr<VPictData> data(painter.MakePictData());
    if (data == nullptr)
        return nullptr;
    return static_cast<Handle>(data->DetachHandle());
}

Handle ImportBytes(const uint8_t* bytes, size_t size, int16_t* error)
{
    NativeImage image;
    int16_t err = NativeImageDecode(bytes, size, &image);
    Handle picture = nullptr;
    if (err == kNativeImageNoErr) {
        picture = PictureOfImage(image);
        if (picture == nullptr)
            err = kNativeImageErrMemory;
    }
    if (error != nullptr)
        *error = err == kNativeImageNoErr ? int16_t(0) : ImportErrorOf(err);
    return picture;
}

// The picture drawn on white at its frame size, as pixels; 0 or a bridge error.
int16_t RenderPicture(Handle picture, NativeImage* out)
{
    if (picture == nullptr)
        return kBridgeErrBadPicture;
    if (!CanDrawPictures())
        return kBridgeErrNoPlayer;
    PictFrame frame{};
    {
        HandleLockGuard lock(picture);
        if (!ReadPictFrame(lock.Data(), uint32_t(TbGetHandleSize(picture)), /*bigEndian=*/false, &frame))
            return kBridgeErrBadPicture;
    }
    const int32_t width = int32_t(frame.right) - frame.left;
    const int32_t height = int32_t(frame.bottom) - frame.top;
    if (width <= 0 || height <= 0)
        return kBridgeErrBadPicture;
    if (int64_t(width) * height > kMaxRenderedPixels)
        return kBridgeErrMemory;
    const Rect bounds{0, 0, int16_t(height), int16_t(width)};

    NativeImage image;
    try {
        image.pixels.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return kBridgeErrMemory;
    }
    image.width = width;
    image.height = height;

    GrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    TbGetGWorld(&savedPort, &savedDevice);
    GWorldPtr world = nullptr;
    if (TbNewGWorld(&world, 32, bounds, 0) != kTbNoErr || world == nullptr)
        return kBridgeErrMemory;
    TbSetGWorld(TbGWorldPort(world), nullptr);
    TbPixMap* map = TbGetGWorldPixMap(world);
    // The pixels of an off-screen world are never purged, so locking them does not fail.
    (void)TbLockPixels(map);
    const size_t rowBytes = size_t(map->rowBytes & kTbRowBytesMask);
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(map->baseAddr + y * rowBytes), width, 0xFFFFFFFFu);
    TbClipRect(bounds);
    DrawPictureInPort(picture, bounds, map);
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(map->baseAddr + y * rowBytes);
        uint32_t* target = image.pixels.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            target[x] = row[x] | 0xFF000000u;
    }
    TbUnlockPixels(map);
    TbSetGWorld(savedPort, savedDevice);
    TbDisposeGWorld(world);
    *out = std::move(image);
    return 0;
}

Handle HandleOfBytes(const std::vector<uint8_t>& bytes)
{
    if (gMemoryMgr == nullptr || bytes.size() > uint32_t(INT32_MAX))
        return nullptr;
    return gMemoryMgr->NewHandleFromData(bytes.data(), uint32_t(bytes.size()));
}

// The exported file's bytes; 0 or a bridge error.
int16_t ExportBytes(Handle picture, uint32_t subtype, int32_t quality, std::vector<uint8_t>* out)
{
    // GIF and WBMP have writers of their own, which draw the picture.
    if (subtype == kExportSubtypeGif || subtype == kExportSubtypeWbmp) {
        if (!CanDrawPictures())
            return kBridgeErrNoPlayer;
        Handle written = subtype == kExportSubtypeGif ? WriteGIF(picture) : PictureToWBMP(picture);
        if (written == nullptr)
            return kBridgeErrBadPicture;
        {
            HandleLockGuard lock(written);
            const auto* data = reinterpret_cast<const uint8_t*>(lock.Data());
            out->assign(data, data + TbGetHandleSize(written));
        }
        TbDisposeHandle(written);
        return 0;
    }
    NativeImageFormat format = NativeImageFormat::kUnknown;
    if (subtype == kExportSubtypePng)
        format = NativeImageFormat::kPng;
    else if (subtype == kExportSubtypeJpeg)
        format = NativeImageFormat::kJpeg;
    else if (subtype == kExportSubtypeTiff)
        format = NativeImageFormat::kTiff;
    else
        return kBridgeErrNoExporter;
    NativeImage image;
    if (int16_t err = RenderPicture(picture, &image); err != 0)
        return err;
    const int16_t err = NativeImageEncode(format, image, quality, out);
    if (err == kNativeImageErrMemory)
        return kBridgeErrMemory;
    return err == kNativeImageNoErr ? int16_t(0) : kBridgeErrBadPicture;
}

// A QuickDraw picture file: a 512-byte header, then the picture, its
// header words big-endian and a version opcode (0x1101 or 0x0011) after
// them. Its picture in a new toolbox handle (header words in the machine's
// order); null when the bytes are no picture file or memory ran out.
bool IsPictFile(const uint8_t* bytes, size_t size)
{
    if (size < kPictFileHeaderSize + kPictHeaderSize + 2)
        return false;
    const uint8_t* version = bytes + kPictFileHeaderSize + kPictHeaderSize;
    return (version[0] == 0x11 && version[1] == 0x01) || (version[0] == 0x00 && version[1] == 0x11);
}

Handle PictureOfPictFile(const uint8_t* bytes, size_t size)
{
    if (gMemoryMgr == nullptr || size - kPictFileHeaderSize > uint32_t(INT32_MAX))
        return nullptr;
    const auto length = uint32_t(size - kPictFileHeaderSize);
    Handle picture = gMemoryMgr->NewHandleFromData(bytes + kPictFileHeaderSize, length);
    if (picture != nullptr) {
        HandleLockGuard lock(picture);
        SwapPictHeader(lock.Data(), length);
    }
    return picture;
}

// The bridge's import as the picture values ask for it.
class BridgeImporter final : public PictureFileImporter {
public:
    Handle ImportPictureFile(VFile& file, int16_t* error) override { return ::ImportPictureFile(file, error); }
};
BridgeImporter sImporter;

struct ExporterEntry {
    uint32_t subtype;
    const char* name;
    const char* info;
    uint32_t fileType;
    uint32_t extension;
};

const ExporterEntry kExporters[] = {
    {kExportSubtypePng, "PNG", "Portable Network Graphics", 0x504E4766, 0x706E6720},    // 'PNGf', "png "
    {kExportSubtypeJpeg, "JPEG", "JPEG File Interchange Format", 0x4A504547, 0x6A706720},   // 'JPEG', "jpg "
    {kExportSubtypeGif, "GIF", "Graphics Interchange Format", 0x47494666, 0x67696620},  // 'GIFf', "gif "
    {kExportSubtypeTiff, "TIFF", "Tagged Image File Format", 0x54494646, 0x74696620},   // 'TIFF', "tif "
};

// The picture bytes of a QuickTime handle (big-endian header) as a toolbox handle.
Handle ToolboxPictureOf(QTHandle picture)
{
    return CopyPictureFromQuickTime(picture);
}

} // namespace

// --- start-up and shutdown ---

uint32_t QuickTimeStartup()
{
    return kPictureBridgeVersion;
}

void PictureModuleStartup()
{
    sVersion = QuickTimeStartup();
    if (sVersion == 0)
        return;
    SetPictureFileImporter(sImporter);
}

void PictureModuleShutdown()
{
    if (sVersion != 0)
        ResetPictureFileImporter();
    sVersion = 0;
}

uint32_t GetQuickTimeVersion()
{
    return sVersion;
}

// --- import ---

Handle ImportPictureFile(VFile& file, int16_t* error)
{
    int16_t err = kPictErrImport;
    Handle picture = nullptr;
    VFileStream stream(&file);
    if (stream.OpenReading() == 0) {
        const uint32_t size = stream.GetSize();
        std::vector<uint8_t> bytes;
        bool have = true;
        try {
            bytes.resize(size);
        } catch (const std::bad_alloc&) {
            err = kPictErrMemory;
            have = false;
        }
        uint32_t count = size;
        if (have && size > 0 && (stream.GetData(bytes.data(), &count) != 0 || count != size))
            have = false;
        // The bytes are read already; closing a reading stream loses nothing.
        (void)stream.CloseReading();
        if (have && size > 0 && NativeImageFormatOf(bytes.data(), bytes.size()) == NativeImageFormat::kUnknown
            && IsPictFile(bytes.data(), bytes.size())) {
            picture = PictureOfPictFile(bytes.data(), bytes.size());
            err = picture != nullptr ? int16_t(0) : kPictErrMemory;
        } else if (have && size > 0) {
            picture = ImportBytes(bytes.data(), bytes.size(), &err);
        }
    }
    if (error != nullptr)
        *error = picture != nullptr ? int16_t(0) : err;
    return picture;
}

Handle ImportPictureFromData(Handle data, int16_t* error)
{
    if (data == nullptr || sVersion < kPictureBridgeVersion) {
        if (error != nullptr)
            *error = kPictErrImport;
        return nullptr;
    }
    HandleLockGuard lock(data);
    return ImportBytes(reinterpret_cast<const uint8_t*>(lock.Data()), size_t(TbGetHandleSize(data)), error);
}

// --- export ---

Handle ExportPictureToHandle(Handle picture, uint32_t subtype)
{
    if (sVersion < kPictureBridgeVersion)
        return nullptr;
    std::vector<uint8_t> bytes;
    if (ExportBytes(picture, subtype, kDefaultJpegQuality, &bytes) != 0)
        return nullptr;
    return HandleOfBytes(bytes);
}

int16_t ExportPictureToFile(VFile& file, Handle picture, uint32_t subtype, bool, bool chooseFlag, VFile** outFile)
{
    if (outFile != nullptr)
        *outFile = nullptr;
    if (chooseFlag || sVersion == 0)
        return kBridgeErrNotAvailable;
    std::vector<uint8_t> bytes;
    if (int16_t err = ExportBytes(picture, subtype, kDefaultJpegQuality, &bytes); err != 0)
        return err;
    int16_t err = file.Create(/*replace=*/true);
    if (err != 0)
        return err;
    // The file was only created here; the stream opens it again and answers its own errors.
    (void)file.Close();
    VFileStream stream(&file);
    err = stream.OpenWriting();
    if (err == 0)
        err = stream.PutData(bytes.data(), uint32_t(bytes.size()));
    const int16_t closeErr = stream.CloseWriting(/*setSize=*/true);
    return err != 0 ? err : closeErr;
}

VArrayListPtrOf<VQT_IEComponentInfo*>* ListExportComponents(uint32_t componentType)
{
    auto* list = new VArrayListPtrOf<VQT_IEComponentInfo*>();
    if (sVersion < kPictureBridgeVersion || componentType != kGraphicsExporterType)
        return list;
    for (const ExporterEntry& entry : kExporters) {
        auto* info = new VQT_IEComponentInfo;
        info->fComponentType = kGraphicsExporterType;
        info->fComponentSubtype = entry.subtype;
        info->fName.FromCString(entry.name, /*sourceIsAnsi=*/1);
        info->fInfo.FromCString(entry.info, /*sourceIsAnsi=*/1);
        info->fFileType = entry.fileType;
        info->fCreator = 0;
        info->fExtension = entry.extension;
        list->AddTail(info);
    }
    return list;
}

// --- compression ---

int16_t CompressPictureWithCodec(QTHandle source, QTHandle destination, const SpatialSettings& settings)
{
    if (source == nullptr || destination == nullptr)
        return kBridgeErrBadPicture;
    if (settings.codecType != kCodecTypeJpeg)
        return kBridgeErrNotAvailable;
    Handle picture = ToolboxPictureOf(source);
    if (picture == nullptr)
        return kBridgeErrMemory;
    // The codec's loss is kept: the picture is encoded at the quality and
    // decoded again, as a compressed picture would draw.
    const int32_t quality = int32_t(std::min<uint32_t>(settings.spatialQuality, kMaxSpatialQuality)) * 100
        / kMaxSpatialQuality;
    std::vector<uint8_t> jpeg;
    int16_t err = ExportBytes(picture, kExportSubtypeJpeg, quality, &jpeg);
    TbDisposeHandle(picture);
    if (err != 0)
        return err;
    int16_t importErr = 0;
    Handle compressed = ImportBytes(jpeg.data(), jpeg.size(), &importErr);
    if (compressed == nullptr)
        return importErr == kPictErrMemory ? kBridgeErrMemory : kBridgeErrBadPicture;
    QTHandle bytes = CopyPictureToQuickTime(compressed);
    TbDisposeHandle(compressed);
    if (bytes == nullptr)
        return kBridgeErrMemory;
    const uint32_t size = QTGetHandleSize(bytes);
    err = QTSetHandleSize(destination, size) ? int16_t(0) : kBridgeErrMemory;
    if (err == 0 && size > 0) {
        std::memcpy(QTLockHandle(destination), QTLockHandle(bytes), size);
        QTUnlockHandle(destination);
        QTUnlockHandle(bytes);
    }
    QTDisposeHandle(bytes);
    return err;
}

QTHandle NewEmptyQTPicture()
{
    // A version 2 picture with an empty frame: header, version opcode and
    // header opcode, end of picture; big-endian throughout.
    static const uint8_t kEmpty[] = {
        0x00, 0x2A, 0, 0, 0, 0, 0, 0, 0, 0,        // size, frame
        0x00, 0x11, 0x02, 0xFF,                    // version 2
        0x0C, 0x00, 0xFF, 0xFE, 0x00, 0x00,        // header: extended version 2
        0x00, 0x48, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00,   // 72 dpi
        0, 0, 0, 0, 0, 0, 0, 0,                    // source rectangle
        0, 0, 0, 0,                                // reserved
        0x00, 0xFF,                                // end
    };
    QTHandle picture = QTNewHandle(sizeof kEmpty);
    if (picture != nullptr) {
        std::memcpy(QTLockHandle(picture), kEmpty, sizeof kEmpty);
        QTUnlockHandle(picture);
    }
    return picture;
}

void DisposeQTPicture(QTHandle picture)
{
    QTDisposeHandle(picture);
}

// --- drawing ---

int16_t DrawQTPictureDIB(NativeDeviceContext* dc, QTHandle picture, const Rect& destination)
{
    const int32_t width = int32_t(destination.right) - destination.left;
    const int32_t height = int32_t(destination.bottom) - destination.top;
    if (dc == nullptr || picture == nullptr || width <= 0 || height <= 0)
        return kBridgeErrBadPicture;
    Handle toolbox = ToolboxPictureOf(picture);
    if (toolbox == nullptr)
        return kBridgeErrMemory;
    NativeImage image;
    int16_t err = RenderPicture(toolbox, &image);
    TbDisposeHandle(toolbox);
    if (err != 0)
        return err;
    NativeBitmapRef bitmap = NativeBitmapCreate(image.width, image.height);
    NativeDCRef source = bitmap != nullptr ? NativeDCCreateForBitmap(bitmap) : nullptr;
    if (source == nullptr) {
        NativeBitmapDelete(bitmap);
        return kBridgeErrMemory;
    }
    std::copy(image.pixels.begin(), image.pixels.end(), NativeBitmapPixels(bitmap));
    if (width == image.width && height == image.height)
        // Drawing answers nothing to its caller: a failed blit shows as an undrawn rectangle.
        (void)NativeDCBitBlt(dc, destination.left, destination.top, width, height, source, 0, 0, kNativeRopSrcCopy);
    else
        // As above: a failed stretch shows as an undrawn rectangle.
        (void)NativeDCStretchBlt(dc, destination.left, destination.top, width, height, source, 0, 0, image.width,
            image.height, kNativeRopSrcCopy);
    NativeDCDelete(source);
    NativeBitmapDelete(bitmap);
    return 0;
}
