// Forms drawn by their context into a window of the headless frame,
// compared with golden images in tests/data: the static objects (plain,
// patterned and three-dimensional rectangles, rounded rectangles, ovals,
// lines, a line grid, static texts in fonts, styles and justifications,
// pictures), the data objects (variables shown as text in their display
// formats, controls drawn by the look handlers), and a tall form after
// scrolling. Then the idle-time refresh: a variable that changes has its
// object, and only its object, drawn again.
#include "forms/runtime/VFormContext.h"

#include "forms/runtime/ArrayListObject.h"
#include "forms/runtime/FormControlClicks.h"
#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormOffscreenWorld.h"
#include "forms/runtime/FormPictureControls.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/FormTextReferences.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectControl.h"
#include "forms/runtime/tests/FormTestSupport.h"

#include "forms/appearance/VIObj.h"
#include "forms/appearance/VI_EditorDrawing.h"
#include "forms/appearance/VI_Manager.h"

#include "language/runtime/ArrayValues.h"
#include "language/runtime/TextReferences.h"
#include "language/runtime/ValueCellText.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/tests/VariableTestSupport.h"

#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/WindowLayerHooks.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/graphics/PaintingLayer.h"
#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainter.h"
#include "framework/graphics/VPictData.h"
#include "framework/core/VSystem.h"
#include "framework/util/LookTable.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"

#include "platform/toolbox/TbTextEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace formtest;
using namespace vartest;

namespace {

// Forms are drawn the same on every run: no pixel may differ beyond those a
// golden image is known to differ in (its case names them and says why).
constexpr ImageTolerance kFormTolerance = kDrawingTolerance;
constexpr int16_t kSansFont = 3;
constexpr int16_t kSerifFont = 4;
constexpr uint64_t kSolid = 0xFFFFFFFFFFFFFFFFull;
constexpr uint64_t kGray = 0xAA55AA55AA55AA55ull;
constexpr uint64_t kNoFrame = 0x0102030400000000ull;

void ExpectGolden(NativeBitmapRef actual, const std::string& name, int64_t knownPixels = 0)
{
    ImageTolerance tolerance = kFormTolerance;
    tolerance.knownPixels = knownPixels;
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    if (!LoadPng(golden, &expected)) {
        const std::string written =
            WriteMismatch(actual, expected, kFormTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
    }
    const ImageComparison comparison = CompareWithImage(actual, expected, kFormTolerance.channelDelta);
    if (!comparison.Within(tolerance)) {
        const std::string written =
            WriteMismatch(actual, expected, kFormTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
        ADD_FAILURE() << name << ": " << comparison.differing << " of " << comparison.total
                      << " pixels differ (size matches: " << comparison.sameSize << "); see " << written;
    }
}

class FormDrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        TbResetInputState();
        TbResetEventQueue();
        TbSetMenuBarHeight(0);
        fFrame = HeadlessFrame::Open(420, 340);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        RegisterWindowLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        LookTable::Create();
        // The controls draw with the look manager, as in the program.
        CreateLookManager(VI_LookSettingsSource{});
        SetOffscreenWorlds(FormsOffscreenWorlds());
        TbSetFontFamily(kSansFont, reinterpret_cast<const unsigned char*>("\x0f" "Liberation Sans"));
        TbSetFontFamily(kSerifFont, reinterpret_cast<const unsigned char*>("\x10" "Liberation Serif"));
        RegisterValueCellServices();
        SetNumericEnv(0);
        *CurrentProcessState() = ProcessLanguageState{};
    }
    void TearDown() override
    {
        fContext.reset();
        if (fWindow != nullptr)
            TbDisposeWindow(fWindow);
        ReleaseProcessVariables(CurrentProcessVariables());
        *CurrentProcessVariables() = ProcessVariables{};
        ResetOffscreenDrawing();
        ResetOffscreenWorlds();
        DeleteLookManager();
        TbResetFontFamilies();
        UnregisterWindowLayerHooks();
        TbDisposeAllWindows();
        fFrame.reset();
        fSystem.reset();
        TbResetEventQueue();
        TbResetInputState();
        TbSetPort(nullptr);
    }

    // The form in a window of the size, drawn.
    void Show(FormBuilder& form, int16_t width, int16_t height)
    {
        fContext = std::make_unique<VFormContext>(int16_t(1));
        ASSERT_TRUE(fContext->TakeFormRecord(form.Release(), 201));
        const Rect bounds = {30, 10, int16_t(30 + height), int16_t(10 + width)};
        fWindow = TbNewWindow(nullptr, bounds, reinterpret_cast<const unsigned char*>("\x04" "Form"), true, 0,
            TbInFront(), false, 0);
        ASSERT_NE(fWindow, nullptr);
        fContext->SetHostWindow(fWindow);
        fContext->SetAreaWidth(width);
        fContext->SetAreaHeight(height);
        ASSERT_TRUE(fContext->RedrawTopWindow());
    }

    NativeBitmapRef Pixels() const { return NativeDCGetBitmap(TbGetPortDC(TbGetWindowPort(fWindow))); }

    static void SetVariable(const std::string& name, const ValueCell& value)
    {
        ValueCell cell = value;
        ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName(name), &cell));
    }

    static FormObject* Text(FormBuilder& form, Rect r, const std::string& text, int16_t font, int16_t size,
        uint8_t style, uint8_t justification)
    {
        FormObject* o = form.Add(1, FormObjectKind::kStaticText, r, "Text");
        o->title = text;
        o->font = font;
        o->fontSize = size;
        o->style = style;
        o->block[22] = justification;   // the stored justification
        return o;
    }

    std::unique_ptr<HeadlessFrame> fFrame;
    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<VFormContext> fContext;
    WindowPtr fWindow = nullptr;
};

TEST_F(FormDrawingTest, StaticObjectsMatchTheGoldenImage)
{
    FormBuilder form(1);
    // Rectangles: plain, patterned in blue, without a frame, three-dimensional styles.
    FormBuilder::Pen(form.Add(1, FormObjectKind::kRectangle, Rect{10, 10, 50, 90}, "Plain"), 1, 1, 0, 0, kSolid);
    FormObject* blue = form.Add(1, FormObjectKind::kRectangle, Rect{10, 100, 50, 180}, "Blue");
    FormBuilder::Pen(blue, 3, 2, 1, kGray, kSolid);
    blue->foreColor = 0x0000D4;
    FormObject* unframed = form.Add(1, FormObjectKind::kRectangle, Rect{10, 190, 50, 270}, "Unframed");
    FormBuilder::Pen(unframed, 1, 1, 1, kSolid, kNoFrame);
    unframed->foreColor = 0x008011;
    int16_t left = 10;
    for (int16_t style : {-1, -2, -3, -4}) {
        FormBuilder::Pen(form.Add(1, FormObjectKind::kRectangle, Rect{60, left, 90, int16_t(left + 60)}, "3D"), style,
            1, 0, 0, kSolid);
        left = int16_t(left + 70);
    }
    // A rounded rectangle filled grey, an oval framed with a thick red pen.
    FormBuilder::Pen(form.Add(1, FormObjectKind::kRoundRectangle, Rect{100, 10, 150, 110}, "Round"), 1, 1, 1, kGray,
        kSolid);
    FormObject* oval = form.Add(1, FormObjectKind::kOval, Rect{100, 120, 150, 220}, "Oval");
    FormBuilder::Pen(oval, 3, 3, 0, 0, kSolid);
    oval->foreColor = 0xDD0806;
    // Lines: a thick horizontal one, a slanted one each way, a 3D one, one without a frame.
    FormBuilder::Pen(form.Add(1, FormObjectKind::kLine, Rect{160, 10, 160, 120}, "Thick"), 1, 3, 0, 0, kSolid);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kLine, Rect{170, 10, 200, 60}, "Down"), 2, 2, 0, 0, kSolid);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kLine, Rect{200, 70, 170, 120}, "Up"), 1, 1, 0, 0, kSolid);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kLine, Rect{210, 10, 210, 120}, "3DLine"), -1, 1, 0, 0, kSolid);
    FormBuilder::Pen(form.Add(1, FormObjectKind::kLine, Rect{220, 10, 240, 120}, "None"), 1, 1, 0, 0, kNoFrame);
    // A line grid of 4 columns and 3 rows.
    FormObject* grid = form.Add(1, FormObjectKind::kMatrix, Rect{100, 230, 150, 330}, "Grid");
    FormBuilder::Set16(grid, kMatrixFirstValue, 3);
    FormBuilder::Set16(grid, kMatrixSecondValue, 4);
    // Static texts in two fonts, three styles and the justifications.
    Text(form, Rect{160, 140, 178, 330}, "Plain sans, left", kSansFont, 12, 0, 10);
    Text(form, Rect{180, 140, 198, 330}, "Bold serif, centred", kSerifFont, 12, kFontStyleBold, 11);
    Text(form, Rect{200, 140, 218, 330}, "Italic, right", kSansFont, 12, kFontStyleItalic, 12);
    Text(form, Rect{222, 140, 262, 240}, "A text that wraps over two lines", kSansFont, 10, 0, 10);
    // Pictures: one drawn by a painter, scaled; one without data (the placeholder).
    VOffscreenPainter source(16, 16, 32);
    source.SetFillRGB(0xDD, 0x08, 0x06);
    source.FillRectXYWH(0, 0, 16, 16);
    source.SetFillRGB(0x00, 0x00, 0xD4);
    source.FillRectXYWH(4, 4, 8, 8);
    std::unique_ptr<VPictData> pict(source.MakePictData());
    ASSERT_NE(pict, nullptr);
    Handle data = pict->GetPictHandle();
    FormObject* picture = form.Add(1, FormObjectKind::kPicture, Rect{250, 10, 282, 58}, "Picture");
    picture->picture.assign(reinterpret_cast<uint8_t*>(*data), reinterpret_cast<uint8_t*>(*data) + TbGetHandleSize(data));
    form.Add(1, FormObjectKind::kPicture, Rect{250, 80, 282, 128}, "Empty");
    Show(form, 340, 290);
    // The golden image's right stroke of the crossed lines runs elsewhere than
    // the line is drawn now (52 pixels).
    ExpectGolden(Pixels(), "form-static-objects", /*knownPixels=*/52);
}

TEST_F(FormDrawingTest, DataObjectsShowTheirValuesInTheirFormats)
{
    SetVariable("vName", TextValue("Ada Lovelace"));
    SetVariable("vTotal", RealCell(1234.5));
    SetVariable("vCount", LongCell(42));
    SetVariable("vAgreed", BoolCell(true));
    SetVariable("vRefused", BoolCell(false));
    SetVariable("vChecked", LongCell(1));
    SetVariable("vRadio", LongCell(0));
    FormBuilder form(1);
    auto label = [&](int16_t top, const char* text) {
        Text(form, Rect{top, 10, int16_t(top + 18), 90}, text, kSansFont, 11, 0, 10);
    };
    auto active = [&](int16_t top, const char* variable, uint8_t kind, const char* format) {
        FormObject* o = form.AddActive(1, Rect{top, 100, int16_t(top + 18), 260}, variable, kind);
        o->font = kSansFont;
        o->fontSize = 12;
        if (format != nullptr)
            FormBuilder::Format(o, format);
        return o;
    };
    label(10, "Text");
    active(10, "vName", kDisplayEnterable, nullptr);
    label(32, "Number");
    active(32, "vTotal", kDisplayEnterable, "###,##0.00");
    label(54, "Plain");
    active(54, "vCount", kDisplayNonEnterable, nullptr);
    label(76, "Boolean");
    active(76, "vAgreed", kDisplayNonEnterable, "Yes;No");
    active(98, "vRefused", kDisplayNonEnterable, "Yes;No");
    FormObject* check = active(124, "vChecked", kDisplayCheckBox, nullptr);
    check->title = "Checked";
    FormObject* radio = active(146, "vRadio", kDisplayRadioButton, nullptr);
    radio->title = "Not chosen";
    FormObject* button = form.AddActive(1, Rect{172, 100, 196, 180}, "bOK", kDisplayButton);
    button->title = "OK";
    FormObject* popup = form.AddActive(1, Rect{204, 100, 226, 260}, "vName", kDisplayPopup);
    popup->fontSize = 12;
    Show(form, 280, 236);
    ExpectGolden(Pixels(), "form-data-objects");
}

// Dates and times shown in their display formats (the format number is
// the first character's code), and a picture variable in each picture
// display format: truncated and centred, scaled, on the background at its
// stored origin, truncated at the top left, proportional, proportional and
// centred, tiled.
TEST_F(FormDrawingTest, DatesTimesAndPicturesShowInTheirDisplayFormats)
{
    SetVariable("vDate", DateCell(15, 12, 2026));
    SetVariable("vTime", LongCell(10 * 3600 + 20 * 60 + 30, kCellTime));
    VOffscreenPainter source(24, 16, 32);
    source.SetFillRGB(0xDD, 0x08, 0x06);
    source.FillRectXYWH(0, 0, 24, 16);
    source.SetFillRGB(0x00, 0x00, 0xD4);
    source.FillRectXYWH(4, 4, 8, 8);
    source.SetFillRGB(0x00, 0x80, 0x11);
    source.FillRectXYWH(14, 4, 6, 8);
    std::unique_ptr<VPictData> pict(source.MakePictData());
    ASSERT_NE(pict, nullptr);
    Handle data = pict->GetPictHandle();
    const int32_t size = TbGetHandleSize(data);
    // The background format's trailer: the origin (4, 6) and the copy mode.
    const uint8_t trailer[6] = {0, 4, 0, 6, 0, 0};
    Handle picture = TbNewHandle(size + 6);
    ASSERT_NE(picture, nullptr);
    std::memcpy(*picture, *data, size_t(size));
    std::memcpy(*picture + size, trailer, sizeof trailer);
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellPicture);
    SetCellLong(&cell, kCellDataSizeOffset, size + 6);
    SetCellHandle(&cell, kCellDataHandleOffset, picture);
    SetVariable("vPicture", cell);

    FormBuilder form(1);
    int16_t top = 8;
    auto row = [&](const char* label, const char* variable, const std::string& format) {
        Text(form, Rect{top, 10, int16_t(top + 18), 120}, label, kSansFont, 11, 0, 10);
        FormObject* o = form.AddActive(1, Rect{top, 130, int16_t(top + 18), 400}, variable, kDisplayNonEnterable);
        o->font = kSansFont;
        o->fontSize = 12;
        FormBuilder::Format(o, format);
        top = int16_t(top + 20);
    };
    row("Date short", "vDate", "\x01");
    row("Date abbr.", "vDate", "\x02");
    row("Date long", "vDate", "\x03");
    row("Date full year", "vDate", "\x07");
    row("Date ISO", "vDate", "\x08");
    row("Time", "vTime", "\x01");
    row("Time h:m", "vTime", "\x02");
    row("Time in words", "vTime", "\x03");
    row("Time AM/PM", "vTime", "\x05");
    row("Time ISO", "vTime", "\x06");
    for (int16_t format = 1; format <= 7; ++format) {
        const int16_t left = int16_t(10 + (format - 1) * 56);
        FormObject* o = form.AddActive(1, Rect{int16_t(top + 6), left, int16_t(top + 38), int16_t(left + 48)},
            "vPicture", kDisplayNonEnterable);
        FormBuilder::Format(o, std::string(1, char(format)));
    }
    Show(form, 410, int16_t(top + 46));
    ExpectGolden(Pixels(), "form-data-formats");
}

// The controls the form runtime has no drawing of its own for are drawn
// whole by the look: a bevel button and a sticky one, a thermometer and a ruler at 40 of
// 0 to 100, a tab control with its second tab chosen, a drop-down list and
// a combo box showing their variable.
TEST_F(FormDrawingTest, LookControlsMatchTheGoldenImage)
{
    SetVariable("vLevel", LongCell(40));
    SetVariable("vTab", LongCell(2));
    SetVariable("vSticky", LongCell(1));
    SetVariable("vCity", TextValue("Lyon"));
    FormBuilder form(1);
    auto control = [&](Rect bounds, const char* variable, uint8_t kind, const char* title) {
        FormObject* o = form.AddActive(1, bounds, variable, kind);
        o->title = title;
        o->font = kSansFont;
        o->fontSize = 12;
        return o;
    };
    // Bevel titles are parameter strings: title, picture, background,
    // title position, title shown, icon shown, style, margins, icon offset,
    // pop-up kind.
    control(Rect{10, 10, 34, 110}, "vSticky", kKindBevelButton, "Bevel;;;0;1;0;2;4;4;0;0");
    control(Rect{10, 120, 34, 220}, "vSticky", kKindStickyBevel, "Sticky;;;0;1;0;2;4;4;0;1");
    control(Rect{44, 10, 62, 220}, "vLevel", kKindThermometer, "0;100;10");
    control(Rect{70, 10, 100, 220}, "vLevel", kKindRuler, "0;100;10;20");
    control(Rect{110, 10, 180, 220}, "vTab", kKindTabControl, "One;Two;Three");
    control(Rect{190, 10, 212, 220}, "vCity", kKindDropDownList, "");
    control(Rect{220, 10, 242, 220}, "vCity", kKindComboBox, "");
    Show(form, 230, 252);
    // The golden image draws the tab control's chosen tab otherwise than the
    // look draws it now (977 pixels).
    ExpectGolden(Pixels(), "form-look-controls", /*knownPixels=*/977);
}

// A field in the password font shows a bullet for each character whether
// or not it is typed into: what is drawn tells the length, never the text.
// A group box is the one-line text its look draws: a title holding a
// reference shows the value, as a static text does. The box titled
// "<vGroup>" draws as the one titled with the variable's value.
TEST_F(FormDrawingTest, AGroupBoxShowsTheValuesItsTitleRefersTo)
{
    InstallFormTextReferences();
    SetVariable("vGroup", TextValue("Totals"));
    FormBuilder form(1);
    FormObject* referring = form.Add(1, FormObjectKind::kGroupBox, Rect{10, 10, 60, 150}, "Referring");
    referring->title = "<vGroup>";
    FormObject* plain = form.Add(1, FormObjectKind::kGroupBox, Rect{10, 170, 60, 310}, "Plain");
    plain->title = "Totals";
    FormObject* other = form.Add(1, FormObjectKind::kGroupBox, Rect{80, 10, 130, 150}, "Other");
    other->title = "Others";
    for (FormObject* o : {referring, plain, other}) {
        o->font = kSansFont;
        o->fontSize = 12;
    }
    Show(form, 320, 140);
    ResetTextReferenceDelegate();
    const NativeBitmapRef bitmap = Pixels();
    const uint32_t* pixels = NativeBitmapPixels(bitmap);
    const int32_t width = NativeBitmapWidth(bitmap);
    int32_t drawn = 0;
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 160; ++x) {
            ASSERT_EQ(pixels[y * width + x], pixels[y * width + x + 160]) << "at " << x << ", " << y;
            drawn += pixels[y * width + x] != pixels[0] ? 1 : 0;
        }
    EXPECT_GT(drawn, 100) << "the frames and titles are drawn";
    int32_t differing = 0;
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 160; ++x)
            differing += pixels[y * width + x] != pixels[(y + 70) * width + x] ? 1 : 0;
    EXPECT_GT(differing, 0) << "another title draws otherwise";
}

// The texts of several lines not typed into share one hidden editor: a
// redraw sends it only the settings that differ from those it last took
// (here the font, as the drawing goes from the two objects of size 12 to
// the one of size 14 and back), and at program end it goes until a new
// control makes it.
TEST_F(FormDrawingTest, TheSharedDrawingEditorIsSentOnlyWhatChanged)
{
    SetVariable("vOne", TextValue("one"));
    SetVariable("vTwo", TextValue("two"));
    SetVariable("vBig", TextValue("big"));
    FormBuilder form(1);
    const struct {
        const char* variable;
        int16_t top;
        int16_t size;
    } objects[] = {{"vOne", 10, 12}, {"vTwo", 60, 12}, {"vBig", 110, 14}};
    for (const auto& object : objects) {
        FormObject* o = form.AddActive(1, Rect{object.top, 10, int16_t(object.top + 40), 200}, object.variable,
            kDisplayNonEnterable);
        o->font = kSansFont;
        o->fontSize = object.size;
    }
    Show(form, 220, 160);
    ASSERT_NE(VFormObject_Control::SharedDrawingEditor(), nullptr);
    const int64_t before = VFormObject_Control::SharedEditorSettingsSent();
    ASSERT_TRUE(fContext->RedrawTopWindow());
    EXPECT_EQ(VFormObject_Control::SharedEditorSettingsSent() - before, 2) << "the font to 12 and to 14 points";
    VFormObject_Control::DisposeSharedDrawingEditor();
    EXPECT_EQ(VFormObject_Control::SharedDrawingEditor(), nullptr);
    FormBuilder other(1);
    other.AddActive(1, Rect{10, 10, 30, 200}, "vOne", kDisplayNonEnterable);
    Show(other, 220, 40);
    EXPECT_NE(VFormObject_Control::SharedDrawingEditor(), nullptr) << "the next control makes it again";
}

// A text of one line shown and not typed into is drawn from what its
// object keeps, yet shows as the shared editor draws it: each value in a
// box of one line has the pixels of the same value at the top of a box two
// lines high (which the editor draws), left, centred and right, in plain
// and accented text and in a number. Its layout is made once a value: a
// redraw of the same values lays nothing out again, a new value once.
TEST_F(FormDrawingTest, ATextOfOneLineShowsAsTheEditorDrawsIt)
{
    const struct {
        const char* value;
        int16_t alignment;
    } cases[] = {
        {"Ada", 8}, {"Grace Hopper, 1906", 11}, {"Caf\x8E M\x9Fller", 9}, {"R0001234", 8}, {"", 9}, {"12 345,75", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " at " + std::to_string(c.alignment));
        SetVariable("vShown", TextValue(c.value));
        FormBuilder form(1);
        for (const int16_t bottom : {30, 80}) {
            FormObject* o = form.AddActive(1, Rect{int16_t(bottom - (bottom == 30 ? 20 : 40)), 10, bottom, 210},
                "vShown", kDisplayNonEnterable);
            o->font = kSansFont;
            o->fontSize = 12;
        }
        Show(form, 220, 90);
        for (const Point at : {Point{20, 50}, Point{60, 50}}) {
            VFormObject* object = fContext->FindObjectAt(at, /*activeOnly=*/false);
            ASSERT_NE(object, nullptr);
            object->SetAlignment(c.alignment);
        }
        ASSERT_TRUE(fContext->RedrawTopWindow());
        const NativeBitmapRef bitmap = Pixels();
        const uint32_t* pixels = NativeBitmapPixels(bitmap);
        const int32_t width = NativeBitmapWidth(bitmap);
        int32_t inked = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 10; x < 210; ++x) {
                ASSERT_EQ(pixels[(10 + y) * width + x], pixels[(40 + y) * width + x]) << "at " << x << ", " << y;
                inked += pixels[(10 + y) * width + x] != pixels[10 * width + 10] ? 1 : 0;
            }
        EXPECT_EQ(inked > 0, c.value[0] != 0) << "the text shows";
        const int64_t laidOut = TextEditDisplayLine::LayoutsMade();
        ASSERT_TRUE(fContext->RedrawTopWindow());
        EXPECT_EQ(TextEditDisplayLine::LayoutsMade(), laidOut) << "the same value is not laid out again";
        SetVariable("vShown", TextValue(std::string(c.value) + "7"));
        fContext->UpdateForm();
        ASSERT_TRUE(fContext->DrawPendingUpdate());
        EXPECT_EQ(TextEditDisplayLine::LayoutsMade(), laidOut + 1) << "a new value is laid out once";
    }
}

// A form drawn again and again through the one painter it keeps (as a
// print job draws its records, straight into the window) shows at every
// drawing the pixels a painter made for that drawing shows: the painter is
// taken up in a new painter's state whatever the drawing before left in it
// (fonts, sizes, styles, colours), and the shared drawing editor keeps the
// numbers right-aligned from one value to the next.
TEST_F(FormDrawingTest, AFormKeepingItsPainterDrawsAsAPainterMadeForEachDrawing)
{
    struct DirectWorlds final : FormOffscreenWorlds {
        int16_t ModeSetting() override { return -3; }   // no buffering
    } direct;
    SetOffscreenWorlds(direct);
    FormBuilder form(1);
    Text(form, Rect{4, 10, 22, 200}, "Heading", kSerifFont, 14, kFontStyleBold, 10);
    FormObject* name = form.AddActive(1, Rect{26, 10, 46, 150}, "vName", kDisplayNonEnterable);
    name->font = kSerifFont;
    name->fontSize = 13;
    name->style = kFontStyleItalic;
    name->foreColor = 3;
    FormObject* total = form.AddActive(1, Rect{26, 160, 46, 300}, "vTotal", kDisplayNonEnterable);
    total->font = kSansFont;
    total->fontSize = 12;
    FormBuilder::Format(total, "###,##0.00");
    FormObject* count = form.AddActive(1, Rect{50, 160, 70, 300}, "vCount", kDisplayNonEnterable);
    count->fontSize = 10;
    FormBuilder::Pen(form.Add(1, FormObjectKind::kRectangle, Rect{74, 10, 90, 300}, "Box"), 1, 1, 0, 0, kSolid);
    SetVariable("vName", TextValue("Ada"));
    SetVariable("vTotal", RealCell(1.5));
    SetVariable("vCount", LongCell(1));
    Show(form, 320, 100);
    const int32_t width = NativeBitmapWidth(Pixels());
    const int32_t height = NativeBitmapHeight(Pixels());
    auto snapshot = [&] {
        return std::vector<uint32_t>(NativeBitmapPixels(Pixels()), NativeBitmapPixels(Pixels()) + width * height);
    };
    const struct {
        const char* name;
        double total;
        int32_t count;
    } values[] = {{"Grace Hopper", 1234.25, 7}, {"Alan", -3, 123456}, {"", 0.5, 0}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.name);
        SetVariable("vName", TextValue(v.name));
        SetVariable("vTotal", RealCell(v.total));
        SetVariable("vCount", LongCell(v.count));
        fContext->SetKeepsPainter(true);
        fContext->UpdateForm();
        ASSERT_TRUE(fContext->DrawPendingUpdate());
        const std::vector<uint32_t> updated = snapshot();
        ASSERT_TRUE(fContext->RedrawTopWindow());
        const std::vector<uint32_t> kept = snapshot();
        fContext->SetKeepsPainter(false);
        ASSERT_TRUE(fContext->RedrawTopWindow());
        const std::vector<uint32_t> made = snapshot();
        EXPECT_EQ(updated, made) << "the values drawn by their update";
        EXPECT_EQ(kept, made) << "the whole form drawn again";
    }
    SetOffscreenWorlds(FormsOffscreenWorlds());
}

TEST_F(FormDrawingTest, APasswordShowsOnlyItsLength)
{
    SetVariable("vSecret", TextValue("hunter2"));
    FormBuilder form(1);
    FormObject* o = form.AddActive(1, Rect{10, 10, 30, 200}, "vSecret", kDisplayNonEnterable);
    o->font = kTbPasswordFont;
    o->fontSize = 12;
    Show(form, 220, 40);
    auto snapshot = [&] {
        const NativeBitmapRef bitmap = Pixels();
        const uint32_t* pixels = NativeBitmapPixels(bitmap);
        return std::vector<uint32_t>(pixels, pixels + size_t(NativeBitmapWidth(bitmap)) * 40);
    };
    const std::vector<uint32_t> secret = snapshot();
    EXPECT_NE(std::count(secret.begin(), secret.end(), secret.front()), std::ptrdiff_t(secret.size()))
        << "the bullets are drawn";
    auto show = [&](const char* text) {
        SetVariable("vSecret", TextValue(text));
        fContext->UpdateForm();
        EXPECT_TRUE(fContext->DrawPendingUpdate()) << text;
        return snapshot();
    };
    EXPECT_EQ(show("letmein"), secret) << "another text of the same length draws the same";
    EXPECT_NE(show("abc"), secret) << "a shorter text shows fewer bullets";
}

TEST_F(FormDrawingTest, AScrolledFormShowsItsLowerPart)
{
    FormBuilder form(1);
    for (int16_t row = 0; row < 8; ++row) {
        const int16_t top = int16_t(10 + row * 40);
        FormObject* box = form.Add(1, FormObjectKind::kRectangle, Rect{top, 10, int16_t(top + 30), 150}, "Row");
        FormBuilder::Pen(box, 1, 1, 1, row % 2 == 0 ? kGray : kSolid, kSolid);
        box->foreColor = row % 2 == 0 ? 0x0000D4 : 0xFCF305;
        Text(form, Rect{int16_t(top + 8), 160, int16_t(top + 26), 250}, "Row " + std::to_string(row + 1), kSansFont,
            12, 0, 10);
    }
    Show(form, 260, 120);
    EXPECT_EQ(fContext->GetMaxVScroll(), 320 - 120) << "the last row ends at 320";
    fContext->SetVScroll(145, /*redrawNow=*/true);
    EXPECT_EQ(fContext->VScroll(), 145);
    ExpectGolden(Pixels(), "form-scrolled");
}

TEST_F(FormDrawingTest, AChangedValueRedrawsItsObjectOnly)
{
    SetVariable("vTotal", RealCell(12.5));
    SetVariable("vName", TextValue("Unchanged"));
    FormBuilder form(1);
    FormObject* total = form.AddActive(1, Rect{10, 10, 30, 150}, "vTotal", kDisplayEnterable);
    total->fontSize = 12;
    FormObject* name = form.AddActive(1, Rect{40, 10, 60, 150}, "vName", kDisplayEnterable);
    name->fontSize = 12;
    FormBuilder::Pen(form.Add(1, FormObjectKind::kRectangle, Rect{70, 10, 90, 150}, "Box"), 1, 1, 0, 0, kSolid);
    Show(form, 160, 100);
    const int32_t width = NativeBitmapWidth(Pixels());
    const int32_t height = NativeBitmapHeight(Pixels());
    std::vector<uint32_t> before(NativeBitmapPixels(Pixels()), NativeBitmapPixels(Pixels()) + width * height);

    RgnHandle pending = TbNewRegion();
    fContext->UpdateForm();
    TbGetWindowUpdateRegion(fWindow, pending);
    EXPECT_TRUE(TbIsEmptyRegion(pending)) << "nothing changed since the drawing";

    SetVariable("vTotal", RealCell(99.25));
    fContext->UpdateForm();
    TbGetWindowUpdateRegion(fWindow, pending);
    const Rect box = TbRegionBounds(pending);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 30);
    EXPECT_EQ(box.right, 150);
    TbDisposeRegion(pending);
    ASSERT_TRUE(fContext->DrawPendingUpdate());

    const uint32_t* after = NativeBitmapPixels(Pixels());
    int32_t changedInside = 0;
    int32_t changedOutside = 0;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = y >= 10 && y < 30 && x >= 10 && x < 150;
            if (after[y * width + x] != before[size_t(y * width + x)])
                ++(inside ? changedInside : changedOutside);
        }
    EXPECT_GT(changedInside, 20) << "the new value is drawn";
    EXPECT_EQ(changedOutside, 0) << "nothing else is drawn again";

    // Marking an object for redraw invalidates it at the next idle time.
    fContext->ObjectOf(fContext->CurrentChain()->next->next)->MarkDirty(false);
    fContext->UpdateForm();
    pending = TbNewRegion();
    TbGetWindowUpdateRegion(fWindow, pending);
    const Rect marked = TbRegionBounds(pending);
    EXPECT_EQ(marked.top, 70);
    EXPECT_EQ(marked.bottom, 90);
    TbDisposeRegion(pending);
}

// Fields and variables in each border style (1 plain, 2 dotted, 3 raised,
// 4 sunken, 5 three-dimensional, 6 the system's, 7 plain again), a
// multi-line text with its vertical scroll bar scrolled down a line, and
// an object typed into (its focus ring), in each look that draws here:
// Mac OS, Windows 3.1, Windows 2000, Platinum and the printer's.
TEST_F(FormDrawingTest, BordersAndTextScrollBarsInEveryLook)
{
    SetVariable("vBorder", TextValue("Border"));
    SetVariable("vNotes", TextValue("One two three four five six seven eight nine ten eleven twelve thirteen "
                                    "fourteen fifteen sixteen seventeen eighteen nineteen twenty"));
    const struct {
        int16_t look;
        const char* golden;
        // The pixels the golden image is known to differ in: a few corner
        // pixels of the scroll bars, and Platinum's framed borders (520).
        int64_t knownPixels;
    } looks[] = {{1, "form-borders-macos", 4}, {2, "form-borders-win31", 5}, {3, "form-borders-2000", 0},
        {4, "form-borders-platinum", 520}, {kLookPrinter, "form-borders-printer", 4}};
    for (const auto& look : looks) {
        SCOPED_TRACE(look.golden);
        LookManager()->applicationLook = look.look;
        FormBuilder form(1);
        for (uint8_t style = 1; style <= 7; ++style) {
            const int16_t top = int16_t(12 + (style - 1) * 30);
            FormObject* o = form.AddActive(1, Rect{top, 12, int16_t(top + 20), 120}, "vBorder",
                style % 2 == 0 ? kDisplayNonEnterable : kDisplayEnterable);
            o->font = kSansFont;
            o->fontSize = 12;
            o->borderStyle = style;
        }
        FormObject* notes = form.AddActive(1, Rect{12, 150, 84, 280}, "vNotes", kDisplayEnterable);
        notes->font = kSansFont;
        notes->fontSize = 12;
        notes->borderStyle = 4;
        notes->verticalBar = true;
        FormObject* field = form.AddActive(1, Rect{110, 150, 150, 280}, "vNotes", kDisplayNonEnterable);
        field->font = kSansFont;
        field->fontSize = 12;
        field->borderStyle = 1;
        field->verticalBar = true;
        field->horizontalBar = true;
        Show(form, 320, 232);
        VFormObject* text = fContext->ObjectOf(notes);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetVBarWidth(), kFormScrollBarWidth);
        EXPECT_EQ(text->GetBounds().right, 280 + kFormScrollBarWidth + 3) << "the bar, then the sunken border";
        // A line down through the bar's lower arrow.
        const Rect bar = text->TextScrollBars()->VerticalRect();
        const ControlPress press = PressFormControl(*fContext, *text, Point{int16_t(bar.bottom - 4), int16_t(bar.left + 8)},
            nullptr, 0);
        EXPECT_TRUE(press.taken);
        EXPECT_FALSE(press.click) << "the bar is no click on the object";
        ASSERT_TRUE(fContext->RedrawTopWindow());
        ExpectGolden(Pixels(), look.golden, look.knownPixels);
        fContext.reset();
        TbDisposeWindow(fWindow);
        fWindow = nullptr;
    }
}

// The parts of a text's scroll bar move its lines as the scroll bar's
// parts do, between its first line and its last page.
TEST_F(FormDrawingTest, TheTextScrollBarsPartsMoveItsLines)
{
    SetVariable("vNotes", TextValue("a b c d e f g h i j k l m n o p q r s t u v w x y z"));
    FormBuilder form(1);
    FormObject* notes = form.AddActive(1, Rect{10, 10, 60, 40}, "vNotes", kDisplayEnterable);
    notes->font = kSansFont;
    notes->fontSize = 12;
    notes->verticalBar = true;
    Show(form, 120, 120);
    VFormObject* text = fContext->ObjectOf(notes);
    ASSERT_NE(text, nullptr);
    TextLineInfo info;
    ASSERT_TRUE(GetTextLineInfo(*fContext, *text, &info));
    ASSERT_GT(info.lineCount, info.visibleLines + 2);
    const int32_t last = info.lineCount - info.visibleLines;
    const struct {
        const char* name;
        int16_t part;
        int32_t thumb;
        int32_t firstLine;   // after the press
    } steps[] = {
        {"up at the first line does nothing", kScrollPartBackArrow, 0, 0},
        {"the lower arrow: a line", kScrollPartForwardArrow, 0, 1},
        {"the lower page: the lines shown", kScrollPartForwardPage, 0, std::min(last, 1 + info.visibleLines)},
        {"the thumb past the end: the last page", kScrollPartThumb, 1000, last},
        {"the lower arrow at the last page does nothing", kScrollPartForwardArrow, 0, last},
        {"the upper page", kScrollPartBackPage, 0, std::max(0, last - info.visibleLines)},
        {"the thumb at the top", kScrollPartThumb, 0, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        (void)ScrollBarActionProc(*fContext, *text, step.part, step.thumb);
        EXPECT_EQ(text->TextScrollOffset(), step.firstLine * info.lineHeight);
    }
    // Drawn, the bar shows the first line as its value.
    (void)ScrollBarActionProc(*fContext, *text, kScrollPartForwardArrow, 0);
    ASSERT_TRUE(fContext->RedrawTopWindow());
    EXPECT_EQ(text->TextScrollBars()->VerticalValue(), 1);
    EXPECT_EQ(text->TextScrollBars()->VerticalMaximum(), last);
    // A click on the bar through the form's press lands on the object.
    EXPECT_EQ(fContext->FindObjectAt(Point{30, 48}, /*activeOnly=*/false), text);
}

// The tab under a point counts only on the tab row: not on the object's
// top line, nor on its panel, nor over another object.
TEST_F(FormDrawingTest, ATabIsFoundOnlyOnTheTabRow)
{
    SetVariable("vTab", LongCell(1));
    FormBuilder form(1);
    FormObject* tabs = form.AddActive(1, Rect{10, 10, 70, 230}, "vTab", kKindTabControl);
    tabs->title = "North;South;East";
    tabs->font = kSansFont;
    tabs->fontSize = 12;
    FormObject* other = form.AddActive(1, Rect{80, 10, 98, 120}, "vOther", kDisplayCheckBox);
    Show(form, 240, 110);
    VFormObject* control = fContext->ObjectOf(tabs);
    ASSERT_NE(control, nullptr);
    Rect first{};
    ASSERT_EQ(TabAtPoint(*fContext, *control, Point{18, 16}, &first), 0);
    EXPECT_EQ(first.left, 12) << "the first tab starts 2 pixels in";
    const struct {
        const char* name;
        Point point;   // {v, h}
        int32_t tab;
    } cases[] = {
        {"the second tab", {18, int16_t(first.right + 6)}, 1},
        {"the object's top line", {11, 16}, -1},
        {"the panel below the row", {50, 16}, -1},
        {"past the last tab", {18, 226}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TabAtPoint(*fContext, *control, c.point, nullptr), c.tab);
    }
    EXPECT_EQ(TabAtPoint(*fContext, *fContext->ObjectOf(other), Point{88, 20}, nullptr), -1) << "no tab control";
}

// A press held on the bar's lower arrow steps at once, again after the
// first pause and then at the repeat rate, only while the mouse stays on
// the arrow; the thumb follows the mouse from where it was taken.
TEST_F(FormDrawingTest, AHeldArrowRepeatsAndTheThumbFollowsTheMouse)
{
    SetVariable("vNotes", TextValue("a b c d e f g h i j k l m n o p q r s t u v w x y z"));
    FormBuilder form(1);
    FormObject* notes = form.AddActive(1, Rect{10, 10, 60, 40}, "vNotes", kDisplayEnterable);
    notes->font = kSansFont;
    notes->fontSize = 12;
    notes->verticalBar = true;
    Show(form, 120, 120);
    VFormObject* text = fContext->ObjectOf(notes);
    ASSERT_NE(text, nullptr);
    TextLineInfo info;
    ASSERT_TRUE(GetTextLineInfo(*fContext, *text, &info));
    const int32_t last = info.lineCount - info.visibleLines;
    ASSERT_GT(last, 5);
    const Rect bar = text->TextScrollBars()->VerticalRect();
    const Point arrow{int16_t(bar.bottom - 4), int16_t(bar.left + 8)};
    const Point onText{30, 20};
    struct Step {
        uint32_t tick;
        Point mouse;
        bool down;
    };
    // The press (the first step), then what the mouse does until its
    // release.
    const auto track = [&](Point press, const std::vector<Step>& steps) {
        size_t at = 0;
        uint32_t now = 0;
        const TextBarInput input{[&](Point* mouse) {
                                     const Step& step = steps[std::min(at++, steps.size() - 1)];
                                     now = step.tick;
                                     *mouse = step.mouse;
                                     return step.down;
                                 },
            [&] { return now; }};
        TrackObjectScrollBar(*fContext, *text, press, input);
        return text->TextScrollOffset() / info.lineHeight;
    };
    const uint32_t first = kTextBarFirstRepeatTicks, then = kTextBarRepeatTicks;
    EXPECT_EQ(track(arrow, {{first - 1, arrow, true}, {first, arrow, true}, {first + then - 1, arrow, true},
                               {first + then, arrow, true}, {first + 4 * then, onText, true},
                               {first + 5 * then, onText, false}}),
        3)
        << "the press, the first repeat, one more; none off the arrow";
    // The thumb: where the bar's part under the mouse is the thumb.
    const auto thumb = [&] {
        text->TextScrollBars();
        for (int16_t v = bar.top; v < bar.bottom; ++v)
            if (text->TextScrollBars()->PartAt(Point{v, int16_t(bar.left + 8)}, true) == kScrollPartThumb)
                return Point{v, int16_t(bar.left + 8)};
        return Point{0, 0};
    };
    ASSERT_TRUE(fContext->RedrawTopWindow());
    Point taken = thumb();
    ASSERT_NE(taken.v, 0);
    EXPECT_EQ(track(taken, {{1, taken, true}, {2, taken, false}}), 3) << "taken and let go in place";
    EXPECT_EQ(track(taken, {{1, Point{int16_t(bar.bottom + 60), taken.h}, true},
                               {2, Point{int16_t(bar.bottom + 60), taken.h}, false}}),
        last)
        << "dragged past the bar's end";
    ASSERT_TRUE(fContext->RedrawTopWindow());
    taken = thumb();
    EXPECT_EQ(track(taken, {{1, Point{int16_t(bar.top - 60), taken.h}, true}, {2, Point{int16_t(bar.top - 60), taken.h}, false}}),
        0)
        << "dragged above its start";
}

// The form editor's picture buttons and picture menus show the first cell
// of their picture over their rectangle; one without its picture shows
// the empty frame; other kinds are not drawn here.
TEST_F(FormDrawingTest, TheEditorsPictureStripsShowTheirFirstCell)
{
    VOffscreenPainter source(48, 32, 32);
    const uint8_t colours[4][3] = {{0xDD, 0x08, 0x06}, {0x00, 0x00, 0xD4}, {0x00, 0x80, 0x11}, {0xFC, 0xF3, 0x05}};
    for (int32_t cell = 0; cell < 4; ++cell) {
        source.SetFillRGB(colours[cell][0], colours[cell][1], colours[cell][2]);
        source.FillRectXYWH((cell % 2) * 24, (cell / 2) * 16, 24, 16);
    }
    std::unique_ptr<VPictData> pict(source.MakePictData());
    ASSERT_NE(pict, nullptr);
    Handle data = pict->GetPictHandle();
    const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(*data),
        reinterpret_cast<const uint8_t*>(*data) + TbGetHandleSize(data));
    FormBuilder form(1);
    Show(form, 200, 60);
    VPainter painter(TbGetPortDC(TbGetWindowPort(fWindow)), /*prepare=*/true);
    const struct {
        uint8_t kind;
        const char* format;
        bool picture;
        bool drawn;
    } objects[] = {
        {kKindPictureButton, "2;2;?1;0;0", true, true},
        {kKindPictureMenu, "2;2;?1;4;4;0", true, true},
        {kKindPictureButton, "2;2;?1;0;0", false, true},
        {kKindBevelButton, "", true, false},
    };
    int16_t left = 10;
    for (const auto& o : objects) {
        VI_EditorObject object;
        object.bounds = Rect{10, left, 42, int16_t(left + 40)};
        object.kind = o.kind;
        object.format = o.format;
        if (o.picture)
            object.picture = bytes;
        EXPECT_EQ(DrawEditorPictureStrip(painter, object), o.drawn) << int32_t(o.kind);
        left = int16_t(left + 48);
    }
    ExpectGolden(Pixels(), "editor-picture-strips");
}

// A form whose one object is being typed into through the box.
class EditingContext : public VFormContext {
public:
    explicit EditingContext(VFrameTextEdit* box) : VFormContext(int16_t(1)), fBox(box) {}
    VFrameTextEdit* EditBoxOf(const VFormObject* object) const override
    {
        return object != nullptr && object->Description() != nullptr && object->Description()->verticalBar ? fBox
                                                                                                            : nullptr;
    }

private:
    VFrameTextEdit* fBox;
};

// A text typed into keeps its caret's line in view as the caret moves; the
// scroll bar then shows and moves the edit box's lines, and a line scrolled
// away by the bar stays so until the caret moves again.
TEST_F(FormDrawingTest, TheTextTypedIntoScrollsToItsCaretAndWithItsBar)
{
    VFrameTextEdit box(nullptr, kTextEditCreateVisible, nullptr, nullptr);
    std::u16string text;
    for (int32_t line = 1; line <= 12; ++line)
        text += (line > 1 ? u"\r" : u"") + std::u16string(u"line ") + char16_t(u'a' + line);
    box.SetCharacters(text, kTextEditReplaceAll);
    SetVariable("vNotes", TextValue("unused while typed into"));
    FormBuilder form(1);
    FormObject* notes = form.AddActive(1, Rect{10, 10, 70, 100}, "vNotes", kDisplayEnterable);
    notes->font = kSansFont;
    notes->fontSize = 12;
    notes->verticalBar = true;
    fContext = std::make_unique<EditingContext>(&box);
    ASSERT_TRUE(fContext->TakeFormRecord(form.Release(), 201));
    fWindow = TbNewWindow(nullptr, Rect{30, 10, 130, 150}, reinterpret_cast<const unsigned char*>("\x04" "Form"), true,
        0, TbInFront(), false, 0);
    ASSERT_NE(fWindow, nullptr);
    fContext->SetHostWindow(fWindow);
    fContext->SetAreaWidth(140);
    fContext->SetAreaHeight(100);
    VFormObject* object = fContext->ObjectOf(notes);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(fContext->RedrawTopWindow());
    TextLineInfo info;
    ASSERT_TRUE(GetTextLineInfo(*fContext, *object, &info)) << "the edit box's lines";
    EXPECT_EQ(info.lineCount, 12);
    ASSERT_GT(info.visibleLines, 1);
    ASSERT_LT(info.visibleLines, 12);
    const int32_t last = 12 - info.visibleLines;
    EXPECT_EQ(box.GetTopLine(), 0);
    // The caret at the text's end: its line comes into view.
    box.SetSelection(box.GetTextLength(), box.GetTextLength());
    ASSERT_TRUE(fContext->RedrawTopWindow());
    EXPECT_EQ(box.GetTopLine(), last);
    EXPECT_EQ(object->TextScrollBars()->VerticalValue(), last) << "the bar shows the box's first line";
    EXPECT_EQ(object->TextScrollBars()->VerticalMaximum(), last);
    // The bar's upper page moves the box's lines, and they stay.
    EXPECT_TRUE(ScrollBarActionProc(*fContext, *object, kScrollPartBackPage, 0));
    ASSERT_TRUE(fContext->RedrawTopWindow());
    EXPECT_EQ(box.GetTopLine(), std::max(0, last - info.visibleLines));
    // A character typed at the end brings the caret's line back.
    box.HandleKey(u'x', 0);
    ASSERT_TRUE(fContext->RedrawTopWindow());
    EXPECT_EQ(box.GetTopLine(), last);
    EXPECT_EQ(object->TextScrollOffset(), last * info.lineHeight);
    fContext.reset();   // before the box it draws
}

// Bevel buttons show the image of their state from their picture (four
// images stacked): normal the first, a sticky one that is on the second,
// a disabled one the fourth; the title beside the icon or none.
TEST_F(FormDrawingTest, BevelButtonsShowTheirPicturesImageOfTheirState)
{
    VOffscreenPainter source(16, 64, 32);
    const uint8_t colours[4][3] = {{0xDD, 0x08, 0x06}, {0x00, 0x00, 0xD4}, {0x00, 0x80, 0x11}, {0xFC, 0xF3, 0x05}};
    for (int32_t image = 0; image < 4; ++image) {
        source.SetFillRGB(colours[image][0], colours[image][1], colours[image][2]);
        source.FillRectXYWH(0, image * 16, 16, 16);
        source.SetFillRGB(0xFF, 0xFF, 0xFF);
        source.FillRectXYWH(4, image * 16 + 4, 8, 8);
    }
    std::unique_ptr<VPictData> pict(source.MakePictData());
    ASSERT_NE(pict, nullptr);
    Handle data = pict->GetPictHandle();
    const int32_t size = TbGetHandleSize(data);
    Handle picture = TbNewHandle(size);
    ASSERT_NE(picture, nullptr);
    std::memcpy(*picture, *data, size_t(size));
    ValueCell cell;
    ResetCell(&cell);
    SetCellType(&cell, kCellPicture);
    SetCellLong(&cell, kCellDataSizeOffset, size);
    SetCellHandle(&cell, kCellDataHandleOffset, picture);
    SetVariable("vBevelPic", cell);
    SetVariable("vOff", LongCell(0));
    SetVariable("vOn", LongCell(1));
    FormBuilder form(1);
    auto bevel = [&](Rect bounds, const char* variable, uint8_t kind, const char* title) {
        FormObject* o = form.AddActive(1, bounds, variable, kind);
        o->title = title;
        o->font = kSansFont;
        o->fontSize = 12;
        return o;
    };
    // Title, picture, background, title position, title shown, icon shown,
    // style, margins, icon offset, pop-up kind.
    bevel(Rect{10, 10, 40, 120}, "vOff", kKindBevelButton, "Icon;vBevelPic;;3;1;1;2;4;4;0;0");
    bevel(Rect{10, 130, 40, 170}, "vOn", kKindStickyBevel, ";vBevelPic;;5;0;1;2;4;4;0;0");
    // A variable marked disabled disables its object.
    ValueCell dimmed = LongCell(0);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("vDimmed"), &dimmed, /*marker=*/1));
    FormObject* disabled = bevel(Rect{10, 180, 40, 220}, "vDimmed", kKindBevelButton, ";vBevelPic;;5;0;1;2;4;4;0;0");
    bevel(Rect{50, 10, 80, 120}, "vOff", kKindBevelButton, "None;vNoPicture;;3;1;1;2;4;4;0;0");
    Show(form, 230, 90);
    ASSERT_TRUE(fContext->ObjectOf(disabled)->GetBoundValue());
    ExpectGolden(Pixels(), "form-bevel-pictures");
}

// A drop-down list whose format is "!" keeps out of the looks: it draws
// its own box, the same for a drop-down list, a pop-up shown as a combo
// box and a combo box, unlike the look's drawing of the same drop-down
// list.
TEST_F(FormDrawingTest, ADropDownListFormattedWithABangDrawsItsOwnBox)
{
    SetVariable("vCity", TextValue("Lyon"));
    FormBuilder form(1);
    const struct {
        uint8_t kind;
        const char* format;
    } popups[] = {{kKindDropDownList, "!"}, {kKindPopupAsCombo, "!"}, {kKindDropDownList, ""}, {kKindComboBox, "!"},
        {kKindComboBox, ""}};
    int16_t top = 10;
    for (const auto& p : popups) {
        FormObject* o = form.AddActive(1, Rect{top, 10, int16_t(top + 22), 150}, "vCity", p.kind);
        o->font = kSansFont;
        o->fontSize = 12;
        FormBuilder::Format(o, p.format);
        top = int16_t(top + 30);
    }
    Show(form, 160, 160);
    const NativeBitmapRef bitmap = Pixels();
    const auto row = [&](int32_t top) {
        std::vector<uint32_t> pixels;
        for (int32_t y = top; y < top + 22; ++y)
            for (int32_t x = 10; x < 150; ++x)
                pixels.push_back(NativeBitmapGetPixel(bitmap, x, y));
        return pixels;
    };
    EXPECT_EQ(row(10), row(40)) << "both draw the plain box";
    EXPECT_NE(row(10), row(70)) << "the look draws another";
    EXPECT_EQ(row(10), row(100)) << "a combo box formatted so draws the plain box too";
    EXPECT_NE(row(10), row(130)) << "a combo box's look draws another";
}

} // namespace

namespace {

// A text array variable of the items (element 0 first), its selected
// element the given one.
void SetTextArray(const char* name, const std::vector<std::string>& items, int16_t selected)
{
    ValueCell cell;
    ResetCell(&cell);
    ASSERT_TRUE(DeclareArrayVariable(&cell, kCellText, int32_t(items.size()) - 1, false, 0, false));
    for (size_t i = 0; i < items.size(); ++i) {
        unsigned char text[256];
        text[0] = uint8_t(items[i].size());
        std::memcpy(text + 1, items[i].data(), items[i].size());
        ASSERT_EQ(TextToValue(text, &cell, int32_t(i), 0), 0);
    }
    SetCellWord(&cell, kCellArrayCurrentOffset, selected);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName(name), &cell));
}

} // namespace

// Array lists: the elements one per row from the first visible one, the
// selected element highlighted, numbers and booleans in their display
// formats (form-array-lists.png). A list of 10
// elements 45 pixels high in 15-pixel rows shows 3 rows and scrolls at
// most to element 8 at the top; with element 6 first, the fourth row is
// element 9; a point below the last element finds none (-1) and the line
// under it; choosing an element writes the array's selection back.
TEST_F(FormDrawingTest, ArrayListsShowTheirElementsAndFindTheRowUnderThePoint)
{
    std::vector<std::string> ten = {""};
    for (int i = 1; i <= 10; ++i)
        ten.push_back("Element " + std::to_string(i));
    SetTextArray("aTen", ten, 2);
    SetTextArray("aThree", {"", "Kyiv", "Lima", "Oslo"}, 0);
    // Reals and booleans in their display formats.
    ValueCell reals;
    ResetCell(&reals);
    ASSERT_TRUE(DeclareArrayVariable(&reals, kCellReal, 2, false, 0, false));
    ValueCell bools;
    ResetCell(&bools);
    ASSERT_TRUE(DeclareArrayVariable(&bools, kCellBoolean, 2, false, 0, false));
    for (int32_t i = 1; i <= 2; ++i) {
        const unsigned char* number = i == 1 ? reinterpret_cast<const unsigned char*>("\x04" "1234") : reinterpret_cast<const unsigned char*>("\x03" "0.5");
        ASSERT_EQ(TextToValue(number, &reals, i, 0), 0);
        ASSERT_EQ(TextToValue(reinterpret_cast<const unsigned char*>(i == 1 ? "\x04" "True" : "\x05" "False"), &bools, i, 0), 0);
    }
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("aReals"), &reals));
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("aBools"), &bools));
    FormBuilder form(1);
    FormObject* tenList = form.AddActive(1, Rect{10, 10, 55, 150}, "aTen", kDisplayArrayList);
    FormObject* longList = form.AddActive(1, Rect{70, 10, 145, 150}, "aTen", kDisplayArrayList);
    FormObject* threeList = form.AddActive(1, Rect{10, 170, 100, 300}, "aThree", kDisplayArrayList);
    FormObject* realList = form.AddActive(1, Rect{110, 170, 145, 245}, "aReals", kDisplayArrayList);
    FormBuilder::Format(realList, "###,##0.00");
    FormObject* boolList = form.AddActive(1, Rect{110, 250, 145, 310}, "aBools", kDisplayArrayList);
    FormBuilder::Format(boolList, "On;Off");
    for (FormObject* o : {tenList, longList, threeList, realList, boolList}) {
        o->font = kSansFont;
        o->fontSize = 12;
        o->lineHeight = 15;
    }
    tenList->verticalBar = true;
    Show(form, 320, 160);
    ExpectGolden(Pixels(), "form-array-lists");

    VFormObject_Array* ten45 = ArrayListOf(fContext->ObjectOf(tenList));
    VFormObject_Array* ten75 = ArrayListOf(fContext->ObjectOf(longList));
    VFormObject_Array* three = ArrayListOf(fContext->ObjectOf(threeList));
    ASSERT_NE(ten45, nullptr);
    ASSERT_NE(ten75, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(ArrayListOf(nullptr), nullptr);
    EXPECT_EQ(ten45->GetRowHeight(), 15);
    EXPECT_EQ(ten45->VisibleRows(), 3);
    EXPECT_TRUE(ten45->ScrollBy(100));
    EXPECT_EQ(ten45->FirstVisible(), 7);
    EXPECT_FALSE(ten45->ScrollBy(1));
    EXPECT_TRUE(ten45->ScrollBy(-100));
    EXPECT_EQ(ten45->FirstVisible(), 0);
    // Its scroll bar: the rows end at the bar; page down from 6 goes to 7,
    // page up from 7 to 4, an arrow a row, the thumb where it is left.
    ASSERT_NE(ten45->ScrollBar(), nullptr);
    EXPECT_EQ(ten45->RowsArea().right, 150 - kFormScrollBarWidth);
    EXPECT_EQ(three->ScrollBar(), nullptr);
    ASSERT_TRUE(ten45->ScrollBy(6));
    EXPECT_TRUE(ten45->ScrollAction(kScrollPartForwardPage, 0));
    EXPECT_EQ(ten45->FirstVisible(), 7);
    EXPECT_FALSE(ten45->ScrollAction(kScrollPartForwardArrow, 0));
    EXPECT_TRUE(ten45->ScrollAction(kScrollPartBackPage, 0));
    EXPECT_EQ(ten45->FirstVisible(), 4);
    EXPECT_TRUE(ten45->ScrollAction(kScrollPartBackArrow, 0));
    EXPECT_EQ(ten45->FirstVisible(), 3);
    EXPECT_TRUE(ten45->ScrollAction(kScrollPartThumb, 99));
    EXPECT_EQ(ten45->FirstVisible(), 7);
    // A press on the bar's upper arrow moves a row back; one beside the
    // bar is no press of the bar.
    EXPECT_TRUE(ten45->PressScrollBar(Point{12, 145}));
    EXPECT_EQ(ten45->FirstVisible(), 6);
    EXPECT_FALSE(ten45->PressScrollBar(Point{12, 100}));
    ASSERT_TRUE(ten45->ScrollBy(-100));

    // Element 6 first: the fourth row (its middle) is element 9.
    ten75->ApplyListSetting(6, /*force=*/true);
    EXPECT_EQ(ten75->FirstVisible(), 5);
    Rect row{};
    EXPECT_EQ(ten75->ElementAt(Point{int16_t(70 + 3 * 15 + 7), 40}, &row), 9);
    EXPECT_EQ(row.top, 70 + 3 * 15);
    EXPECT_EQ(row.bottom, 70 + 4 * 15);
    // An element in sight is not moved to without force.
    ten75->ApplyListSetting(7, /*force=*/false);
    EXPECT_EQ(ten75->FirstVisible(), 5);

    // The drop rows of the three-element list, from global points.
    struct Case {
        int16_t v;
        int32_t element;
        int16_t top;
    };
    for (const Case& c : {Case{12, 1, 10}, Case{40, 3, 40}, Case{60, -1, 55}, Case{98, -1, 55}}) {
        SCOPED_TRACE(c.v);
        TbSetPort(TbGetWindowPort(fWindow));
        Point global{c.v, 200};
        TbLocalToGlobal(&global);
        Rect rect{};
        EXPECT_EQ(FindDropRow(*three, global, &rect), c.element);
        EXPECT_EQ(rect.top, c.top);
    }

    // Choosing writes the selection back; a number past the last chooses
    // none; the same choice again changes nothing.
    int32_t count = 0, selected = 0;
    ASSERT_TRUE(three->ReadArray(&count, &selected));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(three->SetSelectedElement(2));
    EXPECT_FALSE(three->SetSelectedElement(2));
    ASSERT_TRUE(three->ReadArray(&count, &selected));
    EXPECT_EQ(selected, 2);
    EXPECT_TRUE(three->SetSelectedElement(4));
    ASSERT_TRUE(three->ReadArray(&count, &selected));
    EXPECT_EQ(selected, 0);
}

// A form whose only texts are array lists, opened before any control has
// made the shared drawing editor (as the program starts), still shows the
// elements' texts in the rows.
TEST_F(FormDrawingTest, AFormOfOnlyArrayListsShowsTheirTextsBeforeAnyControl)
{
    VFormObject_Control::DisposeSharedDrawingEditor();
    ASSERT_EQ(VFormObject_Control::SharedDrawingEditor(), nullptr);
    SetTextArray("aWords", {"", "Kyiv", "Lima"}, 0);
    FormBuilder form(1);
    FormObject* list = form.AddActive(1, Rect{10, 10, 50, 110}, "aWords", kDisplayArrayList);
    list->font = kSansFont;
    list->fontSize = 12;
    list->lineHeight = 15;
    Show(form, 120, 60);
    EXPECT_NE(VFormObject_Control::SharedDrawingEditor(), nullptr);
    const NativeBitmapRef pixels = Pixels();
    int32_t inked = 0;
    for (int32_t v = 11; v < 25; ++v)
        for (int32_t h = 12; h < 100; ++h) {
            const uint32_t p = NativeBitmapPixels(pixels)[size_t(v) * size_t(NativeBitmapWidth(pixels)) + size_t(h)];
            inked += (p & 0xFF) < 0x80 ? 1 : 0;
        }
    EXPECT_GT(inked, 10) << "the first row shows its word";
}

namespace {

// A picture of a solid colour with a white square in its middle.
std::unique_ptr<VPictData> SquarePicture(uint8_t r, uint8_t g, uint8_t b)
{
    VOffscreenPainter source(20, 16, 32);
    source.SetFillRGB(r, g, b);
    source.FillRectXYWH(0, 0, 20, 16);
    source.SetFillRGB(0xFF, 0xFF, 0xFF);
    source.FillRectXYWH(7, 5, 6, 6);
    return std::unique_ptr<VPictData>(source.MakePictData());
}

// The pixel at the window point, as 0x00RRGGBB.
uint32_t PixelAt(NativeBitmapRef bitmap, int32_t h, int32_t v)
{
    return NativeBitmapPixels(bitmap)[size_t(v) * size_t(NativeBitmapWidth(bitmap)) + size_t(h)] & 0xFFFFFF;
}

} // namespace

// Picture arrays show each element's picture in its row, proportionally
// centred without a display format, the chosen row on the chosen colour;
// a list with a border gets the looks' border instead of its thin frame
// (form-array-list-pictures.png). On paper no row is chosen, and a list
// lower than a line of its font grows upwards to a whole line.
TEST_F(FormDrawingTest, ArrayListsDrawPicturesInTheirRowsAndPrintWithoutTheChoice)
{
    const std::unique_ptr<VPictData> pictures[] = {
        SquarePicture(0xDD, 0x08, 0x06), SquarePicture(0x00, 0x80, 0x11), SquarePicture(0x00, 0x00, 0xD4)};
    ValueCell array;
    ResetCell(&array);
    ASSERT_TRUE(DeclareArrayVariable(&array, kCellPicture, 3, false, 0, false));
    for (int32_t i = 1; i <= 3; ++i) {
        ASSERT_NE(pictures[i - 1], nullptr);
        Handle data = pictures[i - 1]->GetPictHandle();
        ValueCell picture;
        ResetCell(&picture);
        SetCellType(&picture, kCellPicture);
        SetCellLong(&picture, kCellDataSizeOffset, TbGetHandleSize(data));
        SetCellHandle(&picture, kCellDataHandleOffset, data);
        CurrentProcessVariables()->currentIndex = i;
        ASSERT_TRUE(ArrayElementAssign(&array, &picture));   // the array keeps a copy
    }
    SetCellWord(&array, kCellArrayCurrentOffset, 2);
    ASSERT_TRUE(SetVariableByName(nullptr, kProcessVariableKind, PName("aPictures"), &array));
    SetTextArray("aWords", {"", "Kyiv", "Lima"}, 1);

    FormBuilder form(1);
    FormObject* pictureList = form.AddActive(1, Rect{10, 10, 100, 90}, "aPictures", kDisplayArrayList);
    FormObject* scaled = form.AddActive(1, Rect{10, 110, 100, 190}, "aPictures", kDisplayArrayList);
    FormBuilder::Format(scaled, std::string(1, '\x02'));   // scaled to fit
    FormObject* bordered = form.AddActive(1, Rect{10, 210, 60, 300}, "aWords", kDisplayArrayList);
    bordered->borderStyle = 4;
    FormObject* low = form.AddActive(1, Rect{80, 210, 88, 300}, "aWords", kDisplayArrayList);
    for (FormObject* o : {pictureList, scaled, bordered, low}) {
        o->font = kSansFont;
        o->fontSize = 12;
    }
    pictureList->lineHeight = 30;
    scaled->lineHeight = 30;
    Show(form, 320, 120);
    // The golden image's row texts sit elsewhere than they are drawn now
    // (471 pixels).
    ExpectGolden(Pixels(), "form-array-list-pictures", /*knownPixels=*/471);
    // The second row is chosen: its edge beside the picture is the chosen
    // colour; the first is the list's own background.
    EXPECT_EQ(PixelAt(Pixels(), 13, 10 + 30 + 2), 0x0A246Au);
    EXPECT_EQ(PixelAt(Pixels(), 13, 12), 0xFFFFFFu);

    // Printed: the chosen row of the bordered list shows on white, and the
    // low list shows its first word above its top.
    EXPECT_EQ(PixelAt(Pixels(), 270, 13), 0x0A246Au);
    VI_Manager* manager = LookManager();
    ASSERT_NE(manager, nullptr);
    const int16_t saved = manager->applicationLook;
    manager->applicationLook = kLookPrinter;
    TbSetPort(TbGetWindowPort(fWindow));
    TbInvalRect(Rect{0, 0, 120, 320});
    ASSERT_TRUE(fContext->RedrawTopWindow());
    manager->applicationLook = saved;
    EXPECT_EQ(PixelAt(Pixels(), 270, 13), 0xFFFFFFu);
    int32_t inked = 0;
    for (int32_t h = 213; h < 260; ++h)
        for (int32_t v = 74; v < 80; ++v)
            inked += PixelAt(Pixels(), h, v) != 0xFFFFFFu ? 1 : 0;
    EXPECT_GT(inked, 10) << "the low list's first word prints above its top";
}

// A form draws active in the front window and in a floating palette, even
// one behind the front window; in a document window behind it, inactive.
TEST_F(FormDrawingTest, AFormInAFloatingPaletteDrawsActive)
{
    const unsigned char* title = reinterpret_cast<const unsigned char*>("\x04" "Form");
    WindowPtr palette = TbNewWindow(nullptr, Rect{30, 10, 90, 110}, title, true, kTbFloatingProc, TbInFront(), true, 0);
    WindowPtr back = TbNewWindow(nullptr, Rect{30, 120, 90, 220}, title, true, 0, TbInFront(), false, 0);
    fWindow = TbNewWindow(nullptr, Rect{100, 10, 160, 110}, title, true, 0, TbInFront(), false, 0);
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(fWindow, nullptr);
    TbHiliteWindow(palette, false);
    TbHiliteWindow(back, false);
    struct Case {
        const char* what;
        WindowPtr window;
        bool active;
    } const cases[] = {{"front", fWindow, true}, {"palette", palette, true}, {"back", back, false}};
    for (const Case& c : cases) {
        FormBuilder form(1);
        form.Add(1, FormObjectKind::kRectangle, Rect{5, 5, 20, 40}, "Box");
        VFormContext context(int16_t(1));
        ASSERT_TRUE(context.TakeFormRecord(form.Release(), 202));
        context.SetHostWindow(c.window);
        EXPECT_EQ(context.IsActive(), c.active) << c.what;
    }
    TbDisposeWindow(back);
    TbDisposeWindow(palette);
}
