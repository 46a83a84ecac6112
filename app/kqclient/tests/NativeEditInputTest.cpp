// The real kqclient, headless against the served sample: text typed into
// the customer form's name field goes through the field's edit control
// window, so characters that no toolbox byte carries (Polish letters, the
// euro sign) reach the field as typed; the input method's composition shows
// in place at the caret, underlined with its own cursor, until a text line
// commits it. The frame with the form matches the golden images
// tests/data/kqclient-native-typing.png (the composition open) and
// kqclient-native-typing-committed.png.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kqclient_native_typing {

using namespace kqtest;

// Ctrl+E chooses Cities > New customer.
const char* const kNewCustomer = "keydown 17\nkey 69 101\nkeyup 17\n";

class NativeEditInputTest : public ServedSampleTest {};

TEST_F(NativeEditInputTest, TypedTextAndTheCompositionShowInTheField)
{
    // Font rendering may move anti-aliased edges: a channel may move by 48,
    // and 1 % of the pixels may differ.
    constexpr ImageTolerance kTolerance = {48, 0.01};
    const std::string path = fFolder + "/input";
    const std::string composing = fFolder + "/composing.png";
    const std::string committed = fFolder + "/committed.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + path}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: the application environment runs\n", &output)) << output;
    {
        std::ofstream(path + ".part") << std::string(kNewCustomer) + "text \xC5\x81\xC3\xB3""d\xC5\xBA \xE2\x82\xAC\n"
                + "compose 2 ni\xC3\xA9h\xC3\xA0o\n" + "screenshot " + composing + "\n" + "compose 0\n"
                + "text ab\n" + "screenshot " + committed + "\n" + kEscapeKey + kQuitKeys;
    }
    std::filesystem::rename(path + ".part", path);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    for (const auto& [shot, golden] : {std::pair{composing, std::string("kqclient-native-typing")},
             std::pair{committed, std::string("kqclient-native-typing-committed")}}) {
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + golden + ".png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/" + golden + "-actual.png", kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    }
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace kqclient_native_typing
