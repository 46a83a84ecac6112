#include "app/kqclient/ImportExportWiring.h"

#include "importexport/IE.h"
#include "importexport/odbc/ODBCCommands.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/ImportExportCommands.h"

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
        return Take(::ImportData(path, settings, dialog, defaultTable), document);
    }
    int16_t ExportData(const std::string& path, std::vector<uint8_t>* settings, bool dialog, int16_t defaultTable,
        std::string* document) override
    {
        return Take(::ExportData(path, settings, dialog, defaultTable), document);
    }

private:
    static int16_t Take(const IE_Outcome& outcome, std::string* document)
    {
        *document = outcome.document;
        return outcome.ok;
    }
};

EngineImportExport sEngine;

} // namespace importexportwiring

void RegisterImportExportWiring()
{
    RegisterImportExportCommands();
    SetImportExportDelegate(importexportwiring::sEngine);
    RegisterODBCCommands();
}

void UnregisterImportExportWiring()
{
    ResetImportExportDelegate();
    UnregisterODBCCommands();
    for (int16_t command : {kCommandExportText, kCommandExportDIF, kCommandExportSYLK, kCommandImportText,
             kCommandImportDIF, kCommandImportSYLK, kCommandImportData, kCommandExportData})
        RegisterCommand(command, nullptr);
}
