// The backup information from a method, in the built kqclient against the
// built kqserver serving the sample: the method asks the server for a copy
// of the records (Start backup), then reads the last backup's date and
// time, the backup state and its text, the next scheduled backup and the
// last restore through the two information commands, which send requests
// 197 and 198; a call with the wrong count of arguments changes nothing.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "backup/BackupRun.h"
#include "backup/VFileFolderUnStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace backup_commands_test {

const char* const kBackupStructure = R"(
method "Backup info check"
    Last backup date(0;vNoDate;vNoTime)
    Start backup
    Last backup date(0;vDate;vTime)
    Last backup date(2;vState;vText)
    Last backup date(4;vNext;vNextTime)
    vKept:=7
    Last backup date(2;vKept)
    vKept2:=8
    Last backup date(9;vKept2;vKept)
    Last restore date(0;vRestoreDate;vRestoreTime)
    vRestoreState:=5
    Last restore date(2;vRestoreState;vRestoreText)
    $today:=Current date
    $shown:="Backup: "+Value to text(Year of(vNoDate))+" "+Value to text(Year of(vDate)-Year of($today))
    $shown:=$shown+" "+Value to text(Month of(vDate)-Month of($today))+" "+Value to text(Day of(vDate)-Day of($today))
    $shown:=$shown+" state "+Value to text(vState)+" ["+vText+"] next "+Value to text(Year of(vNext))
    $shown:=$shown+" kept "+Value to text(vKept)+" "+Value to text(vKept2)
    $shown:=$shown+" restore "+Value to text(Year of(vRestoreDate))+" "+Value to text(vRestoreState)+" ["+vRestoreText+"]"
    Show alert($shown)
end method

method "Records check"
    Select all records([Customers])
    $n:=Records in selection([Customers])
    Sort by fields([Customers]Name)
    First record([Customers])
    $first:=[Customers]Name
    Last record([Customers])
    Select all records([Cities])
    Show alert("Records: "+Value to text($n)+" "+$first+" "+[Customers]Name+" "+Value to text(Records in selection([Cities])))
end method

user Rita password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Records check"
user Bea password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Backup info check"
)";

class BackupCommandsTest : public ServedSampleTest {
protected:
    BackupCommandsTest()
    {
        fStructureOptions = kBackupStructure;
        fServeSampleRecords = true;
    }
};

TEST_F(BackupCommandsTest, AMethodReadsTheServersBackupInformation)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Bea", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    // Before the first copy: no backup (the zero date). After it: today
    // (the differences from today's year, month and day are 0),
    // state 0 with its text; no schedule, so no next date; no restore.
    ExpectLinesAndNoError(output, {"alert: Backup: 0 0 0 0 state 0 [The backup was completed.] next 0 kept 7 8"
                                   " restore 0 0 []"});
}

// The served folder, backed up by a backup run while its server is stopped
// and restored into an empty folder, is the same byte for byte, and a
// kqserver started on it serves the same records.
TEST_F(BackupCommandsTest, ARestoredFolderServesTheSameRecords)
{
    fQuickStart = true;
    const std::string served = fFolder + "/served/";
    ASSERT_EQ(fServer->Stop(), 0);
    BackupRunSettings settings;
    settings.destinationFolder = fFolder + "/sets/";
    settings.compressionRate = 2;
    settings.redundancy = 8;
    settings.interlacing = 32;
    for (const auto& entry : std::filesystem::directory_iterator(served)) {
        const std::string name = entry.path().filename().string();
        if (name != "Records.sqlite" && name != "Structure")
            settings.includesFiles.push_back("./" + name + (entry.is_directory() ? "/" : ""));
    }
    BackupDatabaseFiles files;
    files.databaseFolder = served;
    files.dataSegments = {served + "Records.sqlite"};
    files.structurePath = served + "Structure";
    BackupRunHost host;
    const BackupRunResult result = RunBackup(settings, files, host, nullptr, nullptr);
    ASSERT_TRUE(result.ok) << result.state;
    {
        VFileFolderUnStream reader;
        ASSERT_EQ(reader.SetArchivePath(result.archivePath), 0);
        ASSERT_EQ(reader.SetDestinationFolder(fFolder + "/restored/"), 0);
        ASSERT_EQ(reader.RestoreAll(), 0);
    }
    const std::string diff = "diff -r '" + served + "' '" + fFolder + "/restored/'";
    ASSERT_EQ(std::system(diff.c_str()), 0);

    auto recordsSeen = [this](const std::string& folder) {
        fServer = std::make_unique<kqtest::KqServer>(
            std::vector<std::string>{"--folder", folder, "--files", folder + "/files", "--files-base", "Sample"});
        EXPECT_NE(fServer->Port(), 0);
        int32_t status = -1;
        const std::string output = RunClient("Rita", "alice-pw", &status);
        EXPECT_EQ(status, 0) << output;
        const size_t at = output.find("kqclient: alert: Records: ");
        EXPECT_NE(at, std::string::npos) << output;
        std::string line = at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
        EXPECT_EQ(fServer->Stop(), 0);
        fServer.reset();
        return line;
    };
    const std::string original = recordsSeen(fFolder + "/served");
    EXPECT_EQ(original, "kqclient: alert: Records: 24 Acme Tools Willow Tea 12") << original;
    EXPECT_EQ(recordsSeen(fFolder + "/restored"), original);
}

}  // namespace backup_commands_test
