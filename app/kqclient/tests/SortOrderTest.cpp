// The built kqclient, started from a folder of the test's own (links to the
// program, its resource file and the built extensions), against kqserver
// serving the sample: a start-up method compares two texts. Without a sort
// order the comparison is the default one; an extension resource file
// holding a sort order that reverses the characters, chosen by its 'TRI2' 3,
// makes the program compare by it, the structure following the program's
// choice.
#include "app/kqclient/tests/ServedSampleTest.h"

#include "app/shell/Collation.h"
#include "platform/toolbox/TbMemory.h"
#include "platform/toolbox/TbResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace sort_order_test {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTri2 = 0x54524932u;   // 'TRI2'

// Kim (Alice's password) compares two texts at start-up.
std::string SortOrderStructure()
{
    return R"(
method "Sort order check"
    If("b"<"a")
        vSortOrder:="b first"
    Else
        vSortOrder:="a first"
    End if
end method

user Kim password pbkdf2-sha256$60000$1dd7928918e48ef7f6caaf514af756e9$c4fab7287d4a8211a85227aa81d5808f800d102dc96921733e6d043f5c3a5141 startup "Sort order check"
)";
}

Bytes BigEndianWords(std::initializer_list<int16_t> words)
{
    Bytes bytes;
    for (const int16_t word : words) {
        bytes.push_back(uint8_t(uint16_t(word) >> 8));
        bytes.push_back(uint8_t(word & 0xFF));
    }
    return bytes;
}

void AddResource(uint32_t type, int16_t id, const Bytes& bytes, const char* name = "")
{
    Handle data = TbNewHandle(int32_t(bytes.size()));
    std::memcpy(*data, bytes.data(), bytes.size());
    unsigned char pascal[64] = {uint8_t(std::strlen(name))};
    std::memcpy(pascal + 1, name, std::strlen(name));
    TbAddResource(data, type, id, pascal);
}

class SortOrderTest : public ServedSampleTest {
protected:
    SortOrderTest() { fStructureOptions = SortOrderStructure(); }

    // The program, its resource file and its extensions (each built one
    // linked) in "<test folder>/client/program".
    fs::path UseProgramLinks()
    {
        const fs::path built(KQ_CLIENT_PROGRAM);
        const fs::path folder = fs::path(fFolder) / "client" / "program";
        const fs::path extensions = folder / "KQ Extensions";
        fs::create_directories(extensions);
        LinkOrCopy(built, folder / "kqclient");
        LinkOrCopy(built.parent_path() / "ResKQ.RSR", folder / "ResKQ.RSR");
        for (const auto& entry : fs::directory_iterator(built.parent_path() / "KQ Extensions"))
            fs::create_symlink(entry.path(), extensions / entry.path().filename());
        fProgram = (folder / "kqclient").string();
        return extensions;
    }

    std::string SortOrderOfARun()
    {
        int32_t status = -1;
        const std::string output = RunClient("Kim", "alice-pw", &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("kqclient: start-up method Sort order check ran (error 0)\n"), std::string::npos)
            << output;
        const std::string marker = "kqclient: variable vSortOrder = ";
        const size_t at = output.find(marker);
        if (at == std::string::npos)
            return output;
        return output.substr(at + marker.size(), output.find('\n', at) - at - marker.size());
    }
};

TEST_F(SortOrderTest, AnExtensionFilesSortOrderIsTheProgramsComparison)
{
    fQuickStart = true;
    const fs::path extensions = UseProgramLinks();
    EXPECT_EQ(SortOrderOfARun(), "a first") << "no sort order: the default comparison";

    // The resource file as the program's own files are stored: every word
    // big-endian.
    const std::string path = (extensions / "Reversed sort.kxr").string();
    TbCreateResFile(path.c_str());
    const int16_t before = TbCurResFile();
    const int16_t refNum = TbOpenResFile(path.c_str());
    ASSERT_NE(refNum, -1) << path;
    Bytes reversed(256);
    Bytes identity(256);
    for (int32_t i = 0; i < 256; ++i) {
        reversed[size_t(i)] = uint8_t(255 - i);
        identity[size_t(i)] = uint8_t(i);
    }
    AddResource(kSortOrderEntryType, 7, BigEndianWords({0x5252, 200, 201, 201, 300}), "Reversed");
    AddResource(kSortTableType, 200, reversed);
    AddResource(kSortTableType, 201, identity);
    AddResource(kTri2, 300, BigEndianWords({0x5252}));
    AddResource(kTri2, 3, BigEndianWords({0x5252}));
    TbCloseResFile(refNum);
    TbUseResFile(before);
    EXPECT_EQ(SortOrderOfARun(), "b first") << "the reversed sort order";
}

} // namespace sort_order_test
