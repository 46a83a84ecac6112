// The settings of an import or export run: their delimiters and the stream
// the language's commands keep in a BLOB, in either byte order; a stream cut
// short or of an unknown version is refused.
#include "importexport/IE_Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace IE_SettingsTest_local {

namespace iesettingstest {

// One column of each kind the stream must tell apart: a field known by its table and field
// numbers, and a variable known by its name. Both byte order and text handling are thus exercised
// by one round trip.
IE_Settings Sample()
{
    IE_Settings settings;
    settings.table = 2;
    settings.format = kFormatXML;
    settings.titleText = "Cities";
    settings.documentPath = "/tmp/cities.xml";
    settings.applyStyleSheet = 1;
    settings.applyStyleSheetPath = "/tmp/cities.xsl";
    IE_Field number;
    number.kind = IE_FieldKind::IE_CritField;
    number.table = 2;
    number.field = 1;
    number.type = kColumnLongint;
    number.width = 10;
    IE_Field variable;
    variable.kind = IE_FieldKind::IE_VarField;
    variable.variable = "vCity";
    variable.type = kColumnAlpha;
    settings.exportColumns = {number, variable};
    return settings;
}

} // namespace iesettingstest

using namespace iesettingstest;

TEST(IE_SettingsTest, DelimitersFollowThePlatformAndTheFormat)
{
    IE_Settings settings;
    EXPECT_EQ(SlotText(settings.recordDelimiter), "\r\n");
    EXPECT_EQ(SlotText(settings.fieldDelimiter), "\t");
    // Assigning the platform or the format changes no delimiter by itself. SetDefaultDelimiters
    // derives them from the values held at that moment, so it has to be called after each change.
    settings.platform = kPlatformMac;
    settings.SetDefaultDelimiters();
    EXPECT_EQ(SlotText(settings.recordDelimiter), "\r");
    settings.format = kFormatFixedText;
    settings.SetDefaultDelimiters();
    // Fixed-width text has no field delimiter; the slot that held a tab is emptied, not left over
    // from the earlier format.
    EXPECT_EQ(SlotText(settings.fieldDelimiter), "");
}

TEST(IE_SettingsTest, TheStreamReadsBackInEitherByteOrder)
{
    std::vector<uint8_t> little;
    WriteSettings(Sample(), /*forImport=*/false, &little);
    std::vector<uint8_t> big;
    WriteSettings(Sample(), /*forImport=*/false, &big, kStreamBigEndian);
    // The byte after the stamp and the version names the order of what follows. ReadSettings takes
    // no order argument, so it must learn it from the stream.
    EXPECT_EQ(little[6], kStreamLittleEndian);
    EXPECT_EQ(big[6], kStreamBigEndian);
    EXPECT_NE(little, big);
    for (const std::vector<uint8_t>& bytes : {little, big}) {
        IE_Settings read;
        std::string problem;
        ASSERT_TRUE(ReadSettings(bytes, /*forImport=*/false, &read, &problem)) << problem;
        EXPECT_EQ(read.table, 2);
        EXPECT_EQ(read.format, kFormatXML);
        EXPECT_EQ(read.titleText, "Cities");
        EXPECT_EQ(read.documentPath, "/tmp/cities.xml");
        EXPECT_EQ(read.applyStyleSheetPath, "/tmp/cities.xsl");
        ASSERT_EQ(read.exportColumns.size(), 2u);
        EXPECT_EQ(read.exportColumns[0].field, 1);
        EXPECT_EQ(read.exportColumns[0].width, 10);
        EXPECT_EQ(read.exportColumns[1].kind, IE_FieldKind::IE_VarField);
        EXPECT_EQ(read.exportColumns[1].variable, "vCity");
        EXPECT_TRUE(read.columnsStored);
    }
}

TEST(IE_SettingsTest, CutOrUnknownStreamsAreRefused)
{
    std::vector<uint8_t> stream;
    WriteSettings(Sample(), /*forImport=*/true, &stream);
    std::vector<uint8_t> version3 = stream;
    // The version starts at offset 4, and in the default little-endian order this is its low byte,
    // so the stream now claims version 3 and is otherwise intact.
    version3[4] = 3;
    // The cut at 40 bytes leaves the version and the byte order readable, so that refusal comes
    // from the contents ending early, while the empty stream fails before there is a version to
    // judge.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"cut short", std::vector<uint8_t>(stream.begin(), stream.begin() + 40)},
        {"unknown version", version3},
        {"empty", {}},
    };
    for (const auto& [name, bytes] : cases) {
        IE_Settings read;
        std::string problem;
        EXPECT_FALSE(ReadSettings(bytes, /*forImport=*/true, &read, &problem)) << name;
        EXPECT_FALSE(problem.empty()) << name;
    }
}

} // namespace IE_SettingsTest_local

TEST(IE_SettingsTest, CharacterCodesShowAndReadBackInEachMode)
{
    const uint8_t crlf[4] = {13, 10, 0, 0};
    // Unused slots hold zero and are not shown: {13, 10, 0, 0} gives two codes, not four.
    EXPECT_EQ(FormatCharCodes(crlf, kCodesDecimal, ";"), "13;10");
    // Each code takes two digits in capitals, so 10 is written "0A".
    EXPECT_EQ(FormatCharCodes(crlf, kCodesHexadecimal, ";"), "0D;0A");
    // In character mode the codes follow each other directly; the separator passed in is not put
    // between them.
    EXPECT_EQ(FormatCharCodes(crlf, kCodesAsCharacters, ";"), "\r\n");
    struct Case {
        const char* text;
        uint8_t mode;
        uint8_t codes[4];
    };
    // Lowercase hexadecimal digits are not read, so "0d" gives 0. Without a separator "ab" yields
    // its first character alone. A decimal code wraps to one byte, 300 - 256 = 44, and a fifth
    // code is dropped.
    const Case cases[] = {{"13;10", kCodesDecimal, {13, 10, 0, 0}}, {"0D", kCodesHexadecimal, {13, 0, 0, 0}},
        {"0d", kCodesHexadecimal, {0, 0, 0, 0}}, {"ab", kCodesAsCharacters, {'a', 0, 0, 0}},
        {"a;b", kCodesAsCharacters, {'a', 'b', 0, 0}}, {"300", kCodesDecimal, {44, 0, 0, 0}},
        {"1;2;3;4;5", kCodesDecimal, {1, 2, 3, 4}}, {"", kCodesDecimal, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        // Filled with 9 so that the zeros expected in unused slots prove that the parser writes
        // all four, even for an empty text.
        uint8_t codes[4] = {9, 9, 9, 9};
        ParseCharCodes(c.text, c.mode, ";", codes);
        EXPECT_EQ(std::vector<uint8_t>(codes, codes + 4), std::vector<uint8_t>(c.codes, c.codes + 4)) << c.text;
    }
}
