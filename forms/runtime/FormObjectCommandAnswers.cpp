// The form-object commands' delegate, over the form runtime.
#include "forms/runtime/FormObjectCommandAnswers.h"

#include "forms/grid/GridFormats.h"
#include "forms/runtime/ArrayListObject.h"
#include "forms/runtime/FormObjectOperations.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/Subform.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormGrid.h"
#include "forms/runtime/VFormObject.h"
#include "forms/runtime/VFormObjectRef.h"
#include "framework/controls/VFrameTextEdit.h"
#include "framework/graphics/VComputingPainter.h"
#include "language/commands/FormObjectCommands.h"
#include "structure/FormObjects.h"

#include <algorithm>
#include <cstring>

namespace {

VFormObjectRef* ReferenceOf(const FormObjectTarget& target)
{
    switch (target.kind) {
    case FormObjectTarget::Kind::kName:
        return VFormObjectRef::ByName(target.name);
    case FormObjectTarget::Kind::kField:
        return VFormObjectRef::ByPointer(VKQPointer::Field(target.table, target.field));
    case FormObjectTarget::Kind::kVariable:
        return VFormObjectRef::ByPointer(VKQPointer::Variable(target.name, target.scope));
    default:
        return VFormObjectRef::ByPointer(VKQPointer{});
    }
}

class ProgramFormObjects final : public FormObjectDelegate {
public:
    bool Apply(void* formContext, const FormObjectTarget* target, const FormObjectRequest& request,
        FormObjectReply* reply) override
    {
        VFormContext* context = GetEntryContextForCommand(static_cast<VFormContext*>(formContext));
        if (context == nullptr || !context->HasForm())
            return false;
        // A subform's methods act on the input form that holds it.
        auto* entry = dynamic_cast<saisierec*>(context->GetEntryContext());
        if (target == nullptr)
            return ApplyToCurrent(entry, request, reply);
        VFormObjectRefHolder reference(ReferenceOf(*target));
        // A list form scrolls to a line when the target is a field of its
        // table.
        if (VFormListContext* list = AsListContext(context); list != nullptr
            && request.operation == FormObjectOperation::kScrollToLine && list->BelongsToListTable(*reference.Get())) {
            reply->matched = 1;
            ScrollListToLine(*list, request.values[0], request.flag);
            return true;
        }
        // The focus asked for is the entry's request, given after the event
        // that ran the method (a form's load event names the object the
        // entry starts on).
        if (request.operation == FormObjectOperation::kFocus && entry != nullptr)
            entry->StoreObjectRef(reference.Get());
        if (request.operation == FormObjectOperation::kBestSize) {
            // Measured in the object's fonts, on a painter that draws nowhere.
            VComputingPainter painter;
            reply->matched = ForEachFormObject(*context, *reference.Get(), [&](VFormObject& object) {
                int32_t width = 0;
                int32_t height = 0;
                BestObjectSize(object, painter, request.values[0], &width, &height);
                reply->values[0] = std::max(reply->values[0], width);
                reply->values[1] = std::max(reply->values[1], height);
            });
            return true;
        }
        bool empty = true;
        Rect bounds = {};
        bool first = true;
        fSelectionDone = false;
        reply->matched = ForEachFormObject(*context, *reference.Get(), [&](VFormObject& object) {
            const bool isFirst = first;
            first = false;
            Apply(entry, object, request, reply, isFirst, &bounds, &empty);
        });
        // The columns and headers of list boxes answer to their own names
        // and variables.
        reply->matched += ApplyToListBoxItems(*context, *reference.Get(), request, reply);
        // A selection a method set waits for the end of its event and is
        // the one read meanwhile.
        if (int32_t start = 0, end = 0; request.operation == FormObjectOperation::kGetSelection
            && reply->matched > 0 && entry != nullptr && entry->PendingSelection(&start, &end)) {
            reply->values[0] = start + 1;
            reply->values[1] = end + 1;
        }
        if (request.operation == FormObjectOperation::kGetRect && !empty) {
            reply->values[0] = bounds.left;
            reply->values[1] = bounds.top;
            reply->values[2] = bounds.right;
            reply->values[3] = bounds.bottom;
        }
        return true;
    }

private:
    static int32_t ApplyToListBoxItems(VFormContext& context, const VFormObjectRef& reference,
        const FormObjectRequest& request, FormObjectReply* reply)
    {
        int32_t count = 0;
        const auto clamp16 = [](int32_t v) { return int16_t(std::clamp(v, 0, 32767)); };
        for (VFormObjectIterator it(context.FormRecord()); it.Current() != nullptr; it.Next()) {
            VFormGrid* grid = FormGridOf(context.ObjectOf(it.Current()));
            if (grid == nullptr)
                continue;
            VGridFont font;
            switch (request.operation) {
            case FormObjectOperation::kSetFont:
                font.font = clamp16(request.values[0]);
                count += grid->SetItemsFont(reference, font, kGridFontFamily);
                break;
            case FormObjectOperation::kSetFontSize:
                font.size = clamp16(request.values[0]);
                count += grid->SetItemsFont(reference, font, kGridFontSize);
                break;
            case FormObjectOperation::kSetFontStyle:
                font.style = uint8_t(request.values[0] & (kGridStyleBold | kGridStyleItalic | kGridStyleUnderline));
                count += grid->SetItemsFont(reference, font, kGridFontBold | kGridFontItalic | kGridFontUnderline);
                break;
            case FormObjectOperation::kSetColors:
                count += grid->SetItemsColors(reference, request.values[0], request.values[1]);
                break;
            case FormObjectOperation::kSetAlignment:
                count += grid->SetItemsAlignment(reference, request.values[0]);
                break;
            case FormObjectOperation::kGetAlignment:
                if (reply->matched == 0 && count == 0 && grid->GetItemsAlignment(reference, &reply->values[0]))
                    ++count;
                break;
            case FormObjectOperation::kSetVisible:
                count += grid->SetItemsHidden(reference, !request.flag);
                break;
            case FormObjectOperation::kSetEnterable:
                count += grid->SetItemsEnterable(reference, request.flag);
                break;
            case FormObjectOperation::kSetChoiceList:
                count += grid->SetItemsChoiceList(reference, int16_t(std::clamp(request.values[0], -1, 32767)));
                break;
            case FormObjectOperation::kSetFormat:
                count += grid->SetItemsDisplayFormat(reference, request.text);
                break;
            case FormObjectOperation::kGetFormat:
                if (reply->matched == 0 && count == 0 && grid->GetItemsDisplayFormat(reference, &reply->text))
                    ++count;
                break;
            case FormObjectOperation::kSetText:
                count += grid->SetHeaderTitles(reference, request.text);
                break;
            default:
                return count;
            }
        }
        return count;
    }

    // Whether a selection was read from a matched object already.
    bool fSelectionDone = false;

    // The choice list an entry object offers (-1: none).
    static void SetControlIndex(VFormObject& object, int16_t list)
    {
        if (FormObject* description = object.Description())
            description->choiceList = list;
    }

    void Apply(saisierec* entry, VFormObject& object, const FormObjectRequest& request,
        FormObjectReply* reply, bool first, Rect* bounds, bool* empty)
    {
        switch (request.operation) {
        case FormObjectOperation::kSetText:
            SetObjectTitle(object, request.text);
            break;
        case FormObjectOperation::kSetFormat: {
            unsigned char format[256];
            format[0] = uint8_t(std::min<size_t>(request.text.size(), 255));
            std::memcpy(format + 1, request.text.data(), format[0]);
            SetObjectDisplayFormat(object, format);
            break;
        }
        case FormObjectOperation::kSetChoiceList:
            SetControlIndex(object, int16_t(std::clamp(request.values[0], -1, 32767)));
            break;
        case FormObjectOperation::kSetEnterable:
            // A subform's rows take typing where they are shown, or not.
            if (auto* subform = dynamic_cast<VFormObject_Subform*>(&object))
                subform->SetRowsEnterable(request.flag);
            else
                SetObjectEnterable(object, request.flag);
            break;
        case FormObjectOperation::kSetVisible:
            object.SetHidden(!request.flag, /*noRedraw=*/false);
            object.Invalidate(/*force=*/true);
            break;
        case FormObjectOperation::kSetAlignment:
            SetObjectAlignmentCode(object, request.values[0]);
            break;
        case FormObjectOperation::kGetFormat:
            if (first) {
                unsigned char format[256];
                GetObjectFormat(object, format);
                reply->text.assign(reinterpret_cast<const char*>(format + 1), format[0]);
            }
            break;
        case FormObjectOperation::kGetAlignment:
            GetObjectAlignment(object, &reply->values[0]);
            break;
        case FormObjectOperation::kSetFont:
            SetObjectFont(object, int16_t(std::clamp(request.values[0], 0, 32767)));
            break;
        case FormObjectOperation::kSetFontSize:
            SetObjectFontSize(object, int16_t(std::clamp(request.values[0], 0, 32767)));
            break;
        case FormObjectOperation::kSetFontStyle:
            SetObjectFontStyle(object, uint8_t(request.values[0]));
            break;
        case FormObjectOperation::kSetColors:
            SetObjectColors(object, request.values[0], request.values[1]);
            break;
        case FormObjectOperation::kSetMarker:
            // An object without a variable keeps no marker.
            (void)SetObjectVariableMarker(object, request.flag);
            break;
        case FormObjectOperation::kMove: {
            const Rect current = object.Description()->bounds;
            Rect values;
            const auto clamp = [](int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); };
            if (request.flag) {
                // The new place: the right and bottom kept at the size when
                // they are not given.
                values.left = clamp(request.values[0]);
                values.top = clamp(request.values[1]);
                values.right = (request.values[4] & 1) != 0
                    ? clamp(request.values[2])
                    : clamp(int32_t(values.left) + current.right - current.left);
                values.bottom = (request.values[4] & 2) != 0
                    ? clamp(request.values[3])
                    : clamp(int32_t(values.top) + current.bottom - current.top);
            } else {
                values.left = clamp(request.values[0]);
                values.top = clamp(request.values[1]);
                values.right = clamp(request.values[2]);
                values.bottom = clamp(request.values[3]);
            }
            // A move out of range is refused and the object stays.
            (void)MoveObject(object, values, request.flag);
            break;
        }
        case FormObjectOperation::kGetRect:
            UnionObjectRect(object, bounds, empty);
            break;
        case FormObjectOperation::kBestSize:
            break;   // measured by the caller, on one painter for every object
        case FormObjectOperation::kFocus:
            break;   // a request, stored above and given after the event
        case FormObjectOperation::kRedraw:
            MarkObjectDirty(object);
            break;
        case FormObjectOperation::kToggle:
            // An object without a button is passed over.
            (void)ToggleObjectButton(object);
            break;
        case FormObjectOperation::kGetSelection:
            GetObjectSelection(object, first, &reply->values[0], &reply->values[1], &fSelectionDone);
            break;
        case FormObjectOperation::kSetSelection:
            // An object not being typed into has no text to select.
            (void)SelectObjectText(object, request.values[0], request.values[1]);
            break;
        case FormObjectOperation::kSetScrollBars:
            // Of the objects here subforms have scroll bars, and array
            // lists their vertical one.
            if (auto* subform = dynamic_cast<VFormObject_Subform*>(&object))
                subform->SetScrollBars(request.values[0] != 0, request.values[1] != 0);
            else if (VFormObject_Array* array = ArrayListOf(&object))
                array->SetScrollBars(request.values[1] != 0);
            else if (VFormGrid* grid = FormGridOf(&object))
                grid->SetScrollBars(request.values[0], request.values[1]);
            break;
        case FormObjectOperation::kFocusEditItem:
            // The first match that takes the focus; a subform's rows then
            // show the item's row highlighted, its first cell typed into
            // when its rows are.
            if (entry == nullptr || reply->values[0] != 0)
                break;
            if (auto* subform = dynamic_cast<VFormObject_Subform*>(&object)) {
                if (entry->FocusSubform(subform)) {
                    reply->values[0] = 1;
                    // A row out of range leaves the subform as it is.
                    (void)subform->EditRowAt(request.values[0], entry->ModificationAllowed());
                }
            } else if (entry->IsObjectEnterable(object.Description(), kFocusModeRequest)
                && entry->GiveFocus(object.Description())) {
                reply->values[0] = 1;
            }
            break;
        case FormObjectOperation::kScrollToLine:
            if (auto* subform = dynamic_cast<VFormObject_Subform*>(&object))
                // A line out of range leaves the subform as it is.
                (void)subform->ScrollToLine(request.values[0], request.flag);
            else if (VFormObject_Array* array = ArrayListOf(&object))
                // An array list shows the element (none given: the one chosen).
                array->ApplyListSetting(request.values[0], request.flag);
            else if (VFormGrid* grid = FormGridOf(&object))
                // A list box shows the row at its next display update (none
                // given: its current row).
                grid->ApplyListSetting(request.values[0], request.flag);
            break;
        }
    }

    // The line (1-based; -1: the current row) is shown: forced, it becomes
    // the first in view; else only a line out of view scrolls. The list
    // scrolls at once rather than keeping the request for its next update:
    // its rows are those of the selection the method sees, and the update
    // that follows keeps the first row in view (SyncWithSelection only
    // holds it within the rows). The current row stands for the
    // highlighted one: a click makes the row's record the highlight alone.
    static void ScrollListToLine(VFormListContext& list, int32_t line, bool force)
    {
        const int32_t count = list.RecordCount();
        if (count == 0)
            return;
        const int32_t row = line < 1 ? std::max(0, list.CurrentRow()) : std::min(line, count) - 1;
        const bool inView = row >= list.TopRow() && row < list.TopRow() + list.PageRows();
        if (force)
            list.ScrollToRow(row);
        else if (!inView)
            list.ScrollToRow(row < list.TopRow() ? row : row - list.PageRows() + 1);
    }

    // The text selection of the object being typed into: read now, set
    // after the event that runs the method (once the focus it asked for is
    // given).
    static bool ApplyToCurrent(saisierec* entry, const FormObjectRequest& request, FormObjectReply* reply)
    {
        if (entry != nullptr && request.operation == FormObjectOperation::kSetSelection) {
            entry->SetPendingSelection(request.values[0], std::max(request.values[0], request.values[1]));
            return true;
        }
        if (int32_t start = 0, end = 0; entry != nullptr && request.operation == FormObjectOperation::kGetSelection
            && entry->PendingSelection(&start, &end)) {
            reply->values[0] = start + 1;
            reply->values[1] = end + 1;
            return true;
        }
        VFrameTextEdit* box = entry != nullptr ? entry->GetCurrentEditFrame() : nullptr;
        if (box == nullptr)
            return true;
        VFormObject* current = entry->GetCurrentObject();
        if (request.operation == FormObjectOperation::kGetSelection) {
            bool done = false;
            if (current != nullptr)
                GetObjectSelection(*current, /*first=*/true, &reply->values[0], &reply->values[1], &done);
            if (!done) {
                int32_t start = 0;
                int32_t end = 0;
                box->GetSelection(&start, &end);
                reply->values[0] = start + 1;
                reply->values[1] = end + 1;
            }
        }
        return true;
    }
};
ProgramFormObjects sFormObjects;

} // namespace

FormObjectDelegate& FormRuntimeFormObjects()
{
    return sFormObjects;
}
