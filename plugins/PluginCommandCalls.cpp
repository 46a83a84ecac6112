/*
 * Turns a routine id with a key, or a name, into a command number and calls that command through
 * its plug-in. The finders answer 0 for not found, which the callers test before going on. Both
 * roads end in CallPluginCommandByIndex, which checks the entry, packs the addresses and hands
 * them to CallPluginRecord. Nothing is kept here between calls: the command and plug-in tables are
 * read each time, so the plug-ins must be loaded first.
 */
#include "plugins/PluginCommandCalls.h"

#include "plugins/PluginCommands.h"
#include "plugins/PluginEntry.h"
#include "plugins/Plugins.h"

#include "language/runtime/LanguageErrors.h"
#include "language/runtime/MethodNameTables.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kPackageOwnMark = '@';

void ReportCallError(int16_t code, const unsigned char* name)
{
    ReportErrorWithText(kPluginCommandMessage, code, name);
}

} // namespace

int16_t FindPluginRoutineCommand(int16_t routineId, int16_t key)
{
    if (key < 1)
        return 0;
    if (routineId != 0) {
        int16_t found = 0;
        // The walk goes on after a match, which is what makes the later of two plug-ins with the
        // same id win.
        for (int16_t i = 1; i <= Plugins().count; ++i) {
            const PluginRecord* record = PluginAt(i);
            if (record != nullptr && record->id == routineId)
                found = i;
        }
        const PluginRecord* record = PluginAt(found);
        if (record == nullptr)
            return 0;
        // With firstCommand 40, key 3 gives command 43. The sum is made in 32 bits so that a large
        // key cannot wrap, and comparing the entry's plug-in with found rejects a key that runs on
        // into the next plug-in's commands.
        const int32_t command = int32_t(record->firstCommand) + key;
        PluginCommandEntry entry{};
        if (command > INT16_MAX || !GetPluginCommand(int16_t(command), &entry) || entry.pluginIndex != found)
            return 0;
        return int16_t(command);
    }
    // Routine id 0: only a command that belongs to a plug-in of the table
    // counts; an entry without its plug-in (index 0) is passed over.
    for (int16_t command = 1; command <= PluginCommands().count; ++command) {
        PluginCommandEntry entry{};
        if (!GetPluginCommand(command, &entry) || entry.itemNumber != key)
            continue;
        if (PluginAt(entry.pluginIndex) != nullptr)
            return command;
    }
    return 0;
}

int16_t CallPluginCommandByIndex(int16_t command, void** arguments, int32_t count, void* result, bool silent)
{
    PluginCommandEntry entry{};
    if (!GetPluginCommand(command, &entry)) {
        if (!silent) {
            const unsigned char none[1] = { 0 };
            ReportCallError(kPluginErrUnknownCommand, none);
        }
        return kPluginErrUnknownCommand;
    }
    const PluginRecord* record = PluginAt(entry.pluginIndex);
    // An entry marked '@' is a package's own (its plug-in area), never a
    // command: its selector means something else to the package.
    const bool packageOwn = entry.name[0] > 0 && entry.name[1] == kPackageOwnMark;
    if (record == nullptr || packageOwn || count < 0 || count > kPluginCommandMaxParameters) {
        if (!silent)
            ReportCallError(kPluginErrUnavailable, entry.name);
        return kPluginErrUnavailable;
    }
    // The block holds the caller's own addresses, so arguments and result must stay valid until
    // the call returns.
    PluginCommandParameters parameters{ arguments, result, count, 0 };
    const int16_t err = CallPluginRecord(entry.pluginIndex, entry.itemNumber, &parameters);
    if (err != 0 && !silent) {
        // The copy takes at most kPluginNameMax characters, and the length byte is then lowered to
        // match, so a longer length never reaches beyond the local buffer.
        unsigned char name[kPluginNameMax + 1];
        std::memcpy(name, record->name, size_t(std::min<int32_t>(record->name[0], kPluginNameMax)) + 1);
        name[0] = uint8_t(std::min<int32_t>(name[0], kPluginNameMax));
        // The message knows two cases, access denied and unavailable; the caller still gets the
        // plug-in's own error code below.
        ReportCallError(err == kPluginErrAccessDenied ? kPluginErrAccessDenied : kPluginErrUnavailable, name);
    }
    return err;
}

int16_t CallPluginRoutine(int16_t routineId, int16_t key, void** arguments, int32_t count, void* result)
{
    const int16_t command = FindPluginRoutineCommand(routineId, key);
    if (command == 0) {
        const unsigned char none[1] = { 0 };
        ReportCallError(kPluginErrUnknownCommand, none);
        return kPluginErrUnknownCommand;
    }
    return CallPluginCommandByIndex(command, arguments, count, result, /*silent=*/false);
}

int16_t FindPluginCommandByName(const unsigned char* name)
{
    if (name == nullptr || name[0] == 0)
        return 0;
    const int16_t command = FindNameInSortedTable(name, false);
    PluginCommandEntry entry{};
    return command > 0 && GetPluginCommand(command, &entry) && PluginAt(entry.pluginIndex) != nullptr ? command : 0;
}

int16_t CallPluginCommandByName(const unsigned char* name, void** arguments, int32_t count, void* result)
{
    const int16_t command = FindPluginCommandByName(name);
    if (command == 0) {
        const unsigned char none[1] = { 0 };
        ReportCallError(kPluginErrUnknownCommand, name != nullptr ? name : none);
        return kPluginErrUnknownCommand;
    }
    return CallPluginCommandByIndex(command, arguments, count, result, /*silent=*/false);
}

bool PluginCommandSignature(int16_t command, int16_t* plugin, uint8_t* resultType, int16_t* parameterCount,
    uint8_t* parameterTypes, int32_t max)
{
    PluginCommandEntry entry{};
    if (!GetPluginCommand(command, &entry) || PluginAt(entry.pluginIndex) == nullptr)
        return false;
    *plugin = entry.pluginIndex;
    *resultType = entry.resultType;
    // An entry with 12 parameters and a max of 10 answers 10, so the caller sees the number of
    // types copied, not the number declared. max must not be negative, as clamp needs ordered
    // bounds.
    const int16_t count = int16_t(std::clamp<int32_t>(entry.parameterCount, 0, std::min(max, kPluginCommandMaxParameters)));
    *parameterCount = count;
    std::memcpy(parameterTypes, entry.parameterTypes, size_t(count));
    return true;
}
