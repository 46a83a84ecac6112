// The language's own variables after compiled code was loaded: OK and OKGS
// hold Longint 0 whatever they held before, and the delimiters are back at
// tab and carriage return.
#include "language/runtime/CompiledVariables.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "language/runtime/tests/VariableTestSupport.h"

namespace CompiledVariablesTest_local {

using namespace vartest;

namespace {

class CompiledVariablesTest : public RuntimeStateTest {};

} // namespace

TEST_F(CompiledVariablesTest, OKAndOKGSBecomeLongintZeroAndTheDelimitersTheirDefaults)
{
    ValueCell text = TextValue("before");
    ASSERT_TRUE(SetVarRefValue(kProcessVariableKind, kOKVariableName, &text, 0));
    ValueCell real = RealCell(2.5);
    ASSERT_TRUE(SetVarRefValue(kProcessVariableKind, kOKGSVariableName, &real, 0));
    SetDelimiterVariables(44, 10);

    InitCompiledVariables();

    for (const unsigned char* name : {kOKVariableName, kOKGSVariableName}) {
        ValueCell cell;
        ASSERT_TRUE(GetVarRefValue(kProcessVariableKind, name, &cell, 0)) << PString(name);
        EXPECT_EQ(CellType(&cell), kCellLongint) << PString(name);
        EXPECT_EQ(CellLong(&cell, kCellValueOffset), 0) << PString(name);
    }
    uint8_t field = 0;
    uint8_t record = 0;
    GetDelimiterVariables(&field, &record);
    EXPECT_EQ(field, 9);
    EXPECT_EQ(record, 13);
}

} // namespace CompiledVariablesTest_local
