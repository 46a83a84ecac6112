// The colour, pattern and font menus opened through the menu engine on the
// headless frame, as a user opens them: a text pop-up menu with a colour,
// a pattern and a font item, each opening its menu to the side. The open
// colour palette with a hovered cell and the open font list are compared
// with the golden images tests/data/colour-palette-menu.png and
// font-menu.png; a click on a cell chooses its colour, the arrow keys and
// Return choose a pattern and a font, and leaving the palette before the
// release chooses nothing.
#include "framework/controls/VCustomMenu.h"
#include "framework/controls/StringListMenu.h"

#include "framework/controls/MenuLayer.h"
#include "framework/controls/VMenuItem.h"
#include "framework/controls/VTextMenu.h"
#include "framework/files/VMacResFile.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VFrame.h"

#include "framework/core/VArrayString.h"
#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "platform/display/HeadlessFrame.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMenuTracking.h"
#include "platform/toolbox/TbMenus.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The one tolerance for every golden comparison here: its channelDelta decides which pixels count
// as different, and Within() decides whether the result still passes.
constexpr ImageTolerance kMenuTolerance = kDrawingTolerance;
constexpr int32_t kMenuCommand = 40;
constexpr int32_t kColourCommand = 30;
constexpr int32_t kPatternCommand = 31;
constexpr int32_t kFontCommand = 32;

// The menus' owner, reduced to two jobs: it finds commands by number for them and records the
// command numbers they send. It owns the commands and deletes them in its destructor, so menus
// that use it must go first.
class CommandFrame : public VFrame {
public:
    CommandFrame() : VFrame(nullptr, nullptr) {}
    ~CommandFrame() override
    {
        for (auto& entry : fCommands)
            delete entry.second;
    }
    // The returned pointer stays owned by the frame. Each number may be added once per frame, as a
    // second Add would replace the map entry and the destructor deletes only what the map holds.
    VCommand* Add(int32_t number)
    {
        auto* command = new VCommand(number);
        fCommands[number] = command;
        return command;
    }
    // An unknown number gives nullptr.
    VCommand* FindCommand(int32_t number) override
    {
        const auto it = fCommands.find(number);
        return it != fCommands.end() ? it->second : nullptr;
    }
    // Keeps the numbers in the order they were sent, so a test can check both which command
    // arrived and that it arrived exactly once.
    uint8_t SendMessage(VFrame*, int32_t code, intptr_t) override
    {
        fSent.push_back(code);
        return 0;
    }
    std::map<int32_t, VCommand*> fCommands;
    std::vector<int32_t> fSent;
};

// Replaces the system's font list in place, so gSystem must be set. The list counts from 1 and
// grows by one before each name is written at its new last index: three names go to 1, 2 and 3. An
// empty list leaves no names.
void SetFontNames(const std::vector<const char*>& list)
{
    VArrayString* names = gSystem->GetFontNameList(true);
    names->SetCount(0, /*exact=*/true);
    for (const char* name : list) {
        VStr<63> text;
        text.FromCString(name, kSourceAnsi);
        const int32_t n = names->GetCount() + 1;
        names->SetCount(n, /*exact=*/true);
        names->FromVString(text, n);
    }
}

// Point takes the vertical coordinate first. The division drops the fraction: a top of 10 and a
// bottom of 25 give 17.
Point Centre(const Rect& r)
{
    return Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
}

// Compares the frame's picture with the golden image; "" when they match.
std::string CompareGolden(HeadlessFrame& frame, const char* name)
{
    frame.Refresh();
    const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
    PngImage expected;
    // An unreadable golden image is a failure, not a pass: the text returned is not empty and says
    // where the rendering was written.
    if (!LoadPng(golden, &expected))
        return "no golden image at " + golden + "; the rendering is in "
            + WriteMismatch(frame.Surface(), expected, kMenuTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
    const ImageComparison comparison = CompareWithImage(frame.Surface(), expected, kMenuTolerance.channelDelta);
    if (comparison.Within(kMenuTolerance))
        return "";
    return std::to_string(comparison.differing) + " pixels differ; see "
        + WriteMismatch(frame.Surface(), expected, kMenuTolerance.channelDelta, KQ_TEST_OUTPUT_DIR, name);
}

// Sets up the headless screen, the program's resource file, the owner frame and a three-item menu
// afresh for each test. Tests drive it from inside the blocking tracking call: a step hook posts
// input and looks at the open menus, and the results are checked after the call returns.
class PaletteMenuTrackingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A system that already exists is used as it is. fSystem is set only when the fixture made
        // its own, which is how TearDown knows whether to clear gSystem.
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        TbResetInputState();
        TbResetEventQueue();
        fDisplay = HeadlessFrame::Open(360, 300);
        ASSERT_NE(fDisplay, nullptr);
        fDisplay->Install();
        // Read before the program's file is opened, because opening a resource file makes it the
        // current one; TearDown puts this one back.
        fSavedCurrent = TbCurResFile();
        fProgram = TbOpenResFile(KQ_PROGRAM_RESOURCE_FILE);
        ASSERT_NE(fProgram, -1) << KQ_PROGRAM_RESOURCE_FILE;
        fFile = std::make_unique<VMacResFile>(fProgram);
        fFrame.Add(kMenuCommand);
        fColour = fFrame.Add(kColourCommand);
        fPattern = fFrame.Add(kPatternCommand);
        fFont = fFrame.Add(kFontCommand);
        // Fixed names keep the font menu's contents, and so its golden image, independent of the
        // fonts installed on the machine.
        SetFontNames({"Alpha Sans", "Beta Serif", "Gamma Mono"});
        RegisterMenuLayer();
        fMenu = std::make_unique<VTextMenu>(&fFrame, kMenuCommand, nullptr, 0);
        VStr<63> text;
        text.FromCString("Colour", kSourceAnsi);
        // The order of creation gives the item numbers the tests rely on: Colour is 1, Pattern 2
        // and Font 3. The colour and pattern items are handed fFile, so the file has to outlive
        // the menu.
        new VMenuItemSubColor(fMenu.get(), kColourCommand, text, fFile.get());
        text.FromCString("Pattern", kSourceAnsi);
        new VMenuItemSubPattern(fMenu.get(), kPatternCommand, text, fFile.get());
        text.FromCString("Font", kSourceAnsi);
        new VMenuItemSubFont(fMenu.get(), kFontCommand, text, /*fontList=*/true);
    }
    void TearDown() override
    {
        // The hook's context points to this fixture or to a test's local, so it must not stay
        // installed.
        TbSetMenuTrackStepHook(nullptr, nullptr);
        // The menu goes first, while the menu layer, the resource file and the frame's commands it
        // was built on still exist.
        fMenu.reset();
        UnregisterMenuLayer();
        // Needs gSystem, so it has to run before the pointer is cleared below.
        SetFontNames({});
        fFile.reset();
        // SetUp may have stopped before the file was opened, and TearDown runs even then; -1 marks
        // that case.
        if (fProgram != -1)
            TbCloseResFile(fProgram);
        TbUseResFile(fSavedCurrent);
        fDisplay.reset();
        TbResetEventQueue();
        TbResetInputState();
        if (fSystem != nullptr)
            gSystem = nullptr;
    }

    // Pops the menu up at (20, 30); each step of the tracking loop with no
    // input pending runs the script's step with the tracking state.
    int32_t Track(std::function<void(const TbMenuTrackState&)> step)
    {
        // Kept in a member because the hook takes only a plain function and a context pointer; the
        // captureless lambda below finds the script again through the fixture.
        fStep = std::move(step);
        TbSetMenuTrackStepHook(
            [](void* context) {
                auto* self = static_cast<PaletteMenuTrackingTest*>(context);
                // Waits until earlier input has been used up, so the script sees the state that
                // input led to and does not post on top of it.
                if (self->fDisplay->CountPendingInput() != 0)
                    return;
                // The script gets 400 idle steps; after that each idle step posts Escape, so a
                // failing test ends instead of hanging. Track does not reset the count, so a test
                // that calls it repeatedly must do so.
                if (self->fSteps++ < 400)
                    self->fStep(TbGetMenuTrackState());
                else
                    self->Key(kNativeKeyEscape, 27);   // a script that went astray ends
            },
            this);
        const int32_t choice = fMenu->TrackPopup(20, 30, /*align=*/false);
        // The script usually captures the test's locals by reference, so the hook is removed
        // before they can go out of scope.
        TbSetMenuTrackStepHook(nullptr, nullptr);
        return choice;
    }

    // The display takes horizontal before vertical, the reverse of the order in Point.
    void Move(Point p) { fDisplay->PostMouseMove(p.h, p.v); }
    // Posts the press and the release together, so one call is one complete keystroke.
    void Key(uint16_t virtualKey, uint16_t character)
    {
        fDisplay->PostKey(virtualKey, true, character);
        fDisplay->PostKey(virtualKey, false, character);
    }

    // Declared first and so destroyed last, after the frame's commands and the menu.
    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<HeadlessFrame> fDisplay;
    int16_t fSavedCurrent = 0;
    int16_t fProgram = -1;
    std::unique_ptr<VMacResFile> fFile;
    CommandFrame fFrame;
    VCommand* fColour = nullptr;
    VCommand* fPattern = nullptr;
    VCommand* fFont = nullptr;
    std::unique_ptr<VTextMenu> fMenu;
    std::function<void(const TbMenuTrackState&)> fStep;
    int32_t fSteps = 0;
};

// All keys are queued before the call, since PopUpStringListMenu returns only once the menu is
// closed. Answers count from 1 and 0 means no choice: three Downs and Return give 3, so the blank
// string and the lone dash are each counted as items.
TEST_F(PaletteMenuTrackingTest, AStringListPopsUpAndAnswersTheChosenItemsNumber)
{
    struct Case {
        const char* name;
        std::vector<std::string> strings;
        int downs;
        uint16_t last;   // the closing key
        int16_t expected;
    };
    const Case cases[] = {
        {"the third string (a lone '-' is an item)", {"Alpha", "", "-", "Delta"}, 3, kNativeKeyReturn, 3},
        {"the blank item", {"Alpha", "", "-", "Delta"}, 2, kNativeKeyReturn, 2},
        {"escape chooses nothing", {"Alpha", "Beta"}, 1, kNativeKeyEscape, 0},
        {"an empty list shows an empty menu", {}, 1, kNativeKeyReturn, 0},
    };
    // Taken before the first case; each case must bring the count back to this value.
    const int32_t ids = VMenu::CountNativeIds();
    for (const Case& c : cases) {
        for (int i = 0; i < c.downs; ++i)
            Key(kNativeKeyDown, 31);
        Key(c.last, c.last == kNativeKeyReturn ? 13 : 27);
        // Return with an expected 0 is the empty list, where there is no item to accept; Escape
        // then closes the menu.
        if (c.last == kNativeKeyReturn && c.expected == 0)
            Key(kNativeKeyEscape, 27);
        EXPECT_EQ(PopUpStringListMenu(20, 30, c.strings), c.expected) << c.name;
        EXPECT_EQ(VMenu::CountNativeIds(), ids) << c.name << ": the menu's id is free again";
        // Drops keys the menu did not use, so they cannot reach the next case.
        TbResetEventQueue();
    }
}

} // namespace

TEST_F(PaletteMenuTrackingTest, AClickOnAColourCellChoosesItsColour)
{
    fColour->SetLongValue(nullptr, 0x3399FF, 0);
    std::string failure;
    bool captured = false;
    int phase = 0;
    Point cell{};
    // The script moves on only when the tracking state shows that the last step took effect: menu
    // open, then palette open, then cell 19 highlighted. Changing phase with each post keeps an
    // input from being posted twice.
    const int32_t choice = Track([&](const TbMenuTrackState& state) {
        if (phase == 0 && state.depth == 1) {
            Move(Centre(TbMenuItemRect(state.levels[0], 1)));   // onto "Colour": its palette opens
            phase = 1;
        } else if (phase == 1 && state.depth == 2) {
            const TbMenuLevel& palette = state.levels[1];
            EXPECT_NE(TbGetMenuDefinition(palette.menu), nullptr) << "the palette is an owner-drawn menu";
            const Rect body = TbMenuBodyRect(palette);
            // Cell 19: third column, second row; on the way, cell 3.
            cell = Point{int16_t(body.top + 14), int16_t(body.left + 24)};
            // This point is 4 below the palette's top, in the first row. Cell 3 lies right above
            // cell 19, so a row has 16 cells, and the picture is taken after the highlight has
            // moved on.
            Move(Point{int16_t(cell.v - 10), int16_t(cell.h + 3)});
            Move(cell);
            phase = 2;
        } else if (phase == 2 && state.depth == 2 && state.levels[1].hilited == 19) {
            // The picture is compared before the click, because the click closes the palette. The
            // flag shows that the comparison ran, as an empty failure text alone would not.
            captured = true;
            failure = CompareGolden(*fDisplay, "colour-palette-menu");
            fDisplay->PostClick(cell.h, cell.v);
            phase = 3;
        }
    });
    EXPECT_TRUE(captured);
    EXPECT_EQ(failure, "");
    auto* colours = static_cast<VColorMenu*>(fMenu->GetItem(1)->PeekSubmenu());
    // The low 16 bits of the answer hold the cell number.
    EXPECT_EQ(choice & 0xFFFF, 19);
    EXPECT_TRUE(colours->IsPaletteLoaded() == false) << "the palette is released when the menu closes";
    // The palette went with the closed menu, so it is built again just to look up the colour of
    // cell 19, then disposed of.
    colours->BuildNative(true);
    EXPECT_EQ(uint32_t(fColour->GetLongValue()), colours->ColorOfCell(19));
    colours->DisposeNative();
    EXPECT_EQ(fFrame.fSent, std::vector<int32_t>{kColourCommand}) << "the colour command went to the owner";
    EXPECT_FALSE(TbGetMenuTrackState().tracking);
}

TEST_F(PaletteMenuTrackingTest, LeavingThePaletteBeforeTheReleaseChoosesNothing)
{
    fColour->SetLongValue(nullptr, 0x3399FF, 0);
    int phase = 0;
    const int32_t choice = Track([&](const TbMenuTrackState& state) {
        if (phase == 0 && state.depth == 1) {
            Move(Centre(TbMenuItemRect(state.levels[0], 1)));
            phase = 1;
        } else if (phase == 1 && state.depth == 2) {
            const Rect body = TbMenuBodyRect(state.levels[1]);
            // The whole drag is posted in one step: press on cell 1, move 40 beyond the bottom
            // right corner, release there. The hook keeps quiet until all four events are used.
            fDisplay->PostMouseMove(body.left + 4, body.top + 4);
            fDisplay->PostMouseButton(body.left + 4, body.top + 4, true);   // pressed on cell 1
            fDisplay->PostMouseMove(body.right + 40, body.bottom + 40);
            fDisplay->PostMouseButton(body.right + 40, body.bottom + 40, false);
            phase = 2;
        }
    });
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(uint32_t(fColour->GetLongValue()), 0x3399FFu) << "the colour stays";
    EXPECT_TRUE(fFrame.fSent.empty());
}

TEST_F(PaletteMenuTrackingTest, KeysChooseAPatternAndAFont)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> keys;
        const char* golden;   // compared before the last key, or null
        int32_t command;
    };
    const std::pair<uint16_t, uint16_t> down{kNativeKeyDown, 31}, up{kNativeKeyUp, 30}, right{kNativeKeyRight, 29},
        enter{kNativeKeyReturn, 13};
    const Case cases[] = {
        // Pattern: Right opens the palette on cell 1; right, down, down, up: cell 8.
        {"pattern", {down, down, right, right, down, down, up, enter}, nullptr, kPatternCommand},
        // Font: the third item's list opens on its first font; down: the second.
        {"font", {down, down, down, right, down, enter}, "font-menu", kFontCommand},
    };
    for (const Case& c : cases) {
        // Both cases share one menu, frame and fixture, so the sent commands and the step count
        // have to start again for each.
        fFrame.fSent.clear();
        size_t next = 0;
        std::string failure;
        fSteps = 0;
        // The state it leaves is what the test checks.
        (void)Track([&](const TbMenuTrackState&) {
            if (next >= c.keys.size())
                return;
            // One key is posted per idle step, so at the last key's turn all earlier ones have
            // taken effect and the menu is still open for the picture; Return would close it.
            if (next + 1 == c.keys.size() && c.golden != nullptr)
                failure = CompareGolden(*fDisplay, c.golden);
            Key(c.keys[next].first, c.keys[next].second);
            ++next;
        });
        EXPECT_EQ(failure, "") << c.name;
        // The braces make a list of one element, so a second command sent would fail as well.
        EXPECT_EQ(fFrame.fSent, std::vector<int32_t>{c.command}) << c.name;
    }
    // Right goes from cell 1 to 2, and down, down, up adds one row, from 2 to 8. The command's
    // value is the cell number itself.
    EXPECT_EQ(fPattern->GetLongValue(), 8);
    VStr<255> font;
    fFont->GetTextValue(font);
    char name[64] = {};
    font.ToCString(name, sizeof name, kCharSetMacRoman);
    EXPECT_STREQ(name, "Beta Serif");
}

// A text pop-up of a control draws its items in the controls' interface
// font (kind 1 of its look) instead of the system's bold menu font: the
// menu is measured in it too (narrower than the same menu in the menu
// font). The open menu is compared with tests/data/popup-font-menu.png.
TEST_F(PaletteMenuTrackingTest, AControlsTextPopUpDrawsInTheInterfaceFont)
{
    // Paired with ReleaseLookHandlers at the end; the checks are all EXPECT, so a failed one does
    // not skip that call.
    LookTable::Create();
    const char* const names[] = {"Align left", "Centre", "Align right"};
    VTextMenu menu(&fFrame, kMenuCommand, nullptr, 0);
    for (int32_t i = 0; i < 3; ++i) {
        VStr<63> name;
        name.FromCString(names[i], kSourceAnsi);
        fFrame.Add(50 + i);
        new VMenuItemText(&menu, 50 + i, name, /*checkable=*/false, 0);
    }
    menu.SetLook(2);

    // The same menu in the system's menu font, for its width.
    menu.BuildNative(true);
    // Placed at the origin, the menu's right edge equals its width.
    const int16_t menuFontWidth = int16_t(TbMenuBounds(menu.NativeMenu(), Point{0, 0}).right);
    menu.DisposeNative();

    menu.SetPopUpFont(true);
    std::string failure;
    bool captured = false;
    int16_t popUpWidth = 0;
    int phase = 0;
    // Track pops up fMenu, so this test needs a hook of its own for the local menu. It keeps the
    // same rule of waiting for pending input.
    std::function<void()> step = [&] {
        if (fDisplay->CountPendingInput() != 0)
            return;
        const TbMenuTrackState& state = TbGetMenuTrackState();
        if (phase == 0 && state.depth == 1) {
            const TbMenuFont* font = TbGetMenuFont(state.levels[0].menu);
            EXPECT_NE(font, nullptr) << "the pop-up has its own font";
            // EXPECT_NE does not stop the test, so the pointer is tested again before it is read.
            EXPECT_FALSE(font != nullptr && font->bold) << "kind 1 of the Windows look is not bold";
            popUpWidth = int16_t(state.levels[0].bounds.right - state.levels[0].bounds.left);
            Move(Centre(TbMenuItemRect(state.levels[0], 2)));
            phase = 1;
        } else if (phase == 1 && state.depth == 1 && state.levels[0].hilited == 2) {
            captured = true;
            failure = CompareGolden(*fDisplay, "popup-font-menu");
            Key(kNativeKeyEscape, 27);
            // Steps are counted only while neither phase applies; after 400 of them Escape ends
            // the menu.
            phase = 2;
        } else if (++fSteps > 400) {
            Key(kNativeKeyEscape, 27);
        }
    };
    // The hook gets the address of step, which must stay alive until the hook is removed after
    // TrackPopup.
    TbSetMenuTrackStepHook([](void* context) { (*static_cast<std::function<void()>*>(context))(); }, &step);
    const int32_t choice = menu.TrackPopup(20, 30, /*align=*/false);
    TbSetMenuTrackStepHook(nullptr, nullptr);
    EXPECT_EQ(choice, 0);
    EXPECT_TRUE(captured);
    EXPECT_EQ(failure, "");
    // Zero would mean that the width was never read, and the comparison below would then pass for
    // nothing.
    EXPECT_GT(popUpWidth, 0);
    EXPECT_LT(popUpWidth, menuFontWidth) << "measured in the smaller interface font";
    ReleaseLookHandlers();
}
