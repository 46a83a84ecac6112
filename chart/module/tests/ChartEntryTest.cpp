// The chart module's entry: start-up and release, the re-entrancy bracket,
// commands through the selector table, and the last error of each process.
// The host here is a small entry of the plug-in interface's block that
// answers the few selectors the module sends (the client's own host entry is
// exercised through kqclient by the wiring's test).
#include "chart/module/ChartEntry.h"

#include "chart/module/ChartArea.h"
#include "chart/module/ChartGlobals.h"

#include "framework/core/HostParamBlock.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbWindows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace plotwell;

namespace {

struct Host {
    int32_t version = 0xF0010808;
    int32_t process = 7;
    std::vector<int16_t> selectors;
};
Host sHost;

int32_t HostEntry(int16_t selector, HostParamBlock* block)
{
    sHost.selectors.push_back(selector);
    block->hostCall = 1;
    block->error = 0;
    switch (-selector) {
    case 56: block->param1 = 0; block->param2 = sHost.version; break;
    case 91: block->param1 = sHost.process; break;
    case 80: block->param1 = 0; break;
    default: block->error = -1; break;
    }
    return 0;
}

class ChartEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sHost = Host{};
        gHostEntryPoint = &HostEntry;
    }
    void TearDown() override
    {
        if (fCell != nullptr)
            (void)ChartEntryPoint(kChartRelease, nullptr, &fCell, nullptr);
        gHostEntryPoint = nullptr;
    }
    int32_t Command(int32_t selector, std::vector<void*> args, int32_t result = 12345)
    {
        (void)ChartEntryPoint(selector, args.data(), &fCell, &result);
        return result;
    }
    ChartGlobals& Globals() { return *reinterpret_cast<ChartGlobals*>(*static_cast<Handle>(fCell)); }

    void* fCell = nullptr;
};

TEST_F(ChartEntryTest, StartUpAsksTheHostsVersionWithANegativeSelector)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    ASSERT_NE(fCell, nullptr);
    EXPECT_EQ(Globals().commandsEnabled, 1);
    EXPECT_EQ(Globals().hostVersion, 0x0808);
    ASSERT_FALSE(sHost.selectors.empty());
    EXPECT_EQ(sHost.selectors[0], -56);
    EXPECT_NE(Globals().errorTable, nullptr);
    (void)ChartEntryPoint(kChartRelease, nullptr, &fCell, nullptr);
    EXPECT_EQ(fCell, nullptr);
}

TEST_F(ChartEntryTest, AnOldHostLeavesTheModuleRefusingCommands)
{
    sHost.version = 1316;
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartHostTooOld);
    ASSERT_NE(fCell, nullptr);
    EXPECT_EQ(Globals().commandsEnabled, 0);
    EXPECT_EQ(Command(10, {}), 12345);   // nothing ran, the cell is untouched
}

TEST_F(ChartEntryTest, SelectorsWithoutMeaningOnlyPassTheBracket)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    for (int32_t selector : { 0, -3, -7, 32768 }) {
        EXPECT_EQ(Command(selector, {}), 12345) << selector;
        EXPECT_EQ(Globals().callDepth, 0) << selector;
        EXPECT_EQ(Globals().firstArea, nullptr) << selector;
    }
}

TEST_F(ChartEntryTest, OffscreenAreasAreMadeListedAndDeleted)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    int32_t area = Command(10, {});
    ASSERT_GT(area, 0);
    // The first command also made the default area, ahead of the new one.
    ASSERT_NE(Globals().defaultArea, nullptr);
    EXPECT_EQ(Globals().firstArea, Globals().defaultArea);
    EXPECT_EQ(AreaOf(AreaOf(Globals().firstArea)->nextArea)->reference, area);
    EXPECT_EQ(AreaOf(AreaOf(Globals().firstArea)->nextArea)->kind, kAreaOffscreen);

    int32_t mask = 0x5;
    Command(15, { &area, &mask });
    unsigned char text[256] = {};
    EXPECT_EQ(Command(13, { text }), 0);
    EXPECT_EQ(Command(17, { &area }), 0);   // no user action yet

    const int32_t kept = area;
    EXPECT_EQ(Command(11, { &area }), 12345);
    EXPECT_EQ(area, 0);
    int32_t gone = kept;
    EXPECT_EQ(Command(17, { &gone }), -32000);
    EXPECT_EQ(Command(13, { text }), 1);   // its text comes from the program's resources
}

TEST_F(ChartEntryTest, EachProcessReadsItsOwnLastError)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    unsigned char text[256] = {};
    int32_t never = 99;
    sHost.process = 1;
    Command(17, { &never });                 // A fails with 1
    sHost.process = 2;
    int32_t area = Command(10, {});          // B succeeds
    EXPECT_EQ(Command(13, { text }), 0);
    EXPECT_EQ(text[0], 0);
    sHost.process = 1;
    EXPECT_EQ(Command(13, { text }), 1);
    Command(17, { &area });                  // A succeeds: its entry goes
    EXPECT_EQ(Command(13, { text }), 0);
    int32_t count = -1;
    std::memcpy(&count, *Globals().errorTable, sizeof count);
    EXPECT_EQ(count, 0);
}

TEST_F(ChartEntryTest, ReleaseClosesEveryArea)
{
    ASSERT_EQ(ChartEntryPoint(kChartInitialise, nullptr, &fCell, nullptr), kChartStartOk);
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(Command(10, {}), 0);
    (void)ChartEntryPoint(kChartRelease, nullptr, &fCell, nullptr);
    EXPECT_EQ(fCell, nullptr);
    EXPECT_EQ(gChart, nullptr);
}

} // namespace
