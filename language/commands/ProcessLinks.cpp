#include "language/commands/ProcessLinks.h"

#include "net/RequestChannel.h"

#include "process/ProcessScheduler.h"

#include "structure/SecurityHooks.h"
#include "structure/UserAccess.h"
#include "structure/VSecurityManager.h"

namespace {

// The token the process acts with: its own, else the session's (the main
// process's), which every process of the session shares until it makes
// another current.
VSecurityToken* ActingToken()
{
    if (VSecurityToken* token = CurrentSecurityToken())
        return token;
    if (SecurityProcessEnded(1))
        return nullptr;
    VSecurityToken** slot = SecurityTokenSlot(1);
    return slot != nullptr ? *slot : nullptr;
}

// Request 196 on the process's link: the token's user and kept password;
// without a token, no user (a database without passwords).
bool SendProcessIdentity()
{
    if (VSecurityToken* token = ActingToken(); token != nullptr && gSecurityManager != nullptr)
        return gSecurityManager->IdentifyToServer(token);
    return SendClientIdentity();
}

} // namespace

bool SharesMainLink(const unsigned char* processName)
{
    return processName != nullptr && processName[0] != 0 && processName[1] == '$';
}

bool ConnectProcessOfItsOwn(const unsigned char* processName)
{
    if (SharesMainLink(processName))
        return true;
    // The starter goes on first.
    YieldNow();
    if (OpenProcessLink(processName) != 0)
        return false;
    if (!ProcessHasOwnLink(CurrentProcessNumber()))
        // Every process shares the program's one transport.
        return true;
    if (SendProcessIdentity())
        return true;
    // A link the server did not log in would act for nobody.
    CloseOwnProcessLink();
    return false;
}

void CloseOwnProcessLink()
{
    CloseProcessLink(CurrentProcessNumber());
}
