// The language's own variables after compiled code was loaded.
#include "language/runtime/CompiledVariables.h"

#include "language/runtime/FieldValues.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

const unsigned char kOKGSVariableName[] = "\x04OKGS";

namespace {

// Stores Longint 0 in the process variable. The set writes over a value
// without releasing it, so what the variable held goes first.
void SetLongintZero(const unsigned char* name)
{
    ValueCell cell;
    if (GetVarRefValue(kProcessVariableKind, name, &cell, /*localsOwner=*/0))
        ClearValue(&cell);
    ResetCell(&cell);
    SetCellType(&cell, kCellLongint);
    SetCellLong(&cell, kCellValueOffset, 0);
    (void)SetVarRefValue(kProcessVariableKind, name, &cell, /*localsOwner=*/0);   // a failure is reported by the set
}

} // namespace

void InitCompiledVariables()
{
    SetLongintZero(kOKVariableName);
    SetLongintZero(kOKGSVariableName);
    SetDelimiterVariables(kDefaultFieldDelimiter, kDefaultRecordDelimiter);
}
