// The real kqclient, headless against kqserver serving the tests' order
// book: text tokenized while the program runs (Run text as code) names the
// structure's project methods, with and without parameters, and the method
// runs with what the text hands it.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <string>

namespace run_text_methods_test {

const char* const kRunTextStructure = R"kq(
method "Run text double"
    Longint variables($1)
    vRunDoubled:=$1*2
end method

method "Run text mark"
    vRunMarked:="marked"
end method

method "Run text half"
    Real variables($0;$1)
    $0:=$1/2
end method

method "Run text check"
    vRunMarked:="not run"
    vRunDoubled:=0
    vRunHalf:=0
    Run text as code("Run text mark")
    Run text as code("Run text double(21)")
    Run text as code("vRunHalf:=Run text half(5)")
    Show alert("Run text: "+vRunMarked+" "+Value to text(vRunDoubled)+" "+Value to text(vRunHalf))
end method

user Runa password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Run text check"
)kq";

class RunTextMethodsTest : public ServedSampleTest {
protected:
    RunTextMethodsTest() { fStructureOptions = kRunTextStructure; }
};

TEST_F(RunTextMethodsTest, TextRunAtRunTimeCallsTheStructuresMethods)
{
    fQuickStart = true;
    int32_t status = -1;
    const std::string output = RunClient("Runa", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    const std::string marker = "kqclient: alert: Run text: ";
    const size_t at = output.find(marker);
    ASSERT_NE(at, std::string::npos) << output;
    const std::string shown = output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
    // Each method ran: without parameters, with one, and as a function.
    EXPECT_EQ(shown, "marked 42 2.5") << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace run_text_methods_test
