// The BLOB commands on a BLOB field, in the built kqclient against the
// built kqserver serving the sample with a small table of the test's own:
// a method writes into the new record's BLOB field, appends to it, reads it
// back, empties it, fills it again and saves the record; a second pass
// loads the saved record and reads the field where it lies. Every write
// hands the field its new block and the reads never copy it.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace blob_field_arguments_test {

using kqtest::kQuitKeys;

// Bea (Alice's password) runs the checks at start-up and reports them.
const char* const kPapersStructure = R"(
table Papers
    field Title alpha length 20
    field Scan blob
end

method "Blob fields"
    Prepare new record([Papers])
    [Papers]Title:="first"
    Text to BLOB("abc";[Papers]Scan;3)
    vSize1:=BLOB size([Papers]Scan)
    Text to BLOB("de";[Papers]Scan;3;*)
    vText:=BLOB to text([Papers]Scan;3)
    Set BLOB size([Papers]Scan;0)
    vSize2:=BLOB size([Papers]Scan)
    Longint to BLOB(258;[Papers]Scan;1)
    Save record([Papers])
    Select by formula([Papers];[Papers]Title="first")
    $at:=0
    vNumber:=BLOB to longint([Papers]Scan;1;$at)
    vAfter:=$at
    Show alert("Fields: "+Value to text(vSize1)+" "+vText+" "+Value to text(vSize2)+" "+Value to text(vNumber)+" "+Value to text(vAfter))
end method

user Bea password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Blob fields"
)";

class BlobFieldArgumentsTest : public ServedSampleTest {
protected:
    BlobFieldArgumentsTest() { fStructureOptions = kPapersStructure; }
};

TEST_F(BlobFieldArgumentsTest, TheBlobCommandsWriteAndReadAFieldInPlace)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {"TMPDIR=" + fFolder}, "Bea", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Fields:", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_NE(output.find("kqclient: alert: Fields: 3 abcde 0 258 4\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace blob_field_arguments_test
