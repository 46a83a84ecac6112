// The GIF sub-block staging record and its flush.
#include "structure/GifSubBlocks.h"

#include "framework/files/ByteBuffer.h"

namespace {

// Process-wide staging area for GIF data bytes: callers fill it through GifSubBlockStaging, and
// each flush writes it out as one sub-block.
GifSubBlockStage sStage;

} // namespace

GifSubBlockStage& GifSubBlockStaging()
{
    return sStage;
}

void GifSubBlockReset()
{
    sStage.count = 0;
}

int16_t GifSubBlockFlush(ByteBuffer* out)
{
    if (out == nullptr || sStage.count < 0 || sStage.count > kGifSubBlockMax)
        return kErrGifSubBlockBad;
    if (sStage.count == 0)
        return 0;
    int16_t err = BufferPutByte(out, uint8_t(sStage.count));
    // The stage is emptied even when writing fails, so those bytes are not retried.
    if (err == 0)
        err = BufferAppend(out, sStage.bytes, sStage.count);
    sStage.count = 0;
    return err;
}
