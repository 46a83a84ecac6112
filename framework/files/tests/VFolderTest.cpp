#include "framework/files/VFolder.h"

#include "FileTestSupport.h"

#include <memory>

namespace {

using VFolderTest = ScratchFolderTest;

TEST_F(VFolderTest, CreateAndDelete)
{
    VFolder folder(Text(PathOf("made")));
    EXPECT_FALSE(folder.Exists());
    ASSERT_EQ(folder.Create(/*replace=*/false), kFileNoErr);
    EXPECT_EQ(folder.GetState(), kPathClosed);
    EXPECT_EQ(folder.Create(false), kFileErrExists);
    EXPECT_EQ(folder.Create(/*replace=*/true), kFileNoErr) << "an empty folder is made again";
    WriteFile("made/inside", "x");
    EXPECT_EQ(folder.Create(true), kFileErrFolderNotEmpty);
    EXPECT_EQ(ReadFile("made/inside"), "x");
    EXPECT_EQ(folder.Delete(), kFileErrFolderNotEmpty);
    ASSERT_EQ(std::remove(PathOf("made/inside").c_str()), 0);
    EXPECT_EQ(folder.Delete(), kFileNoErr);
    EXPECT_EQ(folder.GetState(), kPathMissing);
    EXPECT_EQ(folder.Delete(), kFileErrNotFound);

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
    std::unique_ptr<VFolder> child(parent.NewSubfolder(Text("c")));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Utf8(child->GetPathValue()), PathOf("p/c/"));
    child->SetPathText(Text("/elsewhere"));
    EXPECT_EQ(Utf8(child->GetPathValue()), "/elsewhere/");
}

} // namespace
