// Helpers of the image tests: ImageMagick at test time (the tests skip
// when it is missing), files in the test's temporary folder, and a picture
// player for the direct-pixel pictures the picture bridge and the
// offscreen painter write (32-bit pixels as packed red, green and blue
// planes), registered as the picture drawing hook so that exports, the GIF
// writer and cached bitmaps can render them.
#pragma once

#include "framework/graphics/PictureDrawHooks.h"
#include "framework/graphics/PictureDrawing.h"
#include "framework/graphics/PictureHeader.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"
#include "platform/native/NativeImageCodec.h"
#include "platform/toolbox/HandleLockGuard.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbOffscreen.h"
#include "platform/toolbox/TbPackBits.h"
#include "platform/toolbox/TbPort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace imagetest {

inline bool HaveImageMagick()
{
    return std::system("command -v convert >/dev/null 2>&1 && command -v compare >/dev/null 2>&1"
                       " && command -v identify >/dev/null 2>&1")
        == 0;
}

// A path in a folder of this test program's own, which no other program
// running at the same time uses (test shards run side by side); the folder
// goes when the program ends.
inline std::string TempPath(const std::string& name)
{
    static const std::string folder = [] {
        std::string pattern = testing::TempDir() + "kq_graphics_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return testing::TempDir() + "kq_graphics_" + std::to_string(getpid()) + "_";
        static std::string removed;
        removed = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern + "/";
    }();
    return folder + name;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const void* bytes, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(bytes), std::streamsize(size));
}

// The standard output of a shell command.
inline std::string CommandOutput(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return "";
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return pclose(pipe) == 0 ? output : "";
}

// The image as a binary PPM, which ImageMagick reads without options.
inline void WritePpm(const std::string& path, const NativeImage& image)
{
    std::string text = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    for (uint32_t p : image.pixels) {
        text.push_back(char(p >> 16));
        text.push_back(char(p >> 8));
        text.push_back(char(p));
    }
    WriteFile(path, text.data(), text.size());
}

inline int32_t LargestDifference(const NativeImage& a, const NativeImage& b)
{
    int32_t largest = a.pixels.size() == b.pixels.size() ? 0 : 255;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            largest = std::max(largest, std::abs(int32_t((a.pixels[i] >> shift) & 0xFF)
                                                 - int32_t((b.pixels[i] >> shift) & 0xFF)));
    return largest;
}

// The mean difference of the channels over all pixels.
inline double MeanDifference(const NativeImage& a, const NativeImage& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            sum += std::abs(int32_t((a.pixels[i] >> shift) & 0xFF) - int32_t((b.pixels[i] >> shift) & 0xFF));
    return sum / double(a.pixels.size() * 3);
}

inline uint16_t BigWord(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

// The pixels of a picture holding one direct-bits rectangle of 32-bit
// pixels in packed planes (packing 4); false for any other picture.
inline bool ReadDirectPicture(Handle picture, NativeImage* out)
{
    HandleLockGuard lock(picture);
    const auto* bytes = reinterpret_cast<const uint8_t*>(lock.Data());
    const auto size = size_t(TbGetHandleSize(picture));
    static const uint8_t kOpcode[] = {0x00, 0x9A, 0x00, 0x00, 0x00, 0xFF};
    size_t at = kPictHeaderSize;
    while (at + sizeof kOpcode <= size && std::memcmp(bytes + at, kOpcode, sizeof kOpcode) != 0)
        ++at;
    at += sizeof kOpcode;
    // Row bytes, bounds, the 36 bytes of the pixel map, two rectangles, mode.
    if (at + 2 + 8 + 36 + 8 + 8 + 2 > size)
        return false;
    const int32_t rowBytes = BigWord(bytes + at) & 0x3FFF;
    const int32_t height = BigWord(bytes + at + 6) - BigWord(bytes + at + 2);
    const int32_t width = BigWord(bytes + at + 8) - BigWord(bytes + at + 4);
    const uint16_t packType = BigWord(bytes + at + 12);
    const uint16_t pixelSize = BigWord(bytes + at + 28);
    if (packType != 4 || pixelSize != 32 || width <= 0 || height <= 0)
        return false;
    at += 2 + 8 + 36 + 8 + 8 + 2;
    out->width = width;
    out->height = height;
    out->pixels.assign(size_t(width) * size_t(height), 0);
    std::vector<uint8_t> planes(size_t(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        size_t count = 0;
        if (rowBytes > 250) {
            if (at + 2 > size)
                return false;
            count = BigWord(bytes + at);
            at += 2;
        } else {
            if (at + 1 > size)
                return false;
            count = bytes[at++];
        }
        if (at + count > size)
            return false;
        uint32_t used = 0;
        if (TbUnpackBits(bytes + at, uint32_t(count), planes.data(), uint32_t(planes.size()), &used) != kTbNoErr)
            return false;
        at += count;
        for (int32_t x = 0; x < width; ++x)
            out->pixels[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | uint32_t(planes[size_t(x)]) << 16
                | uint32_t(planes[size_t(width + x)]) << 8 | planes[size_t(2 * width + x)];
    }
    return true;
}

// A direct-pixel picture of the image (the form the player draws), in a
// new toolbox handle.
inline Handle PictureOf(const NativeImage& image)
{
    VOffscreenPainter painter(image.width, image.height, 32);
    uint32_t* pixels = NativeBitmapPixels(painter.GetBitmap());
    const auto stride = size_t(NativeBitmapWidth(painter.GetBitmap()));
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            pixels[size_t(y) * stride + size_t(x)] = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
    std::unique_ptr<VPictData> data(painter.MakePictData());
    return data != nullptr ? static_cast<Handle>(data->DetachHandle()) : nullptr;
}

inline NativeImage Filled(int32_t width, int32_t height, uint32_t colour)
{
    NativeImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(size_t(width) * size_t(height), colour);
    return image;
}

// Registers the picture player for the scope of a test.
class DirectPicturePlayer {
public:
    DirectPicturePlayer() { RegisterPictureDrawing(); }
    ~DirectPicturePlayer() { UnregisterPictureDrawing(); }
    DirectPicturePlayer(const DirectPicturePlayer&) = delete;
    DirectPicturePlayer& operator=(const DirectPicturePlayer&) = delete;
};

} // namespace imagetest
