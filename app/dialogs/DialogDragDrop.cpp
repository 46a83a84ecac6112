#include "app/dialogs/DialogDragDrop.h"

#include "app/dialogs/DialogLayer.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/VFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "structure/FormObjects.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The variable a form object shows (an active object's, a list box's
// selection array), else its object name; Pascal, at most 31 characters.
void NameOfObject(const VFormObject& object, unsigned char out[32])
{
    DataReferenceBytes reference{};
    GetDataReference(object.Description(), object.Context(), &reference);
    const unsigned char* name = reference[kDataRefKind] == 1 ? reference.data() + kDataRefName : object.Name();
    const size_t length = std::min<size_t>(name[0], 31);
    out[0] = uint8_t(length);
    std::memcpy(out + 1, name + 1, length);
}

int32_t Long(const DragRecordBytes& record, int32_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

class DialogDropReceiver final : public DropReceiverFinder {
public:
    VFormContext* ContextOfWindow(TbWindowRecord* window) override
    {
        DialogRecord* record = DialogRecordOfWindow(window);
        return record != nullptr ? record->context.get() : nullptr;
    }

    void ReceiveDrop(VFormContext& context, VFormObject& target, VFormContext* sourceContext, VFormObject* source,
        const DragRecordBytes& record) override
    {
        DialogRecord* dialog = DialogRecordOfWindow(context.HostWindow());
        if (dialog == nullptr || dialog->context.get() != &context)
            return;
        DialogRecord::Drop drop;
        drop.received = true;
        if (source != nullptr)
            NameOfObject(*source, drop.sourceName);
        const DialogRecord* from =
            sourceContext != nullptr ? DialogRecordOfWindow(sourceContext->HostWindow()) : nullptr;
        if (from != nullptr && from->context.get() == sourceContext) {
            drop.sourceDialog = from;
            drop.sourceSerial = from->serial;
        }
        drop.dragPosition = Long(record, kDragSourcePosition);
        drop.dropPosition = Long(record, kDragDropPosition);
        NameOfObject(target, drop.targetName);
        dialog->drop = drop;
        EndDialogPass(dialog, std::string(reinterpret_cast<const char*>(drop.targetName + 1), drop.targetName[0]),
            false, false);
    }
};

DialogDropReceiver sReceiver;

} // namespace

void InstallDialogDropReceiver()
{
    SetDropReceiverFinder(&sReceiver);
}
