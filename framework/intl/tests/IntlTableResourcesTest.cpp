// The international manager over the tables of the program's resource file
// (generated from ICU at build time): every dialect initialises, the case
// tables agree with ICU's case mapping (the Turkic dotted and dotless i with
// the Turkish dialect), the tables without accents drop Latin and Greek
// accents, and the line-break set holds the spaces and hyphens.
#include "framework/core/VIntlMgr.h"

#include "framework/core/tests/IntlTestSupport.h"
#include "framework/files/ProgramResourceFile.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <string>

using namespace intltest;

namespace {

std::string Hex(uint16_t c)
{
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", c);
    return text;
}

// ICU's one-unit mapping: the locale's own where it differs from the root's
// and stays one unit, else the simple mapping.
uint16_t IcuCase(uint16_t c, const char* locale, bool upper)
{
    const UChar source[1] = {c};
    UChar own[8];
    UChar root[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = upper ? u_strToUpper(own, 8, source, 1, locale, &status)
                            : u_strToLower(own, 8, source, 1, locale, &status);
    const int32_t m = upper ? u_strToUpper(root, 8, source, 1, "", &status)
                            : u_strToLower(root, 8, source, 1, "", &status);
    if (U_SUCCESS(status) && n == 1 && (m != 1 || own[0] != root[0]))
        return own[0];
    const UChar32 simple = upper ? u_toupper(c) : u_tolower(c);
    return simple <= 0xFFFF ? uint16_t(simple) : c;
}

uint16_t Upper(VIntlMgr& manager, uint16_t c, bool variant)
{
    manager.ToUpperChar(&c, variant);
    return c;
}

uint16_t Lower(VIntlMgr& manager, uint16_t c, bool variant)
{
    manager.ToLowerChar(&c, variant);
    return c;
}

class ProgramTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseGeneratedConverters();
        SetProgramResourceFile(KQ_PROGRAM_RESOURCE_FILE);
        fRefNum = OpenProgramResourceFile();
        ASSERT_NE(fRefNum, -1) << KQ_PROGRAM_RESOURCE_FILE;
    }
    void TearDown() override
    {
        if (fRefNum != -1)
            TbCloseResFile(fRefNum);
        SetProgramResourceFile(nullptr);
        SetConverterFolder("");
    }

    int16_t fRefNum = -1;
};

// A sample of characters of the scripts the tables must cover.
const uint16_t kSamples[] = {
    'a', 'z', 'A', 'Z', '0', '@', '[', '{',                 // ASCII
    0xB5, 0xC0, 0xC9, 0xDE, 0xDF, 0xE9, 0xF7, 0xFF,          // Latin-1
    0x0100, 0x0131, 0x0130, 0x0178, 0x01C5, 0x1E9E,          // Latin extended
    0x0391, 0x03A3, 0x03B1, 0x03C2, 0x03C9, 0x0386, 0x03AC,  // Greek
    0x0410, 0x0416, 0x0430, 0x0436, 0x0401, 0x0451, 0x0419,  // Cyrillic
    0x0531, 0x0561, 0x10A0, 0x24B6, 0xFF21, 0xFF41,          // others
    0x4E00, 0x3042, 0xD800, 0xFFFF,
};

} // namespace

TEST_F(ProgramTables, InitSucceedsForEveryDialect)
{
    const int32_t dialects[] = {1033, 2057, 1036, 3084, 1031, 2055, 1034, 3082, 1040, 1043, 1053,
        1044, 1030, 1035, 2070, 1046, 1055, 1032, 1049, 1058, 1045, 1029, 1038, 1063, 1062, 1061,
        1050, 1048, 1037, 1025, 1054, 1066, 1041, 2052, 1028, 1042};
    for (int32_t dialect : dialects) {
        VIntlMgr manager;
        EXPECT_EQ(manager.Init(dialect), 0) << dialect;
        EXPECT_EQ(manager.Dialect(), dialect);
    }
}

TEST_F(ProgramTables, StartupDialectIsKept)
{
    InitIntlManager(1036);
    ASSERT_NE(GetDefaultIntlMgr(), nullptr);
    EXPECT_EQ(GetDefaultIntlMgr()->Dialect(), 1036);
    VIntlMgr* turkish = GetIntlMgr(1055);
    ASSERT_NE(turkish, nullptr);
    EXPECT_EQ(turkish->Dialect(), 1055);
    turkish->Release();
    ShutdownIntlManager();
}

// With the variant flag set, every unit of the plane maps as ICU's simple
// case mapping says.
TEST_F(ProgramTables, CaseWithAccentsIsIcuSimpleMapping)
{
    VIntlMgr manager;
    ASSERT_EQ(manager.Init(1033), 0);
    int32_t faults = 0;
    for (uint32_t c = 0; c <= 0xFFFF && faults < 10; ++c) {
        const uint16_t unit = uint16_t(c);
        const UChar32 upper = u_toupper(UChar32(c));
        const UChar32 lower = u_tolower(UChar32(c));
        const uint16_t wantUpper = upper <= 0xFFFF ? uint16_t(upper) : unit;
        const uint16_t wantLower = lower <= 0xFFFF ? uint16_t(lower) : unit;
        if (Upper(manager, unit, true) != wantUpper || Lower(manager, unit, true) != wantLower) {
            ++faults;
            ADD_FAILURE() << Hex(unit) << ": upper " << Hex(Upper(manager, unit, true)) << " (ICU "
                          << Hex(wantUpper) << "), lower " << Hex(Lower(manager, unit, true)) << " (ICU "
                          << Hex(wantLower) << ")";
        }
    }
}

TEST_F(ProgramTables, CaseAgreesWithIcuPerDialect)
{
    struct Dialect {
        int32_t id;
        const char* locale;
    };
    const Dialect dialects[] = {{1033, ""}, {1036, ""}, {1049, ""}, {1032, ""}, {1055, "tr"}};
    for (const Dialect& dialect : dialects) {
        VIntlMgr manager;
        ASSERT_EQ(manager.Init(dialect.id), 0) << dialect.id;
        for (uint16_t c : kSamples) {
            EXPECT_EQ(Upper(manager, c, true), IcuCase(c, dialect.locale, true)) << dialect.id << " " << Hex(c);
            EXPECT_EQ(Lower(manager, c, true), IcuCase(c, dialect.locale, false)) << dialect.id << " " << Hex(c);
        }
    }
}

// Both variants: the dotted capital I is a letter of the Turkish alphabet,
// not an accent; elsewhere the table without accents drops its dot.
TEST_F(ProgramTables, TurkishHasDottedAndDotlessI)
{
    struct Case {
        int32_t dialect;
        uint16_t c;
        uint16_t upper;
        uint16_t lower;
        uint16_t upperWithoutAccents;
    };
    const Case cases[] = {
        {1055, 'i', 0x0130, 'i', 0x0130},
        {1055, 'I', 'I', 0x0131, 'I'},
        {1055, 0x0130, 0x0130, 'i', 0x0130},
        {1055, 0x0131, 'I', 0x0131, 'I'},
        {1033, 'i', 'I', 'i', 'I'},
        {1033, 'I', 'I', 'i', 'I'},
        {1033, 0x0130, 0x0130, 'i', 'I'},
        {1033, 0x0131, 'I', 0x0131, 'I'},
    };
    for (const Case& c : cases) {
        VIntlMgr manager;
        ASSERT_EQ(manager.Init(c.dialect), 0);
        EXPECT_EQ(Upper(manager, c.c, true), c.upper) << c.dialect << " " << Hex(c.c);
        EXPECT_EQ(Lower(manager, c.c, true), c.lower) << c.dialect << " " << Hex(c.c);
        EXPECT_EQ(Upper(manager, c.c, false), c.upperWithoutAccents) << c.dialect << " " << Hex(c.c);
        EXPECT_EQ(Lower(manager, c.c, false), c.lower) << c.dialect << " " << Hex(c.c);
    }
}

// With the variant flag clear, Latin and Greek letters lose their accents;
// Cyrillic letters and letters without a decomposition keep their form.
TEST_F(ProgramTables, CaseWithoutAccentsDropsLatinAndGreekAccents)
{
    struct Case {
        int32_t dialect;
        uint16_t c;
        uint16_t upper;
        uint16_t lower;
    };
    const Case cases[] = {
        {1036, 0xE9, 'E', 'e'},          // e acute
        {1036, 0xC9, 'E', 'e'},          // E acute
        {1036, 0xFF, 'Y', 'y'},          // y diaeresis
        {1036, 'a', 'A', 'a'},
        {1031, 0xDF, 0xDF, 0xDF},        // sharp s has no one-unit capital
        {1031, 0xFC, 'U', 'u'},          // u diaeresis
        {1053, 0xF8, 0xD8, 0xF8},        // o stroke: no decomposition
        {1032, 0x03AC, 0x0391, 0x03B1},  // alpha tonos
        {1032, 0x0390, 0x0399, 0x03B9},  // iota dialytika tonos
        {1049, 0x0439, 0x0419, 0x0439},  // short i keeps its breve
        {1049, 0x0451, 0x0401, 0x0451},  // yo keeps its diaeresis
        {1055, 0x015F, 'S', 's'},        // s cedilla
        {1055, 'i', 0x0130, 'i'},        // the dot of the Turkish capital is no accent
    };
    for (const Case& c : cases) {
        VIntlMgr manager;
        ASSERT_EQ(manager.Init(c.dialect), 0);
        EXPECT_EQ(Upper(manager, c.c, false), c.upper) << c.dialect << " " << Hex(c.c);
        EXPECT_EQ(Lower(manager, c.c, false), c.lower) << c.dialect << " " << Hex(c.c);
    }
}

TEST_F(ProgramTables, CaseMapsWholeTextsInPlace)
{
    VIntlMgr manager;
    ASSERT_EQ(manager.Init(1036), 0);
    uint16_t text[] = {'E', 't', 0xE9, ' ', 0x0436, '1'};
    manager.ToUpperChars(text, 6, true);
    const uint16_t upper[] = {'E', 'T', 0xC9, ' ', 0x0416, '1'};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(text[i], upper[i]) << i;
    manager.ToLowerChars(text, 6, false);
    const uint16_t lower[] = {'e', 't', 'e', ' ', 0x0436, '1'};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(text[i], lower[i]) << i;
}

TEST_F(ProgramTables, CharacterSets)
{
    VIntlMgr manager;
    ASSERT_EQ(manager.Init(1033), 0);
    struct Case {
        uint16_t c;
        bool lineBreak;
        bool letter;
        bool digit;
        bool space;
    };
    const Case cases[] = {
        {' ', true, false, false, true},
        {'-', true, false, false, false},
        {'\t', true, false, false, true},
        {'\r', true, false, false, true},
        {0x00AD, true, false, false, false},  // soft hyphen
        {0x2014, true, false, false, false},  // em dash
        {0x200B, true, false, false, false},  // zero width space
        {0x3000, true, false, false, true},   // ideographic space
        {0x4E00, true, true, false, false},   // ideograph
        {'a', false, true, false, false},
        {'Z', false, true, false, false},
        {0xE9, false, true, false, false},
        {0x0436, false, true, false, false},
        {0x03B1, false, true, false, false},
        {'7', false, false, true, false},
        {0x0663, false, false, true, false},  // Arabic-Indic three
        {0x00A0, false, false, false, true},  // no-break space
        {'.', false, false, false, false},
        {0xD800, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.IsLineBreakChar(c.c), c.lineBreak) << Hex(c.c);
        EXPECT_EQ(manager.IsInCharSet0(c.c), c.letter) << Hex(c.c);
        EXPECT_EQ(manager.IsInCharSet1(c.c), c.digit) << Hex(c.c);
        EXPECT_EQ(manager.IsInCharSet3(c.c), c.space) << Hex(c.c);
    }
}
