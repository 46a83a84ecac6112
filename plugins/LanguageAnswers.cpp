// The language's dialogs, alerts, plug-ins, document types and exit method
// over the running program.
#include "plugins/LanguageAnswers.h"

#include "app/shell/Diagnostics.h"
#include "app/shell/ProgramDialogs.h"
#include "app/shell/DocumentTypes.h"
#include "app/shell/HelpFiles.h"
#include "app/shell/PreferencePages.h"
#include "app/shell/QuitSequence.h"
#include "app/shell/ShellProgram.h"
#include "db/session/DatabaseOpening.h"
#include "db/session/StartupMethods.h"
#include "framework/core/ResourceHelperHooks.h"
#include "framework/files/CustomisationBlock.h"
#include "framework/files/StructureResourceConversion.h"
#include "language/commands/DocumentCommands.h"
#include "language/commands/WindowCommands.h"
#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/SyntaxTables.h"
#include "net/RequestChannel.h"
#include "platform/toolbox/TbEventQueue.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"
#include "plugins/ExternalWindows.h"
#include "plugins/OleTools.h"
#include "plugins/PluginAccessCommands.h"
#include "plugins/PluginCommandCalls.h"
#include "plugins/PluginCommands.h"
#include "plugins/Plugins.h"
#include "process/LanguageProcess.h"
#include "process/ProcessScheduler.h"
#include "protocol/VStructure.h"
#include "structure/OpenStructure.h"
#include "structure/UserAccess.h"
#include "structure/VSecurityToken.h"
#include "transport/NetParamBlock.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The string list of the plug-ins' runtime error dialog.
constexpr int16_t kPluginRuntimeErrorList = 91;

void WriteLine(const std::string& text)
{
    ReportLine(text);
}

std::string PascalText(const unsigned char* text);

// The request channel's shell. A send or receive of the connection failed:
// the program's alert; the process is to stop what it was doing. Every process uses the main
// connection record, and there is no progress window yet.
// A connection that is gone (no link, or closed) is said once, as the
// session's failure; then the session ends, as the alert's only choice for
// these errors (Quit) does. The requests that fail after it, the exit
// method's among them, stop without another alert.
class ProgramConnectionShell : public NullConnectionShellDelegate {
public:
    bool ConnectionErrorAlert(int16_t error) override
    {
        const std::string code = " (error " + std::to_string(error) + ")";
        if (error != kNetErrNoLink && error != kNetErrClosed) {
            ShowProgramAlertDialog("alert", "the connection to the server failed" + code);
            return true;
        }
        if (fLost)
            return true;
        fLost = true;
        ReportSessionFailure("the connection to the server was lost" + code, kExitActionFailed);
        TbPostQuitRequest();
        return true;
    }
    // The busy-server dialog while the request waits; with nobody to
    // answer it, the plain wait.
    bool BusyServerWait(const ConnectionRecord& record) override
    {
        constexpr int32_t kBusyWaitTicks = 120;
        if (!DialogsCanBeAnswered())
            return NullConnectionShellDelegate::BusyServerWait(record);
        return BusyServerDialogWait(record.processName, record.processNumber, kBusyWaitTicks);
    }

private:
    bool fLost = false;
};
ProgramConnectionShell sConnectionShell;

std::string ListItem(int16_t list, int16_t item)
{
    unsigned char text[256] = {};
    TbGetIndString(text, list, item);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string PascalText(const unsigned char* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

// The plug-ins load at the database's opening, from the plug-in layer; the
// language finds their commands through the loaded table.
class ProgramPlugins : public DatabasePluginsDelegate {
public:
    bool LoadPlugins() override
    {
        LoadPluginReferences();
        const bool loaded = LoadAllPlugins();
        // A plug-in the safety rules skipped is named with the reason.
        if (!PluginLastRefusal().empty())
            WriteLine("plug-in skipped: " + PluginLastRefusal());
        return loaded;
    }
    void StartPlugins() override { InitialisePlugins(); }
};
ProgramPlugins sPlugins;

// The packages built into the program: the OLE tools (which find OLE not
// usable here). The chart module and the quick report come in through the
// delegates the composition root puts in front of this one.
class ProgramPackages : public PluginInterfaceDelegate {
public:
    PluginEntryProc PackageEntry(int16_t packageId, void** globals) override
    {
        if (packageId != kOleToolsPackageId)
            return nullptr;
        *globals = StartOleTools();
        return &OleToolsEntry;
    }
    void RegisterExternalWindow(uint32_t, uint32_t, const unsigned char*) override {}
};
ProgramPackages sPackages;

// The body of the exit method's process: runs the method given by its id,
// tells the waiting quit sequence it is done, ends its context and itself.
void ExitMethodBody(void* argument)
{
    const auto id = int16_t(reinterpret_cast<intptr_t>(argument));
    unsigned char name[256] = {};
    if (DatabaseExitMethod(name) != id)
        name[0] = 0;
    (void)RunStartupMethod(id, name);   // the method shows its own errors
    EndExitMethodHandshake();
    if (taskuser* context = FindContextOfProcess(CurrentProcessNumber()))
        (void)EndProcessContext(context->contextNumber);   // a context already gone is fine
    EndCurrentProcess();
}

// The command syntax resource read from or written to a structure: between
// its stored byte order and the host's; a damaged one stays as it is.
bool SwapSyntaxResource(int16_t direction, uint32_t type, int32_t size, void* data, void*)
{
    if (type != kSyntaxResourceType)
        return false;
    auto* bytes = static_cast<uint8_t*>(data);
    return (direction != 0 ? SyntaxResourceFromStored(bytes, size) : SyntaxResourceToStored(bytes, size)) == 0;
}

// A plug-in's theme names: its 'THM#' list, of its id, in its own resource
// file (the chain for the built-in packages).
bool PluginThemeList(int16_t plugin, int16_t* resFile, int16_t* listId, void*)
{
    const PluginRecord* record = PluginAt(plugin);
    if (record == nullptr)
        return false;
    *resFile = record->resourceFile;
    *listId = record->id;
    return true;
}

// Map file type adds to the shell's table of document types.
class ProgramDocumentTypes final : public DocumentTypeDelegate {
public:
    bool HasType(uint32_t type) override { return DocumentExtensionForType(type) != 0; }
    void AddType(uint32_t type, const std::string& extension, const std::string& description) override
    {
        DocumentTypeEntry entry;
        entry.fileType = type;
        std::memcpy(entry.extension, extension.data(), std::min<size_t>(extension.size(), sizeof entry.extension));
        std::memcpy(entry.description, description.data(),
            std::min<size_t>(description.size(), sizeof entry.description - 1));
        AddDocumentType(entry);
    }
};
ProgramDocumentTypes sDocumentTypes;

} // namespace

NullConnectionShellDelegate& ConnectionShellOfProgram()
{
    return sConnectionShell;
}

DocumentTypeDelegate& ShellDocumentTypes()
{
    return sDocumentTypes;
}

DatabasePluginsDelegate& LoadedDatabasePlugins()
{
    return sPlugins;
}

PluginInterfaceDelegate& LoadedPluginPackages()
{
    return sPackages;
}

// The language-error alert, the program's attention dialog: the method
// stops with the error it started with once the user closed it.
int16_t ProgramLanguageErrors::ShowLanguageErrorAlert(const unsigned char* message, Handle, int16_t, int16_t result)
{
    ShowProgramAlertDialog("language error", PascalText(message));
    return result;
}

// The run-time error alert: its texts, one after the other, reported and
// shown in the program's attention alert (never an empty alert: without
// any text it says that the operation failed).
bool ProgramLanguageErrors::ShowErrorDialog(const unsigned char* message, const unsigned char* second,
    const unsigned char* third, const unsigned char* codeText)
{
    std::string shown = PascalText(message);
    for (const unsigned char* text : {second, third, codeText}) {
        if (text != nullptr && text[0] != 0)
            shown += (shown.empty() ? "" : " ") + PascalText(text);
    }
    ShowProgramAlertDialog("error", shown.empty() ? std::string("The operation failed.") : shown.substr(0, 255));
    return true;
}

// The run-time error alert names the table of its detail.
void ProgramLanguageErrors::TableName(int16_t table, unsigned char* name)
{
    name[0] = 0;
    if (const VStructure* structure = OpenStructure(); structure != nullptr && structure->IsValidTable(table))
        structure->TableName(table, name);
}

ProgramLanguageErrors& ProgramLanguageErrorsOfProcesses()
{
    static ProgramLanguageErrors errors;
    return errors;
}

PluginShellDelegate& ProgramPluginShell()
{
    // The plug-ins' alerts and run-time errors shown as the program's, and
    // their packages' help documents joining the Help menu; no menu items
    // of theirs and no external compiler host.
    class ProgramShell final : public NullPluginShellDelegate {
    public:
        bool Fills(Slot slot) const override
        {
            return slot == Slot::kAttentionAlert || slot == Slot::kRuntimeError || slot == Slot::kErrorDialogsAllowed
                || slot == Slot::kAddHelpFolder;
        }
        void AttentionAlert(int16_t list, int16_t item, const unsigned char* text) override
        {
            ShowProgramAlertDialog("alert", ListItem(list, item) + PascalText(text));
        }
        void RuntimeError(int16_t item, const unsigned char* text, int16_t code) override
        {
            WriteLine("error: " + ListItem(kPluginRuntimeErrorList, item) + PascalText(text) + " ("
                + std::to_string(code) + ")");
        }
        bool ErrorDialogsAllowed() override { return true; }
        void AddHelpFolder(const char* path) override { ::AddHelpFolder(std::string(path)); }
    };
    static ProgramShell shell;
    return shell;
}

StructureConversions& SyntaxResourceConversions()
{
    // The structure's resources in the language's own layouts. The
    // users-and-passwords resource has no key of its own yet.
    class SyntaxConversions final : public StructureConversions {
    public:
        bool Fills(Slot slot) const override { return slot == Slot::kSwapShellResource; }
        bool SwapShellResource(int16_t direction, uint32_t type, int32_t size, void* data) override
        {
            return SwapSyntaxResource(direction, type, size, data, nullptr);
        }
    };
    static SyntaxConversions conversions;
    return conversions;
}

ResourceHelperHooks ProgramResourceHelperHooks()
{
    // The resource helpers' plug-in theme lists and the user logged in
    // (before the log-in: the default user 1); the customisation record
    // takes the structure's compatibility mode (the collation the text
    // comparison follows) and the key settings. The international settings
    // keep the helpers' defaults.
    ResourceHelperHooks helpers{};
    helpers.pluginThemeList = &PluginThemeList;
    helpers.readCustomisationPrefsA = [](void* block, int32_t size, void*) {
        if (size < (kCustCollationWord + 1) * 2)
            return;
        const auto mode = int16_t(ReadCompatibilityMode());
        std::memcpy(static_cast<uint8_t*>(block) + kCustCollationWord * 2, &mode, 2);
    };
    helpers.readCustomisationPrefsB = [](int16_t* values, void*) {
        const KeySettings keys = ReadKeySettings();
        const uint16_t words[kCustKeySettingCount] = {keys.addRowKey, keys.addRowModifiers, keys.acceptKey,
            keys.acceptModifiers, keys.cancelKey, keys.cancelModifiers};
        std::memcpy(values, words, sizeof words);
    };
    helpers.currentUserNumber = [](void*) -> int16_t {
        const VSecurityToken* token = CurrentSecurityToken();
        return token != nullptr && token->UserNumber() != 0 ? token->UserNumber() : int16_t(1);
    };
    return helpers;
}

void ShowProgramAlert(const char* what, const unsigned char* pascalText)
{
    const std::string text = pascalText != nullptr
        ? std::string(reinterpret_cast<const char*>(pascalText + 1), pascalText[0]) : std::string();
    WriteLine(std::string(what) + ": " + text);
}

int32_t DatabaseExitMethodId()
{
    unsigned char name[256] = {};
    return DatabaseExitMethod(name);
}

ProcessEntry ExitMethodProcessBody()
{
    return &ExitMethodBody;
}
