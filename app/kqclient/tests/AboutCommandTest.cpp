// The real kqclient, headless against kqserver, in the user environment
// (--show-dialog "User Environment;Customers"): About, the first item of
// the application menu, chosen with Alt (the Option key) held, writes the
// connection shortcut "<structure>.PTH" into the server's client-local
// folder (the server address, the user, fourteen asterisks in place of the password)
// and shows the about picture (the golden image tests/data/about-window.png)
// until Return, a key other than Return leaving it open; chosen again with
// Alt held, the shortcut already there is kept as it is.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace about_command_test {

class AboutCommandTest : public ServedSampleTest {
protected:
    static std::string FileBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    static std::string PascalAt(const std::string& bytes, size_t at)
    {
        return at < bytes.size() ? bytes.substr(at + 1, uint8_t(bytes[at])) : std::string();
    }
    void ExpectShot(const std::string& shot)
    {
        // Drawn the same on every run: no pixel may move a channel by more than 48.
        constexpr ImageTolerance kTolerance = kDrawingTolerance;
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/about-window.png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/about-window-actual.png", kTolerance);
        EXPECT_TRUE(mismatch.empty()) << shot << ": " << mismatch;
    }
};

// The application menu's title at the left of the bar, and its first item,
// once the program is idle (the table list the start opens is there).
const std::string kAboutWithOption =
    kqtest::kIdle + "keydown 18\nclick 17 10\nmove 24 32\nclick 24 32\n" + kqtest::kIdle;

TEST_F(AboutCommandTest, AboutWithOptionWritesTheShortcutOnceAndShowsThePictureUntilReturn)
{
    fQuickStart = true;
    const std::string shot = fFolder + "/about.png";
    const std::string stillShown = fFolder + "/about-still.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {"--show-dialog", "User Environment;Customers"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}),
        0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment runs\n", &output)) << output;
    const std::string marker = "kqclient: about: connection shortcut written: ";
    SendInput(kAboutWithOption + "screenshot " + shot + "\nkeyup 18\n" + kqtest::TypedKeys("x") + kqtest::kIdle
        + "screenshot " + stillShown + "\n" + kqtest::kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: about: about window closed\n", &output)) << output;
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    const std::string name = output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
    // The client's folders are the test's own.
    std::string path;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fFolder))
        if (entry.path().filename() == name)
            path = entry.path().string();
    ASSERT_FALSE(path.empty()) << output;
    EXPECT_EQ(name.substr(name.size() > 4 ? name.size() - 4 : 0), ".PTH");
    const std::string record = FileBytes(path);
    EXPECT_EQ(record.size(), 148u);
    EXPECT_EQ(PascalAt(record, 0), "127.0.0.1:" + std::to_string(fServer->Port())) << output;
    EXPECT_EQ(PascalAt(record, 82), "Designer");
    EXPECT_EQ(PascalAt(record, 114), "**************");
    EXPECT_EQ(record.find("design-pw"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_all,
        std::filesystem::perms::none);
    EXPECT_NE(output.find("kqclient: about: about window shown at "), std::string::npos) << output;

    // Chosen again, the file there is kept.
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(148, 'K');
    }
    const size_t second = output.size();
    SendInput(kAboutWithOption + "keyup 18\n" + kqtest::kReturnKey);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: about: about window closed\n", &output, second)) << output;
    EXPECT_NE(output.find("kqclient: about: connection shortcut kept: " + name + "\n", second), std::string::npos)
        << output;
    EXPECT_EQ(FileBytes(path), std::string(148, 'K'));
    SendInput(kqtest::kQuitWhenIdle);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    ExpectShot(shot);
    ExpectShot(stillShown);
}

// A method's Set about item names the method the About item runs: chosen,
// it runs that method in place of the about picture.
class AboutMethodTest : public AboutCommandTest {
protected:
    AboutMethodTest()
    {
        fQuickStart = true;
        fStructureOptions = R"(
method "Book start"
    Set about item("About the order book";"Book about")
end method

method "Book about"
    Show alert("The order book, as its about method tells it")
end method

user Lena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Book start"
)";
    }
};

TEST_F(AboutMethodTest, TheAboutItemRunsTheMethodSetAboutItemNamed)
{
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Lena", "alice-pw", &client, {"--show-dialog", "User Environment;Customers"},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}),
        0);
    std::string output;
    // The user environment's table list opens after it runs: once it is
    // open and the session idle, the About item.
    ASSERT_TRUE(ReadUntil(&client, "kqclient: user environment table list opened at ", &output)) << output;
    SendInput(kqtest::kIdle + "click 17 10\nmove 24 32\nclick 24 32\n" + kqtest::kIdle);
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: The order book, as its about method tells it\n", &output))
        << output;
    SendInput(kqtest::kReturnKey + kqtest::kQuitWhenIdle);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("about window shown"), std::string::npos) << output;
}

} // namespace about_command_test
