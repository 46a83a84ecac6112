// The language's import and export commands: the format commands that take
// ({table;} document) (export 167, 84, 85 and import 168, 86, 87: delimited
// text, DIF and SYLK), and the settings-driven import and export (665, 666)
// that take (document {; settings BLOB} {; *}). The import and export
// engine lies above the language; the handlers reach it through
// ImportExportDelegate, which the composition root sets (the null one runs
// nothing: OK 0). The handlers publish OK, DOCUMENT after a successful run,
// and the settings the run used back into the BLOB. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CommandFrame;

constexpr int16_t kCommandExportSYLK = 85;
constexpr int16_t kCommandExportDIF = 84;
constexpr int16_t kCommandExportText = 167;
constexpr int16_t kCommandImportSYLK = 87;
constexpr int16_t kCommandImportDIF = 86;
constexpr int16_t kCommandImportText = 168;
constexpr int16_t kCommandImportData = 665;
constexpr int16_t kCommandExportData = 666;

// Format codes the format commands pass.
constexpr uint8_t kImportExportText = 0;
constexpr uint8_t kImportExportDIF = 2;
constexpr uint8_t kImportExportSYLK = 3;

// What the commands ask of the import and export engine. Each run answers
// OK (1 or 0) and, when OK, the document's full path.
class ImportExportDelegate {
public:
    virtual ~ImportExportDelegate() = default;
    virtual int16_t ExportRecords(const std::string& name, int16_t table, uint8_t format, std::string* document) = 0;
    virtual int16_t ImportRecords(const std::string& name, int16_t table, uint8_t format, std::string* document) = 0;
    // settings: the BLOB's bytes (null without a BLOB), written back with
    // what the run used.
    virtual int16_t ImportData(const std::string& path, std::vector<uint8_t>* settings, bool dialog,
        int16_t defaultTable, std::string* document) = 0;
    virtual int16_t ExportData(const std::string& path, std::vector<uint8_t>* settings, bool dialog,
        int16_t defaultTable, std::string* document) = 0;
};
// The delegate must outlive its use.
void SetImportExportDelegate(ImportExportDelegate& delegate);
void ResetImportExportDelegate();

// 167, 84, 85, 168, 86, 87: ({table;} document): the table of a first table
// argument or the method's (neither: language error 5).
void CmdFormatImportExport(CommandFrame* frame);
// 665 import, 666 export: (document {; settings BLOB} {; *}); one handler
// that tells them apart by number.
void CmdImportExportData(CommandFrame* frame);
void CmdImportData(CommandFrame* frame);
void CmdExportData(CommandFrame* frame);

void RegisterImportExportCommands();
