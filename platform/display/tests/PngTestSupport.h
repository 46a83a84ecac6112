// Reading PNG files and comparing surfaces for the display tests: a golden
// image kept in tests/data is compared with a rendered surface within a
// tolerance, and on a mismatch the actual image and a difference image are
// written beside the build's test output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NativeBitmap;

struct PngImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;   // 0xAARRGGBB, rows top down
};

// False when the file cannot be read as a PNG.
bool LoadPng(const std::string& path, PngImage* out);

struct ImageTolerance {
    int32_t channelDelta;     // a pixel differs when a colour channel differs by more
    double differingShare;    // the share of differing pixels allowed (0.01 = 1 %)
    // Pixels a golden image is known to differ in, allowed on top of the
    // share. The drawing is the same on every run, so the count is exact:
    // any further change still adds to it and is seen.
    int64_t knownPixels = 0;
};

// The tolerance of a golden image of our own drawing. The software renderer
// and the fonts it is handed draw the same pixels on every run, under load and
// in any order, so no pixel may leave the golden by more than a channel step
// of 48 (kept for anti-aliased edges): a change of a single pixel is seen. A
// comparison that needs more states its own tolerance and says why.
inline constexpr ImageTolerance kDrawingTolerance = {48, 0.0};

struct ImageComparison {
    bool sameSize = false;
    int64_t differing = 0;
    int64_t total = 0;
    int32_t largestDelta = 0;   // the largest channel difference of any pixel
    // KQ_GOLDEN_REPORT=1 prints each comparison's figures (the test, the
    // differing pixels, the largest channel difference) on the error stream.
    bool Within(const ImageTolerance& tolerance) const;
};

ImageComparison CompareWithImage(NativeBitmap* actual, const PngImage& expected, int32_t channelDelta);
// Writes name-actual.png and name-difference.png (differing pixels red on a
// faded copy of the expected image) into the folder; answers the actual's path.
std::string WriteMismatch(NativeBitmap* actual, const PngImage& expected, int32_t channelDelta,
    const std::string& folder, const std::string& name);

// Compares a rendered surface with a golden image file: an empty answer
// when they match within the tolerance, else what is wrong (no golden image,
// or how many pixels differ) and where WriteMismatch put the rendering.
std::string CompareWithGolden(NativeBitmap* actual, const std::string& golden, const std::string& folder,
    const std::string& name, const ImageTolerance& tolerance);

// Compares two images; a size difference counts every pixel as differing.
ImageComparison CompareImages(const PngImage& actual, const PngImage& expected, int32_t channelDelta);

// Compares a screenshot file the program wrote with a golden image file: an
// empty answer when they match within the tolerance, else what is wrong (no
// screenshot, no golden image, or how many pixels differ). On a mismatch the
// screenshot is kept at keptPath and a difference image beside it (the word
// "actual" in its name made "difference").
std::string CompareScreenshot(const std::string& shot, const std::string& golden, const std::string& keptPath,
    const ImageTolerance& tolerance);
