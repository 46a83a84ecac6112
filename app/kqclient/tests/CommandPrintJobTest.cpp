// The print commands' job on the printing layer, in the built kqclient
// against the built kqserver serving the sample with a table of the test's
// own, headless. A process prints a band on paper of its own size and
// closes the job: the file holds one page of that size. It then prints band
// after band until its job ends; the program is quit meanwhile: the
// printer's progress hears the process asked to stop, the job ends
// cancelled and nothing of it is written.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/PrintedOutput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace command_print_job_test {

std::string CommandPrintStructure()
{
    return R"(
table Cpj
    field Word alpha length 20
    form Band
end

form-layout Cpj Band
    page
        text 2 4 18 200 "Printed band"
    end
end

method "Cpj start"
    $p:=New process("Cpj print";64000;"Cpj print")
end method

method "Cpj print"
    Set print option(1;300;400)
    Set print option(9;2;Temporary folder+"cpj-closed.pdf")
    $band:=Print form area([Cpj];"Band";0;20)
    Page break()
    Set print option(9;2;Temporary folder+"cpj-loop.pdf")
    $band:=Print form area([Cpj];"Band";0;20)
    Show alert("Printing page "+Value to text(Printing page))
    Repeat
        $band:=Print form area([Cpj];"Band";0;20)
    Until(Printing page=0)
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Cpj start"
)";
}

class CommandPrintJobTest : public ServedSampleTest {
protected:
    CommandPrintJobTest() { fStructureOptions = CommandPrintStructure(); }
};

TEST_F(CommandPrintJobTest, AClosedJobIsWrittenOnItsPaperAndOneStoppedByQuittingIsNot)
{
    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Kim", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Printing page 1\n", &output)) << output;
    // The process prints on: the quit is heard at one of its bands.
    SendInput(kqtest::kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;

    const std::string closed = fFolder + "/tmp/cpj-closed.pdf";
    ASSERT_TRUE(std::filesystem::exists(closed)) << output;
    const std::string check = kqtest::RunCommand("qpdf --check " + closed);
    EXPECT_EQ(check.find("<exit>"), std::string::npos) << check;
    const std::string info = kqtest::RunCommand("pdfinfo " + closed);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("300 x 400 pts"), std::string::npos) << info;
    EXPECT_FALSE(std::filesystem::exists(fFolder + "/tmp/cpj-loop.pdf")) << output;
}

} // namespace command_print_job_test
