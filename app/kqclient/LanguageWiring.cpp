#include "app/kqclient/LanguageWiring.h"

#include "db/session/DatabaseOpening.h"
#include "framework/core/ResourceHelperHooks.h"
#include "framework/files/StructureResourceConversion.h"
#include "language/commands/DocumentCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodNameTables.h"
#include "language/xml/XmlDomCommands.h"
#include "language/xml/XmlSaxCommands.h"
#include "net/RequestChannel.h"
#include "plugins/ExternalWindows.h"
#include "plugins/LanguageAnswers.h"
#include "plugins/PluginAccessCommands.h"
#include "plugins/PluginCommandCalls.h"
#include "plugins/PluginCommands.h"
#include "plugins/Plugins.h"

namespace {

LoadedPluginCommands sPluginCommands;

} // namespace

void RegisterLanguageWiring()
{
    SetLanguageErrorDelegate(ProgramLanguageErrorsOfProcesses());
    SetConnectionShellDelegate(ConnectionShellOfProgram());
    SetDocumentTypeDelegate(ShellDocumentTypes());
    SetPluginShellDelegate(ProgramPluginShell());
    SetDatabasePluginsDelegate(LoadedDatabasePlugins());
    SetPluginCommandDelegate(sPluginCommands);
    SetPluginInterfaceDelegate(LoadedPluginPackages());
    // The XML commands of methods: DOM documents parsed, walked, changed
    // and written.
    RegisterXmlDomCommands();
    // Their SAX commands: documents written and read piece by piece.
    RegisterXmlSaxCommands();
    // Methods call the loaded plug-ins' commands.
    RegisterPluginCommandCalls();
    // The plug-in list and the group allowed to use each plug-in.
    RegisterPluginAccessCommands();
    // Methods open plug-in areas in windows of their own.
    RegisterAreaWindowCommands();
    SetStructureConversions(SyntaxResourceConversions());
    SetResourceHelperHooks(ProgramResourceHelperHooks());
}

void UnregisterLanguageWiring()
{
    SetResourceHelperHooks({});
    ResetStructureConversions();
    UnregisterPluginCommandCalls();
    ResetDocumentTypeDelegate();
    ResetPluginInterfaceDelegate();
    ResetPluginCommandDelegate();
    ResetDatabasePluginsDelegate();
    ResetPluginShellDelegate();
    ReleasePluginCommandTable();
    ResetConnectionShellDelegate();
    ResetLanguageErrorDelegate();
}
