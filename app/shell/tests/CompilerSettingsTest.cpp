// The compiler's settings block and method names: the page's values read
// from and written to the options as the table of each variable says, the
// block read within its ranges and other sizes and formats refused, the
// names typed taken or refused with a reason, and damaged stored names
// giving the built-in ones.
#include "app/shell/CompilerSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace CompilerSettingsTest_local {

TEST(CompilerSettingsTest, ThePageReadsAndWritesTheOptions)
{
    // The defaults are read through the page as well, so this checks both the built-in options and
    // the way they are mapped back to page fields.
    const CompilerPage defaults = CompilerPageOfOptions(DefaultCompilerOptions());
    EXPECT_FALSE(defaults.compileBoth);
    EXPECT_EQ(defaults.compilePath, 1);
    EXPECT_TRUE(defaults.rangeChecking);
    EXPECT_EQ(defaults.defaultAlpha, 1);

    struct Case {
        int32_t compilePath;
        int32_t defaultAlpha;
        int32_t fixedString;
        int32_t option6;
        int32_t option7;
        int32_t option12;
    };
    // Options 6 and 7 together carry the compile path: 1 gives 0 and 1, 2 gives 1 and 1, 3 gives 1
    // and 0. Option 12 takes the fixed length only when defaultAlpha is 2, so the 80 in the first
    // row ends as 0 and the 80 in the second is stored. The last two rows hold the longest and
    // shortest lengths taken, 255 and 1.
    const Case cases[] = {{1, 1, 80, 0, 1, 0}, {2, 2, 80, 1, 1, 80}, {3, 2, 255, 1, 0, 255}, {3, 2, 1, 1, 0, 1}};
    for (const Case& c : cases) {
        CompilerPage page;
        page.compileBoth = true;
        page.compilePath = c.compilePath;
        page.localVars = 3;
        page.defaultNumeric = 2;
        page.defaultAlpha = c.defaultAlpha;
        page.fixedString = c.fixedString;
        page.symbolTable = true;
        CompilerOptions options = DefaultCompilerOptions();
        // Set to 1 beforehand so that the 0 expected below can only come from ApplyCompilerPage.
        options.option[5] = 1;
        std::string error;
        ASSERT_TRUE(ApplyCompilerPage(page, &options, &error)) << error;
        const int32_t* o = options.option;
        EXPECT_EQ(o[6], c.option6);
        EXPECT_EQ(o[7], c.option7);
        EXPECT_EQ(o[12], c.option12);
        // These four are the same for each case because the page fields that vary in the table do
        // not reach them.
        EXPECT_EQ(o[1], 1);
        EXPECT_EQ(o[2], 1);
        EXPECT_EQ(o[13], 2);
        EXPECT_EQ(o[11], 1);
        EXPECT_EQ(o[5], 0) << "validation sets 5 to 0, 4 to 2, 9 and 14 to 1";
        EXPECT_EQ(o[4], 2);
        EXPECT_EQ(o[9] + o[14], 2);
        // The options go through the stored block and back to a page, so a value lost in any of
        // the mappings shows up as a difference from the case.
        const std::vector<uint8_t> block = EncodeCompilerBlock(options);
        ASSERT_EQ(block.size(), size_t(kCompilerBlockSize));
        CompilerOptions read = DefaultCompilerOptions();
        ASSERT_TRUE(DecodeCompilerBlock(block.data(), block.size(), &read));
        const CompilerPage back = CompilerPageOfOptions(read);
        EXPECT_EQ(back.compilePath, c.compilePath);
        EXPECT_EQ(back.defaultAlpha, c.defaultAlpha);
        EXPECT_EQ(back.localVars, 3);
        EXPECT_TRUE(back.compileBoth && back.symbolTable);
        // The size must match exactly: a block one byte short is refused, though its first bytes
        // are the ones just read.
        EXPECT_FALSE(DecodeCompilerBlock(block.data(), block.size() - 1, &read));
    }

    struct Refusal {
        int32_t compilePath;
        int32_t localVars;
        int32_t defaultAlpha;
        int32_t fixedString;
    };
    // Each row goes just past a limit: compile path 0 and 4 around 1 to 3, localVars 4,
    // defaultAlpha 3, then fixed lengths 0 and 256 with defaultAlpha 2, next to the 1 and 255
    // taken above.
    const Refusal refusals[] = {{0, 1, 1, 0}, {4, 1, 1, 0}, {1, 4, 1, 0}, {1, 1, 3, 0}, {1, 1, 2, 0}, {1, 1, 2, 256}};
    for (const Refusal& r : refusals) {
        CompilerPage page;
        page.compilePath = r.compilePath;
        page.localVars = r.localVars;
        page.defaultAlpha = r.defaultAlpha;
        page.fixedString = r.fixedString;
        CompilerOptions options = DefaultCompilerOptions();
        // Comparing encoded blocks covers each option the block stores at once, so a page applied
        // halfway before its refusal would be noticed.
        const std::vector<uint8_t> before = EncodeCompilerBlock(options);
        std::string error;
        EXPECT_FALSE(ApplyCompilerPage(page, &options, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(EncodeCompilerBlock(options), before) << "nothing changed: " << error;
    }
}

TEST(CompilerSettingsTest, ABlockOutOfRangeOrOfAnotherFormatKeepsTheOptionsHeld)
{
    std::vector<uint8_t> block = EncodeCompilerBlock(DefaultCompilerOptions());
    const int32_t wild = 300;
    // The block is a 4-byte head followed by 4-byte options numbered from 1, so option n starts at
    // 4 + 4 * (n - 1): option 12 at byte 48, option 3 at byte 12.
    std::memcpy(block.data() + 4 + 4 * (12 - 1), &wild, 4);   // option 12: a fixed length past 255
    std::memcpy(block.data() + 4 + 4 * (3 - 1), &wild, 4);    // option 3: the library's own
    CompilerOptions options = DefaultCompilerOptions();
    // A value other than the block's 300, to tell an option that was kept from one that was read.
    options.option[12] = 40;
    // A single option out of range does not refuse the block: option 12 keeps the 40 held, while
    // option 3 is taken as stored, without a range check.
    ASSERT_TRUE(DecodeCompilerBlock(block.data(), block.size(), &options));
    EXPECT_EQ(options.option[12], 40);
    EXPECT_EQ(options.option[3], 300);
    // The head's first byte marks the format. With another value there the whole block is refused,
    // although its size is still right.
    block[0] = 2;
    EXPECT_FALSE(DecodeCompilerBlock(block.data(), block.size(), &options));
}

TEST(CompilerSettingsTest, NamesAreTakenWithThePrefixOrRefusedWithTheReason)
{
    struct Case {
        std::string names[kCompilerMethodCount];
        bool taken;
    };
    // The prefix Compiler_ takes 9 of the 31 characters a stored name can have, so 22 typed
    // letters fit and 23 do not. Names that differ only in case count as different, as A and a do,
    // but the same name twice is refused.
    const Case cases[] = {
        {{" Vars ", "Vars_Inter", "Arr", "Arr_Inter", "Meth"}, true},
        {{"A_name_of_22_letters__", "B", "C", "D", "E"}, true},
        {{"A_name_of_23_letters___", "B", "C", "D", "E"}, false},
        {{"", "B", "C", "D", "E"}, false},
        {{"A", "B c", "C", "D", "E"}, true},   // the language's names may hold blanks
        {{"A", "B", "3C", "D", "E"}, true},
        {{"A", "B", "C+D", "D", "E"}, false},
        {{"A", "B", "C", "D", "a"}, true},
        {{"A", "B", "C", "D", "A"}, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> record;
        std::string error;
        EXPECT_EQ(BuildCompilerMethodNames(c.names, &record, &error), c.taken) << c.names[0] << " " << error;
        if (!c.taken) {
            // A refusal must leave no partly built record that a caller could store.
            EXPECT_TRUE(record.empty());
            EXPECT_FALSE(error.empty());
            continue;
        }
        ASSERT_EQ(record.size(), size_t(kCompilerNamesSize));
        std::string names[kCompilerMethodCount];
        DecodeCompilerMethodNames(record.data(), record.size(), names);
        // The second name is compared because none of the taken cases has outer blanks there; a
        // blank inside stays, so "B c" becomes "Compiler_B c".
        EXPECT_EQ(names[1], "Compiler_" + c.names[1]);
    }
    // Stored names: one without the prefix and a short record give the
    // built-in names; a length past 31 is cut.
    std::vector<uint8_t> record;
    std::string error;
    const std::string typed[kCompilerMethodCount] = {"Vars", "Vars_Inter", "Arr", "Arr_Inter", "Meth"};
    ASSERT_TRUE(BuildCompilerMethodNames(typed, &record, &error));
    // Each name has 32 bytes, a length byte and then the characters, so 32 + 1 is the first
    // character of the second name. Overwriting 9 bytes spoils just its prefix.
    std::memcpy(record.data() + 32 + 1, "Xompiler_", 9);
    // Byte 64 is the length byte of the third name; 200 would run far past its 32 bytes if it were
    // believed.
    record[64] = 200;
    std::string names[kCompilerMethodCount];
    DecodeCompilerMethodNames(record.data(), record.size(), names);
    // The fallback works name by name: the first keeps what was typed while the damaged second
    // becomes the built-in one.
    EXPECT_EQ(names[0], "Compiler_Vars");
    EXPECT_EQ(names[1], "Compiler_Variables_Inter");
    EXPECT_EQ(names[2].size(), size_t(kCompilerNameMax));
    // One byte short, the record is not read even for its intact names, so the first changes from
    // Compiler_Vars to the built-in Compiler_Variables.
    DecodeCompilerMethodNames(record.data(), record.size() - 1, names);
    EXPECT_EQ(names[0], "Compiler_Variables");
}

} // namespace CompilerSettingsTest_local
