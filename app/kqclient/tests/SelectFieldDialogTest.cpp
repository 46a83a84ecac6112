// The real kqclient, headless against the served sample (the start-up's
// own dialogs answered by Return), shows the
// "Select Field" dialog on the Customers table's fields (--show-dialog
// "Select Field;Customers") three times, answered by scripted input: a
// click on City, Down to Since and Return take Since (field 3); a selected
// field then Escape takes none; OK with nothing selected takes none. The
// dialog after the first answer's moves matches the golden image
// tests/data/dialog-SelectField.png.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace selectfielddialog {

// The dialog's window as the program reports it (its content's top left).
struct Window {
    int32_t h = 0;
    int32_t v = 0;
};

std::string Click(const Window& w, int32_t h, int32_t v)
{
    return "click " + std::to_string(w.h + h) + " " + std::to_string(w.v + v) + "\n";
}

// The middle of a row of the field list, and where its text lies.
int32_t RowV(int32_t row)
{
    return 35 + 18 * (row - 1) + 9;
}
constexpr int32_t kTextH = 60;

class SelectFieldDialogTest : public ServedSampleTest {
protected:
    // Runs Alice's client with the options; each time the dialog is shown,
    // the next answer goes as its input. The output.
    std::string RunAnswering(const std::vector<std::string>& options,
        std::vector<std::function<std::string(const Window&)>> answers)
    {
        const std::string script = fFolder + "/input";
        NativeChildProcess client;
        if (StartClient("Alice", "alice-pw", &client, options, {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1"})
            != 0)
            return "<not started>";
        std::string output;
        // The start-up's own dialogs are answered by Return.
        const std::string marker = "kqclient: dialog shown: ";
        const std::string ours = "Select Field at ";
        size_t scanned = 0;
        size_t next = 0;
        char buffer[4096];
        int32_t quiet = 0;
        for (;;) {
            const size_t at = output.find(marker, scanned);
            const size_t end = at != std::string::npos ? output.find('\n', at) : std::string::npos;
            if (end != std::string::npos) {
                scanned = end;
                const std::string shown = output.substr(at + marker.size(), end - at - marker.size());
                std::string input = "key 13 13\n";
                if (shown.rfind(ours, 0) == 0) {
                    std::istringstream line(shown.substr(ours.size()));
                    Window window;
                    line >> window.h >> window.v;
                    input = next < answers.size() ? answers[next++](window) : "key 27 27\n";
                }
                // Handed in once the client took the answer before.
                SendInput(input);
                continue;
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 60))
                break;
            if (n > 0)
                output.append(buffer, size_t(n));
        }
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
};

TEST_F(SelectFieldDialogTest, TheUserPicksAFieldOrNoneFromTheTablesFields)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = {48, 0.02};
    const std::string shot = fFolder + "/select-field.png";
    const std::vector<std::string> options = {"--show-dialog", "Select Field;Customers", "--show-dialog",
        "Select Field;Customers", "--show-dialog", "Select Field;Customers", "--show-dialog", "Select Field;Nowhere"};
    const std::string output = RunAnswering(options,
        {
            [&](const Window& w) {
                return Click(w, kTextH, RowV(2)) + "key 40 31\n" + "screenshot " + shot + "\nkey 13 13\n";
            },
            [](const Window& w) { return Click(w, kTextH, RowV(4)) + "key 27 27\n"; },
            [](const Window& w) { return Click(w, 240, 226); },   // OK
        });
    const std::string first = "kqclient: dialog Select Field: field 3 Since\n";
    const std::string none = "kqclient: dialog Select Field: no field\n";
    ASSERT_NE(output.find(first), std::string::npos) << output;
    const size_t second = output.find(none, output.find(first));
    ASSERT_NE(second, std::string::npos) << output;
    EXPECT_NE(output.find(none, second + none.size()), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/dialog-SelectField.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/dialog-SelectField-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
}

} // namespace selectfielddialog
