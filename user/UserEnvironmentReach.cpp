#include "user/UserEnvironmentReach.h"

#include "user/AboutCommand.h"
#include "user/AsciiMapDialog.h"
#include "user/ExecuteMethod.h"
#include "user/FormulaEditor.h"
#include "user/FormulaFiles.h"
#include "user/OrderByEditor.h"
#include "user/QueryByExample.h"
#include "user/QueryEditor.h"
#include "user/UserMode.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/ShellProgram.h"
#include "app/shell/StandardMenuBars.h"

#include "language/commands/DataSessionCommands.h"
#include "language/commands/FormulaEditCommand.h"
#include "language/commands/MenuCommands.h"
#include "language/commands/ProcessCommands.h"
#include "language/commands/QueryCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodNameTables.h"
#include "language/commands/UserNameLookup.h"

#include "db/session/StartupMethods.h"

#include "net/ClientFolders.h"

#include "structure/VSecurityManager.h"

#include "db/session/DatabaseOpening.h"

#include "process/LanguageProcess.h"

#include "db/GraphWindows.h"
#include "db/OrderBy.h"
#include "db/RecordRequests.h"
#include "db/TableState.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"

#include "report/editor/ReportEditorWindow.h"

#include "platform/toolbox/OwnedHandle.h"

#include <cstdint>
#include <cstring>

namespace {

class UserQueryEditors final : public QueryEditorDelegate {
public:
    bool RunQueryEditor(int16_t table, bool withinSelection) override
    {
        // The editor shows the lines of the table's last accepted query.
        QueryMemory& memory = SessionQueryMemory(table);
        if (memory.count > 0)
            memory.count = int16_t(-memory.count);
        CurrentDatabaseProcess().queryInSelection = withinSelection;
        bool inSelection = false;
        const bool ran = ::RunQueryEditor(table, QueryEditorMode::kDialog, &memory, &inSelection);
        CurrentDatabaseProcess().queryInSelection = false;
        return ran;
    }
    bool RunFormulaEditor(int16_t table, bool withinSelection) override
    {
        return QueryWithFormulaEditor(table, withinSelection);
    }
    // The values of the marked fields, each equal to its example.
    bool RunIndexQueryWindow(int16_t table) override
    {
        return QueryByExampleWindow(table);
    }
};

class UserOrderBy final : public OrderByDelegate {
public:
    bool RunOrderByDialog(int16_t table) override { return RunOrderByEditor(table); }
};

// The user environment's reach into the program: the shell's own menus
// (import, export, windows, help, preferences) stay the shell's; the
// session's followers read what it did on the output. The chart window is
// the database layer's graph window of the table's selection, opened on
// the chart wizard.
class UserModeReach final : public UserModeDelegate {
public:
    bool Fills(Slot) const override { return true; }
    void QuickReport(int16_t table) override
    {
        (void)OpenQuickReportEditor(table);   // cancelled or not, the report stays with the table
    }
    void Chart(int16_t table) override
    {
        const int32_t before = GraphWindowCount();
        GraphRequest request;
        request.table = table;
        GraphTable(request);
        ReportOutputLine("user environment chart: " + std::to_string(GraphWindowCount() - before) + " window opened");
    }
    void ExecuteMethod(int32_t method, bool debug, bool newProcess) override
    {
        if (method == 0) {
            // No method named: the user picks one.
            std::string what;
            const bool ran = ExecuteMethodDialog(&what);
            ReportOutputLine("user environment execute method: " + what + (ran || what == "cancelled" ? "" : " failed"));
            return;
        }
        ExecuteMethodTarget target;
        target.debug = debug;
        target.newProcess = newProcess;
        (void)::ExecuteMethod(method, target);   // what went wrong was said
    }
    bool OtherCommand(int32_t command) override { return PerformShellMenuCommand(command); }
    void TitleChanged(const std::string& title) override { ReportOutputLine("user environment: " + title); }
    void Printed(int16_t table, const std::string& form, int32_t records, int32_t pages,
        const std::string& problem) override
    {
        const std::string what = std::to_string(table) + ";" + form;
        ReportOutputLine(problem.empty() ? "user environment printed: " + what + " (" + std::to_string(records)
                    + " records on " + std::to_string(pages) + " pages)"
                                         : "user environment did not print: " + what + " (" + problem + ")");
    }
    void CommandEnded(int32_t command) override
    {
        ReportOutputLine("user environment command " + std::to_string(uint32_t(command) >> 16) + "/"
            + std::to_string(command & 0xFFFF) + " done");
    }
    void ToolSaid(const std::string& what) override { ReportOutputLine("user environment " + what); }
};

// The About command's reach: the session whose shortcut it writes (the
// server as the program connected to it, the user logged in), the about
// method a method declared, and the output for those who follow it.
class AboutReach final : public AboutDelegate {
public:
    bool Fills(Slot) const override { return true; }
    bool SessionShortcut(Shortcut* out) override
    {
        const ShellOptions& options = CurrentShellOptions();
        if (OpenStructure() == nullptr || options.serverHost.empty())
            return false;
        out->structurePath = OpenDatabaseName();
        char folder[1024] = {};
        // The client-local folder of the server: the program's own folder
        // is no place a user may write on this system.
        GetClientFolderPath(kClientFolderLocal, folder, int32_t(sizeof folder), /*create=*/true);
        out->folder = folder;
        out->serverAddress = options.serverHost + ":" + std::to_string(options.serverPort);
        unsigned char name[256] = {};
        if (gSecurityManager != nullptr)
            UserNameOfNumber(gSecurityManager->CurrentUserNumber(), name);
        out->userName = name[0] != 0 ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : options.user;
        out->connectionValue = 0;
        return true;
    }
    bool RunAboutMethod() override
    {
        const unsigned char* name = AboutMethodName();
        if (name[0] == 0)
            return false;
        const int16_t id = FindDatabaseMethodId(name);
        if (id == 0)
            return false;
        (void)RunStartupMethod(id, name);   // the method shows its own errors
        return true;
    }
    void Shown(const std::string& what) override { ReportOutputLine("about: " + what); }
};

// The formula editor on the text, for the table or the process's default
// one; its formula files are query formulas.
class UserFormulaTextEditor final : public FormulaTextEditor {
public:
    bool EditFormulaText(int16_t table, std::string* text) override
    {
        OwnedHandle code;
        return RunFormulaEditor(table != 0 ? table : ProcessDefaultTable(), text, kQueryFormulaFileType, &code);
    }
};

UserFormulaTextEditor sFormulaEditor;
AboutReach sAbout;
UserQueryEditors sQueryEditors;
UserOrderBy sOrderBy;
UserModeReach sUserMode;

} // namespace

int16_t TableNamed(const std::string& name)
{
    const VStructure* structure = OpenStructure();
    for (int16_t t = 1; structure != nullptr && t <= structure->CountTables(); ++t) {
        unsigned char text[32] = {};
        structure->TableName(t, text);
        if (name == std::string(reinterpret_cast<const char*>(text + 1), text[0]))
            return t;
    }
    return 0;
}

bool ShowUserEnvironmentDialogFromOption(const std::string& value)
{
    const size_t semicolon = value.find(';');
    const std::string name = value.substr(0, semicolon);
    if (name == kUserEnvironmentOption) {
        // "User Environment;TABLE" starts on that table.
        if (semicolon != std::string::npos && !SwitchUserModeTable(TableNamed(value.substr(semicolon + 1)))) {
            ReportLine(name + " needs a table of the structure");
            return true;
        }
        ReportOutputLine("user environment runs");
        RunUserMode();
        ReportOutputLine("user environment ended");
        return true;
    }
    if (name == kExportAsciiMapForm || name == kImportAsciiMapForm) {
        // The process's map; what the user changed is said code by code.
        const bool exportMap = name == kExportAsciiMapForm;
        const bool accepted = AsciiMapDialog(exportMap, /*shared=*/false);
        std::string changed;
        const AsciiMap& map = CurrentAsciiMap(exportMap, false);
        for (size_t n = 0; n < map.size(); ++n)
            if (map[n] != n)
                changed += " " + std::to_string(n) + "=" + std::to_string(map[n]);
        ReportOutputLine("dialog " + name + ": " + (accepted ? "accepted" : "cancelled") + ";" + changed);
        return true;
    }
    if (name != kSearchFormName && name != kOrderByFormName && name != kFormulaEditorFormName)
        return false;
    const int16_t table = semicolon == std::string::npos ? int16_t(0) : TableNamed(value.substr(semicolon + 1));
    TableState* state = table != 0 ? GetTableState(table) : nullptr;
    if (state == nullptr) {
        ReportLine(name + " needs a table of the structure");
        return true;
    }
    if (name == kSearchFormName) {
        const bool ran = sQueryEditors.RunQueryEditor(table, false);
        ReportOutputLine("dialog " + name + ": " + (ran ? std::to_string(state->selectionSize) + " records found" : "cancelled"));
        return true;
    }
    if (name == kFormulaEditorFormName) {
        const bool ran = QueryWithFormulaEditor(table, false);
        ReportOutputLine("dialog " + name + ": " + (ran ? std::to_string(state->selectionSize) + " records found" : "cancelled"));
        return true;
    }
    (void)SelectAllRecords(table);   // a refused request leaves an empty selection to sort
    const bool sorted = OrderBy(table, /*refuse=*/false, /*forceDialog=*/true);
    ReportOutputLine("dialog " + name + ": " + (sorted ? "sorted" : "cancelled"));
    return true;
}

QueryEditorDelegate& UserQueryEditorsDelegate()
{
    return sQueryEditors;
}

OrderByDelegate& UserOrderByDelegate()
{
    return sOrderBy;
}

UserModeDelegate& UserModeReachDelegate()
{
    return sUserMode;
}

AboutDelegate& SessionAboutDelegate()
{
    return sAbout;
}

FormulaTextEditor& UserFormulaTextEditorDelegate()
{
    return sFormulaEditor;
}
