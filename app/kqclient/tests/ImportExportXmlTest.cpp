// Records out as XML documents and back in, in the built kqclient against
// the built kqserver: a user's start-up method fills a small table with
// awkward values (letters with accents, quotes, "<" and "&", a tab and line
// breaks, empty and long values, dates and reals) and exports it through
// stored settings (a DTD file beside the document; a DTD inside a UTF-16
// document; a style sheet applied); xmllint validates each document
// against the DTD written with it, xsltproc applies the same style sheet to
// the same records, and each document imports back into the emptied table
// to the same records, validated or not. A document that does not match
// the DTD it is checked against, one cut short and one in another vendor's
// result grammar (only its ROW elements are records) show what comes in.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "importexport/IE_Settings.h"

#include "platform/native/NativeSpawn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace importexportxml {

const char* const kXmlStructure = R"(
table XmlPeers
    field Name alpha length 80
    field City alpha length 30
    field Amount real
    field Count longint
    field Born date
end

method "Xml peer record"
    Prepare new record([XmlPeers])
    [XmlPeers]Name:=$1
    [XmlPeers]City:=$2
    [XmlPeers]Amount:=$3
    [XmlPeers]Count:=$4
    [XmlPeers]Born:=$5
    Save record([XmlPeers])
end method

method "Xml peers dump"
    $folder:=Temporary folder
    Select all records([XmlPeers])
    Sort by fields([XmlPeers]Count)
    $dump:=""
    First record([XmlPeers])
    For($i;1;Records in selection([XmlPeers]))
        $dump:=$dump+"{"+[XmlPeers]Name+"|"+[XmlPeers]City+"|"+Value to text([XmlPeers]Amount)+"|"+Value to text([XmlPeers]Count)+"|"+Value to text([XmlPeers]Born)+"}"
        Next record([XmlPeers])
    End for
    Text to BLOB($dump;$blob;3)
    BLOB to document($folder+$1+".dump";$blob)
    $0:=Value to text(Records in table([XmlPeers]))
end method

method "Xml peers emptied"
    Select all records([XmlPeers])
    Delete selection([XmlPeers])
end method

method "Catch xml records error"
    vXmlError:=ERROR
end method

method "Xml peers out"
    $folder:=Temporary folder
    Set default table([XmlPeers])
    Xml peer record("Jos"+Character(142)+" M"+Character(159)+"ller";"Z"+Character(159)+"rich";1234.5;1;Text to date("5/17/1990"))
    Xml peer record("O"+Character(34)+"Brien <&> 'the one'";"Gen"+Character(143)+"ve";-0.25;2;Text to date("12/31/1999"))
    Xml peer record("Tab"+Character(9)+"and"+Character(13)+"break"+Character(10)+"end";"";0;3;Text to date("0/0/0"))
    Xml peer record("L234567890L234567890L234567890L234567890L234567890L234567890L234567890L234567890";"]]>";3.125;2147483647;Text to date("1/1/2000"))
    vOut:=Xml peers dump("out")
    Select all records([XmlPeers])
    Document to BLOB($folder+"outside.kqsi";$outside)
    Export data($folder+"outside.xml";$outside)
    vOutside:=Value to text(OK)
    Document to BLOB($folder+"inside.kqsi";$inside)
    Export data($folder+"inside.xml";$inside)
    vInside:=Value to text(OK)
    Document to BLOB($folder+"styled.kqsi";$styled)
    Export data($folder+"styled.xml";$styled)
    vStyled:=Value to text(OK)
    Xml peers emptied
    Set BLOB size($found;0)
    Import data($folder+"outside.xml";$found)
    vBackOutside:=Value to text(OK)+" "+Xml peers dump("back-outside")
    Xml peers emptied
    Set BLOB size($found;0)
    Import data($folder+"inside.xml";$found)
    vBackInside:=Value to text(OK)+" "+Xml peers dump("back-inside")
    Xml peers emptied
    Document to BLOB($folder+"validate.kqsi";$validate)
    Import data($folder+"outside.xml";$validate)
    vBackValidated:=Value to text(OK)+" "+Xml peers dump("back-validated")
    Xml peers emptied
    Install error handler("Catch xml records error")
    vXmlError:=0
    Document to BLOB($folder+"mismatch.kqsi";$mismatch)
    Import data($folder+"outside.xml";$mismatch)
    vMismatch:=Value to text(OK)+" "+Value to text(vXmlError)+" "+Value to text(Records in table([XmlPeers]))
    vXmlError:=0
    Set BLOB size($found;0)
    Import data($folder+"cut.xml";$found)
    vCut:=Value to text(OK)+" "+Value to text(vXmlError)+" "+Value to text(Records in table([XmlPeers]))
    Install error handler("")
    Set BLOB size($found;0)
    Import data($folder+"result.xml";$found)
    vResult:=Value to text(OK)+" "+Xml peers dump("result")
    Quit
end method

user XmlOut password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Xml peers out"
)";

// A style sheet that lists the names and counts of the records.
const char* const kStyleSheet = R"(<?xml version="1.0"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="/">
    <list><xsl:for-each select="/*/*"><item count="{Count}"><xsl:value-of select="Name"/></item></xsl:for-each></list>
  </xsl:template>
</xsl:stylesheet>
)";

class ImportExportXmlTest : public ServedSampleTest {
protected:
    ImportExportXmlTest()
    {
        fStructureOptions = kXmlStructure;
        fQuickStart = true;
    }

    std::string Docs() const { return fFolder + "/tmp/"; }

    // The number the structure gives the test's table, after the sample's.
    static int16_t AddedTable()
    {
        std::ifstream in(KQ_CHECKS_SOURCE);
        int16_t count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("table ", 0) == 0)
                ++count;
        return int16_t(count + 1);
    }

    // Settings of an XML run on the test's table, as a settings file.
    void WriteXmlSettings(const std::string& name, const IE_Settings& given, bool forImport)
    {
        IE_Settings settings = given;
        settings.table = AddedTable();
        settings.format = kFormatXML;
        if (forImport)
            for (int16_t field = 1; field <= 5; ++field) {
                IE_Field column;
                column.table = settings.table;
                column.field = field;
                settings.importColumns.push_back(column);
            }
        std::vector<uint8_t> bytes;
        WriteSettings(settings, forImport, &bytes);
        Write(Docs() + name, std::string(bytes.begin(), bytes.end()));
    }

    int32_t RunPeer(const std::vector<std::string>& arguments, std::string* output)
    {
        NativeChildProcess child;
        NativeSpawnRequest request;
        request.arguments = arguments;
        std::vector<std::string> environment = {"HOME=" + fFolder, "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        request.environment = &environment;
        request.pipeOutput = true;
        request.joinError = true;
        request.folder = Docs();
        if (child.Start(request) != 0)
            return -1;
        char buffer[4096];
        int32_t n;
        while ((n = child.Read(kNativeChildOutput, buffer, sizeof buffer, 120000)) > 0)
            output->append(buffer, size_t(n));
        int32_t status = -1;
        if (!child.WaitExit(120000, &status))
            return -1;
        return status;
    }

    static std::string Variable(const std::string& output, const std::string& name)
    {
        const std::string key = "kqclient: variable " + name + " = ";
        const size_t at = output.find(key);
        if (at == std::string::npos)
            return "<" + name + " not set>";
        const size_t end = output.find("\nkqclient: ", at + key.size());
        return output.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
    }

    std::string Dump(const std::string& name) { return Bytes(Docs() + name + ".dump"); }

    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

TEST_F(ImportExportXmlTest, RecordsGoOutAsXmlTheToolsReadAndComeBackTheSame)
{
    std::filesystem::create_directories(Docs());
    IE_Settings outside;
    outside.generateDTD = 1;
    outside.noDTD = 0;
    WriteXmlSettings("outside.kqsi", outside, false);
    IE_Settings inside;
    inside.generateDTD = 1;
    inside.noDTD = 0;
    inside.dtdInside = 1;
    inside.encoding = "UTF-16";
    WriteXmlSettings("inside.kqsi", inside, false);
    IE_Settings styled;
    styled.referStyleSheet = 1;
    styled.applyStyleSheet = 1;
    styled.applyStyleSheetPath = Docs() + "sheet.xsl";
    WriteXmlSettings("styled.kqsi", styled, false);
    Write(Docs() + "sheet.xsl", kStyleSheet);
    IE_Settings validate;
    validate.validate = 1;
    WriteXmlSettings("validate.kqsi", validate, true);
    IE_Settings mismatch;
    mismatch.validate = 1;
    mismatch.referAlternateDTD = 1;
    mismatch.alternateDTDPath = Docs() + "mismatch.dtd";
    WriteXmlSettings("mismatch.kqsi", mismatch, true);
    Write(Docs() + "mismatch.dtd", "<!ELEMENT XmlPeers (Row*)>\n<!ELEMENT Row (#PCDATA)>\n");
    Write(Docs() + "cut.xml", "<?xml version=\"1.0\"?>\n<t>\n\t<t><Name>a</Name><City>b</City>\n\t</t>\n\t<t><Name>c</Na");
    Write(Docs() + "result.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FMPDSORESULT><ERRORCODE>0</ERRORCODE><DATABASE>x</DATABASE>"
        "<ROW><A>First</A><B>here</B><C>1.5</C><D>7</D><E>03/04/2005</E></ROW>"
        "<METADATA><FIELD>not a record</FIELD></METADATA>"
        "<ROW><A>Second</A><B>there</B><C>2</C><D>8</D></ROW></FMPDSORESULT>\n");

    int32_t status = -1;
    const std::string out = RunClient("XmlOut", "alice-pw", &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out.find("language error"), std::string::npos) << out;
    ASSERT_EQ(Variable(out, "vOut"), "4") << out;
    EXPECT_EQ(Variable(out, "vOutside"), "1") << out;
    EXPECT_EQ(Variable(out, "vInside"), "1") << out;
    EXPECT_EQ(Variable(out, "vStyled"), "1") << out;

    // The documents: the DTD file beside the first, named by it; the second
    // in UTF-16 after its mark; each valid against its DTD.
    const std::string document = Bytes(Docs() + "outside.xml");
    EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n", 0), 0u) << document;
    EXPECT_NE(document.find("<!DOCTYPE XmlPeers SYSTEM \"outside.dtd\">"), std::string::npos) << document;
    EXPECT_NE(document.find("\t\t<Name>O&quot;Brien &lt;&amp;&gt; &apos;the one&apos;</Name>\r\n"), std::string::npos)
        << document;
    EXPECT_NE(document.find("<City>]]&gt;</City>"), std::string::npos) << document;
    EXPECT_NE(Bytes(Docs() + "outside.dtd").find("<!ELEMENT XmlPeers (XmlPeers*, Name?, City?, Amount?, Count?, Born?)>"),
        std::string::npos);
    const std::string utf16 = Bytes(Docs() + "inside.xml");
    ASSERT_GE(utf16.size(), 4u);
    EXPECT_EQ(utf16.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    for (const char* name : {"outside.xml", "inside.xml"}) {
        SCOPED_TRACE(name);
        std::string output;
        EXPECT_EQ(RunPeer({"xmllint", "--noout", "--valid", Docs() + name}, &output), 0) << output;
    }

    // The applied style sheet gives what xsltproc gives from the plain
    // document, in canonical form.
    std::string ours, theirs, plain;
    ASSERT_EQ(RunPeer({"xsltproc", "--nonet", "-o", Docs() + "theirs.xml", Docs() + "sheet.xsl", Docs() + "outside.xml"},
                  &plain),
        0)
        << plain;
    ASSERT_EQ(RunPeer({"xmllint", "--c14n", Docs() + "styled.xml"}, &ours), 0) << ours;
    ASSERT_EQ(RunPeer({"xmllint", "--c14n", Docs() + "theirs.xml"}, &theirs), 0) << theirs;
    EXPECT_EQ(ours, theirs);
    EXPECT_NE(ours.find("<item count=\"2147483647\">L234567890"), std::string::npos) << ours;

    // Back from each document: the same records, tabs and line breaks kept.
    const std::string records = Dump("out");
    EXPECT_NE(records.find("Tab\tand\rbreak\nend"), std::string::npos) << records;
    for (const char* name : {"outside", "inside", "validated"}) {
        SCOPED_TRACE(name);
        std::string variable = std::string("vBack") + char(std::toupper(name[0])) + (name + 1);
        EXPECT_EQ(Variable(out, variable), "1 4");
        EXPECT_EQ(Dump(std::string("back-") + name), records);
    }
    // A document that does not match the DTD it is checked against, and one
    // cut short, import nothing and say why.
    EXPECT_EQ(Variable(out, "vMismatch"), "0 9933 0") << out;
    EXPECT_EQ(Variable(out, "vCut"), "0 9934 0");
    // The result grammar: its two rows, nothing of its other elements.
    EXPECT_EQ(Variable(out, "vResult"), "1 2");
    EXPECT_EQ(Dump("result"), "{First|here|1.5|7|3/4/05}{Second|there|2|8|00/00/00}");
}

} // namespace importexportxml
