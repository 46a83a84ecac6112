// Documents from method text: created, written through the channel
// commands, appended to, read back by count and up to a stop text, closed
// and deleted, with the errors a missing document gives.
#include "language/commands/tests/MethodTextFixture.h"

#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gives each test an empty folder of its own under /tmp and removes it with all it holds
// afterwards, so tests can reuse file names without meeting each other's documents.
class DocumentCommandsTest : public MethodTextFixture {
protected:
    void SetUp() override
    {
        MethodTextFixture::SetUp();
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kq-documents-XXXXXX";
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(fFolder);
        MethodTextFixture::TearDown();
    }
    // Builds a text literal for method text, quotation marks included. Nothing is escaped, so a
    // name must not hold a quotation mark itself.
    std::string Quoted(const std::string& name) const { return "\"" + fFolder + "/" + name + "\""; }
    // Reads the bytes as they are, so carriage returns survive. A missing file gives an empty
    // string as well; where the difference matters, existence has to be tested separately.
    std::string Contents(const std::string& name) const
    {
        std::ifstream file(fFolder + "/" + name, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    std::string fFolder;
};

TEST_F(DocumentCommandsTest, WrittenAppendedReadBackAndDeleted)
{
    const std::string path = Quoted("notes.txt");
    // OK is copied into a variable right after the command it belongs to, because a later command
    // sets it again. The document reference stays in one local variable that is assigned anew at
    // each opening.
    ASSERT_EQ(Run({
        "$doc:=Create document(" + path + ")",
        "vCreated:=OK",
        "Send packet($doc;\"one\"+Character(13))",
        "Close document($doc)",
        "$doc:=Append document(" + path + ")",
        "Send packet($doc;\"two\"+Character(13)+\"three\")",
        "Close document($doc)",
        "$doc:=Open document(" + path + ")",
        "Receive packet($doc;vFirst;Character(13))",
        "vFirstOK:=OK",
        "Receive packet($doc;vCount;4)",
        "Receive packet($doc;vRest;Character(13))",
        "vRestOK:=OK",
        "Close document($doc)",
    }), 0);
    EXPECT_EQ(Text("vCreated"), "1");
    // Append document writes behind the first line instead of replacing it.
    EXPECT_EQ(Contents("notes.txt"), "one\rtwo\rthree");
    EXPECT_EQ(Text("vFirst"), "one");
    EXPECT_EQ(Text("vFirstOK"), "1");
    // The first read consumed its stop character without returning it, so the count starts at
    // "two". A read by count has no stop text, and its fourth character is the carriage return
    // itself.
    EXPECT_EQ(Text("vCount"), "two\r");
    // The document ends before the stop text: what came is kept, OK stays 0.
    EXPECT_EQ(Text("vRest"), "three");
    EXPECT_EQ(Text("vRestOK"), "0");
    // DOCUMENT holds the full path of the document opened last.
    EXPECT_EQ(Text("DOCUMENT"), fFolder + "/notes.txt");

    // Created again, it starts empty.
    ASSERT_EQ(Run({"$doc:=Create document(" + path + ")", "Close document($doc)"}), 0);
    EXPECT_EQ(Contents("notes.txt"), "");
    ASSERT_EQ(Run({"Delete document(" + path + ")", "vDeleted:=OK"}), 0);
    EXPECT_EQ(Text("vDeleted"), "1");
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/notes.txt"));
}

TEST_F(DocumentCommandsTest, ModesAndMissingDocuments)
{
    { std::ofstream(fFolder + "/kept.txt") << "kept"; }
    // Choose only: OK, but nothing is opened.
    ASSERT_EQ(Run({"v:=Open document(" + Quoted("kept.txt") + ";\"\";3)", "vOK:=OK"}), 0);
    // The reference comes back as a time, and 00:00:00 is the one that stands for no open
    // document.
    EXPECT_EQ(Text("v"), "00:00:00");
    EXPECT_EQ(Text("vOK"), "1");
    // Read only: writing is refused with the document's write error.
    EXPECT_NE(Run({"$doc:=Open document(" + Quoted("kept.txt") + ";2)", "Send packet($doc;\"x\")"}), 0);
    EXPECT_EQ(Contents("kept.txt"), "kept");
    // A missing document: open and delete report -43.
    EXPECT_EQ(Run({"$doc:=Open document(" + Quoted("none.txt") + ")"}), -43);
    EXPECT_EQ(Run({"Delete document(" + Quoted("none.txt") + ")"}), -43);
}

// Documents and folders the system refuses the user: each command gives
// its error (the permission error -54; a delete that fails, -47) and the
// files stay as they were. The checks
// run as a user the modes shut out: the test's own when it is not the
// superuser (whom no mode stops), else, in a child process, "nobody".
TEST_F(DocumentCommandsTest, WhatTheSystemRefusesGivesThePermissionError)
{
    namespace fs = std::filesystem;
    { std::ofstream(fFolder + "/shut.txt") << "shut"; }
    fs::create_directories(fFolder + "/shut");
    { std::ofstream(fFolder + "/shut/kept.txt") << "kept"; }
    // mkdtemp makes the folder for its owner alone. Others get full access here so that "nobody"
    // can reach the files, and the refusals then come from shut.txt and shut themselves.
    fs::permissions(fFolder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_all);
    fs::permissions(fFolder + "/shut.txt", fs::perms::none);
    // Everyone may list and enter this folder, but nobody but the superuser may add or remove
    // entries. Deleting kept.txt fails for that reason, whatever the modes of the file itself,
    // since a delete writes to the folder.
    fs::permissions(fFolder + "/shut", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
            | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::vector<std::string> refused[] = {
        {"$doc:=Open document(" + Quoted("shut.txt") + ")"},
        {"$doc:=Open document(" + Quoted("shut.txt") + ";2)"},
        {"$doc:=Append document(" + Quoted("shut.txt") + ")"},
        {"$doc:=Create document(" + Quoted("shut/new.txt") + ")"},
        {"Delete document(" + Quoted("shut/kept.txt") + ")"},
        {"Create folder(" + Quoted("shut/inner") + ")"},
    };
    // In the order of the rows above; the fifth, the delete, is the one with -47. A row added
    // there needs its error here.
    const int16_t expected[] = {-54, -54, -54, -54, -47, -54};
    // Each command's error, as the refused user got it.
    const auto check = [&]() {
        // The errors are gathered and returned, not checked here, because a failed expectation
        // inside the child process would not reach the test's own process.
        std::vector<int16_t> errors;
        for (const std::vector<std::string>& lines : refused)
            errors.push_back(Run(lines));
        return errors;
    };
    std::vector<int16_t> errors;
    if (geteuid() != 0) {
        errors = check();
    } else {
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        // Dropping the superuser's identity cannot be undone in the same process, so a child does
        // it and sends its errors back through the pipe.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            constexpr uid_t kNobody = 65534;
            // The group has to change first: once the user is no longer the superuser, setgid
            // would be refused.
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(1);
            const std::vector<int16_t> got = check();
            const ssize_t size = ssize_t(got.size() * sizeof(int16_t));
            // _exit leaves at once, without the test framework's reporting or TearDown, which
            // would otherwise run a second time in the child. The six errors make 12 bytes, few
            // enough for the pipe to take them in one write.
            _exit(write(channel[1], got.data(), size_t(size)) == size ? 0 : 1);
        }
        // The parent must give up its writing end before it reads. If the child ended without
        // writing, read would otherwise wait forever for an end that the parent itself keeps open.
        close(channel[1]);
        // read fills the vector's storage directly, so it needs its full size beforehand.
        errors.resize(std::size(refused));
        const ssize_t size = ssize_t(errors.size() * sizeof(int16_t));
        EXPECT_EQ(read(channel[0], errors.data(), size_t(size)), size);
        close(channel[0]);
        int status = 0;
        // Waits for the child so that it does not linger, and learns its outcome: exit status 0
        // means that it changed its identity and wrote all the errors.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i], expected[i]) << refused[i][0];
    // The modes are given back before the files are looked at. An ordinary user could not read
    // shut.txt without this, and TearDown could not empty the folder shut.
    fs::permissions(fFolder + "/shut.txt", fs::perms::owner_all);
    fs::permissions(fFolder + "/shut", fs::perms::owner_all);
    EXPECT_EQ(Contents("shut.txt"), "shut");
    EXPECT_EQ(Contents("shut/kept.txt"), "kept");
    EXPECT_FALSE(fs::exists(fFolder + "/shut/new.txt"));
    EXPECT_FALSE(fs::exists(fFolder + "/shut/inner"));
}

TEST_F(DocumentCommandsTest, FoldersAreMadeListedTestedAndDeleted)
{
    const std::string folder = Quoted("sub");
    // The test folder ends up holding one folder, sub, and one document, a.txt. Neither list goes
    // deeper, so b.txt inside sub is not counted. The folder is named once without and once with a
    // closing slash, and both forms work.
    ASSERT_EQ(Run({
        "Create folder(" + folder + ")",
        "vMade:=OK",
        "$doc:=Create document(" + Quoted("sub/b.txt") + ")",
        "Close document($doc)",
        "$doc:=Create document(" + Quoted("a.txt") + ")",
        "Close document($doc)",
        "Folder list(\"" + fFolder + "\";aFolders)",
        "Document list(\"" + fFolder + "/\";aDocuments)",
        "vFolders:=Array size(aFolders)",
        "vFolder:=aFolders{1}",
        "vDocuments:=Array size(aDocuments)",
        "vDocument:=aDocuments{1}",
        "vIsFolder:=Test path name(" + folder + ")",
        "vIsDocument:=Test path name(" + Quoted("a.txt") + ")",
        "vMissing:=Test path name(" + Quoted("none") + ")",
        "vTemporary:=Temporary folder",
        "Get volume space(\"" + fFolder + "\";vSize;vUsed;vFree)",
        "vSpace:=(vSize>0) & (vFree<=vSize)",
        "vUsedIsTheRest:=(vUsed=(vSize-vFree))",
    }), 0);
    // Test path name answers 0 for a folder, 1 for a document and -43 when nothing is there.
    const struct {
        const char* variable;
        std::string want;
    } cases[] = {
        {"vMade", "1"}, {"vFolders", "1"}, {"vFolder", "sub"}, {"vDocuments", "1"}, {"vDocument", "a.txt"},
        {"vIsFolder", "0"}, {"vIsDocument", "1"}, {"vMissing", "-43"}, {"vSpace", "True"},
        {"vUsedIsTheRest", "True"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.variable), c.want) << c.variable;
    // The path ends in a slash, so a file name can be added to it directly.
    EXPECT_EQ(Text("vTemporary").back(), '/');
    // A folder that holds a document is busy; empty, it goes.
    EXPECT_EQ(Run({"Delete folder(" + folder + ")"}), -47);
    // The folder goes in the same run, once its one document is deleted.
    ASSERT_EQ(Run({"Delete document(" + Quoted("sub/b.txt") + ")", "Delete folder(" + folder + ")", "v:=OK"}), 0);
    EXPECT_EQ(Text("v"), "1");
    EXPECT_EQ(Run({"Document list(" + Quoted("sub") + ";aDocuments)"}), -43);
    // No such volume is reported, and its space is 0.
    EXPECT_EQ(Run({"vSize:=1", "vUsed:=1", "vFree:=1", "Get volume space(" + Quoted("none") + ";vSize;vUsed;vFree)"}), -35);
    // The three variables were set to 1 beforehand, so the zeros show that the failing command
    // wrote them.
    EXPECT_EQ(Text("vSize") + Text("vUsed") + Text("vFree"), "000");
}

TEST_F(DocumentCommandsTest, VolumesSystemFoldersAndTheFileBrowser)
{
    // The file browser stands in as a script that notes what it was shown.
    const std::string browser = fFolder + "/browser.sh";
    // It writes aside and renames, so that the note exists only once whole.
    { std::ofstream(browser) << "#!/bin/sh\nprintf '%s' \"$1\" > " << fFolder << "/shown.tmp && mv " << fFolder
                             << "/shown.tmp " << fFolder << "/shown.txt\n"; }
    // The script has to be executable to be started as the browser.
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    ASSERT_EQ(setenv("KQ_FILE_BROWSER", browser.c_str(), 1), 0);
    const char* home = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string savedHome = home != nullptr ? home : "";
    // With HOME set to the test folder, the home and desktop paths are known in advance.
    ASSERT_EQ(setenv("HOME", fFolder.c_str(), 1), 0);
    { std::ofstream(fFolder + "/a b.txt") << "x"; }
    // An unknown kind of system folder, the client folder and a missing document to show give an
    // empty text or OK 0 without an error, so the run itself still returns 0.
    ASSERT_EQ(Run({
        "Volume list(aVolumes)",
        "vRoot:=aVolumes{1}",
        "vHome:=System folder(3)",
        "vDesktop:=System folder(15)",
        "vNoKind:=System folder(99)",
        "vNoClientFolder:=Client folder(1)",
        "vNoClientOK:=OK",
        "Show on disk(\"" + fFolder + "/a b.txt\")",
        "vShown:=OK",
        "Show on disk(\"" + fFolder + "/none\")",
        "vMissingShown:=OK",
    }), 0);
    // The desktop path is expected although no Desktop folder was made here: it is built from the
    // home folder.
    const struct {
        const char* variable;
        std::string want;
    } cases[] = {
        {"vRoot", "/"}, {"vHome", fFolder + "/"}, {"vDesktop", fFolder + "/Desktop/"}, {"vNoKind", ""},
        {"vNoClientFolder", ""}, {"vNoClientOK", "0"}, {"vShown", "1"}, {"vMissingShown", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.variable), c.want) << c.variable;
    // The document's folder went to the browser as one argument (the
    // browser is a process of its own: under a loaded machine it may take
    // seconds to start).
    for (int i = 0; i < 600 && !std::filesystem::exists(fFolder + "/shown.txt"); ++i)
        usleep(50000);
    // The wait above allows 600 * 50 ms, about 30 seconds. The path arrives without a closing
    // slash, and it is the folder, not the document "a b.txt" within it.
    EXPECT_EQ(Contents("shown.txt"), fFolder);
    // The environment belongs to the whole test process, so both variables are put back for the
    // tests that follow. An empty savedHome stands for a HOME that was not set.
    unsetenv("KQ_FILE_BROWSER");
    if (savedHome.empty())
        unsetenv("HOME");
    else
        setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(DocumentCommandsTest, SizesPositionsTypesCopiesAndMoves)
{
    { std::ofstream(fFolder + "/page.html") << "0123456789"; }
    const std::string page = Quoted("page.html");
    // The document holds ten bytes. Position -3 with the anchor 2 counts from the end, 10 - 3 = 7,
    // and three characters from there are "789". Cutting the size to 4 then leaves "0123", which
    // the copy made afterwards shares. The lock is set, read back and taken off again in the same
    // run.
    ASSERT_EQ(Run({
        "vSize:=Document size(" + page + ")",
        "$doc:=Open document(" + page + ")",
        "vRefSize:=Document size($doc)",
        "Set document position($doc;-10)",
        "vStart:=Document position($doc)",
        "Set document position($doc;-3;2)",
        "vFromEnd:=Document position($doc)",
        "Receive packet($doc;vTail;3)",
        "Set document size($doc;4)",
        "vSizeOK:=OK",
        "Close document($doc)",
        "vType:=Document type(" + page + ")",
        "vNoType:=Document type(\"" + fFolder + "/a.b/none\")",
        "vCreator:=Document creator(" + page + ")",
        "Copy document(" + page + ";" + Quoted("copy.html") + ")",
        "vCopied:=OK",
        "Move document(" + Quoted("copy.html") + ";" + Quoted("moved.html") + ")",
        "vMoved:=OK",
        "Set document type(" + Quoted("moved.html") + ";\"TEXT\")",
        "vRetyped:=OK",
        "Get document properties(" + page + ";vLocked;vInvisible;vMadeOn;vMadeAt;vChangedOn;vChangedAt)",
        "Set document properties(" + page + ";True)",
        "Get document properties(" + page + ";vLockedNow;vInvisible;vMadeOn;vMadeAt;vChangedOn;vChangedAt)",
        "Set document properties(" + page + ";False)",
    }), 0);
    // The type is the name's extension in capitals. For "/a.b/none" it is empty: the dot belongs
    // to the folder, and the name itself has none.
    const struct {
        const char* variable;
        std::string want;
    } cases[] = {
        {"vSize", "10"}, {"vRefSize", "10"}, {"vStart", "0"}, {"vFromEnd", "7"}, {"vTail", "789"},
        {"vSizeOK", "1"}, {"vType", "HTML"}, {"vNoType", ""}, {"vCreator", ""}, {"vCopied", "1"},
        {"vMoved", "1"}, {"vRetyped", "1"}, {"vLocked", "False"}, {"vLockedNow", "True"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.variable), c.want) << c.variable;
    EXPECT_EQ(Contents("page.html"), "0123");
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/copy.html"));
    // Setting the type renames the document with a new extension. Either of two is accepted: the
    // file that is absent reads as empty, so the joined text is "0123" whichever one exists.
    EXPECT_EQ(Contents("moved.TXT") + Contents("moved.TEX"), "0123");
    // A copy onto an existing document needs the star.
    EXPECT_EQ(Run({"Copy document(" + page + ";" + Quoted("page.html") + ")"}), -43);
    { std::ofstream(fFolder + "/other.html") << "other"; }
    // With the star the old contents are replaced as a whole: "other" becomes "0123", with no
    // fifth character left over.
    ASSERT_EQ(Run({"Copy document(" + page + ";" + Quoted("other.html") + ";*)", "v:=OK"}), 0);
    EXPECT_EQ(Text("v"), "1");
    EXPECT_EQ(Contents("other.html"), "0123");
    // A missing document's size reports the system's own error number.
    EXPECT_EQ(Run({"vSize:=Document size(" + Quoted("none.html") + ")"}), 2);
    EXPECT_EQ(Run({"Get document properties(" + Quoted("none.html") + ";vL;vI;vD1;vT1;vD2;vT2)"}), -43);
}

TEST_F(DocumentCommandsTest, ResourceFilesTheMethodOpenedAreClosedReadOnlyToo)
{
    // The plain path, without the quotation marks that Quoted adds, for the calls made from C++.
    const std::string path = fFolder + "/mine.rsrc";
    // Create resource file leaves the new file open, so it is closed in the same run before the
    // modes change.
    ASSERT_EQ(Run({"$res:=Create resource file(" + Quoted("mine.rsrc") + ")", "vMade:=OK", "Close resource file($res)"}), 0);
    EXPECT_EQ(Text("vMade"), "1");
    EXPECT_FALSE(TbIsResFileOpen(path.c_str()));
    // A file the method may only read opens read only, and closes all the same.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // The reference is copied into a process variable because the local $res does not outlive this
    // run, and the next run has to close the file.
    ASSERT_EQ(Run({"$res:=Open resource file(" + Quoted("mine.rsrc") + ")", "vOpened:=OK", "vRef:=$res"}), 0);
    EXPECT_EQ(Text("vOpened"), "1");
    // Checked between the two runs: the file stays open after the method that opened it has ended,
    // until it is closed explicitly.
    EXPECT_TRUE(TbIsResFileOpen(path.c_str()));
    EXPECT_EQ(Text("DOCUMENT"), path);
    ASSERT_EQ(Run({"Close resource file(vRef)"}), 0);
    EXPECT_FALSE(TbIsResFileOpen(path.c_str()));
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace
