// The backup journal: its entries' lines, its numbered files started past
// 10 MB with only the last ten kept, a path without ".txt", the short
// sizes and the state texts.
#include "backup/schedule/BackupState.h"
#include "backup/VBackupJournal.h"
#include "backup/tests/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace backup_journal_test {

namespace fs = std::filesystem;

class BackupJournalTest : public ArchiveTest {};

TEST_F(BackupJournalTest, AFullBackupEntryListsItsArchivesAndContent)
{
    VBackupJournal journal(PathOf("Backup Journal.txt"));
    EXPECT_EQ(journal.Number(), 1);
    // The date reads day, month, year and the time is seconds since midnight: 3600 is 01:00:00,
    // and 3725 is 125 seconds later, 01:02:05.
    const JournalMoment start{{2, 3, 2027}, 3600};
    const JournalMoment end{{2, 3, 2027}, 3725};
    // The sizes belong to the content paths by position: 1536 bytes go with ./Base.data and show
    // as 1.5KB, 10 with ./Structure as 10B.
    ASSERT_EQ(journal.LogFullBackup("/b/Base[0005].KBK", {"/b/Base[0002].KBK"}, "",
                  {"/b/Base[0001].KBL", "/b/Base[0001-0002].KBL"}, {"./Base.data", "./Structure"}, {1536, 10},
                  start, start, end),
        0);
    // The error is held until the next entry is written. The abort after it carries the path and
    // the message, with the accented letter as the single byte E9.
    journal.AddError("/b/Caf\u00e9.data", "The disk is full.");
    ASSERT_EQ(journal.LogBackupAborted("", start, start, end), 0);
    // The second abort shows that the held error was used up: its entry has only the text passed
    // in.
    ASSERT_EQ(journal.LogBackupAborted("Error during Backup.", start, start, end), 0);
    const std::string expected = "*** Full Backup\r\n"
                                 "Creating archive : /b/Base[0005].KBK\r\n"
                                 "Deleting old archive : /b/Base[0002].KBK\r\n"
                                 "Deleting old log backup : \r\n"
                                 "\t/b/Base[0001].KBL\r\n"
                                 "\t/b/Base[0001-0002].KBL\r\n"
                                 "Archive content :\r\n"
                                 "\t./Base.data\t\t1.5KB\r\n"
                                 "\t./Structure\t\t10B\r\n"
                                 "Scheduled : 02/03/2027 01:00:00\r\n"
                                 "Starting : 02/03/2027 01:00:00\r\n"
                                 "Ending : 02/03/2027 01:02:05\r\n"
                                 "\r\n"
                                 "*** Full Backup aborted\r\n"
                                 "/b/Caf\xE9.data\r\n"
                                 "The disk is full.\r\n"
                                 "Scheduled : 02/03/2027 01:00:00\r\n"
                                 "Starting : 02/03/2027 01:00:00\r\n"
                                 "Ending : 02/03/2027 01:02:05\r\n"
                                 "\r\n"
                                 "*** Full Backup aborted\r\n"
                                 "Error reported : Error during Backup.\r\n"
                                 "Scheduled : 02/03/2027 01:00:00\r\n"
                                 "Starting : 02/03/2027 01:00:00\r\n"
                                 "Ending : 02/03/2027 01:02:05\r\n"
                                 "\r\n";
    // The whole file is compared, so the order of the lines, the \r\n ends and the blank line
    // after each entry all count.
    EXPECT_EQ(ReadFile("Backup Journal[001].txt"), expected);
}

TEST_F(BackupJournalTest, AFullFileStartsTheNextNumberAndTenAreKept)
{
    {
        VBackupJournal journal(PathOf("Backup Journal.txt"));
        ASSERT_EQ(journal.LogSchedulerStarted(), 0);
        // Exactly the limit: still appended to.
        fs::resize_file(PathOf("Backup Journal[001].txt"), kJournalFileLimit);
        ASSERT_EQ(journal.LogSchedulerStarted(), 0);
        EXPECT_EQ(journal.Number(), 1);
        // The entry before this one took the file over the limit. The size is tested before
        // writing, so this is the first entry to go to number 2.
        ASSERT_EQ(journal.LogSchedulerStarted(), 0);
        EXPECT_EQ(journal.Number(), 2);
    }
    // A new journal object goes on with the highest number in the folder.
    for (int32_t number = 2; number < 12; ++number) {
        // A new object each round must find its number from the files alone, as it would after a
        // restart of the program.
        VBackupJournal journal(PathOf("Backup Journal.txt"));
        EXPECT_EQ(journal.Number(), number);
        // One byte past the limit makes the next entry open a new file. The rounds run from 2 to
        // 11, so the last file made is number 12.
        fs::resize_file(journal.CurrentPath(), kJournalFileLimit + 1);
        ASSERT_EQ(journal.LogSchedulerStopped(), 0);
        EXPECT_EQ(journal.Number(), number + 1);
    }
    // Twelve files were started and ten are kept, so numbers 3 to 12 remain.
    EXPECT_FALSE(Exists("Backup Journal[001].txt"));
    EXPECT_FALSE(Exists("Backup Journal[002].txt"));
    int32_t files = 0;
    for (const auto& entry : fs::directory_iterator(fFolder))
        files += entry.path().filename().string().find("Backup Journal[") == 0 ? 1 : 0;
    EXPECT_EQ(files, kJournalFilesKept);
    EXPECT_NE(ReadFile("Backup Journal[012].txt").find("*** The number of backup try is reached"), std::string::npos);
}

TEST_F(BackupJournalTest, APathWithoutTxtStaysUnnumberedAndIsNeverDeleted)
{
    VBackupJournal journal(PathOf("journal.log"));
    ASSERT_EQ(journal.LogNewLogFile(JournalMoment{{1, 1, 2027}, 0}), 0);
    fs::resize_file(PathOf("journal.log"), kJournalFileLimit + 10);
    // Twelve entries, each finding the file over the limit, would have started more files than are
    // kept if this path were numbered.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(journal.LogSchedulerStarted(), 0);
    EXPECT_TRUE(Exists("journal.log"));
    EXPECT_GT(fs::file_size(PathOf("journal.log")), uint64_t(kJournalFileLimit));
}

TEST_F(BackupJournalTest, AJournalInAMissingFolderWritesNothing)
{
    VBackupJournal journal(PathOf("missing/Backup Journal.txt"));
    // The parent folder is not made for the journal; the call reports that there is no file.
    EXPECT_EQ(journal.LogManualRestore("/a.KBK", JournalNow(), JournalNow()), kJournalNoFile);
}

TEST(BackupJournalSizes, SizesTakeTheirShortForm)
{
    // A unit is left only above 1024, so 1024 stays in bytes and 1025 becomes 1.00KB. Exact values
    // drop needless decimals, as 2097152 = 2 * 1048576 gives 2MB, while one byte over a megabyte
    // keeps 1.00MB to show that it is rounded.
    const std::pair<uint64_t, const char*> cases[] = {{0, "0B"}, {1024, "1024B"}, {1025, "1.00KB"}, {1536, "1.5KB"},
        {1048576 + 524288, "1.5MB"}, {(uint64_t(1) << 30) * 3 + (uint64_t(1) << 30) / 4, "3.25GB"},
        {(uint64_t(1) << 20) + 1, "1.00MB"}, {2097152, "2MB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(VBackupJournal::FormatSize(bytes), text) << bytes;
}

TEST(BackupStateTexts, OnlyTheKnownStatesHaveTexts)
{
    // The gaps around the known codes have no text, and neither has -1, the state of a running
    // backup.
    for (int16_t state : {int16_t(1402), int16_t(1403), int16_t(1414), int16_t(1415), int16_t(-1)})
        EXPECT_EQ(BackupStateText(state), "") << state;
    EXPECT_EQ(BackupStateTextItem(kBackupTransactionsRunning), 103);
    EXPECT_EQ(BackupStateTextItem(kBackupCompleted), 112);
    EXPECT_FALSE(BackupStateText(kBackupTransactionsRunning).empty());
    EXPECT_EQ(StripExtension("a.b.c"), "a.b");
    EXPECT_EQ(StripExtension("abc"), "abc");
}

// The note of a running backup reads back as written, and nothing else
// reads: the journal then tells the run without a start.
TEST(BackupRunNote, OnlyTheNotesOwnFormReads)
{
    // A leap day and the last second of a day: 86399 must still read, while 86400 is among the
    // refused notes below.
    const JournalMoment start{{29, 2, 2028}, 86399};
    JournalMoment read;
    ASSERT_TRUE(ParseRunNote(RunNoteText(start), &read));
    EXPECT_EQ(read.date.day, 29);
    EXPECT_EQ(read.date.month, 2);
    EXPECT_EQ(read.date.year, 2028);
    EXPECT_EQ(read.time, 86399);
    // The refused notes have missing or extra fields, values out of range, a doubled space,
    // trailing characters, or a year too large for 32 bits.
    for (const char* bad : {"", "\n", "1 1 2027", "1 1 2027 0 0", "0 1 2027 0", "32 1 2027 0", "1 13 2027 0",
             "1 1 0 0", "1 1 2027 86400", "1 1 2027 -5", "1  1 2027 0", "1 1 2027 0\n\n", "1 1 99999999999 0",
             "1 1 2027 0x"}) {
        // The sevens show whether a refused note leaves the caller's moment alone.
        JournalMoment untouched{{7, 7, 7}, 7};
        EXPECT_FALSE(ParseRunNote(bad, &untouched)) << bad;
        EXPECT_EQ(untouched.time, 7) << bad;
    }
}

}  // namespace backup_journal_test
