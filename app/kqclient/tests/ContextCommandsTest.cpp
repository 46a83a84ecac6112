// Commands about the running process and call, in the built kqclient
// against the built kqserver serving the sample: the start-up's
// "ContextCheck" sets and reads the process's own flag and the running
// call's event, runs statements given as text in its own frame (a local
// variable seen, a command's error reported to its error handler), makes
// the process's relations automatic and reads a relation's states. With a
// file "kq-form-check" in its temporary folder, a second process calls the
// first while it shows the customer form, and the form method cancels the
// entry on that call; then the form's methods run a timer, read the form's
// table, character, page, focused object and edited text, move to the
// second page and reject the record once when it is accepted.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace context_commands_test {

class ContextCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    ContextCommandsTest() { RunOnlyChecks({"ContextCheck"}); }

    // Runs kqclient as Alice with a file of that name in its temporary
    // folder and the script once the application environment runs; its
    // whole output.
    std::string RunChecked(const std::string& check, const std::string& script)
    {
        std::ofstream(fFolder + "/" + check) << "check\n";
        return RunScripted(script, {"TMPDIR=" + fFolder});
    }
};

const char* const kQuit = "keydown 17\nkey 81 113\nkeyup 17\n";

TEST_F(ContextCommandsTest, FlagsTextStatementsAndRelationsAnswerTheMethod)
{
    const std::vector<std::string> expected = {
        "variable vFlagSet = True",
        "variable vFlagCleared = False",
        "variable vProcessOrigin = 0",
        "variable vFrameEvent = 0",
        "variable vRunText = 42",
        "variable vAutoMany = True",
        "variable vAutoOne = False",
        "variable vAutoManyAfter = False",
        "variable vAutoOneAfter = False",
        // Made automatic by the method; the other direction as designed.
        "variable vCityMany = 3",
        "variable vCityOne = 1",
        // The structure's own: automatic many-to-one, manual one-to-many.
        "variable vCityManyDesigned = 3",
        "variable vCityOneDesigned = 2",
        // A field without a relation, a statement without its argument, a
        // log file outside the server's log folder.
        "variable vContextErrors = 16,1,-50,",
        "variable vLogRefused = 0",
        "variable vLogStarted = 1",
        "variable vLogStopped = 1",
        // The name "*" stops the log as the star does.
        "variable vLogStoppedByName = 1",
        "variable vBackupOK = 1",
        // Headless: no window.
        "variable vFrontProcess = 0",
        // The sample's structure keeps no user value.
        "variable vUserValue = 0",
        // No module maps it: the number itself.
        "variable vModuleNumber = 1000",
        // Over three order lines: quantities 2, 4, 6, prices 1.5, 0.5, 4.
        "variable vLineSum = 12",
        "variable vLineAverage = 2",
        "variable vLineMin = 0.5",
        "variable vLineMax = 6",
        "variable vLineVariance = 4",
        "variable vLineDeviation = 2",
        "variable vLineSquares = 56",
        // A field no printing accumulated.
        "variable vNoPrintVariance = 0",
    };
    ExpectOutputOnEveryRun(expected);
    // The server logged the requests between the start and the stop in its
    // folder's "Logs", and nothing outside it.
    std::ifstream log(fFolder + "/served/Logs/requests.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(" request "), std::string::npos) << logged;
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/served/outside.log"));
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/served/Logs/*"));
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/outside.log"));
    // Each run's backup is a whole copy of the records: SQLite reads it.
    int32_t backups = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fFolder + "/served/Backups")) {
        std::ifstream copy(entry.path(), std::ios::binary);
        char header[16] = {};
        copy.read(header, sizeof header);
        EXPECT_EQ(std::string(header, 15), "SQLite format 3") << entry.path();
        ++backups;
    }
    EXPECT_EQ(backups, 2);
}

TEST_F(ContextCommandsTest, TheFormsMethodsDriveTheEntryThatRuns)
{
    std::ofstream(fFolder + "/kq-form-check") << "forms\n";
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
    EXPECT_EQ(status, 0) << output;
    const std::vector<std::string> expected = {
        // Another process called the first while its form waited: the form
        // method cancelled the entry.
        "variable vOutsideCalls = 1",
        "variable vOutsideEntry = 0",
        // On load.
        "variable vFormChar = Q",
        "variable vFormTable = 1",
        "variable vPageAtLoad = 1",
        "variable vListRow = 0",
        // Self: the name field in its own method, nothing in the form's.
        "variable vSelfTable = 1",
        "variable vSelfField = 1",
        "variable vSelfInForm = 0",
        // The form's objects, page by page, with what each shows: a field
        // (table.field), a variable, or nothing (-1.0); 15 on page 1.
        "variable vFormObjectsOK = 1",
        "variable vFormObjects = @1=-1.0 @1=-1.0 @1=-1.0 @1=-1.0 @1=1.1 @1=-1.0 @1=1.2 @1=vFormTitle-1.0 "
        "@1=bSpell-1.0 @1=vTotal-1.0 @1=vAgreed-1.0 @1=-1.0 @1=-1.0 @1=-1.0 @1=bOK-1.0 @2=-1.0 @2=1.4 ",
        "variable vPageObjects = 15",
        // The Spell button's best size: its title in its font with a
        // button's margins, and capped by the widest given.
        "variable vBestFits = True",
        "variable vBestCapped = 30",
        // The timer's first tick: the name field has the focus and its text.
        "variable vEdited = Context check",
        "variable vFocusedTable = 1",
        "variable vFocusedField = 1",
        // A page asked for shows once the method hands back.
        "variable vPageAsked = 1",
        "variable vPageOnTimer = 2",
        // The accept was rejected once: the entry went on, then was cancelled.
        "variable vValidations = 1",
        "variable vPageAfterReject = 2",
        "variable vTimerTicks = 3",
        "variable vContextEntry = 0",
        // Nothing was saved.
        "variable vContextSaved = 0",
        "variable vNoFormPage = 0",
    };
    for (const std::string& line : expected)
        EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

TEST_F(ContextCommandsTest, TheEventWatcherSeesKeysAndClicksBeforeTheirProcess)
{
    // With "kq-watch-check" the start-up installs the watcher "Watch events",
    // which shows an alert for each event it sees (in its own process, with
    // a window of its own off the screen). A K typed (the button up:
    // modifiers 128); once its alert is shown, Return answers it and a click
    // where no window is follows; once that alert is shown, Return and
    // Ctrl+Q, which still reaches the shell. Each event waits for the alert
    // of the one before: an event sent while an alert is up goes to the alert.
    std::ofstream(fFolder + "/kq-watch-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}));
    const std::string shown = "kqclient: dialog shown: runAlert";
    SendInput("key 75 107\n");
    ASSERT_TRUE(ReadUntil(&client, shown, &output)) << output;
    const size_t afterKey = output.size();
    SendInput("key 13 13\nclick 600 500\n");
    ASSERT_TRUE(ReadUntil(&client, shown, &output, afterKey)) << output;
    SendInput(std::string("key 13 13\n") + kQuit);
    FinishScripted(&client, &output);
    // The watcher's method reads and writes texts with Tab and Return as
    // its delimiters.
    for (const char* line : {"alert: watched key 107 with modifiers 128 delimiters 9 13", "alert: watched a click in process"})
        EXPECT_NE(output.find(std::string("kqclient: ") + line), std::string::npos) << line << "\n" << output;
    EXPECT_LT(output.find("watched key 107"), output.find("watched a click")) << output;
}

// With "kq-first-watcher-check" a process installs the first watcher: its
// process calls the method over and over (twice at least before the check
// goes on); installed again, it keeps its one process and takes the new
// name; switched off, the name is empty and the process ends.
TEST_F(ContextCommandsTest, TheFirstWatcherCallsItsMethodInOneProcessUntilSwitchedOff)
{
    std::ofstream(fFolder + "/kq-first-watcher-check") << "check\n";
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder})) << output;
    EXPECT_TRUE(ReadUntil(&client,
        "kqclient: alert: first watcher: Count watches called yes found yes renamed 0 old name 0 off <> ended yes\n",
        &output))
        << output;
    SendInput(kQuit);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

// With "kq-settings-check" a process opens the database settings at the
// page its path names ("Keys", the seventh), then at a path no page has
// (the first page); nobody answers the dialogs here, so each ends
// cancelled. A user without the privilege gets the refusal instead.
TEST_F(ContextCommandsTest, TheSettingsOpenAtThePageAMethodNames)
{
    std::ofstream(fFolder + "/kq-settings-check") << "check\n";
    const struct {
        const char* user;
        const char* password;
        bool privileged;
    } cases[] = {{"Administrator", "admin-pw", true}, {"Alice", "alice-pw", false}};
    for (const auto& c : cases) {
        int32_t status = -1;
        const std::string output = RunClient(c.user, c.password, &status, {"TMPDIR=" + fFolder});
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("kqclient: alert: settings: OK 0 0\n"), std::string::npos) << c.user << "\n" << output;
        const size_t keys = output.find("kqclient: settings at page 7\n");
        const size_t first = output.find("kqclient: settings at page 1\n");
        const size_t refused = output.find(
            "kqclient: alert: Only the Designer and the Administrator can change the settings.\n");
        if (c.privileged) {
            EXPECT_NE(keys, std::string::npos) << output;
            EXPECT_NE(first, std::string::npos) << output;
            EXPECT_LT(keys, first) << output;
            EXPECT_EQ(refused, std::string::npos) << output;
        } else {
            EXPECT_EQ(keys, std::string::npos) << output;
            EXPECT_EQ(first, std::string::npos) << output;
            EXPECT_NE(refused, std::string::npos) << output;
        }
    }
}

// A desktop notification goes to the notifier program with its texts as
// arguments (no shell): here a script that writes them down.
TEST_F(ContextCommandsTest, ANotificationHandsItsTextsToTheNotifier)
{
    std::ofstream(fFolder + "/kq-notify-check") << "notify\n";
    const std::string notifier = fFolder + "/notifier";
    const std::string written = fFolder + "/notified.txt";
    {
        std::ofstream script(notifier);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << written << ".part' && mv '" << written << ".part' '"
               << written << "'\n";
    }
    std::filesystem::permissions(notifier, std::filesystem::perms::owner_all);
    int32_t status = -1;
    const std::string output =
        RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder, "KQ_NOTIFY_PROGRAM=" + notifier});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kqclient: variable vNotifyOK = 1\n"), std::string::npos) << output;
    // The notifier runs on by itself: wait for what it wrote (a minute at
    // most, a guard against one that never writes).
    for (int i = 0; i < 1200 && !std::filesystem::exists(written); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(written);
    const std::string arguments((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(arguments, "--expire-time\n5000\n--\nOrders\nThree orders wait\n");
}

// A process the start-up started enters a customer in the list form the
// method chose as the input form (an unknown name changed nothing before):
// the input form's method, which notes its events, never runs. Escape ends
// the entry, once the program is idle (the form's window is there).
TEST_F(ContextCommandsTest, TheInputFormAMethodChoseIsTheOneEntriesShow)
{
    const std::string output = RunChecked("kq-input-form-check", std::string("idle\nkey 27 27\n") + kQuit);
    EXPECT_NE(output.find("kqclient: alert: input form: events <> OK 0\n"), std::string::npos) << output;
}

// A table's form shown as a dialog over a new record: "Zed" typed into the
// name and Return accept it (once the program is idle: the dialog's
// window is there); a form the table does not have gives OK 0.
TEST_F(ContextCommandsTest, AFormShownAsADialogEndsAcceptedOrCancelled)
{
    const std::string output =
        RunChecked("kq-dialog-form-check", std::string("idle\nkey 90 90\nkey 69 101\nkey 68 100\nkey 13 13\n") + kQuit);
    EXPECT_NE(output.find("kqclient: alert: dialog form: OK 1 name Zed unknown 0\n"), std::string::npos) << output;
}

} // namespace context_commands_test
