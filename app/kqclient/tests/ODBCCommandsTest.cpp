// The language's ODBC commands in the built kqclient against the built
// kqserver, through the unixODBC driver manager to two real drivers: SQLite
// (libsqliteodbc) on a file of the test's own, and PostgreSQL (psqlodbc) on
// a database of the tests' cluster, their data sources in an odbc.ini the
// test writes. A user's start-up method connects, creates and fills a
// table (letters with accents, a quote, a semicolon and braces in the
// values), runs a statement whose columns go to variables and loads one
// row, loads every row of another into an array, reads the end of the
// result, meets a driver's error and reads it back with the last error,
// sends variables as parameters (named in the statement text, and bound by
// the bind command), loads rows into the fields of a table as its new
// records, disconnects, and is told there is no connection after
// that. What the
// method wrote, the test reads back through the driver's own library.
#include "app/kqclient/tests/ServedSampleTest.h"
#include "server/tests/PgTestCluster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace odbccommandstest {

// The method: the data source is named by the file the test leaves in the
// temporary folder.
const char* const kODBCStructure = R"kq(
table Folks
    field Name alpha length 40
    field Age longint
end

method "Catch odbc error"
    vODBCError:=ERROR
end method

method "ODBC check"
    Install error handler("Catch odbc error")
    Document to BLOB(Temporary folder+"kq-odbc-dsn";$blob)
    $dsn:=BLOB to text($blob;3)
    SQL connect($dsn;"";"")
    vConnectOK:=OK
    SQL execute("CREATE TABLE people (name VARCHAR(40), age INTEGER, score REAL)")
    SQL execute("INSERT INTO people VALUES ('Jos"+Character(142)+" M"+Character(159)+"ller', 41, 2.5)")
    SQL execute("INSERT INTO people VALUES ('O''Brien; {x}', 7, -0.25)")
    SQL execute("INSERT INTO people VALUES ('Zed', 99, 1000000)")
    vWrittenOK:=OK
    vName:=""
    vAge:=0
    vScore:=0
    SQL execute("SELECT name, age, score FROM people ORDER BY age";vName;vAge;vScore)
    SQL load rows(1)
    vFirst:=vName+"|"+Value to text(vAge)+"|"+Value to text(vScore)
    vMore:=SQL end of result
    SQL load rows(-1)
    vLast:=vName+"|"+Value to text(vAge)
    vEnd:=SQL end of result
    vEnds:="more"
    If(vMore)
        vEnds:="end"
    End if
    If(vEnd)
        vEnds:=vEnds+" end"
    Else
        vEnds:=vEnds+" more"
    End if
    Text array(aNames;0)
    Real array(aAges;0)
    SQL execute("SELECT name, age FROM people ORDER BY age";aNames;aAges)
    SQL load rows(-1)
    vAll:=Value to text(Array size(aNames))+"|"+aNames{1}+"|"+aNames{2}+"|"+aNames{3}+"|"+Value to text(aAges{3})
    vODBCError:=0
    SQL execute("SELECT * FROM nowhere")
    vBadOK:=OK
    SQL last error(vCode;vText;vState;vNative)
    vBad:=Value to text(vCode)+" "+Value to text(vODBCError)
    vNewName:="Ann"+Character(138)
    vNewAge:=50
    SQL execute("INSERT INTO people VALUES (<<vNewName>>, <<vNewAge>>, 0.5)")
    vMinimum:=10
    vCount:=0
    SQL execute("SELECT count(*) FROM people WHERE age > <<vMinimum>> AND name <> '<<vMinimum>>'";vCount)
    SQL load rows(1)
    SQL cancel load
    $who:="Ann"+Character(138)
    SQL bind parameter($who;1)
    SQL execute("SELECT age, name FROM people WHERE name = ?";vAge;vName)
    SQL load rows(1)
    vBound:=Value to text(vCount)+" "+Value to text(vAge)+" "+vName
    SQL cancel load
    SQL execute("SELECT name, age FROM people WHERE age > 10 ORDER BY age DESC";[Folks]Name;[Folks]Age)
    SQL load rows(-1)
    First record([Folks])
    vFields:=Value to text(Records in selection([Folks]))+" "+[Folks]Name+" "+Value to text([Folks]Age)
    Last record([Folks])
    vFields:=vFields+" "+[Folks]Name+" "+Value to text(Records in table([Folks]))
    SQL execute("CREATE TABLE folks_copy (name VARCHAR(40), age INTEGER)")
    SQL execute("INSERT INTO folks_copy VALUES (<<[Folks]Name>>, <<[Folks]Age>>)")
    Text array(aCopied;0)
    SQL execute("SELECT name || '/' || age FROM folks_copy ORDER BY age";aCopied)
    SQL load rows(-1)
    vCopied:=Value to text(Array size(aCopied))+" "+aCopied{1}+" "+aCopied{2}+" "+aCopied{3}
    SQL execute("SELECT name, age FROM people";[Folks]Name;vAge)
    SQL last error(vMixedCode;vMixedText;vMixedState;vMixedNative)
    vMixed:=Value to text(vMixedCode)
    SQL cancel load
    SQL set option(2;-1)
    SQL get option(2;vMaxRows)
    Text array(aLimited;0)
    SQL execute("SELECT name FROM people";aLimited)
    SQL load rows(-1)
    vODBCError:=0
    SQL set option(7;1)
    vOptions:=Value to text(vMaxRows)+" "+Value to text(Array size(aLimited))+" "+Value to text(vODBCError)
    vAsync:=7
    SQL get option(1;vAsync)
    vOptions:=vOptions+" "+Value to text(vAsync)
    SQL cancel load
    // Arrays send one row per element: one execution each.
    SQL execute("CREATE TABLE many (name VARCHAR(20), n INTEGER)")
    Text array(aInNames;3)
    Longint array(aInN;3)
    For($i;1;3)
        aInNames{$i}:="n"+Character(138)+Value to text($i)
        aInN{$i}:=$i*10
    End for
    SQL bind parameter(aInNames;1)
    SQL bind parameter(aInN;1)
    SQL execute("INSERT INTO many VALUES (?, ?)")
    vMany:=Value to text(OK)
    $sum:=0
    SQL execute("SELECT sum(n) FROM many";$sum)
    SQL load rows(1)
    SQL cancel load
    vMany:=vMany+" "+Value to text($sum)
    // A set of rows sent at once fails when one of its rows does.
    SQL execute("CREATE TABLE keyed (k INTEGER PRIMARY KEY)")
    Longint array(aKeys;3)
    aKeys{1}:=1
    aKeys{2}:=1
    aKeys{3}:=2
    vODBCError:=0
    SQL bind parameter(aKeys;1)
    SQL execute("INSERT INTO keyed VALUES (?)")
    vKeyed:=Value to text(OK)+" "+Value to text(vODBCError)
    SQL cancel load
    // A statement with a result gives the rows of each row of its
    // parameters in turn (a row that finds none gives none): run row by
    // row, or sent as one set to a driver that gives a result per row.
    Longint array(aWanted;3)
    aWanted{1}:=30
    aWanted{2}:=99
    aWanted{3}:=10
    Text array(aFound;0)
    SQL bind parameter(aWanted;1)
    SQL execute("SELECT name FROM many WHERE n = ?";aFound)
    SQL load rows(-1)
    vMany:=vMany+" "+Value to text(Array size(aFound))+" "+aFound{1}+" "+aFound{2}
    vMoreAfter:=SQL end of result
    SQL cancel load
    // Parameters of different row counts, and an empty parameter set.
    Longint array(aTen;10)
    Longint array(aTwelve;12)
    vODBCError:=0
    SQL bind parameter(aTen;1)
    SQL bind parameter(aTwelve;1)
    SQL execute("INSERT INTO many VALUES ('x', ?), ('y', ?)")
    vRowErrors:=Value to text(OK)+" "+Value to text(vODBCError)
    SQL cancel load
    Longint array(aNone;0)
    vODBCError:=0
    SQL bind parameter(aNone;1)
    SQL execute("INSERT INTO many VALUES ('z', ?)")
    vRowErrors:=vRowErrors+" "+Value to text(OK)+" "+Value to text(vODBCError)
    SQL cancel load
    vODBCError:=0
    SQL bind parameter(vNeverSet;1)
    vRowErrors:=vRowErrors+" "+Value to text(vODBCError)
    SQL cancel load
    $count:=0
    SQL execute("SELECT count(*) FROM many";$count)
    SQL load rows(1)
    SQL cancel load
    vRowErrors:=vRowErrors+" "+Value to text($count)
    // BLOBs go as bytes and come back as bytes; times as times.
    $binType:="BLOB"
    If($dsn#"KQ Lite")
        $binType:="BYTEA"
    End if
    SQL execute("CREATE TABLE bins (b "+$binType+", t TIME)")
    Text to BLOB("head";vBin;3)
    Set BLOB size(vBin;5000;0)
    Text to BLOB("tail";vBin;3;*)
    vWhen:=Text to time("13:45:30")
    SQL execute("INSERT INTO bins VALUES (<<vBin>>, <<vWhen>>)")
    Set BLOB size($back;0)
    $whenBack:=Text to time("00:00:01")
    SQL execute("SELECT b, t FROM bins";$back;$whenBack)
    SQL load rows(1)
    SQL cancel load
    $at:=0
    $head:=BLOB to text($back;3;$at;4)
    $at:=5000
    $tail:=BLOB to text($back;3;$at;4)
    vBins:=Value to text(BLOB size($back))+" "+$head+" "+$tail
    If($whenBack=vWhen)
        vBins:=vBins+" same time"
    Else
        vBins:=vBins+" "+Time to text($whenBack)
    End if
    // Booleans read from texts: true when they start with T or 1.
    vB1:=False
    vB2:=True
    vB3:=False
    SQL execute("SELECT 'True', 'yes', '1'";vB1;vB2;vB3)
    SQL load rows(1)
    SQL cancel load
    vBools:=""
    If(vB1)
        vBools:="T"
    End if
    If(Not(vB2))
        vBools:=vBools+"F"
    End if
    If(vB3)
        vBools:=vBools+"T"
    End if
    // A message longer than 255 characters comes back whole.
    $long:="nowhere"
    For($i;1;300)
        $long:=$long+"x"
    End for
    If($dsn="KQ Lite")
        SQL execute("SELECT * FROM "+$long)
    Else
        SQL execute("DO $$BEGIN RAISE EXCEPTION '%', '"+$long+"'; END$$")
    End if
    SQL last error(vLongCode;vLongText;vLongState;vLongNative)
    vLong:=Value to text(vLongCode)+" "+Value to text(Text length(vLongText)>300)
    SQL cancel load
    // A value that comes back through an output parameter.
    vTwice:="none"
    If($dsn#"KQ Lite")
        $function:="CREATE FUNCTION twice(IN a integer, OUT b integer)"
        SQL execute($function+" LANGUAGE sql AS 'SELECT a * 2'")
        vTwice:=0
        vBase:=21
        SQL bind parameter(vBase;1)
        SQL bind parameter(vTwice;4)
        SQL execute("{call twice(?, ?)}")
        SQL cancel load
    End if
    SQL disconnect
    vODBCError:=0
    SQL load rows(1)
    vAfter:=Value to text(OK)+" "+Value to text(vODBCError)
    Install error handler("")
    Quit
end method

table Travellers
    field Name alpha length 40
    field City alpha length 30
    field Amount real
    field Tally longint
    field Born date
    field Seen time
end

table Keepsakes
    field Label alpha length 20
    field Data blob
    field Photo picture
end

method "Traveller"
    Prepare new record([Travellers])
    [Travellers]Name:=$1
    [Travellers]City:=$2
    [Travellers]Amount:=$3
    [Travellers]Tally:=$4
    [Travellers]Born:=$5
    Save record([Travellers])
end method

method "Travellers dump"
    Select all records([Travellers])
    Sort by fields([Travellers]Tally)
    $dump:=Value to text(Records in table([Travellers]))
    First record([Travellers])
    For($i;1;Records in selection([Travellers]))
        $dump:=$dump+"{"+[Travellers]Name+"|"+[Travellers]City+"|"+Value to text([Travellers]Amount)+"|"+Value to text([Travellers]Tally)+"|"+Value to text([Travellers]Born)+"}"
        Next record([Travellers])
    End for
    $0:=$dump
end method

method "ODBC transfer"
    Install error handler("Catch odbc error")
    Document to BLOB(Temporary folder+"kq-odbc-dsn";$blob)
    $dsn:=BLOB to text($blob;3)
    SQL connect($dsn;"";"")
    $create:="CREATE TABLE travellers (name VARCHAR(40), city VARCHAR(30), "
    SQL execute($create+"amount DOUBLE PRECISION, tally INTEGER, born DATE)")
    Traveller("Jos"+Character(142)+" M"+Character(159)+"ller";"Z"+Character(159)+"rich";1234.5;1;Text to date("5/17/1990"))
    Traveller("O'Brien; "+Character(34)+"the one"+Character(34);"<&>";-0.25;2;Text to date("12/31/1999"))
    Traveller("";"";0;3;Text to date("0/0/0"))
    Traveller("L234567890L234567890L234567890L2345678";"@home";3.125;2147483647;Text to date("2/29/2024"))
    vOut:=Travellers dump
    Select all records([Travellers])
    Set BLOB size($settings;0)
    Export through SQL([Travellers];"travellers";$settings)
    vExported:=Value to text(OK)+" "+Value to text(BLOB size($settings))
    Select all records([Travellers])
    Delete selection([Travellers])
    Set BLOB size($found;0)
    Import through SQL([Travellers];"travellers";$found)
    vImportedOK:=Value to text(OK)
    vBack:=Travellers dump
    vODBCError:=0
    Select all records([Travellers])
    Export through SQL([Travellers];"travellers"+Character(34)+"; DROP TABLE travellers; --";$settings)
    vSmuggled:=Value to text(OK)+" "+Value to text(vODBCError)+" "+Value to text(Records in table([Travellers]))
    // A time stamp gives its day to a date field, a time its time.
    $stamped:="CREATE TABLE stamped (name VARCHAR(40), city VARCHAR(30), "
    SQL execute($stamped+"amount DOUBLE PRECISION, tally INTEGER, born TIMESTAMP, seen TIME)")
    $stamped:="INSERT INTO stamped VALUES ('S', 'T', 1.5, 8, "
    SQL execute($stamped+"'2024-02-29 10:11:12', '13:45:30')")
    Select all records([Travellers])
    Delete selection([Travellers])
    Set BLOB size($stamps;0)
    Import through SQL([Travellers];"stamped";$stamps)
    Select all records([Travellers])
    vStamped:=Value to text(OK)+" "+Value to text(Records in selection([Travellers]))+" "+Value to text([Travellers]Born=Text to date("2/29/2024"))+" "+Value to text([Travellers]Seen=Text to time("13:45:30"))
    Delete selection([Travellers])
    Import through SQL([Travellers];"travellers";$found)
    vODBCError:=0
    Import through SQL([Travellers];"nowhere";$found)
    vNowhere:=Value to text(OK)+" "+Value to text(vODBCError)+" "+Value to text(Records in table([Travellers]))
    // A table without dates travels in chunks.
    SQL execute("CREATE TABLE folks_remote (name VARCHAR(40), age INTEGER)")
    For($i;1;120)
        Prepare new record([Folks])
        [Folks]Name:="F"+Character(138)+Value to text($i)
        [Folks]Age:=$i*7
        Save record([Folks])
    End for
    Select all records([Folks])
    Set BLOB size($folks;0)
    Export through SQL([Folks];"folks_remote";$folks)
    $sum:=0
    SQL execute("SELECT sum(age) FROM folks_remote";$sum)
    SQL load rows(1)
    vFolksOut:=Value to text(OK)+" "+Value to text($sum)
    SQL cancel load
    Select all records([Folks])
    Delete selection([Folks])
    Import through SQL([Folks];"folks_remote";$folks)
    vFolksBack:=Value to text(OK)+" "+Value to text(Records in table([Folks]))
    Select all records([Folks])
    Sort by fields([Folks]Age)
    Go to selected record([Folks];20)
    vFolksName:=[Folks]Name
    // Pictures and BLOBs travel as their bytes, both ways.
    $binType:="BLOB"
    If($dsn#"KQ Lite")
        $binType:="BYTEA"
    End if
    $keepsakes:="(label VARCHAR(20), data "+$binType+", photo "+$binType+")"
    SQL execute("CREATE TABLE keepsakes "+$keepsakes)
    Text to BLOB("head";vBin;3)
    Set BLOB size(vBin;3000;0)
    Text to BLOB("tail";vBin;3;*)
    vLabel:="one"
    SQL execute("INSERT INTO keepsakes VALUES (<<vLabel>>, <<vBin>>, <<vBin>>)")
    Set BLOB size($keep;0)
    Import through SQL([Keepsakes];"keepsakes";$keep)
    vKept:=Value to text(OK)
    Select all records([Keepsakes])
    First record([Keepsakes])
    $data:=[Keepsakes]Data
    $at:=3000
    vKept:=vKept+" "+Value to text(Records in selection([Keepsakes]))+" "+Value to text(BLOB size($data))
    vKept:=vKept+" "+BLOB to text($data;3;$at;4)
    // Rows loaded into a BLOB and a picture field take the columns' bytes.
    SQL execute("SELECT label, data, photo FROM keepsakes";[Keepsakes]Label;[Keepsakes]Data;[Keepsakes]Photo)
    SQL load rows(-1)
    vLoadedBytes:=Value to text(OK)+" "+Value to text(Records in selection([Keepsakes]))
    First record([Keepsakes])
    $data:=[Keepsakes]Data
    $at:=3000
    vLoadedBytes:=vLoadedBytes+" "+[Keepsakes]Label+" "+Value to text(BLOB size($data))+" "+BLOB to text($data;3;$at;4)
    SQL cancel load
    SQL execute("CREATE TABLE keepsakes_out "+$keepsakes)
    Set BLOB size($keepOut;0)
    Export through SQL([Keepsakes];"keepsakes_out";$keepOut)
    vKept:=vKept+" "+Value to text(OK)
    vSizes:=""
    SQL execute("SELECT length(data) || ' ' || length(photo) FROM keepsakes_out";vSizes)
    SQL load rows(1)
    SQL cancel load
    vKept:=vKept+" "+vSizes
    SQL disconnect
    Install error handler("")
    Quit
end method

method "ODBC child"
    Document to BLOB(Temporary folder+"kq-odbc-dsn";$blob)
    $dsn:=BLOB to text($blob;3)
    SQL connect($dsn;"";"")
    SQL execute("INSERT INTO ended SELECT pg_backend_pid()")
end method

method "ODBC process end"
    Document to BLOB(Temporary folder+"kq-odbc-dsn";$blob)
    $dsn:=BLOB to text($blob;3)
    SQL connect($dsn;"";"")
    SQL execute("CREATE TABLE ended (pid INTEGER)")
    $child:=New process("ODBC child";64000;"ODBC child")
    While(Process state($child)>=0)
        Delay process(Current process;1)
    End while
    vChildPid:=0
    SQL execute("SELECT pid FROM ended";vChildPid)
    SQL load rows(1)
    SQL cancel load
    $left:=1
    $tries:=0
    While(($left>0)&($tries<1000))
        $ask:="SELECT count(*) FROM pg_stat_activity "
        SQL execute($ask+"WHERE pid IN (SELECT pid FROM ended)";$left)
        SQL load rows(1)
        SQL cancel load
        If($left>0)
            Delay process(Current process;6)
        End if
        $tries:=$tries+1
    End while
    vChildLeft:=$left
    SQL disconnect
    Quit
end method

user OdbcEnder password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "ODBC process end"
user OdbcMover password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "ODBC transfer"
user OdbcUser password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "ODBC check"
)kq";

// Each test writes the driver manager's configuration, starts the client once as a user whose
// start-up method does all the work, and then compares the variables the client printed with
// expected texts. The method names the data source from a small file, so the same language code
// runs against both drivers. The shared Expect functions hold what must be equal for SQLite and
// PostgreSQL; what differs is passed in or checked in the test itself. A check on a variable
// therefore has to be read together with the method in kODBCStructure that sets it.
class ODBCCommandsTest : public ServedSampleTest {
protected:
    // The constructor runs before SetUp in Google Test, so the structure text and the start mode
    // are in place for any set-up step that reads them.
    ODBCCommandsTest()
    {
        fStructureOptions = kODBCStructure;
        fQuickStart = true;
    }

    // Runs the method against the data source of the odbc.ini entry given.
    // Runs the method against the data source. withoutLeakCheck: the
    // driver keeps allocations of its own past its unloading, which the
    // program's leak check would take for the program's (the other
    // driver's run checks the same code of ours for leaks).
    std::string RunAgainst(const std::string& dsn, const std::string& entry, bool withoutLeakCheck = false,
        const std::string& user = "OdbcUser")
    {
        // The names in brackets are what the Driver= line of an odbc.ini entry refers to, so they
        // have to match the entries the tests pass in. Each stream here is a temporary that is
        // closed at the end of its statement, which puts the file on disk before the client
        // starts.
        std::ofstream(fFolder + "/odbcinst.ini")
            << "[KQ SQLite]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
            << "[KQ PostgreSQL]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so\n";
        // The section name is the same dsn that goes into kq-odbc-dsn below; the method connects
        // by that name, so the two have to agree to the letter.
        std::ofstream(fFolder + "/odbc.ini") << "[" << dsn << "]\n" << entry;
        // The methods look for their file under the language's Temporary folder, and an output
        // stream does not create missing folders. A folder that is already there is no error.
        std::filesystem::create_directories(fFolder + "/tmp");
        // No line break is written after the name: the method takes the whole file as the name and
        // also compares it with "KQ Lite" to choose column types and statements. With a line break
        // added, a SQLite run would take the PostgreSQL branches, for example BYTEA in place of
        // BLOB.
        std::ofstream(fFolder + "/tmp/kq-odbc-dsn") << dsn;
        // For unixODBC, ODBCINI is the path of a file, while ODBCSYSINI is the folder in which
        // odbcinst.ini is looked up. Setting both keeps the run on the files written here instead
        // of the machine's own configuration.
        std::vector<std::string> environment = {"ODBCINI=" + fFolder + "/odbc.ini", "ODBCSYSINI=" + fFolder};
        // The names, with their equals sign, of the variables the environment list sets. The two
        // lists grow together in the branches below; a variable added to one belongs in the other
        // as well.
        std::vector<std::string> dropped = {"ODBCINI=", "ODBCSYSINI="};
        if (withoutLeakCheck) {
            const char* inherited = std::getenv("ASAN_OPTIONS");
            // The caller's own options stay and ours goes last, since the sanitizer lets a later
            // setting override an earlier one. An inherited "abort_on_error=1" gives
            // "abort_on_error=1:detect_leaks=0"; with nothing inherited, or an empty value, there
            // is no leading colon.
            environment.push_back("ASAN_OPTIONS="
                + (inherited != nullptr && *inherited != 0 ? std::string(inherited) + ":" : std::string())
                + "detect_leaks=0");
            dropped.push_back("ASAN_OPTIONS=");
        } else {
            // What the loaded driver keeps is the driver's.
            std::ofstream(fFolder + "/drivers.supp") << "leak:psqlodbca\n";
            const char* inherited = std::getenv("LSAN_OPTIONS");
            // The leak check stays on here. The suppression pattern is matched as a part of the
            // module, function or source name in a leak's stack, so "psqlodbca" covers allocations
            // made in psqlodbca.so, while leaks whose stack does not pass through it are still
            // reported.
            environment.push_back("LSAN_OPTIONS="
                + (inherited != nullptr && *inherited != 0 ? std::string(inherited) + ":" : std::string())
                + "suppressions=" + fFolder + "/drivers.supp");
            dropped.push_back("LSAN_OPTIONS=");
        }
        // Starts at a failing value, so a run that never sets the status does not pass as a clean
        // exit.
        int32_t status = -1;
        // The user chooses the work: OdbcUser starts "ODBC check", OdbcMover "ODBC transfer" and
        // OdbcEnder "ODBC process end". All three are declared with the same password entry, so
        // one password serves here. The methods end with Quit, which is why no input is sent to
        // the client.
        const std::string output = RunClient(user, "alice-pw", &status, environment, dropped);
        // These checks do not stop the test: the output is still returned, and the caller's
        // comparisons then show how far the method came. Google Test's ASSERT macros could not be
        // used here anyway, as they need a function that returns void.
        EXPECT_EQ(status, 0) << output;
        // The check and transfer methods install "Catch odbc error" before they provoke failures,
        // so even their deliberate errors have to leave this text out of the output.
        EXPECT_EQ(output.find("language error"), std::string::npos) << output;
        return output;
    }

    // Gives the text the client printed for a variable, taken from the first line that carries it.
    // A missing variable gives a marker with its name, so a failed comparison says which one was
    // never set.
    static std::string Variable(const std::string& output, const std::string& name)
    {
        // The " = " belongs to the key so that a name does not match a longer one that begins with
        // it: "vBad = " passes over the line of vBadOK.
        const std::string key = "kqclient: variable " + name + " = ";
        const size_t at = output.find(key);
        if (at == std::string::npos)
            return "<" + name + " not set>";
        const size_t end = output.find('\n', at);
        // For "kqclient: variable vAfter = 0 9902" at the start of the output, the key is 28
        // characters and the line break stands at 34, which leaves 6 characters, "0 9902". If no
        // line break follows, the length is far too large and substr cuts it to the rest of the
        // output.
        return output.substr(at + key.size(), end - at - key.size());
    }

    // What both drivers must give.
    static void ExpectTheCommandsWork(const std::string& output, const std::string& missingTableState)
    {
        EXPECT_EQ(Variable(output, "vConnectOK"), "1") << output;
        // The method copies OK once, after the third INSERT. That the two before it went in as
        // well is shown by vAll, which counts three rows.
        EXPECT_EQ(Variable(output, "vWrittenOK"), "1") << output;
        // Ordered by age the rows are 7, 41 and 99, and loading one row gives the youngest. The
        // doubled quote of the SQL literal comes back as one, and the semicolon and braces inside
        // the literal have to pass through the client and the driver untouched.
        EXPECT_EQ(Variable(output, "vFirst"), "O'Brien; {x}|7|-0.25") << output;
        // Loading -1 rows takes all that remain. With plain variables as targets each row
        // overwrites the one before, so the last row, 99, is what stays.
        EXPECT_EQ(Variable(output, "vLast"), "Zed|99") << output;
        // SQL end of result is asked twice: after the first of three rows it has to say there are
        // more, after the remaining two that the end is reached.
        EXPECT_EQ(Variable(output, "vEnds"), "more end") << output;
        // The same rows loaded into arrays: both start with size 0 and grow to one element per
        // row. The method builds the letters from Mac character codes, 142 for e acute and 159 for
        // u umlaut, and the client prints them as UTF-8, hence the two-byte sequences.
        EXPECT_EQ(Variable(output, "vAll"),
            "3|O'Brien; {x}|Jos\xC3\xA9 M\xC3\xBCller|Zed|99")
            << output;
        // OK is copied straight after the SELECT on the table that does not exist, before SQL last
        // error runs.
        EXPECT_EQ(Variable(output, "vBadOK"), "0");
        // The same code has to arrive by two ways: the first number comes from SQL last error, the
        // second from ERROR as the installed handler saw it. The method sets vODBCError to 0
        // before the statement, so the second cannot be left over from an earlier failure.
        EXPECT_EQ(Variable(output, "vBad"), "9900 9900");
        // The state is the driver's own, and the two drivers report a missing table differently,
        // so the caller gives the expected one.
        EXPECT_EQ(Variable(output, "vState"), missingTableState);
        // The wording also differs between the drivers; what both must do is name the table.
        EXPECT_NE(Variable(output, "vText").find("nowhere"), std::string::npos) << Variable(output, "vText");
        // Variables named in the statement and bound by the bind command
        // are its parameters; a quoted literal keeps its marks.
        EXPECT_EQ(Variable(output, "vBound"), "3 50 Ann\xC3\xA4") << output;
        // Fields as targets: each row a new record, the records the
        // selection in the rows' order; a variable after a field is
        // refused.
        EXPECT_EQ(Variable(output, "vFields"), "3 Zed 99 Jos\xC3\xA9 M\xC3\xBCller 3") << output;
        // The code is read with SQL last error directly after the statement that mixes [Folks]Name
        // and vAge as targets.
        EXPECT_EQ(Variable(output, "vMixed"), "9911");
        // The records go back out, their fields named in the statement.
        EXPECT_EQ(Variable(output, "vCopied"), "3 Jos\xC3\xA9 M\xC3\xBCller/41 Ann\xC3\xA4/50 Zed/99") << output;
        // Option 2, the most rows a statement gives, set from -1 to 1;
        // option 7 does not exist.
        EXPECT_EQ(Variable(output, "vOptions"), "1 1 9904 0");
        // Parameter sets: three rows of arrays insert three rows; three
        // rows of a selecting statement give the rows of each, in their
        // order (the second finds none); different row counts 9908, no rows 9913, a variable
        // without a value 9905, and nothing inserted by them.
        EXPECT_EQ(Variable(output, "vMany"), "1 60 2 n\xC3\xA4" "3 n\xC3\xA4" "1") << output;
        // All three parameter rows are used up after loading -1 rows, including the middle one
        // that found nothing. The variable itself is a Boolean and is printed as "True"; Booleans
        // that pass through Value to text, as in vLong, show as 1.
        EXPECT_EQ(Variable(output, "vMoreAfter"), "True") << output;
        // The keys sent are 1, 1 and 2, so the second row breaks the primary key. The statement as
        // a whole has to report failure, although the first row alone would have been accepted.
        EXPECT_EQ(Variable(output, "vKeyed"), "0 9900") << output;
        // The pairs are OK and the error code: arrays of 10 and 12 elements, then an array of
        // none. The 9905 stands alone because it comes from the bind command itself, before any
        // statement runs. The last 3 is the row count of the table, the same three rows the first
        // array insert made.
        EXPECT_EQ(Variable(output, "vRowErrors"), "0 9908 0 9913 9905 3") << output;
        // The BLOB is "head", filled with zero bytes up to 5000, then "tail": 5004 bytes. The
        // zeros in the middle would cut it short if it were handled as a terminated text, which is
        // why the tail is read back at offset 5000. The time variable starts at 00:00:01, so one
        // that is never filled would not compare equal.
        EXPECT_EQ(Variable(output, "vBins"), "5004 head tail same time") << output;
        // The variables start as False, True, False, the opposite of what the texts 'True', 'yes'
        // and '1' must give, so a variable left unchanged spoils the result. 'yes' counts as false
        // because it starts with neither T nor 1.
        EXPECT_EQ(Variable(output, "vBools"), "TFT") << output;
        // The name in the message is "nowhere" and 300 times "x", 307 characters, so a text longer
        // than 300 shows that it was not cut at 255. The 1 is the comparison's result as a number.
        EXPECT_EQ(Variable(output, "vLong"), "9900 1") << output;
        // No connection after the disconnect: 9902, OK 0.
        EXPECT_EQ(Variable(output, "vAfter"), "0 9902");
    }


    // A table out to the data source and back: the same records; a table
    // name that would end the statement names no table; a missing table
    // imports nothing.
    static void ExpectTheTableComesBack(const std::string& output)
    {
        // OK, and the settings the export used written into its BLOB.
        const std::string exported = Variable(output, "vExported");
        // The value is OK, a space and the size of the settings BLOB; the size is checked apart
        // because its exact value is not fixed here.
        EXPECT_EQ(exported.substr(0, 2), "1 ") << output;
        // The BLOB had size 0 before the export, so any real content comes from the export. The
        // bound is a loose one: it asks for more than a few bytes, not for a particular layout.
        EXPECT_GT(std::atoi(exported.c_str() + 2), 20) << exported;
        EXPECT_EQ(Variable(output, "vImportedOK"), "1") << output;
        // The dump starts with the number of records in the table, and the method made four.
        EXPECT_EQ(Variable(output, "vOut").substr(0, 1), "4") << output;
        // All records are deleted between the two dumps, so the second shows what the import
        // brought. The dump sorts by Tally, whose four values differ, which makes the comparison
        // independent of the order in which the driver returns rows. The records cover accents,
        // quotes, markup characters, empty texts, an empty date, a leap day and 2147483647, the
        // largest 32-bit integer.
        EXPECT_EQ(Variable(output, "vBack"), Variable(output, "vOut")) << output;
        // The export to a name holding a quote and a DROP TABLE fails with the driver's error, and
        // the four local records stay as they were.
        EXPECT_EQ(Variable(output, "vSmuggled"), "0 9900 4") << output;
        // Before this failing import the method deletes its records and imports "travellers" once
        // more. The 4 thus shows two things: the remote table outlived the DROP TABLE in the name
        // above, and the failed import neither added nor removed records.
        EXPECT_EQ(Variable(output, "vNowhere"), "0 9900 4") << output;
        // In order: OK, one record in the selection, Born equal to 2/29/2024 although the column
        // also held 10:11:12, and Seen equal to 13:45:30. The comparisons are printed as numbers,
        // 1 for true.
        EXPECT_EQ(Variable(output, "vStamped"), "1 1 1 1") << output;
        // 120 records of names and numbers, in and out in chunks.
        EXPECT_EQ(Variable(output, "vFolksOut"), "1 50820") << output;
        // The local records are deleted before the import, so the 120 are the ones that came back.
        // The sum above follows from the ages, 7 times 1 to 120: 7 * 7260 = 50820.
        EXPECT_EQ(Variable(output, "vFolksBack"), "1 120") << output;
        // Sorted by age, the twentieth record is the one made with $i = 20, age 140. The literal
        // is split because a hexadecimal escape would otherwise take the digits "20" as part of
        // itself.
        EXPECT_EQ(Variable(output, "vFolksName"), "F\xC3\xA4" "20") << output;
        // A BLOB and a picture field from binary columns and back.
        EXPECT_EQ(Variable(output, "vKept"), "1 1 3004 tail 1 3004 3004") << output;
        // The loaded row becomes a new record beside the imported one, but the selection holds
        // just the new one, hence the second 1. Its 3004 bytes are "head" filled up to 3000 and
        // then "tail", read at offset 3000. The later export sends this selection, so one row goes
        // out.
        EXPECT_EQ(Variable(output, "vLoadedBytes"), "1 1 one 3004 tail") << output;
    }
};

// The transfer through SQLite, where the method declares its binary columns as BLOB.
TEST_F(ODBCCommandsTest, ATableGoesToSQLiteAndComesBackTheSame)
{
    // SQLite creates the file when it is first opened, so the method starts with an empty database
    // and its CREATE TABLE statements find no older tables.
    const std::string database = fFolder + "/odbc.sqlite";
    const std::string output = RunAgainst("KQ Lite", "Driver=KQ SQLite\nDatabase=" + database + "\n",
        /*withoutLeakCheck=*/true, "OdbcMover");
    ExpectTheTableComesBack(output);
}

// The same transfer through PostgreSQL, and afterwards a look at the remote tables by another way
// than ODBC. An export and import that made the same mistake in both directions would still give
// equal dumps; the queries below would show it.
TEST_F(ODBCCommandsTest, ATableGoesToPostgreSQLAndComesBackTheSame)
{
    std::string why;
    kqtest::PgTestCluster* cluster = kqtest::PgTestCluster::Shared(&why);
    // Without a cluster there is nothing to connect to, so the test stops here and gives the
    // reason. The cluster is shared between tests and is not released by them.
    ASSERT_NE(cluster, nullptr) << why;
    // A database of its own for this test: the methods create tables under fixed names, which
    // would collide if two tests used the same one.
    const std::string url = cluster->NewDatabase();
    ASSERT_FALSE(url.empty());
    const std::string name = url.substr(std::string("postgresql:///").size(), url.find('?') - 14);
    // A server name that is a folder path makes the PostgreSQL client library connect through the
    // socket there. The ANSI driver passes single-byte text, and the WIN1252 setting tells the
    // server how to read it, so that accented letters are stored as the letters meant. The false
    // is spelled out just to reach the user argument.
    const std::string output = RunAgainst("KQ Postgres",
        "Driver=KQ PostgreSQL\nServername=" + cluster->SocketFolder() + "\nPort=" + std::to_string(cluster->Port())
            + "\nDatabase=" + name + "\nUsername=postgres\nConnSettings=SET client_encoding TO 'WIN1252'\n",
        false, "OdbcMover");
    ExpectTheTableComesBack(output);
    // The rows in the data source, typed: the dates as dates, the null one
    // as NULL, the letters as the server holds them.
    EXPECT_EQ(cluster->Query(url, "SELECT count(*) FROM travellers WHERE born IS NULL"), "1");
    // The method writes its dates month first, 5/17/1990; read from a typed date column the day
    // and month have to be in the right places.
    EXPECT_EQ(cluster->Query(url, "SELECT born FROM travellers WHERE tally = 1"), "1990-05-17");
    // The query returns UTF-8, so the u umlaut, one byte on the ODBC connection, is two bytes
    // here.
    EXPECT_EQ(cluster->Query(url, "SELECT city FROM travellers WHERE tally = 1"), "Z\xC3\xBCrich");
    EXPECT_EQ(cluster->Query(url, "SELECT amount FROM travellers WHERE tally = 2"), "-0.25");
    // The picture's and the BLOB's bytes went out as they came in.
    EXPECT_EQ(cluster->Query(url,
                  "SELECT count(*) FROM keepsakes k, keepsakes_out o WHERE k.data = o.data AND k.photo = o.photo"),
        "1");
    // A single value as the answer also shows that keepsakes_out has one row, although the local
    // table held two records when the export ran.
    EXPECT_EQ(cluster->Query(url, "SELECT length(photo) FROM keepsakes_out"), "3004");
}

// The command check with the default user, whose start-up method is "ODBC check".
TEST_F(ODBCCommandsTest, TheCommandsWorkThroughSQLite)
{
    const std::string database = fFolder + "/odbc.sqlite";
    const std::string output =
        RunAgainst("KQ Lite", "Driver=KQ SQLite\nDatabase=" + database + "\n", /*withoutLeakCheck=*/true);
    // This driver reports a missing table with the general error state.
    ExpectTheCommandsWork(output, "HY000");
    // The method calls a function with an output parameter only when the data source is not "KQ
    // Lite", so the starting text has to be still there.
    EXPECT_EQ(Variable(output, "vTwice"), "none") << output;
}

// The same method as in the SQLite run, with the branches for a server added: BYTEA columns, an
// error raised by a DO block and a function with an output parameter.
TEST_F(ODBCCommandsTest, TheCommandsWorkThroughPostgreSQL)
{
    std::string why;
    kqtest::PgTestCluster* cluster = kqtest::PgTestCluster::Shared(&why);
    ASSERT_NE(cluster, nullptr) << why;
    const std::string url = cluster->NewDatabase();
    ASSERT_FALSE(url.empty());
    const std::string name = url.substr(std::string("postgresql:///").size(), url.find('?') - 14);
    // The last two arguments are left at their defaults: the leak check stays on and OdbcUser runs
    // the method.
    const std::string output = RunAgainst("KQ Postgres",
        "Driver=KQ PostgreSQL\nServername=" + cluster->SocketFolder() + "\nPort=" + std::to_string(cluster->Port())
            + "\nDatabase=" + name + "\nUsername=postgres\nConnSettings=SET client_encoding TO 'WIN1252'\n");
    // 42P01 is PostgreSQL's state for an undefined table.
    ExpectTheCommandsWork(output, "42P01");
    // The function's value came back into the variable bound for output.
    EXPECT_EQ(Variable(output, "vTwice"), "42") << output;
    // The rows are in the database, the letters as ANSI.
    EXPECT_EQ(cluster->Query(url, "SELECT count(*) FROM people"), "4");
    // The client has ended by now, so this separate connection sees what was really committed. The
    // row is the one sent through the parameters <<vNewName>> and <<vNewAge>>, and the fourth of
    // the count above.
    EXPECT_EQ(cluster->Query(url, "SELECT age FROM people WHERE name = 'Ann\xC3\xA4'"), "50");
}

// A process that connects and ends closes its connection with it: the
// server's session of that connection ends while the program goes on.
TEST_F(ODBCCommandsTest, AProcessThatEndsClosesItsConnection)
{
    std::string why;
    kqtest::PgTestCluster* cluster = kqtest::PgTestCluster::Shared(&why);
    ASSERT_NE(cluster, nullptr) << why;
    const std::string url = cluster->NewDatabase();
    ASSERT_FALSE(url.empty());
    const std::string name = url.substr(std::string("postgresql:///").size(), url.find('?') - 14);
    // No encoding is set here, as the statements of "ODBC process end" hold plain ASCII and
    // numbers.
    const std::string output = RunAgainst("KQ Postgres",
        "Driver=KQ PostgreSQL\nServername=" + cluster->SocketFolder() + "\nPort=" + std::to_string(cluster->Port())
            + "\nDatabase=" + name + "\nUsername=postgres\n",
        false, "OdbcEnder");
    // The child process stores its own server session's number in the table "ended" and the parent
    // reads it back into a variable that starts at 0. Another value shows that the child did
    // connect, without which the next check would prove nothing.
    EXPECT_NE(Variable(output, "vChildPid"), "0") << output;
    // The parent keeps its own connection open and counts the sessions listed in "ended" that the
    // server still shows, up to 1000 times with a short delay between. Its own session is not in
    // that table and so is not counted. Asking repeatedly is needed because the server may take a
    // moment to drop a session after the client closes it.
    EXPECT_EQ(Variable(output, "vChildLeft"), "0") << output;
}

} // namespace odbccommandstest
