// The subrecord commands in the built kqclient against the built kqserver
// serving the sample: the start-up's "SubrecordsCheck" gives a new order
// four lines, walks them both ways, sorts, filters and changes them,
// deletes one, saves the order and reads it back from the server, and
// meets the two errors of a wrong field. A second run answers the same,
// since the check deletes its order again.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SubrecordCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    SubrecordCommandsTest() { RunOnlyChecks({"SubrecordsCheck"}); }
};

TEST_F(SubrecordCommandsTest, TheSampleFillsWalksSortsFiltersAndSavesAnOrdersLines)
{
    const std::vector<std::string> expected = {
        // The whole chain, in the order the lines were added.
        "variable vSubCount = 4",
        "variable vSubWalk = Pears:2x1.5,Apples:5x0.5,Figs:2x3,Dates:1x4,",
        // Previous from the last; previous from the first leaves none, and
        // previous from none stays there.
        "variable vSubBack = Figs",
        "variable vSubBeforeFirst = True",
        // Quantity ascending, then item descending; equal keys never tie here.
        "variable vSubSorted = Dates:1x4,Pears:2x1.5,Figs:2x3,Apples:5x0.5,",
        // The filter keeps the sorted order; the count is the whole chain's.
        "variable vSubFiltered = Pears:2x1.5,Figs:2x3,Apples:5x0.5,4",
        // A filter that keeps nothing leaves no current subrecord.
        "variable vSubNone = True",
        // No subtable form: each entry ends cancelled, adds nothing and
        // leaves the current line as it was.
        "variable vSubFormOK = 00Pears",
        // Read back from the server: Apples deleted, the filtered lines'
        // prices doubled, Dates (filtered out) unchanged.
        "variable vSubSaved = 1;3",
        "variable vSubServer = Pears:2x3,Figs:2x6,Dates:1x4,",
        // Not a subtable field (6); a sort key outside the subtable (22).
        "variable vSubErrors = 6,22,",
    };
    ExpectOutputOnEveryRun(expected);
}

} // namespace
