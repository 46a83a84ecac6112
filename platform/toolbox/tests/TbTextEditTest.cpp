/*
 * Drives a text-edit record through keys, clicks, insertions, a heap shortage and the port's text
 * settings. The fixture opens a port and makes a fresh record for each test. Hold loads a text and
 * a selection, the test makes its call, and the outcome is read from Text and from the record's
 * own selStart, selEnd and teLength. Offsets are byte positions counted from zero, and a caret is
 * a selection whose two ends are equal.
 */
#include "platform/toolbox/TbTextEdit.h"

#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TbTextEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The port comes first because a new record takes its font, size and face from the port's
        // settings.
        TbOpenPort(&fPort);
        fRecord = TbTextEditNew(Rect{0, 0, 32, 200}, Rect{0, 0, 32, 200}, 0, nullptr);
        // A fatal failure here makes the test framework skip the test body, so tests may use
        // fRecord without checking it; TearDown still runs.
        ASSERT_TRUE(fRecord);
    }
    void TearDown() override
    {
        // Lifts a limit that a test may have left behind by stopping early; otherwise the next
        // SetUp would allocate under it.
        TbSetHeapLimit(0);
        // Released by hand so that the record goes before its port is closed; the member's
        // destructor would run only afterwards.
        fRecord.reset();
        TbClosePort(&fPort);
    }

    void Hold(const std::string& text, int32_t start, int32_t end)
    {
        // A failed ASSERT leaves only this helper: the selection is then not set, but the calling
        // test goes on.
        ASSERT_EQ(TbTextEditSetText(text.data(), int32_t(text.size()), fRecord.get()), kTbNoErr);
        TbTextEditSetSelect(start, end, fRecord.get());
    }
    std::string Text() const
    {
        const uint8_t* bytes = TbTextEditText(fRecord.get());
        // A record that was never given a text returns null, which std::string cannot be built
        // from, so null reads as empty.
        return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size_t(fRecord->teLength)) : "";
    }

    TbPortRecord fPort{};
    TbTextEditHandle fRecord;
};

TEST_F(TbTextEditTest, KeysEditAndMoveTheCaret)
{
    struct Case {
        const char* what;
        const char* text;
        int32_t start, end;
        uint16_t key;
        const char* expected;
        int32_t caret;
    };
    // In "ab\rcdef" the second line starts at offset 3, so down from offset 1 (column 1) lands on
    // 3 + 1 = 4. From the last line, down goes to the text's length, 7.
    const Case cases[] = {
        {"typing replaces the selection", "abcd", 1, 3, 'x', "axd", 2},
        {"backspace", "abcd", 2, 2, 8, "acd", 1},
        {"delete", "abcd", 2, 2, 127, "abd", 2},
        {"left", "abcd", 2, 2, 28, "abcd", 1},
        {"right collapses to the selection's end", "abcd", 1, 3, 29, "abcd", 3},
        {"home", "abcd", 3, 3, 1, "abcd", 0},
        {"end", "abcd", 1, 1, 4, "abcd", 4},
        {"down keeps the column", "ab\rcdef", 1, 1, 31, "ab\rcdef", 4},
        {"down from the last line goes to the end", "ab\rcdef", 4, 4, 31, "ab\rcdef", 7},
        {"up from the first line goes to the start", "ab\rcd", 2, 2, 30, "ab\rcd", 0},
        {"control characters are ignored", "abcd", 1, 1, 5, "abcd", 1},
        {"characters above 255 have no byte", "abcd", 1, 1, 0x263A, "abcd", 1},
    };
    for (const Case& c : cases) {
        // Text and selection are loaded anew for each case, so no case depends on the one before.
        Hold(c.text, c.start, c.end);
        TbTextEditKey(c.key, fRecord.get());
        EXPECT_EQ(Text(), c.expected) << c.what;
        EXPECT_EQ(fRecord->selStart, c.caret) << c.what;
        EXPECT_EQ(fRecord->selEnd, c.caret) << c.what;
    }
}

TEST_F(TbTextEditTest, ClicksFindTheCharacterAndLinesFollowReturns)
{
    Hold("abcdef\rgh", 0, 0);
    EXPECT_EQ(TbTextEditLineCount(fRecord.get()), 2);
    const int16_t width = fRecord->charWidth;
    // Point takes the vertical coordinate first. One pixel past three character widths is nearest
    // to the boundary before the fourth character, offset 3.
    TbTextEditClick(Point{2, int16_t(3 * width + 1)}, false, fRecord.get());
    EXPECT_EQ(fRecord->selStart, 3);
    // The second line starts at offset 7, after six letters and the return, and holds two
    // characters, so a click far to its right gives 7 + 2 = 9. Extending keeps the start at 3.
    TbTextEditClick(Point{int16_t(fRecord->lineHeight + 2), int16_t(9 * width)}, /*extend=*/true, fRecord.get());
    EXPECT_EQ(fRecord->selStart, 3);
    EXPECT_EQ(fRecord->selEnd, 9) << "past the second line's end: its end";
    EXPECT_EQ(TbTextEditViewLines(fRecord.get()), 32 / fRecord->lineHeight);
}

TEST_F(TbTextEditTest, TextsBeyond16BitsKeepTheirPlaces)
{
    // 40000 is more than a signed 16-bit offset can hold (32767), so a narrowed length or
    // selection would show up here.
    std::string big(40000, 'x');
    Hold(big, 39990, 39995);
    EXPECT_EQ(fRecord->teLength, 40000);
    EXPECT_EQ(fRecord->selStart, 39990);
    ASSERT_EQ(TbTextEditInsert("yz", 2, fRecord.get()), kTbNoErr);
    // Five selected bytes give way to two: 40000 - 5 + 2 = 39997, with the caret after the new
    // bytes at 39990 + 2.
    EXPECT_EQ(fRecord->teLength, 39997);
    EXPECT_EQ(fRecord->selStart, 39992);
    EXPECT_EQ(Text().substr(39990, 3), "yzx");
}

TEST_F(TbTextEditTest, TypingAndInsertingStopAtThe16BitLimit)
{
    struct Case {
        const char* name;
        int32_t length;
        int32_t start;
        int32_t end;
        int32_t inserted;
        bool taken;
    };
    // What counts is the length after the edit: above the limit an insertion may shrink the text
    // but not lengthen it. The last case goes from 40000 to 39997 and is taken.
    const Case cases[] = {
        {"one short of the limit takes one byte", kTbTextEditMaxLength - 1, 0, 0, 1, true},
        {"at the limit takes none", kTbTextEditMaxLength, 5, 5, 1, false},
        {"at the limit a byte over a selected byte is taken", kTbTextEditMaxLength, 5, 6, 1, true},
        {"a longer text set whole takes no growth", 40000, 10, 10, 1, false},
        {"a longer text set whole may shrink", 40000, 10, 15, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text(size_t(c.length), 'x');
        Hold(text, c.start, c.end);
        const std::string bytes(size_t(c.inserted), 'y');
        const OSErr err = TbTextEditInsert(bytes.data(), c.inserted, fRecord.get());
        EXPECT_EQ(err, c.taken ? kTbNoErr : kTbTextEditFullErr);
        EXPECT_EQ(fRecord->teLength, c.taken ? c.length - (c.end - c.start) + c.inserted : c.length);
        // A typed key obeys the same limit.
        Hold(text, c.start, c.end);
        // A key types one byte, so only the one-byte cases have the same expected length.
        if (c.inserted == 1) {
            TbTextEditKey('y', fRecord.get());
            EXPECT_EQ(fRecord->teLength, c.taken ? c.length - (c.end - c.start) + 1 : c.length);
        }
    }
}

TEST_F(TbTextEditTest, AShortageLeavesTheTextAsItWas)
{
    Hold("abc", 1, 1);
    // The limit is set after Hold, which needs memory itself. Sixteen spare bytes cannot take 4096
    // more, so both calls must fail without touching the old text.
    TbSetHeapLimit(TbHeapUsed() + 16);
    std::string big(4096, 'x');
    EXPECT_EQ(TbTextEditInsert(big.data(), int32_t(big.size()), fRecord.get()), kTbMemFullErr);
    EXPECT_EQ(TbTextEditSetText(big.data(), int32_t(big.size()), fRecord.get()), kTbMemFullErr);
    // Lifted before the last check, so that its error comes from the missing bytes and not from
    // the shortage.
    TbSetHeapLimit(0);
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(fRecord->selStart, 1);
    EXPECT_EQ(TbTextEditInsert(nullptr, 2, fRecord.get()), kTbNilHandleErr) << "bytes missing";
}

TEST_F(TbTextEditTest, RecordsTakeThePortsTextSettings)
{
    // fRecord was made before these changes and keeps its old settings, which makes it the
    // yardstick for the line height below.
    TbTextFont(3);
    TbTextSize(18);
    TbTextFace(kTbFaceItalic);
    TbTextEditHandle te = TbTextEditNew(Rect{0, 0, 20, 20}, Rect{0, 0, 20, 20}, 7, &fPort);
    ASSERT_TRUE(te);
    EXPECT_EQ(te->txFont, 3);
    EXPECT_EQ(te->txSize, 18);
    EXPECT_EQ(te->txFace, kTbFaceItalic);
    TbFontInfo info{};
    TbGetFontInfo(&info);
    EXPECT_EQ(te->lineHeight, info.ascent + info.descent + info.leading);
    EXPECT_GT(te->lineHeight, fRecord->lineHeight) << "18 points need more room than 12";
    EXPECT_EQ(te->createFlag, 7);
    EXPECT_EQ(te->owner, &fPort);
    EXPECT_EQ(TbTextEditText(te.get()), nullptr);
}

} // namespace
