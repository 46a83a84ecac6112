// The real kqclient, headless against the served sample, styles the text
// typed into a form field: Alice's "New customer" opens the customer form,
// scripted keys type into the name field, Shift with the arrows selects a
// word and Ctrl+B and Ctrl+I make it bold and italic. The frame shows the
// field's styled runs as the golden image tests/data/kqclient-styled-edit.png
// does; the entry is cancelled and nothing is saved.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>
#include <vector>

namespace styled_edit_test {

class StyledEditTest : public ServedSampleTest {
protected:
    std::string RunScripted(const std::string& script)
    {
        const std::string path = fFolder + "/input";
        NativeChildProcess client;
        if (StartClient("Alice", "alice-pw", &client, {}, {"KQ_HEADLESS_INPUT=" + path}) != 0)
            return "<not started>";
        std::string output;
        if (!ReadUntil(&client, "kqclient: the application environment runs\n", &output)) {
            ADD_FAILURE() << "the application environment did not start\n" << output;
            return output;
        }
        {
            std::ofstream(path + ".part") << script;
        }
        std::filesystem::rename(path + ".part", path);
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
};

std::string Keys(const std::string& text)
{
    std::string script;
    for (char c : text) {
        const int upper = (c >= 'a' && c <= 'z') ? c - 32 : c;
        script += "key " + std::to_string(upper) + " " + std::to_string(int(uint8_t(c))) + "\n";
    }
    return script;
}

std::string Repeat(const std::string& keys, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += keys;
    return out;
}

const char* const kNewCustomer = "keydown 17\nkey 69 101\nkeyup 17\n";
const char* const kQuit = "keydown 17\nkey 81 113\nkeyup 17\n";
const char* const kEscape = "key 27 27\n";
const char* const kLeft = "key 37 28\n";
const char* const kBold = "keydown 17\nkey 66 98\nkeyup 17\n";
const char* const kItalic = "keydown 17\nkey 73 105\nkeyup 17\n";

TEST_F(StyledEditTest, TheNameFieldShowsBoldAndItalicRuns)
{
    constexpr ImageTolerance kTolerance = {48, 0.01};
    const std::string shot = fFolder + "/styled.png";
    // "Ada Bold Slant": "Slant" italic, "Bold" bold, the caret after it.
    std::string script = std::string(kNewCustomer) + Keys("Ada Bold Slant");
    script += "keydown 16\n" + Repeat(kLeft, 5) + "keyup 16\n" + kItalic;
    script += Repeat(kLeft, 1) + Repeat(kLeft, 1);
    script += "keydown 16\n" + Repeat(kLeft, 4) + "keyup 16\n" + kBold;
    script += "screenshot " + shot + "\n" + kEscape + kQuit;
    const std::string output = RunScripted(script);
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-styled-edit.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-styled-edit-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// A drag over "Ada " selects it (the golden image shows the selection);
// the name then grows past the field's width and the field scrolls to keep
// the caret in view (a second golden image).
TEST_F(StyledEditTest, DraggingSelectsAndALongNameScrollsTheField)
{
    constexpr ImageTolerance kTolerance = {48, 0.01};
    const std::string dragged = fFolder + "/dragged.png";
    const std::string scrolled = fFolder + "/scrolled.png";
    std::string script = std::string(kNewCustomer) + Keys("Ada Lovelace");
    script += "press 111 111\nmove 125 111\nmove 146 111\nrelease 146 111\n";
    script += "screenshot " + dragged + "\n";
    script += "key 35 4\n" + Keys(" and a name longer than its field");
    script += "screenshot " + scrolled + "\n" + kEscape + kQuit;
    const std::string output = RunScripted(script);
    for (const auto& [shot, name] : {std::pair{dragged, "kqclient-drag-select"}, std::pair{scrolled, "kqclient-scrolled-field"}}) {
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/" + name + "-actual.png", kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    }
}

} // namespace styled_edit_test
