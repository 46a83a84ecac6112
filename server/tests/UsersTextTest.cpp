// The users and groups of the structure text, the users file the server
// keeps them in, and the tool that writes it.
#include "tools/kqstructure/UsersText.h"

#include "server/ServedUsers.h"
#include "tools/kqstructure/StructureText.h"

#include "structure/StructureWriter.h"

#include "platform/native/NativeFileSecurity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace UsersTextTest_local {

namespace {

// Makes a password line's hash text at run time. The salt is new on each call, so two calls with
// one password give different text, and the tests check a result with PasswordMatches instead of
// comparing strings. The check is EXPECT_TRUE because ASSERT_TRUE only compiles in a function
// returning void.
std::string Hash(const char* password)
{
    PasswordHash hash;
    EXPECT_TRUE(MakePasswordHash(password, &hash));
    return PasswordHashText(hash);
}

TEST(UsersTextTest, UsersAndNestedGroupsAreNumbered)
{
    // Staff and Visitors are used as members before their own lines, so names must be resolved
    // after the whole text is read. Sales and Visitors also contain each other, and that cycle has
    // to be accepted.
    std::string text = "table T\n field A alpha\nend\n"
                       "user Designer password " + Hash("d") + "\n"
                       "user \"Ann Lee\" value 12\n"
                       "user Guest second\n"
                       "group Sales owner \"Ann Lee\" members \"Ann Lee\" Staff Visitors\n"
                       "group Staff members Guest\n"
                       "group Visitors second members Sales\n";
    ServedUserTables tables;
    std::string error;
    ASSERT_EQ(ParseUsersText(text, &tables, &error), 0) << error;
    // The word "second" puts an entry in index 1 of users or groups; without it the entry goes in
    // index 0. The sizes are asserted because the lines below index into these vectors.
    ASSERT_EQ(tables.users[0].size(), 2u);
    ASSERT_EQ(tables.users[1].size(), 1u);
    EXPECT_TRUE(tables.users[0][0].password.set);
    EXPECT_FALSE(tables.users[0][1].password.set);
    EXPECT_EQ(tables.users[0][1].record.RecordValue(), 12);
    EXPECT_EQ(PascalToText(tables.users[0][1].record.Name()), "Ann Lee");
    ASSERT_EQ(tables.groups[0].size(), 2u);
    EXPECT_EQ(tables.groups[0][0].owner, 2);
    // Members keep their written order, as numbers. Ann Lee is the second user of table 0, so 2;
    // Staff is the second group there, so 15002; Visitors is the first group of table 1, so
    // -15001. Guest, the first user of table 1, is -11 below.
    EXPECT_EQ(tables.groups[0][0].members, (std::vector<int16_t>{2, 15002, -15001}));
    EXPECT_EQ(tables.groups[0][1].members, (std::vector<int16_t>{-11}));
    EXPECT_EQ(tables.groups[1][0].members, (std::vector<int16_t>{15001}));
    // The structure text reads past the users statements.
    StructureDescription description;
    ASSERT_EQ(ParseStructureText(text, &description, &error), 0) << error;
    EXPECT_EQ(description.tables.size(), 1u);
}

TEST(UsersTextTest, FaultsNameTheirLine)
{
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case kCases[] = {
        {"user\n", "line 1: expected: user NAME (1 to 31 characters)"},
        {"user A\nuser A\n", "line 2: the name \"A\" is given twice"},
        {"user A\ngroup A\n", "line 2: the name \"A\" is given twice"},
        {"user A password secret\n", "line 1: not a password hash (see --hash-password)"},
        {"user A password pbkdf2-sha256$0$00$00\n", "line 1: not a password hash (see --hash-password)"},
        {"user A value x\n", "line 1: value needs a 32-bit number"},
        {"user A colour blue\n", "line 1: unknown option \"colour\""},
        {"\ngroup G members Nobody\n", "line 2: no user or group \"Nobody\""},
        {"group G owner H\ngroup H\n", "line 1: the owner \"H\" is no user"},
        {"user \"A\n", "line 1: a quote is not closed"},
        {"user abcdefghijklmnopqrstuvwxyz123456\n", "line 1: expected: user NAME (1 to 31 characters)"},
    };
    for (const Case& c : kCases) {
        ServedUserTables tables;
        std::string error;
        EXPECT_EQ(ParseUsersText(c.text, &tables, &error), -1) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

TEST(UsersTextTest, HashesCheckPasswordsAndRoundTripAsText)
{
    PasswordHash hash;
    ASSERT_TRUE(MakePasswordHash("open sesame", &hash));
    PasswordHash back;
    // The checks below use the hash parsed back from text, so they also prove that the text form
    // carries all that matching needs.
    ASSERT_TRUE(ParsePasswordHashText(PasswordHashText(hash), &back));
    EXPECT_TRUE(PasswordMatches(back, "open sesame"));
    EXPECT_FALSE(PasswordMatches(back, "open Sesame"));
    EXPECT_FALSE(PasswordMatches(back, ""));
    // A hash that was never made must not match even the empty password.
    EXPECT_FALSE(PasswordMatches(PasswordHash(), ""));
    PasswordHash again;
    ASSERT_TRUE(MakePasswordHash("open sesame", &again));
    EXPECT_NE(PasswordHashText(hash), PasswordHashText(again));   // a new salt each time
}

TEST(UsersTextTest, UsersFileKeepsHashesAndRefusesDamage)
{
    ServedUserTables tables;
    std::string error;
    ASSERT_EQ(ParseUsersText("user A password " + Hash("a") + "\nuser B second\ngroup G members A B\n", &tables,
                  &error),
        0);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteUsersFile(tables, &bytes), 0);
    ServedUserTables back;
    ASSERT_EQ(ReadUsersFile(bytes.data(), int32_t(bytes.size()), &back), 0);
    EXPECT_TRUE(PasswordMatches(back.users[0][0].password, "a"));
    EXPECT_EQ(back.groups[0][0].members, (std::vector<int16_t>{1, -11}));
    // Each cut is shorter than the whole file, starting with no bytes at all, so every read here
    // must report bad data.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        ServedUserTables damaged;
        EXPECT_EQ(ReadUsersFile(bytes.data(), int32_t(cut), &damaged), kUserErrBadData) << cut;
    }
}

TEST(UsersTextTest, ToolWritesAnOwnerOnlyUsersFileAndDocumentsIt)
{
    // The process id keeps runs at the same time apart, and the removal below clears what an
    // earlier run with the same id left.
    std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("kq-users-tool-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string description = (folder / "d.structure").string();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the tool reads it.
    std::ofstream(description) << "table T\n field A alpha\nend\nuser A password " << Hash("pw") << "\n";
    std::string command = std::string(KQ_STRUCTURE_TOOL) + " '" + description + "' '" + (folder / "Structure").string()
        + "' >/dev/null";
    int status = std::system(command.c_str());
    // The result of system is a wait status, so the exit code means something only once WIFEXITED
    // holds.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    NativeFileSecurityInfo info;
    ASSERT_EQ(NativeGetFileSecurity((folder / kUsersFileName).c_str(), &info), 0);
    // The mask keeps the nine permission bits; 0600 is read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(info.permissions & 0777, 0600u);
    // Loading through the server's own class shows that the tool and the server agree on the
    // format.
    ServedUsers users;
    ASSERT_EQ(users.Load((folder / kUsersFileName).string()), 0);
    ASSERT_EQ(users.Tables().users[0].size(), 1u);
    EXPECT_TRUE(PasswordMatches(users.Tables().users[0][0].password, "pw"));
    // Nothing of the password is in the file in clear.
    std::ifstream in(folder / kUsersFileName, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str().find("pw"), std::string::npos);

    std::string help = (folder / "help.txt").string();
    status = std::system((std::string(KQ_STRUCTURE_TOOL) + " --help > '" + help + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream helpFile(help);
    std::stringstream helpText;
    helpText << helpFile.rdbuf();
    for (const char* word : {"user NAME", "group NAME", "--hash-password", "Structure.users"})
        EXPECT_NE(helpText.str().find(word), std::string::npos) << word;
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace UsersTextTest_local
