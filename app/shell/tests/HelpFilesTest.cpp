// The help files' names, paths and kinds, over a program folder of the
// test's own.
#include "app/shell/HelpFiles.h"
#include "app/shell/StandardMenuBars.h"

#include "net/ClientFolders.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace HelpFilesTest_local {

namespace help_files_test {

// Stands in for the program's alert display and keeps the texts in order, so that a test can count
// them and compare their wording.
class NotedAlerts final : public HelpFilesDelegate {
public:
    void ShowHelpAlert(const std::string& text) override { alerts.push_back(text); }
    std::vector<std::string> alerts;
};

// Gives each test an empty program folder and its own alert list. Both are registered in state
// outside the fixture, so TearDown has to undo what SetUp did.
class HelpFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/kq-help-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The closing slash matters: the tests append file names directly to fFolder.
        fFolder = std::string(pattern) + "/";
        SetClientProgramFolder(fFolder.c_str());
        SetHelpFilesDelegate(&fAlerts);
    }
    void TearDown() override
    {
        // The delegate points into this fixture, so it is withdrawn before fAlerts is destroyed.
        ResetHelpFilesDelegate();
        SetClientProgramFolder(nullptr);
        std::error_code error;
        std::filesystem::remove_all(fFolder, error);
    }
    std::string fFolder;
    NotedAlerts fAlerts;
};

TEST_F(HelpFilesTest, NamesLoseOnlyAShortExtension)
{
    EXPECT_EQ(StripPStrExtension("Guide.htm"), "Guide");
    EXPECT_EQ(StripPStrExtension("Sales.KQB"), "Sales");
    // Seven characters count from this dot to the end, against four in ".htm" and two in ".b",
    // which are cut off.
    EXPECT_EQ(StripPStrExtension("abcdefg.ijklmn"), "abcdefg.ijklmn") << "a dot too far from the end stays";
    EXPECT_EQ(StripPStrExtension("a.b"), "a");
    EXPECT_EQ(StripPStrExtension("noext"), "noext");
}

TEST_F(HelpFilesTest, UrlsAreEscapedAndCarryTheContext)
{
    EXPECT_EQ(MakeHelpFileUrl("/help/My Guide.htm", 0), "file:///help/My%20Guide.htm");
    // The '#' of the name becomes %23, so the one left in the URL starts the context. A context of
    // 0 adds no such part, as the line above shows.
    EXPECT_EQ(MakeHelpFileUrl("/help/a#b.htm", 42), "file:///help/a%23b.htm#42");
}

TEST_F(HelpFilesTest, ANameNeverLeavesItsFolder)
{
    EXPECT_EQ(GetHelpBasePath("Guide.htm", kHelpFolderProgram), fFolder + "Guide");
    // A slash, a dot name or an empty name gives an empty path instead of one outside the folder.
    for (const char* name : {"../Guide", "a/b", "..", ".", ""})
        EXPECT_EQ(GetHelpBasePath(name, kHelpFolderProgram), "") << name;
    EXPECT_EQ(GetHelpBasePath("Guide", 4), "") << "folder 4 names no folder";
}

TEST_F(HelpFilesTest, WindowsHelpIsFoundAndToldOfButNotOpened)
{
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // search looks for it.
    std::ofstream(fFolder + "Old.HLP") << "?_\n";
    std::ofstream(fFolder + "Compiled.chm") << "ITSF\n";
    struct Case {
        const char* name;
        int32_t kind;
        const char* alert;
    };
    const Case cases[] = {
        {"Old", kHelpKindWinHelp, "The help file \"Old.HLP\" is a Windows help file (.hlp); it cannot be opened on this system."},
        {"Compiled", kHelpKindCompiled,
            "The help file \"Compiled.chm\" is a compiled HTML help file (.chm); it cannot be opened on this system."},
    };
    for (const Case& c : cases) {
        fAlerts.alerts.clear();
        // Both values go in and come out. Zero leaves the search open; the check fills them with
        // what it found, and the second call starts from those results.
        int32_t folder = 0;
        int32_t kind = 0;
        ASSERT_TRUE(OpenHelpFile(c.name, &folder, &kind, 0, /*checkOnly=*/true)) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(folder, kHelpFolderProgram) << c.name;
        EXPECT_TRUE(fAlerts.alerts.empty()) << "a check opens nothing";
        ASSERT_TRUE(OpenHelpFile(c.name, &folder, &kind, 0, /*checkOnly=*/false)) << c.name;
        ASSERT_EQ(fAlerts.alerts.size(), 1u) << c.name;
        EXPECT_EQ(fAlerts.alerts[0], c.alert);
    }
    int32_t folder = 0;
    // A kind given beforehand narrows the search: Old.HLP is there, but a request for an HTML page
    // must not settle for it.
    int32_t kind = kHelpKindHtml;
    EXPECT_FALSE(OpenHelpFile("Old", &folder, &kind, 0, true)) << "no page of that name";
}

TEST_F(HelpFilesTest, TheHelpFoldersDocumentsAreListedAndOpenFromTheirPaths)
{
    const std::string package = fFolder + "Package/contents/windows/";
    const std::string other = fFolder + "Other/";
    std::filesystem::create_directories(package);
    std::filesystem::create_directories(other);
    // Five files are written but four entries are expected, because readme.txt is not a help
    // document. The extensions' letter case does not matter.
    for (const char* name : {"Guide.HTM", "Notes.chm", "Old.hlp", "readme.txt", "a-very-long-name-of-a-help-page.htm"})
        std::ofstream(package + name) << "<html><body>help</body></html>\n";
    std::ofstream(other + "Other.htm") << "<html></html>\n";
    const std::string noted = fFolder + "opened";
    const std::string browser = fFolder + "browser";
    // The script writes a .part file and then renames it, so the waiting loop below cannot see the
    // note before its text is complete.
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + noted + ".part' && mv '" + noted + ".part' '"
            + noted + "'\n";
    ASSERT_EQ(::chmod(browser.c_str(), 0700), 0);
    ASSERT_EQ(::setenv("KQ_WEB_BROWSER", browser.c_str(), 1), 0);

    InitHelpMenu(nullptr);
    AddHelpFolder(package);
    AddHelpFolder(package);
    EXPECT_EQ(HelpFolderList(), (std::vector<std::string>{package})) << "a folder is listed once";
    std::vector<HelpMenuEntry> entries;
    ASSERT_EQ(ScanHelpFolders(&entries), 4);
    struct Case {
        const char* name;
        int32_t kind;
        const char* file;
    };
    // Entries are expected sorted, with names in lower case and without extension, while each path
    // keeps the spelling of the file on disk.
    const Case cases[] = {
        {"a-very-long-name-of-a-help-page", kHelpKindHtml, "a-very-long-name-of-a-help-page.htm"},
        {"guide", kHelpKindHtml, "Guide.HTM"},
        {"notes", kHelpKindCompiled, "Notes.chm"},
        {"old", kHelpKindWinHelp, "Old.hlp"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(entries[i].type, kHelpEntryFolderDocument) << i;
        EXPECT_EQ(entries[i].name, cases[i].name) << i;
        EXPECT_EQ(entries[i].kind, cases[i].kind) << i;
        EXPECT_EQ(entries[i].path, package + cases[i].file) << i;
    }

    // The menu's table lists them; choosing one opens its document.
    RebuildHelpMenu("Sales.kqb");
    const std::vector<HelpMenuEntry>& table = HelpMenuTable();
    // Menu items count from 1, so table index 0 is item 1 and a result of 0 means not found.
    auto itemOf = [&](const std::string& name) {
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i].type == kHelpEntryFolderDocument && table[i].name == name)
                return int32_t(i + 1);
        return int32_t(0);
    };
    ASSERT_NE(itemOf("guide"), 0);
    // A menu command carries the menu's number in the upper 16 bits and the item in the lower 16;
    // item 3 gives kHelpMenuId * 65536 + 3.
    EXPECT_TRUE(HandleHelpMenuCommand((int32_t(kHelpMenuId) << 16) | itemOf("notes")));
    ASSERT_EQ(fAlerts.alerts.size(), 1u);
    EXPECT_NE(fAlerts.alerts[0].find("Notes.chm"), std::string::npos) << fAlerts.alerts[0];
    EXPECT_TRUE(HandleHelpMenuCommand((int32_t(kHelpMenuId) << 16) | itemOf("guide")));
    // At most 500 waits of 10 ms, about 5 seconds. If no note appears, the comparison below fails
    // on an empty string.
    for (int tries = 0; tries < 500 && !std::filesystem::exists(noted); ++tries)
        usleep(10000);   // the browser is a process of its own: its note is waited for
    std::ifstream in(noted);
    std::string opened;
    std::getline(in, opened);
    EXPECT_EQ(opened, package + "Guide.HTM");

    // The first folder added after the menu is made again replaces the others.
    InitHelpMenu(nullptr);
    AddHelpFolder(other);
    EXPECT_EQ(HelpFolderList(), (std::vector<std::string>{other}));
    // A null list asks for the count alone.
    EXPECT_EQ(ScanHelpFolders(nullptr), 1);
    ASSERT_EQ(::unsetenv("KQ_WEB_BROWSER"), 0);
    // The rebuild made the fixed bars without the program's resources:
    // they go, so that the next test builds them whole.
    ReleaseStandardMenuBars();
}

} // namespace help_files_test

} // namespace HelpFilesTest_local
