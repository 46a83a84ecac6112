// Formula files: the length first, big-endian, then the text; a file
// shorter than its length and a text longer than a file holds refused.
#include "user/FormulaFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks a formula's file form on bytes in memory, with no file on disk. One test writes a text
// and reads the result back; the other feeds a table of byte strings to the reader, then tries the
// writer at its largest text and one character beyond. Each refusal must come with a reason.
TEST(FormulaFilesTest, AFormulaOfFiveCharactersWritesSevenBytes)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(WriteFormulaFileBytes("a > 1", &bytes, &reason)) << reason;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 5, 'a', ' ', '>', ' ', '1'}));
    std::string text;
    ASSERT_TRUE(ReadFormulaFileBytes(bytes.data(), bytes.size(), &text, &reason)) << reason;
    EXPECT_EQ(text, "a > 1");
}

TEST(FormulaFilesTest, WhatDoesNotFitIsRefused)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool taken;
        const char* text;
    };
    // A length of zero is a valid empty formula, but a single byte is half a length. Bytes after
    // the counted text are ignored, so the fifth case gives "ab".
    const Case cases[] = {
        {{}, false, ""},
        {{0}, false, ""},
        {{0, 5, 'a', 'b'}, false, ""},
        {{0, 0}, true, ""},
        {{0, 2, 'a', 'b', 'c'}, true, "ab"},
        {{1, 0}, false, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        std::string reason;
        EXPECT_EQ(ReadFormulaFileBytes(c.bytes.data(), c.bytes.size(), &text, &reason), c.taken);
        if (c.taken)
            EXPECT_EQ(text, c.text);
        else
            EXPECT_FALSE(reason.empty());
    }
    std::vector<uint8_t> bytes;
    std::string reason;
    EXPECT_TRUE(WriteFormulaFileBytes(std::string(kMaxFormulaFileText, 'x'), &bytes, &reason));
    EXPECT_EQ(bytes.size(), kMaxFormulaFileText + 2);
    EXPECT_FALSE(WriteFormulaFileBytes(std::string(kMaxFormulaFileText + 1, 'x'), &bytes, &reason));
    EXPECT_FALSE(reason.empty());
}

} // namespace
