/*
 * Exercises VFolder on real folders: creating, renaming, deleting, listing, walking trees with
 * links, and switching the current folder. Tests build a small tree with MakeFolder, WriteFile and
 * symlink, act on it through VFolder, then check both the returned codes and what is left on disk.
 * Lists come back as arrays the caller owns, and Sorted turns them into ordered strings, so no
 * test depends on the order in which the system lists entries. The current folder and the
 * scheduler hooks are shared by the whole process, so the tests that change them put them back.
 */
#include "framework/files/VFolder.h"

#include "FileTestSupport.h"
#include "framework/core/VArrayLong.h"
#include "framework/core/VArrayString.h"
#include "framework/core/SchedulerHooks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using VFolderTest = ScratchFolderTest;

TEST_F(VFolderTest, CreateAndDelete)
{
    VFolder folder(Text(PathOf("made")));
    EXPECT_FALSE(folder.Exists());
    ASSERT_EQ(folder.Create(/*replace=*/false), kFileNoErr);
    EXPECT_EQ(folder.GetState(), kPathClosed);
    EXPECT_EQ(folder.Create(false), kFileErrExists);
    // Replacing works for an empty folder alone. Once it holds a file, the same call is refused
    // and the file survives, so replace never discards contents here.
    EXPECT_EQ(folder.Create(/*replace=*/true), kFileNoErr) << "an empty folder is made again";
    WriteFile("made/inside", "x");
    EXPECT_EQ(folder.Create(true), kFileErrFolderNotEmpty);
    EXPECT_EQ(ReadFile("made/inside"), "x");
    EXPECT_EQ(folder.Delete(), kFileErrFolderNotEmpty);
    ASSERT_EQ(std::remove(PathOf("made/inside").c_str()), 0);
    EXPECT_EQ(folder.Delete(), kFileNoErr);
    EXPECT_EQ(folder.GetState(), kPathMissing);
    EXPECT_EQ(folder.Delete(), kFileErrNotFound);

    // Create makes just the last folder of a path; with its parents missing it fails. CreatePath
    // is the call that fills in the parents.
    VFolder nested(Text(PathOf("no/such/child")));
    EXPECT_EQ(nested.Create(false), kFileErrFolderNotCreated);
}

TEST_F(VFolderTest, FullPathIsWhatTheSystemResolves)
{
    MakeFolder("real");
    VFolder folder(Text(PathOf("real/../real")));
    VText text;
    folder.GetFullPathText(text);
    char resolved[4096];
    ASSERT_NE(realpath(PathOf("real").c_str(), resolved), nullptr);
    // A resolved folder path ends in a separator, which realpath does not add. The ".." step is
    // gone from the result.
    EXPECT_EQ(Utf8(text), std::string(resolved) + "/");

    VFolder missing(Text(PathOf("missing")));
    missing.GetFullPathText(text);
    EXPECT_EQ(Utf8(text), "");
}

TEST_F(VFolderTest, AFileIsTheOtherKind)
{
    WriteFile("file", "x");
    VFolder folder(Text(PathOf("file")));
    EXPECT_FALSE(folder.Exists());
    EXPECT_TRUE(folder.ExistsAsOtherKind());
    EXPECT_EQ(folder.Delete(), kFileErrNotFound);
}

TEST_F(VFolderTest, SubfoldersJoinTheirNames)
{
    VFolder parent(Text(PathOf("p")));
    // Neither "p" nor "c" exists on disk: the call joins names and creates nothing. The caller
    // owns the returned object.
    std::unique_ptr<VFolder> child(parent.NewSubfolder(Text("c")));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Utf8(child->GetPathValue()), PathOf("p/c/"));
    child->SetPathText(Text("/elsewhere"));
    EXPECT_EQ(Utf8(child->GetPathValue()), "/elsewhere/");
}

// --- walks, listing and the current folder ---

std::vector<std::string> Sorted(VArrayString* array)
{
    // Takes ownership of the array and deletes it, so callers pass the result of a listing
    // straight in. A null array, which a listing with no entries may return, becomes an empty
    // vector. Array positions run from 1 to the count.
    std::vector<std::string> out;
    if (array == nullptr)
        return out;
    for (int32_t i = 1; i <= array->GetCount(); ++i) {
        VText text;
        array->GetText(text, nullptr, i);
        out.push_back(Utf8(text));
    }
    delete array;
    std::sort(out.begin(), out.end());
    return out;
}

using Strings = std::vector<std::string>;

TEST_F(VFolderTest, EmptyMeansNoEntryAtAll)
{
    MakeFolder("box");
    VFolder box(Text(PathOf("box")));
    EXPECT_TRUE(box.IsEmpty());
    WriteFile("box/.hidden", "h");
    // The folder was changed behind the object's back, so what it remembers from the earlier check
    // has to be dropped before asking again.
    box.ResetState();
    EXPECT_FALSE(box.IsEmpty()) << "a hidden entry counts";
    EXPECT_EQ(box.Delete(), kFileErrFolderNotEmpty);
    VFolder missing(Text(PathOf("missing")));
    EXPECT_FALSE(missing.IsEmpty());
    VFolder root(Text("/"));
    EXPECT_FALSE(root.IsEmpty());
}

TEST_F(VFolderTest, DeletingContentsRemovesLinksNotWhatTheyLeadTo)
{
    MakeFolder("keep");
    WriteFile("keep/precious", "p");
    MakeFolder("tree");
    MakeFolder("tree/sub");
    MakeFolder("tree/sub/deeper");
    WriteFile("tree/a.txt", "a");
    WriteFile("tree/.dot", "d");
    WriteFile("tree/sub/b", "b");
    WriteFile("tree/sub/deeper/c", "c");
    // Three links cover the cases: to a folder, to a file, and to nothing. Deletion has to remove
    // the link entries themselves; following the first would destroy "keep/precious".
    ASSERT_EQ(symlink(PathOf("keep").c_str(), PathOf("tree/to-keep").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("keep/precious").c_str(), PathOf("tree/sub/to-precious").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("nowhere").c_str(), PathOf("tree/dangling").c_str()), 0);

    VFolder tree(Text(PathOf("tree")));
    EXPECT_EQ(tree.DeleteContents(/*recursive=*/false), kFileErrFolderNotEmpty)
        << "a sub-folder with contents is not emptied unless recursive";
    // Empties the tree at any depth, including what the refused call above left, but keeps the top
    // folder. The second DeleteAll below then removes that too.
    EXPECT_EQ(tree.DeleteAll(/*keepFolder=*/true), kFileNoErr);
    tree.ResetState();
    EXPECT_TRUE(tree.Exists());
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(ReadFile("keep/precious"), "p") << "links were removed, not followed";
    EXPECT_EQ(tree.DeleteAll(/*keepFolder=*/false), kFileNoErr);
    tree.ResetState();
    EXPECT_FALSE(tree.Exists());
    EXPECT_EQ(tree.DeleteAll(false), kFileErrNotFound);
    EXPECT_EQ(tree.DeleteContents(true), kFileErrNotFound);
}

TEST_F(VFolderTest, RenamingKeepsItsFolderAndRefusesSeparators)
{
    MakeFolder("old");
    WriteFile("old/f", "f");
    MakeFolder("taken");
    VFolder folder(Text(PathOf("old")));
    // Besides separators and the empty name, ".." is refused, as it would name the parent folder
    // instead of giving a new name.
    for (const char* bad : {"a/b", "a\\b", "", ".."}) {
        EXPECT_EQ(folder.Rename(Text(bad)), kFileErrBadName) << bad;
        EXPECT_EQ(ReadFile("old/f"), "f");
    }
    // Unlike VFile, which reports kFileErrSystem for a name already taken, the folder answers
    // kFileErrNotFound. The object keeps its old path, so the next rename works.
    EXPECT_EQ(folder.Rename(Text("taken")), kFileErrNotFound) << "an existing name is never replaced";
    EXPECT_EQ(folder.Rename(Text("new")), kFileNoErr);
    EXPECT_EQ(Utf8(folder.GetPathValue()), PathOf("new/"));
    EXPECT_EQ(ReadFile("new/f"), "f");
    VFolder missing(Text(PathOf("missing")));
    EXPECT_EQ(missing.Rename(Text("x")), kFileErrNotFound);
}

TEST_F(VFolderTest, CreatingAPathMakesEveryMissingFolder)
{
    // A value no success would give, so the check below proves that CreatePath sets the code on
    // success too.
    int16_t err = -99;
    std::unique_ptr<VFolder> made(VFolder::CreatePath(Text(PathOf("x/y/z")), &err));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(err, kFileNoErr);
    EXPECT_EQ(Utf8(made->GetPathValue()), PathOf("x/y/z/"));
    EXPECT_TRUE(made->Exists());
    std::unique_ptr<VFolder> again(VFolder::CreatePath(Text(PathOf("x/y/z/"))));
    EXPECT_NE(again, nullptr) << "existing folders are fine";

    WriteFile("file", "f");
    EXPECT_EQ(VFolder::CreatePath(Text(PathOf("file/y/z")), &err), nullptr);
    EXPECT_EQ(err, kFileErrExists) << "a file in the way";
    // The walk stops at the file in the way, so nothing was made below it.
    struct stat st {};
    EXPECT_NE(stat(PathOf("file/y").c_str(), &st), 0);
}

TEST_F(VFolderTest, ListedNamesDropExtensionsAndFilterByType)
{
    TestFileTypes types;
    WriteFile("a.txt", "a");
    WriteFile("b.doc", "b");
    WriteFile(".hidden", "h");
    MakeFolder("sub");
    VFolder folder(Text(fFolder));
    // "a.txt" is listed as "a", hidden files are left out, and folders carry a trailing slash that
    // tells them from files.
    EXPECT_EQ(Sorted(folder.ListNames(nullptr, kListFiles)), (Strings {"a", "b"}));
    EXPECT_EQ(Sorted(folder.ListNames(nullptr, kListFolders)), (Strings {"sub/"}));
    EXPECT_EQ(Sorted(folder.ListNames(nullptr, kListFilesAndFolders)), (Strings {"a", "b", "sub/"}));
    VArrayLong text;
    text.AppendLong(int32_t(FourCC("TEXT")), false);
    EXPECT_EQ(Sorted(folder.ListNames(&text, kListFilesAndFolders)), (Strings {"a", "sub/"}))
        << "folders are never filtered";
    MakeFolder("empty");
    VFolder empty(Text(PathOf("empty")));
    // An empty folder and a missing one both give null, so the list alone cannot tell them apart.
    EXPECT_EQ(empty.ListNames(nullptr, kListFilesAndFolders), nullptr);
    VFolder missing(Text(PathOf("missing")));
    EXPECT_EQ(missing.ListNames(nullptr, kListFilesAndFolders), nullptr);
}

// Global because the hook below is a lambda without captures, which cannot reach a local counter.
int gHostTurns = 0;

TEST_F(VFolderTest, FilePathsFollowLinksButNeverLoop)
{
    MakeFolder("top");
    MakeFolder("top/sub");
    MakeFolder("outside");
    WriteFile("top/a", "a");
    WriteFile("top/sub/b", "b");
    WriteFile("outside/c", "c");
    // A link back to the top and one to the sub-folder: both already walked.
    ASSERT_EQ(symlink(PathOf("top").c_str(), PathOf("top/sub/up").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("top/sub").c_str(), PathOf("top/again").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("outside").c_str(), PathOf("top/sub/out").c_str()), 0);
    char real[4096];
    ASSERT_NE(realpath(fFolder.c_str(), real), nullptr);
    std::string base = std::string(real) + "/";

    gHostTurns = 0;
    SchedulerHooks turns;
    turns.checkTimeSlice = [](void*) { ++gHostTurns; };
    SetSchedulerHooks(turns);
    VFolder top(Text(PathOf("top")));
    Strings paths = Sorted(top.ListFilePaths(/*recursive=*/true, nullptr));
    // Removed before any check, so that the hook counts the first walk alone and does not stay set
    // for other tests.
    SetSchedulerHooks({});
    // A file directly in the start folder keeps the path as given, while those found deeper appear
    // under their resolved path. "b" is reachable through "sub" and "again" but is listed once.
    Strings expected = {PathOf("top/a"), base + "outside/c", base + "top/sub/b"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(gHostTurns, 7) << "one turn per entry: a, sub, again, b, up, out, c";

    EXPECT_EQ(Sorted(top.ListFilePaths(/*recursive=*/false, nullptr)), (Strings {PathOf("top/a")}));
    VText start = Text(PathOf("top/sub/"));
    EXPECT_EQ(Sorted(top.ListFilePaths(false, &start)), (Strings {PathOf("top/sub/b")}))
        << "the start path, its trailing separator dropped";
    VText missing = Text(PathOf("missing"));
    EXPECT_EQ(Sorted(top.ListFilePaths(true, &missing)), Strings {});
}

TEST_F(VFolderTest, CurrentFolderIsSavedAndRestored)
{
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    MakeFolder("here");
    VFolder here(Text(PathOf("here")));
    // Restoring needs an earlier MakeCurrentSaving on the object; without one it fails.
    ASSERT_EQ(here.RestoreCurrent(), kFileErrSystem) << "nothing saved yet";
    ASSERT_EQ(here.MakeCurrentSaving(), kFileNoErr);
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    VText full;
    here.GetFullPathText(full);
    EXPECT_EQ(std::string(now) + "/", Utf8(full));
    VFolder current;
    EXPECT_EQ(current.SetToCurrentDirectory(), kFileNoErr);
    EXPECT_EQ(Utf8(current.GetPathValue()), std::string(now) + "/");
    EXPECT_EQ(here.RestoreCurrent(), kFileNoErr);
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, before);

    VFolder missing(Text(PathOf("missing")));
    EXPECT_EQ(missing.MakeCurrent(), kFileErrSystem);
    EXPECT_EQ(missing.MakeCurrentSaving(), kFileErrSystem);
    // Filled beforehand, so the check shows that a missing folder clears the text instead of
    // leaving the old value.
    VText text = Text("x");
    missing.GetFullPathText(text);
    EXPECT_EQ(Utf8(text), "");
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, before) << "asking a missing folder leaves the current folder";
}

TEST_F(VFolderTest, FolderRefNamesTheFolderItself)
{
    MakeFolder("ref");
    VFolder folder(Text(PathOf("ref")));
    int32_t dirID = 0;
    int16_t vRefNum = 0;
    ASSERT_EQ(folder.GetFolderRef(&dirID, &vRefNum), kFileNoErr);
    EXPECT_NE(dirID, 0);
    int32_t again = 0;
    // The same folder spelled with a trailing separator must give the same id, so the id belongs
    // to the folder and not to the spelling of its path.
    ASSERT_EQ(VFolder(Text(PathOf("ref/"))).GetFolderRef(&again, &vRefNum), kFileNoErr);
    EXPECT_EQ(again, dirID);
    VFolder missing(Text(PathOf("missing")));
    EXPECT_EQ(missing.GetFolderRef(&dirID, &vRefNum), kFileErrNoFolderRef);
}

} // namespace
