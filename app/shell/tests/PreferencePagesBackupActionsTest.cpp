// The backup pages' enabling and object actions over a dialog's variables:
// the schedule objects each frequency and day enables, every object
// disabled once the pages are loaded, and each object's action by table
// (attached folders and files with their refusals, the weekly day asked
// for, the log file kept, the objects that follow their buttons).
#include "app/shell/PreferencePagesBackup.h"

#include "app/dialogs/DialogArrays.h"
#include "app/dialogs/DialogLayer.h"
#include "language/runtime/ValueCells.h"
#include "platform/toolbox/TbResources.h"
#include "process/tests/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace PreferencePagesBackupActionsTest_local {

namespace {

// Shares its index with kDayHours, Monday being 0, so the two have to keep the same order.
const char* const kDays[] = {"chk_Monday", "chk_Tuesday", "chk_Wednesday", "chk_Thursday", "chk_Friday", "chk_Saturday",
    "chk_Sunday"};
const char* const kDayHours[] = {"pop_MondaySaveHour", "pop_TuesdaySaveHour", "pop_WednesdaySaveHour", "pop_ThursdaySaveHour", "pop_FridaySaveHour",
    "pop_SaturdaySaveHour", "pop_SundaySaveHour"};
// The index is the frequency number used in the cases below: 0 never, 1 hours, 2 days, 3 weeks, 4
// months.
const char* const kRadios[] = {"brd_NeverBackup", "brd_EveryXHoursBackup", "brd_EveryDayBackup", "brd_EveryWeekBackup", "brd_EveryMonthBackup"};

// Drives VBackupPref over a set of dialog variables without a window. A test sets values in
// fRecord or fSettings, calls Press with an object's name, then looks at values, enabling and
// settings. The host's alerts and choosers are replaced by functions that record what they were
// asked and answer from fChosen.
class BackupPageActionsTest : public SchedulerTest {
protected:
    void SetUp() override
    {
        SchedulerTest::SetUp();
        RegisterValueCellServices();
        fRecord = NewDialogVariables(true);
        ASSERT_NE(fRecord, nullptr);
        // Every object holds a value, so each can be enabled and disabled.
        for (const std::string& name : VBackupPref::PageObjects())
            SetDialogText(fRecord, name, "0");
        // Attachments are judged against these three: the database's folder, its structure file
        // and its log file.
        fHost.databaseFolder = "/data/Base/";
        fHost.structureName = "Base.kqs";
        fHost.logFilePath = "/data/Base/Base.journal";
        fHost.folderRefusedText = "refused folder";
        // The function keeps a pointer to this fixture, which is sound because fHost is a member
        // of it and goes at the same time.
        fHost.alert = [this](const std::string& text) { fAlerts.push_back(text); };
        // An empty fChosen stands for a cancelled chooser: the path comes back empty and the
        // answer is false. The code shows which action did the asking.
        fHost.chooseFolder = [this](const char* code, std::string* path) {
            fCodes.emplace_back(code);
            *path = fChosen;
            return !fChosen.empty();
        };
        // Files and folders share one function, so both answer from fChosen and add to fCodes.
        fHost.chooseFile = fHost.chooseFolder;
    }
    void TearDown() override
    {
        // The variables are closed before the base fixture is torn down, the reverse of the order
        // in SetUp.
        CloseDialog(fRecord);
        SchedulerTest::TearDown();
    }
    bool Enabled(const std::string& name) { return IsDialogObjectEnabled(fRecord, name); }
    void Frequency(int frequency)
    {
        // All five buttons are written because setting one variable does not clear the others, as
        // a click in a real group would.
        for (int radio = 0; radio < 5; ++radio)
            SetDialogText(fRecord, kRadios[radio], radio == frequency ? "1" : "0");
    }
    // The action with what the chooser answers; the accept flag it leaves.
    bool Press(const std::string& name, const std::string& chosen = std::string(), bool accept = true)
    {
        // Left out, the chosen path is empty, so a test that gives none also tests a cancelled
        // chooser.
        fChosen = chosen;
        // A new object for every press: whatever lasts from one press to the next has to be in
        // fRecord or fSettings.
        VBackupPref pref(fRecord, &fSettings, fHost);
        pref.DoPageAction(name, &accept);
        return accept;
    }

    DialogRecord* fRecord = nullptr;
    BackupSettings fSettings;
    BackupPageActionHost fHost;
    std::string fChosen;
    std::vector<std::string> fAlerts;
    std::vector<std::string> fCodes;
};

TEST_F(BackupPageActionsTest, EachFrequencyEnablesItsOwnScheduleObjects)
{
    struct Case {
        int frequency;
        std::vector<int> days;   // checked, Monday 0
        std::vector<std::string> enabled;
    };
    const std::vector<std::string> objects = {"txt_BkHours", "pop_StartingTime", "txt_BkDays", "pop_DailySaveHour",
        "txt_BkWeeks", "chk_Monday", "chk_Sunday", "pop_MondaySaveHour", "pop_WednesdaySaveHour", "pop_SundaySaveHour", "txt_BkMonth",
        "pop_MonthlySaveDay", "pop_MonthlySaveHour"};
    // Ticked days count only with the weekly frequency: Monday and Wednesday enable nothing under
    // 0, but their two hour menus under 3. The day boxes themselves are enabled for every weekly
    // case, ticked or not.
    const std::vector<Case> cases = {
        {0, {0, 2}, {}},
        {1, {}, {"txt_BkHours", "pop_StartingTime"}},
        {2, {6}, {"txt_BkDays", "pop_DailySaveHour"}},
        {3, {}, {"txt_BkWeeks", "chk_Monday", "chk_Sunday"}},
        {3, {0, 2}, {"txt_BkWeeks", "chk_Monday", "chk_Sunday", "pop_MondaySaveHour", "pop_WednesdaySaveHour"}},
        {3, {6}, {"txt_BkWeeks", "chk_Monday", "chk_Sunday", "pop_SundaySaveHour"}},
        {4, {0}, {"txt_BkMonth", "pop_MonthlySaveDay", "pop_MonthlySaveHour"}},
    };
    for (const Case& c : cases) {
        Frequency(c.frequency);
        // The variables outlive a case, so the days ticked by the one before are cleared first.
        for (int day = 0; day < 7; ++day)
            SetDialogText(fRecord, kDays[day], "0");
        for (int day : c.days)
            SetDialogText(fRecord, kDays[day], "1");
        VBackupPref(fRecord, &fSettings, fHost).UpdateScheduleEnabling();
        for (const std::string& name : objects) {
            // The list of a case is complete: an object not named in it has to be disabled, not
            // merely left alone.
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), name) != c.enabled.end();
            EXPECT_EQ(Enabled(name), expected) << name << " with frequency " << c.frequency;
        }
        // A radio button or a day box pressed computes the same.
        for (int day = 0; day < 7; ++day)
            EXPECT_EQ(Enabled(kDayHours[day]), Enabled(kDays[day]) && GetDialogText(fRecord, kDays[day]) == "1");
    }
}

TEST_F(BackupPageActionsTest, PressingAScheduleButtonRecomputesTheEnabling)
{
    // This only writes the variables; the enabling changes when the press below recomputes it.
    Frequency(1);
    EXPECT_TRUE(Press("brd_EveryXHoursBackup"));
    EXPECT_TRUE(Enabled("txt_BkHours"));
    Frequency(3);
    SetDialogText(fRecord, "chk_Friday", "1");
    EXPECT_TRUE(Press("brd_EveryWeekBackup"));
    EXPECT_FALSE(Enabled("txt_BkHours"));
    EXPECT_TRUE(Enabled("pop_FridaySaveHour"));
    EXPECT_FALSE(Enabled("pop_MondaySaveHour"));
    // The box changes first and its action runs afterwards, so the action has to read the new
    // value.
    SetDialogText(fRecord, "chk_Friday", "0");
    EXPECT_TRUE(Press("chk_Friday"));
    EXPECT_FALSE(Enabled("pop_FridaySaveHour"));
}

TEST_F(BackupPageActionsTest, LoadingComputesTheEnablingThenDisablesEveryObject)
{
    Frequency(3);
    SetDialogText(fRecord, "chk_Monday", "1");
    // Everything starts enabled, so the count below can come only from the loading itself.
    for (const std::string& name : VBackupPref::PageObjects())
        (void)EnableDialogObject(fRecord, name, true);
    const std::string done = BackupPrefsPageInit(fRecord, &fSettings);
    // The weekly objects were enabled first, Monday's time with its box.
    EXPECT_EQ(done, "schedule enabled txt_BkWeeks chk_Monday chk_Tuesday chk_Wednesday chk_Thursday chk_Friday "
                    "chk_Saturday chk_Sunday pop_MondaySaveHour; then disabled "
            + std::to_string(VBackupPref::PageObjects().size()) + " of "
            + std::to_string(VBackupPref::PageObjects().size()));
    size_t disabled = 0;
    for (const std::string& name : VBackupPref::PageObjects())
        disabled += Enabled(name) ? 0 : 1;
    EXPECT_EQ(disabled, VBackupPref::PageObjects().size());
    // The counts above would also agree on an empty list; this lower bound rules that out.
    EXPECT_GE(VBackupPref::PageObjects().size(), 75u);
}

TEST_F(BackupPageActionsTest, AcceptingWeeklyBackupsWithoutADayKeepsTheDialogOpen)
{
    struct Case {
        const char* object;
        int frequency;
        const char* day;   // checked, or none
        bool accept;
        bool kept;
    };
    // Only Apply and bOK, with weekly backups, no day ticked and the dialog being accepted, turn
    // the flag to false. Sunday is the last box, so the check has to look through all seven days.
    const Case cases[] = {
        {"Apply", 3, nullptr, true, false},
        {"bOK", 3, nullptr, true, false},
        {"Apply", 3, "chk_Sunday", true, true},
        {"Apply", 2, nullptr, true, true},
        {"Apply", 3, nullptr, false, false},   // not accepted: no alert
        {"txt_DestFolder", 3, nullptr, true, true},
    };
    for (const Case& c : cases) {
        fAlerts.clear();
        Frequency(c.frequency);
        for (const char* day : kDays)
            SetDialogText(fRecord, day, day == std::string(c.day ? c.day : "") ? "1" : "0");
        EXPECT_EQ(Press(c.object, std::string(), c.accept), c.kept) << c.object;
        // An alert belongs only to a flag that went from true to false; one that was false on
        // entry stays so without a word.
        const bool alerted = c.accept && !c.kept;
        EXPECT_EQ(fAlerts, alerted ? std::vector<std::string>{kNoWeeklyDayText} : std::vector<std::string>{})
            << c.object;
    }
}

TEST_F(BackupPageActionsTest, FoldersAreAttachedOnlyOutsideTheDatabaseAndItsPreferences)
{
    struct Case {
        std::string chosen;
        bool added;
    };
    // The rows build on each other: "/data/Other" is stored with a slash, which makes the second
    // row a repeat. Folders inside the database's folder are taken, except its preferences and
    // what lies below them.
    const Case cases[] = {
        {"/data/Other", true},            // the slash is appended
        {"/data/Other/", false},          // already there
        {"/data/Base/Pictures", true},
        {"/data/Base/", false},           // the database's own folder
        {"/data/Base", false},
        {"/data/", false},                // above it
        {"/", false},
        {"/data/Base/Preferences/", false},
        {"/data/Base/Preferences/Backup", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = fSettings.includesFiles;
        fAlerts.clear();
        Press("b_AddFolder", c.chosen);
        EXPECT_EQ(fSettings.includesFiles.size(), before.size() + (c.added ? 1 : 0)) << c.chosen;
        // A repeated folder is passed over in silence, while a forbidden one is told, so a row
        // that adds nothing does not always expect an alert.
        const bool refused = c.chosen.find("/data/Other") == std::string::npos && !c.added;
        EXPECT_EQ(fAlerts, refused ? std::vector<std::string>{"refused folder"} : std::vector<std::string>{})
            << c.chosen;
    }
    EXPECT_EQ(fSettings.includesFiles, (std::vector<std::string>{"/data/Other/", "/data/Base/Pictures/"}));
    // The list on the page has to be refilled from the settings after each change, so both hold
    // the same paths.
    EXPECT_EQ(DialogTextArray(fRecord, "lst_JointedFile"), fSettings.includesFiles);
    EXPECT_EQ(fCodes.front(), "bkAF");
    // Nothing chosen: nothing changes, nothing is told.
    fAlerts.clear();
    Press("b_AddFolder");
    EXPECT_EQ(fSettings.includesFiles.size(), 2u);
    EXPECT_TRUE(fAlerts.empty());
}

TEST_F(BackupPageActionsTest, FilesOfTheDatabaseFolderAreAttachedRelativeAndItsOwnFilesRefused)
{
    struct Case {
        std::string chosen;
        std::string stored;   // empty: refused
    };
    // The database's own files are known by name without regard to case, and also with the other
    // endings shown. That holds only directly in its folder: Docs/Base.kqs has the same name and
    // is attached.
    const Case cases[] = {
        {"/data/Base/Docs/notes.txt", "./Docs/notes.txt"},
        {"/elsewhere/a.txt", "/elsewhere/a.txt"},
        {"/data/Base/Base.kqs", ""},
        {"/data/Base/BASE.KQS", ""},
        {"/data/Base/Base.KQR", ""},
        {"/data/Base/base.rsr", ""},
        {"/data/Base/Base.journal", ""},
        {"/data/Base/Docs/notes.txt", ""},   // already there
        {"/data/Base/Docs/Base.kqs", "./Docs/Base.kqs"},
    };
    for (const Case& c : cases) {
        fAlerts.clear();
        const size_t before = fSettings.includesFiles.size();
        Press("b_Add", c.chosen);
        if (c.stored.empty()) {
            EXPECT_EQ(fSettings.includesFiles.size(), before) << c.chosen;
            // Unlike a repeated folder, a repeated file is told, so every refusal here brings
            // exactly one alert.
            ASSERT_EQ(fAlerts.size(), 1u) << c.chosen;
            // The alert shows the path as it would be stored. "/data/Base/" has 11 characters, so
            // cutting them and adding "./" turns "/data/Base/Base.kqs" into "./Base.kqs".
            EXPECT_EQ(fAlerts[0], std::string(kAttachRefusedText) + (c.chosen.rfind("/data/Base/", 0) == 0
                                                                          ? "./" + c.chosen.substr(11) : c.chosen));
        } else {
            ASSERT_EQ(fSettings.includesFiles.size(), before + 1) << c.chosen;
            EXPECT_EQ(fSettings.includesFiles.back(), c.stored);
            EXPECT_TRUE(fAlerts.empty()) << c.chosen;
        }
    }
    EXPECT_EQ(fCodes.front(), "AFBk");
    // A long path is told cut to 255 characters.
    fAlerts.clear();
    const std::string longName = "/data/Base/" + std::string(300, 'x');
    // Put in the settings beforehand in its relative form, so that adding the file is refused as a
    // repeat and its long path reaches the alert.
    fSettings.includesFiles.push_back("./" + std::string(300, 'x'));
    Press("b_Add", longName);
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0].size(), 255u);
}

TEST_F(BackupPageActionsTest, RemoveDeletesTheSelectedAttachment)
{
    fSettings.includesFiles = {"./a", "./b", "./c"};
    // The settings were filled directly and the page does not know of them yet; adding a fourth
    // file brings all four into the list.
    Press("b_Add", "/x");   // refills the list
    ASSERT_EQ(DialogTextArray(fRecord, "lst_JointedFile").size(), 4u);
    Press("b_Remove");
    EXPECT_EQ(fSettings.includesFiles.size(), 4u);   // nothing selected
    // Selections count from 1, so 2 is "./b"; with none made, the press before removed nothing.
    SetDialogArraySelection(fRecord, "lst_JointedFile", 2);
    Press("b_Remove");
    EXPECT_EQ(fSettings.includesFiles, (std::vector<std::string>{"./a", "./c", "/x"}));
    EXPECT_EQ(DialogTextArray(fRecord, "lst_JointedFile"), fSettings.includesFiles);
}

TEST_F(BackupPageActionsTest, TheLogFileIsKeptUnlessGivingItUpIsConfirmed)
{
    SetDialogText(fRecord, "txt_LogFileName", "/data/Base/Base.journal");
    SetDialogText(fRecord, "chk_UseLogFile", "0");
    // The host has no confirmation function here, which counts as a no: the box is ticked again
    // and the log file's name stays.
    Press("chk_UseLogFile");
    EXPECT_EQ(GetDialogText(fRecord, "chk_UseLogFile"), "1");
    EXPECT_EQ(GetDialogText(fRecord, "txt_LogFileName"), "/data/Base/Base.journal");
    EXPECT_TRUE(Enabled("b_Choose_Log"));
    // Press hands fHost over anew each time, so the next press already sees this answer.
    fHost.confirmLogFileOff = [] { return true; };
    SetDialogText(fRecord, "chk_UseLogFile", "0");
    Press("chk_UseLogFile");
    EXPECT_EQ(GetDialogText(fRecord, "txt_LogFileName"), "");
    EXPECT_FALSE(Enabled("b_Choose_Log"));
    // The program's own answer is no.
    EXPECT_FALSE(DefaultBackupPageActionHost().confirmLogFileOff);
}

TEST_F(BackupPageActionsTest, ObjectsFollowTheirBoxesAndRadioButtons)
{
    struct Case {
        const char* pressed;
        std::map<std::string, std::string> set;
        std::map<std::string, bool> enabled;
    };
    // Both buttons of a pair are written in each case, since setting one does not clear the other.
    const std::vector<Case> cases = {
        {"chk_AbortAfter", {{"chk_AbortAfter", "1"}}, {{"txt_NumberAttempts", true}}},
        {"chk_AbortAfter", {{"chk_AbortAfter", "0"}}, {{"txt_NumberAttempts", false}}},
        {"chk_KeepLastBackup", {{"chk_KeepLastBackup", "1"}}, {{"txt_SetNumber", true}}},
        {"chk_KeepLastBackup", {{"chk_KeepLastBackup", "0"}}, {{"txt_SetNumber", false}}},
        {"brd1_AbortAfterWait", {{"brd1_AbortAfterWait", "1"}, {"brd1_AlwaysWait", "0"}}, {{"txt_BkTimeOut", true}, {"pop_BkAbortUM", true}}},
        {"brd1_AlwaysWait", {{"brd1_AbortAfterWait", "0"}, {"brd1_AlwaysWait", "1"}}, {{"txt_BkTimeOut", false}, {"pop_BkAbortUM", false}}},
        {"ard2_RetryAfter", {{"ard2_RetryAfter", "1"}, {"ard2_RetryToScheduled", "0"}}, {{"txt_BkRetry", true}, {"pop_BkRetryUM", true}}},
        {"ard2_RetryToScheduled", {{"ard2_RetryAfter", "0"}, {"ard2_RetryToScheduled", "1"}}, {{"txt_BkRetry", false}, {"pop_BkRetryUM", false}}},
    };
    for (const Case& c : cases) {
        for (const auto& [name, value] : c.set)
            SetDialogText(fRecord, name, value);
        // Each object starts in the opposite state to the one expected, so a press that did
        // nothing would fail.
        for (const auto& [name, enabled] : c.enabled)
            (void)EnableDialogObject(fRecord, name, !enabled);
        EXPECT_TRUE(Press(c.pressed));
        for (const auto& [name, enabled] : c.enabled)
            EXPECT_EQ(Enabled(name), enabled) << c.pressed << " " << name;
    }
    // Another name does nothing.
    (void)EnableDialogObject(fRecord, "txt_SetNumber", false);
    // The box is ticked while its field is disabled, a mismatch that its own action would put
    // right. It has to survive the two presses below, which concern other names.
    SetDialogText(fRecord, "chk_KeepLastBackup", "1");
    EXPECT_TRUE(Press("b_Choose_Log"));
    EXPECT_TRUE(Press("whatever"));
    EXPECT_FALSE(Enabled("txt_SetNumber"));
}

TEST_F(BackupPageActionsTest, TheDestinationChosenMustBeOnThisComputer)
{
    SetDialogText(fRecord, "txt_DestFolder", "/before/");
    // A path that begins with two slashes is on another computer; it is told and the old
    // destination stays.
    Press("b_Choose_Bk", "//server/share/");
    EXPECT_EQ(GetDialogText(fRecord, "txt_DestFolder"), "/before/");
    EXPECT_EQ(fAlerts, std::vector<std::string>{kNetworkFolderText});
    Press("b_Choose_Bk", "/tmp/");
    EXPECT_EQ(GetDialogText(fRecord, "txt_DestFolder"), "/tmp/");
    // Choosing a folder also fills in the free space. The amount differs by machine, so only its
    // unit is looked for.
    EXPECT_NE(GetDialogText(fRecord, "txt_FreeSize").find(" MB"), std::string::npos);
    EXPECT_EQ(fCodes.back(), "bkCB");
    EXPECT_EQ(fSettings.destinationFolder, BackupSettings().destinationFolder);   // changed only when saved
}

}  // namespace

}  // namespace PreferencePagesBackupActionsTest_local
