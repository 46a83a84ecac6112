// What the grid asks of the language's variables. The grid stands below the
// language: it names its arrays (scope and name) and asks this delegate to
// read, write, resize and sort them. The composition root hands the
// language's answer in; the null delegate below answers every variable as
// undefined, so a grid without it shows no rows and changes nothing.
#pragma once

#include "platform/toolbox/TbTypes.h"

#include <string>
#include <vector>

// Scopes of a bound variable.
constexpr uint8_t kGridScopeLocal = 0;
constexpr uint8_t kGridScopeProcess = 1;
constexpr uint8_t kGridScopeInterprocess = 2;
constexpr uint8_t kGridScopeUnbound = 10;

// Interpreter array kinds.
constexpr uint8_t kGridUndefined = 5;
constexpr uint8_t kGridArrayReal = 14;
constexpr uint8_t kGridArrayInteger = 15;
constexpr uint8_t kGridArrayLong = 16;
constexpr uint8_t kGridArrayDate = 17;
constexpr uint8_t kGridArrayText = 18;
constexpr uint8_t kGridArrayPicture = 19;
constexpr uint8_t kGridArrayString = 21;
constexpr uint8_t kGridArrayBoolean = 22;

inline bool IsGridArrayKind(uint8_t kind)
{
    return kind >= kGridArrayReal && kind <= kGridArrayBoolean;
}

constexpr int32_t kGridWholeVariable = -1;

// A bound variable: scope and name (without its scope prefix).
struct GridVariableName {
    uint8_t scope = kGridScopeUnbound;
    std::u16string name;
    bool IsBound() const { return !name.empty() && scope != kGridScopeUnbound; }
};

// What a read of an array variable gives.
struct GridArrayInfo {
    uint8_t kind = kGridUndefined;   // array kind, kGridUndefined, or another value type
    int32_t count = 0;               // highest element number
    int32_t stamp = -1;              // change stamp
    int32_t current = 0;             // current element
};

// One element as the grid shows it. Value kinds: 1 boolean, 2 word, 3 long,
// 5 real, 6 time, 7 date, 8 string, 10 picture, 0 nothing.
struct GridCellValue {
    int32_t kind = 0;
    double number = 0;
    bool boolean = false;
    std::u16string text;
    int16_t day = 0, month = 0, year = 0;
};

// One array of a sort: direction 1 ascending key, -1 descending key, 0
// carried along.
struct GridSortArray {
    GridVariableName variable;
    int8_t direction = 0;
};

class GridVariableDelegate {
public:
    virtual ~GridVariableDelegate() = default;
    // False when the variable cannot be read (info then undefined).
    virtual bool GetArrayInfo(const GridVariableName& variable, GridArrayInfo* info);
    // Element index of an array; false outside 0..count or undefined.
    // Index kGridWholeVariable reads or writes a variable that is no array
    // (a header's sort state).
    virtual bool GetElement(const GridVariableName& variable, int32_t index, GridCellValue* value);
    virtual bool SetElement(const GridVariableName& variable, int32_t index, const GridCellValue& value);
    virtual bool SetCurrentElement(const GridVariableName& variable, int32_t index);
    // Makes the variable an array of the kind count elements long: an
    // array of that kind keeps its elements (new ones empty), anything else
    // the variable held is replaced by a new array.
    virtual bool ResizeArray(const GridVariableName& variable, uint8_t kind, int32_t count);
    // Makes an undefined variable an empty array of the kind.
    virtual bool CreateArray(const GridVariableName& variable, uint8_t kind);
    virtual bool InsertElements(const GridVariableName& variable, int32_t at, int32_t count);
    virtual bool DeleteElements(const GridVariableName& variable, int32_t at, int32_t count);
    // Sorts elements 1 to rows of the arrays together by their keys (each
    // array has at least rows elements; those after it stay); 0 or a
    // language error.
    virtual int16_t SortArrays(const std::vector<GridSortArray>& arrays, int32_t rows);
    // Whether a language error is pending (sorts are skipped then).
    virtual bool ErrorPending();
    // The item texts of a stored choice list in list order (sub-lists
    // after their item); false, with no texts, for -1 or a list that cannot
    // be loaded.
    virtual bool LoadListTexts(int16_t list, std::vector<std::u16string>* texts);
    // The text of the first item (in list order, sub-lists after their
    // item) of a stored choice list whose reference is the one given;
    // false, with no text, for -1, a list that cannot be loaded or no such
    // item.
    virtual bool FindListItemText(int16_t list, int32_t reference, std::u16string* text);
    // The inverse: the reference of the first item whose text equals the
    // one given as names compare; false for -1, a list that cannot be
    // loaded or no such item.
    virtual bool FindListItemReference(int16_t list, const std::u16string& text, int32_t* reference);
    // A text shown as a title, a true or false text: one starting with ':'
    // names a string-list item (":list,item") and is replaced by it; any
    // other text, and without the form runtime every text, as it is.
    virtual std::u16string ResolveText(const std::u16string& text);
    // Checks a value typed into a cell of a column with stored lists as a
    // field's entry controls check it: a value missing from the required
    // list (-1: none) or found in the excluded list is refused, its alert
    // shown. True (taken) without the form runtime.
    virtual bool AcceptListEntry(int16_t requiredList, int16_t excludedList, const GridCellValue& value);
    // The text a cell's value is edited as, through the form runtime's
    // conversion (dates in the date format of the column, 0: the
    // default); false without the form runtime, and the grid's own text is
    // used.
    virtual bool EditText(const GridCellValue& value, uint8_t dateFormat, std::u16string* text);
    // Reads a text typed into a cell as a value of the kind through the
    // form runtime's conversion, checked against the column's stored lists
    // (-1: none): kGridEntryTaken with *value, kGridEntryRefused when the
    // text is no value of the kind or a list refuses it (its message
    // shown), kGridEntryNotRead without the form runtime.
    virtual int32_t ReadEntry(const std::u16string& text, int32_t kind, int16_t requiredList, int16_t excludedList,
        GridCellValue* value);
};

constexpr int32_t kGridEntryTaken = 1;
constexpr int32_t kGridEntryRefused = 0;
constexpr int32_t kGridEntryNotRead = -1;

// The delegate in use: the one handed in, else the null delegate.
GridVariableDelegate& GridVariables();
void SetGridVariableDelegate(GridVariableDelegate* delegate);

// Strips the scope prefix of a variable name. With scope 10 the prefix
// decides: a lozenge or "<>" gives 2, "$" gives 0, none 1; any other scope
// is taken as given and only the prefix is removed.
GridVariableName StripVariablePrefix(const std::u16string& name, uint8_t scope);
// The name with "<>" before it for an interprocess variable.
std::u16string VariableNameWithPrefix(const GridVariableName& variable);
