// The language's ties to the running program: the command library's, the
// runtime's, the request channel's and the plug-ins' alerts shown the way the
// program shows every alert (headless: one line on the standard output), the
// plug-ins loaded at the database's opening, the documents' types, the chart
// package's graph windows, the command syntax resource converted with the
// structure's other resources, the resource helpers' plug-in theme lists and
// user, and the quit sequence's exit method.
#pragma once

class DatabasePluginsDelegate;
class DocumentTypeDelegate;
class NullConnectionShellDelegate;
class PluginInterfaceDelegate;
struct GraphWindowHooks;
struct LanguageErrorHooks;
struct PluginShellHooks;
struct QuitSequenceHooks;
struct ResourceHelperHooks;
struct StructureConversionHooks;

NullConnectionShellDelegate& ConnectionShellOfProgram();
DocumentTypeDelegate& ShellDocumentTypes();
DatabasePluginsDelegate& LoadedDatabasePlugins();
PluginInterfaceDelegate& LoadedPluginPackages();
LanguageErrorHooks ProgramLanguageErrorHooks();
PluginShellHooks ProgramPluginShellHooks();
GraphWindowHooks ChartGraphWindowHooks();
StructureConversionHooks SyntaxResourceConversionHooks();
ResourceHelperHooks ProgramResourceHelperHooks();

// The exit method's id (0: none) and the body of the process that runs it,
// into the quit sequence's table.
void FillExitMethodHooks(QuitSequenceHooks* hooks);

// The line the program writes for an alert.
void ShowProgramAlert(const char* what, const unsigned char* pascalText);
