// Array variables of the dialogs: texts split into elements by each mode,
// 'TXT#' and 'STR#' bytes read into elements (counts beyond the bytes
// present read what is there), and the arrays of a dialog's variables filled
// from the program's own string lists, changed and read by name; the
// expression dialog's format choices by field type; the style sheet list's
// names as the design rights show them.
#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/EngineObjectDialog.h"
#include "app/dialogs/StyleSheetList.h"
#include "app/dialogs/tests/DescribedStructure.h"

#include "process/tests/ShellTestSupport.h"

#include "db/TableTitles.h"

#include "structure/OpenStructure.h"
#include "structure/StructureWriter.h"

#include "protocol/FieldTypes.h"
#include "protocol/VStructure.h"

#include "language/runtime/VKQVariables.h"
#include "language/runtime/ValueCells.h"

#include "framework/util/ValueCell.h"

#include "framework/util/StyleSheetLists.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

namespace dialog_arrays_test {

using Texts = std::vector<std::string>;

std::vector<uint8_t> CountedBytes(int16_t count, const std::string& rest)
{
    std::vector<uint8_t> bytes(2);
    std::memcpy(bytes.data(), &count, 2);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

TEST(DialogArraysTest, ATextIsSplitByEachMode)
{
    struct Case {
        const char* name;
        std::string text;
        int16_t mode;
        Texts expected;
    };
    const std::string longLine(300, 'x');
    const Case cases[] = {
        {"lines: blank lines and line feeds vanish", std::string("a\r\r\nb"), kSplitLines, {"a", "b"}},
        {"lines: a long line goes on in the next element", longLine, kSplitLines,
            {std::string(255, 'x'), std::string(45, 'x')}},
        {"lines: bytes above 127 before a line are skipped", "a\r\xC3\xA9t\xC3\xA9", kSplitLines, {"a", "t\xC3\xA9"}},
        {"first column", "a\tb\rc\td\re", kSplitFirstColumn, {"a", "c", "e"}},
        {"first column: a line without a tab runs on to the next tab", "a\rb\tc", kSplitFirstColumn, {"a\rb"}},
        {"columns: each column of every line, each part with its tab", "a\tb\rc\td\r", kSplitColumns,
            {"a\tc\t", "b\td\t"}},
        {"fields of the first line", "a\tb\tc\rd\te", kSplitFirstLineFields, {"a", "b", "c"}},
        {"lines: a text that starts with a line end starts with an empty element", "\ra", kSplitLines, {"", "a"}},
        {"first column: a line that starts with a tab gives an empty element", "\ta\rb\tc", kSplitFirstColumn,
            {"", "b"}},
        {"columns: an empty first line makes one column", "\ra\tb", kSplitColumns, {"\ta\t"}},
        {"another mode gives none", "a\rb", 4, {}},
        {"an empty text gives none", "", kSplitLines, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitTextForArray(c.text.data(), c.text.size(), c.mode), c.expected);
    }
}

TEST(DialogArraysTest, TextAndStringListsReadWhatTheirBytesHold)
{
    struct Case {
        const char* name;
        bool textList;
        std::vector<uint8_t> bytes;
        Texts expected;
    };
    const Case cases[] = {
        {"text list", true, CountedBytes(2, std::string("one\0two\0", 8)), {"one", "two"}},
        {"text list: the count stops the reading", true, CountedBytes(1, std::string("one\0two\0", 8)), {"one"}},
        {"text list: the bytes stop the reading", true, CountedBytes(5, std::string("one\0tw", 6)), {"one", "tw"}},
        {"text list: a negative count reads none", true, CountedBytes(-1, std::string("one\0", 4)), {}},
        {"string list", false, CountedBytes(3, "\003abc\002de\001f"), {"abc", "de", "f"}},
        {"string list: the first empty item ends it", false, CountedBytes(3, std::string("\001a\000\001b", 5)),
            {"a"}},
        {"string list: an item beyond the bytes is left out", false, CountedBytes(2, "\001a\011bc"), {"a"}},
        {"too short for a count", false, {1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.textList ? ReadTextListEntries(c.bytes.data(), c.bytes.size())
                             : ReadStringListItems(c.bytes.data(), c.bytes.size()),
            c.expected);
    }
}

class DialogArraysVariablesTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
        fResources = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_GT(fResources, 0);
        TbUseResFile(fResources);
        fRecord = NewDialogVariables(true);
        ASSERT_NE(fRecord, nullptr);
    }
    void TearDown() override
    {
        CloseDialog(fRecord);
        ForgetStyleSheetList();
        if (fResources > 0)
            TbCloseResFile(fResources);
        SchedulerTest::TearDown();
    }
    int16_t fResources = 0;
    DialogRecord* fRecord = nullptr;
};

TEST_F(DialogArraysVariablesTest, AVariableIsFilledChangedAndReadByName)
{
    FillDialogArrayFromStringList(fRecord, "vTab", kEngineObjectKindList);
    EXPECT_EQ(DialogTextArray(fRecord, "vTab"), (Texts{"Field", "Formula"}));
    SetDialogArraySelection(fRecord, "vTab", 2);
    EXPECT_EQ(DialogArraySelection(fRecord, "vTab"), 2);
    // Element 1 replaced, -1 and a place beyond the count append; the
    // selection stays.
    SetDialogArrayElementText(fRecord, "vTab", 1, "Column");
    SetDialogArrayElementText(fRecord, "vTab", -1, "Value");
    SetDialogArrayElementText(fRecord, "vTab", 9, "Last");
    SetDialogArrayElementText(fRecord, "vTab", 0, "Own");
    EXPECT_EQ(DialogTextArray(fRecord, "vTab"), (Texts{"Column", "Formula", "Value", "Last"}));
    EXPECT_EQ(GetDialogArrayElementText(fRecord, "vTab", 0), "Own");
    EXPECT_EQ(DialogArraySelection(fRecord, "vTab"), 2);
    // A selection outside the array selects nothing.
    SetDialogArraySelection(fRecord, "vTab", 5);
    EXPECT_EQ(DialogArraySelection(fRecord, "vTab"), 0);
    // A missing string list gives an empty array; a missing text list or
    // menu leaves the variable as it was.
    FillDialogArrayFromResource(fRecord, "vTab", kTextListType, 30000);
    FillDialogArrayFromResource(fRecord, "vTab", kMenuType, 30000);
    EXPECT_EQ(DialogTextArray(fRecord, "vTab").size(), 4u);
    FillDialogArrayFromResource(fRecord, "vTab", kStringListType, 30000);
    EXPECT_TRUE(DialogTextArray(fRecord, "vTab").empty());
    ValueCell cell;
    unsigned char name[] = "\004vTab";
    ASSERT_TRUE(fRecord->variables->GetValue(name, &cell));
    EXPECT_EQ(GetArrayValueSize(&cell), 0);
    // A variable that holds no array is left alone by the element setter.
    SetDialogText(fRecord, "vText", "plain");
    SetDialogArrayElementText(fRecord, "vText", 1, "changed");
    EXPECT_EQ(GetDialogText(fRecord, "vText"), "plain");
    ASSERT_TRUE(fRecord->variables->GetValue(reinterpret_cast<const unsigned char*>("\005vText"), &cell));
    EXPECT_EQ(GetArrayValueSize(&cell), -1);
    FillDialogArrayFromText(fRecord, "vLines", "one\rtwo\r\rthree", kSplitLines);
    EXPECT_EQ(DialogTextArray(fRecord, "vLines"), (Texts{"one", "two", "three"}));
    // A text set over a text gives the old one's block back.
    const size_t heap = TbHeapUsed();
    for (const char* text : {"other", "again", "plain"})
        SetDialogText(fRecord, "vText", text);
    EXPECT_EQ(TbHeapUsed(), heap);
}

// Arrays of every kind by name: element setters append below 1 or beyond
// the count and leave a variable of another kind alone; deletions move the
// later elements down (held to the array); searches start at element 1 at
// the earliest; a string array cuts what it takes to its element size.
TEST_F(DialogArraysVariablesTest, ArraysOfEveryKindAreFilledSearchedAndShrunkByName)
{
    ClearDialogArray(fRecord, "aFlags", kCellBooleanArray);
    for (const bool v : {true, false, true, true, false})
        SetDialogArrayElementBoolean(fRecord, "aFlags", -1, v);
    DeleteDialogArrayElements(fRecord, "aFlags", 2, 1);
    std::string flags;
    for (int32_t i = 1; i <= 5; ++i)
        flags += GetDialogArrayElementBoolean(fRecord, "aFlags", i) ? '1' : '0';
    EXPECT_EQ(flags, "11100");
    EXPECT_EQ(DialogArraySize(fRecord, "aFlags"), 4);

    ClearDialogArray(fRecord, "aLongs", kCellLongintArray);
    for (const int32_t v : {5, 6, 5, 7})
        SetDialogArrayElementNumber(fRecord, "aLongs", -1, v);
    SetDialogArrayElementNumber(fRecord, "aLongs", 4, 9);   // replaces
    // Element 0 is the array's own: set, not appended, and never found.
    SetDialogArrayElementNumber(fRecord, "aLongs", 0, 9);
    EXPECT_EQ(DialogArraySize(fRecord, "aLongs"), 4);
    EXPECT_EQ(GetDialogArrayElementNumber(fRecord, "aLongs", 0), 9);
    struct Find {
        int32_t value;
        int32_t start;
        int32_t expected;
    };
    for (const Find& f : {Find{5, 0, 1}, Find{5, 2, 3}, Find{9, -4, 4}, Find{8, 1, -1}})
        EXPECT_EQ(FindDialogArrayNumber(fRecord, "aLongs", f.value, f.start), f.expected) << f.value << " " << f.start;
    // A deletion beyond the count is held to the array.
    DeleteDialogArrayElements(fRecord, "aLongs", 3, 10);
    EXPECT_EQ(DialogArraySize(fRecord, "aLongs"), 2);
    EXPECT_EQ(GetDialogArrayElementNumber(fRecord, "aLongs", 2), 6);
    EXPECT_EQ(GetDialogArrayElementNumber(fRecord, "aLongs", 3), 0);

    ClearDialogArray(fRecord, "aReals", kCellRealArray);
    SetDialogArrayElementReal(fRecord, "aReals", -1, -2.9);
    EXPECT_EQ(GetDialogArrayElementNumber(fRecord, "aReals", 1), -2);
    EXPECT_DOUBLE_EQ(GetDialogArrayElementReal(fRecord, "aReals", 1), -2.9);
    EXPECT_EQ(FindDialogArrayReal(fRecord, "aReals", -2.9, 1), 1);

    ClearDialogArray(fRecord, "aDates", kCellDateArray);
    const uint8_t date[6] = {0xE8, 0x07, 2, 0, 29, 0};
    SetDialogArrayElementDate(fRecord, "aDates", 1, date);
    uint8_t back[6] = {};
    GetDialogArrayElementDate(fRecord, "aDates", 1, back);
    EXPECT_EQ(std::memcmp(back, date, 6), 0);

    ClearDialogArray(fRecord, "aPictures", kCellPictureArray);
    Handle picture = TbNewHandle(4);
    std::memcpy(*picture, "PICT", 4);
    SetDialogArrayElementPicture(fRecord, "aPictures", -1, picture);   // a copy
    TbDisposeHandle(picture);
    SetDialogArrayElementPicture(fRecord, "aPictures", -1, nullptr);
    EXPECT_EQ(DialogArraySize(fRecord, "aPictures"), 2);
    // Pictures of resources: one added to the open file, one missing.
    Handle stored = TbNewHandle(6);
    std::memcpy(*stored, "PICT16", 6);
    const int16_t saved = TbCurResFile();
    const std::string file = testing::TempDir() + "/dialog-arrays-pictures.rsrc";
    TbCreateResFile(file.c_str());
    const int16_t pictures = TbOpenResFile(file.c_str());
    ASSERT_GT(pictures, 0);
    TbUseResFile(pictures);
    TbAddResource(stored, 0x50494354, 30123, reinterpret_cast<const unsigned char*>("\0"));
    FillDialogPictureArray(fRecord, "aPictures", {30123, 30124});
    TbCloseResFile(pictures);
    TbUseResFile(saved);
    std::filesystem::remove(file);
    EXPECT_EQ(DialogArraySize(fRecord, "aPictures"), 4);

    InitDialogStringArray(fRecord, "aWords", 31);
    SetDialogArrayElementText(fRecord, "aWords", -1, std::string(40, 'w'));
    SetDialogArrayElementText(fRecord, "aWords", -1, "two");
    SetDialogArrayElementText(fRecord, "aWords", 0, "own");
    EXPECT_EQ(DialogTextArray(fRecord, "aWords"), (Texts{std::string(31, 'w'), "two"}));
    EXPECT_EQ(GetDialogArrayElementText(fRecord, "aWords", 0), "own");
    EXPECT_EQ(FindDialogArrayText(fRecord, "aWords", "two", 0), 2);
    EXPECT_EQ(FindDialogArrayText(fRecord, "aWords", "", 0), -1);

    // Values of another kind change nothing.
    SetDialogArrayElementBoolean(fRecord, "aLongs", 1, true);
    SetDialogArrayElementNumber(fRecord, "aWords", 1, 3);
    EXPECT_EQ(DialogArraySize(fRecord, "aLongs"), 2);
    EXPECT_EQ(DialogTextArray(fRecord, "aWords").size(), 2u);
    EXPECT_EQ(FindDialogArrayNumber(fRecord, "aWords", 3, 1), -1);
}

TEST_F(DialogArraysVariablesTest, TheExpressionDialogOffersTheFormatsOfTheFieldsType)
{
    const EngineFormatLists lists = LoadEngineFormatLists();
    ASSERT_EQ(lists.date.size(), 6u);
    ASSERT_EQ(lists.time.size(), 5u);
    EngineObjectSettings object;
    object.format = "0.00%";
    object.secondNumber = 3;
    object.firstNumber = 2;
    struct Case {
        const char* name;
        bool all;
        bool hasField;
        uint8_t type;
        const std::vector<std::string>* list;
        int16_t selected;
    };
    const Texts kept = {"kept"};
    const Texts none;
    const Texts all = lists.All();
    const Case cases[] = {
        {"a number: its format's place", false, true, 9, &lists.number, 4},
        {"a date: the second number", false, true, 4, &lists.date, 3},
        {"a time: the first number", false, true, 11, &lists.time, 2},
        {"a text: not in the list", false, true, 2, &lists.text, 0},
        {"a picture: none", false, true, 3, &none, 0},
        {"all formats", true, true, 4, &all, int16_t(lists.text.size() + 4)},
        {"no field: the list kept", false, false, 4, &kept, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FormatOffer offer = OfferFormats(lists, object, c.all, c.hasField, c.type, kept);
        EXPECT_EQ(offer.formats, *c.list);
        EXPECT_EQ(offer.selected, c.selected);
    }
    // On the formula's page a date format's place in the whole list is
    // stored as the second number and the text cleared.
    EngineObjectSettings chosen;
    chosen.format = "Long";
    chosen.firstNumber = 5;
    ApplyChosenFormat(lists, 2, false, 0, int16_t(lists.text.size() + lists.number.size() + 3), &chosen);
    EXPECT_EQ(chosen.secondNumber, 3);
    EXPECT_EQ(chosen.firstNumber, 5) << "the other number keeps its value";
    EXPECT_EQ(chosen.format, "");
    // Typed on a field of another type: both numbers 0, the text cleared.
    int16_t position = -1;
    ApplyTypedFormat(lists, 1, true, 3, &chosen, &position);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(chosen.firstNumber, 0);
    EXPECT_EQ(chosen.secondNumber, 0);
}

// A list of the current layout: two style sheets.
std::vector<uint8_t> StyleSheetBytes(const std::vector<std::pair<std::string, int16_t>>& sheets)
{
    std::vector<uint8_t> bytes(size_t(kStyleSheetListHeaderSize) + sheets.size() * kStyleSheetNewEntrySize);
    const int16_t count = int16_t(sheets.size());
    std::memcpy(bytes.data(), &count, 2);
    for (size_t i = 0; i < sheets.size(); ++i) {
        uint8_t* entry = bytes.data() + kStyleSheetListHeaderSize + i * kStyleSheetNewEntrySize;
        entry[0] = uint8_t(sheets[i].first.size());
        std::memcpy(entry + 1, sheets[i].first.data(), sheets[i].first.size());
        std::memcpy(entry + kStyleSheetNameSize, &sheets[i].second, 2);
        std::memcpy(entry + kStyleSheetPartCountOffset, &kStyleSheetPartCount, 2);
    }
    return bytes;
}

TEST_F(DialogArraysVariablesTest, TheStyleSheetListIsLoadedSavedAndNamedAsTheRightsShowIt)
{
    // A resource file of its own in front of the program's.
    const std::string path = std::string(::testing::TempDir()) + "/stylesheets.rsrc";
    std::filesystem::remove(path);
    TbCreateResFile(path.c_str());
    const int16_t file = TbOpenResFile(path.c_str());
    ASSERT_GT(file, 0);
    TbUseResFile(file);
    const std::vector<uint8_t> bytes = StyleSheetBytes({{"Title", 1}, {"Hidden", 2}, {"Body", 3}});
    Handle list = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*list, bytes.data(), bytes.size());
    const unsigned char noName[1] = {0};
    // Only the older list exists, under the next id: with the version switch
    // set it is the one found.
    TbAddResource(list, kOldStyleSheetListType, kStructureStyleSheetList + 1, noName);
    ASSERT_EQ(TbResError(), kTbNoErr);
    SetStyleSheetVersionSwitch(true);
    EXPECT_EQ(LoadStyleSheetList(kStructureStyleSheetList), nullptr);
    SetStyleSheetVersionSwitch(false);
    ASSERT_NE(LoadedStyleSheetList(), nullptr);
    EXPECT_EQ(StyleSheetListCompanion(), -1);
    // The names in the list's order, the hidden one left out.
    EXPECT_EQ(FillStyleSheetNames([](int16_t id) { return id != 2; }), (Texts{"Title", "Body"}));
    // Saved as the current layout under the structure's id, found again.
    ASSERT_TRUE(SaveStyleSheetList(kStructureStyleSheetList));
    Handle previous = LoadStyleSheetList(kStructureStyleSheetList);
    ASSERT_NE(previous, nullptr);
    TbDisposeHandle(previous);
    EXPECT_EQ(FillStyleSheetNames([](int16_t) { return true; }), (Texts{"Title", "Hidden", "Body"}));
    TbCloseResFile(file);
    TbUseResFile(fResources);
    // Without a list: none loaded, no names.
    previous = LoadStyleSheetList(kStructureStyleSheetList);
    ASSERT_NE(previous, nullptr);
    TbDisposeHandle(previous);
    EXPECT_EQ(LoadedStyleSheetList(), nullptr);
    EXPECT_TRUE(FillStyleSheetNames([](int16_t) { return true; }).empty());
}

TEST(DialogArraysTest, StyleSheetNamesReadWhatTheBytesHold)
{
    std::vector<uint8_t> bytes = StyleSheetBytes({{"One", 4}, {std::string(40, 'n'), 5}});
    std::vector<StyleSheetName> names = ReadStyleSheetNames(bytes.data(), bytes.size());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].name, "One");
    EXPECT_EQ(names[0].id, 4);
    EXPECT_EQ(names[1].name.size(), 31u) << "a name is cut to 31 characters";
    // A count beyond the bytes reads the whole entries only.
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(ReadStyleSheetNames(bytes.data(), bytes.size()).size(), 1u);
}

// The structure's tables and fields by number, invisible ones too (a name
// beginning with '-' is invisible here); the described view in the title
// list's order under its titles, an invisible table left out; fields of a
// type excluded, and of a table that is not there, left out.
TEST_F(DialogArraysVariablesTest, TableAndFieldNamesListEveryTableAndFieldOrTheDescribedOnes)
{
    const StructureDescription description = dialogs_test_support::DescribeTables(
        {{"Zoo", {"Name", "-Keeper", "#Age"}}, {"-Vault", {"Gold"}}, {"Attic", {"-Box"}}});
    std::vector<StructureResource> resources;
    std::string error;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    dialogs_test_support::MemoryStructureSource source(resources);
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    SetOpenStructure(structure.get());

    FillDialogArrayWithTableNames(fRecord, "aTables", false);
    EXPECT_EQ(DialogTextArray(fRecord, "aTables"), (Texts{"Zoo", "Vault", "Attic"}));
    FillDialogArrayWithFieldNames(fRecord, "aFields", 1, "", false);
    EXPECT_EQ(DialogTextArray(fRecord, "aFields"), (Texts{"Name", "Keeper", "Age"}));
    FillDialogArrayWithFieldNames(fRecord, "aFields", 1, std::string(1, char(kFieldInteger + 1)), false);
    EXPECT_EQ(DialogTextArray(fRecord, "aFields"), (Texts{"Name", "Keeper"}));
    FillDialogArrayWithFieldNames(fRecord, "aFields", 3, "", false);
    EXPECT_EQ(DialogTextArray(fRecord, "aFields"), (Texts{"Box"}));
    for (const int16_t absent : {0, 4}) {
        FillDialogArrayWithFieldNames(fRecord, "aFields", absent, "", true);
        EXPECT_TRUE(DialogTextArray(fRecord, "aFields").empty()) << absent;
    }

    // Descriptors for every table, Zoo's fields in an order of their own.
    for (const int16_t table : {3, 2, 1}) {
        TitleEntry* entry = FindOrCreateTableEntry(structure->TableDef(table), 0);
        ASSERT_NE(entry, nullptr);
        if (table == 1) {
            ClearFieldTitles(entry);
            SetFieldTitle(entry, 3, reinterpret_cast<const unsigned char*>("\005Years"));
            SetFieldTitle(entry, 2, reinterpret_cast<const unsigned char*>("\005Guard"));
        }
        KeepTitleEntry(entry);
    }
    FillDialogArrayWithTableNames(fRecord, "aTables", true);
    const Texts described = DialogTextArray(fRecord, "aTables");
    EXPECT_EQ(described.size(), 2u) << "the invisible table is left out";
    EXPECT_NE(std::find(described.begin(), described.end(), "Attic"), described.end());
    EXPECT_EQ(std::find(described.begin(), described.end(), "Vault"), described.end());
    FillDialogArrayWithFieldNames(fRecord, "aFields", 1, "", true);
    EXPECT_EQ(DialogTextArray(fRecord, "aFields"), (Texts{"Years", "Guard"}));

    DisposeTitleLists();
    SetOpenStructure(nullptr);
}

} // namespace dialog_arrays_test
