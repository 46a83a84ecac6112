// The structure tool's text form and its structure file: parsed, built,
// written into the server's file, and read by the client's structure
// reader, over the request channel as in a session.
#include "tools/kqstructure/StructureText.h"

#include "server/ServerResourceStore.h"
#include "tools/kqstructure/StructureTextForms.h"
#include "server/tests/ServerTestSupport.h"

#include "language/runtime/ChoiceLists.h"
#include "language/runtime/HelpTips.h"
#include "language/runtime/HierList.h"
#include "forms/gridobject/GridFormObject.h"
#include "structure/FormLoader.h"
#include "structure/FormObjects.h"
#include "structure/StructureWriter.h"
#include "structure/OpenStructure.h"
#include "structure/StructureWalkers.h"

#include "protocol/FieldTypes.h"
#include "protocol/StructureFormat.h"
#include "protocol/StructureBytes.h"
#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"

#include "framework/core/ByteSwap.h"
#include "framework/files/ByteOrderConversion.h"
#include "framework/files/ByteSwapDescription.h"
#include "framework/files/CPseudoResFile.h"
#include "framework/files/StructureResourceConversion.h"
#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbFontNames.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace StructureTextTest_local {

// What a form line that does not parse is told.
constexpr const char* kFormLineExpected =
    "line 2: expected: form NAME [method ID] [list-lines HEADER DETAIL [BREAK [FOOTER]]] [break-areas BOTTOM...] "
    "[break-headers BOTTOM...] [help NUMBER] [menu-bar BAR] [highlight STYLE] [usage USE]";

namespace {

// Returns the whole file as one string. A file that cannot be opened gives an empty string and no
// error here, so a wrong path shows up in what the caller then makes of the text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first byte is the length of the text, which therefore needs no terminating zero.
std::string NameOf(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The resources of one file of a server store.
class StoreSource : public VStructureSource {
public:
    // The source keeps a reference to the store and does not own it, so the store has to outlive
    // the source and any load that runs through it.
    StoreSource(ServerResourceStore& store, int32_t ref) : fStore(store), fRef(ref) {}
    [[nodiscard]] int16_t GetResource(uint32_t type, int16_t id, std::vector<uint8_t>* data) override
    {
        // VStructure::Load asks for resources by type and id; the file is fixed by fRef. Whatever
        // error the store gives becomes kErrStructureMissing, so a reader cannot tell an absent
        // resource from another failure. The stamp is required by Get and then dropped.
        uint32_t stamp = 0;
        return fStore.Get(fRef, type, id, data, &stamp) == 0 ? 0 : kErrStructureMissing;
    }

private:
    ServerResourceStore& fStore;
    int32_t fRef;
};

// What the sample structure (tests/data/sample.structure) holds.
void ExpectSample(const VStructure& structure)
{
    // A failed ASSERT leaves this function and not the test that called it, so the caller carries
    // on after the call. The checks here guard one another: the table count comes before the
    // tables are read, and the subtable's pointer before its fields.
    ASSERT_EQ(structure.CountTables(), 2);
    // A name has at most 31 characters, which with the length byte fills the 32 bytes.
    unsigned char name[32];
    structure.TableName(1, name);
    EXPECT_EQ(NameOf(name), "Customers");
    const VTableDef* customers = structure.TableDef(1);
    ASSERT_EQ(customers->CountFields(), 6);
    EXPECT_EQ(customers->FieldType(4), kFieldText);
    EXPECT_TRUE(customers->HasValueFields());
    // The flags are masked, so other bits of the same word may be set without failing the check.
    // Unique is a field flag while indexed is a field option; the two live in separate words.
    EXPECT_EQ(customers->FieldFlags(1) & kFieldUnique, kFieldUnique);
    EXPECT_EQ(customers->FieldOptions(1) & kFieldOptionIndexed, kFieldOptionIndexed);
    // The third field of Customers relates to field 1 of table 2. Tables and fields are both
    // numbered from 1, in the order of the description.
    EXPECT_EQ(customers->RelatedTable(3), 2);
    EXPECT_EQ(customers->RelatedField(3), 1);
    // A subtable is reached through the number of the field that holds it, here the last of the
    // six. The pointer is null when there is no such subtable, hence the check before use.
    const VTableDef* orders = customers->Subtable(6);
    ASSERT_NE(orders, nullptr);
    orders->FieldName(2, name);
    EXPECT_EQ(NameOf(name), "Unit price");
    ASSERT_NE(customers->Forms(), nullptr);
    EXPECT_EQ(customers->Forms()->CountForms(), 2);
    EXPECT_EQ(structure.TableDef(2)->FieldType(3), kFieldDate);
}

StructureDescription SampleDescription()
{
    StructureDescription description;
    std::string error;
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
    // nothing. After a failure the description comes back as far as it was filled, and the calling
    // test goes on with it.
    EXPECT_EQ(ParseStructureText(ReadFile(std::string(KQ_TEST_DATA_DIR) + "/sample.structure"), &description,
                  &error), 0) << error;
    return description;
}

using StructureTextTest = ServerTest;

TEST_F(StructureTextTest, ClientReadsTheStructureTheServerHolds)
{
    std::vector<StructureResource> resources;
    std::string error;
    ASSERT_EQ(BuildStructureResources(SampleDescription(), false, &resources, &error), 0) << error;
    // The resources go into the server's store before the client connects and opens the structure,
    // so everything the client reads has passed through the request channel. Nothing is written to
    // a structure file of its own here.
    for (const StructureResource& r : resources)
        ASSERT_EQ(fStore->Put(fStructureRef, r.type, r.id, r.data.data(), int32_t(r.data.size()), 1), 0);
    ConnectClient();
    int16_t refNum = OpenServerStructureFile(SpecOf("client/StructureCache"));
    ASSERT_NE(refNum, 0);
    CPseudoResFile* file = PseudoFindResFile(refNum);
    ASSERT_NE(file, nullptr);
    VPseudoStructureSource source(*file);
    std::unique_ptr<VStructure> structure;
    // The load is checked with EXPECT, and the sample only when there is a structure, so that a
    // failed load still reaches the call that closes the file.
    EXPECT_EQ(VStructure::Load(source, &structure), 0);
    if (structure != nullptr)
        ExpectSample(*structure);
    PseudoCloseResFile(refNum, true);
}

TEST_F(StructureTextTest, TheBuildMadeTheTestStructure)
{
    std::string copy = PathOf("server/Built");
    // The test opens a copy, which leaves the file the build made untouched for the other tests.
    // Here the structure is read straight from the store through StoreSource, with no client
    // involved, so a failure points at the tool's file and not at the channel.
    std::filesystem::copy_file(KQ_TEST_STRUCTURE, copy);
    ServerResourceStore store;
    int32_t ref = 0;
    ASSERT_EQ(store.AddFile(copy.c_str(), FourCC("BAS5"), &ref), 0);
    StoreSource source(store, ref);
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    ExpectSample(*structure);
}

TEST_F(StructureTextTest, WritingReplacesTheFormerStructureOnly)
{
    std::string path = PathOf("server/Rewritten");
    std::string error;
    // Three writes go to one path. The sample has two tables and a subtable, the second
    // description a single table, and the third must fail. What the file holds at the end then
    // shows both that old definitions are removed and that a refused write changes nothing.
    ASSERT_EQ(WriteStructureFile(path.c_str(), SampleDescription(), false, &error), 0) << error;
    StructureDescription smaller;
    ASSERT_EQ(ParseStructureText("table Only\n field X integer\nend\n", &smaller, &error), 0) << error;
    ASSERT_EQ(WriteStructureFile(path.c_str(), smaller, false, &error), 0) << error;
    // A description that does not fit leaves the file as it was.
    StructureDescription tooLong = smaller;
    // 40 characters are more than the 31 a name may have. The limit is found when the structure is
    // written, since this description is changed in code and has not passed the text parser again.
    tooLong.tables[0].name = std::string(40, 'n');
    EXPECT_EQ(WriteStructureFile(path.c_str(), tooLong, false, &error), kErrStructureDamaged);
    EXPECT_NE(error.find("31 characters"), std::string::npos) << error;

    ServerResourceStore store;
    int32_t ref = 0;
    ASSERT_EQ(store.AddFile(path.c_str(), FourCC("BAS5"), &ref), 0);
    // Looking at table 1 alone would not be enough, because it is overwritten in any case. The
    // definition of table 2 and that of the first subtable came from the sample, and they would
    // still be there if writing merely replaced resources of equal type and id.
    EXPECT_FALSE(store.Exists(ref, kTableDefinitionType, 2));
    EXPECT_FALSE(store.Exists(ref, kTableDefinitionType, kFirstSubtableDefinitionId));
    StoreSource source(store, ref);
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    ASSERT_EQ(structure->CountTables(), 1);
    unsigned char name[32];
    structure->TableName(1, name);
    EXPECT_EQ(NameOf(name), "Only");
}

TEST(StructureTextParse, FaultsNameTheirLine)
{
    // The rows fall into two kinds. A line whose words do not match the statement gets the
    // statement's usage, while a line of the right shape with a bad value gets a message about
    // that value. So "form F method" gives the usage, but "form F method 0" names the range 1 to
    // 32767. A missing "end" can only be noticed when the text is over, and so it is put on the
    // last line.
    struct Case {
        const char* text;
        const char* reason;
    } const cases[] = {
        {"field X integer\n", "line 1: \"field\" outside a table"},
        {"table T\n field X number\nend\n", "line 2: unknown type \"number\""},
        {"table T\n field X integer sorted\nend\n", "line 2: unknown option \"sorted\""},
        {"table T\n field X integer\n", "line 2: the last table or subtable has no \"end\""},
        {"table T\n subtable S\n  field X integer\n end\n", "line 4: the last table or subtable has no \"end\""},
        {"table \"T\n", "line 1: a quote is not closed"},
        {"table T\n field X longint -> T\nend\n", "line 2: \"->\" needs TABLE.FIELD"},
        {"table T\n field X longint auto-many\nend\n", "line 2: auto-many and auto-one need a relation \"-> TABLE.FIELD\""},
        {"form F\ntable T\nend\n", "line 1: \"form\" belongs in a table or a subtable"},
        {"table T\ntable U\n", "line 2: \"table\" inside a table (a missing \"end\"?)"},
        {"end\n", "line 1: \"end\" without a table or subtable"},
        {"index T\n", "line 1: unknown statement \"index\""},
        {"option transactions\n", "line 1: expected: option automatic-transactions"},
        {"table T\n option automatic-transactions\nend\n", "line 2: unknown statement \"option\""},
        {"table T\n field X integer length 5\nend\n", "line 2: only an alpha field has a length"},
        {"table T\n field X alpha length 81\nend\n", "line 2: \"length\" needs a number of characters from 1 to 80"},
        {"table T\n field X alpha length 0\nend\n", "line 2: \"length\" needs a number of characters from 1 to 80"},
        {"table T\n field X alpha length -3\nend\n", "line 2: \"length\" needs a number of characters from 1 to 80"},
        {"table T\n field X alpha length\nend\n", "line 2: \"length\" needs a number of characters from 1 to 80"},
        {"table T\n field X alpha display\nend\n", "line 2: \"display\" needs a FIELD of the related table"},
        {"table T\n field X alpha check-exists\nend\n",
            "line 2: wildcard, check-exists, fill-on-create and display need a relation \"-> TABLE.FIELD\""},
        {"table T\n field X alpha display X\nend\n",
            "line 2: wildcard, check-exists, fill-on-create and display need a relation \"-> TABLE.FIELD\""},
        {"table T\n field X longint -> T.X wildcard\nend\n", "line 2: only an alpha field is completed with the wildcard"},
        {"table T\n subtable S hidden\n end\nend\n", "line 2: expected: subtable NAME [invisible]"},
        {"table T hidden\nend\n", "line 1: expected: table NAME [invisible] [method ID]"},
        {"table T method\nend\n", "line 1: expected: table NAME [invisible] [method ID]"},
        {"table T method 5 invisible\nend\n", "line 1: expected: table NAME [invisible] [method ID]"},
        {"table T method 0\nend\n", "line 1: a table method's id is a number from 1 to 32767"},
        {"table T invisible method 9x\nend\n", "line 1: a table method's id is a number from 1 to 32767"},
        {"table T\n form F method\nend\n", kFormLineExpected},
        {"table T\n form F code 3\nend\n", kFormLineExpected},
        {"table T\n form F help 0\nend\n", "line 2: a form's help context is a number from 1 to 2147483647"},
        {"table T\n form F method 0\nend\n", "line 2: a form method's id is a number from 1 to 32767"},
        {"table T\n form F method 40000\nend\n", "line 2: a form method's id is a number from 1 to 32767"},
        {"table T\n form F method 3x\nend\n", "line 2: a form method's id is a number from 1 to 32767"},
        {"table T\n form F list-lines 20 20\nend\n",
            "line 2: list lines are two numbers 0 <= HEADER < DETAIL <= 32000"},
        {"table T\n form F list-lines -1 20\nend\n",
            "line 2: list lines are two numbers 0 <= HEADER < DETAIL <= 32000"},
        {"table T\n form F list-lines 0 40000\nend\n",
            "line 2: list lines are two numbers 0 <= HEADER < DETAIL <= 32000"},
        {"table T\n form F menu-bar 0\nend\n", "line 2: a form's menu bar is a bar number from 1 to 100, or -100 to -1 for a bar shown in place of the process's"},
        {"table T\n form F menu-bar 101\nend\n", "line 2: a form's menu bar is a bar number from 1 to 100, or -100 to -1 for a bar shown in place of the process's"},
        {"table T\n form F menu-bar -101\nend\n", "line 2: a form's menu bar is a bar number from 1 to 100, or -100 to -1 for a bar shown in place of the process's"},
        {"table T\n form F menu-bar 2x\nend\n", "line 2: a form's menu bar is a bar number from 1 to 100, or -100 to -1 for a bar shown in place of the process's"},
        {"table T\n form F menu-bar\nend\n", kFormLineExpected},
        {"table T\n form F menu-bar 1 help 2\nend\n", kFormLineExpected},
        {"table T\n form F\n form G menu-bar -4\nend\nmenu-bar 1 M\nmenu-item I\n",
            "line 3: the form's menu bar 4 is not a menu bar of the text"},
        {"table T\n form F list-lines 20 40 method 2\nend\n", kFormLineExpected},
    };
    for (const Case& c : cases) {
        StructureDescription description;
        std::string error;
        EXPECT_EQ(ParseStructureText(c.text, &description, &error), -1) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

// The automatic transactions option sets its bit of the directory's flags
// word; without it the word is 0.
TEST(StructureTextParse, TheTransactionsOptionReachesTheDirectorysFlags)
{
    // The option stands outside the table, before it. Both runs use the same table, so the only
    // difference between the two directories can come from the option line.
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        StructureDescription description;
        std::string error;
        const std::string text =
            std::string(option ? "option automatic-transactions\n" : "") + "table T\n field A alpha\nend\n";
        ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
        std::vector<StructureResource> resources;
        ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
        for (const StructureResource& r : resources) {
            if (r.type != kStructureDirectoryType)
                continue;
            // Starting from all ones makes sure the comparison sees what was copied from the
            // directory: a value of 0 must have been read, not left over from the initialisation.
            uint16_t flags = 0xFFFF;
            std::memcpy(&flags, r.data.data() + kDirectoryFlags, 2);
            EXPECT_EQ(flags, option ? kDirectoryAutomaticTransactions : 0);
        }
    }
}

// A table's method is written into its definition; a table without one
// keeps 0 there.
TEST(StructureTextParse, ATablesMethodReachesItsDefinition)
{
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText("table T invisible method 7\n field A alpha\nend\ntable U\n field B alpha\nend\n",
                  &description, &error),
        0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    int found = 0;
    for (const StructureResource& r : resources) {
        // Definitions are stored under the table's number. The ids are restricted to 1 and 2
        // because subtables' definitions share the type and have ids of their own.
        if (r.type != kTableDefinitionType || (r.id != 1 && r.id != 2))
            continue;
        int16_t code = -1;
        std::memcpy(&code, r.data.data() + kTableDefCodeId, 2);
        EXPECT_EQ(code, r.id == 1 ? 7 : 0) << r.id;
        ++found;
    }
    // The loop checks only what it finds, so without this count it would pass even if no
    // definition had been built at all. Both tables must have been seen: T with method 7 and U
    // with 0.
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(description.tables[0].invisible);
}

// A form's method is written into its entry of the table's form list.
TEST(StructureTextParse, AFormMethodReachesTheFormList)
{
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText("table T\n field A alpha\n form F method 5\n form G\nend\n", &description, &error),
        0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    bool found = false;
    for (const StructureResource& r : resources) {
        if (r.type != kFormListType)
            continue;
        std::unique_ptr<VFormList> list;
        ASSERT_EQ(VFormList::Read(r.data.data(), int32_t(r.data.size()), &list), 0);
        // The list keeps the forms in the order of their lines and counts them from 1: F with
        // method 5 is the first entry and G, which names none, is the second with 0.
        ASSERT_EQ(list->CountForms(), 2);
        EXPECT_EQ(list->FormCodeId(1), 5);
        EXPECT_EQ(list->FormCodeId(2), 0);
        found = true;
    }
    // Without the flag, a build that wrote no form list would go through the loop unchecked and
    // pass.
    EXPECT_TRUE(found);
}

TEST(StructureTextParse, AFormsMenuBarReachesTheFormListWithItsSign)
{
    StructureDescription description;
    std::string error;
    // The forms use bars 2 and 100, with either sign, and the text describes both, since a form
    // that names an unknown bar is refused. The third form carries every clause the test looks at,
    // in the order the form line demands: method, list-lines, help, menu-bar.
    ASSERT_EQ(ParseStructureText("table T\n field A alpha\n form Added menu-bar 2\n form Plain\n"
                                 " form Replacing method 3 list-lines 10 20 help 7 menu-bar -100\n"
                                 " subtable S\n  field B alpha\n  form Rows menu-bar -2\n end\nend\n"
                                 "menu-bar 2 Two\nmenu-item I\nmenu-bar 100 Last\nmenu-item J\n",
                  &description, &error),
        0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    std::vector<std::vector<int16_t>> lists;
    for (const StructureResource& r : resources) {
        if (r.type != kFormListType)
            continue;
        std::unique_ptr<VFormList> list;
        ASSERT_EQ(VFormList::Read(r.data.data(), int32_t(r.data.size()), &list), 0);
        std::vector<int16_t> bars;
        for (int16_t f = 1; f <= list->CountForms(); ++f)
            bars.push_back(list->FormMenuBar(f));
        lists.push_back(bars);
        // Only the table's list has three forms, so the count is enough to recognise it. Its third
        // entry is checked clause by clause, because a value written at a wrong offset would
        // damage a neighbour without disturbing the menu bar itself.
        if (list->CountForms() == 3) {
            // The other clauses keep their places beside it.
            EXPECT_EQ(list->FormCodeId(3), 3);
            EXPECT_EQ(LoadI16(list->EntryAt(3) + kFormEntryListLines + 2), 10);
            EXPECT_EQ(LoadI32(list->EntryAt(3) + kFormEntryHelpContext), 7);
        }
    }
    // A form without the clause has 0, the value no bar may have, so "none" cannot be mistaken for
    // a bar.
    const std::vector<std::vector<int16_t>> expected = {{-2}, {2, 0, -100}};
    // The test does not rely on the order in which the builder emits the two lists. Sorting by
    // length puts the subtable's single form first and the table's three forms second, which is
    // how the expected value is written.
    std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    EXPECT_EQ(lists, expected);
}

// A form's highlight style reaches its entry, in a table's and a
// subtable's form list alike, and reads back as written: "objects" marks an
// entry of the current version with style 1; "invert" and no clause leave
// style 0 (and the version to the help context). Other words are refused.
TEST(StructureTextParse, AFormsHighlightStyleReachesItsEntryAndReadsBack)
{
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText("table T\n field A alpha\n form Marked list-lines 20 40 highlight objects\n"
                                 " form Inverted list-lines 20 40 highlight invert\n form Plain\n"
                                 " form All method 3 list-lines 10 20 help 7 menu-bar 2 highlight objects\n"
                                 " subtable S\n  field B alpha\n  form Rows list-lines 0 18 highlight objects\n"
                                 " end\nend\nmenu-bar 2 Two\nmenu-item I\n",
                  &description, &error),
        0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    std::vector<std::vector<std::pair<uint8_t, int16_t>>> lists;
    for (const StructureResource& r : resources) {
        if (r.type != kFormListType)
            continue;
        std::unique_ptr<VFormList> list;
        ASSERT_EQ(VFormList::Read(r.data.data(), int32_t(r.data.size()), &list), 0);
        // Style and version are read as a pair because the style counts only in an entry of the
        // current version. Checking the style byte alone would miss a version that was not raised
        // with it.
        std::vector<std::pair<uint8_t, int16_t>> read;
        for (int16_t f = 1; f <= list->CountForms(); ++f)
            read.push_back({FormEntryHighlightStyle(list->EntryAt(f)), LoadI16(list->EntryAt(f) + kFormEntryVersion)});
        // This is the table's list; the subtable's has a single form. Its fourth form, All,
        // combines every other clause with the style.
        if (list->CountForms() == 4) {
            // The other clauses keep their places beside it.
            const uint8_t* all = list->EntryAt(4);
            EXPECT_EQ(list->FormCodeId(4), 3);
            EXPECT_EQ(LoadI16(all + kFormEntryListLines + 2), 10);
            EXPECT_EQ(LoadI32(all + kFormEntryHelpContext), 7);
            EXPECT_EQ(list->FormMenuBar(4), 2);
            // The style byte alone: its neighbours stay 0.
            EXPECT_EQ(all[kFormEntryHighlightStyle - 1], 0);
            EXPECT_EQ(all[kFormEntryHighlightStyle + 1], 0);
        }
        lists.push_back(read);
    }
    // The subtable's list comes first after sorting, as it has one form against four. Inverted and
    // Plain give the same pair: writing "invert" out has the same result as leaving the clause
    // away.
    const std::vector<std::vector<std::pair<uint8_t, int16_t>>> expected = {
        {{kFormHighlightObjects, kFormEntryCurrentVersion}},
        {{kFormHighlightObjects, kFormEntryCurrentVersion}, {kFormHighlightInvert, 0}, {kFormHighlightInvert, 0},
            {kFormHighlightObjects, kFormEntryCurrentVersion}},
    };
    std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    EXPECT_EQ(lists, expected);

    // An entry of another version keeps no style, whatever its byte holds.
    uint8_t entry[kFormEntrySize] = {};
    // The entry is all zeros except for the style byte, so its version is 0 and the byte is
    // ignored. A null entry gives the same answer, which lets a caller ask about a form that has
    // no entry without checking first.
    entry[kFormEntryHighlightStyle] = kFormHighlightObjects;
    EXPECT_EQ(FormEntryHighlightStyle(entry), kFormHighlightInvert);
    EXPECT_EQ(FormEntryHighlightStyle(nullptr), kFormHighlightInvert);

    // A word that is not exactly "invert" or "objects" gets the message about the style, also when
    // the word is absent or differs only in its capital letter. Once a valid style has been read,
    // anything after it is a fault of the line's shape: the highlight clause comes after help and
    // takes a single word.
    struct Case {
        const char* line;
        const char* reason;
    } const cases[] = {
        {" form F highlight\n", "line 2: a form's highlight style is invert or objects"},
        {" form F highlight 1\n", "line 2: a form's highlight style is invert or objects"},
        {" form F highlight Objects\n", "line 2: a form's highlight style is invert or objects"},
        {" form F highlight inverted\n", "line 2: a form's highlight style is invert or objects"},
        {" form F list-lines 20 40 highlight\n", "line 2: a form's highlight style is invert or objects"},
        {" form F highlight objects invert\n", kFormLineExpected},
        {" form F highlight objects help 3\n", kFormLineExpected},
    };
    for (const Case& c : cases) {
        StructureDescription refused;
        const std::string text = std::string("table T\n") + c.line + "end\n";
        EXPECT_EQ(ParseStructureText(text, &refused, &error), -1) << c.line;
        EXPECT_EQ(error, c.reason) << c.line;
    }
}

// A list form's lines as its entry in the form list keeps them (footer,
// header, detail, break): a break line and a footer line may follow the
// header and detail lines; what is left out lies on the line before it.
// A subtable's forms keep theirs the same way.
TEST(StructureTextParse, ListLinesKeepABreakAndAFooterLine)
{
    struct Case {
        const char* clause;
        int16_t footer, header, detail, breakLine;
    } const cases[] = {
        {"", 0, 0, 0, 0},
        {"list-lines 24 44", 44, 24, 44, 44},
        {"list-lines 24 44 64", 64, 24, 44, 64},
        {"list-lines 24 44 64 84", 84, 24, 44, 64},
        {"list-lines 24 44 44 70", 70, 24, 44, 44},
        {"list-lines 24 44 64 64 help 3", 64, 24, 44, 64},
        {"method 2 list-lines 0 20 32000 32000 menu-bar -1", 32000, 0, 20, 32000},
    };
    std::string text = "table T\n field A alpha\n";
    // The forms are named F1, F2 and so on in the order of the cases, so that form f in the list
    // belongs to cases[f - 1]. The last case refers to menu bar 1, which is why the text ends by
    // describing one.
    int n = 0;
    for (const Case& c : cases)
        text += " form F" + std::to_string(++n) + " " + c.clause + "\n";
    // The four numbers 16, 32, 48 and 56 are all different, so any two swapped in the entry would
    // show. Expected are 56, 16, 32, 48.
    text += " subtable S\n  field B alpha\n  form Rows list-lines 16 32 48 56\n end\nend\nmenu-bar 1 One\nmenu-item I\n";
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(BuildStructureResources(description, false, &resources, &error), 0) << error;
    int lists = 0;
    for (const StructureResource& r : resources) {
        if (r.type != kFormListType)
            continue;
        ++lists;
        std::unique_ptr<VFormList> list;
        ASSERT_EQ(VFormList::Read(r.data.data(), int32_t(r.data.size()), &list), 0);
        // Reads the four consecutive words of an entry. The form number counts from 1, and the
        // entry is used without a null check, so the caller must pass a form the list has.
        const auto lines = [&](int16_t form) {
            const uint8_t* entry = list->EntryAt(form);
            return std::vector<int16_t>{LoadI16(entry + kFormEntryListLines), LoadI16(entry + kFormEntryListLines + 2),
                LoadI16(entry + kFormEntryListLines + 4), LoadI16(entry + kFormEntryListLines + 6)};
        };
        // The subtable's list is recognised by its single form; the table's list has one form for
        // each case. The continue keeps the subtable's list away from the comparison with the
        // cases.
        if (list->CountForms() == 1) {
            EXPECT_EQ(lines(1), (std::vector<int16_t>{56, 16, 32, 48})) << "the subtable's form";
            continue;
        }
        ASSERT_EQ(list->CountForms(), int16_t(std::size(cases)));
        for (int16_t f = 1; f <= list->CountForms(); ++f) {
            const Case& c = cases[f - 1];
            EXPECT_EQ(lines(f), (std::vector<int16_t>{c.footer, c.header, c.detail, c.breakLine})) << c.clause;
        }
    }
    EXPECT_EQ(lists, 2);
}

// The break and footer lines are refused out of order or out of range,
// or where they cannot be told from the next clause.
TEST(StructureTextParse, ListLinesRefuseABreakOrFooterOutOfOrder)
{
    // Two messages divide the faults. A word that reads as a number but lies out of order or range
    // gets the first, even when it is far too long for any integer type. A word that is no number,
    // or a fifth number, cannot belong to the list lines and gets the usage.
    const std::string order
        = "line 2: a list's break and footer lines are numbers DETAIL <= BREAK <= FOOTER <= 32000";
    const std::string usage = kFormLineExpected;
    struct Case {
        const char* clause;
        std::string reason;
    } const cases[] = {
        {"list-lines 20 40 39", order},
        {"list-lines 20 40 -40", order},
        {"list-lines 20 40 60 59", order},
        {"list-lines 20 40 60 0", order},
        {"list-lines 20 40 32001", order},
        {"list-lines 20 40 60 40000", order},
        {"list-lines 20 40 60 99999999999999999999", order},
        {"list-lines 20 40 60 80 100", usage},
        {"list-lines 20 40 60x", usage},
        {"list-lines 20 40 60 help", usage},
        {"list-lines 20 40 help 2 60", usage},
        {"list-lines 40 20 60", "line 2: list lines are two numbers 0 <= HEADER < DETAIL <= 32000"},
    };
    for (const Case& c : cases) {
        StructureDescription description;
        std::string error;
        EXPECT_EQ(ParseStructureText("table T\n form F " + std::string(c.clause) + "\nend\n", &description, &error), -1)
            << c.clause;
        EXPECT_EQ(error, c.reason) << c.clause;
    }
}

TEST(StructureTextParse, FieldFlagsAndOptionsReachTheFieldEntries)
{
    // People's fields relate to Cities, so a target's mark has to be set on fields of one table
    // because of lines in another. Plain is the third field without any option and shows what the
    // defaults are, apart from the relation that points at it.
    const char* text =
        "table Cities\n"
        "  field Code alpha length 12 marked indexed unique\n"
        "  field Name alpha marked not-searched mandatory\n"
        "  field Plain alpha\n"
        "end\n"
        "table People\n"
        "  field City alpha -> Cities.Code auto-many wildcard check-exists fill-on-create display Name\n"
        "  field Kept alpha -> Cities.Plain non-enterable read-only invisible\n"
        "  subtable Visits invisible\n"
        "    field Day date mandatory\n"
        "  end\n"
        "  subtable Shown\n"
        "  end\n"
        "end\n";
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    // The same expectations hold for both orders. The second run builds the resources in the other
    // byte order and converts them as a client would, so it covers the writer's swapped output
    // together with the conversion descriptions.
    for (bool otherOrder : {false, true}) {
        SCOPED_TRACE(otherOrder ? "other order" : "same order");
        std::vector<StructureResource> resources;
        ASSERT_EQ(BuildStructureResources(description, otherOrder, &resources, &error), 0) << error;
        if (otherOrder) {
            // The client converts what a server of the other order sends.
            ASSERT_EQ(LoadByteSwapDescriptionsFromPath(KQ_EXTENSIONS_DIR "/ByteSwap.txt"), 0);
            for (StructureResource& r : resources) {
                // The table name list is left out of the conversion; every other resource has to
                // be converted before the structure can be read in the host's order.
                if (r.type != kTableNameListType) {
                    ASSERT_TRUE(SwapStructureResourceIn(true, r.type, int32_t(r.data.size()), r.data.data()));
                }
            }
            UnloadByteSwapDescriptions();
        }
        // The vector is moved into the source, so resources must not be used after this. The next
        // pass builds its own.
        BuiltStructureSource source(std::move(resources));
        std::unique_ptr<VStructure> structure;
        ASSERT_EQ(VStructure::Load(source, &structure), 0);
        const VTableDef* cities = structure->TableDef(1);
        const VTableDef* people = structure->TableDef(2);
        // The three sets of bits are kept apart: the field's flags, its options, and the flags of
        // its relation. One word of the text can land in any of them, which is why each is
        // compared whole rather than bit by bit.
        struct Case {
            const VTableDef* definition;
            int16_t field;
            uint8_t flags;
            uint16_t options;
            uint8_t relation;
            int16_t length;
            int16_t display;
        };
        // City shows the split: wildcard and check-exists become options, while auto-many and
        // fill-on-create become relation flags, and "display Name" becomes 2, the number of Name
        // in Cities. Code and Plain count as relation targets because City and Kept point at them.
        // Kept has a relation but none of its automatic flags, so its own value is 0. An alpha
        // field without a length gets 80.
        const Case cases[] = {
            {cities, 1, kFieldMarked | kFieldUnique, kFieldOptionIndexed, kRelationTarget, 12, 0},
            {cities, 2, kFieldMarked | kFieldNotSearched | kFieldMandatory, 0, 0, 80, 0},
            {cities, 3, 0, 0, kRelationTarget, 80, 0},
            {people, 1, 0, kFieldOptionWildcard | kFieldOptionExistenceCheck,
                kRelationAutoManyToOne | kRelationFillOnCreate, 80, 2},
            {people, 2, kFieldNonEnterable | kFieldReadOnly | kFieldInvisible, 0, 0, 80, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.field);
            EXPECT_EQ(c.definition->FieldFlags(c.field), c.flags);
            EXPECT_EQ(c.definition->FieldOptions(c.field), c.options);
            EXPECT_EQ(c.definition->RelationFlags(c.field), c.relation);
            EXPECT_EQ(c.definition->AlphaLength(c.field), c.length);
            EXPECT_EQ(c.definition->DisplayField(c.field), c.display);
        }
        // In People the two relation fields are 1 and 2, so the subtables are fields 3 and 4. The
        // invisible mark belongs to the subtable as a whole and not to the fields inside it.
        EXPECT_TRUE(people->IsSubtableInvisible(3));
        EXPECT_FALSE(people->IsSubtableInvisible(4));
        ASSERT_NE(people->Subtable(3), nullptr);
        EXPECT_EQ(people->Subtable(3)->FieldFlags(1), kFieldMandatory);
    }
}

TEST(StructureTextParse, FaultsFoundWhenBuildingNameTheirLine)
{
    // These texts are well formed, and the parser must accept them. Their faults need the whole
    // structure: whether a related field exists, and whether its type can take part in a relation,
    // is known only when all tables have been read. The description therefore keeps each field's
    // line for the builder's message.
    struct Case {
        const char* text;
        const char* reason;
    } const cases[] = {
        {"table T\n field X alpha\n field Y alpha -> T.X display Nope\nend\n",
            "line 3: field Y of T shows the unknown field T.Nope"},
        {"table T\n field X alpha\n field Y alpha -> U.X\nend\n", "line 3: field Y of T relates to the unknown field U.X"},
        {"table T\n subtable S\n  field Y alpha -> T.S\n end\nend\n",
            "line 3: field Y of T.S cannot relate to the field T.S"},
        {"table T\n field X text -> T.Y\n field Y alpha\nend\n", "line 2: field X of T cannot carry a relation"},
        {"table T\n field \"\" alpha\nend\n", "line 2: field name \"\" must have 1 to 31 characters"},
    };
    for (const Case& c : cases) {
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(c.text, &description, &error), 0) << c.text << error;
        std::vector<StructureResource> resources;
        EXPECT_EQ(BuildStructureResources(description, false, &resources, &error), kErrStructureDamaged) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
    // A description made in code refuses a length that does not fit, and
    // options that have nothing to act on.
    auto field = [](void (*change)(FieldDescription&)) {
        // Makes a description with one table T and one field X, which the given function then
        // spoils in a single way. No text is parsed, so the builder cannot count on the parser's
        // checks having been made.
        StructureDescription d;
        d.tables.push_back({"T", false, {}, {}, {}});
        FieldDescription f;
        f.name = "X";
        change(f);
        d.tables[0].fields.push_back(f);
        return d;
    };
    // The first two lengths lie just outside what a field may have, the upper limit being 80. The
    // third gives a length to an integer field. Wildcard and display field need a relation, and
    // the invisible mark needs a subtable; X has neither. The lambdas capture nothing and so
    // convert to plain function pointers.
    void (*const faults[])(FieldDescription&) = {
        [](FieldDescription& f) { f.alphaLength = 81; },
        [](FieldDescription& f) { f.alphaLength = -1; },
        [](FieldDescription& f) { f.type = kFieldInteger; f.alphaLength = 4; },
        [](FieldDescription& f) { f.wildcard = true; },
        [](FieldDescription& f) { f.displayField = "X"; },
        [](FieldDescription& f) { f.subtableInvisible = true; },
    };
    for (auto fault : faults) {
        std::vector<StructureResource> resources;
        std::string error;
        EXPECT_EQ(BuildStructureResources(field(fault), false, &resources, &error), kErrStructureDamaged);
        // The message must begin with the field's name and not with "line", because a description
        // made in code has no lines to name.
        EXPECT_EQ(error.rfind("field X of T ", 0), 0u) << error;
        EXPECT_TRUE(resources.empty());
    }
}

TEST_F(StructureTextTest, ToolRefusesAFaultyDescriptionAndWritesNothing)
{
    std::string description = PathOf("bad.structure");
    // "number" is not a type of the structure text, so the tool fails while parsing, before there
    // is anything to write. The stream is a temporary, so the file is complete and closed when the
    // tool starts.
    std::ofstream(description) << "table T\n field X number\nend\n";
    std::string output = PathOf("server/FromTool");
    std::string command = std::string(KQ_STRUCTURE_TOOL) + " '" + description + "' '" + output + "' 2>/dev/null";
    int status = std::system(command.c_str());
    // An exit code of 1 is a refusal. WIFEXITED is asked first because the code has no meaning for
    // a process that was ended by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// --- form layouts ---

std::string TitleOf(const FormObject* object)
{
    return object->title;
}

// A field object stores a field number, so its name can only be found with the table it belongs
// to. Active objects carry their variable's name themselves, and callers pass a null table for
// those. The buffer holds 255 characters and the length byte.
std::string ObjectName(const VTableDef* table, const FormObject* object)
{
    unsigned char name[256];
    GetObjectName(table, object, name, 255);
    return NameOf(name);
}

TEST_F(StructureTextTest, TheSampleFormsLoadOnTheClient)
{
    // The tool's output, served, and read by the client's form loader.
    std::string copy = PathOf("server/BuiltForms");
    std::filesystem::copy_file(KQ_TEST_STRUCTURE, copy);
    ServerResourceStore built;
    int32_t builtRef = 0;
    ASSERT_EQ(built.AddFile(copy.c_str(), FourCC("BAS5"), &builtRef), 0);
    // The map lists every type with its ids, which lets the test copy the whole file into the
    // server's structure without knowing what the tool wrote. All of it has to be in place before
    // the client connects.
    std::vector<ServerTypeMap> map;
    ASSERT_EQ(built.Map(builtRef, &map), 0);
    for (const ServerTypeMap& type : map)
        for (int16_t id : type.ids) {
            std::vector<uint8_t> data;
            uint32_t stamp = 0;
            ASSERT_EQ(built.Get(builtRef, type.type, id, &data, &stamp), 0);
            ASSERT_EQ(fStore->Put(fStructureRef, type.type, id, data.data(), int32_t(data.size()), 1), 0);
        }
    ConnectClient();
    int16_t refNum = OpenServerStructureFile(SpecOf("client/StructureCache"));
    ASSERT_NE(refNum, 0);
    CPseudoResFile* file = PseudoFindResFile(refNum);
    ASSERT_NE(file, nullptr);
    PseudoSetStructureFile(file);
    VPseudoStructureSource source(*file);
    std::unique_ptr<VStructure> structure;
    ASSERT_EQ(VStructure::Load(source, &structure), 0);
    // LoadFormResource is given a form's id and neither file nor structure, so both are set up
    // beforehand as the current ones. They are cleared again at the end of the test, while the
    // objects they point to still exist.
    SetOpenStructure(structure.get());
    // The string starts with its length, 6. The escape ends there because G is not a hexadecimal
    // digit.
    const unsigned char geneva[] = "\x06Geneva";
    // A form stores font numbers of its own together with the fonts' names. Registering Geneva as
    // 20 shows that the loader matches by name: the object's font 3 must come out as 20.
    TbSetFontFamily(20, geneva);

    ASSERT_EQ(LoadFormResource(101, nullptr, true, nullptr), 0);
    // LoadFormResource reports only success or failure; the form itself is fetched with this call.
    // It then belongs to the test, which frees it with DisposeFormChain.
    FormObject* input = TakeLastLoadedForm();
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->form->pageCount, 1);
    // Pages are counted from 1, so pages[1] is the first page of the layout. Its objects form a
    // chain through next, in the order of the layout's lines.
    const FormObject* text = input->form->pages[1].first;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, FormObjectKind::kStaticText);
    EXPECT_EQ(TitleOf(text), "Customer");
    EXPECT_EQ(text->font, 20) << "font 3 of the form is Geneva here";
    EXPECT_EQ(text->fontSize, 12);
    const FormObject* field = text->next;
    EXPECT_EQ(ObjectName(structure->TableDef(1), field), "Name");
    EXPECT_EQ(GetObjectCodeId(field), 7);
    // The mask asks for all of the entry events to be enabled, while other events may be enabled
    // as well.
    EXPECT_EQ(field->enabledEvents & kObjectEntryEvents, kObjectEntryEvents);
    const FormObject* line = field->next;
    EXPECT_EQ(line->kind, FormObjectKind::kLine);
    EXPECT_EQ(line->bounds.bottom, 72) << "a horizontal line is as thick as its line height";
    const FormObject* single = line->next;
    ASSERT_NE(single, nullptr);
    const FormObject* family = single->next;
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(ObjectName(nullptr, single), "vSingle");
    EXPECT_EQ(TitleOf(family), "Family");
    EXPECT_EQ(single->bounds.bottom - single->bounds.top, 20) << "as tall as the 12-point button";
    EXPECT_EQ(family->bounds.bottom - family->bounds.top, 20);
    EXPECT_EQ(single->enabledEvents, kObjectInitialEvents);
    // Each event is one bit of a 64-bit set, at the position of its code. The constants are 1ull
    // because codes 38 and 39 lie beyond the 32 bits of an int. The sibling's set equals the
    // defaults, so the events named on one object do not spill over to the next.
    EXPECT_EQ(family->enabledEvents, kObjectInitialEvents | (1ull << 38) | (1ull << 39))
        << "the events the layout names besides the defaults";
    EXPECT_EQ(family->next, nullptr);
    DisposeFormChain(&input);

    ASSERT_EQ(LoadFormResource(102, nullptr, true, nullptr), 0);
    FormObject* list = TakeLastLoadedForm();
    ASSERT_NE(list, nullptr);
    const FormObject* name = list->form->pages[1].first;
    EXPECT_EQ(ObjectName(structure->TableDef(1), name), "Name");
    // The list form's fields are followed by a rectangle whose height, from 0 to 20, is checked
    // through its bounds. Names are looked up in table 1, since both forms belong to Customers.
    EXPECT_EQ(ObjectName(structure->TableDef(1), name->next), "Age");
    const FormObject* box = name->next->next;
    EXPECT_EQ(box->kind, FormObjectKind::kRectangle);
    EXPECT_EQ(box->bounds.top, 0);
    EXPECT_EQ(box->bounds.bottom, 20);
    DisposeFormChain(&list);

    TbResetFontFamilies();
    // The current structure and file are reset before the file is closed and before the unique_ptr
    // frees the structure at the end of the test; otherwise both would be left pointing at objects
    // that are gone, in reach of the next test.
    SetOpenStructure(nullptr);
    PseudoSetStructureFile(nullptr);
    PseudoCloseResFile(refNum, true);
}

TEST(StructureTextParse, FormLayoutFaultsNameTheirLine)
{
    const std::string tables = "table T\n field A alpha\n form F\nend\n";
    // Limits are tested one step past their end: 256 characters where 255 are allowed, border 8
    // where 7 is the highest, event 64 where 63 is. A name must be known before it is used:
    // "choices=Towns" is refused although the list follows two lines further down. Of two equal
    // definitions, the second is the one at fault.
    struct Case {
        std::string layout;
        const char* reason;
    } const cases[] = {
        {"form-layout T G\nend\n", "line 5: no form \"G\" in a table \"T\""},
        {"form-layout T F\n page\n  field 1 2 3 4 B\n end\nend\n", "line 7: no field \"B\" in the table"},
        {"form-layout T F\n page\n  oval 1 2 x 4\n end\nend\n", "line 7: a bound is not a 16-bit number: \"x\""},
        {"form-layout T F\n page\n  active 1 2 3 4 bS 2 shortcut\n end\nend\n",
            "line 7: \"shortcut\" needs a printable character"},
        {"form-layout T F\n page\n  active 1 2 3 4 bS 2 shortcut ab\n end\nend\n",
            "line 7: \"shortcut\" needs a printable character"},
        {"form-layout T F\n page\n  oval 1 2 3 40000\n end\nend\n",
            "line 7: a bound is not a 16-bit number: \"40000\""},
        {"form-layout T F\n page\n  active 1 2 3 4 name_of_thirty_two_characters_xx 1\n end\nend\n",
            "line 7: a variable name has 1 to 31 characters"},
        {"form-layout T F\n page\n  subform 1 2 3 4 eighteen_chars_xxx\n end\nend\n",
            "line 7: expected: subform TOP LEFT BOTTOM RIGHT FORM [OPTIONS] (a form name of 1 to 17 characters)"},
        {"form-layout T F\n page\n  oval 1 2 3 4 colors 1\n end\nend\n", "line 7: \"colors\" needs a 16-bit number"},
        {"form-layout T F\n page\n  picture 1 2 3 4 0g\n end\nend\n", "line 7: a picture's bytes are hexadecimal digits"},
        {"form-layout T F\n page\n  button 1 2 3 4\n end\nend\n", "line 7: unknown form object \"button\""},
        {"form-layout T F\n page\n  hier-list 1 2 3 4\n end\nend\n",
            "line 7: expected: hier-list TOP LEFT BOTTOM RIGHT VARIABLE [popup] [OPTIONS]"},
        {"form-layout T F\n page\n  hier-list 1 2 3 4 name_of_thirty_two_characters_xx\n end\nend\n",
            "line 7: a variable name has 1 to 31 characters"},
        {"form-layout T F\n page\n  hier-list 1 2 3 4 hList entry\n end\nend\n",
            "line 7: a hierarchical list takes no entry, filter or title"},
        {"form-layout T F\n page\n  hier-list 1 2 3 4 hList size\n end\nend\n", "line 7: \"size\" needs a 16-bit number"},
        {"form-layout T F\n page\n  field 1 2 3 4 A resize 16\n end\nend\n",
            "line 7: resize flags are a number from 0 to 15"},
        {"form-layout T F\n page\n  field 1 2 3 4 A resize\n end\nend\n", "line 7: \"resize\" needs a 16-bit number"},
        {"form-layout T F\n page\n  field 1 2 3 4 A format\n end\nend\n", "line 7: \"format\" needs a text"},
        {"form-layout T F\n page\n  field 1 2 3 4 A default\n end\nend\n", "line 7: \"default\" needs a text"},
        {"form-layout T F\n page\n  active 1 2 3 4 v 0 default " + std::string(256, 'x') + "\n end\nend\n",
            "line 7: a default value has at most 255 characters"},
        {"form-layout T F\n page\n  field 1 2 3 4 A format \\x3\n end\nend\n",
            "line 7: a format text writes a byte as \\x and two hexadecimal digits"},
        {"form-layout T F\n page\n  active 1 2 3 4 v 27 format a\\y00\n end\nend\n",
            "line 7: a format text writes a byte as \\x and two hexadecimal digits"},
        {"form-layout T F\n page\n  active 1 2 3 4 v 27 format " + std::string(256, 'x') + "\n end\nend\n",
            "line 7: a format text has at most 255 characters"},
        {"form-layout T F\n page\n  field 1 2 3 4 A rows\n end\nend\n",
            "line 7: \"rows\" needs \"highlighted\" or \"others\""},
        {"form-layout T F\n page\n  oval 1 2 3 4 rows marked\n end\nend\n",
            "line 7: \"rows\" needs \"highlighted\" or \"others\""},
        {"form-layout T F\n page\n  subform 1 2 3 4 - rows 1\n end\nend\n",
            "line 7: \"rows\" needs \"highlighted\" or \"others\""},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel rows Highlighted aA 20 A -\n end\nend\n",
            "line 7: \"rows\" needs \"highlighted\" or \"others\""},
        {"form-layout T F\n page\n  picture 1 2 3 4 0102 rows all\n end\nend\n",
            "line 7: \"rows\" needs \"highlighted\" or \"others\""},
        {"form-layout T F\n page\n  picture 1 2 3 4 0102 others\n end\nend\n",
            "line 7: expected: picture TOP LEFT BOTTOM RIGHT HEX [rows WHICH] (an even number of digits)"},
        {"form-layout T F\n page\n  field 1 2 3 4 A border 8\n end\nend\n",
            "line 7: a border style is a number from 0 to 7"},
        {"form-layout T F\n page\n  field 1 2 3 4 A border -1\n end\nend\n",
            "line 7: a border style is a number from 0 to 7"},
        {"form-layout T F\n page\n  field 1 2 3 4 A events 4,64\n end\nend\n",
            "line 7: \"events\" needs event codes from 0 to 63, separated by commas"},
        {"form-layout T F\n page\n  field 1 2 3 4 A events\n end\nend\n",
            "line 7: \"events\" needs event codes from 0 to 63, separated by commas"},
        {"form-layout T F\n page\n  field 1 2 3 4 A choices Nowhere\n end\nend\n",
            "line 7: \"choices\" needs the name of a choice-list line above"},
        {"form-layout T F\n page\n  field 1 2 3 4 A required Towns\n end\nend\n",
            "line 7: \"required\" needs the name of a choice list given above it"},
        {"form-layout T F\n page\n  field 1 2 3 4 A excluded\n end\nend\n",
            "line 7: \"excluded\" needs the name of a choice list given above it"},
        {"form-layout T F\n page\n  field 1 2 3 4 A maximum 1e999\n end\nend\n",
            "line 7: \"maximum\" needs a number, \"date YYYY-MM-DD\" or \"time HH:MM:SS\""},
        {"form-layout T F\n page\n  field 1 2 3 4 A minimum date 2020-13-01\n end\nend\n",
            "line 7: \"minimum\" needs a number, \"date YYYY-MM-DD\" or \"time HH:MM:SS\""},
        {"form-layout T F\n page\n  field 1 2 3 4 A maximum time 12:60:00\n end\nend\n",
            "line 7: \"maximum\" needs a number, \"date YYYY-MM-DD\" or \"time HH:MM:SS\""},
        {"form-layout T F\n page\n  field 1 2 3 4 A maximum 12x\n end\nend\n",
            "line 7: \"maximum\" needs a number, \"date YYYY-MM-DD\" or \"time HH:MM:SS\""},
        {"form-layout T F\n page\n  oval 1 2 3 4 pattern 00ff\n end\nend\n",
            "line 7: \"pattern\" needs two patterns of 16 hexadecimal digits"},
        {"form-layout T F\n page\n  oval 1 2 3 4 pattern 00ff00ff00ff00ff\n end\nend\n",
            "line 7: \"pattern\" needs two patterns of 16 hexadecimal digits"},
        {"form-layout T F\n page\n  oval 1 2 3 4 pattern 00ff00ff00ff00ff 00ff00ff00ff00fg\n end\nend\n",
            "line 7: \"pattern\" needs two patterns of 16 hexadecimal digits"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - show=radio\n end\nend\n",
            "line 7: a list box column's option is show=checkbox, show=dropdown, true=TEXT, false=TEXT (at most 80 "
            "characters), enterable=0 or 1, choices=LIST, excluded=LIST, tip=NAME, code=METHOD or events=CODES, not "
            "show=radio"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - enterable=2\n end\nend\n",
            "line 7: a list box column's option is show=checkbox, show=dropdown, true=TEXT, false=TEXT (at most 80 "
            "characters), enterable=0 or 1, choices=LIST, excluded=LIST, tip=NAME, code=METHOD or events=CODES, not "
            "enterable=2"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - code=0\n end\nend\n",
            "line 7: a list box column's code is a method number from 1 to 32767, not 0"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - events=4,64\n end\nend\n",
            "line 7: a list box column's events are event codes from 0 to 63, separated by commas"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - events=4,,13\n end\nend\n",
            "line 7: a list box column's events are event codes from 0 to 63, separated by commas"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - choices=Towns\n end\nend\n"
         "choice-list Towns Brest\n",
            "line 7: a list box column's choices name a choice-list line above, not Towns"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - excluded=Towns\n end\nend\n",
            "line 7: a list box column's excluded name a choice-list line above, not Towns"},
        {"choice-list Towns\n", "line 5: expected: choice-list NAME ITEM... (a name of 1 to 31 characters, at least "
                                 "one item)"},
        {"choice-list Towns Brest\nchoice-list Towns Lyon\n", "line 6: the choice list \"Towns\" is given twice"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - tip=Nowhere\n end\nend\n",
            "line 7: a list box column's tip names a help-tip line above, not Nowhere"},
        {"form-layout T F\n page\n  field 1 2 3 4 A tip Nowhere\n end\nend\n",
            "line 7: \"tip\" needs the name of a help-tip line above"},
        {"help-tip Hint\n", "line 5: expected: help-tip NAME TEXT (a name of 1 to 15 characters, a text of 1 to 255)"},
        {"help-tip SixteenCharsName Text\n",
            "line 5: expected: help-tip NAME TEXT (a name of 1 to 15 characters, a text of 1 to 255)"},
        {"help-tip Hint " + std::string(256, 'x') + "\n",
            "line 5: expected: help-tip NAME TEXT (a name of 1 to 15 characters, a text of 1 to 255)"},
        {"help-tip Hint One\nhelp-tip Hint Two\n", "line 6: the help tip \"Hint\" is given twice"},
        {"field-help T.Nowhere Text\n", "line 5: field-help names a field of a table above, not T.Nowhere"},
        {"field-help TA Text\n", "line 5: expected: field-help TABLE.FIELD TEXT (a text of 1 to 255 characters)"},
        {"field-help T.A " + std::string(256, 'x') + "\n",
            "line 5: expected: field-help TABLE.FIELD TEXT (a text of 1 to 255 characters)"},
        {"field-help T.A One\nfield-help T.A Two\n", "line 6: the help of T.A is given twice"},
        {"choice-list Towns Brest " + std::string(256, 'x') + "\n",
            "line 5: a choice list's items have 1 to 255 characters"},
        {"form-layout T F\n page\n  list-box 1 2 30 40 aSel aA 20 A - show=checkbox aB 20\n end\nend\n",
            "line 7: expected: list-box TOP LEFT BOTTOM RIGHT SELECTION ARRAY WIDTH TITLE SORT [ARRAY WIDTH TITLE "
            "SORT]..."},
        {"form-layout T F\n oval 1 2 3 4\nend\n", "line 6: expected \"page\", \"font\", \"form-size\", \"form-events\" or \"end\" in a form layout"},
        {"form-layout T F\n page\n end\n", "line 7: the last form layout has no \"end\""},
        {"form-layout T F\nend\nform-layout T F\nend\n", "line 7: the form has a layout already"},
    };
    for (const Case& c : cases) {
        const std::string text = tables + c.layout;
        StructureDescription description;
        std::string error;
        // The structure parser has to accept all of these, as it steps over the layouts, choice
        // lists and tips. That leaves the fault to ParseFormsText, which needs the parsed
        // description to look up tables, forms and fields.
        ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << c.layout << error;
        std::vector<StructureResource> resources;
        EXPECT_EQ(ParseFormsText(text, description, &resources, &error), -1) << c.layout;
        EXPECT_EQ(error, c.reason) << c.layout;
        // A failed parse must not hand out what it built before the fault, so that a caller cannot
        // store half of a text's forms.
        EXPECT_TRUE(resources.empty()) << c.layout;
    }
}

// Choice lists the structure keeps: each a 'List' resource with ids from 1
// in the order of the lines, its items' references from 1, and the
// directory 'LEKQ' 0 naming them; the same bytes in either order.
TEST(StructureTextForms, ChoiceListLinesStoreTheListsAndTheirDirectory)
{
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "choice-list Towns Brest Lyon \"Le Havre\"\nchoice-list Rivers Loire\n";
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    for (bool otherOrder : {false, true}) {
        SCOPED_TRACE(otherOrder ? "other order" : "host order");
        std::vector<StructureResource> resources;
        ASSERT_EQ(ParseFormsText(text, description, &resources, &error, otherOrder), 0) << error;
        // Two lists and one directory. The lists come first in the order of their lines, and the
        // directory, which needs the ids of them all, is last.
        ASSERT_EQ(resources.size(), 3u);
        EXPECT_EQ(resources[0].type, kChoiceListType);
        EXPECT_EQ(resources[0].id, 1);
        EXPECT_EQ(resources[1].id, 2);
        hier::HListRecord list;
        hier::HListInit(&list, 0, 255);
        // The last argument is the same in both passes, because the stored bytes do not depend on
        // the order asked for. Reading the list back with the runtime's own reader checks the
        // bytes without spelling out their layout here.
        ASSERT_EQ(ReadChoiceListBytes(resources[0].data.data(), int32_t(resources[0].data.size()), &list, false), 0);
        std::vector<std::pair<std::string, int32_t>> items;
        // The items are a linked list, each text starting with its length byte. The reference
        // counts within a list, so "Le Havre" is 3, and it is separate from the id of the
        // resource.
        for (const hier::HListItem* item = list.firstItem; item != nullptr; item = item->next)
            items.emplace_back(std::string(reinterpret_cast<const char*>(item->text) + 1, item->text[0]),
                item->reference);
        hier::HListDispose(&list);
        const std::vector<std::pair<std::string, int32_t>> expected = {{"Brest", 1}, {"Lyon", 2}, {"Le Havre", 3}};
        EXPECT_EQ(items, expected);
        const StructureResource& directory = resources[2];
        EXPECT_EQ(directory.type, kChoiceDirectoryType);
        EXPECT_EQ(directory.id, 0);
        ASSERT_EQ(directory.data.size(), size_t(2 * kChoiceDirectoryEntrySize + kChoiceDirectoryFixedSize));
        // The count is a 16-bit big-endian number at the start, so its low byte is byte 1.
        EXPECT_EQ(directory.data[1], 2) << "two lists, big-endian";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(directory.data.data()) + 7, directory.data[6]), "Towns");
        // The entries begin at byte 6 and are 34 bytes long. In each, the name's length comes
        // first, its text next, and the id ends the entry, with its low byte 33 bytes in. For
        // Towns that is byte 39; for Rivers the length is at byte 40 and the low byte of the id at
        // byte 73.
        EXPECT_EQ(directory.data[6 + 33], 1) << "the first list's id";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(directory.data.data()) + 7 + 34, directory.data[6 + 34]),
            "Rivers");
        EXPECT_EQ(directory.data[6 + 34 + 33], 2);
    }
}

// Help tips the structure keeps: each text an 'HEKQ' resource numbered from
// 1 in the order of the lines, the index 'LiHe' 0 naming them; a field or
// an active object's tip option stores the tip's number with the object,
// which the client's form loader reads back.
TEST(StructureTextForms, HelpTipLinesStoreTheTipsAndObjectsNameThem)
{
    // The tips are given as First, Second, and the objects use them the other way round, with a
    // third object that has none. An object that took the number of its own position would give 1,
    // 2 and be found out. The text ":100,2" has to be stored as it is.
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "help-tip First \"The first <[T]A>\"\nhelp-tip Second \":100,2\"\n"
                             "form-layout T F\n page\n  field 1 2 20 100 A tip Second\n"
                             "  active 30 2 50 100 vName 0 tip First\n  field 60 2 80 100 A\n end\nend\n";
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(ParseFormsText(text, description, &resources, &error), 0) << error;
    std::vector<std::string> texts;
    std::vector<TipIndexEntry> index;
    std::vector<uint8_t> form;
    // The resources are sorted by type, so the test does not depend on where the index or the form
    // stands among them. The tips' texts do keep their order, which gives their numbers.
    for (const StructureResource& r : resources) {
        if (r.type == kTipTextType)
            texts.emplace_back(r.data.begin(), r.data.end());
        else if (r.type == kTipIndexType && r.id == 0)
            index = ReadTipIndex(r.data.data(), int32_t(r.data.size()));
        else if (r.type == FourCC("FOKQ"))
            form = r.data;
    }
    // A tip's resource is its text and nothing else, with neither length byte nor terminator, so
    // the whole of its data is taken as the string.
    EXPECT_EQ(texts, (std::vector<std::string>{"The first <[T]A>", ":100,2"}));
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].name, "First");
    EXPECT_EQ(index[0].number, 1);
    EXPECT_EQ(index[1].name, "Second");
    EXPECT_EQ(index[1].number, 2);
    ASSERT_FALSE(form.empty());
    FormObject* loaded = nullptr;
    ASSERT_EQ(ReadFormDescription(form.data(), int32_t(form.size()), &loaded), 0);
    std::vector<int16_t> tips;
    for (const FormObject* o = loaded->form->pages[1].first; o != nullptr; o = o->next)
        tips.push_back(o->helpTip);
    // The first object names Second, which is number 2, the next names First, number 1, and the
    // object without the option has 0. Tip numbers start at 1, so 0 is free to mean "no tip".
    EXPECT_EQ(tips, (std::vector<int16_t>{2, 1, 0}));
    DisposeFormChain(&loaded);
}

// A field's help text: the resource 'H', 'E' and its table's definition id,
// with the field's number as id, which the client's reader reads back.
TEST(StructureTextForms, FieldHelpLinesKeepTheTextUnderTheTablesKey)
{
    // U is the second table and C its second field, so both halves of the key are 2. The first
    // table and the first field are avoided because a key that fell back to 1 would then look
    // right.
    const std::string text = "table T\n field A alpha\nend\ntable U\n field B alpha\n field C alpha\nend\n"
                             "field-help U.C \"The C of a U\"\n";
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    std::vector<StructureResource> resources;
    ASSERT_EQ(ParseFormsText(text, description, &resources, &error), 0) << error;
    ASSERT_EQ(resources.size(), 1u);
    // The table's number is merged into the low bits of the type, so each table has a resource
    // type of its own and the id is free for the field's number.
    EXPECT_EQ(resources[0].type, kFieldHelpTypePrefix | 2u);
    EXPECT_EQ(resources[0].id, 2);
    EXPECT_EQ(ReadHelpResourceText(resources[0].data.data(), resources[0].data.size()), "The C of a U");
}

// A picture the structure keeps: its header words in the order asked for,
// the rest as given; the other order's converts into the host order's as
// the client's resource layer converts it.
TEST(StructureTextForms, PictureResourcesKeepTheirBytesInEitherOrder)
{
    // 28 digits make 14 bytes. The first ten are five 16-bit words, 003C, 0000, 0000, 000A and
    // 0014, and the last four bytes, 00 11 02 FF, are data whose order does not change.
    const std::string picture = "003C00000000000A0014001102FF";
    const std::string text = "table T\n field A alpha\nend\npicture-resource 7 " + picture + "\n";
    StructureDescription description;
    std::string error;
    ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    std::vector<StructureResource> host;
    std::vector<StructureResource> other;
    ASSERT_EQ(ParseFormsText(text, description, &host, &error), 0) << error;
    ASSERT_EQ(ParseFormsText(text, description, &other, &error, /*otherOrder=*/true), 0) << error;
    ASSERT_EQ(host.size(), 1u);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(host[0].type, FourCC("PICT"));
    EXPECT_EQ(host[0].id, 7);
    ASSERT_EQ(host[0].data.size(), picture.size() / 2);
    // The digits of the text are written with the high byte first, whatever the machine. Copying
    // the stored header into int16_t values gives 60, 0, 0, 10 and 20 on either kind of host,
    // because the writer has put the words into the host's order.
    int16_t header[5] = {};
    std::memcpy(header, host[0].data.data(), sizeof header);
    EXPECT_EQ(std::vector<int16_t>(header, header + 5), (std::vector<int16_t>{0x3C, 0, 0, 10, 20}));
    EXPECT_EQ(std::vector<uint8_t>(host[0].data.begin() + 10, host[0].data.end()),
        (std::vector<uint8_t>{0x00, 0x11, 0x02, 0xFF}));
    std::vector<uint8_t> converted = other[0].data;
    // The two must differ before the conversion; otherwise the comparison after it would prove
    // nothing about the swap. After SwapStructureResourceIn the header is the same and the four
    // data bytes are unchanged.
    EXPECT_NE(converted, host[0].data);
    EXPECT_TRUE(SwapStructureResourceIn(true, other[0].type, int32_t(converted.size()), converted.data()));
    EXPECT_EQ(converted, host[0].data);

    struct Case {
        const char* line;
        const char* reason;
    } const cases[] = {
        {"picture-resource 0 003C00000000000A0014", "line 4: a picture resource's id is from 1 to 32767"},
        {"picture-resource 32768 003C00000000000A0014", "line 4: a picture resource's id is from 1 to 32767"},
        {"picture-resource 7x 003C00000000000A0014", "line 4: a picture resource's id is from 1 to 32767"},
        {"picture-resource 7 003C00000000000A001", "line 4: expected: picture-resource ID HEX (an even number of digits)"},
        {"picture-resource 7", "line 4: expected: picture-resource ID HEX (an even number of digits)"},
        {"picture-resource 7 003C00000000000A00zz", "line 4: a picture's bytes are hexadecimal digits"},
        {"picture-resource 7 003C0000", "line 4: a picture has at least its 10 header bytes"},
        {"picture-resource 7 003C00000000000A0014\npicture-resource 7 003C00000000000A0014",
            "line 5: picture resource 7 is given twice"},
    };
    for (const Case& c : cases) {
        const std::string faulty = "table T\n field A alpha\nend\n" + std::string(c.line) + "\n";
        ASSERT_EQ(ParseStructureText(faulty, &description, &error), 0) << c.line << error;
        std::vector<StructureResource> resources;
        EXPECT_EQ(ParseFormsText(faulty, description, &resources, &error), -1) << c.line;
        EXPECT_EQ(error, c.reason) << c.line;
        EXPECT_TRUE(resources.empty()) << c.line;
    }
}

// --- form layouts in the other byte order ---

// A form chain as text: every object with what the loader made of it.
void DumpChain(const FormObject* o, int depth, std::ostringstream& out)
{
    // Walks the chain through next and writes one line for each object, holding both its raw block
    // and the fields the loader derived from it. Two forms with equal dumps therefore agree in
    // what was read as well as in what was made of it. Byte-sized values are cast to int, because
    // a stream would print them as characters.
    for (; o != nullptr; o = o->next) {
        out << std::string(size_t(depth) * 2, ' ') << "kind " << int(o->kind) << " block";
        for (uint8_t b : o->block)
            out << ' ' << int(b);
        out << " bounds " << o->bounds.top << ',' << o->bounds.left << ',' << o->bounds.bottom << ','
            << o->bounds.right << " colors " << o->foreColor << ',' << o->backColor << " title \"" << o->title
            << "\" font " << o->font << ',' << o->fontSize << ',' << int(o->style) << " code "
            << o->extensionValue << " events " << o->enabledEvents << " type " << int(o->objectType) << ','
            << int(o->objectFlags) << ',' << o->relativeSize << ',' << o->radio << " choices " << o->choiceList
            << " border " << int(o->borderStyle) << ',' << o->verticalBar << ',' << o->horizontalBar << " rows "
            << int(o->rowVisibility) << " name "
            << NameOf(o->name) << " picture";
        for (uint8_t b : o->picture)
            out << ' ' << int(b);
        out << " format " << o->hasFormat << '\n';
        // A group's members are a chain of their own. They follow the group's line one level
        // deeper, so the same objects grouped in another way give another text. For an object
        // without members the call gets null and writes nothing.
        DumpChain(o->members, depth + 1, out);
    }
}

std::string DumpForm(const FormObject* form)
{
    std::ostringstream out;
    if (form == nullptr || form->form == nullptr)
        return "<none>";
    out << "pages " << form->form->pageCount << '\n';
    // Pages run from 1 to pageCount, both included. An empty page still writes its heading, so its
    // place in the form is part of the comparison.
    for (int16_t page = 1; page <= form->form->pageCount; ++page) {
        out << "page " << page << '\n';
        DumpChain(form->form->pages[size_t(page)].first, 1, out);
    }
    return out.str();
}

// Every object kind the structure text writes, pictures shorter and longer
// than their header among them.
const char* const kEveryKindLayout =
    "form-layout Customers Input\n"
    "  font 3 Geneva\n"
    "  font -2 Monaco\n"
    "  page\n"
    "    text 10 10 30 200 \"Customer\" font 3 size -12 style 1 colors 2 3 rows highlighted\n"
    "    group-box 10 10 30 200 Box colors 4 5\n"
    "    field 40 10 60 200 Name entry code 7 title T colors 6 -7 font -2 size 9 filter ~A## resize 3 events 38\n"
    "    line 70 10 70 200 line 1 2 colors 1 2 rows others\n"
    "    rectangle 1 2 3 4 filled pattern 00ff00ff00ff00ff 0102030400000000\n"
    "    round-rectangle 1 2 3 4 line 3 4\n"
    "    oval 5 6 7 8 colors 9 10\n"
    "    active 80 10 96 120 vName 3 title \"Go\" code 300 size -9 font 3 entry\n"
    "    active 80 10 96 120 vStrip 27 format 2;2;?1001;16;1\n"
    "    field 40 10 60 200 Name format \\x03\n"
    "    field 40 10 60 200 Name border 4 vertical-bar horizontal-bar format x\n"
    "    active 80 10 96 120 vNotes 0 border 7 vertical-bar rows highlighted\n"
    "    field 40 10 60 200 Name drag drop code 7 format \\x03\n"
    "    active 80 10 96 120 vFresh 0 default Fre#xsh drag format x\n"
    "    field 40 10 60 200 Name default \"#D\"\n"
    "    picture 1 2 3 4 0102 rows others\n"
    "    picture 1 2 3 4 000A0001000200030004FFEE\n"
    "    picture 1 2 3 4 010203\n"
    "    subform 5 6 7 8 Sub rows highlighted\n"
    "    subform 5 6 7 8 Lines subtable Orders enterable deletable highlight 2 border 3 double-click 12 14\n"
    "    list-box 9 10 60 200 aSel aA 40 A vSort code=7 events=4,13,40 aB 30 B - show=checkbox\n"
    "    matrix 9 10 11 12 colors 13 14 rows others\n"
    "    object-group\n"
    "      active 80 10 96 120 vSingle radio title \"Single\" size 9\n"
    "      object-group\n"
    "        oval 1 1 2 2\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "  page\n"
    "  end\n"
    "end\n";

// Takes one text through both parsers, as ParseFormsText looks up tables and fields in the
// description. Faults are recorded with EXPECT because the function returns a value, so callers
// check the number of resources before they index into them.
std::vector<StructureResource> FormsOf(const std::string& text, bool otherOrder)
{
    StructureDescription description;
    std::string error;
    EXPECT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    std::vector<StructureResource> forms;
    EXPECT_EQ(ParseFormsText(text, description, &forms, &error, otherOrder), 0) << error;
    return forms;
}

// Written in the other order, every form description and font list
// converts into exactly what the host-order writer gives, and back.
TEST(StructureTextForms, OtherOrderFormsConvertIntoTheHostOrderOnes)
{
    // The conversion works from descriptions that must be loaded first. They are global, so each
    // test that loads them unloads them at its end.
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    const std::string tables = ReadFile(std::string(KQ_TEST_DATA_DIR) + "/sample.structure");
    // The second text keeps the sample's tables and replaces its layouts: everything from the
    // first "form-layout" on is cut off and the layout with every kind of object is put there. The
    // tables are needed because that layout names fields and a subtable of Customers.
    const std::string texts[] = {tables, tables.substr(0, tables.find("form-layout")) + kEveryKindLayout};
    for (const std::string& text : texts) {
        std::vector<StructureResource> host = FormsOf(text, false);
        std::vector<StructureResource> other = FormsOf(text, true);
        ASSERT_EQ(host.size(), other.size());
        ASSERT_FALSE(host.empty());
        for (size_t i = 0; i < host.size(); ++i) {
            // If the writer ignored the order asked for, both sets would be equal and the
            // conversion would have to fail below in a less clear way. This check names the cause.
            EXPECT_NE(other[i].data, host[i].data) << i;
            std::vector<uint8_t> data = other[i].data;
            // The data goes in and then out again, in the same buffer. The first step must give
            // the host's bytes exactly, the second the bytes it started from, so a value that is
            // skipped in one direction only is found. A gSwapOverrun of 0 says that no length led
            // the conversion past the end of the data.
            EXPECT_TRUE(SwapStructureResourceIn(true, other[i].type, int32_t(data.size()), data.data()));
            EXPECT_EQ(gSwapOverrun, 0) << i;
            EXPECT_EQ(data, host[i].data) << "in: resource " << i << " id " << host[i].id;
            EXPECT_TRUE(SwapStructureResourceOut(true, host[i].type, int32_t(data.size()), data.data()));
            EXPECT_EQ(gSwapOverrun, 0) << i;
            EXPECT_EQ(data, other[i].data) << "out: resource " << i << " id " << host[i].id;
        }
        // Read as the loader reads them, both give the same objects.
        FormObject* fromHost = nullptr;
        // The first resource is a form description. Equal bytes already imply equal objects, so
        // this part shows that the loader accepts the result and that the dump covers it.
        ASSERT_EQ(ReadFormDescription(host[0].data.data(), int32_t(host[0].data.size()), &fromHost), 0);
        std::vector<uint8_t> converted = other[0].data;
        ASSERT_TRUE(SwapStructureResourceIn(true, kFormDescriptionType, int32_t(converted.size()),
            converted.data()));
        FormObject* fromOther = nullptr;
        ASSERT_EQ(ReadFormDescription(converted.data(), int32_t(converted.size()), &fromOther), 0);
        EXPECT_EQ(DumpForm(fromOther), DumpForm(fromHost));
        DisposeFormChain(&fromHost);
        DisposeFormChain(&fromOther);
    }
    UnloadByteSwapDescriptions();
}

// A format text is the object's display format as the loader reads it:
// its block, then its text with the bytes the escapes name.
TEST(StructureTextForms, AFormatTextIsTheObjectsDisplayFormat)
{
    // In the layout's text the format is written \x03a\\b. The escape takes two digits, so it
    // stands for the byte 3, and the letter a after it is already text; the doubled backslash
    // stands for a single one.
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "form-layout T F\n page\n"
                             "  active 8 8 48 48 vStrip 27 format 2;2;?1001;16;1\n"
                             "  field 60 8 80 208 A format \\x03a\\\\b\n"
                             "  active 90 8 110 208 vPlain 1\n"
                             " end\nend\n";
    std::vector<StructureResource> forms = FormsOf(text, false);
    ASSERT_EQ(forms.size(), 1u);
    FormObject* form = nullptr;
    ASSERT_EQ(ReadFormDescription(forms[0].data.data(), int32_t(forms[0].data.size()), &form), 0);
    const FormObject* strip = form->form->pages[1].first;
    ASSERT_NE(strip, nullptr);
    // The loaded format is a block of fixed size, then a length byte, then the text, so the text
    // starts one byte after the block. Data no longer than the block holds no text. Building the
    // string from the rest also keeps bytes such as 3, which cannot be printed.
    const auto textOf = [](const FormObject* o) {
        if (!o->hasFormat || o->format.size() <= size_t(kDisplayFormatBlockSize))
            return std::string("<none>");
        return std::string(o->format.begin() + kDisplayFormatBlockSize + 1, o->format.end());
    };
    EXPECT_EQ(textOf(strip), "2;2;?1001;16;1");
    // The literal is split in two because the compiler would otherwise read the a as a further
    // hexadecimal digit of the escape.
    EXPECT_EQ(textOf(strip->next), std::string("\x03" "a\\b"));
    EXPECT_EQ(textOf(strip->next->next), "<none>");
    DisposeFormChain(&form);
}

// Active objects keep variable names of up to 31 characters, written in
// either byte order: the other order's description converts and reads to
// the same names.
TEST(StructureTextForms, ActiveObjectsKeepNamesOfUpTo31Characters)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "form-layout T F\n page\n"
                             "  active 8 8 28 208 b_BrowseExternalDTD 2 title Browse\n"
                             "  hier-list 30 8 90 208 a_name_of_thirty_one_characters\n"
                             "  active 92 8 112 208 v 1 entry\n"
                             " end\nend\n";
    // The second name has 31 characters, the longest one allowed, and belongs to a hierarchical
    // list, which is stored as an active object too. The short last name shows that nothing of a
    // longer one before it remains.
    const std::vector<std::string> names = {"b_BrowseExternalDTD", "a_name_of_thirty_one_characters", "v"};
    for (const bool otherOrder : {false, true}) {
        SCOPED_TRACE(otherOrder ? "other order" : "host order");
        std::vector<StructureResource> forms = FormsOf(text, otherOrder);
        ASSERT_EQ(forms.size(), 1u);
        std::vector<uint8_t> data = forms[0].data;
        if (otherOrder)
            ASSERT_TRUE(SwapStructureResourceIn(true, kFormDescriptionType, int32_t(data.size()), data.data()));
        ASSERT_GE(data.size(), 2u);
        // The version fits in one byte, so one of the word's two bytes is 0, and joining them with
        // "or" gives the version whichever byte comes first. This way the check needs to know
        // nothing of the host's order.
        EXPECT_EQ(data[0] | data[1], kFormDescriptionVersion) << "the version word";
        FormObject* form = nullptr;
        ASSERT_EQ(ReadFormDescription(data.data(), int32_t(data.size()), &form), 0);
        std::vector<std::string> read;
        for (const FormObject* o = form->form->pages[1].first; o != nullptr; o = o->next) {
            unsigned char name[256];
            // These objects are bound to variables, so no table is needed to find their names.
            GetObjectName(nullptr, o, name, 255);
            read.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
        }
        EXPECT_EQ(read, names);
        EXPECT_EQ(form->form->pages[1].first->title, "Browse");
        DisposeFormChain(&form);
    }
    UnloadByteSwapDescriptions();
}

// The drag options of fields and active objects reach their extension
// word; a list box's reach its stored object's drag and drop flags.
TEST(StructureTextForms, DragOptionsReachTheObjects)
{
    // The options stand among others on purpose, since each has to be read without swallowing its
    // neighbours: "drop" is followed by a code and events, and the list box's "drag" stands
    // between the selection variable and the first column.
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "form-layout T F\n page\n"
                             "  field 8 8 28 208 A drop code 2 events 16,21\n"
                             "  active 30 8 50 208 vBoth 1 drag drop\n"
                             "  active 52 8 72 208 vNone 1\n"
                             "  list-box 80 8 180 208 aSel drag aNames 100 Name -\n"
                             " end\nend\n";
    std::vector<StructureResource> forms = FormsOf(text, false);
    ASSERT_EQ(forms.size(), 1u);
    FormObject* form = nullptr;
    ASSERT_EQ(ReadFormDescription(forms[0].data.data(), int32_t(forms[0].data.size()), &form), 0);
    const FormObject* field = form->form->pages[1].first;
    ASSERT_NE(field, nullptr);
    // "drop" alone makes the object a target and not a source. The value is compared whole, so a
    // source bit set by mistake would show.
    EXPECT_EQ(field->dragOptions, kDragOptionTarget);
    EXPECT_EQ(GetObjectCodeId(field), 2);
    EXPECT_NE(field->enabledEvents & (1ull << 16), 0u);
    EXPECT_NE(field->enabledEvents & (1ull << 21), 0u);
    ASSERT_NE(field->next, nullptr);
    EXPECT_EQ(field->next->dragOptions, kDragOptionSource | kDragOptionTarget);
    ASSERT_NE(field->next->next, nullptr);
    EXPECT_EQ(field->next->next->dragOptions, 0);
    const FormObject* list = field->next->next->next;
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->kind, FormObjectKind::kListGrid);
    VGridObjectRecord record;
    VGridView grid;
    // A list box keeps its settings in a stored grid object, which has to be read before the flags
    // can be seen. Only "drag" was given, so the drop flag must be 0. The single column shows that
    // "drag" was not taken for the first column's array.
    ASSERT_EQ(ReadGridObjectFile(list->gridStream, &record, &grid), 0);
    EXPECT_EQ(record.dragFlag, 1);
    EXPECT_EQ(record.dropFlag, 0);
    EXPECT_EQ(grid.GetColumnCount(), 1);
    DisposeFormChain(&form);
}

// The rows an object of a list's row band shows on: "rows highlighted" and
// "rows others" on an object line of any kind reach the loaded object; an
// object without the clause shows on every row.
TEST(StructureTextForms, RowVisibilityReachesObjectsOfEveryKind)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    // Each kind of object has its own syntax, and the clause stands at different places in it:
    // before other options, after them, and between a list box's selection and its columns. The
    // tenth line gives the clause twice.
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "form-layout T F\n page\n"
                             "  field 8 8 28 208 A rows highlighted drop\n"
                             "  text 8 8 28 208 Chosen rows others\n"
                             "  oval 8 8 28 208 rows highlighted filled\n"
                             "  active 30 8 50 208 vGo 1 rows others code 2\n"
                             "  hier-list 30 8 50 208 hList rows highlighted\n"
                             "  picture 1 2 3 4 0102 rows others\n"
                             "  subform 1 2 3 4 - rows highlighted border 1\n"
                             "  list-box 80 8 180 208 aSel drag rows others aNames 100 Name -\n"
                             "  matrix 1 2 3 4 rows highlighted\n"
                             "  field 8 8 28 208 A rows others rows highlighted\n"
                             "  active 52 8 72 208 vNone 1\n"
                             " end\nend\n";
    // One value for each of the eleven lines, in their order. For the line with "rows others rows
    // highlighted" the later clause counts, so it gives the marked value. The last object has no
    // clause and gives 0.
    const uint8_t expected[] = {kRowVisibilityMarked, kRowVisibilityUnmarked, kRowVisibilityMarked,
        kRowVisibilityUnmarked, kRowVisibilityMarked, kRowVisibilityUnmarked, kRowVisibilityMarked,
        kRowVisibilityUnmarked, kRowVisibilityMarked, kRowVisibilityMarked, 0};
    for (const bool otherOrder : {false, true}) {
        SCOPED_TRACE(otherOrder ? "other order" : "host order");
        std::vector<StructureResource> forms = FormsOf(text, otherOrder);
        ASSERT_EQ(forms.size(), 1u);
        std::vector<uint8_t> data = forms[0].data;
        if (otherOrder)
            ASSERT_TRUE(SwapStructureResourceIn(true, kFormDescriptionType, int32_t(data.size()), data.data()));
        FormObject* form = nullptr;
        ASSERT_EQ(ReadFormDescription(data.data(), int32_t(data.size()), &form), 0);
        const FormObject* o = form->form->pages[1].first;
        for (const uint8_t rows : expected) {
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(int(o->rowVisibility), int(rows)) << "kind " << int(o->kind);
            o = o->next;
        }
        // The chain must end here. An object too many would otherwise go unnoticed, since the loop
        // stops with the expected values.
        EXPECT_EQ(o, nullptr);
        // What follows the clause still reaches the object.
        EXPECT_EQ(form->form->pages[1].first->dragOptions, kDragOptionTarget);
        DisposeFormChain(&form);
    }
    UnloadByteSwapDescriptions();
}

// A field's and an active object's default value texts reach the objects
// (after the other extension words); objects without one have none.
TEST(StructureTextForms, DefaultValuesReachTheObjects)
{
    // The default value shares its object with drag, border and format settings, which are all
    // optional, so each must be found whether or not the others are there. The second text
    // contains a space and is therefore quoted. The # has to reach the object as it was written.
    const std::string good = "table T\n field A alpha\n form F\nend\n"
                             "form-layout T F\n page\n"
                             "  field 8 8 28 208 A default Fre#xsh drop border 2 format x\n"
                             "  active 30 8 50 208 vOdd 0 default \"12 5\" code 3\n"
                             "  active 52 8 72 208 vNone 0\n"
                             " end\nend\n";
    std::vector<StructureResource> forms = FormsOf(good, false);
    ASSERT_EQ(forms.size(), 1u);
    FormObject* form = nullptr;
    ASSERT_EQ(ReadFormDescription(forms[0].data.data(), int32_t(forms[0].data.size()), &form), 0);
    const FormObject* field = form->form->pages[1].first;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->defaultValue, "Fre#xsh");
    // These two are checked beside the default value because they are given after it on the line.
    // If its text were stored with a wrong length, whatever is read after it would suffer.
    EXPECT_EQ(field->dragOptions, kDragOptionTarget);
    EXPECT_EQ(field->borderStyle, 2);
    ASSERT_NE(field->next, nullptr);
    EXPECT_EQ(field->next->defaultValue, "12 5");
    ASSERT_NE(field->next->next, nullptr);
    // No default value reads as an empty text, so the loaded object makes no difference between
    // the two.
    EXPECT_EQ(field->next->next->defaultValue, "");
    DisposeFormChain(&form);
}

// An active object's shortcut: its character and the modifiers held with
// it in the block, in either byte order.
TEST(StructureTextForms, ShortcutsReachTheActiveObjectsBlock)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    // The modifiers are words after the character and go on as long as the line has some. The
    // second button has no shortcut, which gives the value to compare with.
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "form-layout T F\n page\n"
                             "  active 30 8 50 208 bSave 2 title Save shortcut s command shift\n"
                             "  active 52 8 72 208 bNone 2 title None\n"
                             " end\nend\n";
    for (const bool otherOrder : {false, true}) {
        std::vector<StructureResource> forms = FormsOf(text, otherOrder);
        ASSERT_EQ(forms.size(), 1u);
        // The buffer is converted in place, as a client does with what it receives, and then read
        // by the same code as in the host's order.
        if (otherOrder)
            ASSERT_TRUE(SwapStructureResourceIn(true, forms[0].type, int32_t(forms[0].data.size()),
                forms[0].data.data()));
        FormObject* form = nullptr;
        ASSERT_EQ(ReadFormDescription(forms[0].data.data(), int32_t(forms[0].data.size()), &form), 0);
        const FormObject* save = form->form->pages[1].first;
        ASSERT_NE(save, nullptr);
        // A shortcut is stored either as a character or as a key code, and here the key code stays
        // 0. The two modifiers share one byte, each as a bit. A character of 0 stands for no
        // shortcut, as the second button shows.
        EXPECT_EQ(save->block[kActiveShortcutCharacter], 's');
        EXPECT_EQ(save->block[kActiveShortcutKeyCode], 0);
        EXPECT_EQ(save->block[kActiveShortcutModifiers], 0x03) << "Command and Shift";
        ASSERT_NE(save->next, nullptr);
        EXPECT_EQ(save->next->block[kActiveShortcutCharacter], 0);
        DisposeFormChain(&form);
    }
    UnloadByteSwapDescriptions();
}

// A hierarchical list is an active object of its display kind bound to
// its variable, in its font, taking the list's events besides the others;
// a pop-up list has a display kind of its own.
TEST(StructureTextForms, AHierarchicalListIsAnActiveObjectOfItsKind)
{
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "form-layout T F\n page\n"
                             "  hier-list 8 8 128 208 hCities font 3 size 12 code 2\n"
                             "  hier-list 136 8 156 208 hTowns popup\n"
                             " end\nend\n";
    std::vector<StructureResource> forms = FormsOf(text, false);
    ASSERT_EQ(forms.size(), 1u);
    FormObject* form = nullptr;
    ASSERT_EQ(ReadFormDescription(forms[0].data.data(), int32_t(forms[0].data.size()), &form), 0);
    const FormObject* list = form->form->pages[1].first;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->kind, FormObjectKind::kActive);
    // The object's kind is the same as for a button or a variable; the list is told apart by
    // objectType. The pop-up differs in that value and not in its kind.
    EXPECT_EQ(list->objectType, kActiveTypeHierarchicalList);
    EXPECT_EQ(ObjectName(nullptr, list), "hCities");
    EXPECT_EQ(list->bounds.bottom, 128);
    EXPECT_EQ(list->fontSize, 12);
    EXPECT_EQ(GetObjectCodeId(list), 2);
    // The list's own events must all be on, hence the comparison with the full mask. The entry
    // events must all be off, hence the comparison with 0. A list takes no entry, and the layout
    // refuses the word.
    EXPECT_EQ(list->enabledEvents & kHierListObjectEvents, kHierListObjectEvents);
    EXPECT_EQ(list->enabledEvents & kObjectEntryEvents, 0u);
    const FormObject* popup = list->next;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectType, kActiveTypeHierarchicalPopup);
    EXPECT_EQ(ObjectName(nullptr, popup), "hTowns");
    DisposeFormChain(&form);
}

// A shape's fill flag and patterns reach its block where the form runtime
// reads them; a line's direction byte is never taken for a fill flag.
TEST(StructureTextForms, ShapePatternsReachTheirBlock)
{
    // Both shapes ask for "filled" and for patterns, and the first pattern is the fill, the second
    // the frame. For the rectangle the byte at kShapeDirection is the fill flag, 1. In a line the
    // same byte means its direction, so "filled" must leave it at 0.
    const std::string text = "table T\n field A alpha\n form F\nend\n"
                             "form-layout T F\n page\n"
                             "  rectangle 1 2 3 4 filled pattern 00ff00ff00ff00ff 0102030400000000\n"
                             "  line 1 2 1 40 filled pattern ffffffffffffffff aa55aa55aa55aa55\n"
                             " end\nend\n";
    std::vector<StructureResource> forms = FormsOf(text, false);
    ASSERT_EQ(forms.size(), 1u);
    FormObject* form = nullptr;
    ASSERT_EQ(ReadFormDescription(forms[0].data.data(), int32_t(forms[0].data.size()), &form), 0);
    const FormObject* rectangle = form->form->pages[1].first;
    ASSERT_NE(rectangle, nullptr);
    const FormObject* line = rectangle->next;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(rectangle->block[kShapeDirection], 1);
    // Each pattern is 8 bytes, written as 16 digits. 00ff... puts 00 and FF at the start of the
    // fill pattern, and 01020304... puts 01 at the start of the frame pattern and 04 three bytes
    // later. The line's frame, aa55..., has 55 as its second byte.
    EXPECT_EQ(rectangle->block[kShapeFillPattern], 0x00);
    EXPECT_EQ(rectangle->block[kShapeFillPattern + 1], 0xFF);
    EXPECT_EQ(rectangle->block[kShapeFramePattern], 0x01);
    EXPECT_EQ(rectangle->block[kShapeFramePattern + 3], 0x04);
    EXPECT_EQ(line->block[kShapeDirection], 0) << "a line's byte holds its direction";
    EXPECT_EQ(line->block[kShapeFramePattern + 1], 0x55);
    DisposeFormChain(&form);
}

// A form description of the other order cut anywhere, or with a length
// that runs past its end, is converted no further than its bytes and
// refused by the loader.
TEST(StructureTextForms, CutOtherOrderFormsAreRefusedNeverOverRead)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    const std::string tables = ReadFile(std::string(KQ_TEST_DATA_DIR) + "/sample.structure");
    std::vector<StructureResource> other
        = FormsOf(tables.substr(0, tables.find("form-layout")) + kEveryKindLayout, true);
    ASSERT_FALSE(other.empty());
    const std::vector<uint8_t>& whole = other[0].data;
    // Every length from 0 to one byte short of the whole is tried, so the cut falls once inside
    // each field of the description, within numbers and texts as well as between objects.
    for (size_t n = 0; n < whole.size(); ++n) {
        // A block of exactly n bytes, so that a read past it is caught.
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n == 0 ? 1 : n]);
        std::memcpy(cut.get(), whole.data(), n);
        // The conversion reports success even for cut data. It stops at the end of the bytes it
        // was given, and it is left to the loader to refuse the result.
        EXPECT_TRUE(SwapStructureResourceIn(true, kFormDescriptionType, int32_t(n), cut.get()));
        FormObject* form = nullptr;
        EXPECT_NE(ReadFormDescription(cut.get(), int32_t(n), &form), 0) << "cut at " << n;
        // A failed read must leave no half-built form. Disposing of the null pointer is harmless,
        // and would free the chain if the check above had failed.
        EXPECT_EQ(form, nullptr);
        DisposeFormChain(&form);
    }
    // A text length (the static text's, at 4 + 30) far past the end.
    std::vector<uint8_t> longText = whole;
    // Only the first byte of the length is raised, and the rest of the description stays as it
    // was, so the fault lies in this one value and not in the size of the data.
    longText[4 + 30] = 0x7F;
    EXPECT_TRUE(SwapStructureResourceIn(true, kFormDescriptionType, int32_t(longText.size()), longText.data()));
    // The return value is still true. That a length ran past the end can be seen only in
    // gSwapOverrun, which is why the other tests compare it with 0.
    EXPECT_EQ(gSwapOverrun, 1);
    FormObject* form = nullptr;
    EXPECT_EQ(ReadFormDescription(longText.data(), int32_t(longText.size()), &form), kErrFormDamaged);
    DisposeFormChain(&form);
    UnloadByteSwapDescriptions();
}

// The tool writes the sample's forms in the other order; a server of that
// order serves them, and the client loads the same objects as from the
// host-order structure the build made.
TEST_F(StructureTextTest, OtherOrderFormsLoadOnTheClientAsInHostOrder)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    std::string otherOrder = PathOf("server/OtherOrder");
    // The command is run by a shell, so both paths are in single quotes. The error output is not
    // redirected, so the tool's message can be read when this fails.
    std::string command = std::string(KQ_STRUCTURE_TOOL) + " --other-order '" + KQ_TEST_DATA_DIR
        + "/sample.structure' '" + otherOrder + "' >/dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const unsigned char geneva[] = "\x06Geneva";
    // The font is registered once, before either round, so both rounds turn the forms' fonts into
    // the same numbers and the dumps can be compared.
    TbSetFontFamily(20, geneva);

    struct Served {
        std::string file;
        bool otherOrder;
    } const served[] = {{KQ_TEST_STRUCTURE, false}, {otherOrder, true}};
    const int16_t forms[] = {101, 102};   // Customers: Input, List
    std::vector<std::string> dumps[2];
    // Both rounds put their resources into the same structure of the server, the second over the
    // first. They come from the same sample, so the types and ids agree and nothing of the first
    // round's order is left behind.
    for (int s = 0; s < 2; ++s) {
        std::string copy = PathOf("server/Served" + std::to_string(s));
        std::filesystem::copy_file(served[s].file, copy);
        ServerResourceStore built;
        int32_t builtRef = 0;
        ASSERT_EQ(built.AddFile(copy.c_str(), FourCC("BAS5"), &builtRef), 0);
        std::vector<ServerTypeMap> map;
        ASSERT_EQ(built.Map(builtRef, &map), 0);
        for (const ServerTypeMap& type : map)
            for (int16_t id : type.ids) {
                std::vector<uint8_t> data;
                uint32_t stamp = 0;
                ASSERT_EQ(built.Get(builtRef, type.type, id, &data, &stamp), 0);
                ASSERT_EQ(fStore->Put(fStructureRef, type.type, id, data.data(), int32_t(data.size()), 1), 0);
            }
        int16_t host = HostByteOrder();
        // The dispatcher has to be told the order before the client connects. For the second file
        // it is the opposite of whatever the host uses, so the test converts on either kind of
        // machine.
        fDispatcher->SetWireOrder(
            served[s].otherOrder ? (host == kByteOrderBig ? kByteOrderLittle : kByteOrderBig) : host);
        ConnectClient();
        // Each round has a cache file of its own. With a shared one, the second round could be
        // answered from what the first had stored and the conversion would not be tested.
        int16_t refNum = OpenServerStructureFile(SpecOf("client/StructureCache" + std::to_string(s)));
        ASSERT_NE(refNum, 0);
        CPseudoResFile* file = PseudoFindResFile(refNum);
        ASSERT_NE(file, nullptr);
        PseudoSetStructureFile(file);
        VPseudoStructureSource source(*file);
        std::unique_ptr<VStructure> structure;
        ASSERT_EQ(VStructure::Load(source, &structure), 0);
        SetOpenStructure(structure.get());
        for (int16_t id : forms) {
            EXPECT_EQ(LoadFormResource(id, nullptr, true, nullptr), 0) << id;
            FormObject* form = TakeLastLoadedForm();
            dumps[s].push_back(DumpForm(form));
            DisposeFormChain(&form);
        }
        // Each round undoes its own setup: the current structure and file are cleared, the file is
        // closed and the client disconnected, so that the next round can connect under another
        // order.
        SetOpenStructure(nullptr);
        PseudoSetStructureFile(nullptr);
        PseudoCloseResFile(refNum, true);
        DisconnectClient();
    }
    ASSERT_EQ(dumps[0].size(), std::size(forms));
    for (size_t i = 0; i < std::size(forms); ++i) {
        // Two forms that both failed to load would have equal dumps. This check makes sure there
        // is something to compare.
        EXPECT_NE(dumps[0][i], "<none>") << forms[i];
        EXPECT_EQ(dumps[1][i], dumps[0][i]) << "form " << forms[i];
    }
    TbResetFontFamilies();
    UnloadByteSwapDescriptions();
}

} // namespace

// The program's own forms: each dialog layout becomes a named form with
// ids from 15001 in order, which the client's loader reads; faults name
// their line and build nothing.
TEST(StructureTextForms, DialogLayoutsBuildNamedFormsAndRefuseTheirFaults)
{
    const std::string text = "# two dialogs\n"
                             "dialog-layout first\n"
                             "    font 3 \"Liberation Sans\"\n"
                             "    page\n"
                             "        text 10 10 30 200 \"Hello\" font 3\n"
                             "        active 40 10 60 200 Ent0 0 entry\n"
                             "        active 70 110 90 200 bOK 28 title OK\n"
                             "    end\n"
                             "end\n"
                             "dialog-layout second\n"
                             "    page\n"
                             "        active 70 110 90 200 bCancel 2 title Cancel\n"
                             "    end\n"
                             "end\n";
    // Dialog texts have no tables, so they are parsed in one step, without a structure
    // description. Each result carries its name and id beside the bytes, because there is no form
    // list in which the client could look them up.
    std::vector<DialogFormResource> forms;
    std::string error;
    ASSERT_EQ(ParseDialogFormsText(text, &forms, &error), 0) << error;
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].name, "first");
    EXPECT_EQ(forms[0].id, 15001);
    // Fonts are stored for a dialog only if it has a font line. The first names one and the second
    // does not, so its list must be empty; this also shows that fonts do not carry over from one
    // dialog to the next.
    EXPECT_FALSE(forms[0].fonts.empty());
    EXPECT_EQ(forms[1].name, "second");
    EXPECT_EQ(forms[1].id, 15002);
    EXPECT_TRUE(forms[1].fonts.empty());
    FormObject* form = nullptr;
    ASSERT_EQ(ReadFormDescription(forms[0].description.data(), int32_t(forms[0].description.size()), &form), 0);
    ASSERT_NE(form, nullptr);
    int32_t objects = 0;
    for (FormObject* o = form->form->pages[1].first; o != nullptr; o = o->next)
        ++objects;
    EXPECT_EQ(objects, 3);
    DisposeFormChain(&form);

    struct Case {
        const char* text;
        const char* error;
    };
    // A field is refused because a dialog belongs to no table. A name of 33 characters is over the
    // limit of 31. A dialog without an end is noticed when the text is over, and so its fault is
    // put on the last line.
    const Case cases[] = {
        {"dialog-layout a\n    page\n        field 1 2 3 4 Name\n    end\nend\n",
            "line 3: a dialog's form shows no fields (use an active object)"},
        {"dialog-layout a\nend\ndialog-layout a\nend\n", "line 3: the dialog \"a\" has a layout already"},
        {"dialog-layout abcdefghijabcdefghijabcdefghijabc\nend\n",
            "line 1: expected: dialog-layout NAME (1 to 31 characters)"},
        {"form-layout Customers Input\nend\n", "line 1: expected \"dialog-layout NAME\""},
        {"dialog-layout a\n    page\n", "line 2: the last dialog layout has no \"end\""},
    };
    for (const Case& c : cases) {
        // The vector is emptied first, so that what is found in it afterwards comes from this
        // call. After a fault there must be nothing.
        forms.clear();
        EXPECT_EQ(ParseDialogFormsText(c.text, &forms, &error), -1) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(forms.empty());
    }
}

// A form-size line stores the window's size settings after the pages, in
// either order; read as the loader reads it, the form gets them. Values
// that do not fit their place are refused with the line's reason.
TEST(StructureTextForms, AFormSizeLineStoresTheWindowSizeSettings)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    const std::string tables = "table T\n field A alpha\n form F\nend\n";
    // The option object=bEnd names an object that is described only later, on the page, so the
    // line cannot be checked against the objects when it is read. The values all differ and two
    // are negative, so swapped or unsigned members would show.
    const std::string text = tables
        + "form-layout T F\n form-size -20 300 object=bEnd computed=-6 min=150,90 max=900,700 no-limits=height\n"
          " page\n  active 8 8 28 60 bEnd 2 title End\n end\nend\n";
    const std::vector<StructureResource> host = FormsOf(text, false);
    const std::vector<StructureResource> other = FormsOf(text, true);
    ASSERT_EQ(host.size(), 1u);
    ASSERT_EQ(other.size(), 1u);
    std::vector<uint8_t> converted = other[0].data;
    ASSERT_TRUE(SwapStructureResourceIn(true, kFormDescriptionType, int32_t(converted.size()), converted.data()));
    EXPECT_EQ(gSwapOverrun, 0);
    EXPECT_EQ(converted, host[0].data);
    FormObject* form = nullptr;
    ASSERT_EQ(ReadFormDescription(converted.data(), int32_t(converted.size()), &form), 0);
    // The reference points into the form, so all checks have to be made before DisposeFormChain
    // frees it.
    const FormSizeSettings& s = form->form->size;
    EXPECT_EQ(s.widthSetting, -20);
    EXPECT_EQ(s.heightSetting, 300);
    EXPECT_TRUE(s.computedMinimum);
    EXPECT_EQ(s.computedMargin, -6);
    // The form can be resized because the line does not say "fixed". Limits are separate for width
    // and height: no-limits=height lifts one and leaves the other, yet the maximum height, 700, is
    // still stored as given.
    EXPECT_TRUE(s.resizable);
    EXPECT_FALSE(s.noWidthLimits);
    EXPECT_TRUE(s.noHeightLimits);
    EXPECT_EQ(s.minWidth, 150);
    EXPECT_EQ(s.minHeight, 90);
    EXPECT_EQ(s.maxWidth, 900);
    EXPECT_EQ(s.maxHeight, 700);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.sizeObject + 1), s.sizeObject[0]), "bEnd");
    DisposeFormChain(&form);
    UnloadByteSwapDescriptions();

    // The message quotes the faulty option and then lists the valid ones. Only the quoted part
    // differs between the cases, so the rest is kept here and joined to it.
    const char* const kOptions = "is not object=NAME (1 to 31 characters), computed[=MARGIN], min=W,H, max=W,H "
                                 "(0 to 32000), no-limits=width|height|both or fixed";
    struct Case {
        std::string line;
        std::string reason;
    } const cases[] = {
        {"form-size 10", "line 6: expected: form-size WIDTH HEIGHT [OPTION...] (sizes from -32000 to 32000)"},
        {"form-size 40000 10", "line 6: expected: form-size WIDTH HEIGHT [OPTION...] (sizes from -32000 to 32000)"},
        {"form-size 10 10 object=" + std::string(32, 'x'),
            "line 6: form-size: \"object=" + std::string(32, 'x') + "\" " + kOptions},
        {"form-size 10 10 min=-1,4", "line 6: form-size: \"min=-1,4\" " + std::string(kOptions)},
        {"form-size 10 10 max=40000,4", "line 6: form-size: \"max=40000,4\" " + std::string(kOptions)},
        {"form-size 10 10 no-limits=depth", "line 6: form-size: \"no-limits=depth\" " + std::string(kOptions)},
        {"form-size 10 10\n form-size 10 10", "line 7: the form has a form-size line already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string layout = tables + "form-layout T F\n " + c.line + "\n page\n end\nend\n";
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(layout, &description, &error), 0) << error;
        std::vector<StructureResource> forms;
        EXPECT_NE(ParseFormsText(layout, description, &forms, &error, false), 0);
        EXPECT_EQ(error, c.reason);
    }
}

// A form-events line stores the form method's events after the pages (and
// after the size block), in either order; read as the loader reads it, the
// form takes that set in place of the initial one. A form without the line
// keeps the initial set.
TEST(StructureTextForms, AFormEventsLineStoresTheFormMethodsEvents)
{
    ASSERT_EQ(LoadRequestDescriptions(), 0);
    const std::string tables = "table T\n field A alpha\n form F\n form G\nend\n";
    // F has both a size line and an events line, so its events have to be found behind the size
    // settings. G has neither and must load with the initial set.
    const std::string text = tables + "form-layout T F\n form-size 300 200\n form-events 1,4,27,40,63\n page\n end\nend\n"
        + "form-layout T G\n page\n end\nend\n";
    const std::vector<StructureResource> host = FormsOf(text, false);
    const std::vector<StructureResource> other = FormsOf(text, true);
    ASSERT_EQ(host.size(), 2u);
    ASSERT_EQ(other.size(), 2u);
    // Each code sets the bit of its number, and 63 is the highest that a 64-bit set can hold.
    // Codes 1 and 63 stand near and at the two ends, and 40 lies beyond the lower 32 bits, where a
    // shift of a plain int would fail. The two values follow the order of the layouts, F and then
    // G.
    const uint64_t expected[] = {(1ull << 1) | (1ull << 4) | (1ull << 27) | (1ull << 40) | (1ull << 63),
        kFormRecordInitialEvents};
    for (size_t i = 0; i < 2; ++i) {
        std::vector<uint8_t> converted = other[i].data;
        ASSERT_TRUE(SwapStructureResourceIn(true, kFormDescriptionType, int32_t(converted.size()), converted.data()));
        EXPECT_EQ(converted, host[i].data) << i;
        FormObject* form = nullptr;
        ASSERT_EQ(ReadFormDescription(converted.data(), int32_t(converted.size()), &form), 0);
        EXPECT_EQ(form->form->enabledEvents, expected[i]) << i;
        DisposeFormChain(&form);
    }
    UnloadByteSwapDescriptions();
    // 64 has no bit in the set, an empty list is a fault and does not mean "no events", and a form
    // takes a single such line. Only the refusal is checked here, not the wording of the message.
    for (const char* line : {"form-events 1,64", "form-events", "form-events 1\n form-events 2"}) {
        SCOPED_TRACE(line);
        const std::string layout = tables + "form-layout T F\n " + line + "\n page\n end\nend\n";
        StructureDescription description;
        std::string error;
        ASSERT_EQ(ParseStructureText(layout, &description, &error), 0) << error;
        std::vector<StructureResource> forms;
        EXPECT_NE(ParseFormsText(layout, description, &forms, &error, false), 0);
    }
}

} // namespace StructureTextTest_local
