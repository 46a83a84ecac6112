// Named constants run from method text with the program's resource file:
// each list's items by name, in expressions and as arguments, with the
// value types their items give.
#include "language/commands/tests/MethodTextFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using NamedConstantsTest = MethodTextFixture;

TEST_F(NamedConstantsTest, NamesGiveTheirListsValues)
{
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"Is real", "1"},
        {"Is BLOB", "30"},
        {"Text field", "2"},
        {"Tab character", "9"},
        {"Web service RPC", "0"},
        {"Web service XML in out", "3"},
        // In an expression and as an argument.
        {"Is real+Is text", "3"},
        {"Character code(Character(Carriage return))", "13"},
        {"String(Long integer field)", "25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(c.expression), c.expected) << c.expression;
}

} // namespace
