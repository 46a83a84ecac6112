// The built kqclient, headless, against the built kqserver serving the
// sample, answering the program's own dialogs by scripted input: the
// sample's "DialogsCheck" shows the alert, the confirmation and the request
// for a line; each dialog opens by name, is drawn (its window compared with
// the golden images tests/data/dialog-NAME.png), and a click or a key ends
// it: OK, Cancel, Return and Escape give their results, the typed text
// comes back to the method, and OK is set. Without scripted input meant
// for them (KQ_DIALOG_INPUT=1) the dialogs end at once, cancelled.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// As the form golden images: anti-aliased text may move by font version.
constexpr ImageTolerance kDialogTolerance = {48, 0.02};

// Global coordinates of a point of a dialog's form, from the window's top
// left the program reports.
struct Placed {
    int32_t h = 0;
    int32_t v = 0;
};
using Answer = std::function<std::string(const Placed& window)>;

std::string Click(const Placed& w, int32_t h, int32_t v)
{
    return "click " + std::to_string(w.h + h) + " " + std::to_string(w.v + v) + "\n";
}
// The buttons of the three dialogs: OK at the right, Cancel left of it
// (the request's row lies 20 pixels lower).
std::string ClickOK(const Placed& w, int32_t row = 98)
{
    return Click(w, 300, row);
}
std::string ClickCancel(const Placed& w, int32_t row = 98)
{
    return Click(w, 200, row);
}
const char* const kReturn = "key 13 13\n";
const char* const kEscape = "key 27 27\n";
const char* const kBackspace = "key 8 8\n";

class DialogsWiringTest : public ServedSampleTest {
protected:
    // Runs the sample to its end, answering each dialog as it is shown with
    // the next answer (Return once they are used up); the output.
    std::string RunAnswering(std::deque<Answer> answers, const std::string& captures, int32_t* status)
    {
        const std::string script = fFolder + "/input";
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1"};
        if (!captures.empty())
            environment.push_back("KQ_DIALOG_CAPTURE=" + captures);
        NativeChildProcess client;
        if (StartClient("Alice", "alice-pw", &client, {"--show"}, environment) != 0)
            return "<not started>";
        std::string output;
        size_t scanned = 0;
        const std::string marker = "kqclient: dialog shown: ";
        char buffer[4096];
        int32_t quiet = 0;
        for (;;) {
            const size_t at = output.find(marker, scanned);
            const size_t end = at != std::string::npos ? output.find('\n', at) : std::string::npos;
            if (end != std::string::npos) {
                scanned = end;
                std::istringstream line(output.substr(at + marker.size(), end - at - marker.size()));
                std::string name;
                std::string word;
                Placed placed;
                line >> name >> word >> placed.h >> placed.v;
                std::string input = kReturn;
                if (!answers.empty()) {
                    input = answers.front()(placed);
                    answers.pop_front();
                }
                std::ofstream(script + ".part") << input;
                std::filesystem::rename(script + ".part", script);
                continue;
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 60))
                break;
            if (n > 0)
                output.append(buffer, size_t(n));
        }
        output += ReadToEnd(&client, status);
        return output;
    }

    static void ExpectLines(const std::string& output, const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    }
};

TEST_F(DialogsWiringTest, ClicksAndKeysAnswerTheAlertTheConfirmationAndTheRequest)
{
    struct Case {
        const char* name;
        std::deque<Answer> answers;   // alert, confirmation, request
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"OK clicked, Return, typed text and Return",
            {[](const Placed& w) { return ClickOK(w); }, [](const Placed&) { return std::string(kReturn); },
                [](const Placed&) {
                    return std::string(kBackspace) + kBackspace + kBackspace + "key 65 65\nkey 78 110\nkey 78 110\n"
                        + kReturn;
                }},
            {"confirm: Dialogs: go on?", "dialog accepted", "variable vConfirmOK = 1", "variable vAnswer = Ann",
                "variable vRequestOK = 1"}},
        {"Return, Cancel clicked, OK clicked on the preset answer",
            {[](const Placed&) { return std::string(kReturn); }, [](const Placed& w) { return ClickCancel(w); },
                [](const Placed& w) { return ClickOK(w, 118); }},
            {"variable vConfirmOK = 0", "variable vAnswer = Bob", "variable vRequestOK = 1"}},
        {"Escape on both questions: whatever was typed, nothing comes back",
            {[](const Placed&) { return std::string(kReturn); }, [](const Placed&) { return std::string(kEscape); },
                [](const Placed&) { return std::string("key 88 120\n") + kEscape; }},
            {"variable vConfirmOK = 0", "variable vAnswer = ", "variable vRequestOK = 0", "dialog cancelled"}},
        {"Cancel clicked on the request",
            {[](const Placed&) { return std::string(kReturn); }, [](const Placed&) { return std::string(kReturn); },
                [](const Placed& w) { return ClickCancel(w, 118); }},
            {"variable vConfirmOK = 1", "variable vAnswer = ", "variable vRequestOK = 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t status = -1;
        const std::string output = RunAnswering(c.answers, std::string(), &status);
        EXPECT_EQ(status, 0) << output;
        ExpectLines(output, {"alert: Dialogs: hello", "request: Dialogs: your name?"});
        for (const char* form : {"runAlert at ", "doconfirm at ", "Ask2 at "})
            EXPECT_NE(output.find(std::string("kqclient: dialog shown: ") + form), std::string::npos) << output;
        ExpectLines(output, c.expected);
    }
}

TEST_F(DialogsWiringTest, WithoutScriptedInputTheDialogsEndAtOnceCancelled)
{
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLines(output, {"confirm: Dialogs: go on?", "dialog cancelled", "variable vConfirmOK = 0", "variable vAnswer = ",
                            "variable vRequestOK = 0"});
}

TEST_F(DialogsWiringTest, TheDialogsAreDrawnAsTheGoldenImagesShowThem)
{
    const std::string captures = fFolder + "/captures";
    std::filesystem::create_directories(captures);
    int32_t status = -1;
    const std::string output = RunAnswering({}, captures, &status);
    EXPECT_EQ(status, 0) << output;
    for (const char* form : {"runAlert", "doconfirm", "Ask2"}) {
        SCOPED_TRACE(form);
        PngImage drawn;
        ASSERT_TRUE(LoadPng(captures + "/" + form + ".png", &drawn)) << output;
        NativeBitmapRef actual = NativeBitmapCreate(drawn.width, drawn.height);
        ASSERT_NE(actual, nullptr);
        std::memcpy(NativeBitmapPixels(actual), drawn.pixels.data(), drawn.pixels.size() * sizeof(uint32_t));
        const std::string name = std::string("dialog-") + form;
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            const std::string written =
                WriteMismatch(actual, expected, kDialogTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
            NativeBitmapDelete(actual);
            ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
            continue;
        }
        const ImageComparison comparison = CompareWithImage(actual, expected, kDialogTolerance.channelDelta);
        if (!comparison.Within(kDialogTolerance)) {
            const std::string written =
                WriteMismatch(actual, expected, kDialogTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << comparison.differing << " of " << comparison.total
                          << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
        }
        NativeBitmapDelete(actual);
    }
}

} // namespace
