// The real kqclient, headless against kqserver, shows the ASCII map dialogs
// (--show-dialog ExportASCIIMap, then InputASCIIMap) and scripted input
// answers them: the export map opens on the character "A" (the golden
// image tests/data/dialog-ExportASCIIMap.png); 300 typed as its code maps
// it to 44 (300 modulo 256), and the map saved is a 'FILT' file of exactly
// its 256 bytes. The import map refuses a file shorter than a map with an
// alert and stays as it was; the saved file then loads and is accepted.
#include "app/kqclient/tests/AnsweredDialogTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ascii_map_dialog_test {

using kqtest::Click;
using kqtest::DialogWindow;

// The dialog's places (see the forms "ExportASCIIMap" and "InputASCIIMap",
// of one size: the second opens where the first was).
constexpr int32_t kCodeH = 270;
constexpr int32_t kCodeV = 86;
constexpr int32_t kButtonsH = 270;
constexpr int32_t kLoadV = 132;
constexpr int32_t kSaveV = 162;
constexpr int32_t kOkH = 281;
constexpr int32_t kOkV = 332;

class AsciiMapDialogTest : public kqtest::AnsweredDialogTest {};

TEST_F(AsciiMapDialogTest, ACodeTypedMapsItsCharacterAndTheMapSavesAndLoadsAsItsBytes)
{
    fQuickStart = true;
    const std::string shot = fFolder + "/export-map.png";
    const std::string typed = fFolder + "/map-file";
    const std::string shortFile = fFolder + "/short-map";
    std::ofstream(shortFile, std::ios::binary) << std::string(100, 'x');
    std::string saved;
    const auto savedFile = [&]() {
        for (const auto& entry : std::filesystem::directory_iterator(fFolder))
            if (entry.path().filename().string().rfind("map-file", 0) == 0)
                return entry.path().string();
        return std::string();
    };
    const std::string shown = "kqclient: dialog shown: ";
    const std::string output = RunAnswering({"--show-dialog", "ExportASCIIMap", "--show-dialog", "InputASCIIMap"},
        "ExportASCIIMap", {
        {shown + "ExportASCIIMap ", [&](const DialogWindow& w, const std::string&) {
            return kqtest::kIdle + "screenshot " + shot + "\n" + Click(w, kCodeH, kCodeV)
                + kqtest::Repeated(kqtest::kBackspaceKey, 4) + kqtest::TypedKeys("300")
                + Click(w, kButtonsH, kSaveV);
        }},
        {shown + "SaveFile ", [&](const DialogWindow& w, const std::string&) {
            return kqtest::Repeated(kqtest::kBackspaceKey, 40) + kqtest::TypedKeys(typed) + kqtest::kReturnKey
                + kqtest::kIdle + Click(w, kOkH, kOkV);
        }},
        {shown + "InputASCIIMap ", [&](const DialogWindow& w, const std::string&) {
            return Click(w, kButtonsH, kLoadV);
        }},
        {shown + "OpenFile ", [&](const DialogWindow&, const std::string&) {
            return kqtest::TypedKeys(shortFile) + kqtest::kReturnKey;
        }},
        // The short file's alert, then the file saved above.
        {shown + "attention ", [&](const DialogWindow& w, const std::string&) {
            return kqtest::kReturnKey + kqtest::kIdle + Click(w, kButtonsH, kLoadV);
        }},
        {shown + "OpenFile ", [&](const DialogWindow& w, const std::string&) {
            saved = savedFile();
            return kqtest::TypedKeys(saved) + kqtest::kReturnKey + kqtest::kIdle + Click(w, kOkH, kOkV);
        }},
        {"kqclient: dialog InputASCIIMap: ", [&](const DialogWindow&, const std::string&) {
            return kqtest::kQuitWhenIdle;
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
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/dialog-ExportASCIIMap.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/dialog-ExportASCIIMap-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

} // namespace ascii_map_dialog_test
