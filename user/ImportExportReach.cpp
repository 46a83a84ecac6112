/*
 * Joins the import and export engine and its dialogs to the interfaces that the rest of the
 * program calls. Four small delegate classes declare no data and pass their calls on to free
 * functions; one static object of each is handed out by the accessors at the end. The File menu
 * and the --show-dialog option start the engine's runs directly, with no settings and the dialog
 * asked for. What a run did comes back as an outcome, which the delegate reduces to its ok number
 * and its document.
 */
#include "user/ImportExportReach.h"

#include "user/ImportExportDialogs.h"
#include "user/UserEnvironmentReach.h"
#include "app/shell/Diagnostics.h"
#include "app/shell/StandardMenuBars.h"
#include "app/dialogs/FileDialogs.h"

#include "importexport/IE.h"
#include "importexport/odbc/ODBCCommands.h"
#include "language/commands/ChannelCommands.h"
#include "language/commands/DataSessionCommands.h"
#include "language/commands/ImportExportCommands.h"

#include "framework/core/VFileDialogFilter.h"
#include "framework/files/VFile.h"

#include "db/TableState.h"

#include "forms/runtime/VFormContext.h"

#include "structure/OpenStructure.h"

#include "protocol/VStructure.h"

#include <array>

namespace importexportwiring {

class EngineImportExport final : public ImportExportDelegate {
public:
    int16_t ExportRecords(const std::string& name, int16_t table, uint8_t format, std::string* document) override
    {
        return Take(ExportRecordsCommand(name, table, format), document);
    }
    int16_t ImportRecords(const std::string& name, int16_t table, uint8_t format, std::string* document) override
    {
        return Take(ImportRecordsCommand(name, table, format), document);
    }
    int16_t ImportData(const std::string& path, std::vector<uint8_t>* settings, bool dialog, int16_t defaultTable,
        std::string* document) override
    {
        // The leading :: is needed: without it the name finds this member, whose five parameters
        // hide the engine's function of four.
        return Take(::ImportData(path, settings, dialog, defaultTable), document);
    }
    int16_t ExportData(const std::string& path, std::vector<uint8_t>* settings, bool dialog, int16_t defaultTable,
        std::string* document) override
    {
        return Take(::ExportData(path, settings, dialog, defaultTable), document);
    }

private:
    // Writes the document whatever the outcome, so a caller can name it after a failed run too;
    // the pointer must not be null.
    static int16_t Take(const IE_Outcome& outcome, std::string* document)
    {
        *document = outcome.document;
        return outcome.ok;
    }
};

EngineImportExport sEngine;

class ProgramImportExportDialogs final : public IE_DialogDelegate {
public:
    // Without the leading :: this would call itself without end, as the member and the global
    // function take the same arguments.
    bool RunImportDialog(IE_Settings& settings, IE& engine) override { return ::RunImportDialog(settings, engine); }
    bool RunExportDialog(IE_Settings& settings, IE& engine) override { return ::RunExportDialog(settings, engine); }
    // The context is handed over as a bare pointer that the caller owns and must give back to
    // CloseRecordForm. Null means that the form did not load, and the context is then already
    // deleted.
    void* OpenRecordForm(int16_t table, int16_t position) override
    {
        auto* context = new VFormContext(table);
        if (!context->LoadForm(position)) {
            delete context;
            return nullptr;
        }
        return context;
    }
    // The cast must name the type that OpenRecordForm made, since deleting through void* would run
    // no destructor. Null is harmless here.
    void CloseRecordForm(void* form) override { delete static_cast<VFormContext*>(form); }
    std::vector<IE_Field> FormColumns(int16_t table, int16_t position, bool forImport) override
    {
        return FormColumnsOfForm(table, position, forImport);
    }
    // An empty string stands for a cancelled dialog. The format matters for the export's title
    // alone.
    std::string ChooseDocument(bool forImport, uint8_t format) override
    {
        VFileDialogFilter filter;
        filter.SetPrompt(forImport ? std::string(kImportDocumentTitle) : ExportDocumentTitle(format));
        VFile* chosen = forImport ? RunOpenFileDialog(&filter, nullptr) : RunSaveFileDialog(nullptr, &filter);
        if (chosen == nullptr)
            return std::string();   // cancelled: the command does nothing
        // The path is copied out first, because the chosen file object belongs to this method and
        // goes on the next line.
        const std::string path = NativePathOf(*chosen);
        delete chosen;
        return path;
    }
};

ProgramImportExportDialogs sDialogs;

// The process's character maps, as the language's Load character map left
// them.
class ProcessCharacterMaps final : public IE_CharacterMaps {
public:
    bool InputMap(uint8_t map[256]) override { return Take(ProcessInputCharacterMap(), map); }
    bool OutputMap(uint8_t map[256]) override { return Take(ProcessOutputCharacterMap(), map); }

private:
    // False for the identity, which changes nothing.
    static bool Take(const std::array<uint8_t, 256>& from, uint8_t map[256])
    {
        // One differing byte is enough to make the map count: a map that sends 65 to 66 and leaves
        // the rest alone returns true. The caller's 256 bytes are filled in both cases.
        bool identity = true;
        for (size_t i = 0; i < from.size(); ++i) {
            map[i] = from[i];
            identity = identity && from[i] == uint8_t(i);
        }
        return !identity;
    }
};

ProcessCharacterMaps sCharacterMaps;

class ProgramODBCDialogs final : public ODBC_DialogDelegate {
public:
    bool RunODBCDialog(ODBCDialogRun& run) override { return ::RunODBCTransferDialog(run); }
};

ProgramODBCDialogs sODBCDialogs;

} // namespace importexportwiring

namespace importexportwiring {

// File > Import > Text... (or ODBC...) and File > Export: the records of
// the process's default table, the first table when none is set, through
// the dialogs; the import asks for its document first.
void FileTransferMenu(int16_t menu, int16_t item)
{
    const VStructure* structure = OpenStructure();
    int16_t table = ProcessDefaultTable();
    // With no default table, table 1 stands in, provided a structure is open and has a table;
    // otherwise the command ends without a dialog.
    if (table == 0 && structure != nullptr && structure->CountTables() > 0)
        table = 1;
    if (table == 0)
        return;
    // Item 2 is the data source's item in both menus; menu 173 makes it an import, another menu an
    // export.
    if (item == 2) {
        // The ODBC import or export dialog for the table: the columns of
        // the remote table paired with its fields.
        ODBCDialogRun run;
        run.forImport = menu == 173;
        run.table = table;
        // The record count is set for an export alone; an import, or a table without state, leaves
        // the run's own initial value.
        if (const TableState* state = GetTableState(table); state != nullptr && !run.forImport)
            run.records = state->selectionSize;
        const bool accepted = ::RunODBCTransferDialog(run);
        ReportOutputLine(std::string("ODBC ") + (run.forImport ? "import" : "export") + " dialog "
            + (accepted ? "accepted" : "cancelled"));
        return;
    }
    if (menu == 174) {
        (void)::ExportData(std::string(), nullptr, /*dialog=*/true, table);   // the run reports its own problems
        return;
    }
    // The import asks for its document (none chosen: nothing imported).
    (void)::ImportData(std::string(), nullptr, /*dialog=*/true, table);   // the run reports its own problems
}

} // namespace importexportwiring

// Splits at the first two semicolons only, so the document's path may hold more of them:
// "Import;People;a;b.txt" gives the table People and the document "a;b.txt". Without a semicolon
// the whole value is the name.
bool ShowImportExportDialogFromOption(const std::string& value)
{
    const size_t first = value.find(';');
    const std::string name = value.substr(0, first);
    if (name != kImportDialogFormName && name != kExportDialogFormName)
        return false;
    const size_t second = first == std::string::npos ? std::string::npos : value.find(';', first + 1);
    // With no second semicolon the length computed here is still huge, and substr cuts it to the
    // end of the text.
    const int16_t table = first == std::string::npos ? int16_t(0)
                                                     : TableNamed(value.substr(first + 1, second - first - 1));
    const std::string document = second == std::string::npos ? std::string() : value.substr(second + 1);
    if (table == 0 || GetTableState(table) == nullptr) {
        ReportLine(name + " needs a table of the structure");
        // True although nothing ran: the option named one of these dialogs, and false would say
        // that it belongs to another.
        return true;
    }
    const bool importing = name == kImportDialogFormName;
    const IE_Outcome outcome = importing ? ::ImportData(document, nullptr, /*dialog=*/true, table)
                                         : ::ExportData(document, nullptr, /*dialog=*/true, table);
    // An import may end in another table than the one it began with; its outcome then names that
    // table, and 0 keeps the one asked for. The count reported is that table's selection after the
    // run.
    const TableState* state = GetTableState(importing && outcome.table != 0 ? outcome.table : table);
    std::string said = "dialog " + name + ": ";
    if (outcome.ok == 0)
        said += "nothing " + std::string(importing ? "imported" : "exported");
    else if (importing)
        said += std::to_string(state != nullptr ? state->selectionSize : 0) + " records imported from " + outcome.document;
    else
        said += "exported to " + outcome.document;
    ReportOutputLine(said);
    return true;
}

// This accessor and the three after it return static objects, which callers borrow and must not
// delete.
ImportExportDelegate& EngineImportExportDelegate()
{
    return importexportwiring::sEngine;
}

IE_DialogDelegate& ProgramImportExportDialogsDelegate()
{
    return importexportwiring::sDialogs;
}

IE_CharacterMaps& ProcessCharacterMapsDelegate()
{
    return importexportwiring::sCharacterMaps;
}

ODBC_DialogDelegate& ProgramODBCDialogsDelegate()
{
    return importexportwiring::sODBCDialogs;
}
