// The loop that runs a list form, and the records opened from it.
#include "forms/runtime/ListFormRunner.h"

#include "forms/runtime/FormDragDrop.h"

#include "forms/runtime/EntryMenus.h"
#include "forms/runtime/FormEvents.h"
#include "forms/runtime/FormScroller.h"
#include "forms/runtime/FormWindow.h"
#include "forms/runtime/InputContext.h"
#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/SubrecordEntry.h"
#include "forms/runtime/ListFormContext.h"
#include "forms/runtime/VFormObject.h"

#include "structure/FormObjects.h"

#include "process/LanguageProcess.h"
#include "process/ProcessEvents.h"
#include "process/ProcessScheduler.h"
#include "process/ShellSession.h"
#include "process/WindowTable.h"

#include "db/SelectionCache.h"
#include "db/TableState.h"
#include "db/UserSets.h"

#include "structure/OpenStructure.h"

#include "protocol/StructureFormat.h"
#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbTime.h"
#include "platform/toolbox/TbEvents.h"
#include "platform/toolbox/TbSystem.h"
#include "platform/toolbox/TbWindowTracking.h"
#include "platform/toolbox/TbWindows.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The keys of a list (characters of the toolbox key events).
constexpr uint8_t kKeyHome = 1;
constexpr uint8_t kKeyEnter = 3;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyEnd = 4;
constexpr uint8_t kKeyPageUp = 11;
constexpr uint8_t kKeyPageDown = 12;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kKeyEscape = 27;
constexpr uint8_t kKeyUp = 30;
constexpr uint8_t kKeyDown = 31;

std::string TableTitle(int16_t table)
{
    return TableWindowTitle(table);
}

// The state of one run: the list, its window, and the last click (for
// double clicks).
struct ListRun {
    VFormListContext* list = nullptr;
    // The same context as the input context it is as well: the records
    // opened from the list are loaded through it.
    saisierec_list* input = nullptr;
    VFormWindow* window = nullptr;
    bool modifiable = false;
    // The process that shows the list.
    int16_t process = 0;
    bool ended = false;
    bool cancelled = false;
    int32_t lastClickRow = -1;
    uint32_t lastClickWhen = 0;
    // A single click on a cell of the current row, kept until it cannot
    // become a double click: it then types into the cell.
    // The thumb of the list's bar is held: it follows the pointer.
    bool thumbHeld = false;
    bool deferred = false;
    int32_t deferredRow = -1;
    Point deferredWhere{};   // in the window
    uint32_t deferredWhen = 0;
};

// The click kept on a cell of the current row types into the cell once
// the double-click time passed or the mouse moved away from it.
void ReplayDeferredClick(ListRun& run);

// The last click's row when it fell below the last record.
constexpr int32_t kBelowRowsClick = -2;

// The lists running, each with the process that shows it, the innermost
// of a process last. Processes take turns: a list of one process must
// never be the one another process's commands end.
std::vector<ListRun*> sRunningLists;

// The calling process's innermost list; null when it shows none.
ListRun* CurrentProcessList()
{
    const int16_t process = CurrentProcessNumber();
    for (auto it = sRunningLists.rbegin(); it != sRunningLists.rend(); ++it)
        if ((*it)->process == process)
            return *it;
    return nullptr;
}

// Keeps the run among the running lists for its length; the runs of other
// processes may start and end in between, in any order.
class RunningListScope {
public:
    explicit RunningListScope(ListRun* run) : fRun(run) { sRunningLists.push_back(run); }
    ~RunningListScope()
    {
        const auto it = std::find(sRunningLists.rbegin(), sRunningLists.rend(), fRun);
        if (it != sRunningLists.rend())
            sRunningLists.erase(std::next(it).base());
    }
    RunningListScope(const RunningListScope&) = delete;
    RunningListScope& operator=(const RunningListScope&) = delete;

private:
    ListRun* fRun;
};

// The row's record in the table's input form; the list shows what came of
// it and the record goes (its lock with it).
void OpenRow(ListRun& run, int32_t row)
{
    VFormListContext& list = *run.list;
    list.SelectRow(row);
    NestedEntryRequest request;
    request.table = list.TableNumber();
    request.modifiable = run.modifiable;
    // The row's record is the table's current one for the entry (with its
    // lock when the list's records may be modified); one another user
    // holds is entered read-only after the in-use alert.
    bool busy = false;
    if (run.input->LoadRowForInput(row, run.modifiable, &busy)) {
        if (run.modifiable && busy)
            if (const TableState* state = GetTableState(request.table))
                CurrentInputFormDelegate().RecordInUseAlert(request.table, state->recordNumber);
        bool accepted = false;
        (void)OpenNestedEntry(request, &accepted);   // the list shows what the entry left
    }
    // The list's window is the process's front window again.
    BringFormWindowToFront(list);
    (void)list.SyncWithSelection();   // the rows follow; nothing else depends on it
    if (TableState* state = GetTableState(request.table); state != nullptr && state->selectionPosition >= 0)
        list.SelectRow(state->selectionPosition);
    list.InvalidateList();
}

// A new record of the table in its input form (the list's add action):
// once saved, the list's selection takes it as its last row, made current;
// a cancelled entry leaves the list as it was.
void AddRow(ListRun& run)
{
    VFormListContext& list = *run.list;
    const int16_t table = list.TableNumber();
    UnloadCurrentRecord(table);
    // The entry makes the saved record the whole selection: the list's is
    // set aside meanwhile.
    const int32_t kept = PushTempSelection(table);
    NestedEntryRequest request;
    request.table = table;
    request.newRecord = true;
    // The new record is made through the list, whose form hears of it.
    request.preparedNewRecord = true;
    bool accepted = false;
    int32_t added = kNoRecord;
    if (run.input->NewRecordForInput())
        (void)OpenNestedEntry(request, &accepted, &added);   // the list shows what the entry left
    TableState* state = GetTableState(table);
    if (kept >= 0 && PopTempSelection(kept) == table && added >= 0) {
        const int32_t last = state->selectionSize;
        TruncateSelection(table, last + 1);
        SetSelectedRecordNumber(last, table, added);
        SyncSelectionStates(table);
    }
    BringFormWindowToFront(list);
    (void)list.SyncWithSelection();   // the rows follow; nothing else depends on it
    if (added >= 0 && state != nullptr && state->selectionSize > 0) {
        list.SelectRow(state->selectionSize - 1);
        list.ScrollToRow(state->selectionSize - list.PageRows());
    }
    list.InvalidateList();
}

// Every row highlighted (the Edit menu's Select all): the form hears that
// the highlight changed, then the click.
void SelectAllRows(ListRun& run)
{
    if (!run.list->SelectAll())
        return;   // a refused cell, or a list that highlights one row
    // Notices: the methods' answers stop nothing here.
    (void)run.input->Executor().ExecuteFormEvent(kFormEventSelectionChange, 0, nullptr, nullptr, true);   // a notice
    (void)run.input->Executor().ExecuteFormEvent(kFormEventClick, 0, nullptr, nullptr, true);   // a notice
}

// A command chosen in the menus while the list shows (a click in the menu
// bar or a command key): the current row is the table's position in its
// selection while the command runs, so that an item's method acts on that
// record; the list then follows what the command left of the selection.
void HandleMenu(ListRun& run, const TbEventRecord& event)
{
    EntryMenuDelegate& menus = CurrentEntryMenuDelegate();
    const int32_t command = menus.MenuCommandForEvent(event);
    VFormListContext& list = *run.list;
    // The Edit menu's Select all key (the command key and A) is the
    // entry's own, as in an input form: every row highlighted.
    const auto character = uint8_t(event.message & 0xFF);
    if (command == 0 && event.what == kTbKeyDownEvent && (character == 'a' || character == 'A')
        && (event.modifiers & kTbShiftKeyModifier) == 0) {
        run.deferred = false;
        SelectAllRows(run);
        return;
    }
    if (command == 0)
        return;
    // An item that carries the add action (in its own form, or the
    // subform's add, which a list without entry in its rows does in the
    // input form too) adds a record to the list.
    bool hasMethod = false;
    const int16_t action = menus.ItemAction(command, &hasMethod);
    run.deferred = false;
    // The cell typed into is kept first; one that refuses its text keeps
    // the typing and the command waits.
    (void)list.PrepareForAction(1);   // the list answers true; a refusal shows in IsEditingRow
    if (list.IsEditingRow())
        return;
    if (!hasMethod && action == kActionAddInList && list.EnterableInList()) {
        (void)list.AddRecordInList();   // a record that could not be added leaves the list as it was
        return;
    }
    if (!hasMethod && action == kActionEditInList && list.EnterableInList()) {
        (void)list.EditRowAt(0);   // a row that takes no typing stays current
        return;
    }
    if (!hasMethod && action == kActionSelectAll) {
        SelectAllRows(run);
        return;
    }
    if (!hasMethod && (action == kActionAddSubrecord || action == kActionAddInOwnForm)) {
        if (run.modifiable)
            AddRow(run);
        return;
    }
    const int16_t table = list.TableNumber();
    if (TableState* state = GetTableState(table); state != nullptr && list.CurrentRow() >= 0) {
        UnloadCurrentRecord(table);
        state->selectionPosition = list.CurrentRow();
    }
    menus.PerformCommand(command);
    BringFormWindowToFront(list);
    (void)list.SyncWithSelection();   // the rows follow; nothing else depends on it
    list.InvalidateList();
}

void HandleKey(ListRun& run, uint8_t character, uint16_t modifiers)
{
    VFormListContext& list = *run.list;
    if ((modifiers & kTbCommandKeyModifier) != 0)
        return;   // the menus' keys
    // A kept click that can no longer become a double click types into its
    // cell before the key goes there; otherwise the key drops it.
    ReplayDeferredClick(run);
    run.deferred = false;
    // A cell typed into takes the keys.
    if (list.IsEditingRow() && list.HandleCellKey(character, modifiers))
        return;
    const int32_t current = list.CurrentRow();
    // In a list typed into in place, Return, Enter and Tab type into the
    // current row's cells.
    if (list.EnterableInList()
        && (character == kKeyReturn || character == kKeyEnter || character == kKeyTab) && list.RecordCount() > 0) {
        (void)list.EditRowAt(0);   // a row that takes no typing stays current
        return;
    }
    switch (character) {
    case kKeyEscape:
        run.ended = true;
        run.cancelled = true;
        break;
    case kKeyReturn:
    case kKeyEnter:
        if (current >= 0)
            OpenRow(run, current);
        break;
    case kKeyUp:
    case kKeyDown:
        // A row typed into that refuses its text keeps the typing.
        (void)list.MoveHighlightByKey(character == kKeyDown, (modifiers & kTbShiftKeyModifier) != 0);
        break;
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyHome:
    case kKeyEnd: {
        // These scroll the rows (a page, or to either end) and leave the
        // highlight where it is; the row typed into is left first, and one
        // that refuses its text keeps the rows where they are.
        (void)list.PrepareForAction(1);   // the list answers true; a refusal shows in IsEditingRow
        if (list.IsEditingRow())
            break;
        const int32_t page = list.PageRows();
        list.ScrollToRow(character == kKeyHome     ? 0
                : character == kKeyEnd             ? list.RecordCount()
                : character == kKeyPageUp          ? list.TopRow() - page
                                                   : list.TopRow() + page);
        break;
    }
    default:
        break;
    }
}

// A click on an active object outside the rows (a button or another
// control of the header or the footer, not one typed into) runs as an
// input form's click does, through the list's input part: the control
// follows the press, and its method and its button's standard action run;
// the accept and cancel buttons end the list. False when no such object
// is under the point.
bool ClickOutsideRows(ListRun& run, Point local, const TbEventRecord& event)
{
    VFormObject* object = run.list->FindObjectAt(local, /*activeOnly=*/true);
    if (object == nullptr || object->Description() == nullptr
        || object->Description()->kind != FormObjectKind::kActive || object->IsInRowArea(/*partly=*/true)
        || run.list->IsObjectEnterable(object->Description(), kFocusModeClick))
        return false;
    // Taken or not, the click is spent.
    (void)run.input->HandleClick(local, event.modifiers, event.when);
    if (run.input->EndRequested()) {
        run.ended = true;
        run.cancelled = run.input->CancelRequested();
    }
    return true;
}

// What a click on a row may change of the list's highlight: its current
// row and the table's highlighted records.
struct RowSelectionMark {
    int32_t currentRow = -1;
    std::vector<int32_t> highlighted;
    bool operator!=(const RowSelectionMark& other) const
    {
        return currentRow != other.currentRow || highlighted != other.highlighted;
    }
};

RowSelectionMark MarkOfSelection(const VFormListContext& list)
{
    RowSelectionMark mark;
    mark.currentRow = list.CurrentRow();
    if (const TableState* state = GetTableState(list.TableNumber()); state != nullptr && state->userSet)
        for (int32_t record = state->userSet->NextMember(0, true); record >= 0;
             record = state->userSet->NextMember(record + 1, true))
            mark.highlighted.push_back(record);
    return mark;
}

void HandleMouseDown(ListRun& run, const TbEventRecord& event)
{
    WindowPtr window = nullptr;
    const int16_t part = TbFindWindow(event.where, &window);
    if (part == kTbInMenuBar) {
        HandleMenu(run, event);
        return;
    }
    if (window == nullptr || window != run.window->Window())
        return;
    if (part == kTbInGoAway) {
        if (TbTrackGoAway(window, event.where)) {
            // The row typed into is kept first; a refusal keeps the list.
            run.list->ValidatePendingEdit();
            if (run.list->IsEditingRow())
                return;
            run.ended = true;
            run.cancelled = true;
        }
        return;
    }
    if (part != kTbInContent && part != kTbInGrow)
        return;
    TbSetPort(TbGetWindowPort(window));
    Point local = event.where;
    TbGlobalToLocal(&local);
    VFormListContext& list = *run.list;
    // The list's own bar, down to its arrow in the window's corner, is
    // tracked as an input form's: the input part follows its thumb.
    bool verticalBar = false;
    if (list.Scroller() != nullptr && list.Scroller()->HitTest(local, &verticalBar)) {
        run.deferred = false;
        run.lastClickRow = -1;
        (void)run.input->HandleScrollBarPress(local);   // a bar that cannot scroll takes the press all the same
        run.thumbHeld = list.Scroller()->PartAt(local, verticalBar) == kScrollPartThumb;
        return;
    }
    if (part != kTbInContent)
        return;
    // The loop takes the selection's and the highlight's changes after
    // every event (a method's, which are the only ones a process's list
    // meets), so the rows under this press are those the user saw: the
    // press is not spent on drawing them again.
    const int32_t row = list.RowAt(local);
    // A kept click that can no longer become a double click types into
    // its cell first.
    ReplayDeferredClick(run);
    run.deferred = false;
    // A click on the cell typed into goes on typing there; on another cell
    // of that row it types there; elsewhere the typing ends first (a cell
    // that refuses its text keeps it, and the click is spent).
    if (list.IsEditingRow()) {
        if (row == list.EditedRow()) {
            if (FormObject* cell = list.CellAt(local, row)) {
                (void)list.EditCell(row, cell);   // a refused cell stays as it was
                return;
            }
        }
        if (!list.EndListRowEditing(true) && list.IsEditingRow())
            return;
    }
    if (row < 0 && TbPtInRect(local, list.RowsRect())) {
        // Below the last record: no row stays highlighted (the form hears
        // that the highlight changed), then the form hears the click, or
        // the double click (a list display does nothing more for one).
        const bool doubleClick =
            run.lastClickRow == kBelowRowsClick && event.when - run.lastClickWhen <= TbGetDoubleClickTime();
        run.lastClickRow = doubleClick ? -1 : kBelowRowsClick;
        run.lastClickWhen = event.when;
        if (list.UnhighlightAll())
            (void)run.input->Executor().ExecuteFormEvent(kFormEventSelectionChange, 0, nullptr, nullptr, true);   // a notice
        (void)run.input->Executor().ExecuteFormEvent(doubleClick ? kFormEventDoubleClick : kFormEventClick, 0, nullptr,
            nullptr, true);   // a notice
        return;
    }
    if (row < 0) {
        run.lastClickRow = -1;
        (void)ClickOutsideRows(run, local, event);   // a click on nothing does nothing
        return;
    }
    const bool doubleClick =
        row == run.lastClickRow && event.when - run.lastClickWhen <= TbGetDoubleClickTime();
    run.lastClickRow = doubleClick ? -1 : row;
    run.lastClickWhen = event.when;
    const bool plain = (event.modifiers & (kTbCommandKeyModifier | kTbShiftKeyModifier)) == 0;
    if (doubleClick) {
        // The form hears the double click on the row first (as a click
        // when it takes clicks only); the row's record opens after.
        (void)run.input->Executor().ExecuteFormEvent(kFormEventDoubleClick, 0, nullptr, nullptr, true);   // a notice
        if (!run.ended && !run.input->EndRequested())
            OpenRow(run, row);
    } else if (plain && row == list.CurrentRow() && list.CellAt(local, row) != nullptr) {
        // A click on a cell of the current row types into it once it
        // cannot become a double click.
        run.deferred = true;
        run.deferredRow = row;
        run.deferredWhere = local;
        run.deferredWhen = event.when;
    } else {
        const RowSelectionMark before = MarkOfSelection(list);
        list.ClickRow(row, (event.modifiers & kTbCommandKeyModifier) != 0,
            (event.modifiers & kTbShiftKeyModifier) != 0);
        // The form hears that the highlight changed, then, always, the click.
        if (MarkOfSelection(list) != before)
            (void)run.input->Executor().ExecuteFormEvent(kFormEventSelectionChange, 0, nullptr, nullptr, true);
        (void)run.input->Executor().ExecuteFormEvent(kFormEventClick, 0, nullptr, nullptr, true);   // notices
    }
}

void ReplayDeferredClick(ListRun& run)
{
    if (!run.deferred)
        return;
    TbSetPort(TbGetWindowPort(run.window->Window()));
    Point mouse{};
    TbGetMouse(&mouse);
    if (TbTickCount() - run.deferredWhen <= TbGetDoubleClickTime() && mouse.h == run.deferredWhere.h
        && mouse.v == run.deferredWhere.v)
        return;
    run.deferred = false;
    VFormListContext& list = *run.list;
    if (FormObject* cell = list.CellAt(run.deferredWhere, run.deferredRow))
        (void)list.EditCell(run.deferredRow, cell);   // a row that takes no typing stays current
}

// While the thumb of the list's bar is held, the pointer's moves scroll
// the rows to where it is dragged, up to the release. False for an event
// that is not such a move.
bool FollowBarThumb(ListRun& run, const TbEventRecord& event)
{
    if (!run.thumbHeld
        || (event.what == kTbOSEvent && (event.message & 0xFF000000u) != kTbMouseMovedMessage))
        return false;
    TbSetPort(TbGetWindowPort(run.window->Window()));
    Point local = event.where;
    TbGlobalToLocal(&local);
    const bool down = event.what == kTbOSEvent && (event.modifiers & kTbButtonUpModifier) == 0;
    run.thumbHeld = run.input->TrackBarDrag(local, down) && down;
    return true;
}

// A turn of the wheel over the list's window scrolls its rows, a notch a
// row (a turn of less than a notch a row all the same), through its bar;
// the row typed into is kept first (one that refuses its text stops the
// scroll). False when the turn is not over the list.
bool HandleWheel(ListRun& run, const TbEventRecord& event)
{
    WindowPtr window = nullptr;
    if (TbFindWindow(event.where, &window) != kTbInContent || window != run.window->Window())
        return false;
    const int32_t delta = int16_t(event.message & 0xFFFF);
    if (delta == 0)
        return false;
    VFormListContext& list = *run.list;
    run.deferred = false;
    (void)list.PrepareForAction(1);   // the list answers true; a refusal shows in IsEditingRow
    if (list.IsEditingRow())
        return true;
    TbSetPort(TbGetWindowPort(window));
    const int32_t notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
    if (list.Scroller() == nullptr || !list.Scroller()->HandleWheel(list, notches))
        list.SetVScroll(list.VScroll() - notches * list.GetVerticalScrollStep(), /*redrawNow=*/false);
    return true;
}

// The list part's share of the input dispatch: the row keys and presses
// of the running list.
class ListEvents final : public saisierec_list::ListEventHandler {
public:
    explicit ListEvents(ListRun& run) : fRun(run) {}
    bool HandleListEvent(const TbEventRecord& event) override
    {
        if (event.what == kTbMouseDownEvent)
            HandleMouseDown(fRun, event);
        else if ((event.modifiers & kTbCommandKeyModifier) != 0 && event.what == kTbKeyDownEvent)
            HandleMenu(fRun, event);
        else
            HandleKey(fRun, uint8_t(event.message & 0xFF), event.modifiers);
        return true;
    }

private:
    ListRun& fRun;
};

} // namespace

bool EndCurrentList(bool accepted)
{
    ListRun* run = CurrentProcessList();
    if (run == nullptr)
        return false;
    run->ended = true;
    run->cancelled = !accepted;
    return true;
}

VFormListContext* CurrentListForm()
{
    ListRun* run = CurrentProcessList();
    return run != nullptr ? run->list : nullptr;
}

int16_t FindListForm(int16_t table)
{
    VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return 0;
    const VFormList* forms = structure->TableDef(table)->Forms();
    for (int16_t i = 1; forms != nullptr && i <= forms->CountForms(); ++i) {
        const uint8_t* entry = forms->EntryAt(i);
        int16_t header = 0;
        int16_t detail = 0;
        std::memcpy(&header, entry + kFormEntryListLines + 2, 2);
        std::memcpy(&detail, entry + kFormEntryListLines + 4, 2);
        if (detail > header)
            return i;
    }
    return 0;
}

int16_t RunListForm(const ListFormRequest& request, bool* accepted)
{
    *accepted = false;
    TableState* state = request.table > 0 ? GetTableState(request.table) : nullptr;
    if (state == nullptr || state->definition == nullptr)
        return kErrEntryNoTable;
    if (!request.alwaysList && state->selectionSize == 1) {
        // One record: its input form at once.
        InputFormRequest input;
        input.table = request.table;
        input.position = 0;
        input.modifiable = request.modifiable;
        input.navigatorWithoutButtons = true;
        const int16_t error = RunRecordInput(input, accepted);
        UnloadCurrentRecord(request.table);
        return error;
    }
    // The output form a method chose, else the table's first list form.
    const TableState* chosen = GetTableState(request.table);
    auto context = std::make_unique<saisierec_list>(request.table, request.modifiable);
    saisierec_list* input = context.get();
    VFormListContext* list = input;
    const int16_t chosenForm = chosen != nullptr ? chosen->outputForm.IndexInList() : int16_t(0);
    const bool loaded = chosenForm > 0 && list->LoadListForm(chosenForm);
    const int16_t position = loaded ? chosenForm : FindListForm(request.table);
    if (position == 0 || (!loaded && !list->LoadListForm(position))) {
        TellFormNotShown(request.table);
        return kErrListNoForm;
    }
    int16_t error = 0;
    std::unique_ptr<VFormWindow> window = VFormWindow::Show(std::move(context), TableTitle(request.table), &error);
    if (window == nullptr)
        return kErrEntryNoWindow;
    // The list's own vertical bar stands right of its rows: the window
    // widens by it.
    list->SetScroller(std::make_unique<VFormScroller>(/*vertical=*/true, /*horizontal=*/false, /*visible=*/true));
    TbSizeWindow(window->Window(), int16_t(window->Width() + list->GetVScrollBarWidth()), int16_t(window->Height()),
        /*update=*/true);
    NewProcessWindow(window->Window());
    BringFormWindowToFront(*list);
    // The list is the process's current input context while it shows (its
    // load event included): the commands that act on the form shown act on
    // it.
    const CurrentInputContextScope current(input);
    // The form's own menu bar shows while the list does.
    FormMenuBarState menuBar;
    InstallFormMenuBar(list->MenuBar(), window->Window(), &menuBar);
    list->BroadcastEvent(kFormEventLoad, false);
    // The plug-in areas outside the rows are there while the list shows;
    // those of the rows come and go with each row drawn.
    list->InitPluginAreas(0);
    window->Draw();
    // The list takes drops from the moment it shows.
    RegisterDropReceiver(*list);
    // The list is shown and waits for input.
    CurrentInputFormDelegate().EntryReady(request.table);

    ListRun run;
    ListEvents events(run);
    input->SetListEventHandler(&events);
    run.list = list;
    run.input = input;
    run.window = window.get();
    run.modifiable = request.modifiable;
    run.process = CurrentProcessNumber();
    list->SetEnterableInList(request.enterableInList && request.modifiable);
    list->SetHighlightMode(request.highlightMode);
    // Rows typed into change their records inside a transaction of the
    // process under the structure's option; each was accepted as its cell
    // was left, so the list's end validates it.
    const bool transactionAtStart = CurrentDatabaseProcess().inTransaction;
    const RunningListScope running(&run);
    while (!run.ended) {
        if (QuitRequested) {
            run.cancelled = true;
            break;
        }
        // Another process called this one's forms, and the form's timer.
        if (TakeOutsideCall())
            input->HandleOutsideCall();
        if (list->TakeTimer(TbTickCount()))
            input->RunTimerEvent();
        if (run.ended)
            break;   // the method ended the list
        // A drop a drag left runs before the next event.
        (void)RunPendingDrop(*list);   // the loop goes on either way
        TbEventRecord event{};
        if (WaitForFormEvent(*list, &event, GetEventWaitTicks(*list))) {
            switch (event.what) {
            case kTbKeyDownEvent:
            case kTbAutoKeyEvent:
            case kTbMouseDownEvent:
                // The input dispatch hands them to the list part (below).
                (void)input->HandleInputFormEvent(event);   // an event nothing took is spent
                break;
            case kTbMouseUpEvent:
            case kTbOSEvent:
                (void)FollowBarThumb(run, event);   // a move with no thumb held is no one's here
                break;
            case kTbWheelEvent:
                (void)HandleWheel(run, event);   // a turn away from the list does nothing
                break;
            case kTbActivateEvent:
                // The form hears its window's activation.
                (void)input->HandleInputFormEvent(event);   // the activation is no one's alone
                break;
            case kTbUpdateEvent:
                if (TbWindowFromNumber(event.message) == window->Window()) {
                    // What the update holds is drawn, and taken out of the
                    // window as the drawing starts: a drawing that waits for
                    // the server lets other processes run, and a region
                    // still there would come back as another update, each
                    // drawing the whole list again while the server is slow.
                    (void)list->DrawPendingUpdate();   // an update already drawn leaves nothing
                } else if (WindowPtr other = TbWindowFromNumber(event.message)) {
                    // The list is in front; the others are drawn once it goes.
                    TbBeginUpdate(other);
                    TbEndUpdate(other);
                }
                break;
            default:
                break;
            }
        }
        // A command that ended the process's current input context ends the
        // list.
        if (!run.ended && input->EndRequested()) {
            run.ended = true;
            run.cancelled = input->CancelRequested();
        }
        if (!run.ended)
            ReplayDeferredClick(run);
        if (!run.ended) {
            // A method may have changed the selection or the highlighted records.
            (void)list->SyncWithSelection();
            list->DrawPendingUpdate();
            TbWindowDrawn(window->Window());
        }
    }
    // The cell typed into is kept (a refused one is dropped: the list ends).
    if (!list->EndListRowEditing(true))
        (void)list->EndListRowEditing(false);
    EndEntryTransaction(transactionAtStart, /*keep=*/true);
    ForgetDropReceiver(*list);
    list->ReleasePluginAreas(0);
    list->BroadcastEvent(kFormEventUnload, false);
    RemoveFormMenuBar(&menuBar);
    ForgetWindow(window->Window());
    window.reset();
    *accepted = !run.cancelled;
    return 0;
}
