/*
 * Gives every call on a grid variable a default answer and picks which delegate receives it. The
 * base class methods report failure, no error or "carry on" without touching any variable, so a
 * grid works before a real delegate is set. Callers go through GridVariables() on each use, and
 * SetGridVariableDelegate switches the target for the whole process. Two helpers split a written
 * name into scope and bare name, and put the interprocess prefix back.
 */
#include "forms/grid/GridVariables.h"

bool GridVariableDelegate::GetArrayInfo(const GridVariableName&, GridArrayInfo* info)
{
    *info = GridArrayInfo();
    return false;
}

bool GridVariableDelegate::GetElement(const GridVariableName&, int32_t, GridCellValue* value)
{
    *value = GridCellValue();
    return false;
}

bool GridVariableDelegate::SetElement(const GridVariableName&, int32_t, const GridCellValue&)
{
    return false;
}

bool GridVariableDelegate::SetCurrentElement(const GridVariableName&, int32_t)
{
    return false;
}

bool GridVariableDelegate::ResizeArray(const GridVariableName&, uint8_t, int32_t)
{
    return false;
}

bool GridVariableDelegate::CreateArray(const GridVariableName&, uint8_t)
{
    return false;
}

bool GridVariableDelegate::InsertElements(const GridVariableName&, int32_t, int32_t)
{
    return false;
}

bool GridVariableDelegate::DeleteElements(const GridVariableName&, int32_t, int32_t)
{
    return false;
}

// 0 means no language error, so a caller sees success although no row has moved.
int16_t GridVariableDelegate::SortArrays(const std::vector<GridSortArray>&, int32_t)
{
    return 0;
}

bool GridVariableDelegate::EditText(const GridCellValue&, uint8_t, std::u16string*)
{
    return false;
}

int32_t GridVariableDelegate::ReadEntry(const std::u16string&, int32_t, int16_t, int16_t, GridCellValue*)
{
    return kGridEntryNotRead;
}

bool GridVariableDelegate::LoadListTexts(int16_t, std::vector<std::u16string>* texts)
{
    texts->clear();
    return false;
}

bool GridVariableDelegate::FindListItemText(int16_t, int32_t, std::u16string* text)
{
    text->clear();
    return false;
}

// Unlike the text lookups above, this leaves *reference untouched, so a caller must check the
// answer before reading it.
bool GridVariableDelegate::FindListItemReference(int16_t, const std::u16string&, int32_t*)
{
    return false;
}

std::u16string GridVariableDelegate::ResolveText(const std::u16string& text)
{
    return text;
}

// True lets a typed value through, since there are no lists here to refuse it.
bool GridVariableDelegate::AcceptListEntry(int16_t, int16_t, const GridCellValue&)
{
    return true;
}

bool GridVariableDelegate::ErrorPending()
{
    return false;
}

namespace {

GridVariableDelegate gNullDelegate;
GridVariableDelegate* gDelegate = nullptr;

} // namespace

GridVariableDelegate& GridVariables()
{
    return gDelegate != nullptr ? *gDelegate : gNullDelegate;
}

// The pointer is kept but not owned: the delegate must outlive its use here. Passing null returns
// the grid to the null delegate.
void SetGridVariableDelegate(GridVariableDelegate* delegate)
{
    gDelegate = delegate;
}

// At most one prefix is removed. With scope 10, "<>total" gives scope 2 and "total"; with scope 1,
// "$total" gives scope 1 and "total", because a given scope overrides the prefix.
GridVariableName StripVariablePrefix(const std::u16string& name, uint8_t scope)
{
    GridVariableName result;
    uint8_t found = kGridScopeProcess;
    std::u16string rest = name;
    if (!rest.empty() && rest[0] == u'\u25CA') {
        found = kGridScopeInterprocess;
        rest.erase(0, 1);
    } else if (rest.size() >= 2 && rest[0] == u'<' && rest[1] == u'>') {
        found = kGridScopeInterprocess;
        rest.erase(0, 2);
    } else if (!rest.empty() && rest[0] == u'$') {
        found = kGridScopeLocal;
        rest.erase(0, 1);
    }
    result.scope = scope == kGridScopeUnbound ? found : scope;
    result.name = rest;
    return result;
}

std::u16string VariableNameWithPrefix(const GridVariableName& variable)
{
    if (variable.scope == kGridScopeInterprocess)
        return u"<>" + variable.name;
    return variable.name;
}
