/*
 * Forwards whole-variable reads and writes to the language runtime, and gives every failure one
 * defined outcome for the cell.
 */
#include "plugins/VariableBridge.h"

#include "language/runtime/VarRef.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

bool GetVarRefValueDirect(const VarRef& reference, ValueCell* cell)
{
    ResetCell(cell);
    if (reference.name[0] != 0 && GetVarRefValue(reference.kind, reference.name, cell, reference.localsOwner))
        return true;
    // Reached both for an empty name, where no lookup runs, and after a failed lookup.
    SetCellType(cell, kCellUndefined);
    return false;
}

bool SetVarRefValueDirect(const VarRef& reference, ValueCell* cell)
{
    if (reference.name[0] != 0 && SetVarRefValue(reference.kind, reference.name, cell, reference.localsOwner))
        return true;
    ClearValue(cell);
    return false;
}
