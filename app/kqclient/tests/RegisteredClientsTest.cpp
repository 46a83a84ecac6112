// Registered clients and server processes in the built kqclient against the
// built kqserver serving the sample. With a file "kq-clients-check" in its
// temporary folder the start-up's "ClientsCheck" registers the client,
// lists the server's registered clients, has the server pass the client a
// call, which the registration process runs with its parameters, and ends
// the registration. A call for a name nobody holds is refused, and the
// server, which runs no methods, starts no process.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace registered_clients_test {

class RegisteredClientsTest : public ServedSampleTest {};

TEST_F(RegisteredClientsTest, AClientRegistersRunsTheCallsTheServerPassesItAndUnregisters)
{
    std::ofstream(fFolder + "/kq-clients-check") << "clients\n";
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
    EXPECT_EQ(status, 0) << output;
    struct Case {
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"vRcRegistered", "1"},
        // One registration at a time: the second is refused.
        {"vRcTwice", "0"},
        {"vRcListed", "1"},
        {"vRcName", "Sample station"},
        {"vRcNumbered", "True"},
        {"vRcSent", "1"},
        // Run by the registration process, named after the registration.
        {"vRcCall", "sent 7 in Sample station"},
        {"vRcNobody", "0"},
        {"vRcEnded", "1"},
        {"vRcEndedTwice", "0"},
        {"vRcAfter", "0"},
        {"vRcServer", "0"},
    };
    for (const Case& c : cases) {
        const std::string line = std::string("kqclient: variable ") + c.variable + " = " + c.value + "\n";
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    }
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace registered_clients_test
