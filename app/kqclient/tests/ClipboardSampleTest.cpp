// The clipboard in the built kqclient against the built kqserver serving
// the sample: the start-up's "ClipboardCheck" puts and reads text, a
// picture and raw data; a user copies a field into another through the
// edit box's keys, and text that another program put is pasted; the Cities
// menu's "Clipboard text" shows what a method reads from the clipboard.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ClipboardSampleTest : public ServedSampleTest {
protected:
    // Runs kqclient with the script once its application environment runs;
    // its whole output.
    std::string RunClipboardScript(const std::string& script)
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

std::string Control(char letter)
{
    return "keydown 17\n" + Keys(std::string(1, letter)) + "keyup 17\n";
}

TEST_F(ClipboardSampleTest, TheStartupMethodPutsAndReadsEveryKindOfData)
{
    ExpectOutputOnEveryRun({
        "variable vClipText = Oslo, Bergen",
        "variable vClipTextOK = 1",
        "variable vClipTextSize = 12",
        "variable vClipPictureOK = 1",
        "variable vClipPictureSame = True",
        "variable vClipRaw = raw bytes",
        "variable vClipPictureKept = 60",
        "variable vClipCleared = -102",
    });
}

TEST_F(ClipboardSampleTest, AFieldCopiedIsPastedIntoAnotherAndReadByAMethod)
{
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> expected;   // output lines, in order
    };
    // Ctrl+E: Cities > New customer; Ctrl+G: Change customer; Ctrl+B:
    // Clipboard text; Ctrl+Q ends the program.
    const std::string tab = "key 9 9\n";
    const std::string enter = "key 13 13\n";
    const std::string escape = "key 27 27\n";
    // The city typed must be one of the sample's cities (10, 20, 30, 40):
    // leaving the field looks its city up.
    const Case cases[] = {
        {"the name copied into the city",
            Control('e') + Keys("40") + Control('a') + Control('c') + tab + Control('v') + enter + Control('g')
                + escape + Control('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: 40; city: 40",
                "alert: Clipboard: 40; OK: 1"}},
        {"the name's last digit cut, pasted into the city twice",
            Control('e') + Keys("Ada0") + "key 37 28\nkeydown 16\nkey 39 29\nkeyup 16\n" + Control('x') + tab
                + Keys("1") + Control('v') + Control('a') + Keys("2") + Control('v') + enter + Control('g') + escape
                + Control('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: Ada; city: 20",
                "alert: Clipboard: 0; OK: 1"}},
        {"another program's text pasted",
            "clipboard 30\n" + Control('e') + Keys("Bob") + tab + Control('v') + enter + Control('g') + escape
                + Control('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: Bob; city: 30",
                "alert: Clipboard: 30; OK: 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunClipboardScript(c.script + Control('q'));
        size_t from = 0;
        for (const std::string& line : c.expected) {
            const size_t at = output.find("kqclient: " + line + "\n", from);
            EXPECT_NE(at, std::string::npos) << line << "\n" << output;
            if (at != std::string::npos)
                from = at;
        }
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        // Each case starts from an empty table again.
        TearDown();
        SetUp();
    }
}

} // namespace
