// The query settings and the highlight commands in the built kqclient
// against the built kqserver serving the sample, on SQLite and on
// PostgreSQL: the start-up's "QuerySettingsCheck" queries the cities into
// a variable, a client set, a server set and a named selection while the
// selection of all four stays, cuts a query to one record, runs a locking
// query, makes a set the highlighted records and copies them into another
// set, reads a field's entry and layout properties, writes a city's name
// from an array into the selection and back, and sets and reads
// database parameters. A second run answers the same.
#include "app/kqclient/tests/PostgresSampleTest.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace querysettingstest {

// The method's lines and the values they leave.
const std::vector<std::string> kQuerySettingsLines = {
    // Into a variable: the two Oslos counted, the four cities still selected.
    "variable vQsCount = 2",
    "variable vQsKept = 4",
    // Into a client set and a server set.
    "variable vQsClientSet = 2",
    "variable vQsServerSet = 2",
    // Into a named selection (the cities 20, 30 and 40), used afterwards.
    "variable vQsStill = 4",
    "variable vQsNamed = 3",
    // A query by formula into a client set, into a named selection (cut
    // to one record) and into a variable; the selection (the two Oslos)
    // stays.
    "variable vQsFormulaSet = 2",
    "variable vQsFormulaStill = 2",
    "variable vQsFormulaCount = 3",
    "variable vQsFormulaNamed = 1",
    // A variable destination given by value queries into the selection.
    "variable vQsByValue = 2",
    // Cut to one record, then all again.
    "variable vQsLimited = 1",
    "variable vQsUnlimited = 2",
    // A locking query: Rome is this process's to lock, nothing refused.
    "variable vQsLocking = 1",
    "variable vQsNotLocked = 0",
    // The Oslos highlighted, then copied from the highlight.
    "variable vQsHighlighted = 2",
    // No set without a name.
    "variable vQsNoName = 0",
    // A server set holding a record made in a transaction: its transaction
    // part is highlighted too.
    "variable vQsInTransaction = 1",
    // A set of another table, a set that does not exist, a bad list mode.
    "variable vQsOtherTable = 35/0",
    "variable vQsNoSet = 39/0",
    "variable vQsBadMode = 48",
    // Customers' Name: no choice list, mandatory, enterable, modifiable;
    // unique and mandatory; the text field Notes is neither.
    "variable vQsList = ",
    "variable vQsMandatory = True",
    "variable vQsEnterable = True",
    "variable vQsModifiable = True",
    "variable vQsUnique = True",
    "variable vQsLayoutMandatory = True",
    "variable vQsTextWord = 0",
    "variable vQsTextUnique = False",
    // A subtable field: the list alone is written; its layout is all 0.
    "variable vQsSubList = ",
    "variable vQsSubMandatory = True",
    "variable vQsSubWord = 0",
    "variable vQsSubUnique = False",
    // Designated by a pointer: Cities' Name is neither mandatory nor locked.
    "variable vQsPointerMandatory = False",
    "variable vQsPointerEnterable = True",
    // City 30's name written from an array, then back; no record made.
    "variable vSaWritten = Lima again",
    "variable vSaBack = Lima/4",
    // Another process's query goes into its selection; this one's then
    // into its set again.
    "variable vQsWorker = 1",
    "variable vQsMainSet = 2",
    // A parameter the server keeps for a table; the client's own, clamped.
    "variable vDpServer = 7",
    "variable vDpOtherTable = 0",
    "variable vDpConnections = 100000",
    "variable vDpPort = 80",
    "variable vDpProcesses = 10",
    "variable vDpTimeout = 2",
    "variable vDpPoll = 0",
    "variable vDpName = ",
    "variable vDpNameAnswer = 0",
    // The settings word kept, a value past 16 bits refused; the debug
    // log's switch on and off.
    "variable vDpSettingsWord = 513",
    "variable vDpWordTooWide = 48/513",
    "variable vDpLogOn = 1",
    "variable vDpLogOff = 0",
    // The open-file dialog (cancelled: no user answers it here) told the
    // server first how long the client may wait in it.
    "variable vDpDialogWait = -43200",
};

// The files that let the method write a city's name from an array and make
// a city in a transaction, in the temporary folder of this test's clients
// alone.
void AskForArrayWrites(const std::string& folder)
{
    std::filesystem::create_directories(folder + "/tmp");
    std::ofstream(folder + "/tmp/kq-select-by-arrays") << "on";
    // A city made in a transaction and highlighted: its unique number
    // would collide between two clients starting together elsewhere.
    std::ofstream(folder + "/tmp/kq-highlight-transaction") << "on";
    // An open-file dialog, which tells the server of the wait first (no
    // user answers it here: it ends at once).
    std::ofstream(folder + "/tmp/kq-dialog-wait") << "on";
}

class QuerySettingsSampleTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    QuerySettingsSampleTest() { RunOnlyChecks({"DataCommandsCheck", "QuerySettingsCheck"}); }
};

TEST_F(QuerySettingsSampleTest, QueriesGoWhereTheMethodSaysAndHighlightsCopyIntoSets)
{
    AskForArrayWrites(fFolder);
    ExpectOutputOnEveryRun(kQuerySettingsLines);
}

class QuerySettingsPostgresTest : public PostgresSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    QuerySettingsPostgresTest() { RunOnlyChecks({"DataCommandsCheck", "QuerySettingsCheck"}); }
};

TEST_F(QuerySettingsPostgresTest, TheSameSettingsHoldOverPostgres)
{
    AskForArrayWrites(fFolder);
    ExpectOutputOnEveryRun(kQuerySettingsLines);
}

} // namespace querysettingstest
