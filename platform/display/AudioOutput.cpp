/*
 * Plays a sound by opening an SDL device for it and queuing all its samples at once, with no
 * callback to feed it later. Each new sound goes through the close routine first, so at most one
 * device is open, and its id, zero when there is none, is the state that the routines share. The
 * audio subsystem is started on demand and stopped at shutdown.
 */
#include "platform/display/AudioOutput.h"

#include <SDL.h>

namespace {

SDL_AudioDeviceID sDevice = 0;
bool sStarted = false;
// Once set it stays set, so a failed start is not tried again with each sound.
bool sUnavailable = false;   // the subsystem could not start: stay silent
int32_t sQueued = 0;

constexpr int32_t kMinimumRate = 1000;
constexpr int32_t kMaximumRate = 192000;

bool StartAudio()
{
    if (sStarted)
        return true;
    if (sUnavailable)
        return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        sUnavailable = true;
        return false;
    }
    sStarted = true;
    return true;
}

} // namespace

bool AudioPlaySound(const PcmSound& sound)
{
    // This comes before the checks, so even a sound that is then refused ends the one before.
    AudioCloseSound();
    const PcmFormat& f = sound.format;
    if (f.rate < kMinimumRate || f.rate > kMaximumRate || (f.channels != 1 && f.channels != 2)
        || (f.bitsPerSample != 8 && f.bitsPerSample != 16) || sound.samples.empty()
        || sound.samples.size() > size_t(INT32_MAX))
        return false;
    if (!StartAudio())
        return false;
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = f.rate;
    wanted.format = f.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = uint8_t(f.channels);
    wanted.samples = uint16_t(kDeviceBufferFrames);
    wanted.callback = nullptr;   // queued
    SDL_AudioSpec obtained;
    sDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (sDevice == 0)
        return false;
    // Whole frames only.
    const uint32_t frameSize = uint32_t(f.channels) * uint32_t(f.bitsPerSample / 8);
    // A 16-bit stereo frame has 4 bytes, so 10 bytes of samples are cut to 8.
    const uint32_t size = uint32_t(sound.samples.size()) / frameSize * frameSize;
    if (size == 0 || SDL_QueueAudio(sDevice, sound.samples.data(), size) != 0) {
        AudioCloseSound();
        return false;
    }
    // Set only on success and kept after closing; a refused sound leaves the earlier count.
    sQueued = int32_t(size);
    // SDL opens a device paused; playing starts here, with the queue already filled.
    SDL_PauseAudioDevice(sDevice, 0);
    return true;
}

bool AudioSoundPlaying()
{
    return sDevice != 0 && SDL_GetQueuedAudioSize(sDevice) > 0;
}

void AudioCloseSound()
{
    if (sDevice == 0)
        return;
    SDL_CloseAudioDevice(sDevice);
    sDevice = 0;
}

void AudioShutdown()
{
    AudioCloseSound();
    if (sStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sStarted = false;
}

int32_t AudioQueuedBytes()
{
    return sQueued;
}
