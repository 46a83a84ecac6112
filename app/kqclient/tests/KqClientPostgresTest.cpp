// The built kqclient against the built kqserver keeping the sample's
// records in PostgreSQL (--store, a database of the tests' own cluster):
// the start-up's data commands make, count, query, walk and sort the
// cities there as they do on SQLite, and a second run finds the records
// the first saved; the rows are in PostgreSQL, readable with SQL.
#include "app/kqclient/tests/PostgresSampleTest.h"


#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class KqClientPostgresTest : public PostgresSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    KqClientPostgresTest() { RunOnlyChecks({"DataCommandsCheck"}); }
};

TEST_F(KqClientPostgresTest, TheSampleKeepsItsCitiesInPostgres)
{
    ExpectOutputOnEveryRun({
        "variable vDataTable = Cities",
        "variable vDataCount = 4",
        "variable vDataByField = 2",
        "variable vDataWalk = Oslo,Lima,Rome,",
        "variable vDataTwo = 30401020",
        "variable vDataByIndex = 40",
        "variable vDataWithin = 2",
    });
    EXPECT_EQ(fCluster->Query(fDatabase, "SELECT COUNT(*) FROM \"Cities\""), "4");
    EXPECT_EQ(fCluster->Query(fDatabase, "SELECT string_agg(convert_from(\"Name\", 'LATIN1'), ',' ORDER BY \"Number\") "
                                         "FROM \"Cities\""),
        "Oslo,Rome,Lima,Oslo");
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/served/Records.sqlite"));
}

} // namespace
