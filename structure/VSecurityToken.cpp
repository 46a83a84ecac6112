/*
 * Answers who a user is and which groups contain that user. The built-in token has the server test
 * a scrambled password and reads groups from bit sets computed by walking the nested groups; the
 * external token puts its privilege questions to the server, and its group questions too unless
 * the provider uses its own tables. The bit sets carry the stamp of the tables they came from, and
 * a group question refreshes the tables and rebuilds the sets when the stamps differ.
 */
#include "structure/VSecurityToken.h"

#include "structure/PasswordModule.h"
#include "structure/UserTables.h"
#include "structure/VSecurityProvider.h"

#include "protocol/PasswordRequests.h"
#include "protocol/PasswordScramble.h"

#include <cstring>

// --- membership info ---

namespace {

// Walks the group graph for one user: a group is looked at once per start
// (the visit sets), so cycles end.
class MembershipWalk {
public:
    explicit MembershipWalk(int16_t user) : fUser(user)
    {
        // Groups count from 1, so each set has one entry more than its table and entry 0 stays
        // unused.
        fVisited[0].assign(size_t(CountGroups(0)) + 1, 0);
        fVisited[1].assign(size_t(CountGroups(1)) + 1, 0);
    }

    bool Reaches(int16_t reference)
    {
        // A reference that names no group is taken as a user and ends the descent.
        const GroupDefinition* group = GetUserOrGroupByListId(reference);
        if (group == nullptr)
            return reference == fUser;
        int32_t table = reference > 0 ? 0 : 1;
        // Both signs map to the same kind of index: kFirstGroupListId + 3 and -kFirstGroupListId -
        // 3 each give 3, in different tables.
        size_t k = size_t(reference > 0 ? reference - kFirstGroupListId : -kFirstGroupListId - reference);
        // Answering false here loses nothing: a success ends the whole walk at once, so a visited
        // group has either failed or is still being walked further up.
        if (fVisited[table][k] != 0)
            return false;
        fVisited[table][k] = 1;
        for (int16_t member : group->members)
            if (Reaches(member))
                return true;
        return false;
    }

    // Needed between starts, since marks left by a success would mislead. If group 1 holds group 2
    // and that holds the user, the walk from 1 marks 2, and a start at 2 would then answer false.
    void Restart()
    {
        std::fill(fVisited[0].begin(), fVisited[0].end(), 0);
        std::fill(fVisited[1].begin(), fVisited[1].end(), 0);
    }

private:
    int16_t fUser;
    std::vector<uint8_t> fVisited[2];
};

void SetBit(std::vector<uint8_t>& bits, int32_t k)
{
    // Bit k lies in byte k / 8: k = 10 sets bit 2 of byte 1.
    bits[size_t(k >> 3)] |= uint8_t(1u << (k & 7));
}

bool TestBit(const std::vector<uint8_t>& bits, int32_t count, int32_t k)
{
    return k >= 1 && k <= count && (bits[size_t(k >> 3)] & (1u << (k & 7))) != 0;
}

} // namespace

std::unique_ptr<VSecurityToken_KQInfo> VSecurityToken_KQInfo::Build(int16_t user)
{
    std::unique_ptr<VSecurityToken_KQInfo> info(new (std::nothrow) VSecurityToken_KQInfo());
    if (!info)
        return nullptr;
    info->fUser = user;
    info->fStamp = UserTablesStamp();
    // These cases leave the bit sets empty; Contains looks at fAllGroups before it touches them.
    if (user == 0 || user == 1 || CountUsers(0) == 0) {
        info->fAllGroups = true;
        return info;
    }
    info->fFirstCount = CountGroups(0);
    info->fSecondCount = CountGroups(1);
    // Bits 0 to count must fit: 8 groups need 2 bytes, as bit 8 is the first of byte 1.
    info->fFirst.assign(size_t(info->fFirstCount / 8 + 1), 0);
    info->fSecond.assign(size_t(info->fSecondCount / 8 + 1), 0);
    MembershipWalk walk(user);
    for (int32_t k = 1; k <= info->fFirstCount; ++k) {
        walk.Restart();
        if (walk.Reaches(int16_t(kFirstGroupListId + k)))
            SetBit(info->fFirst, k);
    }
    for (int32_t k = 1; k <= info->fSecondCount; ++k) {
        walk.Restart();
        if (walk.Reaches(int16_t(-kFirstGroupListId - k)))
            SetBit(info->fSecond, k);
    }
    return info;
}

bool VSecurityToken_KQInfo::Contains(int16_t group) const
{
    if (group == 0 || fAllGroups)
        return true;
    if (group > 0)
        return TestBit(fFirst, fFirstCount, group);
    return TestBit(fSecond, fSecondCount, -int32_t(group));
}

// --- VSecurityToken ---

VSecurityToken::VSecurityToken(int16_t user) : fUser(user) {}

VSecurityToken::~VSecurityToken() = default;

void VSecurityToken::BuildMembershipInfo()
{
    // If Build answers null the former info is gone too, and IsInGroup then answers false for the
    // built-in token.
    fInfo = VSecurityToken_KQInfo::Build(fUser);
}

bool VSecurityToken::IsInGroup(int16_t group)
{
    if (fInfo) {
        // The refresh comes before the comparison because it may load newer tables and so change
        // the stamp.
        RefreshUserTables(/*force=*/false);
        if (fInfo->Stamp() != UserTablesStamp())
            BuildMembershipInfo();
    }
    return fInfo != nullptr && fInfo->Contains(group);
}

const unsigned char* VSecurityToken::KeptPassword() const
{
    static const unsigned char kEmpty[1] = {0};
    return kEmpty;
}

// --- the built-in token ---

VSecurityToken_KQ::VSecurityToken_KQ(int16_t user, VSecurityProvider* provider)
    : VSecurityToken(user), fProvider(provider)
{
    if (fProvider)
        fProvider->Retain();
}

VSecurityToken_KQ::~VSecurityToken_KQ()
{
    if (fProvider)
        fProvider->Release();
}

bool VSecurityToken_KQ::IsDesigner()
{
    return UserNumber() == 0 || UserNumber() == 1;
}

bool VSecurityToken_KQ::IsPrivilegedUser()
{
    return UserNumber() >= 0 && UserNumber() <= 2;
}

int32_t VSecurityToken_KQ::GetRecordValue()
{
    const UserRecord* record = GetUserOrGroupRecord(UserNumber());
    return record != nullptr ? record->RecordValue() : 0;
}

bool VSecurityToken_KQ::CheckPassword(const unsigned char* password, bool alreadyScrambled)
{
    // No password is no proof of identity: an absent or empty one fails
    // without asking the server.
    if (password == nullptr || password[0] == 0 || password[0] > kPasswordMax)
        return false;
    unsigned char scrambled[256];
    if (alreadyScrambled)
        std::memcpy(scrambled, password, size_t(password[0]) + 1);
    else
        ScramblePassword(password, scrambled);
    // A refused password leaves the one kept from an earlier success in place.
    if (!TestUserPassword(UserNumber(), scrambled))
        return false;
    // Cleared first so that a shorter password leaves no tail of a longer one behind.
    std::memset(fPassword, 0, sizeof fPassword);
    std::memcpy(fPassword, scrambled, size_t(scrambled[0]) + 1);
    return true;
}

int16_t VSecurityToken_KQ::ChangePassword(const unsigned char* newPassword)
{
    if (newPassword == nullptr || newPassword[0] == 0)
        return kErrNotAllowed;
    if (newPassword[0] > kPasswordMax)
        return kUserErrTooLong;
    unsigned char scrambled[256];
    ScramblePassword(newPassword, scrambled);
    UserRecord record;
    // The record is read first so that the new password goes back with its other contents; the
    // first error skips the remaining steps.
    int16_t err = ReadUserRecord(UserNumber(), &record);
    if (err == 0)
        err = record.SetPassword(scrambled);
    if (err == 0)
        err = SendRecordWithWord(UserNumber(), record);
    return err;
}

// --- the external token ---

VSecurityToken_External::VSecurityToken_External(int16_t user, VSecurityProvider* provider)
    : VSecurityToken(user), fProvider(provider)
{
    if (fProvider)
        fProvider->Retain();
}

VSecurityToken_External::~VSecurityToken_External()
{
    if (fProvider)
        fProvider->Release();
}

bool VSecurityToken_External::IsDesigner()
{
    return ServerPrivilegeAnswer(UserNumber());
}

bool VSecurityToken_External::IsPrivilegedUser()
{
    return ServerPrivilegeAnswer(UserNumber());
}

int16_t VSecurityToken_External::ChangePassword(const unsigned char*)
{
    return kErrNotAllowed;
}

bool VSecurityToken_External::IsInGroup(int16_t group)
{
    if (fProvider != nullptr && fProvider->UsesOwnTables())
        return VSecurityToken::IsInGroup(group);
    if (group == 0)
        return true;
    // A privileged user counts as a member of every group; the membership question is sent only
    // when the privilege answer is no.
    return ServerPrivilegeAnswer(UserNumber()) || ServerMembershipAnswer(group);
}

// --- request 73 ---

bool TestUserPassword(int16_t user, const unsigned char* scrambled)
{
    if (scrambled == nullptr || scrambled[0] == 0)
        return false;
    const size_t length = std::min<size_t>(scrambled[0], kPasswordMax);
    const TestPasswordRequest payload{std::vector<uint8_t>(scrambled, scrambled + 1 + length), user};
    std::vector<uint8_t> reply;
    bool hasBody = false;
    int16_t err = SendSecurityRequest(req_testpass, payload, &reply, &hasBody);
    // A reply without a body is a refusal even when the request itself reported no error.
    return err == 0 && hasBody;
}
