// The loop that runs an input form, and the record's save or drop.
#include "forms/runtime/InputFormRunner.h"

#include "forms/runtime/FormDragDrop.h"
#include "forms/runtime/FormPluginArea.h"

#include "forms/runtime/FormNavigator.h"
#include "forms/runtime/FormWindow.h"
#include "forms/runtime/FormWindowSize.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/Subform.h"
#include "forms/runtime/VFormContext.h"

#include "language/commands/WindowCommands.h"

#include "process/LanguageProcess.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "process/WindowTable.h"

#include "db/RecordRequests.h"
#include "db/RecordSave.h"
#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/Transactions.h"

#include "structure/FormObjects.h"
#include "structure/OpenStructure.h"
#include "structure/SecurityHooks.h"

#include "protocol/RecordBuffer.h"
#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VTableDef.h"
#include "protocol/VStructure.h"

#include "framework/util/BitFields.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbResources.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>
#include <string>

namespace {

// A form timer this short or shorter is waited for exactly; the loops
// otherwise sleep a tick longer when no event comes.
constexpr int32_t kShortestWait = 4;

// The entries running, each with the process that runs it, the innermost
// of a process last. Processes take turns, so their entries start and end
// in any order; each process's commands reach only its own.
struct RunningEntry {
    saisierec* entry;
    int16_t process;
};
std::vector<RunningEntry> sRunning;

// While an input form shows a record of its table, the process's
// automatic relations load no record of that table (the one entered would
// be replaced under the user's typing); the server is told the process's
// set. A table entered already by another form of the process stays in
// the set when this one ends. Dialogs enter no table.
class EnteredTableScope {
public:
    explicit EnteredTableScope(const saisierec& entry) : fTable(entry.IsDialog() ? int16_t(0) : entry.TableNumber())
    {
        if (fTable <= 0)
            return;
        DatabaseProcess& process = CurrentDatabaseProcess();
        fAlreadyEntered = BitFieldTest(process.excludedTables, fTable, kBitField256Size);
        BitFieldSet(process.excludedTables, fTable, kBitField256Size);
        SendEnteredTablesIfChanged();
    }
    ~EnteredTableScope()
    {
        if (fTable <= 0 || fAlreadyEntered)
            return;
        uint8_t entered[kBitField256Size] = {};
        BitFieldSet(entered, fTable, kBitField256Size);
        RemoveTablesFromSet(CurrentDatabaseProcess().excludedTables, entered);
        SendEnteredTablesIfChanged();
    }
    EnteredTableScope(const EnteredTableScope&) = delete;
    EnteredTableScope& operator=(const EnteredTableScope&) = delete;

private:
    int16_t fTable;
    bool fAlreadyEntered = false;
};

std::string TableTitle(int16_t table)
{
    return TableWindowTitle(table);
}

// Draws what the form's window has to update and shows it; the
// navigator's strip when its states changed or the window was updated.
void ShowPending(VFormWindow& window, bool updated)
{
    window.Context().DrawPendingUpdate();
    if (ANavigator* navigator = window.Navigator(); navigator != nullptr && (navigator->UpdateStates() || updated))
        DrawNavigatorInWindow(*navigator, window.Window());
    TbWindowDrawn(window.Window());
}

// A mouse-down in the navigator's strip: its control's action performed on
// the entry. False when the event is not the strip's.
bool NavigatorClick(saisierec& entry, VFormWindow& window, const TbEventRecord& event)
{
    ANavigator* navigator = window.Navigator();
    if (navigator == nullptr || event.what != kTbMouseDownEvent)
        return false;
    WindowPtr under = nullptr;
    if (TbFindWindow(event.where, &under) != kTbInContent || under != window.Window())
        return false;
    GrafPtr saved = TbGetPort();
    TbSetPort(TbGetWindowPort(window.Window()));
    Point local = event.where;
    TbGlobalToLocal(&local);
    TbSetPort(saved);
    if (local.h < 0 || local.h >= navigator->Width())
        return false;
    if (const uint8_t action = navigator->ClickNavigator(local); action != 0)
        (void)NavigatorAction(entry, action);   // a refused action leaves the entry as it was
    return true;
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

// Takes the window's events into the entry until it ends.
void RunEntryEvents(saisierec& entry, VFormWindow& window)
{
    // The form's timer waits for the form's first display: what its
    // methods asked of the display as it loaded (a list box's row brought
    // into view) is done when the timer's method runs, however long the
    // first wait for an event took.
    bool displayed = false;
    // The resizes the load's methods made, told once.
    (void)RunPendingResize(entry);   // none made: nothing to tell
    while (!entry.EndRequested()) {
        // The program's quit ends the entry as a cancel.
        if (QuitRequested) {
            entry.RequestEnd(false);
            break;
        }
        // Another process called this one's forms: the call is answered
        // after the events that wait, without sleeping for more.
        const bool called = TakeOutsideCall();
        // A drop another process's drag left here runs before the next
        // event, whether or not one comes.
        (void)RunPendingDrop(entry);   // the loop goes on either way
        TbEventRecord event{};
        bool updated = false;
        if (WaitForFormEvent(entry, &event, called ? 0 : GetEventWaitTicks(entry))
            && !CurrentInputFormDelegate().ExternalWindowEvent(event) && !NavigatorClick(entry, window, event)) {
            updated = event.what == kTbUpdateEvent && TbWindowFromNumber(event.message) == window.Window();
            if (!entry.HandleInputFormEvent(event) && event.what == kTbUpdateEvent)
                PassOverUpdate(event);
        }
        if (!entry.EndRequested() && called)
            entry.HandleOutsideCall();
        // The resizes the event's methods made, told once.
        if (!entry.EndRequested())
            (void)RunPendingResize(entry);   // none made: nothing to tell
        // The form's timer, and a page its methods asked for.
        if (!entry.EndRequested() && displayed && entry.TakeTimer(TbTickCount()))
            entry.RunTimerEvent();
        if (!entry.EndRequested())
            (void)entry.ShowRequestedPage();   // a page out of range is not shown
        // The focus a method asked for, or the upkeep of the current one.
        if (!entry.EndRequested()) {
            entry.ApplyPendingFocus();
            entry.ApplyPendingSelection();
        }
        if (!entry.EndRequested()) {
            entry.Idle();
            CurrentInputFormDelegate().ExternalWindowsIdle();
            ShowPending(window, updated || !displayed);
            displayed = true;
        }
    }
    // The plug-in areas hear how the record ends.
    if (entry.TableNumber() > 0 && GetTableState(entry.TableNumber()) != nullptr)
        NotifyPlugInAreas(entry, entry.CancelRequested());
}

// The position the record loop goes on with after an accept, or -1 when
// the entry ends. Next on the last record and Previous on the first stay
// on it.
int32_t LoopPosition(uint8_t postAction, const TableState& state)
{
    const int32_t count = state.selectionSize;
    const int32_t at = state.selectionPosition;
    if (count <= 0 || at < 0)
        return -1;
    switch (postAction) {
    case kActionAcceptNext:
        return std::min(at + 1, count - 1);
    case kActionAcceptPrevious:
        return std::max(at - 1, 0);
    case kActionAcceptFirst:
        return 0;
    case kActionAcceptLast:
        return count - 1;
    default:
        return -1;
    }
}

// A cancelled entry: a new record goes, an existing one is the server's
// again.
void DropEntryRecord(const InputFormRequest& request, TableState& state)
{
    if (request.newRecord) {
        UnloadCurrentRecord(request.table);
    } else if (state.recordNumber >= 0) {
        const int32_t position = state.selectionPosition;
        (void)MakeRecordCurrent(state.recordNumber, request.table, false);   // a failed load is reported by the load
        state.selectionPosition = position;
    }
}

} // namespace

namespace {

// The alert of an entry that shows no form: the table has none, or the
// one chosen cannot be loaded. The process keeps no last-error word of its
// own for a method to read: the entry command's OK of 0 tells the method.
constexpr int16_t kNoFormList = 160;
constexpr int16_t kNoFormItem = 1;
const char* const kNoFormDefault = "There is no form to show for this table.";
constexpr int16_t kFormLoadList = 91;
constexpr int16_t kFormLoadItem = 14;
const char* const kFormLoadDefault = "The form could not be loaded.";

} // namespace

void TellFormNotShown(int16_t table)
{
    VStructure* structure = OpenStructure();
    VTableDef* definition = structure != nullptr && structure->IsValidTable(table) ? structure->TableDef(table) : nullptr;
    const VFormList* forms = definition != nullptr ? definition->Forms() : nullptr;
    const bool none = forms == nullptr || forms->CountForms() == 0;
    unsigned char text[256] = {};
    TbGetIndString(text, none ? kNoFormList : kFormLoadList, none ? kNoFormItem : kFormLoadItem);
    CurrentInputFormDelegate().AttentionAlert(text[0] != 0
            ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
            : std::string(none ? kNoFormDefault : kFormLoadDefault));
}

bool LoadPositionForEntry(int16_t table, int32_t position, bool modifiable, bool* readOnly)
{
    TableState* state = GetTableState(table);
    const int32_t record = state != nullptr ? GetSelectedRecordNumber(position, table) : -1;
    if (record < 0)
        return false;
    UnloadCurrentRecord(table);
    const uint8_t noLock = state->tableReadOnly;
    if (!modifiable)
        state->tableReadOnly = 1;
    const DatabaseProcess& process = CurrentDatabaseProcess();
    // A busy record is current (read-only) though its load answers false.
    (void)LoadCurrentRecord(record, table, process.allManyToOne, process.allOneToMany);
    state->tableReadOnly = noLock;
    if (state->loaded == 0 || state->recordNumber != record)
        return false;
    state->selectionPosition = position;
    if (modifiable && state->recordBusy != 0)
        CurrentInputFormDelegate().RecordInUseAlert(table, record);
    *readOnly = !modifiable || state->readOnly != 0;
    return true;
}

CurrentInputContextScope::CurrentInputContextScope(saisierec* entry) : fEntry(entry)
{
    sRunning.push_back({entry, CurrentProcessNumber()});
}

CurrentInputContextScope::~CurrentInputContextScope()
{
    for (auto it = sRunning.rbegin(); it != sRunning.rend(); ++it)
        if (it->entry == fEntry) {
            sRunning.erase(std::next(it).base());
            break;
        }
}

void SaveInputRecord(InputRunState& run)
{
    run.saved = false;
    run.error = 0;
    saisierec& entry = *run.context;
    TableState* state = GetTableState(run.table);
    if (state == nullptr)
        return;
    // An existing record left as it was is not saved again (nor does its
    // save event run); a new one is saved whatever was typed.
    const bool unchanged = state->recordNumber >= 0 && !RecordHasChanges(entry);
    if (!entry.ModificationAllowed() || unchanged) {
        run.saved = true;
        return;
    }
    // The table's current record is no longer the one the input showed
    // (a method loaded another): that one is not saved for it.
    if (state->recordNumber >= 0 && run.record >= 0 && state->recordNumber != run.record) {
        run.saved = true;
        return;
    }
    // The save sends the record-save event to the form first; a record its
    // methods rejected there is not saved, and the input goes on.
    const bool wasNew = state->recordNumber == kNewRecord;
    const bool saved = SaveCurrentRecord(run.table, static_cast<VFormContext*>(&entry), false);
    if (entry.Rejected())
        return;
    if (!saved) {
        run.error = kErrEntryNotSaved;
        return;
    }
    // The rows' changes made in the input's transaction are kept with the
    // record.
    CommitTransactionIfStarted(run);
    if (wasNew && state->recordNumber >= 0) {
        SelectOnlyRecord(run.table, state->recordNumber);
        state->selectionPosition = 0;
    }
    run.record = state->recordNumber;
    run.saved = true;
}

void ReloadNestedEntry(saisierec& entry, bool modificationAllowed)
{
    entry.ContinueWithRecord(modificationAllowed);
}

bool LoadInputRecord(InputRunState& run, int32_t position)
{
    run.saved = false;
    bool readOnly = false;
    // The record left hears its unload while it is still current, before
    // the next one loads.
    run.context->UnloadRecord();
    if (!LoadPositionForEntry(run.table, position, run.modifiable, &readOnly))
        return false;
    ReloadNestedEntry(*run.context, run.modifiable && !readOnly);
    run.record = GetTableState(run.table)->recordNumber;
    run.saved = true;
    return true;
}

void CommitTransactionIfStarted(const InputRunState& run)
{
    // An entry's transaction is the one its rows typed into in place
    // started (where entries run in transactions): validated with the
    // record saved, cancelled with a cancel, whether the entry was opened
    // from a list or from an input form. No transaction is started for a
    // nested record's save alone: the save is one request, which the
    // server applies whole or not at all.
    if (run.transactionAtStart || !CurrentDatabaseProcess().inTransaction || !EntryUsesTransactions())
        return;
    // A failed validation cancels instead and is reported by it.
    (void)ValidateServerTransaction();
}

WindowPtr GetProcessFormWindow()
{
    // Every input and list form here shows in a window of its own, made
    // with the form and gone with it (VFormWindow::Show): a process keeps
    // no shared form window between its forms, so there is no owner state
    // to save and restore around a form and no window parked off screen
    // to bring back. The process's form window is its innermost entry's.
    const saisierec* entry = CurrentInputContext();
    return entry != nullptr ? entry->HostWindow() : nullptr;
}

void BringFormWindowToFront(const VFormContext& context)
{
    // The front window already stays where it is. Only the input and list
    // runs bring their windows forward here; the program's own dialogs
    // show theirs themselves, so no context that reaches here runs one.
    if (WindowPtr window = context.HostWindow())
        TbSelectWindow(window);
}

saisierec* CurrentInputContext()
{
    return CurrentInputContextOf(CurrentProcessNumber());
}

saisierec* CurrentInputContextOf(int16_t process)
{
    for (auto it = sRunning.rbegin(); it != sRunning.rend(); ++it)
        if (it->process == process)
            return it->entry;
    return nullptr;
}

saisierec* InputContextOfWindow(WindowPtr window)
{
    const int16_t process = CurrentProcessNumber();
    for (auto it = sRunning.rbegin(); it != sRunning.rend(); ++it)
        if (it->process == process && it->entry != nullptr && window != nullptr && it->entry->HostWindow() == window)
            return it->entry;
    return nullptr;
}

VFormContext* GetEntryContextForCommand(VFormContext* context)
{
    return context != nullptr ? context : CurrentInputContext();
}

int32_t GetEventWaitTicks(const VFormContext& form)
{
    // A timer of -1 fires at every idle tick: the loops do not wait.
    const int32_t interval = form.TimerInterval();
    if (interval == -1)
        return 0;
    return interval >= 1 && interval <= kShortestWait ? interval : kShortestWait + 1;
}

bool WaitForFormEvent(const VFormContext& form, TbEventRecord* event, int32_t sleep)
{
    if (form.TimerInterval() == 0)
        return ProcessWaitIdleEvent(kEveryProcessEventMask, event, sleep);
    return ProcessWaitNextEvent(kEveryProcessEventMask, event, sleep);
}

bool RecordHasChanges(const saisierec& entry)
{
    const TableState* state = GetTableState(entry.TableNumber());
    if (state == nullptr || state->record == nullptr)
        return false;
    // A transaction counts only where entries run in transactions: there it
    // may hold the rows the form's subforms changed in place.
    if (state->modified != 0 || (CurrentDatabaseProcess().inTransaction && EntryUsesTransactions()))
        return true;
    for (const uint8_t bits : state->record->changedFields)
        if (bits != 0)
            return true;
    // The related records its subforms' rows changed count with it.
    for (const FormObject* o = entry.CurrentChain(); o != nullptr; o = o->next)
        if (const auto* subform =
                o->kind == FormObjectKind::kSubform ? dynamic_cast<const VFormObject_Subform*>(entry.ObjectOf(o)) : nullptr;
            subform != nullptr && subform->RowsChanged())
            return true;
    return false;
}

bool IsTableInEntry(int16_t table)
{
    // The tables' records are each process's own.
    const int16_t process = CurrentProcessNumber();
    for (const RunningEntry& running : sRunning)
        if (running.process == process && running.entry != nullptr && running.entry->TableNumber() == table
            && running.entry->SubtableField() == 0 && AsListContext(running.entry) == nullptr)
            return true;
    return false;
}

void RemoveTablesFromSet(uint8_t target[32], const uint8_t tables[32])
{
    for (int32_t i = 0; i < kBitField256Size; ++i)
        target[i] = uint8_t(target[i] & ~tables[i]);
}

void RunEntryInWindow(saisierec& entry, VFormWindow& window)
{
    CurrentInputContextScope scope(&entry);
    const EnteredTableScope entered(entry);
    RunEntryEvents(entry, window);
}

// The directory's flags word, and its automatic transactions bit.
constexpr size_t kDirectoryFlagsOffset = 2;
constexpr uint16_t kAutomaticTransactionsFlag = 0x0080;

bool EntryUsesTransactions()
{
    std::vector<uint8_t> header;
    if (!SecurityStructureResource(kStructureDirectoryType, 0, &header) || header.size() < kDirectoryFlagsOffset + 2)
        return false;
    uint16_t flags = 0;
    std::memcpy(&flags, header.data() + kDirectoryFlagsOffset, 2);
    return (flags & kAutomaticTransactionsFlag) != 0;
}

bool StartEntryTransaction()
{
    if (CurrentDatabaseProcess().inTransaction || !EntryUsesTransactions())
        return true;
    return StartServerTransaction(/*exclusive=*/false) == 0;
}

void EndEntryTransaction(bool transactionAtStart, bool keep)
{
    if (transactionAtStart || !CurrentDatabaseProcess().inTransaction || !EntryUsesTransactions())
        return;
    if (keep) {
        InputRunState run;
        run.transactionAtStart = transactionAtStart;
        CommitTransactionIfStarted(run);
    } else
        // The server drops the transaction whatever it answers.
        (void)CancelServerTransaction();
}

int16_t RunRecordInput(const InputFormRequest& request, bool* accepted)
{
    *accepted = false;
    TableState* state = request.table > 0 ? GetTableState(request.table) : nullptr;
    if (state == nullptr || state->definition == nullptr)
        return kErrEntryNoTable;
    bool readOnly = false;
    if (request.newRecord && request.preparedNewRecord) {
        if (state->loaded == 0 || state->record == nullptr || state->recordNumber != kNewRecord)
            return kErrEntryNoRecord;
    } else if (request.newRecord) {
        const DatabaseProcess& process = CurrentDatabaseProcess();
        if (!LoadCurrentRecord(kNewRecord, request.table, process.allManyToOne, process.allOneToMany))
            return kErrEntryNoRecord;
    } else if (request.position >= 0) {
        if (!LoadPositionForEntry(request.table, request.position, request.modifiable, &readOnly))
            return kErrEntryNoRecord;
    } else if (state->record == nullptr || state->recordNumber < 0) {
        return kErrEntryNoRecord;
    }
    const bool modificationAllowed =
        request.modifiable && !readOnly && state->readOnly == 0 && state->tableReadOnly == 0;
    auto context = std::make_unique<saisierec>(request.table, request.newRecord, modificationAllowed);
    saisierec* entry = context.get();
    entry->SetScrollBars(request.scrollBars);
    const int16_t form = request.form > 0 ? request.form : state->inputForm.IndexInList() > 0 ? state->inputForm.IndexInList() : int16_t(1);
    if (!entry->LoadForm(form)) {
        if (request.newRecord)
            UnloadCurrentRecord(request.table);
        // The user is told why nothing is shown; the method learns it from OK.
        TellFormNotShown(request.table);
        return kErrEntryNoForm;
    }
    int16_t error = 0;
    const bool strip = request.navigator || (request.navigatorWithoutButtons && !entry->HasOwnEntryButtons());
    std::unique_ptr<VFormWindow> window = strip
        ? VFormWindow::ShowWithNavigator(std::move(context), TableTitle(request.table), &error)
        : VFormWindow::Show(std::move(context), TableTitle(request.table), &error);
    if (window == nullptr) {
        if (request.newRecord)
            UnloadCurrentRecord(request.table);
        return kErrEntryNoWindow;
    }
    // The window is the process's: the keys typed while it is in front
    // come to this process's queue. It is registered before anything waits
    // for the server (the tables entered are sent just below): the
    // activation change its showing made is handed out meanwhile, and the
    // window under it hears its deactivation only while this one counts
    // as the front document window.
    NewProcessWindow(window->Window());
    CurrentInputContextScope scope(entry);
    const EnteredTableScope entered(*entry);
    InputRunState run;
    run.context = entry;
    run.transactionAtStart = CurrentDatabaseProcess().inTransaction;
    run.record = state->recordNumber;
    run.table = request.table;
    run.modifiable = request.modifiable;
    const bool transactionAtStart = run.transactionAtStart;
    BringFormWindowToFront(*entry);
    entry->Start();
    window->Draw();
    CurrentInputFormDelegate().EntryReady(request.table);

    for (;;) {
        RunEntryEvents(*entry, *window);
        if (entry->CancelRequested()) {
            // A cancel (a deletion too) ends the entry unaccepted, whatever
            // the records before it became. A deletion never comes here
            // without the right to modify: the delete action refuses it
            // before it ends anything, and the input goes on.
            *accepted = false;
            if (entry->PostAction() == kPostActionDelete && entry->ModificationAllowed()
                && state->recordNumber >= 0) {
                // The record goes from the server; the selection follows.
                const int32_t position = state->selectionPosition;
                // A refusal (a locked record) is shown by the request.
                (void)DeleteRecordOnServer(request.table, state->recordNumber, /*current=*/true);
                state->selectionPosition = std::clamp(position, 0, std::max(0, state->selectionSize - 1));
            } else {
                DropEntryRecord(request, *state);
            }
            EndEntryTransaction(transactionAtStart, /*keep=*/false);
            break;
        }
        SaveInputRecord(run);
        if (!run.saved) {
            // A record the form's methods rejected, or one the server did
            // not save (an error, or a new record that stays new), keeps the
            // input open with what was typed; the record loop's move is not
            // made.
            entry->ResumeAfterRejection();
            window->Draw();
            continue;
        }
        *accepted = true;
        const int32_t next = LoopPosition(entry->PostAction(), *state);
        if (next < 0 || entry->IsNewRecord())
            break;
        if (!LoadInputRecord(run, next))
            break;
        window->Draw();
    }
    // An entry that ended otherwise keeps nothing of its transaction.
    EndEntryTransaction(transactionAtStart, /*keep=*/false);
    entry->Close();
    ForgetWindow(window->Window());
    window.reset();
    return 0;
}

int16_t RunExampleForm(int16_t table, uint8_t option, ExampleEntries* entries, bool* accepted)
{
    *accepted = false;
    std::map<int16_t, std::string> shown = std::move(entries->texts);
    *entries = ExampleEntries{};
    TableState* state = table > 0 ? GetTableState(table) : nullptr;
    if (state == nullptr || state->definition == nullptr)
        return kErrEntryNoTable;
    // The form shows an empty record, the query's (a new one, never
    // saved); the current record comes back afterwards.
    const int32_t before = state->loaded != 0 ? state->recordNumber : kNoRecord;
    const int32_t position = state->selectionPosition;
    const auto restore = [&] {
        UnloadCurrentRecord(table);
        if (before >= 0) {
            (void)MakeRecordCurrent(before, table, false);   // a failed load is reported by the load
            state->selectionPosition = position;
        }
    };
    if (!LoadCurrentRecord(kNewRecord, table, /*manyToOne=*/false, /*oneToMany=*/false))
        return kErrEntryNoRecord;
    auto context = std::make_unique<saisierec>(table, /*newRecord=*/false, /*modificationAllowed=*/true);
    saisierec* entry = context.get();
    entry->SetQueryByExample(option);
    entry->SetExamples(std::move(shown));
    const int16_t form = state->inputForm.IndexInList() > 0 ? state->inputForm.IndexInList() : int16_t(1);
    if (!entry->LoadForm(form)) {
        restore();
        TellFormNotShown(table);
        return kErrEntryNoForm;
    }
    int16_t error = 0;
    // The process's window shows the form when the process has one that no
    // form of it shows already; else the form gets a window of its own.
    WindowPtr own = ProcessCurrentWindow();
    if (own != nullptr && InputContextOfWindow(own) != nullptr)
        own = nullptr;
    std::unique_ptr<VFormWindow> window = own != nullptr
        ? VFormWindow::ShowWithNavigatorIn(std::move(context), own, TableTitle(table), &error)
        : VFormWindow::ShowWithNavigator(std::move(context), TableTitle(table), &error);
    if (window == nullptr) {
        restore();
        return kErrEntryNoWindow;
    }
    CurrentInputContextScope scope(entry);
    NewProcessWindow(window->Window());
    BringFormWindowToFront(*entry);
    entry->Start();
    window->Draw();
    CurrentInputFormDelegate().EntryReady(table);
    RunEntryEvents(*entry, *window);
    *accepted = !entry->CancelRequested();
    if (*accepted) {
        entries->texts = entry->Examples();
        entries->booleans = entry->ExampleBooleans();
    }
    entry->Close();
    // The process's window stays the process's.
    if (window->OwnsWindow())
        ForgetWindow(window->Window());
    window.reset();
    restore();
    return 0;
}

int16_t RunDialogForm(int16_t table, int16_t form, bool* accepted)
{
    *accepted = false;
    TableState* state = table > 0 ? GetTableState(table) : nullptr;
    if (state == nullptr || state->definition == nullptr)
        return kErrEntryNoTable;
    // The fields show the current record as it is; what is typed goes to
    // the form's variables (and to the fields of a record that is loaded),
    // and nothing is saved.
    auto context = std::make_unique<saisierec>(table, /*newRecord=*/false, /*modificationAllowed=*/true);
    saisierec* entry = context.get();
    entry->SetDialog(true);
    if (!entry->LoadForm(form > 0 ? form : int16_t(1))) {
        TellFormNotShown(table);
        return kErrEntryNoForm;
    }
    int16_t error = 0;
    const bool strip = !entry->HasOwnEntryButtons();
    std::unique_ptr<VFormWindow> window = strip
        ? VFormWindow::ShowWithNavigator(std::move(context), TableTitle(table), &error)
        : VFormWindow::Show(std::move(context), TableTitle(table), &error);
    if (window == nullptr)
        return kErrEntryNoWindow;
    CurrentInputContextScope scope(entry);
    NewProcessWindow(window->Window());
    BringFormWindowToFront(*entry);
    entry->Start();
    window->Draw();
    CurrentInputFormDelegate().EntryReady(table);
    RunEntryEvents(*entry, *window);
    *accepted = !entry->CancelRequested();
    entry->Close();
    ForgetWindow(window->Window());
    window.reset();
    return 0;
}
