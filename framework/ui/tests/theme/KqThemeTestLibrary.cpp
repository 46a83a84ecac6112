// A stand-in theme library for the tests of the theme binding: it exports the
// theme functions by their names with C linkage, answers success, records the
// last call with its theme handle, counts the class opens and closes, and
// exports a few inspection entries for the tests. Built twice: whole, and
// (KQ_THEME_TEST_PARTIAL) without DrawThemeBackgroundEx and GetThemeInt, as an
// older theme library lacks entries.
#include "framework/ui/ThemeTypes.h"

#include <cstddef>

// A theme handle of this library: the class list it was opened with.
struct ThemeData {
    // Holds at most 31 characters and the closing zero; OpenThemeData cuts a longer class list to
    // fit.
    char classList[32];
};

struct NativeBrush {
    int32_t unused;
};

namespace {

constexpr int32_t kHandleRoom = 1024;

// A handle is the address of one of these slots. The array is static and never moves, so
// handed-out pointers stay valid while further themes are opened.
ThemeData sHandles[kHandleRoom];
// Serves both as the index of the next free slot and as the end of the search in
// KqThemeTestClassOf, so slots at or above it count as unknown.
int32_t sHandleCount = 0;
// Kept outside sHandles so that GetWindowTheme takes no slot and its handle is still recognised
// after a reset.
ThemeData sWindowTheme = {"WINDOW"};
NativeBrush sBrush = {0};

int32_t sOpenCount = 0;
int32_t sCloseCount = 0;
bool sRefuseOpens = false;
// Only string literals are stored here, so keeping the pointer is enough and no copy has to be
// managed.
const char* sLastCall = "";
HTHEME sLastTheme = nullptr;
// Changed only by RecordWindow and the reset. A call without a window leaves it alone, so it may
// belong to an earlier call than sLastCall does.
HWND sLastWindow = nullptr;
DWORD sAppProperties = 0;

// Functions that take no theme handle pass null, which keeps a handle from an earlier call from
// being read as theirs.
void Record(const char* name, HTHEME theme)
{
    sLastCall = name;
    sLastTheme = theme;
}

// Goes through Record with a null theme, so a window call also clears the last theme handle.
void RecordWindow(const char* name, HWND window)
{
    Record(name, nullptr);
    sLastWindow = window;
}

} // namespace

// C linkage keeps the names unmangled, so a lookup by plain name finds them; default visibility
// exports them even when the build hides symbols.
#define KQ_EXPORT extern "C" __attribute__((visibility("default")))

// --- inspection ---

// Forgets the counts, the last call and the handles made so far.
KQ_EXPORT void KqThemeTestReset()
{
    // Only the count goes back; the slot texts stay. An old handle is unknown until its slot is
    // taken again, and then it answers with the new class list, so handles should not be kept
    // across a reset.
    sHandleCount = 0;
    sOpenCount = 0;
    sCloseCount = 0;
    sRefuseOpens = false;
    sLastCall = "";
    sLastTheme = nullptr;
    sLastWindow = nullptr;
    sAppProperties = 0;
}

KQ_EXPORT void KqThemeTestRefuseOpens(int32_t refuse)
{
    sRefuseOpens = refuse != 0;
}

KQ_EXPORT int32_t KqThemeTestOpenCount()
{
    return sOpenCount;
}

KQ_EXPORT int32_t KqThemeTestCloseCount()
{
    return sCloseCount;
}

KQ_EXPORT const char* KqThemeTestLastCall()
{
    return sLastCall;
}

KQ_EXPORT HTHEME KqThemeTestLastTheme()
{
    return sLastTheme;
}

KQ_EXPORT HWND KqThemeTestLastWindow()
{
    return sLastWindow;
}

// The class list a handle of this library was opened with; null for any
// other pointer.
KQ_EXPORT const char* KqThemeTestClassOf(HTHEME theme)
{
    // This handle lies outside the slot array, so the loop below would not find it.
    if (theme == &sWindowTheme)
        return sWindowTheme.classList;
    // Compares addresses and never reads through the given pointer, so null or a foreign pointer
    // can be asked about too.
    for (int32_t i = 0; i < sHandleCount; ++i)
        if (theme == &sHandles[i])
            return sHandles[i].classList;
    return nullptr;
}

// --- the theme functions ---

KQ_EXPORT HTHEME OpenThemeData(HWND window, LPCWSTR classList)
{
    // Recording and counting come before the checks, so a refused open is still visible to the
    // test: the open count is the number of attempts, not of handles made.
    RecordWindow("OpenThemeData", window);
    ++sOpenCount;
    // The room is used up by opens since the last reset, whether or not they were closed: after
    // 1024 successful opens the next one gets null.
    if (sRefuseOpens || classList == nullptr || sHandleCount == kHandleRoom)
        return nullptr;
    // Every successful open takes a fresh slot, even for a class list already open, so two opens
    // of the same list can be told apart by handle.
    ThemeData& data = sHandles[sHandleCount++];
    std::size_t i = 0;
    // The bound i + 1 < 32 stops i at 31 at the latest, which leaves room for the zero. A list of
    // 40 characters keeps its first 31. The narrowing leaves ASCII names unchanged.
    for (; classList[i] != 0 && i + 1 < sizeof data.classList; ++i)
        data.classList[i] = char(classList[i]);
    // A slot reused after a reset still holds its old text: without this zero, "TAB" written over
    // "BUTTON" would read back as "TABTON".
    data.classList[i] = 0;
    return &data;
}

// Does not look the handle up or free its slot, so KqThemeTestClassOf still answers for a closed
// handle until the reset.
KQ_EXPORT HRESULT CloseThemeData(HTHEME theme)
{
    Record("CloseThemeData", theme);
    ++sCloseCount;
    return kThemeOk;
}

KQ_EXPORT HRESULT DrawThemeBackground(HTHEME theme, HDC, int32_t, int32_t, const RECT*, const RECT*)
{
    Record("DrawThemeBackground", theme);
    return kThemeOk;
}

#ifndef KQ_THEME_TEST_PARTIAL
KQ_EXPORT HRESULT DrawThemeBackgroundEx(HTHEME theme, HDC, int32_t, int32_t, const RECT*, const DTBGOPTS*)
{
    Record("DrawThemeBackgroundEx", theme);
    return kThemeOk;
}
#endif

KQ_EXPORT HRESULT DrawThemeText(HTHEME theme, HDC, int32_t, int32_t, LPCWSTR, int32_t, DWORD, DWORD, const RECT*)
{
    Record("DrawThemeText", theme);
    return kThemeOk;
}

// Reports success without writing the output rectangle, so the caller finds there whatever it held
// before. The other getters that ignore their output pointer behave the same way.
KQ_EXPORT HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC, int32_t, int32_t, const RECT*, RECT*)
{
    Record("GetThemeBackgroundContentRect", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeBackgroundExtent(HTHEME theme, HDC, int32_t, int32_t, const RECT*, RECT*)
{
    Record("GetThemeBackgroundExtent", theme);
    return kThemeOk;
}

// Answers the part and state as the size, so a test sees the arguments pass.
KQ_EXPORT HRESULT GetThemePartSize(HTHEME theme, HDC, int32_t part, int32_t state, const RECT*, THEMESIZE, SIZE* size)
{
    Record("GetThemePartSize", theme);
    // Part 3 with state 2 gives a size of 3 by 2; a null size is skipped and the call still
    // succeeds.
    if (size != nullptr)
        *size = SIZE{part, state};
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeTextExtent(HTHEME theme, HDC, int32_t, int32_t, LPCWSTR, int32_t, DWORD, const RECT*, RECT*)
{
    Record("GetThemeTextExtent", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeTextMetrics(HTHEME theme, HDC, int32_t, int32_t, TEXTMETRICW*)
{
    Record("GetThemeTextMetrics", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC, int32_t, int32_t, const RECT*, HRGN*)
{
    Record("GetThemeBackgroundRegion", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT HitTestThemeBackground(HTHEME theme, HDC, int32_t, int32_t, DWORD, const RECT*, HRGN, POINT, WORD*)
{
    Record("HitTestThemeBackground", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT DrawThemeEdge(HTHEME theme, HDC, int32_t, int32_t, const RECT*, UINT, UINT, RECT*)
{
    Record("DrawThemeEdge", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT DrawThemeIcon(HTHEME theme, HDC, int32_t, int32_t, const RECT*, HIMAGELIST, int32_t)
{
    Record("DrawThemeIcon", theme);
    return kThemeOk;
}

KQ_EXPORT BOOL IsThemePartDefined(HTHEME theme, int32_t, int32_t)
{
    Record("IsThemePartDefined", theme);
    return 1;
}

KQ_EXPORT BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int32_t, int32_t)
{
    Record("IsThemeBackgroundPartiallyTransparent", theme);
    return 1;
}

KQ_EXPORT HRESULT GetThemeColor(HTHEME theme, int32_t, int32_t, int32_t, COLORREF*)
{
    Record("GetThemeColor", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeMetric(HTHEME theme, HDC, int32_t, int32_t, int32_t, int32_t*)
{
    Record("GetThemeMetric", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeString(HTHEME theme, int32_t, int32_t, int32_t, LPWSTR, int32_t)
{
    Record("GetThemeString", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeBool(HTHEME theme, int32_t, int32_t, int32_t, BOOL*)
{
    Record("GetThemeBool", theme);
    return kThemeOk;
}

#ifndef KQ_THEME_TEST_PARTIAL
// Answers part, state and property as one number.
KQ_EXPORT HRESULT GetThemeInt(HTHEME theme, int32_t part, int32_t state, int32_t property, int32_t* value)
{
    Record("GetThemeInt", theme);
    // Part 1, state 2, property 3 gives 10203. The digits stay separate only while state and
    // property are below 100: property 2401 with the same part and state gives 12601.
    if (value != nullptr)
        *value = part * 10000 + state * 100 + property;
    return kThemeOk;
}
#endif

KQ_EXPORT HRESULT GetThemeEnumValue(HTHEME theme, int32_t, int32_t, int32_t, int32_t*)
{
    Record("GetThemeEnumValue", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemePosition(HTHEME theme, int32_t, int32_t, int32_t, POINT*)
{
    Record("GetThemePosition", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeFont(HTHEME theme, HDC, int32_t, int32_t, int32_t, LOGFONTW*)
{
    Record("GetThemeFont", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeRect(HTHEME theme, int32_t, int32_t, int32_t, RECT*)
{
    Record("GetThemeRect", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeMargins(HTHEME theme, HDC, int32_t, int32_t, int32_t, RECT*, MARGINS*)
{
    Record("GetThemeMargins", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeIntList(HTHEME theme, int32_t, int32_t, int32_t, INTLIST*)
{
    Record("GetThemeIntList", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemePropertyOrigin(HTHEME theme, int32_t, int32_t, int32_t, PROPERTYORIGIN*)
{
    Record("GetThemePropertyOrigin", theme);
    return kThemeOk;
}

// The two names are ignored, and GetWindowTheme keeps returning the same handle afterwards.
KQ_EXPORT HRESULT SetWindowTheme(HWND window, LPCWSTR, LPCWSTR)
{
    RecordWindow("SetWindowTheme", window);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeFilename(HTHEME theme, int32_t, int32_t, int32_t, LPWSTR, int32_t)
{
    Record("GetThemeFilename", theme);
    return kThemeOk;
}

KQ_EXPORT COLORREF GetThemeSysColor(HTHEME theme, int32_t)
{
    Record("GetThemeSysColor", theme);
    return 0x123456;
}

KQ_EXPORT HBRUSH GetThemeSysColorBrush(HTHEME theme, int32_t)
{
    Record("GetThemeSysColorBrush", theme);
    // The same static brush each time, so the caller gets a non-null handle that it must not free.
    return &sBrush;
}

KQ_EXPORT BOOL GetThemeSysBool(HTHEME theme, int32_t)
{
    Record("GetThemeSysBool", theme);
    return 1;
}

KQ_EXPORT int32_t GetThemeSysSize(HTHEME theme, int32_t)
{
    Record("GetThemeSysSize", theme);
    return 17;
}

KQ_EXPORT HRESULT GetThemeSysFont(HTHEME theme, int32_t, LOGFONTW*)
{
    Record("GetThemeSysFont", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeSysString(HTHEME theme, int32_t, LPWSTR, int32_t)
{
    Record("GetThemeSysString", theme);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeSysInt(HTHEME theme, int32_t, int32_t*)
{
    Record("GetThemeSysInt", theme);
    return kThemeOk;
}

KQ_EXPORT BOOL IsThemeActive()
{
    Record("IsThemeActive", nullptr);
    return 1;
}

KQ_EXPORT BOOL IsAppThemed()
{
    Record("IsAppThemed", nullptr);
    return 1;
}

KQ_EXPORT HTHEME GetWindowTheme(HWND window)
{
    RecordWindow("GetWindowTheme", window);
    // One shared handle for every window; it does not count as an open.
    return &sWindowTheme;
}

KQ_EXPORT HRESULT EnableThemeDialogTexture(HWND window, DWORD)
{
    RecordWindow("EnableThemeDialogTexture", window);
    return kThemeOk;
}

// Answers 1 whatever was last passed to EnableThemeDialogTexture, which only records its window.
KQ_EXPORT BOOL IsThemeDialogTextureEnabled(HWND window)
{
    RecordWindow("IsThemeDialogTextureEnabled", window);
    return 1;
}

KQ_EXPORT DWORD GetThemeAppProperties()
{
    Record("GetThemeAppProperties", nullptr);
    // Gives back the flags last stored by SetThemeAppProperties, or 0 after a reset, so a test can
    // check the round trip.
    return sAppProperties;
}

KQ_EXPORT void SetThemeAppProperties(DWORD flags)
{
    Record("SetThemeAppProperties", nullptr);
    sAppProperties = flags;
}

KQ_EXPORT HRESULT GetCurrentThemeName(LPWSTR, int32_t, LPWSTR, int32_t, LPWSTR, int32_t)
{
    Record("GetCurrentThemeName", nullptr);
    return kThemeOk;
}

KQ_EXPORT HRESULT GetThemeDocumentationProperty(LPCWSTR, LPCWSTR, LPWSTR, int32_t)
{
    Record("GetThemeDocumentationProperty", nullptr);
    return kThemeOk;
}

KQ_EXPORT HRESULT DrawThemeParentBackground(HWND window, HDC, const RECT*)
{
    RecordWindow("DrawThemeParentBackground", window);
    return kThemeOk;
}

// The flag is not kept, so IsThemeActive still answers 1 after theming is switched off.
KQ_EXPORT HRESULT EnableTheming(BOOL)
{
    Record("EnableTheming", nullptr);
    return kThemeOk;
}
