// The built kqclient against kqserver serving the sample: a start-up
// method starts a process that makes the customers read only and ends,
// then a second process, which takes the first one's number again. What a
// method process held of the tables ends with it: the second process finds
// the customers read-write and no current customer, as a new process does.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace method_process_end_test {

// Kim (Alice's password) runs the check at start-up.
std::string ProcessEndStructure()
{
    return R"(
method "PE first"
    Select all records([Customers])
    First record([Customers])
    Make table read only([Customers])
    Send process variables($1;vFirstNumber;Current process)
    Send process variables($1;vFirstRecord;Record number([Customers]))
end method

method "PE second"
    Send process variables($1;vSecondNumber;Current process)
    $locked:=0
    If(Is table flagged([Customers]))
        $locked:=1
    End if
    Send process variables($1;vSecondReadOnly;$locked)
    Send process variables($1;vSecondRecord;Record number([Customers]))
end method

method "Process end check"
    $me:=Current process
    vFirstNumber:=0
    vSecondNumber:=-1
    $first:=New process("PE first";32000;"PE first";$me)
    While(Process state($first)>=0)
        Delay process(Current process;1)
    End while
    $second:=New process("PE second";32000;"PE second";$me)
    While(Process state($second)>=0)
        Delay process(Current process;1)
    End while
    vSameNumber:="no"
    If(vFirstNumber=vSecondNumber)
        vSameNumber:="yes"
    End if
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Process end check"
)";
}

class MethodProcessEndTest : public ServedSampleTest {
protected:
    MethodProcessEndTest()
    {
        fStructureOptions = ProcessEndStructure();
        fServeSampleRecords = true;
        fQuickStart = true;
    }
};

TEST_F(MethodProcessEndTest, AProcessTakingAnEndedOnesNumberStartsWithNothingOfIt)
{
    int32_t status = -1;
    const std::string output = RunClient("Kim", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    ASSERT_NE(output.find("kqclient: start-up method Process end check ran (error 0)\n"), std::string::npos) << output;
    for (const char* line : {"variable vSameNumber = yes", "variable vFirstRecord = 0", "variable vSecondReadOnly = 0",
             "variable vSecondRecord = -1"})
        EXPECT_NE(output.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace method_process_end_test
