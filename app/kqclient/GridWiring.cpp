#include "app/kqclient/GridWiring.h"

#include "framework/util/ValueCell.h"
#include "language/commands/ArrayCommands.h"

#include <memory>

int16_t ProgramGridVariables::SortArrays(const std::vector<GridSortArray>& arrays)
{
    if (arrays.empty())
        return 0;
    // Shallow copies: the sort reorders the elements in the variables'
    // own blocks.
    std::vector<ValueCell> cells(arrays.size());
    std::vector<SortedArray> sorted(arrays.size());
    for (size_t i = 0; i < arrays.size(); ++i) {
        int32_t counter = 0;
        if (!ReadVariable(arrays[i].variable, &cells[i], &counter))
            return kErrSortNotAnArray;
        sorted[i].cell = &cells[i];
        sorted[i].direction = arrays[i].direction;
    }
    return SortMultipleArrays(sorted.data(), int32_t(sorted.size()));
}

namespace {

std::unique_ptr<ProgramGridVariables> gGridVariables;

} // namespace

void RegisterGridWiring()
{
    gGridVariables = std::make_unique<ProgramGridVariables>();
    SetGridVariableDelegate(gGridVariables.get());
}

void UnregisterGridWiring()
{
    SetGridVariableDelegate(nullptr);
    gGridVariables.reset();
}
