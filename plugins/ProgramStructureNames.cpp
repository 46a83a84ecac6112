/*
 * Gives the tokenizer the names of project methods, from the method table, and of plug-in
 * commands, from a sorted table. A command's index leads back to its name, plug-in id and number
 * through a copy of its table entry.
 */
#include "plugins/ProgramStructureNames.h"

#include "language/runtime/MethodNameTables.h"
#include "language/runtime/ProgramMethodTable.h"

#include "plugins/PluginCommands.h"
#include "plugins/Plugins.h"

#include "platform/toolbox/TbMemory.h"

#include <cstring>

bool LoadedPluginCommandAt(int16_t index, unsigned char* name, int16_t* pluginId, int16_t* command)
{
    // Indexes start at 1, and the handle must hold the whole entry: index 3 needs 3 *
    // kPluginCommandEntrySize bytes. On false the outputs stay untouched.
    if (PluginCommandTable == nullptr || *PluginCommandTable == nullptr || index < 1 || index > PluginCommandCount
        || TbGetHandleSize(PluginCommandTable) < int32_t(index) * kPluginCommandEntrySize)
        return false;
    PluginCommandEntry entry;
    std::memcpy(&entry, *PluginCommandTable + (index - 1) * kPluginCommandEntrySize, sizeof entry);
    // An entry whose plug-in is not found still succeeds, with id 0.
    const PluginRecord* plugin = PluginAt(entry.pluginIndex);
    // Caps the length so that name never needs more than kPluginCommandNameField bytes, length
    // byte included.
    const uint8_t length = entry.name[0] < kPluginCommandNameField ? entry.name[0]
                                                                    : uint8_t(kPluginCommandNameField - 1);
    std::memcpy(name + 1, entry.name + 1, length);
    name[0] = length;
    *pluginId = plugin != nullptr ? plugin->id : int16_t(0);
    *command = entry.itemNumber;
    return true;
}

OpenStructureNames& ProgramStructureNames()
{
    // The open structure's names, the method table's project methods and
    // the loaded plug-ins' commands.
    class ProgramNames final : public OpenStructureNames {
    public:
        bool FindMethod(const unsigned char* name, unsigned char* storedName) override
        {
            return FindMethodTableEntry(name, storedName);
        }
        int16_t FindPluginCommand(const unsigned char* name) override { return FindNameInSortedTable(name, false); }
        bool PluginCommandAt(int16_t index, unsigned char* name, int16_t* pluginId, int16_t* command) override
        {
            return LoadedPluginCommandAt(index, name, pluginId, command);
        }
    };
    static ProgramNames names;
    return names;
}
