// The grids' variable delegate of the language: the form runtime's reading
// and writing of the language's arrays, with the sort of list boxes done by
// the language's multi-array sort, which orders the rows by the key arrays
// and carries every other array of the list box along, and with the
// language's insertion and deletion of array elements (a row moved by
// dragging is taken out and put back at its new place).
#pragma once

#include "forms/runtime/GridVariableBinding.h"

class LanguageGridVariables : public FormGridVariables {
public:
    int16_t SortArrays(const std::vector<GridSortArray>& arrays, int32_t rows) override;
    // Through the language's insertion and deletion, which number elements
    // from 1: element 0 is never a row, so it is neither inserted nor
    // deleted through a list box (Boolean arrays included).
    bool InsertElements(const GridVariableName& variable, int32_t at, int32_t count) override;
    bool DeleteElements(const GridVariableName& variable, int32_t at, int32_t count) override;

private:
    static bool InsertOrDelete(const GridVariableName& variable, int32_t at, int32_t count, bool insert);
};
