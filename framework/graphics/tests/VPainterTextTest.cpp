// The painter's text on a white bitmap with the Arial mapping (Liberation
// Sans): the font description and its dirty bits, sizes from points and
// zoom, metrics against the DC's, widths that add up, the three character
// sets, the look handler's interface fonts, a reference device with its
// carried advance remainder, and where text lands: inside its box, cut
// with an ellipsis, wrapped at spaces, aligned, and turned on its side.
#include "framework/graphics/VPainter.h"

#include "framework/core/VMacStr.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/PainterTextHooks.h"
#include "framework/graphics/VPrintSession.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/FormStaticDrawing.h"
#include "framework/graphics/VFontBuffer.h"
#include "framework/graphics/VRect.h"
#include "framework/util/LookTable.h"
#include "platform/native/NativeDCText.h"
#include "platform/native/NativeDisplayMetrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Held as a colour, not as a pixel: Clear converts it with NativeColorToPixel before filling, and
// InkOf converts each pixel back with NativePixelToColor before comparing with it.
constexpr NativeColor kWhite = 0xFFFFFF;

// Bounding box and count of the inked pixels. The bounds start inverted, so the first pixel found
// sets all four through min and max. Width and Height mean something only when Empty is false: on
// the starting values the subtraction would overflow.
struct Ink {
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = INT32_MIN;   // exclusive
    int32_t bottom = INT32_MIN;
    int32_t count = 0;
    bool Empty() const { return count == 0; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

VStr<255> Text(const char* text)
{
    VStr<255> out;
    out.FromAnsiCString(text);
    return out;
}

std::u16string U(const char* text)
{
    // Each byte becomes one UTF-16 unit. The cast through unsigned char keeps a byte above 0x7F
    // from being sign-extended, so 0xE9 would become 0x00E9 and not 0xFFE9.
    std::u16string out;
    for (; *text != 0; ++text)
        out += char16_t(static_cast<unsigned char>(*text));
    return out;
}

// The pointer refers to the string's own storage, so the string has to live as long as the call
// that uses it. The data ends with a zero unit, which the calls that pass -1 for the length depend
// on.
const uint16_t* Units(const std::u16string& text)
{
    return reinterpret_cast<const uint16_t*>(text.data());
}

// Fixture with a white bitmap, a DC drawing into it and a painter on that DC, made anew for each
// test. Tests draw or measure through fPainter and then look at the result with InkOf, the pen
// position or the native font's description.
class PainterTextTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The system object is created only when none exists yet, and sOwnSystem records that. The
        // flag keeps TearDownTestSuite from deleting a system that someone else set up.
        if (gSystem == nullptr) {
            gSystem = new VSystem("C");
            sOwnSystem = true;
        }
    }

    static void TearDownTestSuite()
    {
        if (sOwnSystem) {
            delete gSystem;
            gSystem = nullptr;
            sOwnSystem = false;
        }
    }

    void SetUp() override
    {
        // The global code is saved before it is overwritten, so that TearDown can put it back for
        // tests elsewhere in the same program.
        fSavedOSCode = gOSVersionCode;
        gOSVersionCode = kOSVersionVistaOrLater;
        fBitmap = NativeBitmapCreate(kWidth, kHeight);
        ASSERT_NE(fBitmap, nullptr);
        // InkOf takes whatever is not white for ink, so the bitmap has to be filled before the
        // first drawing.
        Clear();
        fDC = NativeDCCreateForBitmap(fBitmap);
        ASSERT_NE(fDC, nullptr);
        fPainter = std::make_unique<VPainter>(fDC, true);
        fPainter->SetFontName(Text("Arial"));
        // 12 with false means points: at the DC's starting resolution and zoom 1 this gives a font
        // 16 pixels high, the size most expected numbers below start from.
        fPainter->SetFontSize(12, false);
        fPainter->SetTextMode(kTextTransparent);
    }

    void TearDown() override
    {
        // The order matters: the painter goes while its DC still exists, the text state kept for
        // the DC is dropped before the DC is deleted, and the bitmap goes last because the DC was
        // created on it.
        fPainter.reset();
        NativeDCTextForget(fDC);
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
        // Takes out a window layer that a test installed. The look handler test relies on this,
        // since it does not reset the layer itself.
        ResetGraphicsWindowLayer();
        gOSVersionCode = fSavedOSCode;
    }

    void Clear() { NativeBitmapFill(fBitmap, NativeColorToPixel(kWhite)); }

    // The pixels that are not white, within the rectangle (all by default).
    Ink InkOf(int32_t left = 0, int32_t top = 0, int32_t right = kWidth, int32_t bottom = kHeight) const
    {
        Ink ink;
        // The rectangle is clamped to the bitmap, so a caller may pass line slots that reach past
        // an edge without reading outside it.
        for (int32_t y = std::max(0, top); y < std::min(kHeight, bottom); ++y) {
            for (int32_t x = std::max(0, left); x < std::min(kWidth, right); ++x) {
                if (NativePixelToColor(NativeBitmapGetPixel(fBitmap, x, y)) == kWhite)
                    continue;
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                // One past the pixel, as right and bottom are exclusive: a single inked pixel at
                // (5, 7) gives left 5, right 6 and a width of 1.
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
        }
        return ink;
    }

    // Measures with the font the painter has at the time of the call, so a test that changes font
    // or size has to do that first. The cast drops a fraction; comparing the result with pen
    // positions by equality works because these widths are whole pixels.
    int32_t Width(const char* text) { return int32_t(fPainter->GetTextWidth(Text(text))); }

    // The painter's native font's description.
    NativeFontDescription FontDescription() const
    {
        // Reads the native font as it stands. The tests call UpdateFont first, so that the
        // setters' changes have reached it.
        NativeFontDescription description;
        NativeFontGetDescription(fPainter->GetNativeFont(), &description);
        return description;
    }

    static constexpr int32_t kWidth = 300;
    static constexpr int32_t kHeight = 160;
    static bool sOwnSystem;

    int32_t fSavedOSCode = 0;
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
};

// Shared by the fixtures derived from this class too. TearDownTestSuite sets it back to false, so
// the next suite decides afresh whether it owns the system.
bool PainterTextTest::sOwnSystem = false;

// --- the description ---

TEST_F(PainterTextTest, SettersMarkTheFontDirtyOnlyOnChange)
{
    // Updating first clears the dirty bits left by the setters in SetUp; from here on a set bit
    // can only come from the setter under test.
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    EXPECT_EQ(fPainter->GetFontDirty(), 0);
    fPainter->SetBold(true);
    EXPECT_EQ(fPainter->GetFontDirty(), kFontDirtyAll);
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    fPainter->SetBold(true);
    EXPECT_EQ(fPainter->GetFontDirty(), 0) << "setting bold twice marks the font dirty once";
    // Four setters repeat what the painter already holds: size and name from SetUp, the angle it
    // started with, and bold, which was set through SetBold and is now given as a style value.
    // None of them may cost a new font.
    fPainter->SetFontSize(12, false);
    fPainter->SetFontName(Text("Arial"));
    fPainter->SetTextAngle(0.0f);
    fPainter->SetFontStyle(kFontStyleBold);
    EXPECT_EQ(fPainter->GetFontDirty(), 0);
    // The same number in another unit is a change: 12 points and 12 absolute pixels give different
    // fonts.
    fPainter->SetFontSize(12, true);
    EXPECT_EQ(fPainter->GetFontDirty(), kFontDirtyAll);
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    fPainter->SetFontName(Text("Times"));
    EXPECT_EQ(fPainter->GetFontDirty(), kFontDirtyAll);
    // The name reads back at once, without an UpdateFont in between: the description changes in
    // the setter, and only the native font waits for the update.
    VStr<255> name;
    fPainter->GetFontName(name);
    EXPECT_EQ(name.CompareText(Text("Times"), 1), 0);
}

TEST_F(PainterTextTest, TheSameFontNameLeavesTheFontAsItIsWhateverItsStorage)
{
    // The same five letters in a string class of another kind and capacity. The comparison has to
    // go by the characters, so this counts as the same name.
    VMacStr<32> macArial;
    macArial.FromAnsiCString("Arial");
    // One name to set over Arial, and whether it should count as a change. A name that differs
    // only in case does, and so does one that is merely a prefix.
    struct Case {
        const VString* name;
        bool dirties;
    };
    const VStr<255> same = Text("Arial");
    const VStr<255> otherCase = Text("arial");
    const VStr<255> shorter = Text("Aria");
    const VStr<255> empty = Text("");
    const Case cases[] = {
        {&same, false}, {&macArial, false}, {&otherCase, true}, {&shorter, true}, {&empty, true}};
    for (const Case& c : cases) {
        // Every row starts again from a clean Arial, as the row before may have left another name
        // in the painter.
        fPainter->SetFontName(Text("Arial"));
        fPainter->UpdateFont(kFontDirtyAll, 1.0);
        fPainter->SetFontName(*c.name);
        EXPECT_EQ(fPainter->GetFontDirty() != 0, c.dirties) << c.name->GetLength();
        VStr<255> kept;
        fPainter->GetFontName(kept);
        EXPECT_EQ(kept.CompareText(c.dirties ? *c.name : same, 1), 0) << c.name->GetLength();
    }
}

TEST_F(PainterTextTest, StyleBitsAreKeptAndReported)
{
    // A setter, its matching getter and the bit both stand for, held as member pointers so that
    // one loop covers the seven styles.
    struct Case {
        void (VPainter::*set)(bool);
        bool (VPainter::*is)() const;
        uint8_t bit;
    };
    const Case cases[] = {
        {&VPainter::SetBold, &VPainter::IsBold, 0x01},
        {&VPainter::SetItalic, &VPainter::IsItalic, 0x02},
        {&VPainter::SetUnderline, &VPainter::IsUnderline, 0x04},
        {&VPainter::SetOutline, &VPainter::IsOutline, 0x08},
        {&VPainter::SetShadow, &VPainter::IsShadow, 0x10},
        {&VPainter::SetCondense, &VPainter::IsCondense, 0x20},
        {&VPainter::SetExtend, &VPainter::IsExtend, 0x40},
    };
    // ClearStyle reports whether there was anything to clear: false here on a plain font, true
    // below after a style was set.
    EXPECT_FALSE(fPainter->ClearStyle());
    for (const Case& c : cases) {
        (fPainter.get()->*c.set)(true);
        EXPECT_TRUE((fPainter.get()->*c.is)()) << int(c.bit);
        // Equality and not a bit test: each row starts from style 0, so this also shows that the
        // setter touches no bit but its own.
        EXPECT_EQ(fPainter->GetFontStyle(), c.bit);
        (fPainter.get()->*c.set)(false);
        EXPECT_EQ(fPainter->GetFontStyle(), 0) << int(c.bit);
    }
    // 0x49 is extend (0x40), outline (0x08) and bold (0x01), a mixture that ClearStyle has to
    // remove in one go.
    fPainter->SetFontStyle(0x49);
    EXPECT_TRUE(fPainter->ClearStyle());
    EXPECT_EQ(fPainter->GetFontStyle(), 0);

    // Only bold, italic and underline reach the native font.
    fPainter->SetFontStyle(0x78);
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    // 0x78 combines outline, shadow, condense and extend. The native font has to come out at the
    // normal weight of 400, neither italic nor underlined.
    NativeFontDescription plain = FontDescription();
    EXPECT_EQ(plain.weight, 400);
    EXPECT_EQ(plain.italic, 0);
    EXPECT_EQ(plain.underline, 0);
    // 0x07 is bold, italic and underline together: bold turns into the weight 700, the other two
    // into flags.
    fPainter->SetFontStyle(0x07);
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    NativeFontDescription styled = FontDescription();
    EXPECT_EQ(styled.weight, 700);
    EXPECT_EQ(styled.italic, 1);
    EXPECT_EQ(styled.underline, 1);
}

TEST_F(PainterTextTest, TextAngleTests)
{
    // An angle and the expected answer of each predicate. Upright covers 0 and 180 degrees, so
    // text standing on its head is upright and has an angle at the same time. The angles are exact
    // as floats, which lets the test compare them by equality.
    struct Case {
        float angle;
        bool has;
        bool upright;
        bool minus90;
        bool plus90;
        bool upsideDown;
    };
    const Case cases[] = {
        {0.0f, false, true, false, false, false},
        {180.0f, true, true, false, false, true},
        {90.0f, true, false, false, true, false},
        {-90.0f, true, false, true, false, false},
        {45.5f, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        fPainter->SetTextAngle(c.angle);
        EXPECT_EQ(fPainter->GetTextAngle(), c.angle);
        EXPECT_EQ(fPainter->HasTextAngle(), c.has) << c.angle;
        EXPECT_EQ(fPainter->IsTextUpright(), c.upright) << c.angle;
        EXPECT_EQ(fPainter->IsTextAngleMinus90(), c.minus90) << c.angle;
        EXPECT_EQ(fPainter->IsTextAngle90(), c.plus90) << c.angle;
        EXPECT_EQ(fPainter->IsTextAngle180(), c.upsideDown) << c.angle;
    }
    fPainter->SetTextAngle(45.5f);
    fPainter->UpdateFont(kFontDirtyGdi, 1.0);
    // The native description counts in tenths of a degree: 45.5 becomes 455. Both fields take it,
    // so the characters turn together with their baseline.
    EXPECT_EQ(FontDescription().escapement, 455);
    EXPECT_EQ(FontDescription().orientation, 455);
}

// --- sizes and metrics ---

TEST_F(PainterTextTest, SizesComeFromPointsResolutionAndZoom)
{
    struct Case {
        double size;
        bool absolute;
        double zoom;
        int32_t height;      // of the native font
        int16_t pixelSize;   // of the font buffer
    };
    // Points become pixels as size * 96 / 72 * zoom: 12 gives 16, and 32 at zoom 2; 10 gives
    // 13.33, kept as 13. A negative height asks for the character height without internal leading.
    // With an absolute size the native font ignores the zoom and stays at 12, while the buffer's
    // size still takes it in and becomes 24.
    const Case cases[] = {
        {12, false, 1.0, -16, 16},
        {12, false, 2.0, -32, 32},
        {12, true, 2.0, -12, 24},
        {9, false, 1.0, -12, 12},
        {10, false, 1.0, -13, 13},
    };
    for (const Case& c : cases) {
        fPainter->SetFontSize(c.size, c.absolute);
        // The zoom is an argument of the update and no part of the description, so the first two
        // rows set the same size and differ only in what they pass here.
        fPainter->UpdateFont(kFontDirtyGdi, c.zoom);
        EXPECT_EQ(FontDescription().height, c.height) << c.size << " at " << c.zoom;
        ASSERT_NE(fPainter->GetFontBuffer(), nullptr);
        EXPECT_EQ(fPainter->GetFontBuffer()->GetPixelSize(), c.pixelSize) << c.size << " at " << c.zoom;
        EXPECT_EQ(fPainter->GetFontBuffer()->GetPainterSerial(), fPainter->GetSerial());
        fPainter->SetFontSize(1, false);   // the next row changes it again
    }
    // A DC of another resolution scales the points.
    NativeDCSetResolution(fDC, 192, 192);
    // The loop left the size at 1, so this is a change and the font is made anew at the new
    // resolution: 12 * 192 / 72 = 32.
    fPainter->SetFontSize(12, false);
    fPainter->UpdateFont(kFontDirtyGdi, 1.0);
    EXPECT_EQ(FontDescription().height, -32);
}

TEST_F(PainterTextTest, MetricsMatchTheDevice)
{
    NativeTextMetrics tm;
    // The expected values are read straight from the DC, so the painter's font has to be selected
    // there before they are fetched.
    fPainter->UpdateFont(kFontDirtyGdi, 1.0);
    ASSERT_TRUE(NativeDCGetTextMetrics(fDC, &tm));
    EXPECT_EQ(fPainter->GetLineHeight(), tm.height);
    // The painter counts external leading into the ascent and reports it again, negated, as its
    // leading. Ascent, descent and leading therefore still add up to the device's line height.
    EXPECT_EQ(fPainter->GetFontAscent(), tm.ascent + tm.externalLeading);
    EXPECT_EQ(fPainter->GetFontDescent(), tm.descent);
    EXPECT_EQ(fPainter->GetFontLeading(), -tm.externalLeading);
    EXPECT_EQ(fPainter->GetFontHeight(), fPainter->GetFontAscent() + fPainter->GetFontDescent());
    EXPECT_GT(fPainter->GetFontAscent(), fPainter->GetFontDescent());
    EXPECT_GT(fPainter->GetFontDescent(), 0);
    EXPECT_TRUE(fPainter->IsFontTrueType());
    EXPECT_FALSE(fPainter->IsSymbolFont());
    EXPECT_STREQ(NativeFontFamilyName(fPainter->GetNativeFont()), "Liberation Sans");

    // Metrics are in painter units: halved under a device factor of 2.
    const int16_t ascent = fPainter->GetFontAscent();
    fPainter->SetDeviceScale(2.0, 2.0);
    // Setting 12 again outright would be no change and leave the font clean. The detour through 10
    // marks it dirty, so the metrics are worked out afresh under the new scale.
    fPainter->SetFontSize(10, false);
    fPainter->SetFontSize(12, false);
    // An integer division, so an odd ascent loses its half: 15 would be expected as 7.
    EXPECT_EQ(fPainter->GetFontAscent(), ascent / 2);
}

TEST_F(PainterTextTest, StandardFontsComeFromTheLookHandler)
{
    // Bold and underline are set beforehand so that the 0 expected below shows UseStandardFont
    // replacing the style and not merely leaving it alone. No look handler is installed yet, so
    // the built-in default of 8 points applies.
    fPainter->SetFontStyle(0x05);
    fPainter->UseStandardFont(5);
    VStr<255> name;
    fPainter->GetFontName(name);
    EXPECT_EQ(name.CompareText(Text("MS Sans Serif"), 1), 0);
    EXPECT_EQ(fPainter->GetFontSize(), 8.0);
    EXPECT_FALSE(fPainter->IsFontSizeAbsolute());
    EXPECT_EQ(fPainter->GetFontStyle(), 0);

    // A window layer that answers for kinds 2 and 5 with different faces and styles, and records
    // the last kind it was asked for. The starting -1 is no kind the test uses, so it cannot be
    // mistaken for a question.
    struct Fonts final : NullGraphicsWindowLayer {
        int16_t asked = -1;
        bool LookHandlerFont(VObject*, NativeDCRef, int16_t kind, VString* name, int16_t* size, uint8_t* bold,
            uint8_t* italic) override
        {
            asked = kind;
            // Refused kinds leave the output arguments untouched; the return value alone sends the
            // painter to its default font.
            if (kind != 2 && kind != 5)
                return false;
            name->FromAnsiCString(kind == 2 ? "Times New Roman" : "Arial");
            *size = 10;
            *bold = kind == 2 ? 1 : 0;
            *italic = 1;
            return true;
        }
    };
    // Static because the layer is installed by reference and stays so until TearDown resets it,
    // after this function has returned. For the same reason the recorded kind is reset by hand, in
    // case the test runs more than once.
    static Fonts fonts;
    fonts.asked = -1;
    int16_t& asked = fonts.asked;
    SetGraphicsWindowLayer(fonts);
    // A plain VObject is enough, since the layer above ignores the handler it is given.
    // ReleaseLooks at the end of the test is the counterpart of this call.
    SetLookObject(6, new VObject);
    {
        // Attaching asks the handler for interface font 5.
        VPainter painter(fDC, true);
        EXPECT_EQ(asked, 5);
        painter.GetFontName(name);
        EXPECT_EQ(name.CompareText(Text("Arial"), 1), 0);
        EXPECT_EQ(painter.GetFontStyle(), kFontStyleItalic);
        painter.UseStandardFont(2);
        EXPECT_EQ(asked, 2);
        painter.GetFontName(name);
        EXPECT_EQ(name.CompareText(Text("Times New Roman"), 1), 0);
        EXPECT_EQ(painter.GetFontSize(), 10.0);
        EXPECT_EQ(painter.GetFontStyle(), kFontStyleBold | kFontStyleItalic);
        // A kind the handler lacks gives the default.
        painter.UseStandardFont(7);
        painter.GetFontName(name);
        EXPECT_EQ(name.CompareText(Text("MS Sans Serif"), 1), 0);
        EXPECT_EQ(painter.GetFontStyle(), 0);
    }
    // Runs after the inner block, so the painter that used the look handler is already gone.
    ReleaseLooks();
}

// The interface font answered once is kept for the painters attached later,
// and asked again once what answers it may have changed.
TEST_F(PainterTextTest, StandardFontIsKeptUntilWhatAnswersItChanges)
{
    // A layer that counts its questions. Its size depends on the screen resolution, 96 / 8 = 12
    // and 144 / 8 = 18, so an answer kept from another resolution would show up as a wrong size.
    struct Fonts final : NullGraphicsWindowLayer {
        int32_t asked = 0;
        const char* face = "Arial";
        bool LookHandlerFont(VObject*, NativeDCRef, int16_t kind, VString* name, int16_t* size, uint8_t*,
            uint8_t*) override
        {
            ++asked;
            name->FromAnsiCString(face);
            *size = int16_t(NativeGetDisplayMetrics().logPixelsY / 8);
            return kind == 5;
        }
    };
    static Fonts fonts;
    // The object is static and keeps its values between runs; this puts the count and the face
    // back to their starting values.
    fonts = Fonts {};
    SetGraphicsWindowLayer(fonts);
    SetLookObject(6, new VObject);
    // Attaches a short-lived painter, checks the font it came up with, and returns how often the
    // handler was asked meanwhile: 1 for a fresh question, 0 for a kept answer.
    const auto attached = [&](const char* face, double size) {
        const int32_t before = fonts.asked;
        VPainter painter(fDC, true);
        VStr<255> name;
        painter.GetFontName(name);
        EXPECT_EQ(name.CompareText(Text(face), 1), 0) << face;
        EXPECT_EQ(painter.GetFontSize(), size) << face;
        return fonts.asked - before;
    };
    EXPECT_EQ(attached("Arial", 12.0), 1);
    // The same answer again: the handler is not asked.
    EXPECT_EQ(attached("Arial", 12.0), 0);
    // Another screen resolution: asked again, in its points.
    const NativeDisplayMetrics screen = NativeGetDisplayMetrics();
    // A copy with only the resolution changed. The original is kept so that the screen can be set
    // back, as the metrics are global.
    NativeDisplayMetrics finer = screen;
    finer.logPixelsX = finer.logPixelsY = 144;
    ASSERT_TRUE(NativeSetDisplayMetrics(&finer));
    EXPECT_EQ(attached("Arial", 18.0), 1);
    ASSERT_TRUE(NativeSetDisplayMetrics(&screen));
    // Going back to the first resolution asks once more: the earlier answer was replaced, so there
    // is no store with one answer per resolution.
    EXPECT_EQ(attached("Arial", 12.0), 1);
    // The window layer set again (its answers may differ): asked again.
    fonts.face = "Tahoma";
    // The very same object is installed again. That the next painter asks shows that the act of
    // setting drops the kept answer, not a comparison of layers.
    SetGraphicsWindowLayer(fonts);
    EXPECT_EQ(attached("Tahoma", 12.0), 1);
    // Another look handler: asked again.
    VObject* other = new VObject;
    SetLookObject(6, other);
    // The face may change after the handler is set, because the question is only put when the next
    // painter attaches.
    fonts.face = "Verdana";
    EXPECT_EQ(attached("Verdana", 12.0), 1);
    ReleaseLooks();
    ResetGraphicsWindowLayer();
}

// --- measuring ---

TEST_F(PainterTextTest, CharacterWidthsAddUpToTheTextWidth)
{
    const char* text = "Hello, brave new world 0123";
    // Adding float widths and comparing by equality works because each width is a whole number of
    // pixels. It also pins down that the text is measured without kerning: a pair of letters is as
    // wide as its two characters.
    float sum = 0;
    for (const char* p = text; *p != 0; ++p)
        sum += fPainter->GetCharWidth(uint8_t(*p), kCharSetAnsi);
    EXPECT_EQ(fPainter->GetTextWidth(Text(text)), sum);
    double cached = 0;
    for (const char* p = text; *p != 0; ++p)
        cached += fPainter->GetCachedCharWidth(uint8_t(*p), 1.0);
    EXPECT_EQ(cached, double(sum));
    // A count of zero and a null pointer both measure as 0; in the second case the count of 5 is
    // not used to read anything.
    EXPECT_EQ(fPainter->MeasureText(text, 0, kCharSetAnsi, 1.0), 0.0);
    EXPECT_EQ(fPainter->MeasureText(nullptr, 5, kCharSetAnsi, 1.0), 0.0);
    EXPECT_EQ(fPainter->GetTextWidth(Text("")), 0.0f);
    // Under a device factor the width is in painter units.
    fPainter->SetDeviceScale(2.0, 2.0);
    // The sum was taken before the scale was set, so it is in device pixels, and a factor of 2
    // halves it in painter units.
    EXPECT_EQ(fPainter->GetTextWidth(Text(text)), sum / 2);
}

TEST_F(PainterTextTest, MacRomanAndAnsiTextIsConvertedFirst)
{
    // One character in its three encodings. The bytes differ between Mac Roman and ANSI except for
    // the plain W, so a text measured in the wrong set would find another character.
    struct Case {
        uint8_t mac;
        uint8_t ansi;
        uint16_t unit;
    };
    const Case cases[] = {
        {0x8E, 0xE9, 0x00E9},   // e acute
        {0x9A, 0xF6, 0x00F6},   // o diaeresis
        {0xA7, 0xDF, 0x00DF},   // sharp s
        {'W', 'W', 'W'},
    };
    for (const Case& c : cases) {
        const double unicode = fPainter->MeasureText(&c.unit, 1, kCharSetUnicode, 1.0);
        // Rules out that the comparisons below hold merely because nothing was measured at all.
        EXPECT_GT(unicode, 0) << c.unit;
        EXPECT_EQ(fPainter->MeasureText(&c.mac, 1, kCharSetMacRoman, 1.0), unicode) << c.unit;
        EXPECT_EQ(fPainter->MeasureText(&c.ansi, 1, kCharSetAnsi, 1.0), unicode) << c.unit;
        EXPECT_EQ(fPainter->GetCharWidth(c.mac, kCharSetMacRoman), float(unicode)) << c.unit;
    }
    // Drawing a Mac string moves the pen as its UTF-16 form does.
    VMacStr<32> mac;
    // Four letters, a space and a sharp s, with two bytes above 0x7F that need the Mac table. The
    // buffer of 8 units leaves room for the closing zero after the 6 characters.
    const uint8_t macBytes[] = {'c', 'a', 'f', 0x8E, ' ', 0xA7};
    mac.FromChars(macBytes, 0, 6, kCharSetMacRoman);
    UniChar converted[8] = {};
    mac.ToUniCString(converted, 8);
    EXPECT_EQ(converted[3], 0x00E9);
    fPainter->MovePenTo(10, 40, true);
    fPainter->DrawText(mac);
    double macX = 0;
    double y = 0;
    fPainter->GetPenPosition(&macX, &y);
    fPainter->MovePenTo(10, 80, true);
    fPainter->DrawChars(converted, 6, kCharSetUnicode, 1.0);
    double uniX = 0;
    fPainter->GetPenPosition(&uniX, &y);
    EXPECT_EQ(macX, uniX);
    // The width is put together from the three plain letters and the last three units. That is
    // allowed because widths add up, as the test above shows.
    EXPECT_EQ(macX, 10 + Width("caf") + fPainter->MeasureText(converted + 3, 3, kCharSetUnicode, 1.0));
}

TEST_F(PainterTextTest, TextBlocksMeasureTheirLines)
{
    const int32_t lineHeight = fPainter->GetLineHeight();
    struct Case {
        const char* text;
        int32_t width;   // in: the wrapping width
        bool wrap;
        int32_t lines;
        const char* widest;
    };
    // A carriage return ends a line, and one followed by a line feed counts as a single break, so
    // the second row has three lines. At exactly the width of "alpha beta" those two words share a
    // line. At the width of "gamma", the widest word, each word gets a line of its own.
    const Case cases[] = {
        {"one line", 0, false, 1, "one line"},
        {"first\rsecond line\r\nthird", 0, false, 3, "second line"},
        {"alpha beta gamma", 1000, true, 1, nullptr},
        {"alpha beta gamma", -1, true, 2, nullptr},   // -1: the width of "alpha beta"
        {"alpha beta gamma", -2, true, 3, nullptr},   // -2: the width of "gamma"
    };
    for (const Case& c : cases) {
        const std::u16string text = U(c.text);
        int32_t width = c.width;
        // The negative widths are marks in the table only. They are replaced by measured ones
        // here, since the table cannot know the font's widths.
        if (width == -1)
            width = Width("alpha beta");
        else if (width == -2)
            width = Width("gamma");
        int32_t height = -1;
        // Width goes in as the wrapping limit and comes back as the measured width. The -1 stands
        // for the text's length, which is then found by the closing zero.
        fPainter->MeasureTextBlock(Units(text), -1, &width, &height, c.wrap);
        EXPECT_EQ(height, c.lines * lineHeight) << c.text;
        if (!c.wrap) {
            EXPECT_EQ(width, Width(c.widest)) << c.text;
        }
    }
    // Both start at 50 so that the zeros below prove the call wrote them. The temporary string
    // lives until the end of the call's full expression, long enough for the pointer into it.
    int32_t width = 50;
    int32_t height = 50;
    fPainter->MeasureTextBlock(Units(U("")), -1, &width, &height, false);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(InkOf().count, 0) << "measuring draws nothing";
}

// --- drawing at the pen ---

TEST_F(PainterTextTest, DrawingAdvancesThePenByTheTextWidth)
{
    fPainter->MovePenTo(20, 50, true);
    fPainter->DrawText(Text("Pen moves"));
    double x = 0;
    double y = 0;
    fPainter->GetPenPosition(&x, &y);
    EXPECT_EQ(x, 20 + Width("Pen moves"));
    EXPECT_EQ(y, 50);
    const Ink ink = InkOf();
    // The four bounds below would also hold for an empty Ink, whose left starts at the largest and
    // right at the smallest value, so a blank bitmap has to be ruled out first.
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 20 + Width("Pen moves") + 1);
    // The pen's y is the baseline: ink may reach down by the descent and up by the ascent from 50.
    EXPECT_LE(ink.bottom, 50 + fPainter->GetFontDescent());
    EXPECT_GE(ink.top, 50 - fPainter->GetFontAscent());

    // The origin moves the drawing, not the pen.
    Clear();
    // The guard holds until the end of the test body and so ends before TearDown destroys the
    // painter it refers to.
    VPainterOriginGuard origin(*fPainter, 100, 30);
    fPainter->MovePenTo(0, 50, true);
    fPainter->DrawText(Text("x"));
    fPainter->GetPenPosition(&x, &y);
    EXPECT_EQ(x, Width("x"));
    EXPECT_GE(InkOf().left, 100);
    // The baseline now lies at 30 + 50 = 80. Without the vertical origin the letter would stand on
    // 50 and its top would come out above 60.
    EXPECT_GE(InkOf().top, 60);
}

TEST_F(PainterTextTest, TurnedTextRunsAlongItsAngle)
{
    // Measured before the turn, while the text still runs horizontally; turned by 90 degrees it
    // becomes the height of the ink.
    const int32_t width = Width("Turned text");
    fPainter->SetTextAngle(90.0f);
    fPainter->MovePenTo(150, 140, true);
    fPainter->DrawText(Text("Turned text"));
    const Ink ink = InkOf();
    ASSERT_FALSE(ink.Empty());
    EXPECT_NEAR(ink.Height(), width, 3);
    EXPECT_LE(ink.Width(), fPainter->GetLineHeight());
    // At 90 degrees the text climbs from the pen, with the baseline on x = 150 and the letters to
    // its left. Hence the ink ends at about 150 on the right and at about 140 at the bottom.
    EXPECT_LE(ink.right, 151);
    EXPECT_NEAR(ink.bottom, 140, 2);
    double x = 0;
    double y = 0;
    fPainter->GetPenPosition(&x, &y);
    EXPECT_EQ(x, 150);
    // The pen follows the baseline upwards by the text's width. The tolerance of 1 allows for
    // rounding along the turned direction, while x must not move at all.
    EXPECT_NEAR(y, 140 - width, 1);
}

// --- a reference device ---

// A session whose printer context the test chooses.
class ChosenDCSession : public VPrintSession_Root {
public:
    // Returns whatever the test put into dc, null included, so a test can change the context
    // between two calls.
    NativeDCRef GetPrinterDC() override { return dc; }
    // Not owned: the fixture or the test creates the context and deletes it.
    NativeDCRef dc = nullptr;
};

class ReferenceDeviceTest : public PainterTextTest {
protected:
    void SetUp() override
    {
        // The base comes first, since it makes the screen DC and the painter. The reference then
        // gets 192 dots per inch, twice the screen's resolution, which is where the ratios of 2
        // come from.
        PainterTextTest::SetUp();
        fSession.dc = NativeDCCreateMemory();
        NativeDCSetResolution(fSession.dc, 192, 192);
    }

    void TearDown() override
    {
        // The painter may still have the session as its reference, so it goes before the session's
        // context does. The base's TearDown resets the pointer once more, which does nothing on an
        // empty one.
        fPainter.reset();
        NativeDCTextForget(fSession.dc);
        NativeDCDelete(fSession.dc);
        PainterTextTest::TearDown();
    }

    VPrintSession_Root* Session() { return &fSession; }

    ChosenDCSession fSession;
};

TEST_F(ReferenceDeviceTest, TheReferenceGivesRatiosAndItsOwnFont)
{
    fPainter->SetReferenceDevice(Session());
    EXPECT_EQ(fPainter->GetReferenceDevice(), Session());
    EXPECT_EQ(fPainter->GetReferenceRatioX(), 2.0);
    EXPECT_EQ(fPainter->GetReferenceRatioY(), 2.0);
    // The session learns of its client here: after the update its context carries a font and
    // ClientPainter names this painter.
    fPainter->UpdateFont(kFontDirtyGdi, 1.0);
    EXPECT_EQ(fSession.ClientPainter(), fPainter.get());
    NativeFontDescription reference;
    NativeFontGetDescription(NativeDCGetFont(fSession.dc), &reference);
    // The same 12 points on each device: 12 * 192 / 72 = 32 on the reference and 12 * 96 / 72 = 16
    // on the screen.
    EXPECT_EQ(reference.height, -32);
    EXPECT_EQ(FontDescription().height, -16);
    // The buffer's size follows the reference's resolution.
    EXPECT_EQ(fPainter->GetFontBuffer()->GetPixelSize(), 32);

    // Measuring goes through the reference, in screen pixels.
    const double width = fPainter->MeasureText("Wide", 4, kCharSetAnsi, 1.0);
    int32_t referenceWidth = 0;
    const std::u16string wide = U("Wide");
    NativeDCGetTextExtent(fSession.dc, Units(wide), 4, &referenceWidth, nullptr);
    // The reference's pixels divided by the ratio. The division is in floating point, as an odd
    // reference width measures as a half screen pixel and is not rounded.
    EXPECT_EQ(width, referenceWidth / 2.0);

    fPainter->ReleaseReferenceDevice();
    EXPECT_EQ(fPainter->GetReferenceDevice(), nullptr);
    EXPECT_EQ(fPainter->GetReferenceRatioX(), 1.0);
    EXPECT_EQ(fSession.ClientPainter(), nullptr);
    // Releasing selects the stock font again, so the reference context no longer holds a font that
    // belongs to the painter.
    EXPECT_EQ(NativeDCGetFont(fSession.dc), NativeStockFont(NativeStockFontKind::kSystem));
}

// The virtual printer measures on a context of its own at the page's
// resolution, kept for the session's life; the root session has no
// printer, and a painter given it measures on its own context.
TEST_F(ReferenceDeviceTest, ThePdfPrinterMeasuresOnItsOwnContext)
{
    VPdfPrintSession pdf;
    NativeDCRef information = pdf.GetPrinterDC();
    ASSERT_NE(information, nullptr);
    // A second call has to hand out the same context; one created per call would lose the font the
    // painter selected into the first.
    EXPECT_EQ(pdf.GetPrinterDC(), information);
    EXPECT_EQ(NativeDCGetFont(information), NativeStockFont(NativeStockFontKind::kSystem));
    fPainter->SetReferenceDevice(&pdf);
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    EXPECT_EQ(pdf.ClientPainter(), fPainter.get());
    // A ratio of 1 means the page's resolution equals the screen DC's, so the width measured on
    // the context needs no conversion below.
    EXPECT_EQ(fPainter->GetReferenceRatioX(), 1.0);
    int32_t measured = 0;
    const std::u16string wide = U("Wide");
    NativeDCGetTextExtent(information, Units(wide), 4, &measured, nullptr);
    EXPECT_EQ(fPainter->MeasureText("Wide", 4, kCharSetAnsi, 1.0), double(measured));
    // The session is a local of this test and is gone before TearDown runs, so the painter has to
    // let go of it here.
    fPainter->ReleaseReferenceDevice();
    EXPECT_EQ(pdf.ClientPainter(), nullptr);

    VPrintSession_Root root;
    EXPECT_EQ(root.GetPrinterDC(), nullptr);
    fPainter->SetReferenceDevice(&root);
    // Without a printer context there is nothing to form a ratio with, and it stays at 1.
    EXPECT_EQ(fPainter->GetReferenceRatioX(), 1.0);
    fPainter->ReleaseReferenceDevice();
}

TEST_F(ReferenceDeviceTest, DeviceScalingKeepsTheReferenceAway)
{
    // The order is the point: with a device scale already in force, setting a reference is ignored
    // and the getter stays null.
    fPainter->SetDeviceScale(2.0, 2.0);
    fPainter->SetReferenceDevice(Session());
    EXPECT_EQ(fPainter->GetReferenceDevice(), nullptr);
}

TEST_F(ReferenceDeviceTest, AnotherClientMakesThePainterTakeTheDCAgain)
{
    fPainter->SetReferenceDevice(Session());
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    // Another painter measured through the session on a new DC.
    NativeDCRef other = NativeDCCreateMemory();
    NativeDCSetResolution(other, 288, 288);
    // Kept so that the session can be given its own context back; the fixture's TearDown deletes
    // whatever fSession.dc holds.
    NativeDCRef first = fSession.dc;
    fSession.dc = other;
    (void)fSession.SetClientPainter(nullptr);   // as another painter's release leaves it
    // Called for its side effect. Asking for a metric makes the painter notice that it is no
    // longer the session's client, take the context again and work out the ratio anew, 288 / 96 =
    // 3, with a font of 12 * 288 / 72 = 48.
    fPainter->GetFontAscent();
    EXPECT_EQ(fPainter->GetReferenceRatioX(), 3.0);
    NativeFontDescription reference;
    NativeFontGetDescription(NativeDCGetFont(other), &reference);
    EXPECT_EQ(reference.height, -48);
    // Released while the second context still exists, so that the painter's font is taken out of
    // it before it is deleted.
    fPainter->ReleaseReferenceDevice();
    fSession.dc = first;
    NativeDCTextForget(other);
    NativeDCDelete(other);
}

TEST_F(ReferenceDeviceTest, TheAdvanceRemainderCarriesFromRunToRun)
{
    fPainter->SetReferenceDevice(Session());
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    // A character whose reference width is odd advances by half pixels.
    uint16_t unit = 0;
    int32_t referenceWidth = 0;
    // The search ends at the first letter of odd width. The loop condition is checked before the
    // next letter is measured, so referenceWidth still belongs to the letter found.
    for (uint16_t c = 'a'; c <= 'z' && unit == 0; ++c) {
        NativeDCGetTextExtent(fSession.dc, &c, 1, &referenceWidth, nullptr);
        if (referenceWidth % 2 == 1)
            unit = c;
    }
    ASSERT_NE(unit, 0) << "no letter of odd reference width";
    fPainter->MovePenTo(10, 50, true);
    fPainter->DrawChars(&unit, 1, kCharSetUnicode, 1.0);
    double x1 = 0;
    double y = 0;
    fPainter->GetPenPosition(&x1, &y);
    // With a reference width of 17 the run is 8.5 pixels wide. The pen moves by 9, and the half
    // pixel too much is kept as -0.5. The second run then moves it by 8.5 - 0.5 = 8, which makes
    // 17 in all and leaves nothing over.
    EXPECT_EQ(x1, 10 + (referenceWidth + 1) / 2);
    EXPECT_EQ(fPainter->GetAdvanceRemainder(), -0.5f);
    fPainter->DrawChars(&unit, 1, kCharSetUnicode, 1.0);
    double x2 = 0;
    fPainter->GetPenPosition(&x2, &y);
    EXPECT_EQ(x2, 10 + referenceWidth) << "two half-pixel runs move the pen by their sum";
    EXPECT_EQ(fPainter->GetAdvanceRemainder(), 0.0f);
    // Moving the pen with reset forgets the remainder.
    fPainter->DrawChars(&unit, 1, kCharSetUnicode, 1.0);
    // The third run left a remainder of -0.5 again. The true argument drops it, so a new line does
    // not start with the rounding of the last one.
    fPainter->MovePenTo(10, 50, true);
    EXPECT_EQ(fPainter->GetAdvanceRemainder(), 0.0f);
}

TEST_F(ReferenceDeviceTest, ALineKeepsTheReferenceWidth)
{
    fPainter->SetReferenceDevice(Session());
    const std::u16string text = U("Layout measured on the printer");
    int32_t referenceWidth = 0;
    // The session's context has to carry the painter's font before the test measures on it
    // directly.
    fPainter->UpdateFont(kFontDirtyAll, 1.0);
    NativeDCGetTextExtent(fSession.dc, Units(text), int32_t(text.size()), &referenceWidth, nullptr);
    fPainter->MovePenTo(5, 60, true);
    fPainter->DrawChars(text.data(), int32_t(text.size()), kCharSetUnicode, 1.0);
    double x = 0;
    double y = 0;
    fPainter->GetPenPosition(&x, &y);
    // The pen stands on whole pixels while the reference width may end on a half, so the two may
    // differ by up to the carried remainder.
    EXPECT_NEAR(x, 5 + referenceWidth / 2.0, 0.5);
    const Ink ink = InkOf();
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, int32_t(x) + 2);
}

// --- text in a box ---

TEST_F(PainterTextTest, NothingIsDrawnInAnEmptyBox)
{
    // Three ways to have nothing to draw: no width, no height, and no text in a box that would
    // have room.
    fPainter->DrawTextInBox(Text("text"), 0, 0, 10, 10, 0, 40, true);
    fPainter->DrawTextInBox(Text("text"), 0, 0, 10, 10, 100, 0, false);
    fPainter->DrawTextInBox(Text(""), 0, 0, 10, 10, 100, 40, false);
    EXPECT_EQ(InkOf().count, 0);
}

TEST_F(PainterTextTest, BoxAlignmentPlacesTheLine)
{
    const int32_t width = Width("Box");
    const int32_t lineHeight = fPainter->GetLineHeight();
    struct Case {
        int16_t horizontal;
        int16_t vertical;
        int32_t left;   // the drawn line's start and top for a box (20, 20, 200, 100)
        int32_t top;
    };
    // 0, 1 and 2 are left, centre and right across, and top, centre and bottom down. The box spans
    // 20 to 220 and 20 to 120. A line on the left starts one pixel inside, at 21, while one on the
    // right ends at the box's edge, so it starts at 220 - width.
    const Case cases[] = {
        {0, 0, 21, 20},
        {2, 0, 220 - width, 20},
        {1, 1, 20 + (200 - width) / 2, 20 + (100 - lineHeight) / 2},
        {0, 2, 21, 120 - lineHeight},
    };
    for (const Case& c : cases) {
        Clear();
        fPainter->DrawTextInBox(Text("Box"), c.horizontal, c.vertical, 20, 20, 200, 100, true);
        const Ink ink = InkOf();
        ASSERT_FALSE(ink.Empty());
        EXPECT_GE(ink.left, c.left) << c.horizontal << "," << c.vertical;
        EXPECT_LE(ink.right, c.left + width + 1) << c.horizontal << "," << c.vertical;
        EXPECT_GE(ink.top, c.top) << c.horizontal << "," << c.vertical;
        EXPECT_LE(ink.bottom, c.top + lineHeight) << c.horizontal << "," << c.vertical;
    }
}

TEST_F(PainterTextTest, ALineTooWideEndsWithAnEllipsis)
{
    // Courier New maps to Liberation Mono: every character one cell wide.
    struct Case {
        double size;        // absolute pixels
        int32_t cells;      // the box's width in cells
        int32_t fit;        // characters drawn before the ellipsis
        int32_t dots;       // ellipsis cells: 1 for U+2026, 3 for full stops
    };
    const Case cases[] = {
        {10, 8, 7, 1},    // a cell of 6 pixels: the ellipsis glyph
        {20, 5, 4, 1},
        {6, 8, 5, 3},     // a cell of 4 pixels: three full stops
        {10, 10, 10, 0},  // a box one pixel wider than the text: no ellipsis
    };
    fPainter->SetFontName(Text("Courier New"));
    for (const Case& c : cases) {
        Clear();
        fPainter->SetFontSize(c.size, true);
        // Measured after the size is set, as the cell changes with it: 6 pixels at size 10, 4 at
        // size 6.
        const int32_t cell = Width("a");
        const int32_t boxWidth = c.cells * cell;
        const VStr<255> text = Text("abcdefghij");
        fPainter->DrawTextInBox(text, 0, 0, 10, 10, c.dots == 0 ? boxWidth + 1 : boxWidth, 60, true);
        const Ink ink = InkOf();
        ASSERT_FALSE(ink.Empty()) << c.size;
        // In the first row 7 characters and the ellipsis glyph fill the 8 cells; in the third, 5
        // characters and 3 full stops do. Text that fits whole takes its 10 cells.
        const int32_t cells = c.dots == 0 ? 10 : c.fit + c.dots;
        // The ink ends within the last drawn cell.
        EXPECT_GT(ink.right, 11 + (cells - 1) * cell) << c.size << " in " << c.cells;
        EXPECT_LE(ink.right, 11 + cells * cell + 1) << c.size << " in " << c.cells;
        EXPECT_LE(ink.right, 10 + boxWidth + 2) << c.size;
    }
}

TEST_F(PainterTextTest, WrappedTextBreaksAfterSpacesAndStaysInTheBox)
{
    const int32_t lineHeight = fPainter->GetLineHeight();
    struct Case {
        const char* text;
        const char* fitting;   // the box is as wide as this text
        int32_t lines;
    };
    // In the third row the trailing space no longer fits, so the first line breaks after "aaa ",
    // and the remaining two words fill the second. In the last row there is no space to break at
    // within the width, so the rest of the text stays on one line.
    const Case cases[] = {
        {"aaa aaa aaa", "aaa aaa aaa+", 1},
        {"aaa aaa aaa", "aaa aaa ", 2},
        {"aaa aaa aaa", "aaa aaa", 2},     // the rest after "aaa " fits whole
        {"aaa aaa aaa", "aaa ", 3},
        {"aaaaaaaaaaaa aaa", "aaa ", 1},   // no space fits: the rest, cut by the box
    };
    for (const Case& c : cases) {
        Clear();
        const int32_t boxWidth = Width(c.fitting);
        // Five line heights are more than any row needs, so the box's height cannot cut a line off
        // the count.
        const int32_t boxHeight = 5 * lineHeight;
        fPainter->DrawTextInBox(Text(c.text), 0, 0, 20, 10, boxWidth, boxHeight, false);
        // Count the line slots with ink.
        int32_t lines = 0;
        for (int32_t n = 0; n < 5; ++n)
            lines += InkOf(0, 10 + n * lineHeight, kWidth, 10 + (n + 1) * lineHeight).Empty() ? 0 : 1;
        EXPECT_EQ(lines, c.lines) << c.text << " in " << boxWidth;
        const Ink ink = InkOf();
        EXPECT_GE(ink.left, 20) << c.text;
        EXPECT_LE(ink.right, 20 + boxWidth) << c.text;
        EXPECT_LE(ink.bottom, 10 + boxHeight) << c.text;
    }
}

TEST_F(PainterTextTest, WrappedTextIsClippedToTheBox)
{
    const int32_t lineHeight = fPainter->GetLineHeight();
    // Aligned to the right and the bottom in a box only two lines high. The seven words need more
    // lines than that, so any ink beyond the four edges would mean the clipping failed.
    fPainter->DrawTextInBox(Text("one two three four five six seven"), 2, 2, 40, 30, Width("three "),
        lineHeight * 2, false);
    const Ink ink = InkOf();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 40);
    EXPECT_LE(ink.right, 40 + Width("three "));
    EXPECT_GE(ink.top, 30);
    EXPECT_LE(ink.bottom, 30 + lineHeight * 2);
}

// --- text in a frame rectangle ---

TEST_F(PainterTextTest, FrameRectTextIsAlignedAndClipped)
{
    const int32_t lineHeight = fPainter->GetLineHeight();
    const std::u16string text = U("framed words wrap here");
    // The 2 extra pixels make up for the pixel the frame takes on each side, so exactly "framed
    // words" fits on the first line.
    VRect frame(30, 20, Width("framed words") + 2, 4 * lineHeight);
    fPainter->DrawTextInFrameRect(Units(text), -1, 0, 2, true, frame);
    Ink ink = InkOf();
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 31);
    EXPECT_LE(ink.right, 30 + frame.Width() - 1);
    // Two lines at the bottom of the frame.
    EXPECT_GE(ink.top, 20 + 4 * lineHeight - 1 - 2 * lineHeight);
    EXPECT_LE(ink.bottom, 20 + 4 * lineHeight - 1);

    // Centred and taller than the frame: nothing leaves the frame.
    Clear();
    // One line high, while the text needs several at this width. Centring would let them stick out
    // both above and below, so both edges are put to the test.
    VRect small(30, 20, 60, lineHeight);
    fPainter->DrawTextInFrameRect(Units(text), -1, 1, 1, true, small);
    ink = InkOf();
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.bottom, 20 + lineHeight - 1);
    EXPECT_GE(ink.left, 31);
    EXPECT_LE(ink.right, 89);
}

TEST_F(PainterTextTest, TurnedFrameRectLinesRunAlongTheFrame)
{
    const int32_t width = Width("up");
    struct Case {
        float angle;
        int16_t horizontal;
    };
    // Alignment follows the text's own direction, not the screen's: at 90 degrees, 0 means the
    // bottom of the frame and 2 its top. The frame itself stays unturned, so the four bounds are
    // the same in each row.
    const Case cases[] = {{90.0f, 0}, {90.0f, 2}, {-90.0f, 0}, {180.0f, 0}};
    for (const Case& c : cases) {
        Clear();
        fPainter->SetTextAngle(c.angle);
        VRect frame(100, 20, 60, 100);   // device box (101, 20) to (159, 119)
        const std::u16string text = U("up");
        fPainter->DrawTextInFrameRect(Units(text), -1, c.horizontal, 0, false, frame);
        const Ink ink = InkOf();
        ASSERT_FALSE(ink.Empty()) << c.angle;
        EXPECT_GE(ink.left, 101) << c.angle;
        EXPECT_LE(ink.right, 159) << c.angle;
        EXPECT_GE(ink.top, 20) << c.angle;
        EXPECT_LE(ink.bottom, 119) << c.angle;
        if (c.angle == 90.0f && c.horizontal == 0) {
            EXPECT_NEAR(ink.bottom, 119, 2);   // starts at the bottom, top facing left
            EXPECT_LE(ink.left, 101 + fPainter->GetLineHeight());
        } else if (c.angle == 90.0f) {
            EXPECT_NEAR(ink.top, 20, 2);       // ends at the top
        } else if (c.angle == -90.0f) {
            EXPECT_NEAR(ink.top, 20, 2);       // starts at the top, top facing right
            EXPECT_GE(ink.right, 159 - fPainter->GetLineHeight());
        } else {
            EXPECT_NEAR(ink.right, 159, 2);    // starts at the right, upside down at the bottom
            EXPECT_NEAR(ink.Width(), width, 3);
            EXPECT_GE(ink.top, 119 - fPainter->GetLineHeight() - 1);
        }
    }
}

// --- failures ---

TEST_F(PainterTextTest, WithoutFontRecordsNothingIsMeasuredOrDrawn)
{
    VSystem* saved = gSystem;
    gSystem = nullptr;
    {
        // Created and destroyed while gSystem is null, so its whole life passes without the
        // system. The block holds only EXPECT checks: an ASSERT would leave the function before
        // gSystem is put back.
        VPainter painter(fDC, true);
        EXPECT_EQ(painter.GetTextWidth(Text("text")), 0.0f);
        painter.MovePenTo(10, 40, true);
        painter.DrawText(Text("text"));
        painter.DrawTextInBox(Text("text"), 0, 0, 10, 10, 100, 40, true);
    }
    gSystem = saved;
    EXPECT_EQ(InkOf().count, 0);
}

// Wrapped text measured as the form drawing breaks it: lines end at
// carriage returns and at word ends within the width limit.
TEST_F(PainterTextTest, WrappedTextIsMeasuredLineByLine)
{
    VPainter& painter = *fPainter;
    // GetFontLeading is the negated external leading, so with a positive external leading the
    // maximum adds nothing here, and the line is the ascent plus the descent plus one pixel.
    const int32_t lineHeight = painter.GetFontAscent() + painter.GetFontDescent()
        + std::max<int32_t>(0, painter.GetFontLeading()) + 1;
    const auto width = [&painter](const char* text) {
        return int32_t(painter.MeasureText(text, int32_t(std::strlen(text)), 0, 1.0));
    };
    const int16_t wide = 1000;
    // No text or a limit of 0 gives no lines. A carriage return at the end adds no line, but two
    // in a row leave an empty one that counts: "ab", nothing, "cd" make three. In the last row the
    // limit has room for "one two", so "three" goes to the second line.
    const struct {
        const char* text;
        int16_t limit;
        int32_t lines;
        int32_t widest;   // the widest line's width + 1; 0 for nothing measured
    } cases[] = {
        {"", wide, 0, 0},
        {"ab", 0, 0, 0},
        {"ab", wide, 1, width("ab") + 1},
        {"ab\rlonger", wide, 2, width("longer") + 1},
        {"ab\r", wide, 1, width("ab") + 1},
        {"ab\r\rcd", wide, 3, width("ab") + 1},
        {"one two three", int16_t(width("one two") + 2), 2, width("one two") + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both start at -1, a value no measurement gives, so the zeros expected for the first two
        // rows must have been written by the call.
        int16_t widest = -1;
        int16_t total = -1;
        // The return value is the height of one line and holds even when nothing was measured; the
        // height of the whole text comes back through total.
        EXPECT_EQ(MeasureWrappedText(painter, c.text, int16_t(std::strlen(c.text)), &widest, &total, c.limit),
            lineHeight);
        EXPECT_EQ(total, c.lines * lineHeight);
        EXPECT_EQ(widest, c.widest);
    }
}

} // namespace

namespace paintertextwrap {

// Wrapped text is drawn in UTF-16: a character that the ANSI code page
// lacks (an omega) keeps its own glyph, as on one line, and is no
// replacement mark.
TEST_F(PainterTextTest, WrappedTextKeepsCharactersOutsideTheAnsiCodePage)
{
    // Clears the bitmap, draws the one character and returns the number of inked pixels. The count
    // serves as the glyph's fingerprint: equal counts are taken for the same glyph, different ones
    // for different glyphs.
    const auto inkOf = [this](const UniChar* units, bool wrap) {
        Clear();
        VStr<255> text;
        text.FromUniCString(units);
        fPainter->DrawTextInBox(text, 0, 0, 20, 10, 60, 4 * fPainter->GetLineHeight(), wrap);
        return InkOf().count;
    };
    const UniChar omega[] = {0x03A9, 0};
    const UniChar question[] = {'?', 0};
    // Kept as a number because each further call wipes the bitmap. The check for more than 0 comes
    // first, as two blank drawings would also be equal.
    const int32_t wrapped = inkOf(omega, true);
    EXPECT_GT(wrapped, 0);
    EXPECT_EQ(wrapped, inkOf(omega, false)) << "the same glyph wrapped or not";
    EXPECT_NE(wrapped, inkOf(question, true)) << "not the replacement mark";
}

} // namespace paintertextwrap
