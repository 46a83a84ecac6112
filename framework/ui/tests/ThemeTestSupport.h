// Helpers of the theme tests: fixtures that bind the theme functions to no
// library or to a stand-in theme library, and a probe that reads what the
// stand-in library recorded.
#pragma once

#include "framework/files/VLibrary.h"
#include "framework/ui/ThemeTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The stand-in library's inspection entries, reached through a second load
// of the same file (the system hands out the module already loaded).
class ThemeLibraryProbe {
public:
    explicit ThemeLibraryProbe(const char* path);

    bool IsLoaded() const { return fLibrary.IsLoaded(); }
    void Reset();
    void RefuseOpens(bool refuse);
    int32_t OpenCount();
    int32_t CloseCount();
    std::string LastCall();
    HTHEME LastTheme();
    HWND LastWindow();
    // The class list the handle was opened with; "<none>" for a handle the
    // library did not make.
    std::string ClassOf(HTHEME theme);

private:
    void* Entry(const char* name) const;

    VLibrary fLibrary;
};

// UTF-16 text of an ASCII text, zero-terminated.
std::vector<WCHAR> Wide(const char* text);

// A made-up handle or window for the calls that only pass it on.
template <typename T>
T FakeHandle(uintptr_t value)
{
    return reinterpret_cast<T>(value);
}

// No theme library: the default bare name, which is never loaded.
class ThemeAbsentTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The theme functions bound to the stand-in library with every entry.
class ThemeLibraryTest : public testing::Test {
protected:
    ThemeLibraryTest();
    void SetUp() override;
    void TearDown() override;

    ThemeLibraryProbe fProbe;
};
