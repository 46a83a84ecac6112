// The bound theme functions: every fallback answer without the theme
// library, the single load attempt, every function reaching a library that
// exports it, and the answers for entries a library lacks.
#include "framework/ui/UxThemeBinding.h"

#include "ThemeTestSupport.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <type_traits>

namespace UxThemeBindingTest_local {

namespace {

// The three handles have different values, so an argument passed in the wrong place shows up when
// the probe reads back the last theme or window.
const HTHEME kTheme = FakeHandle<HTHEME>(0x7E00);
const HWND kWindow = FakeHandle<HWND>(0x3300);
const HDC kDC = FakeHandle<HDC>(0x4400);
const RECT kRect = {1, 2, 30, 40};
const WCHAR kText[] = {'a', 'b', 0};

// Brings every answer to int64_t so that one row type can hold them all. A null pointer becomes 0,
// a negative int32_t keeps its sign, and an unsigned colour of 0xFFFFFF stays 16777215.
template <typename T>
int64_t Answer(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return int64_t(reinterpret_cast<intptr_t>(value));
    else
        return int64_t(value);
}

// Library answers that are a pointer the test cannot know.
constexpr int64_t kNonNull = INT64_MIN;

// One call with its two expected answers, so that the same table drives both the run without a
// library and the run with one. The lambdas capture nothing, which is what lets them convert to
// the plain function pointer in call.
struct FunctionRow {
    // Compared with the name the library records for its last call, so it has to be spelled
    // exactly like the exported function.
    const char* name;
    int64_t (*call)();
    int64_t fallback;
    int64_t library;
    // Set for the calls that hand over kTheme. For the others the last recorded theme says nothing
    // about the call, so it is not checked.
    bool passesTheme;
};

// Every bound function, called once with plain arguments.
const FunctionRow kFunctions[] = {
    {"OpenThemeData", [] { return Answer(OpenThemeData(kWindow, Wide("BUTTON").data())); }, 0, kNonNull, false},
    {"CloseThemeData", [] { return Answer(CloseThemeData(kTheme)); }, kThemeFail, kThemeOk, true},
    {"DrawThemeBackground", [] { return Answer(DrawThemeBackground(kTheme, kDC, 1, 2, &kRect, nullptr)); },
        kThemeFail, kThemeOk, true},
    {"DrawThemeBackgroundEx", [] { return Answer(DrawThemeBackgroundEx(kTheme, kDC, 1, 2, &kRect, nullptr)); },
        kThemeFail, kThemeOk, true},
    {"DrawThemeText", [] { return Answer(DrawThemeText(kTheme, kDC, 1, 2, kText, 2, 0, 0, &kRect)); }, kThemeFail,
        kThemeOk, true},
    {"GetThemeBackgroundContentRect",
        [] {
            // The result variable only gives the function somewhere to write; the row compares the
            // returned code alone. Written results are checked in the tests further down.
            RECT out{};
            return Answer(GetThemeBackgroundContentRect(kTheme, kDC, 1, 2, &kRect, &out));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeBackgroundExtent",
        [] {
            RECT out{};
            return Answer(GetThemeBackgroundExtent(kTheme, kDC, 1, 2, &kRect, &out));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemePartSize",
        [] {
            SIZE size{};
            return Answer(GetThemePartSize(kTheme, kDC, 1, 2, &kRect, kThemeSizeTrue, &size));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeTextExtent",
        [] {
            RECT out{};
            return Answer(GetThemeTextExtent(kTheme, kDC, 1, 2, kText, 2, 0, &kRect, &out));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeTextMetrics", [] { return Answer(GetThemeTextMetrics(kTheme, kDC, 1, 2, nullptr)); }, kThemeFail,
        kThemeOk, true},
    {"GetThemeBackgroundRegion",
        [] {
            HRGN region = nullptr;
            return Answer(GetThemeBackgroundRegion(kTheme, kDC, 1, 2, &kRect, &region));
        },
        kThemeFail, kThemeOk, true},
    {"HitTestThemeBackground",
        [] {
            WORD code = 0;
            return Answer(HitTestThemeBackground(kTheme, kDC, 1, 2, 0, &kRect, nullptr, POINT{3, 4}, &code));
        },
        kThemeFail, kThemeOk, true},
    {"DrawThemeEdge", [] { return Answer(DrawThemeEdge(kTheme, kDC, 1, 2, &kRect, 0, 0, nullptr)); }, kThemeFail,
        kThemeOk, true},
    {"DrawThemeIcon", [] { return Answer(DrawThemeIcon(kTheme, kDC, 1, 2, &kRect, nullptr, 0)); }, kThemeFail,
        kThemeOk, true},
    {"IsThemePartDefined", [] { return Answer(IsThemePartDefined(kTheme, 1, 2)); }, 0, 1, true},
    {"IsThemeBackgroundPartiallyTransparent",
        [] { return Answer(IsThemeBackgroundPartiallyTransparent(kTheme, 1, 2)); }, 0, 1, true},
    {"GetThemeColor",
        [] {
            COLORREF color = 0;
            return Answer(GetThemeColor(kTheme, 1, 2, 3, &color));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeMetric",
        [] {
            int32_t value = 0;
            return Answer(GetThemeMetric(kTheme, kDC, 1, 2, 3, &value));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeString",
        [] {
            WCHAR buffer[8] = {};
            return Answer(GetThemeString(kTheme, 1, 2, 3, buffer, 8));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeBool",
        [] {
            BOOL value = 0;
            return Answer(GetThemeBool(kTheme, 1, 2, 3, &value));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeInt",
        [] {
            int32_t value = 0;
            return Answer(GetThemeInt(kTheme, 1, 2, 3, &value));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeEnumValue",
        [] {
            int32_t value = 0;
            return Answer(GetThemeEnumValue(kTheme, 1, 2, 3, &value));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemePosition",
        [] {
            POINT point{};
            return Answer(GetThemePosition(kTheme, 1, 2, 3, &point));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeFont", [] { return Answer(GetThemeFont(kTheme, kDC, 1, 2, 3, nullptr)); }, kThemeFail, kThemeOk,
        true},
    {"GetThemeRect",
        [] {
            RECT out{};
            return Answer(GetThemeRect(kTheme, 1, 2, 3, &out));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeMargins",
        [] {
            MARGINS margins{};
            return Answer(GetThemeMargins(kTheme, kDC, 1, 2, 3, nullptr, &margins));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeIntList", [] { return Answer(GetThemeIntList(kTheme, 1, 2, 3, nullptr)); }, kThemeFail, kThemeOk,
        true},
    {"GetThemePropertyOrigin",
        [] {
            PROPERTYORIGIN origin = kPropertyNotFound;
            return Answer(GetThemePropertyOrigin(kTheme, 1, 2, 3, &origin));
        },
        kThemeFail, kThemeOk, true},
    {"SetWindowTheme", [] { return Answer(SetWindowTheme(kWindow, kText, nullptr)); }, kThemeFail, kThemeOk, false},
    {"GetThemeFilename",
        [] {
            WCHAR buffer[8] = {};
            return Answer(GetThemeFilename(kTheme, 1, 2, 3, buffer, 8));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeSysColor", [] { return Answer(GetThemeSysColor(kTheme, 5)); }, 0xFFFFFF, 0x123456, true},
    {"GetThemeSysColorBrush", [] { return Answer(GetThemeSysColorBrush(kTheme, 5)); }, 0, kNonNull, true},
    {"GetThemeSysBool", [] { return Answer(GetThemeSysBool(kTheme, 5)); }, 0, 1, true},
    {"GetThemeSysSize", [] { return Answer(GetThemeSysSize(kTheme, 5)); }, 0, 17, true},
    {"GetThemeSysFont", [] { return Answer(GetThemeSysFont(kTheme, 5, nullptr)); }, kThemeFail, kThemeOk, true},
    {"GetThemeSysString",
        [] {
            WCHAR buffer[8] = {};
            return Answer(GetThemeSysString(kTheme, 5, buffer, 8));
        },
        kThemeFail, kThemeOk, true},
    {"GetThemeSysInt",
        [] {
            int32_t value = 0;
            return Answer(GetThemeSysInt(kTheme, 5, &value));
        },
        kThemeFail, kThemeOk, true},
    {"IsThemeActive", [] { return Answer(IsThemeActive()); }, 0, 1, false},
    {"IsAppThemed", [] { return Answer(IsAppThemed()); }, 0, 1, false},
    {"GetWindowTheme", [] { return Answer(GetWindowTheme(kWindow)); }, 0, kNonNull, false},
    {"EnableThemeDialogTexture", [] { return Answer(EnableThemeDialogTexture(kWindow, 6)); }, kThemeFail, kThemeOk,
        false},
    {"IsThemeDialogTextureEnabled", [] { return Answer(IsThemeDialogTextureEnabled(kWindow)); }, 0, 1, false},
    {"GetThemeAppProperties", [] { return Answer(GetThemeAppProperties()); }, 0, 0, false},
    {"SetThemeAppProperties",
        [] {
            // The function returns nothing, so the row answers 0 itself and only the recorded call
            // name can show that the library was reached. The row must stay after
            // GetThemeAppProperties, which expects 0: the library keeps the flags it is given, and
            // 3 would be read back.
            SetThemeAppProperties(3);
            return int64_t(0);
        },
        0, 0, false},
    {"GetCurrentThemeName",
        [] {
            WCHAR file[8] = {};
            return Answer(GetCurrentThemeName(file, 8, nullptr, 0, nullptr, 0));
        },
        kThemeFail, kThemeOk, false},
    {"GetThemeDocumentationProperty",
        [] {
            WCHAR buffer[8] = {};
            return Answer(GetThemeDocumentationProperty(kText, kText, buffer, 8));
        },
        kThemeFail, kThemeOk, false},
    {"DrawThemeParentBackground", [] { return Answer(DrawThemeParentBackground(kWindow, kDC, &kRect)); },
        kThemeFail, kThemeOk, false},
    {"EnableTheming", [] { return Answer(EnableTheming(1)); }, kThemeFail, kThemeOk, false},
};

TEST(UxThemeBindingTest, TheTableHoldsEveryBoundFunctionOnce)
{
    // The fixed count makes the test fail when a row is added or dropped without a decision about
    // it; the pairwise comparison then rules out a row copied with its old name.
    EXPECT_EQ(std::size(kFunctions), 48u);
    for (size_t i = 0; i < std::size(kFunctions); ++i)
        for (size_t j = i + 1; j < std::size(kFunctions); ++j)
            EXPECT_STRNE(kFunctions[i].name, kFunctions[j].name);
}

// --- without the theme library ---

TEST_F(ThemeAbsentTest, EveryFunctionAnswersItsFallback)
{
    // The expectations do not stop the loop, so one run lists every function whose fallback is
    // wrong, each by its name.
    for (const FunctionRow& row : kFunctions)
        EXPECT_EQ(row.call(), row.fallback) << row.name;
    // With no library the answer is true even though the call itself only fails. It turns false in
    // another case, when a library is loaded but lacks the entry, as the partial library shows
    // below.
    EXPECT_TRUE(HasDrawThemeBackgroundEx()) << "the fallback is an entry";
}

// The starting values are neither zero nor likely results, so a fallback that cleared its output
// would be caught just as one that filled it in.
TEST_F(ThemeAbsentTest, FallbacksLeaveTheResultsUntouched)
{
    SIZE size = {-5, -6};
    int32_t value = -7;
    COLORREF color = 0xABCDEF;
    EXPECT_EQ(GetThemePartSize(kTheme, kDC, 1, 2, &kRect, kThemeSizeDraw, &size), kThemeFail);
    EXPECT_EQ(GetThemeInt(kTheme, 1, 2, 3, &value), kThemeFail);
    EXPECT_EQ(GetThemeColor(kTheme, 1, 2, 3, &color), kThemeFail);
    EXPECT_EQ(size.cx, -5);
    EXPECT_EQ(size.cy, -6);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(color, 0xABCDEFu);
}

// A scratch folder removed with its contents afterwards.
class ThemeScratchTest : public ThemeAbsentTest {
protected:
    // The base class goes first, so the default name is in place before the folder is made. If
    // mkdtemp fails, fFolder stays empty, and removing an empty path in TearDown deletes nothing.
    void SetUp() override
    {
        ThemeAbsentTest::SetUp();
        // This has to be a writable array, because mkdtemp replaces the six X characters in place;
        // afterwards it holds the folder's real name.
        char pattern[] = "/tmp/kq-theme-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
    }
    void TearDown() override
    {
        // The overload taking an error code reports a failed removal there instead of throwing out
        // of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
        ThemeAbsentTest::TearDown();
    }

    std::filesystem::path fFolder;
};

TEST_F(ThemeScratchTest, TheLoadIsTriedOnceEvenWhenTheLibraryAppearsLater)
{
    // The path contains a folder, unlike the default bare name, so a file at this place can be
    // loaded once it exists.
    const std::string path = (fFolder / "theme.so").string();
    SetThemeLibraryName(path.c_str());
    // This first call triggers the load attempt. It fails because the file has not been copied
    // yet, and that failure is what the next calls must remember.
    EXPECT_FALSE(IsAppThemed());

    std::filesystem::copy_file(KQ_THEME_TEST_LIBRARY, path);
    // Two kinds of call follow the copy. IsAppThemed was already called and could simply keep its
    // own fallback; the other functions are called for the first time, so they show that the
    // failed attempt counts for the library as a whole.
    EXPECT_FALSE(IsAppThemed()) << "bound to its fallback";
    EXPECT_FALSE(IsThemeActive()) << "first call after the failed load";
    // The two colours tell the sources apart: 0xFFFFFF is the fallback and 0x123456 comes from the
    // library, as the last line of this test expects after the new binding.
    EXPECT_EQ(GetThemeSysColor(nullptr, 5), 0xFFFFFFu);
    EXPECT_EQ(OpenThemeData(nullptr, Wide("BUTTON").data()), nullptr);

    // Naming the library again starts a new binding, which finds it.
    SetThemeLibraryName(path.c_str());
    EXPECT_TRUE(IsAppThemed());
    EXPECT_EQ(GetThemeSysColor(nullptr, 5), 0x123456u);
}

// Puts a loadable library under the default name into the working folder. Only the rule that a
// bare name is not looked up there keeps the answer false.
TEST_F(ThemeScratchTest, ANameWithoutAFolderIsNotLoadedFromTheWorkingFolder)
{
    std::filesystem::copy_file(KQ_THEME_TEST_LIBRARY, fFolder / kThemeLibraryName);
    // The working folder belongs to the whole process, so it is put back before the result is
    // checked and before TearDown removes the scratch folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(fFolder);
    // Naming the library discards the earlier binding, so the load attempt happens while the
    // working folder is the one holding the copy.
    SetThemeLibraryName(kThemeLibraryName);
    const bool themed = IsAppThemed();
    std::filesystem::current_path(previous);
    EXPECT_FALSE(themed);
}

// --- with a theme library ---

TEST_F(ThemeLibraryTest, EveryFunctionReachesTheLibrary)
{
    for (const FunctionRow& row : kFunctions) {
        const int64_t answer = row.call();
        if (row.library == kNonNull) {
            EXPECT_NE(answer, 0) << row.name;
        } else {
            EXPECT_EQ(answer, row.library) << row.name;
        }
        // Many rows share the answer kThemeOk, so the answer alone could come from the wrong
        // export. The recorded name proves that this very function was reached.
        EXPECT_EQ(fProbe.LastCall(), row.name);
        if (row.passesTheme) {
            EXPECT_EQ(fProbe.LastTheme(), kTheme) << row.name;
        }
    }
    EXPECT_TRUE(HasDrawThemeBackgroundEx());
}

TEST_F(ThemeLibraryTest, ArgumentsAndResultsPassThrough)
{
    EXPECT_EQ(OpenThemeData(kWindow, Wide("Rebar").data()) != nullptr, true);
    EXPECT_EQ(fProbe.LastWindow(), kWindow);

    // The library answers the size from the part and state numbers: 6 and 7 come back as cx 6 and
    // cy 7, so swapped arguments would show.
    SIZE size = {};
    EXPECT_EQ(GetThemePartSize(kTheme, kDC, 6, 7, &kRect, kThemeSizeTrue, &size), kThemeOk);
    EXPECT_EQ(size.cx, 6);
    EXPECT_EQ(size.cy, 7);

    int32_t value = 0;
    EXPECT_EQ(GetThemeInt(kTheme, 1, 2, 3, &value), kThemeOk);
    // The digits of 10203 follow the arguments 1, 2 and 3, so a changed order would give another
    // number.
    EXPECT_EQ(value, 10203);

    SetThemeAppProperties(5);
    // The fallback answers 0 here, so reading 5 back shows that both the setter and the getter
    // reached the library.
    EXPECT_EQ(GetThemeAppProperties(), 5u);
}

TEST_F(ThemeLibraryTest, ALibraryLackingEntriesAnswersForThem)
{
    // The partial library is a module of its own with its own record, so it needs a second probe;
    // fProbe keeps looking at the whole library.
    ThemeLibraryProbe partial(KQ_THEME_TEST_LIBRARY_PARTIAL);
    ASSERT_TRUE(partial.IsLoaded());
    SetThemeLibraryName(KQ_THEME_TEST_LIBRARY_PARTIAL);
    partial.Reset();

    // With a library loaded, this missing entry answers 1, whereas without any library the same
    // function answers kThemeFail. GetThemeInt below answers kThemeFail in both cases.
    EXPECT_EQ(DrawThemeBackgroundEx(kTheme, kDC, 1, 2, &kRect, nullptr), 1) << "lacking, draws nothing";
    EXPECT_FALSE(HasDrawThemeBackgroundEx());
    int32_t value = -1;
    EXPECT_EQ(GetThemeInt(kTheme, 1, 2, 3, &value), kThemeFail);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(partial.LastCall(), "") << "neither reached the library";

    // A function the partial library does export is recorded, which gives the empty record above
    // its meaning: the library was bound and recording all along.
    EXPECT_EQ(DrawThemeBackground(kTheme, kDC, 1, 2, &kRect, nullptr), kThemeOk);
    EXPECT_EQ(partial.LastCall(), "DrawThemeBackground");

    // Back to the whole library: the entries bind again.
    SetThemeLibraryName(KQ_THEME_TEST_LIBRARY);
    // The answer turns from false back to true, so it follows the current binding and is not
    // remembered from the library before.
    EXPECT_TRUE(HasDrawThemeBackgroundEx());
    EXPECT_EQ(DrawThemeBackgroundEx(kTheme, kDC, 1, 2, &kRect, nullptr), kThemeOk);
}

} // namespace

} // namespace UxThemeBindingTest_local
