// The staging of a GIF image's data sub-blocks: the image writer collects up
// to 254 bytes here, and each flush writes them to the output as one
// sub-block (its length byte, then the bytes). One process-wide record; one
// thread.
#pragma once

#include <cstdint>

struct ByteBuffer;

// The image writer's sub-blocks hold at most this many bytes.
constexpr int32_t kGifSubBlockMax = 254;
// No output buffer, or a fill count outside 0 .. kGifSubBlockMax.
constexpr int16_t kErrGifSubBlockBad = -50;

struct GifSubBlockStage {
    uint8_t bytes[kGifSubBlockMax] = {};
    int32_t count = 0;
};

// The program's staging record.
GifSubBlockStage& GifSubBlockStaging();

// Empties the staging record.
void GifSubBlockReset();
// Writes the staged bytes as one sub-block (count byte, then the bytes) to
// out and empties the record; nothing is written while none are staged. A
// null out or a count outside 0 .. kGifSubBlockMax is refused before
// anything is written (kErrGifSubBlockBad, the record is left as it was);
// else 0 or the buffer's error.
[[nodiscard]] int16_t GifSubBlockFlush(ByteBuffer* out);
