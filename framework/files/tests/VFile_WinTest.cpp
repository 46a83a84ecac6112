/*
 * Checks how a VFile's system part derives a type from the file extension, and that resolving
 * links ends when they form a cycle.
 */
#include "framework/files/VFile_Win.h"

#include "FileTestSupport.h"
#include "framework/files/VFile.h"

#include <unistd.h>

#include <memory>

namespace {

using VFile_WinTest = ScratchFolderTest;

TEST_F(VFile_WinTest, TypeComesFromTheExtensionOfTheFullPath)
{
    TestFileTypes types;
    struct Case {
        const char* name;
        uint32_t type;
    };
    const Case cases[] = {{"a.txt", FourCC("TEXT")}, {"b.doc", FourCC("WDBN")}, {"c.xyz", 0}, {"plain", 0}};
    for (const Case& c : cases) {
        VFile file(Text(PathOf(c.name)));
        // Starting at 1 shows that the call writes zeros for unknown or absent extensions instead
        // of leaving the values alone.
        uint32_t type = 1;
        uint32_t creator = 1;
        file.SystemPart().ReadTypeFromExtension(&type, &creator);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(creator, 0u) << c.name;
    }
}

TEST_F(VFile_WinTest, ACycleOfLinksResolvesToNothing)
{
    // a leads to b, b to c and c back to a, so no real file is ever reached.
    ASSERT_EQ(symlink(PathOf("b").c_str(), PathOf("a").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("c").c_str(), PathOf("b").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("a").c_str(), PathOf("c").c_str()), 0);
    VFile link(Text(PathOf("a")), 0, 0, 1);
    EXPECT_TRUE(link.IsShortcut());
    EXPECT_EQ(std::unique_ptr<VPath>(link.ResolveShortcut()), nullptr) << "the chain is not followed without end";
}

} // namespace
