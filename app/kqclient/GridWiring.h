// The grids' variable delegate as the program hands it in: the form
// runtime's reading and writing of the language's arrays, with the sort of
// list boxes done by the language's multi-array sort, which orders the rows
// by the key arrays and carries every other array of the list box along.
#pragma once

#include "forms/runtime/GridVariableBinding.h"

class ProgramGridVariables : public FormGridVariables {
public:
    int16_t SortArrays(const std::vector<GridSortArray>& arrays) override;
};

void RegisterGridWiring();
void UnregisterGridWiring();
