// Tab in the real kqclient's order form, headless against the served
// sample: Alice's "Order lines" opens the order of total 99 (lines Pears
// and Figs) in the order form with the focus on its total. Tab goes on in
// the order of the page, and the lines' subform is one of its stops: Tab
// from the total enters the subform, whose first line is highlighted, so
// that the arrows move the highlight and the Delete button takes the line
// out; Tab from the subform goes on to the note, Shift+Tab from the note
// back into the subform.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace subform_tab_test {

using namespace kqtest;

class SubformTabTest : public ServedSampleTest {};

// Ctrl+O Cities > Order lines, Ctrl+Q quits.
const char* const kOrderLines = "keydown 17\nkey 79 111\nkeyup 17\n";
const std::string kShiftTab = WithShift(kTabKey);
// The subform's Delete button: the form's content starts at (20, 60), the
// button at form (90, 236) to (160, 260).
const char* const kDeleteButton = "click 145 308\n";

// The line "Order lines OK: ..." of the output, from its start.
std::string OrderLinesAlert(const std::string& output)
{
    const size_t at = output.find("kqclient: alert: Order lines OK: ");
    return at == std::string::npos ? "<no line>" : output.substr(at, output.find('\n', at) - at);
}

TEST_F(SubformTabTest, TabEntersTheLinesSubformWhoseKeysThenActOnItsRows)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        std::string keys;
        const char* alert;
    };
    const Case cases[] = {
        // Tab: Pears highlighted; Down: Figs; Delete takes Figs out.
        {"tab from the total", std::string(kTabKey) + kDownKey + kDeleteButton + kReturnKey,
            "kqclient: alert: Order lines OK: 1; lines: Pears:2x1.5,"},
        // Tab twice reaches the note; Shift+Tab comes back to the subform,
        // whose first line is highlighted and deleted.
        {"back from the note", std::string(kTabKey) + kTabKey + TypedKeys("x") + kShiftTab + kDeleteButton + kReturnKey,
            "kqclient: alert: Order lines OK: 1; lines: Figs:3x2,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string output = RunScriptedInForm(kOrderLines, "Orders", c.keys + kQuitKeys);
        EXPECT_EQ(OrderLinesAlert(output), c.alert) << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
}

} // namespace subform_tab_test
