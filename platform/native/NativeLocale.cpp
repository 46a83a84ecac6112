#include "platform/native/NativeLocale.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int32_t kEnglishUS = 1033;
constexpr uint32_t kInvariantLanguage = 0x7F;

// The language id of an ICU or POSIX locale name ("de_DE.UTF-8").
int32_t LanguageOfLocale(const char* name)
{
    if (name == nullptr || *name == 0)
        return kEnglishUS;
    char canonical[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(name, canonical, sizeof canonical, &status);
    if (U_FAILURE(status))
        return kEnglishUS;
    const uint32_t lcid = uloc_getLCID(canonical);
    if (lcid == 0 || (lcid & 0x3FF) == kInvariantLanguage)
        return kEnglishUS;
    return static_cast<int32_t>(lcid & 0xFFFF);
}

// The value of LANG in a shell-style settings file, or empty.
std::string LangOfFile(const char* path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("LANG=", 0) != 0)
            continue;
        std::string value = line.substr(5);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::string();
}

// One collator for the life of the process, made on first use.
UCollator* UserCollator()
{
    static UCollator* sCollator = [] {
        // The POSIX locale's collation orders by code; a locale without a
        // language collates as U.S. English, as it counts for the language.
        const char* locale = uloc_getDefault();
        char language[ULOC_LANG_CAPACITY] = "";
        UErrorCode status = U_ZERO_ERROR;
        uloc_getLanguage(locale, language, sizeof language, &status);
        if (U_FAILURE(status) || language[0] == 0 || std::strstr(locale, "POSIX") != nullptr)
            locale = "en_US";
        status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(locale, &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            collator = ucol_open("", &status);
        }
        if (U_FAILURE(status))
            return static_cast<UCollator*>(nullptr);
        // Secondary strength leaves out the tertiary differences: case, width
        // and kana type. The case level puts case back in for exact compares.
        ucol_setStrength(collator, UCOL_SECONDARY);
        return collator;
    }();
    return sCollator;
}

} // namespace

int32_t NativeUserDefaultLanguage()
{
    return LanguageOfLocale(uloc_getDefault());
}

int32_t NativeSystemDefaultLanguage()
{
    std::string lang = LangOfFile("/etc/default/locale");
    if (lang.empty())
        lang = LangOfFile("/etc/locale.conf");
    if (lang.empty())
        return NativeUserDefaultLanguage();
    return LanguageOfLocale(lang.c_str());
}

int32_t NativeCompareText(const uint16_t* a, int32_t aLength, const uint16_t* b, int32_t bLength,
    bool ignoreCase)
{
    UCollator* collator = UserCollator();
    if (collator == nullptr || a == nullptr || b == nullptr || aLength < 0 || bLength < 0)
        return kNativeCompareFailed;
    UErrorCode status = U_ZERO_ERROR;
    ucol_setAttribute(collator, UCOL_CASE_LEVEL, ignoreCase ? UCOL_OFF : UCOL_ON, &status);
    if (U_FAILURE(status))
        return kNativeCompareFailed;
    switch (ucol_strcoll(collator, reinterpret_cast<const UChar*>(a), aLength,
        reinterpret_cast<const UChar*>(b), bLength)) {
    case UCOL_LESS:
        return kNativeCompareLess;
    case UCOL_EQUAL:
        return kNativeCompareEqual;
    default:
        return kNativeCompareGreater;
    }
}
