/*
 * Answers where users come from, in two ways: one provider searches the user and group tables, the
 * other leaves identity to the external module and refuses deletions. The base constructor empties
 * or loads the shared tables and its destructor empties them, so they are tied to the provider's
 * life. Tokens receive the provider that makes them and hold a reference on it.
 */
#include "structure/VSecurityProvider.h"

#include "structure/PasswordModule.h"
#include "structure/SecurityHooks.h"
#include "structure/UserAccess.h"
#include "structure/UserTables.h"
#include "structure/VSecurityManager.h"
#include "structure/VSecurityToken.h"

#include "framework/core/TextCompare.h"

#include <new>

VSecurityProvider::VSecurityProvider(bool localMode)
{
    if (localMode)
        ClearUserTables();
    else if (SecurityCurrentProcess() != 0)
        // A failed load has been shown; the provider starts with the tables held and
        // the next stamp check loads them again.
        (void)LoadUserTables(1);
}

VSecurityProvider::~VSecurityProvider()
{
    ClearUserTables();
}

// --- built-in ---

bool VSecurityProvider_KQ::NoPasswords()
{
    // The records carry no password material, so only a structure without
    // users has no password system.
    return CountUsers(0) == 0;
}

VSecurityToken* VSecurityProvider_KQ::MakeToken(int16_t user, const unsigned char* password,
    bool alreadyScrambled, bool requirePassword)
{
    VSecurityToken_KQ* token = new (std::nothrow) VSecurityToken_KQ(user, this);
    if (token == nullptr)
        return nullptr;
    token->BuildMembershipInfo();
    // A given password is checked even when requirePassword is false; only a null one with
    // requirePassword false gets a token unchecked.
    if ((password != nullptr || requirePassword) && !token->CheckPassword(password, alreadyScrambled)) {
        token->Release();
        return nullptr;
    }
    return token;
}

bool VSecurityProvider_KQ::FindUserByName(const unsigned char* name, int16_t* user)
{
    *user = -1;
    for (int32_t table = 0; table < 2; ++table)
        for (int16_t i = 0; i < CountUsers(table); ++i) {
            // Table 0 counts up from user 1; table 1 counts down, so its index 0 is
            // kSecondUserBase - 1.
            int16_t number = table == 0 ? int16_t(i + 1) : int16_t(kSecondUserBase - i - 1);
            const UserRecord* record = GetUserOrGroupRecord(number);
            if (record != nullptr && !record->IsDeleted() && CompareTextOrdered(record->Name() + 1, name + 1, record->Name()[0], name[0]) == 0) {
                *user = number;
                return true;
            }
        }
    return false;
}

int16_t VSecurityProvider_KQ::DeleteUser(int16_t user)
{
    VSecurityManager* manager = gSecurityManager;
    if (manager == nullptr || !manager->IsPrivilegedUser())
        return kErrNotAllowed;
    // User 2 passes the privilege test above but may delete only users with numbers of zero or
    // below.
    if (manager->CurrentUserNumber() == 2 && user > 0)
        return kErrNotAllowed;
    SecuritySettingsDelegate& settings = SecuritySettings();
    if (settings.PasswordLock(true) != 0)
        return kErrPasswordsHeldElsewhere;
    // Refreshed after taking the lock, so the record copied below is not an outdated one.
    RefreshUserTables(/*force=*/true);
    int16_t err = kErrNoSuchUser;
    const UserRecord* held = GetUserOrGroupRecord(user);
    if (held != nullptr) {
        // The status is set on a copy, because the held record is read-only here.
        UserRecord record = *held;
        record.SetStatus(kUserStatusDeleted);
        err = SendRecordWithWord(user, record);
    }
    // Unlocking cannot be refused; the deletion's own error is the answer.
    (void)settings.PasswordLock(false);
    return err;
}

bool VSecurityProvider_KQ::UserExists(int16_t user)
{
    const UserRecord* record = GetUserOrGroupRecord(user);
    return user != 0 && record != nullptr && !record->IsDeleted();
}

// --- external ---

VSecurityToken* VSecurityProvider_External::MakeToken(int16_t user, const unsigned char*, bool, bool)
{
    VSecurityToken_External* token = new (std::nothrow) VSecurityToken_External(user, this);
    // Membership is needed only when groups are answered from the tables; otherwise the token asks
    // the server.
    if (token != nullptr && UsesOwnTables())
        token->BuildMembershipInfo();
    return token;
}

bool VSecurityProvider_External::UsesOwnTables()
{
    return !PasswordModuleUsesExternalLists();
}

int16_t VSecurityProvider_External::DeleteUser(int16_t)
{
    return kErrNotAllowed;
}
