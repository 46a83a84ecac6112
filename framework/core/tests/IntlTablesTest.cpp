// The fixed tables of scripts, languages and dialects.
#include "framework/core/IntlTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

// Checks the constant tables behind scripts, languages, dialects and character sets by looking up
// known ids and comparing the answers. The look-ups need no manager, converter folder or fixture,
// so the tests are independent of each other. Most walk a local array of cases and print the id
// that failed. Ids without an entry are included, because each look-up has its own way of saying
// so, such as -1, false, 0 or a null pointer.
TEST(IntlTables, ScriptOfLanguage)
{
    const struct {
        int32_t language;
        int32_t script;
    } cases[] = {
        {1033, 0}, {1065, 5}, {1081, -1}, {1041, 1}, {3076, 2}, {2052, 3}, {2066, 4},
        {16385, 5}, {1037, 6}, {1032, 7}, {3098, 8}, {2074, 9}, {1060, 10}, {1080, 11},
        {1048, 13}, {1054, 14}, {1066, 15}, {1055, 16}, {0, -1}, {-2, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptIndexOfLanguage(c.language), c.script) << c.language;
}

TEST(IntlTables, NoLanguageUsesTheFarsiScript)
{
    // Covers every 16-bit id. The assertion stops at the first hit instead of reporting thousands;
    // even 1065, Persian, gets script 5 in the test above.
    for (int32_t id = 0; id < 65536; ++id)
        ASSERT_NE(ScriptIndexOfLanguage(id), kScriptFarsi) << id;
}

TEST(IntlTables, ScriptInfo)
{
    // Start values that no look-up should produce: after the failed call for 1081, which has no
    // script, both numbers must still be -7.
    int32_t mac = -7;
    int32_t windows = -7;
    unsigned char name[256];
    uint8_t flag = 9;
    EXPECT_FALSE(GetScriptInfo(1081, &mac, &windows, name, &flag));
    EXPECT_EQ(mac, -7);
    EXPECT_EQ(windows, -7);

    ASSERT_TRUE(GetScriptInfo(1066, &mac, &windows, name, &flag));
    EXPECT_EQ(windows, 1258);
    // 0 means that the script has no Mac code page of its own; MacCodePageOf then falls back to
    // the Windows one.
    EXPECT_EQ(mac, 0);
    // The name is a Pascal string: name[0] holds the length, here 10, and the text starts at name
    // + 1.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "vietnamese");
    EXPECT_EQ(flag, 0);

    // The name and flag pointers may be null when a caller wants only the code pages.
    ASSERT_TRUE(GetScriptInfo(1041, &mac, &windows, nullptr, nullptr));
    EXPECT_EQ(mac, 932);
    EXPECT_EQ(windows, 932);
    EXPECT_EQ(ScriptInfoAt(17), nullptr);
    EXPECT_STREQ(ScriptInfoAt(2)->name, "chinese traditional");
}

TEST(IntlTables, EuroBytes)
{
    // A byte of 0 means that the code page has no euro, as for 10029 and 932.
    const struct {
        int32_t codePage;
        uint8_t byte;
    } cases[] = {{10000, 0xDB}, {10010, 0xDB}, {10079, 0xDB}, {10082, 0xDB}, {10006, 0x9C},
        {10007, 0xFF}, {10017, 0xFF}, {10029, 0}, {932, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(EuroByteOfMacCodePage(c.codePage), c.byte) << c.codePage;
}

TEST(IntlTables, LanguageCodes)
{
    const struct {
        int32_t dialect;
        const char* code;
        const char* name;
    } cases[] = {
        {1033, "EN", "English - American"},
        {2074, "HR", "Croatian"},   // low byte 26 finds the first entry
        {1065, "FA", "Persian"},
        {1098, "TE", "Tegulu"},
        {1125, "DIV", "Divehi"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(LanguageCodeOfId(c.dialect), c.code) << c.dialect;
        EXPECT_STREQ(LanguageNameOfId(c.dialect), c.name) << c.dialect;
    }
    EXPECT_EQ(LanguageCodeOfId(0), nullptr);

    // Room for four characters and the terminator.
    char code[5] = {};
    EXPECT_TRUE(LanguageCodeOfName("french", code));
    EXPECT_STREQ(code, "FR");
    EXPECT_TRUE(LanguageCodeOfName("ENGLISH - AMERICAN", code));
    EXPECT_STREQ(code, "EN");
    // Names match regardless of case but only as a whole: neither a shortened nor a lengthened
    // "French" is found.
    EXPECT_FALSE(LanguageCodeOfName("Frenc", code));
    EXPECT_FALSE(LanguageCodeOfName("Frenchy", code));
}

TEST(IntlTables, DialectTable)
{
    const VDialectEntry* table = nullptr;
    // Must end the test on failure, since the lines below read the table up to index 104.
    ASSERT_EQ(GetDialectTable(&table), 105);
    EXPECT_STREQ(table[0].name, "DC_AFRIKAANS");
    EXPECT_STREQ(table[104].name, "DC_VIETNAMESE");
    EXPECT_EQ(table[104].keyboardLayoutId, -31232);
    // Duplicates collapse in a set, so a final size of 105 proves that no two rows share a
    // language id.
    std::set<int32_t> ids;
    int32_t unsupported = 0;
    for (int32_t i = 0; i < 105; ++i) {
        ids.insert(table[i].languageId);
        if (table[i].supported == 0) {
            ++unsupported;
            EXPECT_EQ(std::strlen(table[i].keyboardLayoutName), 0u) << table[i].name;
        }
    }
    EXPECT_EQ(ids.size(), 105u);
    EXPECT_EQ(unsupported, 5);
}

TEST(IntlTables, CharsetOfPrimaryLanguage)
{
    const struct {
        int32_t language;
        int16_t charset;
    } cases[] = {
        {9, 0}, {17, 128}, {18, 129}, {4, 136}, {8, 161}, {31, 163}, {42, 163}, {13, 177},
        {41, 178}, {25, 204}, {80, 204}, {30, 222}, {26, 238}, {67, 238}, {73, 0}, {101, 0},
        {23, 1}, {102, 1}, {1033, 1},
    };
    // The argument must already be a primary language. 9 gives 0, but the full id 1033, whose low
    // byte is 9, is not reduced and gives 1, like the unlisted 23 and 102.
    for (const auto& c : cases)
        EXPECT_EQ(CharsetOfPrimaryLanguage(c.language), c.charset) << c.language;
}
