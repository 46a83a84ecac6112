// The menu of tables and fields: which tables and fields it takes, their
// reference values, and no menu without menus or without a qualifying table.
#include "db/engine/VEngineMenus.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineWrappers.h"
#include "framework/core/VStr.h"
#include "framework/core/VString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Three tables: 1 "People" (visible: Name alpha, Photo picture, hidden
// Secret alpha), 2 "Log" (hidden), 3 "Pictures" (visible: only a picture).
struct FieldDef {
    const char* name;
    int16_t type;
    bool visible;
};
// Table and field numbers count from 1 while these vectors count from 0, hence the subtractions in
// StructureHost. Access goes through at(), so a number out of range throws instead of reading
// stray memory.
const std::vector<std::vector<FieldDef>> kTables = {
    {{"Name", 0, true}, {"Photo", 3, true}, {"Secret", 0, false}},
    {{"When", 4, true}},
    {{"Image", 3, true}},
};
const char* const kTableNames[] = {"People", "Log", "Pictures"};

// Writes a length byte and then the characters, without a terminator. The names must stay below
// 256 characters and fit the block's name field.
void PutName(unsigned char* out, const char* text)
{
    out[0] = uint8_t(std::strlen(text));
    std::memcpy(out + 1, text, out[0]);
}

int32_t StructureHost(int16_t selector, HostParamBlock* block)
{
    block->error = 0;
    const int t = block->table;
    switch (selector) {
    case kSelCountTables:
        block->param1 = int32_t(kTables.size());
        break;
    case kSelCountFields:
        block->param1 = int32_t(kTables.at(size_t(t - 1)).size());
        break;
    case kSelTableProperties:
        // Non-zero means visible, so table 2 alone is hidden.
        block->param3 = t != 2;
        PutName(block->name, kTableNames[t - 1]);
        break;
    case kSelFieldProperties: {
        const FieldDef& f = kTables.at(size_t(t - 1)).at(size_t(block->field - 1));
        block->param1 = f.type;
        // Invisibility is bit 8 of param4: a hidden field answers 256, a visible one 0.
        block->param4 = f.visible ? 0 : (1 << 8);
        PutName(block->name, f.name);
        break;
    }
    default:
        block->error = kHostErrUnknownSelector;
    }
    return 0;
}

std::string Text(const VString& s)
{
    char bytes[300];
    s.ToCString(bytes, sizeof bytes, kCharSetAnsi);
    return bytes;
}

// Menus are recorded as lines: "root:<title>", "sub:<name>", "item:<name>=<ref>".
std::vector<std::string> sMade;
// Addresses that serve as menu identities; the recorder casts them but does not read through them.
int sMenuToken[8];

class RecordingMenus final : public NullVEngineDelegate {
public:
    // Claims just this one slot, leaving the others as unfilled as in the null delegate.
    bool Fills(Slot slot) const override { return slot == Slot::kTableFieldMenu; }
    VMenu* NewRootMenu(VFrame*, const VString& title, VFrame*) override
    {
        sMade.push_back("root:" + Text(title));
        return reinterpret_cast<VMenu*>(&sMenuToken[0]);
    }
    VMenu* AddTableSubmenu(VMenu*, const VString& name) override
    {
        sMade.push_back("sub:" + Text(name));
        return reinterpret_cast<VMenu*>(&sMenuToken[sMade.size() % 8]);
    }
    void AddFieldItem(VMenu*, const VString& name, int32_t reference) override
    {
        sMade.push_back("item:" + Text(name) + "=" + std::to_string(reference));
    }
};
RecordingMenus sMenus;

class VEngineMenusTest : public testing::Test {
protected:
    void SetUp() override
    {
        sMade.clear();
        SetVEngineDelegate(sMenus);
    }
    // Both the delegate and the entry point are globals and would otherwise carry over into the
    // next test.
    void TearDown() override
    {
        ResetVEngineDelegate();
        gHostEntryPoint = nullptr;
    }
};

TEST_F(VEngineMenusTest, VisibleTablesAndFieldsGoInWithTheirReferences)
{
    VEngine engine(StructureHost);
    VStr<31> title;
    title.FromCString("Fields", 1);
    EXPECT_NE(engine.BuildTableFieldMenu(nullptr, title, nullptr, nullptr, false), nullptr);
    // A reference is table * 65536 + field: Name is 1 * 65536 + 1 = 65537, Photo 65538, and Image
    // 3 * 65536 + 1 = 196609. Secret is hidden and Log is a hidden table, so neither appears.
    const std::vector<std::string> expected = {"root:Fields", "sub:People", "item:Name=65537", "item:Photo=65538",
        "sub:Pictures", "item:Image=196609"};
    EXPECT_EQ(sMade, expected);
}

TEST_F(VEngineMenusTest, ExcludedTypesDropFieldsAndTablesLeftEmpty)
{
    VEngine engine(StructureHost);
    VStr<31> title;
    title.FromCString("Fields", 1);
    // Pictures (type 3) are written as character 4.
    const char excluded[] = {4, 0};
    EXPECT_NE(engine.BuildTableFieldMenu(nullptr, title, nullptr, excluded, false), nullptr);
    // Photo drops out of People. Pictures loses its only field, and with it its submenu, so no
    // empty entry is left.
    const std::vector<std::string> expected = {"root:Fields", "sub:People", "item:Name=65537"};
    EXPECT_EQ(sMade, expected);
    // Excluding alphanumeric (character 1) as well leaves no table at all.
    sMade.clear();
    // Each character is the field type plus 1, because 0 ends the list: type 0 is written as 1 and
    // type 3 as 4.
    const char both[] = {1, 4, 0};
    EXPECT_EQ(engine.BuildTableFieldMenu(nullptr, title, nullptr, both, false), nullptr);
    // Not even the root was made, so the engine must find a qualifying table before it asks for
    // any menu.
    EXPECT_TRUE(sMade.empty());
}

TEST_F(VEngineMenusTest, WithoutMenusNothingIsMade)
{
    // Undoes the delegate that SetUp installed. The host still offers visible tables, so the null
    // result comes from the lack of menus alone.
    ResetVEngineDelegate();
    VEngine engine(StructureHost);
    VStr<31> title;
    title.FromCString("Fields", 1);
    EXPECT_EQ(engine.BuildTableFieldMenu(nullptr, title, nullptr, nullptr, false), nullptr);
    EXPECT_TRUE(sMade.empty());
}

} // namespace
