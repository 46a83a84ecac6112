/*
 * Reads PNG files into 32-bit pixels, compares them with a rendered bitmap or another image, and
 * writes pictures that show where they differ. CompareWithGolden and CompareScreenshot are the
 * complete checks: they load the images, count the differing pixels, let ImageComparison::Within
 * judge the count, and answer an empty string on a match. On a mismatch they leave the rendering
 * on disk and, where the two sizes overlap, a difference image made by WriteDifference. The
 * counting and the red marks both go through Differs, so with the same channel limit they agree on
 * which pixels are wrong.
 */
#include "PngTestSupport.h"

#include "platform/display/DisplayPng.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Looks at the three low bytes only, so alpha plays no part. For 0xFF102030 and 0xFF10502F the
// channels differ by 0, 48 and 1, and the answer is 48.
int32_t ChannelDelta(uint32_t a, uint32_t b)
{
    int32_t largest = 0;
    for (int shift = 0; shift < 24; shift += 8)
        largest = std::max(largest, std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF)));
    return largest;
}

// The limit itself is still allowed: with delta 48 a channel difference of 48 passes and 49 does
// not. Alpha is left out here too.
bool Differs(uint32_t a, uint32_t b, int32_t delta)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t x = int32_t((a >> shift) & 0xFF);
        const int32_t y = int32_t((b >> shift) & 0xFF);
        if (std::abs(x - y) > delta)
            return true;
    }
    return false;
}

// Writes the difference image of width x height pixels: the differing
// pixels red on a faded copy of the expected image.
template <typename ActualPixel>
void WriteDifference(int32_t width, int32_t height, ActualPixel actualPixel, const PngImage& expected,
    int32_t channelDelta, const std::string& path)
{
    NativeBitmapRef difference = NativeBitmapCreate(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The row stride is the expected image's own width, because the area drawn can be
            // narrower than that image. The caller must keep width and height within both images.
            const uint32_t e = expected.pixels[size_t(y) * size_t(expected.width) + size_t(x)];
            const uint32_t a = actualPixel(x, y);
            // Faded expected pixel: each channel halfway to white.
            const uint32_t faded = 0xFF000000u | (((e & 0xFEFEFE) >> 1) + 0x7F7F7F);
            NativeBitmapSetPixel(difference, x, y, Differs(a, e, channelDelta) ? 0xFFFF0000u : faded);
        }
    }
    SaveBitmapAsPng(difference, path.c_str());
    NativeBitmapDelete(difference);
}

} // namespace

bool LoadPng(const std::string& path, PngImage* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // A failure here leaves out as it was, so a fresh PngImage stays 0 x 0 with no pixels.
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Setting the format between the two read calls makes libpng convert any PNG to it. The bytes
    // B, G, R, A read as 0xAARRGGBB in a little-endian word.
    image.format = PNG_FORMAT_BGRA;
    out->width = int32_t(image.width);
    out->height = int32_t(image.height);
    out->pixels.assign(size_t(out->width) * size_t(out->height), 0);
    // The row stride of 0 asks for tightly packed rows, which is what the vector was sized for.
    // After a failure here out already has its size, so its pixels must not be used.
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ImageComparison::Within(const ImageTolerance& tolerance) const
{
    // The limit is the share of all pixels plus the known ones: for 320 x 240, 76800 pixels, a
    // share of 0.01 and 5 known pixels allow 773. Images of different sizes never pass.
    const bool within
        = sameSize && double(differing) <= tolerance.differingShare * double(total) + double(tolerance.knownPixels);
    const char* report = std::getenv("KQ_GOLDEN_REPORT");
    if (report != nullptr && std::string(report) == "1") {
        // There is no current test outside a running one, so the suite and test names fall back to
        // a dash.
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "golden-report: %s.%s differing=%lld total=%lld largest=%d delta=%d share=%g known=%lld %s\n",
            test != nullptr ? test->test_suite_name() : "-", test != nullptr ? test->name() : "-",
            static_cast<long long>(differing), static_cast<long long>(total), largestDelta, tolerance.channelDelta,
            tolerance.differingShare, static_cast<long long>(tolerance.knownPixels), within ? "within" : "OUTSIDE");
    }
    return within;
}

ImageComparison CompareWithImage(NativeBitmap* actual, const PngImage& expected, int32_t channelDelta)
{
    ImageComparison result;
    result.sameSize = NativeBitmapWidth(actual) == expected.width && NativeBitmapHeight(actual) == expected.height;
    // Differing and total stay 0 here, so a caller must look at sameSize and not at the counts
    // alone; CompareImages counts every pixel instead.
    if (!result.sameSize)
        return result;
    const uint32_t* pixels = NativeBitmapPixels(actual);
    result.total = int64_t(expected.pixels.size());
    // One index runs through both images, which relies on the bitmap's rows being packed top down
    // like those of PngImage. The largest difference is kept for pixels within the limit too.
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        result.largestDelta = std::max(result.largestDelta, ChannelDelta(pixels[i], expected.pixels[i]));
        if (Differs(pixels[i], expected.pixels[i], channelDelta))
            ++result.differing;
    }
    return result;
}

std::string WriteMismatch(NativeBitmap* actual, const PngImage& expected, int32_t channelDelta,
    const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    const std::string actualPath = folder + "/" + name + "-actual.png";
    SaveBitmapAsPng(actual, actualPath.c_str());
    // Only the area both images share can be compared. It is empty when the golden image was never
    // loaded, and then the rendering is the only file written.
    const int32_t width = std::min(NativeBitmapWidth(actual), expected.width);
    const int32_t height = std::min(NativeBitmapHeight(actual), expected.height);
    if (width <= 0 || height <= 0)
        return actualPath;
    WriteDifference(width, height, [&](int32_t x, int32_t y) { return NativeBitmapGetPixel(actual, x, y); }, expected,
        channelDelta, folder + "/" + name + "-difference.png");
    return actualPath;
}

ImageComparison CompareImages(const PngImage& actual, const PngImage& expected, int32_t channelDelta)
{
    ImageComparison result;
    result.sameSize = actual.width == expected.width && actual.height == expected.height;
    result.total = int64_t(expected.width) * expected.height;
    if (!result.sameSize) {
        result.differing = result.total;
        return result;
    }
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        result.largestDelta = std::max(result.largestDelta, ChannelDelta(actual.pixels[i], expected.pixels[i]));
        if (Differs(actual.pixels[i], expected.pixels[i], channelDelta))
            ++result.differing;
    }
    return result;
}

std::string CompareScreenshot(const std::string& shot, const std::string& golden, const std::string& keptPath,
    const ImageTolerance& tolerance)
{
    PngImage actual;
    if (!LoadPng(shot, &actual))
        return "no screenshot at " + shot;
    // Copies the screenshot and leaves the original in place. Overwriting lets a later run replace
    // the copy from an earlier one.
    auto keep = [&] {
        std::filesystem::create_directories(std::filesystem::path(keptPath).parent_path());
        std::filesystem::copy_file(shot, keptPath, std::filesystem::copy_options::overwrite_existing);
    };
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        keep();
        return "no golden image at " + golden + "; the rendering is " + keptPath;
    }
    const ImageComparison comparison = CompareImages(actual, expected, tolerance.channelDelta);
    if (comparison.Within(tolerance))
        return {};
    keep();
    // The difference image beside the kept screenshot: NAME-actual.png
    // gives NAME-difference.png.
    std::string differencePath = keptPath;
    // The search runs from the end, so an earlier "actual" in a folder name is left alone when the
    // file name has one; 6 is the length of that word. A path without it gets a suffix, which
    // keeps the difference image from overwriting the screenshot.
    const size_t actualAt = differencePath.rfind("actual");
    if (actualAt != std::string::npos)
        differencePath.replace(actualAt, 6, "difference");
    else
        differencePath += ".difference.png";
    const int32_t width = std::min(actual.width, expected.width);
    const int32_t height = std::min(actual.height, expected.height);
    if (width > 0 && height > 0)
        WriteDifference(width, height,
            [&](int32_t x, int32_t y) { return actual.pixels[size_t(y) * size_t(actual.width) + size_t(x)]; }, expected,
            tolerance.channelDelta, differencePath);
    return std::to_string(comparison.differing) + " of " + std::to_string(comparison.total)
        + " pixels differ (same size: " + (comparison.sameSize ? "true" : "false") + "); the rendering is "
        + keptPath;
}

std::string CompareWithGolden(NativeBitmap* actual, const std::string& golden, const std::string& folder,
    const std::string& name, const ImageTolerance& tolerance)
{
    PngImage expected;
    if (!LoadPng(golden, &expected))
        return "no golden image at " + golden + "; the rendering is in "
            + WriteMismatch(actual, expected, tolerance.channelDelta, folder, name);
    const ImageComparison comparison = CompareWithImage(actual, expected, tolerance.channelDelta);
    // WriteMismatch runs only on the failing paths, so a match writes no files.
    if (comparison.Within(tolerance))
        return {};
    return std::to_string(comparison.differing) + " of " + std::to_string(comparison.total)
        + " pixels differ; see " + WriteMismatch(actual, expected, tolerance.channelDelta, folder, name);
}
