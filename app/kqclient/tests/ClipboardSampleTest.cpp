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

class ClipboardSampleTest : public ServedSampleTest {};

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
    const std::string& tab = kTabKey;
    const std::string& enter = kReturnKey;
    const std::string& escape = kEscapeKey;
    const Case cases[] = {
        {"the name copied into the city",
            ControlLetter('e') + TypedKeys("42") + ControlLetter('a') + ControlLetter('c') + tab + ControlLetter('v') + enter + ControlLetter('g')
                + escape + ControlLetter('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: 42; city: 42",
                "alert: Clipboard: 42; OK: 1"}},
        {"the name cut, pasted twice into the city",
            ControlLetter('e') + TypedKeys("Ada7") + kLeftKey + WithShift(kRightKey) + ControlLetter('x') + tab
                + ControlLetter('v') + ControlLetter('v') + enter + ControlLetter('g') + escape + ControlLetter('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: Ada; city: 77",
                "alert: Clipboard: 7; OK: 1"}},
        {"another program's text pasted",
            "clipboard 19\n" + ControlLetter('e') + TypedKeys("Bob") + tab + ControlLetter('v') + enter + ControlLetter('g') + escape
                + ControlLetter('b'),
            {"alert: Entry OK: 1; customers: 1", "alert: Change OK: 0; name: Bob; city: 19",
                "alert: Clipboard: 19; OK: 1"}},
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
