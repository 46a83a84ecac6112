// The SSL binding's commands and settings: key pairs, the encrypted BLOB
// layout both ways, certificate requests (checked with the openssl
// command), the output-size rule, and the key files of framed connections.
#include "transport/Security.h"
#include "net/tests/TlsTestSupport.h"

#include "platform/native/NativeFileSecurity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The arguments of one command as the dispatcher would hand them over.
class Arguments : public SecurityCommandArgs {
public:
    int32_t CountArguments() const override { return count; }
    bool Blob(int32_t index, std::vector<uint8_t>* bytes) const override
    {
        auto found = blobs.find(index);
        // A BLOB above the argument count is missing even if the map holds one, and missing is not
        // the same as empty: an empty BLOB returns true with no bytes.
        if (index > count || found == blobs.end())
            return false;
        *bytes = found->second;
        return true;
    }
    // Results go into the same map as the inputs and the count is not looked at. A command that
    // writes argument 1 therefore replaces its input, and a failed one can be checked for having
    // left it alone.
    void SetBlob(int32_t index, const std::vector<uint8_t>& bytes) override { blobs[index] = bytes; }
    int32_t Long(int32_t index) const override
    {
        // An argument that was never set reads as 0, whatever the count says.
        auto found = longs.find(index);
        return found == longs.end() ? 0 : found->second;
    }
    // The index is ignored: a command sees the one list of codes whichever argument it asks for,
    // and TextArray does the same with the texts.
    bool LongArray(int32_t, std::vector<int32_t>* values) const override
    {
        *values = codes;
        return true;
    }
    bool TextArray(int32_t, std::vector<std::string>* values) const override
    {
        *values = texts;
        return true;
    }
    void RuntimeError(int16_t list, int16_t item, int16_t code) override
    {
        // Errors are only collected, so a test can check that a refused command reports exactly
        // one.
        errors.push_back({ list, item, code });
    }
    void SetOK(bool value) override { ok = value; }
    void CheckTimeSlice() override { ++slices; }

    int32_t count = 0;
    std::map<int32_t, std::vector<uint8_t>> blobs;
    std::map<int32_t, int32_t> longs;
    std::vector<int32_t> codes;
    std::vector<std::string> texts;
    struct Error {
        int16_t list, item, code;
    };
    std::vector<Error> errors;
    // It starts false, so success shows only when the command itself calls SetOK with true.
    bool ok = false;
    int32_t slices = 0;
};

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class SecurityTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadSecurityLibrary()); }
    void TearDown() override
    {
        // The certificate and key paths outlive a test, so they are cleared before the library
        // goes; the next test then starts without them.
        ClearSecurityPaths();
        UnloadSecurityLibrary();
    }

    // A key pair of the given length (0: the command's default).
    void KeyPair(int32_t bits, std::vector<uint8_t>* privateKey, std::vector<uint8_t>* publicKey)
    {
        Arguments args;
        // With 0 the length argument is left out of the count, so the command sees two arguments
        // and picks its default. The keys come back in arguments 1 and 2, private first.
        args.count = bits != 0 ? 3 : 2;
        args.longs[3] = bits;
        GetSecurity()->GenerateKeyPair(args);
        ASSERT_TRUE(args.ok);
        *privateKey = args.blobs[1];
        *publicKey = args.blobs[2];
    }

    Arguments Run(int16_t command, int32_t count, std::map<int32_t, std::vector<uint8_t>> blobs)
    {
        Arguments args;
        args.count = count;
        args.blobs = std::move(blobs);
        // A true from RunCommand does not mean success, since the cases that fail expect it as
        // well. Look at ok and errors in the returned arguments, where the results have taken the
        // place of the inputs.
        EXPECT_TRUE(GetSecurity()->RunCommand(command, args));
        return args;
    }
};

TEST_F(SecurityTest, KeyPairDefaultsToASafeLengthAndRefusesShortKeys)
{
    std::vector<uint8_t> privateKey, publicKey;
    KeyPair(0, &privateKey, &publicKey);
    EXPECT_NE(Text(privateKey).find("BEGIN PRIVATE KEY"), std::string::npos);
    EXPECT_NE(Text(publicKey).find("BEGIN PUBLIC KEY"), std::string::npos);

    ScratchFolder folder;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before openssl reads it.
    std::ofstream(folder / "public.pem", std::ios::binary) << Text(publicKey);
    std::string output;
    ASSERT_EQ(RunProgram({ "openssl", "pkey", "-pubin", "-in", folder / "public.pem", "-noout", "-text" },
                  &output),
        0);
    // The default length is read from openssl's own output, not from the binding under test.
    EXPECT_NE(output.find("2048 bit"), std::string::npos) << output;

    Arguments shortKey;
    shortKey.count = 3;
    // 512 bits are refused, while the other tests show 1024 accepted.
    shortKey.longs[3] = 512;
    GetSecurity()->GenerateKeyPair(shortKey);
    EXPECT_FALSE(shortKey.ok);
    ASSERT_EQ(shortKey.errors.size(), 1u);
    EXPECT_EQ(shortKey.errors[0].item, kSecurityErrorItem);
    EXPECT_EQ(shortKey.errors[0].list, kSecurityErrorList);
    EXPECT_EQ(shortKey.errors[0].code, kSecurityErrorCode);
    // A refused command must not leave half a pair: neither argument 1 nor argument 2 was written.
    EXPECT_TRUE(shortKey.blobs.empty());
}

TEST_F(SecurityTest, EncryptedBlobsComeBackWithOneOrTwoKeyPairs)
{
    std::vector<uint8_t> senderPrivate, senderPublic, receiverPrivate, receiverPublic;
    KeyPair(1024, &senderPrivate, &senderPublic);
    KeyPair(1024, &receiverPrivate, &receiverPublic);
    // Longer than one RSA block, so that the data goes in pieces.
    std::vector<uint8_t> data = Bytes(std::string(300, 'x') + "the end");

    // With one pair the sender seals with the private key and anyone holding the public key opens.
    // A 1024-bit key has blocks of 128 bytes with 11 for padding, so the 307 bytes go as 117, 117
    // and 73.
    Arguments sealed = Run(kCmdEncryptBlob, 2, { { 1, data }, { 2, senderPrivate } });
    ASSERT_TRUE(sealed.ok);
    ASSERT_GE(sealed.blobs[1].size(), 3u);
    // The sealed BLOB starts with the header 1, 2, 0; the second byte tells how long the header
    // is, here three bytes.
    EXPECT_EQ(sealed.blobs[1][0], 1);
    EXPECT_EQ(sealed.blobs[1][1], 2);
    EXPECT_EQ(sealed.blobs[1][2], 0);
    Arguments opened = Run(kCmdDecryptBlob, 2, { { 1, sealed.blobs[1] }, { 2, senderPublic } });
    ASSERT_TRUE(opened.ok);
    EXPECT_EQ(opened.blobs[1], data);

    // With two pairs the sender's private key and the receiver's public key seal, and opening
    // takes the other half of each: the sender's public and the receiver's private key.
    Arguments both = Run(kCmdEncryptBlob, 3, { { 1, data }, { 2, senderPrivate }, { 3, receiverPublic } });
    ASSERT_TRUE(both.ok);
    Arguments back = Run(kCmdDecryptBlob, 3,
        { { 1, both.blobs[1] }, { 2, senderPublic }, { 3, receiverPrivate } });
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.blobs[1], data);

    // A header whose second byte is 1 is four bytes long.
    std::vector<uint8_t> longHeader = sealed.blobs[1];
    longHeader[1] = 1;
    // The header 1, 2, 0 becomes 1, 1, 0, 0x77 with the sealed data unchanged after it. The added
    // byte must be skipped whatever it holds, or the blocks would start one byte too early.
    longHeader.insert(longHeader.begin() + 3, 0x77);
    Arguments fourBytes = Run(kCmdDecryptBlob, 2, { { 1, longHeader }, { 2, senderPublic } });
    ASSERT_TRUE(fourBytes.ok);
    EXPECT_EQ(fourBytes.blobs[1], data);

    // The wrong key fails and leaves the BLOB as it was.
    Arguments wrong = Run(kCmdDecryptBlob, 2, { { 1, sealed.blobs[1] }, { 2, receiverPublic } });
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.errors.size(), 1u);
    EXPECT_EQ(wrong.blobs[1], sealed.blobs[1]);
}

TEST_F(SecurityTest, BadArgumentsReportTheRuntimeErrorAndChangeNothing)
{
    std::vector<uint8_t> privateKey, publicKey;
    KeyPair(1024, &privateKey, &publicKey);
    struct Case {
        const char* what;
        int16_t command;
        int32_t count;
        std::map<int32_t, std::vector<uint8_t>> blobs;
    };
    const Case cases[] = {
        { "empty BLOB", kCmdEncryptBlob, 2, { { 1, {} }, { 2, privateKey } } },
        { "public key given as private", kCmdEncryptBlob, 2, { { 1, Bytes("abc") }, { 2, publicKey } } },
        { "key missing", kCmdEncryptBlob, 1, { { 1, Bytes("abc") } } },
        { "garbage as key", kCmdEncryptBlob, 2, { { 1, Bytes("abc") }, { 2, Bytes("not a key") } } },
        { "too short to decrypt", kCmdDecryptBlob, 2, { { 1, Bytes("\1\2") }, { 2, publicKey } } },
        { "not a sealed BLOB", kCmdDecryptBlob, 2, { { 1, Bytes("\1\2\0abcdef") }, { 2, publicKey } } },
    };
    for (const Case& c : cases) {
        // Run works on a copy of the case's BLOBs, so the case still holds the input for the
        // comparison below.
        Arguments args = Run(c.command, c.count, c.blobs);
        EXPECT_FALSE(args.ok) << c.what;
        EXPECT_EQ(args.errors.size(), 1u) << c.what;
        if (c.blobs.count(1) != 0) {
            EXPECT_EQ(args.blobs[1], c.blobs.at(1)) << c.what;
        }
    }
}

TEST_F(SecurityTest, CertificateRequestCarriesTheSubjectAndVerifies)
{
    std::vector<uint8_t> privateKey, publicKey;
    KeyPair(2048, &privateKey, &publicKey);
    Arguments args;
    args.count = 4;
    args.blobs[1] = privateKey;
    // Codes and texts are matched by position, and the subject below shows the result: 1 is the
    // country, 4 the organization and 3 the locality.
    args.codes = { 1, 4, 3 };
    args.texts = { "FR", "Example Works", std::string(100, 'n') };
    GetSecurity()->GenerateCertificateRequest(args);
    ASSERT_TRUE(args.ok);
    ScratchFolder folder;
    std::ofstream(folder / "request.pem", std::ios::binary) << Text(args.blobs[2]);
    std::string output;
    ASSERT_EQ(RunProgram({ "openssl", "req", "-in", folder / "request.pem", "-noout", "-verify", "-subject" },
                  &output),
        0);
    // The text of 100 characters is cut to 79, and the line feed after the last n is what proves
    // that no more follow.
    EXPECT_NE(output.find("C = FR, O = Example Works, L = " + std::string(79, 'n') + "\n"),
        std::string::npos)
        << output;

    // Without codes and texts there is no subject to put in the request, so the command fails even
    // with a good key.
    Arguments none;
    none.count = 4;
    none.blobs[1] = privateKey;
    GetSecurity()->GenerateCertificateRequest(none);
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.errors.size(), 1u);
}

// A block takes the key size less 11 bytes of data and is counted as the key size plus 11. For 64
// bytes that is 53 in and 75 out, and 100 / 53 + 1 = 2 blocks give 150. A key of 11 bytes leaves 0
// for data, so it has to be caught before the division.
TEST_F(SecurityTest, OutputSizeFollowsTheKeysBlockRule)
{
    struct Case {
        int32_t keyBytes, dataSize, expected;
    } const cases[] = {
        { 64, 40, 75 },    // one block: the key size + 11
        { 64, 100, 150 },  // (100 / 53 + 1) * 75
        { 64, 53, 150 },   // a full block needs a second one
        { 128, 0, 139 },
        { 11, 5, 0 },      // no room for the padding
    };
    for (const Case& c : cases)
        EXPECT_EQ(RsaOutputSize(c.keyBytes, c.dataSize), c.expected) << c.keyBytes << " " << c.dataSize;
    // The second byte decides: 2 means a header of three bytes and 1 means four.
    EXPECT_EQ(EncryptedHeaderSize({ 1, 2, 0, 9 }), 3);
    EXPECT_EQ(EncryptedHeaderSize({ 1, 1, 0, 0, 9 }), 4);
}

TEST_F(SecurityTest, ConnectionKeyIsMadeOnceOwnerOnlyAndWebKeyIsNever)
{
    ScratchFolder folder;
    // This sets the paths only; the pair is made by the first request for the connection
    // configuration. The order of the checks below matters, because the web configuration has to
    // be asked for once before the files exist and once after.
    PrepareSecurityForDatabase(folder.Path().c_str(), true);
    EXPECT_EQ(CertificatePath(), folder / "cert.pem");
    EXPECT_EQ(KeyPath(), folder / "key.pem");
    EXPECT_TRUE(GetSslForConnections());
    // The web listener uses only files that exist.
    EXPECT_EQ(GetSecurity()->WebServerConfig(), nullptr);
    ASSERT_NE(GetSecurity()->ConnectionServerConfig(), nullptr);
    NativeFileSecurityInfo info;
    ASSERT_EQ(NativeGetFileSecurity(KeyPath().c_str(), &info), 0);
    // The key file must be readable and writable by its owner alone.
    EXPECT_EQ(info.permissions & 0777u, 0600u);
    // Now that the pair exists the web listener accepts the same files.
    EXPECT_NE(GetSecurity()->WebServerConfig(), nullptr);

    // A certificate without its key is not replaced by a new pair.
    ScratchFolder other;
    std::ofstream(other / "cert.pem") << "-----BEGIN CERTIFICATE-----\n";
    PrepareSecurityForDatabase(other.Path().c_str(), false);
    // The lone certificate gives no configuration, and no key is written beside it, so a user's
    // own certificate is never paired with a foreign key.
    EXPECT_EQ(GetSecurity()->ConnectionServerConfig(), nullptr);
    std::ifstream key(other / "key.pem");
    EXPECT_FALSE(key.good());
}

} // namespace
