/*
 * Checks lookups by name or id in the method, named-method, form and plug-in command tables; where
 * a lookup gives a position, it is one-based and 0 means not found. MethodEntries lays out the
 * name tables by hand, and the tests put them in the runtime's globals or in a resource file. The
 * fixture keeps a temporary resource file current, and its code resources decide which methods
 * count as having code. The globals and delegates outlive a test, so TearDown has to clear them
 * before the next one starts.
 */
#include "language/runtime/MethodNameTables.h"

#include "language/runtime/CodeStructureHooks.h"

#include "language/runtime/tests/VariableTestSupport.h"

#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace MethodNameTablesTest_local {

using namespace vartest;

namespace {

struct MethodSpec {
    std::string name;
    int16_t id;
};

// Each entry starts with a length byte and the characters, so "Mid" takes four bytes, and the
// cleared handle leaves the rest zero. The id goes to kMethodEntryIdOffset whatever the entry
// size, so entrySize must reach at least two bytes past that offset. The caller owns the handle.
Handle MethodEntries(const std::vector<MethodSpec>& methods, int32_t entrySize)
{
    Handle table = TbNewHandleClear(int32_t(methods.size()) * entrySize);
    for (size_t i = 0; i < methods.size(); ++i) {
        char* entry = *table + i * size_t(entrySize);
        PName name(methods[i].name);
        std::memcpy(entry, name.Get(), size_t(name.Get()[0]) + 1);
        std::memcpy(entry + kMethodEntryIdOffset, &methods[i].id, 2);
    }
    return table;
}

// A resource file of the structure, current while the test runs: code
// resources for some method ids and the named-method table.
class MethodNameTablesTest : public RuntimeStateTest {
protected:
    void SetUp() override
    {
        RuntimeStateTest::SetUp();
        char pattern[] = "/tmp/kq-names-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fSavedFile = TbCurResFile();
        const std::string path = fFolder + "/Structure.rsrc";
        TbCreateResFile(path.c_str());
        fFile = TbOpenResFile(path.c_str());
        ASSERT_GT(fFile, 0);
        // Ids 10, 12 and 14 of the method table get no code resource, so a lookup that asks for
        // code can tell them from 11 and 13.
        for (int16_t id : {11, 13})
            TbAddResource(TbNewHandleClear(4), kMethodCodeResourceType, id, nullptr);
        fHeapAfterFile = TbHeapUsed();
    }
    void TearDown() override
    {
        // Comes before the table is disposed of, so that it cannot meet a MethodTable that is
        // already freed.
        RebuildMethodNameIndex(false);
        if (MethodTable != nullptr)
            TbDisposeHandle(MethodTable);
        MethodTable = nullptr;
        MethodTableCount = 0;
        ReleasePluginCommandTable();
        ResetPluginCommandDelegate();
        ResetCodeStructureDelegate();
        // The file is closed before its path is removed, and rmdir succeeds only on an empty
        // folder, so it comes last.
        TbCloseResFile(fFile);
        TbUseResFile(fSavedFile);
        std::remove((fFolder + "/Structure.rsrc").c_str());
        rmdir(fFolder.c_str());
        RuntimeStateTest::TearDown();
    }
    // TearDown frees the handle, so a test calls this at most once; a second call would lose the
    // first table.
    void MakeMethodTable(const std::vector<MethodSpec>& methods)
    {
        MethodTable = MethodEntries(methods, kMethodEntrySize);
        MethodTableCount = int16_t(methods.size());
    }

    std::string fFolder;
    int16_t fFile = -1;
    int16_t fSavedFile = 0;
    size_t fHeapAfterFile = 0;
};

TEST_F(MethodNameTablesTest, MethodsAreFoundByNameLinearlyOrThroughTheIndexes)
{
    MakeMethodTable({{"Zeta", 10}, {"alpha", 11}, {"Mid", 12}, {"beta", 13}, {"alpha", 14}});
    // Without indexes: the first equal entry.
    EXPECT_EQ(LookupMethodNumber(MethodTable, MethodTableCount, PName("Alpha"), false), 2);
    EXPECT_EQ(LookupMethodNumber(MethodTable, MethodTableCount, PName("zeta"), true), 0);   // no code
    // "beta" has id 13, which has code. The answer is its position in the whole table, 4, not its
    // place among the methods with code.
    EXPECT_EQ(LookupMethodNumber(MethodTable, MethodTableCount, PName("beta"), true), 4);
    RebuildMethodNameIndex(true);
    ASSERT_NE(MethodNameIndex, nullptr);
    // Two bytes for each indexed method: five methods make 10, and the two with code, ids 11 and
    // 13, make 4.
    EXPECT_EQ(TbGetHandleSize(MethodNameIndex), 10);
    EXPECT_EQ(TbGetHandleSize(CompiledMethodNameIndex), 4);
    for (const char* name : {"Zeta", "Mid", "beta"}) {
        const int16_t found = LookupMethodNumber(MethodTable, MethodTableCount, PName(name), false);
        ASSERT_GT(found, 0) << name;
        unsigned char entry[256];
        std::memcpy(entry, *MethodTable + (found - 1) * kMethodEntrySize, 32);
        EXPECT_EQ(PString(entry), name);
    }
    // Either position of the duplicate name is accepted through the index, whereas the linear
    // search above must give the first.
    const int16_t either = LookupMethodNumber(MethodTable, MethodTableCount, PName("alpha"), false);
    EXPECT_TRUE(either == 2 || either == 5);
    EXPECT_EQ(LookupMethodNumber(MethodTable, MethodTableCount, PName("Mid"), true), 0);
    EXPECT_EQ(LookupMethodNumber(MethodTable, MethodTableCount, PName("missing"), false), 0);
    EXPECT_EQ(MethodIndexFromId(12), 3);
    EXPECT_EQ(FindMethodIndexById(MethodTable, 0, 99), 0);
}

TEST_F(MethodNameTablesTest, TheNamedMethodListLoadsCodeOnFirstUse)
{
    // Static because member functions of a local class cannot use the test's automatic variables.
    // The reset below lets a repeated run in the same process start from zero.
    static int loads = 0;
    static int releases = 0;
    loads = releases = 0;
    struct TestStructure final : NullCodeStructureDelegate {
        Handle LoadMethodCode(int16_t codeId, int16_t* lineCount) override
        {
            // The line count is made equal to the code id, so the count of 3 checked below shows
            // that the id of "Third" reached this hook.
            ++loads;
            *lineCount = codeId;
            return TbNewHandleClear(8);
        }
        void ReleaseMethodCode(int16_t, Handle lines, int16_t) override
        {
            ++releases;
            TbDisposeHandle(lines);
        }
    };
    // Static because the delegate stays installed until TearDown, which runs after the test's own
    // locals are gone.
    static TestStructure hooks;
    SetCodeStructureDelegate(hooks);
    Handle stored = MethodEntries({{"Second", 2}, {"first", 1}, {"Third", 3}}, 44);
    TbAddResource(stored, kNamedMethodResourceType, 0, nullptr);

    Handle list = LoadNamedMethodList();
    ASSERT_NE(list, nullptr);
    unsigned char name[256];
    std::memcpy(name, *list, 32);
    // The loaded list is sorted without regard to case: "first" was stored second, and plain byte
    // order would put "Second" and "Third" before it.
    EXPECT_EQ(PString(name), "first");
    int16_t count = 0;
    int16_t id = 0;
    Handle code = FindNamedMethodCode(list, PName("THIRD"), &count, &id);
    EXPECT_NE(code, nullptr);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(FindNamedMethodCode(list, PName("Third"), &count, &id), code);
    EXPECT_EQ(loads, 1);
    // A miss must clear both outputs, which still hold 3 from the hit before.
    EXPECT_EQ(FindNamedMethodCode(list, PName("Fourth"), &count, &id), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(id, 0);
    // Only the code of "Third" was ever loaded, so freeing a list of three methods releases one
    // handle.
    FreeNamedMethodList(list);
    EXPECT_EQ(releases, 1);
}

TEST_F(MethodNameTablesTest, FormsAreFoundByIdFromTheEnd)
{
    Handle forms = TbNewHandleClear(3 * kFormEntrySize);
    const int16_t ids[] = {5, 7, 5};
    for (int i = 0; i < 3; ++i)
        std::memcpy(*forms + i * kFormEntrySize + kFormEntryIdOffset, &ids[i], 2);
    // Id 5 stands at positions 1 and 3; searching from the end gives 3.
    EXPECT_EQ(FindFormIndexById(forms, 5), 3);
    EXPECT_EQ(FindFormIndexById(forms, 7), 2);
    EXPECT_EQ(FindFormIndexById(forms, 0), 0);
    EXPECT_EQ(FindFormIndexById(forms, 9), 0);
    TbDisposeHandle(forms);
}

TEST_F(MethodNameTablesTest, PluginCommandsAreFoundByNameOrPackedReference)
{
    const std::vector<MethodSpec> commands{{"PL_Open", 0}, {"@PL_Hidden", 0}, {"PL_Close", 0}, {"AB_Sum", 0}};
    PluginCommandTable = MethodEntries(commands, kPluginCommandEntrySize);
    PluginCommandCount = int16_t(commands.size());
    EXPECT_EQ(FindNameInSortedTable(PName("pl_close"), false), 3);
    EXPECT_EQ(FindNameInSortedTable(PName("AB_Sum"), true), 4);
    // The name stands at position 2 exactly as asked for, yet the lookup answers 0 for it.
    EXPECT_EQ(FindNameInSortedTable(PName("@PL_Hidden"), false), 0);
    EXPECT_EQ(FindNameInSortedTable(PName("Nothing"), false), 0);

    // Plug-in 1 (id 15001) has commands 2 and 3, plug-in 2 command 4.
    class TwoPlugins : public NullPluginCommandDelegate {
    public:
        int16_t FindPluginByKey(int16_t key) override { return key == 15001 ? 1 : 0; }
        int16_t FirstCommand(int16_t) override { return 1; }
        int16_t PluginOfCommand(int16_t command) override { return command <= 3 ? 1 : 2; }
    };
    static TwoPlugins plugins;
    SetPluginCommandDelegate(plugins);
    // Builds a six-byte reference in place of a name: the length byte 5, the marker byte 2, then
    // the plug-in key and the command offset as 16-bit values in the machine's byte order.
    auto packed = [](int16_t key, int16_t offset) {
        unsigned char name[8] = {5, 2};
        std::memcpy(name + 2, &key, 2);
        std::memcpy(name + 4, &offset, 2);
        return std::vector<unsigned char>(name, name + 6);
    };
    // Key 15001 gives plug-in 1, whose first command is 1, so offset 2 leads to command 3, which
    // still belongs to plug-in 1. Offset 3 leads to command 4 of plug-in 2 and is refused; key
    // 15002 names no plug-in.
    EXPECT_EQ(FindNameInSortedTable(packed(15001, 2).data(), false), 3);
    EXPECT_EQ(FindNameInSortedTable(packed(15001, 3).data(), false), 0);   // another plug-in's command
    EXPECT_EQ(FindNameInSortedTable(packed(15002, 0).data(), false), 0);
    ReleasePluginCommandTable();
    EXPECT_EQ(FindNameInSortedTable(PName("PL_Open"), false), 0);
}

} // namespace

} // namespace MethodNameTablesTest_local
