// The process commands in the built kqclient against the built kqserver
// serving the sample: the start-up's "ProcessesCheck" starts a sleeper and
// two workers, which exchange values with it through process variables
// (sent with "Send process variables"). The workers take turns under a local
// semaphore, each keeping its total in its own process variable, and delay
// each other; the sleeper pauses itself until the start-up's process sends
// it the count of steps and resumes it. The counts and totals prove that
// every step of every process ran once, and that each saw its own
// variables. A counter then sends the start-up's process a count step by
// step, yielding after each, while that process spins in loops whose
// conditions read it: they must end on the count (not on their time limit)
// and never see it go back, whichever line the switches fall between.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProcessCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    ProcessCommandsTest() { RunOnlyChecks({"ProcessesCheck"}); }
};

TEST_F(ProcessCommandsTest, ThreeProcessesExchangeValuesPauseResumeAndDelayEachOther)
{
    const std::vector<std::string> expected = {
        // Five steps of 10 and five of 20, none missed, all counted before
        // the wait's time limit.
        "variable vProcStepsInTime = yes",
        "variable vProcTotal = 150",
        "variable vProcSteps = 10",
        "variable vProcMissed = 0",
        // Each worker kept its own total in a process variable of the same
        // name: five shares of 10 and five of 20, none mixed up.
        "variable vProcTotalA = 50",
        "variable vProcTotalB = 100",
        "variable vProcStepsA = 5",
        "variable vProcStepsB = 5",
        // The sleeper was paused until resumed; it got the count of steps
        // from this process and sent back what it saw.
        "variable vProcSleeperState = 5",
        "variable vProcWoken = woken after 10 steps",
        // A unique start finds the running worker; an unknown method starts
        // nothing; a process is found by its name.
        "variable vProcUnique = the running process",
        "variable vProcUnknown = 0",
        "variable vProcFound = 0",
        "variable vProcName = Proc worker A",
        "variable vProcNoName = ",
        "variable vProcNoState = -100",
        // The loops waiting on the count a counter sends ended on the
        // count, in time, and never saw it go back.
        "variable vProcCountHalfInTime = yes",
        "variable vProcCountInTime = yes",
        "variable vProcCountSeen = 40",
        "variable vProcCountBackwards = 0",
        "variable vProcCountChanged = yes",
    };
    ExpectOutputOnEveryRun(expected);
}

} // namespace
