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
#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/VStructure.h"

#include <map>
#include <memory>
#include <utility>

namespace HelpTipsTest_local {

namespace help_tips_test {

// Serves the resources of a structure built in memory, so that VStructure::Load can read them
// without a structure file. The constructor copies the bytes, so the vector passed in need not
// outlive the source.
class MemoryStructureSource : public VStructureSource {
public:
    explicit MemoryStructureSource(const std::vector<StructureResource>& resources)
    {
        // Resources are keyed by type and id together; if two share both, the later one replaces
        // the earlier.
        for (const StructureResource& r : resources)
            fResources[{r.type, r.id}] = r.data;
    }
    int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        const auto found = fResources.find({type, id});
        // A resource that was not supplied gives an error code, and the caller's data stays as it
        // was.
        if (found == fResources.end())
            return kErrStructureMissing;
        *data = found->second;
        return 0;
    }

private:
    std::map<std::pair<uint32_t, int16_t>, std::vector<uint8_t>> fResources;
};

// Puts a string list into the test's structure file before each test, so that references such as
// ":100,3" have something to name. The vocabulary structure is a member and so stays in place for
// the whole test.
class HelpTipsTest : public StructureFileTest {
protected:
    void SetUp() override
    {
        // The base class sets up first, because fRef, used below, comes from it.
        StructureFileTest::SetUp();
        // A fatal failure here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(fVocabulary.Opened());
        // The structure's string list 100: "alpha", "beta", "gamma".
        std::vector<uint8_t> list(2);
        // The list is a two-byte count in the host's byte order, then each item as a length byte
        // and its characters: 2 + 6 + 5 + 6 = 19 bytes for the three items.
        const int16_t count = 3;
        std::memcpy(list.data(), &count, 2);
        for (const char* item : {"alpha", "beta", "gamma"}) {
            list.push_back(uint8_t(std::strlen(item)));
            list.insert(list.end(), item, item + std::strlen(item));
        }
        Handle h = TbNewHandle(int32_t(list.size()));
        std::memcpy(*h, list.data(), list.size());
        // PseudoAddResource takes no file, so the current file is switched to fRef for the call
        // and then put back; otherwise the list could land in another file.
        const int16_t saved = PseudoCurResFile();
        PseudoUseResFile(fRef);
        PseudoAddResource(OwnedHandle(h), FourCC("STR#"), 100);
        PseudoUseResFile(saved);
    }

    // The index as "name=number" items.
    static std::string Listing(const TipsManager& manager)
    {
        // ListTips fills two parallel vectors, where the same position in both describes one tip.
        // The items come out in the manager's own order, so comparing the string checks the order
        // too.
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
    // The three entries cover an ordinary name, an empty name with a number above one byte, and a
    // name of exactly 15 characters with a negative number.
    ASSERT_EQ(WriteTipIndex({{"First", 1}, {"", 300}, {"Fifteen chars..", -2}}, &bytes), 0);
    // Entries have a fixed size however short the name is, so an entry is found by multiplying its
    // position.
    ASSERT_EQ(bytes.size(), 3u * kTipIndexEntrySize);
    EXPECT_EQ(bytes[0], 5);
    // The number comes after 16 bytes of name, one for the length and 15 for characters. 300 is 1
    // * 256 + 44, so the bytes are 1 and 44.
    EXPECT_EQ(bytes[kTipIndexEntrySize + 16], 1);   // 300, big-endian
    EXPECT_EQ(bytes[kTipIndexEntrySize + 17], 44);
    // A byte past the last whole entry is no entry; a name byte above 15
    // reads 15 characters.
    bytes.push_back(7);
    // This overwrites the length of the empty second name. The number must still read as 300
    // below, because its place does not depend on the length.
    bytes[kTipIndexEntrySize] = 200;
    const std::vector<TipIndexEntry> read = ReadTipIndex(bytes.data(), int32_t(bytes.size()));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, "First");
    EXPECT_EQ(read[1].name.size(), 15u);
    EXPECT_EQ(read[1].number, 300);
    EXPECT_EQ(read[2].name, "Fifteen chars..");
    EXPECT_EQ(read[2].number, -2);
    // One byte short of a whole entry reads as no entries at all.
    EXPECT_TRUE(ReadTipIndex(bytes.data(), kTipIndexEntrySize - 1).empty());
    // The 9 is there to show that a refused write leaves the caller's bytes alone.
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
    // The whole text must match: a missing number, a letter among the digits, or a third number
    // makes it ordinary text. ":99999,1" is refused because 99999 does not fit an int16_t, whose
    // largest value is 32767.
    const Case cases[] = {
        {":100,3", true, 100, 3}, {":1,1", true, 1, 1}, {"100,3", false, 0, 0}, {":100", false, 0, 0},
        {":100,", false, 0, 0}, {":,3", false, 0, 0}, {":10a,3", false, 0, 0}, {":99999,1", false, 0, 0},
        {":1,2,3", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The parser takes a Pascal string, with its length in byte 0 and no terminating zero, so
        // the text may have at most 255 characters.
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
    // The refused second Open leaves the manager open, and the adds below go on using it.
    EXPECT_FALSE(manager.Open()) << "already open";
    // Kept so that the check after the adds can show that changing the tips raises the stamp.
    const int32_t stamp = manager.Stamp();
    int16_t greeting = -1, unnamed = -1, third = -1;
    const std::string name = "Greeting", text = "Hello";
    ASSERT_TRUE(manager.AddTip(&greeting, &name, &text));
    // Both name and text may be null. The name then becomes "Tip 2", since this is the second tip.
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
    // The text can be set only while the tip is held, so Hold comes before the change and Release
    // after it. Renaming needs no hold.
    EXPECT_FALSE(manager.SetTipText(greeting, "Hi")) << "not held";
    ASSERT_TRUE(manager.Hold(greeting));
    EXPECT_TRUE(manager.SetTipText(greeting, "Hi <there>"));
    EXPECT_EQ(manager.Release(greeting), 0);
    EXPECT_TRUE(manager.DeleteTip(unnamed));
    // The number is no longer known once the tip is deleted, so a second delete fails.
    EXPECT_FALSE(manager.DeleteTip(unnamed));
    manager.Close();
    EXPECT_FALSE(manager.SetTipName(greeting, "Closed"));

    // A manager of its own reads what the file keeps; the deleted tip's
    // text is gone with it.
    DesignTipsManager again;
    ASSERT_TRUE(again.Open());
    // Deleting the middle tip neither renumbers the others nor changes their order.
    EXPECT_EQ(Listing(again), "Welcome=" + std::to_string(greeting) + " Third=" + std::to_string(third));
    std::string out;
    EXPECT_TRUE(again.GetTipTextValue(greeting, nullptr, nullptr, &out, false));
    EXPECT_EQ(out, "Hi <there>");
    // A tip added without a text still succeeds and gives an empty one, while the deleted tip
    // below fails. The return value, not the text, tells the two apart.
    EXPECT_TRUE(again.GetTipTextValue(third, nullptr, nullptr, &out, false));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(again.GetTipTextValue(unnamed, nullptr, nullptr, &out, false));
    int16_t found = -1;
    std::string foundName;
    // Positions count from 1: with two tips left, 2 is the last and 3 is past the end.
    EXPECT_TRUE(again.GetTipByIndex(2, &found, &foundName));
    EXPECT_EQ(found, third);
    EXPECT_FALSE(again.GetTipByIndex(3, &found, &foundName));
    again.Close();

    // Found by name, its text replaced; a new name adds a tip.
    EXPECT_EQ(again.FindOrAddTip("Third", "Now with text", true), third);
    const int16_t fourth = again.FindOrAddTip("Fourth", "Four", true);
    EXPECT_GT(fourth, 0);
    // FindOrAddTip leaves the manager closed, and the read that follows works all the same.
    EXPECT_FALSE(again.IsOpen());
    EXPECT_TRUE(again.GetTipTextValue(third, nullptr, nullptr, &out, false));
    EXPECT_EQ(out, "Now with text");
}

TEST_F(HelpTipsTest, StringListReferencesGiveTheListsItems)
{
    // GetHelpTipText is given no manager, so the tips go in through the shared one for it to find
    // them.
    DesignTipsManager& manager = StructureTipsManager();
    // Marked stale before opening, so that nothing it may have kept from another test's file is
    // taken for this one's tips.
    manager.MarkStale();
    ASSERT_TRUE(manager.Open());
    int16_t byName = -1, byText = -1, plain = -1;
    const std::string refName = ":100,3", name = "ByText", refText = ":100,2", plainName = "Plain",
                      plainText = "Shown as it is";
    // Here the name itself is the reference and there is no text; the next tip has an ordinary
    // name and the reference in its text.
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
    // Tip 0 means no tip, and the list and item are then used directly. An item past the list's
    // three gives an empty text, as does a case that names nothing.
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
        // GetHelpTipText has no argument to turn resolving off, so the unresolved case is checked
        // through the manager alone.
        if (c.resolve) {
            unsigned char shown[256];
            // The result is true exactly when there is text to show. The two zeros after the item
            // are the table and field numbers, not used here.
            EXPECT_EQ(GetHelpTipText(c.tip, c.list, c.item, 0, 0, shown, 255), c.text[0] != 0);
            EXPECT_EQ(PascalText(shown), c.text);
        }
    }
    // The text is cut to the maximum less one.
    unsigned char shown[256];
    // A maximum of 6 leaves room for 5 characters, "Shown".
    EXPECT_TRUE(GetHelpTipText(plain, 0, 0, 0, 0, shown, 6));
    EXPECT_EQ(PascalText(shown), "Shown");
    int16_t list = 0, item = 0;
    EXPECT_TRUE(manager.Open());
    EXPECT_TRUE(manager.GetTipListRef(byName, &list, &item));
    EXPECT_EQ(list, 100);
    EXPECT_EQ(item, 3);
    // GetTipListRef looks at the tip's name only, so a reference held in the text does not count.
    EXPECT_FALSE(manager.GetTipListRef(byText, &list, &item));
    manager.Close();
}

// A field's help resource as the structure keeps it: plain in either byte
// order, the comment editor's styled stream in either byte order, an empty
// one, and damaged ones, which give what their bytes hold or nothing.
std::vector<uint8_t> Be32(uint32_t v)
{
    // Highest byte first: 5 becomes 0, 0, 0, 5.
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
std::vector<uint8_t> Le32(uint32_t v)
{
    // Lowest byte first: 5 becomes 5, 0, 0, 0.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
std::vector<uint8_t> Chars(const std::string& text)
{
    // Characters only, with no length or terminator; the cases write the length themselves so that
    // it can be wrong.
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(FieldHelpBytesTest, PlainAndStyledTextsReadInEitherOrder)
{
    const std::vector<uint8_t> scrap = {0, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // A plain text is four leading bytes, whose order shows the byte order, a 32-bit length and
    // the characters. A styled one is a mark, the version 128, a scrap size, the scrap, a text
    // length and the text. A length of 400 with 3 bytes left gives those 3. The scrap size
    // 0xFFFFFFF0 tests overflow: with the 12 bytes before the scrap and the 4 of the text length,
    // a 32-bit sum would wrap to 0 and seem to fit.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {"plain, big-endian", Join({{0, 0, 0, 1}, Be32(4), Chars("City")}), "City"},
        {"plain, little-endian", Join({{0, 0, 1, 0}, Le32(4), Chars("City")}), "City"},
        {"empty", {0, 0, 0, 0, 9, 9}, ""},
        {"styled, big-endian", Join({Be32(0x4845434F), Be32(128), Be32(uint32_t(scrap.size())), scrap, Be32(5),
                                   Chars("Towns"), Be32(0), Be32(0), Be32(0), Be32(0)}),
            "Towns"},
        {"styled, little-endian", Join({Le32(0x4845434F), Le32(128), Le32(0), Le32(3), Chars("Map")}), "Map"},
        {"a length past the bytes", Join({{0, 0, 0, 1}, Be32(400), Chars("Cut")}), "Cut"},
        {"a scrap past the bytes", Join({Be32(0x4845434F), Be32(128), Be32(0xFFFFFFF0), Be32(3)}), ""},
        {"another version", Join({Be32(0x4845434F), Be32(129), Be32(0), Be32(3), Chars("Map")}), ""},
        {"no mark", Join({Be32(0x41424344), Be32(128), Be32(0), Be32(3), Chars("Map")}), ""},
        {"too short", {0, 0, 0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadHelpResourceText(c.bytes.data(), c.bytes.size()), c.text) << c.what;
}

// A field without a tip or a list shows the help text its table keeps for
// it, cut to the maximum; another field of the table shows none.
TEST_F(HelpTipsTest, AFieldShowsTheHelpTextItsTableKeeps)
{
    StructureDescription description;
    TableDescription table;
    table.name = "Towns";
    // Two fields, so that the second can show that help belongs to one field and not to the whole
    // table.
    for (const char* name : {"Name", "Code"}) {
        FieldDescription field;
        field.name = name;
        field.type = kFieldAlpha;
        table.fields.push_back(field);
    }
    description.tables.push_back(table);
    std::vector<StructureResource> resources;
    std::string error;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    MemoryStructureSource source(resources);
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    // A raw pointer is handed over, while the unique_ptr above still owns the structure. It must
    // be cleared before the structure is destroyed; only EXPECT checks stand in between, so a
    // failed one does not skip the clearing.
    SetOpenStructure(structure.get());
    // The table's definition id, not its position, goes into the low 16 bits of the resource type
    // below. The field number is the resource id, here 1.
    const uint16_t key = uint16_t(structure->DirectoryEntry(1)->definitionId);
    const std::vector<uint8_t> help = Join({{0, 0, 0, 1}, Be32(15), Chars("The town's name")});
    Handle h = TbNewHandle(int32_t(help.size()));
    std::memcpy(*h, help.data(), help.size());
    const int16_t saved = PseudoCurResFile();
    PseudoUseResFile(fRef);
    PseudoAddResource(OwnedHandle(h), kFieldHelpTypePrefix | key, 1);
    PseudoUseResFile(saved);

    EXPECT_EQ(FieldHelpText(1, 1), "The town's name");
    unsigned char shown[256];
    EXPECT_TRUE(GetHelpTipText(0, 0, 0, 1, 1, shown, 255));
    EXPECT_EQ(PascalText(shown), "The town's name");
    // A maximum of 9 keeps 8 characters, "The town".
    EXPECT_TRUE(GetHelpTipText(0, 0, 0, 1, 1, shown, 9));
    EXPECT_EQ(PascalText(shown), "The town");
    EXPECT_FALSE(GetHelpTipText(0, 0, 0, 1, 2, shown, 255));
    EXPECT_FALSE(GetHelpTipText(0, 0, 0, 2, 1, shown, 255)) << "no such table";
    // Cleared while the structure still exists, which also sets up the last check: without an open
    // structure the same lookup gives an empty text.
    SetOpenStructure(nullptr);
    EXPECT_EQ(FieldHelpText(1, 1), "") << "no open structure";
}

} // namespace help_tips_test

} // namespace HelpTipsTest_local
