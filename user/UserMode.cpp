#include "user/UserMode.h"

#include "user/AboutCommand.h"
#include "user/DatabaseSwitch.h"
#include "user/ChoosePrintForm.h"
#include "user/EditorDialogSupport.h"
#include "user/FormPrinting.h"
#include "user/FormulaEditor.h"
#include "user/LabelEditor.h"
#include "user/LabelPrinting.h"
#include "user/PrintJobs.h"
#include "user/QueryEditor.h"
#include "user/TableListPalette.h"
#include "user/ToolbarOrHelpEvent.h"

#include "app/shell/ApplicationEnvironment.h"
#include "app/shell/SessionLayers.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/StandardMenuBars.h"

#include "forms/runtime/InputFormRunner.h"
#include "forms/runtime/ListFormRunner.h"

#include "db/OrderBy.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"
#include "db/UserSets.h"
#include "db/session/UserRecordWindow.h"

#include "language/runtime/MethodNameTables.h"

#include "structure/OpenStructure.h"

#include "process/ProcessEvents.h"
#include "process/ShellSession.h"

#include "protocol/VFormList.h"
#include "protocol/VStructure.h"
#include "protocol/VTableDef.h"

#include "platform/toolbox/HookRegistry.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbTypes.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The loop's sleep between idle passes, in ticks.
constexpr int32_t kUserModeSleep = 5;

// The title's texts: before the selection's count, between the two counts.
constexpr int16_t kTitleCountList = 121;
constexpr int16_t kTitleCountItem = 1;
constexpr int16_t kTitleTotalList = 27;
constexpr int16_t kTitleTotalItem = 8;

struct UserModeState {
    int16_t table = 1;
    // The follow-up command a tool posted (menu, item; 0 when none).
    int16_t followMenu = 0;
    int16_t followItem = 0;
    // The table's total record count for the title (-1 unknown), and the
    // table it was counted for.
    int32_t total = -1;
    int16_t totalTable = 0;
    // Nesting of the guarded commands.
    int32_t guards = 0;
    // The application environment runs at the next idle pass.
    bool toApplication = false;
    std::string title;
};

UserModeState sState;
NullUserModeDelegate sNullDelegate;
UserModeDelegate* sDelegate = &sNullDelegate;

// Each routine of the delegate is listed with the program's delegate slots.
constexpr UserModeDelegate::Slot kSlots[] = {UserModeDelegate::Slot::kQuickReport, UserModeDelegate::Slot::kChart,
    UserModeDelegate::Slot::kExecuteMethod, UserModeDelegate::Slot::kOtherCommand,
    UserModeDelegate::Slot::kTitleChanged, UserModeDelegate::Slot::kPrinted, UserModeDelegate::Slot::kCommandEnded,
    UserModeDelegate::Slot::kToolSaid};
constexpr const char* kSlotNames[] = {"UserModeDelegate.quickReport", "UserModeDelegate.chart",
    "UserModeDelegate.executeMethod", "UserModeDelegate.otherCommand", "UserModeDelegate.titleChanged",
    "UserModeDelegate.printed", "UserModeDelegate.commandEnded", "UserModeDelegate.toolSaid"};
const bool kSlotsListed = RegisterDelegateSlots(kSlotNames, kSlots,
    [](const void* slot) { return sDelegate->Fills(*static_cast<const UserModeDelegate::Slot*>(slot)); });

int16_t TableCount()
{
    const VStructure* structure = OpenStructure();
    return structure != nullptr ? structure->CountTables() : int16_t(0);
}

std::string TableNameOf(int16_t table)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || table < 1 || table > structure->CountTables())
        return {};
    unsigned char name[32] = {};
    structure->TableName(table, name);
    return PascalText(name);
}

// The formula editor on the table, then the query by its formula or the
// formula applied to the selection; false when cancelled.
constexpr int16_t kFormulaToolQuery = 1;
constexpr int16_t kFormulaToolApply = 2;
bool RunFormulaTool(int16_t kind, int16_t table)
{
    return kind == kFormulaToolQuery ? QueryWithFormulaEditor(table, false) : ApplyFormulaWithEditor(table);
}

// A tool between these runs as one command: the title follows once the
// outermost ends.
void EnterUserModeCommand()
{
    ++sState.guards;
}

void LeaveUserModeCommand()
{
    if (--sState.guards == 0)
        (void)UpdateUserModeTitle(false);   // the title is shown; its text is not needed here
}

class CommandGuard {
public:
    CommandGuard() { EnterUserModeCommand(); }
    ~CommandGuard() { LeaveUserModeCommand(); }
    CommandGuard(const CommandGuard&) = delete;
    CommandGuard& operator=(const CommandGuard&) = delete;
};

// The name of the form the table prints its records with: the output form
// a method chose, else its first form with list lines; empty when none.
std::string OutputFormName(int16_t table)
{
    const VStructure* structure = OpenStructure();
    if (structure == nullptr || !structure->IsValidTable(table))
        return {};
    const VFormList* forms = structure->TableDef(table)->Forms();
    if (forms == nullptr)
        return {};
    int16_t position = 0;
    if (const TableState* state = GetTableState(table); state != nullptr)
        position = state->outputForm.IndexInList();
    if (position < 1 || position > forms->CountForms())
        position = FindListForm(table);
    if (position < 1)
        return {};
    unsigned char name[32] = {};
    forms->FormName(position, name);
    return PascalText(name);
}

// The query editor (Query > Query) or query by example in the table's
// input form (Query by Example, its second item and the third), whose
// form takes the option 1.
void RunQuery(int16_t table, bool byExample)
{
    // A ready query kept from before is released: the editor shows the
    // lines of the last accepted run.
    QueryMemory& memory = SessionQueryMemory(table);
    if (memory.count > 0)
        memory.count = int16_t(-memory.count);
    bool inSelection = false;
    (void)RunQueryEditor(table, byExample ? QueryEditorMode::kExample : QueryEditorMode::kDialog, &memory,
        &inSelection, /*exampleOption=*/byExample ? 1 : 0);   // cancelled or not, the title follows
}

void ShowAll(int16_t table)
{
    // A refused request leaves the selection as it was.
    (void)SelectAllRecords(table);
    UnloadCurrentRecord(table);
}

bool SessionEnding();

// Record entry in the table's input form, with the navigator strip: a new
// record, or the selection's record at the position. True when it was
// accepted.
bool RunEntry(int16_t table, bool newRecord)
{
    InputFormRequest request;
    request.table = table;
    request.newRecord = newRecord;
    request.navigator = true;
    if (!newRecord) {
        const TableState* state = GetTableState(table);
        if (state == nullptr || state->selectionSize <= 0) {
            ReportUserModeTool("record entry: no record to modify");
            return false;
        }
        request.position = std::clamp(state->selectionPosition, 0, state->selectionSize - 1);
    }
    bool accepted = false;
    const int16_t error = RunRecordInput(request, &accepted);
    ReportUserModeTool(error != 0 ? "record entry not shown (error " + std::to_string(error) + ")"
            : accepted           ? "record entry accepted"
                                 : "record entry cancelled");
    return error == 0 && accepted;
}

// The highlighted records become the selection; false when none are.
bool ShowSubset(int16_t table)
{
    static const unsigned char kSubset[] = "\x0b$UserSubset";
    const TableState* state = GetTableState(table);
    if (state == nullptr || !state->userSet || state->userSet->Count() == 0 || !CopyHighlightToSet(table, kSubset))
        return false;
    int16_t setTable = table;
    int32_t position = 0;
    const int16_t error = UseSet(kSubset, &setTable, &position);
    (void)ClearSet(kSubset);   // the selection holds the records now
    return error == 0;
}

bool RunLabels(int16_t table)
{
    if (!LabelEditor(table))
        return false;
    const LabelPrintResult result = PrintLabels(table, /*noDialogs=*/false, std::string());
    return result.error == 0 && !result.cancelled;
}

// The connection dialog chooses the server the session reopens on (the
// entry, run inside its command, is over when a command runs).
void RunDatabaseSwitch(int16_t mode)
{
    ReportUserModeTool(SwitchDatabase(mode) ? "database switch: the session reopens"
                                            : "database switch: nothing chosen");
}

// Runs one command; false for one the user environment does not know.
bool RunCommand(int32_t command, UserModeLoopState* state)
{
    const int16_t table = sState.table;
    const int16_t menu = int16_t(uint32_t(command) >> 16);
    const int16_t item = int16_t(command & 0xFFFF);
    if (HandleCommonMenuCommand(command))
        return true;
    switch (menu) {
    case 171:
        if (item == 2) {
            RunDatabaseSwitch(kSwitchToNewDatabase);
            return true;
        }
        return false;
    case 172:
        if (item == 1) {
            RunDatabaseSwitch(kSwitchToOpenDatabase);
            return true;
        }
        return false;
    case 181:
        if (item >= 1 && item <= 3) {
            CommandGuard guard;
            RunQuery(table, item != 1);
            return true;
        }
        if (item == 4) {
            CommandGuard guard;
            (void)RunFormulaTool(kFormulaToolQuery, table);   // cancelled: nothing changes
            return true;
        }
        return false;
    case 1700:
        if (item == 8) {
            OpenPrinter();
            (void)RunPrintJobDialog(false);   // the settings keep what was accepted
            ClosePrinter();
            return true;
        }
        if (item == 9) {
            CommandGuard guard;
            // The user picks the form first; a table without forms is told
            // so by the print.
            if (!ChooserForms(table).empty() && !ChoosePrintForm(table)) {
                sDelegate->Printed(table, std::string(), 0, 0, "no form chosen");
                return true;
            }
            (void)PrintUserModeRecords(table);   // what went wrong was said
            return true;
        }
        if (item == 11) {
            state->quit = true;
            return true;
        }
        return false;
    case 1800:
        if (item == 1 || item == 3) {
            // A new record, or the current one modified.
            CommandGuard guard;
            (void)RunEntry(table, item == 1);   // what became of it was said
            return true;
        }
        if (item == 2) {
            // New records one after another: each one saved opens the
            // next, until one is cancelled (or not shown).
            CommandGuard guard;
            while (RunEntry(table, true) && !SessionEnding()) {
            }
            return true;
        }
        if (item == 5) {
            CommandGuard guard;
            ShowAll(table);
            return true;
        }
        if (item == 6) {
            CommandGuard guard;
            if (!ShowSubset(table))
                ReportUserModeTool("show subset: no highlighted records");
            return true;
        }
        if (item == 9) {
            CommandGuard guard;
            if (TableState* tableState = GetTableState(table); tableState != nullptr)
                tableState->sortCriteriaUsed = 0;
            (void)OrderBy(table, /*refuse=*/false, /*forceDialog=*/true);   // cancelled: the order stays
            return true;
        }
        if (item == 13) {
            CommandGuard guard;
            ReportUserModeTool(
                RunFormulaTool(kFormulaToolApply, table) ? "apply formula: applied" : "apply formula: cancelled");
            return true;
        }
        if (item == 11) {
            ToggleTableList(state);
            return true;
        }
        return false;
    case 1801:
        if (item == 1) {
            CommandGuard guard;
            sDelegate->QuickReport(table);
            return true;
        }
        if (item == 2) {
            CommandGuard guard;
            (void)RunLabels(table);   // cancelled or not printed: nothing more
            return true;
        }
        if (item == 3) {
            CommandGuard guard;
            sDelegate->Chart(table);
            return true;
        }
        return false;
    case 1702:
        if (item == 2) {
            // The User environment is the one running: its table list comes forward.
            (void)TableListEvent(TbEventRecord{kTableListOpenEvent, 0, 0, {}, 0}, state);   // always the palette's
            return true;
        }
        if (item == 3) {
            sState.toApplication = true;
            return true;
        }
        return false;
    case 1703:
        if (item == 3) {
            // Execute Method: the user picks the method.
            CommandGuard guard;
            sDelegate->ExecuteMethod(0, false, false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void RunUserModeMethod(int32_t method, bool debug, bool newProcess)
{
    CommandGuard guard;
    sDelegate->ExecuteMethod(method, debug, newProcess);
}

// What the menus follow in the idle pass: the loop runs with the main
// window in front and its list browsing (record entry runs inside its
// command); the table's selection, its highlighted rows, its forms and the
// structure's project methods.
class UserModeMenuSource final : public NullUserRecordWindowDelegate {
public:
    int16_t CurrentTable() override { return sState.table; }
    UserRecordContext* UserContext() override
    {
        return OutputFormName(sState.table).empty() ? nullptr : reinterpret_cast<UserRecordContext*>(&sState);
    }
    bool ListMode(UserRecordContext*) override { return true; }
    int32_t SelectionCount(UserRecordContext*) override
    {
        const TableState* state = GetTableState(sState.table);
        return state != nullptr ? state->selectionSize : 0;
    }
    // The selection's position is the current row while it has records;
    // Show Subset needs highlighted ones besides.
    bool HasCurrentRow(UserRecordContext* record) override { return SelectionCount(record) > 0; }
    static bool HasHighlightedRows()
    {
        const TableState* state = GetTableState(sState.table);
        return state != nullptr && state->userSet && state->userSet->Count() > 0;
    }
    bool UserWindowInFront() override { return true; }
    void SetMenuCommand(int32_t command, MenuCommandState state) override
    {
        int16_t item = 0;
        MenuHandle menu = FindMenuItem(command, &item);
        if (menu == nullptr)
            return;
        switch (state) {
        case MenuCommandState::kEnabled:
            // What the program does not do yet stays dimmed.
            if (UserMenuItemBuilt(command) && (command != UserModeCommand(1800, 6) || HasHighlightedRows()))
                TbEnableMenuItem(menu, item);
            else
                TbDisableMenuItem(menu, item);
            break;
        case MenuCommandState::kDisabled: TbDisableMenuItem(menu, item); break;
        case MenuCommandState::kChecked: TbCheckMenuItem(menu, item, true); break;
        case MenuCommandState::kUnchecked: TbCheckMenuItem(menu, item, false); break;
        }
    }
    bool HasCurrentForm() override
    {
        const VStructure* structure = OpenStructure();
        const VFormList* forms = structure != nullptr && structure->IsValidTable(sState.table)
            ? structure->TableDef(sState.table)->Forms()
            : nullptr;
        return forms != nullptr && forms->CountForms() > 0;
    }
    int16_t QueryHistoryCount() override { return MethodTableCount; }
};

UserModeMenuSource sMenuSource;

// The session or the process is to end.
bool SessionEnding()
{
    return QuitRequested || ReopenRequested || EndMainProcessRequested;
}

// The application's own menus run until the user leaves them; then the
// User environment's bar, table list and title come back.
void RunApplicationFromUserMode(UserModeLoopState* loop)
{
    sState.toApplication = false;
    if (!CurrentSessionLayers().HasApplicationMenuBar())
        return;
    (void)TableListEvent(TbEventRecord{kTableListCloseEvent, 0, 0, {}, 0}, loop);   // closed or not open
    ReportUserModeTool("application environment runs");
    RunApplicationEnvironment();
    ReportUserModeTool("application environment ended");
    if (SessionEnding())
        return;
    ShowMenuBarByIndex(kUserEnvironmentBar);
    (void)TableListEvent(TbEventRecord{kTableListOpenEvent, 0, 0, {}, 0}, loop);   // always the palette's
    (void)UpdateUserModeTitle(true);   // shown, not needed here
}

} // namespace

void SetUserModeDelegate(UserModeDelegate& delegate)
{
    sDelegate = &delegate;
}

void ResetUserModeDelegate()
{
    sDelegate = &sNullDelegate;
}

int16_t UserModeTable()
{
    return sState.table;
}

bool SwitchUserModeTable(int16_t table)
{
    if (table < 1 || table > TableCount())
        return false;
    sState.table = table;
    (void)UpdateUserModeTitle(true);   // shown, not needed here
    return true;
}

std::string UpdateUserModeTitle(bool force)
{
    const int16_t table = sState.table;
    const TableState* state = GetTableState(table);
    std::string title = TableNameOf(table);
    if (state != nullptr) {
        if (sState.totalTable != table) {
            sState.totalTable = table;
            sState.total = -1;
        }
        if (sState.total < 0 || force || state->selectionSize > sState.total) {
            int32_t total = 0;
            if (RequestTableRecordCount(table, &total) == 0)
                sState.total = total;
        }
        title += StringListText(kTitleCountList, kTitleCountItem, ": ") + std::to_string(state->selectionSize)
            + StringListText(kTitleTotalList, kTitleTotalItem, " of ")
            + std::to_string(sState.total < 0 ? 0 : sState.total);
    }
    if (title != sState.title) {
        sState.title = title;
        sDelegate->TitleChanged(title);
    }
    return title;
}

bool PrintUserModeRecords(int16_t table)
{
    const std::string form = OutputFormName(table);
    if (form.empty()) {
        sDelegate->Printed(table, form, 0, 0, "the table has no list form");
        return false;
    }
    // The user environment's print shows its progress.
    ShowPrintProgressWindow(true);
    const FormPrintResult result = PrintRecordsWithForm(table, form, /*noDialogs=*/false, /*currentRecordOnly=*/false);
    ShowPrintProgressWindow(false);
    std::string problem = result.problem;
    if (problem.empty() && result.error != kPrintNoError)
        problem = GetPrintErrorText().empty() ? "error " + std::to_string(result.error) : GetPrintErrorText();
    if (problem.empty() && result.cancelled)
        problem = result.records == 0 ? "cancelled" : "stopped after " + std::to_string(result.records) + " records";
    sDelegate->Printed(table, form, result.records, result.pages, problem);
    return result.error == kPrintNoError && !result.cancelled && result.records > 0;
}

void ReportUserModeTool(const std::string& what)
{
    sDelegate->ToolSaid(what);
}

void PostUserModeFollowUp(int16_t menu, int16_t item)
{
    sState.followMenu = menu;
    sState.followItem = item;
}

void DoUserModeCommand(int32_t command, UserModeLoopState* state)
{
    const int32_t first = command;
    sState.toApplication = false;
    for (;;) {
        sState.followMenu = 0;
        sState.followItem = 0;
        if (!RunCommand(command, state))
            (void)sDelegate->OtherCommand(command);   // nobody answering is fine
        if (sState.followMenu == 0 || sState.followItem == 0)
            break;
        command = UserModeCommand(sState.followMenu, sState.followItem);
    }
    sDelegate->CommandEnded(first);
}

bool HandleUserModeCommandEvent(const TbEventRecord& event, UserModeLoopState* state)
{
    if (event.what != kApplicationEvent)
        return false;
    struct Entry {
        uint32_t code;
        int16_t menu;
        int16_t item;
    };
    static const Entry kCommands[] = {
        {FourCC("AFOR"), 1800, 13}, {FourCC("CHRT"), 1801, 3}, {FourCC("DSMD"), 1702, 1}, {FourCC("USMD"), 1702, 2},
        {FourCC("MCMD"), 1702, 3}, {FourCC("LBLS"), 1801, 2}, {FourCC("NREC"), 1800, 1}, {FourCC("ORDR"), 1800, 9},
        {FourCC("PREF"), 1701, 12}, {FourCC("PRNT"), 1700, 9}, {FourCC("QURY"), 181, 1}, {FourCC("QYBE"), 181, 2},
        {FourCC("QYMD"), 181, 3}, {FourCC("QYBF"), 181, 4}, {FourCC("UNDO"), 1701, 1}, {FourCC("REDO"), 1701, 2},
        {FourCC("RPRT"), 1801, 1}, {FourCC("SALL"), 1800, 5}, {FourCC("SUBT"), 1800, 6},
    };
    const uint32_t code = event.message;
    const int32_t argument = event.modifiers;
    for (const Entry& entry : kCommands)
        if (entry.code == code) {
            DoUserModeCommand(UserModeCommand(entry.menu, entry.item), state);
            return true;
        }
    if (code == FourCC("EXDN") || code == FourCC("EXEM") || code == FourCC("EXEN") || code == FourCC("EXND")) {
        const bool debug = code == FourCC("EXDN") || code == FourCC("EXEM");
        const bool newProcess = code == FourCC("EXDN") || code == FourCC("EXEN");
        RunUserModeMethod(argument, debug, newProcess);
        // The events are the Execute Method command's.
        sDelegate->CommandEnded(UserModeCommand(1703, 3));
        return true;
    }
    if (code == FourCC("NWDB") || code == FourCC("OPEN")) {
        RunDatabaseSwitch(code == FourCC("NWDB") ? kSwitchToNewDatabase : kSwitchToOpenDatabase);
        return true;
    }
    if (code == FourCC("QUIT")) {
        DoUserModeCommand(UserModeCommand(kUserFileMenu, kUserQuitItem), state);
        return true;
    }
    if (code == FourCC("RUNF")) {
        (void)UpdateUserModeTitle(true);   // shown, not needed here
        // A form tried from the form editor: with the low byte set (an
        // input form) a new record is entered in it, as the New Record
        // command does, when the table is shown in a list.
        if ((argument & 0xFF) != 0 && sMenuSource.UserContext() != nullptr) {
            {
                CommandGuard guard;
                (void)RunEntry(sState.table, /*newRecord=*/true);   // what became of it was said
            }
            sDelegate->CommandEnded(UserModeCommand(1800, 1));
        }
        return true;
    }
    // The toolbar's and the help's; the rest are not the user environment's.
    (void)HandleToolbarOrHelpEvent(event);   // another code: nothing to do
    return true;
}

void RunUserMode()
{
    // The table chosen before it starts stays; the rest starts afresh.
    const int16_t table = sState.table;
    sState = UserModeState();
    sState.table = table;
    UserModeLoopState loop;
    if (SessionEnding())
        return;
    // The user environment starts with every record of its table.
    if (TableState* state = GetTableState(table); state != nullptr && !state->loaded && state->selectionSize == 0)
        ShowAll(table);
    ShowMenuBarByIndex(kUserEnvironmentBar);
    EnableAboutCommand();
    (void)UpdateUserModeTitle(true);   // shown, not needed here
    // The table list comes with the user environment.
    (void)TableListEvent(TbEventRecord{kTableListOpenEvent, 0, 0, {}, 0}, &loop);   // always the palette's
    while (!loop.quit && !SessionEnding()) {
        if (!ProcessWaitIdleEvent(kEveryProcessEventMask, &loop.event, kUserModeSleep)) {
            // The idle pass: the title follows what other processes changed.
            if (sState.toApplication)
                RunApplicationFromUserMode(&loop);
            (void)UpdateUserModeTitle(false);   // shown, not needed here
            (void)UpdateUserModeMenus(sMenuSource);   // the loop's window is in front
            continue;
        }
        if (HandleUserModeCommandEvent(loop.event, &loop))
            continue;
        if (IsSessionQuitEvent(loop.event)) {
            loop.quit = true;
            continue;
        }
        if (TableListEvent(loop.event, &loop))
            continue;
        if (const int32_t command = MenuCommandForEvent(loop.event); command != 0)
            DoUserModeCommand(command, &loop);
    }
    (void)TableListEvent(TbEventRecord{kTableListCloseEvent, 0, 0, {}, 0}, &loop);   // closed or not open
    // Quitting the user environment ends the session as the frame's close does.
    if (loop.quit && !QuitRequested)
        TbPostQuitRequest();
}
