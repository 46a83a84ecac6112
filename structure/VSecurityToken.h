// Security tokens: one per user that has logged in or been looked up, held
// by reference (each process holds one on its user's token). A token
// answers whether its user is the designer or privileged, checks and
// changes the user's password through the server, and tells whether the
// user belongs to a group. The built-in token answers group questions from
// its membership info, rebuilt when the tables' stamp changes; the
// external token asks the server. A token without membership info belongs
// to no group.
#pragma once

#include "framework/core/VObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class VSecurityProvider;

// The groups one user belongs to, directly or through nested groups.
class VSecurityToken_KQInfo : public VObject {
public:
    // Built from the tables now held; null when it cannot be built.
    static std::unique_ptr<VSecurityToken_KQInfo> Build(int16_t user);

    int16_t UserNumber() const { return fUser; }
    int32_t Stamp() const { return fStamp; }
    bool InAllGroups() const { return fAllGroups; }
    // n > 0: group n of the first table; n < 0: group -n of the second.
    bool Contains(int16_t group) const;

private:
    VSecurityToken_KQInfo() = default;

    int16_t fUser = 0;
    std::vector<uint8_t> fFirst;    // bit k: group k of the first table
    int32_t fFirstCount = 0;
    std::vector<uint8_t> fSecond;
    int32_t fSecondCount = 0;
    bool fAllGroups = false;
    int32_t fStamp = 0;
};

class VSecurityToken : public VObject, public IRefCountable {
public:
    explicit VSecurityToken(int16_t user);
    ~VSecurityToken() override;

    int16_t UserNumber() const { return fUser; }

    virtual bool IsDesigner() = 0;
    virtual bool IsPrivilegedUser() = 0;
    virtual int32_t GetRecordValue() = 0;
    // A null or empty password never passes.
    virtual bool CheckPassword(const unsigned char* password, bool alreadyScrambled) = 0;
    // 0, or the error (kErrNotAllowed where passwords are not changed here).
    [[nodiscard]] virtual int16_t ChangePassword(const unsigned char* newPassword) = 0;
    virtual bool IsInGroup(int16_t group);

    // The scrambled password that passed the last check (empty when none).
    virtual const unsigned char* KeptPassword() const;

    bool HasMembershipInfo() const { return fInfo != nullptr; }
    void BuildMembershipInfo();

protected:
    std::unique_ptr<VSecurityToken_KQInfo> fInfo;

private:
    int16_t fUser;
};

class VSecurityToken_KQ : public VSecurityToken {
public:
    VSecurityToken_KQ(int16_t user, VSecurityProvider* provider);
    ~VSecurityToken_KQ() override;

    bool IsDesigner() override;
    bool IsPrivilegedUser() override;
    int32_t GetRecordValue() override;
    bool CheckPassword(const unsigned char* password, bool alreadyScrambled) override;
    [[nodiscard]] int16_t ChangePassword(const unsigned char* newPassword) override;
    const unsigned char* KeptPassword() const override { return fPassword; }

private:
    VSecurityProvider* fProvider;
    unsigned char fPassword[32] = {};
};

class VSecurityToken_External : public VSecurityToken {
public:
    VSecurityToken_External(int16_t user, VSecurityProvider* provider);
    ~VSecurityToken_External() override;

    bool IsDesigner() override;
    bool IsPrivilegedUser() override;
    int32_t GetRecordValue() override { return 0; }
    // The module and the server identified the user; no password here.
    bool CheckPassword(const unsigned char* password, bool alreadyScrambled) override { return true; }
    [[nodiscard]] int16_t ChangePassword(const unsigned char* newPassword) override;
    bool IsInGroup(int16_t group) override;

private:
    VSecurityProvider* fProvider;
};

// True when the server accepts the scrambled password of the user
// (request 73 answered with a body).
bool TestUserPassword(int16_t user, const unsigned char* scrambled);
