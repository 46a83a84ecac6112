/*
 * Tests a counter that times stretches of work, keeps their statistics and can append them to a
 * text log, and the function that derives the log's path from a program name. The fixture replaces
 * the system clock with one the tests move by hand, so the expected times are exact, and it points
 * the log into a fresh temporary folder. Reports are written when a counter is destroyed, so the
 * log tests put counters in an inner block and read the file after it.
 */
#include "framework/core/VProfilingCounter.h"

#include "platform/toolbox/TbPerformanceCounter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace VProfilingCounterTest_local {

namespace {

// A counter that ticks once per microsecond and stands still until the test
// moves it.
struct FakeClock {
    int64_t now = 1000;
};

int64_t FakeCount(void* context)
{
    return static_cast<FakeClock*>(context)->now;
}

int64_t FakeFrequency(void*)
{
    // A million ticks per second makes one tick one microsecond, so a clock step of 7 is measured
    // as 7.
    return 1000000;
}

class VProfilingCounterTest : public testing::Test {
protected:
    void SetUp() override
    {
        // This has to be a writable array, since mkdtemp replaces the X characters in place with
        // the name it chose.
        char pattern[] = "/tmp/kq-profiling-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        fLogPath = fFolder + "/tool.perflog.txt";
        SetProfilingLogPath(fLogPath.c_str());
        // The hooks keep a pointer to this fixture's clock, so TearDown has to remove them before
        // the fixture goes away.
        TbPerformanceCounterHooks hooks = {FakeCount, FakeFrequency, &fClock};
        TbSetPerformanceCounterHooks(hooks);
    }
    void TearDown() override
    {
        TbSetPerformanceCounterHooks({});
        SetProfilingLogPath(nullptr);
        // The file goes first, because rmdir removes only an empty folder. A test that wrote no
        // log makes this call fail harmlessly.
        std::remove(fLogPath.c_str());
        rmdir(fFolder.c_str());
    }

    // One measurement of the given microseconds.
    void Measure(VProfilingCounter& counter, int64_t micros, bool log)
    {
        // The clock moves only between Start and Stop, so the measured time is exactly micros,
        // less any pause allowance.
        counter.Start();
        fClock.now += micros;
        counter.Stop(log);
    }

    bool LogExists() const { return access(fLogPath.c_str(), F_OK) == 0; }

    std::string Log() const
    {
        std::ifstream in(fLogPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    FakeClock fClock;
    std::string fFolder;
    std::string fLogPath;
};

TEST_F(VProfilingCounterTest, ANewCounterHasNoMeasurements)
{
    VProfilingCounter counter("fresh", /*logging=*/false, /*startNow=*/false);
    EXPECT_EQ(counter.MeasurementCount(), 0);
    // The starting minimum is a finite double close to the largest one, so an ordinary first
    // measurement falls below it and replaces it. The maximum starts at 0 for the same reason.
    EXPECT_EQ(std::bit_cast<uint64_t>(counter.Minimum()), 0x7FEFFFFFFFFFFFE2ULL);
    EXPECT_EQ(counter.Maximum(), 0);
    EXPECT_EQ(counter.Sum(), 0);
    EXPECT_EQ(counter.PauseAllowance(), 0);
    EXPECT_STREQ(counter.Name(), "fresh");
}

TEST_F(VProfilingCounterTest, StatisticsOfThreeMeasurements)
{
    VProfilingCounter counter("three", /*logging=*/false, /*startNow=*/false);
    // The smallest value comes neither first nor last, so a minimum that merely kept the first or
    // the latest measurement would be noticed.
    for (int64_t micros : {20, 10, 30})
        Measure(counter, micros, /*log=*/false);
    EXPECT_EQ(counter.MeasurementCount(), 3);
    EXPECT_DOUBLE_EQ(counter.Minimum(), 10);
    EXPECT_DOUBLE_EQ(counter.Maximum(), 30);
    EXPECT_DOUBLE_EQ(counter.Sum(), 60);
    EXPECT_DOUBLE_EQ(counter.LastValue(), 30);

    counter.Reset();
    EXPECT_EQ(counter.MeasurementCount(), 0);
    EXPECT_EQ(counter.Maximum(), 0);
    EXPECT_EQ(counter.Minimum(), kProfilingNoMinimum);
}

TEST_F(VProfilingCounterTest, StartNowStartsTheFirstMeasurement)
{
    VProfilingCounter counter("now", /*logging=*/false, /*startNow=*/true);
    fClock.now += 7;
    counter.Stop(/*log=*/false);
    EXPECT_DOUBLE_EQ(counter.LastValue(), 7);
    EXPECT_EQ(counter.MeasurementCount(), 1);
}

TEST_F(VProfilingCounterTest, ThePauseAllowanceIsSubtracted)
{
    VProfilingCounter counter("pause", /*logging=*/false, /*startNow=*/false);
    counter.SetPauseAllowance(4);
    Measure(counter, 25, /*log=*/false);
    // 25 microseconds pass and 4 are allowed for the pause, which leaves 21.
    EXPECT_DOUBLE_EQ(counter.LastValue(), 21);
}

TEST_F(VProfilingCounterTest, WithoutLoggingTheLogIsNeverCreated)
{
    {
        VProfilingCounter counter("quiet", /*logging=*/false, /*startNow=*/true);
        // Both a logged Stop and an explicit Report are tried, because the counter's own logging
        // switch has to override them. The destructor at the end of the block is the third chance
        // to write.
        Measure(counter, 5, /*log=*/true);
        counter.Report();
    }
    EXPECT_FALSE(LogExists());
}

TEST_F(VProfilingCounterTest, LoggingAppendsMeasurementsAndTheReportAtTheEnd)
{
    {
        VProfilingCounter counter("convert", /*logging=*/true, /*startNow=*/false);
        EXPECT_FALSE(LogExists()) << "construction writes nothing";
        Measure(counter, 10, /*log=*/true);
        // This measurement gets no line of its own but still counts in the report: 3 values, and
        // an average of (10 + 20 + 30) / 3 = 20.
        Measure(counter, 20, /*log=*/false);
        Measure(counter, 30, /*log=*/true);
    }
    EXPECT_EQ(Log(),
        " 10 \r\n"
        " 30 \r\n"
        "convert : \r\n \t3 value\r\n"
        "\tlast value : 30 \r\n"
        "\tmin : 10 \r\n"
        "\tmax : 30 \r\n"
        "\taverage : 20 \r\n");
}

TEST_F(VProfilingCounterTest, CountersShareOneLogAndAppendToIt)
{
    {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before a counter appends to it.
        std::ofstream(fLogPath, std::ios::binary) << "earlier\r\n";
        VProfilingCounter first("first", /*logging=*/true, /*startNow=*/false);
        VProfilingCounter second("second", /*logging=*/true, /*startNow=*/false);
        Measure(first, 1, /*log=*/true);
        Measure(second, 2, /*log=*/true);
        Measure(first, 3, /*log=*/true);
        // Reset clears the statistics but not the lines already logged, and both counters still
        // report when they are destroyed.
        first.Reset();
        second.Reset();
    }
    std::string log = Log();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(log.rfind("earlier\r\n 1 \r\n 2 \r\n 3 \r\n", 0), 0u) << log;
    // Destroyed in reverse order: second reports first.
    EXPECT_LT(log.find("second : "), log.find("first : ")) << log;
}

TEST_F(VProfilingCounterTest, AnUnwritableLogIsIgnored)
{
    // The folders in this path do not exist, so the log cannot be opened. Measuring has to go on
    // regardless, and the destructor meets the same failure before TearDown runs.
    SetProfilingLogPath((fFolder + "/missing/folder/log.txt").c_str());
    VProfilingCounter counter("lost", /*logging=*/true, /*startNow=*/false);
    Measure(counter, 3, /*log=*/true);
    counter.Report();
    EXPECT_EQ(counter.MeasurementCount(), 1);
}

TEST_F(VProfilingCounterTest, ALongNameIsCut)
{
    std::string name(300, 'n');
    VProfilingCounter counter(name.c_str(), /*logging=*/false, /*startNow=*/false);
    // At most 254 characters of the name are kept, so 46 of these 300 are dropped.
    EXPECT_EQ(std::string(counter.Name()), name.substr(0, 254));
}

TEST(BuildProfilingLogPathTest, ReplacesTheExtensionOfTheProgramName)
{
    struct Case {
        const char* program;
        const char* expected;
    };
    // Only the last dot after the last slash starts an extension. So "tool.v2.bin" loses just
    // ".bin", and the dot in ".local" is left alone because it belongs to a folder.
    const Case cases[] = {
        {"/opt/app/tool.exe", "/opt/app/tool.perflog.txt"},
        {"/opt/app/tool", "/opt/app/tool.perflog.txt"},
        {"/opt/app/tool.v2.bin", "/opt/app/tool.v2.perflog.txt"},
        {"/home/me/.local/bin/kqclient", "/home/me/.local/bin/kqclient.perflog.txt"},
        {"tool.exe", "tool.perflog.txt"},
    };
    for (const Case& c : cases) {
        char out[kProfilingPathSize];
        ASSERT_TRUE(BuildProfilingLogPath(c.program, out, int32_t(sizeof(out)))) << c.program;
        EXPECT_STREQ(out, c.expected) << c.program;
    }
}

TEST(BuildProfilingLogPathTest, RefusesAResultThatDoesNotFit)
{
    char out[20];
    // The path has 13 characters, the new ending 12 and the terminator 1. The shorter path below
    // needs 7 + 12 + 1 = 20 and just fits.
    EXPECT_FALSE(BuildProfilingLogPath("/opt/app/tool", out, 20));   // needs 26 bytes
    EXPECT_TRUE(BuildProfilingLogPath("/a/tool", out, 20));          // needs exactly 20
    EXPECT_STREQ(out, "/a/tool.perflog.txt");
    EXPECT_FALSE(BuildProfilingLogPath(nullptr, out, 20));
}

}

} // namespace VProfilingCounterTest_local
