// The scheduler of the tests: a fresh session on a clock the test moves,
// the scheduler's tables registered, and everything disposed afterwards.
#pragma once

#include "process/LanguageProcess.h"
#include "process/LocalSemaphores.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSchedulerHooks.h"

#include <gtest/gtest.h>

#include <string>

// The tests' clock, in ticks.
inline uint32_t gTestTicks = 1000;

class SchedulerTest : public ::testing::Test {
protected:
    static uint32_t Ticks() { return gTestTicks; }

    void SetUp() override
    {
        gTestTicks = 1000;
        SchedulerSettings settings;
        settings.tickCount = &Ticks;
        InitProcessScheduler(settings);
        CreateLocalSemaphoreList();
        RegisterSchedulerHooks();
    }

    void TearDown() override
    {
        DisposeSchedulerTables();
        DisposeLanguageContexts();
        DisposeLocalSemaphoreList();
        UnregisterSchedulerHooks();
    }

    // Steps without polling for events until no process is in use, at most
    // the given number of steps; the steps run.
    static int RunUntilDone(int steps = 100)
    {
        int run = 0;
        while (run < steps && AnyInUse()) {
            RunSchedulerStep(/*pollEvents=*/false);
            ++run;
        }
        return run;
    }

    static bool AnyInUse()
    {
        for (int16_t n = 1; n <= CountProcesses(); ++n) {
            if (IsProcessInUse(n))
                return true;
        }
        return false;
    }
};

// A Pascal string from text.
inline std::string Pascal(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}
inline const unsigned char* P(const std::string& pascal)
{
    return reinterpret_cast<const unsigned char*>(pascal.data());
}
