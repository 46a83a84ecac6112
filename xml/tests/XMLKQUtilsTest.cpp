// The encoding test and the attribute accessors used in document handlers.
#include "xml/XMLKQUtils.h"

#include "xml/XmlLibrary.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/parsers/SAXParser.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xercesc;

namespace {

// Records the attributes of every start tag through the helpers.
class AttributeRecorder : public XMLDocumentHandler {
public:
    // The strings keep their own text, so the attributes can still be checked once the parse is
    // over.
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    // The starting text tells a handler that was never called apart from one that got an empty
    // name.
    std::u16string outOfRangeName = u"unset";

    void startElement(const XMLElementDecl&, const unsigned int, const XMLCh* const,
        const RefVectorOf<XMLAttr>& list, const XMLSize_t count, const bool, const bool) override
    {
        // The loop is bound by count and not by the list's size, because the scanner can reuse the
        // list and keep entries in it that do not belong to the current tag.
        for (XMLSize_t i = 0; i < count; ++i)
            attributes.emplace_back(XMLKQUtils::GetAttrName(list, i), XMLKQUtils::GetAttrValue(list, i));
        // Three past the size lies beyond every entry the list holds, not just beyond those in use
        // for this tag.
        outOfRangeName = XMLKQUtils::GetAttrName(list, list.size() + 3);
    }
    // The events from here on do not matter to the test, but they are pure virtual in the base
    // class and need a body before a recorder can be created.
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {}
    void endEntityReference(const XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override {}
    void startDocument() override {}
    void startEntityReference(const XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
};

} // namespace

TEST(XMLKQUtils, SupportedEncodings)
{
    struct Row {
        const char16_t* name;
        bool supported;
    };
    const Row rows[] = {
        {u"UTF-8", true},
        {u"utf-8", true},
        {u"ISO-8859-1", true},
        {u"UTF-16", true},
        {u"US-ASCII", true},
        {u"no-such-encoding", false},
        {u"", false},
    };
    for (const Row& row : rows) {
        // Narrows the 16-bit name unit by unit for the failure message, which works because the
        // names are plain ASCII.
        std::string name(row.name, row.name + std::char_traits<char16_t>::length(row.name));
        EXPECT_EQ(XMLKQUtils::isSupportedEncoding(row.name), row.supported) << name;
    }
    // Null is tested outside the table, since the loop measures the length of each name and needs
    // a real string.
    EXPECT_FALSE(XMLKQUtils::isSupportedEncoding(nullptr));
}

TEST(XMLKQUtils, AttributesInListOrder)
{
    // Xerces must be initialised before a parser is constructed, and this test creates one
    // directly.
    ASSERT_TRUE(XmlLibraryInitialize());
    // The third value contains an entity, so the recorder must see "&3", the text after expansion.
    const std::string xml = "<e first=\"1\" second=\"two\" third=\"&amp;3\"/>";
    AttributeRecorder recorder;
    SAXParser parser;
    // The advanced handler receives the scanner's own attribute list, the type that the helpers
    // take, which the ordinary SAX handler does not.
    parser.installAdvDocHandler(&recorder);
    // The source reads from the string's memory without taking it over, so xml has to outlive the
    // parse. The last argument is just a name for the input.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "attributes");
    parser.parse(source);
    ASSERT_EQ(recorder.attributes.size(), 3u);
    EXPECT_EQ(recorder.attributes[0], std::make_pair(std::u16string(u"first"), std::u16string(u"1")));
    EXPECT_EQ(recorder.attributes[1], std::make_pair(std::u16string(u"second"), std::u16string(u"two")));
    EXPECT_EQ(recorder.attributes[2], std::make_pair(std::u16string(u"third"), std::u16string(u"&3")));
    EXPECT_EQ(recorder.outOfRangeName, u"") << "an index the list does not hold";
}
