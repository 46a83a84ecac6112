// The import and export commands.
#include "language/commands/ImportExportCommands.h"

#include "language/commands/BlobCommands.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"
#include "language/commands/TableQueryCommands.h"
#include "language/commands/VariableArguments.h"
#include "language/runtime/LanguageErrors.h"

#include <cstring>

namespace importexportcommands {

// Two kinds of handler parse a command's arguments, hand the work to the engine behind sDelegate
// and publish the outcome. The format commands require a table and pick a method and format code
// by command number, while the settings commands may also load a BLOB, pass its bytes to the run
// and store them back. Both set OK to 0 before the run and finish in Publish. Until a delegate is
// set, this null engine answers 0 and leaves the document empty, so OK ends at 0 and DOCUMENT
// keeps its value.
class NullImportExport final : public ImportExportDelegate {
public:
    int16_t ExportRecords(const std::string&, int16_t, uint8_t, std::string*) override { return 0; }
    int16_t ImportRecords(const std::string&, int16_t, uint8_t, std::string*) override { return 0; }
    int16_t ImportData(const std::string&, std::vector<uint8_t>*, bool, int16_t, std::string*) override { return 0; }
    int16_t ExportData(const std::string&, std::vector<uint8_t>*, bool, int16_t, std::string*) override { return 0; }
};

NullImportExport sNullDelegate;
// Starts at the null engine and is only ever set to the address of an object, so the handlers call
// through it without a null test.
ImportExportDelegate* sDelegate = &sNullDelegate;

constexpr int32_t kStarOperator = 3;

bool IsStar(const CommandFrame* frame, int16_t n)
{
    // The code counts only when OperatorArgument succeeds; an argument that is no operator is
    // therefore not a star.
    int32_t code = 0;
    return OperatorArgument(frame, n, &code) && code == kStarOperator;
}

// Publishes a run's outcome: OK, and DOCUMENT after a successful run.
void Publish(int16_t ok, const std::string& document)
{
    // DOCUMENT is a Pascal string with one length byte, so a longer path is cut: 300 bytes become
    // 255. A failed run, or one that names no document, leaves DOCUMENT alone.
    if (ok != 0 && !document.empty()) {
        unsigned char path[256];
        const size_t n = std::min<size_t>(document.size(), 255);
        path[0] = uint8_t(n);
        std::memcpy(path + 1, document.data(), n);
        SetDocumentVariable(path);
    }
    SetOKStatus(ok);
}

} // namespace importexportcommands

using namespace importexportcommands;

void SetImportExportDelegate(ImportExportDelegate& delegate)
{
    // Only the address is kept; ownership stays with the caller, who must reset or replace the
    // delegate before destroying it.
    sDelegate = &delegate;
}

void ResetImportExportDelegate()
{
    sDelegate = &sNullDelegate;
}

void CmdFormatImportExport(CommandFrame* frame)
{
    int16_t next = 1;
    const int16_t table = RequireTableArgument(frame, &next);
    if (table == 0)
        return;
    // The document follows the optional table argument, so it is read at the position
    // RequireTableArgument leaves in next. Without one the engine gets an empty name.
    const std::string name = next <= frame->argumentCount ? ArgPStringText(frame, next) : std::string();
    SetOKStatus(0);
    std::string document;
    int16_t ok = 0;
    switch (frame->commandNumber) {
    case kCommandExportText:
        ok = sDelegate->ExportRecords(name, table, kImportExportText, &document);
        break;
    case kCommandExportDIF:
        ok = sDelegate->ExportRecords(name, table, kImportExportDIF, &document);
        break;
    case kCommandExportSYLK:
        ok = sDelegate->ExportRecords(name, table, kImportExportSYLK, &document);
        break;
    case kCommandImportText:
        ok = sDelegate->ImportRecords(name, table, kImportExportText, &document);
        break;
    case kCommandImportDIF:
        ok = sDelegate->ImportRecords(name, table, kImportExportDIF, &document);
        break;
    case kCommandImportSYLK:
        ok = sDelegate->ImportRecords(name, table, kImportExportSYLK, &document);
        break;
    default:
        break;
    }
    Publish(ok, document);
}

void CmdImportData(CommandFrame* frame)
{
    CmdImportExportData(frame);
}

void CmdExportData(CommandFrame* frame)
{
    CmdImportExportData(frame);
}

void CmdImportExportData(CommandFrame* frame)
{
    const std::string path = frame->argumentCount >= 1 ? ArgPStringText(frame, 1) : std::string();
    bool dialog = false;
    bool withBlob = false;
    BlobBytes settings;
    // The second argument is either the star or the settings. A document alone, or no argument,
    // asks for the dialog; (document; *) does too, without a BLOB; (document; BLOB) runs without a
    // dialog; (document; BLOB; *) has both.
    if (frame->argumentCount <= 1) {
        dialog = true;
    } else if (frame->argumentCount == 2 && IsStar(frame, 2)) {
        dialog = true;
    } else {
        // A BLOB variable or field that holds no BLOB yet starts empty.
        withBlob = true;
        if (!LoadBlob(frame, 2, &settings))
            settings.clear();
        dialog = frame->argumentCount >= 3 && IsStar(frame, 3);
    }
    SetOKStatus(0);
    int16_t defaultTable = OptionalTableArgument(frame);
    if (frame->argumentCount >= 1 && TableReferenceArgument(frame, 1) != 0)
        defaultTable = 0;   // the first argument is the document, never a table
    std::string document;
    // The command number alone chooses the direction, so CmdImportData and CmdExportData behave
    // alike when given the same frame.
    const int16_t ok = frame->commandNumber == kCommandImportData
        ? sDelegate->ImportData(path, withBlob ? &settings : nullptr, dialog, defaultTable, &document)
        : sDelegate->ExportData(path, withBlob ? &settings : nullptr, dialog, defaultTable, &document);
    // The project goes back whatever the run's outcome: the settings a
    // dialog was accepted with stay in it even when the run then failed.
    // The run's own error, reported already, does not keep the project
    // from its variable; it stays the command's error afterwards.
    if (withBlob) {
        // Clearing the word lets the test below tell a store error from the run's. If the store
        // succeeds the run's error returns; if it fails, its own error replaces the run's.
        const int16_t runError = LastLanguageError;
        LastLanguageError = 0;
        (void)StoreBlob(frame, 2, settings);   // a failure is reported by the store
        if (LastLanguageError == 0)
            LastLanguageError = runError;
    }
    Publish(ok, document);
}

void RegisterImportExportCommands()
{
    for (int16_t command : {kCommandExportText, kCommandExportDIF, kCommandExportSYLK, kCommandImportText,
             kCommandImportDIF, kCommandImportSYLK})
        RegisterCommand(command, CmdFormatImportExport);
    RegisterCommand(kCommandImportData, CmdImportData);
    RegisterCommand(kCommandExportData, CmdExportData);
}
