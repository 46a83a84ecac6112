// The Help menu in the built kqclient against the built kqserver serving
// the sample: with help files among the structure's files that the server
// offers (they reach the database's local folder, "WinKQX"), the last menu
// of the frame's bar lists them (the golden image
// tests/data/kqclient-help-menu.png shows it open), an HTML page chosen
// goes to the browser (a script of the test, KQ_WEB_BROWSER) as its one
// argument, and a compiled HTML help file chosen shows an alert that it
// cannot open here. The help key in a form whose entry carries a help
// context opens the database's page at that context.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace help_menu_test {

class HelpMenuTest : public ServedSampleTest {
protected:
    // Where the file's copy lies in the client's folders, empty when none.
    std::string ClientCopy(const std::string& name)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(fFolder + "/data", error);
             it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->path().filename() == name)
                return it->path().string();
        return {};
    }
};

// Native virtual keys: 121 F10, 37 Left, 40 Down, 13 Return, 112 F1,
// 17 Ctrl, 81 Q. The User environment's bar goes round from its first menu to Help.
TEST_F(HelpMenuTest, TheHelpMenuListsTheDatabasesHelpFilesAndOpensThem)
{
    fQuickStart = true;
    // Drawn the same on every run: no pixel may move a channel by more than 48.
    constexpr ImageTolerance kTolerance = kDrawingTolerance;
    // The structure's files (kind 0) go to the database's local folder.
    const std::string offered = fFolder + "/served/files/0";
    std::filesystem::create_directories(offered);
    for (const char* name : {"Sample.htm", "Guide.htm", "Manual.chm", "notes.txt"})
        std::ofstream(offered + "/" + name) << "<html><body>help</body></html>\n";
    const std::string noted = fFolder + "/opened";
    const std::string browser = fFolder + "/browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$#\" >> '" + noted + "'\n";
    ASSERT_EQ(::chmod(browser.c_str(), 0700), 0);

    const std::string script = fFolder + "/input";
    const std::string shot = fFolder + "/help.png";
    NativeChildProcess client;
    ASSERT_EQ(StartClient("Designer", "design-pw", &client, {},
                  {"KQ_HEADLESS_INPUT=" + script, "KQ_WEB_BROWSER=" + browser}),
        0);
    std::string output;
    ASSERT_TRUE(ReadUntil(&client, "kqclient: ready\n", &output)) << output;
    {
        // Guide (the first item), then Manual (the second), then the
        // database's own page past the line, then F1 (the help key: the
        // database's own page again); then Ctrl+Q.
        std::ofstream(script + ".part") << "key 121\nkey 37\nscreenshot " << shot
                                        << "\nkey 13 13\nkey 121\nkey 37\nkey 40\nkey 13 13\nkey 121\nkey 37\n"
                                           "key 40\nkey 40\nkey 13 13\nkey 112\nkeydown 17\nkey 81 113\nkeyup 17\n";
    }
    std::filesystem::rename(script + ".part", script);
    int32_t status = -1;
    output += ReadToEnd(&client, &status);
    EXPECT_EQ(status, 0) << output;
    // The items: Guide, Manual, a line, the database's page, a line, then
    // the menu's fixed item.
    for (const char* line : {"menu command 16490/1\n", "menu command 16490/2\n", "menu command 16490/4\n"})
        EXPECT_NE(output.find(std::string("kqclient: ") + line), std::string::npos) << line << output;
    EXPECT_NE(output.find("kqclient: alert: The help file \"Manual.chm\" is a compiled HTML help file (.chm); it "
                          "cannot be opened on this system.\n"),
        std::string::npos)
        << output;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/kqclient-help-menu.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/kqclient-help-menu-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch << "\n" << output;
    // The browsers run by themselves: their notes are waited for (a minute
    // at most).
    std::string text;
    for (int i = 0; i < 600; ++i) {
        std::ifstream in(noted);
        std::stringstream lines;
        lines << in.rdbuf();
        text = lines.str();
        if (std::count(text.begin(), text.end(), '\n') >= 3)
            break;
        ::usleep(100000);
    }
    const std::string guide = ClientCopy("Guide.htm");
    ASSERT_NE(guide.find("/WinKQX/Guide.htm"), std::string::npos) << guide;
    EXPECT_NE(text.find(guide + "|1\n"), std::string::npos) << text;
    const std::string own = ClientCopy("Sample.htm") + "|1\n";
    const size_t first = text.find(own);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(own, first + 1), std::string::npos) << "the help key opened it again\n" << text;
    EXPECT_EQ(text.find("notes"), std::string::npos) << text;
}

// Kim's start-up shows the Entry form of Helped, whose entry carries the
// help context 4711, over a new record.
std::string HelpedStructure()
{
    return R"(
table Helped
    field Name alpha length 40
    form Entry help 4711
end

form-layout Helped Entry
    font 3 "Liberation Sans"
    page
        field 10 10 30 300 Name font 3 size 12 entry
    end
end

method "Helped start"
    $helped:=New process("Helped entry";32000;"Helped entry")
end method

method "Helped entry"
    Set input form([Helped];"Entry")
    Add record([Helped])
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Helped start"
)";
}

class HelpContextTest : public HelpMenuTest {
protected:
    HelpContextTest() { fStructureOptions = HelpedStructure(); }
};

TEST_F(HelpContextTest, TheHelpKeyInAFormOpensTheDatabasesPageAtTheFormsHelpContext)
{
    fQuickStart = true;
    const std::string offered = fFolder + "/served/files/0";
    std::filesystem::create_directories(offered);
    std::ofstream(offered + "/Sample.htm") << "<html><body>help</body></html>\n";
    const std::string noted = fFolder + "/opened";
    const std::string browser = fFolder + "/browser";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$#\" >> '" + noted + "'\n";
    ASSERT_EQ(::chmod(browser.c_str(), 0700), 0);

    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"KQ_WEB_BROWSER=" + browser}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: form ready: Helped\n", &output)) << output;
    // F1 with the focus in the Name field, then the entry cancelled.
    SendInput("key 112\n" + kqtest::kEscapeKey + kqtest::kQuitKeys);
    FinishScripted(&client, &output);
    std::string text;
    for (int i = 0; i < 600 && text.find('\n') == std::string::npos; ++i) {
        std::ifstream in(noted);
        std::stringstream lines;
        lines << in.rdbuf();
        text = lines.str();
        if (text.find('\n') == std::string::npos)
            ::usleep(100000);
    }
    EXPECT_EQ(text.rfind("file://", 0), 0u) << text;
    EXPECT_NE(text.find("/WinKQX/Sample.htm#4711|1\n"), std::string::npos) << text;
}

} // namespace help_menu_test
