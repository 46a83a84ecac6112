// Loading the test library built beside the tests, binding its entries, and
// what is left after a missing file or a failed load.
#include "framework/files/VLibrary.h"

#include "FileTestSupport.h"
#include "framework/files/VFile.h"

#include <cctype>
#include <cstdint>

namespace {

using AnswerEntry = int32_t (*)();
using AddEntry = int32_t (*)(int32_t, int32_t);

// The path comes from the KQ_TEST_LIBRARY macro, so the test builds only where that macro is
// defined as the library's path.
TEST(VLibraryTest, LoadsALibraryAndBindsItsEntries)
{
    VFile file(Text(KQ_TEST_LIBRARY));
    VLibrary library(file);
    ASSERT_TRUE(library.IsLoaded());
    // Entries come back untyped, so the cast must match the library's real signature; neither the
    // compiler nor GetProc can check it. GetProc takes a C string, GetProcByName a framework
    // string.
    auto answer = reinterpret_cast<AnswerEntry>(library.GetProc("KqTestLibraryAnswer"));
    auto add = reinterpret_cast<AddEntry>(library.GetProcByName(Text("KqTestLibraryAdd")));
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_EQ(library.GetProc("KqTestLibraryHidden"), nullptr) << "not exported";
    EXPECT_EQ(library.GetProcByName(Text("NoSuchEntry")), nullptr);
    EXPECT_EQ(library.GetProcByName(Text("")), nullptr);
    EXPECT_EQ(library.GetUserValue(), 0);

    // After this call answer and add point into a library that was let go, so they must not be
    // called again; later lookups answer null.
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetFile(), nullptr);
    EXPECT_EQ(library.GetProc("KqTestLibraryAnswer"), nullptr);
}

TEST(VLibraryTest, KnowsTheFileItWasLoadedFrom)
{
    VFile file(Text(KQ_TEST_LIBRARY));
    VLibrary library(file);
    ASSERT_TRUE(library.IsLoaded());
    ASSERT_NE(library.GetFile(), nullptr);

    VFile same(Text(KQ_TEST_LIBRARY));
    EXPECT_TRUE(library.IsLoadedFrom(same));
    // IsLoadedFrom must compare the path exactly: a copy that differs just in letter case counts
    // as another file.
    std::string upper = KQ_TEST_LIBRARY;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    VFile otherCase(Text(upper));
    EXPECT_FALSE(library.IsLoadedFrom(otherCase)) << "the file system tells case apart";
    VFile typed(Text(KQ_TEST_LIBRARY), FourCC("TEXT"));
    EXPECT_FALSE(library.IsLoadedFrom(typed)) << "another type";
    VFile other(Text("/nonexistent/other.so"));
    EXPECT_FALSE(library.IsLoadedFrom(other));
}

class VLibraryFailureTest : public ScratchFolderTest {};

TEST_F(VLibraryFailureTest, AMissingPathLeavesNothing)
{
    VFile missing(Text(PathOf("missing.so")));
    VLibrary library(missing);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetFile(), nullptr);
    EXPECT_EQ(library.GetProc("KqTestLibraryAnswer"), nullptr);
}

TEST_F(VLibraryFailureTest, AFailedLoadKeepsTheFile)
{
    // The file exists but its text is no loadable library, so the load itself fails. The object
    // then keeps the file, unlike with a missing path, and the caller can still ask which file it
    // was.
    WriteFile("plain.so", "not a library");
    VFile plain(Text(PathOf("plain.so")));
    VLibrary library(plain);
    EXPECT_FALSE(library.IsLoaded());
    ASSERT_NE(library.GetFile(), nullptr);
    VText path;
    library.GetFile()->GetFullPath(path);
    EXPECT_EQ(Utf8(path), PathOf("plain.so"));
    EXPECT_FALSE(library.IsLoadedFrom(plain)) << "not loaded";
}

TEST_F(VLibraryFailureTest, LoadingAgainLetsTheFirstLibraryGo)
{
    VFile file(Text(KQ_TEST_LIBRARY));
    VLibrary library;
    EXPECT_FALSE(library.IsLoaded());
    library.Load(file);
    ASSERT_TRUE(library.IsLoaded());
    VFile missing(Text(PathOf("missing.so")));
    // Load drops the library already held even when the new file is missing, so a failed second
    // load does not fall back to the first.
    library.Load(missing);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetFile(), nullptr);
}

} // namespace
