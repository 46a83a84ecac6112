// The DOM, SAX and XSLT commands on documents kept in a table, in the built
// kqclient against the built kqserver: a start-up method of the test's own
// stores documents in the BLOB field of its records (namespaces, CDATA,
// entities and attributes in UTF-8 and in UTF-16, and one of 10 MB), then
// for each record parses the field into a DOM, walks it counting its
// elements and writes it to a file, copies it event by event from a SAX
// reader into a SAX writer, and applies a style sheet to the field. Each
// result equals what xmllint and xsltproc make of the same document, in
// canonical form (xmllint --c14n); a broken document's error names the
// line and column xmllint names. The Base64 commands agree with base64.
#include "app/kqclient/tests/HeadlessInput.h"
#include "app/kqclient/tests/ServedSampleTest.h"
#include "app/kqclient/tests/XmlPeerTools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace xml_documents_table_test {

using kqtest::AsUtf16;
using kqtest::Canonical;
using kqtest::kQuitKeys;
using kqtest::ReadFile;
using kqtest::RunShell;

const char* const kDocumentsStructure = R"(
table XmlDocs
    field Name alpha length 20
    field Body blob
end

method "Count elements"
    $0:=1
    $child:=First XML child($1)
    $more:=OK
    While($more=1)
        $0:=$0+Count elements($child)
        $child:=Next XML sibling($child)
        $more:=OK
    End while
end method

method "Escaped"
    $0:=Replace text(Replace text(Replace text($1;"&";"&amp;");"<";"&lt;");">";"&gt;")
end method

method "Sax copy"
    $in:=Open document($1;2)
    $out:=Create document($2)
    SAX set declaration($out;"UTF-8";False;False)
    $event:=SAX next event($in)
    While($event#9)
        Case of
            When($event=4)
                SAX get element($in;$name;$prefix;aSaxNames;aSaxValues)
                For($i;1;Array size(aSaxValues))
                    aSaxValues{$i}:=Replace text(Escaped(aSaxValues{$i});Character(34);"&quot;")
                End for
                SAX open element with arrays($out;$name;aSaxNames;aSaxValues)
            When($event=5)
                SAX close element($out)
            When($event=6)
                SAX get characters($in;$text)
                SAX write characters($out;Escaped($text))
            When($event=7)
                SAX get CDATA($in;$text)
                SAX write CDATA($out;$text)
        End case
        $event:=SAX next event($in)
    End while
    Close document($in)
    Close document($out)
end method

method "Catch documents"
    vDocErrors:=vDocErrors+Value to text(ERROR)+","
end method

method "Documents check"
    BLOB variables($xsl;$res;$report)
    vDocErrors:=""
    $dir:=Temporary folder
    Text array(aDocNames;3)
    aDocNames{1}:="ns"
    aDocNames{2}:="utf16"
    aDocNames{3}:="big"
    For($i;1;3)
        Prepare new record([XmlDocs])
        [XmlDocs]Name:=aDocNames{$i}
        Document to BLOB($dir+"kq-in-"+aDocNames{$i}+".xml";[XmlDocs]Body)
        Save record([XmlDocs])
    End for
    Document to BLOB($dir+"kq-style.xsl";$xsl)
    $out:=""
    Select all records([XmlDocs])
    First record([XmlDocs])
    For($i;1;Records in selection([XmlDocs]))
        $name:=[XmlDocs]Name
        $ref:=Parse XML variable([XmlDocs]Body)
        $out:=$out+$name+" parsed "+Value to text(OK)+" elements "+Value to text(Count elements($ref))+Character(10)
        Set XML options($ref;"UTF-8";False;False)
        Export XML to file($ref;$dir+"kq-dom-"+$name+".xml")
        Close XML document($ref)
        BLOB to document($dir+"kq-sax-in-"+$name+".xml";[XmlDocs]Body)
        Sax copy($dir+"kq-sax-in-"+$name+".xml";$dir+"kq-sax-"+$name+".xml")
        Transform XML([XmlDocs]Body;$xsl;$res)
        $out:=$out+$name+" transformed "+Value to text(OK)+Character(10)
        BLOB to document($dir+"kq-xslt-"+$name+".xml";$res)
        Next record([XmlDocs])
    End for
    Install error handler("Catch documents")
    Document to BLOB($dir+"kq-in-broken.xml";$res)
    $ref:=Parse XML variable($res)
    $out:=$out+"broken "+Value to text(OK)+Character(10)
    Install error handler("")
    $out:=$out+"errors "+vDocErrors+Character(10)
    Text to BLOB($out;$report;3)
    BLOB to document($dir+"kq-documents-report.txt";$report)
    $ref:=Parse XML variable($res)
end method

method "Base64 check"
    BLOB variables($bytes;$back;$bad;$report)
    $dir:=Temporary folder
    Document to BLOB($dir+"kq-binary.bin";$bytes)
    Encode base64($bytes)
    BLOB to document($dir+"kq-binary.b64";$bytes)
    Document to BLOB($dir+"kq-peer.b64";$back)
    Decode base64($back)
    BLOB to document($dir+"kq-binary-back.bin";$back)
    Prepare new record([XmlDocs])
    [XmlDocs]Name:="binary"
    Document to BLOB($dir+"kq-binary.bin";[XmlDocs]Body)
    Encode base64([XmlDocs]Body)
    Save record([XmlDocs])
    BLOB to document($dir+"kq-field.b64";[XmlDocs]Body)
    Text to BLOB("@@@@";$bad;3)
    Decode base64($bad)
    Text to BLOB("not base64 "+BLOB to text($bad;3);$report;3)
    BLOB to document($dir+"kq-base64-report.txt";$report)
    Show alert("Base64 checked")
end method

user Bo password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Base64 check"
user Dora password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Documents check"
)";

// Namespaces, an internal entity, CDATA, character references and
// attributes, in letters the program's character set holds.
const char kDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE catalog [<!ENTITY co \"Korvana &amp; Co\">]>\n"
                         "<catalog xmlns=\"urn:kq:books\" xmlns:x=\"urn:kq:extra\">\n"
                         "  <book id=\"b1\" x:lang=\"no\"><title>Bl\xc3\xa5" "b\xc3\xa6r &co;</title>"
                         "<note><![CDATA[<raw> & stuff]]></note><price>12.50</price></book>\n"
                         "  <book id=\"b2\" x:lang=\"sv\" x:note=\"a &lt; b\"><title>\xc3\x86rlig &#xE9;t\xc3\xa9</title>"
                         "<note>n</note><empty/><price>7</price></book>\n"
                         "</catalog>\n";

const char kStylesheet[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:b=\"urn:kq:books\" xmlns:x=\"urn:kq:extra\">\n"
    "<xsl:output method=\"xml\" encoding=\"UTF-8\"/>\n"
    "<xsl:template match=\"/\">\n"
    " <list count=\"{count(//b:book)}\" xmlns=\"urn:kq:list\">\n"
    "  <xsl:for-each select=\"//b:book[position() &lt; 50 or position() mod 997 = 0]\">\n"
    "   <xsl:sort select=\"b:price\" data-type=\"number\"/>\n"
    "   <item id=\"{@id}\" lang=\"{@x:lang}\" total=\"{b:price * 2}\"><xsl:value-of select=\"b:title\"/>|"
    "<xsl:value-of select=\"b:note\"/></item>\n"
    "  </xsl:for-each>\n"
    " </list>\n"
    "</xsl:template>\n"
    "</xsl:stylesheet>\n";

// A line, then a start tag whose end tag never comes: the fourth line's
// end tag is the error.
const char kBroken[] = "<?xml version=\"1.0\"?>\n<a>\n  <b x=\"1\">\n    </c>\n</a>\n";

std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : std::string(1, c);
    return out;
}

// About 10 MB of books, in the same namespaces: long titles, so that the
// methods' walk and copy meet a few thousand elements.
std::string BigDocument()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<catalog xmlns=\"urn:kq:books\" xmlns:x=\"urn:kq:extra\">\n";
    std::string words;
    while (words.size() < 5000)
        words += "word & <more> ";
    for (int32_t i = 0; text.size() < 10 * 1024 * 1024; ++i)
        text += "<book id=\"b" + std::to_string(i) + "\" x:lang=\"no\"><title>Bl\xc3\xa5" "b\xc3\xa6r " + std::to_string(i)
            + " " + Escaped(words) + "</title><note><![CDATA[<raw> & " + std::to_string(i % 97) + "]]></note><price>"
            + std::to_string(i % 50) + ".5</price></book>\n";
    return text + "</catalog>\n";
}

// Where two texts part, with what follows in each.
std::string Difference(const std::string& ours, const std::string& peer)
{
    if (ours == peer)
        return std::string();
    size_t at = 0;
    while (at < ours.size() && at < peer.size() && ours[at] == peer[at])
        ++at;
    const size_t from = at > 40 ? at - 40 : 0;
    return "at " + std::to_string(at) + ":\n  ours: " + ours.substr(from, 120) + "\n  peer: " + peer.substr(from, 120);
}


class XmlDocumentsTableTest : public ServedSampleTest {
protected:
    XmlDocumentsTableTest() { fStructureOptions = kDocumentsStructure; }
};

TEST_F(XmlDocumentsTableTest, DomSaxAndXsltOnStoredDocumentsAgreeWithXmllintAndXsltproc)
{
    const std::string dir = fFolder + "/tmp/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "kq-in-ns.xml", std::ios::binary) << kDocument;
    std::ofstream(dir + "kq-in-utf16.xml", std::ios::binary) << AsUtf16(kDocument);
    std::ofstream(dir + "kq-in-big.xml", std::ios::binary) << BigDocument();
    std::ofstream(dir + "kq-in-broken.xml", std::ios::binary) << kBroken;
    std::ofstream(dir + "kq-style.xsl", std::ios::binary) << kStylesheet;

    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Dora", "alice-pw"));
    // The last parse has no error handler: its error shows, the method ends.
    ASSERT_TRUE(ReadUntil(&client, "kqclient: dialog message: ", &output)) << output;
    ASSERT_TRUE(ReadUntil(&client, "\n", &output, output.find("kqclient: dialog message: "))) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;

    const std::string report = ReadFile(dir + "kq-documents-report.txt");
    for (const char* name : {"ns", "utf16", "big"}) {
        SCOPED_TRACE(name);
        const std::string input = dir + "kq-in-" + name + ".xml";
        std::string elements = RunShell("xmllint --xpath 'count(//*)' '" + input + "'");
        elements.erase(elements.find_last_not_of("\n") + 1);
        ASSERT_FALSE(elements.empty());
        EXPECT_NE(report.find(std::string(name) + " parsed 1 elements " + elements + "\n"), std::string::npos)
            << report;
        EXPECT_NE(report.find(std::string(name) + " transformed 1\n"), std::string::npos) << report;
        const std::string original = Canonical(input);
        ASSERT_NE(original.find("<catalog"), std::string::npos) << original.substr(0, 200);
        EXPECT_EQ(Difference(Canonical(dir + "kq-dom-" + name + ".xml"), original), "") << "DOM";
        EXPECT_EQ(Difference(Canonical(dir + "kq-sax-" + name + ".xml"), original), "") << "SAX\n" << report << ReadFile(dir + "kq-sax-" + name + ".xml").substr(0, 300);
        const std::string peer = RunShell("xsltproc '" + dir + "kq-style.xsl' '" + input + "' > '" + dir + "peer-"
            + name + ".xml' 2>&1; xmllint --c14n '" + dir + "peer-" + name + ".xml'");
        ASSERT_NE(peer.find("<list"), std::string::npos) << peer.substr(0, 200);
        EXPECT_EQ(Difference(Canonical(dir + "kq-xslt-" + name + ".xml"), peer), "") << "XSLT";
    }
    // The broken document: refused with 9935 to the error handler, and
    // without one the error names xmllint's line and a column.
    EXPECT_NE(report.find("broken 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("errors 9935,\n"), std::string::npos) << report;
    const std::string lint = RunShell("xmllint --noout '" + dir + "kq-in-broken.xml' 2>&1");
    ASSERT_NE(lint.find("kq-in-broken.xml:4:"), std::string::npos) << lint;
    EXPECT_NE(output.find("kqclient: dialog message: expected end of tag 'b' : line 4, column 7.\n"),
        std::string::npos) << output;
}

// The Base64 commands on a BLOB variable and a BLOB field: the encoding
// is base64's in lines of 60 characters, without the line end after the
// last; base64's own text, in lines of 76, decodes to the bytes; a text
// that is no Base64 stays.
TEST_F(XmlDocumentsTableTest, Base64EncodingAndDecodingAgreeWithBase64)
{
    const std::string dir = fFolder + "/tmp/";
    std::filesystem::create_directories(dir);
    std::string bytes;
    for (int32_t i = 0; i < 10000; ++i)
        bytes += char((i * 7919 + i / 256) & 0xFF);
    std::ofstream(dir + "kq-binary.bin", std::ios::binary) << bytes;
    (void)RunShell("base64 '" + dir + "kq-binary.bin' > '" + dir + "kq-peer.b64'");
    std::string peer = RunShell("base64 -w 60 '" + dir + "kq-binary.bin'");
    ASSERT_EQ(peer.back(), '\n');
    peer.pop_back();

    fQuickStart = true;
    NativeChildProcess client;
    std::string output;
    ASSERT_TRUE(StartScripted(&client, &output, {}, "Bo", "alice-pw"));
    ASSERT_TRUE(ReadUntil(&client, "kqclient: alert: Base64 checked", &output)) << output;
    SendInput(kQuitKeys);
    FinishScripted(&client, &output);
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(dir + "kq-binary.b64"), peer);
    EXPECT_EQ(ReadFile(dir + "kq-field.b64"), peer);
    EXPECT_TRUE(ReadFile(dir + "kq-binary-back.bin") == bytes);
    EXPECT_EQ(ReadFile(dir + "kq-base64-report.txt"), "not base64 @@@@");
}

} // namespace xml_documents_table_test
