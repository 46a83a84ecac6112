// A theme object: the theme handle of the control class being drawn, with
// the theme functions that take it as their theme argument. Control classes
// are opened through a process-wide cache of fourteen class handles shared by
// every theme object, so each class is opened at most once until the cache is
// closed (by the destruction of any theme object or a change of the system's
// theme). Opening a class and going back to the previous one nest.
#pragma once

#include "framework/core/VStack.h"
#include "framework/ui/ThemeTypes.h"

template <typename T>
class VListOf;

// Class numbers of the class cache (rows of the class table); 0 is the empty
// class list, which the drawing code never opens.
constexpr int32_t kThemeClassNone = 0;
constexpr int32_t kThemeClassButton = 1;
constexpr int32_t kThemeClassToolbar = 2;
constexpr int32_t kThemeClassHeader = 3;
constexpr int32_t kThemeClassTab = 4;
constexpr int32_t kThemeClassScrollBar = 5;
constexpr int32_t kThemeClassTrackBar = 6;
constexpr int32_t kThemeClassProgress = 7;
constexpr int32_t kThemeClassEdit = 8;
constexpr int32_t kThemeClassComboBox = 9;
constexpr int32_t kThemeClassGlobals = 10;
constexpr int32_t kThemeClassRebar = 11;
constexpr int32_t kThemeClassTreeView = 12;
constexpr int32_t kThemeClassExplorerBar = 13;
constexpr int32_t kThemeClassCount = 14;

class CXPTheme : public VObject {
public:
    // No current handle, class number 0, empty class stack.
    CXPTheme();
    // The given handle becomes current.
    explicit CXPTheme(HTHEME theme);
    // Opens the class list for the window (see OpenForWindow).
    CXPTheme(HWND window, LPCWSTR classList);
    // Closes the whole class cache.
    ~CXPTheme() override;

    CXPTheme(const CXPTheme&) = delete;
    CXPTheme& operator=(const CXPTheme&) = delete;

    // Makes the class's cached handle current, opening the class for the
    // window when it is not cached yet, and remembers the previous class for
    // RestoreClass. False, with nothing changed, for a number outside 0 to
    // 13 or when the class cannot be opened.
    bool OpenClass(HWND window, int32_t number);
    // Goes back to the class before the last successful OpenClass (0 when
    // none) and answers its number; its cached handle, which may be null by
    // now, becomes current.
    int32_t RestoreClass();
    // Opens the class list for the window outside the class cache; the
    // result becomes current. True when a handle was obtained.
    bool OpenForWindow(HWND window, LPCWSTR classList);

    HTHEME GetHandle() const { return fHandle; }
    // The current handle, which is then cleared.
    HTHEME TakeHandle();
    bool HasNoHandle() const { return fHandle == nullptr; }
    int32_t GetClassNumber() const { return fClassNumber; }

    // --- theme functions on the current handle ---
    [[nodiscard]] HRESULT DrawThemeBackground(HDC dc, int32_t part, int32_t state, const RECT* rect, const RECT* clip);
    [[nodiscard]] HRESULT DrawThemeBackgroundEx(HDC dc, int32_t part, int32_t state, const RECT* rect, const DTBGOPTS* options);
    [[nodiscard]] HRESULT DrawThemeText(HDC dc, int32_t part, int32_t state, LPCWSTR text, int32_t charCount, DWORD textFlags,
        DWORD textFlags2, const RECT* rect);
    [[nodiscard]] HRESULT GetThemeBackgroundContentRect(HDC dc, int32_t part, int32_t state, const RECT* bounds, RECT* content);
    [[nodiscard]] HRESULT GetThemeBackgroundExtent(HDC dc, int32_t part, int32_t state, const RECT* content, RECT* extent);
    [[nodiscard]] HRESULT GetThemePartSize(HDC dc, int32_t part, int32_t state, const RECT* rect, THEMESIZE kind, SIZE* size);
    [[nodiscard]] HRESULT GetThemeTextExtent(HDC dc, int32_t part, int32_t state, LPCWSTR text, int32_t charCount,
        DWORD textFlags, const RECT* bounds, RECT* extent);
    [[nodiscard]] HRESULT GetThemeTextMetrics(HDC dc, int32_t part, int32_t state, TEXTMETRICW* metrics);
    [[nodiscard]] HRESULT GetThemeBackgroundRegion(HDC dc, int32_t part, int32_t state, const RECT* rect, HRGN* region);
    [[nodiscard]] HRESULT HitTestThemeBackground(HDC dc, int32_t part, int32_t state, DWORD options, const RECT* rect,
        HRGN region, POINT point, WORD* hitCode);
    [[nodiscard]] HRESULT DrawThemeEdge(HDC dc, int32_t part, int32_t state, const RECT* rect, UINT edge, UINT flags,
        RECT* content);
    [[nodiscard]] HRESULT DrawThemeIcon(HDC dc, int32_t part, int32_t state, const RECT* rect, HIMAGELIST images,
        int32_t imageIndex);
    BOOL IsThemePartDefined(int32_t part, int32_t state);
    BOOL IsThemeBackgroundPartiallyTransparent(int32_t part, int32_t state);
    [[nodiscard]] HRESULT GetThemeColor(int32_t part, int32_t state, int32_t property, COLORREF* color);
    [[nodiscard]] HRESULT GetThemeMetric(HDC dc, int32_t part, int32_t state, int32_t property, int32_t* value);
    [[nodiscard]] HRESULT GetThemeString(int32_t part, int32_t state, int32_t property, LPWSTR buffer, int32_t bufferChars);
    [[nodiscard]] HRESULT GetThemeBool(int32_t part, int32_t state, int32_t property, BOOL* value);
    [[nodiscard]] HRESULT GetThemeInt(int32_t part, int32_t state, int32_t property, int32_t* value);
    [[nodiscard]] HRESULT GetThemeEnumValue(int32_t part, int32_t state, int32_t property, int32_t* value);
    [[nodiscard]] HRESULT GetThemePosition(int32_t part, int32_t state, int32_t property, POINT* point);
    [[nodiscard]] HRESULT GetThemeFont(HDC dc, int32_t part, int32_t state, int32_t property, LOGFONTW* font);
    [[nodiscard]] HRESULT GetThemeRect(int32_t part, int32_t state, int32_t property, RECT* rect);
    [[nodiscard]] HRESULT GetThemeMargins(HDC dc, int32_t part, int32_t state, int32_t property, RECT* rect, MARGINS* margins);
    [[nodiscard]] HRESULT GetThemeIntList(int32_t part, int32_t state, int32_t property, INTLIST* list);
    [[nodiscard]] HRESULT GetThemePropertyOrigin(int32_t part, int32_t state, int32_t property, PROPERTYORIGIN* origin);
    [[nodiscard]] HRESULT GetThemeFilename(int32_t part, int32_t state, int32_t property, LPWSTR buffer, int32_t bufferChars);
    COLORREF GetThemeSysColor(int32_t colorId);
    HBRUSH GetThemeSysColorBrush(int32_t colorId);
    BOOL GetThemeSysBool(int32_t boolId);
    int32_t GetThemeSysSize(int32_t sizeId);
    [[nodiscard]] HRESULT GetThemeSysFont(int32_t fontId, LOGFONTW* font);
    [[nodiscard]] HRESULT GetThemeSysString(int32_t stringId, LPWSTR buffer, int32_t bufferChars);
    [[nodiscard]] HRESULT GetThemeSysInt(int32_t intId, int32_t* value);

private:
    void Register();

    HTHEME fHandle = nullptr;
    int32_t fClassNumber = kThemeClassNone;
    // Previous class numbers, one per successful OpenClass.
    VLongStack fClassStack;
};

// Closes every open handle of the class cache and empties its rows.
void CloseAllThemeClasses();
// On a change of the system's theme: closes the class cache when any theme
// object lives. The theme objects reopen their classes as they draw.
void CloseThemesOnThemeChange();
// The list of live theme objects; null while none lives.
const VListOf<CXPTheme*>* ThemeObjectList();
