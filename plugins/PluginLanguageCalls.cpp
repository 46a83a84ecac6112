// The language's road to plug-in commands: a command token names the
// command by its packed reference {plug-in id, command} or by its name.
#include "plugins/PluginCommandCalls.h"

#include "language/runtime/CodeCalls.h"
#include "language/runtime/MethodNameTables.h"
#include "language/runtime/Tokenizer.h"

#include <cstring>

namespace {

constexpr int32_t kTokenNameOffset = 2;
// The result type given to a command no loaded plug-in has (a long integer:
// it may stand in an expression).
constexpr uint8_t kMissingCommandResult = 2;

bool FindCommandOfToken(const uint8_t* token, PluginCommandEntry* entry)
{
    unsigned char name[256];
    std::memcpy(name, token + kTokenNameOffset, size_t(token[kTokenNameOffset]) + 1);
    int16_t pluginId = 0;
    int16_t key = 0;
    const bool byReference = ReadPackedReference(name, &pluginId, &key);
    const int16_t command = byReference ? FindPluginRoutineCommand(pluginId, key) : FindPluginCommandByName(name);
    if (command <= 0 && byReference) {
        // The code names a plug-in's command that no loaded plug-in has: a
        // call without arguments whose run reports the runtime error of a
        // missing command, which an error handler may catch.
        entry->plugin = 0;
        entry->command = 0;
        entry->resultKind = kMissingCommandResult;
        entry->argumentCount = 0;
        return true;
    }
    if (command <= 0)
        return false;
    uint8_t types[kMaxPluginArguments] = {};
    int16_t plugin = 0;
    uint8_t result = 0;
    int16_t count = 0;
    if (!PluginCommandSignature(command, &plugin, &result, &count, types, kMaxPluginArguments))
        return false;
    entry->plugin = plugin;
    entry->command = command;
    entry->resultKind = result;
    entry->argumentCount = count;
    std::memcpy(entry->argumentKinds, types, sizeof types);
    return true;
}

void InvokeCommand(const PluginCommandEntry* entry, void** buffers, void* result)
{
    // A refused call is reported to the method as a runtime error.
    (void)CallPluginCommandByIndex(entry->command, buffers, entry->argumentCount,
        entry->resultKind != 0 ? result : nullptr, /*silent=*/false);
}

// The language's plug-in commands; the internal dialogs' code is no
// plug-in's.
class PluginCodeCalls final : public NullCodeCallDelegate {
public:
    bool Fills(Slot slot) const override
    {
        return slot == Slot::kFindPluginCommand || slot == Slot::kInvokePluginCommand;
    }
    bool FindPluginCommand(const uint8_t* token, PluginCommandEntry* entry) override
    {
        return FindCommandOfToken(token, entry);
    }
    void InvokePluginCommand(const PluginCommandEntry* entry, void** buffers, void* result) override
    {
        InvokeCommand(entry, buffers, result);
    }
};
PluginCodeCalls sCodeCalls;

} // namespace

void RegisterPluginCommandCalls()
{
    SetCodeCallDelegate(sCodeCalls);
}

void UnregisterPluginCommandCalls()
{
    ResetCodeCallDelegate();
}
