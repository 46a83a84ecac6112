/*
 * Checks how path objects take a text apart and put it back together. A file keeps its path
 * without the extension and joins the two again when the full text is asked for, while a folder
 * keeps a closing separator and has no extension. The static text operations, the parent folders
 * and the native buffer are checked from tables of literal paths. The last tests turn a path into
 * a handle and back, and copy a file. Results arrive in a VText that the caller passes in, or as
 * new objects that the caller owns.
 */
#include "framework/files/VPath.h"

#include "FileTestSupport.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/files/VFile.h"
#include "framework/files/VFolder.h"

#include <cstring>
#include <memory>

namespace {

TEST(VPathTest, FileOfUnknownTypeKeepsItsExtensionApart)
{
    // The stored value stops before the last dot of the name, so GetPathValue alone does not
    // identify the file; GetFullPath and GetFullName add the extension back.
    VFile file(Text("/x/report.txt"));
    EXPECT_EQ(Utf8(file.GetPathValue()), "/x/report");
    VText text;
    file.GetFullPath(text);
    EXPECT_EQ(Utf8(text), "/x/report.txt");
    file.GetExtension(text);
    EXPECT_EQ(Utf8(text), ".txt");
    file.GetName(text);
    EXPECT_EQ(Utf8(text), "report");
    file.GetFullName(text);
    EXPECT_EQ(Utf8(text), "report.txt");
    EXPECT_EQ(file.GetType(), 0u) << "no file-type table registered";
}

TEST(VPathTest, FileTypeComesFromTheTable)
{
    // The table has to outlive the lookups below, so it is a local of the whole test. Without a
    // table the same path gives type 0, as in the test above.
    TestFileTypes types;
    VFile typed(Text("/x/report.txt"));
    EXPECT_EQ(typed.GetType(), FourCC("TEXT"));
    VText text;
    typed.GetFullPath(text);
    EXPECT_EQ(Utf8(text), "/x/report.txt") << "the kept extension wins over the type's";

    // A given type drops the name's extension: the type's code takes its place.
    VFile given(Text("/x/report.txt"), FourCC("TEXT"), FourCC("ttxt"));
    EXPECT_EQ(Utf8(given.GetPathValue()), "/x/report");
    given.GetFullPath(text);
    EXPECT_EQ(Utf8(text), "/x/report.TEXT");
    given.GetExtension(text);
    EXPECT_EQ(Utf8(text), ".TEXT");
    given.GetFullName(text);
    EXPECT_EQ(Utf8(text), "report") << "the type's extension is not part of the full name";

    VFile doc(Text("/x/letter"), FourCC("WDBN"));
    doc.GetFullPath(text);
    EXPECT_EQ(Utf8(text), "/x/letter.DOC") << "a short code ends at its first zero byte";
    EXPECT_TRUE(doc.IsTypeFlagged());

    // Compare with `given`: the same path and type gave "/x/report.TEXT" with the flag left out.
    // With the flag at 1 the ".txt" is kept and wins over the type's code.
    VFile flagged(Text("/x/report.txt"), FourCC("TEXT"), 0, /*nameExtensionFlag=*/1);
    flagged.GetFullPath(text);
    EXPECT_EQ(Utf8(text), "/x/report.txt") << "the flag keeps the name's extension";
}

TEST(VPathTest, DotsBeforeTheLastSeparatorAreNotExtensions)
{
    // The last dot is at index 2 and the last separator at index 4, so the dot belongs to a folder
    // and nothing is cut off.
    VFile file(Text("/a.b/name"));
    EXPECT_EQ(Utf8(file.GetPathValue()), "/a.b/name");
    VText text;
    file.GetExtension(text);
    EXPECT_EQ(Utf8(text), "");
}

TEST(VPathTest, FoldersEndWithASeparatorAndHaveNoExtension)
{
    // A missing separator is added once and an existing one is not doubled. An empty text becomes
    // the root, and the dot in "/a.b" stays part of the folder's name.
    struct Case {
        const char* given;
        const char* text;
    } cases[] = {{"/data", "/data/"}, {"/data/", "/data/"}, {"", "/"}, {"/a.b", "/a.b/"}};
    for (const Case& c : cases) {
        VFolder folder(Text(c.given));
        EXPECT_EQ(Utf8(folder.GetPathValue()), c.text) << c.given;
        VText text;
        folder.GetExtension(text);
        EXPECT_EQ(Utf8(text), "") << c.given;
        folder.GetFullPath(text);
        EXPECT_EQ(Utf8(text), c.text) << c.given;
    }
    // The parent is given without a closing separator, so the constructor has to put one between
    // the two parts and another at the end.
    VFolder sub(Text("/data"), Text("sub"));
    EXPECT_EQ(Utf8(sub.GetPathValue()), "/data/sub/");
    VText name;
    sub.GetName(name);
    EXPECT_EQ(Utf8(name), "sub");
}

TEST(VPathTest, ParentsOfFilesAndFolders)
{
    // The root is its own parent, so a loop that climbs until it gets null would never end there.
    // A file without a separator gives its whole text as the folder, "name" becoming "name/",
    // while a relative folder of one part has no parent.
    struct Case {
        const char* path;
        bool folder;
        const char* parent;    // null: no parent
    } cases[] = {
        {"/x/y/report.txt", false, "/x/y/"},
        {"/top.txt", false, "/"},
        {"name", false, "name/"},
        {"", false, nullptr},
        {"/data/sub/", true, "/data/"},
        {"/data/", true, "/"},
        {"/", true, "/"},
        {"relative/", true, nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<VPath> path;
        if (c.folder)
            path = std::make_unique<VFolder>(Text(c.path));
        else
            path = std::make_unique<VFile>(Text(c.path));
        std::unique_ptr<VFolder> parent(path->NewParentFolder());
        // The null cases leave the loop body here, because the checks below read through the
        // pointer.
        if (c.parent == nullptr) {
            EXPECT_EQ(parent, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(parent, nullptr) << c.path;
        EXPECT_EQ(Utf8(parent->GetPathValue()), c.parent) << c.path;
    }
}

TEST(VPathTest, TextOperations)
{
    struct NameCase {
        const char* path;
        bool dropExtension;
        bool ignoreTrailing;
        const char* name;
    } names[] = {
        {"/a/b/c.txt", false, false, "c.txt"},
        {"/a/b/c.txt", true, false, "c"},
        {"/a/b/", false, false, ""},
        {"/a/b/", false, true, "b"},
        {"c.txt", true, false, "c.txt"},    // no separator: the whole text, nothing dropped
        {"/a.d/c", true, false, "c"},
    };
    // One text serves all the calls, so each has to replace what the last one left: "/a/b/" must
    // give an empty name right after "c".
    VText out;
    for (const NameCase& c : names) {
        VPath::SplitName(Text(c.path), out, c.dropExtension, c.ignoreTrailing);
        EXPECT_EQ(Utf8(out), c.name) << c.path << " drop " << c.dropExtension << " trailing " << c.ignoreTrailing;
    }

    // The two operations differ on a closing separator: for "/a/b/" GetParentText cuts at the last
    // slash and gives "/a/b", while GetParentBySeparator passes over it and gives "/a". Without a
    // separator the first gives an empty text and the second the whole text. GetParentText does
    // not split at colons.
    struct ParentCase {
        const char* path;
        const char* parentText;
        int32_t kind;
        const char* bySeparator;
    } parents[] = {
        {"/a/b/c", "/a/b", kSeparatorNative, "/a/b"},
        {"/a/b/", "/a/b", kSeparatorNative, "/a"},
        {"name", "", kSeparatorNative, "name"},
        {"Disk:Folder:File", "", kSeparatorColon, "Disk:Folder"},
        {"Disk:Folder:", "", kSeparatorColon, "Disk"},
        {"x/y", "x", kSeparatorSlash, "x"},
    };
    for (const ParentCase& c : parents) {
        VPath::GetParentText(Text(c.path), out);
        EXPECT_EQ(Utf8(out), c.parentText) << c.path;
        VPath::GetParentBySeparator(Text(c.path), out, c.kind);
        EXPECT_EQ(Utf8(out), c.bySeparator) << c.path;
    }
}

TEST(VPathTest, ForeignPathsBecomeNativeOnce)
{
    // A drive letter and its colon are dropped, and the two leading backslashes of a server path
    // become one slash. Native text passes unchanged, so converting a result again does no harm.
    struct Case {
        const char* foreign;
        const char* native;
    } cases[] = {
        {"D:\\data\\report.txt", "/data/report.txt"},
        {"c:/data/x", "/data/x"},
        {"D:", "/"},
        {"D:\\", "/"},
        {"\\\\server\\share\\dir\\f", "/server/share/dir/f"},
        {"relative\\part", "relative/part"},
        {"/already/native", "/already/native"},
    };
    for (const Case& c : cases) {
        VText out;
        VPath::ConvertForeignPath(Text(c.foreign), out);
        EXPECT_EQ(Utf8(out), c.native) << c.foreign;
    }
}

TEST(VPathTest, NativePathIsNeverCutSilently)
{
    VFile file(Text("/tmp/abcdef.txt"));
    char buffer[64];
    EXPECT_TRUE(file.GetNativePath(buffer, sizeof buffer, kCharSetUTF8));
    EXPECT_STREQ(buffer, "/tmp/abcdef.txt");
    // The path has 15 characters and needs 16 bytes with its closing zero, so 8 bytes are too few.
    // The caller must test the result before using the buffer.
    char small[8];
    EXPECT_FALSE(file.GetNativePath(small, sizeof small, kCharSetUTF8));

    VFile accented(Text("/tmp/\xC3\xA9t\xC3\xA9.txt"));
    EXPECT_TRUE(accented.GetNativePath(buffer, sizeof buffer, kCharSetUTF8));
    EXPECT_STREQ(buffer, "/tmp/\xC3\xA9t\xC3\xA9.txt");
}

TEST(VPathTest, PathHandlesRoundTrip)
{
    VFile file(Text("/x/report.txt"));
    Handle h = file.NewPathHandle();
    ASSERT_NE(h, nullptr);
    // The header takes 6 bytes and each of the 13 characters two, 32 bytes in all. The first four
    // hold the marker 4096 in the machine's own byte order.
    EXPECT_EQ(gMemoryMgr->GetHandleSize(h), 6u + 2 * 13);
    int32_t marker;
    std::memcpy(&marker, *h, 4);
    EXPECT_EQ(marker, 4096);
    std::unique_ptr<VPath> back(VPath::NewFromPathHandle(h));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsFolderPath());
    VText text;
    back->GetFullPathText(text);
    EXPECT_EQ(Utf8(text), "/x/report.txt");
    // Reading a path from a handle does not take the handle over, so the caller still disposes it.
    gMemoryMgr->DisposeHandle(h);

    VFolder folder(Text("/x/sub"));
    h = folder.NewPathHandle();
    back.reset(VPath::NewFromPathHandle(h));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsFolderPath());
    EXPECT_EQ(Utf8(back->GetPathValue()), "/x/sub/");
    // Five bytes cannot hold the 6-byte header, so the result must be null, as it is for a null
    // handle.
    gMemoryMgr->SetHandleSize(h, 5);
    EXPECT_EQ(VPath::NewFromPathHandle(h), nullptr) << "a handle shorter than its header";
    gMemoryMgr->DisposeHandle(h);
    EXPECT_EQ(VPath::NewFromPathHandle(nullptr), nullptr);
}

TEST(VPathTest, CopyOfAFileIsANewClosedFile)
{
    // The text and the extension flag go over to the copy, but it starts unresolved and without a
    // stream.
    VFile file(Text("/x/report.txt"), 0, FourCC("ttxt"), 1);
    VFile copy(file);
    VText text;
    copy.GetFullPath(text);
    EXPECT_EQ(Utf8(text), "/x/report.txt");
    EXPECT_EQ(copy.GetNameExtensionFlag(), 1);
    EXPECT_EQ(copy.GetState(), kPathUnresolved);
    EXPECT_EQ(copy.GetStream(), nullptr);
}

} // namespace
