// Registered clients and server processes in the built kqclient against the
// built kqserver serving the sample. With a file "kq-clients-check" in its
// temporary folder the start-up's "ClientsCheck" registers the client,
// lists the server's registered clients, has the server pass the client a
// call, which the registration process runs with its parameters, and ends
// the registration. A call for a name nobody holds is refused, and the
// server, which runs no methods, starts no process. Two clients: one
// registers and waits, the other has it run a method.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace registered_clients_test {

class RegisteredClientsTest : public ServedSampleTest {
protected:
    // The waiting client waits in the print settings the start-up's
    // printing check shows.
    RegisteredClientsTest() { RunCheck("PrintCheck"); }

    // Starts kqclient as the user with folders of its own under the test's
    // folder (so that two copies run side by side) and the check file in
    // its temporary folder; 0 when it runs.
    int32_t StartOwnClient(const std::string& name, const std::string& check, NativeChildProcess* client,
        const std::string& user = "Alice", const std::string& password = "alice-pw")
    {
        namespace fs = std::filesystem;
        const std::string home = fFolder + "/" + name;
        fs::create_directories(home + "/run");
        fs::create_directories(home + "/tmp");
        fs::permissions(home + "/run", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(home + "/tmp/" + check) << name << "\n";
        return StartClient(user, password, client, {"--show"},
            {"XDG_RUNTIME_DIR=" + home + "/run", "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                "TMPDIR=" + home + "/tmp/"});
    }
};

TEST_F(RegisteredClientsTest, AClientRegistersRunsTheCallsTheServerPassesItAndUnregisters)
{
    std::ofstream(fFolder + "/kq-clients-check") << "clients\n";
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
    EXPECT_EQ(status, 0) << output;
    const std::vector<VariableValue> cases = {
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
    ExpectVariables(output, cases);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

TEST_F(RegisteredClientsTest, OneClientRunsAMethodOnAnother)
{
    NativeChildProcess waiting;
    NativeChildProcess calling;
    ASSERT_EQ(StartOwnClient("station", "kq-clients-wait", &waiting), 0);
    // The caller starts once the waiting client's start-up shows its print
    // settings, and calls as Bob, who skips Alice's record checks. The two
    // start-ups still make and delete records of the same table at once
    // (Alice's subrecords, Bob's receipts), as two clients may.
    std::string waited;
    EXPECT_TRUE(ReadUntil(&waiting, "kqclient: dialog shown: PrintJob", &waited)) << waited;
    ASSERT_EQ(StartOwnClient("caller", "kq-clients-call", &calling, "Bob", "bob-pw"), 0);
    int32_t status = -1;
    const std::string caller = ReadToEnd(&calling, &status);
    EXPECT_EQ(status, 0) << caller;
    EXPECT_NE(caller.find("kqclient: variable vRcCalled = 1\n"), std::string::npos) << caller;
    waited += ReadToEnd(&waiting, &status);
    EXPECT_EQ(status, 0) << waited;
    EXPECT_NE(waited.find("kqclient: variable vRcWaited = from the other client 9 in Station A\n"), std::string::npos)
        << waited;
    for (const std::string* output : {&caller, static_cast<const std::string*>(&waited)}) {
        EXPECT_EQ(output->find("language error"), std::string::npos) << *output;
        EXPECT_EQ(output->find("runtime error"), std::string::npos) << *output;
    }
}

} // namespace registered_clients_test
