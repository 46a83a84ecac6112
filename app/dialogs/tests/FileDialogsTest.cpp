// The file dialogs' browsing over a real folder (folders first, then the
// documents the patterns allow, hidden names left out; moving, going up,
// names resolved against the folder), and the type lists of the choice of
// documents: their codes, their wildcards and the names they let through.
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/OpenDocumentDialog.h"

#include <gtest/gtest.h>

#include <stdlib.h>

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
}

} // namespace file_dialogs_test
