// The list box commands' delegate: each command goes to the form runtime's
// list box operation by reference. The rows of a list box are the elements
// of its arrays: inserting or deleting a row inserts or deletes that
// element in every array of the list box (its columns', its selection's and
// its row settings'), through the language's array operations.
#include "app/dialogs/ListBoxCommandAnswers.h"

#include "app/dialogs/ChoiceListDialogs.h"
#include "forms/runtime/ChoiceListEntry.h"
#include "forms/runtime/GridVariableBinding.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormGrid.h"
#include "forms/runtime/VFormObjectRef.h"
#include "framework/core/VStr.h"
#include "framework/util/ValueCell.h"
#include "language/commands/ArrayCommands.h"
#include "language/commands/ListBoxCommands.h"
#include "language/runtime/VariableSets.h"

#include <algorithm>
#include <cstring>

namespace {

// Converts a Pascal string in Mac Roman by loading it into a VStr<255> and copying its characters
// out one by one. VStr counts characters from 1, so the loop runs from 1 up to and including the
// length.
std::u16string FromMac(const unsigned char* text)
{
    VStr<255> value;
    value.FromMacPString(text);
    std::u16string out;
    for (int32_t i = 1; i <= value.GetLength(); ++i)
        out.push_back(char16_t(value.GetUniChar(i)));
    return out;
}

std::u16string FromMacText(const std::string& text)
{
    // One length byte plus at most 255 characters fill the 256 bytes exactly. Longer text is cut
    // at 255, because the length has to fit in that first byte; a 300-byte text keeps its first
    // 255.
    unsigned char p[256];
    p[0] = uint8_t(std::min<size_t>(text.size(), 255));
    std::memcpy(p + 1, text.data(), p[0]);
    return FromMac(p);
}

// A grid's text as Mac Roman bytes (at most 31 characters).
std::string ToMacText(const std::u16string& text)
{
    unsigned char p[256] = {};
    // The text is passed as if it were a process variable's name only to use GridVariablePName's
    // conversion. The length byte p[0] then tells how many bytes to copy from p + 1.
    GridVariablePName(GridVariableName{kGridScopeProcess, text}, p);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// Turns a grid's variable into the form the commands use. An unbound variable, or one whose scope
// lies above kGridScopeInterprocess, gives a default ListBoxVariable, so callers need no check of
// their own.
ListBoxVariable ToListBoxVariable(const GridVariableName& variable)
{
    ListBoxVariable out;
    if (!variable.IsBound() || variable.scope > kGridScopeInterprocess)
        return out;
    GridVariablePName(variable, out.name);
    out.scope = variable.scope;
    return out;
}

// The way back from ToListBoxVariable. The scope is carried over unchanged and nothing is checked
// here, so an empty name simply gives an empty grid name.
GridVariableName ToGridVariable(const ListBoxVariable& variable)
{
    return GridVariableName{variable.scope, FromMac(variable.name)};
}

// The reference the command's object argument makes: a pointer to the
// field or variable, or a name.
struct TargetReference {
    // Either name is set or Pointer() gives an address, not both. The name is borrowed from the
    // target and Pointer() points into this object, so both the target and this reference must
    // outlive the call they are passed to.
    VKQPointer pointer;
    bool byPointer = false;
    const unsigned char* name = nullptr;

    explicit TargetReference(const FormObjectTarget& target)
    {
        switch (target.kind) {
        case FormObjectTarget::Kind::kName:
            name = target.name;
            // Returns before byPointer is set, so that Pointer() gives null and the list box is
            // looked up by name.
            return;
        case FormObjectTarget::Kind::kField:
            pointer = VKQPointer::Field(target.table, target.field);
            break;
        case FormObjectTarget::Kind::kVariable:
            pointer = VKQPointer::Variable(target.name, target.scope);
            break;
        default:
            break;
        }
        // Reached by an unknown kind too: Pointer() is then a default VKQPointer rather than null,
        // and name stays null.
        byPointer = true;
    }
    const VKQPointer* Pointer() const { return byPointer ? &pointer : nullptr; }
};

// Inserts or deletes element row of the array variable; false when it is
// no array or has no such element to delete.
class ProgramGridRowArrays final : public GridRowArrayDelegate {
public:
    bool ChangeArrayRow(const GridVariableName& variable, int32_t row, bool insert) override
    {
        if (!variable.IsBound() || variable.scope > kGridScopeInterprocess)
            return false;
        unsigned char name[256] = {};
        GridVariablePName(variable, name);
        ValueCell cell;
        // The variable must exist and hold an array. A scalar is refused here, before the element
        // operation could treat its cell as an array's.
        if (!GetVariableByName(nullptr, variable.scope, name, &cell) || !IsArrayCellType(CellType(&cell)))
            return false;
        // A shallow copy: the operation works in the variable's own blocks,
        // and the variable takes the cell back with its new count.
        if (InsertDeleteArrayElements(&cell, 1, insert, row) != 0)
            return false;
        // Reached only once the elements have changed. Without this step the variable would keep
        // the old cell, with the count from before the insertion or deletion.
        return SetVariableByName(nullptr, variable.scope, name, &cell);
    }
};
ProgramGridRowArrays sRowArrays;

class ProgramListBoxes final : public ListBoxDelegate {
public:
    // Returns false only when there is no form to work on. Whether a list box was found is told by
    // reply->matched, so a true result can come with a count of 0. Each case fills only its own
    // part of the reply, and the rest stays as the caller passed it.
    bool Apply(void* formContext, const FormObjectTarget& target, const ListBoxRequest& request,
        ListBoxReply* reply) override
    {
        VFormContext* context = static_cast<VFormContext*>(formContext);
        // A command given no form context works on the form that is taking input at the moment.
        if (context == nullptr)
            context = CurrentInputContext();
        if (context == nullptr || !context->HasForm())
            return false;
        // Must stay alive until the switch is done, because pointer points into it.
        const TargetReference reference(target);
        const VKQPointer* pointer = reference.Pointer();
        const unsigned char* name = reference.name;
        const int32_t* v = request.values;
        int32_t* out = reply->values;
        switch (request.operation) {
        case ListBoxOperation::kInsertColumn:
            // The lambda runs once for each grid the reference matches, and converts the Mac texts
            // and variables anew each time.
            reply->matched = ForEachListBoxByRef(context, pointer, name, [&](VFormGrid& grid, const VFormObjectRef&) {
                grid.InsertColumn(v[0], FromMacText(request.texts[0]), FromMacText(request.texts[1]),
                    ToGridVariable(request.variables[0]), ToGridVariable(request.variables[1]));
            });
            break;
        case ListBoxOperation::kDeleteColumns:
            reply->matched = ListBoxRefScroll(context, pointer, name, v[0], v[1]);
            break;
        case ListBoxOperation::kColumnCount:
            out[0] = ListBoxRefGetRowCount(context, pointer, name);
            // The getter returns the value alone and no count, so matched is fixed at 1. The row
            // height, row count and property cases below do the same.
            reply->matched = 1;
            break;
        case ListBoxOperation::kGetArrays: {
            std::vector<GridColumnArrays> columns;
            reply->matched = ListBoxRefSetArrays(context, pointer, name, &columns);
            // Columns are appended in the order the grid reports them, with names and variables
            // converted back to the commands' form. The reply's list is not cleared first, so it
            // should arrive empty.
            for (const GridColumnArrays& column : columns) {
                ListBoxColumnInfo info;
                info.columnName = ToMacText(column.columnName);
                info.headerName = ToMacText(column.headerName);
                info.column = ToListBoxVariable(column.column);
                info.header = ToListBoxVariable(column.header);
                info.visible = column.visible;
                reply->columns.push_back(info);
            }
            break;
        }
        case ListBoxOperation::kSetColumnWidth:
            reply->matched = ListBoxRefSetProperty(context, pointer, name, v[0]);
            break;
        case ListBoxOperation::kColumnWidth: {
            int16_t width = 0;
            // The call needs a 16-bit variable, which is widened into the reply afterwards. It
            // answers yes or no, which becomes a count of 1 or 0.
            reply->matched = ListBoxRefGetShort(context, pointer, name, &width) ? 1 : 0;
            out[0] = width;
            break;
        }
        case ListBoxOperation::kSetRowHeight:
            reply->matched = ListBoxRefSetRowHeight(context, pointer, name, v[0]);
            break;
        case ListBoxOperation::kRowHeight:
            out[0] = ListBoxRefGetRowHeight(context, pointer, name);
            reply->matched = 1;
            break;
        case ListBoxOperation::kSetGridLines:
            // The commands pass switches as integers; any nonzero value counts as on.
            reply->matched = ListBoxRefSetFlags(context, pointer, name, v[0] != 0, v[1] != 0);
            break;
        case ListBoxOperation::kSetGridColor:
            reply->matched = ListBoxRefSetColors(context, pointer, name, v[0], v[1] != 0, v[2] != 0);
            break;
        case ListBoxOperation::kFirstCell:
        case ListBoxOperation::kLastCell:
            // Both cases share this call, and its selector tells them apart: 1 asks for the first
            // cell, 2 for the last. The position comes back in the first two reply values.
            reply->matched = ListBoxRefGetCellPosition(context, pointer, name,
                request.operation == ListBoxOperation::kLastCell ? 2 : 1, &out[0], &out[1]);
            break;
        case ListBoxOperation::kSelectRow:
            reply->matched = ListBoxRefSelectRow(context, pointer, name, v[0], v[1]);
            break;
        case ListBoxOperation::kInsertRow:
            // Match the row cases by operation and not by the name of the function called:
            // kInsertRow goes to ListBoxRefSetColumnValue and kDeleteRow to ListBoxRefApplyValue.
            reply->matched = ListBoxRefSetColumnValue(context, pointer, name, v[0]);
            break;
        case ListBoxOperation::kDeleteRow:
            reply->matched = ListBoxRefApplyValue(context, pointer, name, v[0]);
            break;
        case ListBoxOperation::kRowCount:
            out[0] = ListBoxRefGetValue(context, pointer, name);
            reply->matched = 1;
            break;
        case ListBoxOperation::kSort:
            reply->matched = ListBoxRefSort(context, pointer, name, request.columns, request.directions);
            break;
        case ListBoxOperation::kProperty:
            out[0] = ListBoxRefGetProperty(context, pointer, name, v[0]);
            reply->matched = 1;
            break;
        case ListBoxOperation::kCurrentCell: {
            GridVariableName variable;
            reply->matched = ListBoxRefGetCellAt(context, pointer, name, &out[0], &out[1], &variable);
            // Goes through the same conversion as the columns, so a cell without a bound variable
            // is reported as a default ListBoxVariable.
            reply->variable = ToListBoxVariable(variable);
            break;
        }
        }
        // An operation without a case above also ends here, with the reply untouched.
        return true;
    }

    bool GetEditedListCell(void*, EditedListCell*) override
    {
        // No list here edits its cells in place: nothing is ever being
        // edited.
        return false;
    }
};
ProgramListBoxes sListBoxes;

// The entry objects' choice lists, offered in the program's chooser.
class ProgramChoiceListChooser final : public ChoiceListChooserDelegate {
public:
    bool ChooseFromValueList(int16_t listId, std::string* text) override
    {
        // The leading :: picks the free function from ChoiceListDialogs. Without it the name would
        // find this method itself and the call would recurse.
        return ::ChooseFromValueList(listId, text);
    }
};
ProgramChoiceListChooser sChooser;

} // namespace

// Hands out the file's single instance, as the two functions below do. These objects hold no data
// and last as long as the program, so the caller may keep the reference but must not delete it.
GridRowArrayDelegate& FormGridRowArrays()
{
    return sRowArrays;
}

ListBoxDelegate& FormListBoxes()
{
    return sListBoxes;
}

ChoiceListChooserDelegate& ChoiceListChooserDialog()
{
    return sChooser;
}
