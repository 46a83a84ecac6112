/*
 * Answers access questions by finding a security token and asking either the token itself or,
 * while the password module is active, the server through ExternalAnswer. IsProcessUserInGroup
 * hands a process's token to IsUserInGroup, while CanAccessDesign and IsInAccessGroupSetting take
 * their group from the structure header and the settings. Tokens are borrowed from the process
 * slots: nothing here retains or releases one.
 */
#include "structure/UserAccess.h"

#include "structure/PasswordModule.h"
#include "structure/SecurityHooks.h"
#include "structure/VSecurityManager.h"
#include "structure/VSecurityToken.h"

#include "platform/toolbox/TbTypes.h"

namespace {

constexpr int32_t kDesignGroupOffset = 48;

// The structure header's design group; false when no structure is open.
bool DesignGroup(int16_t* group)
{
    std::vector<uint8_t> header;
    if (!SecurityStructureResource(FourCC("PRKQ"), 0, &header))
        return false;
    int32_t value = 0;
    // a short header keeps the default
    (void)ReadS32At(header.data(), int32_t(header.size()), kDesignGroupOffset, false, &value);
    *group = int16_t(value);
    return true;
}

bool ExternalAnswer(int16_t group, int16_t user)
{
    if (group == 0)
        return true;
    return ServerPrivilegeAnswer(user) || ServerMembershipAnswer(group);
}

} // namespace

VSecurityToken* CurrentSecurityToken()
{
    // A current process whose slot is empty gives null; process 1 stands in only when the current
    // process number is 0.
    int16_t current = SecurityCurrentProcess();
    if (current != 0) {
        VSecurityToken** slot = SecurityTokenSlot(current);
        return slot != nullptr ? *slot : nullptr;
    }
    if (SecurityProcessEnded(1))
        return nullptr;
    VSecurityToken** slot = SecurityTokenSlot(1);
    return slot != nullptr ? *slot : nullptr;
}

bool IsUserInGroup(int16_t group, VSecurityToken* token)
{
    if (token == nullptr)
        token = CurrentSecurityToken();
    // The token is tested before the group, so without one even group 0 is refused.
    if (token == nullptr)
        return false;
    if (IsPasswordModuleActive())
        return ExternalAnswer(group, token->UserNumber());
    return token->IsInGroup(group);
}

bool IsProcessUserInGroup(int16_t group, int16_t process)
{
    if (process < 1 || process > SecurityCountProcesses() || SecurityProcessEnded(process))
        return false;
    VSecurityToken** slot = SecurityTokenSlot(process);
    return IsUserInGroup(group, slot != nullptr ? *slot : nullptr);
}

bool CanAccessDesign()
{
    // The design lock is tested first and wins over privilege. With the password module active, a
    // privileged user then passes before the structure header is read.
    if (SecuritySettings().DesignLocked())
        return false;
    if (IsPasswordModuleActive() && gSecurityManager != nullptr
        && ServerPrivilegeAnswer(gSecurityManager->CurrentUserNumber()))
        return true;
    int16_t group = 0;
    if (!DesignGroup(&group))
        return false;
    VSecurityToken* token = CurrentSecurityToken();
    if (token == nullptr)
        return false;
    if (IsPasswordModuleActive())
        return ExternalAnswer(group, token->UserNumber());
    return token->IsInGroup(group);
}

bool IsInAccessGroupSetting()
{
    int16_t group = SecuritySettings().AccessGroup();
    // No group set means no restriction, so this passes even where no token exists, unlike
    // IsUserInGroup with group 0.
    if (group == 0)
        return true;
    if (IsPasswordModuleActive()) {
        if (gSecurityManager != nullptr && ServerPrivilegeAnswer(gSecurityManager->CurrentUserNumber()))
            return true;
    } else if (gSecurityManager != nullptr && gSecurityManager->IsPrivilegedUser()) {
        return true;
    }
    VSecurityToken* token = CurrentSecurityToken();
    if (token == nullptr)
        return false;
    if (IsPasswordModuleActive())
        return ExternalAnswer(group, token->UserNumber());
    return token->IsInGroup(group);
}

int32_t CurrentUserRecordValue()
{
    VSecurityToken* token = CurrentSecurityToken();
    return token != nullptr ? token->GetRecordValue() : 0;
}
