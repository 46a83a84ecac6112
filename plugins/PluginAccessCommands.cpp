// The plug-in list and the plug-in access commands.
#include "plugins/PluginAccessCommands.h"

#include "plugins/Plugins.h"

#include "language/commands/ArrayArguments.h"
#include "language/commands/CommandFrame.h"
#include "language/commands/CommandHandlers.h"

#include "language/runtime/LanguageErrors.h"

#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"

#include "net/RequestChannel.h"
#include "protocol/PasswordRequests.h"

#include "framework/files/StructureValueResources.h"
#include "framework/util/ValueCell.h"
#include "platform/toolbox/TbTextCompare.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGroupResourceType = FourCC("grac");
constexpr int32_t kGroupResourceSize = 4;
constexpr int16_t kMessageChangeAccess = 106;
constexpr int16_t kErrAccessChangeRefused = -9937;
// The built-in web server's and SOAP server's modules: no plug-in of the
// table, named by their access ids.
constexpr int32_t kWebServerModule = 3000;
constexpr int32_t kSoapServerModule = 3001;

bool IsBuiltInModule(int32_t number)
{
    return number == kWebServerModule || number == kSoapServerModule;
}

// The 1-based index of the plug-in with that id in the table; 0 when none.
int16_t FindPlugin(int32_t id)
{
    for (int16_t i = Plugins().count; i >= 1; --i) {
        const PluginRecord* record = PluginAt(i);
        if (record != nullptr && record->id == id)
            return i;
    }
    return 0;
}

bool SameGroupName(const unsigned char* stored, const std::string& name)
{
    const size_t length = std::min<size_t>(stored[0], sizeof(GroupDefinition::name) - 1);
    return length == name.size()
        && TbCompareText(stored + 1, name.data(), int16_t(length), int16_t(name.size())) == 0;
}

// The stored number of the group of that name: k for group k of the first
// table, -k for the second; false when no group has the name.
bool GroupNumberOfName(const std::string& name, int32_t* number)
{
    const int16_t first = CountGroups(0);
    const int16_t second = CountGroups(1);
    // Positions 0 .. first + second - 1 over both tables, as the group list
    // of the dialogs holds them after its "all" item.
    for (int32_t position = 0; position < first + second; ++position) {
        const int16_t listId = position < first ? int16_t(kFirstGroupListId + position + 1)
                                                : int16_t(-kFirstGroupListId - (position - first) - 1);
        const GroupDefinition* group = GetUserOrGroupByListId(listId);
        if (group != nullptr && SameGroupName(group->name, name)) {
            *number = UserListIndexOfNumber(int16_t(position + 2));
            return true;
        }
    }
    return false;
}

// Who may use a plug-in is an access right: only the designer and the
// privileged users change it (anyone else gets the not-allowed error).
bool MayChangeAccess()
{
    return gSecurityManager != nullptr && (gSecurityManager->IsPrivilegedUser() || gSecurityManager->IsDesigner());
}

// Set plugin access(plug-in number; group name): an empty name lets
// everybody use it.
void CmdSetPluginAccess(CommandFrame* frame)
{
    SetOKStatus(0);
    const int32_t number = GetArgLong(frame, 1);
    const bool builtIn = IsBuiltInModule(number);
    const int16_t index = builtIn ? int16_t(0) : FindPlugin(number);
    if (index == 0 && !builtIn)
        return;
    if (!MayChangeAccess()) {
        ReportRuntimeError(kMessageChangeAccess, kErrAccessChangeRefused);
        return;
    }
    RefreshUserTables(false);
    const std::string name = ArgPStringText(frame, 2);
    int32_t group = 0;
    if (!name.empty() && !GroupNumberOfName(name, &group))
        return;
    const auto accessId = int16_t(builtIn ? number : PluginAt(index)->id);
    const uint8_t bytes[kGroupResourceSize] = { uint8_t(uint32_t(group) >> 24), uint8_t(uint32_t(group) >> 16),
        uint8_t(uint32_t(group) >> 8), uint8_t(group) };
    const int16_t err = StructureWriteResourceData(kGroupResourceType, accessId, bytes, kGroupResourceSize);
    if (err != 0) {
        ReportRuntimeError(kMessageChangeAccess, err);
        return;
    }
    const auto payload = PluginGroupRequest{accessId};
    // The server learns of the change; an older server without the request
    // keeps its answer to itself, the group is stored all the same.
    (void)SendServerRequest(req_updatemodulepass, payload);
    if (PluginRecord* record = builtIn ? nullptr : PluginAt(index); record != nullptr)
        record->group = group;
    SetOKStatus(1);
}

// Plugin access(plug-in number): the group's name, empty for everybody.
void CmdPluginAccess(CommandFrame* frame)
{
    SetOKStatus(0);
    unsigned char name[256] = { 0 };
    const int32_t number = GetArgLong(frame, 1);
    const int16_t index = IsBuiltInModule(number) ? int16_t(0) : FindPlugin(number);
    if (index != 0 || IsBuiltInModule(number)) {
        RefreshUserTables(false);
        const int32_t group = ReadPluginGroup(index != 0 ? PluginAt(index)->id : int16_t(number));
        if (group != 0 && group > -kFirstGroupListId && group < kFirstGroupListId) {
            const int16_t listId = group < 0 ? int16_t(group - kFirstGroupListId) : int16_t(group + kFirstGroupListId);
            if (const GroupDefinition* definition = GetUserOrGroupByListId(listId); definition != nullptr) {
                name[0] = uint8_t(std::min<size_t>(definition->name[0], sizeof definition->name - 1));
                std::memcpy(name + 1, definition->name + 1, name[0]);
            }
        }
        SetOKStatus(1);
    }
    SetResultString(frame, name);
}

// Plugin list(numbers; names): every loaded plug-in, in the table's order.
void CmdPluginList(CommandFrame* frame)
{
    RefreshUserTables(false);
    const int32_t count = Plugins().count;
    ValueCell numbers;
    ResetCell(&numbers);
    if (PrepareNumericArrayArg(frame, 1, count, &numbers)) {
        ClearValue(&numbers);
        return;
    }
    PrepareStringArrayArg(frame, 2, count);
    if (LastLanguageError != 0) {
        ClearValue(&numbers);
        return;
    }
    for (int16_t i = 1; i <= count; ++i) {
        const PluginRecord* record = PluginAt(i);
        unsigned char name[kPluginNameMax + 1] = { 0 };
        if (record != nullptr) {
            name[0] = uint8_t(std::min<int32_t>(record->name[0], kPluginNameMax));
            std::memcpy(name + 1, record->name + 1, name[0]);
        }
        SetNumericArrayElement(&numbers, i, record != nullptr ? record->id : 0);
        SetScratchArrayString(i, name);
    }
    StoreArrayToVarArg(frame, 1, &numbers);
    StoreScratchArrayToVarArg(frame, 2);
}

} // namespace

void RegisterPluginAccessCommands()
{
    RegisterCommand(kCommandSetPluginAccess, CmdSetPluginAccess);
    RegisterCommand(kCommandPluginAccess, CmdPluginAccess);
    RegisterCommand(kCommandPluginList, CmdPluginList);
}
