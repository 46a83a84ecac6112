// Security providers: where the users come from. The built-in provider
// works on the user and group tables; the external one on the external
// password module and the server. Creating a provider in local mode starts
// empty tables, otherwise loads them when a process is current; destroying
// one frees them. Reference counted like the tokens that hold it.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>

class VSecurityToken;

class VSecurityProvider : public VObject, public IRefCountable {
public:
    explicit VSecurityProvider(bool localMode);
    ~VSecurityProvider() override;

    // True when there is no password system: the first user table is empty.
    virtual bool NoPasswords() = 0;
    // A new token with one reference, or null (a given password that does
    // not pass; a missing password with requirePassword).
    virtual VSecurityToken* MakeToken(int16_t user, const unsigned char* password, bool alreadyScrambled,
        bool requirePassword) = 0;
    virtual bool FindUserByName(const unsigned char* name, int16_t* user) = 0;
    virtual bool UsesOwnTables() = 0;
    [[nodiscard]] virtual int16_t DeleteUser(int16_t user) = 0;
    virtual bool UserExists(int16_t user) = 0;
    virtual void OnTokenActivated(VSecurityToken* token) {}
    virtual void OnTokenCleared() {}
};

class VSecurityProvider_KQ : public VSecurityProvider {
public:
    explicit VSecurityProvider_KQ(bool localMode) : VSecurityProvider(localMode) {}

    bool NoPasswords() override;
    VSecurityToken* MakeToken(int16_t user, const unsigned char* password, bool alreadyScrambled,
        bool requirePassword) override;
    bool FindUserByName(const unsigned char* name, int16_t* user) override;
    bool UsesOwnTables() override { return true; }
    [[nodiscard]] int16_t DeleteUser(int16_t user) override;
    bool UserExists(int16_t user) override;
};

class VSecurityProvider_External : public VSecurityProvider {
public:
    explicit VSecurityProvider_External(bool localMode) : VSecurityProvider(localMode) {}

    bool NoPasswords() override { return false; }
    VSecurityToken* MakeToken(int16_t user, const unsigned char* password, bool alreadyScrambled,
        bool requirePassword) override;
    bool FindUserByName(const unsigned char* name, int16_t* user) override { return false; }
    bool UsesOwnTables() override;
    [[nodiscard]] int16_t DeleteUser(int16_t user) override;
    bool UserExists(int16_t user) override { return true; }
};
