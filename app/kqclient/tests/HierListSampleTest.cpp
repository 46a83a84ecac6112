// Hierarchical lists in the built kqclient against the built kqserver
// serving the sample: the start-up's "HierListCheck" builds a list with a
// sub-list, sorts it, selects an item by reference, copies it, stores the
// copy on the server as a choice list and loads it back, and clears; the
// choice list the structure keeps ("Cities") loads with its five items.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HierListSampleTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    HierListSampleTest() { RunOnlyChecks({"HierListCheck"}); }
};

TEST_F(HierListSampleTest, AListIsBuiltSortedSelectedCopiedAndCleared)
{
    const std::vector<std::string> expected = {
        "variable vHlRows = 3",
        "variable vHlAll = 5",
        "variable vHlFirst = Brest",
        "variable vHlRef = 21",
        "variable vHlText = Canebiere",
        "variable vHlPosition = 4",
        "variable vHlParent = 2",
        "variable vHlOpen = 5",
        "variable vHlGone = False",
        "variable vHlSubKept = True",
        "variable vHlCopied = 5",
        "variable vHlLoaded = 5",
        "variable vHlNames = Brest,Lyon,Marseille;2",
        "variable vHlStored = 1",
        "variable vHlNamesRows = 3",
        "variable vHlMissing = 0",
        "variable vHlChoices = 5",
        "variable vHlChoice = Oslo",
    };
    ExpectOutputOnEveryRun(expected);
}

} // namespace
