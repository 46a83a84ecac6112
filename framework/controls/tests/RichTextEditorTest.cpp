// The rich-text editor through the text editor interface: scripted editing
// (typing, moving by character, word and line, Shift and mouse selection,
// the clipboard, undo and redo) over styled text with golden images, find
// and replace, style runs in and out, loading text with its styles from
// 'TEXT', 'styl' and "HE" resources, and the styled-text stream and RTF.
#include "framework/controls/StyledTextRecords.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/controls/VRTFTextEditor.h"

#include "framework/ui/VKeySwitch.h"
#include "framework/ui/VView.h"

#include "framework/graphics/VOffscreenPainter.h"
#include "framework/graphics/VRect.h"

#include "framework/files/VMemResFile.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VClipScrap.h"
#include "framework/core/VText.h"

#include "platform/native/NativeRtf.h"
#include "platform/toolbox/TbFontNames.h"
#include "platform/toolbox/TbMemory.h"

#include "PngTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace rich_editor_test {

constexpr ImageTolerance kTextTolerance = kDrawingTolerance;

// A parent that records the messages its children send.
class Recorder : public VView {
public:
    // The recorder stands at the top with no parent of its own, so the messages that reach it are
    // recorded here and go no further up through a parent.
    Recorder() : VView(nullptr, nullptr) {}
    // Records the code before the base class sees it, then returns the base's own answer, so a
    // sender gets the same reply as from a plain view.
    uint8_t SendMessage(VFrame* sender, int32_t code, intptr_t data) override
    {
        sent.push_back(code);
        return VView::SendMessage(sender, code, data);
    }
    std::vector<int32_t> sent;
};

std::u16string Units(const VString& text)
{
    return TextEditUnitsOf(text);
}

VText Str(const std::u16string& units)
{
    VText text;
    TextEditStringFromUnits(units, text);
    return text;
}

// High byte first: 0x0102 gives the bytes 01 02. The braces build a string of exactly two
// characters, so a zero byte is kept and not taken for an end.
std::string Be16(uint16_t v)
{
    return {char(v >> 8), char(v & 0xFF)};
}

// Be32(5) joins Be16(0) and Be16(5) into the bytes 00 00 00 05.
std::string Be32(uint32_t v)
{
    return Be16(uint16_t(v >> 16)) + Be16(uint16_t(v & 0xFFFF));
}

class RichTextEditorTest : public testing::Test {
protected:
    // The scrap and the fonts are in place before the editor is built, and the focus comes last,
    // so each test starts with an empty, focused editor that can use the clipboard.
    void SetUp() override
    {
        gClipScrap = &fScrap;
        // A length byte comes before the name: 0x0B is 11 for "DejaVu Sans", 0x0C is 12 for
        // "DejaVu Serif". The literal is split in two because the D is a hex digit and would
        // otherwise be read as part of the escape.
        TbSetFontFamily(3, reinterpret_cast<const unsigned char*>("\x0B" "DejaVu Sans"));
        TbSetFontFamily(22, reinterpret_cast<const unsigned char*>("\x0C" "DejaVu Serif"));
        fEditor = new VRTFTextEditor(&fParent, &fBounds, true, false);
        // Any nonzero code would do; zero means that no message is sent.
        fEditor->SetChangeMessage(4711);
        fEditor->GainFocus();
    }
    void TearDown() override
    {
        // The global points into this fixture, so it has to be cleared before fScrap goes away
        // with it.
        gClipScrap = nullptr;
        // The family table is global as well, and numbers 3 and 22 must not carry over into other
        // tests.
        TbResetFontFamilies();
    }

    // A carriage return is typed with the Return key.
    void Type(const std::u16string& text)
    {
        for (char16_t c : text) {
            if (c == u'\r')
                fEditor->DoKey(VKeySwitch(0, kKeyReturn, false, false, false));
            else
                fEditor->DoKey(VKeySwitch(c, 0, false, false, false));
        }
    }
    // Sends a key code with no character; Command below does the reverse and sends a character
    // with the command flag and no key code.
    void Key(int16_t key, bool command = false, bool shift = false)
    {
        fEditor->DoKey(VKeySwitch(0, key, command, false, shift));
    }
    void Command(char16_t c) { fEditor->DoKey(VKeySwitch(c, 0, true, false, false)); }
    // The shift flag decides between the two uses: without it the click places the caret, with it
    // the click extends the selection from where it stood.
    void ClickAt(int32_t x, int32_t y, bool shift)
    {
        VClic click(x, y, 0, false, false, false, false, shift, 1, 0);
        fEditor->OnMouseDown(click);
    }
    std::pair<int32_t, int32_t> Selection() const
    {
        int32_t start = 0, end = 0;
        fEditor->GetSelection(start, end);
        return {start, end};
    }
    std::u16string Text() const { return fEditor->Field().GetCharacters(); }
    // Draws the field off screen at the size of fBounds, 260 by 64, and compares it with the
    // golden image of that name. The ASSERT leaves only this helper, so the calling test runs on
    // after it.
    void ExpectDrawing(const std::string& name)
    {
        VOffscreenPainter painter(fBounds.Width(), fBounds.Height(), 32);
        ASSERT_TRUE(painter.HasBitmap());
        fEditor->Field().DrawContent(painter);
        const std::string golden = std::string(KQ_TEST_DATA_DIR) + "/" + name + ".png";
        PngImage expected;
        if (!LoadPng(golden, &expected)) {
            // Here the expected image is still empty; the call is made to write the rendering out,
            // so that a new golden can be looked at and put in place.
            const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
                KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << "no golden image at " << golden << "; the rendering is in " << written;
            return;
        }
        const ImageComparison comparison = CompareWithImage(painter.GetBitmap(), expected, kTextTolerance.channelDelta);
        // Two limits work together: the channel delta decides whether a single pixel differs, and
        // Within decides whether the comparison as a whole is still acceptable.
        if (!comparison.Within(kTextTolerance)) {
            const std::string written = WriteMismatch(painter.GetBitmap(), expected, kTextTolerance.channelDelta,
                KQ_TEST_OUTPUT_DIR, name);
            ADD_FAILURE() << name << ": " << comparison.differing << " of " << comparison.total
                          << " pixels differ; see " << written;
        }
    }

    VClipScrap fScrap;
    // The editors are given the address of this rectangle, and the drawing helper takes its size
    // from it, so a change here also calls for new golden images.
    VRect fBounds{0, 0, 260, 64};
    Recorder fParent;
    VRTFTextEditor* fEditor = nullptr;   // the parent's child
};

TEST_F(RichTextEditorTest, ScriptedEditingOverStyledText)
{
    // The first line takes indexes 0 to 15, the return is 16 and the second line starts at 17,
    // which leaves the caret at 28.
    Type(u"Rich text editor\rsecond line");
    EXPECT_EQ(Text(), u"Rich text editor\rsecond line");
    EXPECT_TRUE(fEditor->IsModified());
    ASSERT_FALSE(fParent.sent.empty());
    EXPECT_EQ(fParent.sent.back(), 4711) << "the change message reaches the parent";

    // Up a line, to its start, a word right, Shift a word right: "text ".
    Key(kKeyUp);
    // Home matters here because Up alone leaves the caret somewhere inside the first line. From 0,
    // the word step lands after "Rich ", at 5.
    Key(kKeyHome);
    Key(kKeyRight, /*command=*/true);
    EXPECT_EQ(Selection(), std::make_pair(5, 5));
    Key(kKeyRight, true, /*shift=*/true);
    EXPECT_EQ(Selection(), std::make_pair(5, 10));
    fEditor->SetBold(true);
    uint8_t face = 0;
    // GetFace answers true only when the whole selection shares one face, so this also proves that
    // all five characters became bold.
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, kStyleFaceBold);
    // Shift+Left by character shrinks the selection.
    Key(kKeyLeft, false, true);
    EXPECT_EQ(Selection(), std::make_pair(5, 9));

    // Cut, move to the end, paste: the bold run travels with its text.
    Command(u'x');
    EXPECT_EQ(Text(), u"Rich  editor\rsecond line");
    // After the cut the first line has 12 characters and the second runs from 13 to 24. The typed
    // space makes the end 25, so the pasted word lies at 25 to 29.
    Key(kKeyDown);
    Key(kKeyEnd);
    Type(u" ");
    Command(u'v');
    EXPECT_EQ(Text(), u"Rich  editor\rsecond line text");
    fEditor->SetSelection(25, 29);
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, kStyleFaceBold);

    // Undo the paste, redo it.
    Command(u'z');
    EXPECT_EQ(Text(), u"Rich  editor\rsecond line ");
    Command(u'y');
    EXPECT_EQ(Text(), u"Rich  editor\rsecond line text");
    fEditor->SetSelection(25, 29);
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, kStyleFaceBold) << "redo puts the text back in its style";

    // A click at the start of the first line, Shift+click further on.
    ClickAt(1, 4, false);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    // The point lies right of the last letter but still on the first line, so the selection stops
    // at 12, before the return.
    ClickAt(fEditor->GetWidth() - 2, 4, true);
    EXPECT_EQ(Selection(), std::make_pair(0, 12));
    // Copy and paste over the selection keeps the text.
    Command(u'c');
    Command(u'v');
    EXPECT_EQ(Text(), u"Rich  editor\rsecond line text");
    fEditor->SetSelection(0, 4);
    fEditor->SetTextColorRGB(0xC0, 0x10, 0x10);
    // Index 13 is the first place after the return, so the alignment goes to the second line only;
    // the empty selection is enough to name the paragraph.
    fEditor->SetSelection(13, 13);
    fEditor->SetAlignment(kTextEditorAlignCentre);
    // An empty selection, so that no highlighted range becomes part of the image.
    fEditor->SetSelection(4, 4);
    ExpectDrawing("rich-editor-styled");
}

// The rich editor has no raw form of its text: the raw calls copy nothing
// and insert nothing, and say so.
TEST_F(RichTextEditorTest, RawCallsCopyAndInsertNothing)
{
    ASSERT_TRUE(fEditor->InsertText("kept", 4, true));
    EXPECT_EQ(fEditor->CopyTextRaw(true), nullptr);
    EXPECT_FALSE(fEditor->InsertTextRaw("lost", 4, true));
    EXPECT_EQ(fEditor->GetTextLength(true), 4);
}

TEST_F(RichTextEditorTest, TheChangeMessageGoesOnlyWhenModifiedIsSet)
{
    // Setting up the editor may already have sent messages; without this the first check could
    // fail for a reason that has nothing to do with SetModified.
    fParent.sent.clear();
    fEditor->SetModified(false);
    EXPECT_TRUE(fParent.sent.empty()) << "clearing never sends";
    fEditor->SetChangeMessage(0);
    fEditor->SetModified(true);
    EXPECT_TRUE(fParent.sent.empty()) << "no message set";
    fEditor->SetChangeMessage(77);
    fEditor->SetModified(true);
    EXPECT_EQ(fParent.sent, std::vector<int32_t>{77});
    // Moving the caret is no change; the edit commands that change are.
    fParent.sent.clear();
    // Loading text may send the message too, so the record is cleared again below before the caret
    // moves.
    fEditor->SetTextFromString(Str(u"abc"), true);
    fParent.sent.clear();
    Key(kKeyLeft);
    EXPECT_TRUE(fParent.sent.empty());
    fEditor->SelectAll();
    // The cut comes in as a message, the way a menu would send it, and 1 says it was handled. The
    // record then holds exactly one 77, so one edit sends one message.
    EXPECT_EQ(fEditor->SendMessage(nullptr, kEditMsgCut, 0), 1);
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(fParent.sent, std::vector<int32_t>{77});
    // The cut has just filled the scrap, and that is what makes Paste available.
    EXPECT_EQ(fEditor->GetEditCommandFlags() & kEditFlagPaste, kEditFlagPaste);
    // A command key the editor does not use goes on to the menus.
    EXPECT_EQ(fEditor->DoKey(VKeySwitch(u'q', 0, true, false, false)), 1);
}

TEST_F(RichTextEditorTest, FindReplaceAndTheSelectionStack)
{
    fEditor->SetTextFromString(Str(u"one two one three"), true);
    // The words start at 0, 4, 8 and 12. The search begins at the given index and does not wrap:
    // from 1 it finds the second "one" at 8, from 9 it finds nothing. A start past the 17
    // characters and an empty pattern both give -1 too.
    struct {
        int32_t from;
        std::u16string pattern;
        int32_t found;
    } finds[] = {{0, u"one", 0}, {1, u"one", 8}, {9, u"one", -1}, {0, u"four", -1}, {40, u"one", -1}, {0, u"", -1}};
    for (const auto& f : finds)
        EXPECT_EQ(fEditor->FindText(f.from, Str(f.pattern), false), f.found) << "from " << f.from;
    // With true as the last argument the match is also selected; the finds above pass false.
    EXPECT_EQ(fEditor->FindText(0, Str(u"two"), true), 4);
    EXPECT_EQ(Selection(), std::make_pair(4, 7));

    // Replace honours its start and count, and keeps the selection.
    fEditor->SetSelection(0, 3);
    EXPECT_TRUE(fEditor->ReplaceText(8, 3, Str(u"ONE")));
    EXPECT_EQ(Text(), u"one two ONE three");
    EXPECT_EQ(Selection(), std::make_pair(0, 3));
    // A shorter replacement moves the rest to the left: three characters become one, and "ONE" now
    // starts at 6.
    EXPECT_TRUE(fEditor->ReplaceText(4, 3, Str(u"2")));
    EXPECT_EQ(Text(), u"one 2 ONE three");
    // A start of -1 stands for the selection, here still 0 to 3, so the count of 0 plays no part
    // and "one" becomes "1".
    EXPECT_TRUE(fEditor->ReplaceText(-1, 0, Str(u"1")));
    EXPECT_EQ(Text(), u"1 2 ONE three");
    // Index 99 lies past the end of the 13 characters, so the call reports failure.
    EXPECT_FALSE(fEditor->ReplaceText(99, 1, Str(u"x")));

    // Nested pushes come back in order; the ends are clamped.
    fEditor->SetSelection(1, 2);
    // Pushing leaves the selection itself alone. The stack now holds (1, 2), then (3, 5), and each
    // pop takes the latest one.
    fEditor->PushSelection();
    fEditor->SetSelection(3, 5);
    fEditor->PushSelection();
    fEditor->SelectAll();
    EXPECT_EQ(Selection(), std::make_pair(0, 13));
    fEditor->PopSelection();
    EXPECT_EQ(Selection(), std::make_pair(3, 5));
    fEditor->PopSelection();
    EXPECT_EQ(Selection(), std::make_pair(1, 2));
    // True asks for the end of the text, and the selection collapses there.
    fEditor->MoveCaretToEdge(true);
    EXPECT_EQ(Selection(), std::make_pair(13, 13));

    VText all;
    // The flag in GetText, GetTextLength and DeleteText means the whole text when true and the
    // selection when false.
    fEditor->GetText(all, true);
    EXPECT_EQ(Units(all), u"1 2 ONE three");
    fEditor->SetSelection(2, 3);
    fEditor->GetText(all, false);
    EXPECT_EQ(Units(all), u"2");
    EXPECT_EQ(fEditor->GetTextLength(false), 1);
    // Only the "2" at index 2 goes, and the spaces on both sides of it stay.
    fEditor->DeleteText(false);
    EXPECT_EQ(Text(), u"1  ONE three");
    fEditor->DeleteText(true);
    EXPECT_EQ(fEditor->GetTextLength(true), 0);
}

TEST_F(RichTextEditorTest, StyleRunsGoInAndComeBackOut)
{
    fEditor->SetTextFromString(Str(u"plain BOLD serif"), true);
    std::vector<StyleScrapRun> runs(3);
    // In each run the first field is the start, the fourth the font family, the fifth the face,
    // the seventh the size, and the last three red, green and blue in 16 bits. A run reaches to
    // the start of the next, so the second covers 6 to 11, the space after "BOLD" included.
    runs[0] = {0, 14, 11, 3, 0, 0, 12, 0, 0, 0};
    runs[1] = {6, 14, 11, 3, kStyleFaceBold, 0, 14, 0xFFFF, 0, 0};
    runs[2] = {11, 14, 11, 22, kStyleFaceItalic | kStyleFaceUnderline, 0, 12, 0, 0, 0xFFFF};
    std::string scrap;
    ASSERT_TRUE(WriteStyleScrap(runs, &scrap));
    fEditor->SetSelection(1, 2);
    // With false as the last argument the offsets count from the start of the text. The selection
    // at 1 to 2 neither limits nor shifts the runs, as the styles found at 6 and 11 show.
    EXPECT_TRUE(fEditor->ApplyStyleRuns(reinterpret_cast<const uint8_t*>(scrap.data()), int32_t(scrap.size()), false));
    EXPECT_EQ(Selection(), std::make_pair(1, 2)) << "the selection stays";

    fEditor->SetSelection(6, 10);
    uint8_t face = 0;
    int16_t size = 0;
    uint32_t colour = 0;
    VText name;
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, kStyleFaceBold);
    EXPECT_TRUE(fEditor->GetSize(size));
    EXPECT_EQ(size, 14);
    EXPECT_TRUE(fEditor->GetTextColor(colour));
    // Red sits in the lowest byte of the colour, and the 16-bit 0xFFFF of the scrap has come down
    // to 0xFF.
    EXPECT_EQ(colour, 0x0000FFu);
    fEditor->SetSelection(11, 16);
    EXPECT_TRUE(fEditor->GetFontName(name));
    EXPECT_EQ(Units(name), u"DejaVu Serif");
    // Across all three runs there are three faces and two sizes, so neither question has a single
    // answer.
    fEditor->SetSelection(0, 16);
    EXPECT_FALSE(fEditor->GetFace(face)) << "mixed";
    EXPECT_FALSE(fEditor->GetSize(size));

    // The selection's runs as a scrap: offsets from the selection's start.
    fEditor->SetSelection(6, 16);
    // The caller owns the handle. ReadStyleScrap fills a vector of its own, so the handle can be
    // disposed of before the runs are checked.
    Handle out = fEditor->GetStyleHandle();
    ASSERT_NE(out, nullptr);
    std::vector<StyleScrapRun> back;
    ASSERT_TRUE(ReadStyleScrap(reinterpret_cast<const uint8_t*>(*out), size_t(TbGetHandleSize(out)), &back));
    TbDisposeHandle(out);
    ASSERT_EQ(back.size(), 2u);   // "BOLD " and "serif"
    // The selection starts at 6, so the runs at 6 and 11 come back as 0 and 5.
    EXPECT_EQ(back[0].start, 0);
    EXPECT_EQ(back[0].face, kStyleFaceBold);
    EXPECT_EQ(back[0].size, 14);
    EXPECT_EQ(back[0].red, 0xFFFF);
    EXPECT_EQ(back[1].start, 5);
    EXPECT_EQ(back[1].font, 22);
    EXPECT_EQ(back[1].face, kStyleFaceItalic | kStyleFaceUnderline);
    EXPECT_EQ(back[1].blue, 0xFFFF);

    fEditor->SetSelection(0, 16);
    fEditor->SetPlain();
    EXPECT_TRUE(fEditor->GetFace(face));
    EXPECT_EQ(face, 0);
}

TEST_F(RichTextEditorTest, TextLoadsWithItsStylesFromResources)
{
    // The resource file lives in this block of memory. The braces below end the file before the
    // handle is disposed of.
    Handle image = TbNewHandle(0);
    {
        VMemResFile file(image, /*create=*/true);
        const std::string text = "Styled help";
        ASSERT_EQ(file.AddResource(kTextResourceType, 200, nullptr, text.data(), uint32_t(text.size())), 200);
        std::string scrap;
        // The second run starts at 7, the first letter of "help".
        ASSERT_TRUE(WriteStyleScrap({{0, 14, 11, 3, 0, 0, 12, 0, 0, 0}, {7, 14, 11, 3, kStyleFaceBold, 0, 12, 0, 0, 0}},
            &scrap));
        ASSERT_EQ(file.AddResource(kStyleResourceType, 200, nullptr, scrap.data(), uint32_t(scrap.size())), 200);

        // Layout A: text, a run table naming entries of a style table.
        std::string a = "HE" + Be16(1) + Be32(5) + "Hello" + std::string(1, '\0');
        // The last four numbers are two pairs of start and table entry: from character 0 entry 1,
        // from character 2 entry 0. Crossing the entries shows that the number is looked up and
        // the order of the table is not simply followed.
        std::string style = Be16(2) + Be16(2) + std::string(16, '\0') + Be16(0) + Be16(1) + Be16(2) + Be16(0);
        a += Be32(uint32_t(style.size())) + style + Be32(0);
        // Entry 0 of the style table, with a plain face; the next statement adds entry 1, which is
        // italic. Each entry takes 18 bytes.
        a += Be16(1) + Be16(14) + Be16(11) + Be16(3) + char(0) + char(0) + Be16(12) + Be16(0) + Be16(0) + Be16(0);
        a += Be16(1) + Be16(14) + Be16(11) + Be16(3) + char(kStyleFaceItalic) + char(0) + Be16(12) + Be16(0) +
             Be16(0) + Be16(0);
        ASSERT_EQ(file.AddResource(FourCC("KQHE"), 1, nullptr, a.data(), uint32_t(a.size())), 1);
        // Layout B with a selection.
        std::string b;
        // The face field is 0 and the field after it holds bold, and the selection is stored as 3
        // to 7.
        ASSERT_TRUE(WriteStyledTextRecord(u"Comment text", {{0, 14, 11, 3, 0, kStyleFaceBold, 12, 0, 0, 0}}, 3, 7, &b));
        ASSERT_EQ(file.AddResource(FourCC("HECO"), 2, nullptr, b.data(), uint32_t(b.size())), 2);
        std::string bad = b;
        bad[7] = char(127);   // the constant is not 128
        ASSERT_EQ(file.AddResource(FourCC("HECO"), 3, nullptr, bad.data(), uint32_t(bad.size())), 3);

        uint8_t face = 0;
        // The style resource is named, and the text with the same id, 200, comes in with it.
        EXPECT_TRUE(fEditor->LoadFromResource(&file, kStyleResourceType, 200, true));
        EXPECT_EQ(Text(), u"Styled help");
        fEditor->SetSelection(7, 11);
        EXPECT_TRUE(fEditor->GetFace(face));
        EXPECT_EQ(face, kStyleFaceBold);

        EXPECT_TRUE(fEditor->LoadFromResource(&file, FourCC("KQHE"), 1, true));
        EXPECT_EQ(Text(), u"Hello");
        // Characters 0 and 1 use entry 1 and are italic; the rest use entry 0 and are plain.
        fEditor->SetSelection(0, 2);
        EXPECT_TRUE(fEditor->GetFace(face));
        EXPECT_EQ(face, kStyleFaceItalic);
        fEditor->SetSelection(2, 5);
        EXPECT_TRUE(fEditor->GetFace(face));
        EXPECT_EQ(face, 0);

        EXPECT_TRUE(fEditor->LoadFromResource(&file, FourCC("HECO"), 2, true));
        EXPECT_EQ(Text(), u"Comment text");
        // The selection comes from the record, so the face below is read without setting one
        // first.
        EXPECT_EQ(Selection(), std::make_pair(3, 7));
        EXPECT_TRUE(fEditor->GetFace(face));
        EXPECT_EQ(face, kStyleFaceBold) << "the filler byte stands for the face";

        // A damaged record, a missing one and another type empty the text.
        const struct {
            uint32_t type;
            int16_t id;
        } failing[] = {{FourCC("HECO"), 3}, {FourCC("HECO"), 9}, {FourCC("PICT"), 200}, {kTextResourceType, 9}};
        for (const auto& f : failing) {
            // Filled anew each time, so that an empty text afterwards can only come from the
            // failed load.
            fEditor->SetTextFromString(Str(u"something"), true);
            EXPECT_FALSE(fEditor->LoadFromResource(&file, f.type, f.id, true));
            EXPECT_EQ(Text(), u"");
        }
    }
    TbDisposeHandle(image);
}

TEST_F(RichTextEditorTest, TheStyledStreamAndRtfKeepTextAndStyles)
{
    // The quotes stand at 5 and 10, the Arabic word at 12 to 16, the return at 17 and "next" at 18
    // to 21. The ranges styled below follow from these places, and the text mixes accents,
    // typographic quotes and right-to-left letters on purpose.
    fEditor->SetTextFromString(Str(u"Caf\u00E9 \u201Cbold\u201D \u0645\u0631\u062D\u0628\u0627\rnext"), true);
    fEditor->SetSelection(6, 10);
    fEditor->SetBold(true);
    fEditor->SetSelection(12, 17);
    fEditor->SetTextColorRGB(0, 0x80, 0);
    fEditor->SetSize(16);
    fEditor->SetSelection(18, 22);
    fEditor->SetItalic(true);
    fEditor->SetUnderline(true);
    // Taken once before the loop, so both formats are measured against the same text and runs.
    const NativeRichFragment before = fEditor->Field().GetRichFragment(0, fEditor->GetTextLength(true));

    for (bool rtf : {false, true}) {
        const std::string bytes = fEditor->GetStyledBytes(rtf);
        ASSERT_FALSE(bytes.empty());
        // A fresh editor for each format, so nothing of the first round can make the second one
        // pass.
        VRTFTextEditor other(&fParent, &fBounds, false, false);
        ASSERT_TRUE(other.SetStyledBytes(bytes, rtf)) << (rtf ? "rtf" : "stream");
        const NativeRichFragment after = other.Field().GetRichFragment(0, other.GetTextLength(true));
        EXPECT_EQ(after.text, before.text);
        // An ASSERT, because the loop below uses one index for both lists.
        ASSERT_EQ(after.runs.size(), before.runs.size());
        for (size_t i = 0; i < after.runs.size(); ++i) {
            EXPECT_EQ(after.runs[i].length, before.runs[i].length);
            EXPECT_EQ(after.runs[i].format.face, before.runs[i].format.face);
            EXPECT_EQ(after.runs[i].format.sizeTwips, before.runs[i].format.sizeTwips);
            EXPECT_EQ(after.runs[i].format.colour, before.runs[i].format.colour);
            // Only the lowest three bits of the effects are compared.
            EXPECT_EQ(after.runs[i].format.effects & 7u, before.runs[i].format.effects & 7u);
        }
    }

    // One style over the whole text: one face, one size, no colour record,
    // one record per character.
    VRTFTextEditor plain(&fParent, &fBounds, false, false);
    plain.SetTextFromString(Str(u"abc"), true);
    const std::string stream = plain.GetStyledBytes(false);
    NativeRichText doc;
    doc.Load(plain.Field().GetRichFragment(0, 3));
    // The fixed fields add up to 16 bytes, and the face name adds its length. A name of 11
    // characters gives a header of 27 and a stream of 27 + 7 + 7 + 6 = 47 bytes.
    const size_t header = 1 + 2 + 4 + 4 + 2 + 2 + 1 + doc.Runs()[0].format.face.size();
    EXPECT_EQ(stream.size(), header + 7 + 7 + 3 * 2);
    EXPECT_EQ(uint8_t(stream[0]), 0);
    // Each character takes two bytes, high byte first, so "c" ends the stream as 00 63. The length
    // 2 is given because the literal starts with a zero.
    EXPECT_EQ(stream.substr(stream.size() - 2), std::string("\0c", 2));

    // A stream that does not begin with the marker reads nothing.
    EXPECT_FALSE(plain.SetStyledBytes(std::string("\x01\x7F\x7E", 3), false));
    // A stream that is refused leaves the old text in place, unlike a failed load from a resource,
    // which empties it.
    EXPECT_EQ(plain.Field().GetCharacters(), u"abc");
}

TEST_F(RichTextEditorTest, UnrtfReadsTheEditorsRtfWithTheSameText)
{
    // The shell returns nonzero when the tool cannot be run, and the test is then skipped and does
    // not fail.
    if (std::system("unrtf --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed";
    fEditor->SetTextFromString(Str(u"Rich editor: bold words, caf\u00E9 and a second\rparagraph."), true);
    // "Rich editor: " has 13 characters and "bold words" ten more.
    fEditor->SetSelection(13, 23);
    fEditor->SetBold(true);
    const std::string path = std::string(KQ_TEST_OUTPUT_DIR) + "/rich-editor.rtf";
    std::system(("mkdir -p " + std::string(KQ_TEST_OUTPUT_DIR)).c_str());
    {
        // The braces close the stream, so the whole file is on disk before unrtf opens it.
        std::ofstream out(path, std::ios::binary);
        out << fEditor->GetStyledBytes(true);
    }
    FILE* pipe = popen(("unrtf --text " + path + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[512];
    // fread returns 0 at the end of the output, and that ends the loop.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    pclose(pipe);
    // unrtf prints a comment header, then the text in the 1252 code page.
    EXPECT_NE(text.find("Rich editor: bold words, caf\xE9 and a second"), std::string::npos) << text;
    // Looked for on its own, because the return before it becomes a line break in whatever form
    // unrtf prints.
    EXPECT_NE(text.find("paragraph."), std::string::npos) << text;
}

} // namespace rich_editor_test
