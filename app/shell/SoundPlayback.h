// Sounds played by name: a sampled-sound resource ('snd ') of the current
// resource chain, or else a WAV file at that path. Both are outside bytes:
// the readers below check every field against the data's size and take
// only the formats the audio output plays (8-bit mono sampled sounds; PCM
// WAV files of 8 or 16 bits, one or two channels). A sound that cannot be
// read or played is silently not played, as is every sound on a machine
// without an audio device. One thread; a waited sound yields to the other
// processes until it has been played.
#pragma once

#include "platform/display/AudioOutput.h"

#include <cstdint>

// A sampled-sound resource: format 1, one data type, the sampled-sound
// synthesizer (5), one command, the buffer command 0x8051, then the 22-byte
// sound header (rate as 16.16 fixed point at offset 28); the samples are
// every byte after the first 42. False when the resource is not one, has no
// samples or a rate the output cannot take.
constexpr int32_t kSampledSoundHeaderSize = 42;
bool DecodeSampledSound(const uint8_t* data, int32_t size, PcmSound* sound);
// A RIFF WAVE file of PCM samples; false for anything else. Samples past
// the data chunk's size, or past the file's end, are not read.
bool DecodeWaveFile(const uint8_t* data, int32_t size, PcmSound* sound);

// Plays the sound of that name (a Pascal string, Mac text). A resource is
// always played to its end before this returns; a file to its end only
// with wait (else it plays on while the program goes on, until the next
// sound file or the program's end).
void PlaySoundByName(const unsigned char* name, bool wait);
// Closes the device of the last sound file.
void CloseSoundDevice();
