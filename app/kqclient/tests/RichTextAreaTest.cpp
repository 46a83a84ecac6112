// The real kqclient, headless against the served sample, edits a text area
// (the order's note, a field that runs over several lines) in the rich-text
// editor: Cities > Order loop (Ctrl+J) shows the orders' form, Tab goes
// past the lines' subform to the note, and scripted keys type, move by
// word and line, select with Shift, make a word bold, cut, paste and undo.
// The loop's method shows the note as stored (line breaks as slashes); the
// golden image tests/data/kqclient-rich-text-area.png shows the note with
// its bold word while it is edited.
#include "app/kqclient/tests/SteppedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <string>
#include <vector>

namespace rich_text_area_test {

class RichTextAreaTest : public stepped_sample_test::SteppedSampleTest {};

std::string Keys(const std::string& text)
{
    std::string script;
    for (char c : text) {
        const int upper = (c >= 'a' && c <= 'z') ? c - 32 : c;
        script += "key " + std::to_string(upper) + " " + std::to_string(int(uint8_t(c))) + "\n";
    }
    return script;
}

std::string Control(const std::string& keys)
{
    return "keydown 17\n" + keys + "keyup 17\n";
}

std::string Shift(const std::string& keys)
{
    return "keydown 16\n" + keys + "keyup 16\n";
}

const char* const kTab = "key 9 9\n";
const char* const kReturn = "key 13 13\n";
// From the total, Tab stops at the lines' subform, then at the note.
const std::string kToNote = std::string(kTab) + kTab;
const char* const kLeft = "key 37 28\n";
const char* const kUp = "key 38 30\n";
const char* const kHome = "key 36 1\n";
const char* const kEnd = "key 35 4\n";
const std::string kQuit = Control("key 81 113\n");
const std::string kOrderLoop = Control("key 74 106\n");
const std::string kBold = Control("key 66 98\n");
const std::string kCut = Control("key 88 120\n");
const std::string kPaste = Control("key 86 118\n");
const std::string kUndo = Control("key 90 122\n");

struct Case {
    const char* name;
    std::string keys;   // typed in the note
    const char* note;   // as the loop's method shows it
};

TEST_F(RichTextAreaTest, TheNoteIsEditedInTheRichTextEditor)
{
    const Case cases[] = {
        // A word back, Shift+End selects "beta", cut, to the line's start,
        // paste.
        {"cut a word and paste it at the start",
            Keys("alpha beta") + Control(kLeft) + Shift(kEnd) + kCut + kHome + kPaste, "betaalpha "},
        // A second line, Up to the first, Home, Shift+word right, bold,
        // then typing replaces the selection; undo takes the typing back.
        {"move by line, select by word, undo the typing",
            Keys("one two") + kReturn + Keys("three") + kUp + kHome + Shift(Control("key 39 29\n")) + kBold
                + Keys("ONE ") + kUndo,
            "one two/three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool allRan = false;
        const std::string output = RunSteps(
            {
                {"kqclient: the application environment runs\n", kOrderLoop},
                {"kqclient: alert: Orders walked: 4\nkqclient: dialog shown: ",
                    std::string(kReturn) + kToNote + c.keys + kTab + kReturn, true},
                {"kqclient: alert: Loop OK: ", kQuit},
            },
            "Alice", "alice-pw", &allRan);
        EXPECT_TRUE(allRan) << output;
        EXPECT_NE(output.find(std::string("kqclient: alert: Note: ") + c.note + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        TearDown();
        SetUp();
    }
}

// The note with "beta" bold (selected with Shift and Ctrl+Right), as the
// frame shows it.
TEST_F(RichTextAreaTest, TheNoteShowsItsBoldWord)
{
    constexpr ImageTolerance kTolerance = {48, 0.01};
    const std::string shot = fFolder + "/note.png";
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", kOrderLoop},
            {"kqclient: alert: Orders walked: 4\nkqclient: dialog shown: ",
                std::string(kReturn) + kToNote + Keys("alpha beta gamma") + Control(kLeft) + Control(kLeft)
                    + Shift(Control("key 39 29\n")) + kBold + kEnd + "screenshot " + shot + "\n" + kTab + kReturn,
                true},
            {"kqclient: alert: Loop OK: ", kQuit},
        },
        "Alice", "alice-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    EXPECT_NE(output.find("kqclient: alert: Note: alpha beta gamma\n"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-rich-text-area.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-rich-text-area-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace rich_text_area_test
