// The structure's help tips in a real local structure file: the index's
// bytes, the manager's add, rename, text change and delete (kept in the
// file: a manager opened afresh reads them back), the default name of a
// tip added without one, string-list references in names and texts, and
// the text a help reference shows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/files/PseudoResManager.h"
#include "language/runtime/HelpTips.h"
#include "language/runtime/tests/LanguageTestStructure.h"
#include "platform/toolbox/TbMemory.h"
#include "structure/tests/StructureFileFixture.h"

namespace help_tips_test {

class HelpTipsTest : public StructureFileTest {
protected:
    void SetUp() override
    {
        StructureFileTest::SetUp();
        ASSERT_TRUE(fVocabulary.Opened());
        // The structure's string list 100: "alpha", "beta", "gamma".
        std::vector<uint8_t> list(2);
        const int16_t count = 3;
        std::memcpy(list.data(), &count, 2);
        for (const char* item : {"alpha", "beta", "gamma"}) {
            list.push_back(uint8_t(std::strlen(item)));
            list.insert(list.end(), item, item + std::strlen(item));
        }
        Handle h = TbNewHandle(int32_t(list.size()));
        std::memcpy(*h, list.data(), list.size());
        const int16_t saved = PseudoCurResFile();
        PseudoUseResFile(fRef);
        PseudoAddResource(h, FourCC("STR#"), 100);
        PseudoUseResFile(saved);
    }

    // The index as "name=number" items.
    static std::string Listing(const TipsManager& manager)
    {
        std::vector<std::string> names;
        std::vector<int16_t> numbers;
        manager.ListTips(&names, &numbers);
        std::string out;
        for (size_t i = 0; i < names.size(); ++i)
            out += (i != 0 ? " " : "") + names[i] + "=" + std::to_string(numbers[i]);
        return out;
    }

    LanguageTestStructure fVocabulary;
};

TEST(TipIndexBytesTest, EntriesReadAndWriteAsStoredAndLongNamesAreRefused)
{
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteTipIndex({{"First", 1}, {"", 300}, {"Fifteen chars..", -2}}, &bytes), 0);
    ASSERT_EQ(bytes.size(), 3u * kTipIndexEntrySize);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[kTipIndexEntrySize + 16], 1);   // 300, big-endian
    EXPECT_EQ(bytes[kTipIndexEntrySize + 17], 44);
    // A byte past the last whole entry is no entry; a name byte above 15
    // reads 15 characters.
    bytes.push_back(7);
    bytes[kTipIndexEntrySize] = 200;
    const std::vector<TipIndexEntry> read = ReadTipIndex(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, "First");
    EXPECT_EQ(read[1].name.size(), 15u);
    EXPECT_EQ(read[1].number, 300);
    EXPECT_EQ(read[2].name, "Fifteen chars..");
    EXPECT_EQ(read[2].number, -2);
    EXPECT_TRUE(ReadTipIndex(bytes.data(), kTipIndexEntrySize - 1).empty());
    std::vector<uint8_t> untouched = {9};
    EXPECT_EQ(WriteTipIndex({{"Sixteen chars..!", 1}}, &untouched), kErrTipNameTooLong);
    EXPECT_EQ(untouched, std::vector<uint8_t>{9});
}

TEST(TipIndexBytesTest, StringListReferencesAreAColonAndTwoNumbers)
{
    struct Case {
        const char* text;
        bool reference;
        int16_t list, item;
    };
    const Case cases[] = {
        {":100,3", true, 100, 3}, {":1,1", true, 1, 1}, {"100,3", false, 0, 0}, {":100", false, 0, 0},
        {":100,", false, 0, 0}, {":,3", false, 0, 0}, {":10a,3", false, 0, 0}, {":99999,1", false, 0, 0},
        {":1,2,3", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char pascal[256];
        pascal[0] = uint8_t(std::strlen(c.text));
        std::memcpy(pascal + 1, c.text, pascal[0]);
        int16_t list = 0, item = 0;
        EXPECT_EQ(ParseTipListRef(pascal, &list, &item), c.reference);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(item, c.item);
    }
}

TEST_F(HelpTipsTest, AddRenameChangeAndDeleteAreKeptInTheStructure)
{
    DesignTipsManager manager;
    ASSERT_TRUE(manager.Open());
    EXPECT_FALSE(manager.Open()) << "already open";
    const int32_t stamp = manager.Stamp();
    int16_t greeting = -1, unnamed = -1, third = -1;
    const std::string name = "Greeting", text = "Hello";
    ASSERT_TRUE(manager.AddTip(&greeting, &name, &text));
    ASSERT_TRUE(manager.AddTip(&unnamed, nullptr, nullptr));
    const std::string thirdName = "Third";
    ASSERT_TRUE(manager.AddTip(&third, &thirdName, nullptr));
    EXPECT_GT(greeting, 0);
    EXPECT_NE(greeting, unnamed);
    // Without a name: list 176 item 5 and the new count.
    EXPECT_EQ(Listing(manager), "Greeting=" + std::to_string(greeting) + " Tip 2=" + std::to_string(unnamed)
        + " Third=" + std::to_string(third));
    EXPECT_GT(manager.Stamp(), stamp);

    EXPECT_TRUE(manager.SetTipName(greeting, "Welcome"));
    EXPECT_FALSE(manager.SetTipName(greeting, "A name too long!")) << "16 characters";
    EXPECT_FALSE(manager.SetTipName(999, "Nobody"));
    EXPECT_FALSE(manager.SetTipText(greeting, "Hi")) << "not held";
    ASSERT_TRUE(manager.Hold(greeting));
    EXPECT_TRUE(manager.SetTipText(greeting, "Hi <there>"));
    EXPECT_EQ(manager.Release(greeting), 0);
    EXPECT_TRUE(manager.DeleteTip(unnamed));
    EXPECT_FALSE(manager.DeleteTip(unnamed));
    manager.Close();
    EXPECT_FALSE(manager.SetTipName(greeting, "Closed"));

    // A manager of its own reads what the file keeps; the deleted tip's
    // text is gone with it.
    DesignTipsManager again;
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(Listing(again), "Welcome=" + std::to_string(greeting) + " Third=" + std::to_string(third));
    std::string out;
    EXPECT_TRUE(again.GetTipTextValue(greeting, nullptr, nullptr, &out, false));
    EXPECT_EQ(out, "Hi <there>");
    EXPECT_TRUE(again.GetTipTextValue(third, nullptr, nullptr, &out, false));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(again.GetTipTextValue(unnamed, nullptr, nullptr, &out, false));
    int16_t found = -1;
    std::string foundName;
    EXPECT_TRUE(again.GetTipByIndex(2, &found, &foundName));
    EXPECT_EQ(found, third);
    EXPECT_FALSE(again.GetTipByIndex(3, &found, &foundName));
    again.Close();

    // Found by name, its text replaced; a new name adds a tip.
    EXPECT_EQ(again.FindOrAddTip("Third", "Now with text", true), third);
    const int16_t fourth = again.FindOrAddTip("Fourth", "Four", true);
    EXPECT_GT(fourth, 0);
    EXPECT_FALSE(again.IsOpen());
    EXPECT_TRUE(again.GetTipTextValue(third, nullptr, nullptr, &out, false));
    EXPECT_EQ(out, "Now with text");
}

TEST_F(HelpTipsTest, StringListReferencesGiveTheListsItems)
{
    DesignTipsManager& manager = StructureTipsManager();
    manager.MarkStale();
    ASSERT_TRUE(manager.Open());
    int16_t byName = -1, byText = -1, plain = -1;
    const std::string refName = ":100,3", name = "ByText", refText = ":100,2", plainName = "Plain",
                      plainText = "Shown as it is";
    ASSERT_TRUE(manager.AddTip(&byName, &refName, nullptr));
    ASSERT_TRUE(manager.AddTip(&byText, &name, &refText));
    ASSERT_TRUE(manager.AddTip(&plain, &plainName, &plainText));
    manager.Close();
    struct Case {
        const char* what;
        int16_t tip, list, item;
        bool resolve;
        const char* text;
    };
    const Case cases[] = {
        {"a name that is a reference", byName, 0, 0, true, "gamma"},
        {"a text that is a reference", byText, 0, 0, true, "beta"},
        {"a text kept without resolving", byText, 0, 0, false, ":100,2"},
        {"a plain text", plain, 0, 0, true, "Shown as it is"},
        {"a list and item without a tip", 0, 100, 1, true, "alpha"},
        {"an item past the list", 0, 100, 9, true, ""},
        {"nothing", 0, 0, 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tip != 0) {
            std::string out;
            int16_t list = 0, item = 0;
            (void)manager.GetTipTextValue(c.tip, &list, &item, &out, c.resolve);
            EXPECT_EQ(out, c.text);
        }
        if (c.resolve) {
            unsigned char shown[256];
            EXPECT_EQ(GetHelpTipText(c.tip, c.list, c.item, 0, 0, shown, 255), c.text[0] != 0);
            EXPECT_EQ(PascalText(shown), c.text);
        }
    }
    // The text is cut to the maximum less one.
    unsigned char shown[256];
    EXPECT_TRUE(GetHelpTipText(plain, 0, 0, 0, 0, shown, 6));
    EXPECT_EQ(PascalText(shown), "Shown");
    int16_t list = 0, item = 0;
    EXPECT_TRUE(manager.Open());
    EXPECT_TRUE(manager.GetTipListRef(byName, &list, &item));
    EXPECT_EQ(list, 100);
    EXPECT_EQ(item, 3);
    EXPECT_FALSE(manager.GetTipListRef(byText, &list, &item));
    manager.Close();
}

} // namespace help_tips_test
