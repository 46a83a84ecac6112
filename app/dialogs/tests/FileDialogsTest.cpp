// The file dialogs' browsing over a real folder (folders first, then the
// documents the patterns allow, hidden names left out; moving, going up,
// names resolved against the folder), and the type lists of the choice of
// documents: their codes, their wildcards and the names they let through.
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/OpenDocumentDialog.h"

#include "framework/core/VFileDialogFilter.h"
#include "framework/core/VListOf.h"
#include "framework/core/VSystem.h"
#include "framework/files/VFile.h"
#include "platform/toolbox/TbTypes.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace file_dialogs_test {

class FileDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-file-dialogs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        std::filesystem::create_directories(fFolder + "/Zeta");
        std::filesystem::create_directories(fFolder + "/alpha");
        for (const char* name : {"b.TXT", "a.txt", "c.csv", "d.png", ".hidden.txt", "alpha/inner.txt"})
            std::ofstream(fFolder + "/" + name) << "x";
    }
    void TearDown() override { std::filesystem::remove_all(fFolder); }

    static std::vector<std::string> Names(const FileDialogBrowser& browser)
    {
        std::vector<std::string> names;
        for (const FileDialogRow& row : browser.Rows())
            names.push_back(row.name + (row.folder ? "/" : ""));
        return names;
    }

    std::string fFolder;
};

TEST_F(FileDialogsTest, TheRowsAreFoldersThenTheDocumentsThePatternsAllow)
{
    struct Case {
        const char* patterns;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"*.*", {"Zeta/", "alpha/", "a.txt", "b.TXT", "c.csv", "d.png"}},
        {"*.txt", {"Zeta/", "alpha/", "a.txt", "b.TXT"}},
        {"*.txt;*.csv", {"Zeta/", "alpha/", "a.txt", "b.TXT", "c.csv"}},
        {"*.pdf", {"Zeta/", "alpha/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patterns);
        FileDialogBrowser browser(fFolder, c.patterns);
        ASSERT_TRUE(browser.Reload());
        EXPECT_EQ(Names(browser), c.rows);
    }
}

TEST_F(FileDialogsTest, TheSelectionMovesWithinTheListAndNamesResolveAgainstTheFolder)
{
    FileDialogBrowser browser(fFolder + "/alpha/..", "*.txt");
    EXPECT_EQ(browser.Folder(), fFolder);
    ASSERT_TRUE(browser.Reload());
    EXPECT_EQ(browser.Selected(), -1);
    browser.MoveSelection(1);
    EXPECT_EQ(browser.Selected(), 0);
    browser.MoveSelection(10);
    EXPECT_EQ(browser.Selected(), 3);
    browser.MoveSelection(-1);
    EXPECT_EQ(browser.Selected(), 2);

    std::string chosen;
    EXPECT_EQ(browser.Resolve("", &chosen), FileDialogBrowser::Outcome::kNothing);
    EXPECT_EQ(browser.Resolve("a.txt", &chosen), FileDialogBrowser::Outcome::kDocument);
    EXPECT_EQ(chosen, fFolder + "/a.txt");
    EXPECT_EQ(browser.Resolve("alpha", &chosen), FileDialogBrowser::Outcome::kEnteredFolder);
    EXPECT_EQ(browser.FolderName(), "alpha");
    EXPECT_EQ(Names(browser), std::vector<std::string>{"inner.txt"});
    // A name with ".." stays a plain path: normalised, never handed to a shell.
    EXPECT_EQ(browser.Resolve("../c.csv", &chosen), FileDialogBrowser::Outcome::kDocument);
    EXPECT_EQ(chosen, fFolder + "/c.csv");
    EXPECT_EQ(browser.Resolve(fFolder + "/Zeta/", &chosen), FileDialogBrowser::Outcome::kEnteredFolder);
    EXPECT_EQ(browser.Folder(), fFolder + "/Zeta");
    EXPECT_TRUE(browser.GoUp());
    EXPECT_EQ(browser.Folder(), fFolder);
    FileDialogBrowser root("/", "*.*");
    EXPECT_FALSE(root.GoUp());
    EXPECT_EQ(root.FolderName(), "/");
}

// A folder the user may not read is not entered: the folder shown stays
// and its path comes back for the dialog's alert. The check runs as a user
// the folder shuts out: the test's own when it is not the superuser (who
// reads every folder), else, in a child process, the unprivileged "nobody".
TEST_F(FileDialogsTest, AFolderTheUserMayNotReadIsNotEntered)
{
    namespace fs = std::filesystem;
    const std::string locked = fFolder + "/locked";
    fs::create_directories(locked);
    std::ofstream(locked + "/secret.txt") << "x";
    fs::permissions(fFolder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    const bool superuser = geteuid() == 0;
    fs::permissions(locked, superuser ? fs::perms::owner_all : fs::perms::none);
    const auto check = [&]() -> int {
        FileDialogBrowser browser(fFolder, "*.*");
        if (!browser.Reload())
            return 1;
        std::string chosen;
        if (browser.Resolve("locked", &chosen) != FileDialogBrowser::Outcome::kUnreadableFolder)
            return 2;
        if (chosen != locked || browser.Folder() != fFolder)
            return 3;
        // The folder shown is still listed.
        return browser.Rows().empty() ? 4 : 0;
    };
    int result = 0;
    if (!superuser) {
        result = check();
    } else {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            constexpr uid_t kNobody = 65534;
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(5);
            _exit(check());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        result = WEXITSTATUS(status);
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(result, 0);
}

TEST(DocumentTypeListTest, ItemsGiveCodesAndWildcardsLetEverythingThrough)
{
    struct Case {
        const char* list;
        std::vector<uint32_t> codes;
        bool wildcard;
    };
    const Case cases[] = {
        {"TEXT;.txt", {0x54455854u, 0x74787400u}, false},
        {".pdf;*;TEXT", {0x70646600u, 0x2A000000u, 0x54455854u}, true},
        {";;.***;", {0x2A2A2A00u}, true},
        {"TEXT;.****", {0x54455854u, 0x2A2A2A2Au}, true},
        {"LONGNAME", {0x4C4F4E47u}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const DocumentTypeCodes parsed = ParseDocumentTypeList(c.list);
        EXPECT_EQ(parsed.codes, c.codes);
        EXPECT_EQ(parsed.wildcard, c.wildcard);
    }
    const std::vector<uint32_t> codes = ParseDocumentTypeList(".txt;.csv").codes;
    EXPECT_TRUE(FileNameMatchesTypes(codes, "notes.TXT"));
    EXPECT_TRUE(FileNameMatchesTypes(codes, "a.b.csv"));
    EXPECT_FALSE(FileNameMatchesTypes(codes, "picture.png"));
    EXPECT_FALSE(FileNameMatchesTypes(codes, "txt"));
    // A code's own star matches any run; no list matches nothing.
    EXPECT_TRUE(ExtensionMatchesTypes(ParseDocumentTypeList("t*").codes, ".TeX"));
    EXPECT_FALSE(ExtensionMatchesTypes(ParseDocumentTypeList("t*").codes, ".pdf"));
    EXPECT_FALSE(ExtensionMatchesTypes({}, ".txt"));
}

TEST(DocumentTypeListTest, OnlyTheCatchAllEntriesLetEverythingThrough)
{
    for (const char* entry : {"*", "**", "***", "****", ".*", ".**", ".***", "??^"})
        EXPECT_TRUE(IsAnyTypePattern(entry)) << entry;
    for (const char* entry : {"*.*", "????", "TEXT", "", ".****"})
        EXPECT_FALSE(IsAnyTypePattern(entry)) << entry;
}

} // namespace file_dialogs_test

namespace open_document_test {

// The open dialog the system services run, answering as a user would: the
// documents named in gAnswer (none: cancelled), and what it was shown.
struct DialogAnswer {
    std::vector<std::string> paths;
    std::string initialFolder;
    std::string patterns;
    int32_t shown = 0;
};
DialogAnswer gAnswer;

VFile* Answer(VFileDialogFilter* filter, VListOf<VFile*>* list)
{
    ++gAnswer.shown;
    gAnswer.initialFolder = filter->GetInitialFolder();
    gAnswer.patterns = filter->PatternsOf(1, false);
    if (gAnswer.paths.empty())
        return nullptr;
    for (const std::string& path : gAnswer.paths)
        // The state it leaves is what the test checks.
        (void)list->AddTail(new VFile(path.c_str(), kCharSetUTF8, 0, 0, 1));
    return new VFile(gAnswer.paths.front().c_str(), kCharSetUTF8, 0, 0, 1);
}

class OpenDocumentDialogTest : public file_dialogs_test::FileDialogsTest {
protected:
    void SetUp() override
    {
        FileDialogsTest::SetUp();
        gAnswer = {};
        fSaved = gSystem;
        gSystem = &fSystem;
        fSystem.AddFileType(FourCC("TEXT"), FourCC("TXT "), FourCC("TEXT"));
        SetSystemDialogs(fDialogs);
    }
    void TearDown() override
    {
        ResetSystemDialogs();
        ForgetDocumentFolders();
        gSystem = fSaved;
        FileDialogsTest::TearDown();
    }

    // The open dialog answers as the test set it.
    struct AnsweringDialogs final : VSystemDialogs {
        bool Fills(Slot slot) const override { return slot == Slot::kOpenFile; }
        VFile* OpenFile(VFileDialogFilter* filter, VListOf<VFile*>* list) override { return Answer(filter, list); }
    } fDialogs;
    VSystem fSystem{"C"};
    VSystem* fSaved = nullptr;
};

TEST_F(OpenDocumentDialogTest, TheChosenDocumentsAreCheckedAgainstTheTypes)
{
    struct Case {
        const char* types;
        std::vector<std::string> chosen;
        bool result;
        const char* patterns;
    };
    const Case cases[] = {
        {"TEXT;.csv", {"a.txt", "c.csv"}, true, "*.txt"},
        {"TEXT", {"a.txt", "d.png"}, false, "*.txt"},   // the second does not match: false, yet listed
        {".pdf;*;TEXT", {"d.png"}, true, "*.pdf"},      // a wildcard lets anything through
        {"TEXT", {}, false, "*.txt"},                   // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types);
        gAnswer.paths.clear();
        for (const std::string& name : c.chosen)
            gAnswer.paths.push_back(fFolder + "/" + name);
        ChosenDocuments files;
        EXPECT_EQ(SelectDocumentInFolder(fFolder, c.types, "Pick", 0, &files), c.result);
        EXPECT_EQ(files.size(), c.chosen.size());
        EXPECT_EQ(gAnswer.initialFolder, fFolder);
        EXPECT_EQ(gAnswer.patterns, c.patterns);
    }
    // The types registered for the dialog are gone again.
    EXPECT_FALSE(fSystem.HasFileType(FourCC("pdf\0")));
}

TEST_F(OpenDocumentDialogTest, AKeyRemembersTheFolderOfTheFirstChosenDocument)
{
    ChosenDocuments files;
    gAnswer.paths = {fFolder + "/alpha/inner.txt"};
    EXPECT_TRUE(SelectDocumentWithKey(7, ".txt", "", 0, &files));
    EXPECT_NE(gAnswer.initialFolder, fFolder + "/alpha") << "the first time: the default folder";
    EXPECT_EQ(RememberedDocumentFolder(7), fFolder + "/alpha");
    // Cancelled: the folder stays; the next dialog starts in it.
    gAnswer.paths.clear();
    files.clear();
    EXPECT_FALSE(SelectDocumentWithKey(7, ".txt", "", 0, &files));
    EXPECT_EQ(gAnswer.initialFolder, fFolder + "/alpha");
    EXPECT_EQ(RememberedDocumentFolder(7), fFolder + "/alpha");
    EXPECT_EQ(RememberedDocumentFolder(8), "");
}

} // namespace open_document_test
