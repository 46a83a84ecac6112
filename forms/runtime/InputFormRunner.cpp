// The loop that runs an input form, and the record's save or drop.
#include "forms/runtime/InputFormRunner.h"

#include "forms/runtime/FormWindow.h"
#include "forms/runtime/InputContext.h"

#include "app/process/ProcessEvents.h"
#include "app/process/ShellSession.h"
#include "app/process/WindowTable.h"

#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbWindows.h"

#include <memory>
#include <string>

namespace {

// Ticks the loop sleeps when no event comes.
constexpr int32_t kEntrySleep = 6;

saisierec* sCurrent = nullptr;

// Makes the entry the current one for its run, and puts back the one
// before (an entry opened from a method of another entry).
class CurrentEntryScope {
public:
    explicit CurrentEntryScope(saisierec* entry) : fPrevious(sCurrent) { sCurrent = entry; }
    ~CurrentEntryScope() { sCurrent = fPrevious; }
    CurrentEntryScope(const CurrentEntryScope&) = delete;
    CurrentEntryScope& operator=(const CurrentEntryScope&) = delete;

private:
    saisierec* fPrevious;
};

std::string TableTitle(int16_t table)
{
    unsigned char name[32] = {};
    if (VStructure* structure = OpenStructure())
        structure->TableName(table, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// Draws what the form's window has to update and shows it.
void ShowPending(FormWindow& window)
{
    window.Context().DrawPendingUpdate();
    TbWindowDrawn(window.Window());
}

// An update of another window while the form runs: the form is in front
// and the others wait; their update area is emptied so that the queue
// does not offer it again at once (they are drawn again when the form's
// window goes away).
void PassOverUpdate(const TbEventRecord& event)
{
    WindowPtr other = TbWindowFromNumber(event.message);
    if (other == nullptr)
        return;
    TbBeginUpdate(other);
    TbEndUpdate(other);
}

} // namespace

saisierec* CurrentInputContext()
{
    return sCurrent;
}

int16_t RunInputForm(const InputFormRequest& request, bool* accepted)
{
    *accepted = false;
    TableState* state = request.table > 0 ? GetTableState(request.table) : nullptr;
    if (state == nullptr || state->definition == nullptr)
        return kErrEntryNoTable;
    if (request.newRecord) {
        const DatabaseProcess& process = CurrentDatabaseProcess();
        if (!LoadCurrentRecord(kNewRecord, request.table, process.allManyToOne, process.allOneToMany))
            return kErrEntryNoRecord;
    } else if (state->record == nullptr || state->recordNumber < 0) {
        return kErrEntryNoRecord;
    }
    const bool modificationAllowed = state->readOnly == 0 && state->tableReadOnly == 0;
    auto context = std::make_unique<saisierec>(request.table, request.newRecord, modificationAllowed);
    saisierec* entry = context.get();
    if (!entry->LoadForm(request.form > 0 ? request.form : int16_t(1))) {
        if (request.newRecord)
            UnloadCurrentRecord(request.table);
        return kErrEntryNoForm;
    }
    int16_t error = 0;
    std::unique_ptr<FormWindow> window = FormWindow::Show(std::move(context), TableTitle(request.table), &error);
    if (window == nullptr) {
        if (request.newRecord)
            UnloadCurrentRecord(request.table);
        return kErrEntryNoWindow;
    }
    CurrentEntryScope scope(entry);
    // The window is the process's: the keys typed while it is in front
    // come to this process's queue.
    NewProcessWindow(window->Window());
    TbSelectWindow(window->Window());
    entry->Start();
    window->Draw();

    while (!entry->EndRequested()) {
        // The program's quit ends the entry as a cancel.
        if (QuitRequested) {
            entry->RequestEnd(false);
            break;
        }
        TbEventRecord event{};
        if (ProcessWaitNextEvent(kEveryProcessEventMask, &event, kEntrySleep)) {
            if (!entry->HandleEvent(event) && event.what == kTbUpdateEvent)
                PassOverUpdate(event);
        }
        if (!entry->EndRequested())
            ShowPending(*window);
    }

    int16_t result = 0;
    if (!entry->CancelRequested()) {
        // The save sends the record-save event to the form first.
        const bool wasNew = state->recordNumber == kNewRecord;
        if (SaveCurrentRecord(request.table, static_cast<VFormContext*>(entry), false)) {
            *accepted = true;
            if (wasNew && state->recordNumber >= 0) {
                SelectOnlyRecord(request.table, state->recordNumber);
                state->selectionPosition = 0;
            }
        } else {
            result = kErrEntryNotSaved;
        }
    } else if (request.newRecord) {
        UnloadCurrentRecord(request.table);
    } else if (state->recordNumber >= 0) {
        // The record as the server keeps it again.
        const int32_t position = state->selectionPosition;
        (void)MakeRecordCurrent(state->recordNumber, request.table, false);
        state->selectionPosition = position;
    }
    entry->Close();
    ForgetWindow(window->Window());
    window.reset();
    return result;
}
