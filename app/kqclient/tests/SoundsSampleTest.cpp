// The built kqclient, headless, against the built kqserver serving the
// sample, playing sounds from a method: a sampled-sound resource of a
// resource file the method made, found by its name, and a WAV document,
// played to its end. SDL's disk audio driver stands in for the speaker: it
// writes what the device plays to a file, which must start with the
// sound's samples as the method wrote them. A driver that cannot start
// leaves the program silent and its end clean.
#include "app/kqclient/tests/ServedSampleTest.h"
#include "platform/display/AudioOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sounds_sample_test {

std::vector<uint8_t> WaveSamples()
{
    std::vector<uint8_t> bytes;
    for (int32_t i = 1; i <= 4; ++i)
        for (const int32_t value : {1000 * i, -1000 * i}) {
            bytes.push_back(uint8_t(value & 0xFF));
            bytes.push_back(uint8_t((value >> 8) & 0xFF));
        }
    return bytes;
}

class SoundsSampleTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    SoundsSampleTest() { RunOnlyChecks({"SoundsCheck"}); }
};

TEST_F(SoundsSampleTest, SoundsFromAResourceAndAFileReachTheAudioDevice)
{
    const std::string resourceSamples = "KQKQkqkq";
    const struct {
        const char* gate;
        const char* driver;
        std::vector<uint8_t> played;   // empty: nothing played
        size_t frameBytes;             // a frame of the sound's format
        uint8_t silence;               // the format's silent sample byte
    } cases[] = {
        {"kq-sound-resource", "disk", std::vector<uint8_t>(resourceSamples.begin(), resourceSamples.end()), 1, 0x80},
        {"kq-sound-file", "disk", WaveSamples(), 4, 0},
        {"kq-sound-file", "no-such-driver", {}, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gate) + " through " + c.driver);
        const std::string folder = fFolder + "/" + c.gate + "-" + c.driver + "/";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + c.gate) << "1";
        const std::string device = folder + "device.raw";
        int32_t status = -1;
        const std::string output = RunClient("Alice", "alice-pw", &status,
            {"TMPDIR=" + folder, std::string("SDL_AUDIODRIVER=") + c.driver, "SDL_DISKAUDIOFILE=" + device});
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        if (c.played.empty()) {
            EXPECT_FALSE(std::filesystem::exists(device));
            continue;
        }
        std::ifstream file(device, std::ios::binary);
        const std::vector<uint8_t> written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The device plays whole buffers, and plays silence while it is
        // paused: SDL's device thread may play silent buffers between the
        // device's opening and the start of the sound queued on it (more
        // likely on a busy machine). After them come the sound's samples.
        const size_t buffer = size_t(kDeviceBufferFrames) * c.frameBytes;
        size_t start = 0;
        while (start + buffer <= written.size()
            && std::all_of(written.begin() + std::ptrdiff_t(start), written.begin() + std::ptrdiff_t(start + buffer),
                [&c](uint8_t b) { return b == c.silence; }))
            start += buffer;
        ASSERT_GE(written.size() - start, c.played.size());
        EXPECT_EQ(std::vector<uint8_t>(written.begin() + std::ptrdiff_t(start),
                      written.begin() + std::ptrdiff_t(start + c.played.size())),
            c.played);
    }
}

} // namespace sounds_sample_test
