// The program's sound output: one sound at a time, queued whole to an
// audio device of SDL's opened in the sound's own format (SDL converts to
// what the device takes). Without an audio device, or when the device
// refuses the format, a sound is silently not played: never an error for
// the caller. The audio subsystem starts on the first sound, so a program
// that plays none never touches the sound system. One thread; the device's
// own thread only reads the queue.
#pragma once

#include <cstdint>
#include <vector>

// Samples as they lie in memory: 8-bit samples are unsigned, 16-bit ones
// signed little-endian; channels interleaved.
struct PcmFormat {
    int32_t rate = 0;            // frames per second
    int16_t channels = 0;        // 1 or 2
    int16_t bitsPerSample = 0;   // 8 or 16
};

// The frames of the device's buffer: what still plays once the queue is
// empty.
constexpr int32_t kDeviceBufferFrames = 1024;

struct PcmSound {
    PcmFormat format;
    std::vector<uint8_t> samples;
};

// Closes the device of the sound before (cutting it short), opens one for
// this sound and queues its samples; false when nothing plays (no device,
// a format out of range, no samples).
bool AudioPlaySound(const PcmSound& sound);
// True while the queued samples of the last sound have not all gone to the
// device.
bool AudioSoundPlaying();
// Closes the device of the last sound (what it had not played is dropped).
void AudioCloseSound();
// Closes the device and stops the audio subsystem (the program's end).
void AudioShutdown();
// The bytes queued for the last sound played (0: none played), for the
// program's diagnostics and its tests.
int32_t AudioQueuedBytes();
