// The styled text editor over a toolbox text-edit record: the 32,700
// character limit of inserting, replacing, pasting and typing; the one-step
// undo that toggles to redo; clear, find, style runs, the Shift-arrow
// anchors and the command mask; and a scripted session on the headless
// frame (typed keys, Shift and arrows, a mouse click, cut, undo and redo)
// checked by its text, its selection and a golden image.
#include "framework/controls/StyledTextRecords.h"
#include "framework/controls/TextEditRecordDrawing.h"
#include "framework/controls/VAsiTextEditor.h"
#include "framework/controls/VEditFrame.h"
#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VSystem.h"
#include "framework/core/VText.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/native/NativeMessage.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbScrap.h"
#include "platform/toolbox/TbStyledTextEdit.h"
#include "platform/toolbox/TbWindows.h"

#include "HeadlessTestDisplay.h"
#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace asi_editor_test {

constexpr ImageTolerance kTextTolerance = kDrawingTolerance;
constexpr int16_t kAutoKeyEvent = 5;

VText Str(const std::u16string& units)
{
    VText text;
    TextEditStringFromUnits(units, text);
    return text;
}

class AsiTextEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        TbSetFontFamily(3, reinterpret_cast<const unsigned char*>("\x0B" "DejaVu Sans"));
        InstallTextEditMeasuring();
        fRoot = std::make_unique<VView>(nullptr, nullptr);
        fRoot->Resize(400, 300, kInvalidateNone);
        const VRect bounds(0, 0, 240, 120);
        fEditor = VAsiTextEditor::Create(fRoot.get(), &bounds, true, false);
        ASSERT_NE(fEditor, nullptr);
        fEditor->Zone()->GainFocus();
        TbZeroScrap();
    }
    void TearDown() override
    {
        fRoot.reset();
        RemoveTextEditMeasuring();
        FreeTextEditOffscreen();
        TbResetFontFamilies();
    }
    std::string Text() const
    {
        Handle text = fEditor->CopyText(true);
        std::string out(*text, size_t(TbGetHandleSize(text)));
        TbDisposeHandle(text);
        return out;
    }
    std::pair<int32_t, int32_t> Selection() const
    {
        int32_t start = 0, end = 0;
        fEditor->GetSelection(start, end);
        return {start, end};
    }
    int16_t Key(int16_t number, bool shift = false)
    {
        return fEditor->Zone()->DoKey(VKeySwitch(0, number, false, false, shift));
    }
    int16_t Type(char16_t c) { return fEditor->Zone()->DoKey(VKeySwitch(c, 0, false, false, false)); }
    void Command(int32_t code) { fEditor->SendMessage(nullptr, code, 0); }

    std::unique_ptr<VView> fRoot;
    VAsiTextEditor* fEditor = nullptr;
};

TEST_F(AsiTextEditorTest, TextPastTheLimitIsRefusedWhole)
{
    const std::string full(kAsiTextMaxLength, 'a');
    EXPECT_TRUE(fEditor->InsertText(full.data(), int32_t(full.size()), true)) << "exactly the limit fits";
    EXPECT_EQ(fEditor->GetTextLength(true), kAsiTextMaxLength);
    fEditor->SetSelection(10, 10);
    EXPECT_FALSE(fEditor->InsertText("b", 1, false)) << "one more is refused";
    EXPECT_FALSE(fEditor->ReplaceText(-1, -1, Str(u"b")));
    EXPECT_EQ(Type(u'b'), 1) << "a typed key is passed on";
    ASSERT_EQ(TbPutScrap(1, FourCC("TEXT"), "b"), 0);
    Command(kEditMsgPaste);
    EXPECT_EQ(Text(), full) << "nothing was cut to fit or added";
    // Replacing a selection by as many characters fits.
    fEditor->SetSelection(0, 1);
    EXPECT_EQ(Type(u'c'), 0);
    EXPECT_EQ(fEditor->GetTextLength(true), kAsiTextMaxLength);
    const std::string over(kAsiTextMaxLength + 1, 'a');
    EXPECT_FALSE(fEditor->InsertText(over.data(), int32_t(over.size()), true));
}

// The styled editor keeps its bytes as they are: the raw calls insert and
// copy as the plain ones do; the extension calls answer nothing.
TEST_F(AsiTextEditorTest, RawCallsInsertAndCopyTheBytesAsTheyAre)
{
    EXPECT_TRUE(fEditor->InsertTextRaw("caf\x8E au lait", 12, true));
    fEditor->SetSelection(0, 4);
    EXPECT_TRUE(fEditor->InsertTextRaw("the", 3, false));
    EXPECT_EQ(Text(), "the au lait");
    fEditor->SetSelection(4, 6);
    for (const bool all : {true, false}) {
        Handle raw = fEditor->CopyTextRaw(all);
        Handle plain = fEditor->CopyText(all);
        ASSERT_NE(raw, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(std::string(*raw, size_t(TbGetHandleSize(raw))), std::string(*plain, size_t(TbGetHandleSize(plain))));
        EXPECT_EQ(TbGetHandleSize(raw), all ? 11 : 2);
        TbDisposeHandle(raw);
        TbDisposeHandle(plain);
    }
    EXPECT_FALSE(fEditor->ExtensionQuery(1, nullptr));
    EXPECT_FALSE(fEditor->ExtensionCheck(1, nullptr, 0));
}

TEST_F(AsiTextEditorTest, UndoTogglesWithTheSelection)
{
    ASSERT_TRUE(fEditor->InsertText("hello", 5, true));
    fEditor->SetSelection(1, 3);
    Command(kEditMsgCut);
    EXPECT_EQ(Text(), "hlo");
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    EXPECT_NE(fEditor->GetEditCommandFlags() & kEditFlagUndo, 0);
    Command(kEditMsgUndo);
    EXPECT_EQ(Text(), "hello");
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
    Command(kEditMsgUndo);
    EXPECT_EQ(Text(), "hlo") << "the second undo is the redo";
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    fEditor->Redo();
    EXPECT_EQ(Text(), "hello");
    // Without undo no snapshot is taken.
    fEditor->ClearUndo();
    fEditor->DisableUndo();
    fEditor->SetSelection(0, 0);
    Type(u'x');
    EXPECT_EQ(fEditor->GetEditCommandFlags() & kEditFlagUndo, 0);
    // A style change undoes alone.
    fEditor->EnableUndo();
    fEditor->SetSelection(0, 3);
    fEditor->SetBold(true);
    uint8_t face = 0;
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, kStyleFaceBold);
    fEditor->Undo();
    fEditor->SetSelection(0, 3);
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, 0);
    EXPECT_EQ(Text(), "xhello");
    // Bold set at a caret goes to the text typed there.
    fEditor->SetSelection(6, 6);
    fEditor->SetBold(true);
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, kStyleFaceBold);
    Type(u'!');
    fEditor->SetSelection(6, 7);
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, kStyleFaceBold);
}

TEST_F(AsiTextEditorTest, ClearFindRunsAnchorsAndTheMask)
{
    EXPECT_EQ(fEditor->GetEditCommandFlags(), kEditFlagPaste) << "an empty editor can only paste";
    ASSERT_TRUE(fEditor->InsertText("abcdef", 6, true));
    // Clear with a caret deletes the next character; at the end nothing.
    fEditor->SetSelection(2, 2);
    Command(kEditMsgClear);
    EXPECT_EQ(Text(), "abdef");
    fEditor->SetSelection(5, 5);
    Command(kEditMsgClear);
    EXPECT_EQ(Text(), "abdef");
    // Find at 0, selected.
    EXPECT_EQ(fEditor->FindText(0, Str(u"ab"), true), 0);
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    EXPECT_EQ(fEditor->FindText(1, Str(u"ab"), false), -1);
    EXPECT_EQ(fEditor->FindText(0, Str(u"DE"), false), 2) << "compared as the program compares texts";
    EXPECT_EQ(fEditor->FindText(0, Str(std::u16string(256, u'a')), false), -1);
    // A 22-byte run record styles the whole text from its start.
    std::vector<StyleScrapRun> runs(1);
    runs[0].start = 2;
    runs[0].font = 3;
    runs[0].face = kStyleFaceItalic;
    runs[0].size = 18;
    runs[0].red = 0xFFFF;
    std::string record;
    ASSERT_TRUE(WriteStyleScrap(runs, &record));
    ASSERT_EQ(record.size(), 22u);
    fEditor->SetSelection(1, 1);
    EXPECT_TRUE(fEditor->ApplyStyleRuns(reinterpret_cast<const uint8_t*>(record.data()), 22, false));
    EXPECT_EQ(Selection(), std::make_pair(1, 1)) << "the selection is kept";
    int16_t size = 0;
    uint32_t colour = 0;
    fEditor->SetSelection(2, 5);
    EXPECT_TRUE(fEditor->GetSize(size));
    EXPECT_EQ(size, 18);
    EXPECT_TRUE(fEditor->GetTextColor(colour));
    EXPECT_EQ(colour, 0x0000FFu);
    fEditor->SetSelection(0, 2);
    EXPECT_TRUE(fEditor->GetSize(size));
    EXPECT_NE(size, 18);
    // The selection's styles come out as a scrap.
    fEditor->SetSelection(1, 4);
    Handle scrap = fEditor->GetStyleHandle();
    ASSERT_NE(scrap, nullptr);
    std::vector<StyleScrapRun> read;
    EXPECT_TRUE(ReadStyleScrap(reinterpret_cast<const uint8_t*>(*scrap), size_t(TbGetHandleSize(scrap)), &read));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].start, 1);
    EXPECT_EQ(read[1].size, 18);
    TbDisposeHandle(scrap);
    // Shift+Left on a caret moves the start; Shift+Right then moves it back.
    fEditor->SetSelection(3, 3);
    EXPECT_EQ(Key(kKeyLeft, true), 0);
    EXPECT_EQ(Selection(), std::make_pair(2, 3));
    EXPECT_EQ(Key(kKeyRight, true), 0);
    EXPECT_EQ(Selection(), std::make_pair(3, 3));
    EXPECT_EQ(Key(kKeyEnd, true), 0);
    EXPECT_EQ(Selection(), std::make_pair(3, 5));
    EXPECT_EQ(Key(kKeyHome), 0);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

TEST_F(AsiTextEditorTest, StylesCopyAndPasteWithTheirText)
{
    ASSERT_TRUE(fEditor->InsertText("plain bold", 10, true));
    fEditor->SetSelection(6, 10);
    fEditor->SetBold(true);
    fEditor->SetSelection(4, 8);
    Command(kEditMsgCopy);
    fEditor->SetSelection(10, 10);
    Command(kEditMsgPaste);
    EXPECT_EQ(Text(), "plain boldn bo");
    uint8_t face = 0;
    fEditor->SetSelection(10, 12);
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, 0);
    fEditor->SetSelection(12, 14);
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, kStyleFaceBold) << "the pasted text keeps its styles";
}

// The editor on the headless frame, driven by posted keys and a click as
// the toolbox layer delivers them.
class AsiTextEditorHeadlessTest : public AsiTextEditorTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDisplay.Open(400, 300));
        AsiTextEditorTest::SetUp();
    }
    void TearDown() override
    {
        AsiTextEditorTest::TearDown();
        fDisplay.Close();
    }
    void PostKey(uint16_t virtualKey, uint16_t character = 0) { fDisplay.PostKey(virtualKey, character); }
    void PostText(const std::string& text) { fDisplay.PostText(text); }
    // Hands the toolbox events to the editor: keys (their characters and
    // modifiers) to its focused zone, presses to the editor at their place
    // on the frame.
    void Deliver()
    {
        fDisplay.Settle();
        for (TbEventRecord event{}; TbGetNextEvent(kTbEveryEvent, &event);) {
            if (event.what == kTbKeyDownEvent || event.what == kAutoKeyEvent) {
                // The character and modifiers as the form runtime reads them.
                fEditor->Zone()->DoKey(TextEditKeyOfToolboxKey(uint8_t(event.message & 0xFF), event.modifiers,
                    /*returnIsKey=*/true));
            } else if (event.what == kTbMouseDownEvent) {
                VClic click(event.where.h, event.where.v, event.when, false, false, false, false,
                    (event.modifiers & kTbShiftKeyModifier) != 0, 1, 0);
                fEditor->DispatchClick(click);
            }
        }
    }
    void ExpectDrawing(const std::string& name)
    {
        VOffscreenPainter painter(fEditor->Zone()->GetWidth(), fEditor->Zone()->GetHeight(), 32);
        ASSERT_TRUE(painter.HasBitmap());
        fEditor->Zone()->DrawContent(painter);
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
                KQ_TEST_OUTPUT_DIR, name);
            FAIL() << "no golden image at " << golden << "; the rendering is in " << written;
        }
        const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, kTextTolerance.channelDelta);
        if (!comparison.Within(kTextTolerance)) {
            const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
                KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << name << ": " << comparison.differing << " of " << comparison.total
                          << " pixels differ; see " << written;
        }
    }

    // Input that arrives step by step while a loop waits for it: each wait
    // posts the next step to the headless frame and takes it in.
    struct Script {
        HeadlessFrame* display;
        std::vector<std::function<void(HeadlessFrame&)>> steps;
        size_t next = 0;
    };
    static void WaitScripted(uint32_t, void* context)
    {
        auto* script = static_cast<Script*>(context);
        if (script->next < script->steps.size())
            script->steps[script->next++](*script->display);
        while (script->display->WaitForInput(0)) {
        }
    }
    // A press at the first point, moves through the others, the release at
    // the last.
    void Drag(const std::vector<Point>& points)
    {
        Script script{fDisplay.Get(), {}};
        for (size_t i = 1; i < points.size(); ++i)
            script.steps.push_back([p = points[i]](HeadlessFrame& d) { d.PostMouseMove(p.h, p.v); });
        script.steps.push_back([p = points.back()](HeadlessFrame& d) { d.PostMouseButton(p.h, p.v, false); });
        fDisplay->PostMouseMove(points.front().h, points.front().v);
        fDisplay->PostMouseButton(points.front().h, points.front().v, true);
        while (fDisplay->WaitForInput(0)) {
        }
        TbSetInputWaitHooks(TbInputWaitHooks{&WaitScripted, &script});
        Deliver();
        fDisplay->Install();
    }

    HeadlessTestDisplay fDisplay;
};

// The faces the classic toolbox drew: outline (hollow glyphs ringed in the
// text colour), shadow (that ring and a second one a pixel right and down),
// condensed and extended (a pixel less or more per character).
TEST_F(AsiTextEditorHeadlessTest, OutlineShadowCondensedAndExtendedFacesDraw)
{
    const std::string text = "Outline\rShadow\rCondensed\rExtended\rPlain";
    ASSERT_TRUE(fEditor->InsertText(text.data(), int32_t(text.size()), true));
    fEditor->SetSelection(0, int32_t(text.size()));
    fEditor->SetSize(18);
    struct Case {
        const char* word;
        uint8_t face;
        int32_t extra;
    };
    const Case cases[] = {
        {"Outline", kStyleFaceOutline, 1},
        {"Shadow", kStyleFaceShadow, 2},
        {"Condensed", kStyleFaceCondensed, -1},
        {"Extended", kStyleFaceExtended, 1},
    };
    for (const Case& c : cases) {
        const int32_t at = int32_t(text.find(c.word));
        const int32_t plainWidth = TbTextEditCharWidth(at, fEditor->Zone()->Record());
        fEditor->SetSelection(at, at + int32_t(std::string(c.word).size()));
        if (c.face == kStyleFaceOutline)
            fEditor->SetOutline(true);
        else if (c.face == kStyleFaceShadow)
            fEditor->SetShadow(true);
        else if (c.face == kStyleFaceCondensed)
            fEditor->SetCondensed(true);
        else
            fEditor->SetExtended(true);
        uint8_t face = 0;
        EXPECT_TRUE(fEditor->GetFace(face)) << c.word;
        EXPECT_EQ(face, c.face) << c.word;
        EXPECT_EQ(TbTextEditCharWidth(at, fEditor->Zone()->Record()), plainWidth + c.extra) << c.word;
    }
    fEditor->SetSelection(int32_t(text.size()), int32_t(text.size()));
    fEditor->Zone()->LoseFocus(nullptr);
    ExpectDrawing("asi-text-faces");
}

TEST_F(AsiTextEditorHeadlessTest, PostedKeysAndClicksEditTheText)
{
    PostText("hello world");
    PostKey(kNativeKeyReturn, 13);
    PostText("second line");
    Deliver();
    EXPECT_EQ(Text(), "hello world\rsecond line");
    EXPECT_EQ(Selection(), std::make_pair(23, 23));
    // Shift and Left four times select "line".
    fDisplay->PostKey(kNativeKeyShift, true);
    for (int i = 0; i < 4; ++i)
        PostKey(kNativeKeyLeft, 28);
    fDisplay->PostKey(kNativeKeyShift, false);
    Deliver();
    EXPECT_EQ(Selection(), std::make_pair(19, 23));
    Command(kEditMsgCut);
    EXPECT_EQ(Text(), "hello world\rsecond ");
    // Up moves to the first line; typing goes there.
    PostKey(kNativeKeyUp, 30);
    Deliver();
    EXPECT_EQ(TbTextEditLineOf(Selection().first, fEditor->Zone()->Record()), 0);
    // A click on the first line after "hel" puts the caret there.
    const TbTextEditRecord* te = fEditor->Zone()->Record();
    const Point at = TbTextEditGetPoint(3, te);
    fDisplay->PostClick(at.h + 1, at.v + 2);
    Deliver();
    EXPECT_EQ(Selection(), std::make_pair(3, 3));
    PostText("X");
    Deliver();
    EXPECT_EQ(Text(), "helXlo world\rsecond ");
    Command(kEditMsgUndo);
    EXPECT_EQ(Text(), "hello world\rsecond ");
    Command(kEditMsgRedo);
    EXPECT_EQ(Text(), "helXlo world\rsecond ");
    // Styles and the drawing.
    fEditor->SetSelection(0, 6);
    fEditor->SetBold(true);
    fEditor->SetSelection(13, 19);
    fEditor->SetTextColor(0x000000C0);
    fEditor->SetSize(18);
    fEditor->SetSelection(7, 12);
    ExpectDrawing("asi-text-editor");
}

TEST_F(AsiTextEditorHeadlessTest, ADragSelectsAndScrollsPastTheView)
{
    ASSERT_TRUE(fEditor->InsertText("hello world\rsecond line", 23, true));
    const TbTextEditRecord* te = fEditor->Zone()->Record();
    const Point from = TbTextEditGetPoint(2, te);
    const Point to = TbTextEditGetPoint(9, te);
    const Point mid = TbTextEditGetPoint(5, te);
    Drag({Point{int16_t(from.v + 2), int16_t(from.h + 1)}, Point{int16_t(mid.v + 2), int16_t(mid.h + 1)},
        Point{int16_t(to.v + 2), int16_t(to.h + 1)}});
    EXPECT_EQ(Selection(), std::make_pair(2, 9));
    // Back over the anchor: the selection runs the other way.
    Drag({Point{int16_t(to.v + 2), int16_t(to.h + 1)}, Point{int16_t(from.v + 2), int16_t(from.h + 1)}});
    EXPECT_EQ(Selection(), std::make_pair(2, 9));

    // Below the view the zone scrolls down while the button is held.
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "line\r";
    ASSERT_TRUE(fEditor->InsertText(lines.data(), int32_t(lines.size()), true));
    fEditor->Zone()->GainFocus();
    Drag({Point{5, 5}, Point{150, 5}, Point{150, 5}, Point{150, 5}, Point{150, 5}});
    int32_t h = 0, v = 0;
    fEditor->Zone()->GetScrollPosition(&h, &v);
    EXPECT_GT(v, 0) << "scrolled towards the pointer";
    EXPECT_GT(Selection().second, 5) << "the selection follows into the scrolled lines";
}

} // namespace asi_editor_test
