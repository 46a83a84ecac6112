// The international services on string values: comparison of strings of
// any character set, code-page bytes into a string, language names.
#include "framework/core/IntlTables.h"
#include "framework/core/VIntlManagerRoot.h"
#include "framework/core/VIntlMgr.h"
#include "framework/core/VMacText.h"
#include "framework/core/VText.h"
#include "framework/core/tests/IntlTestSupport.h"

#include <gtest/gtest.h>

using namespace intltest;

namespace {

// Runs the services that work on whole strings: comparison, conversion from a code page, and
// look-ups of language names, named dialects and character sets. The fixture sets the converter
// folder and a manager for dialect 1033 before each test and takes both down afterwards. Results
// land in a VText that is often reused, so its earlier content shows whether a call cleared it;
// TextOf turns it into UTF-16 for comparison.
class StringServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseGeneratedConverters();
        InitIntlManager(1033);
    }
    void TearDown() override
    {
        ShutdownIntlManager();
        SetConverterFolder("");
    }
};

std::u16string TextOf(const VString& string)
{
    std::u16string text;
    // Character positions in a VString start at 1, so the loop includes GetLength() itself; an
    // empty string gives an empty text.
    for (int32_t i = 1; i <= string.GetLength(); ++i)
        text += static_cast<char16_t>(string.GetUniChar(i));
    return text;
}

} // namespace

TEST_F(StringServices, CompareTextAcrossCharacterSets)
{
    VIntlMgr* manager = GetDefaultIntlMgr();
    VText uni;
    // The two strings differ in character set and in case. Ignoring case they are equal; with case
    // counted, the lower-case one sorts after the upper-case one.
    uni.FromCString("caf\xE9", kSourceAnsi);
    VMacText mac;
    mac.FromMacCString("CAF\x83");   // Mac 0x83 is E-acute
    EXPECT_EQ(manager->CompareText(&uni, &mac, false), 0);
    EXPECT_EQ(manager->CompareText(&uni, &mac, true), 1);

    VText empty;
    empty.FromCString("", kSourceAnsi);
    VText null;
    // A null string is not the same as an empty one: it sorts before it, and a null pointer
    // compares equal to it.
    null.SetNull(true);
    EXPECT_EQ(manager->CompareText(&null, &empty, false), -1);
    EXPECT_EQ(manager->CompareText(&empty, &null, false), 1);
    EXPECT_EQ(manager->CompareText(nullptr, &null, false), 0);
}

TEST_F(StringServices, MultiByteToUniString)
{
    VText text;
    const uint8_t sjis[] = {0x82, 0xA0, 'a'};
    // In code page 932 the bytes 82 A0 form one character, so three bytes give a length of 2.
    EXPECT_EQ(MultiByteToUniString(sjis, 3, 932, text), 2);
    EXPECT_EQ(TextOf(text), u"\u3042a");
    // Nothing produced leaves the string as it was.
    EXPECT_EQ(MultiByteToUniString(sjis, 3, 4242, text), 2);
}

TEST_F(StringServices, LanguageNamesOfDialects)
{
    VText out;
    EXPECT_TRUE(LanguageCodeOfDialect(2074, out));
    EXPECT_EQ(TextOf(out), u"HR");
    EXPECT_TRUE(LanguageNameOfDialect(1065, out));
    EXPECT_EQ(TextOf(out), u"Persian");
    // The string still holds "Persian" here, so the zero length below shows that a failed look-up
    // empties it.
    EXPECT_FALSE(LanguageCodeOfDialect(0, out));
    EXPECT_EQ(out.GetLength(), 0);
    // Takes no dialect, so the answer follows the manager's own, 1033.
    EXPECT_TRUE(gIntlManagerRoot->LanguageCodeOfDialect(out));
    EXPECT_EQ(TextOf(out), u"EN");
    SystemLanguageText(out);
    EXPECT_EQ(out.GetLength(), 0);
}

TEST_F(StringServices, NamedDialects)
{
    TableResourceFile tables;
    // Two records {s32 key, Pascal name}, then a record cut by the block's end.
    std::vector<uint8_t> list = Words({3});
    // A record is four key bytes in native order, a length byte and the characters, with no
    // terminator or padding, so "Swiss" takes 10 bytes.
    const auto addRecord = [&list](int32_t key, const char* name) {
        uint8_t bytes[4];
        std::memcpy(bytes, &key, 4);
        list.insert(list.end(), bytes, bytes + 4);
        list.push_back(static_cast<uint8_t>(std::strlen(name)));
        list.insert(list.end(), name, name + std::strlen(name));
    };
    addRecord(7, "Swiss");
    addRecord(9, "Basque");
    addRecord(11, "Cut short");
    // The last record keeps its length byte of 9 but only 6 characters, while the count at the
    // front still says 3. Listing and look-up must both ignore it.
    list.resize(list.size() - 3);
    tables.Add(kIntlDialectNames, kIntlDialectListId, list);
    tables.Update();

    std::vector<int32_t> keys;
    // The callback is a lambda without captures, so the vector reaches it through the context
    // pointer.
    GetNamedDialectList([](int32_t key, const unsigned char*, void* context) {
        static_cast<std::vector<int32_t>*>(context)->push_back(key);
    }, &keys);
    EXPECT_EQ(keys, (std::vector<int32_t>{7, 9}));
    VText name;
    EXPECT_TRUE(GetNamedDialectName(9, name));
    EXPECT_EQ(TextOf(name), u"Basque");
    EXPECT_FALSE(GetNamedDialectName(11, name));
    EXPECT_EQ(name.GetLength(), 0);
}

TEST_F(StringServices, CharsetOfADialect)
{
    TableResourceFile tables;
    EXPECT_EQ(CharsetOfLanguage(17), 128);
    EXPECT_EQ(CharsetOfLanguage(0), 0);   // the default dialect 1033: English
    ShutdownIntlManager();
    // Without a manager there is no default dialect to stand in for 0, and the answer changes from
    // 0 to 1.
    EXPECT_EQ(CharsetOfLanguage(0), 1);
    // Gives TearDown a manager to shut down again.
    InitIntlManager(1033);
}
