// Golden pictures of the native drawing tests: 32-bit pixels (0xAARRGGBB)
// compared with a PNG in tests/data channel by channel. On a mismatch the
// actual picture and a difference picture (mismatching pixels red on grey)
// are written beside the test in the build folder as NAME.actual.png and
// NAME.diff.png. KQ_UPDATE_GOLDEN=1 writes the golden picture instead.
#pragma once

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace native_golden {

inline bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_BGRA;   // the bytes of 0xAARRGGBB in host (little-endian) order
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), width * 4, nullptr) != 0;
}

inline bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_BGRA;
    pixels->assign(size_t(image.width) * image.height, 0);
    *width = int32_t(image.width);
    *height = int32_t(image.height);
    return png_image_finish_read(&image, nullptr, pixels->data(), int32_t(image.width) * 4, nullptr) != 0;
}

// The pixels against tests/data/NAME.png: a pixel differs when one of its
// channels differs by more than tolerance; none may differ.
inline void ExpectMatchesGolden(const std::string& name, const std::vector<uint32_t>& actual, int32_t width,
    int32_t height, int tolerance)
{
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    const char* update = std::getenv("KQ_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(golden, actual, width, height));
        return;
    }
    std::vector<uint32_t> expected;
    int32_t goldenWidth = 0, goldenHeight = 0;
    ASSERT_TRUE(ReadPng(golden, &expected, &goldenWidth, &goldenHeight)) << golden;
    ASSERT_EQ(goldenWidth, width);
    ASSERT_EQ(goldenHeight, height);
    std::vector<uint32_t> diff(actual.size(), 0xFF808080u);
    int32_t mismatches = 0;
    int largest = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        bool differs = false;
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = int((actual[i] >> shift) & 0xFF), e = int((expected[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(a - e));
            differs = differs || std::abs(a - e) > tolerance;
        }
        if (differs) {
            diff[i] = 0xFFFF0000u;
            ++mismatches;
        }
    }
    // KQ_GOLDEN_REPORT=1 prints the comparison's figures on the error stream.
    const char* report = std::getenv("KQ_GOLDEN_REPORT");
    if (report != nullptr && std::string(report) == "1")
        std::fprintf(stderr, "golden-report: %s differing=%d total=%zu largest=%d delta=%d share=0 %s\n", name.c_str(),
            mismatches, actual.size(), largest, tolerance, mismatches == 0 ? "within" : "OUTSIDE");
    if (mismatches != 0) {
        WritePng(name + ".actual.png", actual, width, height);
        WritePng(name + ".diff.png", diff, width, height);
    }
    EXPECT_EQ(mismatches, 0) << "actual and diff pictures written as " << name << ".actual.png and " << name
                             << ".diff.png in the test's build folder";
}

} // namespace native_golden
