// The edit control's window as the running program feeds it: keys taken
// from the toolbox's queue go through the window with the focus, which
// posts the process a native event carrying the typed UTF-16 character,
// and the frame hands that event back through the control (characters of
// any script reach the text; the toolbox's byte alone could not carry
// them). The input method's composition shows in place at the caret, on
// the headless frame and from SDL's editing events on a real display
// (golden images), until its text is committed. The host's dialog keys and
// wheel, the mouse hand-over, the colours behind characters (drawn and
// kept in RTF), the control drawn as the screen shows it, the text drawn
// for a mirrored target, the cursor and the character sets.
#include "framework/controls/CTxtWinHost.h"
#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/NativeFocusWindow.h"
#include "framework/ui/ShellProcessHooks.h"
#include "framework/ui/VKQEventQueue.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VNativeEvent.h"
#include "framework/ui/WindowLayerHooks.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VPainterGuards.h"
#include "framework/graphics/VRect.h"

#include "framework/core/SchedulerHooks.h"
#include "framework/core/VClic.h"
#include "framework/core/VCursor.h"

#include "platform/display/SdlFrame.h"
#include "platform/native/NativeDC.h"
#include "platform/native/NativeFont.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEvents.h"

#include "HeadlessTestDisplay.h"
#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

// SDL keeps a connection to the session bus for the process's life; the
// bus library's own allocation for it is not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace native_edit_input_test {

constexpr ImageTolerance kTextTolerance = kDrawingTolerance;

struct FontDeleter {
    void operator()(NativeFont* font) const { NativeFontDelete(font); }
};

// The event the test's process handles now.
VKQEvent* gCurrent = nullptr;

// The one process, handling gCurrent.
struct HandlingProcess final : DefaultShellProcesses {
    VKQEvent* CurrentEvent() override { return gCurrent; }
};
HandlingProcess gHandlingProcess;

VKQEventQueue& Queue()
{
    return *GetProcessEventQueue(kSchedulerDefaultProcess);
}

void EmptyQueue()
{
    while (VKQEvent* old = Queue().PopFront())
        VKQEvent::Release(old);
}

std::string Golden(const std::string& name)
{
    return std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
}

bool SamePixels(NativeBitmap* a, NativeBitmap* b)
{
    const int32_t width = NativeBitmapWidth(a);
    const int32_t height = NativeBitmapHeight(a);
    return width == NativeBitmapWidth(b) && height == NativeBitmapHeight(b)
        && std::memcmp(NativeBitmapPixels(a), NativeBitmapPixels(b), size_t(width) * size_t(height) * 4) == 0;
}

void ExpectDrawing(VFrameTextEdit& edit, const std::string& name)
{
    VOffscreenPainter painter(edit.GetWidth(), edit.GetHeight(), 32);
    ASSERT_TRUE(painter.HasBitmap());
    edit.DrawContent(painter);
    EXPECT_EQ(CompareWithGolden(painter.GetBitmap(), Golden(name), KQ_TEST_OUTPUT_DIR, name, kTextTolerance), "");
}

// An editor with the focus on a display, fed as the scheduler feeds it.
class NativeEditInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetShellProcesses(gHandlingProcess);
        EmptyQueue();
        NativeFontDescription description;
        std::strncpy(description.faceName, "DejaVu Sans", kNativeFontFaceNameMax);
        description.height = -16;
        fFont.reset(NativeFontCreate(description));
        ASSERT_NE(fFont, nullptr);
    }
    void TearDown() override
    {
        fEdit.reset();
        EmptyQueue();
        ResetShellProcesses();
    }
    void MakeEditor()
    {
        fEdit = std::make_unique<VFrameTextEdit>(nullptr, kTextEditCreateVisible, &fBounds, nullptr);
        fEdit->SetTextFont(fFont.get());
        fEdit->GainFocus();
    }
    // Every key event waiting in the toolbox's queue as the scheduler
    // takes it: through the focused window, then handled by the process.
    // Answers how many went through the window.
    int32_t DispatchKeys()
    {
        int32_t throughWindow = 0;
        for (TbEventRecord event{}; TbGetNextEvent(kTbEveryEvent, &event);) {
            if (event.what != kTbKeyDownEvent)
                continue;
            if (!DispatchKeyToNativeFocusWindow(event, kSchedulerDefaultProcess)) {
                fEdit->DoKey(VKeySwitch(event, false));
                continue;
            }
            ++throughWindow;
            gCurrent = Queue().PopFront();
            EXPECT_NE(dynamic_cast<VNativeEvent*>(gCurrent), nullptr);
            fEdit->DoKey(VKeySwitch(gCurrent->Record(), false));
            VKQEvent::Release(gCurrent);
            gCurrent = nullptr;
        }
        return throughWindow;
    }

    std::unique_ptr<NativeFont, FontDeleter> fFont;
    VRect fBounds{0, 0, 200, 24};
    std::unique_ptr<VFrameTextEdit> fEdit;
};

class NativeEditHeadlessInputTest : public NativeEditInputTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDisplay.Open(400, 300));
        RegisterWindowLayerHooks();
        NativeEditInputTest::SetUp();
        MakeEditor();
    }
    void TearDown() override
    {
        NativeEditInputTest::TearDown();
        UnregisterWindowLayerHooks();
        fDisplay.Close();
    }
    void Deliver()
    {
        fDisplay.Settle();
        DispatchKeys();
    }

    HeadlessTestDisplay fDisplay;
};

TEST_F(NativeEditHeadlessInputTest, KeysGoThroughTheFocusedWindowWithTheirCharacters)
{
    // Polish, Arabic and a currency sign: none of them a toolbox byte.
    fDisplay->PostText(u"\u0141\u00F3d\u017A \u0645\u0631\u062D\u0628\u0627 \u20AC");
    fDisplay.Settle();
    EXPECT_EQ(DispatchKeys(), 12);
    EXPECT_EQ(fEdit->GetCharacters(), u"\u0141\u00F3d\u017A \u0645\u0631\u062D\u0628\u0627 \u20AC");
    EXPECT_TRUE(fEdit->IsChanged());

    // The editing keys go through the window too, as event keys.
    fDisplay->PostKey(kNativeKeyHome, true, 1);
    fDisplay->PostKey(kNativeKeyHome, false, 1);
    fDisplay->PostKey(kNativeKeyDelete, true, 127);
    fDisplay->PostKey(kNativeKeyDelete, false, 127);
    fDisplay->PostKey(kNativeKeyBackspace, true, 8);
    fDisplay->PostKey(kNativeKeyBackspace, false, 8);
    Deliver();
    EXPECT_EQ(fEdit->GetCharacters(), u"\u00F3d\u017A \u0645\u0631\u062D\u0628\u0627 \u20AC");

    // A key whose character a method changed in the event types the
    // changed one.
    fDisplay->PostText(u"x");
    fDisplay.Settle();
    TbEventRecord event{};
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    ASSERT_TRUE(DispatchKeyToNativeFocusWindow(event, kSchedulerDefaultProcess));
    gCurrent = Queue().PopFront();
    TbEventRecord changed = gCurrent->Record();
    changed.message = (changed.message & ~0xFFu) | 'Y';
    fEdit->GetNativeEdit().HandleKeyEvent(changed, dynamic_cast<VNativeEvent*>(gCurrent));
    VKQEvent::Release(gCurrent);
    gCurrent = nullptr;
    EXPECT_EQ(fEdit->GetCharacters().substr(0, 1), u"Y");

    // Without the focus the window takes no keys: the plain event goes on.
    fEdit->LoseFocus(nullptr);
    fDisplay->PostText(u"q");
    fDisplay.Settle();
    ASSERT_TRUE(TbGetNextEvent(kTbEveryEvent, &event));
    EXPECT_FALSE(DispatchKeyToNativeFocusWindow(event, kSchedulerDefaultProcess));
    EXPECT_EQ(Queue().GetCount(), 0);
}

TEST_F(NativeEditHeadlessInputTest, TheCompositionShowsInPlaceUntilCommitted)
{
    fDisplay->PostText(u"ab");
    Deliver();
    EXPECT_FALSE(fEdit->GetNativeEdit().FinishComposition()) << "no input method has given text yet";
    // The input method's composition: shown at the caret, the text itself
    // unchanged.
    fDisplay->DeliverComposition(u"n\u01D0h\u01CEo", 2);
    EXPECT_EQ(fEdit->GetComposition(), u"n\u01D0h\u01CEo");
    EXPECT_EQ(fEdit->GetCompositionCursor(), 2);
    EXPECT_EQ(fEdit->GetCharacters(), u"ab");
    ExpectDrawing(*fEdit, "native-edit-composition");
    // Committed: the composition goes, its text comes typed.
    fDisplay->DeliverComposition(u"", 0);
    fDisplay->DeliverText(u"\u4F60\u597D");
    Deliver();
    EXPECT_TRUE(fEdit->GetComposition().empty());
    EXPECT_EQ(fEdit->GetCharacters(), u"ab\u4F60\u597D");
    EXPECT_TRUE(fEdit->GetNativeEdit().FinishComposition()) << "the input method gave this control text";
    // A composition left open when the focus goes is dropped.
    fDisplay->DeliverComposition(u"x", 1);
    fEdit->LoseFocus(nullptr);
    EXPECT_TRUE(fEdit->GetComposition().empty());
}

TEST_F(NativeEditHeadlessInputTest, CharacterBackColoursDrawBehindTheirTextAndKeepInRtf)
{
    NativeTextEdit& control = fEdit->GetNativeEdit();
    control.ReplaceText(u"yellow green", false);
    control.SetSelection(0, 6);
    control.SetSelBackColor(0x0000FFFF);
    control.SetSelection(7, 12);
    control.SetSelBackColor(0x0000C000);
    control.SetSelection(12, 12);
    ExpectDrawing(*fEdit, "native-edit-backcolours");
    // RTF keeps them: read back, the same colours stand behind the same
    // characters.
    const std::string rtf = fEdit->GetRichText();
    EXPECT_NE(rtf.find("\\highlight"), std::string::npos) << rtf;
    control.Clear();
    control.SetRtfText(rtf);
    EXPECT_EQ(fEdit->GetCharFormatAt(2).backColour, 0x0000FFFFu);
    EXPECT_EQ(fEdit->GetCharFormatAt(9).backColour, 0x0000C000u);
    EXPECT_EQ(fEdit->GetCharFormatAt(6).backColour, kNativeRichAutoBackColour);
    control.SetAllBackColor(kNativeRichAutoBackColour);
    EXPECT_EQ(fEdit->GetCharFormatAt(2).backColour, kNativeRichAutoBackColour);
}

TEST_F(NativeEditHeadlessInputTest, TheControlDrawsAsTheScreenShowsIt)
{
    fEdit.reset();
    fBounds = VRect(0, 0, 160, 64);
    fEdit = std::make_unique<VFrameTextEdit>(nullptr,
        kTextEditCreateVisible | kTextEditOptionMultiline, &fBounds, nullptr);
    fEdit->SetTextFont(fFont.get());
    NativeTextEdit& control = fEdit->GetNativeEdit();
    ASSERT_EQ(control.SetProperty(kNativeEditPropVScroll, 1), kNativeEditPropDone);
    control.SetProperty(kNativeEditPropSunken, 1);
    control.Show(true, false);
    control.ReplaceText(u"one\rtwo\rthree\rfour\rfive\rsix", false);
    control.ScrollLines(-2);
    // Drawn inside a larger surface: the sunken frame's outer ring lies
    // around the control.
    VOffscreenPainter painter(164, 68, 32);
    ASSERT_TRUE(painter.HasBitmap());
    {
        VPainterOriginGuard origin(painter, 2, 2);
        control.DrawWindowInto(painter);
    }
    EXPECT_EQ(CompareWithGolden(painter.GetBitmap(), Golden("native-edit-window"), KQ_TEST_OUTPUT_DIR,
                  "native-edit-window", kTextTolerance),
        "");
    // Hidden, it draws nothing.
    control.Show(false, false);
    VOffscreenPainter blank(164, 68, 32);
    control.DrawWindowInto(blank);
    VOffscreenPainter empty(164, 68, 32);
    EXPECT_TRUE(SamePixels(blank.GetBitmap(), empty.GetBitmap()));
}

TEST_F(NativeEditHeadlessInputTest, ATextDrawnForAMirroredTargetSwapsItsAlignment)
{
    NativeTextEdit& control = fEdit->GetNativeEdit();
    control.ReplaceText(u"abc", false);
    fEdit->LoseFocus(nullptr);
    VOffscreenPainter mirrored(200, 24, 32);
    control.DrawTextInto(mirrored, /*mirroredTarget=*/true);
    EXPECT_EQ(control.GetAlignment(), kNativeEditAlignLeft) << "the alignment is set back";
    control.SetAlignment(kNativeEditAlignRight, false);
    VOffscreenPainter right(200, 24, 32);
    control.DrawTextInto(right, /*mirroredTarget=*/false);
    EXPECT_TRUE(SamePixels(mirrored.GetBitmap(), right.GetBitmap()));
    // A right-aligned line ending in a space keeps the space's width at the
    // right edge.
    control.ReplaceText(u"abc ", false);
    control.SetAlignment(kNativeEditAlignRight, false);
    VOffscreenPainter spaced(200, 24, 32);
    control.DrawTextInto(spaced, false);
    EXPECT_FALSE(SamePixels(spaced.GetBitmap(), right.GetBitmap()));
    EXPECT_EQ(control.GetAlignment(), kNativeEditAlignRight);
    // A mirrored control sends right for left.
    control.SetMirrored(true);
    control.SetAlignment(kNativeEditAlignLeft, false);
    control.SetMirrored(false);
    EXPECT_EQ(control.GetAlignment(), kNativeEditAlignRight);
}

TEST_F(NativeEditHeadlessInputTest, CursorCharacterSetsAndTheMouseHandOver)
{
    NativeTextEdit& control = fEdit->GetNativeEdit();
    EXPECT_EQ(control.CursorAt(10, 10), kCursorIBeam);
    EXPECT_EQ(control.CursorAt(250, 10), kCursorArrow) << "outside the client area";
    control.SetProperty(kNativeEditPropReadOnly, 1);
    EXPECT_EQ(control.CursorAt(10, 10), kCursorArrow);
    EXPECT_EQ(fEdit->GetCursorId(VClic(10, 10, 0, false, false, false, false, false, 1, 0)), kCursorArrow);
    control.SetProperty(kNativeEditPropReadOnly, 0);

    EXPECT_EQ(NativeTextEdit::FindInstalledFont("DejaVu Sans"), kNativeCharSetDefault);
    EXPECT_EQ(NativeTextEdit::FindInstalledFont("No Such Face Here"), -1);
    std::string face;
    int32_t size = 0, charSet = 0;
    control.ReplaceText(u"abcdef", false);
    control.SetAllFont("DejaVu Sans", 12, kNativeCharSetSymbol);
    EXPECT_FALSE(control.GetAllFont(&face, &size, &charSet));
    EXPECT_EQ(face, "DejaVu Sans");
    EXPECT_EQ(charSet, kNativeCharSetDefault);

    // A release that came before the owner handled the press follows the
    // press at once: the caret is placed and the release delivered.
    NativeMessage press{};
    press.kind = NativeMessageKind::kLeftButtonDown;
    press.clientH = 1;
    press.clientV = 5;
    control.ControlWindowProc(press);
    NativeMessage release = press;
    release.kind = NativeMessageKind::kLeftButtonUp;
    control.ControlWindowProc(release);
    ASSERT_EQ(Queue().GetCount(), 2);
    VKQEvent* down = Queue().PopFront();
    control.SetSelection(3, 3);
    EXPECT_TRUE(control.HandleMouseEvent(down->Record(), dynamic_cast<VNativeEvent*>(down)));
    int32_t start = -1, end = -1;
    control.GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    VKQEvent::Release(down);
}

TEST(NativeEditHostTest, DialogKeysAndTheWheel)
{
    struct Notice {
        int32_t code;
        int32_t value;
    };
    static std::vector<Notice> notices;
    // Statics the callback reaches; set on every run, the test changes them.
    static int32_t defaultButton;
    defaultButton = 0;
    notices.clear();
    CTxtWinHost host(nullptr, kEditStyleMultiline, 0, 200, 100, [](int32_t code, void* data, void*) {
        notices.push_back({code, data != nullptr ? *static_cast<int32_t*>(data) : 0});
        return code == kEditNotifyDefaultButton ? defaultButton : 0;
    });
    // Outside a dialog every key is the text's.
    EXPECT_EQ(host.HandleDialogKey(kNativeKeyTab, false, false), kEditHostPassOn);
    EXPECT_EQ(host.HandleDialogChar(u'\t', false), kEditHostPassOn);
    EXPECT_EQ(host.DialogCode(0, false), kEditDialogWantChars | kEditDialogWantTab | kEditDialogWantArrows
            | kEditDialogWantAllKeys | kEditDialogHasSetSel);
    EXPECT_FALSE(host.InDialog());
    EXPECT_EQ(host.DialogCode(kNativeKeyBackspace, true) & kEditDialogWantAllKeys, kEditDialogWantAllKeys);
    EXPECT_TRUE(host.InDialog());
    struct Case {
        uint16_t key;
        bool shift;
        bool control;
        int32_t answer;
        int32_t notice;   // 0: none
        int32_t value;
    };
    const Case cases[] = {
        {kNativeKeyEscape, false, false, kEditHostHandled, kEditNotifyDialogClose, 0},
        {kNativeKeyTab, false, false, kEditHostHandled, kEditNotifyNextControl, 0},
        {kNativeKeyTab, true, false, kEditHostHandled, kEditNotifyNextControl, 1},
        {kNativeKeyReturn, false, false, kEditHostPassOn, kEditNotifyDefaultButton, 0},   // no default button
        {kNativeKeyReturn, false, true, kEditHostPassOn, 0, 0},                           // Control: the text's
        {'A', false, false, kEditHostPassOn, 0, 0},
    };
    for (const Case& c : cases) {
        notices.clear();
        EXPECT_EQ(host.HandleDialogKey(c.key, c.shift, c.control), c.answer) << c.key;
        if (c.notice == 0) {
            EXPECT_TRUE(notices.empty()) << c.key;
        } else {
            ASSERT_EQ(notices.size(), 1u) << c.key;
            EXPECT_EQ(notices[0].code, c.notice);
            EXPECT_EQ(notices[0].value, c.value);
        }
    }
    defaultButton = 1;
    EXPECT_EQ(host.HandleDialogKey(kNativeKeyReturn, false, false), kEditHostHandled) << "a default button";
    // Characters: Tab, and Enter without Enter inserting a line, swallowed.
    EXPECT_EQ(host.HandleDialogChar(u'\t', false), kEditHostHandled);
    EXPECT_EQ(host.HandleDialogChar(u'\r', false), kEditHostHandled);
    EXPECT_EQ(host.HandleDialogChar(u'\t', true), kEditHostPassOn);
    host.SetStyleBit(kEditStyleWantReturn, true);
    EXPECT_EQ(host.HandleDialogChar(u'\r', false), kEditHostPassOn);
    EXPECT_EQ(host.HandleDialogKey(kNativeKeyReturn, false, false), kEditHostPassOn);

    // The wheel: whole notches, away from the user towards the start.
    EXPECT_EQ(CTxtWinHost::WheelLines(240, 3), -6);
    EXPECT_EQ(CTxtWinHost::WheelLines(60, 3), 0);
    EXPECT_EQ(CTxtWinHost::WheelLines(-120, 3), 3);
    notices.clear();
    NativeMessage wheel{};
    wheel.kind = NativeMessageKind::kMouseWheel;
    wheel.wheelDelta = -240;
    EXPECT_EQ(host.ProcessMessage(wheel, false, false), kEditHostHandled);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, kEditNotifyLineScroll);
    EXPECT_EQ(notices[0].value, 6);
}

TEST_F(NativeEditHeadlessInputTest, TheWheelOverTheControlScrollsIt)
{
    fEdit.reset();
    fBounds = VRect(0, 0, 160, 40);
    fEdit = std::make_unique<VFrameTextEdit>(nullptr,
        kTextEditCreateVisible | kTextEditOptionMultiline, &fBounds, nullptr);
    fEdit->SetTextFont(fFont.get());
    NativeTextEdit& control = fEdit->GetNativeEdit();
    control.ReplaceText(u"1\r2\r3\r4\r5\r6\r7\r8", false);
    NativeMessage wheel{};
    wheel.kind = NativeMessageKind::kMouseWheel;
    wheel.clientH = 10;
    wheel.clientV = 10;
    wheel.wheelDelta = -kNativeWheelNotch;
    EXPECT_EQ(control.ControlWindowProc(wheel), kEditHostHandled);
    EXPECT_EQ(fEdit->GetTopLine(), 3);
    EXPECT_TRUE(control.WasScrolled());
    wheel.clientH = 500;
    EXPECT_EQ(control.ControlWindowProc(wheel), kEditHostPassOn) << "outside: the parent's";
    EXPECT_EQ(fEdit->GetTopLine(), 3);
}

// The input method of a real display: SDL's editing events (pushed as an
// input method sends them) show the composition in place; its text input
// commits it. Skipped without a display.
class NativeEditSdlInputTest : public NativeEditInputTest {
protected:
    void SetUp() override
    {
        if (!DisplayEnvironmentPresent())
            GTEST_SKIP() << "no display (DISPLAY and WAYLAND_DISPLAY unset)";
        RegisterFrameLayerHooks();
        if (gSystem == nullptr) {
            fSystem = std::make_unique<VSystem>("C");
            gSystem = fSystem.get();
        }
        TbResetInputState();
        TbResetEventQueue();
        fFrame = SdlFrame::Open(300, 200);
        ASSERT_NE(fFrame, nullptr) << "a display is named but SDL cannot open a window on it";
        fFrame->Install();
        RegisterWindowLayerHooks();
        NativeEditInputTest::SetUp();
        MakeEditor();
    }
    void TearDown() override
    {
        NativeEditInputTest::TearDown();
        UnregisterWindowLayerHooks();
        fFrame.reset();
        TbResetEventQueue();
        TbResetInputState();
        if (fSystem != nullptr) {
            gSystem = nullptr;
            fSystem.reset();
        }
    }
    // Takes input until the test holds or a second passed.
    template <typename Test>
    bool WaitFor(Test test)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!test() && std::chrono::steady_clock::now() < deadline)
            fFrame->WaitForInput(20);
        return test();
    }

    std::unique_ptr<VSystem> fSystem;
    std::unique_ptr<SdlFrame> fFrame;
};

TEST_F(NativeEditSdlInputTest, TheInputMethodsEditingShowsInPlaceAndItsInputCommits)
{
    fEdit->SetCharacters(u"ab", kTextEditReplaceAll);
    fEdit->SetSelection(2, 2);
    SDL_Event editing{};
    editing.type = SDL_TEXTEDITING;
    std::strncpy(editing.edit.text, "n\xC7\x90h\xC7\x8Eo", sizeof editing.edit.text - 1);
    editing.edit.start = 2;
    editing.edit.length = 0;
    ASSERT_EQ(SDL_PushEvent(&editing), 1);
    ASSERT_TRUE(WaitFor([&] { return !fEdit->GetComposition().empty(); }));
    EXPECT_EQ(fEdit->GetComposition(), u"n\u01D0h\u01CEo");
    EXPECT_EQ(fEdit->GetCompositionCursor(), 2);
    ExpectDrawing(*fEdit, "native-edit-composition");

    SDL_Event input{};
    input.type = SDL_TEXTINPUT;
    std::strncpy(input.text.text, "\xE4\xBD\xA0\xE5\xA5\xBD", sizeof input.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&input), 1);
    ASSERT_TRUE(WaitFor([&] { return fEdit->GetComposition().empty(); }));
    EXPECT_EQ(DispatchKeys(), 2);
    EXPECT_EQ(fEdit->GetCharacters(), u"ab\u4F60\u597D");
}

} // namespace native_edit_input_test
