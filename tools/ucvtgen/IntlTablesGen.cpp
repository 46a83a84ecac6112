// Build tool: writes the international manager's table resources (case
// tables 'uprn', 'upra', 'lwrn', 'lwra' and character sets 'uset' 0 to 3) as
// a resource source for kq_rescomp, from ICU's character properties. The
// output is the same for the same ICU version; numbers are written big-endian
// like every resource of the program's file.
//
//   kq_intltables <output.r>
//
// What the tables hold:
//
// Case tables. The manager maps one UTF-16 unit to one UTF-16 unit, so the
// tables hold ICU's simple (one-to-one) case mappings of the characters of
// the Basic Multilingual Plane whose result lies there too; mappings that
// need more units (German sharp s to "SS") are not one-to-one and keep the
// character. The variant flag of the callers picks the table: it is set by
// the callers that need the text itself kept (file-name extensions are
// lower-cased with it set and then matched character for character), and
// clear where the case only serves a comparison (type codes, server names,
// keywords). So:
//   - 'upra', 'lwra' (flag set): the plain mapping, accents kept (e-acute to
//     E-acute).
//   - 'uprn', 'lwrn' (flag clear): the mapping without accents: a Latin or
//     Greek letter whose canonical decomposition is a letter followed by
//     nonspacing marks loses the marks (e-acute and E-acute both give E for
//     upper case, e for lower case). Cyrillic letters keep theirs, since
//     there the decomposable letters are letters of the alphabet in their
//     own right (short i, yo).
// Id 0 holds ICU's root mappings. Dialects of the Turkic languages (Turkish
// and Azeri) get tables of their own: there the capital of i is the dotted
// capital I and the small form of I is the dotless small i. Their tables
// take ICU's language-specific mapping where it differs from the root's and
// stays one unit; the dotted capital I keeps its dot in the tables without
// accents, because in these languages it is a letter, not an accent. Other
// languages need no table of their own: ICU's Lithuanian rule adds or drops
// a combining dot in context and its Greek rule drops accents of whole
// words, neither of which a one-unit-for-one-unit table can express.
//
// Character sets.
//   - 'uset' 2, the characters after which a line may be broken: ICU's line
//     break classes that offer a break after the character whatever follows
//     it, that is spaces (SP), break-after characters such as the tab and
//     the soft hyphen (BA), the hyphen-minus (HY), the em dash (B2), the zero
//     width space (ZW), the mandatory breaks (BK, CR, LF, NL) and the
//     ideographs and kana of texts written without spaces (ID, CJ). Letters,
//     digits and the no-break space are not in it.
//   - 'uset' 0: the letters (general category L).
//   - 'uset' 1: the decimal digits (general category Nd).
//   - 'uset' 3: the white space characters (ICU's White_Space property).
// Sets and tables cover U+0000 to U+FFFF without the surrogate units, which
// are not characters on their own.
#include "framework/core/IntlTables.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kDottedCapitalI = 0x0130;
constexpr UChar32 kLastUnit = 0xFFFF;
// Unmapped characters between two mapped ones are written as identity
// entries when the gap is at most this long: two bytes each instead of the
// four of a new range, and fewer ranges for the manager to scan.
constexpr UChar32 kMaxGap = 8;
constexpr int32_t kMaxCount = 32767;

bool IsSurrogate(UChar32 c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// A language whose case mapping differs from the root's: the primary
// language id and its locale in ICU.
struct TurkicLanguage {
    int32_t primaryLanguage;
    const char* locale;
};
constexpr TurkicLanguage kTurkicLanguages[] = {
    {0x1F, "tr"},   // Turkish
    {0x2C, "az"},   // Azeri
};

using CaseMap = std::map<uint16_t, uint16_t>;

// ICU's full mapping of one character in a locale ("" is the root).
std::u16string FullMapping(UChar32 c, const char* locale, bool upper)
{
    UChar source[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, c);
    UChar out[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = upper ? u_strToUpper(out, 8, source, length, locale, &status)
                            : u_strToLower(out, 8, source, length, locale, &status);
    if (U_FAILURE(status))
        return std::u16string();
    return std::u16string(reinterpret_cast<const char16_t*>(out), static_cast<size_t>(n));
}

// The one-unit case mapping of c: the language's own mapping where it
// differs from the root's and stays one unit, else ICU's simple mapping.
UChar32 MapCase(UChar32 c, const char* locale, bool upper)
{
    if (locale != nullptr) {
        const std::u16string own = FullMapping(c, locale, upper);
        if (own.size() == 1 && own != FullMapping(c, "", upper))
            return own[0];
    }
    return upper ? u_toupper(c) : u_tolower(c);
}

// The letter without its accents: a Latin or Greek letter whose canonical
// decomposition is a letter followed only by nonspacing marks gives that
// letter; any other character stays.
UChar32 WithoutAccents(UChar32 c, bool turkic)
{
    if (turkic && c == kDottedCapitalI)
        return c;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return c;
    UChar source[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, c);
    UChar out[16];
    const int32_t n = unorm2_normalize(nfd, source, length, out, 16, &status);
    if (U_FAILURE(status) || n < 2)
        return c;
    UChar32 base;
    int32_t i = 0;
    U16_NEXT(out, i, n, base);
    if (!u_isalpha(base))
        return c;
    const UScriptCode script = uscript_getScript(base, &status);
    if (U_FAILURE(status) || (script != USCRIPT_LATIN && script != USCRIPT_GREEK))
        return c;
    while (i < n) {
        UChar32 mark;
        U16_NEXT(out, i, n, mark);
        if (u_charType(mark) != U_NON_SPACING_MARK)
            return c;
    }
    return base;
}

// The case table of a locale (null for the root), upper or lower case, with
// or without accents: every character that changes, with its replacement.
CaseMap BuildCaseMap(const char* locale, bool upper, bool withAccents)
{
    const bool turkic = locale != nullptr;
    CaseMap map;
    for (UChar32 c = 0; c <= kLastUnit; ++c) {
        if (IsSurrogate(c))
            continue;
        UChar32 result = MapCase(c, locale, upper);
        if (!withAccents)
            result = MapCase(WithoutAccents(result, turkic), locale, upper);
        if (result != c && result <= kLastUnit && !IsSurrogate(result))
            map[static_cast<uint16_t>(c)] = static_cast<uint16_t>(result);
    }
    return map;
}

struct Range {
    uint16_t first;
    std::vector<uint16_t> replacements;
    uint16_t Last() const { return static_cast<uint16_t>(first + replacements.size() - 1); }
};

std::vector<Range> BuildRanges(const CaseMap& map)
{
    std::vector<Range> ranges;
    for (const auto& [c, replacement] : map) {
        if (ranges.empty() || c - ranges.back().Last() > kMaxGap + 1) {
            ranges.push_back(Range{c, {}});
        } else {
            for (UChar32 skipped = ranges.back().Last() + 1; skipped < c; ++skipped)
                ranges.back().replacements.push_back(static_cast<uint16_t>(skipped));
        }
        ranges.back().replacements.push_back(replacement);
    }
    return ranges;
}

// Pairs {first, last} of the characters that satisfy a test.
std::vector<std::pair<uint16_t, uint16_t>> BuildSet(const std::function<bool(UChar32)>& contains)
{
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    bool open = false;
    for (UChar32 c = 0; c <= kLastUnit; ++c) {
        const bool in = !IsSurrogate(c) && contains(c);
        if (in && !open)
            pairs.emplace_back(static_cast<uint16_t>(c), static_cast<uint16_t>(c));
        else if (in)
            pairs.back().second = static_cast<uint16_t>(c);
        open = in;
    }
    return pairs;
}

bool IsLineBreakAfter(UChar32 c)
{
    switch (u_getIntPropertyValue(c, UCHAR_LINE_BREAK)) {
    case U_LB_SPACE:
    case U_LB_BREAK_AFTER:
    case U_LB_HYPHEN:
    case U_LB_BREAK_BOTH:
    case U_LB_ZWSPACE:
    case U_LB_MANDATORY_BREAK:
    case U_LB_CARRIAGE_RETURN:
    case U_LB_LINE_FEED:
    case U_LB_NEXT_LINE:
    case U_LB_IDEOGRAPHIC:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
        return true;
    default:
        return false;
    }
}

std::string Hex4(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

class SourceWriter {
public:
    void CaseTable(const char* type, int16_t id, const char* name, const CaseMap& map, std::string& error)
    {
        const std::vector<Range> ranges = BuildRanges(map);
        if (ranges.size() > kMaxCount) {
            error = std::string("too many ranges in ") + type;
            return;
        }
        fOut << "resource '" << type << "' " << id << " \"" << name << "\"\n";
        fOut << "    word " << ranges.size() << "\n";
        for (const Range& range : ranges) {
            fOut << "    word 0x" << Hex4(range.first) << "\n";
            fOut << "    word 0x" << Hex4(range.Last()) << "\n";
            for (size_t i = 0; i < range.replacements.size(); i += 16) {
                fOut << "    hex \"";
                for (size_t j = i; j < range.replacements.size() && j < i + 16; ++j)
                    fOut << Hex4(range.replacements[j]);
                fOut << "\"\n";
            }
        }
        fOut << "end\n\n";
    }

    void CharSet(int16_t id, const char* name, const std::function<bool(UChar32)>& contains,
        std::string& error)
    {
        const auto pairs = BuildSet(contains);
        if (pairs.size() > kMaxCount) {
            error = "too many pairs in a character set";
            return;
        }
        fOut << "resource 'uset' " << id << " \"" << name << "\"\n";
        fOut << "    word " << pairs.size() << "\n";
        for (const auto& [first, last] : pairs)
            fOut << "    word 0x" << Hex4(first) << "\n    word 0x" << Hex4(last) << "\n";
        fOut << "end\n\n";
    }

    void Comment(const std::string& text) { fOut << "# " << text << "\n"; }
    std::string Text() const { return fOut.str(); }

private:
    std::ostringstream fOut;
};

void WriteCaseTables(SourceWriter& writer, int16_t id, const char* locale, std::string& error)
{
    writer.CaseTable("uprn", id, "Upper case without accents", BuildCaseMap(locale, true, false), error);
    writer.CaseTable("upra", id, "Upper case", BuildCaseMap(locale, true, true), error);
    writer.CaseTable("lwrn", id, "Lower case without accents", BuildCaseMap(locale, false, false), error);
    writer.CaseTable("lwra", id, "Lower case", BuildCaseMap(locale, false, true), error);
}

// The dialect ids of a language: its default dialect and every dialect of
// it that the dialect table knows.
std::vector<int16_t> DialectsOf(int32_t primaryLanguage)
{
    std::vector<int16_t> ids = {static_cast<int16_t>(primaryLanguage | 0x400)};
    const VDialectEntry* table = nullptr;
    const int32_t count = GetDialectTable(&table);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = table[i].languageId;
        bool known = false;
        for (int16_t seen : ids)
            known = known || seen == id;
        if ((id & 0x3FF) == primaryLanguage && !known && id <= INT16_MAX)
            ids.push_back(static_cast<int16_t>(id));
    }
    return ids;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kq_intltables <output.r>\n");
        return 2;
    }
    const std::filesystem::path output = argv[1];
    std::error_code fsError;
    if (output.has_parent_path())
        std::filesystem::create_directories(output.parent_path(), fsError);

    SourceWriter writer;
    std::string error;
    writer.Comment("Generated by kq_intltables from ICU " U_ICU_VERSION "; do not edit.");
    writer.Comment("Case tables and character sets of the international manager.");
    writer.Comment("");
    WriteCaseTables(writer, 0, nullptr, error);
    for (const TurkicLanguage& language : kTurkicLanguages) {
        for (int16_t id : DialectsOf(language.primaryLanguage))
            WriteCaseTables(writer, id, language.locale, error);
    }
    writer.CharSet(0, "Letters", [](UChar32 c) { return u_isalpha(c) != 0; }, error);
    writer.CharSet(1, "Decimal digits", [](UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; },
        error);
    writer.CharSet(2, "Line break after", IsLineBreakAfter, error);
    writer.CharSet(3, "White space", [](UChar32 c) { return u_isUWhiteSpace(c) != 0; }, error);
    if (!error.empty()) {
        std::fprintf(stderr, "kq_intltables: %s\n", error.c_str());
        return 1;
    }
    if (!WriteFile(output, writer.Text())) {
        std::fprintf(stderr, "kq_intltables: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
