// The SOAP message reader on messages of both versions: values by name,
// typed scalars, SOAP-encoding arrays (inline and multi-reference), literal
// arrays, faults of each kind, unsupported nesting, the hundred-value
// limit, and hostile input: a document type declaration (so no entity at
// all), a million nested elements, bytes that are no XML. The Body is
// given back as XML text.
#include "xml/soap/SoapMessageReader.h"

#include "xml/soap/SoapValueMapping.h"

#include "framework/util/ValueCell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Opens the Envelope and the Body and binds the SOAP-ENV, SOAP-ENC, xsi and xsd prefixes that the
// messages below use. Text built on it stays well formed only if kEnd11 closes it.
const char kEnvelope11[] = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><SOAP-ENV:Body>";
const char kEnd11[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// The length is passed with the pointer, so a zero byte inside the text counts as input. Callers
// mostly pass a temporary string that is gone before they query the result, so the returned
// handlers must hold their own copies of names and values.
std::unique_ptr<SOAP_Handlers> Read(const std::string& text)
{
    return ParseSoapMessage(text.data(), text.size());
}

TEST(SoapMessageReaderTest, ValuesByNameWithTheirKinds)
{
    auto reader = Read(std::string(kEnvelope11) + "<m:addResponse xmlns:m=\"urn:x\"><Sum xsi:type=\"xsd:int\">42</Sum>"
        + "<when xsi:type=\"xsd:dateTime\">2004-02-29T10:00:00</when><t>caf\xc3\xa9</t>"
        + "<list SOAP-ENC:arrayType=\"xsd:int[3]\"><item>1</item><item>2</item><item>3</item></list>"
        + "<plain><i>a</i><i>b</i></plain></m:addResponse>" + kEnd11);
    ASSERT_EQ(reader->ErrorState(), 0) << reader->ErrorText();
    EXPECT_EQ(reader->Version(), 0);
    // Names come back in lower case, "addResponse" as "addresponse" and "Sum" as "sum", so
    // comparisons with them must use lower case too.
    EXPECT_EQ(reader->ResponseName(), "addresponse");
    EXPECT_EQ(reader->ResponseNamespace(), "urn:x");
    // The children of the response element are counted, not the items inside the arrays: Sum,
    // when, t, list and plain make 5. The assertion also guards the indexed reads that follow.
    ASSERT_EQ(reader->CountEntries(), 5);
    EXPECT_EQ(reader->EntryAt(0).name, "sum");
    EXPECT_EQ(reader->EntryAt(0).kind, kCellLongint);
    EXPECT_EQ(reader->EntryAt(0).value, "42");
    EXPECT_EQ(reader->EntryAt(1).kind, kCellTime);   // "time" is tested before "date"
    // The two UTF-8 bytes C3 A9 become the single byte 8E, so the value is four bytes long.
    EXPECT_EQ(reader->EntryAt(2).value, "caf\x8E");   // in the Mac character set
    EXPECT_TRUE(reader->EntryAt(3).isArray);
    EXPECT_EQ(reader->EntryAt(3).kind, kCellLongintArray);
    EXPECT_EQ(reader->EntryAt(3).items, (std::vector<std::string> {"1", "2", "3"}));
    // "plain" carries neither an array attribute nor a type; its child elements alone make it an
    // array, and their tag name may differ from "item".
    EXPECT_TRUE(reader->EntryAt(4).isArray);
    EXPECT_EQ(reader->EntryAt(4).items, (std::vector<std::string> {"a", "b"}));
}

TEST(SoapMessageReaderTest, MultiReferenceArraysAndSoap12Arrays)
{
    // The reference comes before its target: "#id1" names an element that follows the response in
    // the Body. The count of 1 shows that the target fills "out" and isn't listed as a value of
    // its own.
    auto reader = Read(std::string(kEnvelope11) + "<m:r xmlns:m=\"urn:x\"><out href=\"#id1\"/></m:r>"
        + "<SOAP-ENC:Array id=\"id1\" SOAP-ENC:arrayType=\"xsd:string[2]\"><i>x</i><i>y</i></SOAP-ENC:Array>" + kEnd11);
    ASSERT_EQ(reader->ErrorState(), 0) << reader->ErrorText();
    ASSERT_EQ(reader->CountEntries(), 1);
    EXPECT_EQ(reader->EntryAt(0).kind, kCellTextArray);
    EXPECT_EQ(reader->EntryAt(0).items, (std::vector<std::string> {"x", "y"}));
    // SOAP 1.2 splits the array type into itemType and arraySize. The xsd prefix is not declared
    // in this message, so the type has to be recognised from its text, without resolving the
    // prefix.
    auto twelve = Read("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
                       "xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\"><e:Body><m:r xmlns:m=\"urn:x\">"
                       "<v enc:itemType=\"xsd:double\" enc:arraySize=\"2\"><item>1.5</item><item>2</item></v>"
                       "</m:r></e:Body></e:Envelope>");
    EXPECT_EQ(twelve->Version(), 1);
    ASSERT_EQ(twelve->CountEntries(), 1);
    EXPECT_EQ(twelve->EntryAt(0).kind, kCellRealArray);
    // Items stay as the text that was sent: "2" is not turned into "2.0" although the kind is
    // real.
    EXPECT_EQ(twelve->EntryAt(0).items, (std::vector<std::string> {"1.5", "2"}));
}

TEST(SoapMessageReaderTest, FaultsOfEachKind)
{
    struct Case {
        std::string code;
        int32_t kind;
    };
    // The prefix of a fault code doesn't matter, and a suffix after a dot is ignored:
    // "soap:Server.Busy" counts as Server, 4. A code outside the four known ones gives 0, which is
    // also the result when there is no fault, so 0 alone doesn't prove success.
    const Case cases[] = {{"SOAP-ENV:Client", 3}, {"soap:Server.Busy", 4}, {"x:VersionMismatch", 1},
        {"x:MustUnderstand", 2}, {"Other", 0}};
    for (const Case& c : cases) {
        auto reader = Read(std::string(kEnvelope11) + "<SOAP-ENV:Fault><faultcode>" + c.code
            + "</faultcode><faultstring>it failed</faultstring></SOAP-ENV:Fault>" + kEnd11);
        EXPECT_EQ(reader->FaultKind(), c.kind) << c.code;
        EXPECT_EQ(reader->FaultText(), "it failed");
    }
    // Version 1.2 nests the code in Code/Value and the text in Reason/Text. Its Sender maps to 3,
    // the same kind as Client in 1.1, so callers needn't tell the versions apart.
    auto twelve = Read("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><e:Fault><e:Code>"
                       "<e:Value>e:Sender</e:Value></e:Code><e:Reason><e:Text>bad input</e:Text></e:Reason>"
                       "</e:Fault></e:Body></e:Envelope>");
    EXPECT_EQ(twelve->FaultKind(), 3);
    EXPECT_EQ(twelve->FaultText(), "bad input");
}

TEST(SoapMessageReaderTest, UnsupportedAndUnknownMessages)
{
    // An item that has a child element of its own is refused with state 2. The searched words must
    // match the reader's message letter for letter, spelling included.
    auto nested = Read(std::string(kEnvelope11) + "<m:r xmlns:m=\"u\"><a SOAP-ENC:arrayType=\"xsd:int[1]\"><item><x>1</x>"
        + "</item></a></m:r>" + kEnd11);
    EXPECT_EQ(nested->ErrorState(), 2);
    EXPECT_NE(nested->ErrorText().find("Struct and bidimensionnals"), std::string::npos);
    // The declared scalar type makes the child element an error here, while an untyped element
    // with children is read as an array.
    auto complex = Read(std::string(kEnvelope11) + "<m:r xmlns:m=\"u\"><a xsi:type=\"xsd:int\"><x>1</x></a></m:r>" + kEnd11);
    EXPECT_EQ(complex->ErrorState(), 2);
    EXPECT_NE(complex->ErrorText().find("Complex types"), std::string::npos);
    auto unknown = Read("<Envelope xmlns=\"urn:other\"><Body><r><a>1</a></r></Body></Envelope>");
    EXPECT_EQ(unknown->CountEntries(), 0);
    EXPECT_EQ(unknown->FaultKind(), 0);
    // Builds v0 to v119, twenty more than are kept. Entry 99 being "v99" shows that the first
    // hundred stay in document order and the later ones are dropped.
    std::string many = std::string(kEnvelope11) + "<m:r xmlns:m=\"u\">";
    for (int32_t i = 0; i < 120; ++i)
        many += "<v" + std::to_string(i) + ">" + std::to_string(i) + "</v" + std::to_string(i) + ">";
    auto limited = Read(many + "</m:r>" + kEnd11);
    EXPECT_EQ(limited->CountEntries(), kSoapMaxValues);
    EXPECT_EQ(limited->EntryAt(99).name, "v99");
}

TEST(SoapMessageReaderTest, HostileMessagesCostTheirOwnBytesOnly)
{
    // Each level repeats the one below ten times, so "&c;" would expand to 10 x 10 x 10 = 1000
    // letters.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"aaaaaaaaaa\">"
                         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
    laughs += std::string(kEnvelope11) + "<m:r xmlns:m=\"u\"><v>&c;</v></m:r>" + kEnd11;
    auto refused = Read(laughs);
    EXPECT_EQ(refused->ErrorState(), 1);
    EXPECT_EQ(refused->CountEntries(), 0);
    std::string body;
    // Body extraction is a separate entry point, so it has to refuse the same input by itself.
    EXPECT_FALSE(ExtractSoapBody(laughs.data(), laughs.size(), &body));
    // The elements are never closed, so the text is also malformed. State 1 covers both failures;
    // only the "too deeply" message shows that the depth check answered first.
    std::string deep = std::string(kEnvelope11) + "<m:r xmlns:m=\"u\"><v>";
    for (int32_t i = 0; i < 1000000; ++i)
        deep += "<d>";
    auto nested = Read(deep);
    EXPECT_EQ(nested->ErrorState(), 1);   // refused before it is parsed
    EXPECT_NE(nested->ErrorText().find("too deeply"), std::string::npos);
    EXPECT_FALSE(ExtractSoapBody(deep.data(), deep.size(), &body));
    // The explicit count of 6 is needed because the text starts with a zero byte; without it the
    // string would be empty.
    auto garbage = Read(std::string("\x00\xff<<>>", 6));
    EXPECT_EQ(garbage->ErrorState(), 1);
    EXPECT_NE(garbage->ErrorText().find("error at line"), std::string::npos);
}

TEST(SoapMessageReaderTest, TheBodyAsXml)
{
    const std::string one = std::string(kEnvelope11) + "<m:r xmlns:m=\"urn:x\"><a>1</a></m:r>" + kEnd11;
    std::string body;
    // With a single child in the Body, that child alone is returned and the wrapper is dropped,
    // which the absence of "Body" confirms.
    ASSERT_TRUE(ExtractSoapBody(one.data(), one.size(), &body));
    EXPECT_NE(body.find("<m:r xmlns:m=\"urn:x\"><a>1</a></m:r>"), std::string::npos) << body;
    EXPECT_EQ(body.find("Body"), std::string::npos);
    // Two children can't both be the root of one XML document, so the Body element itself is kept
    // around them.
    const std::string two = std::string(kEnvelope11) + "<a/><b/>" + kEnd11;
    ASSERT_TRUE(ExtractSoapBody(two.data(), two.size(), &body));
    EXPECT_NE(body.find("SOAP-ENV:Body"), std::string::npos) << body;
}

TEST(SoapValueMappingTest, TypeNamesAndKinds)
{
    EXPECT_STREQ(XsdTypeName(kCellReal, 1), "float");
    EXPECT_STREQ(XsdTypeName(kCellBlob, 1), "base64Binary");
    EXPECT_STREQ(XsdTypeName(kCellBlob, 2), "string");
    // A kind can have no type name under one value of the second argument and a name under
    // another, so callers must check for null before using the result.
    EXPECT_EQ(XsdTypeName(kCellPicture, 1), nullptr);
    EXPECT_STREQ(XsdTypeName(kCellPicture, 0), "string");
    EXPECT_EQ(XsdTypeToKind("xsd:dateTime", false), kCellTime);
    EXPECT_EQ(XsdTypeToKind("xsd:unsignedInt", false), kCellLongint);
    // "base64" is a prefix of "base64Binary" but maps to text, so the whole name has to be
    // compared.
    EXPECT_EQ(XsdTypeToKind("xsd:base64", false), kCellText);
    EXPECT_EQ(XsdTypeToKind("xsd:base64Binary", false), kCellBlob);
    EXPECT_EQ(XsdTypeToKind("xsd:time", true), kCellLongintArray);
    EXPECT_EQ(ArraySizeFromBrackets("xsd:int[3]", 100), 3);
    // The number exceeds the 32-bit range; the result is held at the limit of 100 and must not
    // wrap around.
    EXPECT_EQ(ArraySizeFromBrackets("xsd:int[99999999999]", 100), 100);
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    ASSERT_TRUE(ParseXsdDate("2004-02-29T10:00:00", &year, &month, &day));
    // Packs the three parts into one number: 20040000 + 200 + 29 = 20040229. The time after the T
    // is ignored.
    EXPECT_EQ(year * 10000 + month * 100 + day, 20040229);
    EXPECT_FALSE(ParseXsdDate("20040229", &year, &month, &day));
}

} // namespace
