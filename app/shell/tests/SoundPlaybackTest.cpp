// The sound readers: sampled-sound resources and WAV files, each field
// checked against the data's size; what plays and what is refused.
#include "app/shell/SoundPlayback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SoundPlaybackTest_local {

namespace sound_playback_test {

// Builds sound data byte by byte in memory, hands it to DecodeSampledSound or DecodeWaveFile, and
// compares the verdict, the format and the samples with a table row. The append helpers write the
// resource form high byte first and the WAV form low byte first. Sampled and Wave put the fields
// together from their arguments, which the rows vary, so a wrong verdict points at the field
// concerned. Refused rows are compared by verdict alone.
void Big16(std::vector<uint8_t>* b, uint32_t v)
{
    b->push_back(uint8_t(v >> 8));
    b->push_back(uint8_t(v));
}

void Big32(std::vector<uint8_t>* b, uint32_t v)
{
    // The high half goes first, and the byte casts drop what lies above them: 0x12345678 becomes
    // 12 34 56 78.
    Big16(b, v >> 16);
    Big16(b, v & 0xFFFF);
}

void Little16(std::vector<uint8_t>* b, uint32_t v)
{
    b->push_back(uint8_t(v));
    b->push_back(uint8_t(v >> 8));
}

void Little32(std::vector<uint8_t>* b, uint32_t v)
{
    // The low half goes first, so 0x12345678 becomes 78 56 34 12.
    Little16(b, v & 0xFFFF);
    Little16(b, v >> 16);
}

void Text(std::vector<uint8_t>* b, const std::string& text)
{
    b->insert(b->end(), text.begin(), text.end());
}

// A sampled sound: the fields given, then the samples.
std::vector<uint8_t> Sampled(uint16_t command, uint32_t rate, const std::string& samples, uint16_t synthesizer = 5)
{
    std::vector<uint8_t> b;
    Big16(&b, 1);
    Big16(&b, 1);
    Big16(&b, synthesizer);
    Big32(&b, 0);
    Big16(&b, 1);
    Big16(&b, command);
    Big16(&b, 0);
    // The fields through this one take 2+2+2+4+2+2+2+4 = 20 bytes, so the value is the position
    // right after it, where the sound's header begins. A field added above would have to change
    // it.
    Big32(&b, 20);
    Big32(&b, 0);
    Big32(&b, uint32_t(samples.size()));
    // The rate is fixed point, whole hertz in the upper 16 bits: (22050 << 16) | 0x8000 is 22050.5
    // and decodes to 22050, while 0x8000 alone has a whole part of 0 and is refused.
    Big32(&b, rate);
    Big32(&b, 0);
    Big32(&b, 0);
    // This ends a header of 22 bytes, which with the 20 before it makes the 42 of the row without
    // samples.
    Big16(&b, 60);
    Text(&b, samples);
    return b;
}

TEST(SoundPlaybackTest, SampledSoundResourcesPlayOnlyInTheirOneForm)
{
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        bool plays;
        int32_t rate;
    } cases[] = {
        {"8 samples at 22050 Hz and a fraction", Sampled(0x8051, (22050u << 16) | 0x8000u, "abcdefgh"), true, 22050},
        {"header only, 42 bytes", Sampled(0x8051, 8000u << 16, ""), false, 0},
        {"another command", Sampled(0x8050, 8000u << 16, "abcdefgh"), false, 0},
        {"another synthesizer", Sampled(0x8051, 8000u << 16, "abcdefgh", 3), false, 0},
        {"a rate of 0", Sampled(0x8051, 0x8000u, "abcdefgh"), false, 0},
        {"cut short", std::vector<uint8_t>(10, 1), false, 0},
    };
    for (const auto& c : cases) {
        PcmSound sound;
        EXPECT_EQ(DecodeSampledSound(c.data.data(), int32_t(c.data.size()), &sound), c.plays) << c.what;
        if (!c.plays)
            continue;
        EXPECT_EQ(sound.format.rate, c.rate) << c.what;
        EXPECT_EQ(sound.format.channels, 1);
        EXPECT_EQ(sound.format.bitsPerSample, 8);
        EXPECT_EQ(std::string(sound.samples.begin(), sound.samples.end()), "abcdefgh") << c.what;
    }
}

// A WAV file: RIFF, the format chunk's fields, an odd chunk on the way
// when asked, then the data chunk's declared size and the samples.
std::vector<uint8_t> Wave(uint16_t format, uint16_t channels, uint16_t bits, uint32_t declared,
    const std::string& samples, bool oddChunk = false)
{
    std::vector<uint8_t> b;
    Text(&b, "RIFF");
    Little32(&b, 0);   // the whole size: not relied on
    Text(&b, "WAVEfmt ");
    // The size of the six format fields that follow: 2+2+4+4+2+2 = 16 bytes.
    Little32(&b, 16);
    Little16(&b, format);
    Little16(&b, channels);
    Little32(&b, 11025);
    // Bytes per second: 11025 * 2 * 16 / 8 = 44100 for 16-bit stereo, 11025 for 8-bit mono.
    Little32(&b, 11025u * channels * bits / 8);
    Little16(&b, uint16_t(channels * bits / 8));
    Little16(&b, bits);
    if (oddChunk) {
        Text(&b, "note");
        // The declared size leaves the pad byte out. A reader that moved on by 3 instead of 4
        // would look for the next chunk's name one byte early and miss the data chunk.
        Little32(&b, 3);
        Text(&b, "abc");
        b.push_back(0);   // the pad byte
    }
    Text(&b, "data");
    // Passed apart from the samples so that the two can disagree: 1000 declared over four bytes
    // must give all four, 2 declared must give "wx".
    Little32(&b, declared);
    Text(&b, samples);
    return b;
}

TEST(SoundPlaybackTest, WaveFilesGiveTheirPcmSamples)
{
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        const char* samples;   // null: refused
        int16_t channels;
        int16_t bits;
    } cases[] = {
        {"8-bit mono", Wave(1, 1, 8, 4, "wxyz"), "wxyz", 1, 8},
        {"16-bit stereo after a padded odd chunk", Wave(1, 2, 16, 8, "12345678", true), "12345678", 2, 16},
        {"a data size past the end takes what is there", Wave(1, 1, 8, 1000, "wxyz"), "wxyz", 1, 8},
        {"a data size short of the end takes that much", Wave(1, 1, 8, 2, "wxyz"), "wx", 1, 8},
        {"not PCM", Wave(3, 1, 8, 4, "wxyz"), nullptr, 0, 0},
        {"24-bit", Wave(1, 1, 24, 6, "123456"), nullptr, 0, 0},
        {"three channels", Wave(1, 3, 8, 3, "123"), nullptr, 0, 0},
        {"no samples", Wave(1, 1, 8, 0, ""), nullptr, 0, 0},
        {"not RIFF", std::vector<uint8_t>{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        PcmSound sound;
        EXPECT_EQ(DecodeWaveFile(c.data.data(), int32_t(c.data.size()), &sound), c.samples != nullptr) << c.what;
        if (c.samples == nullptr)
            continue;
        EXPECT_EQ(std::string(sound.samples.begin(), sound.samples.end()), c.samples) << c.what;
        EXPECT_EQ(sound.format.rate, 11025) << c.what;
        EXPECT_EQ(sound.format.channels, c.channels) << c.what;
        EXPECT_EQ(sound.format.bitsPerSample, c.bits) << c.what;
    }
    // Samples before the format are no sound.
    std::vector<uint8_t> dataFirst;
    Text(&dataFirst, "RIFF");
    Little32(&dataFirst, 0);
    Text(&dataFirst, "WAVEdata");
    Little32(&dataFirst, 2);
    Text(&dataFirst, "ab");
    PcmSound sound;
    EXPECT_FALSE(DecodeWaveFile(dataFirst.data(), int32_t(dataFirst.size()), &sound));
}

} // namespace sound_playback_test

} // namespace SoundPlaybackTest_local
