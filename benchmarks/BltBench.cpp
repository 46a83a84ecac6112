// Bit transfers of 1024 x 768 32-bit pixels between two bitmaps: a plain
// copy, a blend with constant alpha and a copy stretched by 1.5, each by
// the native device contexts (NativeDCBitBlt, NativeDCAlphaBlend,
// NativeDCStretchBlt) against pixman_image_composite32 doing the same job
// on the same buffers (PIXMAN_OP_SRC, OVER with a solid mask, SRC through a
// nearest-pixel scaling transform).
#include "platform/native/NativeBlt.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
// The stretched size is 1536 x 1152. Multiplying before dividing keeps the factor 1.5 exact in
// integers.
constexpr int32_t kStretchedWidth = kWidth * 3 / 2;
constexpr int32_t kStretchedHeight = kHeight * 3 / 2;

// Source and destination bitmaps with a DC each.
struct Pair {
    Pair(int32_t destinationWidth, int32_t destinationHeight)
    {
        source = NativeBitmapCreate(kWidth, kHeight);
        destination = NativeBitmapCreate(destinationWidth, destinationHeight);
        sourceDC = NativeDCCreateForBitmap(source);
        destinationDC = NativeDCCreateForBitmap(destination);
        uint32_t* pixels = NativeBitmapPixels(source);
        // The unsigned product wraps at 32 bits, and the shift clears the top byte for the opaque
        // alpha. Pixel 1 becomes 0xFF9E3779, so neighbouring pixels differ widely.
        for (int32_t i = 0; i < kWidth * kHeight; ++i)
            pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        NativeBitmapFill(destination, 0xFF336699u);
    }
    ~Pair()
    {
        // The contexts go before the bitmaps they were created for.
        NativeDCDelete(sourceDC);
        NativeDCDelete(destinationDC);
        NativeBitmapDelete(source);
        NativeBitmapDelete(destination);
    }
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;

    // Our runs start from this result, while the peer's runs check it only at the end, since
    // pixman works on the pixels without the contexts.
    bool Ok() const { return sourceDC != nullptr && destinationDC != nullptr; }

    // The image wraps the bitmap's own pixels without copying them, so it must be released before
    // the Pair goes. The last argument is the row length in bytes: 1024 pixels give 4096.
    pixman_image_t* Image(NativeBitmapRef bitmap) const
    {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, NativeBitmapWidth(bitmap), NativeBitmapHeight(bitmap),
            NativeBitmapPixels(bitmap), NativeBitmapWidth(bitmap) * 4);
    }

    NativeBitmapRef source = nullptr;
    NativeBitmapRef destination = nullptr;
    NativeDCRef sourceDC = nullptr;
    NativeDCRef destinationDC = nullptr;
};

void Finish(benchmark::State& state, bool ok)
{
    if (!ok)
        state.SkipWithError("a transfer failed");
    // Items are source pixels, 786432 per iteration. The stretch is counted the same way although
    // it writes 1769472 pixels, so its rate compares the two sides but not stretch with copy.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

void BM_BitCopy_Ours(benchmark::State& state)
{
    Pair pair(kWidth, kHeight);
    bool ok = pair.Ok();
    for (auto _ : state) {
        // The call stands left of && so that the transfer still runs after a failure, while ok
        // stays false once any transfer has failed.
        ok = NativeDCBitBlt(pair.destinationDC, 0, 0, kWidth, kHeight, pair.sourceDC, 0, 0, kNativeRopSrcCopy) && ok;
        benchmark::DoNotOptimize(NativeBitmapPixels(pair.destination));
    }
    Finish(state, ok);
}

void BM_BitCopy_Peer(benchmark::State& state)
{
    Pair pair(kWidth, kHeight);
    pixman_image_t* source = pair.Image(pair.source);
    pixman_image_t* destination = pair.Image(pair.destination);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(NativeBitmapPixels(pair.destination));
    }
    pixman_image_unref(source);
    pixman_image_unref(destination);
    Finish(state, pair.Ok());
}

void BM_BitCopyAlpha_Ours(benchmark::State& state)
{
    Pair pair(kWidth, kHeight);
    NativeBlendFunction blend;
    // 128 of 255 weighs source and destination about equally; the peer's mask carries the same
    // value.
    blend.constantAlpha = 128;
    bool ok = pair.Ok();
    for (auto _ : state) {
        ok = NativeDCAlphaBlend(pair.destinationDC, 0, 0, kWidth, kHeight, pair.sourceDC, 0, 0, kWidth, kHeight, blend)
            && ok;
        benchmark::DoNotOptimize(NativeBitmapPixels(pair.destination));
    }
    Finish(state, ok);
}

void BM_BitCopyAlpha_Peer(benchmark::State& state)
{
    Pair pair(kWidth, kHeight);
    // The x8 format ignores the stored alpha byte and reads the pixels as opaque, so the weight
    // comes from the mask alone.
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight,
        NativeBitmapPixels(pair.source), kWidth * 4);
    pixman_image_t* destination = pair.Image(pair.destination);
    // pixman colour channels have 16 bits. Multiplying by 257 repeats the byte: 128 becomes
    // 0x8080, and 255 would become 0xFFFF.
    const pixman_color_t alpha = {0, 0, 0, 128 * 257};
    pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
    for (auto _ : state) {
        // The destination isn't refilled between iterations, so each pass blends over the result
        // of the one before.
        pixman_image_composite32(PIXMAN_OP_OVER, source, mask, destination, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(NativeBitmapPixels(pair.destination));
    }
    pixman_image_unref(mask);
    pixman_image_unref(source);
    pixman_image_unref(destination);
    Finish(state, pair.Ok());
}

void BM_BitCopyStretch_Ours(benchmark::State& state)
{
    Pair pair(kStretchedWidth, kStretchedHeight);
    bool ok = pair.Ok();
    for (auto _ : state) {
        ok = NativeDCStretchBlt(pair.destinationDC, 0, 0, kStretchedWidth, kStretchedHeight, pair.sourceDC, 0, 0,
                 kWidth, kHeight, kNativeRopSrcCopy)
            && ok;
        benchmark::DoNotOptimize(NativeBitmapPixels(pair.destination));
    }
    Finish(state, ok);
}

void BM_BitCopyStretch_Peer(benchmark::State& state)
{
    Pair pair(kStretchedWidth, kStretchedHeight);
    pixman_image_t* source = pair.Image(pair.source);
    pixman_image_t* destination = pair.Image(pair.destination);
    pixman_transform_t transform;
    // pixman maps destination positions back to source positions, so the scale is source over
    // destination, about 0.667, and not 1.5. Destination column 3 is read from source column 2.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(double(kWidth) / kStretchedWidth),
        pixman_double_to_fixed(double(kHeight) / kStretchedHeight));
    pixman_image_set_transform(source, &transform);
    // The nearest filter takes one source pixel for each destination pixel, with no averaging of
    // neighbours.
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        // The size given is that of the destination; the transform keeps the reads within the
        // smaller source.
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0, kStretchedWidth,
            kStretchedHeight);
        benchmark::DoNotOptimize(NativeBitmapPixels(pair.destination));
    }
    pixman_image_unref(source);
    pixman_image_unref(destination);
    Finish(state, pair.Ok());
}

} // namespace

// No iteration count is set, so the library repeats each transfer until its timing is steady
// enough to report.
BENCHMARK(BM_BitCopy_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitCopy_Peer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitCopyAlpha_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitCopyAlpha_Peer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitCopyStretch_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitCopyStretch_Peer)->Unit(benchmark::kMicrosecond);
