// The engine services the bridge answers for the framework: the framework's
// start-up makes the one bridge and its shutdown releases it, the program's
// resource file becomes the framework's, the text forms reach the host, and
// every host call goes to the host only while the bridge runs.
#include "db/engine/VEngineBridge.h"

#include "db/engine/VEngine.h"
#include "db/engine/VEngineConversions.h"
#include "framework/core/StringTextForms.h"
#include "framework/core/VMemoryMgr.h"
#include "framework/core/VText.h"
#include "framework/core/tests/SystemTestSupport.h"
#include "framework/files/ProgramResourceFile.h"
#include "framework/files/VMacResFile.h"
#include "framework/startup/FrameworkStartup.h"
#include "platform/toolbox/OwnedHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace systemtest;

namespace {

std::string Ansi(const VString& text)
{
    char bytes[256];
    text.ToCString(bytes, sizeof bytes, kCharSetAnsi);
    return bytes;
}

// Of the block only param2 is kept, since that is where a picture conversion carries its target
// format.
struct HostCall {
    int16_t selector;
    int32_t param2;
};
std::vector<HostCall> sCalls;

// Answers the conversions of the text forms and records every other call.
int32_t ConvertingHost(int16_t selector, HostParamBlock* block)
{
    block->error = 0;
    switch (selector) {
    case kHostSelectorTextToValue:
        // The seconds of 1:02:03: 1 * 3600 + 2 * 60 + 3 = 3723.
        block->longValue = 3723;
        break;
    case kHostSelectorFormatValue:
        // A length byte of 3 and three characters, four bytes in all. The literal is split because
        // the hex escape would otherwise swallow the digit 1 that follows it.
        std::memcpy(block->shortText, "\x03" "1,5", 4);
        break;
    case kHostSelectorCenturySettings:
        block->param1 = 50;
        block->param2 = 19;
        break;
    // Refused without being recorded: the host names no resource file, and start-up falls back to
    // the program's own.
    case kHostSelectorEngineInfo:
        block->error = kHostErrUnknownSelector;
        break;
    default:
        sCalls.push_back({selector, block->param2});
        break;
    }
    return 0;
}

class VEngineBridgeTest : public testing::Test {
protected:
    // The resource file is written and named, and the bridge installed, before any test calls
    // FrameworkStartup, which depends on all three.
    void SetUp() override
    {
        sCalls.clear();
        WriteResourceFile(fFolder.PathOf("ResKQ.RSR"), {{FourCC("STR#"), 9003, "", StringList({"No", "Yes"})}});
        SetProgramResourceFile(fFolder.PathOf("ResKQ.RSR").c_str());
        SetEngineServices(&fBridge);
    }
    // Runs after tests that have already shut the framework down and after tests that never
    // started it, so FrameworkShutdown and StopBridge must both bear being called with nothing
    // running. The entry point is a global and would otherwise leak into the next test.
    void TearDown() override
    {
        FrameworkShutdown();
        fBridge.StopBridge();
        SetEngineServices(nullptr);
        gHostEntryPoint = nullptr;
        SetProgramResourceFile(nullptr);
    }

    // Declared before the bridge and so destroyed after it: the folder outlasts the bridge that
    // may use its file.
    ScratchFolder fFolder;
    VEngineBridge fBridge;
};

TEST_F(VEngineBridgeTest, StartupMakesTheOneBridgeAndShutdownReleasesIt)
{
    EXPECT_EQ(gEngine, nullptr);
    // Started without an entry point, the engine object exists but has no host; the two conditions
    // are checked apart.
    FrameworkStartup(nullptr, -2);
    ASSERT_NE(gEngine, nullptr);
    EXPECT_FALSE(fBridge.HasHost()) << "no entry point yet";
    ASSERT_NE(FrameworkResourceFile(), nullptr) << "the host names no file: the program's own";
    EXPECT_EQ(FrameworkResourceFile(), gEngine->GetResourceFile());
    EXPECT_TRUE(FrameworkResourceFile()->IsOpen());

    // Set on the running engine, with no restart: the bridge has to see the entry point at its
    // next question.
    gEngine->SetHostEntryPoint(ConvertingHost);
    EXPECT_TRUE(fBridge.HasHost()) << "the application registers its entry once started";

    FrameworkShutdown();
    EXPECT_EQ(gEngine, nullptr);
    EXPECT_FALSE(fBridge.HasHost());
    EXPECT_EQ(FrameworkResourceFile(), nullptr);
}

TEST_F(VEngineBridgeTest, TheEngineAnswersTheTextFormsThroughTheHost)
{
    FrameworkStartup(ConvertingHost, -2);
    EXPECT_EQ(gHostEntryPoint, ConvertingHost);
    ASSERT_NE(FrameworkResourceFile(), nullptr) << "the host names no file: the program's own";

    VText text;
    text.FromAnsiCString("1:02:03");
    EXPECT_EQ(EngineTextToTime(text), 3723);
    VText real;
    AppendRealText(real, 1.5);
    // The decimal comma can only come from the host's answer, which shows that the number did not
    // take a built-in form.
    EXPECT_EQ(Ansi(real), "1,5");
    // Starting at -1, a value the host does not give, shows that both results were really written.
    int32_t pivot = -1;
    int32_t century = -1;
    EngineServices().GetDateWindow(&pivot, &century);
    EXPECT_EQ(pivot, 50);
    EXPECT_EQ(century, 19);

    FrameworkShutdown();
    EXPECT_EQ(gHostEntryPoint, nullptr);
}

TEST_F(VEngineBridgeTest, HostCallsGoToTheHostOnlyWhileTheBridgeRuns)
{
    OwnedHandle picture(gMemoryMgr->NewHandleFromData("\0\x0a", 2));
    VText tip;
    tip.FromAnsiCString("tip");
    // The lambdas capture nothing and so convert to plain function pointers. Whatever a case needs
    // comes in as arguments, which lets the same call run once with the bridge and once without
    // it.
    struct Case {
        const char* name;
        void (*call)(VEngineServices& services, Handle picture, const VString& tip);
        std::vector<int16_t> selectors;   // what the host sees while the bridge runs
        int32_t param2;
    };
    const Case cases[] = {
        {"plain call", [](VEngineServices& s, Handle, const VString&) {
             // The host leaves the answer pointer unset for the picture cases, so they expect null
             // in both rounds and only the recorded call tells the rounds apart. The tip and the
             // query make no host call even while the bridge runs.
             HostParamBlock block{};
             s.CallHost(4242, block);
         }, {4242}, 0},
        {"picture to EMF", [](VEngineServices& s, Handle p, const VString&) { EXPECT_EQ(s.PictToEmf(p), nullptr); },
            {kHostSelectorConvertPicture}, kHostConvertToEmf},
        {"picture to WMF", [](VEngineServices& s, Handle p, const VString&) { EXPECT_EQ(s.PictToWmf(p), nullptr); },
            {kHostSelectorConvertPicture}, kHostConvertToWmf},
        {"tip without a frame", [](VEngineServices& s, Handle, const VString& t) {
             EXPECT_EQ(s.ShowTip(t, nullptr, nullptr), kHostErrUnknownSelector);
         }, {}, 0},
        {"query", [](VEngineServices& s, Handle, const VString&) { EXPECT_EQ(s.QueryValue(3), nullptr); }, {}, 0},
    };
    for (const Case& c : cases) {
        fBridge.StartBridge(ConvertingHost);
        // Cleared after the start, so that calls StartBridge itself may make are not counted as
        // the case's own.
        sCalls.clear();
        c.call(EngineServices(), picture.Get(), tip);
        // Stops the test on a mismatch, because the loop below indexes the expected selectors by
        // the number of recorded calls.
        ASSERT_EQ(sCalls.size(), c.selectors.size()) << c.name;
        for (size_t i = 0; i < sCalls.size(); ++i) {
            EXPECT_EQ(sCalls[i].selector, c.selectors[i]) << c.name;
            EXPECT_EQ(sCalls[i].param2, c.param2) << c.name;
        }

        fBridge.StopBridge();
        gHostEntryPoint = nullptr;
        sCalls.clear();
        c.call(EngineServices(), picture.Get(), tip);
        EXPECT_TRUE(sCalls.empty()) << c.name << ": no bridge, no call";
    }

    HostParamBlock block{};
    // The return value stays 0 even for a refused call; the refusal shows only in the block's
    // error.
    EXPECT_EQ(EngineServices().CallHost(4242, block), 0);
    EXPECT_EQ(block.error, kHostErrUnknownSelector) << "without a bridge every call is unknown";
}

TEST_F(VEngineBridgeTest, AnUninstalledBridgeLeavesTheNullServices)
{
    {
        // Installed and then destroyed while still installed: the inner scope ends without
        // SetEngineServices(nullptr), so putting the null services back is left to the destructor.
        VEngineBridge local;
        SetEngineServices(&local);
        EXPECT_EQ(&EngineServices(), &local);
    }
    EXPECT_NE(&EngineServices(), nullptr);
    EXPECT_EQ(EngineServices().ResourceFile(), nullptr) << "a destroyed bridge uninstalls itself";
    EXPECT_FALSE(EngineServices().HasHost());
}

} // namespace
