// The painter's state on a small bitmap: attaching and detaching, nested
// use, colours with the palette rule and colour indexes, the look table,
// the transform with its truncation, origin and scale stacks, brushes of the
// pattern table, pens of each kind, transfer modes, the clip stack and
// frames, pen location and reset.
#include "framework/graphics/VPainter.h"

#include "framework/graphics/GraphicsWindowLayer.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"
#include "framework/graphics/VRegion.h"
#include "framework/util/LookTable.h"
#include "platform/toolbox/TbPalette.h"
#include "framework/graphics/tests/PainterTestSupport.h"

#include <cstring>

// The line selection is private to the painter (its shapes pair it); this
// test nests it by hand to change the pen while the old one is selected.
struct VPainterSelectionProbe {
    // Begin and end calls have to pair up, with the same nullBrush argument, or the selections of
    // the device context would not return to the prepared ones.
    static void BeginLine(VPainter& painter) { painter.BeginLine(/*nullBrush=*/true); }
    static void EndLine(VPainter& painter) { painter.EndLine(/*nullBrush=*/true); }
};

namespace {

using namespace paintertest;

// --- attaching ---

TEST_F(PainterTest, AttachingPreparesTheDCAndInstallsTheDefaults)
{
    EXPECT_EQ(fPainter->GetDC(), fDC);
    EXPECT_FALSE(fPainter->IsBuffering());
    // The fixture's painter was attached with preparation, which counts as one use. An unprepared
    // painter starts at 0, as a later test shows.
    EXPECT_EQ(fPainter->GetUseCount(), 1);
    EXPECT_EQ(fPainter->GetBackColor(), kWhite);
    EXPECT_EQ(fPainter->GetFillColor(), kBlack);
    EXPECT_EQ(fPainter->GetLineColor(), kBlack);
    EXPECT_EQ(fPainter->GetTextColor(), kBlack);
    EXPECT_EQ(fPainter->GetCopyBackColor(), kWhite);
    EXPECT_EQ(fPainter->GetCopyForeColor(), kBlack);
    EXPECT_EQ(fPainter->GetLineSize(), 1.0);
    EXPECT_EQ(fPainter->GetTransferMode(), kTransferCopy);
    EXPECT_EQ(fPainter->GetTextMode(), kTextTransparent);
    uint8_t rows[8];
    fPainter->GetFillPatternBits(rows);
    EXPECT_EQ(std::memcmp(rows, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 0);
    EXPECT_EQ(NativeDCGetTextAlign(fDC), kNativeTextAlignBaseline | kNativeTextAlignUpdateCP);
    ExpectPreparedSelections();
}

TEST_F(PainterTest, DetachingPutsTheDCBackAsItWas)
{
    // A second device context on the same bitmap is given colours and an origin unlike a new
    // context's. Values equal to the defaults could not tell restoring from resetting.
    NativeDCRef dc = NativeDCCreateForBitmap(fBitmap);
    NativeDCSetTextColor(dc, 0x123456);
    NativeDCSetBackColor(dc, 0x654321);
    NativeDCSetViewportOrigin(dc, 2, 3, nullptr, nullptr);
    const int32_t serial = fPainter->GetSerial();
    {
        VPainter painter(dc, true);
        EXPECT_GT(painter.GetSerial(), serial);
        painter.FillRectXYWH(0, 0, 2, 2);   // installs colours and selects its objects
        // The origin is changed behind the painter's back, and detaching must still answer (2, 3).
        // So the origin is put back from what was found on attaching, not left as the last caller
        // set it.
        NativeDCSetViewportOrigin(dc, 0, 0, nullptr, nullptr);
    }
    EXPECT_EQ(NativeDCGetTextColor(dc), 0x123456u);
    EXPECT_EQ(NativeDCGetBackColor(dc), 0x654321u);
    EXPECT_EQ(NativeDCGetTextAlign(dc), 0u);
    // A new device context holds the stock black pen and white brush. Finding them here shows that
    // the painter's own objects are no longer selected after it has gone.
    EXPECT_EQ(NativeDCGetPen(dc), NativeStockPen(NativeStockPenKind::kBlack));
    EXPECT_EQ(NativeDCGetBrush(dc), NativeStockBrush(NativeStockBrushKind::kWhite));
    int32_t x = 0, y = 0;
    NativeDCGetViewportOrigin(dc, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    NativeDCDelete(dc);
}

TEST_F(PainterTest, UnpreparedPaintersLeaveTheDCAlone)
{
    // Without preparation no default colours are installed. An unset colour has all its low 24
    // bits set and therefore reads as white, so a caller cannot tell the two apart by the getter.
    VPainter painter(fDC, false);
    EXPECT_EQ(painter.GetUseCount(), 0);
    EXPECT_EQ(painter.GetFillColor(), 0xFFFFFFu) << "unset colours read as their low 24 bits";
    uint8_t red = 0, green = 0, blue = 0;
    painter.GetFillColorParts(&red, &green, &blue);
    EXPECT_EQ(red, 0xFF);
}

TEST_F(PainterTest, BeginUseDrawsFromTheDeviceOriginAndEndUseRestores)
{
    VPainter painter(fDC, false);
    VPainterOriginGuard origin(painter, 5, 4);
    // The fixture's painter has already set the alignment on this shared device context. It is
    // cleared here so that the use guard's own change, and its undoing, can be seen.
    NativeDCSetTextAlign(fDC, 0);
    {
        VPainterUseGuard use(painter, nullptr);
        EXPECT_EQ(painter.GetOriginX(), 0);
        EXPECT_EQ(painter.GetOriginY(), 0);
        EXPECT_EQ(NativeDCGetTextAlign(fDC), kNativeTextAlignBaseline | kNativeTextAlignUpdateCP);
        {
            VPainterUseGuard nested(painter, nullptr);   // nothing new
            // The origin (5, 4) is set aside during the use, so this pixel lands at (0, 0). The
            // check after the guards have gone looks for it there.
            painter.FillRectXYWH(0, 0, 1, 1);
        }
        // Leaving the nested use must not end the outer one. The count reaches 0, and the origin
        // and alignment return, only when the outer guard goes.
        EXPECT_EQ(painter.GetUseCount(), 1);
    }
    EXPECT_EQ(painter.GetUseCount(), 0);
    EXPECT_EQ(painter.GetOriginX(), 5);
    EXPECT_EQ(painter.GetOriginY(), 4);
    EXPECT_EQ(NativeDCGetTextAlign(fDC), 0u);
    EXPECT_EQ(At(0, 0), kBlack);
    // An extra EndUse must leave the count at 0. A count of -1 would make the next use look like a
    // nested one.
    painter.EndUse();   // unbalanced: ignored
    EXPECT_EQ(painter.GetUseCount(), 0);
}

// --- colours ---

TEST_F(PainterTest, PaletteDisplaysFlagColoursAndGettersDropTheFlag)
{
    ReleaseLooks();
    // The colour count and the palette are global, not part of a painter. They are set before this
    // painter is made and put back before the second one, which then shows the behaviour without a
    // flag.
    TbSetDeviceColorCount(256);
    TbSetLayerPalette(TbDefaultPalette());
    {
        VPainter painter(fDC, true);
        painter.SetFillColor(0x123456);
        // The high byte of the argument is replaced, not kept: 0xAB becomes the palette flag 0x02,
        // and the low 24 bits pass through. GetFillColor cuts that byte off, while GetLineColor
        // returns it, so the two getters cannot be compared directly on such a display.
        painter.SetLineColor(0xAB123456);
        EXPECT_EQ(painter.GetFillColor(), 0x123456u);
        EXPECT_EQ(painter.GetLineColor(), 0x02123456u) << "the line colour's getter keeps the flag";
        painter.FillRectXYWH(0, 0, 2, 2);
        EXPECT_EQ(At(0, 0), 0x123456u) << "the device draws the colour itself";
    }
    ReleaseLooks();
    TbSetDeviceColorCount(-1);
    TbSetLayerPalette(nullptr);
    VPainter painter(fDC, true);
    painter.SetLineColor(0x123456);
    EXPECT_EQ(painter.GetLineColor(), 0x123456u) << "no flag on a true-colour display";
}

TEST_F(PainterTest, ColourIndexesGoThroughTheLookHandler)
{
    fPainter->SetFillColorIndex(5);
    EXPECT_EQ(fPainter->GetFillColor(), 0x808080u) << "no look: the standard colours";
    fPainter->SetLineColorIndex(99);
    EXPECT_EQ(fPainter->GetLineColor(), 0xFFFFFFu) << "an unknown index (-1) keeps its low 24 bits";

    // The entry is filled before the new painter is made, so that the painter finds a handler and
    // takes even its default colours from it. The fixture's painter, used above, had none.
    SetLookObject(6, new VObject);
    struct StepAnswers final : LookObjectAnswers {
        // Each index gives a value that can be recognised: 0x010203 x 2 = 0x020406. Index 0 gives
        // 0, unlike the usual white back colour, so the default is seen to come from here.
        int32_t StandardColor(VObject*, int16_t index) override { return int32_t(0x010203 * index); }
        bool Font(VObject*, VObject*, int16_t, VString*, int16_t*, int16_t*, int16_t*) override { return false; }
    } answers;
    SetLookObjectAnswers(answers);
    VPainter painter(fDC, true);
    EXPECT_EQ(painter.GetBackColor(), 0u) << "index 0 through the handler";
    painter.SetTextColorIndex(2);
    EXPECT_EQ(painter.GetTextColor(), 0x020406u);
    // The answers object is a local of this test, so it has to be taken out before the function
    // returns. The checks above are EXPECTs for that reason too: a failing one still lets control
    // reach this line.
    ResetLookObjectAnswers();
    ReleaseLooks();
}

TEST_F(PainterTest, RGBSettersAndPartsUseWindowsByteOrder)
{
    // Red goes into the lowest byte: 0x11, 0x22, 0x33 become 0x332211. Reading the value as
    // 0xRRGGBB would swap red and blue.
    fPainter->SetFillRGB(0x11, 0x22, 0x33);
    EXPECT_EQ(fPainter->GetFillColor(), 0x332211u);
    uint8_t red = 0, green = 0, blue = 0;
    fPainter->GetFillColorParts(&red, &green, &blue);
    EXPECT_EQ(red, 0x11);
    EXPECT_EQ(green, 0x22);
    EXPECT_EQ(blue, 0x33);
    fPainter->SetTextRGB(1, 2, 3);
    EXPECT_EQ(fPainter->GetTextColor(), 0x030201u);
    fPainter->SetCopyForeRGB(4, 5, 6);
    EXPECT_EQ(fPainter->GetCopyForeColor(), 0x060504u);
}

TEST_F(PainterTest, SettingTheTextColourOrModeResetsTheInstalledColours)
{
    fPainter->FillRectXYWH(0, 0, 1, 1);
    // The mode records which colours are installed in the device context, so that repeated fills
    // need not set them again. Setters that could make them stale return it to kGdiModeNone, and
    // the next drawing call installs them afresh.
    EXPECT_EQ(fPainter->GetGdiMode(), kGdiModeFill);
    fPainter->SetTextColor(kRed);
    EXPECT_EQ(fPainter->GetGdiMode(), kGdiModeNone);
    // This second fill brings the mode back to kGdiModeFill. Without it the check after
    // SetTransferMode would only see the reset made by the text colour.
    fPainter->FillRectXYWH(0, 0, 1, 1);
    EXPECT_EQ(fPainter->SetTransferMode(kTransferXor), kTransferCopy);
    EXPECT_EQ(fPainter->GetGdiMode(), kGdiModeNone);
    EXPECT_EQ(fPainter->SetTextMode(kTextOpaque), kTextTransparent);
}

// --- look ---

TEST_F(PainterTest, SelectLookTakesEntryFourOrSix)
{
    VObject* four = new VObject;
    VObject* six = new VObject;
    // Two different objects make the choice visible. Both are in the table before the painter is
    // made, which starts with kind -1 and the object of entry 6.
    SetLookObject(4, four);
    SetLookObject(6, six);
    VPainter painter(fDC, true);
    EXPECT_EQ(painter.GetLookKind(), -1);
    EXPECT_EQ(painter.GetLookHandler(), six);
    struct Case {
        int16_t kind;
        int16_t kindAfter;
        VObject* handler;
    };
    // Kinds 1, 4 and 5 choose entry 4; the others listed choose entry 6. A negative kind is stored
    // as 0, so -1 is seen as the starting value and is not reached again through SelectLook.
    const Case cases[] = {
        {2, 2, six}, {5, 5, four}, {1, 1, four}, {4, 4, four}, {7, 7, six}, {0, 0, six}, {-2, 0, six}, {-5, 0, six},
    };
    int16_t current = painter.GetLookKind();
    for (const Case& c : cases) {
        // SelectLook returns the kind that was current before the call. One painter goes through
        // all rows, so each row also checks what the row before it stored: after -2 the next call
        // returns 0, not -2.
        EXPECT_EQ(painter.SelectLook(c.kind), current) << "kind " << c.kind;
        EXPECT_EQ(painter.GetLookKind(), c.kindAfter) << "kind " << c.kind;
        EXPECT_EQ(painter.GetLookHandler(), c.handler) << "kind " << c.kind;
        current = painter.GetLookKind();
    }
    ReleaseLooks();
}

// --- transform ---

TEST_F(PainterTest, TheTransformTruncatesEveryProductTowardZero)
{
    struct Case {
        double scale;
        double factor;
        int32_t originX;
        int32_t x;
        int32_t mapped;
    };
    // The fourth row shows that scale and factor are multiplied before the cut: 3 x 1.5 x 2 = 9.
    // Cutting after the first product would give 4 x 2 = 8. The origin is trunc(7 x 1.5) = 10 and
    // does not take the device factor. Negative values go toward zero, so -4.5 becomes -4 and not
    // -5.
    const Case cases[] = {
        {1.0, 1.0, 100, 10, 110},
        {1.5, 1.0, 0, 3, 4},
        {1.5, 1.0, 0, -3, -4},
        {1.5, 2.0, 7, 3, 19},   // the scale multiplies the origin: 10 + 9
        {0.5, 1.0, 0, 3, 1},
        {1.0, 1.5, 0, -1, -1},
    };
    for (const Case& c : cases) {
        VPainter painter(fDC, true);
        // The origin has to be pushed before the scale for the expected numbers to hold, since
        // pushing a scale multiplies the origin already there.
        VPainterOriginGuard origin(painter, c.originX, 0);
        VPainterScaleGuard scale(painter, c.scale, c.scale);
        painter.SetDeviceScale(c.factor, c.factor);
        EXPECT_EQ(painter.MapX(c.x), c.mapped) << "scale " << c.scale << " factor " << c.factor << " x " << c.x;
    }
    // A rectangle maps its far corner as a point, not its size.
    VPainterScaleGuard scale(*fPainter, 1.5, 1.5);
    int32_t left, top, right, bottom;
    // Mapping both corners as points lets rectangles that touch before mapping still touch after
    // it, without gaps or overlaps from rounding. ScaleWidth has no position to go by and cuts the
    // bare product, 3 x 1.5 = 4.5, to 4.
    fPainter->MapRect(1, 1, 1, 1, &left, &top, &right, &bottom);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 3) << "trunc(2 x 1.5), not 1 + trunc(1 x 1.5)";
    EXPECT_EQ(fPainter->ScaleWidth(3), 4);
}

TEST_F(PainterTest, PushOriginAndPopOriginReturnExactly)
{
    for (double scale : {1.0, 1.5}) {
        VPainter painter(fDC, true);
        // An odd origin is chosen so that the scale 1.5 has something to cut off: 7 becomes 10.5
        // and then 10. Values that scale evenly would not show an error in going back.
        painter.PushOrigin(7, 1);
        painter.PushScale(scale, scale);
        const int32_t x = painter.GetOriginX();
        const int32_t y = painter.GetOriginY();
        {
            // The pushed origin is itself scaled: (3, 4) adds (4, 6). Popping has to take away
            // exactly that, or the origin would drift by a pixel with each nested view.
            VPainterOriginGuard origin(painter, 3, 4);
            if (scale == 1.5) {
                EXPECT_EQ(painter.GetOriginX(), x + 4) << "trunc(3 x 1.5)";
                EXPECT_EQ(painter.GetOriginY(), y + 6);
            }
        }
        EXPECT_EQ(painter.GetOriginX(), x) << "scale " << scale;
        EXPECT_EQ(painter.GetOriginY(), y) << "scale " << scale;
        painter.PopOrigin();
        painter.PopOrigin();   // empty: ignored
    }
}

TEST_F(PainterTest, ScalesMultiplyTheOriginAndPopKeepsIt)
{
    VPainterOriginGuard origin(*fPainter, 10, 5);
    {
        VPainterScaleGuard scale(*fPainter, 1.5, 2.0);
        EXPECT_TRUE(fPainter->IsScaling());
        // Pushing the scale multiplies the origin: 10 x 1.5 = 15 and 5 x 2 = 10. GetWindowOrigin
        // divides by scale and device factor together and so leads back to (10, 5) while the
        // factor is 1.
        EXPECT_EQ(fPainter->GetOriginX(), 15);
        EXPECT_EQ(fPainter->GetOriginY(), 10);
        int32_t wx = 0, wy = 0;
        fPainter->GetWindowOrigin(&wx, &wy);
        EXPECT_EQ(wx, 10);
        EXPECT_EQ(wy, 5);
        fPainter->SetDeviceScale(2.0, 1.0);
        fPainter->GetWindowOrigin(&wx, &wy);
        EXPECT_EQ(wx, 5) << "15 / (1.5 x 2)";
        EXPECT_EQ(wy, 5);
        // The device factor does not belong to the scale guard, so it is put back by hand.
        // Otherwise the painter would remain at factor 2 after the block.
        fPainter->SetDeviceScale(1.0, 1.0);
    }
    EXPECT_FALSE(fPainter->IsScaling());
    EXPECT_EQ(fPainter->GetScaleX(), 1.0);
    // Popping a scale does not divide the origin again. Code that needs the old origin has to push
    // the scale first and the origin inside it, so that the origin is popped while the scale still
    // holds.
    EXPECT_EQ(fPainter->GetOriginX(), 15) << "the origin keeps its value";
}

TEST_F(PainterTest, PenLocationKeepsFractionsAndScales)
{
    fPainter->MovePenTo(3.0, 4.0, true);
    // At scale 1 the position moves by whole pixels and the rest is carried: 3 + 2.3 gives 5 with
    // 0.3 left over. Adding the rest to the next step keeps a run of fractional advances from
    // drifting.
    fPainter->MovePenByX(2.3);
    double x = 0, y = 0;
    fPainter->GetPenPosition(&x, &y);
    EXPECT_EQ(x, 5.0);
    EXPECT_NEAR(fPainter->GetAdvanceRemainder(), 0.3, 1e-6);
    fPainter->MovePenBy(2.3, 1.0);
    fPainter->GetPenPosition(&x, &y);
    EXPECT_EQ(x, 8.0) << "the carried 0.3 and 2.3 make 2.6, rounded to 3";
    EXPECT_EQ(y, 5.0);
    {
        VPainterPenLocationSaver saved(*fPainter);
        // The saver has to bring back the carried remainder along with the position. The step of
        // 2.6 was rounded up to 3, so the remainder is -0.4, and losing it would shift the steps
        // that follow.
        fPainter->MovePenTo(0.0, 0.0, true);
    }
    fPainter->GetPenPosition(&x, &y);
    EXPECT_EQ(x, 8.0);
    EXPECT_NEAR(fPainter->GetAdvanceRemainder(), -0.4, 1e-6);

    VPainterScaleGuard scale(*fPainter, 2.0, 2.0);
    fPainter->MovePenTo(3.0, 4.0, false);
    // While scaling, nothing is rounded: 3 + 1.5 reads back as 4.5, in the caller's units and not
    // in device pixels.
    fPainter->MovePenBy(1.5, 0.0);
    fPainter->GetPenPosition(&x, &y);
    EXPECT_EQ(x, 4.5);
    EXPECT_EQ(y, 4.0);
}

TEST_F(PainterTest, ResetEmptiesTheStacksAndReturnsToScaleOne)
{
    fPainter->PushOrigin(3, 3);
    fPainter->PushScale(2.0, 2.0);
    fPainter->SetDeviceScale(3.0, 3.0);
    // Two entries are saved, the first with no clip set and the second with one, so Reset has to
    // drop both kinds. The depth is checked afterwards.
    fPainter->SaveClip(false);
    fPainter->ClipToDeviceRect(VRect(0, 0, 4, 4), false);
    fPainter->SaveClip(false);
    fPainter->Reset();
    EXPECT_EQ(fPainter->GetOriginX(), 0);
    EXPECT_EQ(fPainter->GetScaleX(), 1.0);
    EXPECT_EQ(fPainter->GetDeviceFactorX(), 1.0);
    EXPECT_FALSE(fPainter->IsScaling());
    EXPECT_EQ(fPainter->GetClipStackDepth(), 0);
    // If Reset had cleared the origin but kept its stack, this pop would move the origin away from
    // 0.
    fPainter->PopOrigin();   // nothing left to pop
    EXPECT_EQ(fPainter->GetOriginX(), 0);
}

TEST_F(PainterTest, GuardsUndoTheirStateOnEveryWayOut)
{
    // Each row leaves the scope at a different point; the state after it
    // is always the state before it.
    for (int leaveAt = 0; leaveAt < 4; ++leaveAt) {
        // This clip replaces whatever the previous round left, and it is the state that every way
        // out has to return to. Inside, it is narrowed to 2 by 2, so a width of 8 afterwards shows
        // that the saver did its work.
        fPainter->ClipToDeviceRect(VRect(0, 0, 8, 8), false);
        // The lambda gives each return a scope to leave, so the guards made so far are destroyed
        // while the checks below still run. With leaveAt 3 it goes through to the end and all four
        // guards are undone.
        [&] {
            VPainterClipSaver clip(*fPainter);
            fPainter->ClipToDeviceRect(VRect(0, 0, 2, 2), true);
            if (leaveAt == 0)
                return;
            // The scale first: a scale popped keeps the origin it scaled.
            VPainterScaleGuard scale(*fPainter, 2.0, 2.0);
            if (leaveAt == 1)
                return;
            VPainterOriginGuard origin(*fPainter, 3, 2);
            if (leaveAt == 2)
                return;
            VPainterPenLocationSaver pen(*fPainter);
            fPainter->MovePenTo(5.0, 5.0, true);
        }();
        EXPECT_EQ(fPainter->GetOriginX(), 0) << "left at " << leaveAt;
        EXPECT_EQ(fPainter->GetOriginY(), 0) << "left at " << leaveAt;
        EXPECT_FALSE(fPainter->IsScaling()) << "left at " << leaveAt;
        EXPECT_EQ(fPainter->GetClipStackDepth(), 0) << "left at " << leaveAt;
        VRegion clip;
        fPainter->GetClip(clip);
        EXPECT_EQ(clip.Width(), 8) << "left at " << leaveAt;
        // The variables start at -1, a value the test never sets, so a GetPenPosition that wrote
        // nothing would fail the check.
        double x = -1, y = -1;
        fPainter->GetPenPosition(&x, &y);
        EXPECT_EQ(x, 0.0) << "left at " << leaveAt;
    }
}

// --- brushes ---

TEST_F(PainterTest, MakeBrushTurnsPatternRowsIntoBrushKinds)
{
    struct Case {
        const char* name;
        uint8_t rows[8];
        bool deviceScaling;
        const char* firstRows;   // rows 0 to 3, columns 0 to 7
    };
    // Fill colour red, background blue, as the fill mode installs them.
    const Case cases[] = {
        {"solid", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, "rrrrrrrr rrrrrrrr rrrrrrrr rrrrrrrr"},
        {"none: white", {0, 0, 0, 0, 0, 0, 0, 0}, false, "........ ........ ........ ........"},
        {"vertical hatch", {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22}, false, "bbbbrbbb bbbbrbbb bbbbrbbb bbbbrbbb"},
        {"horizontal hatch", {0, 0xFF, 0, 0, 0, 0xFF, 0, 0}, false, "bbbbbbbb bbbbbbbb bbbbbbbb rrrrrrrr"},
        {"forward diagonal", {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, false, "rbbbbbbb brbbbbbb bbrbbbbb bbbrbbbb"},
        {"backward diagonal", {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, false, "bbbbbbbr bbbbbbrb bbbbbrbb bbbbrbbb"},
        {"cross hatch", {0x88, 0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88}, false, "bbbbrbbb bbbbrbbb bbbbrbbb rrrrrrrr"},
        {"diagonal cross", {0x01, 0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82}, false, "rbbbbbbr brbbbbrb bbrbbrbb bbbrrbbb"},
        {"grey without device scaling: pattern", {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}, false,
            "rbrbrbrb brbrbrbr rbrbrbrb brbrbrbr"},
        {"pattern 10: the pattern itself", {0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10}, false,
            "bbbbrbbb bbbbbrbb bbbbbbrb bbbbbbbr"},
    };
    for (const Case& c : cases) {
        fPainter->SetDeviceScale(c.deviceScaling ? 2.0 : 1.0, c.deviceScaling ? 2.0 : 1.0);
        NativeBrushRef brush = fPainter->MakeBrush(c.rows, kRed);
        ASSERT_NE(brush, nullptr) << c.name;
        Clear(kWhite);
        // The foreground is red both in the brush's own colour and in the device context, so every
        // kind of brush shows it alike. Blue with an opaque background fills the gaps of hatches
        // and patterns; a transparent background would leave the gaps of a hatch white.
        NativeDCSetTextColor(fDC, kRed);
        NativeDCSetBackColor(fDC, kBlue);
        NativeDCSetBackMode(fDC, NativeBackMode::kOpaque);
        NativeDCSetRop2(fDC, NativeRop2::kCopyPen);
        VRegion area(0, 0, 8, 4);
        NativeDCFillRegion(fDC, area.RegionHandle(), brush);
        std::string got;
        for (int32_t y = 0; y < 4; ++y) {
            if (y > 0)
                got += ' ';
            // Each row of the picture is 8 characters and a line break, so row y starts at y x 9.
            got += Picture(8, 4).substr(size_t(y) * 9, 8);
        }
        EXPECT_EQ(got, c.firstRows) << c.name;
        NativeBrushDelete(brush);
    }
    // With device scaling the greys become stock brushes.
    const uint8_t greys[3][8] = {
        {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
        {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
        {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77},
    };
    const NativeStockBrushKind stock[3] = {NativeStockBrushKind::kLightGray, NativeStockBrushKind::kGray,
        NativeStockBrushKind::kDarkGray};
    fPainter->SetDeviceScale(2.0, 2.0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(fPainter->MakeBrush(greys[i], kRed), NativeStockBrush(stock[i])) << "grey " << i;
    fPainter->SetDeviceScale(1.0, 1.0);
    // At factor 1 the same rows give a brush made for the caller, which is deleted here. The stock
    // brushes above are shared and are not deleted.
    NativeBrushRef pattern = fPainter->MakeBrush(greys[1], kRed);
    EXPECT_NE(pattern, NativeStockBrush(NativeStockBrushKind::kGray));
    NativeBrushDelete(pattern);
}

TEST_F(PainterTest, PatternBrushesFollowTheDevicePhase)
{
    fPainter->SetFillPattern(10);
    fPainter->SetFillColor(kRed);
    fPainter->SetBackColor(kBlue);
    VPainterOriginGuard origin(*fPainter, 3, 1);
    fPainter->FillRectXYWH(0, 0, 8, 8);
    uint8_t rows[8];
    ASSERT_TRUE(VPainter::GetStandardPattern(10, rows));
    for (int32_t y = 1; y < 9; ++y) {
        for (int32_t x = 3; x < 11; ++x) {
            // The pattern is tied to device pixels and not to the corner of the rectangle, so
            // neighbouring fills join without a seam. For the first pixel, (3, 1), the test takes
            // row 1 and bit 7 - 3 = 4; column 8 starts again at bit 7.
            const bool set = ((rows[y & 7] >> (7 - (x & 7))) & 1) != 0;
            EXPECT_EQ(At(x, y), set ? kRed : kBlue) << x << ", " << y;
        }
    }
}

TEST_F(PainterTest, StandardPatternIndexesAboveTwelveChangeNothing)
{
    // A valid pattern is set first, so that its rows can be recognised after the two calls with
    // indexes just outside the range 0 to 12.
    fPainter->SetLinePattern(3);
    fPainter->SetLinePattern(13);
    fPainter->SetLinePattern(-1);
    uint8_t rows[8];
    fPainter->GetLinePatternBits(rows);
    EXPECT_EQ(rows[0], 0x55);
    EXPECT_EQ(rows[1], 0xAA);
    EXPECT_FALSE(VPainter::GetStandardPattern(13, rows));
}

// --- pens ---

TEST_F(PainterTest, LinePatternsMakeNullSolidDottedAndPatternPens)
{
    // None: nothing is drawn.
    fPainter->SetLinePattern(0);
    fPainter->DrawLine(0, 0, 8, 0);
    EXPECT_EQ(Picture(9, 1), Lines({"........."}));
    // Solid.
    fPainter->SetLinePattern(6);
    fPainter->DrawLine(0, 1, 8, 1);
    EXPECT_EQ(Picture(9, 2), Lines({".........", "########."}));
    EXPECT_FALSE(fPainter->IsPenDotted());
    // Grey on this system: the pattern pen, its set bits in the back colour.
    fPainter->SetBackColor(kRed);
    fPainter->SetLinePattern(3);
    fPainter->DrawLine(0, 2, 8, 2);
    EXPECT_FALSE(fPainter->IsPenDotted());
    // Each row is 9 characters and a line break, so row 2 starts at 20. The colours are the
    // reverse of a pattern brush, where set bits take the foreground; here the black pen colour
    // fills the clear bits.
    EXPECT_EQ(Picture(9, 3).substr(20), "#r#r#r#r.\n") << "row 2 is 0x55: its set bits (1, 3, 5, 7) in the back colour";
    // Grey on the Windows 95 family: plotted point by point.
    gOSVersionCode = kOSVersionWindows9x;
    // The pattern is set again after the system code has changed, so the pen is chosen under the
    // new rule before the line is drawn.
    fPainter->SetLinePattern(3);
    fPainter->DrawLine(0, 3, 8, 3);
    EXPECT_TRUE(fPainter->IsPenDotted());
    ExpectPreparedSelections();
}

TEST_F(PainterTest, PenWidthFollowsSizeScaleAndDeviceFactors)
{
    fPainter->SetLineSize(2.0);
    {
        VPainterScaleGuard scale(*fPainter, 1.5, 1.5);
        // The width is 2 x 1.5 = 3, around row 3, so rows 2 to 4 are covered. The end is moved
        // from 6 to 7, which makes column 6 the last one.
        fPainter->DrawLine(0, 2, 4, 2);   // (0, 3)-(6, 3), width 3, flat caps, end extended
        EXPECT_EQ(Coverage(10, 6), Lines({
            "..........",
            "..........",
            "#######...",
            "#######...",
            "#######...",
            "..........",
        }));
    }
    // Below size 2 the caps are round: the disc at the end reaches on.
    Clear(kWhite);
    fPainter->SetLineSize(1.5);
    VPainterScaleGuard scale(*fPainter, 2.0, 2.0);
    fPainter->DrawLine(0, 2, 3, 2);   // (0, 4)-(6, 4) extended to (7, 4), width 3
    // Rows are 11 characters long, so row 4 starts at 44. The line ends at 7 and the round cap of
    // width 3 adds one more pixel, which gives columns 0 to 8. The flat cap above stops at its
    // end.
    EXPECT_EQ(Coverage(10, 7).substr(44, 11), "#########.\n");
}

// --- transfer modes ---

TEST_F(PainterTest, TransferModesMixWithWhatIsThere)
{
    struct Case {
        int16_t mode;
        uint32_t fill;
        uint32_t below;
        uint32_t result;
    };
    // The or modes keep only the bits set in both colours, so dark pixels gather as with ink: 0xFF
    // & 0x55 = 0x55 and 0x0F & 0xAA = 0x0A. The xor mode gives the inverse of the exclusive or, so
    // black inverts what is below and white leaves it alone, the opposite of a plain exclusive or.
    const Case cases[] = {
        {kTransferCopy, 0x00FF0F, 0x3355AA, 0x00FF0F},
        {kTransferOr, 0x00FF0F, 0x3355AA, 0x00550A},
        {kTransferOr2, 0x00FF0F, 0x3355AA, 0x00550A},
        {kTransferXor, 0x000000, 0xFFFFFF, 0x000000},
        {kTransferXor, 0x000000, 0x000000, 0xFFFFFF},
        {kTransferXor, 0xFFFFFF, 0x3355AA, 0x3355AA},
    };
    for (const Case& c : cases) {
        Clear(c.below);
        fPainter->SetTransferMode(c.mode);
        fPainter->SetFillColor(c.fill);
        fPainter->FillRectXYWH(0, 0, 2, 2);
        EXPECT_EQ(At(0, 0), c.result) << "mode " << c.mode << " fill " << std::hex << c.fill;
    }
}

// --- clip ---

TEST_F(PainterTest, GetClipWithoutClipAnswersTheLargeRectangle)
{
    VRegion clip;
    fPainter->GetClip(clip);
    // The rectangle runs from -32768 to 32767 on both axes. A caller gets a usable region even
    // when no clip is set, but has to know this size to tell the two cases apart.
    EXPECT_EQ(clip.X(), -32768);
    EXPECT_EQ(clip.Y(), -32768);
    EXPECT_EQ(clip.Width(), 65535);
    EXPECT_EQ(clip.Height(), 65535);
}

TEST_F(PainterTest, TheClipStackSavesAndRestores)
{
    VRegion clip;
    {
        VPainterClipSaver outer(*fPainter);   // no clip: a null entry
        // The second argument chooses between replacing the clip (false) and narrowing it (true).
        // Columns 2 to 5 are left here, and the inner call cuts them with columns 0 to 2, so that
        // column 2 remains.
        fPainter->ClipToRect(VRect(2, 2, 4, 3), false);
        {
            VPainterClipSaver inner(*fPainter);
            fPainter->ClipToRect(VRect(0, 0, 3, 12), true);   // intersect: columns 2 only
            // Filling the whole bitmap makes the clip itself visible, because what is painted is
            // exactly what it lets through.
            fPainter->FillRectXYWH(0, 0, 16, 12);
            EXPECT_EQ(Picture(7, 6), Lines({
                ".......",
                ".......",
                "..#....",
                "..#....",
                "..#....",
                ".......",
            }));
        }
        fPainter->GetClip(clip);
        EXPECT_EQ(clip.X(), 2);
        EXPECT_EQ(clip.Width(), 4);
    }
    fPainter->GetClip(clip);
    EXPECT_EQ(clip.Width(), 65535) << "back to no clip";
    // Restoring with nothing saved is allowed and leaves the painter without a clip.
    fPainter->RestoreClip();   // empty stack: no clip
    fPainter->GetClip(clip);
    EXPECT_EQ(clip.Width(), 65535);
}

TEST_F(PainterTest, SaveClipCanExcludeTheSavedBox)
{
    fPainter->ClipToDeviceRect(VRect(0, 0, 6, 6), false);
    {
        VPainterClipSaver saver(*fPainter, /*exclude=*/true);
        // The clip was the same box that is now excluded, so nothing is painted. Pixel (6, 0),
        // still white at the end, shows that this fill did not reach beyond the box either.
        fPainter->FillRectXYWH(0, 0, 16, 12);
        EXPECT_EQ(At(0, 0), kWhite) << "the saved box is excluded";
    }
    fPainter->FillRectXYWH(0, 0, 16, 12);
    EXPECT_EQ(At(0, 0), kBlack);
    EXPECT_EQ(At(6, 0), kWhite);
    EXPECT_EQ(fPainter->GetClipStackDepth(), 0);
}

TEST_F(PainterTest, ClippingFollowsTheTransformWhereAsked)
{
    VPainterOriginGuard origin(*fPainter, 2, 0);
    VPainterScaleGuard scale(*fPainter, 2.0, 2.0);
    fPainter->ClipToRect(VRect(0, 0, 2, 1), false);   // device (2, 0) to (6, 2)
    VRegion clip;
    // The left edge is 0 x 2 + 4 = 4, and the size 2 by 1 doubles to 4 by 2, so the clip covers
    // columns 4 to 7 and rows 0 to 1. The visibility checks below depend on these limits.
    fPainter->GetClip(clip);
    EXPECT_EQ(clip.X(), 4) << "the origin (2) is scaled too";
    EXPECT_EQ(clip.Width(), 4);
    EXPECT_EQ(clip.Height(), 2);
    EXPECT_TRUE(fPainter->IsRectVisible(VRect(0, 0, 1, 1)));
    // In device pixels this box ends with column 3, next to the clip but not in it. IsRectVisible
    // does map its argument, so the box at (0, 0) above falls on column 4 and is visible.
    EXPECT_FALSE(fPainter->IsDeviceRectVisible(VRect(0, 0, 4, 4)));
    EXPECT_TRUE(fPainter->IsDeviceRectVisible(VRect(7, 1, 1, 1)));

    fPainter->ClipToDeviceRegion(VRegion(0, 0, 1, 1), false);
    fPainter->GetClip(clip);
    EXPECT_EQ(clip.X(), 0);
    EXPECT_EQ(clip.Width(), 1);
    EXPECT_TRUE(fPainter->ClipIntersects(VRegion(0, 0, 5, 5)));
    // The clip is the single pixel (0, 0), and a region starting at column 1 only touches it. A
    // shared edge does not count as an intersection.
    EXPECT_FALSE(fPainter->ClipIntersects(VRegion(1, 0, 5, 5)));

    // A region is sized by the factor and moved to its mapped corner
    // (1, 1) -> (4 + 2, 2).
    VRegion region(1, 1, 2, 1);
    region.UnionWithRect(1, 2, 1, 1);
    // The wide row, 2 by 1, becomes 4 by 2 and the single pixel below it 2 by 2, so the step in
    // the outline is kept and not replaced by the bounding box.
    fPainter->ClipToScaledRegion(region, false);
    fPainter->GetClip(clip);
    EXPECT_EQ(RegionPicture(clip.RegionHandle(), 10, 8), Lines({
        "..........",
        "..........",
        "......####",
        "......####",
        "......##..",
        "......##..",
        "..........",
        "..........",
    }));
}

TEST_F(PainterTest, FramesClipThroughTheRegisteredReader)
{
    alignas(8) char storage[8] = {};
    const auto& frame = reinterpret_cast<const VFrame&>(storage);   // only passed on
    EXPECT_FALSE(fPainter->IsFrameVisible(frame)) << "no reader: no frame is known";
    fPainter->ClipToFrame(frame, nullptr, false);
    VRegion clip;
    fPainter->GetClip(clip);
    EXPECT_EQ(clip.Width(), 65535) << "no reader: the clip stays";

    // Only the frame's bounds are answered; the rest comes from the null layer. The left edge is a
    // member, so the test can move the frame without registering another reader.
    struct Reader final : NullGraphicsWindowLayer {
        int32_t left = 20;
        bool FrameWindowBounds(const VFrame&, int32_t* x, int32_t* y, int32_t* w, int32_t* h) override
        {
            *x = left;
            *y = 1;
            *w = 6;
            *h = 4;
            return true;
        }
    } reader;
    SetGraphicsWindowLayer(reader);
    EXPECT_FALSE(fPainter->IsFrameVisible(frame)) << "beyond the bitmap";
    reader.left = 2;
    EXPECT_TRUE(fPainter->IsFrameVisible(frame));
    const VRect inner(4, 1, 10, 10);
    // The inner rectangle is relative to the frame at (2, 1), which puts its corner at (6, 2). The
    // frame ends before column 8 and row 5, so 10 by 10 is cut to 2 by 3.
    fPainter->ClipToFrame(frame, &inner, false);
    fPainter->GetClip(clip);
    EXPECT_EQ(clip.X(), 6);
    EXPECT_EQ(clip.Y(), 2);
    EXPECT_EQ(clip.Width(), 2) << "limited to the frame";
    EXPECT_EQ(clip.Height(), 3);
    fPainter->ClipToFrameRegion(frame, VRegion(0, 0, 1, 1), false);
    fPainter->GetClip(clip);
    EXPECT_EQ(clip.X(), 2);
    EXPECT_EQ(clip.Width(), 1);
    // The registered reader is a local object, so the layer has to be reset before the test
    // returns.
    ResetGraphicsWindowLayer();
}

TEST_F(PainterTest, PixelsAddTheOriginOnly)
{
    VPainterOriginGuard origin(*fPainter, 2, 1);
    VPainterScaleGuard scale(*fPainter, 3.0, 3.0);
    // Scaled, (1, 1) would land on (9, 6). SetPixel and GetPixel treat their arguments alike, so a
    // pixel written can be read back with the same coordinates.
    fPainter->SetPixel(1, 1, kRed);
    EXPECT_EQ(At(7, 4), kRed) << "origin (6, 3) after the scale, plus (1, 1)";
    EXPECT_EQ(fPainter->GetPixel(1, 1), kRed);
    EXPECT_EQ(fPainter->GetPixel(100, 100), kNativeInvalidColor);
}

// --- objects ---

TEST_F(PainterTest, NestedBeginCallsSurviveAPenRebuild)
{
    VPainterSelectionProbe::BeginLine(*fPainter);
    // The colour and the size change while the old pen is selected, so the next BeginLine has to
    // replace a pen that is still in use. The two EndLine calls must then lead back to the
    // prepared selections, not to the replaced pen.
    fPainter->SetLineColor(kRed);
    fPainter->SetLineSize(3.0);
    VPainterSelectionProbe::BeginLine(*fPainter);
    fPainter->DrawRawLine(0, 5, 6, 5);
    VPainterSelectionProbe::EndLine(*fPainter);
    VPainterSelectionProbe::EndLine(*fPainter);
    ExpectPreparedSelections();
    EXPECT_EQ(At(2, 5), kRed);
    fPainter->DrawLine(0, 9, 6, 9);   // the rebuilt pen is still good
    EXPECT_EQ(At(2, 9), kRed);
}

TEST_F(PainterTest, ChangingTheBackColourReachesPatternsAlreadyInstalled)
{
    fPainter->SetFillPattern(kPatternGray);
    fPainter->FillRectXYWH(0, 0, 2, 1);
    EXPECT_EQ(At(0, 0), kWhite) << "row 0 is 0x55: column 0 clear";
    EXPECT_EQ(At(1, 0), kBlack);
    // The fill colours are already installed by the first call. The clear bits of a pattern are
    // drawn in the back colour, so the change has to reach the installed state too, or column 0
    // would stay white.
    fPainter->SetBackColor(kBlue);
    fPainter->FillRectXYWH(0, 0, 2, 1);
    EXPECT_EQ(At(0, 0), kBlue);
    fPainter->SetFillColor(kRed);
    fPainter->FillRectXYWH(0, 0, 2, 1);
    EXPECT_EQ(At(1, 0), kRed);
}

} // namespace
