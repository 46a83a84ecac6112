// The value types of the visual-styles theme functions: opaque handles,
// plain rectangles, points and sizes, and the two result codes. Only what
// the theme functions' argument lists need; the records the program never
// reads (fonts, text metrics, integer lists) stay incomplete types that
// are passed by address only.
#pragma once

#include <cstdint>

// Opaque handles: the theme library makes them, the program only passes
// them back. A device context stays opaque until the painter hands out its
// own.
struct ThemeData;
struct NativeWindow;
struct NativeDeviceContext;
struct NativeRegion;
struct NativeBrush;
struct NativeImageList;

using HTHEME = ThemeData*;
using HWND = NativeWindow*;
using HDC = NativeDeviceContext*;
using HRGN = NativeRegion*;
using HBRUSH = NativeBrush*;
using HIMAGELIST = NativeImageList*;

using HRESULT = int32_t;
using BOOL = int32_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using COLORREF = uint32_t;
// One UTF-16 unit, as the framework's UniChar.
using WCHAR = uint16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;

// The success and the generic failure result of a theme function.
constexpr HRESULT kThemeOk = 0;
constexpr HRESULT kThemeFail = HRESULT(0x80004005u);

// Exclusive right and bottom edges.
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct POINT {
    int32_t x;
    int32_t y;
};

struct SIZE {
    int32_t cx;
    int32_t cy;
};

struct MARGINS {
    int32_t cxLeftWidth;
    int32_t cxRightWidth;
    int32_t cyTopHeight;
    int32_t cyBottomHeight;
};

// Options of DrawThemeBackgroundEx: dwSize is the record's size, dwFlags
// bit 0 says that rcClip holds a clip rectangle.
struct DTBGOPTS {
    DWORD dwSize;
    DWORD dwFlags;
    RECT rcClip;
};

// Which size of a part GetThemePartSize answers.
enum THEMESIZE : int32_t {
    kThemeSizeMin = 0,
    kThemeSizeTrue = 1,
    kThemeSizeDraw = 2,
};

// Where a theme property's value was found.
enum PROPERTYORIGIN : int32_t {
    kPropertyFromState = 0,
    kPropertyFromPart = 1,
    kPropertyFromClass = 2,
    kPropertyFromGlobals = 3,
    kPropertyNotFound = 4,
};

struct LOGFONTW;
struct TEXTMETRICW;
struct INTLIST;
