// The real kqclient, headless against the served sample: in the customer
// input form the mouse moves over the city field and rests; the field's
// help tip (the sample's help-tip line, which the structure keeps as its
// tips' index and text) shows beside the mouse in the help background
// colour, as the golden image tests/data/kqclient-help-tip.png shows; a
// key closes it. The name field, which names no tip, shows the help text
// the table keeps for its field. A list box's header shows the tip its
// column names.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace help_tips_sample_test {

using namespace kqtest;

// Ctrl+E chooses Cities > New customer.
const char* const kNewCustomer = "keydown 17\nkey 69 101\nkeyup 17\n";
const char* const kCityTip = "kqclient: tip shown: The number of the customer's city, from 1 to 9999\n";
// The city field's middle, and the form's title text, on the screen.
constexpr int32_t kCityH = 200, kCityV = 138;
constexpr int32_t kTitleH = 60, kTitleV = 82;

class HelpTipsSampleTest : public ServedSampleTest {
protected:
    // Hands the client a script once it took the one before, reading its
    // output meanwhile.
    void Send(const std::string& script, std::string* output)
    {
        const std::string path = fFolder + "/input";
        char buffer[4096];
        for (int32_t quiet = 0; std::filesystem::exists(path) && quiet < 600;) {
            const int32_t n = fClient.Read(kNativeChildOutput, buffer, sizeof buffer, 100);
            if (n < 0)
                break;
            if (n == 0)
                ++quiet;
            else
                output->append(buffer, size_t(n));
        }
        {
            std::ofstream(path + ".part") << script;
        }
        std::filesystem::rename(path + ".part", path);
    }

    NativeChildProcess fClient;
};

TEST_F(HelpTipsSampleTest, TheCityFieldsTipShowsWhenTheMouseRestsAndAKeyClosesIt)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string path = fFolder + "/input";
    ASSERT_EQ(StartClient("Alice", "alice-pw", &fClient, {}, {"KQ_HEADLESS_INPUT=" + path}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: the application environment runs\n", &output)) << output;
    Send(kNewCustomer, &output);
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: form ready: Customers\n", &output)) << output;
    // Over the form's title (no tip), then over the city field.
    Send(PointerLine("move", kTitleH, kTitleV) + PointerLine("move", kCityH, kCityV), &output);
    ASSERT_TRUE(ReadUntil(&fClient, kCityTip, &output)) << output;
    const std::string shot = fFolder + "/tip.png";
    Send("screenshot " + shot + "\n" + kTabKey, &output);
    const size_t shown = output.find(kCityTip);
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: tip hidden\n", &output, shown)) << output;
    Send(std::string(kEscapeKey) + kQuitKeys, &output);
    int32_t status = -1;
    output += ReadToEnd(&fClient, &status);
    EXPECT_EQ(status, 0) << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-help-tip.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-help-tip-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    // The title showed no tip: the first tip is the city field's.
    EXPECT_EQ(output.find("kqclient: tip shown: "), output.find(kCityTip)) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// The name field names no tip: resting over it shows the help text the
// Customers table keeps for its Name field.
TEST_F(HelpTipsSampleTest, AFieldWithoutATipShowsTheHelpItsTableKeeps)
{
    fQuickStart = true;
    const std::string path = fFolder + "/input";
    ASSERT_EQ(StartClient("Alice", "alice-pw", &fClient, {}, {"KQ_HEADLESS_INPUT=" + path}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: the application environment runs\n", &output)) << output;
    Send(kNewCustomer, &output);
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: form ready: Customers\n", &output)) << output;
    Send(PointerLine("move", kTitleH, kTitleV) + PointerLine("move", kCityH, kCityV - 24), &output);
    ASSERT_TRUE(
        ReadUntil(&fClient, "kqclient: tip shown: The customer's name, as the orders name the customer\n", &output))
        << output;
    Send(std::string(kEscapeKey) + kQuitKeys, &output);
    int32_t status = -1;
    output += ReadToEnd(&fClient, &status);
    EXPECT_EQ(status, 0) << output;
}

// The People list's Name header (Ctrl+U, Cities > People list) shows the
// tip of its column's tip option, over the header.
TEST_F(HelpTipsSampleTest, AListBoxHeaderShowsItsColumnsTip)
{
    fQuickStart = true;
    const std::string path = fFolder + "/input";
    ASSERT_EQ(StartClient("Alice", "alice-pw", &fClient, {}, {"KQ_HEADLESS_INPUT=" + path}), 0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: the application environment runs\n", &output)) << output;
    Send(ControlLetter('u'), &output);
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: form ready: Cities\n", &output)) << output;
    // The header's middle line over the Name column.
    Send(PointerLine("move", 60, 76), &output);
    ASSERT_TRUE(ReadUntil(&fClient, "kqclient: tip shown: Click to sort the people by name\n", &output)) << output;
    Send(std::string(kEscapeKey) + kQuitKeys, &output);
    int32_t status = -1;
    output += ReadToEnd(&fClient, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: tip hidden\n"), std::string::npos) << output;
}

} // namespace help_tips_sample_test
