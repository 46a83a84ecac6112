/*
 * Checks input filters at three levels: which characters they take at which position, how a format
 * string becomes a mask with ranges of positions, and how an edit frame behaves once its keys and
 * clicks go through a filter. The first tests call the filters directly. The frame tests attach
 * one with SetInputFilter, then send keys and check the answer, the text and the selection. With a
 * mask, typing overwrites places in a text of fixed length; without one, accepted characters are
 * inserted as usual. Keys within a frame test build on the state the previous ones left, so their
 * order matters.
 */
#include "framework/controls/VInputFilter.h"

#include "framework/controls/VFrameTextEdit.h"

#include "framework/ui/VKeySwitch.h"

#include "framework/graphics/VRect.h"

#include "framework/core/KeyCodes.h"
#include "framework/core/VClic.h"
#include "framework/core/VText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace VInputFilterTest_local {

namespace {

// Widens byte by byte without decoding, so it suits ASCII literals. The uint8_t cast keeps a byte
// such as 0xE9 from sign-extending to 0xFFE9 where char is signed.
std::u16string U(const char* text)
{
    std::u16string out;
    for (const char* p = text; *p != '\0'; ++p)
        out.push_back(char16_t(uint8_t(*p)));
    return out;
}

// Lossy: each unit from 128 up becomes '?', so two texts that differ only in such units compare
// equal.
std::string A(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 128 ? char(c) : '?');
    return out;
}

// Acceptance depends on position as well as on the character. A minus passes at position 0 or
// before it, and then only in the signed filters; a comma or decimal point passes only after
// position 0. Both ends of the range filter are inclusive.
TEST(InputFilterTest, NumericAndRangeFiltersAcceptCharactersByPosition)
{
    VIntegerInputFilter integer;
    VPositiveIntegerInputFilter positiveInteger;
    VRealInputFilter real;
    VPositiveRealInputFilter positiveReal;
    VRangeInputFilter range(u'a', u'f');
    struct Case {
        const char* what;
        VInputFilter* filter;
        char16_t character;
        int32_t position;
        bool accepted;
    };
    const Case cases[] = {
        {"integer digit first", &integer, u'7', 0, true},
        {"integer minus first", &integer, u'-', 0, true},
        {"integer minus before the start counts as first", &integer, u'-', -3, true},
        {"integer minus later", &integer, u'-', 1, false},
        {"integer thousands first", &integer, u',', 0, false},
        {"integer thousands later", &integer, u',', 2, true},
        {"integer decimal", &integer, u'.', 2, false},
        {"integer letter", &integer, u'x', 1, false},
        {"positive integer minus", &positiveInteger, u'-', 0, false},
        {"positive integer thousands later", &positiveInteger, u',', 1, true},
        {"positive integer digit", &positiveInteger, u'0', 5, true},
        {"real minus first", &real, u'-', 0, true},
        {"real decimal first", &real, u'.', 0, false},
        {"real decimal later", &real, u'.', 3, true},
        {"real thousands later", &real, u',', 3, true},
        {"real minus later", &real, u'-', 3, false},
        {"positive real decimal first", &positiveReal, u'.', 0, false},
        {"positive real minus first", &positiveReal, u'-', 0, false},
        {"positive real decimal later", &positiveReal, u'.', 1, true},
        {"range lowest", &range, u'a', 4, true},
        {"range highest", &range, u'f', 0, true},
        {"range above", &range, u'g', 0, false},
        {"range below", &range, u'A', 0, false},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the const table out of the call.
        char16_t character = c.character;
        EXPECT_EQ(c.filter->IsCharAccepted(character, c.position), c.accepted) << c.what;
    }
}

TEST(InputFilterTest, FormatsParseIntoMasksAndElements)
{
    // Both ends are inclusive, so {1, 3} covers three places. A format without a mask has one
    // range that runs to the largest int32_t.
    struct Element {
        bool isStatic;
        int32_t first, last;
    };
    struct Case {
        const char* format;
        const char* mask;
        std::vector<Element> elements;
        // Characters and positions: the accepted ones in upper case.
        std::vector<std::pair<char16_t, int32_t>> accepted, refused;
    };
    // A '#' makes one enterable place, '&' chooses the class of characters for the places after
    // it, and '!' changes the placeholder they show. So "&9##!*&A##" gives "__" for digits and
    // "**" for capitals: 'Q' passes at 2, 'q' fails at 3. With no '&' before it, a place takes
    // letters too, such as 'x' at 13 in the first format. In a quoted class ';' separates parts, a
    // dash at the end stands for itself, and a missing closing quote still leaves a usable class.
    const Case cases[] = {
        {"(###) ###-####", "(___) ___-____",
            {{true, 0, 0}, {false, 1, 3}, {true, 4, 5}, {false, 6, 8}, {true, 9, 9}, {false, 10, 13}},
            {{u'5', 1}, {u'x', 13}}, {{u'5', 0}, {u'5', 4}, {u'5', 9}, {u'5', 14}}},
        {"&9##!*&A##", "__**", {{false, 0, 1}, {false, 2, 3}},
            {{u'0', 0}, {u'9', 1}, {u'Q', 2}, {u'Z', 3}}, {{u'A', 0}, {u'5', 2}, {u'q', 3}}},
        {"&\"a-c;x\"#", "_", {{false, 0, 0}},
            {{u'a', 0}, {u'b', 0}, {u'c', 0}, {u'x', 0}}, {{u'd', 0}, {u'y', 0}, {u'a', 1}}},
        {"&\"ab-\"#", "_", {{false, 0, 0}},
            {{u'a', 0}, {u'b', 0}, {u'-', 0}}, {{u'c', 0}}},
        {"&9", "", {{false, 0, 2147483647}}, {{u'4', 0}, {u'4', 100000}}, {{u'x', 3}}},
        {"&a#&@#", "__", {{false, 0, 0}, {false, 1, 1}},
            {{u'z', 0}, {u'Z', 0}, {u'z', 1}, {u'3', 1}}, {{u'3', 0}, {u'-', 1}}},
        {"&X#", "_", {{false, 0, 0}}, {{u'%', 0}}, {}},
        {"ab@c#", "ab@c_", {{true, 0, 1}, {true, 2, 3}, {false, 4, 4}}, {{u'q', 4}}, {{u'a', 0}}},
        {"##&", "__", {{false, 0, 1}}, {{u'q', 1}}, {}},
        {"&\"a-c", "", {{false, 0, 2147483647}}, {{u'b', 7}}, {{u'd', 7}}},
    };
    for (const Case& c : cases) {
        VCompositeInputFilter filter(U(c.format));
        EXPECT_EQ(A(filter.GetMask()), c.mask) << c.format;
        // The counts must agree before GetElement is indexed by the expected list. Being an
        // ASSERT, a mismatch ends the whole test, and the formats after it are not tried.
        ASSERT_EQ(filter.GetElementCount(), int32_t(c.elements.size())) << c.format;
        for (size_t i = 0; i < c.elements.size(); ++i) {
            EXPECT_EQ(filter.GetElement(int32_t(i)).IsStatic(), c.elements[i].isStatic) << c.format << " " << i;
            EXPECT_EQ(filter.GetElement(int32_t(i)).fFirst, c.elements[i].first) << c.format << " " << i;
            EXPECT_EQ(filter.GetElement(int32_t(i)).fLast, c.elements[i].last) << c.format << " " << i;
        }
        for (auto [character, position] : c.accepted)
            EXPECT_TRUE(filter.IsCharAccepted(character, position)) << c.format << " " << char(character) << position;
        for (auto [character, position] : c.refused)
            EXPECT_FALSE(filter.IsCharAccepted(character, position)) << c.format << " " << char(character) << position;
    }
}

TEST(InputFilterTest, MaskLongerThanItsLimitIsCut)
{
    // The 100 places have to exceed kInputFilterMaskMax for the cut to show. Formatting 100 digits
    // then stops at the mask's end as well.
    VCompositeInputFilter filter(std::u16string(100, u'#'));
    EXPECT_EQ(filter.GetMask().size(), size_t(kInputFilterMaskMax));
    std::u16string text;
    filter.FormatValue(std::u16string(100, u'1'), text);
    EXPECT_EQ(text.size(), size_t(kInputFilterMaskMax));
}

TEST(InputFilterTest, ValuesFormatIntoTheMaskAndBackOut)
{
    VCompositeInputFilter phone(U("&9(###) ###-####"));
    std::u16string text, value;
    // The digits fill 1 to 3, 6 to 8 and 10 to 13, stepping over the fixed characters; extracting
    // drops those again.
    phone.FormatValue(U("1234567890"), text);
    EXPECT_EQ(A(text), "(123) 456-7890");
    phone.ExtractValue(text, value);
    EXPECT_EQ(A(value), "1234567890");
    // The result replaces what text held before. '1' and '2' go to 1 and 2, 'x' spends place 3,
    // and '4' lands at 6, past the ") ".
    phone.FormatValue(U("12x4"), text);
    EXPECT_EQ(A(text), "(12_) 4__-____") << "a refused character uses its place up";
    phone.ExtractValue(U("(12"), value);
    EXPECT_EQ(A(value), "12") << "a text shorter than the mask";

    // Without '#' there are no places to keep, so the refused 'a' leaves no gap, unlike the 'x'
    // above.
    VCompositeInputFilter anywhere(U("&9"));
    anywhere.FormatValue(U("12a3"), text);
    EXPECT_EQ(A(text), "123") << "placeholder 0 adds nothing";
}

class FilteredFrameTest : public testing::Test {
protected:
    // Typed characters go with code 0, editing and arrow keys with character 0. The result is
    // DoKey's answer, which tells a refused key from one that was taken.
    int16_t Key(char16_t character, int16_t code = 0)
    {
        return fEdit.DoKey(VKeySwitch(character, code, false, false, false));
    }
    std::string Text() const { return A(fEdit.GetCharacters()); }
    std::pair<int32_t, int32_t> Selection() const
    {
        int32_t start = 0, end = 0;
        fEdit.GetSelection(&start, &end);
        return {start, end};
    }

    // Must stay declared before fEdit: members are constructed in declaration order, and fEdit's
    // constructor is given this address.
    VRect fBounds{0, 0, 200, 32};
    VFrameTextEdit fEdit{nullptr, kTextEditCreateVisible, &fBounds, nullptr};
};

TEST_F(FilteredFrameTest, KeystrokesThroughAMaskFollowItsPositions)
{
    VCompositeInputFilter phone(U("&9(###) ###-####"));
    fEdit.SetInputFilter(&phone);
    VText empty;
    // Setting an empty value writes the blank mask and selects its first enterable place. The
    // selection {1, 2} is one place wide and marks where the next digit goes.
    phone.SetEditFrameText(empty, fEdit);
    EXPECT_EQ(Text(), "(___) ___-____");
    EXPECT_EQ(Selection(), std::make_pair(1, 2));

    struct Step {
        const char* what;
        char16_t character;
        int16_t code;
        int16_t answer;
        const char* text;
        int32_t start, end;
    };
    // Each step starts from the state the one before it left. After '3' fills place 3 the
    // selection jumps to {6, 7}, over the fixed 4 and 5. The two deleting keys meet places that
    // are still blank, so the text stays the same and only the selection shows their effect: it
    // becomes a bare caret at 7, then at 8.
    const Step steps[] = {
        {"a refused letter", u'x', 0, kFilterKeyRefused, "(___) ___-____", 1, 2},
        {"left at the first position", 0, kKeyLeft, kFilterNoPositionLeft, "(___) ___-____", 1, 2},
        {"a digit", u'1', 0, kFilterKeyHandled, "(1__) ___-____", 2, 3},
        {"two more", u'2', 0, kFilterKeyHandled, "(12_) ___-____", 3, 4},
        {"over the fixed characters", u'3', 0, kFilterKeyHandled, "(123) ___-____", 6, 7},
        {"left skips back over them", 0, kKeyLeft, kFilterKeyHandled, "(123) ___-____", 3, 4},
        {"right skips forward", 0, kKeyRight, kFilterKeyHandled, "(123) ___-____", 6, 7},
        {"backspace clears in place", 0, kKeyDelete, kFilterKeyHandled, "(123) ___-____", 7, 7},
        {"left again", 0, kKeyLeft, kFilterKeyHandled, "(123) ___-____", 6, 7},
        {"forward delete clears the next position", 0, kKeyForwardDelete, kFilterKeyHandled, "(123) ___-____", 8, 8},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(Key(s.character, s.code), s.answer) << s.what;
        EXPECT_EQ(Text(), s.text) << s.what;
        EXPECT_EQ(Selection(), std::make_pair(s.start, s.end)) << s.what;
    }

    // Fill the rest: the last position answers that none is left.
    fEdit.SetSelection(6, 7);
    // The selection was put back to 6 because the last step left the caret at 8. The six digits
    // fill 6 to 8 and 10 to 12, each with a place still to its right.
    for (char16_t c : U("456789"))
        EXPECT_EQ(Key(c), kFilterKeyHandled);
    // The '0' is stored at 13, as the text shows, though the answer says that no place follows.
    EXPECT_EQ(Key(u'0'), kFilterNoPositionRight);
    EXPECT_EQ(Text(), "(123) 456-7890");
    EXPECT_EQ(Key(0, kKeyRight), kFilterNoPositionRight);
    VText value;
    phone.GetEditFrameText(value, fEdit);
    EXPECT_EQ(A(TextEditUnitsOf(value)), "1234567890");

    // A click on a fixed character lands on the next enterable position.
    VClic click(5 * kTextEditCharWidth + 1, 2, 0);
    // Column 5 is the blank after ')', so the selection moves on to place 6.
    fEdit.ForwardClick(click);
    EXPECT_EQ(Selection(), std::make_pair(6, 7));
}

TEST_F(FilteredFrameTest, WithoutAMaskOnlyAcceptedCharactersReachTheFrame)
{
    VIntegerInputFilter integer;
    fEdit.SetInputFilter(&integer);
    // Here 0 means the key went through to the frame. The first minus stands at position 0 and
    // passes; the second would stand at 1 and is refused without changing the text.
    EXPECT_EQ(Key(u'-'), 0);
    EXPECT_EQ(Key(u'-'), kFilterKeyRefused);
    EXPECT_EQ(Key(u'1'), 0);
    EXPECT_EQ(Key(u','), 0);
    EXPECT_EQ(Key(u'a'), kFilterKeyRefused);
    EXPECT_EQ(Text(), "-1,");
    EXPECT_EQ(Key(0, kKeyDelete), 0) << "editing keys reach the frame";
    EXPECT_EQ(Key(0, kKeyLeft), 0);
    EXPECT_EQ(Text(), "-1");
    EXPECT_EQ(Selection(), std::make_pair(1, 1));
    // Delete took the comma and Left moved the caret from 2 to 1, so this minus is judged at
    // position 1.
    EXPECT_EQ(Key(u'-'), kFilterKeyRefused) << "a minus only at the start";
}

} // namespace

} // namespace VInputFilterTest_local
