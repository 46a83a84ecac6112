// Entering the design environment from the user environment and the menu
// commands that follow the user's rights: the design group's membership
// and the privilege come from the process's token (the security layer's
// own checks), compiled code and the design lock from recording stand-ins.
#include "db/session/UserRecordWindow.h"

#include "structure/VSecurityManager.h"
#include "structure/VSecurityToken.h"
#include "structure/tests/SecurityTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The logged-in user as the design checks see it: a member of the design
// group or not, privileged or not.
class TestUserToken : public VSecurityToken {
public:
    TestUserToken(bool member, bool privileged) : VSecurityToken(3), fMember(member), fPrivileged(privileged) {}
    bool IsDesigner() override { return false; }
    bool IsPrivilegedUser() override { return fPrivileged; }
    int32_t GetRecordValue() override { return 0; }
    bool CheckPassword(const unsigned char*, bool) override { return false; }
    [[nodiscard]] int16_t ChangePassword(const unsigned char*) override { return 0; }
    bool IsInGroup(int16_t) override { return fMember; }

private:
    bool fMember;
    bool fPrivileged;
};

struct DesignState {
    bool compiled = false;
    bool lockFree = true;
    int32_t lockAsked = 0;
    std::map<int32_t, MenuCommandState> menus;
};
DesignState* sState = nullptr;

TEST(UserRecordDesign, DesignNeedsAccessThenCompiledCodeOrTheLock)
{
    DesignState state;
    sState = &state;
    static class DesignDelegate final : public NullUserRecordWindowDelegate {
    public:
        bool CompiledCodeRunning() override { return sState->compiled; }
        bool DesignLockFree() override
        {
            ++sState->lockAsked;
            return sState->lockFree;
        }
        bool UserWindowInFront() override { return true; }
        void SetMenuCommand(int32_t command, MenuCommandState s) override { sState->menus[command] = s; }
    } design;
    SetUserRecordWindowDelegate(design);

    kqtest::TestProcessTable processes;
    processes.header.assign(64, 0);   // a structure is open, with a design group
    processes.header[51] = 1;
    processes.Install();
    CreateSecurityManager();
    using S = MenuCommandState;
    struct Case {
        bool member;
        bool privileged;
        bool compiled;
        bool lockFree;
        bool enters;
        int32_t lockAsked;
        S design;      // 1702, 1
        S privilege;   // 1703, 4
    };
    const Case cases[] = {
        {false, true, false, true, false, 0, S::kDisabled, S::kEnabled},
        {true, false, true, false, true, 0, S::kDisabled, S::kDisabled},   // compiled code: no lock asked
        {true, false, false, true, true, 1, S::kEnabled, S::kDisabled},
        {true, true, false, false, false, 1, S::kEnabled, S::kEnabled},    // the design is locked
    };
    for (const Case& c : cases) {
        processes.ReleaseTokens();
        processes.processes[0].token = new TestUserToken(c.member, c.privileged);
        state.compiled = c.compiled;
        state.lockFree = c.lockFree;
        state.lockAsked = 0;
        EXPECT_EQ(CanEnterDesign(), c.enters) << c.member << c.compiled << c.lockFree;
        EXPECT_EQ(state.lockAsked, c.lockAsked) << c.member << c.compiled << c.lockFree;
        state.menus.clear();
        EXPECT_TRUE(UpdateUserModeMenus());
        EXPECT_EQ(state.menus.at(MenuCommand(1702, 1)), c.design) << c.member << c.compiled;
        EXPECT_EQ(state.menus.at(MenuCommand(1703, 4)), c.privilege) << c.privileged;
    }
    processes.ReleaseTokens();
    DisposeSecurityManager();
    ResetUserRecordWindowDelegate();
    sState = nullptr;
}

} // namespace
