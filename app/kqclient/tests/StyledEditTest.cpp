// The real kqclient, headless against the served sample, styles the text
// typed into a form field: Alice's "New customer" opens the customer form,
// scripted keys type into the name field, Shift with the arrows selects a
// word and Ctrl+B and Ctrl+I make it bold and italic. The frame shows the
// field's styled runs as the golden image tests/data/kqclient-styled-edit.png
// does; the entry is cancelled and nothing is saved.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <fstream>
#include <string>
#include <vector>

namespace styled_edit_test {

class StyledEditTest : public ServedSampleTest {};

using namespace kqtest;

// Ctrl+E chooses Cities > New customer; Ctrl+B and Ctrl+I make the
// selection bold and italic.
const std::string kNewCustomer = ControlLetter('e') + kIdle;   // the typing waits for the form
const std::string kBold = ControlLetter('b');
const std::string kItalic = ControlLetter('i');

TEST_F(StyledEditTest, TheNameFieldShowsBoldAndItalicRuns)
{
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string shot = fFolder + "/styled.png";
    // "Ada Bold Slant": "Slant" italic, "Bold" bold, the caret after it.
    std::string script = kNewCustomer + TypedKeys("Ada Bold Slant");
    script += WithShift(Repeated(kLeftKey, 5)) + kItalic;
    script += kLeftKey + kLeftKey;
    script += WithShift(Repeated(kLeftKey, 4)) + kBold;
    script += "screenshot " + shot + "\n" + kEscapeKey + kQuitKeys;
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
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    const std::string dragged = fFolder + "/dragged.png";
    const std::string scrolled = fFolder + "/scrolled.png";
    std::string script = kNewCustomer + TypedKeys("Ada Lovelace");
    script += "press 111 111\nmove 125 111\nmove 146 111\nrelease 146 111\n";
    script += "screenshot " + dragged + "\n";
    script += kEndKey + TypedKeys(" and a name longer than its field");
    script += "screenshot " + scrolled + "\n" + kEscapeKey + kQuitKeys;
    const std::string output = RunScripted(script);
    for (const auto& [shot, name] : {std::pair{dragged, "kqclient-drag-select"}, std::pair{scrolled, "kqclient-scrolled-field"}}) {
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/" + name + "-actual.png", kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    }
}

} // namespace styled_edit_test
