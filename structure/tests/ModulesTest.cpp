/*
 * Tests modules: lists of objects with states and keys, plus resource id maps, which are written
 * to handles and read back. The first tests work on single modules in memory and check the round
 * trip, the scrambled object section, damaged input, the id map and the iterators. The later ones
 * use the fixture's structure file: SaveModule stores modules under resource ids, then a fresh
 * ModuleMgr loads them with LoadModules and answers questions by object type and id. Saving has to
 * come before loading, since the manager is asked only about what it loaded.
 */
#include "structure/Modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/StructureFormat.h"
#include "structure/CodeDescriptors.h"

#include "framework/core/VStr.h"
#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbPort.h"

#include "StructureFileFixture.h"

namespace {

constexpr uint32_t kCode = FourCC("CCKQ");
constexpr uint32_t kForm = FourCC("FOKQ");

// The length passed on is the byte count of the UTF-8 text, without its final zero.
void SetText(Module& module, int32_t which, const char* text)
{
    VStr<255> t;
    t.FromChars(text, 0, int32_t(std::strlen(text)), kCharSetUTF8);
    module.SetText(which, t);
}

std::string NameOf(const Module& module)
{
    VStr<255> t;
    module.GetName(t);
    char out[256];
    t.ToCString(out, sizeof out, kCharSetUTF8);
    return out;
}

// Copies the block's bytes, so the result stays as it is when the handle is later rewritten or
// disposed.
std::vector<uint8_t> Bytes(Handle h)
{
    return std::vector<uint8_t>(*h, *h + TbGetHandleSize(h));
}

// A module written to its resource form and read back.
std::unique_ptr<Module> RoundTrip(const Module& module)
{
    Handle block = TbNewHandle(0);
    Handle map = TbNewHandle(0);
    EXPECT_EQ(module.WriteToHandle(&block, 0), 0);
    EXPECT_EQ(module.WriteMapToHandle(map), 0);
    // Both handles are disposed right after this, while the callers go on asking the module, so
    // the constructor has to take everything it needs out of them.
    auto back = std::make_unique<Module>(block, map);
    TbDisposeHandle(block);
    TbDisposeHandle(map);
    return back;
}

TEST(ModuleTest, ModulesRoundTripThroughTheirResources)
{
    // Version 700 stores the object section in the clear, and 768 and 769 store it scrambled, so
    // both forms go through the same checks.
    for (int16_t version : {int16_t(700), int16_t(768), int16_t(769)}) {
        Module module(nullptr, nullptr);
        module.SetVersion(version);
        SetText(module, 0, "Invoicing");
        SetText(module, 2, "Acme");
        SetText(module, 5, "Builds and prints invoices.");
        module.SetNumber(42);
        ASSERT_TRUE(module.AddObject(kCode, 12, kObjectStateOpen));
        ASSERT_TRUE(module.AddObject(kForm, 3, kObjectStateKeyless));
        ASSERT_TRUE(module.AddObject(FourCC("Stlx"), 9, kObjectStateHidden));
        EXPECT_FALSE(module.AddObject(FourCC("ZZZZ"), 1, 0)) << "unknown type";
        // Maps PICT 5 to 1005. The lookups below expect 1005 for id 5, and for the unmapped id 6
        // the id itself.
        module.AddMapEntry({FourCC("PICT"), 5, 1005});

        std::unique_ptr<Module> back = RoundTrip(module);
        ASSERT_TRUE(back->IsBuilt()) << version;
        EXPECT_EQ(back->Version(), version);
        EXPECT_EQ(NameOf(*back), "Invoicing");
        EXPECT_EQ(back->Number(), 42);
        ObjetKQ code = {}, form = {}, style = {};
        ASSERT_TRUE(back->FindObject(kCode, 12, &code));
        // AddObject takes no key, so the expected key is read from the module that was written,
        // not from a constant.
        ObjetKQ original = {};
        ASSERT_TRUE(module.FindObject(kCode, 12, &original));
        EXPECT_EQ(code.key, original.key);
        ASSERT_TRUE(back->FindObject(kForm, 3, &form));
        EXPECT_EQ(form.key, 0) << "a state-1 entry is stored without its key";
        ASSERT_TRUE(back->FindObject(FourCC("Styl"), 9, &style)) << "one list for both style types";
        EXPECT_EQ(back->MapResID(FourCC("PICT"), 5), 1005);
        EXPECT_EQ(back->MapResID(FourCC("PICT"), 6), 6);
    }
}

// Writes one module twice into the same handle, first in its initial version and then as version
// 700, and looks for the object count in both results.
TEST(ModuleTest, TheObjectSectionIsStoredScrambledFromVersion768)
{
    Module module(nullptr, nullptr);
    SetText(module, 0, "M");
    ASSERT_TRUE(module.AddObject(kCode, 0x1234, kObjectStateLocked));
    Handle block = TbNewHandle(0);
    ASSERT_EQ(module.WriteToHandle(&block, 0), 0);
    // This copy has to be taken before the second WriteToHandle, which replaces the block's
    // content from offset 0.
    std::vector<uint8_t> scrambled = Bytes(block);
    module.SetVersion(700);
    ASSERT_EQ(module.WriteToHandle(&block, 0), 0);
    std::vector<uint8_t> plain = Bytes(block);
    TbDisposeHandle(block);
    // The plain form carries the count 1 and the id in the clear; the
    // scrambled one does not show the count word.
    const uint8_t countOne[4] = {1, 0, 0, 0};
    auto has = [](const std::vector<uint8_t>& bytes, const uint8_t* what, size_t n) {
        return std::search(bytes.begin(), bytes.end(), what, what + n) != bytes.end();
    };
    EXPECT_TRUE(has(plain, countOne, 4));
    // Only the last 88 bytes (8 * 9 + 16) are searched, so the same four bytes in an earlier part
    // of the block do not count as a hit. The block must be at least that long for the start
    // iterator to be valid.
    EXPECT_FALSE(has(std::vector<uint8_t>(scrambled.end() - 8 * 9 - 16, scrambled.end()), countOne, 4));
}

// Starts from a valid block and map and breaks one of them at a time. A constructor given bad data
// reports it through IsBuilt, not by failing itself.
TEST(ModuleTest, DamagedResourcesAreNotBuilt)
{
    Module module(nullptr, nullptr);
    SetText(module, 0, "M");
    ASSERT_TRUE(module.AddObject(kCode, 1, 0));
    module.AddMapEntry({FourCC("PICT"), 5, 6});
    Handle block = TbNewHandle(0);
    Handle map = TbNewHandle(0);
    ASSERT_EQ(module.WriteToHandle(&block, 0), 0);
    ASSERT_EQ(module.WriteMapToHandle(map), 0);
    int32_t size = TbGetHandleSize(block);
    int32_t mapSize = TbGetHandleSize(map);

    // Shrinking the handle drops bytes from the end, so the block begins correctly and ends too
    // early.
    TbSetHandleSize(block, size - 3);
    EXPECT_FALSE(Module(block, nullptr).IsBuilt()) << "cut short";
    TbSetHandleSize(block, 1);
    EXPECT_FALSE(Module(block, nullptr).IsBuilt()) << "only the order byte";
    TbSetHandleSize(map, mapSize - 1);
    // The block was cut to one byte above and is written whole again here, so the next failure can
    // come only from the map.
    ASSERT_EQ(module.WriteToHandle(&block, 0), 0);
    EXPECT_FALSE(Module(block, map).IsBuilt()) << "map cut short";
    // A map count beyond the bytes present.
    ASSERT_EQ(module.WriteMapToHandle(map), 0);
    int32_t huge = 0x7FFFFFFF;
    // Overwrites the count, which starts at byte 3 of the map, and leaves the handle's size alone.
    // A count of 0x7FFFFFFF also overflows 32 bits when multiplied by an entry size of two or
    // more, so the reader cannot rely on such a product for its check.
    std::memcpy(*map + 3, &huge, 4);
    EXPECT_FALSE(Module(block, map).IsBuilt());
    TbDisposeHandle(block);
    TbDisposeHandle(map);
}

TEST(ModuleTest, ResourceIdMapsAndIterators)
{
    // Of three additions two are kept. Lookup gives -1 for an id without an entry, unlike
    // Module::MapResID, which gives the id back.
    ResIDMapMgr maps;
    maps.Add(FourCC("PICT"), 5, 5);     // unchanged: nothing kept
    maps.Add(FourCC("PICT"), 6, -7);    // negative: its absolute value
    maps.Add(FourCC("List"), 1, 1001);
    EXPECT_EQ(maps.Entries().size(), 2u);
    EXPECT_EQ(maps.Lookup(FourCC("PICT"), 6), 7);
    EXPECT_EQ(maps.Lookup(FourCC("PICT"), 5), -1);

    Module module(nullptr, nullptr);
    // The ids 1 to 5 follow the order of adding, so the sequence 4, 3, 5, 1 expected below shows
    // that iteration goes by object type and not by insertion.
    ASSERT_TRUE(module.AddObject(FourCC("Styl"), 1, 0));
    ASSERT_TRUE(module.AddObject(FourCC("#GMO"), 2, 0));
    ASSERT_TRUE(module.AddObject(kForm, 3, 0));
    ASSERT_TRUE(module.AddObject(kCode, 4, 2));
    ASSERT_TRUE(module.AddObject(FourCC("PICT"), 5, 0));
    std::vector<int16_t> order;
    ModuleIterator all(module);
    uint32_t type;
    int16_t id, state;
    while (all.Next(&type, &id, &state))
        order.push_back(id);
    EXPECT_EQ(order, (std::vector<int16_t>{4, 3, 5, 1})) << "list order, without '#GMO'";
    order.clear();
    // Of the same five objects this iterator yields only the code and the form entry; the style,
    // the picture and '#GMO' are passed over.
    ModuleCryptIterator crypt(module);
    int32_t key;
    while (crypt.Next(&type, &id, &state, &key))
        order.push_back(id);
    EXPECT_EQ(order, (std::vector<int16_t>{4, 3}));
    EXPECT_TRUE(module.RemoveObject(kForm, 3));
    // The first call took the entry out, so a second removal finds nothing and reports false.
    EXPECT_FALSE(module.RemoveObject(kForm, 3));
}

// Adds module saving to the structure file fixture, and puts the code descriptor delegate back
// after each test.
class ModuleMgrTest : public StructureFileTest {
protected:
    void TearDown() override
    {
        // A test may have installed its own delegate, which would otherwise stay in force for the
        // tests that follow.
        ResetCodeDescDelegate();
        StructureFileTest::TearDown();
    }
    // Saves a module of the version listing the objects under the id.
    static void SaveModule(int16_t resID, const char* name, int16_t version,
        const std::vector<std::pair<uint32_t, ObjetKQ>>& objects)
    {
        // Only the id and state of an entry are used; its key is ignored, so callers pass 0. A
        // failing ASSERT returns from this function only, not from the test that called it.
        Module module(nullptr, nullptr);
        SetText(module, 0, name);
        module.SetVersion(version);
        for (const auto& [type, entry] : objects)
            ASSERT_TRUE(module.AddObject(type, entry.id, entry.state));
        ASSERT_EQ(module.Save(resID), 0);
    }
};

// Both modules list code object 10, as locked in 128 and as open in 129. The manager answers
// locked, so the order of the modules decides and their states are not merged.
TEST_F(ModuleMgrTest, ObjectsAnswerFromTheFirstModuleThatListsThem)
{
    SaveModule(128, "First", 769, {{kCode, {10, kObjectStateLocked, 0}}, {kCode, {11, kObjectStateHidden, 0}}});
    SaveModule(129, "Second", 768, {{kCode, {10, kObjectStateOpen, 0}}, {kForm, {7, kObjectStateOpen, 0}}});

    ModuleMgr manager;
    ASSERT_EQ(manager.LoadModules(), kModulesLoaded);
    ASSERT_EQ(manager.ModuleCount(), 2);

    EXPECT_EQ(manager.GetObjectState(kCode, 10), kObjectStateLocked) << "the first module's entry";
    EXPECT_TRUE(manager.IsObjectShown(kCode, 10));
    EXPECT_FALSE(manager.IsObjectEditable(kCode, 10));
    EXPECT_FALSE(manager.IsObjectShown(kCode, 11));
    // Showing all overrides the hidden state of object 11 only while it is on; the setting is
    // turned off again so the later checks see normal rules.
    manager.SetShowAll(true);
    EXPECT_TRUE(manager.IsObjectShown(kCode, 11));
    manager.SetShowAll(false);
    EXPECT_NE(manager.GetKey(kCode, 10), 0) << "version 769 gives its keys";
    EXPECT_EQ(manager.GetKey(kForm, 7), 0) << "version 768 gives none";
    // An object no module lists.
    EXPECT_TRUE(manager.IsObjectShown(kCode, 99));
    EXPECT_TRUE(manager.IsObjectEditableB(kCode, 99));
    EXPECT_TRUE(manager.IsObjectStateZero(kCode, 99));
    EXPECT_EQ(manager.GetKey(kCode, 99), 0);
    EXPECT_EQ(manager.GetObjectModule(kCode, 99), nullptr);

    ASSERT_NE(manager.FindModuleByName("second"), nullptr) << "compared as texts are";
    // Module numbers count from 1, so 2 is the module saved as 129, and 3 lies past the end and
    // gives -1.
    EXPECT_EQ(manager.GetModuleResID(2), 129);
    EXPECT_EQ(manager.GetModuleResID(3), -1);
    VStr<255> summary;
    EXPECT_TRUE(manager.GetObjectModuleSummary(kForm, 7, summary));
    // The name "Second" has 6 characters, so a longer summary holds more than the name alone.
    EXPECT_GT(summary.GetLength(), 6);
    EXPECT_FALSE(manager.GetObjectModuleSummary(kForm, 8, summary));

    const Rect card = {0, 0, 220, 420};
    Handle picture = manager.DrawModuleCardByName("First", card);
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(TbGetHandleSize(picture), 10);
    // The caller owns the returned picture handle. An unknown name gives null, with nothing to
    // dispose.
    TbDisposeHandle(picture);
    EXPECT_EQ(manager.DrawModuleCardByName("Nobody", card), nullptr);
}

TEST_F(ModuleMgrTest, HiddenProjectMethodsAreMarked)
{
    SaveModule(128, "M", 769, {{kCode, {501, kObjectStateHidden, 0}}, {kCode, {502, kObjectStateLocked, 0}}});
    // The table is static because a member function of a local class cannot use the enclosing
    // function's automatic variables. It also has to outlast the test body, as the delegate is
    // reset only in TearDown.
    static std::vector<uint8_t> table;
    table.assign(44 * 3, 0);
    for (int i = 0; i < 3; ++i) {
        int16_t id = int16_t(501 + i);
        // Each record is 44 bytes with the method's id at offset 32. The three records get the ids
        // 501, 502 and 503.
        std::memcpy(&table[size_t(44 * i + 32)], &id, 2);
    }
    class ThreeMethods final : public NullCodeDescDelegate {
    public:
        uint8_t* ProjectMethodTable(int32_t* count) override
        {
            *count = 3;
            return table.data();
        }
    };
    static ThreeMethods methods;
    SetCodeDescDelegate(methods);
    ModuleMgr manager;
    ASSERT_EQ(manager.LoadModules(), kModulesLoaded);
    // Loading marks the table in place, in bit 0 of the byte at offset 34. Method 501 is hidden
    // and gets the bit; 502 is only locked and 503 is in no module, so theirs stay clear.
    EXPECT_EQ(table[34] & 1, 1);
    EXPECT_EQ(table[44 + 34] & 1, 0);
    EXPECT_EQ(table[88 + 34] & 1, 0);
}

TEST_F(ModuleMgrTest, LoadingStopsOnVersionsAndTheBlocker)
{
    struct Case {
        int16_t version;
        int16_t expected;
    };
    // The cases sit on the limits: 511 is too old while 512 loads, and 1024 is already too new.
    for (const Case& c : {Case{511, kModulesTooOld}, Case{1024, kModulesTooNew}, Case{512, kModulesLoaded}}) {
        ModuleMgr cleaner;
        // Takes away the module saved in the previous round, so each load judges only the version
        // of its own round.
        cleaner.RemoveAllModules();
        SaveModule(128, "M", c.version, {});
        ModuleMgr manager;
        EXPECT_EQ(manager.LoadModules(), c.expected) << c.version;
    }
    // The last round left a module of version 512 that loads, so the refusal below is due to the
    // blocker resource alone.
    Handle blocker = TbNewHandle(1);
    PseudoAddResource(OwnedHandle(blocker), kModuleBlockerType, 1);
    ModuleMgr manager;
    EXPECT_EQ(manager.LoadModules(), kModulesRefused);
}

TEST_F(ModuleMgrTest, FieldRecordKeysAreAskedByTableNumber)
{
    // A structure directory whose table 3 has its definition under id 40.
    std::vector<uint8_t> directory(size_t(kDirectoryEntryBase + kDirectoryEntrySize * 4), 0);
    int16_t count = 3;
    std::memcpy(directory.data(), &count, 2);
    for (int16_t t = 1; t <= 3; ++t) {
        int16_t defId = int16_t(t == 3 ? 40 : t);
        std::memcpy(&directory[size_t(kDirectoryEntryBase + kDirectoryEntrySize * t)], &defId, 2);
    }
    Handle h = TbNewHandle(int32_t(directory.size()));
    std::memcpy(*h, directory.data(), directory.size());
    PseudoAddResource(OwnedHandle(h), kStructureDirectoryType, 0);
    // The module lists table number 3, while the manager is asked for definition id 40. It has to
    // go through the directory to get from 40 to table 3 and its key; no entry holds 41, so that
    // gives 0.
    SaveModule(128, "M", 769, {{kTableDefinitionType, {3, kObjectStateOpen, 0}}});
    ModuleMgr manager;
    ASSERT_EQ(manager.LoadModules(), kModulesLoaded);
    EXPECT_NE(manager.GetKey(kTableDefinitionType, 40), 0);
    EXPECT_EQ(manager.GetKey(kTableDefinitionType, 41), 0);
}

} // namespace
