// Element references and element paths of the XML commands: the text forms
// the language reads and writes, checked over tables of cases.
#include "language/xml/XmlDocumentRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace xml_registry_test {

TEST(XmlElementReference, IsWrittenInUpperCaseAndReadBackSkippingOtherCharacters)
{
    EXPECT_EQ(FormatElementReference(0x1A2B3C4D, 0xF), "1A2B3C4D0000000F");
    EXPECT_EQ(FormatElementReference(0, 0), "0000000000000000");
    struct Case {
        const char* text;
        uint32_t document;
        uint32_t node;
    };
    const Case cases[] = {
        {"1A2B3C4D0000000F", 0x1A2B3C4D, 0xF},
        // Lower-case letters are no digits: the group's value changes.
        {"1a2b3c4d0000000f", 0x1234, 0},
        {"0000000000000000", 0, 0},
        // Short texts give what their characters hold.
        {"00000002", 2, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t document = 99;
        uint32_t node = 99;
        ParseElementReference(c.text, &document, &node);
        EXPECT_EQ(document, c.document) << c.text;
        EXPECT_EQ(node, c.node) << c.text;
    }
}

TEST(XmlElementPath, StepsMustBeNamesWithAnIndexOfAtLeastOne)
{
    struct Case {
        const char16_t* path;
        bool valid;
    };
    const Case cases[] = {
        {u"", true},
        {u"/", true},
        {u"a/b[2]/c", true},
        {u"/a/b[2]/c", true},
        {u"a/b[0]/c", false},
        {u"a/b[2/c", false},
        {u"a/b[]/c", false},
        {u"a/b[x]", false},
        {u"a/b/7", false},
        {u"a/1b", false},
        {u"a//b", false},
        {u"x:y/z", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateElementPath(c.path), c.valid) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
}

} // namespace xml_registry_test
