// Theme objects: the shared class cache (each class opened once), nested
// open and restore, refusals that push nothing, the member functions on the
// current handle, closing the cache, and the list of live theme objects.
#include "framework/ui/CXPTheme.h"

#include "ThemeTestSupport.h"
#include "framework/core/VListOf.h"
#include "framework/ui/UxThemeBinding.h"

#include <climits>
#include <memory>
#include <string>

namespace CXPThemeTest_local {

namespace {

// Indexed by the class number passed to OpenClass, so the order matters: entry n must be the class
// string the library is asked for when number n is opened. An entry missing at the end would be a
// null pointer, because the array is sized by kThemeClassCount and not by its strings.
const char* const kClassLists[kThemeClassCount] = {
    "", "BUTTON", "TOOLBAR", "HEADER", "TAB", "SCROLLBAR", "TRACKBAR",
    "PROGRESS", "EDIT", "COMBOBOX", "GLOBALS", "Rebar", "TREEVIEW", "EXPLORERBAR",
};

// The -1 separates "no list exists" from an empty list, which would count 0.
int32_t CountThemeObjects()
{
    const VListOf<CXPTheme*>* list = ThemeObjectList();
    return list != nullptr ? list->GetCount() : -1;
}

// --- without the theme library ---

TEST_F(ThemeAbsentTest, NoClassOpensWithoutTheLibrary)
{
    // One object goes through the whole loop, so a refusal must also leave it fit for the next
    // attempt: still no handle and still class number 0.
    CXPTheme theme;
    for (int32_t number = 0; number < kThemeClassCount; ++number) {
        EXPECT_FALSE(theme.OpenClass(nullptr, number)) << number;
        EXPECT_TRUE(theme.HasNoHandle()) << number;
        EXPECT_EQ(theme.GetClassNumber(), 0) << number;
    }
    // No open succeeded, so nothing was pushed and there is no class to go back to.
    EXPECT_EQ(theme.RestoreClass(), 0);

    // A constructor cannot return a failure; the missing handle is the only sign that the class
    // list was not opened.
    CXPTheme forWindow(nullptr, Wide("BUTTON").data());
    EXPECT_TRUE(forWindow.HasNoHandle());
    EXPECT_FALSE(forWindow.OpenForWindow(nullptr, Wide("EDIT").data()));
}

// --- with a theme library ---

TEST_F(ThemeLibraryTest, EachClassIsOpenedOnceForAllThemeObjects)
{
    CXPTheme first;
    CXPTheme second;
    for (int32_t number = 0; number < kThemeClassCount; ++number) {
        ASSERT_TRUE(first.OpenClass(nullptr, number)) << number;
        ASSERT_TRUE(second.OpenClass(nullptr, number)) << number;
        // The repeated open by the same object must succeed too, without another call to the
        // library.
        ASSERT_TRUE(first.OpenClass(nullptr, number)) << number;
        EXPECT_EQ(first.GetHandle(), second.GetHandle()) << number;
        EXPECT_EQ(fProbe.ClassOf(first.GetHandle()), kClassLists[number]) << number;
        EXPECT_EQ(first.GetClassNumber(), number);
    }
    // Each pass opens its row three times through two objects, yet the library's count rises by
    // one per row.
    EXPECT_EQ(fProbe.OpenCount(), kThemeClassCount);
}

TEST_F(ThemeLibraryTest, OpenClassPassesTheWindowOfTheFirstOpen)
{
    CXPTheme theme;
    const HWND window = FakeHandle<HWND>(0x5500);
    // The window matters only for the open that reaches the library; a class already in the cache
    // would leave the probe's last window as it was.
    ASSERT_TRUE(theme.OpenClass(window, kThemeClassTab));
    EXPECT_EQ(fProbe.LastWindow(), window);
}

TEST_F(ThemeLibraryTest, OpeningAndRestoringNest)
{
    // Traced: the object starts at class 0; opening the header pushes 0, opening the scroll bar
    // pushes the header. The restores then pop the header, then 0, then find nothing left.
    CXPTheme theme;
    ASSERT_TRUE(theme.OpenClass(nullptr, kThemeClassHeader));
    const HTHEME header = theme.GetHandle();
    ASSERT_TRUE(theme.OpenClass(nullptr, kThemeClassScrollBar));
    EXPECT_EQ(fProbe.ClassOf(theme.GetHandle()), "SCROLLBAR");

    // RestoreClass returns the number it went back to, and the handle comes from that class's
    // cache row, so it equals the one seen before the nested open.
    EXPECT_EQ(theme.RestoreClass(), kThemeClassHeader);
    EXPECT_EQ(theme.GetHandle(), header);
    EXPECT_EQ(theme.GetClassNumber(), kThemeClassHeader);

    EXPECT_EQ(theme.RestoreClass(), 0) << "the empty row";
    EXPECT_TRUE(theme.HasNoHandle()) << "the empty row was never opened";
    // A result of 0 is therefore ambiguous: it can be a popped class 0 or an empty stack.
    EXPECT_EQ(theme.RestoreClass(), 0) << "an empty stack pops 0";
}

TEST_F(ThemeLibraryTest, NumbersOutsideTheTableChangeNothing)
{
    CXPTheme theme;
    ASSERT_TRUE(theme.OpenClass(nullptr, kThemeClassEdit));
    const HTHEME edit = theme.GetHandle();
    const int32_t opens = fProbe.OpenCount();
    // kThemeClassCount is the first number past the last row and -1 the last before the first; the
    // two extremes catch a range check that narrows or wraps.
    for (int32_t number : {kThemeClassCount, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(theme.OpenClass(nullptr, number)) << number;
        EXPECT_EQ(theme.GetHandle(), edit) << number;
        EXPECT_EQ(theme.GetClassNumber(), kThemeClassEdit) << number;
    }
    // The range is checked before the library is asked, so the count stays put.
    EXPECT_EQ(fProbe.OpenCount(), opens);
    // Had one of the four refusals pushed the current class, this would return kThemeClassEdit.
    EXPECT_EQ(theme.RestoreClass(), 0) << "only the one successful open pushed";
}

TEST_F(ThemeLibraryTest, ARefusedClassPushesNothing)
{
    CXPTheme theme;
    ASSERT_TRUE(theme.OpenClass(nullptr, kThemeClassToolbar));
    const HTHEME toolbar = theme.GetHandle();
    fProbe.RefuseOpens(true);
    EXPECT_FALSE(theme.OpenClass(nullptr, kThemeClassTab));
    EXPECT_EQ(theme.GetHandle(), toolbar);
    EXPECT_EQ(theme.GetClassNumber(), kThemeClassToolbar);
    EXPECT_FALSE(theme.OpenClass(nullptr, kThemeClassTab)) << "a refused row is asked again";
    // The probe counts refused requests as well: one for the toolbar and two for the tab. A
    // failure is not remembered in the row, so a later open can still succeed.
    EXPECT_EQ(fProbe.OpenCount(), 3);

    // The toolbar's own open pushed 0; a push by either refused open would make this return
    // kThemeClassToolbar.
    EXPECT_EQ(theme.RestoreClass(), 0);
    EXPECT_TRUE(theme.HasNoHandle());
}

// One forwarding member and a call to it. The name must match what the probe records for the
// library call, since the test compares the two.
struct MemberRow {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; what they share has to
    // live at namespace scope.
    int64_t (*call)(CXPTheme& theme);
};

const HDC kDC = FakeHandle<HDC>(0x4400);
const RECT kRect = {0, 0, 10, 10};

// Members that return a result code pass it on, 0 being success. Those that return a value are
// compared with the probe's fixed answer and turned round: GetThemeSysSize gives 17, so 17 != 17
// yields 0. Values written through out parameters are dropped here.
const MemberRow kMembers[] = {
    {"DrawThemeBackground", [](CXPTheme& t) { return int64_t(t.DrawThemeBackground(kDC, 1, 1, &kRect, nullptr)); }},
    {"DrawThemeBackgroundEx",
        [](CXPTheme& t) { return int64_t(t.DrawThemeBackgroundEx(kDC, 1, 1, &kRect, nullptr)); }},
    {"DrawThemeText",
        [](CXPTheme& t) { return int64_t(t.DrawThemeText(kDC, 1, 1, Wide("x").data(), 1, 0, 0, &kRect)); }},
    {"GetThemeBackgroundContentRect",
        [](CXPTheme& t) {
            RECT out{};
            return int64_t(t.GetThemeBackgroundContentRect(kDC, 1, 1, &kRect, &out));
        }},
    {"GetThemeBackgroundExtent",
        [](CXPTheme& t) {
            RECT out{};
            return int64_t(t.GetThemeBackgroundExtent(kDC, 1, 1, &kRect, &out));
        }},
    {"GetThemePartSize",
        [](CXPTheme& t) {
            SIZE size{};
            return int64_t(t.GetThemePartSize(kDC, 1, 1, &kRect, kThemeSizeTrue, &size));
        }},
    {"GetThemeTextExtent",
        [](CXPTheme& t) {
            RECT out{};
            return int64_t(t.GetThemeTextExtent(kDC, 1, 1, Wide("x").data(), 1, 0, &kRect, &out));
        }},
    {"GetThemeTextMetrics", [](CXPTheme& t) { return int64_t(t.GetThemeTextMetrics(kDC, 1, 1, nullptr)); }},
    {"GetThemeBackgroundRegion",
        [](CXPTheme& t) {
            HRGN region = nullptr;
            return int64_t(t.GetThemeBackgroundRegion(kDC, 1, 1, &kRect, &region));
        }},
    {"HitTestThemeBackground",
        [](CXPTheme& t) {
            WORD code = 0;
            return int64_t(t.HitTestThemeBackground(kDC, 1, 1, 0, &kRect, nullptr, POINT{1, 1}, &code));
        }},
    {"DrawThemeEdge", [](CXPTheme& t) { return int64_t(t.DrawThemeEdge(kDC, 1, 1, &kRect, 0, 0, nullptr)); }},
    {"DrawThemeIcon", [](CXPTheme& t) { return int64_t(t.DrawThemeIcon(kDC, 1, 1, &kRect, nullptr, 0)); }},
    {"IsThemePartDefined", [](CXPTheme& t) { return int64_t(t.IsThemePartDefined(1, 1) == 0); }},
    {"IsThemeBackgroundPartiallyTransparent",
        [](CXPTheme& t) { return int64_t(t.IsThemeBackgroundPartiallyTransparent(1, 1) == 0); }},
    {"GetThemeColor",
        [](CXPTheme& t) {
            COLORREF color = 0;
            return int64_t(t.GetThemeColor(1, 1, 1, &color));
        }},
    {"GetThemeMetric",
        [](CXPTheme& t) {
            int32_t value = 0;
            return int64_t(t.GetThemeMetric(kDC, 1, 1, 1, &value));
        }},
    {"GetThemeString",
        [](CXPTheme& t) {
            WCHAR buffer[4] = {};
            return int64_t(t.GetThemeString(1, 1, 1, buffer, 4));
        }},
    {"GetThemeBool",
        [](CXPTheme& t) {
            BOOL value = 0;
            return int64_t(t.GetThemeBool(1, 1, 1, &value));
        }},
    {"GetThemeInt",
        [](CXPTheme& t) {
            int32_t value = 0;
            return int64_t(t.GetThemeInt(1, 1, 1, &value));
        }},
    {"GetThemeEnumValue",
        [](CXPTheme& t) {
            int32_t value = 0;
            return int64_t(t.GetThemeEnumValue(1, 1, 1, &value));
        }},
    {"GetThemePosition",
        [](CXPTheme& t) {
            POINT point{};
            return int64_t(t.GetThemePosition(1, 1, 1, &point));
        }},
    {"GetThemeFont", [](CXPTheme& t) { return int64_t(t.GetThemeFont(kDC, 1, 1, 1, nullptr)); }},
    {"GetThemeRect",
        [](CXPTheme& t) {
            RECT out{};
            return int64_t(t.GetThemeRect(1, 1, 1, &out));
        }},
    {"GetThemeMargins",
        [](CXPTheme& t) {
            MARGINS margins{};
            return int64_t(t.GetThemeMargins(kDC, 1, 1, 1, nullptr, &margins));
        }},
    {"GetThemeIntList", [](CXPTheme& t) { return int64_t(t.GetThemeIntList(1, 1, 1, nullptr)); }},
    {"GetThemePropertyOrigin",
        [](CXPTheme& t) {
            PROPERTYORIGIN origin = kPropertyNotFound;
            return int64_t(t.GetThemePropertyOrigin(1, 1, 1, &origin));
        }},
    {"GetThemeFilename",
        [](CXPTheme& t) {
            WCHAR buffer[4] = {};
            return int64_t(t.GetThemeFilename(1, 1, 1, buffer, 4));
        }},
    {"GetThemeSysColor", [](CXPTheme& t) { return int64_t(t.GetThemeSysColor(1) != 0x123456); }},
    {"GetThemeSysColorBrush", [](CXPTheme& t) { return int64_t(t.GetThemeSysColorBrush(1) == nullptr); }},
    {"GetThemeSysBool", [](CXPTheme& t) { return int64_t(t.GetThemeSysBool(1) == 0); }},
    {"GetThemeSysSize", [](CXPTheme& t) { return int64_t(t.GetThemeSysSize(1) != 17); }},
    {"GetThemeSysFont", [](CXPTheme& t) { return int64_t(t.GetThemeSysFont(1, nullptr)); }},
    {"GetThemeSysString",
        [](CXPTheme& t) {
            WCHAR buffer[4] = {};
            return int64_t(t.GetThemeSysString(1, buffer, 4));
        }},
    {"GetThemeSysInt",
        [](CXPTheme& t) {
            int32_t value = 0;
            return int64_t(t.GetThemeSysInt(1, &value));
        }},
};

// Each row answers 0 when the library answered as it does.
TEST_F(ThemeLibraryTest, MembersPassTheCurrentHandle)
{
    CXPTheme theme;
    ASSERT_TRUE(theme.OpenClass(nullptr, kThemeClassButton));
    for (const MemberRow& row : kMembers) {
        // The call has to come first: LastCall and LastTheme describe only the latest library
        // call.
        EXPECT_EQ(row.call(theme), 0) << row.name;
        EXPECT_EQ(fProbe.LastCall(), row.name);
        EXPECT_EQ(fProbe.LastTheme(), theme.GetHandle()) << row.name;
    }

    // Checks that an out parameter really reaches the caller: the probe answers the part as the
    // width and the state as the height, so part 4 and state 5 give 4 by 5.
    SIZE size = {};
    EXPECT_EQ(theme.GetThemePartSize(kDC, 4, 5, &kRect, kThemeSizeDraw, &size), kThemeOk);
    EXPECT_EQ(size.cx, 4);
    EXPECT_EQ(size.cy, 5);
}

TEST_F(ThemeLibraryTest, ClosingTheCacheMakesEveryClassOpenAgain)
{
    CXPTheme theme;
    // Leaves the header current, with 0, button and toolbar on the stack.
    for (int32_t number : {kThemeClassButton, kThemeClassToolbar, kThemeClassHeader})
        ASSERT_TRUE(theme.OpenClass(nullptr, number));
    CloseAllThemeClasses();
    EXPECT_EQ(fProbe.CloseCount(), 3);
    // The object still holds the header handle although its row is closed, so a class must be
    // opened again before drawing.
    EXPECT_FALSE(theme.HasNoHandle()) << "the current handle is not refreshed";
    // The stack survives the closing because it holds numbers, not handles. Restoring only reads
    // the row and does not reopen it, hence a valid class number with no handle.
    EXPECT_EQ(theme.RestoreClass(), kThemeClassToolbar);
    EXPECT_TRUE(theme.HasNoHandle()) << "its row was closed";

    ASSERT_TRUE(theme.OpenClass(nullptr, kThemeClassButton));
    EXPECT_EQ(fProbe.OpenCount(), 4);
    // Three closes before and one now make 4; rows already closed are not closed twice.
    CloseAllThemeClasses();
    EXPECT_EQ(fProbe.CloseCount(), 4) << "only the reopened row";
}

TEST_F(ThemeLibraryTest, AThemeChangeClosesTheCache)
{
    CXPTheme first;
    CXPTheme second;
    ASSERT_TRUE(first.OpenClass(nullptr, kThemeClassProgress));
    ASSERT_TRUE(second.OpenClass(nullptr, kThemeClassComboBox));
    CloseThemesOnThemeChange();
    EXPECT_EQ(fProbe.CloseCount(), 2);

    ASSERT_TRUE(first.OpenClass(nullptr, kThemeClassProgress));
    ASSERT_TRUE(second.OpenClass(nullptr, kThemeClassProgress));
    // Two opens before the change, then one for the progress row that both objects share.
    EXPECT_EQ(fProbe.OpenCount(), 3) << "reopened once for both";
}

TEST_F(ThemeLibraryTest, DestroyingAThemeObjectClosesTheCache)
{
    CXPTheme keeper;
    ASSERT_TRUE(keeper.OpenClass(nullptr, kThemeClassGlobals));
    {
        CXPTheme passing;
        // The end of this scope closes the whole shared cache, the keeper's row included, which
        // accounts for the two closes below. A short-lived theme object thus invalidates the
        // handles that longer-lived ones still hold.
        ASSERT_TRUE(passing.OpenClass(nullptr, kThemeClassRebar));
    }
    EXPECT_EQ(fProbe.CloseCount(), 2);
    EXPECT_EQ(CountThemeObjects(), 1);
    // The keeper's row was emptied, so this reaches the library as the third open.
    ASSERT_TRUE(keeper.OpenClass(nullptr, kThemeClassGlobals));
    EXPECT_EQ(fProbe.OpenCount(), 3);
}

TEST_F(ThemeLibraryTest, TheObjectListLivesWithTheObjects)
{
    // Holds only if no theme object outlives an earlier test or exists at namespace scope.
    EXPECT_EQ(ThemeObjectList(), nullptr);
    {
        CXPTheme first;
        // An object built around a given handle is listed like one built without.
        auto second = std::make_unique<CXPTheme>(FakeHandle<HTHEME>(0x99));
        ASSERT_EQ(CountThemeObjects(), 2);
        // Positions in the list start at 1 and follow the order of construction.
        EXPECT_EQ(ThemeObjectList()->GetAt(1), &first);
        EXPECT_EQ(ThemeObjectList()->GetAt(2), second.get());
        second.reset();
        EXPECT_EQ(CountThemeObjects(), 1);
        EXPECT_EQ(ThemeObjectList()->GetAt(1), &first);
    }
    // The list goes away with its last object instead of staying empty, so callers must test for
    // null.
    EXPECT_EQ(ThemeObjectList(), nullptr);
    CloseThemesOnThemeChange();
    // No class was opened through the cache, and the handle given to the second object was not
    // closed either.
    EXPECT_EQ(fProbe.CloseCount(), 0);

    CXPTheme again;
    EXPECT_EQ(CountThemeObjects(), 1);
}

TEST_F(ThemeLibraryTest, TheHandleConstructorsAndTakeHandle)
{
    const HTHEME given = FakeHandle<HTHEME>(0x1234);
    CXPTheme held(given);
    EXPECT_EQ(held.GetHandle(), given);
    EXPECT_EQ(held.GetClassNumber(), 0);
    // Taking the handle empties the object, so a second take yields null.
    EXPECT_EQ(held.TakeHandle(), given);
    EXPECT_TRUE(held.HasNoHandle());
    EXPECT_EQ(held.TakeHandle(), nullptr);

    const HWND window = FakeHandle<HWND>(0x6600);
    CXPTheme forWindow(window, Wide("BUTTON").data());
    EXPECT_EQ(fProbe.ClassOf(forWindow.GetHandle()), "BUTTON");
    EXPECT_EQ(fProbe.LastWindow(), window);
    // Opened by its class string and not by a number, so no class number is recorded.
    EXPECT_EQ(forWindow.GetClassNumber(), 0);

    // Opened outside the class cache: the class is opened again through it.
    CXPTheme theme;
    ASSERT_TRUE(theme.OpenClass(nullptr, kThemeClassButton));
    EXPECT_NE(theme.GetHandle(), forWindow.GetHandle());
    // One open for the window's object and one for the cache; wrapping the given handle asked the
    // library for nothing.
    EXPECT_EQ(fProbe.OpenCount(), 2);
}

} // namespace

} // namespace CXPThemeTest_local
