// Fuzz target: sampled-sound resources ('snd ', outside bytes: a resource
// file a method opened). The reader must never read past the data, and a
// sound it accepts has a rate the output takes and exactly the bytes after
// the 42-byte header as its samples.
#include "fuzz/FuzzSupport.h"

#include "app/shell/SoundPlayback.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    PcmSound sound;
    if (!DecodeSampledSound(data, int32_t(size), &sound))
        return 0;
    if (sound.format.rate <= 0 || sound.format.channels != 1 || sound.format.bitsPerSample != 8
        || sound.samples.size() != size - size_t(kSampledSoundHeaderSize))
        std::abort();
    return 0;
}
