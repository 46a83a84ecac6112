// Users and groups changed through the language in the built kqclient
// against the built kqserver: the administrator's start-up adds the user
// Carol and the group Auditors; Carol then logs in and changes her
// password, which the server keeps only as a hash; Bob is still refused
// the salaries.
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

class UserCommandsTest : public ServedSampleTest {
protected:
    // Reads what the start-up's own lines do, and nothing of its checks.
    UserCommandsTest() { RunOnlyChecks({}); }

    std::string ServedUsersFile() const
    {
        std::ifstream file(fFolder + "/served/Structure.users", std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
};

TEST_F(UserCommandsTest, AnAdministratorAddsAUserAndAGroupAndTheUserLogsInAndChangesHerPassword)
{
    int32_t status = -1;
    const std::string admin = RunClient("Administrator", "admin-pw", &status);
    ASSERT_EQ(status, 0) << admin;
    for (const char* line : {
             "variable vCarolIsAuditor = True",
             "variable vBobIsAuditor = False",
             "variable vCarolPassword = ",
             "variable vCarolGroups = 1",
             "variable vUserCount = 5",
             "variable vAdminCheck = True",
             // A user of the second table, with her log-in date, owner
             // group and groups; the star keeps her password.
             "variable vDana = -11",
             "variable vDanaKept = -11",
             "variable vDanaLogins = 4",
             "variable vDanaYear = 2026",
             "variable vDanaDay = 4",
             "variable vDanaOwnerIsAuditors = True",
             "variable vDanaGroups = 1",
             "variable vDanaIsAuditor = True",
             "variable vDanaPassword = True",
         })
        EXPECT_NE(admin.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << admin;
    EXPECT_EQ(admin.find("language error"), std::string::npos) << admin;

    // Carol logs in with the password she was given, and changes it.
    const std::string carol = RunClient("Carol", "carol-pw", &status);
    ASSERT_EQ(status, 0) << carol;
    EXPECT_NE(carol.find("kqclient: variable vCarolIn = Carol\n"), std::string::npos) << carol;
    const std::string stored = ServedUsersFile();
    EXPECT_EQ(stored.find("carol-pw"), std::string::npos);
    EXPECT_EQ(stored.find("carol-new"), std::string::npos);
    EXPECT_NE(stored.find("Carol"), std::string::npos);

    // The old password is refused now, the new one taken.
    RunClient("Carol", "carol-pw", &status);
    EXPECT_NE(status, 0);
    // Carol's session quits through her start-up method: without --show
    // and without any input it ends by itself, the rest of the method still
    // running.
    NativeChildProcess quitting;
    ASSERT_EQ(StartClient("Carol", "carol-new", &quitting, {}), 0);
    const std::string quit = ReadToEnd(&quitting, &status);
    EXPECT_EQ(status, 0) << quit;
    for (const char* line : {"variable vAfterQuit = the method goes on to its end", "variable vChangedTo = Bob",
             "the session closed for good"})
        EXPECT_NE(quit.find(std::string("kqclient: ") + line + "\n"), std::string::npos) << line << "\n" << quit;

    // Bob is still no manager.
    const std::string bob = RunClient("Bob", "bob-pw", &status);
    EXPECT_EQ(bob.find("variable vCarolIsAuditor"), std::string::npos) << bob;
}

} // namespace
