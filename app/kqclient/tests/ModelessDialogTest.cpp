// A dialog that does not block its process, in the built kqclient against
// the built kqserver serving the sample: with the test plug-in installed
// and "kq-modeless-check" in the temporary folder, the start-up's
// "ModelessCheck" has the plug-in open the question form "xp_Ask"
// modeless, through the host entry point, and goes on with its own loop,
// each step handing its process's next event to the modeless dialogs
// through the plug-in. The scripted keys and clicks reach the dialog
// while the method runs; the dialog's own routine (the plug-in's) learns
// how it ended, reads the typed text and closes it, and the method sees
// what was typed. Then the plug-in's array operations on a dialog's
// variables, without a form, and the same form run modal by the plug-in,
// pass by pass, answered by keys or a click, its Cancel button disabled
// and enabled again first; then the plug-in's question with an answer
// through the table of its texts, and a confirmation whose Cancel button the plug-in disabled before it was
// shown (golden kqclient-plugin-cancel-disabled.png, accepted by Return).
// The typed entry shows its caret and its selection (goldens
// kqclient-dialog-entry-caret.png, kqclient-dialog-entry-selection.png).
// The other dialogs of the
// start-up are answered by Return.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/TestPluginSample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace modeless_dialog_test {

using Answer = std::function<std::string(int32_t h, int32_t v)>;

class ModelessDialogTest : public kqtest::TestPluginSampleTest {
protected:
    // Runs the sample with the modeless check and scripted answers for the
    // dialogs: the question form's first showing (modeless) and second
    // (modal) get the answers given (from the window's global top left),
    // every other dialog Return. The whole output.
    std::string RunAnswering(const Answer& modeless, const Answer& modal, int32_t* status,
        const std::string& captures = std::string())
    {
        NativeChildProcess client;
        std::vector<std::string> environment = {"TMPDIR=" + fFolder, "KQ_HEADLESS_INPUT=" + fFolder + "/input",
            "KQ_DIALOG_INPUT=1"};
        if (!captures.empty())
            environment.push_back("KQ_DIALOG_CAPTURE=" + captures);
        if (StartClient("Alice", "alice-pw", &client, {"--show"}, environment) != 0)
            return "<not started>";
        std::string output;
        int32_t questions = 0;
        AnswerShownDialogs(
            &client,
            [&](const std::string& name, int32_t h, int32_t v) {
                if (name != "xp_Ask")
                    return std::string(kqtest::kReturnKey);
                return ++questions == 1 ? modeless(h, v) : modal(h, v);
            },
            &output);
        output += ReadToEnd(&client, status);
        return output;
    }

    static std::string Value(const std::string& output, const std::string& variable)
    {
        const std::string key = "kqclient: variable " + variable + " = ";
        const size_t at = output.find(key);
        if (at == std::string::npos)
            return "<none>";
        const size_t end = output.find('\n', at);
        return output.substr(at + key.size(), end - at - key.size());
    }
};

std::string ClickAt(int32_t h, int32_t v)
{
    return kqtest::PointerLine("click", h, v);
}

TEST_F(ModelessDialogTest, AMethodGoesOnWhileTheUserAnswersItsModelessDialogAndSeesTheAnswer)
{
    OfferPluginArchives();
    int32_t status = -1;
    std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    InstallTestPlugin();
    std::ofstream(fFolder + "/kq-modeless-check") << "modeless\n";

    struct Case {
        const char* name;
        Answer modeless;
        const char* state;
        Answer modal;
        const char* modalState;
    };
    // The form's buttons: Cancel centred at (201, 118), OK at (301, 118).
    const Answer typedAndReturn = [](int32_t, int32_t) { return kqtest::TypedKeys("Ann") + kqtest::kReturnKey; };
    const std::string captures = fFolder + "/captures";
    std::filesystem::create_directories(captures);
    // The first run also takes the entry as the user sees it: the caret
    // after what was typed, then the offered name with its last word
    // selected, before the typing replaces it.
    const std::string caretShot = captures + "/entry-caret.png";
    const std::string selectionShot = captures + "/entry-selection.png";
    const Case cases[] = {
        {"typed and Return",
            [&](int32_t, int32_t) {
                return kqtest::TypedKeys("Zoe") + "idle\nscreenshot " + caretShot + "\n" + kqtest::kReturnKey;
            },
            "accepted;by=bOK;answer=Zoe",
            [&](int32_t, int32_t) {
                return "idle\nscreenshot " + selectionShot + "\n" + kqtest::TypedKeys("Ann") + kqtest::kReturnKey;
            },
            "accepted;by=bOK;answer=Kim Ann"},
        {"typed and Cancel clicked",
            [](int32_t h, int32_t v) { return kqtest::TypedKeys("Max") + ClickAt(h + 201, v + 118); },
            "cancelled;by=bCancel;answer=Max",
            [](int32_t, int32_t) { return kqtest::TypedKeys("Eve") + kqtest::kEscapeKey; },
            "cancelled;by=bCancel;answer=Kim Eve"},
        {"OK clicked on nothing typed", [](int32_t h, int32_t v) { return ClickAt(h + 301, v + 118); },
            "accepted;by=bOK;answer=", [](int32_t h, int32_t v) { return ClickAt(h + 301, v + 118); },
            "accepted;by=bOK;answer=Kim Novak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first run keeps the first drawing of each dialog.
        output = RunAnswering(c.modeless, c.modal, &status, &c == &cases[0] ? captures : std::string());
        EXPECT_EQ(status, 0) << output;
        // The message was placed lower before the user answered; the OK
        // button's bounds read by its name.
        EXPECT_EQ(Value(output, "vModelessState"), std::string("mess0=40,14,70,346;bOK=106,256,130,346;") + c.state)
            << output;
        EXPECT_NE(Value(output, "vModelessDialog"), "0") << output;
        // The method went on, step after step, while the dialog was open.
        EXPECT_GT(std::atoi(Value(output, "vModelessSteps").c_str()), 1) << output;
        EXPECT_LT(std::atoi(Value(output, "vModelessSteps").c_str()), 3000) << output;
        // The plug-in's modal run of the same form, a pass at a time.
        // Before its passes the plug-in disabled the Cancel button and
        // enabled it again, offered the name "Kim Novak" with "Novak"
        // selected (the typing replaces it), read the form's name and the
        // entry's variable and the form's size limits; after them it asked
        // for a word through the question form (answered by Return). A
        // project method it ran from inside the form's variables set the
        // process's own variable, not the form's (their lengths read
        // inside, then outside).
        EXPECT_EQ(Value(output, "vModalState"),
            std::string(c.modalState)
                + ";enabled=101;focused=xp_Ask,Ent0;limits=0,32000,0,32000;asked=yes,word;confirmed=accepted,0;call=1,0,2,34")
            << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    }
    // The plug-in's confirmation shows its Cancel button disabled.
    ExpectGolden(captures + "/xp_Confirm.png", "kqclient-plugin-cancel-disabled", kDrawingTolerance);
    // The entry's caret after "Zoe"; "Novak" of "Kim Novak" inverted.
    ExpectGolden(caretShot, "kqclient-dialog-entry-caret");
    ExpectGolden(selectionShot, "kqclient-dialog-entry-selection");
    // The array operations on a variables-only dialog: a string array
    // appended, replaced, searched and one element deleted; long integers
    // searched from an element on; reals; Booleans with the second deleted
    // (the rest moved down, the fifth now outside); a date and an empty
    // picture appended, two more from 'PICT' ids that name none; the
    // structure's tables and a table's fields; a text split by lines (the
    // empty one skipped); the number of an array is its selection; a real
    // written and read through a variable record; the words sorted
    // descending inside the dialog's variables, an index array of their
    // former element numbers sorted along; a project method run inside the
    // dialog's variables worked on the process's own; a closed dialog's
    // number names nothing.
    EXPECT_EQ(Value(output, "vDialogArrays"),
        "context=ok;find=3;words=BETA,gamma,delta;long7from2=3;long2=8;real=2.50;realAt=1;flags=11100;dates=1;"
        "pictures=3;tables=4,Customers;fields=4;lines=3;selected=2;record=425;sort=0;sorted=gamma,delta,BETA;"
        "former=231;call=1,0,2,34;closed=-1")
        << output;
}

} // namespace modeless_dialog_test
