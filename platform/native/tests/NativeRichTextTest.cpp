// The rich-edit document: runs, paragraphs, links, undo, and RTF written
// and read back, from our writer and in other writers' habits.
#include "platform/native/NativeRichText.h"
#include "platform/native/NativeRtf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace rich_text_test {

// Builds small documents, edits them and compares the text, runs and paragraph formats that
// result. One helper makes a character format, another a document that mixes styles, characters
// special to RTF, non-Latin letters and a link, and a third compares a whole document with a
// fragment. The undo test holds the document against earlier copies of itself, and the RTF round
// trip holds it against what the reader makes of the written text. Ranges are half-open offsets in
// UTF-16 units, and a paragraph mark is one \r that counts as a character.
NativeCharFormat Styled(const char* face, int32_t twips, uint32_t effects, uint32_t colour)
{
    NativeCharFormat f;
    f.face = face;
    f.sizeTwips = twips;
    f.effects = effects;
    f.colour = colour;
    return f;
}

// A document of three paragraphs with several styles, a link and a tab.
NativeRichText SampleDocument()
{
    NativeRichText doc;
    doc.Replace(0, 0, u"Plain bold italic\rCentred r\u00E9sum\u00E9 \u05E9\u05DC\u05D5\u05DD {x}\\\rlink\there");
    // Offsets 6 to 10 cover "bold": "Plain " takes 0 to 5, and the end offset is not part of the
    // range.
    doc.SetCharFormat(6, 10, Styled("DejaVu Serif", 280, kNativeRichBold, 0x000000FF), kNativeRichMaskAll);
    doc.SetCharFormat(11, 17, Styled("Arial", 360, kNativeRichItalic | kNativeRichUnderline, 0x00008000),
        kNativeRichMaskAll);
    NativeParaFormat centred;
    centred.align = NativeRichAlign::kCentre;
    centred.leftIndent = 720;
    centred.firstIndent = -360;
    centred.tabs = {1440, 2880};
    // An empty range names the paragraph it lies in: offset 20 is inside "Centred", which starts
    // at 18, after the mark at 17.
    doc.SetParaFormat(20, 20, centred);
    // Searched for rather than counted, so the link stays on its word when the text before it
    // changes. Here it answers 43, and the link ends just before the tab at 47.
    const int32_t link = int32_t(doc.Text().find(u"link"));
    doc.SetLink(link, link + 4, "https://example.org/a?b=1");
    return doc;
}

void ExpectSameDocument(const NativeRichText& expected, const NativeRichFragment& actual)
{
    const NativeRichFragment whole = expected.Copy(0, expected.Length());
    EXPECT_EQ(whole.text, actual.text);
    // The loop below indexes both lists with one counter, so a difference in size has to end the
    // comparison here. ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(whole.runs.size(), actual.runs.size());
    for (size_t i = 0; i < whole.runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        EXPECT_EQ(whole.runs[i].length, actual.runs[i].length);
        EXPECT_EQ(whole.runs[i].format.face, actual.runs[i].format.face);
        EXPECT_EQ(whole.runs[i].format.sizeTwips, actual.runs[i].format.sizeTwips);
        EXPECT_EQ(whole.runs[i].format.effects, actual.runs[i].format.effects);
        EXPECT_EQ(whole.runs[i].format.colour, actual.runs[i].format.colour);
        EXPECT_EQ(whole.runs[i].format.link, actual.runs[i].format.link);
    }
    EXPECT_EQ(whole.paras, actual.paras);
}

} // namespace rich_text_test

using rich_text_test::ExpectSameDocument;
using rich_text_test::SampleDocument;
using rich_text_test::Styled;

TEST(NativeRichText, RunsMergeAndSplitAsFormatsChange)
{
    NativeRichText doc;
    doc.Replace(0, 0, u"abcdef");
    // The mask lets only the bold bit through, so the face and size given here are not applied.
    // Bold on 2 to 4 splits the single run into "ab", "cd" and "ef".
    doc.SetCharFormat(2, 4, Styled("Arial", 240, kNativeRichBold, 0), NativeRichEffectMask(kNativeRichBold));
    ASSERT_EQ(doc.Runs().size(), 3u);
    uint32_t uniform = 0;
    // The range holds a plain b and a bold c, so bold is not uniform over it while the face still
    // is.
    doc.GetCharFormat(1, 3, &uniform);
    EXPECT_FALSE(uniform & NativeRichEffectMask(kNativeRichBold));
    EXPECT_TRUE(uniform & kNativeRichMaskFace);
    // No effects under the bold mask means bold is cleared. The three runs are then equal again
    // and have to merge into one.
    doc.SetCharFormat(2, 4, Styled("Arial", 240, 0, 0), NativeRichEffectMask(kNativeRichBold));
    EXPECT_EQ(doc.Runs().size(), 1u);
    // Typing takes the format before the caret.
    doc.SetCharFormat(0, 6, Styled("Arial", 240, kNativeRichItalic, 0), NativeRichEffectMask(kNativeRichItalic));
    doc.Replace(6, 6, u"g", /*typed=*/true);
    EXPECT_EQ(doc.FormatAt(6).effects, kNativeRichItalic);
}

TEST(NativeRichText, ParagraphFormatsFollowSplitsAndJoins)
{
    NativeRichText doc;
    doc.Replace(0, 0, u"one\rtwo\rthree");
    NativeParaFormat right;
    right.align = NativeRichAlign::kRight;
    // Offset 5 is inside "two", which starts at 4, so only paragraph 1 becomes right-aligned.
    doc.SetParaFormat(5, 5, right);
    ASSERT_EQ(doc.ParagraphCount(), 3);
    EXPECT_EQ(doc.ParaFormat(1).align, NativeRichAlign::kRight);
    // Return inside the right-aligned paragraph: both halves keep it.
    doc.Replace(5, 5, u"\r", true);
    // The paragraphs are now "one", "t", "wo" and "three", so the untouched last one has moved
    // from index 2 to 3.
    ASSERT_EQ(doc.ParagraphCount(), 4);
    EXPECT_EQ(doc.ParaFormat(1).align, NativeRichAlign::kRight);
    EXPECT_EQ(doc.ParaFormat(2).align, NativeRichAlign::kRight);
    EXPECT_EQ(doc.ParaFormat(3).align, NativeRichAlign::kLeft);
    // Joining the first two paragraphs keeps the first one's format.
    doc.Replace(3, 4, u"");
    EXPECT_EQ(doc.ParagraphCount(), 3);
    EXPECT_EQ(doc.ParaFormat(0).align, NativeRichAlign::kLeft);
    EXPECT_EQ(doc.Text(), u"onet\rwo\rthree");
}

TEST(NativeRichText, UndoAndRedoRestoreTextRunsParagraphsAndSelection)
{
    NativeRichText doc = SampleDocument();
    // Drops the steps that built the sample, so that CanUndo below answers for the edits of this
    // test alone.
    doc.ClearUndo();
    const NativeRichFragment before = doc.Copy(0, doc.Length());
    doc.Select(3, 8);
    // Typing is one step; a style change another; a paragraph split a third.
    for (char16_t c : std::u16string(u"XYZ"))
        doc.Replace(doc.SelStart(), doc.SelEnd(), std::u16string(1, c), true);
    // X replaced the selection from 3 to 8, and Y and Z went in at the caret, which each Replace
    // moves on: 4, 5, then 6.
    const NativeRichFragment typed = doc.Copy(0, doc.Length());
    doc.SetCharFormat(0, 4, Styled("Arial", 480, kNativeRichShadow, 0xFF), kNativeRichMaskAll);
    doc.Replace(2, 2, u"\r");
    // Steps come back in reverse: first the paragraph split, then the style change, which leaves
    // the state right after typing.
    doc.Undo();
    doc.Undo();
    ExpectSameDocument(doc, typed);
    // One call takes back all three letters, returns the five characters they replaced and
    // restores the selection from before the typing.
    doc.Undo();
    ExpectSameDocument(doc, before);
    EXPECT_EQ(doc.SelStart(), 3);
    EXPECT_EQ(doc.SelEnd(), 8);
    EXPECT_FALSE(doc.CanUndo());
    doc.Redo();
    ExpectSameDocument(doc, typed);
    // Redo puts the caret where the typing left it: 3 plus three letters.
    EXPECT_EQ(doc.SelStart(), 6);
    // A new change drops what could be redone.
    doc.Replace(0, 0, u"!");
    // The style change and the split were still waiting to be redone until the insertion above.
    EXPECT_FALSE(doc.CanRedo());
}

TEST(NativeRichText, LimitRefusesTheWholeChange)
{
    NativeRichText doc;
    doc.SetLimit(5);
    // The limit is inclusive: five characters fit a limit of five.
    EXPECT_EQ(doc.Replace(0, 0, u"abcde"), kNativeRichTextOk);
    EXPECT_EQ(doc.Replace(5, 5, u"f", true), kNativeRichTextTooLong);
    EXPECT_EQ(doc.Text(), u"abcde");
    // What counts is the length after the change, 5 - 2 + 2 = 5, so a full document can still be
    // edited.
    EXPECT_EQ(doc.Replace(0, 2, u"xy"), kNativeRichTextOk);
}

TEST(NativeRichText, FindMatchesAtOffsetsAndIgnoresCaseWhenAsked)
{
    NativeRichText doc;
    doc.Replace(0, 0, u"Alpha beta ALPHA");
    struct Case {
        int32_t from;
        const char16_t* pattern;
        bool caseless;
        int32_t expected;
    };
    // Results are offsets from the start of the text, not from the search start: from 1, "alpha"
    // without case is found at 11. An empty pattern and one longer than the text (17 characters
    // against 16) both answer -1.
    const Case cases[] = {
        {0, u"Alpha", false, 0}, {1, u"Alpha", false, -1}, {1, u"alpha", true, 11},
        {0, u"beta", false, 6}, {0, u"", false, -1}, {0, u"ALPHA beta ALPHA!", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.from));
        EXPECT_EQ(doc.Find(c.from, c.pattern, c.caseless), c.expected);
    }
}

TEST(NativeRichText, LinksAreRunsWithTargetsAndDoNotGrowAtTheirEnd)
{
    NativeRichText doc;
    doc.Replace(0, 0, u"see docs now");
    doc.SetLink(4, 8, "https://example.org");
    EXPECT_EQ(doc.LinkAt(5), "https://example.org");
    EXPECT_EQ(doc.LinkAt(8), "");
    EXPECT_TRUE(doc.FormatAt(4).effects & kNativeRichUnderline);
    // Typed text otherwise takes the format before the caret; at the end of a link the target must
    // be left out, or the link would grow with each letter.
    doc.Replace(8, 8, u"!", true);
    EXPECT_EQ(doc.LinkAt(8), "");
    // Offset 6 is inside the link, so here the typed character does join it.
    doc.Replace(6, 6, u"-", true);
    EXPECT_EQ(doc.LinkAt(6), "https://example.org");
}

TEST(NativeRtf, WhatWeWriteReadsBackExactly)
{
    const NativeRichText doc = SampleDocument();
    const std::string rtf = NativeRtfWrite(doc);
    NativeRichFragment read;
    ASSERT_TRUE(NativeRtfRead(rtf.data(), rtf.size(), NativeCharFormat{}, &read));
    ExpectSameDocument(doc, read);
    // And a part of it.
    const std::string part = NativeRtfWrite(doc, 8, 25);
    // The fragment still holds the first result, so the reader has to replace its content, not add
    // to it.
    ASSERT_TRUE(NativeRtfRead(part.data(), part.size(), NativeCharFormat{}, &read));
    EXPECT_EQ(read.text, doc.Text().substr(8, 17));

    // A run without a face of its own (the default face) and Latin-1
    // letters, which go out as code-page bytes.
    NativeRichText plain;
    plain.Replace(0, 0, u"caf\u00E9 na\u00EFve");
    plain.SetCharFormat(0, 4, Styled("", 240, 0, 0), kNativeRichMaskAll);
    const std::string latin = NativeRtfWrite(plain);
    // U+00E9 is byte E9 in Latin-1, written as a \' escape.
    EXPECT_NE(latin.find("caf\\'e9"), std::string::npos) << latin;
    ASSERT_TRUE(NativeRtfRead(latin.data(), latin.size(), NativeCharFormat{}, &read));
    ExpectSameDocument(plain, read);
}

TEST(NativeRtf, OtherWritersHabitsReadWithoutLossOfText)
{
    struct Case {
        const char* name;
        const char* rtf;
        const char16_t* text;
    };
    const Case cases[] = {
        {"nested groups and unknown words",
            "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial{\\*\\panose 020b0604020202020204};}}"
            "{\\*\\generator Writer 1.0;}\\viewkind4\\uc1\\pard\\f0\\fs20 a{b{\\zzunknown42 c}d}e\\par\n}",
            u"abcde\r"},
        {"\\u escapes with one and two fallback characters",
            "{\\rtf1\\ansi\\uc1 caf\\u233?\\uc2 \\u8364\\'80\\'80 x\\uc1\\u-10179?\\u-8704?}", u"caf\u00E9\u20AC x\U0001F600"},
        {"\\'hh bytes in the header's code page",
            "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"an embedded picture and binary data are skipped",
            "{\\rtf1 one{\\*\\shppict{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a}}two"
            "{\\pict\\bin4 {}{}}three}",
            u"onetwothree"},
        {"symbols and special characters",
            "{\\rtf1 a\\~b\\{c\\}d\\\\e\\tab f\\emdash g\\line h}", u"a\u00A0b{c}d\\e\tf\u2014g\rh"},
        {"a hyperlink field keeps its shown text",
            "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.test/\"}{\\fldrslt here}} now}", u"here now"},
        {"unbalanced closing braces and a missing end", "{\\rtf1 a}}}b{{{c", u"abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeRichFragment read;
        ASSERT_TRUE(NativeRtfRead(c.rtf, std::strlen(c.rtf), NativeCharFormat{}, &read));
        EXPECT_EQ(read.text, std::u16string(c.text));
        int32_t covered = 0;
        // Run lengths have to add up to the text length, so that no character is left without a
        // format.
        for (const NativeRichRun& run : read.runs)
            covered += run.length;
        EXPECT_EQ(covered, int32_t(read.text.size()));
        // There is one paragraph more than there are marks: "abcde\r" has two, the second empty.
        EXPECT_EQ(read.paras.size(), size_t(std::count(read.text.begin(), read.text.end(), u'\r') + 1));
    }
    NativeRichFragment link;
    const char* field = "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x.test/\"}{\\fldrslt here}} now}";
    NativeRtfRead(field, std::strlen(field), NativeCharFormat{}, &link);
    // Expects at least the linked "here" and the plain " now", and guards the indexing of the
    // first run below.
    ASSERT_GE(link.runs.size(), 2u);
    EXPECT_EQ(link.runs[0].format.link, "http://x.test/");
    EXPECT_EQ(link.runs[0].length, 4);
}

TEST(NativeRtf, DeepNestingReadsFlatWithoutExhaustingTheStack)
{
    std::string rtf = "{\\rtf1 ";
    // A reader that called itself for each group would need 100,000 nested calls here.
    rtf += std::string(100000, '{') + "deep" + std::string(100000, '}') + " end}";
    NativeRichFragment read;
    ASSERT_TRUE(NativeRtfRead(rtf.data(), rtf.size(), NativeCharFormat{}, &read));
    // The space after the last inner brace is text, while the one after \rtf1 only ends the
    // control word.
    EXPECT_EQ(read.text, u"deep end");
}

// When unrtf is installed, it reads our RTF with the same text.
TEST(NativeRtf, UnrtfReadsTheTextWeWrite)
{
    if (std::system("unrtf --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed";
    NativeRichText doc;
    doc.Replace(0, 0, u"First line {braces} and \\backslash\rSecond: caf\u00E9 end");
    doc.SetCharFormat(0, 5, Styled("Arial", 360, kNativeRichBold, 0xFF), kNativeRichMaskAll);
    // The process id keeps test runs at the same time from writing the same file.
    const std::string path = ::testing::TempDir() + "native-rich-text-" + std::to_string(getpid()) + ".rtf";
    {
        // The block closes the stream, so the whole file is on disk before unrtf opens it.
        std::ofstream out(path, std::ios::binary);
        out << NativeRtfWrite(doc);
    }
    const std::string command = "unrtf --text " + path + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    // Reads until fread answers 0, since the output may come in several pieces.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    pclose(pipe);
    // Braces and backslashes are RTF syntax, so they arrive here only if the writer escaped them.
    EXPECT_NE(output.find("First line {braces} and \\backslash"), std::string::npos) << output;
    EXPECT_NE(output.find("Second: caf"), std::string::npos) << output;
}
