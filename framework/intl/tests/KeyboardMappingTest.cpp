// The keyboard-mapping data: the text forms of the file's fields, the
// comment of the dialect table, copying entries and loading settings from
// the host's older object.
#include "framework/intl/KeyboardMapping.h"

#include "framework/core/IntlTables.h"

#include <gtest/gtest.h>

#include <string>

namespace KeyboardMappingTest_local {

namespace {

// Covers the conversions between stored values and their text forms, then the settings object that
// gathers them. Mode texts are checked in both directions, numbers only from text to value, and
// the comment against the dialect table it is generated from. The settings tests start from the
// defaults and load an older host object over them, which shows which values are replaced and
// which stay.
VText Text(const char* ansi)
{
    VText text;
    text.FromAnsiCString(ansi);
    return text;
}

// Suited to ASCII only, as each unit is cut to its low byte; positions in a VString start at 1.
std::string Ascii(const VString& text)
{
    std::string out;
    for (int32_t i = 1; i <= text.GetLength(); ++i)
        out += char(text.GetUniChar(i));
    return out;
}

} // namespace

TEST(KeyboardMappingText, ModeTextRoundTrip)
{
    struct Row {
        int16_t mode;
        const char* text;
    };
    const Row rows[] = {{0, "None"}, {1, "By Name"}, {2, "By ID"}};
    for (const Row& row : rows) {
        VText text;
        ASSERT_TRUE(KeyboardMappingModeText(row.mode, text)) << "mode " << row.mode;
        EXPECT_EQ(Ascii(text), row.text) << "mode " << row.mode;
        EXPECT_EQ(KeyboardMappingModeOfText(text), row.mode) << "mode " << row.mode;
    }
    // The text is filled beforehand to show that a failed call leaves the output as it was, so
    // callers have to test the result before using the text.
    VText untouched = Text("kept");
    EXPECT_FALSE(KeyboardMappingModeText(7, untouched)) << "another stored value has no text";
    EXPECT_EQ(Ascii(untouched), "kept");
}

TEST(KeyboardMappingText, ModeOfOtherTextsIsNone)
{
    // A text must match in full: a missing space, an extra letter or a leading blank all give mode
    // 0. Since "None" gives 0 as well, the result cannot tell an unknown text from a real "None".
    const char* others[] = {"", "None", "ByName", "By IDs", "Name", " By ID"};
    for (const char* other : others)
        EXPECT_EQ(KeyboardMappingModeOfText(Text(other)), kKeyboardMappingNone) << '"' << other << '"';
    // Case is the one difference that is tolerated.
    EXPECT_EQ(KeyboardMappingModeOfText(Text("by name")), kKeyboardMappingByName);
}

TEST(KeyboardMappingText, NumbersReadLikeAtolOnFifteenCharacters)
{
    struct Row {
        const char* text;
        int32_t expected;
    };
    // Leading blanks and a sign are accepted, reading stops at the first character that is no
    // digit, and text without a number gives 0. In the long row, 11 zeros and "1234" use up the 15
    // characters, so "567" is ignored. The last row is the largest int32_t.
    const Row rows[] = {
        {"1036", 1036},
        {"-2", -2},
        {"  42", 42},
        {"+7", 7},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"000000000001234567", 1234},    // only the first 15 characters count
        {"2147483647", 2147483647},
    };
    for (const Row& row : rows)
        EXPECT_EQ(KeyboardMappingNumberOfText(Text(row.text)), row.expected) << '"' << row.text << '"';
}

TEST(KeyboardMappingText, CommentListsEveryDialectInTableOrder)
{
    VText comment;
    KeyboardMappingComment(comment);
    const std::string text = Ascii(comment);
    const VDialectEntry* table = nullptr;
    const int32_t count = GetDialectTable(&table);
    // The expected text is built from the same table, so it would match even if entries were lost.
    // The fixed count catches that and has to be changed along with the table.
    ASSERT_EQ(count, 105);
    std::string expected;
    for (int32_t i = 0; i < count; ++i)
        expected += std::string(table[i].name) + " = " + std::to_string(table[i].languageId) + "\r\n";
    EXPECT_EQ(text, expected);
}

TEST(KeyboardMappingSettings, DefaultsAndCopiesFromTheHostObject)
{
    VKeyboardSettingsV2 settings;
    EXPECT_EQ(settings.Version(), 2);
    EXPECT_EQ(settings.SwitchingEnabled(), 1);
    EXPECT_EQ(settings.KeyboardSync(), -1);
    EXPECT_TRUE(settings.Entries().IsEmpty());

    VKeyboardSettings host;
    host.SetVersion(5);
    host.SetSwitchingEnabled(0);
    auto* entry = new VKeyboardInfo_old();
    entry->SetKeyboardName(Text("French"));
    entry->SetKeyboardId(1036);
    entry->SetDialectCode(1036);
    entry->SetDialectName(Text("DC_FRENCH"));
    entry->SetMappingMode(kKeyboardMappingById);
    host.Entries().AddTail(entry);

    settings.LoadFromSettings(host);
    EXPECT_EQ(settings.Version(), 5);
    EXPECT_EQ(settings.SwitchingEnabled(), 0);
    // Loading leaves this at its default of -1.
    EXPECT_EQ(settings.KeyboardSync(), -1) << "the older object has no sync value";
    ASSERT_EQ(settings.Entries().GetCount(), 1);
    // List positions count from 1, unlike the entry indexes of the host's record, which count from
    // 0.
    const VKeyboardInfo* copy = settings.Entries().GetAt(1);
    EXPECT_NE(copy, entry) << "the settings own copies";
    EXPECT_EQ(Ascii(copy->KeyboardName()), "French");
    EXPECT_EQ(copy->KeyboardId(), 1036);
    EXPECT_EQ(Ascii(copy->DialectName()), "DC_FRENCH");
    EXPECT_EQ(copy->MappingMode(), kKeyboardMappingById);
}

TEST(KeyboardMappingSettings, NewEntryDefaults)
{
    VKeyboardInfo entry;
    EXPECT_EQ(entry.KeyboardId(), 0);
    // The dialect code starts at -2 while the keyboard id starts at 0, so comparing the code with
    // 0 does not find a new entry.
    EXPECT_EQ(entry.DialectCode(), -2);
    EXPECT_EQ(entry.MappingMode(), kKeyboardMappingNone);
    EXPECT_EQ(entry.KeyboardName().GetLength(), 0);
}

} // namespace KeyboardMappingTest_local
