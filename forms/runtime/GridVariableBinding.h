// The grid's variable delegate answered by the language: a grid's arrays
// are process or interprocess variables (local ones are read in the
// current local set), read through the variable sets as shallow copies.
// Element reads convert to the grid's cell values; the selection's bits and
// the row-control arrays' long integers are written in place in the
// array's block, kept to the bytes the block holds; other elements (an
// edited cell, an in-cell control's choice) through the language's
// element store, which converts them to the array's type. Sorting is left to the
// composition root, which holds the language's multi-array sort.
#pragma once

#include "forms/grid/GridVariables.h"

struct ValueCell;

class FormGridVariables : public GridVariableDelegate {
public:
    bool GetArrayInfo(const GridVariableName& variable, GridArrayInfo* info) override;
    bool GetElement(const GridVariableName& variable, int32_t index, GridCellValue* value) override;
    bool SetElement(const GridVariableName& variable, int32_t index, const GridCellValue& value) override;
    bool SetCurrentElement(const GridVariableName& variable, int32_t index) override;
    bool CreateArray(const GridVariableName& variable, uint8_t kind) override;
    bool ResizeArray(const GridVariableName& variable, uint8_t kind, int32_t count) override;
    // Makes the variable a text array of the texts, none chosen (whatever
    // it held before); false when it cannot.
    bool FillTextArray(const GridVariableName& variable, const std::vector<std::u16string>& texts);
    bool ErrorPending() override;
    // The stored choice list loaded from the structure, its items' texts
    // (Mac Roman) in list order, sub-lists after their item.
    bool LoadListTexts(int16_t list, std::vector<std::u16string>* texts) override;
    bool FindListItemText(int16_t list, int32_t reference, std::u16string* text) override;
    bool FindListItemReference(int16_t list, const std::u16string& text, int32_t* reference) override;
    std::u16string ResolveText(const std::u16string& text) override;
    // The entry controls' list checks (EntryValidation), with their alerts.
    bool AcceptListEntry(int16_t requiredList, int16_t excludedList, const GridCellValue& value) override;
    // A field's entry conversions (ValueToEditText, ValidateEntryText), with
    // their alerts.
    bool EditText(const GridCellValue& value, uint8_t dateFormat, std::u16string* text) override;
    int32_t ReadEntry(const std::u16string& text, int32_t kind, int16_t requiredList, int16_t excludedList,
        GridCellValue* value) override;

protected:
    // A shallow copy of the variable's value (never cleared by the caller)
    // and its change counter; false when it cannot be read.
    static bool ReadVariable(const GridVariableName& variable, ValueCell* cell, int32_t* counter);
};

// The variable's name as the variable sets take it (Mac Roman, at most 31).
void GridVariablePName(const GridVariableName& variable, unsigned char* out);
