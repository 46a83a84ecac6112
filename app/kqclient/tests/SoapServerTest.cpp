// The SOAP server and the WSDL of the real kqclient, started with
// --web-port on the sample as it ships (whose Web_ methods are offered as
// web services): zeep reads /KQWSDL/DOC and /KQWSDL and calls each method
// (a text, longints, a real, a date, an array, a fault), and curl posts
// SOAP 1.1 and 1.2 envelopes of its own: RPC and document replies, the
// SOAP-encoded array, the faults of a bad request, and a method offered
// but kept out of the WSDL.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace soap_server_test {

// Starts a kqclient with its web server on and talks to it from outside with child processes: a
// zeep script, curl and a second kqclient. StartWithWebServer must come first in a test, since it
// reads the port that URL puts into each address. Run starts a tool and gathers what it prints,
// Post uses it to send an envelope through curl, and the tests then search the text for expected
// pieces. TearDown quits the client and checks its exit, so a late error fails the test as well.
// The derived fixtures change the served structure in their constructors and inherit the rest.
class SoapServerTest : public ServedSampleTest {
protected:
    // Set in the constructor because gtest constructs the fixture before it calls SetUp; a derived
    // constructor runs after this one and can still change the flag.
    SoapServerTest() { fShippedSample = true; }

    // Returns false after recording the reason, so a test wraps it in ASSERT_TRUE and stops there.
    // fPort stays 0 until the port line has been read completely, which is what TearDown goes by.
    bool StartWithWebServer()
    {
        // Port 0 fixes no number; the port in use is the one the client prints, read below. The
        // input file named here is the one through which TearDown later sends its quit keys.
        if (StartClient("Designer", "design-pw", &fClient, {"--web-port", "0"},
                {"KQ_HEADLESS_INPUT=" + fFolder + "/input"}) != 0) {
            ADD_FAILURE() << "kqclient did not start";
            return false;
        }
        const std::string marker = "kqclient: web server listens on port ";
        // The marker can arrive before the digits behind it, so the second read goes on from the
        // marker to the end of its line; parsing earlier could cut the number short.
        if (!ReadUntil(&fClient, marker, &fOutput) || !ReadUntil(&fClient, "\n", &fOutput, fOutput.find(marker))) {
            ADD_FAILURE() << "the web server did not start\n" << fOutput;
            return false;
        }
        // The text after the marker may hold more than the number: from "40123\n" and anything
        // behind it, stoi takes 40123 and stops at the newline.
        fPort = std::stoi(fOutput.substr(fOutput.find(marker) + marker.size()));
        return fPort > 0;
    }

    // Runs after each test of this fixture and of the derived ones, so a language error in the
    // serving client fails a test whose own checks all passed.
    void TearDown() override
    {
        // With no port read there is no running web server to quit, and the start has already been
        // reported as a failure.
        if (fPort != 0) {
            // The keys that make the client quit. They must go out before ReadToEnd, which would
            // otherwise wait on a client that keeps serving.
            SendInput("keydown 17\nkey 81 113\nkeyup 17\n");
            int32_t status = -1;
            fOutput += ReadToEnd(&fClient, &status);
            EXPECT_EQ(status, 0) << fOutput;
            EXPECT_EQ(fOutput.find("language error"), std::string::npos) << fOutput;
        }
        // Last, so that the client has ended before the base class clears up what it was using.
        ServedSampleTest::TearDown();
    }

    // Runs one tool to its end and returns its output with the error stream joined in, so a tool's
    // complaints reach the checks and the failure messages. The exit code is not part of the
    // result; callers judge by the text alone.
    static std::string Run(const std::vector<std::string>& arguments, const std::string& input = "")
    {
        NativeChildProcess child;
        NativeSpawnRequest request;
        request.arguments = arguments;
        request.pipeOutput = true;
        request.joinError = true;
        // Without input the child gets no input pipe, so an envelope for Post must not be empty.
        request.pipeInput = !input.empty();
        // An ordinary text instead of an exception: the caller's search for its expected piece
        // fails and prints this as the reply.
        if (child.Start(request) != 0)
            return "<not started>";
        if (!input.empty()) {
            (void)child.Write(input.data(), int32_t(input.size()), 60000);
            // Closing the pipe is the end of file that curl waits for with "@-"; left open, curl
            // would go on reading and never post.
            child.CloseInput();
        }
        std::string output;
        char buffer[4096];
        int32_t n;
        // Reads until the end or an error, appending by count because the buffer has no
        // terminating zero. The output is drained before the wait for the exit, as a child blocked
        // on a full pipe could not end.
        while ((n = child.Read(kNativeChildOutput, buffer, sizeof buffer, 120000)) > 0)
            output.append(buffer, size_t(n));
        int32_t exit = -1;
        EXPECT_TRUE(child.WaitExit(60000, &exit));
        return output;
    }

    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(fPort) + path; }

    // A POST of the envelope to the path; the status line, head and body.
    std::string Post(const std::string& path, const std::string& envelope, const std::string& type = "text/xml")
    {
        // -i puts the status line and head before the body, where the tests look for them;
        // --data-binary sends the envelope unchanged, line ends included; -s keeps the progress
        // meter out of the joined output.
        return Run({"curl", "-s", "-i", "--max-time", "60", "-H", "Content-Type: " + type, "--data-binary", "@-",
                       URL(path)},
            envelope);
    }

    NativeChildProcess fClient;
    // Grows over the whole run of the client: start-up lines first, then what TearDown reads to
    // the end.
    std::string fOutput;
    int fPort = 0;
};

// The body goes in as it is, so the caller escapes its own text, as in "&lt;this&gt;". The xsi and
// xsd prefixes are declared here for typed arguments; SOAP-ENC is not, so a body with an encoded
// array declares it itself.
std::string Envelope11(const std::string& body)
{
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body>" + body + "</soap:Body></soap:Envelope>";
}

// Differs from Envelope11 in the envelope's namespace, which marks the version, and in its prefix;
// the same bodies fit both.
std::string Envelope12(const std::string& body)
{
    return "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<env:Body>" + body + "</env:Body></env:Envelope>";
}

// The same expected lines hold for the document and the RPC description, as the script prints the
// values zeep decoded and not the XML.
TEST_F(SoapServerTest, ZeepCallsEveryPublishedMethodInBothStyles)
{
    ASSERT_TRUE(StartWithWebServer());
    const std::string script = std::string(KQ_TEST_DATA_DIR) + "/soap-zeep.py";
    for (const char* path : {"/KQWSDL/DOC", "/KQWSDL"}) {
        const std::string output = Run({"/usr/bin/python3", script, URL(path)});
        // Each line ends with its newline, so "add 42" cannot match "add 420", and the operations
        // line fails if a name is added or dropped. The bytes C3 BC are a UTF-8 u with diaeresis.
        // The doubled backslash stands for one printed by Python, which shows the Mac byte 8E as
        // \x8e.
        const std::vector<std::string> expected = {
            "operations Web_add,Web_blob,Web_greet,Web_half,Web_next_day,Web_refuse,Web_squares,Web_total\n",
            "greet Hello, Z\xC3\xBCrich <&>!\n",
            "add 42\n",
            "half 2.5\n",
            // 2004 is a leap year.
            "next_day 2004-02-29\n",
            "squares 1,4,9,16\n",
            "refuse fault SOAP-ENV:Client [The order book refuses the call]\n",
            "total 6\n",
            "total again 10\n",
            // The text went in as UTF-8, became Mac text, and its BLOB came
            // back in base64.
            "blob b'caf\\x8e'\n",
        };
        for (const std::string& line : expected)
            EXPECT_NE(output.find(line), std::string::npos) << path << ": " << line << "\n" << output;
    }
}

// Table-driven: each case is posted by itself, and its checks are expectations, so one failing
// case does not hide those after it.
TEST_F(SoapServerTest, EnvelopesOfBothVersionsGetRepliesAndFaults)
{
    ASSERT_TRUE(StartWithWebServer());
    struct Case {
        const char* path;
        std::string envelope;
        const char* status;
        // Each part must occur somewhere in the reply, head included; their order is not checked.
        std::vector<std::string> parts;
    };
    // Shared by three cases, so the differences between their replies come from the envelope's
    // version and the path alone. The prefix m is the caller's own; the reply uses ns1 for the
    // same namespace.
    const std::string add = "<m:Web_add xmlns:m=\"urn:kq\"><Vexo_arg1 xsi:type=\"xsd:int\">40</Vexo_arg1>"
                            "<Vexo_arg2 xsi:type=\"xsd:int\">2</Vexo_arg2></m:Web_add>";
    // The path picks the style: "/KQSOAP/" replies with xsi:type on the values, "/KQSOAP/DOC" with
    // namespace-prefixed elements and no types. The numbers follow from the arguments: 40 + 2
    // gives 42, squares of 3 gives 1, 4, 9 and so item3 is 9, and 5 + 7 gives 12. Faults come with
    // status 500, also where the caller is to blame. The last path merely begins with /KQSOAP and
    // is still answered by the SOAP server.
    const std::vector<Case> cases = {
        {"/KQSOAP/", Envelope11(add), "200",
            {"<ns1:Web_addResponse xmlns:ns1=\"urn:kq\">", "<Vexo_arg0 xsi:type=\"xsd:int\">42</Vexo_arg0>",
                "http://schemas.xmlsoap.org/soap/envelope/"}},
        // SOAP 1.2 names the result before it.
        {"/KQSOAP/", Envelope12(add), "200",
            {"http://www.w3.org/2003/05/soap-envelope",
                "<rpc:result xmlns:rpc=\"http://www.w3.org/2003/05/soap-rpc\">Vexo_arg0</rpc:result>"}},
        {"/KQSOAP/DOC", Envelope11(add), "200", {"<ns1:Vexo_arg0>42</ns1:Vexo_arg0>"}},
        // Without a namespace the wrapper has no prefix.
        {"/KQSOAP/", Envelope11("<Web_hidden/>"), "200",
            {"<Web_hiddenResponse>", "<Vexo_arg0 xsi:type=\"xsd:int\">42</Vexo_arg0>", "</Web_hiddenResponse>"}},
        {"/KQSOAP/", Envelope11("<Web_squares><Vexo_arg1>3</Vexo_arg1></Web_squares>"), "200",
            {"<squares href=\"#ref-1\"/>", "<SOAP-ENC:Array id=\"ref-1\" SOAP-ENC:arrayType=\"xsd:int[3]\">",
                "<item3>9</item3>"}},
        {"/KQSOAP/DOC", Envelope11("<Web_squares><Vexo_arg1>2</Vexo_arg1></Web_squares>"), "200",
            {"<ns1:squares><ns1:item>1</ns1:item>\n<ns1:item>4</ns1:item>\n\t</ns1:squares>"}},
        {"/KQSOAP/", Envelope11("<Web_nothing/>"), "500",
            {"<faultcode>SOAP-ENV:Client</faultcode>",
                "<faultstring>No such function is published on this server.</faultstring>"}},
        {"/KQSOAP/", Envelope12("<Web_nothing/>"), "500",
            {"<SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value>",
                "<SOAP-ENV:Reason>No such function is published on this server.</SOAP-ENV:Reason>"}},
        // A parse error is answered in the SOAP 1.1 form.
        {"/KQSOAP/", "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>", "500",
            {"<faultcode>SOAP-ENV:Client</faultcode>"}},
        {"/KQSOAP/", Envelope11(""), "500", {"<faultstring>Bad Request.</faultstring>"}},
        {"/KQSOAP/", Envelope11("<Web_refuse><Vexo_arg1>&lt;this&gt;</Vexo_arg1></Web_refuse>"), "500",
            {"<faultstring>The order book refuses &lt;this&gt;</faultstring>"}},
        // A BLOB result declared as a BLOB is sent in base64.
        {"/KQSOAP/", Envelope11("<Web_blob><Vexo_arg1>hello</Vexo_arg1></Web_blob>"), "200",
            {"<Vexo_arg0 xsi:type=\"xsd:base64Binary\">aGVsbG8=</Vexo_arg0>"}},
        // An encoded array into an array variable.
        {"/KQSOAP/", Envelope11("<Web_total><values SOAP-ENC:arrayType=\"xsd:int[2]\" "
                                "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                                "<item>5</item><item>7</item></values></Web_total>"), "200",
            {"<Vexo_arg0 xsi:type=\"xsd:int\">12</Vexo_arg0>"}},
        // A method name of 32 characters finds nothing.
        {"/KQSOAPanything", Envelope11("<Web_add" + std::string(24, 'x') + "/>"), "500",
            {"No such function is published on this server."}},
    };
    for (const Case& c : cases) {
        const std::string reply = Post(c.path, c.envelope);
        // "HTTP/1.1 " is 9 characters and the code 3, hence 12. An empty reply gives an empty
        // piece and a failed comparison, not an exception.
        EXPECT_EQ(reply.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.envelope << "\n" << reply;
        // The search minds case: SOAP replies spell the header "Content-type", the WSDL replies
        // below "Content-Type".
        EXPECT_NE(reply.find("Content-type: text/xml; charset=utf-8"), std::string::npos) << reply;
        for (const std::string& part : c.parts)
            EXPECT_NE(reply.find(part), std::string::npos) << c.envelope << "\n" << part << "\n" << reply;
    }
}

TEST_F(SoapServerTest, TheWsdlDescribesThePublishedMethodsOnly)
{
    ASSERT_TRUE(StartWithWebServer());
    const std::string folder = fFolder + "/wsdl";
    std::filesystem::create_directories(folder);
    for (const char* path : {"/KQWSDL", "/KQWSDL/DOC"}) {
        // Both passes use the same file, so the second description replaces the first; everything
        // about one must be checked within its pass.
        const std::string file = folder + "/service.wsdl";
        // The head goes to the output and the body to the file, so the two are checked apart and
        // xmllint can read the body from disk.
        const std::string head = Run({"curl", "-s", "-D", "-", "-o", file, "--max-time", "60", URL(path)});
        EXPECT_EQ(head.substr(0, 15), "HTTP/1.1 200 OK") << head;
        EXPECT_NE(head.find("Content-Type: text/xml"), std::string::npos) << head;
        // xmllint prints nothing for a well-formed file with --noout; parse errors arrive through
        // the joined error stream and make the text non-empty.
        EXPECT_EQ(Run({"xmllint", "--noout", file}), "") << path;
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as a function
        // declaration.
        const std::string wsdl((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(wsdl.find("Web_hidden"), std::string::npos) << wsdl;
        // Leaves the address open after the port, since its path depends on the style and is
        // checked at the end of the pass.
        EXPECT_NE(wsdl.find("<soap:address location=\"http://127.0.0.1:" + std::to_string(fPort)), std::string::npos)
            << wsdl;
        EXPECT_NE(wsdl.find("<complexType name=\"ArrayOfint\""), std::string::npos) << wsdl;
        // A method's design comment is its operation's documentation; one
        // without a comment says it has none.
        const auto documentation = [&](const std::string& operation) {
            // local-name() matches whatever prefixes the file uses. The path goes through the
            // binding because a WSDL names its operations under portType too. xmllint resolves the
            // entities and adds a newline, so the expected text has plain <, > and & and ends in
            // "\n".
            return Run({"xmllint", "--xpath",
                "string(//*[local-name()='binding']/*[local-name()='operation'][@name='" + operation
                    + "']/*[local-name()='documentation'])",
                file});
        };
        EXPECT_EQ(documentation("Web_greet"), "Greets the caller by name: <Hello, NAME!> & nothing more\n") << path;
        EXPECT_EQ(documentation("Web_add"), "no documentation is available\n") << path;
        // Made a std::string because comparing two char pointers would compare addresses. RPC
        // parts name a type, document parts an element, and each description must point at the
        // address of its own style.
        if (std::string(path) == "/KQWSDL") {
            EXPECT_NE(wsdl.find("<part name=\"squares\" type=\"tns:ArrayOfint\"/>"), std::string::npos) << wsdl;
            EXPECT_NE(wsdl.find("/KQSOAP/\"/>"), std::string::npos) << wsdl;
        } else {
            EXPECT_NE(wsdl.find("<part name=\"Vexo_ArgIn\" element=\"tns:Web_add\"/>"), std::string::npos) << wsdl;
            EXPECT_NE(wsdl.find("/KQSOAP/DOC\"/>"), std::string::npos) << wsdl;
        }
    }
}

// The tests' order book publishes no method.
class SoapNoMethodsTest : public SoapServerTest {
protected:
    // Runs after the base constructor has set the flag to true, so false is what remains when
    // SetUp is called.
    SoapNoMethodsTest() { fShippedSample = false; }
};

// With nothing published the description must still be a closed document: the apology as an XML
// comment, no portType, and the end tag. A call gets the same fault as an unknown name does in the
// shipped sample.
TEST_F(SoapNoMethodsTest, TheWsdlSaysSoAndCallsFindNothing)
{
    ASSERT_TRUE(StartWithWebServer());
    const std::string wsdl = Run({"curl", "-s", "--max-time", "60", URL("/KQWSDL")});
    EXPECT_NE(wsdl.find("<!-- Sorry, no methods have been published on this server -->"), std::string::npos) << wsdl;
    EXPECT_EQ(wsdl.find("<portType"), std::string::npos) << wsdl;
    EXPECT_NE(wsdl.find("</definitions>"), std::string::npos) << wsdl;
    const std::string reply = Post("/KQSOAP/", Envelope11("<Web_add/>"));
    EXPECT_NE(reply.find("No such function is published on this server."), std::string::npos) << reply;
}

// A user whose start-up method calls the web services of another kqclient
// through the language's SOAP client, in SOAP 1.1 and 1.2.
const char* const kOwnClient = R"(
method "Catch own"
    vSoapErrors:=vSoapErrors+Value to text(ERROR)+","
end method

method "Soap own"
    BLOB variables($b;$report)
    Text variables($url;$out;$name;$greeting;$why)
    Longint variables($a;$c;$sum;$n;$version)
    Real variables($x;$half)
    Date variables($day;$next)
    vSoapErrors:=""
    Install error handler("Catch own")
    Document to BLOB(Temporary folder+"kq-soap-url";$b)
    $url:=BLOB to text($b;3)
    $out:=""
    For($version;0;1)
        Set web service option(3;$version)
        $out:=$out+"version "+Value to text($version)+Character(10)
        $name:="Z"+Character(159)+"rich <&>"
        Set web service parameter("Vexo_arg1";$name)
        Call web service($url+"/KQSOAP/";"A_WebService#Web_greet";"Web_greet";"urn:kq")
        Get web service result($greeting;"Vexo_arg0")
        $out:=$out+"greet "+Value to text(OK)+" "+$greeting+Character(10)
        $a:=40
        $c:=2
        Set web service parameter("Vexo_arg1";$a)
        Set web service parameter("Vexo_arg2";$c)
        Call web service($url+"/KQSOAP/";"A_WebService#Web_add";"Web_add";"urn:kq")
        Get web service result($sum)
        $out:=$out+"add "+Value to text($sum)+Character(10)
        $x:=5
        Set web service parameter("Vexo_arg1";$x)
        Call web service($url+"/KQSOAP/";"A_WebService#Web_half";"Web_half";"urn:kq")
        Get web service result($half)
        $out:=$out+"half "+Value to text($half)+Character(10)
        $day:=Text to date("2/28/2004")
        Set web service parameter("Vexo_arg1";$day)
        Call web service($url+"/KQSOAP/";"A_WebService#Web_next_day";"Web_next_day";"urn:kq")
        $next:=Current date
        Get web service result($next)
        $out:=$out+"date "+Value to text(Year of($next))+"-"+Value to text(Month of($next))+"-"+Value to text(Day of($next))+Character(10)
        $n:=4
        Set web service parameter("Vexo_arg1";$n)
        Call web service($url+"/KQSOAP/";"A_WebService#Web_squares";"Web_squares";"urn:kq")
        Longint array(aGot;0)
        Get web service result(aGot;"squares")
        $out:=$out+"squares "+Value to text(Array size(aGot))+" "+Value to text(aGot{1})+" "+Value to text(aGot{4})+Character(10)
        $why:="this"
        Set web service parameter("Vexo_arg1";$why)
        Call web service($url+"/KQSOAP/";"A_WebService#Web_refuse";"Web_refuse";"urn:kq")
        $out:=$out+"refuse "+Value to text(OK)+" "+Web service info(3)+" "+Web service info(1)+" "+Web service info(2)+Character(10)
    End for
    $out:=$out+"errors "+vSoapErrors+Character(10)
    Text to BLOB($out;$report;3)
    BLOB to document(Temporary folder+"kq-soap-report.txt";$report)
    Show alert("SOAP called")
end method

user Sam password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Soap own"
)";

// Two clients take part: the Designer's serves, and Sam's runs "Soap own" as its start-up method
// and calls it. They share the tests' temporary folder, where the URL is handed over and the
// report comes back.
class SoapOwnClientTest : public SoapServerTest {
protected:
    // The shipped sample stays chosen by the base constructor, as its Web_ methods are the ones
    // called; this text brings the calling methods and the user Sam.
    SoapOwnClientTest() { fStructureOptions = kOwnClient; }
};

TEST_F(SoapOwnClientTest, AMethodOfASecondClientCallsTheServices)
{
    // The server must be up first, as its port goes into the URL file that the caller's method
    // reads as soon as it starts.
    ASSERT_TRUE(StartWithWebServer());
    const std::string dir = fFolder + "/tmp/";
    std::filesystem::create_directories(dir);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the caller starts. No newline is written: the method appends "/KQSOAP/" directly to
    // the text.
    std::ofstream(dir + "kq-soap-url") << "http://127.0.0.1:" << fPort;

    NativeChildProcess caller;
    std::string output;
    // A folder of its own: one copy of the program runs from a folder.
    const std::string own = fFolder + "/caller";
    std::filesystem::create_directories(own);
    // The folder serves as XDG_RUNTIME_DIR, which the XDG specification wants accessible to its
    // owner alone.
    std::filesystem::permissions(own, std::filesystem::perms::owner_all);
    // An input file of its own as well, so that the quit keys for the caller do not reach the
    // serving client, nor the other way round.
    ASSERT_EQ(StartClient("Sam", "alice-pw", &caller, {},
                  {"KQ_HEADLESS_INPUT=" + fFolder + "/caller-input", "XDG_RUNTIME_DIR=" + own,
                      "XDG_CONFIG_HOME=" + own + "/config", "XDG_DATA_HOME=" + own + "/data"}),
        0);
    // The method writes its report before it shows this alert, so once the line is seen the report
    // is complete.
    ASSERT_TRUE(ReadUntil(&caller, "kqclient: alert: SOAP called", &output)) << output;
    std::ofstream(fFolder + "/caller-input.part") << "keydown 17\nkey 81 113\nkeyup 17\n";
    // Written under another name and then renamed, so the caller finds either no script or the
    // whole one.
    std::filesystem::rename(fFolder + "/caller-input.part", fFolder + "/caller-input");
    int32_t status = -1;
    output += ReadToEnd(&caller, &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    std::ifstream in(dir + "kq-soap-report.txt", std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Values as the method joins them: "squares 4 1 16" is the array's size, its first and its
    // fourth element, and the date has no leading zeros because year, month and day are printed as
    // numbers. The greeting holds the Mac byte 9F, the same letter that travels as C3 BC in UTF-8.
    const std::vector<std::string> perVersion = {
        // The text went out as UTF-8 and came back in the Mac character set.
        "greet 1 Hello, Z\x9Frich <&>!\n",
        "add 42\n",
        "half 2.5\n",
        "date 2004-2-29\n",
        "squares 4 1 16\n",
        "refuse 0 Client Fault The order book refuses this 500\n",
    };
    for (const char* version : {"version 0\n", "version 1\n"}) {
        const size_t at = report.find(version);
        // Must stop the test here: substr with npos as its start would throw.
        ASSERT_NE(at, std::string::npos) << version << report;
        // The search starts one past the section's own heading, which it would otherwise find
        // again. Cutting at the next heading keeps a line of version 1 from passing for a missing
        // one of version 0; the last section runs to the end of the report.
        const size_t end = report.find("version", at + 1);
        const std::string part = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const std::string& line : perVersion)
            EXPECT_NE(part.find(line), std::string::npos) << version << line << "\n" << report;
    }
    // The two faults, one of each version.
    EXPECT_NE(report.find("errors 9910,9910,\n"), std::string::npos) << report;
}

} // namespace soap_server_test
