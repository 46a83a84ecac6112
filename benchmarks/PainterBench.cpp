// Filling 10,000 rectangles of 1 to 16 pixels a side, at places drawn from
// a fixed seed, into a 640 x 480 bitmap: the painter (VPainter on a memory
// device context with its bitmap, as the offscreen painters draw) against
// pixman_fill on a buffer of the same size. Each iteration fills all of
// them once.
#include "framework/graphics/MemoryBitmapDC.h"
#include "framework/graphics/VPainter.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <random>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kRectCount = 10000;
constexpr uint32_t kFillRGB = 0x3366CC;

struct Box {
    int32_t x, y, width, height;
};

const std::vector<Box>& Boxes()
{
    static const std::vector<Box> boxes = [] {
        std::mt19937 random(11);
        std::uniform_int_distribution<int32_t> side(1, 16);
        std::uniform_int_distribution<int32_t> x(0, kWidth - 16);
        std::uniform_int_distribution<int32_t> y(0, kHeight - 16);
        std::vector<Box> out;
        for (int32_t i = 0; i < kRectCount; ++i) {
            Box box;
            box.x = x(random);
            box.y = y(random);
            box.width = side(random);
            box.height = side(random);
            out.push_back(box);
        }
        return out;
    }();
    return boxes;
}

void BM_FillRects_Ours(benchmark::State& state)
{
    MemoryBitmapDC memory;
    if (!memory.Create(kWidth, kHeight, /*white=*/true)) {
        state.SkipWithError("the memory device context could not be made");
        return;
    }
    {
        VPainter painter(memory.DC(), /*prepare=*/true);
        painter.SetFillColor(kFillRGB);
        for (auto _ : state) {
            for (const Box& box : Boxes())
                painter.FillRectXYWH(box.x, box.y, box.width, box.height);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRectCount);
}

void BM_FillRects_Peer(benchmark::State& state)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFFFFFFFF);
    const uint32_t pixel = 0xFF000000 | kFillRGB;
    bool ok = true;
    for (auto _ : state) {
        for (const Box& box : Boxes())
            ok = pixman_fill(pixels.data(), kWidth, 32, box.x, box.y, box.width, box.height, pixel) && ok;
        benchmark::DoNotOptimize(pixels.data());
    }
    if (!ok)
        state.SkipWithError("pixman refused a fill");
    state.SetItemsProcessed(int64_t(state.iterations()) * kRectCount);
}

} // namespace

BENCHMARK(BM_FillRects_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRects_Peer)->Unit(benchmark::kMicrosecond);
