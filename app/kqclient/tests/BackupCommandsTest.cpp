// The backup information from a method, in the built kqclient against the
// built kqserver serving the sample: the method asks the server for a copy
// of the records (Start backup), then reads the last backup's date and
// time, the backup state and its text, the next scheduled backup and the
// last restore through the two information commands, which send requests
// 197 and 198; a call with the wrong count of arguments changes nothing.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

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
    $shown:="Backup: "+Value to text(Year of(vNoDate))+" "+Value to text(Year of(vDate)=Year of($today))
    $shown:=$shown+" "+Value to text(Month of(vDate)=Month of($today))+" "+Value to text(Day of(vDate)=Day of($today))
    $shown:=$shown+" state "+Value to text(vState)+" ["+vText+"] next "+Value to text(Year of(vNext))
    $shown:=$shown+" kept "+Value to text(vKept)+" "+Value to text(vKept2)
    $shown:=$shown+" restore "+Value to text(Year of(vRestoreDate))+" "+Value to text(vRestoreState)+" ["+vRestoreText+"]"
    Show alert($shown)
end method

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
    // Before the first copy: no backup (the zero date). After it: today,
    // state 0 with its text; no schedule, so no next date; no restore.
    ExpectLinesAndNoError(output, {"alert: Backup: 0 True True True state 0 [The backup was completed.] next 0 kept 7 8"
                                   " restore 0 0 []"});
}

}  // namespace backup_commands_test
