// One keyboard-mapping entry as an XML record: field numbers, names and
// text forms.
#include "xml/VXmlKeyboardMapping.h"

#include "xml/tests/XmlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace xmltest;

TEST(VXmlKeyboardMapping, FieldsInNumberOrder)
{
    VKeyboardInfo entry;
    entry.SetDialectCode(1036);
    entry.SetDialectName(Text("DC_FRENCH"));
    // The mode is written as words, "By Name", while the dialect code and keyboard ID are written
    // as decimal numbers.
    entry.SetMappingMode(kKeyboardMappingByName);
    entry.SetKeyboardId(67896332);
    entry.SetKeyboardName(Text("French"));
    const VXmlKeyboardMapping node(entry);
    EXPECT_EQ(Ascii(node.ElementName()), "Keyboard");
    EXPECT_EQ(node.FieldCount(), 5);

    struct Row {
        int32_t index;
        const char* name;
        const char* value;
    };
    const Row rows[] = {
        {1, "DialectCode", "1036"},
        {2, "DialectName", "DC_FRENCH"},
        {3, "MappingMode", "By Name"},
        {4, "KeyboardID", "67896332"},
        {5, "KeyboardName", "French"},
    };
    for (const Row& row : rows) {
        VText name;
        VText value;
        ASSERT_TRUE(node.GetFieldName(row.index, name)) << row.index;
        ASSERT_TRUE(node.GetFieldValue(row.index, value)) << row.index;
        EXPECT_EQ(Ascii(name), row.name) << row.index;
        EXPECT_EQ(Ascii(value), row.value) << row.index;
    }
    VText unused;
    // Valid numbers run from 1 to 5, so 0, 6 and -1 cover both sides of the range. Name and value
    // must refuse the same numbers.
    for (int32_t other : {0, 6, -1}) {
        EXPECT_FALSE(node.GetFieldName(other, unused)) << other;
        EXPECT_FALSE(node.GetFieldValue(other, unused)) << other;
    }
}

TEST(VXmlKeyboardMapping, ReadingFields)
{
    // The caller owns the new node. The cast holds because the instance was made by a
    // VXmlKeyboardMapping, and it is needed to reach Entry().
    std::unique_ptr<VXmlComplexNode> made(VXmlKeyboardMapping().NewInstance());
    auto* node = static_cast<VXmlKeyboardMapping*>(made.get());
    // Reading is lenient: the leading digits count and the rest is dropped, so "1031xyz" is
    // accepted as 1031.
    EXPECT_TRUE(node->SetFieldValue(1, Text("1031xyz")));
    EXPECT_TRUE(node->SetFieldValue(3, Text("")));
    // The ID is signed, so a minus sign has to survive reading.
    EXPECT_TRUE(node->SetFieldValue(4, Text("-5")));
    EXPECT_FALSE(node->SetFieldValue(6, Text("1")));
    EXPECT_EQ(node->Entry().DialectCode(), 1031);
    EXPECT_EQ(node->Entry().MappingMode(), kKeyboardMappingNone) << "an empty mode text reads as None";
    EXPECT_EQ(node->Entry().KeyboardId(), -5);
    EXPECT_TRUE(node->SetFieldValue(3, Text("By ID")));
    EXPECT_EQ(node->Entry().MappingMode(), kKeyboardMappingById);

    VKeyboardInfo odd;
    // Mode 9 has no text form, so the getter returns false and a caller must not use the value.
    odd.SetMappingMode(9);
    VText value = Text("kept");
    EXPECT_FALSE(VXmlKeyboardMapping(odd).GetFieldValue(3, value)) << "another stored mode writes nothing";
}
