/*
 * Owns the list of security tokens and the provider that makes them, and places tokens on
 * processes. A login gets a token from one of the Find methods, which reuse a listed token or ask
 * the provider, and passes it to SetCurrentToken, which identifies it to the server and stores it
 * in the process slots. CreateProvider must run before a new token can be made. The list and each
 * slot filled here hold references of their own, and the Find methods add one that the caller must
 * release.
 */
#include "structure/VSecurityManager.h"

#include "structure/PasswordModule.h"
#include "structure/SecurityHooks.h"
#include "structure/UserAccess.h"
#include "structure/UserTables.h"
#include "structure/VSecurityProvider.h"
#include "structure/VSecurityToken.h"

#include "net/RequestChannel.h"
#include "protocol/RequestFrames.h"

#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

VSecurityManager* gSecurityManager = nullptr;

namespace {

// The user number answered when nobody is logged in on a database with
// passwords: no user, and not one of the privileged numbers 0 to 2.
constexpr int16_t kNobody = -1;
constexpr int16_t kOwnerNameResource = -16096;

std::string FieldText(const unsigned char* pascal, size_t most)
{
    // The first byte is the length: a length of 40 with a limit of 31 gives 31 characters.
    return std::string(reinterpret_cast<const char*>(pascal + 1), std::min<size_t>(pascal[0], most));
}

// The new token is retained before the old one is released. If both are the same object, the other
// order could drop its last reference and store a dead pointer.
void Store(VSecurityToken** slot, VSecurityToken* token)
{
    token->Retain();
    if (*slot != nullptr)
        (*slot)->Release();
    *slot = token;
}

VSecurityToken* FirstProcessToken()
{
    if (SecurityProcessEnded(1))
        return nullptr;
    VSecurityToken** slot = SecurityTokenSlot(1);
    return slot != nullptr ? *slot : nullptr;
}

// Kept apart from FirstProcessToken because callers test for a database without passwords between
// the two. A current process without a token can therefore still fall through to process 1, which
// CurrentSecurityToken does not do.
VSecurityToken* CurrentProcessToken()
{
    int16_t current = SecurityCurrentProcess();
    if (current == 0)
        return nullptr;
    VSecurityToken** slot = SecurityTokenSlot(current);
    return slot != nullptr ? *slot : nullptr;
}

} // namespace

void CreateSecurityManager()
{
    if (gSecurityManager == nullptr)
        gSecurityManager = new VSecurityManager();
}

void DisposeSecurityManager()
{
    delete gSecurityManager;
    gSecurityManager = nullptr;
}

VSecurityManager::VSecurityManager() = default;

VSecurityManager::~VSecurityManager()
{
    // Only the list's own references go here; a token still held by a process slot lives on until
    // that slot lets go.
    for (VSecurityToken* token : fTokens)
        token->Release();
    fTokens.clear();
    if (fProvider != nullptr)
        fProvider->Release();
}

int16_t VSecurityManager::CreateProvider(bool localMode)
{
    // The module is loaded first because IsPasswordModuleActive then decides which provider is
    // made. The load's result is passed on to the caller, but a provider is made whatever it is.
    int16_t result = LoadPasswordModule(localMode);
    if (fProvider != nullptr)
        fProvider->Release();
    if (IsPasswordModuleActive())
        fProvider = new VSecurityProvider_External(localMode);
    else
        fProvider = new VSecurityProvider_KQ(localMode);
    return result;
}

VSecurityToken* VSecurityManager::FindOrMakeToken(int16_t user, const unsigned char* password,
    bool alreadyScrambled, bool verified)
{
    // The list holds at most one token for a user number, so the first match settles the answer: a
    // failed password check returns null without asking the provider.
    for (VSecurityToken* token : fTokens) {
        if (token->UserNumber() != user)
            continue;
        if (!verified && !token->CheckPassword(password, alreadyScrambled))
            return nullptr;
        token->Retain();
        return token;
    }
    if (fProvider == nullptr)
        return nullptr;
    VSecurityToken* token = fProvider->MakeToken(user, verified ? nullptr : password, alreadyScrambled,
        /*requirePassword=*/!verified);
    if (token == nullptr)
        return nullptr;
    // The list takes over the reference that MakeToken returned, and the Retain that follows is
    // the caller's. Without it, the caller's Release would destroy a token that is still listed.
    fTokens.push_back(token);
    token->Retain();
    return token;
}

VSecurityToken* VSecurityManager::FindUserToken(int16_t user, const unsigned char* password, bool alreadyScrambled)
{
    return FindOrMakeToken(user, password, alreadyScrambled, /*verified=*/false);
}

VSecurityToken* VSecurityManager::FindVerifiedUserToken(int16_t user)
{
    return FindOrMakeToken(user, nullptr, false, /*verified=*/true);
}

VSecurityToken* VSecurityManager::FindExternalUserToken(const unsigned char* name, const unsigned char* password,
    bool alreadyScrambled)
{
    // The name only leads to a number; from there the login is the same as by number. An unknown
    // name and a refused password both give null.
    int16_t user = -1;
    if (fProvider == nullptr || !fProvider->FindUserByName(name, &user))
        return nullptr;
    return FindUserToken(user, password, alreadyScrambled);
}

VSecurityToken* VSecurityManager::FindWebUserToken()
{
    int16_t user = 0;
    if (!SecuritySettings().WebUser(&user))
        return nullptr;
    // The web user comes from the settings, so its token is found or made without a password, and
    // a missing setting gives null.
    return FindVerifiedUserToken(user);
}

bool VSecurityManager::ProviderFindUserByName(const unsigned char* name, int16_t* user)
{
    return fProvider != nullptr && fProvider->FindUserByName(name, user);
}

bool VSecurityManager::ProviderUserExists(int16_t user)
{
    return fProvider != nullptr && fProvider->UserExists(user);
}

bool VSecurityManager::SetCurrentToken(VSecurityToken* token, int16_t mode, bool skipIdentification)
{
    if (token == nullptr)
        return false;
    // The server is asked first: a token it refuses becomes current on no
    // process, and every process keeps the one it had.
    if (!skipIdentification && !IdentifyToServer(token))
        return false;
    int16_t current = SecurityCurrentProcess();
    if (VSecurityToken** slot = SecurityTokenSlot(current))
        Store(slot, token);
    // Mode 1 also puts the token on the other live processes of a user session kind. The current
    // process is skipped because its slot has just been filled, and processes of other kinds keep
    // their tokens.
    if (mode == 1) {
        int16_t count = SecurityCountProcesses();
        for (int16_t process = 1; process <= count; ++process) {
            if (process == current || SecurityProcessEnded(process)
                || !IsUserSessionProcessKind(SecurityProcessKind(process)))
                continue;
            if (VSecurityToken** slot = SecurityTokenSlot(process))
                Store(slot, token);
        }
    }
    if (fProvider != nullptr)
        fProvider->OnTokenActivated(token);
    return true;
}

void VSecurityManager::ClearCurrentToken()
{
    // Only the current process loses its token. The provider is told only when there was one to
    // clear, so a second call in a row does nothing.
    VSecurityToken** slot = SecurityTokenSlot(SecurityCurrentProcess());
    if (slot == nullptr || *slot == nullptr)
        return;
    (*slot)->Release();
    *slot = nullptr;
    if (fProvider != nullptr)
        fProvider->OnTokenCleared();
}

bool VSecurityManager::IdentifyToServer(VSecurityToken* token)
{
    // The user's name comes from the tables held, so a number without a record there cannot be
    // identified and nothing is sent.
    const UserRecord* record = GetUserOrGroupRecord(token->UserNumber());
    if (record == nullptr)
        return false;
    unsigned char owner[256] = {};
    if (Handle h = TbGetResource(FourCC("STR "), kOwnerNameResource); h != nullptr && *h != nullptr) {
        int32_t size = TbGetHandleSize(h);
        const unsigned char* text = reinterpret_cast<const unsigned char*>(*h);
        // The length byte is limited to the bytes that follow it in the resource: with 20 bytes
        // and a length byte of 40, at most 19 characters are copied.
        if (size > 0)
            CopyPascal(text, owner, std::min<int32_t>(text[0], size - 1));
    }
    // The owner's name keeps one byte of its field free, as it always has.
    const IdentityRequest payload{FieldText(owner, kIdentityFieldLimit - 1),
        FieldText(record->Name(), kIdentityFieldLimit), FieldText(token->KeptPassword(), kIdentityFieldLimit),
        FieldText(CurrentConnectionRecord().processName, kIdentityFieldLimit)};
    std::vector<uint8_t> reply;
    bool hasBody = false;
    return SendSecurityRequest(req_sendid2, payload, &reply, &hasBody) == 0;
}

int16_t VSecurityManager::DeleteUser(int16_t user)
{
    if (fProvider == nullptr)
        return -1;
    // The provider deletes first, and its error leaves the token list as it was. Afterwards just
    // the list's reference is dropped, so a token also held by a process slot outlives its entry.
    int16_t err = fProvider->DeleteUser(user);
    if (err != 0)
        return err;
    auto it = std::find_if(fTokens.begin(), fTokens.end(),
        [user](VSecurityToken* token) { return token->UserNumber() == user; });
    if (it != fTokens.end()) {
        (*it)->Release();
        fTokens.erase(it);
    }
    return 0;
}

void VSecurityManager::Reset()
{
    // Tokens go first, then the provider, and the module is unloaded last, once the provider
    // chosen for it has been released. With fProvider null, CreateProvider can be called again on
    // the same object.
    for (VSecurityToken* token : fTokens)
        token->Release();
    fTokens.clear();
    if (fProvider != nullptr)
        fProvider->Release();
    fProvider = nullptr;
    UnloadPasswordModule();
}

int16_t VSecurityManager::CurrentUserNumber()
{
    if (VSecurityToken* token = CurrentProcessToken())
        return token->UserNumber();
    // Without a token of its own, the process counts as user 1 if the provider has no passwords or
    // no process exists yet. Only then is the token of process 1 tried, and kNobody is left for
    // the rest.
    if ((fProvider != nullptr && fProvider->NoPasswords()) || SecurityCountProcesses() == 0)
        return 1;
    if (VSecurityToken* token = FirstProcessToken())
        return token->UserNumber();
    return kNobody;
}

bool VSecurityManager::IsPrivilegedUser()
{
    if (VSecurityToken* token = CurrentProcessToken())
        return token->IsPrivilegedUser();
    // Here a missing provider counts as no password system and gives true, whereas
    // CurrentUserNumber does not answer 1 for that reason alone.
    if (fProvider == nullptr || fProvider->NoPasswords())
        return true;
    if (VSecurityToken* token = FirstProcessToken())
        return token->IsPrivilegedUser();
    return false;
}

bool VSecurityManager::IsDesigner()
{
    if (VSecurityToken* token = CurrentProcessToken())
        return token->IsDesigner();
    // Without a token only a database without a password system has its
    // designer at work.
    return fProvider == nullptr || fProvider->NoPasswords();
}

VSecurityToken* VSecurityManager::TokenAt(int32_t index) const
{
    // The pointer is borrowed: a caller that keeps it past DeleteUser or Reset must retain it.
    return index >= 0 && index < CountTokens() ? fTokens[size_t(index)] : nullptr;
}
