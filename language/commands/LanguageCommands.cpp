// The command library's hooks over the runtime's variable layer.
#include "language/commands/LanguageCommands.h"

#include "language/commands/InternalOperations.h"

#include "language/commands/ArrayCommands.h"
#include "language/commands/BlobCommands.h"
#include "language/commands/ChannelCommands.h"
#include "language/commands/ClipboardCommands.h"
#include "language/commands/CommandDialogs.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/CommandProcess.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/DatabaseParameterCommands.h"
#include "language/commands/DateFunctions.h"
#include "language/commands/EncryptionCommands.h"
#include "language/commands/EntryCommands.h"
#include "language/commands/EventWatcherCommands.h"
#include "language/commands/FirstWatcherCommands.h"
#include "language/commands/SettingsPageCommands.h"
#include "language/commands/FormContextCommands.h"
#include "language/commands/FormObjectCommands.h"
#include "language/commands/ErrorHandlerCommands.h"
#include "language/commands/FieldAggregateCommands.h"
#include "language/commands/HierListCommands.h"
#include "language/commands/HighlightCommands.h"
#include "language/commands/ListBoxCommands.h"
#include "language/commands/MethodContextCommands.h"
#include "language/commands/QueryCommands.h"
#include "language/commands/NumericFunctions.h"
#include "language/commands/OutsidePrograms.h"
#include "language/commands/PictureCommands.h"
#include "language/commands/PointerCommands.h"
#include "language/commands/PrintCommands.h"
#include "language/commands/RecordFormCommands.h"
#include "language/commands/RegisteredClientCommands.h"
#include "language/commands/ReportSelectionCommands.h"
#include "language/commands/UserFormCommands.h"
#include "language/commands/WebProcessCommands.h"
#include "language/commands/WebUrlCommands.h"
#include "language/commands/ProcessCommands.h"
#include "language/commands/RecordCommands.h"
#include "language/commands/RecordSelectionCommands.h"
#include "language/commands/RelationCommands.h"
#include "language/commands/SelectionArrayCommands.h"
#include "language/commands/SessionCommands.h"
#include "language/commands/SpellingCommands.h"
#include "language/commands/ToolbarCommands.h"
#include "language/commands/SearchSettingCommands.h"
#include "language/commands/SetCommands.h"
#include "language/commands/SortCommands.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/StringFunctions.h"
#include "language/commands/SubrecordCommands.h"
#include "language/commands/SystemCommands.h"
#include "language/commands/EventCommands.h"
#include "language/commands/DocumentCommands.h"
#include "language/commands/FolderCommands.h"
#include "language/commands/PictureFileCommands.h"
#include "language/commands/PictureConversionCommands.h"
#include "language/commands/ResourceCommands.h"
#include "language/commands/SoundCommands.h"
#include "language/commands/ValueBlobCommands.h"
#include "language/commands/BasicCommands.h"
#include "language/commands/UserCommands.h"
#include "language/commands/TableInformationCommands.h"
#include "language/commands/VariableCommands.h"
#include "language/commands/WindowCommands.h"
#include "language/commands/MenuCommands.h"

#include "language/runtime/CommandDispatch.h"
#include "language/runtime/VarRef.h"
#include "language/runtime/VariableReferences.h"
#include "language/runtime/VariableSets.h"

#include "framework/util/ValueCell.h"

#include <cstring>

namespace {

// The reference an argument record names, with the access's kind and
// indexes.
VarRef ReferenceOf(const VariableAccess& access)
{
    // Builds a fresh reference from two sources: the name and owner come out of the raw argument
    // record, while kind, index and element come from the access, which has them worked out
    // already. The caller owns the result and may let the runtime change it, as the access itself
    // stays untouched.
    VarRef reference;
    const uint8_t* record = access.reference;
    // The name is a length byte followed by its characters. The length is cut to 31 before it is
    // used, so a record whose length byte says 40 gives a name of length 31 with the first 31
    // characters. The copy below relies on this cut to stay within the name.
    const uint8_t length = record[kArgVariableNameOffset] > 31 ? 31 : record[kArgVariableNameOffset];
    reference.name[0] = length;
    std::memcpy(reference.name + 1, record + kArgVariableNameOffset + 1, length);
    reference.kind = access.kind;
    reference.index = access.index;
    reference.element = access.element;
    // The record is a plain run of bytes, so the owner is copied out bytewise; reading it through
    // a typed pointer would need an alignment the record does not promise.
    std::memcpy(&reference.localsOwner, record + kArgVariableOwnerOffset, sizeof reference.localsOwner);
    return reference;
}

// Reads the variable in two steps: the kind, index and element are first set as the access state,
// then the value is fetched into the caller's cell. Keep that order, which WriteVariable follows
// too.
void ReadVariable(const VariableAccess& access, ValueCell* cell)
{
    VarRef reference = ReferenceOf(access);
    SetVariableAccessState(reference.kind, reference.index, reference.element);
    ReadVarRefEx(&reference, cell, reference.localsOwner);
}

// Consumes the caller's cell: whatever the outcome, it comes back empty, so the caller must not
// use or release the value afterwards.
void WriteVariable(const VariableAccess& access, ValueCell* cell)
{
    VarRef reference = ReferenceOf(access);
    SetVariableAccessState(reference.kind, reference.index, reference.element);
    // The call gets the reference by pointer and may change its index, so the test below must look
    // at reference.index and not at access.index. For example, index 3 on a variable that is no
    // array can come back as kNoIndex; the variable then owns the value, and clearing the cell
    // would release what it still uses.
    const bool stored = WriteVarRefEx(&reference, cell, reference.localsOwner);
    // A whole variable takes the cell over; an element keeps a copy (an
    // index on a variable that is no array may have named a whole variable
    // instead, which the reference then says). What nothing took is
    // released.
    if (!stored || reference.index != kNoIndex)
        ClearValue(cell);
    // Needed on the path without ClearValue: the cell still holds the bits of a value the variable
    // now owns. ResetCell empties it without releasing anything, so a later clear by the caller
    // cannot release that value a second time.
    ResetCell(cell);
}

void UpdateOK(int16_t ok)
{
    // The status must be stored before the call below, which takes no argument and so has to find
    // the new value in the process's variables. A current process is required here.
    CurrentProcessVariables()->okStatus = ok;
    UpdateOKVariable();
}

void ReleaseCommandState(void* state)
{
    // The cast back to the real type is needed, since deleting through a void pointer would not
    // run the destructor. It matches the new in ProcessCommandState.
    delete static_cast<CommandProcessState*>(state);
}

// The running process's command state, made with its variables.
CommandProcessState* ProcessCommandState()
{
    ProcessVariables* variables = CurrentProcessVariables();
    // Made on first use, so a process that runs no command needing it never pays for one. The
    // release function is stored along with the state because the variables hold it only as an
    // untyped pointer. The cast below is unchecked: nothing else may put another type in
    // layerState.
    if (variables->layerState == nullptr) {
        variables->layerState = new CommandProcessState();
        variables->releaseLayerState = ReleaseCommandState;
    }
    return static_cast<CommandProcessState*>(variables->layerState);
}

// The processes' command states and the language's variables.
class LanguageProcesses final : public CommandProcessDelegate {
public:
    CommandProcessState* ProcessState() override { return ProcessCommandState(); }
    // The leading :: matters: without it the name would find this member itself and the call would
    // recurse without end.
    void ReadVariable(const VariableAccess& access, ValueCell* cell) override { ::ReadVariable(access, cell); }
    void WriteVariable(const VariableAccess& access, ValueCell* cell) override { ::WriteVariable(access, cell); }
    void UpdateOKVariable(int16_t ok) override { UpdateOK(ok); }
};
// Holds no data of its own; each call looks up the current process, so one object serves them all.
// It is static because the delegate is handed over by reference and must outlive its use.
LanguageProcesses sLanguageProcesses;

} // namespace

void StartLanguageCommands()
{
    // The dispatcher and the process delegate are set up before the handler groups. A new group of
    // commands needs its own call in the list below, besides its header above.
    RegisterCommandDispatch();
    SetCommandProcessDelegate(sLanguageProcesses);
    RegisterArrayCommands();
    RegisterErrorHandlerCommands();
    RegisterSessionCommands();
    RegisterRecordCommands();
    RegisterInternalOperations();
    RegisterEntryCommands();
    RegisterEventWatcherCommands();
    RegisterFirstWatcherCommands();
    RegisterSettingsPageCommands();
    RegisterFormContextCommands();
    RegisterTableQueryCommands();
    RegisterSearchSettingCommands();
    RegisterHighlightCommands();
    RegisterDatabaseParameterCommands();
    RegisterQueryCommands();
    RegisterRecordSelectionCommands();
    RegisterSortCommands();
    RegisterFieldAggregateCommands();
    RegisterDataSessionCommands();
    RegisterSelectionArrayCommands();
    RegisterNumericFunctions();
    RegisterStringFunctions();
    RegisterDateFunctions();
    RegisterTableInformationCommands();
    RegisterPictureCommands();
    RegisterSetCommands();
    RegisterRelationCommands();
    RegisterSubrecordCommands();
    RegisterVariableCommands();
    RegisterPointerCommands();
    RegisterMethodContextCommands();
    RegisterSpellingCommands();
    RegisterToolbarCommands();
    RegisterProcessCommands();
    RegisterRegisteredClientCommands();
    RegisterEncryptionCommands();
    RegisterReportSelectionCommands();
    RegisterWebUrlCommands();
    RegisterUserFormCommands();
    RegisterRecordFormCommands();
    RegisterWebProcessCommands();
    RegisterOutsideProgramCommands();
    RegisterChannelCommands();
    RegisterBlobCommands();
    RegisterSystemCommands();
    RegisterEventCommands();
    RegisterDocumentCommands();
    RegisterFolderCommands();
    RegisterPictureFileCommands();
    RegisterBasicCommands();
    RegisterUserCommands();
    RegisterFormObjectCommands();
    // Enters a table of numbers and handlers; some numbers share a handler, which then picks the
    // operation by the frame's command number, as 831 and 915 both reach CmdNumber. The list box
    // delegate is not set by this call, but separately through SetListBoxDelegate.
    RegisterListBoxCommands();
    RegisterHierListCommands();
    RegisterClipboardCommands();
    RegisterPrintCommands();
    RegisterWindowCommands();
    RegisterMenuCommands();
    RegisterResourceCommands();
    RegisterSoundCommands();
    RegisterValueBlobCommands();
    RegisterPictureConversionCommands();
}

void StopLanguageCommands()
{
    // Command states already made are not freed here: each stays with its process's variables,
    // which carry the function that releases it.
    ResetCommandDispatcher();
    ResetCommandProcessDelegate();
    ResetCommandDialogs();
    ResetEntryFormDelegate();
    StopSortCommands();
    ClearTitleLists();
}
