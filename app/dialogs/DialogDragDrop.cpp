/*
 * Turns a drop released on a dialog's object into a note in that dialog's record and reports it to
 * those concerned. The installed receiver finds the dialog through the window of the form context,
 * and answers the drag code's questions about plug-in areas the same way. On a drop, an area at
 * the target hears first; then the drop is stored, the owner's callback runs, and the dialog's
 * pass ends with the target's name. Both the area and the owner may close the dialog, so it is
 * checked after each before it is touched again.
 */
#include "app/dialogs/DialogDragDrop.h"

#include "app/dialogs/DialogLayer.h"
#include "app/dialogs/DialogPlugInAreas.h"

#include "framework/controls/VDragDropDragger.h"
#include "framework/controls/VDragDropProperties.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "structure/FormObjects.h"

#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbTime.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The variable a form object shows (an active object's, a list box's
// selection array), else its object name; Pascal, at most 31 characters.
void NameOfObject(const VFormObject& object, unsigned char out[32])
{
    DataReference reference{};
    GetDataReference(object.Description(), object.Context(), &reference);
    const unsigned char* name = reference[kDataRefKind] == 1 ? reference.data() + kDataRefName : object.Name();
    // The cut at 31 lets the length byte and the text fit the 32-byte buffer; bytes past the text
    // are not written.
    const size_t length = std::min<size_t>(name[0], 31);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, name + 1, length);
}

constexpr int16_t kDialogAreaDrop = 82;

int32_t Long(const DragRecord& record, int32_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// The dialog whose form the context is, null when none.
DialogRecord* DialogOfContext(VFormContext& context)
{
    DialogRecord* dialog = DialogRecordOfWindow(context.HostWindow());
    // The window's dialog counts only while it holds this very context, so a context the dialog
    // does not own is not taken for its form.
    return dialog != nullptr && dialog->context.get() == &context ? dialog : nullptr;
}

// The plug-in area the dialog runs hears of the drop first, with what the
// source offered, the drag's kinds and the mouse at the release.
void TellAreaOfDrop(DialogRecord* dialog, VFormObject& target, VFormObject* source, const DragRecord& record)
{
    if (!DialogRunsArea(dialog, target.Description()))
        return;
    // Held in this scope until the event is sent, because the description carries a pointer
    // obtained from it. Without a source the description has null and size 0.
    std::unique_ptr<VDragDropProperties> offered = source != nullptr ? MakeObjectDragProperties(*source) : nullptr;
    DragDescription description;
    description.properties = offered != nullptr ? offered->GetData() : nullptr;
    description.propertiesSize = offered != nullptr ? offered->GetDataSize() : 0;
    description.dragFlags = uint32_t(Long(record, kDragDataWord));
    int16_t v = 0, h = 0;
    std::memcpy(&v, record.data() + kDragMouseV, sizeof v);
    std::memcpy(&h, record.data() + kDragMouseH, sizeof h);
    description.where = Point{v, h};
    description.code = kDragLeft;
    // What the area answers to a drop is not asked.
    (void)SendDialogAreaDragEvent(dialog, target.Description(), kDialogAreaDrop, description);
}

class DialogDropReceiver final : public DropReceiverFinder {
public:
    bool ServesArea(VFormContext& context, VFormObject& area) override
    {
        return DialogRunsArea(DialogOfContext(context), area.Description());
    }

    VFrame* HostedFrame(VFormContext& context, VFormObject& area) override
    {
        return DialogAreaHostedFrame(DialogOfContext(context), area.Description());
    }

    int16_t SendAreaDragEvent(VFormContext& context, VFormObject& area, int16_t what,
        DragDescription& description) override
    {
        return SendDialogAreaDragEvent(DialogOfContext(context), area.Description(), what, description);
    }

    VFormContext* ContextOfWindow(TbWindowRecord* window) override
    {
        DialogRecord* record = DialogRecordOfWindow(window);
        return record != nullptr ? record->context.get() : nullptr;
    }

    void ReceiveDrop(VFormContext& context, VFormObject& target, VFormContext* sourceContext, VFormObject* source,
        const DragRecord& record) override
    {
        DialogRecord* dialog = DialogOfContext(context);
        if (dialog == nullptr)
            return;
        // A new dialog could stand at the address of a closed one and pass as alive; the serial
        // noted before the calls tells the two apart.
        const uint32_t serial = dialog->serial;
        TellAreaOfDrop(dialog, target, source, record);
        // The alive test comes first because the other two read the record.
        if (!IsDialogRecordAlive(dialog) || dialog->serial != serial || dialog->context.get() != &context)
            return;   // the area closed the dialog
        DialogRecord::Drop drop;
        drop.received = true;
        if (source != nullptr)
            NameOfObject(*source, drop.sourceName);
        const DialogRecord* from =
            sourceContext != nullptr ? DialogRecordOfWindow(sourceContext->HostWindow()) : nullptr;
        // A source that is not in a dialog leaves sourceDialog unset. For a dialog the serial is
        // kept beside the pointer, so that a later lookup can refuse a record replaced in the
        // meantime.
        if (from != nullptr && from->context.get() == sourceContext) {
            drop.sourceDialog = from;
            drop.sourceSerial = from->serial;
        }
        drop.dragPosition = Long(record, kDragSourcePosition);
        drop.dropPosition = Long(record, kDragDropPosition);
        NameOfObject(target, drop.targetName);
        // Stored before the owner is called, so that its routine can already ask for the drop's
        // source.
        dialog->drop = drop;
        if (dialog->formEventCallback) {
            // The event carries just the mouse position and the time; its other fields stay zero.
            TbEventRecord event{};
            std::memcpy(&event.where.v, record.data() + kDragMouseV, sizeof event.where.v);
            std::memcpy(&event.where.h, record.data() + kDragMouseH, sizeof event.where.h);
            event.when = TbTickCount();
            dialog->formEventCallback(dialog, kDialogFormEventDrop, drop.targetName, event);
            if (!IsDialogRecordAlive(dialog) || dialog->serial != serial || dialog->context.get() != &context)
                return;   // the owner closed the dialog
        }
        EndDialogPass(dialog, std::string(reinterpret_cast<const char*>(drop.targetName + 1), drop.targetName[0]),
            false, false);
    }
};

DialogDropReceiver sReceiver;

} // namespace

void InstallDialogDropReceiver()
{
    // The receiver is a static object, so the pointer handed over stays valid while the program
    // runs.
    SetDropReceiverFinder(&sReceiver);
}
