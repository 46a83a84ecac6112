// The language's ties to the running program: the command library's, the
// runtime's, the request channel's and the plug-ins' alerts shown the way the
// program shows every alert (headless: one line on the standard output), the
// plug-ins loaded at the database's opening, the documents' types, the
// command syntax resource converted with the
// structure's other resources, the resource helpers' plug-in theme lists and
// user, and the quit sequence's exit method.
#pragma once

#include "language/runtime/LanguageErrors.h"
#include "process/ProcessScheduler.h"

#include <cstdint>

class DatabasePluginsDelegate;
class DocumentTypeDelegate;
class NullConnectionShellDelegate;
class PluginInterfaceDelegate;
class PluginShellDelegate;
struct ResourceHelperHooks;
class StructureConversions;

NullConnectionShellDelegate& ConnectionShellOfProgram();
DocumentTypeDelegate& ShellDocumentTypes();
DatabasePluginsDelegate& LoadedDatabasePlugins();
PluginInterfaceDelegate& LoadedPluginPackages();
// The language errors as the program shows them: every process may show
// the alert, the alerts are the program's attention dialogs and the
// run-time error alert names the table of its detail. Not final: the web
// server's wiring adds the requests it serves.
class ProgramLanguageErrors : public NullLanguageErrorDelegate {
public:
    bool ProcessInteractive() override { return true; }
    int16_t ShowLanguageErrorAlert(const unsigned char* message, Handle code, int16_t position,
        int16_t result) override;
    bool ShowErrorDialog(const unsigned char* message, const unsigned char* second, const unsigned char* third,
        const unsigned char* codeText) override;
    void TableName(int16_t table, unsigned char* name) override;
};
ProgramLanguageErrors& ProgramLanguageErrorsOfProcesses();
PluginShellDelegate& ProgramPluginShell();
StructureConversions& SyntaxResourceConversions();
ResourceHelperHooks ProgramResourceHelperHooks();

// The exit method's id (0: none) and the body of the process that runs it,
// for the quit sequence.
int32_t DatabaseExitMethodId();
ProcessEntry ExitMethodProcessBody();

// The line the program writes for an alert.
void ShowProgramAlert(const char* what, const unsigned char* pascalText);
