// Change notifiers of plug-in areas: the watch classes, the list and the
// notification call.
#include "plugins/PluginNotifiers.h"

#include "plugins/ExternalWindows.h"
#include "plugins/Plugins.h"

#include "language/runtime/VariableSets.h"

#include "process/ProcessScheduler.h"

#include "db/TableState.h"
#include "protocol/RecordBuffer.h"

#include "framework/core/HandleHelpers.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbPort.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kProcessVariables = 1;
constexpr uint8_t kInterprocessVariables = 2;
// Record numbers of a buffer that holds no record.
constexpr int32_t kNewRecordNumber = -2;
constexpr int32_t kPlaceholderNumber = -4;

} // namespace

// --- the watches ---

void PlugInNotifier::Start()
{
    // When the stamp can't be read yet, fStamp stays 0, so the first check that reads a nonzero
    // stamp reports the watch.
    int32_t stamp = 0;
    if (CurrentStamp(&stamp))
        fStamp = stamp;
}

void PlugInNotifier::Collect(std::vector<int32_t>* identifiers)
{
    int32_t stamp = 0;
    // Any difference counts, not only a larger stamp, so a counter that wraps round still fires. A
    // watch holding 7 that now reads 9 gives one identifier, however many changes lay between.
    if (!CurrentStamp(&stamp) || stamp == fStamp)
        return;
    // The new stamp is kept before the plug-in's routine runs, so a change the routine itself
    // makes is reported at the next check.
    fStamp = stamp;
    identifiers->push_back(fIdentifier);
}

void PlugInNotifier::Resynchronise()
{
    int32_t stamp = 0;
    if (CurrentStamp(&stamp))
        fStamp = stamp;
}

PlugInVarChangeNotifier::PlugInVarChangeNotifier(VariableOwner* owner, int32_t identifier, int16_t ownerProcess,
    const unsigned char* name, bool interprocess)
    : PlugInNotifier(identifier, ownerProcess), fOwner(owner), fInterprocess(interprocess)
{
    // The name is cut to 31 characters so that it fits fName after its length byte: a name of 40
    // is watched under its first 31. A null name becomes the empty one.
    const uint8_t length = name != nullptr ? std::min<uint8_t>(name[0], 31) : 0;
    fName[0] = length;
    if (length != 0)
        std::memcpy(fName + 1, name + 1, length);
    // Start belongs in this constructor, not in the base's, where the virtual CurrentStamp would
    // not reach this class. The name must be in place first, since the stamp is looked up by it.
    Start();
}

bool PlugInVarChangeNotifier::CurrentStamp(int32_t* stamp) const
{
    ValueCell cell{};
    int32_t counter = 0;
    if (!GetVariableByName(fOwner, fInterprocess ? kInterprocessVariables : kProcessVariables, fName, &cell, nullptr,
            nullptr, &counter))
        return false;
    *stamp = counter;
    return true;
}

PlugInSelChangeNotifier::PlugInSelChangeNotifier(int32_t identifier, int16_t ownerProcess, int16_t table)
    : PlugInNotifier(identifier, ownerProcess), fTable(table)
{
    Start();
}

bool PlugInSelChangeNotifier::CurrentStamp(int32_t* stamp) const
{
    // In another process the answer is false, which leaves the kept stamp alone: a change is still
    // found at the first check made while the owner process runs.
    if (CurrentProcessNumber() != OwnerProcess())
        return false;
    *stamp = SelectionStampOf(fTable);
    return true;
}

PlugInFieldChangeNotifier::PlugInFieldChangeNotifier(int32_t identifier, int16_t ownerProcess, int16_t table,
    int16_t field)
    : PlugInNotifier(identifier, ownerProcess), fTable(table), fField(field)
{
    Start();
}

bool PlugInFieldChangeNotifier::CurrentStamp(int32_t* stamp) const
{
    if (CurrentProcessNumber() != OwnerProcess())
        return false;
    *stamp = FieldStampOf(fTable, fField);
    return true;
}

int32_t SelectionStampOf(int16_t table)
{
    const TableState* state = GetTableState(table);
    return state != nullptr ? state->selectionStamp : 0;
}

int32_t FieldStampOf(int16_t table, int16_t field)
{
    const TableState* state = GetTableState(table);
    // Without a current record the stamp is 0, so a watch that held a nonzero stamp also fires
    // when its record goes away.
    if (state == nullptr || state->recordNumber == kNewRecordNumber || state->recordNumber == kPlaceholderNumber)
        return 0;
    return FieldChangeStamp(state->record, field);
}

// --- the list ---

void VPlugInNotifierList::RemoveIdentifier(int32_t identifier)
{
    // The list owns its notifiers, so erasing them here destroys them.
    fNotifiers.erase(std::remove_if(fNotifiers.begin(), fNotifiers.end(),
                         [identifier](const std::unique_ptr<PlugInNotifier>& n) { return n->Identifier() == identifier; }),
        fNotifiers.end());
}

void VPlugInNotifierList::ResynchroniseIdentifier(int32_t identifier)
{
    for (const auto& notifier : fNotifiers)
        if (notifier->Identifier() == identifier)
            notifier->Resynchronise();
}

std::vector<int32_t> VPlugInNotifierList::Collect()
{
    std::vector<int32_t> identifiers;
    for (const auto& notifier : fNotifiers)
        notifier->Collect(&identifiers);
    return identifiers;
}

void NotifyPluginArea(VPlugInNotifierList* list, int32_t areaReference)
{
    if (list == nullptr)
        return;
    const std::vector<int32_t> identifiers = list->Collect();
    // Collect has already taken over the new stamps, so changes found while the list has no
    // routine are not reported later.
    if (identifiers.empty() || list->Entry() == nullptr)
        return;
    // The call runs as a call into the list's plug-in, with its resource
    // file current and the memory alert off; the host's state comes back
    // whatever the plug-in did.
    GrafPtr port = TbGetPort();
    const int16_t resourceFile = TbCurResFile();
    const uint8_t alert = MemAlertEnabled;
    if (const PluginRecord* record = PluginAt(list->Plugin()); record != nullptr && record->resourceFile >= 0)
        TbUseResFile(record->resourceFile);
    MemAlertEnabled = 0;
    StPluginAreaCall call;
    // The identifiers are a local copy, so the routine may remove watches while it reads them; the
    // array ends with this call.
    list->Entry()(areaReference, identifiers.data(), int32_t(identifiers.size()));
    MemAlertEnabled = alert;
    TbUseResFile(resourceFile);
    TbSetPort(port);
}

void BroadcastToPluginAreas()
{
    // The count is asked again at each turn, because the calls may open or close windows.
    for (int16_t i = 1; i <= CountExternalWindows(); ++i) {
        WindowPtr window = ExternalWindowAt(i);
        NotifyPluginArea(ExternalWindowNotifiers(i), ExternalWindowPrivateData(i));
        // The plug-in may have closed windows: go on after this one.
        const int16_t now = FindExternalWindowIndex(window);
        // With i at 2, a closed window 1 puts this window at 1 and the loop goes on with 2. If
        // this window itself is gone, stepping back makes the loop look at place 2 again.
        if (now != 0)
            i = now;
        else
            --i;
    }
}
