// Helpers of the theme tests.
#include "ThemeTestSupport.h"

#include "framework/core/VString.h"
#include "framework/files/VFile.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/UxThemeBinding.h"

ThemeLibraryProbe::ThemeLibraryProbe(const char* path)
{
    VFile file(path, kCharSetUTF8);
    fLibrary.Load(file);
}

// A missing export is recorded as a test failure that names it, and null comes back. The callers
// test that pointer before they call through it, so the test goes on instead of crashing.
void* ThemeLibraryProbe::Entry(const char* name) const
{
    void* entry = fLibrary.GetProc(name);
    EXPECT_NE(entry, nullptr) << name;
    return entry;
}

void ThemeLibraryProbe::Reset()
{
    if (auto reset = reinterpret_cast<void (*)()>(Entry("KqThemeTestReset")))
        reset();
}

void ThemeLibraryProbe::RefuseOpens(bool refuse)
{
    if (auto set = reinterpret_cast<void (*)(int32_t)>(Entry("KqThemeTestRefuseOpens")))
        set(refuse ? 1 : 0);
}

int32_t ThemeLibraryProbe::OpenCount()
{
    // The cast must match the exported signature, since a symbol address carries no type. -1
    // stands for a missing entry and so differs from a real count of zero.
    auto count = reinterpret_cast<int32_t (*)()>(Entry("KqThemeTestOpenCount"));
    return count != nullptr ? count() : -1;
}

int32_t ThemeLibraryProbe::CloseCount()
{
    auto count = reinterpret_cast<int32_t (*)()>(Entry("KqThemeTestCloseCount"));
    return count != nullptr ? count() : -1;
}

std::string ThemeLibraryProbe::LastCall()
{
    auto last = reinterpret_cast<const char* (*)()>(Entry("KqThemeTestLastCall"));
    return last != nullptr ? last() : "<no probe>";
}

HTHEME ThemeLibraryProbe::LastTheme()
{
    auto last = reinterpret_cast<HTHEME (*)()>(Entry("KqThemeTestLastTheme"));
    return last != nullptr ? last() : nullptr;
}

HWND ThemeLibraryProbe::LastWindow()
{
    auto last = reinterpret_cast<HWND (*)()>(Entry("KqThemeTestLastWindow"));
    return last != nullptr ? last() : nullptr;
}

std::string ThemeLibraryProbe::ClassOf(HTHEME theme)
{
    auto classOf = reinterpret_cast<const char* (*)(HTHEME)>(Entry("KqThemeTestClassOf"));
    const char* name = classOf != nullptr ? classOf(theme) : nullptr;
    return name != nullptr ? name : "<none>";
}

std::vector<WCHAR> Wide(const char* text)
{
    std::vector<WCHAR> units;
    // Going through uint8_t stops sign extension: where char is signed, byte 0xE9 would otherwise
    // become 0xFFE9 instead of 0x00E9.
    for (; *text != 0; ++text)
        units.push_back(WCHAR(uint8_t(*text)));
    units.push_back(0);
    return units;
}

void ThemeAbsentTest::SetUp()
{
    SetThemeLibraryName(kThemeLibraryName);
}

void ThemeAbsentTest::TearDown()
{
    SetThemeLibraryName(kThemeLibraryName);
}

ThemeLibraryTest::ThemeLibraryTest()
    : fProbe(KQ_THEME_TEST_LIBRARY)
{
}

void ThemeLibraryTest::SetUp()
{
    // A failed assertion leaves SetUp and skips the test body, but TearDown still runs and
    // restores the default name.
    ASSERT_TRUE(fProbe.IsLoaded()) << KQ_THEME_TEST_LIBRARY;
    // The look handlers an earlier test of the program made hold theme
    // objects of their own: they go, so that what is counted is this test's.
    ReleaseLookHandlers();
    SetThemeLibraryName(KQ_THEME_TEST_LIBRARY);
    // Resetting comes last, so whatever the steps above made the library record is dropped.
    fProbe.Reset();
}

void ThemeLibraryTest::TearDown()
{
    SetThemeLibraryName(kThemeLibraryName);
}
