// The security manager: made once at program start, it owns the open
// database's provider and the list of tokens (one list reference each, in
// the order they were made), makes tokens current for processes, and
// identifies the user to the server. Tokens are handed to callers with one
// reference the caller releases.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <vector>

class VSecurityProvider;
class VSecurityToken;
struct PasswordDialogState;

class VSecurityManager : public VObject {
public:
    VSecurityManager();
    ~VSecurityManager() override;
    VSecurityManager(const VSecurityManager&) = delete;
    VSecurityManager& operator=(const VSecurityManager&) = delete;

    // Loads the external module, then makes the external provider when it
    // was accepted, else the built-in one; the module's result.
    [[nodiscard]] int16_t CreateProvider(bool localMode);
    VSecurityProvider* Provider() const { return fProvider; }

    // The user's token when the password passes (a null or empty password
    // never does); null otherwise.
    VSecurityToken* FindUserToken(int16_t user, const unsigned char* password, bool alreadyScrambled);
    // The user's token without a password, for an identity the server has
    // confirmed itself (the external module's log-in) or the one the
    // settings name for web processes.
    VSecurityToken* FindVerifiedUserToken(int16_t user);
    VSecurityToken* FindExternalUserToken(const unsigned char* name, const unsigned char* password,
        bool alreadyScrambled);
    VSecurityToken* FindWebUserToken();
    bool ProviderFindUserByName(const unsigned char* name, int16_t* user);
    bool ProviderUserExists(int16_t user);

    // Mode 1 gives the token to every live process of the user session.
    bool SetCurrentToken(VSecurityToken* token, int16_t mode, bool skipIdentification);
    void ClearCurrentToken();
    bool IdentifyToServer(VSecurityToken* token);
    [[nodiscard]] int16_t DeleteUser(int16_t user);
    void Reset();

    int16_t CurrentUserNumber();
    bool IsPrivilegedUser();
    bool IsDesigner();

    int32_t CountTokens() const { return int32_t(fTokens.size()); }
    VSecurityToken* TokenAt(int32_t index) const;

    // The log-in dialog while PasswordDialog runs (null otherwise).
    PasswordDialogState* DialogRecord() const { return fDialog; }
    void SetDialogRecord(PasswordDialogState* dialog) { fDialog = dialog; }

private:
    VSecurityToken* FindOrMakeToken(int16_t user, const unsigned char* password, bool alreadyScrambled,
        bool verified);

    std::vector<VSecurityToken*> fTokens;
    VSecurityProvider* fProvider = nullptr;
    PasswordDialogState* fDialog = nullptr;
};

// The program's one manager (null before CreateSecurityManager).
extern VSecurityManager* gSecurityManager;
void CreateSecurityManager();
void DisposeSecurityManager();
