// The user's and the system's locale, as Windows language identifiers, and
// text comparison by the rules of the user's locale (over ICU's collation).
// Locales without a language (C, POSIX) count as U.S. English.
#pragma once

#include <cstdint>

// Low 16 bits of the locale identifier of the user's locale (LC_ALL,
// LC_MESSAGES or LANG).
int32_t NativeUserDefaultLanguage();
// The same for the system's locale ("LANG" of /etc/default/locale or
// /etc/locale.conf); the user's when the system names none.
int32_t NativeSystemDefaultLanguage();

// Answers of NativeCompareText, in the system comparison's convention.
constexpr int32_t kNativeCompareFailed = 0;
constexpr int32_t kNativeCompareLess = 1;
constexpr int32_t kNativeCompareEqual = 2;
constexpr int32_t kNativeCompareGreater = 3;

// Compares two UTF-16 texts by the user's locale. Differences of character
// width and of kana type are always ignored; case differences are ignored
// when ignoreCase is set.
int32_t NativeCompareText(const uint16_t* a, int32_t aLength, const uint16_t* b, int32_t bLength,
    bool ignoreCase);
