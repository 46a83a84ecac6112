// The edit control of the text-edit frames: its creation flags and numbered
// properties (a table), the options of the frame that name them, keys typed
// on the headless frame reaching the text through the control (a password
// shows bullets, read-only text takes no typing, the maximum length refuses
// what passes it, the zoom draws larger; golden images), lines scrolled, the
// margins, links opened in the browser, dropped text offered to the owner
// with rich text first, and the window's input messages posted to the
// process as native events and handed back to the text.
#include "framework/controls/NativeTextEdit.h"
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/ShellProcessHooks.h"
#include "framework/ui/VFrame.h"
#include "framework/ui/VKQEventQueue.h"
#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VNativeEvent.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/SchedulerHooks.h"
#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VText.h"

#include "platform/native/NativeFont.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEvents.h"

#include "HeadlessTestDisplay.h"
#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace native_edit_test {

constexpr ImageTolerance kTextTolerance = kDrawingTolerance;

// Lets a unique_ptr give a font back through NativeFontDelete instead of plain delete.
struct FontDeleter {
    void operator()(NativeFont* font) const { NativeFontDelete(font); }
};

// Widens each byte to one UTF-16 unit, with no UTF-8 decoding, so it suits ASCII literals. The
// step through uint8_t keeps a byte such as 0xE9 at U+00E9; a signed char would extend to U+FFE9.
std::u16string U(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p != '\0'; ++p)
        out.push_back(char16_t(uint8_t(*p)));
    return out;
}

// Draws the frame at its own size into a 32-bit surface and compares that with the stored image. A
// match is the empty string, and any other answer is printed as the failure. The ASSERT leaves
// only this helper, so the calling test runs on after it.
void ExpectDrawing(VFrameTextEdit& edit, const std::string& name)
{
    VOffscreenPainter painter(edit.GetWidth(), edit.GetHeight(), 32);
    ASSERT_TRUE(painter.HasBitmap());
    edit.DrawContent(painter);
    EXPECT_EQ(CompareWithGolden(painter.GetBitmap(), std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png",
                  KQ_TEST_OUTPUT_DIR, name, kTextTolerance),
        "");
}

TEST(NativeTextEditPropertiesTest, FlagsAndPropertiesAnswerAsTheControlKeepsThem)
{
    VRect bounds(0, 0, 200, 24);
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    NativeTextEdit& control = edit.GetNativeEdit();
    // The frame's flag 0x40000 stays its own; 0x20000 is the control's 0x40000.
    EXPECT_EQ(VFrameTextEdit::ConvertCreationFlags(0x60010), 0x40020u);
    // 0x1 moves up one bit to 0x2 while 0x880000 passes unchanged. In the line above, 0x10
    // likewise becomes 0x20, 0x20000 becomes 0x40000 and the incoming 0x40000 is dropped.
    EXPECT_EQ(VFrameTextEdit::ConvertCreationFlags(0x880001), 0x880002u);
    EXPECT_EQ(control.GetMaxLength(), 32000);
    EXPECT_EQ(control.GetProperty(kNativeEditPropEnabled), 0) << "created without the enabled flag";
    EXPECT_EQ(control.SetProperty(kNativeEditPropEnabled, 1), kNativeEditPropDone);
    EXPECT_EQ(control.GetProperty(kNativeEditPropEnabled), 1);

    // The answer is what SetProperty returns, and after is what GetProperty reads once the call is
    // done. An unknown number gives kNativeEditPropUnknown for both.
    struct Case {
        int32_t property;
        int32_t value;
        int16_t answer;
        int32_t after;
    };
    // The rows run in order on one control and build on each other: the scroll bars are refused
    // until the third row makes the control multi-line, after which the same vertical scroll bar
    // request is taken. The checks after the loop need the state the rows leave, with multi-line,
    // scrolling and links on.
    const Case cases[] = {
        {kNativeEditPropVScroll, 1, kNativeEditPropSingleLine, 0},   // single-line: refused
        {kNativeEditPropHScroll, 1, kNativeEditPropSingleLine, 0},
        {kNativeEditPropMultiline, 1, kNativeEditPropDone, 1},
        {kNativeEditPropVScroll, 1, kNativeEditPropDone, 1},
        {kNativeEditPropAutoVScroll, 1, kNativeEditPropDone, 1},
        {kNativeEditPropPassword, 1, kNativeEditPropDone, 1},
        {kNativeEditPropPassword, 0, kNativeEditPropDone, 0},
        {kNativeEditPropReadOnly, 1, kNativeEditPropDone, 1},
        {kNativeEditPropReadOnly, 0, kNativeEditPropDone, 0},
        {kNativeEditPropValue20, 77, kNativeEditPropDone, 77},
        {kNativeEditPropFlag13, 5, kNativeEditPropDone, 5},
        {kNativeEditPropWordWrap, 1, kNativeEditPropDone, 1},
        {kNativeEditPropRichText, 1, kNativeEditPropDone, 1},
        {kNativeEditPropAutoLinks, 1, kNativeEditPropDone, 1},
        {14, 1, kNativeEditPropUnknown, kNativeEditPropUnknown},
        {0, 1, kNativeEditPropUnknown, kNativeEditPropUnknown},
        {24, 1, kNativeEditPropUnknown, kNativeEditPropUnknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(control.SetProperty(c.property, c.value), c.answer) << "property " << c.property;
        EXPECT_EQ(control.GetProperty(c.property), c.after) << "property " << c.property;
    }
    // Multi-line off turns the scroll bars and automatic scrolling off first.
    EXPECT_EQ(control.SetProperty(kNativeEditPropMultiline, 0), kNativeEditPropDone);
    // The table left both of these at 1, so the zeros come from switching multi-line off.
    EXPECT_EQ(control.GetProperty(kNativeEditPropVScroll), 0);
    EXPECT_EQ(control.GetProperty(kNativeEditPropAutoVScroll), 0);
    // The table's automatic links row is still in force here; leaving multi-line did not clear it.
    EXPECT_EQ((control.Host().EventMask() & kEditEventLink) != 0, true) << "links set the event mask";

    // The frame's options name the same properties.
    EXPECT_EQ(edit.SetOption(kTextEditOptionPassword, true), kNativeEditPropDone);
    EXPECT_EQ(control.GetProperty(kNativeEditPropPassword), 1);
    EXPECT_TRUE(edit.HasOption(kTextEditOptionPassword));
    // Refused because multi-line was switched off above; the option follows the same rule as the
    // numbered property.
    EXPECT_EQ(edit.SetOption(0x2, true), kNativeEditPropSingleLine) << "the vertical scroll bar of a single line";
    EXPECT_EQ(edit.SetOption(kTextEditOptionReadOnly, true), kNativeEditPropDone);
    EXPECT_EQ(control.GetProperty(kNativeEditPropReadOnly), 1);
    EXPECT_EQ(edit.SetOption(kTextEditOptionRedrawOff, true), kNativeEditPropDone);
    EXPECT_EQ(control.GetProperty(kNativeEditPropRedrawOff), 1);
    // 0x3 is 0x1 and 0x2 together, and an option call takes a single bit.
    EXPECT_EQ(edit.SetOption(0x3, true), kNativeEditPropUnknown) << "two bits name no option";
}

TEST(NativeTextEditPropertiesTest, LengthsRangesFormatsAndScrolling)
{
    VRect bounds(0, 0, 200, 48);
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    NativeTextEdit& control = edit.GetNativeEdit();
    // Text set by the program may pass the 32000 limit. The capped length then stops at 32000, the
    // character count stays 40000, and the byte count is two for each UTF-16 unit, 80000.
    control.ReplaceText(std::u16string(40000, u'x'), false);
    EXPECT_EQ(control.GetTextLength(kNativeEditLengthCapped), 32000);
    EXPECT_EQ(control.GetTextLength(kNativeEditLengthCharacters), 40000);
    EXPECT_EQ(control.GetTextLength(kNativeEditLengthUnicodeBytes), 80000);
    // An unknown kind of length answers 0.
    EXPECT_EQ(control.GetTextLength(9), 0);

    // The lines start at characters 0, 4, 8, 14 and 19, each carriage return counting as one
    // character, and the text ends at 23. The offsets below all rest on this.
    control.SetPlainText("one\rtwo\rthree\rfour\rfive");
    // The end is inclusive: 4 to 6 is three characters.
    EXPECT_EQ(control.GetTextRange(4, 6), u"two");
    // An end of -1 means up to the end of the text.
    EXPECT_EQ(control.GetTextRange(0, -1), U("one\rtwo\rthree\rfour\rfive"));
    EXPECT_EQ(control.GetTextRange(19, 99), u"five") << "not past the end";
    EXPECT_EQ(control.GetLineCount(), 5);
    control.ScrollLines(-3);   // towards the end
    EXPECT_TRUE(control.WasScrolled());
    EXPECT_EQ(control.GetFirstVisibleChar(), 14) << "\"four\" at the top";
    control.ScrollLines(2);
    EXPECT_EQ(control.GetFirstVisibleChar(), 4);
    control.SetSelection(20, 22);
    control.ScrollToSelection(false);
    EXPECT_EQ(edit.GetTopLine(), 4);
    // A click counts from the scrolled line.
    edit.GainFocus();
    VClic click(1, 1, 0, false, false, false, false, false, 1, 0);
    edit.ForwardClick(click);
    int32_t start = 0, end = 0;
    control.GetSelection(&start, &end);
    EXPECT_EQ(start, 19);

    control.SelectAll();
    control.SetSelBold(true);
    control.SetSelection(0, 3);
    EXPECT_EQ(control.GetSelBold(), kNativeEditOn);
    control.SetSelBold(false);
    // Characters 0 to 3 have just lost their bold and 3 to 6 still have it, so both this selection
    // and the whole text answer mixed.
    control.SetSelection(0, 6);
    EXPECT_EQ(control.GetSelBold(), kNativeEditMixed) << "partly bold";
    EXPECT_EQ(control.GetAllBold(), kNativeEditMixed);
    control.SetAlignment(kNativeEditAlignCentre, true);
    EXPECT_EQ(control.GetAlignment(), kNativeEditAlignCentre);

    int32_t numerator = 0, denominator = 0;
    // A zoom of 0 over 0 switches zooming off and reads back as 1 over 1.
    control.SetZoom(0, 0);
    control.GetZoom(&numerator, &denominator);
    EXPECT_EQ(numerator, 1) << "no zoom";
    EXPECT_EQ(denominator, 1);
    // A limit of 0 does not forbid all text: the host replaces it with its own fixed length.
    control.SetMaxLength(0);
    EXPECT_EQ(control.Host().MaxLength(), kEditHostZeroLimitLength);
}

TEST(NativeTextEditPropertiesTest, MarginsKeepTheTextOffTheEdges)
{
    VRect bounds(0, 0, 200, 24);
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    NativeTextEdit& control = edit.GetNativeEdit();
    // Left 5 and right 7 in a frame 200 wide put the format rectangle from 5 to 200 - 7 = 193.
    control.SetMargins(5, 7);
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    control.Host().GetFormatRect(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 5);
    EXPECT_EQ(right, 193);
    control.ReplaceText(u"abc", false);
    edit.GainFocus();
    // A click at x 5 is the text's left edge.
    VClic click(5, 4, 0, false, false, false, false, false, 1, 0);
    edit.ForwardClick(click);
    // Starting at -1 keeps a call that writes nothing from passing as a caret at 0.
    int32_t start = -1, end = -1;
    control.GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    int32_t width = 0, height = 0;
    control.GetNaturalSize(&width, &height);
    // 193 - 5 = 188: the natural width does not shrink to the three letters.
    EXPECT_EQ(width, 188) << "the format rectangle's width holds the short text";
    EXPECT_EQ(height, edit.GetLineHeight());
}

TEST(NativeTextEditRoutingTest, EventKeysAndControlCharactersFollowTheirTables)
{
    // posted tells whether the key-down alone becomes an event; for other keys the event waits for
    // the character message, as the next test shows.
    struct KeyCase {
        uint16_t key;
        bool control;
        bool posted;
    };
    // The pairs mark the edges of the rule: 0x87 posts and 0x88 does not, '5' posts only with
    // Control, and 'A' does not post even then.
    const KeyCase keys[] = {
        {kNativeKeyLeft, false, true}, {kNativeKeyDelete, false, true}, {0x70, false, true}, {0x87, false, true},
        {0x88, false, false}, {'A', false, false}, {'A', true, false}, {'5', false, false}, {'5', true, true},
        {0x6B, true, true}, {0xBD, true, false}, {0xBA, true, true}, {kNativeKeyReturn, false, false},
    };
    for (const KeyCase& k : keys)
        EXPECT_EQ(NativeTextEdit::IsEventKey(k.key, k.control), k.posted) << "key " << k.key;
    struct CharCase {
        uint8_t character;
        uint16_t key;
    };
    // A key of 0 means the character maps to no virtual key. 16 is the odd one out, counted as a
    // control character although it has no key, while 8 and 'a' are neither.
    const CharCase chars[] = {{1, kNativeKeyHome}, {4, kNativeKeyEnd}, {11, kNativeKeyPageUp}, {28, kNativeKeyLeft},
        {31, kNativeKeyDown}, {127, kNativeKeyDelete}, {27, kNativeKeyEscape}, {16, 0}, {'a', 0}, {8, 0}};
    for (const CharCase& c : chars) {
        EXPECT_EQ(NativeTextEdit::MacCharToVirtualKey(c.character), c.key) << int(c.character);
        EXPECT_EQ(NativeTextEdit::IsMacControlChar(c.character), c.key != 0 || c.character == 16)
            << int(c.character);
    }
}

TEST(NativeTextEditRoutingTest, WindowMessagesBecomeNativeEventsTheTextTakesBack)
{
    // The queue belongs to the process and outlives a test, so the default hooks are restored and
    // old events released first; the counts below are exact.
    ResetShellProcesses();
    VKQEventQueue* queue = GetProcessEventQueue(kSchedulerDefaultProcess);
    ASSERT_NE(queue, nullptr);
    while (VKQEvent* old = queue->PopFront())
        VKQEvent::Release(old);
    VRect bounds(0, 0, 200, 24);
    VFrameTextEdit edit(nullptr, kTextEditCreateVisible, &bounds, nullptr);
    NativeTextEdit& control = edit.GetNativeEdit();

    // A letter: its key-down waits, the character goes with it as one event.
    NativeMessage down{};
    down.kind = NativeMessageKind::kKeyDown;
    down.virtualKey = 'A';
    NativeMessage typed{};
    typed.kind = NativeMessageKind::kChar;
    typed.character = u'\u00E9';
    EXPECT_EQ(control.ControlWindowProc(down), 0);
    EXPECT_EQ(queue->GetCount(), 0) << "a letter's key-down alone posts nothing";
    control.ControlWindowProc(typed);
    ASSERT_EQ(queue->GetCount(), 1);
    // PopFront hands the event over, and the test must release it.
    VKQEvent* event = queue->PopFront();
    auto* native = dynamic_cast<VNativeEvent*>(event);
    ASSERT_NE(native, nullptr);
    NativeMessage character{};
    native->GetCharMessage(&character);
    EXPECT_EQ(character.character, u'\u00E9');
    TbEventRecord record = native->Record();
    EXPECT_EQ(record.what, kTbKeyDownEvent);
    // The record carries the toolbox's view of the key and the native event its UTF-16 character.
    // The control is given both, so the event is released only after this call.
    control.HandleKeyEvent(record, native);
    EXPECT_EQ(edit.GetCharacters(), u"\u00E9") << "the native character reaches the text";
    VKQEvent::Release(event);

    // An arrow posts at its key-down; the toolbox character moves the caret.
    NativeMessage left{};
    left.kind = NativeMessageKind::kKeyDown;
    left.virtualKey = kNativeKeyLeft;
    control.ControlWindowProc(left);
    ASSERT_EQ(queue->GetCount(), 1);
    event = queue->PopFront();
    record = event->Record();
    // The caret stood at 1 after the typed letter, so a start of 0 shows that the arrow moved it.
    control.HandleKeyEvent(record, dynamic_cast<VNativeEvent*>(event));
    int32_t start = -1, end = -1;
    control.GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    VKQEvent::Release(event);

    // A button press posts an event holding the press.
    NativeMessage press{};
    press.kind = NativeMessageKind::kLeftButtonDown;
    press.clientH = 3;
    control.ControlWindowProc(press);
    ASSERT_EQ(queue->GetCount(), 1);
    event = queue->PopFront();
    NativeMessage held{};
    // The press is copied into held, so it can be checked apart from the event that carried it.
    dynamic_cast<VNativeEvent*>(event)->GetButtonDownMessage(&held);
    EXPECT_EQ(held.kind, NativeMessageKind::kLeftButtonDown);
    VKQEvent::Release(event);
}

// Keys posted to the headless frame, as the display layer delivers them,
// handed to the control as the owner does.
class NativeTextEditHeadlessTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDisplay.Open(400, 300));
        NativeFontDescription description;
        std::strncpy(description.faceName, "DejaVu Sans", kNativeFontFaceNameMax);
        description.height = -16;
        fFont.reset(NativeFontCreate(description));
        ASSERT_NE(fFont, nullptr);
        // Copy, cut and paste work on the fixture's own scrap while a test runs, so nothing
        // carries over from one test to the next.
        gClipScrap = &fScrap;
        fEdit = std::make_unique<VFrameTextEdit>(nullptr, kTextEditCreateVisible, &fBounds, nullptr);
        fEdit->SetTextFont(fFont.get());
        fEdit->GainFocus();
    }
    void TearDown() override
    {
        // The editor goes first, while the clipboard pointer, its font and the display it was made
        // on are still there.
        fEdit.reset();
        gClipScrap = nullptr;
        fDisplay.Close();
    }
    void Type(const std::string& text)
    {
        fDisplay.PostText(text);
        Deliver();
    }
    // Takes the virtual key and the toolbox character that goes with it, such as Backspace with 8
    // or Left with 28.
    void PostKey(uint16_t virtualKey, uint16_t character)
    {
        fDisplay.PostKey(virtualKey, character);
        Deliver();
    }
    // Settles the display so that posted input is in the toolbox's queue, then empties that queue.
    // Only key-downs reach the control, and other events are dropped. With no native event passed,
    // the character comes from the toolbox record alone.
    void Deliver()
    {
        fDisplay.Settle();
        for (TbEventRecord event{}; TbGetNextEvent(kTbEveryEvent, &event);) {
            if (event.what == kTbKeyDownEvent)
                fEdit->GetNativeEdit().HandleKeyEvent(event, nullptr);
        }
    }

    HeadlessTestDisplay fDisplay;
    std::unique_ptr<NativeFont, FontDeleter> fFont;
    VClipScrap fScrap;
    VRect fBounds{0, 0, 200, 24};
    std::unique_ptr<VFrameTextEdit> fEdit;
};

TEST_F(NativeTextEditHeadlessTest, APasswordShowsBulletsAndKeepsItsText)
{
    fEdit->GetNativeEdit().SetProperty(kNativeEditPropPassword, 1);
    Type("secret");
    EXPECT_EQ(fEdit->GetCharacters(), u"secret");
    // Its characters never reach the clipboard.
    fEdit->SelectAll();
    fEdit->SendMessage(nullptr, kEditMsgCopy, 0);
    // With all six characters selected, a cut that worked would empty the text.
    fEdit->SendMessage(nullptr, kEditMsgCut, 0);
    EXPECT_EQ(fEdit->GetCharacters(), u"secret");
    // Collapses the selection so that the image shows bullets without a highlight.
    fEdit->SetSelection(6, 6);
    ExpectDrawing(*fEdit, "native-edit-password");
}

TEST_F(NativeTextEditHeadlessTest, ReadOnlyTextTakesNoTypingButMoves)
{
    Type("ab");
    // Typing \"ab\" marked the text changed; clearing the mark makes the later check tell only
    // about the refused keys.
    fEdit->SetChanged(false);
    fEdit->GetNativeEdit().SetProperty(kNativeEditPropReadOnly, 1);
    Type("cd");
    PostKey(kNativeKeyBackspace, 8);
    EXPECT_EQ(fEdit->GetCharacters(), u"ab");
    EXPECT_FALSE(fEdit->IsChanged());
    PostKey(kNativeKeyLeft, 28);
    int32_t start = -1, end = -1;
    fEdit->GetSelection(&start, &end);
    EXPECT_EQ(start, 1) << "the caret still moves";
    fEdit->SelectAll();
    fEdit->SendMessage(nullptr, kEditMsgCut, 0);
    fEdit->SendMessage(nullptr, kEditMsgClear, 0);
    // An undo that worked would take back the earlier typing of \"ab\".
    fEdit->SendMessage(nullptr, kEditMsgUndo, 0);
    EXPECT_EQ(fEdit->GetCharacters(), u"ab");
    fEdit->GetNativeEdit().SetProperty(kNativeEditPropReadOnly, 0);
    // Everything is still selected, and typing would replace it; the caret goes to the end so that
    // \"c\" is appended.
    fEdit->SetSelection(2, 2);
    Type("c");
    EXPECT_EQ(fEdit->GetCharacters(), u"abc");
}

TEST_F(NativeTextEditHeadlessTest, TheMaximumLengthRefusesWhatPassesIt)
{
    fEdit->GetNativeEdit().SetMaxLength(5);
    // Typed characters are refused one by one, so the first five of the seven stay.
    Type("abcdefg");
    EXPECT_EQ(fEdit->GetCharacters(), u"abcde");
    // A paste that would pass the limit is refused whole.
    fEdit->SetSelection(0, 2);
    fEdit->SendMessage(nullptr, kEditMsgCopy, 0);
    fEdit->SetSelection(5, 5);
    // Five characters and two more would make seven, and the paste is not trimmed to fit.
    fEdit->SendMessage(nullptr, kEditMsgPaste, 0);
    EXPECT_EQ(fEdit->GetCharacters(), u"abcde");
    // Replacing two by two fits.
    fEdit->SetSelection(3, 5);
    // 5 - 2 + 2 = 5 stays within the limit: \"de\" gives way to the copied \"ab\".
    fEdit->SendMessage(nullptr, kEditMsgPaste, 0);
    EXPECT_EQ(fEdit->GetCharacters(), u"abcab");
    PostKey(kNativeKeyBackspace, 8);
    Type("z");
    EXPECT_EQ(fEdit->GetCharacters(), u"abcaz");
    // The program's own text is not cut.
    fEdit->GetNativeEdit().ReplaceText(u"0123456789", false);
    // The limit of 5 holds for typing and pasting, not for ReplaceText.
    EXPECT_EQ(fEdit->GetTextLength(), 10);
}

TEST_F(NativeTextEditHeadlessTest, TheZoomDrawsTheTextLarger)
{
    Type("Zoom");
    const int32_t plain = fEdit->GetTextWidth();
    const int32_t plainHeight = fEdit->GetLineHeight();
    fEdit->GetNativeEdit().SetZoom(2, 1);
    // Scaled glyphs need not measure exactly twice the plain ones, so four pixels of shortfall are
    // allowed.
    EXPECT_GE(fEdit->GetTextWidth(), 2 * plain - 4);
    EXPECT_GE(fEdit->GetLineHeight(), 2 * plainHeight - 4);
    fBounds = VRect(0, 0, 200, 48);
    // The frame grows to 48 so that the doubled line fits into the image.
    fEdit->Resize(200, 48, kInvalidateNone);
    fEdit->SetSelection(0, 0);
    ExpectDrawing(*fEdit, "native-edit-zoom");
    fEdit->GetNativeEdit().SetZoom(1, 1);
    EXPECT_EQ(fEdit->GetTextWidth(), plain);
}

// The browser a link opens in: a script that writes its argument into a
// pipe the test reads.
class LinkBrowser {
public:
    LinkBrowser()
    {
        // The process id keeps test programs running side by side out of each other's folder.
        fFolder = std::string(KQ_TEST_OUTPUT_DIR) + "/link-browser-" + std::to_string(getpid());
        // The output folder exists only once a test wrote into it: on a
        // fresh build this may be the first.
        std::error_code ignored;
        std::filesystem::create_directories(fFolder, ignored);
        fPipe = fFolder + "/opened";
        // mkfifo fails on an existing path, so a pipe left by an earlier run goes first.
        unlink(fPipe.c_str());
        mkfifo(fPipe.c_str(), 0600);
        fScript = fFolder + "/browser.sh";
        // The quotes around $1 keep the address as one argument. The stream is a temporary, closed
        // at the end of this statement, so the script is complete before it can be run.
        std::ofstream(fScript) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << fPipe << "'\n";
        chmod(fScript.c_str(), 0700);
        // Opened without waiting for the writer; the read below waits.
        fReader = open(fPipe.c_str(), O_RDONLY | O_NONBLOCK);
        // The reading end is already open here, so the script's own opening of the pipe for
        // writing does not block.
        setenv("KQ_WEB_BROWSER", fScript.c_str(), 1);
    }
    ~LinkBrowser()
    {
        unsetenv("KQ_WEB_BROWSER");
        if (fReader >= 0)
            close(fReader);
        // rmdir removes only an empty folder, so the pipe and the script go before it.
        unlink(fPipe.c_str());
        unlink(fScript.c_str());
        rmdir(fFolder.c_str());
    }
    // The line the browser got, waiting up to 10 seconds for it.
    std::string Opened()
    {
        std::string line;
        pollfd p{fReader, POLLIN, 0};
        // Collects pieces until a newline arrives. A browser that never starts ends the wait with
        // an empty line, so the test fails instead of hanging.
        while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buffer[256];
            const ssize_t n = read(fReader, buffer, sizeof buffer);
            // 0 means the script has closed its end, and a negative count is an error; neither
            // brings more text.
            if (n <= 0)
                break;
            line.append(buffer, size_t(n));
        }
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }

private:
    std::string fFolder;
    std::string fPipe;
    std::string fScript;
    int fReader = -1;
};

TEST_F(NativeTextEditHeadlessTest, AClickOnALinkOpensItInTheBrowser)
{
    LinkBrowser browser;
    NativeTextEdit& control = fEdit->GetNativeEdit();
    control.ReplaceText(u"see https://example.com/a?b=1 now", false);
    int32_t x = 0, y = 0;
    // The address starts at character 4, so character 10, the first slash after the colon, lies
    // inside it.
    fEdit->PointFromChar(10, &x, &y);
    // Without link detection a click only places the caret.
    VClic first(x + 1, y + 4, 0, false, false, false, false, false, 1, 0);
    // One pixel right and four down from the character's corner puts the click inside it.
    fEdit->ForwardClick(first);
    int32_t start = -1, end = -1;
    fEdit->GetSelection(&start, &end);
    EXPECT_EQ(start, 10);
    control.SetProperty(kNativeEditPropAutoLinks, 1);
    control.SetLinksNeedControl(true);
    EXPECT_FALSE(control.HandleLinkClick(10, false)) << "Control is asked for";
    // Character 1 is in \"see\", so even with Control held nothing opens.
    EXPECT_FALSE(control.HandleLinkClick(1, true)) << "no link under the click";
    VClic withControl(x + 1, y + 4, 0, false, false, true, false, false, 1, 0);
    // Confirms that the sixth argument is the modifier the control asks for, before the click
    // relies on it.
    ASSERT_TRUE(withControl.IsCommandKey());
    fEdit->ForwardClick(withControl);
    EXPECT_EQ(browser.Opened(), "https://example.com/a?b=1");

    // Only web and mail addresses open, and never as an option.
    const char* refused[] = {"file:///etc/passwd", "-https://x", "javascript:alert(1)", "https://a b", ""};
    // Each entry breaks one rule: a scheme that is not accepted, a leading dash that a browser
    // would take as an option, a space inside, or no text at all.
    for (const char* url : refused)
        EXPECT_FALSE(OpenEditLink(url)) << url;
}

TEST_F(NativeTextEditHeadlessTest, DropsGoToTheOwnersHandlerRichTextFirst)
{
    // The handler is a lambda without captures, so it can be passed as a plain function pointer;
    // what it sees goes through the data argument into this struct. take chooses whether it
    // accepts the drop.
    struct Seen {
        NativeEditDropKind kind = NativeEditDropKind(0);
        int32_t length = 0;
        int32_t calls = 0;
        bool take = true;
    } seen;
    NativeTextEdit& control = fEdit->GetNativeEdit();
    auto handler = [](NativeTextEdit*, const void*, int32_t length, NativeEditDropKind kind, int32_t, int32_t,
                       intptr_t data) -> int32_t {
        auto* s = reinterpret_cast<Seen*>(data);
        s->kind = kind;
        s->length = length;
        ++s->calls;
        return s->take ? 1 : 0;
    };
    // The call answers the handler set before, and here there was none.
    EXPECT_EQ(control.SetDropHandler(handler, reinterpret_cast<intptr_t>(&seen)), nullptr);
    EditDropOffer offer;
    offer.richText = "{\\rtf1 hi}";
    offer.unicode = u"hi";
    offer.ansi = "hi";
    // All three forms are on offer, but the handler is shown the rich text. Clearing the richest
    // form each time brings the next one forward: UTF-16, then the byte text.
    EXPECT_TRUE(control.OfferDrop(offer, 3, 4));
    EXPECT_EQ(seen.kind, kNativeEditDropRich);
    offer.richText.clear();
    EXPECT_TRUE(control.OfferDrop(offer, 3, 4));
    EXPECT_EQ(seen.kind, kNativeEditDropUnicode);
    EXPECT_EQ(seen.length, 4) << "two UTF-16 characters are four bytes";
    offer.unicode.clear();
    EXPECT_TRUE(control.OfferDrop(offer, 3, 4));
    EXPECT_EQ(seen.kind, kNativeEditDropAnsi);

    // A drop the owner takes leaves the text alone; one it declines goes in.
    VText dropped;
    dropped.FromCString("xy", 0);
    const uint8_t fromOutside[4] = {0, 0, 0, 0};
    // The handler still answers 1, so the drop counts as taken and the control inserts nothing
    // itself.
    fEdit->InsertDroppedText(dropped, 0, fromOutside);
    EXPECT_EQ(fEdit->GetCharacters(), u"");
    seen.take = false;
    fEdit->InsertDroppedText(dropped, 0, fromOutside);
    EXPECT_EQ(fEdit->GetCharacters(), u"xy");
    // Three offers and two dropped texts make five calls: one for each drop, including the one
    // declined.
    EXPECT_EQ(seen.calls, 5);
}

} // namespace native_edit_test
