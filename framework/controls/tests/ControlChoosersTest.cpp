// The menu button and the choosers on the headless frame with the
// program's resource file (its colour palette and pattern list): a click
// on a colour chooser opens the colour palette below it and a click on a
// cell stores the colour and reports it; the swatches drawn for a table of
// values (no value, a colour, a named colour, patterns, line widths); and
// the menu button's width and menu side by placement.
#include "framework/controls/VColorChooser.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/MenuLayer.h"
#include "framework/controls/VLineWidthChooser.h"
#include "framework/controls/VMenuButton.h"
#include "framework/controls/VPatternChooser.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/tests/FrameTestSupport.h"

#include "framework/graphics/VRect.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/VMacResFile.h"
#include "framework/files/VMemResFile.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace chooserstest {

using frametest::TestRoot;

// Root view that also owns the test's commands, keyed by number. Controls built on it reach their
// command through FindCommand, so a command has to be added before a control that names it is
// built.
class ChooserRoot : public TestRoot {
public:
    ChooserRoot()
        : TestRoot(320, 200, nullptr)
    {
    }
    ~ChooserRoot() override
    {
        // Close comes before the deletes because the views under this root are bound to commands
        // in the map; the commands have to outlive them.
        Close();
        for (auto& entry : fCommands)
            delete entry.second;
    }
    // Returns a pointer the root keeps owning. Use each number once: a second Add replaces the map
    // entry, and the destructor deletes only what the map still holds.
    VCommand* Add(int32_t number)
    {
        auto* command = new VCommand(number);
        fCommands[number] = command;
        return command;
    }
    // An unknown number yields null instead of creating a command.
    VCommand* FindCommand(int32_t number) override
    {
        const auto it = fCommands.find(number);
        return it != fCommands.end() ? it->second : nullptr;
    }
    std::map<int32_t, VCommand*> fCommands;
};

// The bytes of an 'XCCH' description without icon, or of an 'XMBU' one.
std::vector<uint8_t> ChooserBytes(int32_t command, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Five 32-bit fields in host byte order fill bytes 0 to 19; the last six stay zero.
    std::vector<uint8_t> bytes(26, 0);
    const int32_t place[5] = {command, x, y, width, height};
    std::memcpy(bytes.data(), place, sizeof place);
    return bytes;
}

// Command at byte 0, the place left zero, a length-prefixed title at 20 and the kind at 56. The
// title may have at most 35 characters, since 21 + 35 = 56 is where the kind is written over it.
// "Font" puts 4 in byte 20 and its letters in bytes 21 to 24.
std::vector<uint8_t> MenuButtonBytes(int32_t command, const char* title, uint32_t kind)
{
    std::vector<uint8_t> bytes(62, 0);
    std::memcpy(bytes.data(), &command, sizeof command);
    bytes[20] = uint8_t(std::strlen(title));
    std::memcpy(bytes.data() + 21, title, std::strlen(title));
    std::memcpy(bytes.data() + 56, &kind, sizeof kind);
    return bytes;
}

class ChoosersTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        // A system is made only when none exists. fSystem then records that this fixture made it,
        // and TearDown clears gSystem only in that case.
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        // Input left over from an earlier test would otherwise be read by this one's menu
        // tracking.
        TbResetInputState();
        TbResetEventQueue();
        fDisplay = HeadlessFrame::Open(360, 300);
        ASSERT_NE(fDisplay, nullptr);
        fDisplay->Install();
        // Taken before the open, because opening a resource file makes it the current one;
        // TearDown puts this one back.
        fSavedCurrent = TbCurResFile();
        fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        // A failed assertion here skips the test body but TearDown still runs, hence its check for
        // -1 before closing.
        ASSERT_NE(fProgram, -1) << KQ_PROGRAM_RESOURCE_FILE;
        fFile = std::make_unique<VMacResFile>(fProgram);
        RegisterMenuLayer();
        // The in-memory resource file is built on this handle, so the handle is disposed only
        // after the file object is gone.
        fImage = gMemoryMgr->NewEmptyHandle();
        fDescriptions = std::make_unique<VMemResFile>(fImage, /*create=*/true);
        fBitmap = NativeBitmapCreate(320, 200);
        fDC = NativeDCCreateForBitmap(fBitmap);
        fPainter = std::make_unique<VPainter>(fDC, true);
        fRoot = std::make_unique<ChooserRoot>();
        // The root draws with the same painter the controls are given, so everything lands in
        // fBitmap, where At reads it back.
        fRoot->fPainter = fPainter.get();
    }
    void TearDown() override
    {
        // The hook's context is a local of the test body, which has ended by now, so the hook goes
        // before anything else.
        TbSetMenuTrackStepHook(nullptr, nullptr);
        // Teardown runs from user to used: views before their painter, painter before its device
        // context, context before the bitmap it draws into.
        fRoot.reset();
        fPainter.reset();
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
        fDescriptions.reset();
        gMemoryMgr->DisposeHandle(fImage);
        UnregisterMenuLayer();
        fFile.reset();
        if (fProgram != -1)
            TbCloseResFile(fProgram);
        TbUseResFile(fSavedCurrent);
        fDisplay.reset();
        TbResetEventQueue();
        TbResetInputState();
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

public:
    // Public because the menu hook reaches it through a plain ChoosersTest pointer. A test body
    // belongs to a derived class, which may not use a protected member that way.
    std::unique_ptr<HeadlessFrame> fDisplay;

protected:
    uint32_t At(int32_t x, int32_t y) const { return NativePixelToColor(NativeBitmapGetPixel(fBitmap, x, y)); }

    std::unique_ptr<VSystem> fSystem;
    int16_t fSavedCurrent = 0;
    int16_t fProgram = -1;
    std::unique_ptr<VMacResFile> fFile;
    Handle fImage = nullptr;
    std::unique_ptr<VMemResFile> fDescriptions;
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
    std::unique_ptr<ChooserRoot> fRoot;
};

} // namespace chooserstest

using chooserstest::ChoosersTest;

TEST_F(ChoosersTest, AColourChooserOpensThePaletteBelowItselfAndTakesTheCellClicked)
{
    VCommand* colour = fRoot->Add(80);
    // A known starting colour, so that the check after the click can tell that the value changed.
    colour->SetLongValue(nullptr, 0x3399FF, 0);
    const std::vector<uint8_t> bytes = chooserstest::ChooserBytes(80, 30, 40, 40, 20);
    ASSERT_EQ(fDescriptions->AddResource(kControlResourceChooser, 500, nullptr, bytes.data(), uint32_t(bytes.size())),
        500);
    // The chooser reads its place from one file and its palette from the program's.
    auto* chooser = new VColorChooser(fRoot.get(), fPainter.get(), fDescriptions.get(), 500, 0);
    // Number and place come out of the description bytes here, as the last constructor argument is
    // 0. The second chooser below has resource id 0 instead, so its number is passed in and its
    // place set by hand.
    EXPECT_EQ(chooser->GetCommandNumber(), 80);
    EXPECT_EQ(chooser->Frame().X(), 30);
    EXPECT_EQ(chooser->GetWidth(), 40);
    EXPECT_FALSE(chooser->IsActiveAndShown()) << "choosers never take the focus";
    delete chooser;
    chooser = new VColorChooser(fRoot.get(), fPainter.get(), fFile.get(), 0, 80);
    chooser->MoveTo(30, 40, kInvalidateNone);
    chooser->Resize(40, 20, kInvalidateNone);

    // Progress of the scripted click, kept outside the hook because a function without captures
    // sees only its context pointer. Phase 0 waits for the palette, 1 has moved the mouse onto a
    // cell, 2 has clicked it.
    struct Script {
        chooserstest::ChoosersTest* test;
        int phase = 0;
        int steps = 0;
        Rect opened{};
        Point cell{};
    } script{this};
    TbSetMenuTrackStepHook(
        [](void* context) {
            auto* s = static_cast<Script*>(context);
            // Wait until tracking has consumed the input posted so far; otherwise the state read
            // below would not yet reflect the last step.
            if (s->test->fDisplay->CountPendingInput() != 0)
                return;
            const TbMenuTrackState state = TbGetMenuTrackState();
            // Way out if the script stalls: after 400 steps, or with no menu level open, Escape is
            // pressed and released so that tracking ends instead of hanging the test.
            if (++s->steps > 400 || state.depth < 1) {
                s->test->fDisplay->PostKey(kNativeKeyEscape, true, 27);
                s->test->fDisplay->PostKey(kNativeKeyEscape, false, 27);
                return;
            }
            if (s->phase == 0) {
                s->opened = state.levels[0].bounds;
                const Rect body = TbMenuBodyRect(state.levels[0]);
                // Point takes the vertical coordinate first, while the mouse calls take the
                // horizontal one first. The cell lies 14 down and 24 right of the body's corner.
                s->cell = Point{int16_t(body.top + 14), int16_t(body.left + 24)};
                s->test->fDisplay->PostMouseMove(s->cell.h, s->cell.v);
                s->phase = 1;
            } else if (s->phase == 1 && state.levels[0].hilited == 19) {
                // The click waits until tracking reports item 19 highlighted, proof that the move
                // has arrived. If that never happens the phase stays at 1 and the check after the
                // press fails.
                s->test->fDisplay->PostClick(s->cell.h, s->cell.v);
                s->phase = 2;
            }
        },
        &script);
    VClic press(5, 5, 0, /*released=*/true);
    // Tracking runs inside this call, with the hook driving it, so the script's results are
    // complete when it returns.
    EXPECT_TRUE(chooser->OnMouseDown(press));
    TbSetMenuTrackStepHook(nullptr, nullptr);
    int32_t gx = 0, gy = 0;
    chooser->GetGlobalOrigin(&gx, &gy);
    EXPECT_EQ(script.phase, 2);
    EXPECT_LE(std::abs(script.opened.left - gx), 2) << "the palette opens at the chooser's left";
    // 20 is the height given by Resize, so gy + 20 is the chooser's bottom edge; up to 2 pixels
    // either way are accepted.
    EXPECT_LE(std::abs(script.opened.top - (gy + 20)), 2) << "and below it";
    EXPECT_NE(uint32_t(colour->GetLongValue()), 0x3399FFu) << "the cell's colour was taken";
    ASSERT_FALSE(fRoot->fMessages.empty());
    EXPECT_EQ(fRoot->fMessages.back().code, 80) << "the owner hears of it";

    // Disabled: a click opens nothing.
    colour->SetEnabled(false, 1);
    script.phase = 0;
    script.steps = 0;
    // Drops the message from the first click, so the empty check below speaks for the second click
    // alone.
    fRoot->fMessages.clear();
    EXPECT_TRUE(chooser->OnMouseDown(press));
    EXPECT_EQ(script.phase, 0);
    EXPECT_TRUE(fRoot->fMessages.empty());
}

TEST_F(ChoosersTest, SwatchesShowTheValueOfEachKind)
{
    VCommand* colour = fRoot->Add(81);
    VCommand* pattern = fRoot->Add(82);
    VCommand* width = fRoot->Add(83);
    auto* colours = new VColorChooser(fRoot.get(), fPainter.get(), fFile.get(), 0, 81);
    auto* patterns = new VPatternChooser(fRoot.get(), fPainter.get(), fFile.get(), 0, 82);
    auto* widths = new VLineWidthChooser(fRoot.get(), fPainter.get(), fFile.get(), 0, 83);
    int32_t x = 0;
    // Places the choosers at x = 0, 50 and 100, each 40 wide. The pixel columns sampled below
    // depend on this: 20 is in the colour swatch, 55 to 84 in the pattern one, 120 in the line
    // width one.
    for (VControl* control : std::vector<VControl*>{colours, patterns, widths}) {
        control->MoveTo(x, 0, kInvalidateNone);
        control->Resize(40, 24, kInvalidateNone);
        x += 50;
    }
    auto* names = new VArrayString();
    VStr<63> name;
    name.FromCString("Ink", kSourceAnsi);
    // Exactly one entry, indexed from 1. That makes 0x01000001 a name in the list and any higher
    // index one outside it.
    names->SetCount(1, /*exact=*/true);
    names->FromVString(name, 1);
    colour->SetChoiceList(names, /*shared=*/false);

    uint8_t rows[8] = {};
    EXPECT_FALSE(patterns->GetPattern(1, rows)) << "value 1 is the no-pattern text";
    EXPECT_TRUE(patterns->GetPattern(2, rows)) << "value 2 is the list's first pattern";
    EXPECT_FALSE(patterns->GetPattern(400, rows)) << "past the list";

    struct Case {
        const char* what;
        VCommand* command;
        bool clear;
        int32_t value;
        int32_t px, py;      // a pixel of the swatch
        uint32_t colour;     // expected there, or kAny
    };
    // Marks a pixel that must merely not be black; the loop then tests for inequality with
    // 0x000000 instead of comparing with a given colour.
    constexpr uint32_t kAny = 0xFFFFFFFF;
    // The named case is 0x0100FF07: its index 0xFF07 is far past the single entry, so the low bits
    // are drawn as colour 0x00FF07. A line of width 4 centred in 24 rows covers about rows 10 to
    // 13, so row 12 is black and row 5 is not.
    const Case cases[] = {
        {"a colour fills the swatch", colour, false, 0x0000FF, 20, 12, 0x0000FF},
        {"another colour", colour, false, 0x00FF00, 20, 12, 0x00FF00},
        {"a named colour outside the list is its low bits", colour, false, 0x01000000 | 0x00FF00 | 7, 20, 12,
            0x00FF07},
        {"a line of width 4 through the middle", width, false, 4, 120, 12, 0x000000},
        {"the line keeps off the top", width, false, 4, 120, 5, kAny},
    };
    for (const Case& c : cases) {
        // Repainted white for each case, so a pixel left by the previous swatch can't satisfy the
        // check.
        NativeBitmapFill(fBitmap, NativeColorToPixel(0xFFFFFF));
        if (c.clear)
            c.command->ClearValue(nullptr, 0);
        else
            c.command->SetLongValue(nullptr, c.value, 0);
        fRoot->Draw(*fPainter);
        if (c.colour != kAny)
            EXPECT_EQ(At(c.px, c.py), c.colour) << c.what;
        else
            EXPECT_NE(At(c.px, c.py), 0x000000u) << c.what;
    }
    // A named colour in the list shows its name: text pixels, no fill.
    colour->SetLongValue(nullptr, 0x01000001, 0);
    NativeBitmapFill(fBitmap, NativeColorToPixel(0xFFFFFF));
    fRoot->Draw(*fPainter);
    // Dark counts pixels whose low byte is under 0x80, which black text gives. Filled counts
    // exactly 0x000001, the colour the value would paint if its low bits were taken as a colour.
    // The window stays 4 pixels inside the 40 by 24 swatch to keep off its edges.
    int32_t dark = 0, filled = 0;
    for (int32_t py = 4; py < 20; ++py) {
        for (int32_t px = 4; px < 36; ++px) {
            dark += (At(px, py) & 0xFF) < 0x80 ? 1 : 0;
            filled += At(px, py) == 0x000001 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 0) << "the element's text";
    EXPECT_EQ(filled, 0);
    // Without a value every chooser shows the checker.
    pattern->ClearValue(nullptr, 0);
    NativeBitmapFill(fBitmap, NativeColorToPixel(0xFFFFFF));
    fRoot->Draw(*fPainter);
    // Collects the distinct colours along one row of the pattern chooser; a plain fill would leave
    // just one in the set.
    std::set<uint32_t> seen;
    for (int32_t px = 55; px < 85; ++px)
        seen.insert(At(px, 12));
    EXPECT_GE(seen.size(), 2u) << "a checker alternates";
}

TEST_F(ChoosersTest, AMenuButtonSpansSideBarsAndOpensItsMenuAside)
{
    fRoot->Add(90);
    const std::vector<uint8_t> bytes = chooserstest::MenuButtonBytes(90, "Font", 0x464F4E54);
    ASSERT_EQ(
        fDescriptions->AddResource(kControlResourceMenuButton, 600, nullptr, bytes.data(), uint32_t(bytes.size())),
        600);
    // The bar's width matters: side placements stretch the button to 192, which is these 200 less
    // 8.
    auto* bar = new VView(fRoot.get(), nullptr);
    bar->Resize(200, 30, kInvalidateNone);
    auto* button = new VMenuButton(bar, fPainter.get(), fDescriptions.get(), 600, 0);
    ASSERT_NE(button->GetMenu(), nullptr) << "'FONT' makes a font menu";
    EXPECT_EQ(button->GetKindCode(), kControlResourceMenuButton);
    // Read before any placement is set, as the reference width for the placements that don't
    // stretch.
    const int32_t natural = button->GetNaturalWidth();
    EXPECT_GT(natural, 0);
    struct Case {
        uint8_t placement;
        int32_t width;
        bool aside;
    };
    // Placements 0, 1 and 3 stretch the button and open the menu aside; 2, 4 and 255 keep the
    // natural width and open it below.
    const Case cases[] = {{2, natural, false}, {0, 192, true}, {1, 192, true}, {4, natural, false},
        {3, 192, true}, {255, natural, false}};
    for (const Case& c : cases) {
        button->SetPlacement(c.placement);
        EXPECT_EQ(button->GetWidth(), c.width) << int(c.placement);
        int32_t x = 0, y = 0, gx = 0, gy = 0;
        button->GetMenuPoint(&x, &y);
        button->GetGlobalOrigin(&gx, &gy);
        // Aside means the button's top right corner, so x is gx + 192 and y is gy; otherwise it is
        // the bottom left corner.
        EXPECT_EQ(x, c.aside ? gx + button->GetWidth() : gx) << int(c.placement);
        EXPECT_EQ(y, c.aside ? gy : gy + button->GetHeight()) << int(c.placement);
    }
    auto* clone = static_cast<VMenuButton*>(button->Clone(bar, false));
    ASSERT_NE(clone->GetMenu(), nullptr);
    EXPECT_NE(clone->GetMenu(), button->GetMenu()) << "a clone's menu reports to the clone";
    EXPECT_EQ(clone->GetCommandNumber(), 90);
    // The original goes first to show that the clone keeps its own link to the command and doesn't
    // depend on the button it was copied from.
    delete button;
    EXPECT_EQ(clone->GetCommandNumber(), 90);
}
