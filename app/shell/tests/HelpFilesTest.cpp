// The help files' names, paths and kinds, over a program folder of the
// test's own.
#include "app/shell/HelpFiles.h"

#include "net/ClientFolders.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace help_files_test {

class NotedAlerts final : public HelpFilesDelegate {
public:
    void ShowHelpAlert(const std::string& text) override { alerts.push_back(text); }
    std::vector<std::string> alerts;
};

class HelpFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-help-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        SetClientProgramFolder(fFolder.c_str());
        SetHelpFilesDelegate(&fAlerts);
    }
    void TearDown() override
    {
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
    EXPECT_EQ(StripExtension("Guide.htm"), "Guide");
    EXPECT_EQ(StripExtension("Sales.KQB"), "Sales");
    EXPECT_EQ(StripExtension("abcdefg.ijklmn"), "abcdefg.ijklmn") << "a dot too far from the end stays";
    EXPECT_EQ(StripExtension("a.b"), "a");
    EXPECT_EQ(StripExtension("noext"), "noext");
}

TEST_F(HelpFilesTest, UrlsAreEscapedAndCarryTheContext)
{
    EXPECT_EQ(MakeHelpFileUrl("/help/My Guide.htm", 0), "file:///help/My%20Guide.htm");
    EXPECT_EQ(MakeHelpFileUrl("/help/a#b.htm", 42), "file:///help/a%23b.htm#42");
}

TEST_F(HelpFilesTest, ANameNeverLeavesItsFolder)
{
    EXPECT_EQ(GetHelpBasePath("Guide.htm", kHelpFolderProgram), fFolder + "Guide");
    for (const char* name : {"../Guide", "a/b", "..", ".", ""})
        EXPECT_EQ(GetHelpBasePath(name, kHelpFolderProgram), "") << name;
    EXPECT_EQ(GetHelpBasePath("Guide", 4), "") << "folder 4 names no folder";
}

TEST_F(HelpFilesTest, WindowsHelpIsFoundAndToldOfButNotOpened)
{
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
    int32_t kind = kHelpKindHtml;
    EXPECT_FALSE(OpenHelpFile("Old", &folder, &kind, 0, true)) << "no page of that name";
}

} // namespace help_files_test
