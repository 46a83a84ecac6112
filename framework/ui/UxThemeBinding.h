// The program's only access to the system's visual styles. The theme library
// is never linked: the first theme call of the run tries once to load it and
// each function is bound by name on its first call. Where the library or an
// entry is missing, every function answers its fallback (a failure, false,
// null or a neutral value), so the callers draw the classic look. On this
// system there is no theme library, which is the behaviour the program ships
// with. Everything here runs on the program's one thread.
#pragma once

#include "framework/ui/ThemeTypes.h"

// The theme library's file name until SetThemeLibraryName changes it.
constexpr const char* kThemeLibraryName = "UxTheme.dll";

// Any entry point, as stored before it is cast back to its own type.
using ThemeProc = void (*)();

// The theme library's file. Only a full path is ever loaded: the system keeps
// no theme library, and a bare name would load whatever file of that name the
// working folder holds. Setting it closes the theme class cache, unloads the
// library and forgets every bound entry, so that the next theme call tries
// the new file once; meant for start-up and for tests.
void SetThemeLibraryName(const char* name);
const char* GetThemeLibraryName();

// The entry point of the name: fallback when the library cannot be loaded
// (the load is tried once per run), else what the library exports under the
// name, which may be null.
ThemeProc UxThemeProc(const char* name, ThemeProc fallback);

// True unless the library is loaded but lacks DrawThemeBackgroundEx.
bool HasDrawThemeBackgroundEx();

// --- the bound theme functions; the fallback answer follows each ---

HTHEME OpenThemeData(HWND window, LPCWSTR classList);                       // null
[[nodiscard]] HRESULT CloseThemeData(HTHEME theme);                                        // kThemeFail
[[nodiscard]] HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect,
    const RECT* clip);                                                       // kThemeFail
// kThemeFail; 1, without drawing, when the library lacks the entry.
[[nodiscard]] HRESULT DrawThemeBackgroundEx(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect,
    const DTBGOPTS* options);
[[nodiscard]] HRESULT DrawThemeText(HTHEME theme, HDC dc, int32_t part, int32_t state, LPCWSTR text, int32_t charCount,
    DWORD textFlags, DWORD textFlags2, const RECT* rect);                    // kThemeFail
[[nodiscard]] HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int32_t part, int32_t state,
    const RECT* bounds, RECT* content);                                      // kThemeFail
[[nodiscard]] HRESULT GetThemeBackgroundExtent(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* content,
    RECT* extent);                                                           // kThemeFail
[[nodiscard]] HRESULT GetThemePartSize(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect,
    THEMESIZE kind, SIZE* size);                                             // kThemeFail
[[nodiscard]] HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int32_t part, int32_t state, LPCWSTR text,
    int32_t charCount, DWORD textFlags, const RECT* bounds, RECT* extent);   // kThemeFail
[[nodiscard]] HRESULT GetThemeTextMetrics(HTHEME theme, HDC dc, int32_t part, int32_t state,
    TEXTMETRICW* metrics);                                                   // kThemeFail
[[nodiscard]] HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect,
    HRGN* region);                                                           // kThemeFail
[[nodiscard]] HRESULT HitTestThemeBackground(HTHEME theme, HDC dc, int32_t part, int32_t state, DWORD options,
    const RECT* rect, HRGN region, POINT point, WORD* hitCode);              // kThemeFail
[[nodiscard]] HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect, UINT edge,
    UINT flags, RECT* content);                                              // kThemeFail
[[nodiscard]] HRESULT DrawThemeIcon(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect,
    HIMAGELIST images, int32_t imageIndex);                                  // kThemeFail
BOOL IsThemePartDefined(HTHEME theme, int32_t part, int32_t state);         // false
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int32_t part, int32_t state);   // false
[[nodiscard]] HRESULT GetThemeColor(HTHEME theme, int32_t part, int32_t state, int32_t property,
    COLORREF* color);                                                        // kThemeFail
[[nodiscard]] HRESULT GetThemeMetric(HTHEME theme, HDC dc, int32_t part, int32_t state, int32_t property,
    int32_t* value);                                                         // kThemeFail
[[nodiscard]] HRESULT GetThemeString(HTHEME theme, int32_t part, int32_t state, int32_t property, LPWSTR buffer,
    int32_t bufferChars);                                                    // kThemeFail
[[nodiscard]] HRESULT GetThemeBool(HTHEME theme, int32_t part, int32_t state, int32_t property,
    BOOL* value);                                                            // kThemeFail
[[nodiscard]] HRESULT GetThemeInt(HTHEME theme, int32_t part, int32_t state, int32_t property,
    int32_t* value);                                                         // kThemeFail
[[nodiscard]] HRESULT GetThemeEnumValue(HTHEME theme, int32_t part, int32_t state, int32_t property,
    int32_t* value);                                                         // kThemeFail
[[nodiscard]] HRESULT GetThemePosition(HTHEME theme, int32_t part, int32_t state, int32_t property,
    POINT* point);                                                           // kThemeFail
[[nodiscard]] HRESULT GetThemeFont(HTHEME theme, HDC dc, int32_t part, int32_t state, int32_t property,
    LOGFONTW* font);                                                         // kThemeFail
[[nodiscard]] HRESULT GetThemeRect(HTHEME theme, int32_t part, int32_t state, int32_t property,
    RECT* rect);                                                             // kThemeFail
[[nodiscard]] HRESULT GetThemeMargins(HTHEME theme, HDC dc, int32_t part, int32_t state, int32_t property,
    RECT* rect, MARGINS* margins);                                           // kThemeFail
[[nodiscard]] HRESULT GetThemeIntList(HTHEME theme, int32_t part, int32_t state, int32_t property,
    INTLIST* list);                                                          // kThemeFail
[[nodiscard]] HRESULT GetThemePropertyOrigin(HTHEME theme, int32_t part, int32_t state, int32_t property,
    PROPERTYORIGIN* origin);                                                 // kThemeFail
[[nodiscard]] HRESULT SetWindowTheme(HWND window, LPCWSTR subAppName, LPCWSTR subIdList);  // kThemeFail
[[nodiscard]] HRESULT GetThemeFilename(HTHEME theme, int32_t part, int32_t state, int32_t property, LPWSTR buffer,
    int32_t bufferChars);                                                    // kThemeFail
COLORREF GetThemeSysColor(HTHEME theme, int32_t colorId);                    // 0xFFFFFF
HBRUSH GetThemeSysColorBrush(HTHEME theme, int32_t colorId);                 // null
BOOL GetThemeSysBool(HTHEME theme, int32_t boolId);                          // false
int32_t GetThemeSysSize(HTHEME theme, int32_t sizeId);                       // 0
[[nodiscard]] HRESULT GetThemeSysFont(HTHEME theme, int32_t fontId, LOGFONTW* font);       // kThemeFail
[[nodiscard]] HRESULT GetThemeSysString(HTHEME theme, int32_t stringId, LPWSTR buffer,
    int32_t bufferChars);                                                    // kThemeFail
[[nodiscard]] HRESULT GetThemeSysInt(HTHEME theme, int32_t intId, int32_t* value);         // kThemeFail
BOOL IsThemeActive();                                                        // false
BOOL IsAppThemed();                                                          // false
HTHEME GetWindowTheme(HWND window);                                          // null
[[nodiscard]] HRESULT EnableThemeDialogTexture(HWND window, DWORD flags);                  // kThemeFail
BOOL IsThemeDialogTextureEnabled(HWND window);                               // false
DWORD GetThemeAppProperties();                                               // 0
void SetThemeAppProperties(DWORD flags);                                     // nothing
[[nodiscard]] HRESULT GetCurrentThemeName(LPWSTR fileName, int32_t fileNameChars, LPWSTR colorName,
    int32_t colorNameChars, LPWSTR sizeName, int32_t sizeNameChars);         // kThemeFail
[[nodiscard]] HRESULT GetThemeDocumentationProperty(LPCWSTR themeName, LPCWSTR propertyName, LPWSTR buffer,
    int32_t bufferChars);                                                    // kThemeFail
[[nodiscard]] HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect);    // kThemeFail
[[nodiscard]] HRESULT EnableTheming(BOOL enable);                                          // kThemeFail
