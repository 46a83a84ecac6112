// The grids' variables over the language: the arrays read and written by
// name, sorted by the language's multi-array sort, and their elements
// inserted and deleted by the language's array operations.
#include "forms/runtime/LanguageGridVariables.h"

#include "framework/util/ValueCell.h"
#include "language/commands/ArrayCommands.h"
#include "language/runtime/VariableSets.h"

int16_t LanguageGridVariables::SortArrays(const std::vector<GridSortArray>& arrays, int32_t rows)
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
    return SortMultipleArrays(sorted.data(), int32_t(sorted.size()), rows);
}

bool LanguageGridVariables::InsertElements(const GridVariableName& variable, int32_t at, int32_t count)
{
    return InsertOrDelete(variable, at, count, /*insert=*/true);
}

bool LanguageGridVariables::DeleteElements(const GridVariableName& variable, int32_t at, int32_t count)
{
    return InsertOrDelete(variable, at, count, /*insert=*/false);
}

bool LanguageGridVariables::InsertOrDelete(const GridVariableName& variable, int32_t at, int32_t count, bool insert)
{
    ValueCell cell;
    int32_t counter = 0;
    if (!ReadVariable(variable, &cell, &counter))
        return false;
    // The change is made in the variable's own block; the cell, a shallow
    // copy, carries the new count back into the variable.
    if (InsertDeleteArrayElements(&cell, count, insert, at) != 0)
        return false;
    unsigned char name[256] = {};
    GridVariablePName(variable, name);
    return SetVariableByName(nullptr, variable.scope, name, &cell);
}
