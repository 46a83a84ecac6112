// The real kqclient, headless against the served sample, edits a text area
// (the order's note, a field that runs over several lines) in the rich-text
// editor: Cities > Order loop (Ctrl+J) shows the orders' form, Tab goes
// past the lines' subform to the note, and scripted keys type, move by
// word and line, select with Shift, make a word bold, cut, paste and undo.
// The loop's method shows the note as stored (line breaks as slashes); the
// golden image tests/data/kqclient-rich-text-area.png shows the note with
// its bold word while it is edited, kqclient-note-wrapped.png a longer note
// wrapped at the field's width as it is typed.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/SteppedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <string>
#include <vector>

namespace rich_text_area_test {

using namespace kqtest;

class RichTextAreaTest : public stepped_sample_test::SteppedSampleTest {};

const std::string kOrderLoop = WithControl("key 74 106\n");
const std::string kBold = WithControl("key 66 98\n");
const std::string kCut = WithControl("key 88 120\n");
const std::string kPaste = WithControl("key 86 118\n");
const std::string kUndo = WithControl("key 90 122\n");
// From the total, Tab stops at the lines' subform, then at the note.
const std::string kToNote = kTabKey + kTabKey;

struct Case {
    const char* name;
    std::string keys;   // typed in the note
    const char* note;   // as the loop's method shows it
};

TEST_F(RichTextAreaTest, TheNoteIsEditedInTheRichTextEditor)
{
    fQuickStart = true;
    const Case cases[] = {
        // A word back, WithShift+End selects "beta", cut, to the line's start,
        // paste.
        {"cut a word and paste it at the start",
            TypedKeys("alpha beta") + WithControl(kLeftKey) + WithShift(kEndKey) + kCut + kHomeKey + kPaste, "betaalpha "},
        // A second line, Up to the first, Home, WithShift+word right, bold,
        // then typing replaces the selection; undo takes the typing back.
        {"move by line, select by word, undo the typing",
            TypedKeys("one two") + kReturnKey + TypedKeys("three") + kUpKey + kHomeKey + WithShift(WithControl("key 39 29\n")) + kBold
                + TypedKeys("ONE ") + kUndo,
            "one two/three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool allRan = false;
        const std::string output = RunSteps(
            {
                {"kqclient: the application environment runs\n", kOrderLoop},
                {"kqclient: alert: Orders walked: 4\nkqclient: dialog shown: ",
                    kReturnKey + kToNote + c.keys + kTabKey + kReturnKey, true},
                {"kqclient: alert: Loop OK: ", kQuitKeys},
            },
            "Alice", "alice-pw", &allRan);
        EXPECT_TRUE(allRan) << output;
        EXPECT_NE(output.find(std::string("kqclient: alert: Note: ") + c.note + "\n"), std::string::npos) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        TearDown();
        SetUp();
    }
}

// The note with "beta" bold (selected with WithShift and Ctrl+Right), as the
// frame shows it.
TEST_F(RichTextAreaTest, TheNoteShowsItsBoldWord)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/note.png";
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", kOrderLoop},
            {"kqclient: alert: Orders walked: 4\nkqclient: dialog shown: ",
                kReturnKey + kToNote + TypedKeys("alpha beta gamma") + WithControl(kLeftKey) + WithControl(kLeftKey)
                    + WithShift(WithControl("key 39 29\n")) + kBold + kEndKey + "screenshot " + shot + "\n" + kTabKey + kReturnKey,
                true},
            {"kqclient: alert: Loop OK: ", kQuitKeys},
        },
        "Alice", "alice-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    EXPECT_NE(output.find("kqclient: alert: Note: alpha beta gamma\n"), std::string::npos) << output;
    const std::string mismatch = CompareScreenshot(shot,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-rich-text-area.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-rich-text-area-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

// A note longer than the field is wide wraps at the field's width as it is
// typed: the word that does not fit goes on to the next line, the caret
// with it (golden tests/data/kqclient-note-wrapped.png); the note stored
// has no line break where it wrapped.
TEST_F(RichTextAreaTest, ATypedNoteWrapsAtTheFieldsWidth)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/wrapped.png";
    bool allRan = false;
    const std::string output = RunSteps(
        {
            {"kqclient: the application environment runs\n", kOrderLoop},
            {"kqclient: alert: Orders walked: 4\nkqclient: dialog shown: ",
                kReturnKey + kToNote + TypedKeys("the quick brown fox jumps over the lazy dog") + "screenshot " + shot
                    + "\n" + kTabKey + kReturnKey,
                true},
            {"kqclient: alert: Loop OK: ", kQuitKeys},
        },
        "Alice", "alice-pw", &allRan);
    EXPECT_TRUE(allRan) << output;
    EXPECT_NE(output.find("kqclient: alert: Note: the quick brown fox jumps over the lazy dog\n"), std::string::npos)
        << output;
    const std::string mismatch = CompareScreenshot(shot,
        std::string(KQ_TEST_DATA_DIR) + "/kqclient-note-wrapped.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-note-wrapped-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace rich_text_area_test
