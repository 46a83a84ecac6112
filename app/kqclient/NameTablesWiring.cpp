// The names the language finds by: the tokenizer's tables, fields, project
// methods and plug-in commands, the code descriptors' project methods and
// the modules' project method table, and the number formats of the
// structure.
#include "app/kqclient/NameTablesWiring.h"

#include "language/runtime/StructureDefinitions.h"

#include "language/runtime/LanguageVocabulary.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/Tokenizer.h"

#include "db/session/DatabaseOpening.h"

#include "plugins/PluginCommands.h"
#include "plugins/Plugins.h"

#include "structure/CodeDescriptors.h"
#include "structure/Modules.h"

#include "framework/core/NumberFormats.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

namespace {

// A project method of the method table whose code the structure holds; the
// name as the table stores it.
bool FindProjectMethod(const unsigned char* name, unsigned char* storedName)
{
    const int16_t entry = LookupMethodNumber(MethodTable, MethodTableCount, name, /*compiledOnly=*/true);
    if (entry <= 0 || entry > MethodTableCount || MethodTable == nullptr || *MethodTable == nullptr)
        return false;
    const auto* stored = reinterpret_cast<const unsigned char*>(*MethodTable) + (entry - 1) * kMethodEntrySize;
    const uint8_t length = stored[0] < kMethodEntryIdOffset ? stored[0] : uint8_t(kMethodEntryIdOffset - 1);
    std::memcpy(storedName + 1, stored + 1, length);
    storedName[0] = length;
    return true;
}

// An entry of the language's copy of the plug-in command table: its name,
// the id of its plug-in and its number inside that plug-in.
bool PluginCommandAt(int16_t index, unsigned char* name, int16_t* pluginId, int16_t* command)
{
    if (PluginCommandTable == nullptr || *PluginCommandTable == nullptr || index < 1 || index > PluginCommandCount
        || TbGetHandleSize(PluginCommandTable) < int32_t(index) * kPluginCommandEntrySize)
        return false;
    PluginCommandEntry entry;
    std::memcpy(&entry, *PluginCommandTable + (index - 1) * kPluginCommandEntrySize, sizeof entry);
    const PluginRecord* plugin = PluginAt(entry.pluginIndex);
    const uint8_t length = entry.name[0] < kPluginCommandNameField ? entry.name[0]
                                                                    : uint8_t(kPluginCommandNameField - 1);
    std::memcpy(name + 1, entry.name + 1, length);
    name[0] = length;
    *pluginId = plugin != nullptr ? plugin->id : int16_t(0);
    *command = entry.itemNumber;
    return true;
}

// The method table's entries and count while it holds whole entries.
uint8_t* MethodEntries(int32_t* count)
{
    *count = 0;
    if (MethodTable == nullptr || *MethodTable == nullptr || MethodTableCount <= 0
        || TbGetHandleSize(MethodTable) < int32_t(MethodTableCount) * kMethodEntrySize)
        return nullptr;
    *count = MethodTableCount;
    return reinterpret_cast<uint8_t*>(*MethodTable);
}

// The open structure's names, the method table's project methods and the
// loaded plug-ins' commands. No process has a default table of its own
// yet: the tokenizer's 0.
class ProgramNames final : public OpenStructureNames {
public:
    bool FindMethod(const unsigned char* name, unsigned char* storedName) override
    {
        return FindProjectMethod(name, storedName);
    }
    int16_t FindPluginCommand(const unsigned char* name) override { return FindNameInSortedTable(name, false); }
    bool PluginCommandAt(int16_t index, unsigned char* name, int16_t* pluginId, int16_t* command) override
    {
        return ::PluginCommandAt(index, name, pluginId, command);
    }
};
ProgramNames sStructureNames;

// The code descriptors and the modules name project methods through the
// method table, whose entries are laid out as their list's; a table's
// display name stays its name in the structure; the module manager is the
// open database's; the database methods are the ids the opening read from
// 'DBPR' 0. There is no form registry yet, and the separator is a blank.
class OpenDatabaseCodeNames final : public NullCodeDescDelegate {
public:
    uint8_t* ProjectMethodTable(int32_t* count) override { return MethodEntries(count); }
    const int16_t* DatabaseMethods() override { return OpenDatabaseMethodTable(); }
    ModuleMgr* ModuleManager() override { return OpenDatabaseModules(); }
};
OpenDatabaseCodeNames sCodeNames;

} // namespace

void RegisterStructureNames()
{
    SetTokenizerDelegate(sStructureNames);

    // The code descriptors name project methods, and the modules mark the
    // ones they hide, in the method table.
    static_assert(kProjectMethodEntrySize == kMethodEntrySize && kProjectMethodCodeId == kMethodEntryIdOffset);
    SetCodeDescDelegate(sCodeNames);

    // Named number formats are the structure's, a format that refers to a
    // string list takes the structure's item, and the Boolean words come
    // from the command-name list in use.
    static StructureNumberFormats formats;
    SetNumberFormatSource(formats);
}

void UnregisterStructureNames()
{
    ResetNumberFormatSource();
    ResetCodeDescDelegate();
    ResetTokenizerDelegate();
}

