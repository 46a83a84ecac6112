// The web server's secure port, on the real kqclient serving the sample:
// a certificate made by the openssl program for 127.0.0.1, curl checking
// it with --cacert, Python's ssl module for hostile and crowded TLS peers
// (tests/data/web-tls-requests.py), and certificates that cannot be used,
// which leave the secure port closed with the reason in the web log while
// the plain port serves.
#include "app/kqclient/tests/WebServerFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace webserver {

// The structure's time-out of 3 seconds bounds a silent or trickling peer
// (12 seconds for a whole request); its web log takes the secure port's
// errors; a method tells whether its request came over TLS.
class WebSecureTest : public WebServerFixture {
protected:
    WebSecureTest()
    {
        fStructureOptions = R"(web-setting keTI 3
web-setting wlog 1
method "Web secure" web
    If(Is web connection secured)
        Reply with HTML text("<P>secure</P>")
    Else
        Reply with HTML text("<P>plain</P>")
    End if
end method
)";
    }

    // A key and a self-signed certificate for 127.0.0.1 in the test's
    // folder; the client's options name them and let the system choose
    // the secure port.
    bool MakeCertificate()
    {
        fCertificate = fFolder + "/tls/cert.pem";
        fKey = fFolder + "/tls/key.pem";
        std::filesystem::create_directories(fFolder + "/tls");
        int32_t status = -1;
        const std::string output = Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
            "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", fKey, "-out", fCertificate, "-days", "2",
            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}, &status);
        EXPECT_EQ(status, 0) << output;
        UseFiles(fCertificate, fKey);
        return status == 0;
    }

    void UseFiles(const std::string& certificate, const std::string& key)
    {
        fClientArguments = {"--web-secure-port", "0", "--web-certificate", certificate, "--web-key", key};
    }

    // The secure port the client printed (0: none).
    int SecurePort() const
    {
        const std::string marker = "kqclient: web server listens for TLS connections on port ";
        const size_t at = fOutput.find(marker);
        return at == std::string::npos ? 0 : std::stoi(fOutput.substr(at + marker.size()));
    }

    // curl over TLS to the secure port, checking the certificate.
    Reply SecureCurl(const std::string& path, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments = {"curl", "-s", "-i", "--max-time", "60", "--cacert", fCertificate};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back("https://127.0.0.1:" + std::to_string(SecurePort()) + path);
        const std::string output = Run(arguments);
        Reply reply;
        const size_t end = output.find("\r\n\r\n");
        reply.head = output.substr(0, end);
        reply.body = end == std::string::npos ? "" : output.substr(end + 4);
        if (output.rfind("HTTP/", 0) == 0)
            reply.status = std::stoi(output.substr(9, 3));
        return reply;
    }

    // The web log beside the web folder.
    std::string WebLog() const
    {
        std::ifstream in(std::filesystem::path(fWebFolder).parent_path() / "logweb.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string fCertificate;
    std::string fKey;
};

TEST_F(WebSecureTest, TheSecurePortServesThePagesOfThePlainOne)
{
    ASSERT_TRUE(MakeCertificate());
    ASSERT_TRUE(StartWithWebServer());
    ASSERT_NE(SecurePort(), 0) << fOutput;
    ASSERT_NE(SecurePort(), fPort);
    WriteFile("page.html", "<HTML>hello</HTML>");
    WriteFile("big.bin", std::string(300000, 'z'));

    for (const char* path : {"/page.html", "/big.bin", "/missing.html", "/KQBLANK"}) {
        const Reply plain = Curl(path);
        const Reply secure = SecureCurl(path);
        EXPECT_EQ(secure.status, plain.status) << path << "\n" << secure.head;
        EXPECT_EQ(secure.body, plain.body) << path;
        EXPECT_EQ(Field(secure, "Content-Length"), Field(plain, "Content-Length")) << path;
    }
    EXPECT_EQ(SecureCurl("/page.html").body, "<HTML>hello</HTML>");
    // Both versions of TLS from 1.2 on.
    EXPECT_EQ(SecureCurl("/page.html", {"--tlsv1.2", "--tls-max", "1.2"}).status, 200);
    EXPECT_EQ(SecureCurl("/page.html", {"--tlsv1.3"}).status, 200);
    // The language knows which port a request came to.
    EXPECT_EQ(SecureCurl("/KQACTION/Web%20secure").body, "<P>secure</P>");
    EXPECT_EQ(Curl("/KQACTION/Web%20secure").body, "<P>plain</P>");
    // So do CGI programs.
    WriteFile("cgi-bin/port.pl", "print \"Content-Type: text/plain\\r\\n\\r\\n"
        "secure=$ENV{SERVER_PORT_SECURE} port=$ENV{SERVER_PORT}\";\n");
    EXPECT_EQ(SecureCurl("/cgi-bin/port.pl").body, "secure=1 port=" + std::to_string(SecurePort()));
    EXPECT_EQ(Curl("/cgi-bin/port.pl").body, "secure=0 port=" + std::to_string(fPort));
    // The services the WSDL describes are reached the way it was read.
    const std::string secureAddress = "location=\"https://127.0.0.1:" + std::to_string(SecurePort()) + "/KQSOAP/\"";
    EXPECT_NE(SecureCurl("/KQWSDL").body.find(secureAddress), std::string::npos) << SecureCurl("/KQWSDL").body;
    EXPECT_NE(Curl("/KQWSDL").body.find("location=\"http://127.0.0.1:" + std::to_string(fPort) + "/KQSOAP/\""),
        std::string::npos);
    EXPECT_EQ(WebLog().find("secure connections are not served"), std::string::npos) << WebLog();

    // A session opened over TLS in cookie mode (curl names the host): its
    // pages link below an https BASE.
    const Reply opened = SecureCurl("/KQMethod/Web%20visits");
    ASSERT_EQ(opened.status, 302) << opened.head;
    const std::string location = Field(opened, "Location");
    EXPECT_EQ(SecureCurl(location).body, "<P>visits=1</P>");
    const std::string number = location.substr(location.find("%23%23") + 6,
        location.rfind('.') - location.find("%23%23") - 6);
    const Reply root = SecureCurl("/%23%23" + number + ".1/");
    ASSERT_EQ(root.status, 302) << root.head << root.body;
    const Reply bar = SecureCurl(Field(root, "Location"));
    const std::string base = "https://127.0.0.1:" + std::to_string(SecurePort()) + "/%23%23" + number + ".1/";
    EXPECT_NE(bar.body.find("<BASE HREF=\"" + base + "\">"), std::string::npos) << bar.body;
}

TEST_F(WebSecureTest, HostileAndCrowdedTlsPeersAreBounded)
{
    ASSERT_TRUE(MakeCertificate());
    ASSERT_TRUE(StartWithWebServer());
    ASSERT_NE(SecurePort(), 0) << fOutput;
    WriteFile("page.html", "<HTML>hello</HTML>");
    WriteFile("big.bin", std::string(16 << 20, 'b'));
    int32_t status = -1;
    const std::string output = Run({"python3", std::string(KQ_TEST_DATA_DIR) + "/web-tls-requests.py",
        std::to_string(fPort), std::to_string(SecurePort()), fCertificate}, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("FAIL"), std::string::npos) << output;
    EXPECT_NE(output.find("ok answers-after-the-crowd"), std::string::npos) << output;
}

// Files that cannot serve: the secure port stays closed, the reason is in
// the client's report and the web log, the plain port serves. The cases: a
// missing certificate, a key that is a folder, a certificate that holds no
// certificate, and a key that is not the certificate's.
class WebSecureFilesTest : public WebSecureTest, public ::testing::WithParamInterface<int> {};

TEST_P(WebSecureFilesTest, ACertificateThatCannotServeLeavesOnlyThePlainPort)
{
    ASSERT_TRUE(MakeCertificate());
    const std::string otherKey = fFolder + "/tls/other-key.pem";
    const std::string garbage = fFolder + "/tls/garbage.pem";
    const struct {
        std::string certificate;
        std::string key;
        std::string reason;
    } cases[] = {
        {fFolder + "/tls/none.pem", fKey, "the certificate file \"" + fFolder + "/tls/none.pem\" cannot be read"},
        {fCertificate, fFolder + "/tls", "the key file \"" + fFolder + "/tls\" cannot be read"},
        {garbage, fKey, "the certificate \"" + garbage + "\" and the key \"" + fKey + "\" cannot be used ("},
        {fCertificate, otherKey, "the certificate \"" + fCertificate + "\" and the key \"" + otherKey
            + "\" cannot be used ("},
    };
    const auto& c = cases[GetParam()];
    if (c.key == otherKey) {
        int32_t status = -1;
        const std::string output = Run({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
            "ec_paramgen_curve:prime256v1", "-out", otherKey}, &status);
        ASSERT_EQ(status, 0) << output;
    }
    std::ofstream(garbage) << "-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n";
    UseFiles(c.certificate, c.key);
    ASSERT_TRUE(StartWithWebServer());
    EXPECT_EQ(SecurePort(), 0) << fOutput;
    EXPECT_NE(fOutput.find("kqclient: web server: secure connections are not served: " + c.reason),
        std::string::npos) << fOutput;
    EXPECT_NE(WebLog().find("secure connections are not served: " + c.reason), std::string::npos) << WebLog();
    WriteFile("page.html", "<HTML>hello</HTML>");
    EXPECT_EQ(Curl("/page.html").body, "<HTML>hello</HTML>");
}

INSTANTIATE_TEST_SUITE_P(Files, WebSecureFilesTest, ::testing::Range(0, 4));

// Secure connections off in the structure ('eSSL' 0): no secure port, even
// with a certificate that would serve, and nothing to complain about.
class WebSecureOffTest : public WebSecureTest {
protected:
    WebSecureOffTest() { fStructureOptions += "web-setting eSSL 0\n"; }
};

TEST_F(WebSecureOffTest, NoSecurePortOpens)
{
    ASSERT_TRUE(MakeCertificate());
    ASSERT_TRUE(StartWithWebServer());
    EXPECT_EQ(SecurePort(), 0) << fOutput;
    EXPECT_EQ(fOutput.find("secure connections are not served"), std::string::npos) << fOutput;
    EXPECT_EQ(Curl("/KQACTION/Web%20secure").body, "<P>plain</P>");
}

} // namespace webserver
