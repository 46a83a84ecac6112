// The backup dialog and the restore dialog of the real kqclient, headless
// against the built kqserver serving the sample, answered by scripted
// input: Save runs a backup of the served folder in its own process and the
// dialog closes itself once it has ended (set 1 written); Save pressed a
// second time during a run stops it (state 1406, no archive of set 2
// left); the restore dialog then restores set 1 into the folder it
// proposes beside the archive, which holds the same files as the served
// folder; a second restore of the archive, chosen in the open dialog,
// into the same, now full, folder replaces nothing and fails. Each dialog as first shown matches its golden image
// (tests/data/dialog-BackupPreferences.png, dialog-BackupRestoreP.png).
#include "app/kqclient/tests/ServedSampleTest.h"

#include "app/kqclient/tests/HeadlessInput.h"
#include "app/shell/PreferencePagesBackup.h"
#include "backup/VFileFolderStream.h"
#include "backup/VFileFolderUnStream.h"
#include "platform/display/tests/PngTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace backup_dialogs_test {

struct Window {
    int32_t h = 0;
    int32_t v = 0;
};

std::string Click(const Window& w, int32_t h, int32_t v)
{
    return "click " + std::to_string(w.h + h) + " " + std::to_string(w.v + v) + "\n";
}

// The buttons' middles in the forms.
constexpr int32_t kSaveH = 361;
constexpr int32_t kSaveV = 178;
constexpr int32_t kRestoreH = 361;
constexpr int32_t kRestoreV = 128;

using Answer = std::function<std::string(const Window&)>;

class BackupDialogsTest : public ServedSampleTest {
protected:
    BackupDialogsTest() { fServeSampleRecords = true; }

    // Runs Alice's client with the options; each time a dialog of a name
    // in the answers is shown, its next answer goes as the input (other
    // dialogs, and ours past their answers, take Return). The output.
    std::string RunAnswering(const std::vector<std::string>& options, std::map<std::string, std::deque<Answer>> answers)
    {
        const std::string script = fFolder + "/input";
        NativeChildProcess client;
        if (StartClient("Alice", "alice-pw", &client, options,
                {"KQ_HEADLESS_INPUT=" + script, "KQ_DIALOG_INPUT=1", "KQ_DATABASE_FOLDER=" + fFolder + "/served"})
            != 0)
            return "<not started>";
        std::string output;
        const std::string marker = "kqclient: dialog shown: ";
        size_t scanned = 0;
        char buffer[4096];
        int32_t quiet = 0;
        for (;;) {
            const size_t at = output.find(marker, scanned);
            const size_t end = at != std::string::npos ? output.find('\n', at) : std::string::npos;
            if (end != std::string::npos) {
                scanned = end;
                const std::string shown = output.substr(at + marker.size(), end - at - marker.size());
                const size_t place = shown.rfind(" at ");
                const std::string name = place != std::string::npos ? shown.substr(0, place) : shown;
                std::string input = "key 13 13\n";
                auto found = answers.find(name);
                if (found != answers.end() && !found->second.empty()) {
                    std::istringstream line(shown.substr(place + 4));
                    Window window;
                    line >> window.h >> window.v;
                    input = found->second.front()(window);
                    found->second.pop_front();
                }
                // Handed in once the client took the answer before.
                SendInput(input);
                continue;
            }
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 1000);
            if (n < 0 || (n == 0 && ++quiet >= 120))
                break;
            if (n > 0)
                output.append(buffer, size_t(n));
        }
        int32_t status = -1;
        output += ReadToEnd(&client, &status);
        EXPECT_EQ(status, 0) << output;
        return output;
    }
};

TEST_F(BackupDialogsTest, ABackupRunsFromItsDialogAndRestoresThroughTheRestoreDialog)
{
    fQuickStart = true;
    constexpr ImageTolerance kTolerance = {48, 0.02};
    const std::string served = fFolder + "/served";
    const std::string archive = served + "/Backups/Records[0001].KBK";
    const std::string restored = archive + "-Restore";
    const std::string backupShot = fFolder + "/backup.png";
    const std::string restoreShot = fFolder + "/restore.png";
    // The records' resources beside them go into the archive too: enough
    // bytes that a run spans many of the program's event polls, so the
    // second press of Save is taken while the run goes on.
    {
        std::ofstream resources(served + "/Records.KQR", std::ios::binary);
        std::mt19937 random(26);
        std::vector<uint32_t> block(8192);
        for (int32_t i = 0; i < 3072; ++i) {
            for (uint32_t& word : block)
                word = random();
            resources.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 4));
        }
    }
    // The structure as it is archived: once the set is written, the
    // structure records it (the last archive, the preferences file and the
    // lists of the sets' paths).
    const std::string archivedStructure = fFolder + "/Structure-archived";
    const std::vector<std::string> options = {"--show-dialog", "BackupPreferences", "--show-dialog",
        "BackupPreferences", "--show-dialog", "BackupRestoreP;" + archive, "--show-dialog", "BackupRestoreP"};
    std::map<std::string, std::deque<Answer>> answers;
    answers["BackupPreferences"] = {
        [&](const Window& w) {
            std::filesystem::copy_file(served + "/Structure", archivedStructure);
            return "screenshot " + backupShot + "\n" + Click(w, kSaveH, kSaveV);
        },
        // Save, then Save again while the run goes on: stopped.
        [](const Window& w) { return Click(w, kSaveH, kSaveV) + Click(w, kSaveH, kSaveV); },
    };
    // The second restore's archive is chosen in the open dialog.
    answers["OpenFile"] = {[&](const Window&) { return "text " + archive + "\nkey 13 13\n"; }};
    answers["BackupRestoreP"] = {
        [&](const Window& w) { return "screenshot " + restoreShot + "\n" + Click(w, kRestoreH, kRestoreV); },
        [](const Window& w) { return Click(w, kRestoreH, kRestoreV); },
    };
    const std::string output = RunAnswering(options, answers);

    const size_t first = output.find("kqclient: backup: state 0 archive " + archive + "\n");
    ASSERT_NE(first, std::string::npos) << output;
    const size_t closed = output.find("kqclient: backup: dialog closed, state 0\n", first);
    ASSERT_NE(closed, std::string::npos) << output;
    const size_t cancel = output.find("kqclient: backup: cancel requested\n", closed);
    ASSERT_NE(cancel, std::string::npos) << output;
    const size_t stopped = output.find("kqclient: backup: dialog closed, state 1406\n", cancel);
    ASSERT_NE(stopped, std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(served + "/Backups/Records[0002].KBK")) << output;

    const size_t restore = output.find("kqclient: restore: result 0 into " + restored + "\n", stopped);
    ASSERT_NE(restore, std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: The backup archive was restored into its folder.\n", restore), std::string::npos) << output;
    // The second restore meets the files of the first: nothing replaced.
    const size_t again = output.find("kqclient: restore: result ", restore + 1);
    ASSERT_NE(again, std::string::npos) << output;
    EXPECT_EQ(output.find("kqclient: restore: result 0 ", restore + 1), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: The backup archive could not be restored.\n", again), std::string::npos)
        << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    // The archive holds the structure, the records (the server's
    // consistent copy of its store) and their resources: the restored
    // folder has the structure as it was archived and the resources as
    // served, the same records, and nothing else.
    const std::string diff = "diff '" + archivedStructure + "' '" + restored + "/Structure' && diff '" + served
        + "/Records.KQR' '" + restored + "/Records.KQR'";
    EXPECT_EQ(std::system(diff.c_str()), 0) << output;
    EXPECT_EQ(output.find("kqclient: backup: the path"), std::string::npos) << output;
    std::ifstream structureFile(served + "/Structure", std::ios::binary);
    const std::string structure{std::istreambuf_iterator<char>(structureFile), std::istreambuf_iterator<char>()};
    for (const std::string& kept : {archive, served + "/Preferences/Backup/Backup.xml"})
        EXPECT_NE(structure.find(kept), std::string::npos) << kept << " is not in the served structure";
    // The lists' types, in the structure's byte order.
    for (const char* type : {"PBKB", "PDKB", "PSKB"})
        EXPECT_NE(structure.find(type), std::string::npos) << type << " is not in the served structure";
    auto dump = [](const std::string& store, const std::string& to) {
        const std::string command = "python3 -c 'import sqlite3,sys; c=sqlite3.connect(\"file:\"+sys.argv[1]+\"?mode=ro\", uri=True); "
                                    "print(chr(10).join(c.iterdump()))' '"
            + store + "' > '" + to + "'";
        return std::system(command.c_str());
    };
    ASSERT_EQ(dump(served + "/Records.sqlite", fFolder + "/served.sql"), 0);
    ASSERT_EQ(dump(restored + "/Records.sqlite", fFolder + "/restored.sql"), 0);
    EXPECT_GT(std::filesystem::file_size(fFolder + "/served.sql"), 1000u);
    const std::string sameRecords = "diff '" + fFolder + "/served.sql' '" + fFolder + "/restored.sql'";
    EXPECT_EQ(std::system(sameRecords.c_str()), 0) << output;
    for (const auto& entry : std::filesystem::directory_iterator(restored)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Structure" || name == "Records.sqlite" || name == "Records.KQR") << name;
    }
    // The server's copy of its records went with the run.
    for (const auto& entry : std::filesystem::directory_iterator(served + "/Backups"))
        EXPECT_NE(entry.path().filename().string().rfind("Records-", 0), 0u) << entry.path();

    for (const auto& [shot, golden] : {std::pair{backupShot, "dialog-BackupPreferences"},
             std::pair{restoreShot, "dialog-BackupRestoreP"}}) {
        const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + golden + ".png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/" + golden + "-actual.png", kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

// What a restore leaves, through the restore dialog: a restored copy of
// the backup preferences is set aside as "Backup_.XML" (replacing an older
// one there), so that it does not act as the restored database's own; an
// archive with a name that climbs out of its folder restores nothing, in
// the folder or beside it.
TEST_F(BackupDialogsTest, ARestoreSetsItsPreferencesAsideAndStaysInItsFolder)
{
    fQuickStart = true;
    const std::string sets = fFolder + "/sets";
    std::filesystem::create_directories(sets);
    auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    write(sets + "/settings.xml", "<restored/>");
    write(sets + "/data.txt", "data");
    auto archive = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        VFileFolderStream writer;
        EXPECT_EQ(writer.SetArchivePath(sets + "/" + name), 0);
        for (const auto& [source, stored] : entries)
            EXPECT_EQ(writer.AddFileNamed(sets + "/" + source, stored, ""), 0);
        EXPECT_EQ(writer.WriteArchive(), 0);
        return sets + "/" + name;
    };
    const std::string prefs = archive("Prefs[0001].KBK",
        {{"settings.xml", "./Preferences/Backup/Backup.XML"}, {"data.txt", "./data.txt"}});
    const std::string escape = archive("Escape[0001].KBK", {{"data.txt", "./ok.txt"}, {"data.txt", "./../escape.txt"}});
    // An older copy set aside by an earlier restore.
    std::filesystem::create_directories(prefs + "-Restore/Preferences/Backup");
    write(prefs + "-Restore/Preferences/Backup/Backup_.XML", "<older/>");

    std::map<std::string, std::deque<Answer>> answers;
    answers["BackupRestoreP"] = {
        [](const Window& w) { return Click(w, kRestoreH, kRestoreV); },
        [](const Window& w) { return Click(w, kRestoreH, kRestoreV); },
    };
    const std::string output = RunAnswering(
        {"--show-dialog", "BackupRestoreP;" + prefs, "--show-dialog", "BackupRestoreP;" + escape}, answers);

    ASSERT_NE(output.find("kqclient: restore: result 0 into " + prefs + "-Restore\n"), std::string::npos) << output;
    const std::string aside = prefs + "-Restore/Preferences/Backup/";
    EXPECT_FALSE(std::filesystem::exists(aside + "Backup.XML")) << output;
    std::ifstream kept(aside + "Backup_.XML");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "<restored/>");
    EXPECT_TRUE(std::filesystem::exists(prefs + "-Restore/data.txt"));

    const size_t refused = output.find("kqclient: restore: result ");
    ASSERT_NE(output.find("kqclient: restore: result ", refused + 1), std::string::npos) << output;
    EXPECT_EQ(output.find("kqclient: restore: result 0 into " + escape), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: alert: The backup archive could not be restored.\n"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(sets + "/escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(escape + "-Restore/ok.txt"));
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/escape.txt"));
}

// The whole file, read by the stream library itself: the resource file
// the kill test archives is 8 MB, read twice a run, and a character
// iterator in this unoptimised test code took most of the test's time.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

BackupDate DaysAgo(int32_t days)
{
    const std::time_t then = std::time(nullptr) - std::time_t(days) * 86400;
    std::tm local{};
    localtime_r(&then, &local);
    return BackupDate{int16_t(local.tm_mday), int16_t(local.tm_mon + 1), int16_t(local.tm_year + 1900)};
}

// The manual restore of the last backup and the restore in the progress
// window, after a backup run from the backup dialog: the manual dialog
// proposes the archive's name + "-Restore", where a file of the archive is
// already: it is kept under its name + ".old" as the dialog opens (also in
// the automatic mode, which starts at once), or replaced when Replace is
// chosen. The served folder typed as the destination is refused (208) and
// nothing of it changes; the progress window restores into a new folder
// beside the archive. The manual dialog as first shown matches its golden
// image (tests/data/dialog-BackupRestoreManual.png).
struct ManualCase {
    const char* name;
    const char* option;
    // The input after the dialog is shown, from its place and the folder
    // it proposes; empty for none (the automatic mode).
    std::function<std::string(const Window&, const std::string& proposed, const std::string& served)> input;
    int32_t result;
    bool kept;
    bool golden;
};

// A restore refused its folder.
constexpr int32_t kRestoreRefused = 208;
constexpr int32_t kNextH = 361;
constexpr int32_t kNextV = 212;
constexpr int32_t kReplaceH = 60;
constexpr int32_t kReplaceV = 165;

class ManualRestoreTest : public BackupDialogsTest, public ::testing::WithParamInterface<ManualCase> {};

TEST_P(ManualRestoreTest, TheLastBackupGoesBackWithoutLosingAFileOrTouchingTheServedFolder)
{
    const ManualCase& c = GetParam();
    fQuickStart = true;
    const std::string served = fFolder + "/served";
    const std::string archive = served + "/Backups/Records[0001].KBK";
    const std::string restored = archive + "-Restore";
    const std::string shot = fFolder + "/manual.png";
    const std::string archivedStructure = fFolder + "/Structure-archived";
    const bool progress = std::string(c.option) == "BackupRestoreProgress";
    if (!progress) {
        std::filesystem::create_directories(restored);
        std::ofstream(restored + "/Structure") << "mine";
    }
    std::map<std::string, std::deque<Answer>> answers;
    answers["BackupPreferences"] = {[&](const Window& w) {
        std::filesystem::copy_file(served + "/Structure", archivedStructure);
        return Click(w, kSaveH, kSaveV);
    }};
    answers["BackupRestoreManual"] = {[&](const Window& w) {
        return (c.golden ? "screenshot " + shot + "\n" : std::string()) + (c.input ? c.input(w, restored, served) : "");
    }};
    const std::string second = progress ? std::string(c.option) + ";" + archive : std::string(c.option);
    const std::string output = RunAnswering({"--show-dialog", "BackupPreferences", "--show-dialog", second}, answers);

    ASSERT_NE(output.find("kqclient: backup: state 0 archive " + archive + "\n"), std::string::npos) << output;
    const std::string dialog = progress ? "BackupRestoreProgress" : "BackupRestoreManual";
    EXPECT_NE(output.find("kqclient: dialog shown: " + dialog + " at "), std::string::npos) << output;
    const std::string into = c.result == kRestoreRefused ? served : restored;
    const std::string line = (progress ? "kqclient: restore: result " : "kqclient: restore: manual result ")
        + std::to_string(c.result) + " into " + into + "\n";
    ASSERT_NE(output.find(line), std::string::npos) << line << output;
    EXPECT_NE(output.find(c.result == 0 ? "kqclient: alert: The backup archive was restored into its folder.\n"
                                        : "kqclient: alert: The backup archive could not be restored.\n"),
        std::string::npos)
        << output;
    if (c.result == 0) {
        EXPECT_EQ(ReadText(restored + "/Structure"), ReadText(archivedStructure));
        EXPECT_TRUE(std::filesystem::exists(restored + "/Records.sqlite"));
    } else {
        EXPECT_EQ(ReadText(restored + "/Structure"), "mine");
        EXPECT_FALSE(std::filesystem::exists(restored + "/Records.sqlite"));
    }
    EXPECT_EQ(std::filesystem::exists(restored + "/Structure.old"), c.kept) << output;
    if (c.kept)
        EXPECT_EQ(ReadText(restored + "/Structure.old"), "mine");
    // The served folder holds nothing the restore wrote, but for the
    // restored folder below its backups.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(served)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().string().rfind(restored, 0) == 0)
            continue;
        EXPECT_TRUE(name.size() < 4 || name.compare(name.size() - 4, 4, ".old") != 0) << entry.path();
        EXPECT_NE(name.rfind(".kqrestore", 0), 0u) << entry.path();
    }
    if (!c.golden)
        return;
    constexpr ImageTolerance kTolerance = {48, 0.02};
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/dialog-BackupRestoreManual.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/dialog-BackupRestoreManual-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

INSTANTIATE_TEST_SUITE_P(Restores, ManualRestoreTest,
    ::testing::Values(
        ManualCase{"KeepsTheFilesFound", "BackupRestoreManual",
            [](const Window& w, const std::string&, const std::string&) { return Click(w, kNextH, kNextV); }, 0, true,
            true},
        ManualCase{"ReplacesTheFilesFoundWhenAsked", "BackupRestoreManual",
            [](const Window& w, const std::string&, const std::string&) {
                return Click(w, kReplaceH, kReplaceV) + Click(w, kNextH, kNextV);
            },
            0, false, false},
        ManualCase{"RefusesTheServedFolder", "BackupRestoreManual",
            [](const Window& w, const std::string& proposed, const std::string& served) {
                return Click(w, 200, 92) + kqtest::kEndKey
                    + kqtest::Repeated(kqtest::kBackspaceKey, int32_t(proposed.size())) + kqtest::TypedKeys(served)
                    + Click(w, kNextH, kNextV);
            },
            kRestoreRefused, false, false},
        ManualCase{"StartsAtOnceInTheAutomaticMode", "BackupRestoreManual;auto", nullptr, 0, true, false},
        ManualCase{"ShowsTheProgressWindow", "BackupRestoreProgress", nullptr, 0, false, false}),
    [](const ::testing::TestParamInfo<ManualCase>& info) { return std::string(info.param.name); });

// The manual restore of another session finds the last archive this
// client wrote where the structure keeps it, whatever the settings name:
// the preferences file gone, and the server naming the newest file of the
// backups' folder (here a newer file that is no archive), the restore
// still puts back the set the backup dialog wrote.
TEST_F(BackupDialogsTest, AManualRestoreOfALaterSessionFindsTheLastArchive)
{
    fQuickStart = true;
    const std::string served = fFolder + "/served";
    const std::string archive = served + "/Backups/Records[0001].KBK";
    const std::string archivedStructure = fFolder + "/Structure-archived";
    std::map<std::string, std::deque<Answer>> backup;
    backup["BackupPreferences"] = {[&](const Window& w) {
        std::filesystem::copy_file(served + "/Structure", archivedStructure);
        return Click(w, kSaveH, kSaveV);
    }};
    const std::string first = RunAnswering({"--show-dialog", "BackupPreferences"}, backup);
    ASSERT_NE(first.find("kqclient: backup: state 0 archive " + archive + "\n"), std::string::npos) << first;

    std::filesystem::remove(served + "/Preferences/Backup/Backup.xml");
    std::filesystem::last_write_time(archive, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    std::ofstream(served + "/Backups/notes.txt") << "not an archive";
    std::map<std::string, std::deque<Answer>> restore;
    restore["BackupRestoreManual"] = {[](const Window& w) { return Click(w, kNextH, kNextV); }};
    const std::string output = RunAnswering({"--show-dialog", "BackupRestoreManual"}, restore);
    ASSERT_NE(output.find("kqclient: restore: manual result 0 into " + archive + "-Restore\n"), std::string::npos)
        << output;
    EXPECT_EQ(ReadText(archive + "-Restore/Structure"), ReadText(archivedStructure));
    EXPECT_TRUE(std::filesystem::exists(archive + "-Restore/Records.sqlite"));
}

// The Database Properties' backup page, opened by the backup dialog's
// Settings: it shows the settings the server gives (its folder's "Backups"
// as the destination, three sets kept, no schedule, a backup of today), and
// shows them only: what is typed there changes nothing. Accepting the
// dialog stores them as shown in the preferences file, and the next
// opening shows the same. The page as first shown matches its golden image
// (tests/data/dialog-BackupPage.png).
TEST_F(BackupDialogsTest, TheBackupPageShowsTheServersSettingsOnly)
{
    using namespace kqtest;
    fQuickStart = true;
    const std::string served = fFolder + "/served/";
    const std::string shot = fFolder + "/page.png";
    constexpr int32_t kPrefsH = 59;
    constexpr int32_t kCloseH = 261;
    // A set the server finds in its folder: the last backup it reports.
    std::filesystem::create_directories(served + "Backups");
    std::ofstream(served + "Backups/Records[0001].KBK") << "a set";
    Window backup;
    std::map<std::string, std::deque<Answer>> answers;
    const Answer openSettings = [&backup](const Window& w) {
        backup = w;
        return Click(w, kPrefsH, kSaveV);
    };
    answers["BackupPreferences"] = {openSettings, openSettings};
    answers["Database Properties"] = {
        // Typing at the page's fields and going down it with Tab.
        [&](const Window&) {
            return "screenshot " + shot + "\n" + Repeated(kBackspaceKey, 80) + TypedKeys(served + "Saved")
                + kTabKey + kTabKey + kTabKey + kTabKey + Repeated(kBackspaceKey, 3) + TypedKeys("5") + kTabKey
                + Repeated(kBackspaceKey, 2) + TypedKeys("3") + kTabKey + TypedKeys("22:30:00") + kReturnKey
                + Click(backup, kCloseH, kSaveV);
        },
        // Shown again; cancelled.
        [&](const Window&) { return kEscapeKey + Click(backup, kCloseH, kSaveV); },
    };
    const std::string output = RunAnswering({"--show-dialog", "BackupPreferences", "--show-dialog",
                                                "BackupPreferences"}, answers);

    const BackupDate today = DaysAgo(0);
    char todayText[16];
    std::snprintf(todayText, sizeof todayText, "%02d/%02d/%04d", today.day, today.month, today.year);
    const std::string shown = "kqclient: properties: backup destination " + served
        + "Backups/, structure 1, data 1, keep 1 3, compression 1, redundancy 1, interlacing 1, segment 0, "
          "frequency 0 every 1 at 00:00:00 day 0000001, retry 1 2, attempts 0, last "
        + todayText;
    const size_t first = output.find(shown);
    ASSERT_NE(first, std::string::npos) << output;
    const size_t stored = output.find("kqclient: backup: settings stored (0)\n", first);
    ASSERT_NE(stored, std::string::npos) << output;
    ASSERT_NE(output.find(shown, stored), std::string::npos) << output;
    EXPECT_EQ(output.find("Saved"), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: dialog cancelled\n", stored), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    BackupSettings recorded;
    ASSERT_EQ(ReadBackupPrefs(GetBackupPrefsFilePath(served), served, served + "Records.sqlite", &recorded), 0);
    EXPECT_EQ(recorded.destinationFolder, served + "Backups/");
    EXPECT_EQ(recorded.setNumberValue, 3);
    EXPECT_EQ(recorded.frequency, kBackupNever);
    EXPECT_EQ(recorded.currentBackupSet, 1);

    constexpr ImageTolerance kTolerance = {48, 0.02};
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/dialog-BackupPage.png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/dialog-BackupPage-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// Weekly backups with no day chosen, as the preferences file gives them:
// accepting the dialog tells the user and the page comes back; nothing is
// stored while it is cancelled.
TEST_F(BackupDialogsTest, WeeklyBackupsWithoutADayKeepThePageOpen)
{
    using namespace kqtest;
    fQuickStart = true;
    const std::string served = fFolder + "/served/";
    BackupSettings settings;
    SetBackupDefaults(&settings, served, DaysAgo(30), 0);
    settings.destinationFolder = served + "Backups/";
    settings.frequency = kBackupWeekly;
    for (bool& save : settings.daySaves)
        save = false;
    // Backed up today: no run falls due while the page is shown.
    settings.lastBackupDate = DaysAgo(0);
    settings.lastBackupTime = 23 * 3600 + 59 * 60;
    const std::string prefs = GetBackupPrefsFilePath(served);
    ASSERT_EQ(SaveBackupPrefs(settings, prefs, served, served, served + "Records.sqlite"), 0);
    const std::string before = ReadText(prefs);
    Window backup;
    std::map<std::string, std::deque<Answer>> answers;
    answers["BackupPreferences"] = {[&backup](const Window& w) {
        backup = w;
        return Click(w, 59, kSaveV);
    }};
    answers["Database Properties"] = {
        [](const Window&) { return kReturnKey; },
        [&](const Window&) { return kEscapeKey + Click(backup, 261, kSaveV); },
    };
    const std::string output = RunAnswering({"--show-dialog", "BackupPreferences"}, answers);
    const size_t alert = output.find(
        "kqclient: alert: _You have to choose at least one day for the weekly settings of the backup scheduler.\n");
    ASSERT_NE(alert, std::string::npos) << output;
    EXPECT_NE(output.find("frequency 3 every 1 at 00:00:00 day 0000000", alert), std::string::npos) << output;
    // Each time the pages open, the weekly objects are enabled (no day's
    // time without its day), then every object of the pages is disabled.
    const std::string all = std::to_string(VBackupPref::PageObjects().size());
    const std::string loaded = "kqclient: properties: backup pages schedule enabled txt_BkWeeks chk_Monday "
                               "chk_Tuesday chk_Wednesday chk_Thursday chk_Friday chk_Saturday chk_Sunday; then disabled "
        + all + " of " + all + "\n";
    const size_t first = output.find(loaded);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_LT(first, alert);
    EXPECT_NE(output.find(loaded, alert), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: dialog cancelled\n", alert), std::string::npos) << output;
    EXPECT_EQ(output.find("kqclient: backup: settings stored"), std::string::npos) << output;
    EXPECT_EQ(ReadText(prefs), before);
}

// The backup page's More shows the second page: the database's files with
// their sizes, the alternative structure beside the structure, the last
// archive and state, the attached files, the destination volume, the
// transactions, the old sets, the automatic restores and each day's weekly
// backup, all as the preferences file and the server give them, and shown
// only (tests/data/dialog-BackupMore.png); its Schedule shows the schedule
// (tests/data/dialog-BackupSchedule.png).
TEST_F(BackupDialogsTest, TheBackupPagesMoreShowsTheFilesAndTheRestOfTheSettings)
{
    using namespace kqtest;
    fQuickStart = true;
    const std::string served = fFolder + "/served/";
    const std::string shot = fFolder + "/more.png";
    const std::string scheduleShot = fFolder + "/schedule.png";
    std::filesystem::create_directories(served + "Backups");
    std::ofstream(served + "Backups/Records[0001].KBK") << "a set";
    std::ofstream(served + "Structure.kqa") << std::string(3 * 1024 + 100, 'a');
    BackupSettings settings;
    SetBackupDefaults(&settings, served, DaysAgo(30), 0);
    settings.destinationFolder = served + "Backups/";
    settings.includeAltStructFile = true;
    settings.includesFiles = {served + "Notes/", "./Pictures/logo.png"};
    settings.waitForEndOfTransaction = false;
    settings.transactionTimeout = 3600;
    settings.eraseOldBackupBefore = true;
    settings.backupIfDataChange = true;
    settings.abortIfBackupFail = true;
    settings.tryBackupAtTheNextScheduledDate = true;
    settings.automaticRestore = true;
    settings.automaticLogIntegration = false;
    settings.automaticRestart = false;
    for (bool& save : settings.daySaves)
        save = false;
    settings.daySaves[0] = true;
    settings.dayHours[0] = 8 * 3600 + 30 * 60;
    settings.daySaves[2] = true;
    settings.dayHours[2] = 22 * 3600;
    settings.lastBackupDate = DaysAgo(0);
    settings.lastBackupTime = 23 * 3600 + 59 * 60;
    // Monthly, on the month's last day at 23:00, backed up today at 23:59:
    // nothing falls due while the pages are shown.
    settings.frequency = kBackupMonthly;
    settings.monthlyDay = kBackupLastDayOfMonth;
    settings.monthlyHour = 23 * 3600;
    settings.monthlyEvery = 1;
    settings.hourlyEvery = 6;
    settings.hourlyStartingAt = 3600 + 15 * 60;
    settings.dailyEvery = 2;
    settings.dailyHour = 3 * 3600;
    settings.weeklyEvery = 3;
    settings.lastBackupPath = served + "Backups/Records[0001].KBK";
    settings.lastBackupLogPath = served + "Backups/Records[0001].KBL";
    const std::string prefs = GetBackupPrefsFilePath(served);
    ASSERT_EQ(SaveBackupPrefs(settings, prefs, served, served, served + "Records.sqlite"), 0);
    Window backup;
    std::map<std::string, std::deque<Answer>> answers;
    answers["BackupPreferences"] = {[&backup](const Window& w) {
        backup = w;
        return Click(w, 59, kSaveV);
    }};
    answers["Database Properties"] = {[&](const Window& w) {
        return Click(w, 191, 307) + "screenshot " + shot + "\n" + Click(w, 281, 307) + "screenshot " + scheduleShot
            + "\n" + kEscapeKey + Click(backup, 261, kSaveV);
    }};
    const std::string output = RunAnswering({"--show-dialog", "BackupPreferences"}, answers);
    const size_t more = output.find("kqclient: properties: backup more ");
    ASSERT_NE(more, std::string::npos) << output;
    const std::string line = output.substr(more, output.find('\n', more) - more);
    // Monthly: the monthly objects were enabled, then all were disabled.
    const std::string all = std::to_string(VBackupPref::PageObjects().size());
    EXPECT_NE(output.find("kqclient: properties: backup pages schedule enabled txt_BkMonth pop_MonthlySaveDay pop_MonthlySaveHour; "
                          "then disabled " + all + " of " + all + "\n", more),
        std::string::npos)
        << output;
    const BackupDate today = DaysAgo(0);
    char todayText[16];
    std::snprintf(todayText, sizeof todayText, "%02d/%02d/%04d", today.day, today.month, today.year);
    const std::string structureSize = std::to_string(std::filesystem::file_size(served + "Structure") >> 10) + "KB";
    const std::string expected[] = {
        "txt_StructFileName Structure, txt_StructFileSize " + structureSize + ",",
        "txt_AltStructFileName Structure.kqa, txt_AltStructFileSize 3KB,",
        "txt_DataFileName Records.sqlite, txt_DataFileSize ",
        "lst_JointedFile " + served + "Notes/; ./Pictures/logo.png,",
        "chk_AltStructFile 1,",
        "brd1_AlwaysWait 0, brd1_AbortAfterWait 1, txt_BkTimeOut 60, pop_BkAbortUM 2, chk_EraseOldBackup 1, pop_DelOldBk 2, "
        "chk_BackupIfDataChange 1, chk_AbortAfter 1, ard2_RetryToScheduled 1, ard2_RetryAfter 0, chk_AutoRestore 1, chk_AutoLogIntegration 0, "
        "chk_AutoRestDBStart 0, chk_UseLogFile 0, txt_LogFileName , ",
        "chk_Monday 1, pop_MondaySaveHour 08:30:00, chk_Tuesday 0, pop_TuesdaySaveHour 00:00:00, chk_Wednesday 1, "
        "pop_WednesdaySaveHour 22:00:00, chk_Thursday 0, pop_ThursdaySaveHour 00:00:00, chk_Friday 0, pop_FridaySaveHour 00:00:00, "
        "chk_Saturday 0, pop_SaturdaySaveHour 00:00:00, chk_Sunday 0, pop_SundaySaveHour 00:00:00, ",
        "brd_NeverBackup 0, brd_EveryXHoursBackup 0, brd_EveryDayBackup 0, brd_EveryWeekBackup 0, brd_EveryMonthBackup 1, txt_BkHours 6, "
        "pop_StartingTime 01:15:00, txt_BkDays 2, pop_DailySaveHour 03:00:00, txt_BkWeeks 3, txt_BkMonth 1, pop_MonthlySaveDay 29, "
        "pop_MonthlySaveHour 23:00:00, txt_LastSaveDate " + std::string(todayText) + ", txt_LastSaveTime 23:59:00, txt_NextSaveDate ",
    };
    for (const std::string& part : expected)
        EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << line;
    // The volume's space, in MB, whatever the machine holds.
    EXPECT_NE(line.find(" MB, txt_FreeSize "), std::string::npos) << line;
    EXPECT_NE(line.find("txt_LastBkName " + served + "Backups/Records[0001].KBK, txt_LastLogBkName " + served
                  + "Backups/Records[0001].KBL, txt_LastBkStatusExpl The backup was completed., "),
        std::string::npos)
        << line;
    EXPECT_NE(output.find("kqclient: properties page 18\n", more), std::string::npos) << output;
    EXPECT_NE(output.find("kqclient: properties page 19\n", more), std::string::npos) << output;
    // The next backup, at the month's last day's hour.
    const size_t next = line.find("txt_NextSaveDate ");
    ASSERT_NE(next, std::string::npos) << line;
    const std::string nextText = line.substr(next);
    EXPECT_EQ(nextText.size(), std::string("txt_NextSaveDate 31/12/2026, txt_NextSaveTime 23:00:00").size()) << nextText;
    EXPECT_NE(nextText.find(", txt_NextSaveTime 23:00:00"), std::string::npos) << nextText;
    EXPECT_NE(output.find("kqclient: dialog cancelled\n", more), std::string::npos) << output;
    EXPECT_EQ(output.find("kqclient: backup: settings stored"), std::string::npos) << output;

    constexpr ImageTolerance kTolerance = {48, 0.02};
    for (const auto& [taken, golden] : {std::pair{shot, "BackupMore"}, std::pair{scheduleShot, "BackupSchedule"}}) {
        const std::string mismatch = CompareScreenshot(taken,
            std::string(KQ_TEST_DATA_DIR) + "/dialog-" + golden + ".png",
            std::string(KQ_TEST_OUTPUT_DIR) + "/dialog-" + golden + "-actual.png", kTolerance);
        EXPECT_TRUE(mismatch.empty()) << mismatch;
    }
}

// Scheduled backups, run by the program itself: a daily schedule whose
// last backup lies three days back is due at once, so the program starts
// a run as soon as the database is open (the test waits for the run's own
// lines); the run writes set 1, the journal in the database folder tells
// it and the preferences file records it as the last backup, of today;
// the run shows in the backup dialog, which closes itself at its end.
// A schedule whose runs keep failing (a destination that cannot be made)
// with two attempts allowed is given up: state 1401, and the journal says
// that the scheduler stopped.
// The database's backup methods run at each run's start and end: the
// start-up method that answers 0 lets the run go on, and the shut-down
// method gets the run's state (0) as its parameter; one that answers 3
// cancels the run (state 1406, no archive, the journal says the user
// cancelled it) and the shut-down method gets the 3. Both write what they
// ran with into documents the test reads.
struct ScheduleCase {
    const char* name;
    bool blockedDestination;
    const char* endLine;
    std::vector<std::string> journalLines;
    // The database methods added to the sample's structure, and what they
    // write: "start-up" (empty: the start-up method writes nothing), then
    // "shut-down " and the state it was given.
    const char* methods = "";
    std::vector<std::string> methodDocuments;
};

// The backup's start-up method answers its text's result; both methods
// leave documents beside the structure's local copy.
std::string BackupMethods(const char* startupResult)
{
    return std::string("method \"Backup start\"\n"
                       "    $doc:=Create document(\"kq-backup-start.txt\")\n"
                       "    Send packet($doc;\"start-up\")\n"
                       "    Close document($doc)\n"
                       "    $0:=") + startupResult + "\n"
        "end method\n\n"
        "method \"Backup end\"\n"
        "    $doc:=Create document(\"kq-backup-end.txt\")\n"
        "    Send packet($doc;\"shut-down \"+Value to text($1))\n"
        "    Close document($doc)\n"
        "end method\n\n"
        "database-method 9 \"Backup start\"\n"
        "database-method 10 \"Backup end\"\n";
}
const std::string kLettingMethods = BackupMethods("0");
const std::string kRefusingMethods = BackupMethods("3");

class ScheduledBackupTest : public BackupDialogsTest,
                            public ::testing::WithParamInterface<ScheduleCase> {
protected:
    ScheduledBackupTest() { fStructureOptions = GetParam().methods; }

    // The first line of the document of that name under the test's folder
    // ("<none>" when there is none, "<many>" for more than one).
    std::string DocumentLine(const std::string& name)
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fFolder))
            if (entry.path().filename() == name)
                found.push_back(entry.path());
        if (found.size() != 1)
            return found.empty() ? "<none>" : "<many>";
        std::ifstream in(found[0]);
        std::string line;
        std::getline(in, line);
        return line;
    }
};

TEST_P(ScheduledBackupTest, TheProgramRunsTheBackupsItsScheduleMakesDue)
{
    const ScheduleCase& c = GetParam();
    fQuickStart = true;
    const std::string served = fFolder + "/served/";
    BackupSettings settings;
    SetBackupDefaults(&settings, served, DaysAgo(30), 0);
    settings.destinationFolder = served + "Backups/";
    if (c.blockedDestination) {
        std::ofstream(served + "blocked") << "a file";
        settings.destinationFolder = served + "blocked/Backups/";
        settings.abortIfBackupFail = true;
        settings.retryCountBeforeAbort = 2;
        settings.tryToBackupAfter = 1;
    }
    settings.frequency = kBackupDaily;
    settings.dailyEvery = 1;
    settings.dailyHour = 0;
    settings.currentBackupSet = 0;
    settings.lastBackupDate = DaysAgo(3);
    settings.lastBackupTime = 12 * 3600;
    const std::string prefs = GetBackupPrefsFilePath(served);
    ASSERT_EQ(SaveBackupPrefs(settings, prefs, served, served, served + "Records.sqlite"), 0);

    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"KQ_DATABASE_FOLDER=" + served}));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: backup: scheduled run starts\n", &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, std::string("kqclient: backup: ") + c.endLine + "\n", &output)) << output;
    // A run that writes an archive shows in the backup dialog, which
    // closes itself once the run has ended.
    const bool cancelled = std::string(c.endLine).find("state 1406") != std::string::npos;
    if (!c.blockedDestination && !cancelled)
        ASSERT_TRUE(ReadUntil(&client, "kqclient: backup: the run's dialog closed\n", &output)) << output;
    SendInput(kqtest::kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    if (!c.methodDocuments.empty()) {
        EXPECT_EQ(DocumentLine("kq-backup-start.txt"), c.methodDocuments[0]) << output;
        EXPECT_EQ(DocumentLine("kq-backup-end.txt"), c.methodDocuments[1]) << output;
    }

    const std::string journal = ReadText(served + "Backup Journal[001].txt");
    for (const std::string& line : c.journalLines)
        EXPECT_EQ(Count(journal, line + "\r\n"), 1u) << line << "\n" << journal;
    BackupSettings recorded;
    ASSERT_EQ(ReadBackupPrefs(prefs, served, served + "Records.sqlite", &recorded), 0);
    if (cancelled) {
        EXPECT_FALSE(std::filesystem::exists(served + "Backups/Records[0001].KBK")) << output;
        EXPECT_EQ(recorded.currentBackupSet, 0);
        return;
    }
    if (c.blockedDestination) {
        EXPECT_EQ(Count(output, "kqclient: backup: state 1407\n"), 2u) << output;
        EXPECT_EQ(Count(output, "kqclient: backup: scheduled run starts\n"), 1u) << output;
        EXPECT_EQ(recorded.currentBackupSet, 0);
        return;
    }
    EXPECT_TRUE(std::filesystem::exists(served + "Backups/Records[0001].KBK")) << output;
    EXPECT_EQ(Count(output, "kqclient: dialog shown: BackupPreferences at "), 1u) << output;
    EXPECT_NE(journal.find("Creating archive : " + served + "Backups/Records[0001].KBK\r\n"), std::string::npos)
        << journal;
    EXPECT_EQ(recorded.currentBackupSet, 1);
    const BackupDate today = DaysAgo(0);
    EXPECT_EQ(recorded.lastBackupDate.day, today.day);
    EXPECT_EQ(recorded.lastBackupDate.month, today.month);
    EXPECT_EQ(recorded.lastBackupDate.year, today.year);
    EXPECT_EQ(recorded.lastBackupPath, served + "Backups/Records[0001].KBK");
}

INSTANTIATE_TEST_SUITE_P(Schedules, ScheduledBackupTest,
    ::testing::Values(
        ScheduleCase{"Due", false, "scheduled run ended, state 0", {"*** Full Backup"}, kLettingMethods.c_str(),
            {"start-up", "shut-down 0"}},
        ScheduleCase{"StartUpMethodRefuses", false, "scheduled run ended, state 1406",
            {"*** Full Backup aborted", "Error reported : Backup canceled by user."}, kRefusingMethods.c_str(),
            {"start-up", "shut-down 3"}},
        ScheduleCase{"FailingTwice", true, "scheduled run ended, state 1401",
            {"*** The number of backup try is reached, the backup scheduler is stopped."}, "", {}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& info) { return std::string(info.param.name); });

// The program killed (SIGKILL) at a moment of its scheduled backup run
// picked at random, 30 times over: as the run starts, once the new set's
// archive is being written, or once the run has ended. After each kill
// the set the preferences file names as the last one restores whole, and
// the journal tells a full backup for every set that was recorded; the
// next start runs again (the last backup put three days back), and first
// journals the run killed before it ended as one that did not end: the
// journal holds one such entry for each of those runs and none for the
// others.
TEST_F(BackupDialogsTest, KilledClientsLeaveTheLastGoodSetRestorable)
{
    fQuickStart = true;
    const std::string served = fFolder + "/served/";
    {
        std::ofstream resources(served + "Records.KQR", std::ios::binary);
        std::mt19937 noise(73);
        std::vector<uint32_t> block(8192);
        for (int32_t i = 0; i < 256; ++i) {
            for (uint32_t& word : block)
                word = noise();
            resources.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 4));
        }
    }
    BackupSettings settings;
    SetBackupDefaults(&settings, served, DaysAgo(30), 0);
    settings.destinationFolder = served + "Backups/";
    settings.frequency = kBackupDaily;
    settings.dailyEvery = 1;
    settings.dailyHour = 0;
    settings.lastBackupDate = DaysAgo(3);
    const std::string prefs = GetBackupPrefsFilePath(served);
    ASSERT_EQ(SaveBackupPrefs(settings, prefs, served, served, served + "Records.sqlite"), 0);

    std::mt19937 random(20261220);
    int32_t recordedSets = 0;
    int32_t unfinishedRuns = 0;
    bool lastUnfinished = false;
    for (int32_t run = 0; run < 30; ++run) {
        const int32_t moment = int32_t(random() % 3);
        NativeChildProcess client;
        std::string output;
        ASSERT_TRUE(StartScripted(&client, &output, {"KQ_DATABASE_FOLDER=" + served}));
        ASSERT_TRUE(ReadUntil(&client, "kqclient: backup: scheduled run starts\n", &output)) << output;
        // The database was opened before the run started: the run before,
        // when killed before its end, is journalled by then.
        EXPECT_EQ(output.find("kqclient: backup: an unfinished run was journalled\n") != std::string::npos,
            lastUnfinished)
            << "run " << run << ": " << output;
        if (moment == 1) {
            // The archive of the set after the last recorded one appears.
            char name[32];
            std::snprintf(name, sizeof name, "Records[%04d].KBK", recordedSets + 1);
            const std::string archive = served + "Backups/" + name;
            char buffer[4096];
            while (!std::filesystem::exists(archive) && output.find("scheduled run ended") == std::string::npos) {
                const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 5);
                ASSERT_GE(n, 0) << output;
                if (n > 0)
                    output.append(buffer, size_t(n));
            }
        } else if (moment == 2) {
            ASSERT_TRUE(ReadUntil(&client, "kqclient: backup: scheduled run ended", &output)) << output;
        }
        ASSERT_TRUE(client.Signal(SIGKILL));
        int32_t status = 0;
        ASSERT_TRUE(client.WaitExit(30000, &status));
        // What the program wrote before it was killed tells whether the run ended.
        for (char buffer[4096];;) {
            const int32_t n = client.Read(kNativeChildOutput, buffer, sizeof buffer, 100);
            if (n <= 0)
                break;
            output.append(buffer, size_t(n));
        }
        lastUnfinished = output.find("kqclient: backup: scheduled run ended") == std::string::npos;
        if (lastUnfinished)
            ++unfinishedRuns;

        BackupSettings recorded;
        ASSERT_EQ(ReadBackupPrefs(prefs, served, served + "Records.sqlite", &recorded), 0) << "run " << run;
        ASSERT_GE(recorded.currentBackupSet, recordedSets) << "run " << run;
        recordedSets = recorded.currentBackupSet;
        if (recordedSets > 0) {
            const std::string into = fFolder + "/restored-" + std::to_string(run);
            VFileFolderUnStream reader;
            ASSERT_EQ(reader.SetArchivePath(recorded.lastBackupPath), 0) << recorded.lastBackupPath;
            ASSERT_EQ(reader.SetDestinationFolder(into), 0);
            ASSERT_EQ(reader.RestoreAll(), 0) << "run " << run << ": " << recorded.lastBackupPath;
            EXPECT_EQ(ReadText(into + "/Records.KQR"), ReadText(served + "Records.KQR")) << "run " << run;
            EXPECT_TRUE(std::filesystem::exists(into + "/Structure")) << "run " << run;
            std::filesystem::remove_all(into);
        }
        recorded.lastBackupDate = DaysAgo(3);
        ASSERT_EQ(SaveBackupPrefs(recorded, prefs, served, served, served + "Records.sqlite"), 0);
    }
    EXPECT_GT(recordedSets, 0);
    std::string journal;
    for (const auto& entry : std::filesystem::directory_iterator(served))
        if (entry.path().filename().string().rfind("Backup Journal", 0) == 0)
            journal += ReadText(entry.path().string());
    EXPECT_GE(Count(journal, "*** Full Backup\r\n"), size_t(recordedSets)) << journal;
    // Each killed run that did not end, but the last (whose note waits for
    // the next opening), is told as such.
    EXPECT_GT(unfinishedRuns, 0);
    EXPECT_EQ(Count(journal, "*** Full Backup aborted\r\nError reported : The backup did not end: "),
        size_t(unfinishedRuns - (lastUnfinished ? 1 : 0)))
        << journal;
    EXPECT_EQ(std::filesystem::exists(served + "Backup Running.txt"), lastUnfinished);
}

// The two questions of a damaged database, answered by their input: the
// damaged data question answers 1 when Restore is taken (Return), 0 when
// cancelled; the log integration question answers 1 when accepted with
// its switch on (as it opens), 2 with it turned off, and 1 when closed.
// Each as first shown matches its golden image.
struct QuestionCase {
    const char* form;
    std::string input;
    int32_t answer;
    bool golden;
};

class BackupQuestionsTest : public BackupDialogsTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(BackupQuestionsTest, EachQuestionAnswersAsItWasClosed)
{
    const QuestionCase& c = GetParam();
    fQuickStart = true;
    const std::string shot = fFolder + "/question.png";
    std::map<std::string, std::deque<Answer>> answers;
    answers[c.form] = {[&](const Window&) { return (c.golden ? "screenshot " + shot + "\n" : std::string()) + c.input; }};
    const std::string output = RunAnswering({"--show-dialog", c.form}, answers);
    const std::string what = std::string(c.form) == "BackupDataDamaged" ? "damaged data" : "log integration";
    EXPECT_NE(output.find("kqclient: backup: " + what + " answer " + std::to_string(c.answer) + "\n"), std::string::npos)
        << output;
    if (!c.golden)
        return;
    constexpr ImageTolerance kTolerance = {48, 0.02};
    const std::string golden = std::string("dialog-") + c.form;
    const std::string mismatch = CompareScreenshot(shot, std::string(KQ_TEST_DATA_DIR) + "/" + golden + ".png",
        std::string(KQ_TEST_OUTPUT_DIR) + "/" + golden + "-actual.png", kTolerance);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
}

INSTANTIATE_TEST_SUITE_P(Questions, BackupQuestionsTest,
    ::testing::Values(QuestionCase{"BackupDataDamaged", "key 13 13\n", 1, true},
        QuestionCase{"BackupDataDamaged", "key 27 27\n", 0, false},
        QuestionCase{"BackupIntegrat", "key 13 13\n", 1, true},
        QuestionCase{"BackupIntegrat", "key 8 8\nkey 48 48\nkey 13 13\n", 2, false},
        QuestionCase{"BackupIntegrat", "key 27 27\n", 1, false}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) {
        return std::string(info.param.form) + "Answers" + std::to_string(info.param.answer)
            + (info.param.golden ? "Drawn" : "");
    });

} // namespace backup_dialogs_test
