// The constant tables of scripts, languages and dialects and their look-ups.
// This unit depends on nothing but the C++ library, so that the build tools
// that generate converter files can share the script table.
#include "framework/core/IntlTables.h"

#include <cstring>
#include <iterator>

namespace {

// The position of a row is its script index, which kLanguageScripts and the constants in the
// header refer to, so rows must not be moved or inserted in the middle. The columns are name,
// Windows page, Mac page. A missing row would still compile but leave a null name, which
// GetScriptInfo would pass to strlen.
constexpr VScriptInfo kScripts[kScriptCount] = {
    {"us-european", 1252, 10000},
    {"japanese", 932, 932},
    {"chinese traditional", 950, 10002},
    {"chinese simplified", 936, 10008},
    {"korean", 949, 10003},
    {"arabic", 1256, 10004},
    {"hebrew", 1255, 10005},
    {"greek", 1253, 10006},
    {"cyrillic", 1251, 10007},
    {"eastern european", 1250, 10029},
    {"croatian", 1250, 10082},
    {"icelandic", 1252, 10079},
    {"farsi", 0, 0},
    {"romanian", 1250, 10010},
    {"thai", 874, 10021},
    {"vietnamese", 1258, 0},
    {"turkish", 1254, 10081},
};

// Pairs a full language identifier, not just its low 8 bits, with a row of kScripts. The full
// value is needed because languages sharing a low byte can differ in script: 1050, 2074 and 3098
// all end in 26 but map to scripts 10, 9 and 8.
struct LanguageScript {
    int32_t languageId;
    int32_t scriptIndex;
};

// Every language identifier that has a script; no identifier maps to the
// Farsi script (12): Farsi text is written in the Arabic script.
constexpr LanguageScript kLanguageScripts[] = {
    {1027, 0}, {1030, 0}, {1031, 0}, {1033, 0}, {1034, 0}, {1035, 0}, {1036, 0}, {1040, 0},
    {1043, 0}, {1044, 0}, {1046, 0}, {1052, 0}, {1053, 0}, {1057, 0}, {1069, 0}, {1078, 0},
    {2055, 0}, {2057, 0}, {2058, 0}, {2060, 0}, {2064, 0}, {2067, 0}, {2068, 0}, {2070, 0},
    {2077, 0}, {3079, 0}, {3081, 0}, {3082, 0}, {3084, 0}, {4103, 0}, {4105, 0}, {4106, 0},
    {4108, 0}, {5127, 0}, {5129, 0}, {5130, 0}, {5132, 0}, {6153, 0}, {6154, 0}, {7177, 0},
    {7178, 0}, {8201, 0}, {8202, 0}, {9225, 0}, {9226, 0}, {10249, 0}, {10250, 0}, {11273, 0},
    {11274, 0}, {12298, 0}, {13322, 0}, {14346, 0}, {15370, 0}, {16394, 0}, {17418, 0},
    {18442, 0}, {19466, 0}, {20490, 0},
    {1041, 1},
    {1028, 2}, {3076, 2}, {4100, 2},
    {2052, 3},
    {1042, 4}, {2066, 4},
    {1025, 5}, {1065, 5}, {2049, 5}, {3073, 5}, {4097, 5}, {5121, 5}, {6145, 5}, {7169, 5},
    {8193, 5}, {9217, 5}, {10241, 5}, {11265, 5}, {12289, 5}, {13313, 5}, {14337, 5},
    {15361, 5}, {16385, 5},
    {1037, 6},
    {1032, 7},
    {1026, 8}, {1049, 8}, {1058, 8}, {1059, 8}, {3098, 8},
    {1029, 9}, {1038, 9}, {1045, 9}, {1051, 9}, {1061, 9}, {1062, 9}, {1063, 9}, {2074, 9},
    {1050, 10}, {1060, 10},
    {1039, 11}, {1080, 11},
    {1048, 13},
    {1054, 14},
    {1066, 15},
    {1055, 16},
};

// One language, keyed by the low 8 bits of its identifiers. An id above 255 could not be found, as
// LanguageOfId masks what it looks for.
struct LanguageEntry {
    uint16_t id;
    // The longest codes have three letters, such as "DIV" and "KOK". LanguageCodeOfName copies the
    // code without a length check, so a longer one must still fit the buffer size promised in the
    // header.
    const char* code;
    const char* name;
};

// In table order: look-ups by id find the first entry (26 is "HR" before "SR").
constexpr LanguageEntry kLanguages[] = {
    {54, "AF", "Afrikaans"}, {28, "SQ", "Albanian"}, {1, "AR", "Arabic"},
    {77, "AS", "Assamese"}, {44, "AZ", "Azerbaijani"}, {35, "BE", "Byelorussian"},
    {2, "BG", "Bulgarian"}, {69, "BN", "Bengali - Bangla"}, {3, "CA", "Catalan"},
    {5, "CS", "Czech"}, {6, "DA", "Danish"}, {7, "DE", "German"},
    {101, "DIV", "Divehi"}, {8, "EL", "Greek"}, {9, "EN", "English - American"},
    {10, "ES", "Spanish"}, {37, "ET", "Estonian"}, {45, "EU", "Basque"},
    {56, "FO", "Faeroese"}, {11, "FI", "Finnish"}, {12, "FR", "French"},
    {41, "FA", "Persian"}, {86, "GL", "Galician"}, {71, "GU", "Gujarati"},
    {57, "HI", "Hindi"}, {26, "HR", "Croatian"}, {14, "HU", "Hungarian"},
    {43, "HY", "Armenian"}, {33, "IN", "Indonesian"}, {15, "IS", "Icelandic"},
    {16, "IT", "Italian"}, {13, "IW", "Hebrew"}, {17, "JA", "Japanese"},
    {55, "KA", "Georgian"}, {63, "KK", "Kazakh"}, {75, "KN", "Kannada"},
    {18, "KO", "Korean"}, {96, "KS", "Kashmiri"}, {87, "KOK", "Konkani"},
    {64, "KY", "Kirghiz"}, {39, "LT", "Lithuanian"}, {38, "LV", "Latvian - Lettish"},
    {47, "MK", "Macedonian"}, {76, "ML", "Malayalam"}, {88, "MNI", "Manipuri"},
    {80, "MN", "Mongolian"}, {78, "MR", "Marathi"}, {62, "MS", "Malay"},
    {97, "NE", "Nepali"}, {19, "NL", "Dutch"}, {20, "NO", "Norwegian"},
    {72, "OR", "Oriya"}, {70, "PA", "Punjabi"}, {21, "PL", "Polish"},
    {22, "PT", "Portuguese"}, {24, "RO", "Romanian"}, {25, "RU", "Russian"},
    {79, "SA", "Sanskrit"}, {89, "SD", "Sindhi"}, {27, "SK", "Slovak"},
    {36, "SL", "Slovenian"}, {26, "SR", "Serbian"}, {29, "SV", "Swedish"},
    {65, "SW", "Swahili"}, {90, "SYR", "Syriac"}, {73, "TA", "Tamil"},
    {74, "TE", "Tegulu"}, {30, "TH", "Thai"}, {31, "TR", "Turkish"},
    {68, "TT", "Tatar"}, {34, "UK", "Ukrainian"}, {32, "UR", "Urdu"},
    {67, "UZ", "Uzbek"}, {42, "VI", "Vietnamese"}, {4, "ZH", "Chinese"},
};
// Stops the build when a row is lost or added by accident; a deliberate change to the table must
// change this number too.
static_assert(std::size(kLanguages) == 75);

// Rows are handed out as they stand by GetDialectTable. A layout id of 0 does not mean
// unsupported, since the U.S. layout has that id; only the last column tells. Layout ids are not
// unique either: 1036, 3084 and 5132 all use the French layout 1, so a layout cannot be turned
// back into one dialect. The unsupported rows have an empty layout name.
constexpr VDialectEntry kDialects[] = {
    {"DC_AFRIKAANS", 1078, "U.S.", 0, 1},
    {"DC_ALBANIAN", 1052, "", 0, 0},
    {"DC_ARABIC_SAUDI_ARABIA", 1025, "Arabic", -17920, 1},
    {"DC_ARABIC_IRAQ", 2049, "Arabic", -17920, 1},
    {"DC_ARABIC_EGYPT", 3073, "Arabic", -17920, 1},
    {"DC_ARABIC_LIBYA", 4097, "Arabic", -17920, 1},
    {"DC_ARABIC_ALGERIA", 5121, "Arabic", -17920, 1},
    {"DC_ARABIC_MOROCCO", 6145, "Arabic", -17920, 1},
    {"DC_ARABIC_TUNISIA", 7169, "Arabic", -17920, 1},
    {"DC_ARABIC_OMAN", 8193, "Arabic", -17920, 1},
    {"DC_ARABIC_YEMEN", 9217, "Arabic", -17920, 1},
    {"DC_ARABIC_SYRIA", 10241, "Arabic", -17920, 1},
    {"DC_ARABIC_JORDAN", 11265, "Arabic", -17920, 1},
    {"DC_ARABIC_LEBANON", 12289, "Arabic", -17920, 1},
    {"DC_ARABIC_KUWAIT", 13313, "Arabic", -17920, 1},
    {"DC_ARABIC_UAE", 14337, "Arabic", -17920, 1},
    {"DC_ARABIC_BAHRAIN", 15361, "Arabic", -17920, 1},
    {"DC_ARABIC_QATAR", 16385, "Arabic", -17920, 1},
    {"DC_BASQUE", 1069, "", 0, 0},
    {"DC_BELARUSIAN", 1059, "", 0, 0},
    {"DC_BULGARIAN", 1026, "Bulgarian", 19528, 1},
    {"DC_CATALAN", 1027, "", 0, 0},
    {"DC_CHINESE_TRADITIONAL", 1028, "TRADITIONAL CHINESE", 16896, 1},
    {"DC_CHINESE_SIMPLIFIED", 2052, "SIMPLIFIED CHINESE", 28672, 1},
    {"DC_CHINESE_HONGKONG", 3076, "TRADITIONAL CHINESE", 16896, 1},
    {"DC_CHINESE_SINGAPORE", 4100, "TRADITIONAL CHINESE", 16896, 1},
    {"DC_CROATIAN", 1050, "Croatian", -68, 1},
    {"DC_CZECH", 1029, "Czech", 30776, 1},
    {"DC_DANISH", 1030, "Danish", 9, 1},
    {"DC_DUTCH", 1043, "Dutch", 26, 1},
    {"DC_DUTCH_BELGIAN", 2067, "Dutch", 26, 1},
    {"DC_ENGLISH_US", 1033, "U.S.", 0, 1},
    {"DC_ENGLISH_UK", 2057, "British", 2, 1},
    {"DC_ENGLISH_AUSTRALIA", 3081, "Australian", 15, 1},
    {"DC_ENGLISH_CANADA", 4105, "U.S.", 0, 1},
    {"DC_ENGLISH_NEWZEALAND", 5129, "U.S.", 0, 1},
    {"DC_ENGLISH_EIRE", 6153, "U.S.", 0, 1},
    {"DC_ENGLISH_SOUTH_AFRICA", 7177, "U.S.", 0, 1},
    {"DC_ENGLISH_JAMAICA", 8201, "U.S.", 0, 1},
    {"DC_ENGLISH_CARIBBEAN", 9225, "U.S.", 0, 1},
    {"DC_ENGLISH_BELIZE", 10249, "U.S.", 0, 1},
    {"DC_ENGLISH_TRINIDAD", 11273, "U.S.", 0, 1},
    {"DC_ESTONIAN", 1061, "Estonian", 30764, 1},
    {"DC_FAEROESE", 1080, "Faroese", -47, 1},
    {"DC_FARSI", 1065, "Arabic", -17920, 1},
    {"DC_FINNISH", 1035, "Finnish", 17, 1},
    {"DC_FRENCH", 1036, "French", 1, 1},
    {"DC_FRENCH_BELGIAN", 2060, "Belgian", 6, 1},
    {"DC_FRENCH_CANADIAN", 3084, "French", 1, 1},
    {"DC_FRENCH_SWISS", 4108, "Swiss French", 19, 1},
    {"DC_FRENCH_LUXEMBOURG", 5132, "French", 1, 1},
    {"DC_GERMAN", 1031, "German", 3, 1},
    {"DC_GERMAN_SWISS", 2055, "Swiss German", 19, 1},
    {"DC_GERMAN_AUSTRIAN", 3079, "Austrian", 92, 1},
    {"DC_GERMAN_LUXEMBOURG", 4103, "German", 3, 1},
    {"DC_GERMAN_LIECHTENSTEIN", 5127, "German", 3, 1},
    {"DC_GREEK", 1032, "Greek", -18944, 1},
    {"DC_HEBREW", 1037, "Hebrew", -18432, 1},
    {"DC_HUNGARIAN", 1038, "Hungarian", 30763, 1},
    {"DC_ICELANDIC", 1039, "Icelandic", -21, 1},
    {"DC_INDONESIAN", 1057, "", 0, 0},
    {"DC_ITALIAN", 1040, "Italian - Pro", 223, 1},
    {"DC_ITALIAN_SWISS", 2064, "Italian - Pro", 223, 1},
    {"DC_JAPANESE", 1041, "KANA", 16384, 1},
    {"DC_KOREAN_WANSUNG", 1042, "KOREAN", 17408, 1},
    {"DC_KOREAN_JOHAB", 2066, "KOREAN", 17408, 1},
    {"DC_LATVIAN", 1062, "Latvian", 30765, 1},
    {"DC_LITHUANIAN", 1063, "Lithuanian", 30761, 1},
    {"DC_NORWEGIAN", 1044, "Norwegian", 12, 1},
    {"DC_NORWEGIAN_NYNORSK", 2068, "Norwegian Extended", -12, 1},
    {"DC_POLISH", 1045, "Polish", 30762, 1},
    {"DC_PORTUGUESE", 2070, "Portuguese", 10, 1},
    {"DC_PORTUGUESE_BRAZILIAN", 1046, "Brazilian", 71, 1},
    {"DC_ROMANIAN", 1048, "Romanian", -39, 1},
    {"DC_RUSSIAN", 1049, "Russian", 19456, 1},
    {"DC_SERBIAN_LATIN", 2074, "Serbian-Latin", -19521, 1},
    {"DC_SERBIAN_CYRILLIC", 3098, "Serbian", 19521, 1},
    {"DC_SLOVAK", 1051, "Slovak", 30777, 1},
    {"DC_SLOVENIAN", 1060, "Slovenian", -66, 1},
    {"DC_SPANISH_CASTILLAN", 1034, "Spanish", 8, 1},
    {"DC_SPANISH_MEXICAN", 2058, "Spanish", 8, 1},
    {"DC_SPANISH_MODERN", 3082, "Spanish", 8, 1},
    {"DC_SPANISH_GUATEMALA", 4106, "Spanish", 8, 1},
    {"DC_SPANISH_COSTA_RICA", 5130, "Spanish", 8, 1},
    {"DC_SPANISH_PANAMA", 6154, "Spanish", 8, 1},
    {"DC_SPANISH_DOMINICAN_REPUBLIC", 7178, "Spanish", 8, 1},
    {"DC_SPANISH_VENEZUELA", 8202, "Spanish", 8, 1},
    {"DC_SPANISH_COLOMBIA", 9226, "Spanish", 8, 1},
    {"DC_SPANISH_PERU", 10250, "Spanish", 8, 1},
    {"DC_SPANISH_ARGENTINA", 11274, "Spanish", 8, 1},
    {"DC_SPANISH_ECUADOR", 12298, "Spanish", 8, 1},
    {"DC_SPANISH_CHILE", 13322, "Spanish", 8, 1},
    {"DC_SPANISH_URUGUAY", 14346, "Spanish", 8, 1},
    {"DC_SPANISH_PARAGUAY", 15370, "Spanish", 8, 1},
    {"DC_SPANISH_BOLIVIA", 16394, "Spanish", 8, 1},
    {"DC_SPANISH_EL_SALVADOR", 17418, "Spanish", 8, 1},
    {"DC_SPANISH_HONDURAS", 18442, "Spanish", 8, 1},
    {"DC_SPANISH_NICARAGUA", 19466, "Spanish", 8, 1},
    {"DC_SPANISH_PUERTO_RICO", 20490, "Spanish", 8, 1},
    {"DC_SWEDISH", 1053, "Swedish", 224, 1},
    {"DC_SWEDISH_FINLAND", 2077, "Swedish", 224, 1},
    {"DC_THAI", 1054, "Thai", -26624, 1},
    {"DC_TURKISH", 1055, "Turkish", -24, 1},
    {"DC_UKRAINIAN", 1058, "Ukrainian", 19518, 1},
    {"DC_VIETNAMESE", 1066, "Vietnamese", -31232, 1},
};
// The header states this count to callers, so the two must be kept in step.
static_assert(std::size(kDialects) == 105);

// An inclusive range of primary language ids that share a character set. A set may take several
// rows, and a single id has equal bounds. The ranges in kCharsets do not overlap, so their order
// does not affect the answer; a new range that overlaps another would make it matter.
struct CharsetGroup {
    int16_t charset;
    uint8_t first;
    uint8_t last;
};

// Primary language ranges by Windows character set; ids in no range get 1.
constexpr CharsetGroup kCharsets[] = {
    {0, 3, 3}, {0, 6, 7}, {0, 9, 12}, {0, 15, 16}, {0, 19, 20}, {0, 22, 22}, {0, 28, 29},
    {0, 33, 33}, {0, 43, 43}, {0, 45, 45}, {0, 47, 47}, {0, 54, 54}, {0, 56, 57}, {0, 62, 62},
    {0, 65, 65}, {0, 69, 79}, {0, 86, 90}, {0, 96, 97}, {0, 101, 101},
    {128, 17, 17},
    {129, 18, 18},
    {136, 4, 4},
    {161, 8, 8},
    {163, 31, 31}, {163, 42, 42},
    {177, 13, 13},
    {178, 1, 1}, {178, 32, 32}, {178, 41, 41},
    {204, 2, 2}, {204, 25, 25}, {204, 34, 35}, {204, 44, 44}, {204, 55, 55}, {204, 63, 64},
    {204, 68, 68}, {204, 80, 80},
    {222, 30, 30},
    {238, 5, 5}, {238, 14, 14}, {238, 21, 21}, {238, 24, 24}, {238, 26, 27}, {238, 36, 39},
    {238, 67, 67},
};

// CharsetOfLanguage gives the same value as a literal when there is no manager or its primary
// language is 0.
constexpr int16_t kCharsetOther = 1;

const LanguageEntry* LanguageOfId(int32_t languageId)
{
    // The mask drops the part that tells dialects apart: 1033 and 2057 both become 9 and so both
    // find "EN". It also means that 2074, listed as Serbian in kDialects, becomes 26 and finds the
    // Croatian entry, which comes first.
    const int32_t primary = languageId & 0xFF;
    for (const LanguageEntry& entry : kLanguages) {
        if (entry.id == primary)
            return &entry;
    }
    return nullptr;
}

char AsciiUpper(char c)
{
    // Only a to z change, whatever the C locale is; accented bytes pass through and must match
    // exactly.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

const VScriptInfo* ScriptInfoAt(int32_t scriptIndex)
{
    // The lower bound also catches kNoScript, so the result of ScriptIndexOfLanguage can be passed
    // in directly without a test; GetScriptInfo relies on this.
    if (scriptIndex < 0 || scriptIndex >= kScriptCount)
        return nullptr;
    return &kScripts[scriptIndex];
}

int32_t ScriptIndexOfLanguage(int32_t languageId)
{
    // The whole identifier is compared, so 1033 answers script 0 while the bare primary id 9
    // answers kNoScript.
    for (const LanguageScript& entry : kLanguageScripts) {
        if (entry.languageId == languageId)
            return entry.scriptIndex;
    }
    return kNoScript;
}

bool GetScriptInfo(int32_t languageId, int32_t* macCodePage, int32_t* windowsCodePage,
    unsigned char* name, uint8_t* flag)
{
    // Two steps, identifier to index and index to row: 1041 gives index 1, whose row has code page
    // 932 for both Windows and Mac. The check comes before any output is written, which keeps all
    // of them untouched on failure.
    const VScriptInfo* script = ScriptInfoAt(ScriptIndexOfLanguage(languageId));
    if (script == nullptr)
        return false;
    if (macCodePage != nullptr)
        *macCodePage = script->macCodePage;
    if (windowsCodePage != nullptr)
        *windowsCodePage = script->windowsCodePage;
    if (name != nullptr) {
        size_t length = std::strlen(script->name);
        // The length must fit the single leading byte of a Pascal string. With that byte, at most
        // 256 bytes are written, and no terminating zero follows: "greek" takes 6 bytes.
        if (length > 255)
            length = 255;
        name[0] = static_cast<unsigned char>(length);
        std::memcpy(name + 1, script->name, length);
    }
    if (flag != nullptr)
        *flag = 0;
    return true;
}

uint8_t EuroByteOfMacCodePage(int32_t macCodePage)
{
    // The first four pages are the Mac pages of the us-european, romanian, icelandic and croatian
    // rows of kScripts; 10006 is that of greek and 10007 that of cyrillic. Page 10017 is in no
    // row, so it arrives only from a caller that has the page from elsewhere. Callers must take 0
    // as "no euro sign", not as a byte to write.
    switch (macCodePage) {
    case 10000:
    case 10010:
    case 10079:
    case 10082:
        return 0xDB;
    case 10006:
        return 0x9C;
    case 10007:
    case 10017:
        return 0xFF;
    default:
        return 0;
    }
}

bool LanguageCodeOfName(const char* name, char* code)
{
    if (name == nullptr)
        return false;
    for (const LanguageEntry& entry : kLanguages) {
        const char* a = entry.name;
        const char* b = name;
        // The walk ends at the end of the table name or at the first difference. The zero that
        // ends the caller's name differs from every letter, so b never runs past it.
        while (*a != 0 && AsciiUpper(*a) == AsciiUpper(*b)) {
            ++a;
            ++b;
        }
        // Both names must be used up, which rules out prefixes either way: for "Danish", "Dan"
        // stops with letters left in a, and "Danishes" with letters left in b.
        if (*a == 0 && *b == 0) {
            // A null code turns the call into a plain test for a known name. On a failed search
            // the caller's buffer is not written.
            if (code != nullptr)
                std::strcpy(code, entry.code);
            return true;
        }
    }
    return false;
}

const char* LanguageCodeOfId(int32_t languageId)
{
    const LanguageEntry* entry = LanguageOfId(languageId);
    // The pointer leads into constant data: it stays valid for the whole run and must not be
    // freed. Null is a normal answer, which SetText turns into an empty string.
    return entry != nullptr ? entry->code : nullptr;
}

const char* LanguageNameOfId(int32_t languageId)
{
    const LanguageEntry* entry = LanguageOfId(languageId);
    // The name belongs to the primary language, not the dialect, so 2057 answers "English -
    // American" just as 1033 does.
    return entry != nullptr ? entry->name : nullptr;
}

int32_t GetDialectTable(const VDialectEntry** table)
{
    // A null table is allowed for callers that want only the count. The rows are shared and
    // constant, so nothing is copied.
    if (table != nullptr)
        *table = kDialects;
    return static_cast<int32_t>(std::size(kDialects));
}

int16_t CharsetOfPrimaryLanguage(int32_t primaryLanguage)
{
    // Expects a primary id, not a full identifier: 9 lies in the range 9 to 12 and answers 0,
    // whereas 1033 is above every range and falls through to 1. Ids in the gaps, such as 23, and
    // values of 0 or less end there too.
    for (const CharsetGroup& group : kCharsets) {
        if (primaryLanguage >= group.first && primaryLanguage <= group.last)
            return group.charset;
    }
    return kCharsetOther;
}
