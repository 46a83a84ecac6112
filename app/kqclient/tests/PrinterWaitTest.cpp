// Two processes print at the same time in the built kqclient, headless,
// against kqserver serving the sample: the first holds its print job open
// until the test lets it go; the second, asking for the printer meanwhile,
// shows the waiting window with both processes' names (the golden image
// tests/data/printer-wait.png) and prints its band once the first closed
// its job: both jobs are spooled, one page each.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace printer_wait_test {

std::string PrinterWaitStructure()
{
    return R"(
table Pwx
    field Word alpha length 20
    form Band
end

form-layout Pwx Band
    page
        text 2 4 18 200 "Printed band"
    end
end

method "PW holder"
    Set print option(9;2;Temporary folder+"pw-holder.pdf")
    $band:=Print form area([Pwx];"Band";0;20)
    Send process variables($1;vHolding;1)
    While(Test path name(Temporary folder+"kq-pw-release")#1)
        Delay process(Current process;3)
    End while
    Page break()
end method

method "PW waiter"
    Set print option(9;2;Temporary folder+"pw-waiter.pdf")
    $band:=Print form area([Pwx];"Band";0;20)
    Send process variables($1;vWaiterPage;Printing page)
    Page break()
end method

method "PW run"
    $me:=Current process
    vHolding:=0
    vWaiterPage:=0
    $holder:=New process("PW holder";32000;"Holder";$me)
    While(vHolding#1)
        Delay process(Current process;1)
    End while
    $waiter:=New process("PW waiter";32000;"Waiter";$me)
    While((Process state($waiter)>=0) | (Process state($holder)>=0))
        Delay process(Current process;1)
    End while
    Show alert("Waiter printed on page "+Value to text(vWaiterPage))
end method

method "PW start"
    $run:=New process("PW run";32000;"PW run")
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "PW start"
)";
}

class PrinterWaitTest : public ServedSampleTest {
protected:
    PrinterWaitTest() { fStructureOptions = PrinterWaitStructure(); }
};

TEST_F(PrinterWaitTest, TheSecondProcessWaitsInItsWindowAndPrintsOnceTheFirstIsDone)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: print: Waiter waits for the printer Holder holds\n", &output)) << output;
    const std::string shot = fFolder + "/printer-wait.png";
    SendInput(kqtest::kIdle + "screenshot " + shot + "\n");
    ASSERT_TRUE(WaitUntilThere(shot));
    // Until now the waiter printed nothing: its job is not there.
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/tmp/pw-waiter.pdf"));
    {
        std::ofstream(fFolder + "/tmp/kq-pw-release") << "go";
    }
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Waiter printed on page 1", &output)) << output;
    SendInput(kqtest::kReturnKey + kqtest::kQuitWhenIdle);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    for (const char* file : {"pw-holder.pdf", "pw-waiter.pdf"}) {
        const std::string path = fFolder + "/tmp/" + file;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_GT(std::filesystem::file_size(path), 0u) << path;
    }
    ExpectGolden(shot, "printer-wait");
}

} // namespace printer_wait_test
