// The XSLT commands in the built kqclient against the built kqserver: a
// start-up method of the test's own applies a style sheet with a parameter
// to documents in files (UTF-8 and UTF-16, with namespaces, CDATA,
// entities and attributes) and in BLOBs, and meets the errors: a missing
// input, arguments of different kinds, a style sheet with an XPath error
// (its line and column), a broken document, a billion-laughs document and
// an external entity, a document nested 20,000 deep. Each result is compared with xsltproc's on the same
// files, both in canonical form (xmllint --c14n); the same documents read
// and written by the DOM commands equal xmllint's canonical form of them.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"
#include "app/kqclient/tests/XmlPeerTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace xslt_commands_test {

using kqtest::AsUtf16;
using kqtest::Canonical;
using kqtest::kQuitKeys;
using kqtest::ReadFile;
using kqtest::RunShell;

const char* const kXsltStructure = R"(
method "Catch xslt"
    vXsltErrors:=vXsltErrors+Value to text(ERROR)+","
end method

method "Xslt check"
    BLOB variables($src;$xsl;$res;$broken;$report;$deep)
    Text variables($msg)
    Longint variables($line;$column)
    vXsltErrors:=""
    Install error handler("Catch xslt")
    $dir:=Temporary folder
    Set XSLT parameter("who";"'kq'")
    Transform XML($dir+"kq-doc.xml";$dir+"kq-style.xsl";$dir+"kq-out-file.xml")
    $out:="file "+Value to text(OK)+Character(10)
    Transform XML($dir+"kq-doc16.xml";$dir+"kq-style.xsl";$dir+"kq-out-16.xml")
    $out:=$out+"utf16 "+Value to text(OK)+Character(10)
    Document to BLOB($dir+"kq-doc.xml";$src)
    Document to BLOB($dir+"kq-style.xsl";$xsl)
    Transform XML($src;$xsl;$res)
    $out:=$out+"blob "+Value to text(OK)+Character(10)
    BLOB to document($dir+"kq-out-blob.xml";$res)
    Transform XML($dir+"kq-missing.xml";$dir+"kq-style.xsl";$dir+"kq-out-none.xml")
    Get XSLT error($msg)
    $out:=$out+"missing "+Value to text(OK)+" "+$msg+Character(10)
    Transform XML($src;$dir+"kq-style.xsl";$res)
    Get XSLT error($msg)
    $out:=$out+"mixed "+Value to text(OK)+" "+$msg+Character(10)
    Transform XML($dir+"kq-doc.xml";$dir+"kq-bad.xsl";$dir+"kq-out-bad.xml")
    Get XSLT error($msg;$line;$column)
    $out:=$out+"bad "+Value to text(OK)+" "+Value to text($line)+" "+Value to text($column)+Character(10)
    Text to BLOB("<a><b></a>";$broken;3)
    Transform XML($broken;$xsl;$res)
    Get XSLT error($msg;$line;$column)
    $out:=$out+"broken "+Value to text(OK)+" "+Value to text($line)+" "+Value to text(BLOB size($res))+Character(10)
    Transform XML($dir+"kq-laughs.xml";$dir+"kq-style.xsl";$dir+"kq-out-laughs.xml")
    $out:=$out+"laughs "+Value to text(OK)+Character(10)
    Transform XML($dir+"kq-external.xml";$dir+"kq-style.xsl";$dir+"kq-out-external.xml")
    $out:=$out+"external "+Value to text(OK)+Character(10)
    Text to BLOB("";$deep;3)
    For($i;1;20000)
        Text to BLOB("<d>";$deep;3;*)
    End for
    $ref:=Parse XML variable($deep)
    $out:=$out+"deep dom "+Value to text(OK)+Character(10)
    Transform XML($deep;$xsl;$res)
    Get XSLT error($msg)
    $out:=$out+"deep xslt "+Value to text(OK)+" "+$msg+Character(10)
    $dom:=Parse XML file($dir+"kq-doc.xml")
    Set XML options($dom;"UTF-8";False;False)
    Export XML to file($dom;$dir+"kq-dom-out.xml")
    Close XML document($dom)
    $dom:=Parse XML file($dir+"kq-doc16.xml")
    Set XML options($dom;"UTF-16";False;False)
    Export XML to file($dom;$dir+"kq-dom-out16.xml")
    Close XML document($dom)
    Set XSLT parameter("who";"'again'")
    Transform XML($src;$xsl;$res)
    BLOB to document($dir+"kq-out-again.xml";$res)
    $out:=$out+"errors "+vXsltErrors+Character(10)
    Text to BLOB($out;$report;3)
    BLOB to document($dir+"kq-xslt-report.txt";$report)
    Show alert("XSLT checked")
end method

user Xena password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Xslt check"
)";

const char kDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE catalog [<!ENTITY co \"Korvana &amp; Co\">]>\n"
                         "<catalog xmlns=\"urn:kq:books\" xmlns:x=\"urn:kq:extra\">\n"
                         "  <book id=\"b1\" x:lang=\"no\"><title>Bl\xc3\xa5" "b\xc3\xa6r &co;</title>"
                         "<note><![CDATA[<raw> & stuff]]></note><price>12.50</price></book>\n"
                         "  <book id=\"b2\" x:lang=\"sv\"><title>\xc3\x86rlig &#x263A;</title><note>n</note>"
                         "<price>7</price></book>\n"
                         "</catalog>\n";

const char kStylesheet[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:b=\"urn:kq:books\" xmlns:x=\"urn:kq:extra\">\n"
    "<xsl:output method=\"xml\" encoding=\"UTF-8\"/>\n"
    "<xsl:param name=\"who\" select=\"'nobody'\"/>\n"
    "<xsl:template match=\"/\">\n"
    " <list by=\"{$who}\" count=\"{count(//b:book)}\" xmlns=\"urn:kq:list\">\n"
    "  <xsl:for-each select=\"//b:book\">\n"
    "   <xsl:sort select=\"b:price\" data-type=\"number\"/>\n"
    "   <item id=\"{@id}\" lang=\"{@x:lang}\" total=\"{b:price * 2}\"><xsl:value-of select=\"b:title\"/>|"
    "<xsl:value-of select=\"b:note\"/></item>\n"
    "  </xsl:for-each>\n"
    " </list>\n"
    "</xsl:template>\n"
    "</xsl:stylesheet>\n";

const char kBadStylesheet[] = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
                              "<xsl:template match=\"/\">\n"
                              "  <xsl:value-of select=\"1 +\"/>\n"
                              "</xsl:template>\n"
                              "</xsl:stylesheet>\n";

std::string LaughsDocument()
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    text += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int i = 2; i <= 9; ++i) {
        text += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            text += "&lol" + std::to_string(i - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<catalog xmlns=\"urn:kq:books\">&lol9;</catalog>\n";
}


class XsltCommandsTest : public ServedSampleTest {
protected:
    XsltCommandsTest() { fStructureOptions = kXsltStructure; }
};

TEST_F(XsltCommandsTest, StyleSheetsTransformFilesAndBlobsAsXsltprocDoes)
{
    const std::string dir = fFolder + "/tmp/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "kq-doc.xml", std::ios::binary) << kDocument;
    std::ofstream(dir + "kq-doc16.xml", std::ios::binary) << AsUtf16(kDocument);
    std::ofstream(dir + "kq-style.xsl", std::ios::binary) << kStylesheet;
    std::ofstream(dir + "kq-bad.xsl", std::ios::binary) << kBadStylesheet;
    std::ofstream(dir + "kq-laughs.xml", std::ios::binary) << LaughsDocument();
    std::ofstream(dir + "kq-secret.txt", std::ios::binary) << "SECRET";
    std::ofstream(dir + "kq-external.xml", std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE catalog [<!ENTITY e SYSTEM \"" << dir
        << "kq-secret.txt\">]>\n<catalog xmlns=\"urn:kq:books\"><book id=\"s\"><title>&e;</title></book></catalog>\n";

    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Xena", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: XSLT checked", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const std::string report = ReadFile(dir + "kq-xslt-report.txt");
    const char* const lines[] = {
        "file 1\n",
        "utf16 1\n",
        "blob 1\n",
        "missing 0 Could not find input file\n",
        "mixed 0 The command was expecting blob or str variables\n",
        // The XPath error: its line, and its column (not checked, the
        // processor's own).
        "bad 0 3 ",
        // The parser's errors come without line; the result BLOB is empty.
        "broken 0 0 0\n",
        "laughs 0\n",
        "external 1\n",
        // Documents nested too deeply are refused before they are parsed.
        "deep dom 0\n",
        "deep xslt 0 The document nests its elements too deeply\n",
        // One report of 9980 for each failed transformation, 9935 for the
        // refused DOM parse.
        "errors 9980,9980,9980,9980,9980,9935,9980,\n",
    };
    for (const char* line : lines)
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;

    const std::string expected = RunShell("xsltproc --param who \"'kq'\" '" + dir + "kq-style.xsl' '" + dir
        + "kq-doc.xml' > '" + dir + "peer.xml' 2>&1; xmllint --c14n '" + dir + "peer.xml'");
    ASSERT_NE(expected.find("<list"), std::string::npos) << expected;
    EXPECT_EQ(Canonical(dir + "kq-out-file.xml"), expected);
    EXPECT_EQ(Canonical(dir + "kq-out-16.xml"), expected);
    EXPECT_EQ(Canonical(dir + "kq-out-blob.xml"), expected);
    const std::string again = RunShell("xsltproc --param who \"'again'\" '" + dir + "kq-style.xsl' '" + dir
        + "kq-doc.xml' > '" + dir + "peer2.xml' 2>&1; xmllint --c14n '" + dir + "peer2.xml'");
    EXPECT_EQ(Canonical(dir + "kq-out-again.xml"), again);
    // The DOM commands read and write the same documents (UTF-8 and UTF-16,
    // without indentation) as xmllint does.
    const std::string original = Canonical(dir + "kq-doc.xml");
    ASSERT_NE(original.find("Korvana &amp; Co"), std::string::npos) << original;
    EXPECT_EQ(Canonical(dir + "kq-dom-out.xml"), original);
    EXPECT_EQ(Canonical(dir + "kq-dom-out16.xml"), original);
    // The external entity was read as nothing; the laughs made no result.
    const std::string external = ReadFile(dir + "kq-out-external.xml");
    EXPECT_NE(external.find("<item id=\"s\""), std::string::npos) << external;
    EXPECT_EQ(external.find("SECRET"), std::string::npos) << external;
    EXPECT_FALSE(std::filesystem::exists(dir + "kq-out-laughs.xml") && !ReadFile(dir + "kq-out-laughs.xml").empty());
}

} // namespace xslt_commands_test
