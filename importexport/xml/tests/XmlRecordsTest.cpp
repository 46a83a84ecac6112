// The XML documents of records: names made into XML names, values escaped,
// the document type and style-sheet instruction where the options put
// them, UTF-16 after its mark, writes refused before anything is written;
// and the reader: records and fields by order, a document without a
// declaration not taken for XML, the result grammar's rows, parse and
// validation problems with their line and column, no outside file read.
#include "importexport/xml/XmlRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Copies the whole range by iterators, so NUL bytes inside the string reach the reader. A char
// literal passed here becomes a std::string first and would end at its first NUL, so UTF-16
// samples have to be built with an explicit length.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Runs one writer in the order it needs: header, records, trailer. A refusal is recorded with
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value, so the
// text is returned even then. dtd may stay null as long as the layout puts no DTD outside the
// document.
std::string Written(XmlExportLayout layout, const std::vector<std::vector<std::string>>& rows, std::string* dtd = nullptr)
{
    XML_IE writer;
    std::string out;
    std::string problem;
    EXPECT_TRUE(writer.WriteHeader(layout, &out, dtd, &problem)) << problem;
    for (const std::vector<std::string>& row : rows)
        EXPECT_TRUE(writer.WriteRecord(row, &out, &problem)) << problem;
    writer.WriteTrailer(&out);
    return out;
}

// Sets CR line ends, which is why the expected texts hold single \r characters. The encoding
// (ISO-8859-1) and makeNames (on) keep the defaults of XmlExportLayout.
XmlExportLayout Layout(const std::string& table, std::vector<std::string> columns)
{
    XmlExportLayout layout;
    layout.tableName = table;
    layout.columnNames = std::move(columns);
    layout.comment = "made here";
    layout.crlf = false;
    return layout;
}

TEST(XmlRecordsTest, NamesBecomeXmlNames)
{
    // Spaces are replaced one for one, so two in a row give two underscores. A leading digit and a
    // leading "xml" gain an underscore in front, and the empty name becomes "_", since an XML name
    // needs at least one character.
    const std::pair<const char*, const char*> cases[] = {
        {"1st table", "_1st_table"}, {"Two  spaces", "Two__spaces"}, {"xmlData", "_xmlData"}, {"_x", "_x"},
        {"Name", "Name"}, {"", "_"}};
    for (const auto& [name, made] : cases)
        EXPECT_EQ(MakeXmlName(name), made) << name;
    // Without the option a name that is not an XML name is refused.
    XmlExportLayout layout = Layout("Peers", {"First name"});
    // The table name is already a valid XML name, so the refusal can only come from the space in
    // the column name, and the problem text has to quote that column.
    layout.makeNames = false;
    XML_IE writer;
    std::string out;
    std::string problem;
    EXPECT_FALSE(writer.WriteHeader(layout, &out, nullptr, &problem));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(problem.find("First name"), std::string::npos) << problem;
}

TEST(XmlRecordsTest, TheDocumentHoldsItsPartsInOrder)
{
    // The adjusted table name "_1_Peers" has to appear identically in the document type, the root
    // element and the record element, or the document would not match its own type.
    XmlExportLayout layout = Layout("1 Peers", {"Name", "City"});
    layout.referDTD = true;
    layout.dtdReference = "peers.dtd";
    layout.referStyleSheet = true;
    layout.styleSheetReference = "look.xsl";
    // The carriage return must come out as &#13; because an XML parser turns a literal CR into LF,
    // and the value would change on the way back in.
    const std::string out = Written(layout, {{"a<b & \"c\"", "x\ry"}});
    EXPECT_EQ(out,
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<!--made here-->\r"
        "<!DOCTYPE _1_Peers SYSTEM \"peers.dtd\"><?xml-stylesheet type=\"text/xsl\" href=\"look.xsl\"?>\r"
        "<_1_Peers>\r\t<_1_Peers>\r\t\t<Name>a&lt;b &amp; &quot;c&quot;</Name>\r\t\t<City>x&#13;y</City>\r"
        "\t</_1_Peers>\r</_1_Peers>\r");
    // No records: the declaration, the comment and the empty root.
    EXPECT_EQ(Written(Layout("T", {"A"}), {}),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<!--made here-->\r<T>\r</T>\r");
}

TEST(XmlRecordsTest, TheDtdGoesInsideOrIntoItsFile)
{
    XmlExportLayout layout = Layout("T", {"A", "B"});
    layout.generateDTD = true;
    layout.dtdInside = true;
    const std::string inside = Written(layout, {{"1", "2"}});
    // Root and record share the table's name, and XML allows one declaration per element type, so
    // a single content model serves both: T* covers the root's records, and A?, B? cover a
    // record's fields.
    EXPECT_NE(inside.find("<!DOCTYPE T [\r<!ELEMENT A (#PCDATA)>\r<!ELEMENT B (#PCDATA)>\r<!ELEMENT T (T*, A?, B?)>\r]>\r"),
        std::string::npos)
        << inside;
    layout.dtdInside = false;
    layout.dtdFileName = "t.dtd";
    layout.dtdComment = "its type";
    std::string dtd;
    const std::string outside = Written(layout, {{"1", "2"}}, &dtd);
    EXPECT_NE(outside.find("<!DOCTYPE T SYSTEM \"t.dtd\">\r<T>"), std::string::npos) << outside;
    EXPECT_EQ(dtd, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r<!--its type-->\r<!ELEMENT A (#PCDATA)>\r"
                   "<!ELEMENT B (#PCDATA)>\r<!ELEMENT T (T*, A?, B?)>\r");
    // The file beside the document validates it when read back.
    const std::string folder = std::filesystem::temp_directory_path().string() + "/xmlrecords-"
        + std::to_string(::getpid()) + "/";
    // The process id keeps test runs going on at the same time out of each other's folder.
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the DTD is completely on disk
    // before the reader opens it.
    std::ofstream(folder + "t.dtd", std::ios::binary) << dtd;
    XmlImportOptions options;
    options.validate = true;
    // dtdPath stays empty, so the reader has to find "t.dtd" through the name in the document and
    // this folder.
    options.folder = folder;
    XmlRecords records;
    EXPECT_EQ(XML_IE::AnalyseDocument(Bytes(outside), options, &records), kXmlReadOk) << records.problem;
    EXPECT_EQ(records.rows, (std::vector<std::vector<std::string>>{{"1", "2"}}));
    std::filesystem::remove_all(folder);
}

TEST(XmlRecordsTest, Utf16AndUnrepresentableCharacters)
{
    XmlExportLayout layout = Layout("T", {"A"});
    layout.encoding = "UTF-16";
    const std::string out = Written(layout, {{"Jos\x8E"}});   // é in the Mac set
    ASSERT_GE(out.size(), 4u);
    // The length 4 is given because the text holds a NUL: the little-endian mark FF FE, then "<"
    // as 3C 00.
    EXPECT_EQ(out.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    XmlRecords records;
    ASSERT_EQ(XML_IE::AnalyseDocument(Bytes(out), {}, &records), kXmlReadOk) << records.problem;
    EXPECT_EQ(records.rows, (std::vector<std::vector<std::string>>{{"Jos\x8E"}}));
    // ASCII cannot hold é: a character reference.
    layout.encoding = "US-ASCII";
    EXPECT_NE(Written(layout, {{"Jos\x8E"}}).find("<A>Jos&#xE9;</A>"), std::string::npos);
    // An unknown encoding and a control character are refused.
    layout.encoding = "no-such-encoding";
    XML_IE writer;
    std::string text;
    std::string problem;
    EXPECT_FALSE(writer.WriteHeader(layout, &text, nullptr, &problem));
    layout.encoding = "UTF-8";
    // The same writer is used again after its refused header, so a refusal must leave it able to
    // start a document.
    ASSERT_TRUE(writer.WriteHeader(layout, &text, nullptr, &problem)) << problem;
    const size_t size = text.size();
    // U+0001 is not allowed in XML 1.0 even as a character reference, so escaping cannot save the
    // value. The size check then proves that no part of the refused record was appended.
    EXPECT_FALSE(writer.WriteRecord({std::string("a\x01z")}, &text, &problem));
    EXPECT_EQ(text.size(), size);
    EXPECT_NE(problem.find("record 1"), std::string::npos) << problem;
}

TEST(XmlRecordsTest, TheReaderTakesRecordsAndFieldsByOrder)
{
    struct Case {
        const char* document;
        int16_t result;
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
    };
    // In the first case the first record fixes the columns A and B. The second record's B=2 and
    // A=y are stored by position as "2", "y" and its third field is dropped; the third record's
    // missing field reads as "". Later cases show that text inside a nested element is left out of
    // its field, and that a root without records is a good, empty result.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><T><R><A>1</A><B>x</B></R><R><B>2</B><A>y</A><C>dropped</C></R><R><A>3</A></R></T>",
            kXmlReadOk, {"A", "B"}, {{"1", "x"}, {"2", "y"}, {"3", ""}}},
        {"<T><R><A>1</A></R></T>", kXmlReadNotXml, {}, {}},
        {"<?xml version=\"1.0\"?><FMPDSORESULT><ERRORCODE>0</ERRORCODE><ROW><A>1</A></ROW><META><A>no</A></META>"
         "<ROW><A>2</A></ROW></FMPDSORESULT>",
            kXmlReadOk, {"A"}, {{"1"}, {"2"}}},
        {"<?xml version=\"1.0\"?><T><R><A>a&#13;b&lt;</A><A2><i>skipped</i>kept</A2></R></T>", kXmlReadOk,
            {"A", "A2"}, {{"a\rb<", "kept"}}},
        {"<?xml version=\"1.0\"?><T></T>", kXmlReadOk, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // A fresh object per case, so results of the previous document cannot satisfy this one.
        XmlRecords records;
        EXPECT_EQ(XML_IE::AnalyseDocument(Bytes(c.document), {}, &records), c.result) << records.problem;
        EXPECT_EQ(records.columnNames, c.columns);
        EXPECT_EQ(records.rows, c.rows);
    }
    XmlRecords records;
    ASSERT_EQ(XML_IE::AnalyseDocument(Bytes("<?xml version=\"1.0\"?><T><R><A></A></R><R/></T>"), {}, &records), kXmlReadOk);
    // Both rows hold an empty text for A; only hasValue separates the present but empty element
    // from the missing one.
    EXPECT_EQ(records.hasValue, (std::vector<std::vector<bool>>{{true}, {false}}));
}

TEST(XmlRecordsTest, ProblemsSayWhereAndNothingOutsideIsRead)
{
    XmlRecords records;
    EXPECT_EQ(XML_IE::AnalyseDocument(Bytes("<?xml version=\"1.0\"?>\n<T>\n<R><A>1</B></R></T>"), {}, &records),
        kXmlReadDamaged);
    EXPECT_EQ(records.errorCode, kXmlErrParse);
    EXPECT_NE(records.problem.find("line 3, column"), std::string::npos) << records.problem;
    EXPECT_TRUE(records.rows.empty());
    // Validation: a document that breaks its DTD.
    XmlImportOptions validate;
    validate.validate = true;
    // The document is well formed, but X is neither declared nor allowed by T (R*), so only
    // validation can reject it. The records object still holds the parse error from above, so the
    // call has to replace the code.
    EXPECT_EQ(XML_IE::AnalyseDocument(Bytes("<?xml version=\"1.0\"?><!DOCTYPE T [<!ELEMENT T (R*)><!ELEMENT R (#PCDATA)>]>"
                                   "<T><R>1</R><X/></T>"),
                  validate, &records),
        kXmlReadDamaged);
    EXPECT_EQ(records.errorCode, kXmlErrValidation);
    // An external entity is never read when not validating, nor a path
    // that leaves the document's folder when validating.
    const std::string secret = std::filesystem::temp_directory_path().string() + "/xmlrecords-secret-"
        + std::to_string(::getpid());
    std::ofstream(secret) << "SECRET";
    const std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE T [<!ENTITY e SYSTEM \"file://" + secret
        + "\">]><T><R><A>&e;</A></R></T>";
    const int16_t plain = XML_IE::AnalyseDocument(Bytes(entity), {}, &records);
    // Refusing the document and reading the entity as empty text are both accepted; a successful
    // read must give exactly one empty field.
    if (plain == kXmlReadOk)
        EXPECT_EQ(records.rows, (std::vector<std::vector<std::string>>{{""}}));
    validate.folder = "/tmp/";
    (void)XML_IE::AnalyseDocument(Bytes(entity), validate, &records);
    for (const std::vector<std::string>& row : records.rows)
        for (const std::string& value : row)
            EXPECT_EQ(value.find("SECRET"), std::string::npos);
    // Removed only after both reads, since a missing file would let the checks pass without
    // proving anything.
    std::remove(secret.c_str());
    // A billion laughs stops at the expansion limit.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE T [<!ENTITY a \"aaaaaaaaaa\">";
    std::string previous = "a";
    // Nine entities, b to j, repeat the one before ten times: a is 10 characters, b 100, and j
    // would reach 10^10 from a very short document.
    for (char name = 'b'; name <= 'j'; ++name) {
        laughs += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&" + previous + ";";
        laughs += "\">";
        previous = std::string(1, name);
    }
    laughs += "]><T><R><A>&j;</A></R></T>";
    EXPECT_EQ(XML_IE::AnalyseDocument(Bytes(laughs), {}, &records), kXmlReadDamaged);
    EXPECT_NE(records.problem.find("expan"), std::string::npos) << records.problem;
}

TEST(XmlRecordsTest, TheDeclarationIsRecognised)
{
    // Lengths are explicit where the text holds NULs: 14 bytes with the mark, 12 without. The
    // style-sheet case shares the first five characters with a declaration, so the match has to
    // look past "xml"; the last two check input shorter than the pattern.
    const std::pair<std::string, bool> cases[] = {
        {"<?xml version=\"1.0\"?><a/>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", true},
        {std::string("\xFF\xFE<\0?\0x\0m\0l\0 \0", 14), true},
        {std::string("<\0?\0x\0m\0l\0 \0", 12), true},
        {std::string("\0<\0?\0x\0m\0l\0 ", 12), true},
        {"<?xml-stylesheet href=\"a\"?><a/>", false},
        {"<a/>", false},
        {"<?xm", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(XML_IE::ProbeDocument(Bytes(text)), expected) << text;
}

} // namespace
