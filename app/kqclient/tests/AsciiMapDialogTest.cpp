// The real kqclient, headless against kqserver, shows the ASCII map dialogs
// (--show-dialog ExportASCIIMap, then InputASCIIMap) and scripted input
// answers them: the export map opens on the character "A" (the golden
// image tests/data/dialog-ExportASCIIMap.png); 300 typed as its code maps
// it to 44 (300 modulo 256), and the map saved is a 'FILT' file of exactly
// its 256 bytes. The import map refuses a file shorter than a map with an
// alert and stays as it was; the saved file then loads and is accepted.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

namespace ascii_map_dialog_test {

struct Window {
    int32_t h = 0;
    int32_t v = 0;
};

std::string Click(const Window& w, int32_t h, int32_t v)
{
    return kqtest::PointerLine("click", w.h + h, w.v + v);
}

// The dialog's places (see the forms "ExportASCIIMap" and "InputASCIIMap").
constexpr int32_t kCodeH = 270;
constexpr int32_t kCodeV = 86;
constexpr int32_t kButtonsH = 270;
constexpr int32_t kLoadV = 132;
constexpr int32_t kSaveV = 162;
constexpr int32_t kOkH = 281;
constexpr int32_t kOkV = 332;

class AsciiMapDialogTest : public ServedSampleTest {
protected:
    // Runs the client with the dialogs; each time a dialog is shown, its
    // answer (by name, "NAME#2" for its second showing) goes as input,
    // Return for the others. The output.
    std::string RunAnswering(const std::vector<std::string>& options,
        std::map<std::string, std::function<std::string(const Window&)>> answers)
    {
        NativeChildProcess client;
        if (StartClient("Designer", "design-pw", &client, options,
                {"KQ_HEADLESS_INPUT=" + fFolder + "/input", "KQ_DIALOG_INPUT=1"})
            != 0)
            return "<not started>";
        std::string output;
        const std::string marker = "kqclient: dialog shown: ";
        size_t scanned = 0;
        std::map<std::string, int32_t> shownTimes;
        bool quitSent = false;
        char buffer[4096];
        for (int32_t quiet = 0; quiet < 60;) {
            if (!quitSent && output.find("kqclient: dialog InputASCIIMap: ") != std::string::npos) {
                SendInput(kqtest::kQuitWhenIdle);
                quitSent = true;
            }
            const size_t at = output.find(marker, scanned);
            const size_t end = at != std::string::npos ? output.find('\n', at) : std::string::npos;
            if (end != std::string::npos) {
                scanned = end;
                const std::string shown = output.substr(at + marker.size(), end - at - marker.size());
                const size_t place = shown.rfind(" at ");
                const std::string name = shown.substr(0, place);
                Window window;
                std::istringstream(shown.substr(place + 4)) >> window.h >> window.v;
                const int32_t showing = ++shownTimes[name];
                auto answer = answers.find(showing > 1 ? name + "#" + std::to_string(showing) : name);
                std::string input = kqtest::kReturnKey;
                if (answer != answers.end()) {
                    input = answer->second(window);
                    answers.erase(answer);
                }
                SendInput(input);
                continue;
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0)
                break;
            if (n == 0)
                ++quiet;
            else
                output.append(buffer, size_t(n));
        }
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_TRUE(answers.empty()) << "not every dialog was shown\n" << output;
        return output;
    }
};

TEST_F(AsciiMapDialogTest, ACodeTypedMapsItsCharacterAndTheMapSavesAndLoadsAsItsBytes)
{
    fQuickStart = true;
    const std::string shot = fFolder + "/export-map.png";
    const std::string typed = fFolder + "/map-file";
    const std::string shortFile = fFolder + "/short-map";
    std::ofstream(shortFile, std::ios::binary) << std::string(100, 'x');
    Window dialog;
    std::string saved;
    const auto savedFile = [&]() {
        for (const auto& entry : std::filesystem::directory_iterator(fFolder))
            if (entry.path().filename().string().rfind("map-file", 0) == 0)
                return entry.path().string();
        return std::string();
    };
    const std::string output = RunAnswering({"--show-dialog", "ExportASCIIMap", "--show-dialog", "InputASCIIMap"}, {
        {"ExportASCIIMap", [&](const Window& w) {
            dialog = w;
            return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kCodeH, kCodeV)
                + kqtest::Repeated(kqtest::kBackspaceKey, 4) + kqtest::TypedKeys("300")
                + Click(w, kButtonsH, kSaveV);
        }},
        {"SaveFile", [&](const Window&) {
            return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(typed) + kqtest::kReturnKey
                + kqtest::kIdle + Click(dialog, kOkH, kOkV);
        }},
        {"InputASCIIMap", [&](const Window& w) {
            dialog = w;
            return Click(w, kButtonsH, kLoadV);
        }},
        {"OpenFile", [&](const Window&) { return kqtest::TypedKeys(shortFile) + kqtest::kReturnKey; }},
        // The short file's alert, then the file saved above.
        {"attention", [&](const Window&) {
            return kqtest::kReturnKey + kqtest::kIdle + Click(dialog, kButtonsH, kLoadV);
        }},
        {"OpenFile#2", [&](const Window&) {
            saved = savedFile();
            return kqtest::TypedKeys(saved) + kqtest::kReturnKey + kqtest::kIdle + Click(dialog, kOkH, kOkV);
        }},
    });
    EXPECT_NE(output.find("kqclient: dialog ExportASCIIMap: accepted; 65=44\n"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: dialog InputASCIIMap: accepted; 65=44\n"), std::string::npos) << output;
    ASSERT_FALSE(saved.empty()) << output;
    std::ifstream in(saved, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string expected;
    for (int32_t n = 0; n < 256; ++n)
        expected += char(n == 65 ? 44 : n);
    EXPECT_EQ(bytes.str(), expected);
    constexpr ImageTolerance kTolerance = {48, 0.01};
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/dialog-ExportASCIIMap.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/dialog-ExportASCIIMap-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

} // namespace ascii_map_dialog_test
