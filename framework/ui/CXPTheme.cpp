// Theme objects and the process-wide class cache. Rules:
// 1. A class row goes from empty to open on the first OpenClass of its number
//    that obtains a handle, and every row goes back to empty when the cache
//    is closed as a whole (CloseAllThemeClasses); a row is never closed alone.
// 2. Current handles of live objects are not refreshed when the cache closes;
//    each drawing opens its class again, which reopens the row.
// 3. The list of live objects exists while at least one lives; it holds
//    pointers only and never deletes a member.
#include "framework/ui/CXPTheme.h"

#include "framework/ui/UxThemeBinding.h"

#include "framework/core/VArrayListOf.h"

#include <new>

namespace {

// Room for the longest class list ("EXPLORERBAR") and its terminating zero.
constexpr int32_t kClassListRoom = 12;

// The array is wrapped in a struct because a function cannot return a bare array, and Utf16 has to
// return one by value to fill the table.
struct ClassList {
    WCHAR units[kClassListRoom];
};

// Widens each character by a plain cast, which is right for ASCII names only. The list starts
// zeroed, so the terminator is already there after the last letter. The table is built at compile
// time, so a name of more than 12 letters is rejected by the compiler instead of overrunning the
// array.
constexpr ClassList Utf16(const char* text)
{
    ClassList list{};
    for (int32_t i = 0; text[i] != 0; ++i)
        list.units[i] = WCHAR(text[i]);
    return list;
}

// One row per class number: the class list exactly as the theme library
// expects it ("Rebar" in mixed case) and its cached handle, null until opened.
struct ThemeClassRow {
    ClassList classList;
    // Shared by all theme objects: the first successful open stores it and later opens of the same
    // class reuse it.
    HTHEME handle;
};

// The class number is the index, so the order of the rows must match the numbers callers pass: 1
// is BUTTON, 4 is TAB, 13 is EXPLORERBAR. Constant initialization makes the table ready before any
// constructor of a static object runs.
constinit ThemeClassRow ThemeClassTable[kThemeClassCount] = {
    {Utf16(""), nullptr},
    {Utf16("BUTTON"), nullptr},
    {Utf16("TOOLBAR"), nullptr},
    {Utf16("HEADER"), nullptr},
    {Utf16("TAB"), nullptr},
    {Utf16("SCROLLBAR"), nullptr},
    {Utf16("TRACKBAR"), nullptr},
    {Utf16("PROGRESS"), nullptr},
    {Utf16("EDIT"), nullptr},
    {Utf16("COMBOBOX"), nullptr},
    {Utf16("GLOBALS"), nullptr},
    {Utf16("Rebar"), nullptr},
    {Utf16("TREEVIEW"), nullptr},
    {Utf16("EXPLORERBAR"), nullptr},
};

// Made by the first object that registers and deleted by the last one to go, so null is a normal
// state that each user of the list tests for.
constinit VArrayListPtrOf<CXPTheme*>* sThemeObjectList = nullptr;

// Guards every indexing of the table by a class number, including numbers popped from the class
// stack that name no class.
bool IsClassNumber(int32_t number)
{
    return number >= 0 && number < kThemeClassCount;
}

} // namespace

// --- construction ---

CXPTheme::CXPTheme()
{
    Register();
}

// Takes over a handle the caller already has. The destructor does not close fHandle, so closing it
// remains a matter for the caller.
CXPTheme::CXPTheme(HTHEME theme)
{
    Register();
    fHandle = theme;
}

// The result of the open is not reported here; a failed open shows only as a null current handle.
CXPTheme::CXPTheme(HWND window, LPCWSTR classList)
{
    Register();
    OpenForWindow(window, classList);
}

CXPTheme::~CXPTheme()
{
    if (sThemeObjectList != nullptr) {
        sThemeObjectList->Remove(this, /*keep=*/true);
        if (sThemeObjectList->IsEmpty()) {
            delete sThemeObjectList;
            sThemeObjectList = nullptr;
        }
    }
    // Runs for each object destroyed, not just the last. The handles of other live objects are
    // closed too, so they must go through OpenClass again before they draw.
    CloseAllThemeClasses();
}

// If memory for the list is refused, the object works on without being listed, and the next
// constructor tries to make the list again.
void CXPTheme::Register()
{
    if (sThemeObjectList == nullptr)
        sThemeObjectList = new (std::nothrow) VArrayListPtrOf<CXPTheme*>();
    if (sThemeObjectList != nullptr)
        sThemeObjectList->AddTail(this);
}

// --- classes ---

bool CXPTheme::OpenClass(HWND window, int32_t number)
{
    // Each false return leaves the current class, the handle and the stack as they were. Callers
    // therefore pair RestoreClass only with an OpenClass that returned true.
    if (!IsClassNumber(number))
        return false;
    ThemeClassRow& row = ThemeClassTable[number];
    // The window matters only while the row is empty; once a handle is cached, every window gets
    // the same one.
    if (row.handle == nullptr) {
        row.handle = ::OpenThemeData(window, row.classList.units);
        if (row.handle == nullptr)
            return false;
    }
    // Without room to remember the previous class, RestoreClass would go
    // back to the wrong one.
    if (!fClassStack.Push(fClassNumber))
        return false;
    fHandle = row.handle;
    fClassNumber = number;
    return true;
}

// Undoes the latest successful OpenClass. After opening 1 and then 4, the stack holds the starting
// number and 1; this call pops 1 and makes BUTTON current again. The handle is read from the
// table, not remembered, so a row reopened in between gives its new handle and a closed row gives
// null.
int32_t CXPTheme::RestoreClass()
{
    fClassNumber = fClassStack.Pop();
    fHandle = IsClassNumber(fClassNumber) ? ThemeClassTable[fClassNumber].handle : nullptr;
    return fClassNumber;
}

// Works outside the cache: neither the class number nor the stack changes, and the new handle
// replaces the current one even when it is null. A later OpenClass or RestoreClass overwrites it,
// so a caller that needs the handle takes it with TakeHandle first.
bool CXPTheme::OpenForWindow(HWND window, LPCWSTR classList)
{
    fHandle = ::OpenThemeData(window, classList);
    return fHandle != nullptr;
}

// Hands the handle over and leaves the object without one. A handle that came from OpenClass still
// belongs to the cache, which closes it, so the receiver must close only handles that came from
// OpenForWindow or from outside.
HTHEME CXPTheme::TakeHandle()
{
    HTHEME handle = fHandle;
    fHandle = nullptr;
    return handle;
}

// --- theme functions on the current handle ---

HRESULT CXPTheme::DrawThemeBackground(HDC dc, int32_t part, int32_t state, const RECT* rect, const RECT* clip)
{
    // The leading colons are needed here and in the wrappers below: the member of the same name
    // hides the library function. A null current handle is passed on unchecked, and the library's
    // result goes back unchanged.
    return ::DrawThemeBackground(fHandle, dc, part, state, rect, clip);
}

HRESULT CXPTheme::DrawThemeBackgroundEx(HDC dc, int32_t part, int32_t state, const RECT* rect,
    const DTBGOPTS* options)
{
    return ::DrawThemeBackgroundEx(fHandle, dc, part, state, rect, options);
}

HRESULT CXPTheme::DrawThemeText(HDC dc, int32_t part, int32_t state, LPCWSTR text, int32_t charCount,
    DWORD textFlags, DWORD textFlags2, const RECT* rect)
{
    // A charCount of -1 means that the text ends at its zero.
    return ::DrawThemeText(fHandle, dc, part, state, text, charCount, textFlags, textFlags2, rect);
}

HRESULT CXPTheme::GetThemeBackgroundContentRect(HDC dc, int32_t part, int32_t state, const RECT* bounds,
    RECT* content)
{
    // Goes from the outer rectangle inwards; GetThemeBackgroundExtent is the opposite and goes
    // from the content outwards.
    return ::GetThemeBackgroundContentRect(fHandle, dc, part, state, bounds, content);
}

HRESULT CXPTheme::GetThemeBackgroundExtent(HDC dc, int32_t part, int32_t state, const RECT* content,
    RECT* extent)
{
    return ::GetThemeBackgroundExtent(fHandle, dc, part, state, content, extent);
}

HRESULT CXPTheme::GetThemePartSize(HDC dc, int32_t part, int32_t state, const RECT* rect, THEMESIZE kind,
    SIZE* size)
{
    return ::GetThemePartSize(fHandle, dc, part, state, rect, kind, size);
}

HRESULT CXPTheme::GetThemeTextExtent(HDC dc, int32_t part, int32_t state, LPCWSTR text, int32_t charCount,
    DWORD textFlags, const RECT* bounds, RECT* extent)
{
    return ::GetThemeTextExtent(fHandle, dc, part, state, text, charCount, textFlags, bounds, extent);
}

HRESULT CXPTheme::GetThemeTextMetrics(HDC dc, int32_t part, int32_t state, TEXTMETRICW* metrics)
{
    return ::GetThemeTextMetrics(fHandle, dc, part, state, metrics);
}

HRESULT CXPTheme::GetThemeBackgroundRegion(HDC dc, int32_t part, int32_t state, const RECT* rect, HRGN* region)
{
    // On success the library creates the region, and the caller has to delete it with
    // DeleteObject.
    return ::GetThemeBackgroundRegion(fHandle, dc, part, state, rect, region);
}

HRESULT CXPTheme::HitTestThemeBackground(HDC dc, int32_t part, int32_t state, DWORD options, const RECT* rect,
    HRGN region, POINT point, WORD* hitCode)
{
    return ::HitTestThemeBackground(fHandle, dc, part, state, options, rect, region, point, hitCode);
}

HRESULT CXPTheme::DrawThemeEdge(HDC dc, int32_t part, int32_t state, const RECT* rect, UINT edge, UINT flags,
    RECT* content)
{
    return ::DrawThemeEdge(fHandle, dc, part, state, rect, edge, flags, content);
}

HRESULT CXPTheme::DrawThemeIcon(HDC dc, int32_t part, int32_t state, const RECT* rect, HIMAGELIST images,
    int32_t imageIndex)
{
    return ::DrawThemeIcon(fHandle, dc, part, state, rect, images, imageIndex);
}

BOOL CXPTheme::IsThemePartDefined(int32_t part, int32_t state)
{
    return ::IsThemePartDefined(fHandle, part, state);
}

BOOL CXPTheme::IsThemeBackgroundPartiallyTransparent(int32_t part, int32_t state)
{
    return ::IsThemeBackgroundPartiallyTransparent(fHandle, part, state);
}

HRESULT CXPTheme::GetThemeColor(int32_t part, int32_t state, int32_t property, COLORREF* color)
{
    return ::GetThemeColor(fHandle, part, state, property, color);
}

HRESULT CXPTheme::GetThemeMetric(HDC dc, int32_t part, int32_t state, int32_t property, int32_t* value)
{
    // int32_t is int on Windows, so the pointer goes to the library without a cast.
    return ::GetThemeMetric(fHandle, dc, part, state, property, value);
}

HRESULT CXPTheme::GetThemeString(int32_t part, int32_t state, int32_t property, LPWSTR buffer,
    int32_t bufferChars)
{
    // The room is counted in characters, not bytes.
    return ::GetThemeString(fHandle, part, state, property, buffer, bufferChars);
}

HRESULT CXPTheme::GetThemeBool(int32_t part, int32_t state, int32_t property, BOOL* value)
{
    return ::GetThemeBool(fHandle, part, state, property, value);
}

HRESULT CXPTheme::GetThemeInt(int32_t part, int32_t state, int32_t property, int32_t* value)
{
    return ::GetThemeInt(fHandle, part, state, property, value);
}

HRESULT CXPTheme::GetThemeEnumValue(int32_t part, int32_t state, int32_t property, int32_t* value)
{
    return ::GetThemeEnumValue(fHandle, part, state, property, value);
}

HRESULT CXPTheme::GetThemePosition(int32_t part, int32_t state, int32_t property, POINT* point)
{
    return ::GetThemePosition(fHandle, part, state, property, point);
}

HRESULT CXPTheme::GetThemeFont(HDC dc, int32_t part, int32_t state, int32_t property, LOGFONTW* font)
{
    return ::GetThemeFont(fHandle, dc, part, state, property, font);
}

HRESULT CXPTheme::GetThemeRect(int32_t part, int32_t state, int32_t property, RECT* rect)
{
    return ::GetThemeRect(fHandle, part, state, property, rect);
}

HRESULT CXPTheme::GetThemeMargins(HDC dc, int32_t part, int32_t state, int32_t property, RECT* rect,
    MARGINS* margins)
{
    return ::GetThemeMargins(fHandle, dc, part, state, property, rect, margins);
}

HRESULT CXPTheme::GetThemeIntList(int32_t part, int32_t state, int32_t property, INTLIST* list)
{
    return ::GetThemeIntList(fHandle, part, state, property, list);
}

HRESULT CXPTheme::GetThemePropertyOrigin(int32_t part, int32_t state, int32_t property, PROPERTYORIGIN* origin)
{
    return ::GetThemePropertyOrigin(fHandle, part, state, property, origin);
}

HRESULT CXPTheme::GetThemeFilename(int32_t part, int32_t state, int32_t property, LPWSTR buffer,
    int32_t bufferChars)
{
    return ::GetThemeFilename(fHandle, part, state, property, buffer, bufferChars);
}

COLORREF CXPTheme::GetThemeSysColor(int32_t colorId)
{
    // The system queries also accept a null handle; the color then comes from the system's own
    // settings instead of a theme.
    return ::GetThemeSysColor(fHandle, colorId);
}

HBRUSH CXPTheme::GetThemeSysColorBrush(int32_t colorId)
{
    // Each call makes a new brush, which the caller has to delete with DeleteObject.
    return ::GetThemeSysColorBrush(fHandle, colorId);
}

BOOL CXPTheme::GetThemeSysBool(int32_t boolId)
{
    return ::GetThemeSysBool(fHandle, boolId);
}

int32_t CXPTheme::GetThemeSysSize(int32_t sizeId)
{
    return ::GetThemeSysSize(fHandle, sizeId);
}

HRESULT CXPTheme::GetThemeSysFont(int32_t fontId, LOGFONTW* font)
{
    return ::GetThemeSysFont(fHandle, fontId, font);
}

HRESULT CXPTheme::GetThemeSysString(int32_t stringId, LPWSTR buffer, int32_t bufferChars)
{
    return ::GetThemeSysString(fHandle, stringId, buffer, bufferChars);
}

HRESULT CXPTheme::GetThemeSysInt(int32_t intId, int32_t* value)
{
    return ::GetThemeSysInt(fHandle, intId, value);
}

// --- the class cache ---

void CloseAllThemeClasses()
{
    // Empty rows are skipped, so repeated calls, as when several objects are destroyed in turn, do
    // no harm.
    for (ThemeClassRow& row : ThemeClassTable) {
        if (row.handle != nullptr)
            // The handle is forgotten whatever the close answers.
            (void)::CloseThemeData(row.handle);
        // The null is what makes the next OpenClass fetch a new handle; if the old value stayed,
        // it would hand out one that is already closed.
        row.handle = nullptr;
    }
}

// Meant for the moment the theme changes: with the rows empty, the next OpenClass of each class
// loads its data from the theme then in force.
void CloseThemesOnThemeChange()
{
    // One close covers every live object: the cache is shared.
    if (sThemeObjectList != nullptr && !sThemeObjectList->IsEmpty())
        CloseAllThemeClasses();
}

const VListOf<CXPTheme*>* ThemeObjectList()
{
    // Null while no object is listed. The last object's destructor deletes the list, so callers
    // should ask again rather than keep the pointer.
    return sThemeObjectList;
}
