/*
 * Drives VFile against real files in a scratch folder and checks results from two sides: the
 * return codes and states the object reports, and the bytes ReadFile finds on disk afterwards. A
 * typical test seeds files with WriteFile, builds VFile objects through FileAt, runs a sequence of
 * calls on them, then compares state, position and contents. Steps inside a test build on one
 * another, since the object keeps its open state and the folder keeps its files. Several tests put
 * a second VFile on the same path to separate what one object remembers from what the disk holds.
 */
#include "framework/files/VFile.h"

#include "FileTestSupport.h"
#include "framework/core/VFileError.h"
#include "framework/files/VFolder.h"
#include "platform/toolbox/TbFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

class VFileTest : public ScratchFolderTest {
protected:
    // Returns a new object for a name in the scratch folder. Two calls with the same name give
    // separate objects that share just the file on disk, which the sharing and closed-file checks
    // rely on.
    VFile FileAt(const std::string& name, uint32_t type = 0, uint32_t creator = 0) const
    {
        return VFile(Text(PathOf(name)), type, creator);
    }
};

TEST_F(VFileTest, CreateWriteReadAndClose)
{
    // Create leaves the new file open for reading and writing, so data can be written without a
    // call to Open. The 11 bytes written move the position from 0 to 11.
    VFile file = FileAt("new.dat");
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(file.GetState(), kPathMissing);
    ASSERT_EQ(file.Create(/*replace=*/false), kFileNoErr);
    EXPECT_EQ(file.GetState(), kPathOpenReadWrite);
    EXPECT_EQ(file.WriteData("hello world", 11), kFileNoErr);
    EXPECT_EQ(file.GetPos(), 11);
    EXPECT_EQ(file.GetSize(), 11);

    char buffer[32] = {};
    // The count goes in as the bytes wanted and comes back as the bytes read. Offset 6 in "hello
    // world" is the "w", so 5 bytes give "world".
    int32_t count = 5;
    EXPECT_EQ(file.ReadDataAt(buffer, &count, 6), kFileNoErr);
    EXPECT_EQ(std::string(buffer, 5), "world");
    // Calls that take an offset move the position too: writing 1 byte at 6 leaves it at 7, and
    // stepping back 3 gives 4. Had the position stayed at 11, the result would be 8.
    EXPECT_EQ(file.WriteDataAt("W", 1, 6), kFileNoErr);
    EXPECT_EQ(file.MovePos(-3), kFileNoErr);
    EXPECT_EQ(file.GetPos(), 4);
    // Cutting the 11 bytes of "hello World" to 9 drops "ld". Position 4 lies inside the new size,
    // so it can stay.
    EXPECT_EQ(file.SetSize(9), kFileNoErr);
    EXPECT_EQ(file.GetPos(), 4) << "SetSize keeps the position";
    EXPECT_EQ(file.Close(/*strict=*/true), kFileNoErr);
    EXPECT_EQ(file.GetState(), kPathClosed);
    EXPECT_EQ(ReadFile("new.dat"), "hello Wor");
    EXPECT_EQ(file.GetSize(), 9) << "size of a closed file";

    ASSERT_EQ(file.Open(kFileOpenRead), kFileNoErr);
    EXPECT_EQ(file.GetState(), kPathOpenRead);
    // A short read still delivers data: 20 bytes are asked for, 9 exist, so the buffer gets 9 and
    // the code is kFileErrEnd. A caller has to look at the count as well as the code, because a
    // read at the very end returns the same code with count 0.
    count = 20;
    EXPECT_EQ(file.ReadData(buffer, &count), kFileErrEnd);
    EXPECT_EQ(count, 9);
    count = 4;
    EXPECT_EQ(file.ReadData(buffer, &count), kFileErrEnd) << "reading at the end";
    EXPECT_EQ(count, 0);
    EXPECT_EQ(file.WriteData("x", 1), kFileErrNotWriting);
    EXPECT_EQ(file.SetSize(0), kFileErrNotWriting);
    EXPECT_EQ(file.GetSize(/*fork=*/1), 0) << "no resource forks here";
    EXPECT_EQ(file.Close(), 0);
}

TEST_F(VFileTest, OpenModesGiveTheirStates)
{
    WriteFile("a", "abc");
    // Pairs a requested mode with the state it must lead to. The automatic mode ends up shared
    // here because nobody else has the file open; the next test covers the case where someone
    // does.
    struct Case {
        int16_t mode;
        int32_t state;
    } cases[] = {{kFileOpenRead, kPathOpenRead}, {kFileOpenWrite, kPathOpenWrite},
        {kFileOpenReadWrite, kPathOpenReadWrite}, {kFileOpenShared, kPathOpenShared},
        {kFileOpenAuto, kPathOpenShared}};
    for (const Case& c : cases) {
        VFile file = FileAt("a");
        ASSERT_EQ(file.Open(c.mode), kFileNoErr) << "mode " << c.mode;
        EXPECT_EQ(file.GetOpenState(), c.state) << "mode " << c.mode;
        // Closing before the next pass matters, since a file still open for writing can change
        // what the following open is granted.
        EXPECT_EQ(file.Close(), kFileNoErr);
    }
}

TEST_F(VFileTest, AutomaticModeFallsBackToWhatOthersAllow)
{
    WriteFile("a", "abc");
    VFile writer = FileAt("a");
    // The first object holds the file for the rest of the test. Closing it earlier would let the
    // later opens succeed with more rights.
    ASSERT_EQ(writer.Open(kFileOpenReadWrite), kFileNoErr);
    VFile second = FileAt("a");
    EXPECT_EQ(second.Open(kFileOpenAuto), kFileNoErr);
    EXPECT_EQ(second.GetState(), kPathOpenRead) << "the exclusive writer lets others only read";
    EXPECT_EQ(second.Close(), 0);
    VFile third = FileAt("a");
    // An explicit mode has no fallback. Where the automatic mode settled for reading, a plain
    // request to write fails, and the system's reason is pushed on the error stack.
    EXPECT_EQ(third.Open(kFileOpenWrite), kFileErrSystem);
    EXPECT_GE(third.ErrorStack().GetCount(), 1);
    EXPECT_EQ(writer.Close(), 0);
}

TEST_F(VFileTest, FailuresGiveFileCodes)
{
    WriteFile("plain", "x");
    MakeFolder("folder");
    // Order counts in this table: the loop deletes what it can, and the "unknown mode" row removes
    // "plain". The row that uses "plain" as a folder therefore has to come before it.
    struct Case {
        const char* what;
        std::string path;
        int16_t mode;
        int16_t expected;
    } cases[] = {
        {"missing file", PathOf("missing"), kFileOpenRead, kFileErrNotFound},
        {"missing folder on the way", PathOf("missing/inner"), kFileOpenRead, kFileErrNotFound},
        {"a file used as a folder", PathOf("plain/inner"), kFileOpenRead, kFileErrNotFound},
        {"a folder in place of the file", PathOf("folder"), kFileOpenRead, kFileErrNotFound},
        {"unknown mode", PathOf("plain"), 9, kFileErrBadMode},
        {"empty path", "", kFileOpenRead, kFileErrNotFound},
    };
    for (const Case& c : cases) {
        VFile file(Text(c.path));
        EXPECT_EQ(file.Open(c.mode), c.expected) << c.what;
        // The comparison accepts kPathClosed or a lower code, so rows whose file is missing and
        // the row whose file exists can share one check.
        EXPECT_LE(file.GetState(), kPathClosed) << c.what << ": a failed open leaves the file closed";
        // The bad-mode row is the one that names an existing file, so its Delete succeeds; the
        // other paths have no file to delete. A refused mode thus leaves the object usable.
        EXPECT_EQ(file.Delete(), c.expected == kFileErrBadMode ? kFileNoErr : kFileErrNotFound) << c.what;
    }
    VFile folder = FileAt("folder");
    EXPECT_TRUE(folder.ExistsAsOtherKind());

    // Create has already opened this file, so opening, deleting or renaming it is refused until
    // Close. Creating again reports kFileErrExists instead, even with replace set.
    VFile open = FileAt("x");
    ASSERT_EQ(open.Create(false), kFileNoErr);
    EXPECT_EQ(open.Open(kFileOpenRead), kFileErrAlreadyOpen);
    EXPECT_EQ(open.Delete(), kFileErrAlreadyOpen);
    EXPECT_EQ(open.Rename(Text("y")), kFileErrAlreadyOpen);
    EXPECT_EQ(open.Create(true), kFileErrExists);
    EXPECT_EQ(open.Close(), 0);

    // A new object on the file just closed: it exists on disk but is not open here. Strictness
    // decides whether closing it counts as an error. Reading, seeking and flushing answer
    // kFileErrNotOpen, while writing answers kFileErrNotWriting, the same code a file opened for
    // reading gives.
    VFile closed = FileAt("x");
    EXPECT_EQ(closed.Close(/*strict=*/true), kFileErrNotOpen);
    EXPECT_EQ(closed.Close(/*strict=*/false), kFileNoErr);
    char byte;
    int32_t count = 1;
    EXPECT_EQ(closed.ReadData(&byte, &count), kFileErrNotOpen);
    EXPECT_EQ(closed.SetPos(0), kFileErrNotOpen);
    EXPECT_EQ(closed.GetPos(), -1);
    EXPECT_EQ(closed.WriteData("x", 1), kFileErrNotWriting);
    EXPECT_EQ(closed.Flush(), kFileErrNotOpen);
    EXPECT_EQ(FileAt("missing").GetSize(), -1);
}

TEST_F(VFileTest, NoPermissionIsASystemErrorOnTheStack)
{
    WriteFile("locked", "secret");
    // Mode 0 takes away all access bits. Root could still read the file, which is why the checks
    // run through RunUnprivileged.
    ASSERT_EQ(chmod(PathOf("locked").c_str(), 0), 0);
    std::string path = PathOf("locked");
    // The lambda hands back a number instead of using test macros: 0 for success, otherwise the
    // number of the first check that failed.
    int result = RunUnprivileged([&path]() {
        VFile file(Text(path));
        // Existence can be seen without any right to read the file, because it depends on access
        // to the folder. The object therefore ends up closed, not missing.
        if (!file.Exists())
            return 1;
        if (file.Open(kFileOpenRead) != kFileErrSystem)
            return 2;
        if (file.GetState() != kPathClosed)
            return 3;
        if (file.ErrorStack().GetCount() != 1)
            return 4;
        // The error stack counts from 1. Its entry keeps both codes, the system's EACCES and the
        // framework's kFileErrSystem, along with the path and a message.
        VFileError* error = file.ErrorStack().GetAt(1);
        if (error->GetOSError() != EACCES || error->GetError() != kFileErrSystem)
            return 5;
        VText text;
        error->GetPath(text);
        if (Utf8(text) != path)
            return 6;
        error->GetMessage(text);
        if (text.GetLength() == 0)
            return 7;
        // The automatic mode reports kFileErrCannotOpen when no way of opening works, unlike the
        // explicit read above, which passes on a system error.
        if (file.Open(kFileOpenAuto) != kFileErrCannotOpen)
            return 8;
        return 0;
    });
    EXPECT_EQ(result, 0) << "the check that failed is numbered in the lambda";
}

TEST_F(VFileTest, CreateNeverReplacesUnlessAsked)
{
    WriteFile("doc", "old");
    VFile file = FileAt("doc");
    EXPECT_EQ(file.Create(false), kFileErrExists);
    EXPECT_EQ(ReadFile("doc"), "old");
    // The earlier refusal does not spoil the object; the same call with replace set now succeeds.
    ASSERT_EQ(file.Create(true), kFileNoErr);
    EXPECT_EQ(file.GetState(), kPathOpenReadWrite);
    // Read from disk while the file is still open: the old contents are gone as soon as Create
    // returns, before anything is written.
    EXPECT_EQ(ReadFile("doc"), "");
    EXPECT_EQ(file.WriteData("new", 3), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(ReadFile("doc"), "new");
}

TEST_F(VFileTest, DeleteAndRename)
{
    WriteFile("a.txt", "A");
    WriteFile("b.txt", "B");
    VFile file = FileAt("a.txt");
    // Rename takes a bare name, not a path. Both slash and backslash count as separators, so
    // neither can move the file to another folder.
    EXPECT_EQ(file.Rename(Text("sub/c.txt")), kFileErrBadName);
    EXPECT_EQ(file.Rename(Text("")), kFileErrBadName);
    EXPECT_EQ(file.Rename(Text("sub\\c.txt")), kFileErrBadName);
    EXPECT_EQ(ReadFile("a.txt"), "A") << "a refused name changes nothing";

    // A plain POSIX rename would silently replace "b.txt". Here the call fails with EEXIST and
    // both files keep their contents.
    EXPECT_EQ(file.Rename(Text("b.txt")), kFileErrSystem) << "an existing name is never replaced";
    EXPECT_EQ(ReadFile("a.txt"), "A");
    EXPECT_EQ(ReadFile("b.txt"), "B");
    // One entry means the three bad names above left nothing on the stack; they are refused by
    // code alone.
    ASSERT_EQ(file.ErrorStack().GetCount(), 1);
    EXPECT_EQ(file.ErrorStack().GetAt(1)->GetOSError(), EEXIST);

    // The object follows the file to its new name, so later calls act on "c.doc". GetFullPath
    // includes the extension, while GetPathValue gives the path without it, ending in "c".
    ASSERT_EQ(file.Rename(Text("c.doc")), kFileNoErr);
    VText text;
    file.GetFullPath(text);
    EXPECT_EQ(Utf8(text), PathOf("c.doc"));
    EXPECT_EQ(Utf8(file.GetPathValue()), PathOf("c"));
    EXPECT_EQ(ReadFile("a.txt"), "<missing>");
    EXPECT_EQ(ReadFile("c.doc"), "A");
    EXPECT_TRUE(file.Exists());

    EXPECT_EQ(file.Delete(), kFileNoErr);
    EXPECT_EQ(ReadFile("c.doc"), "<missing>");
    EXPECT_FALSE(file.Exists());
    // The object outlives its file: once deleted, both Delete and Rename answer kFileErrNotFound.
    EXPECT_EQ(file.Delete(), kFileErrNotFound);
    EXPECT_EQ(file.Rename(Text("d")), kFileErrNotFound);
}

TEST_F(VFileTest, MissingPathIsMissingWhateverTheCurrentFolderHolds)
{
    // A file of the same name in the current folder must not stand in for it.
    WriteFile("probe.txt", "x");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The current folder belongs to the whole process. Results are kept in locals and checked
    // after the second chdir, because an assertion that returned early in between would leave
    // later tests in the scratch folder.
    ASSERT_EQ(chdir(fFolder.c_str()), 0);
    VFile missing(Text("/no/such/folder/probe.txt"));
    bool exists = missing.Exists();
    int16_t openResult = missing.Open(kFileOpenRead);
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_FALSE(exists);
    EXPECT_EQ(missing.GetState(), kPathMissing);
    EXPECT_EQ(openResult, kFileErrNotFound);
    VText text;
    missing.GetFullPath(text);
    EXPECT_EQ(Utf8(text), "/no/such/folder/probe.txt") << "the path is not replaced by a found one";
}

TEST_F(VFileTest, ResourceFileIsAnEmptyMap)
{
    VFile file = FileAt("res.rsrc");
    ASSERT_EQ(file.CreateResourceFile(/*keepOpen=*/true, /*allowExisting=*/false), kFileNoErr);
    EXPECT_EQ(file.GetState(), kPathClosed);
    std::string bytes = ReadFile("res.rsrc");
    // The size is asserted first because the comparisons below read at fixed offsets; the last
    // covers bytes 280 to 287, the end of a 288-byte file.
    ASSERT_EQ(bytes.size(), 288u);
    const uint8_t head[16] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30};
    EXPECT_EQ(std::memcmp(bytes.data(), head, 16), 0);
    // The first 16 bytes are repeated at offset 256.
    EXPECT_EQ(std::memcmp(bytes.data() + 256, head, 16), 0);
    const uint8_t tail[8] = {0, 28, 0, 30, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 280, tail, 8), 0);
    EXPECT_EQ(file.CreateResourceFile(false, false), kFileErrExists);
}

// Gives a fixed answer and counts its calls, so a test can tell whether Close asked it and what a
// refusal does to the result.
class Observer : public VFileCloseObserver {
public:
    explicit Observer(bool answer)
        : fAnswer(answer)
    {
    }
    bool FileClosed(VFile&) override
    {
        ++fCalls;
        return fAnswer;
    }
    bool fAnswer;
    int fCalls = 0;
};

TEST_F(VFileTest, CloseObserverHearsOfWrittenFilesOnly)
{
    WriteFile("a", "a");
    // Declared before the file, so it outlives it. It sits on the stack, hence owned=false: the
    // file must not delete it.
    Observer observer(/*answer=*/false);
    VFile file = FileAt("a");
    file.SetCloseObserver(&observer, /*owned=*/false);
    ASSERT_EQ(file.Open(kFileOpenRead), kFileNoErr);
    EXPECT_EQ(file.Close(), kFileNoErr);
    EXPECT_EQ(observer.fCalls, 0);
    // Nothing is written here, yet the observer is called. What counts is that the file was open
    // for writing, not that bytes changed.
    ASSERT_EQ(file.Open(kFileOpenWrite), kFileNoErr);
    EXPECT_EQ(file.Close(), kFileErrObserverRefused);
    EXPECT_EQ(observer.fCalls, 1);
    EXPECT_EQ(file.GetState(), kPathClosed) << "closed even when refused";

    // Ownership passes to the file with owned=true, so the test does not delete the observer. Its
    // counter may be read here because the file is still alive.
    auto* owned = new Observer(true);
    file.SetCloseObserver(owned, /*owned=*/true);
    ASSERT_EQ(file.Open(kFileOpenShared), kFileNoErr);
    EXPECT_EQ(file.Close(), kFileNoErr);
    EXPECT_EQ(owned->fCalls, 1);
}

TEST_F(VFileTest, TypeAndCreatorAreRecordedForTypesWithAnAlias)
{
    TestFileTypes types;
    VFile text = FileAt("note.txt", FourCC("TEXT"), FourCC("ttxt"));
    ASSERT_EQ(text.Create(false), kFileNoErr);
    EXPECT_EQ(text.Close(), 0);
    uint32_t type = 0;
    uint32_t creator = 0;
    uint8_t record[kTbMacInfoSize];
    // Goes in as the room in the record and comes back as the bytes read; it is compared with the
    // full size further down.
    int32_t length = kTbMacInfoSize;
    char path[4096];
    ASSERT_TRUE(text.GetNativePath(path, sizeof path, kCharSetUTF8));
    if (TbNativeReadMacInfo(path, record, &length) == TbNativeNoMacInfoError())
        GTEST_SKIP() << "this file system keeps no extended attributes";
    ASSERT_EQ(text.GetStoredTypeAndCreator(&type, &creator), kFileNoErr);
    EXPECT_EQ(type, FourCC("TEXT"));
    EXPECT_EQ(creator, FourCC("ttxt"));
    EXPECT_EQ(length, kTbMacInfoSize);
    // Four bytes are compared, so the zero that ends the string literal is part of the check.
    EXPECT_EQ(std::memcmp(record, "AFP", 4), 0);
    EXPECT_EQ(record[6], 1) << "version 0x00010000, little-endian";
    EXPECT_EQ(record[15], 0x80) << "backup time 0x80000000, little-endian";
    EXPECT_EQ(record[48], 4);

    struct Case {
        const char* name;
        uint32_t type;
        uint32_t creator;
    } unrecorded[] = {
        {"letter.doc", FourCC("WDBN"), FourCC("MSWD")},    // no alias for the type
        {"bare.txt", FourCC("TEXT"), 0},                   // no creator
        {"plain.bin", 0, 0},
    };
    // Missing type information does not make Create fail; the file is made and simply has no
    // record, which reads back as kFileErrNotFound.
    for (const Case& c : unrecorded) {
        VFile file = FileAt(c.name, c.type, c.creator);
        ASSERT_EQ(file.Create(false), kFileNoErr) << c.name;
        EXPECT_EQ(file.Close(), 0);
        EXPECT_EQ(file.GetStoredTypeAndCreator(&type, &creator), kFileErrNotFound) << c.name;
    }
}

TEST_F(VFileTest, CopiesCarryEveryByte)
{
    std::string big;
    // 70000 exceeds 65536, so a length cut to 16 bits would copy just 4464 bytes. The repeating
    // alphabet exposes misplaced data: 65536 leaves 16 when divided by 26, so a shift by that much
    // changes the letters.
    for (int i = 0; i < 70000; ++i)
        big += char('a' + i % 26);
    WriteFile("source", big);
    VFile source = FileAt("source");

    VFile fresh = FileAt("fresh");
    EXPECT_EQ(source.CopyTo(fresh, false, false), kFileNoErr);
    EXPECT_EQ(ReadFile("fresh"), big);
    EXPECT_EQ(fresh.GetState(), kPathClosed);
    EXPECT_EQ(source.GetState(), kPathClosed) << "a source the copy opened is closed again";

    // The target starts 30000 bytes longer than the source, so a copy that merely overwrote the
    // front would leave a tail of "z".
    WriteFile("longer", std::string(100000, 'z'));
    VFile longer = FileAt("longer");
    EXPECT_EQ(source.CopyTo(longer, false, /*intoExisting=*/true), kFileNoErr);
    EXPECT_EQ(ReadFile("longer"), big) << "copying into an existing file cuts it to the source";

    EXPECT_EQ(source.CopyTo(fresh, /*replace=*/false, false), kFileErrExists);
    EXPECT_EQ(source.CopyToName(Text(PathOf("named")), false, false), kFileNoErr);
    EXPECT_EQ(ReadFile("named"), big);
    VFile target = FileAt("target");
    EXPECT_EQ(target.CopyFrom(source, false), kFileNoErr);
    EXPECT_EQ(ReadFile("target"), big);

    VFile missing = FileAt("missing");
    // With a missing source the copy reports kFileErrNotFound, even though the target exists and
    // may be replaced.
    EXPECT_EQ(missing.CopyTo(target, true, false), kFileErrNotFound);
    VFile absent = FileAt("absent");
    // With intoExisting set the target has to be there already; it is not created.
    EXPECT_EQ(source.CopyTo(absent, false, /*intoExisting=*/true), kFileErrNotFound);
    // Replacing would normally clear the target first, which here is the source itself. The copy
    // is refused before that.
    EXPECT_EQ(source.CopyTo(source, /*replace=*/true, false), kFileErrExists)
        << "a file copied onto itself is not destroyed";
    EXPECT_EQ(ReadFile("source"), big);

    WriteFile("empty", "");
    VFile empty = FileAt("empty");
    // No bytes to copy still means a file to create: ReadFile gives "" here, where an absent file
    // would give "<missing>".
    EXPECT_EQ(empty.CopyToName(Text(PathOf("empty2")), false, false), kFileNoErr);
    EXPECT_EQ(ReadFile("empty2"), "");
}

TEST_F(VFileTest, LinksStandForShortcuts)
{
    WriteFile("target.txt", "t");
    MakeFolder("dir");
    VFile link = FileAt("link");
    VFile target = FileAt("target.txt");
    ASSERT_EQ(link.MakeShortcut(target), kFileNoErr);
    EXPECT_EQ(link.MakeShortcut(target), kFileErrExists);
    EXPECT_TRUE(link.IsShortcut());
    EXPECT_FALSE(target.IsShortcut());
    // The caller owns the returned path, hence the unique_ptr.
    std::unique_ptr<VPath> resolved(link.ResolveShortcut());
    ASSERT_NE(resolved, nullptr);
    EXPECT_FALSE(resolved->IsFolderPath());
    VText text;
    resolved->GetFullPathText(text);
    // The last 11 characters are exactly "/target.txt". The part before is left out because a
    // resolved path may spell the scratch folder differently.
    EXPECT_EQ(Utf8(text).substr(Utf8(text).size() - 11), "/target.txt");

    VFile folderLink = FileAt("dirlink");
    VFolder dir(Text(PathOf("dir")));
    ASSERT_EQ(folderLink.MakeShortcut(dir), kFileNoErr);
    resolved.reset(folderLink.ResolveShortcut());
    ASSERT_NE(resolved, nullptr);
    EXPECT_TRUE(resolved->IsFolderPath());

    ASSERT_EQ(target.Delete(), kFileNoErr);
    // A new object, so the answer comes from the disk after the target was deleted. The link
    // itself still exists, so it remains a shortcut though it resolves to nothing.
    VFile dangling = FileAt("link");
    EXPECT_TRUE(dangling.IsShortcut());
    EXPECT_EQ(dangling.ResolveShortcut(), nullptr) << "a link whose target is gone";
    EXPECT_EQ(FileAt("none").ResolveShortcut(), nullptr);
    WriteFile("plain", "p");
    std::unique_ptr<VPath> self(FileAt("plain").ResolveShortcut());
    ASSERT_NE(self, nullptr) << "a file that is no link stands for itself";
    self->GetFullPathText(text);
    EXPECT_EQ(Utf8(text), PathOf("plain"));
}

TEST_F(VFileTest, TimesAndFreeSpace)
{
    WriteFile("t", "x");
    VFile file = FileAt("t");
    int64_t modified = file.GetModificationTime(nullptr, nullptr);
    // 100-ns units since 1601: later than 2020-01-01.
    EXPECT_GT(modified, (int64_t(1577836800) + 11644473600LL) * 10000000LL);
    EXPECT_GT(file.GetCreationTime(nullptr, nullptr), 0);
    EXPECT_EQ(FileAt("none").GetModificationTime(nullptr, nullptr), 0);

    // Starting at -1 makes the checks fail if the call returns success without filling the values
    // in.
    int64_t freeBytes = -1;
    int64_t totalBytes = -1;
    EXPECT_EQ(file.GetFreeSpace(&freeBytes, &totalBytes), kFileNoErr);
    EXPECT_GT(totalBytes, 0);
    EXPECT_GE(freeBytes, 0);
    // Neither "no" nor "such" exists, so the lookup has to climb to the scratch folder to find a
    // volume.
    VFile deep = FileAt("no/such/place.txt");
    EXPECT_EQ(deep.GetFreeSpace(&freeBytes, &totalBytes), kFileNoErr) << "the volume of the nearest folder";
}

TEST_F(VFileTest, ToolboxOpenStandsInForTheHandle)
{
    WriteFile("t", "toolbox");
    VFile file = FileAt("t");
    ASSERT_EQ(file.OpenThroughToolbox(kTbPermRead), kFileNoErr);
    EXPECT_EQ(file.GetState(), kPathOpenRead);
    EXPECT_TRUE(file.SystemPart().IsToolboxFile());
    char buffer[16] = {};
    int32_t count = 16;
    // "toolbox" has 7 bytes, so from offset 2 there are 5 left: 16 are asked for, "olbox" arrives
    // and the count becomes 5.
    EXPECT_EQ(file.ReadDataAt(buffer, &count, 2), kFileErrEnd);
    EXPECT_EQ(std::string(buffer, size_t(count)), "olbox");
    EXPECT_EQ(file.OpenThroughToolbox(kTbPermRead), kFileErrNotOpen);
    // Taken before the detach, after which the object no longer holds the file. The test then has
    // to close the reference itself.
    int16_t ref = int16_t(file.SystemPart().FileRef());
    EXPECT_EQ(file.DetachHandle(), kFileNoErr);
    EXPECT_EQ(file.GetState(), kPathClosed);
    EXPECT_EQ(file.DetachHandle(), kFileErrNotOpen);
    EXPECT_EQ(TbFSClose(ref), kTbNoErr) << "a detached file stays open for whoever took it";
}

TEST_F(VFileTest, SpecificationConstructorFindsTheFolder)
{
    WriteFile("spec.txt", "s");
    TbFSSpec spec {};
    ASSERT_EQ(TbNativePathToFSSpec(PathOf("spec.txt").c_str(), &spec), kTbNoErr);
    VFile file(spec.vRefNum, spec.parID, spec.name);
    EXPECT_TRUE(file.Exists());
    TbFSSpec back {};
    ASSERT_EQ(file.GetFileSpec(&back), kFileNoErr);
    EXPECT_EQ(back.parID, spec.parID);
    // The name is a Pascal string: its first byte holds the length, so length plus one bytes cover
    // the whole of it.
    EXPECT_EQ(std::memcmp(back.name, spec.name, size_t(spec.name[0]) + 1), 0);
    // No folder has this id, so no path can be built and the value stays empty.
    VFile lost(spec.vRefNum, 987654, spec.name);
    EXPECT_EQ(Utf8(lost.GetPathValue()), "");
}

} // namespace
