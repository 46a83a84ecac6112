// The order book's whole start-up battery in one run of the built kqclient
// against the built kqserver: every check runs (the costliest four too),
// each leaves what it computed, and none meets a language or runtime error.
// The tests of each check's commands run that check alone, with the
// fixture's RunOnlyChecks.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace startup_battery_test {

class StartupBatteryTest : public ServedSampleTest {
protected:
    // Every check of the battery, none skipped.
    StartupBatteryTest() { fSkippedChecks.clear(); }
};

struct CheckResult {
    const char* check;
    std::vector<std::string> lines;
};

// The checks that compute something with no file of the test's asking,
// each with lines of what it computed (their own tests read the rest). The
// others (the toolbar's, and those a file in the temporary folder asks for)
// show only that they meet no error.
TEST_F(StartupBatteryTest, EveryCheckRunsAndLeavesItsResult)
{
    const std::vector<CheckResult> results = {
        {"WiringCheck", {"variable vSemaphore = obtained", "variable vSpareAfterRelease = free"}},
        {"FieldCheck", {"variable vCityName = Oslo", "variable vCityNumber = 43"}},
        {"VariablesCheck", {"variable vMethodName = VariablesCheck", "variable vPointedField = 3/2 Total Quantity"}},
        {"FunctionsCheck", {"variable vCased = KQclient", "variable vClock = 13:05:09"}},
        {"TablesCheck", {"variable vFieldModesOK = 1", "variable vLineFields = Item,Quantity,Price"}},
        {"RequestsCheck", {"variable vLookInput = 1", "variable vLookUnchanged = 5"}},
        {"ErrorHandlerCheck", {"variable vAfterError = the method went on", "variable vHandler = Catch error"}},
        {"FormCheck", {"variable vFormTitle = Customer card", "variable vTotal = 1234.5"}},
        {"DataCommandsCheck", {"variable vDataAll = 4", "variable vDataByField = 2"}},
        {"PictureCheck", {"variable vBackSize = True", "variable vJpegChanged = True"}},
        {"SetsCheck", {"variable vSetsAdded = 3", "variable vSetsBoth = 3"}},
        {"SpellingCheck", {"variable vSpellEnglish = 1", "variable vSpellUnknown = 0"}},
        {"ListBoxCheck", {"variable vLbOrder = Carol,Alice,Eve,Bob,Dave"}},
        {"DialogsCheck", {"variable vConfirmOK = 0", "variable vRequestOK = 0"}},
        {"ProcessesCheck", {"variable vProcCountChanged = yes", "variable vProcCountHalfInTime = yes"}},
        {"OutsideCheck", {"variable vCatBig = 15000", "variable vEchoLast = 10"}},
        {"SerialCheck", {"variable vSerialClosed = 1", "variable vSerialOpened = 0"}},
        {"BlobsCheck", {"variable vBlobBytes = 6", "variable vBlobInteger = -2"}},
        {"VarDeclCheck", {"variable vDeclCut = abc", "variable vDeclEcho = 42"}},
        {"InterpreterCheck", {"variable vCountDown = 110", "variable vModSum = 486703"}},
        {"PluginCheck", {"variable vOleAnswer = -2147221008", "variable vPlugMissing = -9939"}},
        {"HierListCheck", {"variable vHlAll = 5", "variable vHlChoices = 5"}},
        {"ClipboardCheck", {"variable vClipCleared = -102", "variable vClipPictureKept = 60"}},
        {"PrintCheck", {"variable vBand = 50", "variable vBreakLevel = 2"}},
        {"WindowsCheck", {"variable vWinCloseError = 69", "variable vWinDepth = 32/1"}},
        {"RecordsCheck", {"variable vRecArrays = 4", "variable vRecAverage = 25"}},
        {"SubrecordsCheck", {"variable vSubBack = Figs", "variable vSubCount = 4"}},
        {"ResourcesCheck", {"variable vBase64 = Tm9y", "variable vBase64Back = Nor"}},
        {"ContextCheck", {"variable vBackupOK = 1", "variable vContextErrors = 16,1,-50,"}},
        {"QuerySettingsCheck", {"variable vDpConnections = 100000", "variable vDpLogOn = 1"}},
        {"ShellResourcesCheck", {"variable vShellResCount = 23", "variable vShellResFound = 1"}},
    };
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    for (const CheckResult& result : results)
        for (const std::string& line : result.lines)
            EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << result.check << ": " << line;
    EXPECT_NE(output.find("kqclient: start-up method On Startup ran (error 0)\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace startup_battery_test
