// The clipboard commands from method text, with the headless frame's
// clipboard under the scrap: text, pictures and raw data put and read back,
// sizes, clearing, and text that another program put there.
#include "language/commands/ClipboardCommands.h"

#include "language/commands/tests/MethodTextFixture.h"

#include "platform/display/HeadlessFrame.h"
#include "platform/toolbox/TbScrap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class ClipboardCommandsTest : public MethodTextFixture {
protected:
    // The frame must be installed before the scrap is cleared, so that the clearing and the
    // commands after it work on this frame's clipboard.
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
        // Taken down in reverse order: the frame goes while the method fixture below it is still
        // set up.
        fFrame.reset();
        MethodTextFixture::TearDown();
    }

    std::unique_ptr<HeadlessFrame> fFrame;
};

TEST_F(ClipboardCommandsTest, CommandsFromMethodTextGiveTheirResults)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::pair<const char*, const char*>> expected;   // variable, value
    };
    // "Grace", a return and "Hopper" are 5 + 1 + 6 = 12 bytes. A type of fewer than four
    // characters has size 0 and can be neither put nor fetched, while an absent type answers -102.
    // Appending a new type keeps the others; appending one already there empties the clipboard
    // first. A picture is 6 bytes longer in a variable, 18 against 12. The 40000-byte text reports
    // its size, but reading it gives an empty text and OK 0.
    const Case cases[] = {
        {"text round trip",
            {"Set text to clipboard(\"Grace\"+Character(13)+\"Hopper\")", "vOK1:=OK", "v:=Text from clipboard",
                "vOK2:=OK", "vSize:=Clipboard data size(\"TEXT\")", "vShort:=Clipboard data size(\"TEX\")",
                "vNone:=Clipboard data size(\"PICT\")"},
            {{"vOK1", "1"}, {"v", "Grace\rHopper"}, {"vOK2", "1"}, {"vSize", "12"}, {"vShort", "0"},
                {"vNone", "-102"}}},
        {"cleared", {"Set text to clipboard(\"x\")", "Clear clipboard", "v:=Text from clipboard", "vOK:=OK"},
            {{"v", ""}, {"vOK", "0"}}},
        {"raw data in a BLOB",
            {"Text to BLOB(\"abc\";vB;3)", "Set text to clipboard(\"kept\")", "Append clipboard data(\"abcd\";vB)",
                "vOK1:=OK", "vText:=Text from clipboard", "Get clipboard data(\"abcd\";vC)", "vOK2:=OK",
                "vBack:=BLOB to text(vC;3)", "Get clipboard data(\"none\";vD)", "vOK3:=OK",
                "vEmpty:=BLOB size(vD)", "Append clipboard data(\"ab\";vB)", "vOK4:=OK",
                "Get clipboard data(\"ab\";vB)", "vOK5:=OK", "vShortType:=BLOB size(vB)"},
            {{"vOK1", "1"}, {"vText", "kept"}, {"vOK2", "1"}, {"vBack", "abc"}, {"vOK3", "0"}, {"vEmpty", "0"},
                {"vOK4", "0"}, {"vOK5", "0"}, {"vShortType", "0"}}},
        {"a type already there clears the others",
            {"Text to BLOB(\"abc\";vB;3)", "Set text to clipboard(\"old\")", "Append clipboard data(\"abcd\";vB)",
                "Append clipboard data(\"TEXT\";vB)", "vText:=Text from clipboard",
                "vGone:=Clipboard data size(\"abcd\")"},
            {{"vText", "abc"}, {"vGone", "-102"}}},
        {"a picture loses its trailer on the clipboard and gets a zero one back",
            {"Set BLOB size(vB;12;7)", "Append clipboard data(\"PICT\";vB)", "Get picture from clipboard(vP)",
                "vOK1:=OK", "vPSize:=Picture size(vP)", "Set picture to clipboard(vP)", "vOK2:=OK",
                "vClip:=Clipboard data size(\"PICT\")", "Get clipboard data(\"PICT\";vC)",
                "vSame:=(BLOB to text(vC;3)=BLOB to text(vB;3))", "Clear clipboard",
                "Get picture from clipboard(vQ)", "vOK3:=OK", "vQSize:=Picture size(vQ)"},
            {{"vOK1", "1"}, {"vPSize", "18"}, {"vOK2", "1"}, {"vClip", "12"}, {"vSame", "True"}, {"vOK3", "0"},
                {"vQSize", "0"}}},
        {"too long a text reads as empty",
            {"Set BLOB size(vB;40000;65)", "Append clipboard data(\"TEXT\";vB)",
                "vSize:=Clipboard data size(\"TEXT\")", "v:=Text from clipboard", "vOK:=OK"},
            {{"vSize", "40000"}, {"v", ""}, {"vOK", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases reuse names such as vOK1 and v, so a value left from the case before could
        // otherwise pass for a result of this one.
        ReleaseProcessVariables(CurrentProcessVariables());
        // The state it leaves is what the test checks.
        (void)TbZeroScrap();
        // The expected values mean nothing after a failed method, so this ends the whole test and
        // the cases behind it do not run.
        ASSERT_EQ(Run(c.lines), 0);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(Text(name), value) << name;
    }
}

TEST_F(ClipboardCommandsTest, TextAnotherProgramPutIsReadInTheMacForm)
{
    fFrame->TakeClipboardFromOutside("caf\xC3\xA9\nau lait");
    // The two UTF-8 bytes of the accented letter become the one Mac Roman byte 0x8E and the line
    // feed becomes a return, so 13 bytes outside are 3 + 1 + 1 + 7 = 12 inside.
    ASSERT_EQ(Run({"v:=Text from clipboard", "vOK:=OK", "vSize:=Clipboard data size(\"TEXT\")"}), 0);
    EXPECT_EQ(Text("v"), "caf\x8E\rau lait");
    EXPECT_EQ(Text("vOK"), "1");
    EXPECT_EQ(Text("vSize"), "12");
    // Text the program puts is what the other programs see.
    ASSERT_EQ(Run({"Set text to clipboard(\"na\"+Character(149)+\"ve\"+Character(13)+\"end\")"}), 0);
    std::string outside;
    ASSERT_TRUE(fFrame->GetClipboardText(&outside));
    // The same conversion backwards: character 149 leaves as the UTF-8 pair C3 AF and the return
    // as a line feed.
    EXPECT_EQ(outside, "na\xC3\xAFve\nend");
}

} // namespace
