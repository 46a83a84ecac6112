// Lazy binding of the theme library. State: the library (null until a load
// succeeded), the load-attempted flag (set by the first attempt, whatever
// its outcome; a failed load is never retried) and one entry cache per
// function. An entry cache is filled on the function's first call, with the
// library's entry, or with the fallback when the library is absent or lacks
// the name; it is kept until SetThemeLibraryName starts a new binding
// generation.
#include "framework/ui/UxThemeBinding.h"

#include "framework/ui/CXPTheme.h"

#include "framework/core/VString.h"
#include "framework/files/VFile.h"
#include "framework/files/VLibrary.h"

#include <memory>
#include <new>
#include <string>

namespace {

// The string is a function-local static, so it is built on the first call, and code that runs
// during static initialisation can already use it. Its starting value is a bare file name, which
// LoadThemeLibrary turns down, so nothing is loaded until SetThemeLibraryName supplies a full
// path.
std::string& LibraryName()
{
    static std::string sName = kThemeLibraryName;
    return sName;
}

// Owned here: LoadThemeLibrary hands the object over and SetThemeLibraryName deletes it. Null
// together with a set sLoadAttempted means that the load failed; null with the flag clear means
// that no theme call has needed the library yet.
VLibrary* sLibrary = nullptr;
bool sLoadAttempted = false;
// Entry caches of an older generation are stale and bind again.
uint32_t sGeneration = 1;

// The generation starts at 0 while sGeneration starts at 1, so a fresh entry counts as stale and
// its null proc is replaced before Entry returns it.
struct ThemeEntry {
    ThemeProc proc = nullptr;
    uint32_t generation = 0;
};

// A function of type Fn that ignores its arguments and answers kValue.
template <typename Fn, auto kValue>
struct ConstantAnswer;

// The specialisation takes the function pointer type apart, so Answer has exactly the parameters
// and return type of the bound function and can be called through the same pointer type. The cast
// lets one template serve handles (nullptr), result codes and counts; with R void it merely
// discards kValue, which makes the return statement legal for SetThemeAppProperties too.
template <typename R, typename... Args, auto kValue>
struct ConstantAnswer<R (*)(Args...), kValue> {
    static R Answer(Args...) { return static_cast<R>(kValue); }
};

template <typename Fn, auto kValue>
ThemeProc ConstantProc()
{
    return reinterpret_cast<ThemeProc>(&ConstantAnswer<Fn, kValue>::Answer);
}

// The entry of the wrapper kWrapper (whose type is the bound function's
// type), bound on first use: the fallback answers kFallback, and a library
// that lacks the name gets a stand-in that answers kMissing.
template <auto kWrapper, auto kFallback, auto kMissing = kFallback>
decltype(kWrapper) Entry(const char* name)
{
    using Fn = decltype(kWrapper);
    // Each instantiation has its own static entry, and because the wrapper's address is a template
    // argument, each bound function gets a separate cache. The name is not part of that key: it is
    // used only when the entry binds, so a wrapper must pass the same name each time.
    static ThemeEntry sEntry;
    if (sEntry.generation != sGeneration) {
        ThemeProc proc = UxThemeProc(name, ConstantProc<Fn, kFallback>());
        sEntry.proc = proc != nullptr ? proc : ConstantProc<Fn, kMissing>();
        sEntry.generation = sGeneration;
    }
    // A function pointer may be called only through its real type, so the stored pointer is cast
    // back to Fn here. For a library entry this relies on the wrapper's signature matching the
    // exported function.
    return reinterpret_cast<Fn>(sEntry.proc);
}

// A library that has no DrawThemeBackgroundEx draws nothing and answers 1.
constexpr HRESULT kNoBackgroundEx = 1;

// DrawThemeBackgroundEx and HasDrawThemeBackgroundEx both come through here, so they share one
// instantiation and one cache. Naming different template arguments in either place would give it a
// separate entry.
auto DrawThemeBackgroundExEntry()
{
    return Entry<&DrawThemeBackgroundEx, kThemeFail, kNoBackgroundEx>("DrawThemeBackgroundEx");
}

// Returns null on each failure, without saying which step failed; the caller then owns a non-null
// result.
VLibrary* LoadThemeLibrary()
{
    const std::string& name = LibraryName();
    // Only a name that starts with a slash goes on: "UxTheme.dll" begins with 'U' and is refused
    // before a VFile is made.
    if (name.empty() || name[0] != '/')
        return nullptr;
    VFile file(name.c_str(), kCharSetUTF8);
    std::unique_ptr<VLibrary> library(new (std::nothrow) VLibrary());
    if (library == nullptr)
        return nullptr;
    // Load's outcome is read through IsLoaded. When it says no, the unique_ptr destroys the
    // half-used object on return.
    library->Load(file);
    if (!library->IsLoaded())
        return nullptr;
    return library.release();
}

} // namespace

// --- binding ---

void SetThemeLibraryName(const char* name)
{
    // The cached class handles belong to the library about to go.
    CloseAllThemeClasses();
    // Entries bound so far point into this library, so the deletion and the generation step below
    // belong together; a cached pointer used between them would lead into an unloaded library.
    delete sLibrary;
    sLibrary = nullptr;
    sLoadAttempted = false;
    // One increment makes every bound entry stale at once, so no list of the entry caches is
    // needed. Each binds again on its own next call.
    ++sGeneration;
    // A std::string must not be assigned from a null pointer, so null is replaced first.
    LibraryName() = name != nullptr ? name : "";
}

// The pointer leads into the stored string and holds only until the next SetThemeLibraryName.
const char* GetThemeLibraryName()
{
    return LibraryName().c_str();
}

ThemeProc UxThemeProc(const char* name, ThemeProc fallback)
{
    if (sLibrary == nullptr) {
        if (sLoadAttempted)
            return fallback;
        // Set before the load, so a failed attempt is remembered and later lookups return the
        // fallback without touching the file again.
        sLoadAttempted = true;
        sLibrary = LoadThemeLibrary();
        if (sLibrary == nullptr)
            return fallback;
    }
    return reinterpret_cast<ThemeProc>(sLibrary->GetProc(name));
}

// Asking binds the entry, so this can be the call that first loads the library.
bool HasDrawThemeBackgroundEx()
{
    using Fn = decltype(&DrawThemeBackgroundEx);
    return reinterpret_cast<ThemeProc>(DrawThemeBackgroundExEntry()) != ConstantProc<Fn, kNoBackgroundEx>();
}

// --- the bound functions ---

HTHEME OpenThemeData(HWND window, LPCWSTR classList)
{
    // The pattern of all the wrappers below: the wrapper's own address gives Entry both the
    // function type and the cache, and the second template argument is the answer without a
    // library. Changing a wrapper's signature therefore also changes the type the library's
    // function is called with.
    return Entry<&OpenThemeData, nullptr>("OpenThemeData")(window, classList);
}

HRESULT CloseThemeData(HTHEME theme)
{
    return Entry<&CloseThemeData, kThemeFail>("CloseThemeData")(theme);
}

HRESULT DrawThemeBackground(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect, const RECT* clip)
{
    return Entry<&DrawThemeBackground, kThemeFail>("DrawThemeBackground")(theme, dc, part, state, rect, clip);
}

HRESULT DrawThemeBackgroundEx(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect,
    const DTBGOPTS* options)
{
    // Goes through the shared helper rather than Entry directly, so that a result of 1 here agrees
    // with what HasDrawThemeBackgroundEx reports.
    return DrawThemeBackgroundExEntry()(theme, dc, part, state, rect, options);
}

HRESULT DrawThemeText(HTHEME theme, HDC dc, int32_t part, int32_t state, LPCWSTR text, int32_t charCount,
    DWORD textFlags, DWORD textFlags2, const RECT* rect)
{
    return Entry<&DrawThemeText, kThemeFail>("DrawThemeText")(
        theme, dc, part, state, text, charCount, textFlags, textFlags2, rect);
}

HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* bounds,
    RECT* content)
{
    return Entry<&GetThemeBackgroundContentRect, kThemeFail>("GetThemeBackgroundContentRect")(
        theme, dc, part, state, bounds, content);
}

HRESULT GetThemeBackgroundExtent(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* content,
    RECT* extent)
{
    return Entry<&GetThemeBackgroundExtent, kThemeFail>("GetThemeBackgroundExtent")(
        theme, dc, part, state, content, extent);
}

HRESULT GetThemePartSize(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect, THEMESIZE kind,
    SIZE* size)
{
    return Entry<&GetThemePartSize, kThemeFail>("GetThemePartSize")(theme, dc, part, state, rect, kind, size);
}

HRESULT GetThemeTextExtent(HTHEME theme, HDC dc, int32_t part, int32_t state, LPCWSTR text, int32_t charCount,
    DWORD textFlags, const RECT* bounds, RECT* extent)
{
    return Entry<&GetThemeTextExtent, kThemeFail>("GetThemeTextExtent")(
        theme, dc, part, state, text, charCount, textFlags, bounds, extent);
}

HRESULT GetThemeTextMetrics(HTHEME theme, HDC dc, int32_t part, int32_t state, TEXTMETRICW* metrics)
{
    return Entry<&GetThemeTextMetrics, kThemeFail>("GetThemeTextMetrics")(theme, dc, part, state, metrics);
}

// The fallback creates no region and leaves the handle as it was, so initialise it before the
// call.
HRESULT GetThemeBackgroundRegion(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect,
    HRGN* region)
{
    return Entry<&GetThemeBackgroundRegion, kThemeFail>("GetThemeBackgroundRegion")(
        theme, dc, part, state, rect, region);
}

// The point travels by value, so the layout of POINT is part of the call and must match what the
// library expects.
HRESULT HitTestThemeBackground(HTHEME theme, HDC dc, int32_t part, int32_t state, DWORD options,
    const RECT* rect, HRGN region, POINT point, WORD* hitCode)
{
    return Entry<&HitTestThemeBackground, kThemeFail>("HitTestThemeBackground")(
        theme, dc, part, state, options, rect, region, point, hitCode);
}

HRESULT DrawThemeEdge(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect, UINT edge, UINT flags,
    RECT* content)
{
    return Entry<&DrawThemeEdge, kThemeFail>("DrawThemeEdge")(theme, dc, part, state, rect, edge, flags, content);
}

HRESULT DrawThemeIcon(HTHEME theme, HDC dc, int32_t part, int32_t state, const RECT* rect, HIMAGELIST images,
    int32_t imageIndex)
{
    return Entry<&DrawThemeIcon, kThemeFail>("DrawThemeIcon")(theme, dc, part, state, rect, images, imageIndex);
}

// Here 0 means false, not success: a BOOL answer reads the opposite way from the HRESULT
// functions, where 0 is kThemeOk.
BOOL IsThemePartDefined(HTHEME theme, int32_t part, int32_t state)
{
    return Entry<&IsThemePartDefined, 0>("IsThemePartDefined")(theme, part, state);
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int32_t part, int32_t state)
{
    return Entry<&IsThemeBackgroundPartiallyTransparent, 0>("IsThemeBackgroundPartiallyTransparent")(
        theme, part, state);
}

HRESULT GetThemeColor(HTHEME theme, int32_t part, int32_t state, int32_t property, COLORREF* color)
{
    return Entry<&GetThemeColor, kThemeFail>("GetThemeColor")(theme, part, state, property, color);
}

HRESULT GetThemeMetric(HTHEME theme, HDC dc, int32_t part, int32_t state, int32_t property, int32_t* value)
{
    return Entry<&GetThemeMetric, kThemeFail>("GetThemeMetric")(theme, dc, part, state, property, value);
}

// On the fallback the buffer is not written, not even with a terminator.
HRESULT GetThemeString(HTHEME theme, int32_t part, int32_t state, int32_t property, LPWSTR buffer,
    int32_t bufferChars)
{
    return Entry<&GetThemeString, kThemeFail>("GetThemeString")(theme, part, state, property, buffer, bufferChars);
}

HRESULT GetThemeBool(HTHEME theme, int32_t part, int32_t state, int32_t property, BOOL* value)
{
    return Entry<&GetThemeBool, kThemeFail>("GetThemeBool")(theme, part, state, property, value);
}

HRESULT GetThemeInt(HTHEME theme, int32_t part, int32_t state, int32_t property, int32_t* value)
{
    return Entry<&GetThemeInt, kThemeFail>("GetThemeInt")(theme, part, state, property, value);
}

HRESULT GetThemeEnumValue(HTHEME theme, int32_t part, int32_t state, int32_t property, int32_t* value)
{
    return Entry<&GetThemeEnumValue, kThemeFail>("GetThemeEnumValue")(theme, part, state, property, value);
}

HRESULT GetThemePosition(HTHEME theme, int32_t part, int32_t state, int32_t property, POINT* point)
{
    return Entry<&GetThemePosition, kThemeFail>("GetThemePosition")(theme, part, state, property, point);
}

HRESULT GetThemeFont(HTHEME theme, HDC dc, int32_t part, int32_t state, int32_t property, LOGFONTW* font)
{
    return Entry<&GetThemeFont, kThemeFail>("GetThemeFont")(theme, dc, part, state, property, font);
}

HRESULT GetThemeRect(HTHEME theme, int32_t part, int32_t state, int32_t property, RECT* rect)
{
    return Entry<&GetThemeRect, kThemeFail>("GetThemeRect")(theme, part, state, property, rect);
}

HRESULT GetThemeMargins(HTHEME theme, HDC dc, int32_t part, int32_t state, int32_t property, RECT* rect,
    MARGINS* margins)
{
    return Entry<&GetThemeMargins, kThemeFail>("GetThemeMargins")(theme, dc, part, state, property, rect, margins);
}

HRESULT GetThemeIntList(HTHEME theme, int32_t part, int32_t state, int32_t property, INTLIST* list)
{
    return Entry<&GetThemeIntList, kThemeFail>("GetThemeIntList")(theme, part, state, property, list);
}

HRESULT GetThemePropertyOrigin(HTHEME theme, int32_t part, int32_t state, int32_t property,
    PROPERTYORIGIN* origin)
{
    return Entry<&GetThemePropertyOrigin, kThemeFail>("GetThemePropertyOrigin")(theme, part, state, property, origin);
}

HRESULT SetWindowTheme(HWND window, LPCWSTR subAppName, LPCWSTR subIdList)
{
    return Entry<&SetWindowTheme, kThemeFail>("SetWindowTheme")(window, subAppName, subIdList);
}

HRESULT GetThemeFilename(HTHEME theme, int32_t part, int32_t state, int32_t property, LPWSTR buffer,
    int32_t bufferChars)
{
    return Entry<&GetThemeFilename, kThemeFail>("GetThemeFilename")(
        theme, part, state, property, buffer, bufferChars);
}

// The fallback is white, with all three colour bytes at 255. It is also a valid colour, so a
// caller cannot tell it from a real answer.
COLORREF GetThemeSysColor(HTHEME theme, int32_t colorId)
{
    return Entry<&GetThemeSysColor, 0xFFFFFFu>("GetThemeSysColor")(theme, colorId);
}

HBRUSH GetThemeSysColorBrush(HTHEME theme, int32_t colorId)
{
    return Entry<&GetThemeSysColorBrush, nullptr>("GetThemeSysColorBrush")(theme, colorId);
}

BOOL GetThemeSysBool(HTHEME theme, int32_t boolId)
{
    return Entry<&GetThemeSysBool, 0>("GetThemeSysBool")(theme, boolId);
}

// The size itself is returned, so the fallback 0 cannot be told from a real size of 0.
int32_t GetThemeSysSize(HTHEME theme, int32_t sizeId)
{
    return Entry<&GetThemeSysSize, 0>("GetThemeSysSize")(theme, sizeId);
}

HRESULT GetThemeSysFont(HTHEME theme, int32_t fontId, LOGFONTW* font)
{
    return Entry<&GetThemeSysFont, kThemeFail>("GetThemeSysFont")(theme, fontId, font);
}

HRESULT GetThemeSysString(HTHEME theme, int32_t stringId, LPWSTR buffer, int32_t bufferChars)
{
    return Entry<&GetThemeSysString, kThemeFail>("GetThemeSysString")(theme, stringId, buffer, bufferChars);
}

HRESULT GetThemeSysInt(HTHEME theme, int32_t intId, int32_t* value)
{
    return Entry<&GetThemeSysInt, kThemeFail>("GetThemeSysInt")(theme, intId, value);
}

BOOL IsThemeActive()
{
    return Entry<&IsThemeActive, 0>("IsThemeActive")();
}

BOOL IsAppThemed()
{
    return Entry<&IsAppThemed, 0>("IsAppThemed")();
}

HTHEME GetWindowTheme(HWND window)
{
    return Entry<&GetWindowTheme, nullptr>("GetWindowTheme")(window);
}

HRESULT EnableThemeDialogTexture(HWND window, DWORD flags)
{
    return Entry<&EnableThemeDialogTexture, kThemeFail>("EnableThemeDialogTexture")(window, flags);
}

BOOL IsThemeDialogTextureEnabled(HWND window)
{
    return Entry<&IsThemeDialogTextureEnabled, 0>("IsThemeDialogTextureEnabled")(window);
}

DWORD GetThemeAppProperties()
{
    return Entry<&GetThemeAppProperties, 0u>("GetThemeAppProperties")();
}

// There is no result to report; the 0 only fills the template parameter, and without a library the
// flags are dropped silently.
void SetThemeAppProperties(DWORD flags)
{
    Entry<&SetThemeAppProperties, 0>("SetThemeAppProperties")(flags);
}

// None of the three buffers is written on the fallback.
HRESULT GetCurrentThemeName(LPWSTR fileName, int32_t fileNameChars, LPWSTR colorName, int32_t colorNameChars,
    LPWSTR sizeName, int32_t sizeNameChars)
{
    return Entry<&GetCurrentThemeName, kThemeFail>("GetCurrentThemeName")(
        fileName, fileNameChars, colorName, colorNameChars, sizeName, sizeNameChars);
}

HRESULT GetThemeDocumentationProperty(LPCWSTR themeName, LPCWSTR propertyName, LPWSTR buffer,
    int32_t bufferChars)
{
    return Entry<&GetThemeDocumentationProperty, kThemeFail>("GetThemeDocumentationProperty")(
        themeName, propertyName, buffer, bufferChars);
}

HRESULT DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect)
{
    return Entry<&DrawThemeParentBackground, kThemeFail>("DrawThemeParentBackground")(window, dc, rect);
}

// The fallback is kThemeFail for enabling and disabling alike, since the argument is ignored.
HRESULT EnableTheming(BOOL enable)
{
    return Entry<&EnableTheming, kThemeFail>("EnableTheming")(enable);
}
