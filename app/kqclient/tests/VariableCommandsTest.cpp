// The built kqclient, headless, against the built kqserver serving the
// sample: its start-up method "VariablesCheck" clears and types variables,
// makes and resolves pointers to a variable, a field and a table, and asks
// for its own name; the program prints what it found.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class VariableCommandsTest : public ServedSampleTest {
protected:
    // Needs what the start-up checks named do, and nothing of the others.
    VariableCommandsTest() { RunOnlyChecks({"VariablesCheck"}); }
};

TEST_F(VariableCommandsTest, TheSampleWorksWithVariablesAndPointers)
{
    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    ASSERT_EQ(status, 0) << output;
    const char* const lines[] = {
        "variable vUndefined = True",
        // A text, a text array, its element, a boolean field.
        "variable vTypes = 2,18,2,6",
        "variable vPointedName = vCounter",
        "variable vPointedIndex = 12",
        "variable vNil = False",
        // Table 3, field 2 (Total), and field 2 of the subtable in field 4.
        "variable vPointedField = 3/2 Total Quantity",
        "variable vPointedTable = Cities 4",
        "variable vMethodName = VariablesCheck",
    };
    for (const char* line : lines)
        EXPECT_NE(output.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << output;
    EXPECT_EQ(output.find("language error"), std::string::npos) << output;
}

} // namespace
