// The engine bridge: what it puts in the parameter block for each call,
// what it reads back, and its answers without an entry point.
#include "db/engine/VEngine.h"

#include "framework/core/VChainListOf.h"
#include "framework/core/VStr.h"
#include "framework/core/VText.h"
#include "framework/core/tests/SystemTestSupport.h"
#include "framework/files/ProgramResourceFile.h"
#include "framework/files/VDesignResFile.h"
#include "framework/files/VMacResFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace VEngineTest_local {

using namespace systemtest;

namespace {

std::string Ansi(const VString& text)
{
    char bytes[300];
    text.ToCString(bytes, sizeof bytes, kCharSetAnsi);
    return bytes;
}

// A Pascal string keeps its length in the first byte and its characters after it, with no
// terminator to rely on.
std::string PascalText(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// A host that keeps a copy of every block as it was handed over and answers
// a few selectors.
struct Call {
    int16_t selector;
    HostParamBlock block;
};
// The host entry point is a plain function without an object, so its record has to be a global.
// SetUp empties it for each test.
std::vector<Call> sCalls;
// While this is 0 the host answers the engine info call as an unknown selector, and the engine has
// to do without a reported file.
int16_t sResourceFileToReport = 0;

int32_t RecordingHost(int16_t selector, HostParamBlock* block)
{
    // The copy must be taken before the answers are written. For a new process, param1 would
    // otherwise show the answer 12 and not what the bridge had put there.
    sCalls.push_back({selector, *block});
    block->error = 0;
    block->hostCall = 1;
    switch (selector) {
    case kHostSelectorCurrentProcess:
        block->param1 = 4;
        break;
    case kHostSelectorTextToValue:
        block->longValue = 45000;
        break;
    case kHostSelectorFormatValue:
        // The literal is split so that the 2 is not read as part of the hexadecimal escape. The
        // five bytes are the length 4 and the four characters.
        std::memcpy(block->shortText, "\x04" "2.50", 5);
        break;
    case kHostSelectorCenturySettings:
        block->param1 = 30;
        block->param2 = 19;
        break;
    case kHostSelectorNewProcess:
        block->param1 = 12;
        break;
    case kHostSelectorEngineInfo:
        if (sResourceFileToReport > 0)
            block->longValue = sResourceFileToReport;
        else
            block->error = kHostErrUnknownSelector;
        break;
    default:
        break;
    }
    return 0;
}

// The recording host does not run it; the tests need its address alone, as a process method that
// is not null.
void NoOp() {}

class VEngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        sCalls.clear();
        sResourceFileToReport = 0;
        // An empty program resource file has to exist before an engine is made, since the engine
        // falls back on it when the host reports none.
        WriteResourceFile(fFolder.PathOf("Program.RSR"), {});
        SetProgramResourceFile(fFolder.PathOf("Program.RSR").c_str());
    }
    void TearDown() override
    {
        // The entry point is global and outlives the engine of the test, so it is cleared here to
        // keep the next test from reaching this host.
        gHostEntryPoint = nullptr;
        SetProgramResourceFile(nullptr);
        // The file is opened again just to get a reference number to close. A result of -1 means
        // that the open failed and there is nothing to close.
        const int16_t refNum = TbOpenResFile(fFolder.PathOf("Program.RSR").c_str());
        if (refNum != -1)
            TbCloseResFile(refNum);
    }

    ScratchFolder fFolder;
};

TEST_F(VEngineTest, WithoutAnEntryPointEveryCallIsUnknown)
{
    VEngine engine(nullptr);
    EXPECT_EQ(gHostEntryPoint, nullptr);
    HostParamBlock block{};
    // The return value is 0 even though the call failed; the failure is reported in the error
    // field of the block.
    EXPECT_EQ(engine.CallHost(-1, block), 0);
    EXPECT_EQ(block.error, kHostErrUnknownSelector);

    VText text;
    text.FromAnsiCString("12:30");
    EXPECT_EQ(engine.TextToTime(text), 0);
    VText out;
    // The output starts with a text of its own, so that a conversion that leaves it alone can be
    // told from one that empties it.
    out.FromAnsiCString("kept");
    engine.RealToText(1.5, text, out);
    EXPECT_EQ(Ansi(out), "kept");
    // Both start at -1 to show that GetDateWindow writes zeros when the host does not answer,
    // unlike RealToText, which leaves its output as it was.
    int32_t pivot = -1;
    int32_t century = -1;
    engine.GetDateWindow(&pivot, &century);
    EXPECT_EQ(pivot, 0);
    EXPECT_EQ(century, 0);
    EXPECT_EQ(engine.GetCurrentProcess(), 0);
    EXPECT_EQ(engine.NewProcess(NoOp, text, 0, false), 0);
    EXPECT_EQ(engine.QueryValue(3), nullptr);
    // Without a host the list is empty but not null, so a caller can count it without a check.
    ASSERT_NE(engine.GetObjectList(), nullptr);
    EXPECT_EQ(engine.GetObjectList()->GetCount(), 0);
    ASSERT_NE(engine.GetResourceFile(), nullptr) << "the program's resource file";
    EXPECT_TRUE(engine.GetResourceFile()->IsOpen());
}

TEST_F(VEngineTest, ConversionsFillAndReadTheBlock)
{
    VEngine engine(RecordingHost);
    // This drops the calls recorded while the engine was being made, so that the counts and
    // indexes below begin with the call under test.
    sCalls.clear();

    VText time;
    time.FromAnsiCString("12:30");
    // 45000 is 12:30 in seconds, 12 * 3600 + 30 * 60. The host answers this number to any text, so
    // the checks on the recorded block are what show that the text was handed over.
    EXPECT_EQ(engine.TextToTime(time), 45000);
    ASSERT_EQ(sCalls.size(), 1u);
    EXPECT_EQ(sCalls[0].selector, kHostSelectorTextToValue);
    EXPECT_EQ(sCalls[0].block.param1, kHostRequestTime);
    EXPECT_EQ(PascalText(sCalls[0].block.shortText), "12:30");

    const std::string longText(120, 'x');
    VText tooLong;
    tooLong.FromAnsiCString(longText.c_str());
    engine.TextToTime(tooLong);
    // Of the 120 characters 80 arrive, and the length byte must give the number after the cut.
    EXPECT_EQ(sCalls.back().block.shortText[0], 80) << "the short text holds 80 characters";

    VText format;
    VText out;
    engine.RealToText(2.5, format, out);
    EXPECT_EQ(Ansi(out), "2.50");
    EXPECT_EQ(sCalls.back().selector, kHostSelectorFormatValue);
    EXPECT_EQ(sCalls.back().block.param1, kHostRequestReal);
    EXPECT_EQ(sCalls.back().block.realValue, 2.5);
    // The empty format must arrive as a Pascal string of length 0.
    EXPECT_EQ(sCalls.back().block.shortText[0], 0);

    int32_t pivot = 0;
    int32_t century = 0;
    engine.GetDateWindow(&pivot, &century);
    EXPECT_EQ(pivot, 30);
    EXPECT_EQ(century, 19);
}

TEST_F(VEngineTest, ProcessCallsNameTheirProcess)
{
    VEngine engine(RecordingHost);
    sCalls.clear();

    engine.ResumeProcess(0);
    ASSERT_EQ(sCalls.size(), 2u) << "no process means the current one, asked first";
    EXPECT_EQ(sCalls[0].selector, kHostSelectorCurrentProcess);
    EXPECT_EQ(sCalls[1].selector, kHostSelectorResumeProcess);
    // The 4 is the host's answer to the first call, carried over into the block of the second.
    EXPECT_EQ(sCalls[1].block.param1, 4);

    sCalls.clear();
    // The count comes first in the arguments but second in the block: process 9 goes to param1 and
    // 60 to param2.
    engine.DelayProcess(60, 9);
    engine.PauseProcess(9);
    // The variable stands in for a window; its address just has to come through unchanged.
    int window = 0;
    engine.SetWindowProcess(&window, 9);
    ASSERT_EQ(sCalls.size(), 3u);
    EXPECT_EQ(sCalls[0].selector, kHostSelectorDelayProcess);
    EXPECT_EQ(sCalls[0].block.param1, 9);
    EXPECT_EQ(sCalls[0].block.param2, 60);
    EXPECT_EQ(sCalls[1].selector, kHostSelectorPauseProcess);
    EXPECT_EQ(sCalls[2].selector, kHostSelectorSetWindowProcess);
    EXPECT_EQ(sCalls[2].block.pointer, &window);

    sCalls.clear();
    VText name;
    name.FromAnsiCString("Compiler");
    // For this hidden process the 16000 is expected negated in param3, and the name with a '$' in
    // front.
    EXPECT_EQ(engine.NewProcess(NoOp, name, 16000, /*hidden=*/true), 12);
    ASSERT_EQ(sCalls.size(), 1u);
    EXPECT_EQ(sCalls[0].block.param3, -16000);
    EXPECT_EQ(sCalls[0].block.pointer, reinterpret_cast<void*>(&NoOp));
    EXPECT_EQ(PascalText(sCalls[0].block.name), "$Compiler");
    // The host would answer 12, so the 0 shows that a null method does not lead to a process.
    EXPECT_EQ(engine.NewProcess(nullptr, name, 16000, false), 0);
}

TEST_F(VEngineTest, RepeatedCallsYieldOrCheckTheTimeSlice)
{
    VEngine engine(RecordingHost);
    // A positive count makes that many time slice checks, so 3 gives three calls. Zero and
    // negative counts make a single yield instead of nothing at all.
    const struct {
        int32_t count;
        size_t calls;
        int16_t selector;
    } cases[] = {
        {3, 3, kHostSelectorCheckTimeSlice},
        {1, 1, kHostSelectorCheckTimeSlice},
        {0, 1, kHostSelectorYieldNow},
        {-1, 1, kHostSelectorYieldNow},
    };
    for (const auto& c : cases) {
        sCalls.clear();
        engine.CallHostRepeated(c.count);
        ASSERT_EQ(sCalls.size(), c.calls) << c.count;
        for (const Call& call : sCalls)
            EXPECT_EQ(call.selector, c.selector) << c.count;
    }
}

TEST_F(VEngineTest, TheResourceFileTheHostReportsIsTaken)
{
    WriteResourceFile(fFolder.PathOf("Other.RSR"), {});
    const int16_t other = TbOpenResFile(fFolder.PathOf("Other.RSR").c_str());
    ASSERT_NE(other, -1);
    // This has to be set before the engine is made, because the engine below is asked for its file
    // without a refresh in between.
    sResourceFileToReport = other;
    {
        // The engine lives in an inner block so that it is gone before the file is closed. The
        // file is not owned by it, so closing stays with the test.
        VEngine engine(RecordingHost);
        ASSERT_NE(engine.GetResourceFile(), nullptr);
        EXPECT_EQ(engine.GetResourceFile()->RefNum(), other);
        EXPECT_FALSE(engine.GetResourceFile()->IsOwned());
    }
    TbCloseResFile(other);
}

TEST_F(VEngineTest, EachRefreshMakesANewDesignResourceFileEvenWithoutAStructure)
{
    // The host reports no file here and answers the engine info call with an error, yet a design
    // resource file must exist both at the start and after a refresh.
    VEngine engine(RecordingHost);
    VDesignResFile* first = engine.GetDesignResFile();
    ASSERT_NE(first, nullptr);
    engine.RefreshEngineInfo();
    EXPECT_NE(engine.GetDesignResFile(), nullptr);
}

} // namespace

} // namespace VEngineTest_local
