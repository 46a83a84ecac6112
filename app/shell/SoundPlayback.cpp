/*
 * Turns the bytes of a sound resource or a WAV file into a PcmSound and hands it to the audio
 * output. The two decoders work purely on memory and write the caller's sound only when they
 * succeed. PlaySoundByName picks the source: a loaded resource settles the matter even if it fails
 * to decode, and only without one is the name taken as a path. A waited sound is followed by a
 * wait that yields to other processes, then by closing the device.
 */
#include "app/shell/SoundPlayback.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/core/VString.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSoundType = FourCC("snd ");
constexpr uint16_t kSoundFormat = 1;
constexpr uint16_t kSampledSynthesizer = 5;
constexpr uint16_t kBufferCommand = 0x8051;
// The 22-byte sound header starts at 42 - 22 = 20, and its rate field lies 8 bytes into it.
constexpr int32_t kRateOffset = 28;
constexpr uint16_t kPcmWaveFormat = 1;
// A sound file larger than this is not read.
constexpr std::streamoff kLargestSoundFile = 64 * 1024 * 1024;

// Shifting single bytes makes the result independent of the host's byte order and of alignment:
// 0x80, 0x51 gives 0x8051.
uint16_t BigU16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t BigU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint16_t LittleU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t LittleU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool Tag(const uint8_t* p, const char* tag)
{
    return p[0] == uint8_t(tag[0]) && p[1] == uint8_t(tag[1]) && p[2] == uint8_t(tag[2]) && p[3] == uint8_t(tag[3]);
}

// Gives the other processes their turns until the sound has gone out: the
// queue empty, then the device's last buffer (at most kDeviceBufferFrames).
void WaitForSound(int32_t rate)
{
    while (AudioSoundPlaying()) {
        SchedulerDelayCurrentProcess(1);
        SchedulerYieldNow();
    }
    // Converts frames to ticks of 1/60 second, plus one for the truncated remainder: 2205 frames
    // at 22050 would give 6 + 1 = 7. The rate must not be 0, which both decoders ensure.
    SchedulerDelayCurrentProcess(int32_t(int64_t(kDeviceBufferFrames) * 60 / rate + 1));
    SchedulerYieldNow();
}

} // namespace

bool DecodeSampledSound(const uint8_t* data, int32_t size, PcmSound* sound)
{
    // Requiring at least one sample byte also keeps every fixed offset read below inside the data.
    if (data == nullptr || size <= kSampledSoundHeaderSize)
        return false;
    if (BigU16(data) != kSoundFormat || BigU16(data + 2) != 1 || BigU16(data + 4) != kSampledSynthesizer
        || BigU16(data + 10) != 1 || BigU16(data + 12) != kBufferCommand)
        return false;
    PcmSound decoded;
    // Only the whole part of the rate is kept: 0x56EE8BA3 becomes 0x56EE, or 22254. Anything below
    // 1 becomes 0 and is refused.
    decoded.format.rate = int32_t(BigU32(data + kRateOffset) >> 16);
    decoded.format.channels = 1;
    decoded.format.bitsPerSample = 8;
    // A rate of 0 would make a device that never plays: not a sound.
    if (decoded.format.rate == 0)
        return false;
    decoded.samples.assign(data + kSampledSoundHeaderSize, data + size);
    *sound = std::move(decoded);
    return true;
}

bool DecodeWaveFile(const uint8_t* data, int32_t size, PcmSound* sound)
{
    if (data == nullptr || size < 12 || !Tag(data, "RIFF") || !Tag(data + 8, "WAVE"))
        return false;
    PcmSound decoded;
    bool haveFormat = false;
    // Positions are 64-bit because a chunk may claim nearly 4 GiB, which would overflow a 32-bit
    // sum.
    int64_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* chunk = data + at;
        const int64_t length = LittleU32(chunk + 4);
        const int64_t body = at + 8;
        // With size 100, body 44 and a claimed length of 1000, 56 bytes are available.
        const int64_t available = std::min<int64_t>(length, size - body);
        if (Tag(chunk, "fmt ")) {
            if (available < 16)
                return false;
            const uint8_t* f = data + body;
            if (LittleU16(f) != kPcmWaveFormat)
                return false;
            decoded.format.channels = int16_t(LittleU16(f + 2));
            const uint32_t rate = LittleU32(f + 4);
            decoded.format.bitsPerSample = int16_t(LittleU16(f + 14));
            if ((decoded.format.channels != 1 && decoded.format.channels != 2)
                || (decoded.format.bitsPerSample != 8 && decoded.format.bitsPerSample != 16) || rate == 0
                || rate > uint32_t(INT32_MAX))
                return false;
            decoded.format.rate = int32_t(rate);
            haveFormat = true;
        } else if (Tag(chunk, "data")) {
            // The format must come before the samples, since the walk ends at the first data
            // chunk.
            if (!haveFormat)
                return false;
            decoded.samples.assign(data + body, data + body + available);
            if (decoded.samples.empty())
                return false;
            *sound = std::move(decoded);
            return true;
        }
        // Chunks are padded to an even size.
        at = body + length + (length & 1);
    }
    return false;
}

void PlaySoundByName(const unsigned char* name, bool wait)
{
    if (name == nullptr || name[0] == 0)
        return;
    Handle resource = TbGetNamedResource(kSoundType, name);
    if (resource != nullptr && *resource != nullptr) {
        PcmSound sound;
        if (DecodeSampledSound(reinterpret_cast<const uint8_t*>(*resource), TbGetHandleSize(resource), &sound)
            && AudioPlaySound(sound)) {
            // A sound resource always plays to its end.
            WaitForSound(sound.format.rate);
            AudioCloseSound();
        }
        return;
    }
    const std::string path = MacTextToUtf8(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    // Done before the file is opened, so an earlier sound is cut off even when the new one cannot
    // be read.
    CloseSoundDevice();
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return;
    const std::streamoff length = file.tellg();
    // A failed tellg gives -1 and stops here; the upper limit also keeps the later int32_t cast in
    // range.
    if (length <= 0 || length > kLargestSoundFile)
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length))
        return;
    PcmSound sound;
    if (!DecodeWaveFile(bytes.data(), int32_t(bytes.size()), &sound) || !AudioPlaySound(sound))
        return;
    if (wait) {
        WaitForSound(sound.format.rate);
        CloseSoundDevice();
    }
}

void CloseSoundDevice()
{
    AudioCloseSound();
}
