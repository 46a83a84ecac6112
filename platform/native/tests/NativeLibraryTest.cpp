// Run-time loading of the test library built beside the tests.
#include "platform/native/NativeLibrary.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(NativeLibrary, LoadsAndBindsExportedEntries)
{
    NativeLibrary library;
    // The rest of the test calls into the library, so a failed load has to end it here; the
    // loader's own error text is added to the report.
    ASSERT_TRUE(library.Load(KQ_TEST_LIBRARY)) << library.LastError();
    EXPECT_TRUE(library.LastError().empty());
    // The casts must match the signatures the library was built with, since neither the compiler
    // nor the lookup can check them.
    auto answer = reinterpret_cast<int32_t (*)()>(library.Symbol("KqTestLibraryAnswer"));
    auto add = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(library.Symbol("KqTestLibraryAdd"));
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(library.Symbol("KqTestLibraryHidden"), nullptr) << "not exported";
    EXPECT_EQ(library.Symbol("NoSuchEntry"), nullptr);
    EXPECT_EQ(library.Symbol(""), nullptr);

    // Unloading leaves answer and add pointing at code that may be gone, so from here on the test
    // looks names up again but calls neither pointer.
    library.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Symbol("KqTestLibraryAnswer"), nullptr);
}

TEST(NativeLibrary, RefusesWhatCannotBeLoaded)
{
    struct Case {
        const char* path;
        const char* why;
    };
    const Case cases[] = {
        {"/nonexistent/libnothing.so", "missing file"},
        {"/etc/hostname", "not a library"},
        {"libc.so.6", "a bare name is not searched for"},
        {"", "empty"},
        {nullptr, "null"},
    };
    // A new object for each case keeps an error text from an earlier failure from satisfying the
    // LastError check.
    for (const Case& c : cases) {
        NativeLibrary library;
        EXPECT_FALSE(library.Load(c.path)) << c.why;
        EXPECT_FALSE(library.IsLoaded()) << c.why;
        EXPECT_FALSE(library.LastError().empty()) << c.why;
    }
}

TEST(NativeLibrary, LoadingAgainReplacesTheLibraryHeld)
{
    NativeLibrary library;
    ASSERT_TRUE(library.Load(KQ_TEST_LIBRARY));
    // Load gives up the library it holds even when the new path fails, so a caller cannot count on
    // the old one, or on entries bound from it, after a failed load.
    EXPECT_FALSE(library.Load("/nonexistent/libnothing.so"));
    EXPECT_FALSE(library.IsLoaded()) << "the first library was let go";
}

} // namespace
