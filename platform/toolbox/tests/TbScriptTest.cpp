// Byte classification: single bytes in the Roman script, two-byte
// characters from the lead bytes of each double-byte script, the system
// script standing for the current one.
#include "platform/toolbox/TbScript.h"

#include "platform/toolbox/TbIntl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TbScriptTest : public ::testing::Test {
protected:
    // The system script is a setting of the whole program. Tests here switch it to Japanese, so it
    // goes back to Roman even when a check fails.
    void TearDown() override { TbSetScriptVariable(kTbScriptSysScript, kTbScriptRoman); }
};

std::vector<int16_t> Classify(const std::vector<unsigned char>& text, int16_t script)
{
    // Asks about every offset separately, always passing the start of the text. A byte's type can
    // depend on the bytes before it, so the start of the text is needed and not just the byte
    // itself.
    std::vector<int16_t> types;
    for (size_t offset = 0; offset < text.size(); ++offset)
        types.push_back(TbCharByteType(text.data(), int16_t(offset), script));
    return types;
}

constexpr int16_t S = kTbSingleByte;
constexpr int16_t F = kTbFirstByte;
constexpr int16_t T = kTbSecondByte;

} // namespace

TEST_F(TbScriptTest, EachScriptStartsItsCharactersAtItsLeadBytes)
{
    // In the long Japanese row 0xA0 appears twice: after 0x82 it is a second byte, but after the
    // finished pair 0x81 0x81 it stands alone. A lead byte with nothing after it is still reported
    // as a first byte.
    struct Case {
        const char* name;
        int16_t script;
        std::vector<unsigned char> text;
        std::vector<int16_t> types;
    } cases[] = {
        {"Roman: every byte alone", kTbScriptRoman, {0x00, 0x41, 0x81, 0x9F, 0xE0, 0xFF}, {S, S, S, S, S, S}},
        // A following byte is one even where its own value could lead.
        {"Japanese", kTbScriptJapanese, {0x41, 0x82, 0xA0, 0x81, 0x81, 0xA0, 0xFC, 0x40, 0xFD},
            {S, F, T, F, T, S, F, T, S}},
        {"Japanese: a lead byte at the end", kTbScriptJapanese, {0x41, 0x9F}, {S, F}},
        {"Korean", kTbScriptKorean, {0xB0, 0xA1, 0x80, 0xFE, 0x41, 0xFF}, {F, T, S, F, T, S}},
        {"traditional Chinese", kTbScriptTradChinese, {0xA4, 0x40, 0x20}, {F, T, S}},
        {"simplified Chinese", kTbScriptSimpChinese, {0x81, 0x30, 0x81, 0x30}, {F, T, F, T}},
        {"another single-byte script", 7, {0x81, 0x82}, {S, S}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Classify(c.text, c.script), c.types) << c.name;
}

TEST_F(TbScriptTest, TheCurrentAndTheSystemScriptAreTheSystemScriptVariable)
{
    const std::vector<unsigned char> text = {0x82, 0xA0, 0x41};
    // Both selectors must follow the variable when it changes. Each pass ends by setting Roman
    // again, because the next one starts by expecting it.
    for (int16_t script : {kTbCurrentScript, kTbSystemScript}) {
        EXPECT_EQ(Classify(text, script), (std::vector<int16_t>{S, S, S})) << script << ": Roman";
        EXPECT_FALSE(TbIsDoubleByteScript(script));
        TbSetScriptVariable(kTbScriptSysScript, kTbScriptJapanese);
        EXPECT_EQ(Classify(text, script), (std::vector<int16_t>{F, T, S})) << script << ": Japanese";
        EXPECT_TRUE(TbIsDoubleByteScript(script));
        TbSetScriptVariable(kTbScriptSysScript, kTbScriptRoman);
    }
    // A null text or a negative offset is a single byte.
    TbSetScriptVariable(kTbScriptSysScript, kTbScriptJapanese);
    // Japanese is set here so that the answer does not come from a single-byte script: the text
    // starts with 0x82, which is a first byte at offset 0.
    EXPECT_EQ(TbCharByteType(nullptr, 0, kTbCurrentScript), S);
    EXPECT_EQ(TbCharByteType(text.data(), -1, kTbCurrentScript), S);
}
