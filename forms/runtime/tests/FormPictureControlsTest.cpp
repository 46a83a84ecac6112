// The rules of picture buttons and picture menus: their format's fields,
// the cells a picture is cut into, and the cells a press and a cycling
// button step to.
#include "forms/runtime/FormPictureControls.h"

#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/core/VCursor.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPictData.h"
#include "framework/util/ValueCell.h"

#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace formpicturecontrols {

// Reads a format given as ordinary text, at most 255 characters, since its length goes into one
// byte. The strip comes in by value: the caller's own is left as it was, and the values it brings
// show which fields ParseFormat keeps and which it overwrites.
VPictureButtonInfoBlock Parse(const std::string& text, bool menu, VPictureButtonInfoBlock strip = {})
{
    unsigned char format[256];
    format[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), format + 1);
    strip.ParseFormat(format, menu, ';');
    return strip;
}

TEST(PictureButtonInfoBlock, ReadsTheFieldsOfButtonsAndMenus)
{
    struct Case {
        const char* name;
        const char* format;
        bool menu;
        int32_t columns, rows;
        const char* reference;
        int32_t menuValue1, menuValue2, options, buttonValue;
    };
    // A button's fields are columns, rows, reference, options and delay; a menu's are columns,
    // rows, reference, two margins and options. So the fourth field, 18 in the button's case and 4
    // in the menu's, goes to different members. Missing or empty options leave the 9 that was
    // there, whereas missing columns and rows become 0.
    const Case cases[] = {
        {"a resource with its mask", "4;2;:1000", false, 4, 2, ":1000", 7, 8, 9, 0},
        {"an empty first field", ";2;?5", false, 0, 2, "?5", 7, 8, 9, 0},
        {"a button's options and delay", "2;2;vPict;18;30", false, 2, 2, "vPict", 7, 8, 18, 30},
        {"a negative delay", "2;2;vPict;1;-4", false, 2, 2, "vPict", 7, 8, 1, 0},
        {"empty fields keep the options", "2;2;vPict;;", false, 2, 2, "vPict", 7, 8, 9, 0},
        {"a menu's margins and options", "3;1;?7;4;6;64", true, 3, 1, "?7", 4, 6, 64, 0},
        {"a menu without options", "3;1;?7;4;6", true, 3, 1, "?7", 4, 6, 9, 0},
        {"nothing", "", false, 0, 0, "", 7, 8, 9, 0},
    };
    for (const Case& c : cases) {
        // The strip starts with values of its own so that keeping a field can be told from
        // clearing it. The margins and options survive when the format does not give them; the
        // delay of 11 survives in no case.
        VPictureButtonInfoBlock before;
        before.menuValue1 = 7;
        before.menuValue2 = 8;
        before.options = 9;
        before.buttonValue = 11;
        const VPictureButtonInfoBlock strip = Parse(c.format, c.menu, before);
        EXPECT_EQ(strip.columns, c.columns) << c.name;
        EXPECT_EQ(strip.rows, c.rows) << c.name;
        EXPECT_EQ(strip.reference, c.reference) << c.name;
        EXPECT_EQ(strip.menuValue1, c.menuValue1) << c.name;
        EXPECT_EQ(strip.menuValue2, c.menuValue2) << c.name;
        EXPECT_EQ(strip.options, c.options) << c.name;
        EXPECT_EQ(strip.buttonValue, c.buttonValue) << c.name;
    }
}

TEST(GetPictureCellRect, GivesTheRemaindersToTheLastCells)
{
    // A Rect lists top, left, bottom and right, so the 11 is the height and the 10 the width.
    // Neither divides evenly, by two rows or by three columns, which leaves one pixel over each
    // way.
    const Rect frame{0, 0, 11, 10};   // 10 wide, 11 high
    struct Case {
        int32_t n;
        bool exists;
        Rect cell;
    };
    // Three columns of 3, 3 and 4 pixels; two rows of 5 and 6.
    const Case cases[] = {{1, true, {0, 0, 5, 3}}, {3, true, {0, 6, 5, 10}}, {4, true, {5, 0, 11, 3}},
        {6, true, {5, 6, 11, 10}}, {0, false, {}}, {7, false, {}}};
    // Cells are counted from 1, along each row and then down: 4 is the first cell of the second
    // row. Both 0 and 7 lie outside the six cells and give false, and their rectangle is not
    // looked at.
    for (const Case& c : cases) {
        Rect cell{};
        ASSERT_EQ(GetPictureCellRect(c.n, frame, &cell, 3, 2), c.exists) << c.n;
        if (!c.exists)
            continue;
        EXPECT_EQ(cell.top, c.cell.top) << c.n;
        EXPECT_EQ(cell.left, c.cell.left) << c.n;
        EXPECT_EQ(cell.bottom, c.cell.bottom) << c.n;
        EXPECT_EQ(cell.right, c.cell.right) << c.n;
    }
    // A Point is v, then h. Here v 2 is in the first row, which ends at 5, and h 4 is in the
    // second column, from 3 to 6: cell 2.
    EXPECT_EQ(FindPictureCell(frame, 3, 2, Point{2, 4}), 2);
    // Here h 9 divided by the column width 3 would give a fourth column; the pixel left over
    // belongs to the last one, so the cell is 6.
    EXPECT_EQ(FindPictureCell(frame, 3, 2, Point{7, 9}), 6);
    EXPECT_EQ(FindPictureCell(frame, 3, 2, Point{40, 40}), 6) << "beyond: the last row and column";
}

TEST(PictureButton, StepsThroughTheCellsItsOptionsSay)
{
    VPictureButtonInfoBlock single;
    single.columns = single.rows = 1;
    // Values count from 0 while cells count from 1, so value 1 shows cell 2. A single-cell button
    // moves between the values 0 and 1.
    EXPECT_EQ(PictureButtonCellsInUse(single), 2) << "a single cell counts as two";
    EXPECT_EQ(NextPictureButtonCell(single, 0, 0, 1, true), 1) << "cell 2, which draws nothing";
    // From value 1 it goes back to 0 without the looping option, unlike the strip of four below,
    // which stays at its last cell.
    EXPECT_EQ(NextPictureButtonCell(single, 1, 1, 1, true), 0);

    VPictureButtonInfoBlock both;
    both.columns = both.rows = 2;
    both.options = kPictureLastDisabled | kPictureRolloverCell;
    // Each of the two options takes one cell out of the turn: 2 by 2 gives 4 cells, less the
    // disabled image and the rollover cell leaves 2.
    EXPECT_EQ(PictureButtonCellsInUse(both), 2);
    EXPECT_EQ(CyclePictureButtonValue(both, 0), 1);
    // The cycle returns to 0 after the last cell in use, so the two cells set aside are not
    // reached.
    EXPECT_EQ(CyclePictureButtonValue(both, 1), 0);

    struct Case {
        const char* name;
        int32_t options;
        // shown is the value on display now, start the one the button had at the press, and
        // direction is 1 or -1.
        int32_t shown, start, direction;
        bool inside;
        int32_t next;
    };
    // A step is normally counted from start, so shown 2 with start 1 stays at 2 while the mouse is
    // held. Switching continuously counts from shown instead: 2 + 1 = 3. At the ends the value is
    // held at 0 or 3, unless looping turns 3 + 1 into 0 and 0 - 1 into 3.
    const Case cases[] = {
        {"outside: the value it had", 0, 2, 1, 1, false, 1},
        {"on from the start", 0, 2, 1, 1, true, 2},
        {"kept at the last cell", 0, 3, 3, 1, true, 3},
        {"kept at the first cell", 0, 0, 0, -1, true, 0},
        {"on from the cell shown", kPictureSwitchContinuously, 2, 1, 1, true, 3},
        {"looping past the last", kPictureLoopBack, 3, 3, 1, true, 0},
        {"looping back past the first", kPictureLoopBack, 0, 0, -1, true, 3},
    };
    VPictureButtonInfoBlock four;
    four.columns = four.rows = 2;
    for (const Case& c : cases) {
        four.options = c.options;
        EXPECT_EQ(NextPictureButtonCell(four, c.shown, c.start, c.direction, c.inside), c.next) << c.name;
    }
}

TEST(PictureButton, TheReleaseKeepsTheCellOrSwitchesBack)
{
    VPictureButtonInfoBlock strip;
    strip.columns = strip.rows = 2;
    // The arguments after the strip are the value shown at the release and the value the button
    // had at the press.
    PictureButtonRelease outcome = ReleasePictureButton(strip, 2, 1);
    EXPECT_EQ(outcome.value, 2);
    EXPECT_TRUE(outcome.clicked);
    outcome = ReleasePictureButton(strip, 1, 1);
    EXPECT_EQ(outcome.value, 1);
    EXPECT_FALSE(outcome.clicked) << "the cell it had";
    strip.options = kPictureSwitchBack;
    // Cell 2 was shown at the release, but the value goes back to 0. The click must still be
    // reported, so it cannot be found by comparing the final value with the old one.
    outcome = ReleasePictureButton(strip, 2, 0);
    EXPECT_EQ(outcome.value, 0);
    EXPECT_TRUE(outcome.clicked) << "switched back";
    strip.options = 0;
    strip.buttonValue = 30;
    // A button with a delay changes its value by itself, so an unchanged value does not mean that
    // nothing was clicked.
    EXPECT_TRUE(ReleasePictureButton(strip, 0, 0).clicked) << "a cycling button";
}

TEST(PicturePlacement, IsReadBigEndianAndReversedWhenItsModeIsNot)
{
    // A picture's last six bytes: across 10, down -4, mode 5.
    uint8_t bytes[] = {0xAA, 0xBB, 0x00, 0x0A, 0xFF, 0xFC, 0x00, 0x05};
    PicturePlacement placement;
    // The placement is taken from the end of the data: the first two of the eight bytes are not
    // part of it.
    ASSERT_TRUE(ReadPicturePlacement(bytes, int32_t(sizeof bytes), &placement));
    EXPECT_EQ(placement.h, 10);
    EXPECT_EQ(placement.v, -4);
    EXPECT_EQ(placement.mode, 5);
    // Only h and mode are changed, so v keeps the -4 read before. As 16 bits, -300 is 0xFED4,
    // written high byte first.
    placement.h = -300;
    placement.mode = 2;
    ASSERT_TRUE(WritePicturePlacement(bytes, int32_t(sizeof bytes), placement));
    const uint8_t written[] = {0xAA, 0xBB, 0xFE, 0xD4, 0xFF, 0xFC, 0x00, 0x02};
    // The whole buffer is compared, which also proves that 0xAA and 0xBB before the placement were
    // left alone.
    EXPECT_TRUE(std::equal(bytes, bytes + sizeof bytes, written));
    // A mode word whose first byte is not 0: the six bytes reversed first,
    // in place.
    uint8_t reversed[] = {0x03, 0x00, 0x07, 0x00, 0x09, 0x00};
    // The last word begins with 0x09, so the six bytes are turned round to 00 09 00 07 00 03 and
    // then read as 9, 7 and 3.
    ASSERT_TRUE(ReadPicturePlacement(reversed, int32_t(sizeof reversed), &placement));
    EXPECT_EQ(placement.h, 9);
    EXPECT_EQ(placement.v, 7);
    EXPECT_EQ(placement.mode, 3);
    // The caller's bytes have themselves been reversed, so data passed to this function must be
    // writable.
    EXPECT_EQ(reversed[0], 0x00);
    // A placement takes six bytes; with a length of 5 the call fails.
    EXPECT_FALSE(ReadPicturePlacement(reversed, 5, &placement)) << "too few bytes";
}

// An object's display format: its block, then the text.
void SetFormat(FormObject* o, const std::string& text)
{
    // Any earlier format is replaced. The zeroed block has to come first, because the text's
    // length byte is looked for right behind it.
    o->format.assign(size_t(kDisplayFormatBlockSize), 0);
    o->format.push_back(uint8_t(text.size()));
    o->format.insert(o->format.end(), text.begin(), text.end());
    o->hasFormat = true;
}

// Sets a process variable to a long value. The name is limited to 255 characters by its length
// byte. A failed ASSERT_TRUE ends only this helper, not the test that called it, and it is also
// why the helper must return void.
void SetLong(const char* name, int32_t value)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, pascal, &cell));
}

// A cycling button on a form steps at idle time once its delay has passed,
// through its cells in use and back; a variable that holds no picture
// gives its strip none.
TEST(StepPictureButton, ACyclingButtonStepsOnceItsDelayHasPassed)
{
    formtest::FormBuilder form(1);
    // The format says 2 by 2 cells, no options and a delay of 5, so all four values from 0 to 3
    // are in use.
    SetFormat(form.AddActive(1, Rect{10, 10, 50, 50}, "vCycling", kKindPictureButton), "2;2;vNoPicture;0;5");
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    context.SetAreaOrigin(0, 0);
    const unsigned char name[] = "\x08" "vCycling";
    VFormObject* button = context.FindObjectByName(name);
    ASSERT_NE(button, nullptr);
    SetLong("vCycling", 2);
    // The variable exists but holds a long. The strip then keeps its reference and has an empty
    // picture, and the button still steps, as the steps depend on the cell counts alone.
    SetLong("vNoPicture", 7);
    VPictureButtonInfoBlock strip;
    ASSERT_TRUE(ReadPictureStrip(*button, &strip));
    EXPECT_EQ(strip.reference, "vNoPicture");
    EXPECT_TRUE(strip.picture.empty()) << "a variable that holds no picture";
    struct Step {
        uint32_t now;
        bool redraw;
        double value;
    };
    // The first call steps at once, from 2 to 3. At 104 only 4 have passed, less than the delay of
    // 5, so nothing changes. At 106 it is 6, and 3 goes round to 0; at 112 another 6 have passed
    // since that step, and 0 becomes 1.
    const Step steps[] = {{100, true, 3}, {104, false, 3}, {106, true, 0}, {112, true, 1}};
    for (const Step& step : steps) {
        EXPECT_EQ(StepPictureButton(context, *button, step.now), step.redraw) << step.now;
        // Starts at a value the button does not take, so the comparison cannot pass on a value
        // left unread.
        double value = -1;
        ASSERT_TRUE(ReadControlValue(*button, &value));
        EXPECT_EQ(value, step.value) << step.now;
    }
}

// A picture 20 x 10 cut into two cells: the left one red with a white
// square in it, the right one blue. With trailer, six more bytes: a
// dragged picture's placement (0, 0, mode 5).
std::vector<uint8_t> TwoCellPicture(bool trailer = false)
{
    VOffscreenPainter source(20, 10, 32);
    source.SetFillRGB(0xDD, 0x08, 0x06);
    source.FillRectXYWH(0, 0, 10, 10);
    source.SetFillRGB(0xFF, 0xFF, 0xFF);
    source.FillRectXYWH(2, 2, 4, 4);
    source.SetFillRGB(0x00, 0x00, 0xD4);
    source.FillRectXYWH(10, 0, 10, 10);
    std::unique_ptr<VPictData> pict(source.MakePictData());
    if (pict == nullptr)
        return {};
    // The picture's bytes are copied out of the handle while pict is still there; it goes at the
    // end of the function.
    Handle data = pict->GetPictHandle();
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*data),
        reinterpret_cast<uint8_t*>(*data) + TbGetHandleSize(data));
    // The placement belongs at the very end of the data, where ReadPicturePlacement looks for it.
    if (trailer)
        bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 5});
    return bytes;
}

// Stores the bytes as a picture variable. The cell carries the size beside the handle, and
// PictureOf reads both back from the same places.
void SetPicture(const char* name, const std::vector<uint8_t>& bytes)
{
    Handle data = TbNewHandle(int32_t(bytes.size()));
    ASSERT_NE(data, nullptr);
    std::memcpy(*data, bytes.data(), bytes.size());
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellPicture);
    SetCellLong(&cell, kCellDataSizeOffset, int32_t(bytes.size()));
    SetCellHandle(&cell, kCellDataHandleOffset, data);
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, pascal, &cell));
}

// Gives a copy of a picture variable's bytes, or nothing when the variable is not there or holds
// another type. Being a copy, it may be handed to ReadPicturePlacement, which can reverse bytes in
// place, without touching the variable.
std::vector<uint8_t> PictureOf(const char* name)
{
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ValueCell cell;
    if (!GetVariableByName(nullptr, kProcessVariableKind, pascal, &cell) || CellType(&cell) != kCellPicture)
        return {};
    Handle data = CellHandle(&cell, kCellDataHandleOffset);
    const int32_t size = CellLong(&cell, kCellDataSizeOffset);
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*data), reinterpret_cast<uint8_t*>(*data) + size);
}

// A long variable, with marker 1 disabling the objects that show it.
void SetMarkedLong(const char* name, int32_t value, int16_t marker)
{
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, value);
    unsigned char pascal[256];
    pascal[0] = uint8_t(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, pascal, &cell, marker));
}

// Drops the top byte of a 32-bit pixel, so that only the colour's parts are compared.
uint32_t Rgb(uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

// A pixel of the bitmaps as its colour's parts.
uint32_t NativeRGB(uint32_t red, uint32_t green, uint32_t blue)
{
    // Red is in the highest of the three bytes: 0xDD, 0x08 and 0x06 make 0xDD0806.
    return red << 16 | green << 8 | blue;
}

// The cell's options say how it is put over what is behind it: a plain
// copy, transparent where the picture is white, or in the transfer mode of
// the bits from 14 up (4: the source inverted).
TEST(DrawPictureCell, TransparencyAndTheModeBitsSayHowTheCellIsCopied)
{
    const std::vector<uint8_t> picture = TwoCellPicture();
    ASSERT_FALSE(picture.empty());
    struct Case {
        const char* name;
        int32_t options;
        uint32_t red;     // a pixel of the red part
        uint32_t white;   // a pixel of the white square
    };
    // The colour laid down behind the cell; seeing it where the picture is white is the proof of
    // transparency.
    const uint32_t green = Rgb(NativeRGB(0x00, 0xA0, 0x00));
    // Inverting takes each part from 0xFF: 0xDD, 0x08 and 0x06 become 0x22, 0xF7 and 0xF9, and
    // white becomes black.
    const Case cases[] = {
        {"a plain copy", 0, Rgb(NativeRGB(0xDD, 0x08, 0x06)), Rgb(NativeRGB(0xFF, 0xFF, 0xFF))},
        {"transparent", kPictureTransparent, Rgb(NativeRGB(0xDD, 0x08, 0x06)), green},
        {"the source inverted", 4 << kPictureModeShift, Rgb(NativeRGB(0x22, 0xF7, 0xF9)), Rgb(NativeRGB(0, 0, 0))},
    };
    for (const Case& c : cases) {
        VPictureButtonInfoBlock strip;
        strip.columns = 2;
        strip.rows = 1;
        strip.options = c.options;
        // The picture is put into the strip directly, so drawing a cell needs neither a form nor a
        // variable.
        strip.picture = picture;
        VOffscreenPainter painter(20, 20, 32);
        painter.SetFillRGB(0x00, 0xA0, 0x00);
        painter.FillRectXYWH(0, 0, 20, 20);
        // Cell 1 drawn twice its size: the white square is at 4..12.
        DrawPictureCell(painter, Rect{0, 0, 20, 20}, strip, 1, /*disabled=*/false);
        // At twice the size, pixel 16, 16 comes from 8, 8 of the cell, in the red beyond the white
        // square, and pixel 8, 8 comes from 4, 4 inside it.
        EXPECT_EQ(Rgb(NativeBitmapGetPixel(painter.GetBitmap(), 16, 16)), c.red) << c.name;
        EXPECT_EQ(Rgb(NativeBitmapGetPixel(painter.GetBitmap(), 8, 8)), c.white) << c.name;
    }
}

// A disabled picture button shows its last cell when that is its disabled
// image, else its value's cell greyed; it neither rolls over nor cycles.
TEST(DrawPictureObject, ADisabledButtonShowsItsDisabledImageOrItsCellGreyed)
{
    SetPicture("vTwoCells", TwoCellPicture());
    struct Case {
        const char* name;
        const char* format;
        int16_t marker;
        uint32_t at0;   // pixel (0, 0): the left edge of the cell shown
        uint32_t at1;   // pixel (1, 0): greyed cells are white every other pixel
    };
    const uint32_t red = Rgb(NativeRGB(0xDD, 0x08, 0x06));
    const uint32_t blue = Rgb(NativeRGB(0x00, 0x00, 0xD4));
    const uint32_t white = Rgb(NativeRGB(0xFF, 0xFF, 0xFF));
    // The fourth field makes the difference: with 128 the last cell is the disabled image, so the
    // disabled button shows the blue cell; with 0 it has none and its own red cell is greyed. A 0
    // in at0 and at1 marks the greyed case.
    const Case cases[] = {
        {"enabled", "2;1;vTwoCells;128", 0, red, red},
        {"disabled with its disabled image", "2;1;vTwoCells;128", 1, blue, blue},
        {"disabled without one", "2;1;vTwoCells;0", 1, 0, 0},
    };
    for (const Case& c : cases) {
        formtest::FormBuilder form(1);
        // The object is 10 by 10, the size of one cell, so the cell is drawn unscaled and the
        // greying can be checked pixel by pixel.
        SetFormat(form.AddActive(1, Rect{0, 0, 10, 10}, "vShown", kKindPictureButton), c.format);
        VFormContext context(1);
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
        context.SetAreaOrigin(0, 0);
        const unsigned char name[] = "\x06" "vShown";
        VFormObject* button = context.FindObjectByName(name);
        ASSERT_NE(button, nullptr);
        // The value 0 selects the first cell, the red one, so blue can appear only by way of the
        // disabled image.
        SetMarkedLong("vShown", 0, c.marker);
        VOffscreenPainter painter(10, 10, 32);
        // The green ground would show through if the button drew nothing.
        painter.SetFillRGB(0x00, 0xA0, 0x00);
        painter.FillRectXYWH(0, 0, 10, 10);
        DrawPictureObject(painter, *button);
        const uint32_t p0 = Rgb(NativeBitmapGetPixel(painter.GetBitmap(), 0, 0));
        const uint32_t p1 = Rgb(NativeBitmapGetPixel(painter.GetBitmap(), 1, 0));
        // A greyed cell has no fixed colour at a given pixel, as the pattern may begin with either
        // red or white, so either order of the two is accepted.
        if (c.at0 != 0) {
            EXPECT_EQ(p0, c.at0) << c.name;
            EXPECT_EQ(p1, c.at1) << c.name;
        } else {
            // Greyed: the red cell with every other pixel white.
            EXPECT_TRUE((p0 == red && p1 == white) || (p0 == white && p1 == red)) << c.name << " " << p0 << " " << p1;
        }
    }
    // Disabled, a cycling button does not step, however long it waits.
    formtest::FormBuilder form(1);
    SetFormat(form.AddActive(1, Rect{10, 10, 50, 50}, "vCyclingOff", kKindPictureButton), "2;2;vTwoCells;16;5");
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    const unsigned char name[] = "\x0B" "vCyclingOff";
    VFormObject* button = context.FindObjectByName(name);
    ASSERT_NE(button, nullptr);
    SetMarkedLong("vCyclingOff", 1, 1);
    // In the test of the enabled button the first call steps at once; here it must refuse although
    // 1000 is far beyond the delay of 5, and the value must stay 1.
    EXPECT_FALSE(StepPictureButton(context, *button, 1000));
    double value = -1;
    ASSERT_TRUE(ReadControlValue(*button, &value));
    EXPECT_EQ(value, 1);
}

// Each wait for input takes the next step: the mouse moved to a place, or
// the button released; the cursor shown is noted at each step.
struct MouseScript {
    // The last place has to be the release: once the list is used up, Step leaves the mouse and
    // the button as they are.
    std::vector<Point> places;   // v = -1: the release
    size_t next = 0;
    std::vector<int32_t> cursors;

    // Called through a plain function pointer, so the script itself comes in as the context.
    static void Step(uint32_t, void* context)
    {
        auto* s = static_cast<MouseScript*>(context);
        // The cursor is noted before the next place is set, so what is noted is the cursor shown
        // in answer to the step before.
        if (gCursor != nullptr)
            s->cursors.push_back(gCursor->GetCursorId());
        if (s->next >= s->places.size())
            return;
        const Point at = s->places[s->next++];
        // A negative v means the release, and the h beside it is not used.
        if (at.v < 0)
            TbSetButtonDown(kTbLeftButton, false);
        else
            TbSetMouseLocation(at);
    }
};

// A picture dragged in its frame: the move is added to its placement, its
// drawing mode kept, the dragging hand shown meanwhile and the object
// marked modified.
TEST(TrackPictureClick, ADraggedPictureMovesShowsTheHandAndIsModified)
{
    // A cursor is made only when the run has none yet. Declared first, it outlives the context and
    // its objects.
    std::unique_ptr<VCursor> cursor;
    if (gCursor == nullptr) {
        cursor = std::make_unique<VCursor>();
        gCursor = cursor.get();
    }
    // Starts from a known cursor, so that both the change to the hand and the return to the arrow
    // can be seen.
    gCursor->SetCursorId(kCursorArrow);
    SetPicture("vDragged", TwoCellPicture(/*trailer=*/true));
    formtest::FormBuilder form(1);
    formtest::FormBuilder::Format(form.AddActive(1, Rect{0, 0, 60, 80}, "vDragged", kDisplayEnterable), "\x03");
    VFormContext context(1);
    ASSERT_TRUE(context.TakeFormRecord(form.Release(), 301));
    context.SetAreaOrigin(0, 0);
    const unsigned char name[] = "\x08" "vDragged";
    VFormObject* object = context.FindObjectByName(name);
    ASSERT_NE(object, nullptr);
    auto* control = dynamic_cast<VFormObject_Control*>(object);
    ASSERT_NE(control, nullptr);
    // Cleared beforehand, so that a modified mark at the end can only come from the drag.
    control->SetModified(false);

    MouseScript script;
    // The same place comes three times before the release. The move from 20, 20 to 24, 30 is 4
    // down and 10 across, and it must be counted once: adding it at each wait would give 12 and
    // 30.
    script.places = {Point{24, 30}, Point{24, 30}, Point{24, 30}, Point{-1, 0}};
    // The hooks hold a pointer to the local script, so they must be taken out again before it
    // goes.
    TbSetInputWaitHooks(TbInputWaitHooks{&MouseScript::Step, &script});
    TbSetMouseLocation(Point{20, 20});
    // The button has to be down before the tracking starts, as the script only ever releases it.
    TbSetButtonDown(kTbLeftButton, true);
    const bool taken = TrackPictureClick(context, *object, Point{20, 20}, 5000);
    TbSetInputWaitHooks(TbInputWaitHooks{});
    TbSetButtonDown(kTbLeftButton, false);
    // Together with the button set up again, this keeps the drag's events and state from reaching
    // the tests that follow.
    TbResetEventQueue();

    EXPECT_TRUE(taken);
    std::vector<uint8_t> bytes = PictureOf("vDragged");
    ASSERT_GE(bytes.size(), 6u);
    PicturePlacement placement;
    ASSERT_TRUE(ReadPicturePlacement(bytes.data(), int32_t(bytes.size()), &placement));
    // The placement was 0, 0 before, so what is read back is the move itself, with the mode 5
    // carried over.
    EXPECT_EQ(placement.h, 10);
    EXPECT_EQ(placement.v, 4);
    EXPECT_EQ(placement.mode, 5);
    EXPECT_TRUE(control->IsModified());
    EXPECT_NE(std::find(script.cursors.begin(), script.cursors.end(), 803), script.cursors.end())
        << "the dragging hand while the button is down";
    EXPECT_EQ(gCursor->GetCursorId(), kCursorArrow) << "the cursor restored";
    // The global pointer is cleared before the cursor made here is destroyed; a cursor the run
    // already had stays in place.
    if (cursor != nullptr)
        gCursor = nullptr;
}

} // namespace formpicturecontrols
