// A resource write of the built kqclient whose link the server closes in
// answer (through the fault proxy): the language's list commands store a
// list as a resource of the structure, the write fails, the client says that
// the server was lost and quits with every block freed once (no sanitizer
// report).
#include "app/kqclient/tests/ServedSampleTest.h"

#include "net/tests/FaultProxy.h"

#include <gtest/gtest.h>

#include <string>

namespace resource_write_fault_test {

namespace {

// A user whose start-up stores a list whose items carry the text the proxy
// waits for: the link is cut once the list's write has gone to the server.
constexpr const char* kFaultStructure = R"(
method "Fault list"
    Text array(aFaultNames;2)
    aFaultNames{1}:="Faultmark one"
    aFaultNames{2}:="Faultmark two"
    Array to list(aFaultNames;"Fault names")
    Show alert("Fault list: "+Value to text(OK))
end method

user Fay password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Fault list"
)";

class ResourceWriteFaultTest : public ServedSampleTest {
protected:
    ResourceWriteFaultTest() { fStructureOptions = kFaultStructure; }
};

TEST_F(ResourceWriteFaultTest, AListWriteWhoseLinkIsClosedEndsWithEveryBlockFreedOnce)
{
    FaultPlan plan;
    plan.kind = FaultKind::kCutAfter;
    plan.towardsClient = false;
    plan.pattern = "Faultmark";
    FaultProxy proxy(fServer->Port(), plan);
    ASSERT_NE(proxy.Port(), 0);
    fClientPort = proxy.Port();
    fQuickStart = true;
    int32_t status = -1;
    // ReadToEnd fails the test on a sanitizer report in the client's errors.
    const std::string output = RunClient("Fay", "alice-pw", &status);
    EXPECT_GE(proxy.Connections(), 1);
    // The lost link is said once; the session ends with the lost server's code.
    EXPECT_NE(output.find("kqclient: the connection to the server was lost (error "), std::string::npos) << output;
    EXPECT_EQ(status, 5) << output;
    EXPECT_NE(output.find("kqclient: ended\n"), std::string::npos) << output;
}

} // namespace

} // namespace resource_write_fault_test
