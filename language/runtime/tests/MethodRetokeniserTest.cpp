// A method's code as text and back in a real local structure file: lines
// parsed and saved as a new method's code print back as the same lines, a
// second round gives the same text, and a text of more lines than a method
// holds is refused with nothing saved.
#include <gtest/gtest.h>

#include <string>

#include "language/runtime/MethodRetokeniser.h"
#include "language/runtime/tests/LanguageTestStructure.h"
#include "structure/MethodCode.h"
#include "structure/tests/StructureFileFixture.h"

namespace MethodRetokeniserTest_local {

namespace method_retokeniser_test {

class MethodRetokeniserTest : public StructureFileTest {
protected:
    void SetUp() override
    {
        StructureFileTest::SetUp();
        ASSERT_TRUE(fVocabulary.Opened());
    }
    void TearDown() override
    {
        ResetMethodCodeDelegate();
        StructureFileTest::TearDown();
    }

    LanguageTestStructure fVocabulary;
};

TEST_F(MethodRetokeniserTest, LinesSavedAsCodePrintBackTheSame)
{
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"If (1=1)\r[Customers]Name:=\"Ada\"\rEnd if", "If(1=1)\r[Customers]Name:=\"Ada\"\rEnd if"},
        {"", ""},
        {"vTotal:=2*3", "vTotal:=2*3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMethodRetokeniser writer(0, LanguageTestStructure::Customers());
        writer.SetText(c.text);
        ASSERT_EQ(writer.TextToMethod(), 0);
        ASSERT_NE(writer.CodeId(), 0);
        CMethodRetokeniser reader(writer.CodeId(), LanguageTestStructure::Customers());
        ASSERT_EQ(reader.MethodToText(), 0);
        EXPECT_EQ(reader.Text(), c.printed);
        // Saved again under its id, the same text comes back.
        ASSERT_EQ(reader.TextToMethod(), 0);
        EXPECT_EQ(reader.CodeId(), writer.CodeId());
        CMethodRetokeniser again(writer.CodeId(), LanguageTestStructure::Customers());
        ASSERT_EQ(again.MethodToText(), 0);
        EXPECT_EQ(again.Text(), reader.Text());
    }
}

TEST_F(MethodRetokeniserTest, MoreLinesThanAMethodHoldsAreRefused)
{
    CMethodRetokeniser writer(0, nullptr);
    writer.SetText(std::string(kMethodMostLines, '\r'));   // one line more than the limit
    EXPECT_EQ(writer.TextToMethod(), kErrMethodTooManyLines);
    EXPECT_EQ(writer.CodeId(), 0);
}

} // namespace method_retokeniser_test

} // namespace MethodRetokeniserTest_local
