// The editors' records and the styles text of the Method Editor page:
// records read within their ranges and short ones refused (tables), the
// styles typed as "style/colour" pairs taken or refused with a reason, and
// the indentation read from the digits typed.
#include "app/shell/EditorSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace EditorSettingsTest_local {

TEST(EditorSettingsTest, RecordsReadWithinTheirRangesAndShortOnesAreRefused)
{
    MethodEditorSettings method;
    method.styles[0] = 0x11;
    method.colours[13] = 255;
    method.indentation = 30;
    method.noTypeAhead = true;
    std::vector<uint8_t> bytes = EncodeMethodEditorRecord(method);
    ASSERT_EQ(bytes.size(), size_t(kMethodEditorRecordSize));
    MethodEditorSettings read;
    ASSERT_TRUE(DecodeMethodEditorRecord(bytes.data(), bytes.size(), &read));
    // Comparing the bytes of a second encoding checks the stored fields together, without naming
    // each one.
    EXPECT_EQ(EncodeMethodEditorRecord(read), bytes);
    EXPECT_FALSE(DecodeMethodEditorRecord(bytes.data(), bytes.size() - 1, &read));
    // Out of range: style bits past the five, a colour past 255, an
    // indentation of 0.
    std::vector<uint8_t> wild(size_t(kMethodEditorRecordSize), 0xFF);
    // Bytes 56 and 57 hold the indentation. Zeroed, they test its lower limit while the rest of
    // the record stays at 0xFF.
    wild[56] = 0;
    wild[57] = 0;
    MethodEditorSettings kept;
    kept.indentation = 15;
    ASSERT_TRUE(DecodeMethodEditorRecord(wild.data(), wild.size(), &kept));
    // Style bits that are not known are masked off, and a colour past the range comes back as the
    // highest index; neither refuses the record.
    EXPECT_EQ(kept.styles[3], kSyntaxStyleBits);
    EXPECT_EQ(kept.colours[3], kColourIndexMax);
    EXPECT_EQ(kept.indentation, 15) << "an indentation of 0 keeps the one held";

    struct Case {
        int16_t colour;
        int16_t step;
        int16_t colourRead;
        int16_t stepRead;
    };
    // Colours run from 0 to 255 and steps from 1 to 100. A value outside does not go to the nearer
    // end: colour 256 reads as 0, not 255, and step 101 as 1, not 100.
    const Case cases[] = {{4, 8, 4, 8}, {-1, 0, 0, 1}, {256, 101, 0, 1}, {255, 100, 255, 100}};
    for (const Case& c : cases) {
        FormEditorSettings form;
        form.colour = c.colour;
        form.moveStep = c.step;
        form.display[6] = false;
        form.defaultMarker = true;
        const std::vector<uint8_t> record = EncodeFormEditorRecord(form);
        ASSERT_EQ(record.size(), size_t(kFormEditorRecordSize));
        FormEditorSettings again;
        ASSERT_TRUE(DecodeFormEditorRecord(record.data(), record.size(), &again));
        EXPECT_EQ(again.colour, c.colourRead) << c.colour;
        EXPECT_EQ(again.moveStep, c.stepRead) << c.step;
        EXPECT_FALSE(again.display[6]);
        EXPECT_TRUE(again.defaultMarker);
        // The size is checked here too, whatever the values in the record are.
        EXPECT_FALSE(DecodeFormEditorRecord(record.data(), record.size() - 1, &again));
    }
}

TEST(EditorSettingsTest, TheStylesAreTypedAsPairsOfStyleAndColour)
{
    struct Case {
        std::string text;
        bool taken;
    };
    // One pair for each of the 14 kinds, with blanks around some of them. It reaches the fifth
    // style bit, 16, and the highest colour that can be typed, 256.
    const std::string fourteen = "1/5, 2/3,0/1,4/9,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1, 16/2 ,1/256";
    const Case cases[] = {
        {fourteen, true},
        {"1/5, 2/3", false},                       // short of kinds
        {fourteen + ",0/1", false},   // one too many
        {fourteen + ",", false},
        {"32/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1", false},   // no such style
        {"0/0,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1", false},    // colours from 1
        {"0/257,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1", false},
        {"a/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1", false},
        {"", false},
    };
    // Settings start fresh for each case, so a refused text can be compared with the defaults.
    // With one pair too many, 14 good pairs come before the fault and still none may be kept.
    for (const Case& c : cases) {
        MethodEditorSettings settings;
        std::string error;
        EXPECT_EQ(ParseSyntaxStylesText(c.text, &settings, &error), c.taken) << c.text;
        EXPECT_EQ(error.empty(), c.taken) << c.text;
        if (!c.taken)
            EXPECT_EQ(SyntaxStylesText(settings), SyntaxStylesText(MethodEditorSettings())) << "nothing changed";
    }
    MethodEditorSettings settings;
    std::string error;
    ASSERT_TRUE(ParseSyntaxStylesText(fourteen, &settings, &error));
    // The text written back has no blanks, so it equals the typed one only after they are dropped.
    EXPECT_EQ(SyntaxStylesText(settings), "1/5,2/3,0/1,4/9,0/1,0/1,0/1,0/1,0/1,0/1,0/1,0/1,16/2,1/256");
    // Colours are typed from 1 but held from 0: the 256 of the last pair is stored as 255.
    EXPECT_EQ(settings.colours[13], 255);

    struct Indent {
        const char* text;
        bool taken;
        int16_t value;
    };
    // Digits are gathered across whatever stands between them, so " 2 5 pixels" reads as 25. Text
    // without digits is refused, and so are 0 and 100, which lie outside the range.
    const Indent indents[] = {{"25", true, 25}, {" 2 5 pixels", true, 25}, {"x", false, 0}, {"0", false, 0},
        {"100", false, 0}, {"", false, 0}};
    for (const Indent& i : indents) {
        int16_t value = 0;
        EXPECT_EQ(IndentationOfText(i.text, &value), i.taken) << i.text;
        // The value is compared only when the text was taken; for a refused one the test asks
        // nothing of it.
        if (i.taken)
            EXPECT_EQ(value, i.value) << i.text;
    }
}

} // namespace EditorSettingsTest_local
