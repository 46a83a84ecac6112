// The path cursor: components, first and last flags, and the forms of one
// path that walk alike.
#include "xml/VXmlNodePath.h"

#include "xml/tests/XmlTestSupport.h"

#include <gtest/gtest.h>

using namespace xmltest;

namespace {

// "name" plus F for first and L for last, components separated by spaces.
std::string Walk(const std::string& path)
{
    VXmlNodePath cursor(Text(path));
    VText component;
    std::string out;
    while (cursor.NextComponent(component)) {
        out += Ascii(component);
        if (cursor.IsFirst())
            out += "F";
        if (cursor.IsLast())
            out += "L";
        out += " ";
    }
    return out;
}

} // namespace

TEST(VXmlNodePath, Components)
{
    struct Row {
        const char* path;
        const char* walk;
    };
    const Row rows[] = {
        {"/Root/Child/Item[2]", "RootF Child Item[2]L "},
        {"Root/Child/Item[2]", "RootF Child Item[2]L "},
        {"/Root/Child/Item[2]/", "RootF Child Item[2]L "},
        {"Root", "RootFL "},
        {"/", ""},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Walk(row.path), row.walk) << row.path;
}

TEST(VXmlNodePath, SingleName)
{
    EXPECT_TRUE(VXmlNodePath(Text("Item")).IsSingleName());
    EXPECT_TRUE(VXmlNodePath(Text("Item[3]")).IsSingleName());
    EXPECT_FALSE(VXmlNodePath(Text("/Item")).IsSingleName());
    EXPECT_FALSE(VXmlNodePath(Text("A/B")).IsSingleName());
}
