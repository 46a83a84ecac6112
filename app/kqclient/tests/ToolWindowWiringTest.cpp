// The built kqclient, headless, against the built kqserver serving the
// sample, showing the program's own tool window 128 (the structure
// browser, built from the 'DLOG', 'DITL' and 'Item' templates of the
// program's resource file) and answering it with scripted input: a click
// selects a table, the arrows move the selection, Ctrl+Right expands,
// Return edits the selected name in place (Return again commits), typed
// letters select by name, the "Expand all" check box opens every table,
// Ctrl+Left collapses and Close accepts; a Ctrl+click pops up the list's
// property menu, whose keys choose a size, or ask for one with the
// program's "ChooseAnotherSize" form (compared with the golden image
// tests/data/dialog-ChooseAnotherSize.png); the list then shows its names
// at that size (tests/data/toolwindow-128-size16.png). The window's last drawing is
// compared with the golden image tests/data/toolwindow-128.png. Escape
// cancels; without input meant for the dialogs the window ends at once,
// cancelled; an id without templates is refused.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tool_window_wiring_test {

using namespace kqtest;

// As the dialogs' golden images: anti-aliased text may move by font version.
constexpr ImageTolerance kToolWindowTolerance = {48, 0.02};

struct Placed {
    int32_t h = 0;
    int32_t v = 0;
};

std::string Click(const Placed& w, int32_t h, int32_t v)
{
    return "click " + std::to_string(w.h + h) + " " + std::to_string(w.v + v) + "\n";
}

const char* const kExpand = "keydown 17\nkey 39 29\nkeyup 17\n";
const char* const kCollapse = "keydown 17\nkey 37 28\nkeyup 17\n";

class ToolWindowWiringTest : public ServedSampleTest {
protected:
    // Starts the client on the tool window, waits for it to be shown, hands
    // it the script the placement gives, and reads its output to the end.
    std::string RunToolWindow(const std::string& id, bool answered, const std::function<std::string(const Placed&)>& script,
        int32_t* status, std::string* errors = nullptr, const std::map<std::string, std::string>& answers = {})
    {
        std::vector<std::string> environment = {"KQ_HEADLESS_INPUT=" + fFolder + "/input",
            "KQ_DIALOG_CAPTURE=" + Captures()};
        if (answered)
            environment.push_back("KQ_DIALOG_INPUT=1");
        NativeChildProcess client;
        if (StartClient("Alice", "alice-pw", &client, {"--show-tool-window", id}, environment) != 0)
            return "<not started>";
        // Every dialog shown is answered as it comes: the sample's own with
        // Return, the tool window with the script.
        std::string output;
        AnswerShownDialogs(
            &client,
            [&](const std::string& name, int32_t h, int32_t v) {
                if (answers.count(name) != 0)
                    return answers.at(name);
                if (name != "toolwindow-" + id)
                    return std::string("key 13 13\n");
                return script ? script(Placed{h, v}) : std::string();
            },
            &output);
        char buffer[4096];
        int32_t n;
        while ((n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 60000)) > 0)
            output.append(buffer, size_t(n));
        EXPECT_TRUE(client.WaitExit(30000, status));
        std::string read;
        while ((n = client.Read(kNativeChildError, buffer, sizeof buffer, 100)) > 0)
            read.append(buffer, size_t(n));
        EXPECT_EQ(read.find("Sanitizer"), std::string::npos) << read;
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        // The error stream joins the output.
        if (errors != nullptr)
            *errors = read + output;
        return output;
    }

    std::string Captures()
    {
        const std::string folder = fFolder + "/captures";
        std::filesystem::create_directories(folder);
        return folder;
    }

    void ExpectGolden(const std::string& capture, const std::string& golden, const std::string& output)
    {
        PngImage drawn;
        ASSERT_TRUE(LoadPng(Captures() + "/" + capture + ".png", &drawn)) << output;
        NativeBitmapRef actual = NativeBitmapCreate(drawn.width, drawn.height);
        ASSERT_NE(actual, nullptr);
        std::memcpy(NativeBitmapPixels(actual), drawn.pixels.data(), drawn.pixels.size() * sizeof(uint32_t));
        PngImage expected;
        const std::string path = std::string(KQ_TEST_DATA_DIR) + "/" + golden + ".png";
        if (!LoadPng(path, &expected)
            || !CompareWithImage(actual, expected, kToolWindowTolerance.channelDelta).Within(kToolWindowTolerance))
            ADD_FAILURE() << "the tool window differs from " << path << "; see "
                          << WriteMismatch(actual, expected, kToolWindowTolerance.channelDelta, KQ_TEST_OUTPUT_DIR,
                                 golden);
        NativeBitmapDelete(actual);
    }

    static void ExpectLines(const std::string& output, const std::vector<std::string>& lines)
    {
        size_t from = 0;
        for (const std::string& line : lines) {
            // A line ending in " at" is followed by the place.
            const bool prefix = line.size() > 3 && line.compare(line.size() - 3, 3, " at") == 0;
            const size_t at = output.find("kqclient: " + line + (prefix ? " " : "\n"), from);
            EXPECT_NE(at, std::string::npos) << "in order: " << line << "\n" << output;
            if (at != std::string::npos)
                from = at;
        }
    }
};

TEST_F(ToolWindowWiringTest, TheStructureBrowserExpandsSelectsEditsAndCollapses)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunToolWindow("128", true,
        [](const Placed& w) {
            // The first row's name, a table; the check box; the Close button.
            return Click(w, 60, 40) + kDownKey + kExpand + kDownKey + kReturnKey + kBackspaceKey + TypedKeys("Code") + kReturnKey
                + TypedKeys("or") + Click(w, 40, 251) + kCollapse + Click(w, 308, 250);
        },
        &status);
    EXPECT_EQ(status, 0) << output;
    ExpectLines(output,
        {"dialog shown: toolwindow-128 at", "tool window: selected Customers", "tool window: selected Cities",
            "tool window: expanded Cities", "tool window: selected Number", "tool window: renamed Number to Code",
            "tool window: selected Orders", "tool window: expanded Customers", "tool window: expanded Salaries",
            "tool window: collapsed Orders", "tool window 128 accepted"});
    ExpectGolden("toolwindow-128-last", "toolwindow-128", output);
}

TEST_F(ToolWindowWiringTest, ACtrlClickOnTheListPopsUpItsPropertyMenu)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunToolWindow("128", true,
        [](const Placed& w) {
            // Size (the second entry), its submenu's fourth item (14); then
            // its eighth ("Other..."), which asks for the size.
            const std::string size = "keydown 17\n" + Click(w, 60, 40) + "keyup 17\n" + kDownKey + kDownKey + "key 39 29\n";
            return size + kDownKey + kDownKey + kDownKey + kReturnKey + size + kDownKey + kDownKey + kDownKey + kDownKey + kDownKey + kDownKey
                + kDownKey + kReturnKey;
        },
        &status, nullptr,
        {{"ChooseAnotherSize", std::string(kBackspaceKey) + kBackspaceKey + kBackspaceKey + TypedKeys("16") + kReturnKey + kEscapeKey}});
    EXPECT_EQ(status, 0) << output;
    ExpectLines(output,
        {"dialog shown: toolwindow-128 at", "tool window: property size 14", "dialog shown: ChooseAnotherSize at",
            "tool window: property size 16", "tool window 128 cancelled"});
    ExpectGolden("ChooseAnotherSize", "dialog-ChooseAnotherSize", output);
    // The list's names at 16 points.
    ExpectGolden("toolwindow-128-last", "toolwindow-128-size16", output);
}

TEST_F(ToolWindowWiringTest, EscapeCancelsAndNobodyToAnswerCancelsAtOnce)
{
    fQuickStart = true;
    struct Case {
        const char* name;
        bool answered;
    };
    for (const Case& c : {Case{"Escape", true}, Case{"nobody answers", false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Captures());
        int32_t status = -1;
        const std::string output = RunToolWindow("128", c.answered,
            c.answered ? std::function<std::string(const Placed&)>([](const Placed&) { return std::string(kEscapeKey); })
                       : std::function<std::string(const Placed&)>(),
            &status);
        EXPECT_EQ(status, 0) << output;
        ExpectLines(output, {"dialog shown: toolwindow-128 at", "tool window 128 cancelled"});
    }
}

TEST_F(ToolWindowWiringTest, AnIdWithoutTemplatesIsRefused)
{
    fQuickStart = true;
    int32_t status = -1;
    std::string errors;
    const std::string output = RunToolWindow("7", true, {}, &status, &errors);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(errors.find("kqclient: no tool window 7"), std::string::npos) << errors;
    EXPECT_EQ(output.find("dialog shown: toolwindow"), std::string::npos) << output;
}

} // namespace tool_window_wiring_test
