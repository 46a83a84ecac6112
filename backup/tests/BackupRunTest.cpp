// One backup run over real folders: the sample's served folder backed up
// and restored into an empty folder gives the same files; the log archive
// and the new log; the kept window of sets; a failed check, a start-up
// method that cancels and a missing destination; and runs killed with
// SIGKILL at moments their own progress tells, after which the last good
// set still restores whole and the journal tells the runs that ended.
#include "backup/ArchiveNames.h"
#include "backup/BackupRun.h"
#include "backup/schedule/BackupState.h"
#include "backup/VFileFolderUnStream.h"
#include "backup/tests/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

namespace backup_run_test {

namespace fs = std::filesystem;

// Each test works on its own copy of the sample folder, so it may add or change files under db
// freely.
class BackupRunTest : public ArchiveTest {
protected:
    void SetUp() override
    {
        // Must come first: it makes the scratch folder that PathOf builds on.
        ArchiveTest::SetUp();
        fs::copy(KQ_SAMPLE_FOLDER, PathOf("db"), fs::copy_options::recursive);
        WriteFile("db/Preferences/Backup/Backup.xml", "<prefs/>");
        fFiles.databaseFolder = PathOf("db/");
        fFiles.dataSegments = {PathOf("db/Records.sqlite")};
        fFiles.structurePath = PathOf("db/Structure");
        fSettings.destinationFolder = PathOf("sets/");
        fSettings.includesFiles = {"./Structure.users", "./files/"};
        fSettings.compressionRate = 1;
        fSettings.redundancy = 16;
        fSettings.interlacing = 16;
    }

    // A run changes fSettings and fScheduler, and a second run in the same test goes on from
    // there. The journal is null unless the test makes one.
    BackupRunResult Run(BackupRunHost& host) { return RunBackup(fSettings, fFiles, host, fJournal.get(), &fScheduler); }
    BackupRunResult Run()
    {
        BackupRunHost host;
        return Run(host);
    }

    // Restores an archive into a new folder; 0 or the reader's error.
    int16_t Restore(const std::string& archive, const std::string& folder)
    {
        VFileFolderUnStream reader;
        PrepareArchiveReader(reader, archive);
        int16_t err = reader.SetArchivePath(archive);
        if (err == 0)
            err = reader.SetDestinationFolder(PathOf(folder));
        return err == 0 ? reader.RestoreAll() : err;
    }

    std::vector<std::string> Sets() const
    {
        std::vector<std::string> names;
        // With the error code a missing folder gives an empty list instead of an exception.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(PathOf("sets"), error))
            names.push_back(entry.path().filename().string());
        // The order of a directory listing is not fixed, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    BackupRunSettings fSettings;
    BackupDatabaseFiles fFiles;
    VBackupScheduler fScheduler;
    std::unique_ptr<VBackupJournal> fJournal;
};

TEST_F(BackupRunTest, TheServedFolderRestoresByteForByte)
{
    fJournal = std::make_unique<VBackupJournal>(PathOf("Backup Journal.txt"));
    // Starts above zero so that the 0 expected below shows the finished run resetting it.
    fScheduler.SetSkipCount(2);
    const BackupRunResult result = Run();
    ASSERT_TRUE(result.ok) << result.state;
    EXPECT_EQ(GetBackupState(), kBackupCompleted);
    EXPECT_EQ(fSettings.currentBackupSet, 1);
    EXPECT_EQ(fScheduler.SkipCount(), 0);
    EXPECT_EQ(result.archivePath, PathOf("sets/Records[0001].KBK"));
    EXPECT_EQ(fSettings.lastBackupPath, result.archivePath);
    // The time of the last backup is kept to the whole minute.
    EXPECT_EQ(fSettings.lastBackupTime % 60, 0);
    ASSERT_EQ(Restore(result.archivePath, "restored"), 0);
    const auto original = TreeOf("db/");
    // Two empty trees would also be equal, so the original must have some content first.
    ASSERT_GE(original.size(), 5u);
    EXPECT_EQ(TreeOf("restored/"), original);
    // The real diff agrees.
    const std::string diff = "diff -r '" + PathOf("db") + "' '" + PathOf("restored") + "' > /dev/null";
    EXPECT_EQ(std::system(diff.c_str()), 0);
    const std::string journal = ReadFile("Backup Journal[001].txt");
    // Position 0 means that the full backup's entry opens the journal, with nothing logged ahead
    // of it.
    EXPECT_EQ(journal.find("*** Full Backup\r\nCreating archive : " + result.archivePath + "\r\n"), 0u) << journal;
    EXPECT_NE(journal.find("\t./Records.sqlite::Data-   1::\t\t"), std::string::npos) << journal;
    EXPECT_NE(journal.find("\t./Structure::StructFile::\t\t"), std::string::npos) << journal;
}

TEST_F(BackupRunTest, TheLogIsArchivedFirstAndStartsAnew)
{
    DatabaseLog log;
    log.path = PathOf("db/Records.KQL");
    log.currentRecord = 77;
    log.logNumber = 2;
    WriteFile("db/Records.KQL", std::string(36, '\0') + "records of the log");
    // Read before the run, which replaces the log; the restored archive is compared with this
    // copy.
    const std::string old = ReadFile("db/Records.KQL");
    fFiles.log = &log;
    // The new archive gets number 5, while the log archive keeps 4, the set whose log it is,
    // followed by log number 2.
    fSettings.currentBackupSet = 4;
    const BackupRunResult result = Run();
    ASSERT_TRUE(result.ok) << result.state;
    EXPECT_EQ(result.archivePath, PathOf("sets/Records[0005].KBK"));
    EXPECT_EQ(result.logArchivePath, PathOf("sets/Records[0004-0002].KBL"));
    // The new log holds its header and no records yet.
    EXPECT_EQ(fs::file_size(PathOf("db/Records.KQL")), uint64_t(kLogHeaderSize));
    EXPECT_EQ(log.logNumber, 1);
    ASSERT_EQ(Restore(result.logArchivePath, "log"), 0);
    EXPECT_EQ(ReadFile("log/Records.KQL"), old);
    // After the run the set is 5 and the log number 1. The log's own name shows both numbers,
    // while the archive's name leaves out the 1.
    EXPECT_EQ(MakeLogArchiveFileName(fSettings, fFiles, true), "Records[0005-0001].KQL");
    EXPECT_EQ(MakeLogArchiveFileName(fSettings, fFiles, false), PathOf("sets/Records[0005].KBL"));
}

TEST_F(BackupRunTest, OnlyTheKeptWindowOfSetsStays)
{
    // With set 6 as the current one, the runs below write sets 7 and 8.
    fSettings.setNumberValue = 3;
    fSettings.compressionRate = 0;
    fSettings.redundancy = 0;
    fSettings.interlacing = 0;
    fSettings.currentBackupSet = 6;
    // The log archives of the set before, and a file of another base.
    WriteFile("sets/Records[0004].KBL", "log");
    WriteFile("sets/Records[0004-0002].KBL", "log");
    WriteFile("sets/Records[0003].KBL", "log");
    WriteFile("sets/Other[0005].KBK", "other");
    for (int32_t set = 7; set <= 8; ++set)
        ASSERT_TRUE(Run().ok);
    // Writing set 7 deleted set 4 and the log archives that continue set
    // 3, writing set 8 set 5 and those of set 4: the window is sets 6 to 8.
    EXPECT_EQ(Sets(), (std::vector<std::string>{"Other[0005].KBK", "Records[0007].KBK", "Records[0008].KBK"}));
    WriteFile("sets/Records[0004-0003].KBL", "log");
    std::vector<std::string> archives;
    std::vector<std::string> logs;
    fSettings.currentBackupSet = 4;
    // Deleting set 5 takes the logs that continue set 4. There is no Records archive numbered 5,
    // so that list stays empty, and the other base's set 5 is not touched.
    DeleteBackupSet(fSettings, fFiles, 5, &archives, &logs);
    EXPECT_TRUE(archives.empty());
    EXPECT_EQ(logs, std::vector<std::string>{PathOf("sets/Records[0004-0003].KBL")});
}

// Damages the archive at the start of its check, gives the start-up answer a test has set, and
// keeps the state handed to the shutdown method.
class CorruptingHost : public BackupRunHost {
public:
    explicit CorruptingHost(std::string path) : fPath(std::move(path)) {}
    ArchiveProgressCallback Progress(int32_t stage) override
    {
        if (stage != 2)
            return nullptr;
        // The check starts: the archive's middle is damaged under it.
        return [this](int32_t kind, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*) {
            // The damage is done once, on the first report of kind 0; later reports leave the file
            // alone.
            if (kind != 0 || fDone)
                return;
            fDone = true;
            // Opened for reading as well as writing, so the file is not emptied and only the bytes
            // at its middle change.
            std::fstream file(fPath, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(std::streamoff(fs::file_size(fPath) / 2));
            // The length is given because the text holds zero bytes and would otherwise end after
            // its first byte.
            file.write("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8);
        };
    }
    int32_t RunOnBackupStartup() override { return fStartup; }
    void RunOnBackupShutdown(int32_t state) override { fShutdown = state; }

    std::string fPath;
    bool fDone = false;
    int32_t fStartup = 0;
    // Not one of the backup states, so a shutdown method that was not called can be told apart.
    int32_t fShutdown = -100;
};

TEST_F(BackupRunTest, AFailedCheckLeavesNoNewSet)
{
    fJournal = std::make_unique<VBackupJournal>(PathOf("Backup Journal.txt"));
    fSettings.redundancy = 0;
    fSettings.interlacing = 0;
    ASSERT_TRUE(Run().ok);
    // The path names set 2, which the second run is about to write; set 1 stays out of reach.
    CorruptingHost host(PathOf("sets/Records[0002].KBK"));
    const BackupRunResult result = Run(host);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.state, kBackupCheckFailed);
    EXPECT_EQ(host.fShutdown, kBackupCheckFailed);
    // The number moves on only with a good set, so the next run would write set 2 again.
    EXPECT_EQ(fSettings.currentBackupSet, 1);
    EXPECT_EQ(Sets(), std::vector<std::string>{"Records[0001].KBK"});
    EXPECT_NE(ReadFile("Backup Journal[001].txt").find("*** Full Backup aborted\r\nError reported : Error during Backup."),
        std::string::npos);
}

TEST_F(BackupRunTest, AStartUpMethodThatAnswersCancelsTheRun)
{
    fJournal = std::make_unique<VBackupJournal>(PathOf("Backup Journal.txt"));
    CorruptingHost host("");
    host.fStartup = 1;
    const BackupRunResult result = Run(host);
    EXPECT_EQ(result.state, kBackupCancelled);
    // The shutdown method gets the start-up method's own answer, 1, while the result carries
    // kBackupCancelled.
    EXPECT_EQ(host.fShutdown, 1);
    // The start-up method is asked before the destination folder is made.
    EXPECT_FALSE(Exists("sets"));
    EXPECT_NE(ReadFile("Backup Journal[001].txt").find("Error reported : Backup canceled by user."), std::string::npos);
}

TEST_F(BackupRunTest, ADestinationThatCannotBeMadeIsReported)
{
    // A plain file stands where a parent folder is needed, so the path cannot be made.
    WriteFile("blocked", "a file where the folder should be");
    fSettings.destinationFolder = PathOf("blocked/sets/");
    EXPECT_EQ(Run().state, kBackupNoDestination);
}

TEST_F(BackupRunTest, ASegmentedSetIsCheckedAndDeletedWhole)
{
    fSettings.fileSegmentationDefaultSize = 1;
    fSettings.compressionRate = 0;
    fSettings.redundancy = 0;
    fSettings.interlacing = 0;
    fSettings.setNumberValue = 1;
    // Noise does not compress and compression is off, so these bytes reach the archive at full
    // size and spread the set over three segments.
    WriteFile("db/files/big.bin", NoiseBytes(2500000, 7));
    ASSERT_TRUE(Run().ok);
    EXPECT_EQ(Sets(), (std::vector<std::string>{"Records[0001-0001].KBK", "Records[0001-0002].KBK",
                          "Records[0001-0003].KBK"}));
    // Only the first segment is named; the reader has to find the other two itself.
    ASSERT_EQ(Restore(PathOf("sets/Records[0001-0001].KBK"), "restored"), 0);
    EXPECT_EQ(TreeOf("restored/"), TreeOf("db/"));
    ASSERT_TRUE(Run().ok);
    // With a window of one set, the second run removes all three segments of set 1, so three files
    // are left again.
    EXPECT_EQ(Sets().size(), 3u);
    EXPECT_EQ(Sets().front(), "Records[0002-0001].KBK");
}

// Keeps the set number in a file, as the preferences file does.
class KilledHost : public BackupRunHost {
public:
    KilledHost(std::string state, int fd) : fState(std::move(state)), fFd(fd) {}
    ArchiveProgressCallback Progress(int32_t) override
    {
        // Each progress report sends one byte to the parent, which counts them to choose the
        // moment of the kill. The byte is in the pipe once write returns, so it outlasts the
        // process.
        return [this](int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*) {
            const char beat = 'p';
            (void)!write(fFd, &beat, 1);
        };
    }
    void RecordNewSet(const BackupRunSettings& settings, const BackupDatabaseFiles&) override
    {
        const std::string temporary = fState + ".new";
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before the rename. The rename swaps the file in one step: a kill leaves the old state or
        // the new one, not half of one.
        std::ofstream(temporary) << settings.currentBackupSet << "\n" << settings.lastBackupPath << "\n";
        fs::rename(temporary, fState);
    }

    std::string fState;
    int fFd;
};

TEST_F(BackupRunTest, KilledRunsLeaveTheLastGoodSetRestorable)
{
    WriteFile("db/files/big.bin", NoiseBytes(600000, 11));
    const std::string state = PathOf("state");
    // The fixed seed repeats the same choice of random numbers, though where a kill lands still
    // depends on timing.
    std::mt19937 random(20261219);
    int32_t completed = 0;
    int32_t killed = 0;
    int32_t reports = 0;
    for (int32_t run = 0; run < 30; ++run) {
        int beats[2];
        ASSERT_EQ(pipe(beats), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(beats[0]);
            // The child works on copies and takes its set number from the state file, as a
            // restarted program would. Before the first recorded set that file is missing and the
            // number stays as in fSettings.
            BackupRunSettings settings = fSettings;
            std::ifstream in(state);
            in >> settings.currentBackupSet;
            BackupDatabaseFiles files = fFiles;
            VBackupJournal journal(PathOf("Backup Journal.txt"));
            KilledHost host(state, beats[1]);
            const BackupRunResult result = RunBackup(settings, files, host, &journal, nullptr);
            // Leaves without running the test's teardown, which would remove the scratch folder
            // while the parent still uses it.
            _exit(result.ok ? 0 : 1);
        }
        // If the parent kept its copy of the write end open, read would wait for ever after the
        // child is gone instead of returning 0.
        close(beats[1]);
        // Killed after a number of its own progress reports, anywhere from
        // its start to its end (the first run, let finish, counts them), or
        // let finish.
        const bool finish = run % 5 == 0;
        // The kill comes after 0 to reports beats. Runs 0, 5, 10 and so on finish, so reports is
        // set before its first use here.
        const int32_t killAfter = finish ? INT32_MAX : int32_t(random() % uint32_t(reports + 1));
        char beat = 0;
        int32_t seen = 0;
        // Ends at the chosen beat, or earlier when the child exits and the pipe runs dry.
        while (seen < killAfter && read(beats[0], &beat, 1) == 1)
            ++seen;
        if (finish && run == 0)
            reports = seen;
        // The child may have ended by itself already. Its process id is not reused before waitpid,
        // so the signal cannot reach another process, and the status then counts the run as
        // completed.
        if (!finish)
            kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(beats[0]);
        completed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
        killed += WIFSIGNALED(status) ? 1 : 0;
        // The last set the state names restores whole.
        std::ifstream in(state);
        // Stays 0 when no state file exists yet.
        int32_t set = 0;
        std::string last;
        in >> set >> last;
        // The journal says what happened: whole entries only, a full
        // backup's entry for every run that ended, and none for a set that
        // was not recorded; after a run let finish, its last entry names
        // the set recorded.
        const std::string journal = ReadFile("Backup Journal[001].txt");
        // A torn entry would lack the blank line at its end.
        ASSERT_TRUE(journal.empty() || journal.ends_with("\r\n\r\n")) << "run " << run << "\n" << journal;
        std::string lastCreated;
        int32_t entries = 0;
        for (size_t at = 0; at < journal.size();) {
            const size_t end = journal.find("\r\n\r\n", at);
            ASSERT_NE(end, std::string::npos);
            // Keeps the \r\n of the entry's last line and drops the blank line; the step of 4
            // further down passes both.
            const std::string entry = journal.substr(at, end + 2 - at);
            ASSERT_EQ(entry.rfind("*** ", 0), 0u) << entry;
            if (entry.rfind("*** Full Backup\r\n", 0) == 0) {
                ++entries;
                const std::string label = "Creating archive : ";
                const size_t from = entry.find(label);
                ASSERT_NE(from, std::string::npos) << entry;
                lastCreated = entry.substr(from + label.size(), entry.find("\r\n", from) - from - label.size());
            }
            at = end + 4;
        }
        // Every completed run must have its entry. A killed run may have written one just before
        // its end, so the upper bound adds the killed runs.
        EXPECT_GE(entries, completed) << "run " << run;
        EXPECT_LE(entries, completed + killed) << "run " << run;
        // After a kill the last entry and the recorded set may differ, so they are compared only
        // for a run that was let finish.
        if (finish)
            EXPECT_EQ(lastCreated, last) << "run " << run;
        if (set == 0)
            continue;
        // Files left from the round before would spoil the comparison of the trees.
        fs::remove_all(PathOf("restored"));
        ASSERT_EQ(Restore(last, "restored"), 0) << "run " << run << " set " << set;
        ASSERT_EQ(TreeOf("restored/"), TreeOf("db/")) << "run " << run;
    }
    // Both kinds of run must have occurred, or the checks above would have tested only half of the
    // matter.
    EXPECT_GT(completed, 0);
    EXPECT_GT(killed, 0);
    std::printf("%d of 30 runs completed, %d killed\n", completed, killed);
    EXPECT_NE(ReadFile("Backup Journal[001].txt").find("*** Full Backup\r\n"), std::string::npos);
}

// The segment names of a backup's archive, as the segmented stream asks
// for them: numbered inside the set's bracket, and stripped of their
// number when a segment is opened for reading.
TEST(ArchiveSegmentNameTest, AnArchiveNameEndsWithItsExtensionAndHoldsItOnce)
{
    // The extension counts in either case of letters, but only at the very end, with its dot and
    // only once: Base.KBK[0001].KBK is refused, while a bare .KBK passes.
    const struct {
        const char* name;
        bool archive;
    } cases[] = {{"Base[0005].KBK", true}, {"base[0005].kbk", true}, {"Base[0005-0002].KBK", true},
        {"Base.KBK.old", false}, {"Base.KBK[0001].KBK", false}, {"Base[0005].KBL", false}, {"KBK", false},
        {".KBK", true}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsArchiveFileName(c.name), c.archive) << c.name;
}

TEST(ArchiveSegmentNameTest, SegmentsAreNumberedInsideTheSetsBracket)
{
    struct Case {
        std::string basePath, baseName;
        int32_t segment;
        bool renameFirst;
        std::string name, strippedPath, strippedName;
    };
    // Segment 1 carries its number only when the first file is to be renamed, and then the name
    // comes without its folder. Later segments are padded to four digits, 12 giving 0012. Segment
    // 0 asks for stripping, and the "-1]" in a folder's name must survive it.
    const Case cases[] = {
        {"/d/Base[0005]", "Base[0005]", 1, true, "Base[0005-0001].KBK", "", ""},
        {"/d/Base[0005]", "Base[0005]", 1, false, "/d/Base[0005].KBK", "", ""},
        {"/d/Base[0005]", "Base[0005]", 2, false, "/d/Base[0005-0002].KBK", "", ""},
        {"/d/Base[0005]", "Base[0005]", 12, false, "/d/Base[0005-0012].KBK", "", ""},
        {"/d/Base[0007-0002]", "Base[0007-0002]", 0, false, "", "/d/Base[0007]", "Base[0007]"},
        {"/d/Base[0007]", "Base[0007]", 0, false, "", "/d/Base[0007]", "Base[0007]"},
        {"/d-1]/Base", "Base", 0, false, "", "/d-1]/Base", "Base"},
    };
    for (const Case& c : cases) {
        // Copies, because the call rewrites the strings it is given when it strips a number.
        std::string basePath = c.basePath;
        std::string baseName = c.baseName;
        std::string extension = ".KBK";
        std::string name;
        ArchiveSegmentName(basePath, baseName, extension, name, c.segment, c.renameFirst);
        if (c.segment == 0) {
            EXPECT_EQ(basePath, c.strippedPath) << c.basePath;
            EXPECT_EQ(baseName, c.strippedName) << c.basePath;
        } else {
            EXPECT_EQ(name, c.name) << c.basePath << " " << c.segment;
        }
    }
}

}  // namespace backup_run_test
