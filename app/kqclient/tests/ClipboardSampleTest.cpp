// The clipboard in the built kqclient against the built kqserver serving
// the sample: the start-up's "ClipboardCheck" puts and reads text, a
// picture and raw data; a user copies a field into another through the
// edit box's keys, and text that another program put is pasted; the Cities
// menu's "Clipboard text" shows what a method reads from the clipboard.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace clipboard_sample_test {

using namespace kqtest;

class ClipboardSampleTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    ClipboardSampleTest() { RunOnlyChecks({"DataCommandsCheck", "ClipboardCheck"}); }
};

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
    // Clipboard text (the keys for a form wait until it waits for them); Ctrl+Q
    // ends the program.
    const std::string& tab = kTabKey;
    const std::string& enter = kReturnKey;
    const std::string& escape = kEscapeKey;
    // The city typed must be one of the sample's cities (10, 20, 30, 40):
    // leaving the field looks its city up.
    const Case cases[] = {
        {"the name copied into the city",
            ControlLetter('e') + kIdle + TypedKeys("40") + ControlLetter('a') + ControlLetter('c') + tab + ControlLetter('v') + enter + ControlLetter('g')
                + kIdle + escape + ControlLetter('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: 40; city: 40",
                "alert: Clipboard: 40; OK: 1"}},
        {"the name's last digit cut, pasted into the city twice",
            ControlLetter('e') + kIdle + TypedKeys("Ada0") + kLeftKey + WithShift(kRightKey) + ControlLetter('x') + tab
                + TypedKeys("1") + ControlLetter('v') + ControlLetter('a') + TypedKeys("2") + ControlLetter('v') + enter + ControlLetter('g') + kIdle + escape
                + ControlLetter('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: Ada; city: 20",
                "alert: Clipboard: 0; OK: 1"}},
        {"another program's text pasted",
            "clipboard 30\n" + ControlLetter('e') + kIdle + TypedKeys("Bob") + tab + ControlLetter('v') + enter + ControlLetter('g') + kIdle + escape
                + ControlLetter('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: Bob; city: 30",
                "alert: Clipboard: 30; OK: 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = RunScripted(c.script + ControlLetter('q'));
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

} // namespace clipboard_sample_test
