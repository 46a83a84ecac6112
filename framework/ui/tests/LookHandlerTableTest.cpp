// The look table: which handler each look kind gets, the kind-6 choice by
// system version, the current look, and the questions of the painter and
// of the framework's colour and font functions reaching the handlers.
#include "framework/ui/LookHandlerTable.h"

#include "LookTestSupport.h"

#include "framework/ui/VCopLookHandler.h"
#include "framework/ui/VMacLookHandler.h"
#include "framework/ui/VWinLookHandler.h"
#include "framework/ui/VXPLookHandler.h"

#include "framework/graphics/PaintingLayer.h"

#include "framework/util/LookTable.h"
#include "framework/util/StandardColors.h"

namespace LookHandlerTableTest_local {

namespace {

using namespace looktest;

// Checks the table of look handlers through its whole life: LookTable::Create fills it,
// GetLookHandler reads an entry by kind, and ReleaseLookHandlers empties it. The current handler
// is the entry whose kind the installed PlatformLookSource reports, or entry six when none is
// installed, and the standard colours and look fonts are answered through it. A painter can also
// pick a handler for itself with SelectLook. Tests that need a certain system version or look
// source must set it before they ask, since the results depend on that global state.
class LookHandlerTableTest : public LookDrawingTest {
protected:
    void TearDown() override
    {
        // Some tests install a static source that outlives them, so it is taken out here;
        // otherwise its last kind would still decide the current look in later tests.
        ResetPlatformLookSource();
        LookDrawingTest::TearDown();
    }
};

enum class Kind { kMac, kWin, kXP, kCop };

// The XP cast is tried first, so a handler that passes both the XP and the Windows cast counts as
// XP. Whatever fails all three casts is reported as kMac, a null pointer included, so callers rule
// out null beforehand.
Kind KindOf(VLookHandler* handler)
{
    if (dynamic_cast<VXPLookHandler*>(handler) != nullptr)
        return Kind::kXP;
    if (dynamic_cast<VWinLookHandler*>(handler) != nullptr)
        return Kind::kWin;
    if (dynamic_cast<VCopLookHandler*>(handler) != nullptr)
        return Kind::kCop;
    return Kind::kMac;
}

TEST_F(LookHandlerTableTest, EachKindGetsItsOwnHandler)
{
    LookTable::Create();
    // Indexed by kind - 1: kinds 1 and 7 are Mac looks, 2 and 3 Windows, 4 and 5 Cop, and 6 is XP
    // here.
    const Kind expected[] = {Kind::kMac, Kind::kWin, Kind::kWin, Kind::kCop, Kind::kCop, Kind::kXP, Kind::kMac};
    std::vector<VLookHandler*> seen;
    for (int32_t kind = 1; kind <= 7; ++kind) {
        VLookHandler* handler = GetLookHandler(kind);
        ASSERT_NE(handler, nullptr) << "kind " << kind;
        EXPECT_EQ(KindOf(handler), expected[kind - 1]) << "kind " << kind;
        EXPECT_EQ(handler, LookTable::Entry(kind)) << "kind " << kind;
        EXPECT_EQ(handler, GetLookByNumber(kind)) << "kind " << kind;
        // Kinds of the same class, such as 2 and 3, must still be separate objects, so each
        // handler is compared with all the earlier ones.
        for (VLookHandler* other : seen)
            EXPECT_NE(handler, other) << "kind " << kind << " shares an object";
        seen.push_back(handler);
    }
}

TEST_F(LookHandlerTableTest, KindsOutsideOneToSevenGiveEntrySix)
{
    LookTable::Create();
    for (int32_t kind : {0, -1, 8, -2, 1000, INT32_MIN})
        EXPECT_EQ(GetLookHandler(kind), GetLookHandler(6)) << "kind " << kind;
}

TEST_F(LookHandlerTableTest, KindSixIsTheXPLookFromWindowsXPOn)
{
    struct Case {
        int32_t os;
        Kind kind;
    };
    const Case cases[] = {
        {kOSVersionXP, Kind::kXP}, {kOSVersionVistaOrLater, Kind::kXP}, {kOSVersion2000, Kind::kWin},
        {kOSVersionWindows9x, Kind::kWin}, {kOSVersionNT4, Kind::kWin},
    };
    for (const Case& c : cases) {
        // The version must be set before Create, which chooses the class of entry six at that
        // moment.
        gOSVersionCode = c.os;
        LookTable::Create();
        EXPECT_EQ(KindOf(GetLookHandler(6)), c.kind) << "system " << c.os;
        EXPECT_EQ(LookTable::UsesXPLook(c.os), c.kind == Kind::kXP) << "system " << c.os;
        // Create keeps handlers that already exist, so without this release the next case would
        // find the previous system's entry six.
        ReleaseLookHandlers();
    }
}

TEST_F(LookHandlerTableTest, CreatingAgainKeepsTheHandlers)
{
    LookTable::Create();
    VLookHandler* four = GetLookHandler(4);
    LookTable::Create();
    EXPECT_EQ(GetLookHandler(4), four);
}

TEST_F(LookHandlerTableTest, CurrentHandlerFollowsTheHostsLookKind)
{
    LookTable::Create();
    EXPECT_EQ(GetCurrentLookHandler(), GetLookHandler(6)) << "no host: the system look";
    // Static because a member function of a local class cannot use an automatic variable of the
    // enclosing function.
    static int32_t sKind = 0;
    struct TestLook final : PlatformLookSource {
        int32_t PlatformLookNumber() override { return sKind; }
    };
    static TestLook sTestLook;
    SetPlatformLookSource(sTestLook);
    // The source is asked anew on each call, so changing sKind is enough to switch looks. Kind 9
    // lies outside 1 to 7 and therefore ends at entry six.
    for (int32_t kind : {1, 4, 7, 9}) {
        sKind = kind;
        EXPECT_EQ(GetCurrentLookHandler(), GetLookHandler(kind)) << "kind " << kind;
    }
}

TEST_F(LookHandlerTableTest, ReleaseDeletesTheHandlersAndTheHooks)
{
    LookTable::Create();
    EXPECT_EQ(dynamic_cast<NullLookObjectAnswers*>(&CurrentLookObjectAnswers()), nullptr);
    ReleaseLookHandlers();
    // The loop runs from 0 to 8 to cover the out-of-range kinds too, which fall back to entry six
    // and must find it empty as well.
    for (int32_t kind = 0; kind <= 8; ++kind)
        EXPECT_EQ(GetLookHandler(kind), nullptr) << "kind " << kind;
    EXPECT_EQ(GetCurrentLookHandler(), nullptr);
    EXPECT_NE(dynamic_cast<NullLookObjectAnswers*>(&CurrentLookObjectAnswers()), nullptr);
    EXPECT_EQ(GetStandardColor(17), -1) << "back to the framework's table";
    ReleaseLookHandlers();   // twice is harmless
}

TEST_F(LookHandlerTableTest, EntriesThatAreNoHandlersAnswerNull)
{
    // Placed before Create so that entry three is already taken when the table is filled. A plain
    // VObject is not a look handler, so GetLookHandler answers null although the entry is
    // occupied.
    SetLookObject(3, new VObject);
    EXPECT_EQ(GetLookHandler(3), nullptr);
    LookTable::Create();
    EXPECT_EQ(GetLookHandler(3), nullptr) << "the entry is kept";
    EXPECT_NE(GetLookHandler(2), nullptr);
    EXPECT_FALSE(DrawLookElementWith(GetLookByNumber(3), *fPainter, 0, 0, 0, 0, 4, 4, nullptr, nullptr));
    EXPECT_EQ(LookHandlerOf(nullptr), nullptr);
}

// --- through the framework's tables and the painter ---

TEST_F(LookHandlerTableTest, StandardColoursAndFontsComeFromTheCurrentHandler)
{
    LookTable::Create();
    EXPECT_EQ(GetStandardColor(17), int32_t(kFace));
    EXPECT_EQ(GetStandardColor(15), 0xFF0FFF);
    EXPECT_EQ(GetStandardColor(66), -1);
    // Set on every run: the kind is a static the end of the test changes.
    static int32_t sKind;
    sKind = 4;
    struct TestLook final : PlatformLookSource {
        int32_t PlatformLookNumber() override { return sKind; }
    };
    static TestLook sTestLook;
    SetPlatformLookSource(sTestLook);
    EXPECT_EQ(GetStandardColor(38), 0xDDDDDD) << "the Platinum ramp";

    VStr<63> name;
    // Style and face start at -1 so that the zeros expected later can only have been written by
    // the call.
    int16_t size = 0, style = -1, face = -1;
    ASSERT_TRUE(GetLookFont(nullptr, 0, &name, &size, &style, &face));
    char text[64];
    name.ToCString(text, int32_t(sizeof text), kCharSetAnsi);
    EXPECT_STREQ(text, "Arial");
    EXPECT_EQ(size, 10);
    EXPECT_EQ(style, 1) << "bold";
    EXPECT_EQ(face, 0) << "no system object: no font number";
    EXPECT_FALSE(GetLookFont(nullptr, 3, &name, &size, &style, &face));

    sKind = 2;
    ASSERT_TRUE(GetLookFont(fPainter.get(), kLookFontEditFrame, &name, &size, &style, &face));
    name.ToCString(text, int32_t(sizeof text), kCharSetAnsi);
    EXPECT_STREQ(text, "Tahoma");
    EXPECT_EQ(size, 8);
    EXPECT_EQ(style, 0);
}

TEST_F(LookHandlerTableTest, ThePaintersColourIndexesAndLookElements)
{
    LookTable::Create();
    VPainter painter(fDC, true);
    painter.SelectLook(4);
    EXPECT_EQ(painter.GetLookHandler(), GetLookHandler(4));
    painter.SetFillColorIndex(45);
    EXPECT_EQ(Hex(painter.GetFillColor()), Hex(0x666666u));
    // Selecting kind 2 gives the painter entry six, not entry two, unlike kind 4 above, which
    // gives its own entry.
    painter.SelectLook(2);
    EXPECT_EQ(painter.GetLookHandler(), GetLookHandler(6));
    painter.SetFillColorIndex(21);
    EXPECT_EQ(Hex(painter.GetFillColor()), Hex(kShadow));

    Clear();
    EXPECT_TRUE(DrawLookElementWith(painter.GetLookHandler(), painter, 0, 0, 2, 2, 4, 4, nullptr, nullptr));
    // The element fills 4 x 4 pixels from (2, 2), so it covers 2 to 5 both ways and (3, 3) lies
    // inside its edge.
    EXPECT_EQ(Hex(At(3, 3)), Hex(kFace));
}

TEST_F(LookHandlerTableTest, ThePaintingLayersStartUpBuildsTheTableOnceRegistered)
{
    // Handlers and registration are both removed first, so that the null check below shows what
    // InitPaintingLayer does by itself.
    ReleaseLookHandlers();
    UnregisterLookTableWithPaintingLayer();
    InitPaintingLayer();
    EXPECT_EQ(GetLookHandler(6), nullptr) << "nothing registered: no table";

    RegisterLookTableWithPaintingLayer();
    InitPaintingLayer();
    for (int32_t kind = LookTable::kFirstKind; kind <= LookTable::kLastKind; ++kind)
        EXPECT_NE(GetLookHandler(kind), nullptr) << "kind " << kind;
    UnregisterLookTableWithPaintingLayer();
}

TEST_F(LookHandlerTableTest, LabelsAreDrawnInTheHandlersFontOnceTheTableExists)
{
    // Fonts are found through the system object's font records.
    std::unique_ptr<VSystem> system;
    // A system that already exists is used as it is. The local pointer then stays null, which
    // tells the end of the test to leave gSystem alone.
    if (gSystem == nullptr) {
        system = std::make_unique<VSystem>("C");
        gSystem = system.get();
    }
    LookTable::Create();
    VStr<15> label;
    label.FromCString("OK", kSourceAnsi);
    VLookHandler* handler = GetLookHandler(6);
    ASSERT_NE(handler, nullptr);
    VStr<63> before;
    fPainter->GetFontName(before);
    Clear();
    ASSERT_TRUE(handler->DrawElement(*fPainter, kLookElementButtonLabel, 0, 2, 2, 40, 18, &label, nullptr));
    int32_t ink = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t colour = At(x, y);
            if (colour != kBackground) {
                ++ink;
                // The box starts at (2, 2) and is 40 wide and 18 high, so ink may lie in columns 2
                // to 41 and rows 2 to 19. The whole bitmap is scanned to catch strays.
                EXPECT_TRUE(x >= 2 && x < 42 && y >= 2 && y < 20) << "ink outside the box at " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(ink, 10) << "the label left no ink";

    // The painter's own font comes back after the label.
    VStr<63> after;
    fPainter->GetFontName(after);
    EXPECT_EQ(after.CompareText(before, 0), 0);

    // Cleared before the local system object is destroyed at the end of the scope, so that gSystem
    // does not point at a dead object.
    if (system != nullptr)
        gSystem = nullptr;
}

} // namespace

} // namespace LookHandlerTableTest_local
