// The web service commands in the built kqclient against the built
// kqserver and a SOAP service of Spyne (tests/data/soap_service.py) that
// the test starts on loopback: a start-up method of the test's own calls it
// in SOAP 1.1 and in SOAP 1.2 with a text, two longints, a real, a date, a
// boolean and a count whose result is an array, reads the results by name
// (in other letter case too) and by position, meets the service's fault
// (its code, kind, text and the HTTP status), sends an array, a BLOB (its
// Base64 reply decoded) and a time, keeps a reply's Body as XML,
// sends document-style bodies of literal XML and of a DOM element with a
// header element,
// and calls a port where nothing listens; a call goes through the proxy
// that http_proxy names, a relaying proxy the test starts; and broken or
// hostile replies of a peer of the test's own fail their calls only.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"

#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

namespace web_service_commands_test {

using kqtest::kQuitKeys;

const char* const kSoapStructure = R"(
method "Catch soap"
    vSoapErrors:=vSoapErrors+Value to text(ERROR)+","
end method

method "Soap check"
    BLOB variables($b;$body;$report;$bytes)
    Longint variables($a;$c;$sum;$n;$version)
    Real variables($x;$halfOut)
    Boolean variables($flag;$flagOut)
    Text variables($text;$echoed;$url;$at;$out;$literal;$element;$header)
    Time variables($t;$tOut)
    Date variables($day;$next)
    vSoapErrors:=""
    Install error handler("Catch soap")
    Document to BLOB(Temporary folder+"kq-soap-url";$b)
    $url:=BLOB to text($b;3)
    $out:=""
    $version:=0
    For($version;0;1)
        If($version=0)
            $at:=$url+"/soap11"
        Else
            $at:=$url+"/soap12"
        End if
        $out:=$out+"version "+Value to text($version)+Character(10)
        Set web service option(3;$version)
        $text:="h"+Character(142)+"llo <&> ok"
        Set web service parameter("text";$text)
        Call web service($at;"echo";"echo";"urn:kq:test")
        $out:=$out+"echo "+Value to text(OK)+" "
        Get web service result($echoed;"echoResult")
        $out:=$out+$echoed+Character(10)
        $a:=2
        $c:=40
        Set web service parameter("a";$a)
        Set web service parameter("b";$c)
        Call web service($at;"add";"add";"urn:kq:test")
        Get web service result($sum)
        $out:=$out+"add "+Value to text($sum)+" "+Web service info(2)+Character(10)
        $x:=2.5
        Set web service parameter("x";$x)
        Call web service($at;"half";"half";"urn:kq:test")
        Get web service result($halfOut;"HALFRESULT")
        $out:=$out+"half "+Value to text($halfOut)+Character(10)
        $day:=Text to date("2/28/2004")
        Set web service parameter("day";$day)
        Call web service($at;"next_day";"next_day";"urn:kq:test")
        $next:=Current date
        Get web service result($next)
        $out:=$out+"date "+Value to text(Year of($next))+"-"+Value to text(Month of($next))+"-"+Value to text(Day of($next))+Character(10)
        $flag:=True
        Set web service parameter("b";$flag)
        Call web service($at;"negate";"negate";"urn:kq:test")
        $flagOut:=True
        Get web service result($flagOut)
        If($flagOut)
            $out:=$out+"negate true"+Character(10)
        Else
            $out:=$out+"negate false"+Character(10)
        End if
        $n:=4
        Set web service parameter("n";$n)
        Call web service($at;"count";"count";"urn:kq:test")
        Longint array(aCounted;0)
        Get web service result(aCounted;"countResult")
        $out:=$out+"count "+Value to text(Array size(aCounted))+" "+Value to text(aCounted{1})+" "+Value to text(aCounted{4})+Character(10)
        Longint array(aNumbers;3)
        aNumbers{1}:=5
        aNumbers{2}:=6
        aNumbers{3}:=-7
        Set web service parameter("numbers";aNumbers)
        Call web service($at;"total";"total";"urn:kq:test")
        Get web service result($sum;"totalResult")
        $out:=$out+"total "+Value to text($sum)+Character(10)
        Text to BLOB("hello";$bytes;3)
        Set web service parameter("data";$bytes)
        Call web service($at;"mirror";"mirror";"urn:kq:test")
        Get web service result($body;"mirrorResult")
        Decode base64($body)
        $out:=$out+"mirror "+BLOB to text($body;3)+Character(10)
        $t:=5400
        Set web service parameter("t";$t)
        Call web service($at;"later";"later";"urn:kq:test")
        $tOut:=0
        Get web service result($tOut)
        $out:=$out+"later "+Value to text($tOut)+Character(10)
        Set web service parameter("why";$text)
        Call web service($at;"fail";"fail";"urn:kq:test")
        $out:=$out+"fail "+Value to text(OK)+" "+Web service info(0)+" "+Web service info(3)+" "+Web service info(1)+" "+Web service info(2)+Character(10)
        Set web service parameter("a";$a)
        Set web service parameter("b";$c)
        Call web service($at;"add";"add";"urn:kq:test";2)
        Get web service result($body)
        $text:=BLOB to text($body;3)
        If(Text length(Replace text($text;"addResponse";""))<Text length($text))
            $out:=$out+"body addResponse"+Character(10)
        End if
        $literal:="<mns:echo xmlns:mns='urn:kq:test'><text>literal</text></mns:echo>"
        Set web service parameter("body";$literal)
        Call web service($at;"echo";"echo";"urn:kq:test";1)
        Get web service result($echoed)
        $out:=$out+"document "+$echoed+Character(10)
        $literal:="<mns:echo xmlns:mns='urn:kq:test'><text>from dom</text></mns:echo>"
        $element:=Parse XML variable($literal)
        $literal:="<h:trace xmlns:h='urn:kq:header'>t1</h:trace>"
        $header:=Parse XML variable($literal)
        Set web service option(2;$header)
        Set web service parameter("body";$element)
        Call web service($at;"echo";"echo";"urn:kq:test";1)
        Get web service result($echoed)
        $out:=$out+"element "+$echoed+Character(10)
        Close XML document($element)
        Close XML document($header)
    End for
    Set web service option(3;0)
    Set web service parameter("text";$text)
    Call web service("http://127.0.0.1:1/soap11";"echo";"echo";"urn:kq:test")
    $out:=$out+"nowhere "+Value to text(OK)+" "+Web service info(0)+Character(10)
    Call web service($url+"/soap11";"echo";"1bad";"urn:kq:test")
    $out:=$out+"badname "+Value to text(OK)+" "+Web service info(0)+Character(10)
    $out:=$out+"errors "+vSoapErrors+Character(10)
    Text to BLOB($out;$report;3)
    BLOB to document(Temporary folder+"kq-soap-report.txt";$report)
    Show alert("SOAP checked")
end method

user Yuri password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Soap check"
)";

const char* const kProxyStructure = R"(
method "Proxy check"
    BLOB variables($b;$report)
    Text variables($text;$echoed;$url;$out)
    Document to BLOB(Temporary folder+"kq-soap-url";$b)
    $url:=BLOB to text($b;3)
    $out:=""
    $text:="through"
    Set web service parameter("text";$text)
    Call web service($url;"echo";"echo";"urn:kq:test")
    Get web service result($echoed)
    $out:=$out+"proxied "+Value to text(OK)+" "+$echoed+Character(10)
    Text to BLOB($out;$report;3)
    BLOB to document(Temporary folder+"kq-soap-report.txt";$report)
    Show alert("proxy checked")
end method

user Yuri password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Proxy check"
)";

const char* const kBrokenRepliesStructure = R"(
method "Catch broken"
    vBrokenErrors:=vBrokenErrors+Value to text(ERROR)+","
end method

method "Broken replies check"
    BLOB variables($b;$report)
    Text variables($text;$url;$out;$result)
    vBrokenErrors:=""
    Install error handler("Catch broken")
    Document to BLOB(Temporary folder+"kq-soap-url";$b)
    $url:=BLOB to text($b;3)
    $out:=""
    Text array(aPaths;5)
    aPaths{1}:="cut"
    aPaths{2}:="chunk"
    aPaths{3}:="huge"
    aPaths{4}:="deep"
    aPaths{5}:="laughs"
    For($i;1;5)
        $text:="x"
        Set web service parameter("text";$text)
        Call web service($url+"/"+aPaths{$i};"echo";"echo";"urn:kq:test")
        $out:=$out+aPaths{$i}+" "+Value to text(OK)+" "+Web service info(0)+" "+Web service info(2)+Character(10)
    End for
    $out:=$out+"errors "+vBrokenErrors+Character(10)
    Text to BLOB($out;$report;3)
    BLOB to document(Temporary folder+"kq-soap-report.txt";$report)
    Show alert("broken checked")
end method

user Yuri password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Broken replies check"
)";

// A peer script of the tests (the Spyne service, the relaying proxy): it
// prints the loopback port it chose, then, for the proxy, one line per
// request it was asked for.
class PeerScript {
public:
    explicit PeerScript(const std::string& script)
    {
        NativeSpawnRequest request;
        request.arguments = {"/usr/bin/python3", script};
        request.pipeOutput = true;
        if (fProcess.Start(request) != 0)
            return;
        fPort = std::atoi(ReadLine().c_str());
    }
    ~PeerScript()
    {
        if (fProcess.ProcessId() <= 0)
            return;
        fProcess.Signal(SIGTERM);
        int32_t status = 0;
        (void)fProcess.WaitExit(10000, &status);   // ended by the signal
    }
    int32_t Port() const { return fPort; }
    // The next line the script printed, without its line end.
    std::string ReadLine()
    {
        char buffer[256];
        while (fPending.find('\n') == std::string::npos) {
            const int32_t n = fProcess.Read(kNativeChildOutput, buffer, sizeof buffer, 30000);
            if (n <= 0)
                break;
            fPending.append(buffer, size_t(n));
        }
        const size_t end = fPending.find('\n');
        const std::string line = fPending.substr(0, end);
        fPending.erase(0, end == std::string::npos ? std::string::npos : end + 1);
        return line;
    }

private:
    NativeChildProcess fProcess;
    int32_t fPort = 0;
    std::string fPending;
};

const std::string kSpyneService = std::string(KQ_TEST_DATA_DIR) + "/soap_service.py";
const std::string kBrokenReplies = std::string(KQ_TEST_DATA_DIR) + "/broken_replies.py";
const std::string kRelayProxy = std::string(KQ_TEST_DATA_DIR) + "/../../../../xml/soap/tests/data/connect_proxy.py";

class WebServiceProxyTest : public ServedSampleTest {
protected:
    WebServiceProxyTest() { fStructureOptions = kProxyStructure; }
};

// kqclient takes its proxy from http_proxy: a host that is not written
// as the loopback's own name goes through it, in absolute form.
TEST_F(WebServiceProxyTest, AWebServiceCallGoesThroughTheProxyOfTheEnvironment)
{
    PeerScript service(kSpyneService);
    ASSERT_NE(service.Port(), 0);
    PeerScript proxy(kRelayProxy);
    ASSERT_NE(proxy.Port(), 0);
    const std::string dir = fFolder + "/tmp/";
    std::filesystem::create_directories(dir);
    const std::string url = "http://LOCALHOST:" + std::to_string(service.Port()) + "/soap11";
    std::ofstream(dir + "kq-soap-url") << url;

    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output,
        {"http_proxy=http://127.0.0.1:" + std::to_string(proxy.Port()), "no_proxy=*.example.com"}, "Yuri",
        "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: proxy checked", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(proxy.ReadLine(), "POST http://LOCALHOST:" + std::to_string(service.Port()) + "/soap11 HTTP/1.1");
    std::ifstream in(dir + "kq-soap-report.txt", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "proxied 1 [through]\n");
}

class WebServiceBrokenRepliesTest : public ServedSampleTest {
protected:
    WebServiceBrokenRepliesTest() { fStructureOptions = kBrokenRepliesStructure; }
};

// Replies cut short, with lying chunk sizes or sizes, nested a million deep
// or expanding entities without end: each call fails with a clear error
// and the program goes on.
TEST_F(WebServiceBrokenRepliesTest, BrokenAndHostileRepliesFailTheCallOnly)
{
    PeerScript peer(kBrokenReplies);
    ASSERT_NE(peer.Port(), 0);
    const std::string dir = fFolder + "/tmp/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "kq-soap-url") << "http://127.0.0.1:" << peer.Port();

    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Yuri", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: broken checked", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    std::ifstream in(dir + "kq-soap-report.txt", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    // The reply that could not be read: 9913 and no status; the body that
    // the reader refuses: 9911 with status 200. Then the program goes on.
    EXPECT_EQ(read.str(),
        "cut 0 9913 0\nchunk 0 9913 0\nhuge 0 9913 0\ndeep 0 9911 200\nlaughs 0 9911 200\n"
        "errors 9913,9913,9913,9911,9911,\n")
        << output;
    EXPECT_NE(output.find("kqclient: the application environment runs"), std::string::npos) << output;
}

class WebServiceCommandsTest : public ServedSampleTest {
protected:
    WebServiceCommandsTest() { fStructureOptions = kSoapStructure; }
};

TEST_F(WebServiceCommandsTest, MethodsCallASpyneServiceInSoap11And12)
{
    PeerScript service(kSpyneService);
    ASSERT_NE(service.Port(), 0);
    const std::string dir = fFolder + "/tmp/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "kq-soap-url") << "http://127.0.0.1:" << service.Port();

    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Yuri", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: SOAP checked", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    std::ifstream in(dir + "kq-soap-report.txt", std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string report = read.str();
    const std::string perVersion[] = {
        // The text went out as UTF-8 and came back in the Mac character set.
        "echo 1 [h\x8Ello <&> ok]\n",
        "add 42 200\n",
        "half 1.25\n",
        // 2004 is a leap year.
        "date 2004-2-29\n",
        "negate false\n",
        "count 4 1 4\n",
        // An array argument, a BLOB both ways (Base64), a time.
        "total 4\n",
        "mirror olleh\n",
        "later 03:00:00\n",
        // The service's fault: 9910, a server fault, its text, status 500.
        "fail 0 9910 Server Fault failed: h\x8Ello <&> ok 500\n",
        "body addResponse\n",
        // Document style: the literal XML of a text, and an element of a
        // DOM document (with a header element of another).
        "document [literal]\n",
        "element [from dom]\n",
    };
    for (const char* version : {"version 0\n", "version 1\n"}) {
        const size_t at = report.find(version);
        ASSERT_NE(at, std::string::npos) << version << report;
        const size_t end = report.find("version", at + 1);
        const std::string part = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const std::string& line : perVersion)
            EXPECT_NE(part.find(line), std::string::npos) << version << line << "\n" << report;
    }
    EXPECT_NE(report.find("nowhere 0 9913\n"), std::string::npos) << report;
    EXPECT_NE(report.find("badname 0 9914\n"), std::string::npos) << report;
    EXPECT_NE(report.find("errors 9910,9910,9913,9914,\n"), std::string::npos) << report;
}

} // namespace web_service_commands_test
