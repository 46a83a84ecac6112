/*
 * Checks offscreen bitmaps by building them from small known images, drawing them and comparing
 * single pixels. The images go in as pictures through FromImage, and drawing lands either in a
 * Canvas given by its device context or, through PortCanvas, in the toolbox's current port.
 * Canvas::Row turns a line of pixels into letters, so an expected result reads as a string.
 * Bitmaps made with new or by GetResBitmap are reference counted and end with Release, while those
 * on the stack end with their scope. The port tests swap the screen hooks and the cache test swaps
 * the caching policy, and each puts them back.
 */
#include "framework/graphics/VCachedBitmap.h"

#include "framework/graphics/tests/ColorIconSample.h"
#include "framework/graphics/tests/ImageTestSupport.h"

#include "framework/core/VMemoryMgr.h"

#include "platform/native/NativeBlt.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbPalette.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace VCachedBitmapTest_local {

using namespace imagetest;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kGrey = 0xFF808080;

// A bitmap with a device context to draw into, filled with one colour.
class Canvas {
public:
    Canvas(int32_t width, int32_t height, uint32_t fill)
        : fBitmap(NativeBitmapCreate(width, height)), fDC(NativeDCCreateForBitmap(fBitmap))
    {
        NativeBitmapFill(fBitmap, fill);
    }
    // The context goes first because it was created for the bitmap and still refers to it.
    ~Canvas()
    {
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
    }
    // A copy would delete the same bitmap and context a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    NativeDeviceContext* DC() const { return fDC; }
    // Forces the alpha byte to 255, so a pixel whose alpha was left at 0 by drawing still compares
    // equal to the opaque colour constants.
    uint32_t At(int32_t x, int32_t y) const { return NativeBitmapGetPixel(fBitmap, x, y) | 0xFF000000u; }
    // One row as letters: R G B W K (black) and . for anything else.
    std::string Row(int32_t y, int32_t width) const
    {
        std::string row;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = At(x, y);
            row += p == kRed ? 'R' : p == kGreen ? 'G' : p == kBlue ? 'B' : p == kWhite ? 'W' : p == kBlack ? 'K' : '.';
        }
        return row;
    }

private:
    // Must stay declared before fDC: members are initialised in this order, and the context is
    // created from the finished bitmap.
    NativeBitmapRef fBitmap;
    NativeDCRef fDC;
};

// A 4 x 2 bitmap: R G B K over K B G R.
NativeImage Stripes()
{
    NativeImage image;
    image.width = 4;
    image.height = 2;
    image.pixels = {kRed, kGreen, kBlue, kBlack, kBlack, kBlue, kGreen, kRed};
    return image;
}

class VCachedBitmapTest : public testing::Test {
protected:
    // Builds a bitmap from an image and an optional mask, both passed as pictures. The caller
    // holds the one reference and must call Release.
    VCachedBitmap* FromImage(const NativeImage& image, const NativeImage* mask = nullptr)
    {
        Handle picture = PictureOf(image);
        Handle maskPicture = mask != nullptr ? PictureOf(*mask) : nullptr;
        auto* bitmap = new VCachedBitmap(picture, maskPicture, 0, 0);
        // The pictures are disposed of before any test looks at the bitmap, so its pixels must not
        // depend on these handles.
        TbDisposeHandle(picture);
        if (maskPicture != nullptr)
            TbDisposeHandle(maskPicture);
        return bitmap;
    }

    DirectPicturePlayer fPlayer;
};

// The desktop port draws into a canvas for the tests that draw into the
// current port.
class PortCanvas {
public:
    // Installs the hooks before asking for the window manager's port, and remembers the previous
    // port for the destructor.
    PortCanvas(int32_t width, int32_t height)
        : fCanvas(width, height, kWhite)
    {
        TbScreenHooks hooks;
        hooks.desktopSurface = [](void* context) { return static_cast<Canvas*>(context)->DC(); };
        // The hook keeps the address of this member, so the object must not move while the hooks
        // are installed; copying is ruled out for the same reason.
        hooks.context = &fCanvas;
        TbSetScreenHooks(hooks);
        fSavedPort = TbGetPort();
        TbSetPort(TbGetWindowManagerPort());
    }
    // The saved port comes back first, and the hooks are cleared while fCanvas still exists, since
    // members are destroyed only after this body.
    ~PortCanvas()
    {
        TbSetPort(fSavedPort);
        TbSetScreenHooks({});
    }
    PortCanvas(const PortCanvas&) = delete;
    PortCanvas& operator=(const PortCanvas&) = delete;

    const Canvas& Pixels() const { return fCanvas; }

private:
    Canvas fCanvas;
    GrafPtr fSavedPort = nullptr;
};

} // namespace

TEST_F(VCachedBitmapTest, APictureBecomesAnOpaqueBitmapOfItsFrame)
{
    VCachedBitmap* bitmap = FromImage(Stripes());
    ASSERT_FALSE(bitmap->IsEmpty());
    EXPECT_EQ(bitmap->Width(), 4);
    EXPECT_EQ(bitmap->Height(), 2);
    EXPECT_FALSE(bitmap->HasAlpha());
    EXPECT_EQ(bitmap->PixelAt(0, 0), kRed);
    EXPECT_EQ(bitmap->PixelAt(3, 1), kRed);
    EXPECT_EQ(bitmap->PixelAt(1, 1), kBlue);
    bitmap->Release();

    VCachedBitmap empty(nullptr, nullptr, 0, 0);
    EXPECT_TRUE(empty.IsEmpty());
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    // A Rect lists top, left, bottom, right, so this one is 4 wide and 2 high.
    const Rect rect{0, 0, 2, 4};
    EXPECT_FALSE(empty.Draw(rect, false, white, false)) << "an empty bitmap draws nothing";
}

TEST_F(VCachedBitmapTest, AMaskGivesPremultipliedAlphaDarkOpaqueWhiteClear)
{
    NativeImage image = Filled(3, 1, 0xFFC08040);
    NativeImage mask = Filled(3, 1, kBlack);
    mask.pixels[1] = kWhite;
    // With alpha 127 the colour C0 80 40 becomes 192 * 127 / 255 = 95 (5F), 128 * 127 / 255 = 63
    // (3F) and 64 * 127 / 255 = 31 (1F).
    mask.pixels[2] = kGrey;
    VCachedBitmap* bitmap = FromImage(image, &mask);
    ASSERT_TRUE(bitmap->HasAlpha());
    EXPECT_EQ(bitmap->PixelAt(0, 0), 0xFFC08040u) << "black mask: opaque";
    EXPECT_EQ(bitmap->PixelAt(1, 0), 0x00000000u) << "white mask: clear, colour 0";
    // Grey 0x80: alpha 255 - 128 = 127, each colour * 127 / 255, truncated.
    EXPECT_EQ(bitmap->PixelAt(2, 0), 0x7F5F3F1Fu);
    bitmap->Release();
}

TEST_F(VCachedBitmapTest, ScaledDrawingCopiesAtSizeAndStretchesOtherwise)
{
    VCachedBitmap* bitmap = FromImage(Stripes());
    struct Case {
        const char* name;
        int32_t width, height;
        std::vector<std::string> rows;
    };
    // For five columns the formula gives 1 * 4 / 10 = 0, then 1, 2, 2 and 3, so the blue column is
    // the one doubled. In the taller case each source row is simply used twice.
    const Case cases[] = {
        {"exact size", 4, 2, {"RGBKW", "KBGRW", "WWWWW", "WWWWW"}},
        // Column k takes source column (2k + 1) * 4 / 10.
        {"one pixel wider", 5, 2, {"RGBBK", "KBGGR", "WWWWW", "WWWWW"}},
        {"same width, taller", 4, 4, {"RGBKW", "RGBKW", "KBGRW", "KBGRW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The canvas is as large as the largest case, so the W letters show that nothing is
        // painted beyond the requested size.
        Canvas canvas(5, 4, kWhite);
        bitmap->DrawScaled(canvas.DC(), 0, 0, c.width, c.height, kNativeRopSrcCopy);
        for (int32_t y = 0; y < 4; ++y)
            EXPECT_EQ(canvas.Row(y, 5), c.rows[size_t(y)]) << "row " << y;
    }
    bitmap->Release();
}

// Both routes must give the same result. Blue sits in column 2 of the first row and column 1 of
// the second, and there the white canvas has to show through.
TEST_F(VCachedBitmapTest, TransparentDrawingLeavesTheColourOutBothWays)
{
    VCachedBitmap* bitmap = FromImage(Stripes());
    const RGBColor blue{0, 0, 0xFFFF};
    const Rect rect{0, 0, 2, 4};
    for (bool masked : {false, true}) {
        SCOPED_TRACE(masked ? "masked" : "transparent blit");
        // A new canvas for each pass, so the second route cannot pass on pixels left by the first.
        Canvas canvas(4, 2, kWhite);
        if (masked)
            bitmap->DrawTransparentMasked(canvas.DC(), rect, blue);
        else
            bitmap->DrawTransparent(canvas.DC(), rect, blue, false);
        EXPECT_EQ(canvas.Row(0, 4), "RGWK");
        EXPECT_EQ(canvas.Row(1, 4), "KWGR");
    }
    bitmap->Release();
}

TEST_F(VCachedBitmapTest, AlphaDrawingBlendsAndOnWhiteLeavesClearPixelsUnpainted)
{
    // The first pixel is opaque red and the second fully clear. On a green canvas a clear pixel
    // painted white or black would show up at once.
    NativeImage image = Filled(2, 1, kRed);
    NativeImage mask = Filled(2, 1, kBlack);
    mask.pixels[1] = kWhite;
    VCachedBitmap* bitmap = FromImage(image, &mask);
    {
        Canvas canvas(2, 1, kGreen);
        bitmap->DrawAlpha(canvas.DC(), 0, 0, 2, 1, false);
        EXPECT_EQ(canvas.Row(0, 2), "RG");
    }
    {
        // The printer's way: the page keeps its pixels where the image is clear.
        Canvas canvas(2, 1, kGreen);
        bitmap->DrawAlphaOnWhite(canvas.DC(), 0, 0, 2, 1);
        EXPECT_EQ(canvas.Row(0, 2), "RG");
    }
    bitmap->Release();
}

TEST_F(VCachedBitmapTest, DrawingInThePortTilesFromTheTopLeft)
{
    PortCanvas port(110, 40);
    VCachedBitmap* tile = FromImage(Filled(32, 32, kRed));
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    // The rectangle is 100 wide and 30 high. Whole 32-pixel tiles are laid until it is covered,
    // which takes four across and one down.
    tile->DrawTiled(Rect{0, 0, 30, 100}, false, white, false);
    // Four tiles in one row: the fourth reaches past the rectangle to 128,
    // clipped by the canvas at 110; the row reaches to 32 below.
    EXPECT_EQ(port.Pixels().At(0, 0), kRed);
    EXPECT_EQ(port.Pixels().At(109, 31), kRed);
    EXPECT_EQ(port.Pixels().At(5, 32), kWhite) << "one row only";
    tile->Release();

    // The second canvas takes over the hooks while the first still exists. Destruction runs in
    // reverse, so the port it saved comes back before the first canvas restores its own.
    PortCanvas second(10, 10);
    VCachedBitmap* bitmap = FromImage(Stripes());
    // The rectangle is exactly 4 by 2 at (1, 1), so the stripes keep their size and a white margin
    // remains around them.
    EXPECT_TRUE(bitmap->Draw(Rect{1, 1, 3, 5}, false, white, false));
    EXPECT_EQ(second.Pixels().Row(1, 6), "WRGBKW");
    EXPECT_EQ(second.Pixels().Row(2, 6), "WKBGRW");
    bitmap->Release();
}

TEST_F(VCachedBitmapTest, GreyKeepsBlackAndCopiesKeepPixels)
{
    NativeImage image;
    image.width = 3;
    image.height = 1;
    image.pixels = {kBlack, kWhite, 0xFF102030};
    VCachedBitmap* bitmap = FromImage(image);
    // Copied before the conversion, so the original turning grey must leave this one in colour.
    VCachedBitmap copy(*bitmap);
    bitmap->ConvertToGray();
    EXPECT_EQ(bitmap->PixelAt(0, 0), kBlack);
    EXPECT_EQ(bitmap->PixelAt(1, 0), kWhite) << "white stays 255";
    // 0.299 * 16 + 0.587 * 32 + 0.114 * 48 = 29.0, truncated.
    EXPECT_EQ(bitmap->PixelAt(2, 0), 0xFF1D1D1Du);
    EXPECT_EQ(copy.PixelAt(2, 0), 0xFF102030u) << "the copy has its own pixels";
    copy.FillWhite();
    EXPECT_EQ(copy.PixelAt(0, 0), kWhite);
    bitmap->Release();
}

TEST_F(VCachedBitmapTest, TheResourceCacheSharesWhileHeldWhenTheProcessCaches)
{
    const std::string path = TempPath("bitmaps.rsrc");
    // Removes a file left by an earlier run, so that the resource is added to a new one.
    std::remove(path.c_str());
    TbCreateResFile(path.c_str());
    const int16_t file = TbOpenResFile(path.c_str());
    ASSERT_GT(file, 0);
    TbUseResFile(file);
    TbAddResource(PictureOf(Stripes()), FourCC("PICT"), 700, reinterpret_cast<const unsigned char*>("\0"));
    CreateResBitmapCache();

    // The switch is read at each call, so the test can turn caching on and off without installing
    // the policy again.
    struct Caching final : BitmapCachingPolicy {
        bool on = true;
        bool ProcessCachesBitmaps() override { return on; }
    } caching;
    // The policy is used by reference, as the later changes to caching.on rely on, so it must be
    // reset before this local object goes out of scope.
    SetBitmapCachingPolicy(caching);

    VCachedBitmap* first = GetResBitmap(700);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 4);
    VCachedBitmap* second = GetResBitmap(700);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetResBitmap(701), nullptr) << "no 'PICT' 701";
    // Release returns the references that remain. Both pointers name one bitmap, so the count goes
    // from 2 to 1 and then to 0.
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(second->Release(), 0);
    VCachedBitmap* third = GetResBitmap(700);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->RefCount(), 1) << "a new bitmap after both were released";

    caching.on = false;
    third->Release();
    VCachedBitmap* a = GetResBitmap(700);
    VCachedBitmap* b = GetResBitmap(700);
    EXPECT_NE(a, b) << "without caching every call builds its own";
    a->Release();
    b->Release();

    // A bitmap still held when the cache ends leaves it alone at its end.
    caching.on = true;
    // Caching is on again, so this bitmap belongs to the cache. Deleting the cache must detach it,
    // or the last Release would reach for a cache that is gone.
    VCachedBitmap* held = GetResBitmap(700);
    DeleteResBitmapCache();
    EXPECT_FALSE(held->IsCached());
    held->Release();

    ResetBitmapCachingPolicy();
    TbCloseResFile(file);
    std::remove(path.c_str());
}

TEST_F(VCachedBitmapTest, ADeviceContextPieceIsCapturedAndBitmapsMadeFromBits)
{
    Canvas canvas(4, 2, kWhite);
    NativeBitmapSetPixel(NativeDCGetBitmap(canvas.DC()), 2, 1, kBlue);
    VCachedBitmap captured;
    // The piece starts at (1, 0), so the blue pixel at (2, 1) of the canvas lands at (1, 1) of the
    // capture.
    captured.CaptureFromDC(canvas.DC(), 1, 0, 2, 2, kNativeRopSrcCopy);
    ASSERT_EQ(captured.Width(), 2);
    EXPECT_EQ(captured.PixelAt(1, 1) | 0xFF000000u, kBlue);

    VCachedBitmap made;
    const uint32_t bits[2] = {kRed, kGreen};
    ASSERT_TRUE(made.CreateDDB(2, 1, 1, 32, bits));
    EXPECT_EQ(made.PixelAt(1, 0), kGreen);
    // The object already holds a bitmap here, so this also shows that a refused request leaves it
    // empty instead of keeping the old pixels.
    EXPECT_FALSE(made.CreateDDB(2, 1, 1, 24, nullptr)) << "only 1 and 32 bits";
    EXPECT_TRUE(made.IsEmpty());
    EXPECT_FALSE(made.CreateDDB(0, 1, 1, 32, nullptr));
    EXPECT_NE(FindTransparentBlt(), nullptr);
}

TEST_F(VCachedBitmapTest, AColourIconBecomesAnAlphaBitmapThroughItsMask)
{
    std::string data = SampleColorIcon();
    // The mask's first row (bytes 82 and 83 of the stored icon) leaves its
    // first and last pixel clear.
    data[82] = char(0x7E);
    Handle icon = gMemoryMgr->NewHandleFromData(data.data(), uint32_t(data.size()));
    VCachedBitmap bitmap;
    bitmap.SetFromColorIcon(icon);
    ASSERT_EQ(bitmap.Width(), 8);
    ASSERT_EQ(bitmap.Height(), 4);
    EXPECT_TRUE(bitmap.HasAlpha());
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0u) << "clear in the mask";
    EXPECT_EQ(bitmap.PixelAt(1, 0), kBlack) << "the border's index 1";
    EXPECT_EQ(bitmap.PixelAt(3, 2), kWhite) << "the inside's index 0";
    TbDisposeHandle(icon);

    // Cut inside the colour table: nothing is built.
    Handle damaged = gMemoryMgr->NewHandleFromData(data.data(), 100);
    // The same object held a good icon until now, so a failed load has to drop the earlier pixels.
    bitmap.SetFromColorIcon(damaged);
    EXPECT_TRUE(bitmap.IsEmpty());
    TbDisposeHandle(damaged);
}

} // namespace VCachedBitmapTest_local
