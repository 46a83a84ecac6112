// The real kqclient, headless against the served sample: text typed into
// the customer form's name field goes through the field's edit control
// window, so characters that no toolbox byte carries (Polish letters, the
// euro sign) reach the field as typed; the input method's composition shows
// in place at the caret, underlined with its own cursor, until a text line
// commits it. The frame with the form matches the golden images
// tests/data/kqclient-native-typing.png (the composition open) and
// kqclient-native-typing-committed.png.
// A character the field's Mac text cannot hold (Cyrillic) is never stored
// as '?': the entry is refused with an alert that names it, and nothing is
// saved.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"
#include "app/kqclient/tests/SteppedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kqclient_native_typing {

using namespace kqtest;

// Ctrl+E chooses Cities > New customer.
const char* const kNewCustomer = "keydown 17\nkey 69 101\nkeyup 17\nidle\n";   // the typing waits for the form

// The whole start-up runs: its checks set the values the form shows.
class NativeEditInputTest : public ServedSampleTest {};

TEST_F(NativeEditInputTest, TypedTextAndTheCompositionShowInTheField)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string path = fFolder + "/input";
    const std::string composing = fFolder + "/composing.png";
    const std::string committed = fFolder + "/committed.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + path}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: the application environment runs\n", &output)) << output;
    SendInput(std::string(kNewCustomer) + "text \xC5\x81\xC3\xB3""d\xC5\xBA \xE2\x82\xAC\n"
        + "compose 2 ni\xC3\xA9h\xC3\xA0o\n" + "screenshot " + composing + "\n" + "compose 0\n" + "text ab\n"
        + "screenshot " + committed + "\n" + kEscapeKey + kQuitKeys);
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

class UnstorableTextTest : public stepped_sample_test::SteppedSampleTest {
protected:
    // The customers the server holds, as a listing of the database shows it.
    std::string CustomersLine()
    {
        int32_t status = -1;
        const std::string output = RunClient("Alice", "alice-pw", &status);
        const std::string head = "kqclient: table Customers: ";
        const size_t at = output.find(head);
        return at == std::string::npos ? "<no line>"
                                       : output.substr(at + head.size(), output.find('\n', at) - at - head.size());
    }
};

TEST_F(UnstorableTextTest, ANameTheFieldCannotHoldIsRefusedWithAMessageAndNothingIsSaved)
{
    const std::string before = CustomersLine();
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", kNewCustomer},
            // "Caf\u00e9 \u041f\u0440\u0438\u0432\u0435\u0442", then Return accepts the record.
            {"kqclient: form ready: Customers\n", "text Caf\xC3\xA9 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"
                    + kReturnKey},
            {"kqclient: dialog shown: attention at", kReturnKey + kEscapeKey, /*answersDialog=*/true},
            {"kqclient: method New customer ran", kQuitKeys},
        },
        "Alice", "alice-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    const std::string alert = "kqclient: alert: The character U+041F cannot be stored";
    const size_t at = output.find(alert);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(alert, at + 1), std::string::npos) << "one alert\n" << output;
    EXPECT_EQ(CustomersLine(), before) << "nothing was saved";
}

} // namespace kqclient_native_typing
