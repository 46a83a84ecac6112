// Picture and BLOB arguments reached by their handles from method text:
// whole variables, locals and elements of picture arrays (the element's own
// handle, never a copy), elements outside the array, and the type of a
// parameter the call does not have. The headless frame's clipboard hands the pictures in.
#include "language/commands/ArgumentHandles.h"

#include "language/commands/CommandFrame.h"
#include "language/commands/tests/MethodTextFixture.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbScrap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ArgumentHandlesTest : public MethodTextFixture {
protected:
    void SetUp() override
    {
        MethodTextFixture::SetUp();
        fFrame = HeadlessFrame::Open(64, 48);
        ASSERT_NE(fFrame, nullptr);
        fFrame->Install();
        // The state it leaves is what the test checks.
        (void)TbZeroScrap();
    }
    void TearDown() override
    {
        fFrame.reset();
        MethodTextFixture::TearDown();
    }

    std::unique_ptr<HeadlessFrame> fFrame;
};

// A 12-byte picture on the clipboard: it reads back with its 6-byte trailer.
const char* const kPutPicture = "Set BLOB size(vSource;12;7)";
const char* const kAppendPicture = "Append clipboard data(\"PICT\";vSource)";

TEST_F(ArgumentHandlesTest, BlobsAndPicturesAreWrittenWhereTheyLie)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int16_t error;
        std::vector<std::pair<const char*, const char*>> expected;   // variable, value
    };
    const Case cases[] = {
        {"a whole BLOB variable grows in place",
            {"Text to BLOB(\"abc\";vB;3)", "Text to BLOB(\"de\";vB;3;*)", "v:=BLOB to text(vB;3)",
                "vSize:=BLOB size(vB)"},
            0, {{"v", "abcde"}, {"vSize", "5"}}},
        {"a local BLOB", {"Text to BLOB(\"xyz\";$b;3)", "Set BLOB size($b;5;33)", "v:=BLOB to text($b;3)"}, 0,
            {{"v", "xyz!!"}}},
        {"an element of a picture array takes the picture, its neighbours stay empty",
            {kPutPicture, kAppendPicture, "Picture array(aP;3)", "Get picture from clipboard(aP{2})",
                "vOK:=OK", "v1:=Picture size(aP{1})", "v2:=Picture size(aP{2})", "v3:=Picture size(aP{3})"},
            0, {{"vOK", "1"}, {"v1", "0"}, {"v2", "18"}, {"v3", "0"}}},
        {"an element replaced twice keeps the last picture",
            {kPutPicture, kAppendPicture, "Picture array(aP;1)", "Get picture from clipboard(aP{1})",
                "Set BLOB size(vSource;20;1)", "Append clipboard data(\"PICT\";vSource)",
                "Get picture from clipboard(aP{1})", "v1:=Picture size(aP{1})", "v0:=Picture size(aP{0})"},
            0, {{"v1", "26"}, {"v0", "0"}}},
        {"an element past the array is refused",
            {kPutPicture, kAppendPicture, "Picture array(aP;2)", "Get picture from clipboard(aP{5})"},
            kErrArgIndexOutOfRange, {}},
        {"a parameter the call does not have is undefined", {"v:=Type of($3)"}, 0, {{"v", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseProcessVariables(CurrentProcessVariables());
        // The state it leaves is what the test checks.
        (void)TbZeroScrap();
        EXPECT_EQ(Run(c.lines), c.error);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(Text(name), value) << name;
    }
}

} // namespace
