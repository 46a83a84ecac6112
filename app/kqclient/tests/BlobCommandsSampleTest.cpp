// BLOBs in the built kqclient against the built kqserver serving the sample:
// the start-up's "BlobsCheck" compresses a text by both methods and expands
// it again, keeps it compressed in an order on the server, loads and expands
// it, and writes numbers into a BLOB in both byte orders; then it
// writes a document in a folder of its own, reads it back, lists, deletes.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class BlobCommandsSampleTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    BlobCommandsSampleTest() { RunOnlyChecks({"BlobsCheck"}); }
};

TEST_F(BlobCommandsSampleTest, ATextComesBackFromEitherCompressionAndNumbersFromTheirOffsets)
{
    const std::vector<std::string> expected = {
        "variable vBlobPlain = 1536",
        "variable vBlobMethod = 1",
        "variable vBlobExpanded = 1536",
        "variable vBlobSmaller = True",
        "variable vBlobBack = True",
        "variable vBlobMethod2 = 2",
        "variable vBlobBack2 = True",
        // Kept compressed in a record on the server and loaded again.
        "variable vBlobStoredMethod = 1",
        "variable vBlobStoredBack = True",
        "variable vBlobLongint = 1000",
        "variable vBlobInteger = -2",
        "variable vBlobBytes = 6",
        // Documents and folders.
        "variable vDocLine = one",
        "variable vDocRest = two",
        // Three of a hundred bytes up to the end complete the receive; at
        // the end nothing comes and OK stays 0 without an error; an empty
        // stop text reads nothing and completes.
        "variable vDocRestOK = 1",
        "variable vDocEnd = ",
        "variable vDocEndOK = 0",
        "variable vDocNone = ",
        "variable vDocNoneOK = 1",
        "variable vDocNames = notes.txt",
        // A type mapped to an extension: a document of it is made with it,
        // in capitals as the table keeps extensions (a document is 1 for
        // Test path name).
        "variable vDocMapped = 1",
        "variable vDocGone = -43",
    };
    ExpectOutputOnEveryRun(expected);
}

} // namespace
