// Each process's context in the built kqclient against the built kqserver
// serving the order book and its records: two processes started with "New
// process" each set a default table of their own, one installs an error
// handler and raises an error on every turn, and both call a method that
// gives the other process the thread in the middle of the call. What each
// one reads back after all those switches is its own: the default table
// (the records counted in it), the error handler and the errors it caught,
// the results of its calls (the method frame it returned to) and no error
// of the other's (a leaked error would stop the second one's method).
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProcessContextsTest : public ServedSampleTest {
protected:
    ProcessContextsTest()
    {
        fQuickStart = true;
        fServeSampleRecords = true;
        fStructureOptions = R"(
method "CtxStart"
    vCtxA:=""
    vCtxB:=""
    $me:=Current process
    $a:=New process("CtxWorker";32000;"Ctx worker A";$me;"A")
    $b:=New process("CtxWorker";32000;"Ctx worker B";$me;"B")
    $guard:=0
    While(((vCtxA="") | (vCtxB="")) & ($guard<200000))
        Delay process(Current process;1)
        $guard:=$guard+1
    End while
    vCtxCities:=Records in table([Cities])
    vCtxCustomers:=Records in table([Customers])
    vCtxMainHandler:=Error handler name
end method

method "CtxWorker"
    vCaught:=0
    vNoArray:=1
    vSum:=0
    If($2="A")
        Set default table([Cities])
        Install error handler("CtxCatch")
    Else
        Set default table([Customers])
    End if
    For($i;1;6)
        If($2="A")
            $size:=Array size(vNoArray)
        End if
        vSum:=vSum+CtxStep($i)
    End for
    $count:=Records in table()
    $handler:=Error handler name
    $report:=$2+" records "+Value to text($count)+" handler "+$handler+" caught "+Value to text(vCaught)+" sum "+Value to text(vSum)
    If($2="A")
        Send process variables($1;vCtxA;$report)
    Else
        Send process variables($1;vCtxB;$report)
    End if
end method

method "CtxStep"
    Delay process(Current process;1)
    $0:=$1*10
end method

method "CtxCatch"
    vCaught:=vCaught+1
end method

user Ctx password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "CtxStart"
)";
    }
};

TEST_F(ProcessContextsTest, EachProcessKeepsItsTableHandlerErrorsAndFramesAcrossSwitches)
{
    int32_t status = -1;
    const std::string output = RunClient("Ctx", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    // The two default tables hold different counts, so that each count
    // names its table.
    const std::vector<std::string> expected = {
        "variable vCtxCities = 12",
        "variable vCtxCustomers = 24",
        "variable vCtxA = A records 12 handler CtxCatch caught 6 sum 210",
        "variable vCtxB = B records 24 handler  caught 0 sum 210",
        // The starting process installed no handler of its own.
        "variable vCtxMainHandler = ",
    };
    for (const std::string& line : expected)
        EXPECT_NE(output.find("kqclient: " + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace
