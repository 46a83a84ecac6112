// The formula editor's list of allowed methods, set and read back by method
// text, and what the enabler then answers.
#include "language/commands/tests/MethodTextFixture.h"

#include "language/runtime/EditorParser.h"

#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EnablerCommandsTest = MethodTextFixture;

bool MethodAllowed(const char* name)
{
    unsigned char pascal[64];
    pascal[0] = static_cast<unsigned char>(std::strlen(name));
    std::memcpy(pascal + 1, name, pascal[0]);
    return GetCommandEnabler()->IsMethodAllowed(pascal);
}

TEST_F(EnablerCommandsTest, TheAllowedMethodsGoInAndComeBack)
{
    EXPECT_EQ(Run({"Text array(t;3)", "t{1}:=\"Compute total\"", "t{2}:=\"Rates\"", "t{3}:=\"\"",
                  "Set command filter(t)", "Get command filter(u)",
                  "r:=u{1}+\",\"+u{2}+\",\"+u{3}+\";\"+Value to text(Array size(u))"}),
        0);
    EXPECT_EQ(Text("r"), "Compute total,Rates,;3");
    EXPECT_TRUE(MethodAllowed("Compute total"));
    EXPECT_TRUE(MethodAllowed("rates")) << "names compare as the language's texts do";
    EXPECT_FALSE(MethodAllowed("Other"));
    // The commands a restricted user may use: without the program's own
    // list, the numeric ones from 8 to 25.
    EXPECT_TRUE(GetCommandEnabler()->IsCommandAllowed(8));
    EXPECT_TRUE(GetCommandEnabler()->IsCommandAllowed(25));
    EXPECT_FALSE(GetCommandEnabler()->IsCommandAllowed(26));

    // An empty array empties the list: no method is allowed any more.
    EXPECT_EQ(Run({"Text array(t;0)", "Set command filter(t)", "Get command filter(u)",
                  "r:=Value to text(Array size(u))"}),
        0);
    EXPECT_EQ(Text("r"), "0");
    EXPECT_FALSE(MethodAllowed("Compute total"));
}

} // namespace
