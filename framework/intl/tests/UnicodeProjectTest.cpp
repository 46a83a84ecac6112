// A project setting's nine fields: names, text forms and the defaults.
#include "framework/intl/UnicodeProject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

VText Text(const char* ascii)
{
    VText text;
    text.FromAnsiCString(ascii);
    return text;
}

// GetUniChar counts from 1, hence the loop bounds. The cast keeps the low byte, so the result is
// faithful for ASCII text only.
std::string Ascii(const VString& text)
{
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out += char(text.GetUniChar(i));
    return out;
}

// An index that is refused fails the test without stopping it, and the message carries the index.
std::string Field(const UnicodeProject& project, int32_t index)
{
    VText value;
    EXPECT_TRUE(project.GetFieldValue(index, value)) << index;
    return Ascii(value);
}

} // namespace

TEST(UnicodeProject, FieldsInNumberOrderWithTheirDefaults)
{
    struct Row {
        int32_t index;
        const char* name;
        const char* defaultText;
    };
    const Row rows[] = {
        {1, "Platform", "WIN"}, {2, "DialectCode", "-2"}, {3, "DialectName", ""},
        {4, "MacCodePage", "0"}, {5, "WinCodePage", "0"}, {6, "UMacTrash", ""},
        {7, "UWinTrash", ""}, {8, "AutoCheck", "0"}, {9, "PatchEuro", "0"},
    };
    const UnicodeProject project;
    for (const Row& row : rows) {
        VText name;
        ASSERT_TRUE(UnicodeProject::GetFieldName(row.index, name)) << row.index;
        EXPECT_EQ(Ascii(name), row.name) << row.index;
        EXPECT_EQ(Field(project, row.index), row.defaultText) << row.name;
    }
    VText unused;
    // Field numbers run from 1 to 9, so 0 and 10 are the nearest numbers outside, and both getters
    // must refuse them.
    for (int32_t other : {0, 10, -1}) {
        EXPECT_FALSE(UnicodeProject::GetFieldName(other, unused)) << other;
        EXPECT_FALSE(project.GetFieldValue(other, unused)) << other;
    }
}

TEST(UnicodeProject, ReadingFields)
{
    struct Case {
        int32_t index;
        const char* text;
        const char* readBack;
    };
    // Numbers are read leniently: leading spaces are skipped and reading stops at the first
    // character that is no digit, so " -7x" gives -7, while "abc" and empty text give 0.
    const Case cases[] = {
        {1, "MAC", "MAC"},
        {1, "mac", "WIN"},   // only the exact text means Mac
        {1, "MACX", "WIN"},
        {2, "1036", "1036"},
        {2, " -7x", "-7"},
        {2, "abc", "0"},
        {3, "DC_FRENCH", "DC_FRENCH"},
        {4, "10000", "10000"},
        {5, "1252", "1252"},
        {6, "196;128;8364;219", "196;128;8364;219"},
        {7, "1;2", "1;2"},
        {8, "1", "1"},
        {9, "", "0"},
    };
    for (const Case& c : cases) {
        // A new project for each row keeps an earlier value from showing through; otherwise "mac"
        // could read back what the "MAC" row had stored.
        UnicodeProject project;
        // The result tells whether the field number exists, not whether the text made sense: "abc"
        // for a number is accepted too and stored as 0.
        EXPECT_TRUE(project.SetFieldValue(c.index, Text(c.text))) << c.index << " " << c.text;
        EXPECT_EQ(Field(project, c.index), c.readBack) << c.index << " " << c.text;
    }
    UnicodeProject project;
    EXPECT_FALSE(project.SetFieldValue(10, Text("1")));
    EXPECT_FALSE(project.SetFieldValue(0, Text("1")));
}
