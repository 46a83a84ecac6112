/*
 * Checks the resource parser on strings in memory and the writer on a temporary file. The parser
 * tests compare exact bytes, error positions and the size limits of string lists. The last test
 * goes the whole way, from source text through a written file to a string read back by the toolbox
 * layer.
 */
#include "tools/rescomp/ResourceCompiler.h"
#include "tools/rescomp/ResourceSource.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

TEST(ResourceSourceTest, ParsesStringListsAndTypedData)
{
    // In a raw string the backslashes reach the parser unchanged, so its own escape handling is
    // what gets tested.
    const std::string text = R"(# texts
resource 'STR#' 300 "Alerts"
    "One"
    "Caf\xC3\xA9 \"quoted\""
end

resource 'ZRNT' 1
    word 48
    word -1
    long 0x01020304
    byte 255
    ostype 'TEXT'
    pstring "ab"
    cstring "c"
    hex "0A0B"
end
)";
    std::vector<SourceResource> out;
    std::string error;
    ASSERT_TRUE(ParseResourceSource(text, "t.r", out, error)) << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].type, FourCC("STR#"));
    EXPECT_EQ(out[0].id, 300);
    EXPECT_EQ(out[0].name, "Alerts");
    // The first two bytes are the count. The second item has length 13: four bytes for Café, where
    // C3 A9 became 8E, one space, and eight for the quoted word with its quotes.
    const std::vector<uint8_t> list = {0, 2, 3, 'O', 'n', 'e', 13, 'C', 'a', 'f', 0x8E, ' ', '"', 'q', 'u', 'o',
        't', 'e', 'd', '"'};
    EXPECT_EQ(out[0].data, list) << "the count is big-endian and the text Mac Roman";
    const std::vector<uint8_t> data = {0, 48, 0xFF, 0xFF, 1, 2, 3, 4, 0xFF, 'T', 'E', 'X', 'T', 2, 'a', 'b', 'c', 0,
        0x0A, 0x0B};
    EXPECT_EQ(out[1].data, data);
}

TEST(ResourceSourceTest, MistakesNameTheirLine)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"resource STR# 1\nend\n", "t.r:1:"},
        {"resource 'STR#' 1\n\"a\"\n", "t.r:2: missing 'end'"},
        {"resource 'XXXX' 1\nword 70000\nend\n", "t.r:2: number out of range"},
        {"resource 'XXXX' 1\nfloat 1\nend\n", "t.r:2: unknown field kind"},
        {"resource 'STR ' 1\n\"a\"\n\"b\"\nend\n", "t.r:3: a 'STR ' resource holds one text"},
        {"resource 'STR#' 1\n\"\u4E00\"\nend\n", "t.r:2: text has characters without a Mac Roman form"},
        {"resource 'XXXX' 99999\nend\n", "t.r:1: expected a 16-bit id"},
    };
    for (const Case& c : cases) {
        std::vector<SourceResource> out;
        std::string error;
        EXPECT_FALSE(ParseResourceSource(c.text, "t.r", out, error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so each expected text
        // is a prefix and the end of the message is left open.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.text << " got: " << error;
    }
}

// A string list stores a 16-bit signed item count and Pascal strings of at
// most 255 characters: the largest of each parses, one more is refused.
TEST(ResourceSourceTest, StringListLimitsAreKeptToTheLastItem)
{
    auto list = [](int items, size_t length) {
        std::string text = "resource 'STR#' 1\n";
        const std::string item = "\"" + std::string(length, 'x') + "\"\n";
        for (int i = 0; i < items; ++i)
            text += item;
        return text + "end\n";
    };
    const struct {
        const char* what;
        int items;
        size_t length;
        const char* refusal;     // null when it parses
    } cases[] = {
        {"a 255-character item", 1, 255, nullptr},
        {"a 256-character item", 1, 256, "t.r:2: text longer than 255 characters"},
        {"32,767 items", 32767, 0, nullptr},
        {"32,768 items", 32768, 0, "t.r:32770: too many items"},
    };
    for (const auto& c : cases) {
        std::vector<SourceResource> out;
        std::string error;
        const bool parsed = ParseResourceSource(list(c.items, c.length), "t.r", out, error);
        if (c.refusal != nullptr) {
            EXPECT_FALSE(parsed) << c.what;
            EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << c.what << " got: " << error;
            continue;
        }
        ASSERT_TRUE(parsed) << c.what << ": " << error;
        ASSERT_EQ(out.size(), 1u) << c.what;
        const std::vector<uint8_t>& data = out[0].data;
        // Two bytes of count, then a length byte and the text per item: one item of 255 characters
        // makes 258 bytes, and 32,767 empty ones make 32,769.
        ASSERT_EQ(data.size(), 2 + size_t(c.items) * (1 + c.length)) << c.what;
        EXPECT_EQ((data[0] << 8) | data[1], c.items) << c.what;
        EXPECT_EQ(data[2], c.length) << c.what;
    }
}

TEST(ResourceSourceTest, CompiledFileServesItsStringLists)
{
    std::vector<SourceResource> out;
    std::string error;
    ASSERT_TRUE(ParseResourceSource("resource 'STR#' 2\n\"KQClient Prefs\"\nend\n", "t.r", out, error));
    // The process id keeps test runs going on at the same time from sharing a file.
    std::string path = testing::TempDir() + "kq_rescomp_" + std::to_string(getpid()) + ".RSR";
    ASSERT_TRUE(WriteResourceFile(path, out, error)) << error;
    int16_t ref = TbOpenResFile(path.c_str());
    ASSERT_GT(ref, 0);
    unsigned char item[256];
    // Asks for item 1 of list 2; the index starts at 1, and the result is a Pascal string with its
    // length in item[0].
    TbGetIndString(item, 2, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(item + 1), item[0]), "KQClient Prefs");
    TbCloseResFile(ref);
    std::remove(path.c_str());

    // A copy of the same resource is enough to be refused, since type and id are compared and the
    // data is not.
    out.push_back(out[0]);
    EXPECT_FALSE(WriteResourceFile(path, out, error)) << "duplicate type and id";
    std::remove(path.c_str());
}

} // namespace
