// The encryption commands in the built kqclient against the built kqserver
// serving the sample. With a file "kq-encryption-check" in its temporary
// folder the start-up's "EncryptionCheck" makes two key pairs, encrypts a
// text with a private key and decrypts it with the public one, seals a
// text for two key pairs and opens it again, has a key too short refused
// (the error goes to the check's handler) and signs a certificate request.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace encryption_commands_test {

class EncryptionCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    EncryptionCommandsTest() { RunOnlyChecks({"EncryptionCheck"}); }
};

TEST_F(EncryptionCommandsTest, KeysEncryptDecryptAndSignACertificateRequest)
{
    std::ofstream(fFolder + "/kq-encryption-check") << "encryption\n";
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status, {"TMPDIR=" + fFolder});
    EXPECT_EQ(status, 0) << output;
    const std::vector<VariableValue> cases = {
        {"vEncPair", "1"},
        {"vEncPem", "-----BEGIN PRIVATE KEY-----"},
        {"vEncChanged", "True"},
        {"vEncBack", "the order book"},
        {"vEncSealed", "sealed for two"},
        // OK 0, and the binding's runtime error code 1 in the handler.
        {"vEncShort", "0 1"},
        {"vEncRequest", "1"},
        {"vEncRequestPem", "-----BEGIN CERTIFICATE REQUEST-----"},
    };
    ExpectVariables(output, cases);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

} // namespace encryption_commands_test
