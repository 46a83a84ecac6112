// The built kqclient, headless, against the built kqserver serving the
// sample: its start-up method "FunctionsCheck" computes with the numeric,
// string and date functions, and the program prints what it found.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class FunctionsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    FunctionsTest() { RunOnlyChecks({"FunctionsCheck", "TablesCheck", "PictureCheck", "ContextCheck"}); }
};

TEST_F(FunctionsTest, TheSampleComputesWithNumbersTextsAndDates)
{
    // The system's log is a socket of the test's own: what the program
    // writes there arrives as datagrams.
    const std::string logPath = fFolder + "/log.socket";
    const int log = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(log, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(logPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, logPath.c_str(), logPath.size() + 1);
    ASSERT_EQ(bind(log, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"KQ_SYSLOG_SOCKET=" + logPath});
    ASSERT_EQ(status, 0) << output;
    std::vector<std::string> events;
    char datagram[2048];
    for (ssize_t n; (n = recv(log, datagram, sizeof datagram, 0)) > 0;)
        events.emplace_back(datagram, size_t(n));
    close(log);
    // The opening is a notice, the method's event a warning; both under the
    // program's name.
    const auto logged = [&](const std::string& priority, const std::string& text) {
        for (const std::string& event : events)
            if (event.rfind(priority, 0) == 0 && event.find(" kqclient[") != std::string::npos
                && event.size() >= text.size() && event.compare(event.size() - text.size(), text.size(), text) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(logged("<13>", "]: database opened: Sample")) << events.size();
    EXPECT_TRUE(logged("<12>", "]: Functions checked")) << events.size();
    const char* const lines[] = {
        "variable vRound = 2.68",
        "variable vTruncate = -1.3",
        "variable vModulo = -1",
        "variable vLog = 2",
        "variable vLabel = x4",
        "variable vSpaced = a b",
        "variable vReplaced = bxxnxxna",
        "variable vCased = KQclient",
        // Case through the system script's transliteration; a Roman system
        // has no two-byte forms, so that conversion gives an empty text.
        "variable vTransliterated = KQ CLIENT/",
        "variable vFound = 3",
        "variable vNumber = 25",
        "variable vLeapDay = 29",
        "variable vDays = 29",
        "variable vWeekday = 3",
        "variable vThisCentury = True",
        "variable vClock = 13:05:09",
        // The system and text-conversion commands.
        "variable vRoot = 1.5",
        "variable vCommand = Square root/",
        "variable vWindows = 7",
        "variable vMacBack = True",
        "variable vIsoCode = 233",
        "variable vIsoBack = 142",
        "variable vKind = 4",
        "variable vVersion = F0010808",
        "variable vAttribute = 0",
        "variable vSystem = 4160",
        "variable vShortSelector = -1",
        "variable vStructureName = Sample",
        "variable vNoSegment = ",
        "variable vSegments = 1",
        "variable vLogFile = ",
        "variable vLogOK = 0",
        "variable vCompiled = False",
        "variable vTicking = True",
        "variable vProgram = True",
        // The installed font families, by number and name.
        "variable vFontsListed = True",
        "variable vSansName = Liberation Sans",
        "variable vNoFont = 0",
        "variable vLocalFolderOK = 1",
        "variable vPlatform = 3",
    };
    for (const char* line : lines)
        EXPECT_NE(output.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    // The data file's name comes from the server: the records' file it
    // keeps in the sample's folder.
    const size_t data = output.find("kqclient: variable vDataFile = ");
    ASSERT_NE(data, std::string::npos) << output;
    const std::string name = output.substr(data, output.find('\n', data) - data);
    EXPECT_NE(name.find("/Records.sqlite"), std::string::npos) << name;
}

// "TablesCheck" lists the sample's tables and a subtable's fields, gives
// the cities' fields titles of its own, and has a title list with a field
// number beyond the table refused (error 53) without a change, the
// fields of a field that holds no subtable refused (error 6), relation
// modes set on a related field and on a table (a field without relation:
// error 16; a mode outside 0 to 3: error 48), and a new record's field
// whose loaded value is still empty. The cities' table gets a title of its
// own too, and then it alone is listed.
TEST_F(FunctionsTest, TheSampleListsItsTablesAndFieldsWithTheirTitles)
{
    std::filesystem::create_directories(fFolder + "/tmp");
    std::ofstream(fFolder + "/tmp/kq-titles-check") << "titles\n";
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    const char* const lines[] = {
        "variable vTableList = Customers,Cities,Orders,Salaries",
        "variable vLineFields = Item,Quantity,Price",
        "variable vCityFields = Town=2,Code=1",
        "variable vTitleError = 53061648",
        "variable vFieldModesOK = 1",
        "variable vTableModesOK = 1",
        "variable vOldName = <>",
        "variable vCityFieldsKept = Town,Code",
        "variable vTableTitles = Towns=2;1",
    };
    for (const char* line : lines)
        EXPECT_NE(output.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << output;
}

} // namespace
