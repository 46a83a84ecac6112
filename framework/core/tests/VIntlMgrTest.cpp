// The manager's conversions checked against the code pages the converter
// files are made from (ICU's converters and the mappings taken from Perl's
// Encode) for every byte and every UTF-16 unit of every code page the
// scripts name, its limits, its comparisons and its case and character-set
// tables.
#include "framework/core/VIntlMgr.h"

#include "framework/core/IntlTables.h"
#include "framework/core/VIntlConverterData.h"
#include "framework/core/tests/IntlTestSupport.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <map>
#include <utility>

using namespace intltest;

namespace {

// The converter's deliberate departures from the code pages: Mac Roman
// 0xC3 and 0xDA stand for the superscript two and the one-half sign, and
// Shift-JIS writes the yen sign as 0x81 0x8F.
const std::map<std::pair<int32_t, uint8_t>, uint16_t> kDecodeExceptions = {
    {{10000, 0xC3}, 0x00B2},
    {{10000, 0xDA}, 0x00BD},
};
const std::map<std::pair<int32_t, uint16_t>, std::vector<uint8_t>> kEncodeExceptions = {
    {{10000, 0x00B2}, {0xC3}},
    {{10000, 0x00BD}, {0xDA}},
    {{932, 0x00A5}, {0x81, 0x8F}},
};

enum class Side { kMac, kAnsi };

const char* SideName(Side side)
{
    return side == Side::kMac ? "Mac" : "ANSI";
}

class ManagerConversions : public ::testing::Test {
protected:
    void SetUp() override { UseGeneratedConverters(); }
    void TearDown() override { SetConverterFolder(""); }

    static std::vector<uint16_t> Decode(VIntlMgr& manager, Side side, const std::vector<uint8_t>& bytes,
        bool* ok)
    {
        std::vector<uint16_t> units(bytes.size() + 4);
        const uint8_t* source = bytes.data();
        uint16_t* destination = units.data();
        const int32_t length = static_cast<int32_t>(bytes.size());
        *ok = side == Side::kMac
            ? manager.MacToUnicode(&source, &destination, units.data() + units.size(), length)
            : manager.AnsiToUnicode(&source, &destination, units.data() + units.size(), length);
        units.resize(static_cast<size_t>(destination - units.data()));
        return units;
    }

    static std::vector<uint8_t> Encode(VIntlMgr& manager, Side side, const std::vector<uint16_t>& units,
        bool* ok)
    {
        std::vector<uint8_t> bytes(units.size() * 2 + 4);
        const uint16_t* source = units.data();
        uint8_t* destination = bytes.data();
        const int32_t count = static_cast<int32_t>(units.size());
        *ok = side == Side::kMac
            ? manager.UnicodeToMac(&source, &destination, bytes.data() + bytes.size(), count)
            : manager.UnicodeToAnsi(&source, &destination, bytes.data() + bytes.size(), count);
        bytes.resize(static_cast<size_t>(destination - bytes.data()));
        return bytes;
    }
};

std::vector<uint8_t> IcuUtf8(const std::vector<uint16_t>& units)
{
    char out[16];
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out, sizeof out, &length, reinterpret_cast<const UChar*>(units.data()),
        static_cast<int32_t>(units.size()), &status);
    return U_SUCCESS(status) ? std::vector<uint8_t>(out, out + length) : std::vector<uint8_t>();
}

} // namespace

// Every byte of every code page: decoded as its code page decodes it (a
// byte without a character becomes U+FFFD), then through UTF-8 and back to
// the same byte when the code page writes the character with that byte.
TEST_F(ManagerConversions, EveryByteMatchesItsCodePageAndRoundTrips)
{
    for (const ScriptSample& sample : kScriptSamples) {
        VIntlMgr manager;
        (void)manager.Init(sample.language);   // set up all the same, tables or not
        ASSERT_NE(manager.Converter(), nullptr) << "script " << sample.script;
        ASSERT_TRUE(manager.Converter()->IsFromFile()) << "script " << sample.script;
        for (Side side : {Side::kMac, Side::kAnsi}) {
            const int32_t codePage = side == Side::kMac ? MacCodePageOf(sample.script)
                                                        : ScriptInfoAt(sample.script)->windowsCodePage;
            SourceCodePage source(codePage);
            ASSERT_TRUE(source.IsOpen()) << "code page " << codePage;
            for (int32_t b = 0; b < 256; ++b) {
                const std::vector<uint8_t> bytes = {static_cast<uint8_t>(b)};
                uint16_t expected = source.DecodedUnit(bytes);
                bool writtenBack = source.RoundTripUnit(bytes) == expected;
                const auto exception = kDecodeExceptions.find({codePage, static_cast<uint8_t>(b)});
                if (exception != kDecodeExceptions.end()) {
                    expected = exception->second;
                    writtenBack = true;
                }
                // The double-byte coders pass ASCII through.
                if (manager.IsDoubleByte() && b < 0x80) {
                    expected = static_cast<uint16_t>(b);
                    writtenBack = true;
                }
                SCOPED_TRACE(testing::Message() << SideName(side) << " code page " << codePage
                                                << " byte 0x" << std::hex << b);
                bool ok = false;
                const std::vector<uint16_t> units = Decode(manager, side, bytes, &ok);
                ASSERT_TRUE(ok);
                ASSERT_EQ(units.size(), 1u);
                EXPECT_EQ(units[0], expected);
                if (expected == 0xFFFD || !writtenBack)
                    continue;

                // UTF-16 -> UTF-8 -> UTF-16 -> the byte again.
                uint8_t utf8[8];
                const uint16_t* unitCursor = units.data();
                uint8_t* utf8End = utf8;
                ASSERT_TRUE(ConvertUTF16ToUTF8(&unitCursor, units.data() + 1, &utf8End, utf8 + 8));
                EXPECT_EQ(std::vector<uint8_t>(utf8, utf8End), IcuUtf8(units));
                uint16_t back[4];
                const uint8_t* utf8Cursor = utf8;
                uint16_t* backEnd = back;
                ASSERT_TRUE(ConvertUTF8ToUTF16(&utf8Cursor, utf8End, &backEnd, back + 4));
                ASSERT_EQ(backEnd - back, 1);
                EXPECT_EQ(back[0], units[0]);
                EXPECT_EQ(Encode(manager, side, {back[0]}, &ok), bytes);
            }
        }
    }
}

// Every UTF-16 unit of every code page: written as its code page writes it,
// '?' where the code page has no character for it.
TEST_F(ManagerConversions, EveryUnitMatchesItsCodePage)
{
    for (const ScriptSample& sample : kScriptSamples) {
        VIntlMgr manager;
        (void)manager.Init(sample.language);   // set up all the same, tables or not
        for (Side side : {Side::kMac, Side::kAnsi}) {
            const int32_t codePage = side == Side::kMac ? MacCodePageOf(sample.script)
                                                        : ScriptInfoAt(sample.script)->windowsCodePage;
            SourceCodePage source(codePage);
            int32_t failures = 0;
            for (uint32_t unit = 0; unit <= 0xFFFF && failures < 10; ++unit) {
                const uint16_t u = static_cast<uint16_t>(unit);
                if (u == 0x2028 || u == 0x2029)
                    continue;   // separators become line ends, tested apart
                std::vector<uint8_t> expected = source.FromUnicode(u);
                const auto exception = kEncodeExceptions.find({codePage, u});
                if (exception != kEncodeExceptions.end())
                    expected = exception->second;
                if (expected.empty())
                    expected = {'?'};
                if (manager.IsDoubleByte() && u < 0x80)
                    expected = {static_cast<uint8_t>(u)};
                bool ok = false;
                const std::vector<uint8_t> bytes = Encode(manager, side, {u}, &ok);
                EXPECT_TRUE(ok);
                if (bytes != expected) {
                    ++failures;
                    ADD_FAILURE() << SideName(side) << " code page " << codePage << " unit U+"
                                  << std::hex << unit;
                }
            }
        }
    }
}

// Every two-byte code of the double-byte code pages whose lead byte the
// converter knows: decoded as its code page decodes it, also where the code
// page writes the character with another code (the NEC and IBM extensions of
// Shift-JIS, the duplicates of Big5).
TEST_F(ManagerConversions, EveryDoubleByteCodeMatchesItsCodePage)
{
    for (const ScriptSample& sample : kScriptSamples) {
        VIntlMgr manager;
        (void)manager.Init(sample.language);   // set up all the same, tables or not
        if (!manager.IsDoubleByte())
            continue;
        for (Side side : {Side::kMac, Side::kAnsi}) {
            const int32_t codePage = side == Side::kMac ? MacCodePageOf(sample.script)
                                                        : ScriptInfoAt(sample.script)->windowsCodePage;
            SourceCodePage source(codePage);
            int32_t failures = 0;
            int32_t leads = 0;
            for (int32_t lead = 0x80; lead < 256 && failures < 10; ++lead) {
                const uint8_t leadByte = static_cast<uint8_t>(lead);
                if (!manager.Converter()->IsLeadByte(&leadByte, side == Side::kAnsi))
                    continue;
                ++leads;
                for (int32_t trail = 0; trail < 256; ++trail) {
                    const std::vector<uint8_t> bytes = {leadByte, static_cast<uint8_t>(trail)};
                    const uint16_t expected = source.DecodedUnit(bytes);
                    bool ok = false;
                    const std::vector<uint16_t> units = Decode(manager, side, bytes, &ok);
                    if (!ok || units != std::vector<uint16_t>{expected}) {
                        ++failures;
                        ADD_FAILURE() << SideName(side) << " code page " << codePage << " code 0x"
                                      << std::hex << (lead * 256 + trail);
                    }
                }
            }
            EXPECT_GT(leads, 0) << "code page " << codePage;
        }
    }
}

// A run of bytes of a single-byte page converts through the page's own
// table of units; one character at a time goes through the page's coder.
// Both give the same unit for every byte, in either order of the bytes.
TEST_F(ManagerConversions, RunsOfSingleBytesMatchTheCharacterCoder)
{
    std::vector<uint8_t> everyByte(512);
    for (size_t i = 0; i < 256; ++i) {
        everyByte[i] = static_cast<uint8_t>(i);
        everyByte[511 - i] = static_cast<uint8_t>(i);
    }
    int32_t pages = 0;
    for (const ScriptSample& sample : kScriptSamples) {
        VIntlMgr manager;
        (void)manager.Init(sample.language);   // set up all the same, tables or not
        if (manager.IsDoubleByte())
            continue;
        ++pages;
        for (Side side : {Side::kMac, Side::kAnsi}) {
            SCOPED_TRACE(testing::Message() << SideName(side) << " script " << sample.script);
            bool ok = false;
            const std::vector<uint16_t> run = Decode(manager, side, everyByte, &ok);
            EXPECT_TRUE(ok);
            ASSERT_EQ(run.size(), everyByte.size());
            for (size_t i = 0; i < everyByte.size(); ++i) {
                const uint8_t* s = &everyByte[i];
                uint16_t unit = 0;
                uint16_t* d = &unit;
                ASSERT_TRUE(side == Side::kMac ? manager.MacCharToUnicode(&s, &d, &unit + 1)
                                               : manager.AnsiCharToUnicode(&s, &d, &unit + 1));
                EXPECT_EQ(run[i], unit) << "byte 0x" << std::hex << int32_t(everyByte[i]);
            }
        }
    }
    EXPECT_GT(pages, 0);
}

TEST_F(ManagerConversions, LengthZeroConvertsNothing)
{
    VIntlMgr manager;
    (void)manager.Init(1033);   // set up all the same, tables or not
    const uint8_t source[1] = {'x'};
    uint16_t out[2] = {0xAAAA, 0xAAAA};
    const uint8_t* s = source;
    uint16_t* d = out;
    EXPECT_TRUE(manager.MacToUnicode(&s, &d, out + 2, 0));
    EXPECT_EQ(s, source);
    EXPECT_EQ(d, out);
    EXPECT_EQ(out[0], 0xAAAA);
}

TEST_F(ManagerConversions, SeparatorsBecomeLineEnds)
{
    VIntlMgr manager;
    (void)manager.Init(1033);   // set up all the same, tables or not
    bool ok = false;
    EXPECT_EQ(Encode(manager, Side::kAnsi, {'a', 0x2029, 'b'}, &ok),
        (std::vector<uint8_t>{0x61, 0x0D, 0x0A, 0x62}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(Encode(manager, Side::kMac, {'a', 0x2028, 'b'}, &ok),
        (std::vector<uint8_t>{0x61, 0x0D, 0x62}));
    EXPECT_EQ(Encode(manager, Side::kAnsi, {'a', 0x0D, 'b'}, &ok),
        (std::vector<uint8_t>{0x61, 0x0D, 0x62}));
}

// A character whose bytes do not all fit stops the conversion before it:
// nothing is written at or past the limit.
TEST_F(ManagerConversions, MultiByteResultNeverPassesTheLimit)
{
    struct Case {
        int32_t language;
        uint16_t unit;
        bool ansi;
        const char* what;
    };
    const Case cases[] = {
        {1041, 0x3042, false, "double-byte character, Mac"},
        {1041, 0x3042, true, "double-byte character, ANSI"},
        {1033, 0x2029, true, "paragraph separator as CR LF"},
    };
    for (const Case& c : cases) {
        VIntlMgr manager;
        (void)manager.Init(c.language);   // set up all the same, tables or not
        const uint16_t units[2] = {'a', c.unit};
        uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        const uint16_t* s = units;
        uint8_t* d = out;
        const bool ok = c.ansi ? manager.UnicodeToAnsi(&s, &d, out + 2, 2)
                               : manager.UnicodeToMac(&s, &d, out + 2, 2);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(d, out + 1) << c.what;
        EXPECT_EQ(s, units + 1) << c.what;
        EXPECT_EQ(out[1], 0xEE) << c.what;
        EXPECT_EQ(out[2], 0xEE) << c.what;
    }
}

// A lead byte at the end of the source is not paired with the byte that
// follows the range.
TEST_F(ManagerConversions, LeadByteAtSourceEndReadsNoFurther)
{
    VIntlMgr manager;
    (void)manager.Init(1041);   // set up all the same, tables or not
    const uint8_t source[3] = {0x41, 0x82, 0xA0};   // 0x82 0xA0 is a hiragana
    uint16_t out[4] = {};
    const uint8_t* s = source;
    uint16_t* d = out;
    EXPECT_TRUE(manager.MacToUnicode(&s, &d, out + 4, 2));
    EXPECT_EQ(s, source + 2);
    ASSERT_EQ(d - out, 2);
    EXPECT_EQ(out[0], 0x41);
    EXPECT_EQ(out[1], 0xFFFD);

    s = source;
    d = out;
    EXPECT_TRUE(manager.MacToUnicode(&s, &d, out + 4, 3));
    ASSERT_EQ(d - out, 2);
    EXPECT_EQ(out[1], 0x3042);
}

TEST_F(ManagerConversions, FullDestinationAnswersFalse)
{
    VIntlMgr manager;
    (void)manager.Init(1033);   // set up all the same, tables or not
    const uint8_t source[3] = {'a', 'b', 'c'};
    uint16_t out[2] = {};
    const uint8_t* s = source;
    uint16_t* d = out;
    EXPECT_FALSE(manager.MacToUnicode(&s, &d, out + 2, 3));
    EXPECT_EQ(s, source + 2);
    EXPECT_EQ(d, out + 2);
}

TEST_F(ManagerConversions, ZeroTerminatedForms)
{
    VIntlMgr manager;
    (void)manager.Init(1033);   // set up all the same, tables or not
    const uint8_t mac[] = {'A', 0x8E, 0};
    uint16_t units[8] = {};
    const uint8_t* s = mac;
    uint16_t* d = units;
    EXPECT_TRUE(manager.MacCStrToUnicode(&s, &d, units + 8));
    EXPECT_EQ(d - units, 2);
    EXPECT_EQ(units[1], 0x00E9);

    const uint16_t text[] = {0x00E9, 'b', 0};
    uint8_t bytes[2] = {};
    const uint16_t* us = text;
    uint8_t* bd = bytes;
    EXPECT_FALSE(manager.UnicodeCStrToAnsi(&us, &bd, bytes + 1));
    EXPECT_EQ(bytes[0], 0xE9);
    EXPECT_EQ(manager.UnicodeCharValueToMac(0x00E9), 0x8E);
    EXPECT_EQ(manager.MacCharValueToUnicode(0x8E), 0x00E9);
    EXPECT_EQ(manager.AnsiCharValueToUnicode(0x80), 0x20AC);
}

// --- comparisons ---

TEST(ManagerComparisons, CharsUpToC0CompareByCode)
{
    VIntlMgr manager;
    struct Case {
        uint16_t a;
        uint16_t b;
        bool exact;
        int32_t expected;
    };
    const Case cases[] = {
        {'a', 'A', false, 0},
        {'a', 'A', true, 1},
        {'A', 'b', false, -1},
        {'[', 'a', false, 1},      // 'a' folds to 'A', which is below '['
        {0xC0, 0xBF, false, 1},
        {0xC0, 'z', false, 1},     // U+00C0 weighs above every other entry
        {'x', 'x', true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.CompareChars(c.a, c.b, c.exact), c.expected)
            << std::hex << c.a << " " << c.b << " exact " << c.exact;
}

TEST(ManagerComparisons, CharsAboveC0GoThroughTheLocale)
{
    VIntlMgr manager;
    EXPECT_EQ(manager.CompareChars(0x00E9, 0x00C9, false), 0);
    EXPECT_NE(manager.CompareChars(0x00E9, 0x00C9, true), 0);
    EXPECT_EQ(manager.CompareChars(0x00E9, 0x00E9, true), 0);
    EXPECT_EQ(manager.CompareChars(0x00E9, 'f', false), -1);
    EXPECT_EQ(manager.CompareChars(0xFF21, 0x00E9, false), -1);   // fullwidth A before e-acute
}

TEST(ManagerComparisons, Strings)
{
    VIntlMgr manager;
    const uint16_t abc[] = {'A', 'b', 'c', 0};
    const uint16_t abWild[] = {'a', 'b', '@', 0};
    const uint16_t a[] = {'a', 0};
    const uint16_t empty[] = {0};
    const uint16_t ab[] = {'a', 'b', 0};
    EXPECT_EQ(manager.CompareStrings(abc, abWild, false), 0);
    EXPECT_EQ(manager.CompareStrings(a, abWild, false), -1);
    EXPECT_EQ(manager.CompareStrings(nullptr, empty, false), -1);
    EXPECT_EQ(manager.CompareStrings(empty, nullptr, false), 1);
    EXPECT_EQ(manager.CompareStrings(nullptr, nullptr, false), 0);
    EXPECT_EQ(manager.CompareStrings(ab, abc, false), -1);
    EXPECT_EQ(manager.CompareStrings(abc, ab, false), 1);
    manager.SetWildcardEnabled(false);
    EXPECT_EQ(manager.CompareStrings(abc, abWild, false), 1);
}

// --- tables from resources ---

class ManagerTables : public ::testing::Test {
protected:
    void SetUp() override { UseGeneratedConverters(); }
    void TearDown() override { SetConverterFolder(""); }
};

TEST_F(ManagerTables, CaseAndSetsComeFromTheResources)
{
    TableResourceFile tables;
    VIntlMgr manager;
    EXPECT_EQ(manager.Init(1033), 0);
    uint16_t text[] = {'a', 'b', 'd', 0xE9};
    manager.ToUpperChars(text, 4, false);
    EXPECT_EQ(text[0], 'A');
    EXPECT_EQ(text[1], 'B');
    EXPECT_EQ(text[2], 'd');
    EXPECT_EQ(text[3], 0xC9);
    uint16_t variant[] = {'a', 'b'};
    manager.ToUpperChars(variant, 2, true);
    EXPECT_EQ(variant[0], 'A');
    EXPECT_EQ(variant[1], 'b');
    uint16_t c = 'C';
    manager.ToLowerChar(&c, false);
    EXPECT_EQ(c, 'c');
    EXPECT_TRUE(manager.IsLineBreakChar(' '));
    EXPECT_TRUE(manager.IsLineBreakChar('-'));
    EXPECT_FALSE(manager.IsLineBreakChar('a'));
    EXPECT_TRUE(manager.IsInCharSet0('Q'));
    EXPECT_TRUE(manager.IsInCharSet1('7'));
    EXPECT_FALSE(manager.IsInCharSet3('7'));
}

TEST_F(ManagerTables, MissingTableAnswersTableMissing)
{
    TableResourceFile tables(/*withSets=*/false);
    VIntlMgr manager;
    EXPECT_EQ(manager.Init(1033), kIntlErrTableMissing);
    // The converter is set up all the same.
    EXPECT_EQ(manager.MacCharValueToUnicode(0x8E), 0x00E9);
}

// A case table whose range runs past the block's end maps nothing beyond it.
TEST_F(ManagerTables, DamagedCaseTableIsNotReadPastItsEnd)
{
    TableResourceFile tables;
    tables.Add(FourCC("uprn"), 1036, Words({3, 'a', 'z', 'A'}));
    tables.Update();
    VIntlMgr manager;
    (void)manager.Init(1036);   // set up all the same, tables or not
    uint16_t text[] = {'a', 'b'};
    manager.ToUpperChars(text, 2, false);
    EXPECT_EQ(text[0], 'a');
    EXPECT_EQ(text[1], 'b');
}

TEST(ManagerDialects, FlagsByPrimaryLanguage)
{
    struct Case {
        int32_t dialect;
        bool complex;
        bool rightToLeft;
    };
    const Case cases[] = {
        {1025, true, true}, {1037, true, true}, {1056, true, true}, {1065, true, true},
        {1081, true, false}, {1033, false, false}, {1041, false, false},
    };
    for (const Case& c : cases) {
        VIntlMgr manager;
        (void)manager.Init(c.dialect);   // set up all the same, tables or not
        EXPECT_EQ(manager.IsComplexScript(), c.complex) << c.dialect;
        EXPECT_EQ(manager.IsRightToLeft(), c.rightToLeft) << c.dialect;
    }
}

TEST(ManagerDialects, SpecialDialectsResolveToLanguages)
{
    VIntlMgr manager;
    (void)manager.Init(kDialectUserDefault);   // set up all the same, tables or not
    EXPECT_GT(manager.Dialect(), 0);
    (void)manager.Init(kDialectSystemDefault);   // set up all the same, tables or not
    EXPECT_GT(manager.Dialect(), 0);
    (void)manager.Init(2074);   // set up all the same, tables or not
    EXPECT_EQ(manager.Dialect(), 2074);
}
