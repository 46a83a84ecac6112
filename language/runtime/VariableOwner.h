// An object with language variables of its own (a dialog, a form
// context): the variable layer asks it for the set of a kind before the
// process's sets.
#pragma once

#include "platform/toolbox/TbTypes.h"

class VKQVariables;

class VariableOwner {
public:
    virtual ~VariableOwner() = default;
    // The owner's set for a kind, or null.
    virtual VKQVariables* VariablesOfKind(uint8_t kind) = 0;
    // Whether the owner keeps private variables (then compiled code's
    // table is not asked).
    virtual bool HasPrivateVariables() const { return true; }
};
