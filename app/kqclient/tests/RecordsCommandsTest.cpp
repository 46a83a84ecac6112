// The aggregate, selection-to-array, default-table, transaction and
// server-count commands in the built kqclient against the built kqserver
// serving the sample, on SQLite and on PostgreSQL: the start-up's
// "RecordsCheck" sums the cities, moves them into arrays, selects them by
// an array, finds index keys, inserts and deletes array elements, cancels
// one transaction and validates another. The server's tables then hold
// the cities as they were and no salary: the method deletes the record
// its validated transaction stored, and the cancelled one stored nothing.
#include "app/kqclient/tests/PostgresSampleTest.h"


#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// What the method leaves in its variables, the same on every run and on
// both stores. The cities are 10 Oslo, 20 Rome, 30 Lima, 40 Oslo.
const std::vector<std::string> kRecordsCheckLines = {
    // The default table stands for the table left out.
    "variable vRecDefault = 4",
    "variable vRecSum = 100",
    "variable vRecAverage = 25",
    "variable vRecMin = 10",
    "variable vRecMax = 40",
    "variable vRecOsloSum = 50",
    "variable vRecBools = 2",
    // A client set saved and loaded as a server set, and back.
    "variable vRecSetSaved = 1",
    "variable vRecSetLoaded = 2",
    "variable vRecSetBack = 2",
    "variable vRecArrays = 4",
    "variable vRecNames = Oslo,Rome,Lima,Oslo",
    "variable vRecLast = 40",
    "variable vRecRange = Rome,Lima",
    "variable vRecNone = 0",
    "variable vRecDistinct = Lima,Oslo,Rome",
    "variable vRecDistinctCount = 3",
    "variable vRecNums = 4",
    "variable vRecByArray = 2",
    "variable vRecByArraySum = 60",
    "variable vRecTopTwo = 70",
    "variable vRecTop = 40",
    "variable vRecLowThree = 60",
    "variable vRecByIndex = Lima",
    "variable vRecByIndexRange = 2",
    "variable vRecKeyFound = True",
    "variable vRecKeyMissing = -1",
    "variable vRecLetters = axc",
    "variable vRecLetterCount = 4",
    "variable vRecUsers = 1",
    "variable vRecProcesses = 1",
    "variable vRecLocked = False",
    // The record this client loaded is its own lock.
    "variable vRecOwned = True",
    "variable vRecOwnerUser = Alice",
    "variable vRecReadOnly = True",
    "variable vRecReadWrite = False",
    // The cancelled transaction left nothing; the validated one its record.
    "variable vRecCancelled = 0",
    "variable vRecValidOK = 1",
    "variable vRecValidated = 1",
    "variable vRecCopy = 1",
    "variable vRecCopyAmount = 5",
    "variable vRecKeptAmount = 5",
};

// One number a query of the SQLite store answers; -1 when it fails.
int64_t SqliteCount(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    int64_t answer = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            answer = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

class RecordsCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    RecordsCommandsTest() { RunOnlyChecks({"DataCommandsCheck", "RecordsCheck"}); }
};

TEST_F(RecordsCommandsTest, TheSampleAggregatesMovesArraysAndKeepsOnlyValidatedTransactions)
{
    ExpectOutputOnEveryRun(kRecordsCheckLines);
    // The method deletes what it stored: nothing of the cancelled
    // transaction was stored to be left behind.
    EXPECT_EQ(SqliteCount(fFolder + "/served/Records.sqlite", "SELECT COUNT(*) FROM \"Salaries\""), 0);
    EXPECT_EQ(SqliteCount(fFolder + "/served/Records.sqlite", "SELECT COUNT(*) FROM \"Cities\""), 4);
}

class RecordsCommandsPostgresTest : public PostgresSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    RecordsCommandsPostgresTest() { RunOnlyChecks({"DataCommandsCheck", "RecordsCheck"}); }
};

TEST_F(RecordsCommandsPostgresTest, TheSameCommandsRunOverPostgres)
{
    ExpectOutputOnEveryRun(kRecordsCheckLines);
    EXPECT_EQ(fCluster->Query(fDatabase, "SELECT COUNT(*) FROM \"Salaries\""), "0");
    EXPECT_EQ(fCluster->Query(fDatabase, "SELECT COUNT(*) FROM \"Cities\""), "4");
}

} // namespace
