// The control description: kinds and parts, copies, and the grid cells of
// the base look.
#include "forms/appearance/VIObj.h"

#include "LookTestSupport.h"
#include "forms/appearance/VI_FormObjectFacts.h"
#include "forms/appearance/VI_Handler.h"
#include "forms/appearance/VI_TabInfoBlock.h"

#include <cmath>

namespace {

class VIObjTest : public LookTest {};

TEST_F(VIObjTest, KindsGiveTheirParts)
{
    const struct {
        uint8_t kind;
        int16_t part;
    } cases[] = {{2, 4}, {28, 4}, {3, 5}, {4, 6}, {12, 11}, {13, 12}, {14, 13}, {16, 18}, {18, 15}, {19, 15},
        {20, 15}, {21, 8}, {22, 16}, {23, 8}, {24, 14}, {25, 19}, {26, 19}, {29, 17}, {1, 8}, {255, 8}, {77, 8}};
    for (const auto& c : cases) {
        VIObj ctl;
        ctl.desc.partCode = 99;
        ctl.SetControlKind(c.kind, true);
        EXPECT_EQ(ctl.desc.partCode, c.part) << int(c.kind);
        EXPECT_EQ(ctl.desc.kind, c.kind);
    }
    VIObj ctl;
    ctl.desc.partCode = 3;
    ctl.SetControlKind(25, false);
    EXPECT_EQ(ctl.desc.partCode, 3) << "the part stays unless asked";
}

TEST_F(VIObjTest, ACopyNeverOwnsTheTabs)
{
    auto source = std::make_unique<VIObj>();
    source->AdoptTabInfo(new VI_TabInfoBlock(2));
    {
        VIObj copy(*source);
        EXPECT_EQ(copy.ownsExtra, 0);
        EXPECT_EQ(copy.desc.extra, source->desc.extra);
    }
    // The source still owns a live block (the sanitizer build would see a
    // use after free here).
    auto* tabs = static_cast<VI_TabInfoBlock*>(source->desc.extra);
    EXPECT_EQ(tabs->tabCount, 2);
}

TEST_F(VIObjTest, GridCellsAndTheirEdges)
{
    const VI_Handler* look = Look2000();
    const Rect grid{0, 0, 30, 20};   // 2 columns, 3 rows: cells 10 x 10
    Rect cell{};
    EXPECT_FALSE(look->GetGridCellRect(grid, 0, 2, 3, &cell));
    EXPECT_FALSE(look->GetGridCellRect(grid, 7, 2, 3, &cell));
    ASSERT_TRUE(look->GetGridCellRect(grid, 6, 2, 3, &cell));
    EXPECT_EQ(cell.left, 10);
    EXPECT_EQ(cell.top, 20);
    EXPECT_EQ(cell.right, 20);
    EXPECT_EQ(cell.bottom, 30);
    EXPECT_EQ(look->FindGridCell(grid, 2, 3, 4, Point{40, 5}), 4) << "outside: the default";
    EXPECT_EQ(look->FindGridCell(grid, 2, 3, 4, Point{25, 15}), 6);
    EXPECT_EQ(look->FindGridCell(grid, 2, 3, 4, Point{0, 0}), 1);
    // Uneven sizes give the remainder to later cells.
    ASSERT_TRUE(look->GetGridCellRect(Rect{0, 0, 10, 10}, 3, 3, 1, &cell));
    EXPECT_EQ(cell.left, 6);
    EXPECT_EQ(cell.right, 10);
}

TEST_F(VIObjTest, GridSizeComesFromTheTitle)
{
    VIObj ctl;
    double columns = -1;
    double rows = -1;
    ctl.SetTitleCString("4;3");
    ctl.ParseGridSize(&columns, &rows);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, 3);
    ctl.SetTitleCString("5");
    ctl.ParseGridSize(&columns, &rows);
    EXPECT_EQ(columns, 5);
    EXPECT_EQ(rows, 0) << "a missing part counts 0";
}

TEST_F(VIObjTest, ADescriptionWithoutAPartDrawsNothing)
{
    auto painter = NewPainter(20, 20);
    painter->SetFillColor(0x00FF00);
    painter->FillRectXYWH(0, 0, 20, 20);
    const uint32_t before = painter->GetPixel(5, 5);
    for (int16_t part : {int16_t(21), int16_t(-1)}) {
        VIObj ctl;
        ctl.desc.partCode = part;
        ctl.desc.bounds = Rect{0, 0, 20, 20};
        DrawControl(*painter, ctl, Look2000());
        EXPECT_EQ(painter->GetPixel(5, 5), before) << part;
    }
}

TEST_F(VIObjTest, FormObjectsBecomeDescriptions)
{
    const Rect bounds{10, 20, 30, 120};
    VI_FormObjectFacts f;
    f.bounds = &bounds;
    f.type = kFormObjectActive;
    f.subtype = kKindCheckBox;
    f.valueLong = 7;
    f.threeState = true;
    VIObj ctl;
    ctl.SetFromFormObject(f);
    EXPECT_EQ(ctl.desc.partCode, kPartCheckBox);
    EXPECT_EQ(ctl.desc.value, 2) << "three-state: above 2 shows mixed";
    EXPECT_EQ(ctl.desc.flags, kFlagActive | kFlagEnabled | kFlagThreeState);
    f.threeState = false;
    ctl.SetFromFormObject(f);
    EXPECT_EQ(ctl.desc.value, 1) << "without the option: checked";
    EXPECT_EQ(ctl.width, 100);

    // A drop-down list whose chosen index is 0 or past the array: no text.
    f.subtype = kKindDropDownList;
    f.choiceText = nullptr;
    f.title = reinterpret_cast<const unsigned char*>("\x04List");
    ctl.SetFromFormObject(f);
    EXPECT_EQ(ctl.desc.partCode, kPartPopupMenu);
    EXPECT_EQ(ctl.GetTitleLength(), 0);
    f.choiceText = reinterpret_cast<const unsigned char*>("\x05Paris");
    ctl.SetFromFormObject(f);
    EXPECT_EQ(ctl.GetTitleLength(), 5);

    // Gauges show their value only when it is a real.
    f.subtype = kKindThermometer;
    f.valueReal = 42;
    f.valueIsReal = false;
    ctl.SetFromFormObject(f);
    EXPECT_EQ(ctl.desc.flags & kFlagActive, 0);
    f.valueIsReal = true;
    ctl.SetFromFormObject(f);
    EXPECT_NE(ctl.desc.flags & kFlagActive, 0);
    EXPECT_EQ(ctl.desc.realValue, 42);

    // A focused, enabled object is activated; a plain area never enabled.
    f.subtype = kKindArea;
    f.focused = true;
    ctl.SetFromFormObject(f);
    EXPECT_EQ(ctl.desc.flags & kFlagEnabled, 0);
    EXPECT_EQ(ctl.hiliteState, kHiliteNormal);
    f.subtype = kKindPushButton;
    ctl.SetFromFormObject(f);
    EXPECT_EQ(ctl.hiliteState, kHiliteActivated);

    // List boxes draw in the system look; fields by their enterable property.
    VI_FormObjectFacts list;
    list.type = kFormObjectListBox;
    ctl.SetFromFormObject(list);
    EXPECT_EQ(ctl.handler, LookManager()->GetHandler(kLookNative));
    VI_FormObjectFacts field;
    field.type = kFormObjectField;
    field.hasProperties = true;
    field.enterable = false;
    field.booleanField = true;
    ctl.SetFromFormObject(field);
    EXPECT_EQ(ctl.desc.partCode, kPartBooleanPair);
    EXPECT_EQ(ctl.desc.flags & (kFlagActive | kFlagEnabled), 0);
}

} // namespace

namespace gridcount {

// A button grid's columns and rows from its title's numbers: truncated,
// within 0 and 1000, whatever the number (no number counts 0).
TEST(VIObjGridCount, KeepsTheCountWithinItsRange)
{
    const struct {
        double parsed;
        int32_t count;
    } cases[] = {{3.9, 3}, {0, 0}, {-2, 0}, {5.5e10, 1000}, {-5.5e10, 0}, {1000, 1000}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VIObj::GridCount(c.parsed), c.count) << c.parsed;
}

} // namespace gridcount
