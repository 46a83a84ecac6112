// Fuzz target: WAV files (outside bytes: any file a method names). The
// reader must never read past the data, and a sound it accepts is PCM of 8
// or 16 bits in one or two channels with samples that lie inside the file.
#include "fuzz/FuzzSupport.h"

#include "app/shell/SoundPlayback.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    PcmSound sound;
    if (!DecodeWaveFile(data, int32_t(size), &sound))
        return 0;
    if (sound.format.rate <= 0 || (sound.format.channels != 1 && sound.format.channels != 2)
        || (sound.format.bitsPerSample != 8 && sound.format.bitsPerSample != 16) || sound.samples.empty()
        || sound.samples.size() > size)
        std::abort();
    return 0;
}
