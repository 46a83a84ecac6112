/*
 * Owns the grids' variable delegate from registration to shut-down.
 */
#include "app/kqclient/GridWiring.h"

#include "forms/runtime/LanguageGridVariables.h"

#include <memory>

namespace {

std::unique_ptr<LanguageGridVariables> gGridVariables;

} // namespace

void RegisterGridWiring()
{
    gGridVariables = std::make_unique<LanguageGridVariables>();
    SetGridVariableDelegate(gGridVariables.get());
}

void UnregisterGridWiring()
{
    // The setter holds a raw pointer, so it is cleared before the object is destroyed.
    SetGridVariableDelegate(nullptr);
    gGridVariables.reset();
}
