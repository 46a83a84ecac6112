// The real kqclient, headless against the served sample, started from a
// folder of the test's own: at start-up it sends the "$TrashKQ" folder that
// a replacement of the client left beside its own folder to the user's
// trash, where it can still be restored (the files with their contents,
// and the record of where they came from).
#include "app/kqclient/tests/ServedSampleTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace upgradetrash {

namespace fs = std::filesystem;

class ClientUpgradeTrashTest : public ServedSampleTest {
protected:
    // Links to the built program, its resource file and its extensions in
    // "<test folder>/client/program": the folder above the program's own is
    // then the test's.
    void UseProgramLinks()
    {
        const fs::path built(KQ_CLIENT_PROGRAM);
        const fs::path folder = fs::path(fFolder) / "client" / "program";
        fs::create_directories(folder);
        LinkOrCopy(built, folder / "kqclient");
        LinkOrCopy(built.parent_path() / "ResKQ.RSR", folder / "ResKQ.RSR");
        fs::create_directory_symlink(built.parent_path() / "KQ Extensions", folder / "KQ Extensions");
        fProgram = (folder / "kqclient").string();
    }

    static std::string Contents(const fs::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

TEST_F(ClientUpgradeTrashTest, TheFolderLeftByAReplacementGoesToTheTrash)
{
    fQuickStart = true;
    UseProgramLinks();
    const fs::path left = fs::path(fFolder) / "client" / "$TrashKQ";
    fs::create_directories(left / "Client PC");
    std::ofstream(left / "Client PC" / "notes") << "the replaced client";

    int32_t status = -1;
    const std::string output = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(fs::exists(left)) << output;
    const fs::path trash = fs::path(fFolder) / "data" / "Trash";
    EXPECT_EQ(Contents(trash / "files" / "$TrashKQ" / "Client PC" / "notes"), "the replaced client");
    const std::string record = Contents(trash / "info" / "$TrashKQ.trashinfo");
    EXPECT_EQ(record.rfind("[Trash Info]\nPath=", 0), 0u) << record;
    EXPECT_NE(record.find("/client/%24TrashKQ\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nDeletionDate="), std::string::npos) << record;

    // A later start finds nothing to send and leaves the trash as it is.
    const std::string again = RunClient("Alice", "alice-pw", &status);
    EXPECT_EQ(status, 0) << again;
    EXPECT_TRUE(fs::exists(trash / "files" / "$TrashKQ"));
    EXPECT_FALSE(fs::exists(trash / "files" / "$TrashKQ.2"));
}

} // namespace upgradetrash
