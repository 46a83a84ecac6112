// The vocabulary globals: printed spellings and the digraph table.
#include "language/runtime/LanguageVocabulary.h"

#include "framework/core/DoubleByteScript.h"
#include "framework/core/StringLists.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <cstring>

// Keeps the printed spellings and the digraph table in static arrays, so that printing and
// tokenizing need no resource lookup per token. InitLanguageGlobals fills them all at once; each
// accessor first goes through EnsureLoaded, which runs that fill if the loaded flag is down. The
// spelling accessors return pointers into these arrays, so a later reload rewrites the bytes
// behind a pointer still held.
int16_t LanguageNamesListID = kCommandNameList;

namespace {

constexpr int32_t kSpellingSize = 4;         // a Pascal string of at most 3 characters
constexpr int32_t kDigraphBytes = 60;
constexpr int32_t kDigraphEntrySize = 6;
constexpr unsigned char kNonBreakingSpace = 0xCA;

bool sLoaded = false;
unsigned char sSymbols[kSymbolCount + 1][kSpellingSize];
unsigned char sOperators[kOperatorListCount + 1][kSpellingSize];
unsigned char sPadding[2];
unsigned char sSuffix = 0;
uint8_t sDigraphs[kDigraphBytes];

// Operator codes 0-17 by their item of list 104 (item 16 is operator 0).
constexpr int16_t kOperatorItems[18] = {16, 17, 19, 18, 21, 22, 23, 25, 26, 27, 20, 28, 29, 24, 30, 31, 35, 36};

void KeepSpelling(unsigned char* kept, const unsigned char* item)
{
    // A longer item is cut to 3 characters, since the fourth byte of the slot holds the length.
    const unsigned char length = item[0] < kSpellingSize - 1 ? item[0] : kSpellingSize - 1;
    kept[0] = length;
    std::memcpy(kept + 1, item + 1, length);
}

void EnsureLoaded()
{
    if (!sLoaded)
        InitLanguageGlobals();
}

} // namespace

void InitLanguageGlobals()
{
    unsigned char item[256];
    for (int16_t i = 1; i <= kSymbolCount; ++i) {
        if (i == kSymbolDereference)
            GetListString(item, kOperatorList, 8);
        else
            GetListString(item, kSymbolList, i);
        KeepSpelling(sSymbols[i], item);
    }
    for (int16_t i = 1; i <= kOperatorListCount; ++i) {
        GetListString(item, kOperatorList, i);
        KeepSpelling(sOperators[i], item);
    }
    GetListString(item, kLanguageSettingsList, kLanguageSettingsWildcardItem);
    sSuffix = item[0] > 0 ? item[1] : 0;
    sPadding[0] = DoubleByteScriptFlag != 0 ? 0 : 1;
    sPadding[1] = kNonBreakingSpace;

    // Clearing first matters on a reload with a shorter table or none: entries left from the
    // earlier load would otherwise still match.
    std::memset(sDigraphs, 0, sizeof sDigraphs);
    Handle table = TbGetResource(kDigraphResourceType, kDigraphResourceID);
    if (table != nullptr && *table != nullptr) {
        int32_t size = TbGetHandleSize(table);
        if (size > kDigraphBytes)
            size = kDigraphBytes;
        // Only whole entries count; the last slot stays an end entry.
        size -= size % kDigraphEntrySize;
        // A full 60 bytes is cut to 54, so nine entries are usable and the tenth stays zero; a
        // 20-byte resource keeps 18 bytes, three entries.
        if (size == kDigraphBytes)
            size -= kDigraphEntrySize;
        std::memcpy(sDigraphs, *table, static_cast<size_t>(size));
    }
    sLoaded = true;
}

void ForgetLanguageGlobals()
{
    sLoaded = false;
}

const unsigned char* SymbolSpelling(int16_t item)
{
    static const unsigned char kEmpty[1] = {0};
    EnsureLoaded();
    if (item < 1 || item > kSymbolCount)
        return kEmpty;
    return sSymbols[item];
}

const unsigned char* OperatorSpelling(int16_t code)
{
    static const unsigned char kEmpty[1] = {0};
    EnsureLoaded();
    if (code >= 0 && code < 18)
        return sSymbols[kOperatorItems[code]];
    // Codes 18 to 24 are items 1 to 7 of the operator list, so code 18 reads slot 1.
    if (code >= 18 && code <= 24)
        return sOperators[code - 17];
    return kEmpty;
}

const unsigned char* OperatorPadding()
{
    EnsureLoaded();
    return sPadding;
}

unsigned char CommandNameSuffixChar()
{
    EnsureLoaded();
    return sSuffix;
}

// The caller keeps offset inside the text: the byte there is read before length is looked at. The
// first matching entry wins, so a longer spelling must stand in the table before a shorter one
// that begins it.
unsigned char MapDigraph(const unsigned char* text, int32_t length, int32_t offset, int32_t* taken)
{
    EnsureLoaded();
    *taken = 1;
    const unsigned char c = text[offset];
    for (int32_t e = 0; e + kDigraphEntrySize <= kDigraphBytes; e += kDigraphEntrySize) {
        const uint8_t* entry = sDigraphs + e;
        if (entry[0] == 0)
            break;
        // An entry is the resulting character, a byte not read here, the spelling's length, then
        // up to three spelling bytes.
        const int32_t n = entry[2];
        if (n < 1 || n > 3 || entry[3] != c)
            continue;
        if (offset + n > length)
            continue;
        bool match = true;
        for (int32_t k = 1; k < n; ++k)
            if (text[offset + k] != entry[3 + k])
                match = false;
        if (match) {
            *taken = n;
            return entry[0];
        }
    }
    return c;
}
