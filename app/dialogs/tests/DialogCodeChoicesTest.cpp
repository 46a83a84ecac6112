// The choice lists of character codes behind the dialogs' pop-ups: what a
// list's bytes read as, the entry a value's codes select, and the lists
// the program's resource file holds for the import and export dialogs.
#include "app/dialogs/DialogCodeChoices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two functions are tested on lists of names that each carry four character codes:
// ParseCodeChoiceList, which turns bytes into entries, and CodeChoiceIndexOf, which finds the
// entry for given codes. Bytes turns the literals into the parser's input; those with zeros inside
// are built with explicit lengths, or they would end at the first zero.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(DialogCodeChoicesTest, ListsReadEntryByEntryAndOnesCutShortAreRefused)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool read;
        size_t entries;
    };
    // A list is a count byte, then for each entry a length byte, the name and four codes. The
    // first case is 1 + (1 + 3 + 4) + (1 + 5 + 4) = 19 bytes.
    const std::vector<Case> cases = {
        {"two entries", std::string("\x02\x03Tab\x09\0\0\0\x05Other\0\0\0\0", 19), true, 2},
        {"no entry", std::string("\x00", 1), true, 0},
        {"bytes after the last entry", std::string("\x01\x01X\x41\0\0\0\xFF\xFF", 9), true, 1},
        {"nothing at all", std::string(), false, 0},
        {"an entry missing", std::string("\x02\x01X\x41\0\0\0", 7), false, 0},
        {"codes cut short", std::string("\x01\x03Tab\x09\0", 6), false, 0},
        {"a name longer than the bytes", std::string("\x01\xFFTab", 5), false, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Bytes(c.bytes);
        // Starts with one entry, so an expected size of 0 shows that the parser empties the
        // vector, also when it refuses the bytes.
        std::vector<CodeChoice> entries(1);
        EXPECT_EQ(ParseCodeChoiceList(bytes.data(), bytes.size(), &entries), c.read) << c.what;
        EXPECT_EQ(entries.size(), c.entries) << c.what;
    }
    const std::string two("\x02\x03Tab\x09\0\0\0\x05Other\0\0\0\0", 19);
    std::vector<CodeChoice> entries;
    ASSERT_TRUE(ParseCodeChoiceList(Bytes(two).data(), two.size(), &entries));
    EXPECT_EQ(entries[0].name, "Tab");
    EXPECT_EQ(entries[0].codes, (std::array<uint8_t, 4>{9, 0, 0, 0}));
    EXPECT_EQ(entries[1].name, "Other");
}

TEST(DialogCodeChoicesTest, CodesSelectTheirEntryAndAnyOthersTheLast)
{
    std::vector<CodeChoice> entries(4);
    entries[0] = {"None", {0, 0, 0, 0}};
    entries[1] = {"CR", {13, 0, 0, 0}};
    entries[2] = {"CR LF", {13, 10, 0, 0}};
    entries[3] = {"Other", {0, 0, 0, 0}};
    struct Case {
        std::array<uint8_t, 4> codes;
        int16_t entry;
    };
    // Positions count from 1. All zeros fit both "None" and "Other", and the earlier one wins,
    // giving 1; 13, 10, 13 differs from "CR LF" only in the third code and so falls to the last
    // entry, 4.
    const Case cases[] = {{{13, 10, 0, 0}, 3}, {{13, 0, 0, 0}, 2}, {{0, 0, 0, 0}, 1}, {{10, 0, 0, 0}, 4},
        {{13, 10, 13, 0}, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(CodeChoiceIndexOf(entries, c.codes.data()), c.entry) << int(c.codes[0]) << " " << int(c.codes[1]);
    // With no entries there is no last one to fall back on, and the answer is 0.
    EXPECT_EQ(CodeChoiceIndexOf({}, cases[0].codes.data()), 0);
}

} // namespace
