// The framework's buttons and small controls on a test root with a painter:
// check boxes and radio buttons clicked through the toolbox mouse (a table
// of starting values, mixed allowed or not, released inside or outside),
// push buttons tracked as momentary, toggling, auto-repeating and grouped
// buttons, the progress bar's thresholds, the description resources with
// their defaults, a command going away before its control, and every
// control drawn in its states in the classic Windows and Mac looks,
// compared with tests/data/controls-windows.png and controls-mac.png
// (edit boxes among them).
#include "framework/controls/VCheckBox.h"

#include "framework/controls/ControlResources.h"
#include "framework/controls/MenuLayer.h"
#include "framework/controls/VDragArea.h"
#include "framework/controls/VEditBox.h"
#include "framework/controls/VIconControl.h"
#include "framework/controls/VKeyListener.h"
#include "framework/controls/VProgressIndicator.h"
#include "framework/controls/VPushButton.h"
#include "framework/controls/VRadioButton.h"
#include "framework/controls/VTextBox.h"
#include "framework/ui/LookHandlerTable.h"
#include "framework/ui/VCommand.h"
#include "framework/ui/tests/FrameTestSupport.h"
#include "framework/ui/tests/LookTestSupport.h"

#include "framework/graphics/VIcon.h"

#include "framework/core/VStr.h"
#include "framework/core/VSystem.h"
#include "framework/files/VMemResFile.h"
#include "platform/display/tests/PngTestSupport.h"
#include "platform/native/NativeDC.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using frametest::Bounds;
using frametest::TestRoot;

// Controls are drawn the same on every run: no pixel may differ beyond those a
// look's golden image is known to differ in (its case says why).
constexpr ImageTolerance kControlsTolerance = kDrawingTolerance;

// A root that owns numbered commands and answers them to its controls.
class CommandRoot : public TestRoot {
public:
    CommandRoot(int32_t width, int32_t height)
        : TestRoot(width, height, nullptr)
    {
    }
    // Close runs here although the base class has its own destructor, because fCommands is a
    // member of this class and would already be gone by the time the base destructor ran.
    ~CommandRoot() override
    {
        // The controls go first, then their commands.
        Close();
        for (auto& entry : fCommands)
            delete entry.second;
    }
    // Each number is added once per root. A second Add for the same number would replace the
    // pointer in the map, and the destructor would then delete only the newer command.
    VCommand* Add(int32_t number, const char* name = "")
    {
        VStr<63> text;
        text.FromCString(name, kSourceAnsi);
        auto* command = new VCommand(number, text, false);
        fCommands[number] = command;
        return command;
    }
    // Controls are bound by number, so the tests add a command before they build the control that
    // names it. An unknown number answers null.
    VCommand* FindCommand(int32_t number) override
    {
        const auto it = fCommands.find(number);
        return it != fCommands.end() ? it->second : nullptr;
    }
    // Owns the commands. A test that deletes one itself has to erase its entry first, or the
    // destructor would delete it again.
    std::map<int32_t, VCommand*> fCommands;
};

// Moves the toolbox mouse along a script as the trackers poll it: at each
// poll the next step (a position, or the release) is applied.
struct MouseScript {
    struct Step {
        int32_t x, y;
        bool release;
    };
    std::vector<Step> steps;
    size_t next = 0;
    int32_t polls = 0;

    // Has the signature of the toolbox wait hook, with the script itself as the context. Each call
    // applies at most one step, so a tracker sees the positions one by one and none is skipped.
    static void Poll(uint32_t, void* context)
    {
        auto* self = static_cast<MouseScript*>(context);
        ++self->polls;
        // After the last step the mouse stays as that step left it. A script therefore has to end
        // with a release, or a tracker waiting for the button to go up would keep polling.
        if (self->next >= self->steps.size())
            return;
        const Step& step = self->steps[self->next++];
        // Point takes the vertical coordinate first, so y comes before x. The position is set
        // before the button goes up, so the tracker finds the release at this step's place.
        TbSetMouseLocation(Point{int16_t(step.y), int16_t(step.x)});
        if (step.release)
            TbSetButtonDown(kTbLeftButton, false);
    }
    // The button goes down at (x, y) and the script starts.
    void Press(int32_t x, int32_t y)
    {
        // Starting from step 0 lets one script object serve several presses in a test. The steps
        // have to be filled in before Press is called.
        next = 0;
        polls = 0;
        TbSetMouseLocation(Point{int16_t(y), int16_t(x)});
        TbSetButtonDown(kTbLeftButton, true);
        // The hook keeps a raw pointer to this script, so the script must outlive it. The fixture
        // puts empty hooks back in TearDown, while its fMouse member still exists.
        TbSetInputWaitHooks(TbInputWaitHooks{Poll, this});
    }
};

VStr<63> Text(const char* text)
{
    VStr<63> out;
    out.FromCString(text, kSourceAnsi);
    return out;
}

// Gives each test a white 420 x 200 bitmap, a painter on it and a root that borrows that painter.
// Clicks are played through fMouse, and what the controls send is read back from the root's
// message list.
class ControlButtonsTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterFrameLayerHooks();
        RegisterMenuLayer();
        // A system is made only when none exists yet. A non-null fSystem then also records that
        // gSystem was set here, and TearDown clears the global only in that case.
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        LookTable::Create();
        fBitmap = NativeBitmapCreate(kWidth, kHeight);
        ASSERT_NE(fBitmap, nullptr);
        // White is the ground on which the golden images are compared, so a bitmap left unfilled
        // would show up as differing pixels.
        NativeBitmapFill(fBitmap, NativeColorToPixel(0xFFFFFF));
        fDC = NativeDCCreateForBitmap(fBitmap);
        fPainter = std::make_unique<VPainter>(fDC, true);
        fRoot = std::make_unique<CommandRoot>(kWidth, kHeight);
        fRoot->fPainter = fPainter.get();
    }
    void TearDown() override
    {
        // The order runs from user to used: the root holds a raw pointer to the painter, the
        // painter draws through the device context, and the context was created for the bitmap.
        fRoot.reset();
        fPainter.reset();
        NativeDCDelete(fDC);
        NativeBitmapDelete(fBitmap);
        ReleaseLookHandlers();
        UnregisterMenuLayer();
        if (fSystem != nullptr)
            gSystem = nullptr;
        // The hooks, the mouse button and the event queue are global to the process, so they are
        // reset here to keep one test's input out of the next.
        TbSetInputWaitHooks(TbInputWaitHooks{});
        TbResetInputState();
        TbResetEventQueue();
    }

    // Builds a control with the fixture's root as its parent and sets its frame in root
    // coordinates. The caller gets a borrowed pointer, as the control goes away with the root. A
    // null title leaves the control's text as its constructor made it.
    template <class Control, class... Args>
    Control* Place(int32_t x, int32_t y, int32_t width, int32_t height, const char* title, Args... args)
    {
        auto* control = new Control(fRoot.get(), args...);
        control->MoveTo(x, y, kInvalidateNone);
        control->Resize(width, height, kInvalidateNone);
        if (title != nullptr)
            control->SetText(Text(title));
        return control;
    }

    // The message codes that reached the root, then forgets them.
    std::vector<int32_t> TakeCodes()
    {
        std::vector<int32_t> codes = fRoot->Codes();
        fRoot->fMessages.clear();
        return codes;
    }

    static constexpr int32_t kWidth = 420;
    static constexpr int32_t kHeight = 200;
    std::unique_ptr<VSystem> fSystem;
    NativeBitmapRef fBitmap = nullptr;
    NativeDCRef fDC = nullptr;
    std::unique_ptr<VPainter> fPainter;
    std::unique_ptr<CommandRoot> fRoot;
    MouseScript fMouse;
};

} // namespace

// Each row presets the bound command, plays one click and reads the result from the command and
// from the messages at the root, so the whole way from mouse to command is covered.
TEST_F(ControlButtonsTest, CheckBoxesAndRadioButtonsFollowTheirValueTable)
{
    fRoot->Add(10);
    fRoot->Add(11);
    auto* box = Place<VCheckBox>(10, 10, 100, 20, "Box", 10);
    auto* radio = Place<VRadioButton>(10, 40, 100, 20, "Radio", 11);
    // In start and expected, 0 is off, 1 is on and 2 is mixed. The flag sent says whether the
    // command's number must reach the root.
    struct Case {
        const char* what;
        VCheckRadioButton* control;
        bool allowMixed;
        int32_t start;
        bool releaseInside;
        int32_t expected;
        bool sent;
    };
    const Case cases[] = {
        {"a check box off turns on", box, false, 0, true, 1, true},
        {"a check box on turns off", box, false, 1, true, 0, true},
        {"mixed allowed: on goes to mixed", box, true, 1, true, 2, true},
        {"mixed goes to off", box, true, 2, true, 0, true},
        {"released outside keeps the value", box, false, 0, false, 0, false},
        {"a radio button off turns on", radio, false, 0, true, 1, true},
        {"a radio button on stays on and sends nothing", radio, false, 1, true, 1, false},
        {"a radio button released outside keeps off", radio, false, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        // Rows share one box and one radio button, so the mixed setting is written for each row.
        // Otherwise the permission given for the third row would still hold in the fifth.
        c.control->SetAllowMixed(c.allowMixed);
        VCommand* command = c.control->GetCommand();
        ASSERT_NE(command, nullptr) << c.what;
        // Presetting the value must not itself send anything, because the codes taken after the
        // click are compared with exactly one number or none.
        command->SetLongValue(nullptr, c.start, 0);
        // A point 5 pixels inside the control, in root coordinates. The box at (10, 10) is pressed
        // at (15, 15), and the outside point at x 215 lies well past its right edge at 110.
        const int32_t x = c.control->Frame().X() + 5, y = c.control->Frame().Y() + 5;
        // Out and back in, then the release inside or outside.
        fMouse.steps = {{x + 200, y, false}, {x, y, false}, {c.releaseInside ? x : x + 200, y, true}};
        fMouse.Press(x, y);
        // The same point in the control's own coordinates. The toolbox mouse works in root
        // coordinates, while the click handed to a control is relative to its frame.
        VClic press(5, 5, 0);
        EXPECT_TRUE(c.control->OnMouseDown(press)) << c.what;
        EXPECT_EQ(command->GetLongValue(), c.expected) << c.what;
        const std::vector<int32_t> codes = TakeCodes();
        // Comparing whole lists also catches a click that sends twice, which a check for the
        // number alone would let through.
        EXPECT_EQ(codes, c.sent ? std::vector<int32_t>{command->GetNumber()} : std::vector<int32_t>{}) << c.what;
        EXPECT_EQ(c.control->GetTipState(), kTipSuppressed) << c.what;
    }
    // Disabled: the click is ignored.
    fRoot->FindCommand(10)->SetEnabled(false, 1);
    EXPECT_FALSE(box->IsCommandEnabled()) << "the command's state reaches its control";
    fRoot->FindCommand(10)->SetLongValue(nullptr, 0, 0);
    // The release is inside the box, where an enabled one would turn on, so a value still at 0 can
    // only come from the disabled state.
    fMouse.steps = {{15, 15, true}};
    fMouse.Press(15, 15);
    VClic press(5, 5, 0);
    // A disabled control still answers true, so true means that the click was taken and not that a
    // value changed.
    EXPECT_TRUE(box->OnMouseDown(press));
    EXPECT_EQ(fRoot->FindCommand(10)->GetLongValue(), 0);
    EXPECT_TRUE(TakeCodes().empty());
    EXPECT_EQ(box->DrawState(), kLookStateDisabled);
}

// The buttons share one root and one script. Codes are taken after each click so that the next
// comparison starts from an empty list.
TEST_F(ControlButtonsTest, PushButtonsTrackMomentaryToggleRepeatAndGroup)
{
    fRoot->Add(20);
    auto* plain = Place<VPushButton>(10, 10, 60, 20, "OK", nullptr, nullptr, nullptr, 20);
    // Momentary: released inside sends once, outside sends nothing; the value is back.
    fMouse.steps = {{100, 100, false}, {15, 15, true}};
    // The pointer leaves for (100, 100) and comes back before the release. Only the place of the
    // release decides, so the detour must not cancel the send.
    fMouse.Press(15, 15);
    VClic press(5, 5, 0);
    plain->OnMouseDown(press);
    EXPECT_EQ(TakeCodes(), std::vector<int32_t>{20});
    EXPECT_EQ(fRoot->FindCommand(20)->GetLongValue(), 0) << "the pressed value is only temporary";
    // The button covers x 10 to 70 and y 10 to 30, so (100, 100) is outside both ways.
    fMouse.steps = {{100, 100, true}};
    fMouse.Press(15, 15);
    plain->OnMouseDown(press);
    EXPECT_TRUE(TakeCodes().empty()) << "released outside";

    // Toggle: inside flips, outside keeps.
    fRoot->Add(21);
    auto* toggle = Place<VPushButton>(80, 10, 60, 20, "Bold", nullptr, nullptr, nullptr, 21);
    toggle->SetToggle(true);
    // A release inside turns 0 into 1 and 1 into 0, while one outside leaves both as they were.
    // Outside rows for both values show that the value is kept and not simply cleared.
    const struct {
        int32_t start;
        bool inside;
        int32_t expected;
    } toggles[] = {{0, true, 1}, {1, true, 0}, {1, false, 1}, {0, false, 0}};
    for (const auto& t : toggles) {
        fRoot->FindCommand(21)->SetLongValue(nullptr, t.start, 0);
        // The toggle button covers x 80 to 140, so 85 is inside and 300 outside.
        fMouse.steps = {{t.inside ? 85 : 300, 15, true}};
        fMouse.Press(85, 15);
        toggle->OnMouseDown(press);
        EXPECT_EQ(fRoot->FindCommand(21)->GetLongValue(), t.expected) << t.start << (t.inside ? " inside" : " outside");
        EXPECT_EQ(TakeCodes(), t.inside ? std::vector<int32_t>{21} : std::vector<int32_t>{});
    }

    // Auto-repeat: one send at the press; the tracker answers false so the
    // release adds none (the double-click interval has not passed).
    plain->SetAutoRepeat(true);
    fMouse.steps = {{15, 15, false}, {16, 15, false}, {15, 15, true}};
    fMouse.Press(15, 15);
    plain->OnMouseDown(press);
    EXPECT_EQ(TakeCodes(), std::vector<int32_t>{20});
    plain->SetAutoRepeat(false);

    // A group of three: the press on the second selects it; a release
    // outside every member still sends the unchanged group value.
    fRoot->Add(30);
    // The members have commands of their own, 31 to 33, beside the group command 30. The group
    // command's value is the command number of the selected member.
    for (int32_t n : {31, 32, 33})
        fRoot->Add(n);
    VPushButton* members[3];
    for (int32_t i = 0; i < 3; ++i) {
        // The members sit side by side without gaps: x 10 to 40, 40 to 70 and 70 to 100. The
        // scripts below rely on these ranges.
        members[i] = Place<VPushButton>(10 + 30 * i, 60, 30, 20, nullptr, nullptr, nullptr, nullptr, 31 + i);
        if (i > 0) {
            // The links are set in both directions, so a click that starts on one member can find
            // the others on either side of it.
            members[i - 1]->SetGroupNext(members[i]);
            members[i]->SetGroupPrevious(members[i - 1]);
        }
        // The group value is still 0 when the first member is bound, and that member puts its own
        // number 31 there. The two bound later find a value set and leave it alone.
        members[i]->SetGroupCommand(30);
    }
    EXPECT_EQ(fRoot->FindCommand(30)->GetLongValue(), 31) << "the first member binding selects itself";
    // The press starts on the first member at x 15, passes over the third at 75 and ends on the
    // second at 45. The member under the release is selected, although the click was handed to the
    // first one.
    fMouse.steps = {{75, 65, false}, {45, 65, true}};
    fMouse.Press(15, 65);
    VClic groupPress(5, 5, 0);
    members[0]->OnMouseDown(groupPress);
    EXPECT_EQ(fRoot->FindCommand(30)->GetLongValue(), 32);
    // Checked with ASSERT, since the lines below index the first message and must not run on an
    // empty list.
    ASSERT_EQ(fRoot->fMessages.size(), 1u);
    EXPECT_EQ(fRoot->fMessages[0].code, 30);
    EXPECT_EQ(fRoot->fMessages[0].data, 32);
    // Selecting a member also turns on that member's own command, besides writing its number into
    // the group value.
    EXPECT_EQ(fRoot->FindCommand(32)->GetLongValue(), 1);
    TakeCodes();
    fMouse.steps = {{300, 150, true}};
    fMouse.Press(45, 65);
    members[1]->OnMouseDown(groupPress);
    ASSERT_EQ(fRoot->fMessages.size(), 1u) << "outside every member: the group value is sent unchanged";
    EXPECT_EQ(fRoot->fMessages[0].data, 32);
}

// The bar redraws only when its value passes a threshold, the value at which one more pixel would
// fill. The test follows value, filled width and threshold together through a series of advances.
TEST_F(ControlButtonsTest, TheProgressBarRedrawsAtPixelBoundariesAndSurvivesAZeroMaximum)
{
    auto* bar = new VProgressIndicator(fRoot.get(), fPainter.get(), nullptr, 0, 0, 1000);
    bar->Resize(bar->GetWidth(), 20, kInvalidateNone);
    // A full bar fills 158 pixels, which leaves 11 of the 169 for what lies around the fill.
    EXPECT_EQ(bar->GetWidth(), 169) << "no label: the well and its margins";
    struct Step {
        int32_t delta;
        int32_t value, filled, threshold;
    };
    // The next threshold is maximum x (filled + 1) / 158, rounded down: with 1 pixel filled, 1000
    // x 2 / 158 = 12. The advance by 5000 is held at the maximum, and the threshold of 1000 x 159
    // / 158 = 1006 then lies above any value the bar can reach.
    const Step steps[] = {
        {3, 3, 0, 6},          // above threshold 0: 3 x 158 / 1000 = 0 pixels, next at 1000 x 1 / 158 = 6
        {3, 6, 0, 6},          // not above the threshold: stored, nothing drawn
        {1, 7, 1, 12},         // 7 x 158 / 1000 = 1
        {5000, 1000, 158, 1006},
        {-500, 500, 158, 1006},   // lowering is stored but not drawn
    };
    // The rows build on each other, as every advance starts from the value the row before it left.
    // They cannot be reordered or run alone.
    for (const Step& s : steps) {
        bar->Advance(s.delta);
        EXPECT_EQ(bar->GetValue(), s.value) << s.delta;
        EXPECT_EQ(bar->GetFilledWidth(), s.filled) << s.delta;
        EXPECT_EQ(bar->GetThreshold(), s.threshold) << s.delta;
    }
    auto* empty = new VProgressIndicator(fRoot.get(), fPainter.get(), nullptr, 0, 0, 0);
    empty->Advance(5);
    EXPECT_EQ(empty->GetFilledWidth(), kProgressBarPixels) << "a zero maximum shows the bar full, not a division";
    // A second advance shows that the full state stays put and that the zero maximum is handled on
    // later calls too.
    empty->Advance(5);
    EXPECT_EQ(empty->GetFilledWidth(), kProgressBarPixels);
}

// Builds a resource file in memory with one good button, one good check box and one button cut
// short, then creates controls from them and from a number that is not in the file.
TEST_F(ControlButtonsTest, DescriptionsPlaceAndSizeTheControls)
{
    // The handle holds the file's bytes and has to outlive the file object, which is why the file
    // sits in an inner block that ends before the handle is disposed of.
    Handle image = gMemoryMgr->NewEmptyHandle();
    {
        VMemResFile file(image, /*create=*/true);
        // Lays out the part both descriptions share: five 32-bit values in bytes 0 to 19, the
        // title's length in byte 20 and its characters from 21 on. The size must leave room for
        // the title, as nothing here checks it.
        auto record = [](int32_t command, int32_t x, int32_t y, int32_t w, int32_t h, const char* title,
                          size_t size) {
            std::vector<uint8_t> bytes(size, 0);
            const int32_t longs[5] = {command, x, y, w, h};
            std::memcpy(bytes.data(), longs, sizeof longs);
            bytes[20] = uint8_t(std::strlen(title));
            std::memcpy(bytes.data() + 21, title, std::strlen(title));
            return bytes;
        };
        std::vector<uint8_t> button = record(40, 7, 9, 90, 0, "Go", 57);
        // The flags are the last of the button's 57 bytes. In the 55-byte check box description
        // below they are byte 54.
        button[56] = kButtonFlagToggle | kButtonFlagDefault;
        ASSERT_EQ(file.AddResource(kControlResourceButton, 200, nullptr, button.data(), uint32_t(button.size())), 200);
        std::vector<uint8_t> check = record(41, 3, 4, 0, 0, "Sorted", 55);
        check[54] = kCheckFlagAllowMixed;
        ASSERT_EQ(file.AddResource(kControlResourceCheck, 201, nullptr, check.data(), uint32_t(check.size())), 201);
        // With 30 bytes the record ends long before the flags, so it is found under its number but
        // cannot be read.
        std::vector<uint8_t> shortOne(30, 0);
        ASSERT_EQ(file.AddResource(kControlResourceButton, 202, nullptr, shortOne.data(), 30), 202);
        fRoot->Add(40);
        fRoot->Add(41);

        auto* go = new VPushButton(fRoot.get(), fPainter.get(), &file, 200, 0);
        EXPECT_EQ(go->GetCommandNumber(), 40) << "0 takes the description's command";
        EXPECT_EQ(go->Frame().X(), 7);
        EXPECT_EQ(go->Frame().Y(), 9);
        EXPECT_EQ(go->GetWidth(), 90) << "the minimum width is above the title's";
        // The description gives height 0, so the button has to work out a height of its own.
        EXPECT_GE(go->GetHeight(), 16);
        EXPECT_TRUE(go->IsToggle());
        EXPECT_TRUE(go->IsDefault());
        EXPECT_FALSE(go->IsAutoRepeat());

        auto* sorted = new VCheckBox(fRoot.get(), fPainter.get(), &file, 201, 0);
        EXPECT_EQ(sorted->GetCommandNumber(), 41);
        EXPECT_TRUE(sorted->IsMixedAllowed());
        EXPECT_EQ(sorted->GetHeight(), 20) << "height 0 becomes 20";
        EXPECT_GT(sorted->GetWidth(), 24) << "the title's width + 24";

        // Holds what a control must look like when its description gives nothing: x at 0 and a
        // default size that depends on the kind of control.
        struct Missing {
            const char* what;
            VControl* control;
            int32_t width, height;
        };
        // Number 999 is not in the file and 202 is too short, and both must lead to the same 60 x
        // 20 push button. The controls are created right in the table and belong to the root.
        const Missing missing[] = {
            {"a missing push button", new VPushButton(fRoot.get(), fPainter.get(), &file, 999, 0), 60, 20},
            {"a push button too short to read", new VPushButton(fRoot.get(), fPainter.get(), &file, 202, 0), 60, 20},
            {"a missing check box", new VCheckBox(fRoot.get(), fPainter.get(), &file, 999, 0), 120, 20},
            {"a missing text box", new VTextBox(fRoot.get(), fPainter.get(), &file, 999, 0), 60, 20},
        };
        for (const Missing& m : missing) {
            EXPECT_EQ(m.control->Frame().X(), 0) << m.what;
            EXPECT_EQ(m.control->GetWidth(), m.width) << m.what;
            EXPECT_EQ(m.control->GetHeight(), m.height) << m.what;
        }
        // The controls were built from the file, so they are closed while it still exists. The
        // root's destructor calls Close once more at the end of the test.
        fRoot->Close();
    }
    gMemoryMgr->DisposeHandle(image);

    // Readers refuse short bytes and keep titles and pairs inside them.
    ControlDescription out;
    // An icon description has 56 bytes up to and including the pair count, then 4 bytes for each
    // pair. With two pairs that makes 64 bytes.
    std::vector<uint8_t> icons(56 + 4 * 2, 0);
    // The title's slot runs from byte 22 to 53, a length byte and 31 characters, so a length of
    // 200 has to be cut to 31.
    icons[22] = 200;   // a title length past its slot
    const int16_t pairs[5] = {3, 1, 130, 2, 131};   // claims 3 pairs, holds 2
    std::memcpy(icons.data() + 54, pairs, sizeof pairs);
    // The number of pairs is limited by the bytes present, (64 - 56) / 4 = 2, and not by the 3
    // that the record claims.
    ASSERT_TRUE(ReadControlDescription(kControlResourceIcon, icons.data(), int64_t(icons.size()), &out));
    EXPECT_EQ(out.title[0], 31);
    EXPECT_EQ(out.values, (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(out.iconIds, (std::vector<int16_t>{130, 131}));
    // One byte less than the 55 a check box description needs, so exactly the flags byte is
    // missing.
    EXPECT_FALSE(ReadControlDescription(kControlResourceCheck, icons.data(), 54, &out));
    EXPECT_FALSE(ReadControlDescription(0x58585858, icons.data(), int64_t(icons.size()), &out));
}

// Deletes a command while two controls are still bound to it. They must drop their pointers at
// once, as they go on being drawn and clicked afterwards.
TEST_F(ControlButtonsTest, ACommandGoingFirstUnbindsItsControls)
{
    VCommand* command = fRoot->Add(50);
    auto* box = Place<VCheckBox>(0, 0, 80, 20, "Gone", 50);
    auto* button = Place<VPushButton>(0, 30, 80, 20, "Gone", nullptr, nullptr, nullptr, 50);
    ASSERT_EQ(box->GetCommand(), command);
    command->SetLongValue(nullptr, 1, 1);
    EXPECT_TRUE(box->IsValueChanged()) << "the value change reached the control";
    // Taken out of the map before the delete, so that FindCommand cannot hand out the dead command
    // and the root's destructor does not delete it a second time.
    fRoot->fCommands.erase(50);
    delete command;
    EXPECT_EQ(box->GetCommand(), nullptr);
    EXPECT_EQ(button->GetCommand(), nullptr);
    EXPECT_EQ(box->DrawState(), kLookStateDisabled) << "unbound draws disabled";
    VClic press(5, 5, 0);
    // No mouse script is started here, so the unbound button has to take the click and return by
    // itself without sending anything.
    EXPECT_TRUE(button->OnMouseDown(press));
    EXPECT_TRUE(TakeCodes().empty());
}

namespace {

// The check and radio pictures of the Windows and Platinum looks (the
// painter's Mac kind draws with the Platinum handler): a framed box, a tick
// ('X'), a bar for mixed, the frame red when disabled.
std::string TogglePicture(bool radio, int32_t value, bool pressed, bool disabled)
{
    // A pressed picture differs from a normal one only in its filling and a disabled one only in
    // its frame, so the golden images can tell the states apart.
    const char frame = disabled ? 'r' : '#';
    const char inside = pressed ? 'r' : 'w';
    std::vector<std::string> rows(11, std::string(11, inside));
    for (int32_t i = 0; i < 11; ++i) {
        rows[0][size_t(i)] = rows[10][size_t(i)] = frame;
        rows[size_t(i)][0] = rows[size_t(i)][10] = frame;
    }
    if (radio) {
        // Replacing the four corners is all that sets a radio picture apart from a check box.
        rows[0][0] = rows[0][10] = rows[10][0] = rows[10][10] = '.';
    }
    if (value == 1) {
        // Draws both diagonals, two pixels in from the edge: row 2 marks columns 2 and 8, and in
        // row 5 they meet in column 5.
        for (int32_t i = 2; i <= 8; ++i)
            rows[size_t(i)][size_t(i)] = rows[size_t(i)][size_t(10 - i)] = '#';
    } else if (value == 2) {
        for (int32_t i = 2; i <= 8; ++i)
            rows[5][size_t(i)] = '#';
    }
    // These pointers borrow from rows, which stays unchanged until MakeIcon has returned.
    std::vector<const char*> pointers;
    for (const std::string& row : rows)
        pointers.push_back(row.c_str());
    switch (pointers.size()) {
    default:
        return looktest::MakeIcon({pointers[0], pointers[1], pointers[2], pointers[3], pointers[4], pointers[5],
            pointers[6], pointers[7], pointers[8], pointers[9], pointers[10]});
    }
}

// Makes 36 pictures, nine states for each of four kinds, in the order the name tables give.
std::vector<looktest::IconFile::Icon> WindowsTogglePictures()
{
    // The order carries meaning: the slot modulo 3 is the value and the slot divided by 3 the
    // state. Slot 5, PushedMixed, gives value 2 and state 1, pressed. Moving a name without
    // changing that arithmetic would pair it with the wrong picture.
    const char* const slots[9] = {"Normal", "Checked", "Mixed", "PushedNormal", "PushedChecked", "PushedMixed",
        "DisabledNormal", "DisabledChecked", "DisabledMixed"};
    std::vector<looktest::IconFile::Icon> icons;
    // The icons are given pointers into these strings, so the strings are static to outlive the
    // call. A further call clears them, and the pointers handed out before are then no longer
    // valid.
    static std::vector<std::string> names;
    names.clear();
    // Room for all 36 is taken at once because a growing vector would move its strings, and with
    // them the characters of short ones that earlier icons already point to.
    names.reserve(36);
    // Check boxes and radio buttons alternate, so an odd kind means a radio picture.
    const char* const prefixes[4] = {"WinCheck", "WinRadio", "CopCheck", "CopRadio"};
    for (int32_t kind = 0; kind < 4; ++kind) {
        for (int32_t slot = 0; slot < 9; ++slot) {
            names.push_back(std::string(prefixes[kind]) + slots[slot]);
            icons.push_back({names.back().c_str(), TogglePicture(kind % 2 == 1, slot % 3, slot / 3 == 1, slot / 3 == 2)});
        }
    }
    return icons;
}

} // namespace

// Draws the same set of controls once in each look and compares each result with its own image.
// Every look gets a fresh root and a cleared bitmap, so nothing of the first can show through in
// the second.
TEST_F(ControlButtonsTest, ControlsInTheirStatesMatchTheGoldenImagesOfEachLook)
{
    looktest::IconFile pictures(WindowsTogglePictures());
    struct Look {
        int16_t kind;
        const char* name;
        // The golden images draw the disabled check box's box and the focused
        // field's selected text otherwise than they are drawn now.
        int64_t knownPixels;
    };
    for (const Look& look : {Look{2, "controls-windows", 124}, Look{1, "controls-mac", 125}}) {
        // The shared tolerance is copied so that each look can add its own number of known
        // differing pixels without loosening the other's.
        ImageTolerance tolerance = kControlsTolerance;
        tolerance.knownPixels = look.knownPixels;
        NativeBitmapFill(fBitmap, NativeColorToPixel(0xFFFFFF));
        auto root = std::make_unique<CommandRoot>(kWidth, kHeight);
        root->fPainter = fPainter.get();
        root->SetLookKind(look.kind);
        // Commands: 1 off, 2 on, 3 mixed, 4 disabled, 5 a text with a tab, 6 a text.
        for (int32_t n = 1; n <= 6; ++n)
            root->Add(n, "tip");
        // Values and states are set before any control is built, so the controls are bound to
        // commands that already hold what they should show.
        root->FindCommand(6)->SetTextValue(nullptr, Text("Paris"), 0);
        root->FindCommand(2)->SetLongValue(nullptr, 1, 0);
        root->FindCommand(3)->SetLongValue(nullptr, 2, 0);
        root->FindCommand(4)->SetEnabled(false, 0);
        root->FindCommand(5)->SetTextValue(nullptr, Text("12\tlines"), 0);
        // Does the work of the fixture's Place for controls that belong to this loop's own root
        // and not to fRoot.
        auto place = [&](VFrame* control, int32_t x, int32_t y, int32_t width, int32_t height, const char* title) {
            control->MoveTo(x, y, kInvalidateNone);
            control->Resize(width, height, kInvalidateNone);
            if (title != nullptr)
                control->SetText(Text(title));
        };
        VView* r = root.get();
        // Row 1: push buttons normal, on, disabled, default, highlighted.
        place(new VPushButton(r, nullptr, nullptr, nullptr, 1), 10, 10, 70, 24, "Normal");
        place(new VPushButton(r, nullptr, nullptr, nullptr, 2), 90, 10, 70, 24, "On");
        place(new VPushButton(r, nullptr, nullptr, nullptr, 4), 170, 10, 70, 24, "Disabled");
        auto* byDefault = new VPushButton(r, nullptr, nullptr, nullptr, 1);
        byDefault->SetDefault(true);
        place(byDefault, 250, 10, 70, 24, "Default");
        // Nothing presses this button. Its look comes from command 3, whose value is 2.
        auto* pressed = new VPushButton(r, nullptr, nullptr, nullptr, 3);
        place(pressed, 330, 10, 70, 24, "Mixed");
        // Rows 2 and 3: check boxes and radio buttons off, on, mixed, disabled.
        const int32_t commands[4] = {1, 2, 3, 4};
        const char* const titles[4] = {"Off", "On", "Mixed", "Disabled"};
        for (int32_t i = 0; i < 4; ++i) {
            place(new VCheckBox(r, commands[i]), 10 + 100 * i, 50, 95, 20, titles[i]);
            place(new VRadioButton(r, commands[i]), 10 + 100 * i, 80, 95, 20, titles[i]);
        }
        // Row 4: a progress bar a third full, a grip, a text box in two columns.
        auto* bar = new VProgressIndicator(r, fPainter.get(), nullptr, 0, 0, 300);
        place(bar, 10, 115, bar->GetWidth(), 20, nullptr);
        // A third of 300 fills 100 x 158 / 300 = 52 pixels, rounded down.
        bar->Advance(100);
        place(new VDragArea(r), 190, 115, 10, 24, nullptr);
        auto* text = new VTextBox(r, nullptr, nullptr, 0, 5);
        // The tab in the value of command 5 ends the first column, so "lines" is drawn in the
        // second.
        text->SetColumnWidth(40);
        place(text, 210, 115, 120, 20, nullptr);
        // Row 5: the neutral drawing of a box and a disabled-and-on box.
        auto* neutral = new VCheckBox(r, 2);
        neutral->SetDrawMode(kControlDrawNeutral);
        place(neutral, 10, 150, 95, 20, "Neutral");
        // Edit boxes: the value as the label, disabled, and focused with
        // its edit frame and the text selected.
        auto* field = new VEditBox(r, nullptr, nullptr, 0, 6);
        place(field, 110, 150, 90, 22, nullptr);
        auto* disabledField = new VEditBox(r, nullptr, nullptr, 0, 4);
        place(disabledField, 210, 150, 90, 22, nullptr);
        auto* focusedField = new VEditBox(r, nullptr, nullptr, 0, 6);
        place(focusedField, 310, 150, 90, 22, nullptr);
        // Focus is given after the field has its final frame and before the root draws, so that
        // the edit frame and the selection are in the picture.
        focusedField->GainFocus();
        fPainter->SelectLook(look.kind);
        root->Draw(*fPainter);
        // The bitmap is compared after the root is gone. Taking the painter away first keeps the
        // closing controls from drawing through the root onto the finished picture.
        root->fPainter = nullptr;
        root.reset();

        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + look.name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            const std::string written = WriteMismatch(fBitmap, expected, kControlsTolerance.channelDelta,
                KQ_TEST_OUTPUT_DIR, look.name);
            ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
            // Goes on to the next look, so one run reports and writes out every missing image.
            continue;
        }
        const ImageComparison comparison = CompareWithImage(fBitmap, expected, kControlsTolerance.channelDelta);
        // The comparison counts the differing pixels by channel, and this look's own tolerance
        // then decides how many are accepted.
        if (!comparison.Within(tolerance)) {
            const std::string written = WriteMismatch(fBitmap, expected, kControlsTolerance.channelDelta,
                KQ_TEST_OUTPUT_DIR, look.name);
            ADD_FAILURE() << look.name << ": " << comparison.differing << " of " << comparison.total
                          << " pixels differ; see " << written;
        }
    }
}

TEST_F(ControlButtonsTest, AnIconControlFollowsItsValueTableAndKeepsItsIconForOtherValues)
{
    Handle image = gMemoryMgr->NewEmptyHandle();
    {
        VMemResFile file(image, /*create=*/true);
        // The icons are 2 and 3 pixels wide, so the width alone tells which of the two is shown.
        const std::string small = looktest::MakeIcon({"##", "##"});
        const std::string large = looktest::MakeIcon({"###", "###", "###"});
        ASSERT_EQ(file.AddResource(kColorIconResourceType, 130, nullptr, small.data(), uint32_t(small.size())), 130);
        ASSERT_EQ(file.AddResource(kColorIconResourceType, 131, nullptr, large.data(), uint32_t(large.size())), 131);
        std::vector<uint8_t> bytes(56 + 8, 0);
        const int32_t place[5] = {60, 4, 5, 0, 0};
        std::memcpy(bytes.data(), place, sizeof place);
        // Two pairs of value and icon number: 0 shows icon 130 and 1 shows 131.
        const int16_t pairs[5] = {2, 0, 130, 1, 131};
        std::memcpy(bytes.data() + 54, pairs, sizeof pairs);
        ASSERT_EQ(file.AddResource(kControlResourceIcon, 300, nullptr, bytes.data(), uint32_t(bytes.size())), 300);
        SetAppResourceFile(&file);
        VCommand* command = fRoot->Add(60);
        auto* icon = new VIconControl(fRoot.get(), fPainter.get(), &file, 300, 0);
        ASSERT_NE(icon->GetIcon(), nullptr);
        EXPECT_EQ(icon->GetIcon()->Width(), 2) << "value 0 shows icon 130";
        // The description leaves width and height at 0, so the size comes from the icon: 2 + 4 =
        // 6.
        EXPECT_EQ(icon->GetWidth(), 6) << "the icon's size + 4";
        struct Step {
            int32_t value;
            int32_t width;
        };
        // The order matters. Value 7 is not in the table and follows 1, so a width of 3 shows that
        // the last icon was kept, where falling back to the first pair would give 2.
        for (const Step& step : {Step{1, 3}, Step{7, 3}, Step{0, 2}}) {
            command->SetLongValue(nullptr, step.value, 1);
            fRoot->Draw(*fPainter);
            EXPECT_EQ(icon->GetIcon()->Width(), step.width) << "value " << step.value;
        }
        // The controls are closed first, then the global pointer to the file is cleared, and only
        // then does the block end and destroy the file.
        fRoot->Close();
        SetAppResourceFile(nullptr);
    }
    gMemoryMgr->DisposeHandle(image);
}
