/*
 * Takes pictures through the bridge in both directions: image bytes and files are imported into
 * picture handles, which are then exported, compressed or drawn, and the resulting pixels are
 * compared with a small known image. The fixture starts the picture module before each test with
 * no player registered, and shuts it down afterwards. Tests that render a picture first create a
 * DirectPicturePlayer, because export returns null without one. The tests dispose the handles they
 * obtain. Where ImageMagick is installed, its tools supply the files to import and measure the
 * exported ones.
 */
#include "framework/graphics/PictureBridge.h"
#include "framework/graphics/PictureDrawHooks.h"
#include "framework/graphics/PictureDrawing.h"

#include "framework/graphics/tests/ImageTestSupport.h"

#include "framework/core/VArrayListOf.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/VFile.h"
#include "framework/graphics/GIFWriter.h"
#include "framework/graphics/VCachedBitmap.h"
#include "framework/graphics/VImageData.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"

#include <gtest/gtest.h>

#include <memory>

namespace PictureBridgeTest_local {

using namespace imagetest;

namespace {

// Gives each test a freshly started picture module, so that no test depends on what an earlier one
// left registered.
class PictureBridgeTest : public testing::Test {
protected:
    // No picture player unless a test makes one: an earlier test of the
    // same program may have started the painting layer, which installs one.
    void SetUp() override
    {
        UnregisterPictureDrawing();
        PictureModuleStartup();
    }
    void TearDown() override { PictureModuleShutdown(); }
};

// 13 x 7: four flat quarters and a black diagonal, few colours (a GIF holds
// them exactly) in flat areas (JPEG keeps them close).
NativeImage Sample()
{
    NativeImage image;
    image.width = 13;
    image.height = 7;
    // Pixels are appended row by row, 91 in all, and the diagonal is tested first so that it wins
    // over the quarters. For example (3, 3) is black, (5, 3) red, (6, 3) green, (5, 4) blue and
    // (6, 4) white.
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            image.pixels.push_back(x == y ? 0xFF000000
                    : y < 4               ? (x < 6 ? 0xFFFF0000 : 0xFF00C000)
                                          : (x < 6 ? 0xFF2040FF : 0xFFFFFFFF));
    return image;
}

// Copies the bytes into a new handle, which the caller must dispose.
Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    return gMemoryMgr->NewHandleFromData(bytes.data(), uint32_t(bytes.size()));
}

// The handle stays locked while its bytes are copied. The result is independent of the handle, so
// callers may dispose it straight afterwards; this function does not.
std::vector<uint8_t> BytesOf(Handle h)
{
    HandleLockGuard lock(h);
    const auto* data = reinterpret_cast<const uint8_t*>(lock.Data());
    return std::vector<uint8_t>(data, data + TbGetHandleSize(h));
}

// Encodes the sample as PNG and imports it, handing the picture to the caller to dispose. The
// checks here do not stop the test, since a fatal assertion cannot return from a function with a
// result, so callers assert that the picture is not null.
Handle ImportSample()
{
    std::vector<uint8_t> png;
    EXPECT_EQ(NativeImageEncode(NativeImageFormat::kPng, Sample(), 0, &png), kNativeImageNoErr);
    Handle data = HandleOf(png);
    // Starts at a value other than success, so the check for 0 passes only if the import stores
    // its result.
    int16_t error = -1;
    Handle picture = ImportPictureFromData(data, &error);
    EXPECT_EQ(error, 0);
    TbDisposeHandle(data);
    return picture;
}

// One image format with its file extension and exporter subtype. The tolerance applies to imported
// files; the export test sets its own limits by subtype.
struct FormatCase {
    const char* extension;
    uint32_t subtype;
    int32_t tolerance;   // per channel; JPEG is lossy
};

const FormatCase kFormats[] = {
    {"png", kExportSubtypePng, 0},
    {"jpg", kExportSubtypeJpeg, 48},
    {"gif", kExportSubtypeGif, 0},
    {"tif", kExportSubtypeTiff, 0},
};

} // namespace

TEST_F(PictureBridgeTest, ImportsImageMagickFilesWithTheirSizeAndPixels)
{
    if (!HaveImageMagick())
        GTEST_SKIP() << "ImageMagick is not installed";
    const NativeImage sample = Sample();
    // All formats are converted from this one uncompressed file, so any difference found later
    // comes from the conversion or the import.
    const std::string ppm = TempPath("bridge.ppm");
    WritePpm(ppm, sample);
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.extension);
        const std::string path = TempPath(std::string("bridge.") + c.extension);
        // A nonzero status means that convert failed. Stopping here keeps a missing file from
        // being reported as an import error.
        ASSERT_EQ(std::system(("convert " + ppm + " -quality 95 " + path).c_str()), 0);

        VFile file(path.c_str(), kCharSetUTF8);
        int16_t error = -1;
        Handle picture = ImportPictureFile(file, &error);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(error, 0);
        NativeImage imported;
        ASSERT_TRUE(ReadDirectPicture(picture, &imported));
        EXPECT_EQ(imported.width, sample.width);
        EXPECT_EQ(imported.height, sample.height);
        EXPECT_LE(LargestDifference(imported, sample), c.tolerance);
        TbDisposeHandle(picture);

        // The same bytes from memory.
        Handle data = HandleOf(ReadFile(path));
        picture = ImportPictureFromData(data, &error);
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(ReadDirectPicture(picture, &imported));
        EXPECT_LE(LargestDifference(imported, sample), c.tolerance);
        TbDisposeHandle(picture);
        TbDisposeHandle(data);
    }
}

TEST_F(PictureBridgeTest, PictureValuesLoadImageFilesThroughTheBridge)
{
    std::vector<uint8_t> png;
    ASSERT_EQ(NativeImageEncode(NativeImageFormat::kPng, Sample(), 0, &png), kNativeImageNoErr);
    const std::string path = TempPath("value.png");
    WriteFile(path, png.data(), png.size());
    VFile file(path.c_str(), kCharSetUTF8);
    // No import function is called here: constructing the value from a file must reach the bridge
    // by itself and decode the PNG.
    VPictData data(file);
    ASSERT_TRUE(data.HasData());
    EXPECT_EQ(data.GetWidth(), 13);
    EXPECT_EQ(data.GetHeight(), 7);
    EXPECT_EQ(data.GetFirstError(), 0);
}

TEST_F(PictureBridgeTest, BadFilesGiveTheImportErrors)
{
    std::vector<uint8_t> png;
    ASSERT_EQ(NativeImageEncode(NativeImageFormat::kPng, Sample(), 0, &png), kNativeImageNoErr);
    // Forty bytes hold the PNG signature (8) and the header chunk (25), then only 7 bytes of the
    // next chunk. The size can be read, but no pixels can.
    const std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    // A GIF whose screen claims 65535 x 65535 pixels in 40 bytes.
    const std::vector<uint8_t> hugeGif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0,
        0xFF, 0xFF, 0xFF, 0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
    for (const std::vector<uint8_t>* bytes : {&truncated, &text, &hugeGif}) {
        // The three inputs differ in length, so the length in the trace tells which one failed.
        SCOPED_TRACE(bytes->size());
        Handle data = HandleOf(*bytes);
        // Starts at success, so the error code seen below must have been stored by the import.
        int16_t error = 0;
        EXPECT_EQ(ImportPictureFromData(data, &error), nullptr);
        EXPECT_EQ(error, kPictErrImport);
        TbDisposeHandle(data);

        const std::string path = TempPath("bad.png");
        WriteFile(path, bytes->data(), bytes->size());
        VFile file(path.c_str(), kCharSetUTF8);
        error = 0;
        EXPECT_EQ(ImportPictureFile(file, &error), nullptr);
        EXPECT_EQ(error, kPictErrImport);
    }
    // A file that does not exist gives the same error code as one that cannot be decoded.
    VFile missing(TempPath("no-such-file.png").c_str(), kCharSetUTF8);
    int16_t error = 0;
    EXPECT_EQ(ImportPictureFile(missing, &error), nullptr);
    EXPECT_EQ(error, kPictErrImport);
}

TEST_F(PictureBridgeTest, WithoutStartUpNothingIsImportedOrExported)
{
    PictureModuleShutdown();
    EXPECT_EQ(GetQuickTimeVersion(), 0u);
    std::vector<uint8_t> png;
    ASSERT_EQ(NativeImageEncode(NativeImageFormat::kPng, Sample(), 0, &png), kNativeImageNoErr);
    Handle data = HandleOf(png);
    EXPECT_EQ(ImportPictureFromData(data), nullptr);
    // Even with the module shut down the caller gets a list object, an empty one rather than null,
    // and owns it.
    std::unique_ptr<VArrayListPtrOf<VQT_IEComponentInfo*>> list(ListExportComponents(kGraphicsExporterType));
    EXPECT_TRUE(list->IsEmpty());
    TbDisposeHandle(data);
    // Starting again shows that a shutdown is not final, and gives the shutdown in TearDown a
    // started module to act on.
    PictureModuleStartup();
    EXPECT_EQ(GetQuickTimeVersion(), kPictureBridgeVersion);
}

TEST_F(PictureBridgeTest, ExportsEveryFormatThatReadsBackAsThePicture)
{
    DirectPicturePlayer player;
    Handle picture = ImportSample();
    ASSERT_NE(picture, nullptr);
    // Asked once, before the loop. Without the tools the decoder checks still run, and only the
    // outside check of the size is left out.
    const bool magick = HaveImageMagick();
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.extension);
        Handle exported = ExportPictureToHandle(picture, c.subtype);
        ASSERT_NE(exported, nullptr);
        // The bytes are copied out so that the handle can be disposed before any assertion is able
        // to leave the test.
        const std::vector<uint8_t> bytes = BytesOf(exported);
        TbDisposeHandle(exported);
        NativeImage decoded;
        ASSERT_EQ(NativeImageDecode(bytes.data(), bytes.size(), &decoded), kNativeImageNoErr);
        EXPECT_EQ(decoded.width, 13);
        EXPECT_EQ(decoded.height, 7);
        // The GIF's white is transparent; the JPEG exporter's quality
        // blurs the one-pixel diagonal, so its pixels are judged on average.
        if (c.subtype == kExportSubtypeJpeg) {
            EXPECT_LE(MeanDifference(decoded, Sample()), 24.0) << "swapped or lost channels differ by 100 and more";
        } else if (c.subtype != kExportSubtypeGif) {
            // Only PNG and TIFF get here, and they must return every pixel unchanged. For GIF the
            // size alone is compared.
            EXPECT_EQ(LargestDifference(decoded, Sample()), 0);
        }
        if (magick) {
            const std::string path = TempPath(std::string("exported.") + c.extension);
            WriteFile(path, bytes.data(), bytes.size());
            EXPECT_EQ(CommandOutput("identify -format '%w %h' " + path), "13 7");
        }
    }
    // A subtype without an exporter gives null, even though a player is present and the picture is
    // valid.
    EXPECT_EQ(ExportPictureToHandle(picture, FourCC("BMPf")), nullptr);
    TbDisposeHandle(picture);
}

TEST_F(PictureBridgeTest, ExportNeedsAPlayerToRenderThePicture)
{
    // No player is created in this test, so the picture is imported but nothing can draw it.
    Handle picture = ImportSample();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(ExportPictureToHandle(picture, kExportSubtypePng), nullptr)
        << "a white image would be a failure reported as success";
    TbDisposeHandle(picture);
}

TEST_F(PictureBridgeTest, ExportToFileWritesTheFileOrSaysWhyNot)
{
    DirectPicturePlayer player;
    Handle picture = ImportSample();
    ASSERT_NE(picture, nullptr);
    const std::string path = TempPath("to-file.png");
    VFile file(path.c_str(), kCharSetUTF8);
    // Points at a real object beforehand, so finding null afterwards proves that the call cleared
    // it.
    VFile* chosen = reinterpret_cast<VFile*>(&file);
    EXPECT_EQ(ExportPictureToFile(file, picture, kExportSubtypePng, /*settingsFlag=*/true, false, &chosen), 0);
    EXPECT_EQ(chosen, nullptr);
    const std::vector<uint8_t> bytes = ReadFile(path);
    NativeImage decoded;
    ASSERT_EQ(NativeImageDecode(bytes.data(), bytes.size(), &decoded), kNativeImageNoErr);
    EXPECT_EQ(LargestDifference(decoded, Sample()), 0);

    // Choosing a file interactively is refused with its own code, distinct from the one for an
    // unknown subtype below. Both calls also pass null for the chosen file.
    EXPECT_EQ(ExportPictureToFile(file, picture, kExportSubtypePng, false, /*chooseFlag=*/true, nullptr),
        kBridgeErrNotAvailable);
    EXPECT_EQ(ExportPictureToFile(file, picture, FourCC("XXXX"), false, false, nullptr), kBridgeErrNoExporter);
    TbDisposeHandle(picture);
}

TEST_F(PictureBridgeTest, ListsTheGraphicsExporters)
{
    std::unique_ptr<VArrayListPtrOf<VQT_IEComponentInfo*>> list(ListExportComponents(kGraphicsExporterType));
    ASSERT_EQ(list->GetCount(), 4);
    std::vector<uint32_t> subtypes;
    // The list counts from 1, so the last valid index is the count itself.
    for (int32_t i = 1; i <= list->GetCount(); ++i) {
        VQT_IEComponentInfo* info = list->GetAt(i);
        EXPECT_EQ(info->fComponentType, kGraphicsExporterType);
        EXPECT_GT(info->fName.GetLength(), 0);
        subtypes.push_back(info->fComponentSubtype);
    }
    // The order is checked along with the contents: PNG, JPEG, GIF, TIFF.
    EXPECT_EQ(subtypes, (std::vector<uint32_t>{kExportSubtypePng, kExportSubtypeJpeg, kExportSubtypeGif,
                            kExportSubtypeTiff}));
    list->RemoveAll(/*keep=*/false);
    std::unique_ptr<VArrayListPtrOf<VQT_IEComponentInfo*>> importers(ListExportComponents(kGraphicsImporterType));
    // Importing works through the bridge without being offered as components, so this list is
    // empty while the module is running.
    EXPECT_TRUE(importers->IsEmpty());
}

TEST_F(PictureBridgeTest, CompressionKeepsThePictureWithinTheCodecsLoss)
{
    DirectPicturePlayer player;
    Handle picture = ImportSample();
    ASSERT_NE(picture, nullptr);
    QTHandle source = CopyPictureToQuickTime(picture);
    // The compressor writes its result into an existing picture, so an empty one has to be made
    // first.
    QTHandle destination = NewEmptyQTPicture();
    ASSERT_NE(destination, nullptr);
    SpatialSettings settings;
    settings.spatialQuality = 1024;
    ASSERT_EQ(CompressPictureWithCodec(source, destination, settings), 0);
    Handle compressed = CopyPictureFromQuickTime(destination);
    NativeImage image;
    ASSERT_TRUE(ReadDirectPicture(compressed, &image));
    EXPECT_EQ(image.width, 13);
    // Uses the same limit per channel as the imported JPEG files.
    EXPECT_LE(LargestDifference(image, Sample()), 48);

    // Only the codec differs from the call that succeeded, so the refusal must come from the codec
    // and not from the pictures.
    settings.codecType = FourCC("rle ");
    EXPECT_EQ(CompressPictureWithCodec(source, destination, settings), kBridgeErrNotAvailable);
    TbDisposeHandle(compressed);
    TbDisposeHandle(picture);
    QTDisposeHandle(source);
    DisposeQTPicture(destination);
}

TEST_F(PictureBridgeTest, AnEmptyPictureHasAnEmptyFrame)
{
    QTHandle empty = NewEmptyQTPicture();
    ASSERT_NE(empty, nullptr);
    Handle picture = CopyPictureFromQuickTime(empty);
    // Starts at -1 so that the zeros below must have been written by the call.
    int32_t width = -1, height = -1;
    {
        // The inner scope releases the lock before the handle is disposed.
        HandleLockGuard lock(picture);
        GetPictFrameSize(lock.Data(), uint32_t(TbGetHandleSize(picture)), false, &width, &height);
    }
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    TbDisposeHandle(picture);
    DisposeQTPicture(empty);
}

TEST_F(PictureBridgeTest, DrawsAPictureIntoADeviceContextAtSizeOrStretched)
{
    DirectPicturePlayer player;
    // Two pixels, red then blue, so that a shift, a stretch or swapped channels each show up in
    // the row.
    NativeImage two = Filled(2, 1, 0xFFFF0000);
    two.pixels[1] = 0xFF0000FF;
    Handle picture = PictureOf(two);
    QTHandle quickTime = CopyPictureToQuickTime(picture);
    struct Case {
        // The order is top, left, bottom, right. The first case is 2 wide at x = 1, the picture's
        // own size; the second is 4 wide from x = 0, so each source pixel covers two.
        Rect destination;
        std::vector<uint32_t> row;   // the canvas's 5 pixels
    };
    const Case cases[] = {
        {Rect{0, 1, 1, 3}, {0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF, 0xFFFFFFFF}},
        {Rect{0, 0, 1, 4}, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination.right);
        NativeBitmapRef bitmap = NativeBitmapCreate(5, 1);
        // White marks the pixels that drawing must leave alone, such as x = 0, 3 and 4 in the
        // first case.
        NativeBitmapFill(bitmap, 0xFFFFFFFF);
        NativeDCRef dc = NativeDCCreateForBitmap(bitmap);
        ASSERT_EQ(DrawQTPictureDIB(dc, quickTime, c.destination), 0);
        // The alpha bits are forced on before comparing, so only the colours are judged.
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(NativeBitmapGetPixel(bitmap, x, 0) | 0xFF000000u, c.row[size_t(x)]) << x;
        // The device context draws into the bitmap, so it goes first.
        NativeDCDelete(dc);
        NativeBitmapDelete(bitmap);
    }
    EXPECT_EQ(DrawQTPictureDIB(nullptr, quickTime, Rect{0, 0, 1, 1}), kBridgeErrBadPicture);
    QTDisposeHandle(quickTime);
    TbDisposeHandle(picture);
}

TEST_F(PictureBridgeTest, AFrameTooLargeToRenderIsRefusedBeforeAllocating)
{
    // With a player present, a missing player cannot be the reason for the refusals below.
    DirectPicturePlayer player;
    // A bare header whose frame claims 32,000 squared: a billion pixels.
    const int16_t header[6] = {12, 0, 0, 32000, 32000, 0x00FF};
    // The frame is 1,024,000,000 pixels, about 4 GB at four bytes each, yet the handle holds only
    // 12 bytes. Export, the GIF writer and the cached bitmap must each refuse it.
    Handle picture = gMemoryMgr->NewHandleFromData(header, sizeof header);
    EXPECT_EQ(ExportPictureToHandle(picture, kExportSubtypePng), nullptr);
    EXPECT_EQ(WriteGIF(picture), nullptr);
    VCachedBitmap bitmap(picture, nullptr, 0, 0);
    EXPECT_TRUE(bitmap.IsEmpty());
    TbDisposeHandle(picture);
}

} // namespace PictureBridgeTest_local
