// The set, named-selection and relation commands in the built kqclient
// against the built kqserver serving the sample: the start-up's
// "SetsCheck" makes client sets of the cities from selections, adds a
// record to one, combines them three ways, copies one into a server set and
// uses it as the selection, keeps and uses a named selection, and loads
// the city a new customer relates to. A second run answers the same.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class SetsCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    SetsCommandsTest() { RunOnlyChecks({"DataCommandsCheck", "SetsCheck"}); }
};

TEST_F(SetsCommandsTest, TheSampleCombinesSetsUsesANamedSelectionAndRelatesACity)
{
    const std::vector<std::string> expected = {
        // The two Oslos and Rome.
        "variable vSetsAdded = 3",
        "variable vSetsIsIn = True",
        "variable vSetsUnion = 4",
        "variable vSetsBoth = 3",
        "variable vSetsRest = 1",
        // Lima alone, through a server set.
        "variable vSetsUsed = 1",
        "variable vSetsUsedName = Lima",
        "variable vSetsNamed = 2",
        // City 20.
        "variable vSetsRelated = Rome",
    };
    ExpectOutputOnEveryRun(expected);
}

} // namespace
