// Companion resources in a real structure file: added, found and removed
// under the type built from the owner's id, and an owner the file does not
// hold named by id -10000.
#include "app/shell/CompanionResources.h"

#include "framework/files/PseudoResManager.h"
#include "platform/toolbox/TbFiles.h"
#include "platform/toolbox/TbMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace CompanionResourcesTest_local {

namespace {

// Gives each test its own temporary folder with an open structure file in it. The resource manager
// has to exist before the file is created, and the file is closed before the manager is disposed.
class CompanionResourcesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/kq-companion-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        CreatePseudoResManager();
        TbFSSpec spec;
        ASSERT_EQ(TbNativePathToFSSpec((fFolder + "Structure").c_str(), &spec), kTbNoErr);
        fRef = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        ASSERT_NE(fRef, 0) << PseudoResError;
    }
    void TearDown() override
    {
        PseudoCloseResFile(fRef, /*update=*/false);
        DisposePseudoResManager();
        ASSERT_EQ(std::system(("rm -rf '" + fFolder + "'").c_str()), 0);
    }
    // The handle holds the characters without a closing zero; its size is the only record of the
    // length.
    static Handle Bytes(const char* text)
    {
        Handle h = TbNewHandle(int32_t(std::strlen(text)));
        std::memcpy(*h, text, std::strlen(text));
        return h;
    }
    std::string fFolder;
    int16_t fRef = 0;
};

} // namespace

TEST_F(CompanionResourcesTest, CompanionsLiveUnderTheTypeOfTheirOwnersId)
{
    EXPECT_EQ(CompanionResourceType(0x0102), uint32_t('F') << 24 | uint32_t('i') << 16 | 0x0102u);
    // The id fills the low 16 bits as an unsigned value: -10000 is 65536 - 10000 = 55536, or
    // 0xD8F0. Sign extension would overwrite the "Fi" in the upper half.
    EXPECT_EQ(CompanionResourceType(-10000), uint32_t('F') << 24 | uint32_t('i') << 16 | 0xD8F0u);
    PseudoAddResource(OwnedHandle(Bytes("owner")), FourCC("Fld#"), 0x0102);
    // The owner is fetched back from the file because its companions' type is built from the id it
    // has there.
    Handle owner = PseudoGetResource(FourCC("Fld#"), 0x0102, false);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(GetCompanionResource(owner, 5), nullptr);
    AddCompanionResource(owner, 5, Bytes("extra"));
    // Looked up directly by type and id, so that storing is checked independently of
    // GetCompanionResource.
    Handle companion = PseudoGetResource(CompanionResourceType(0x0102), 5, false);
    ASSERT_NE(companion, nullptr) << "stored under 'Fi' and the owner's id";
    EXPECT_EQ(GetCompanionResource(owner, 5), companion);
    EXPECT_EQ(std::string(*companion, size_t(TbGetHandleSize(companion))), "extra");
    EXPECT_EQ(GetCompanionResource(owner, 6), nullptr) << "another companion id";
    RemoveCompanionResource(owner, 5);
    EXPECT_EQ(GetCompanionResource(owner, 5), nullptr);
    RemoveCompanionResource(owner, 5);   // nothing left: nothing happens
    EXPECT_NE(PseudoGetResource(FourCC("Fld#"), 0x0102, false), nullptr) << "the owner stays";

    // A handle no file holds is the owner of id -10000.
    Handle stranger = Bytes("loose");
    // The companion is stored in the file, but its owner is not, so the test disposes of the owner
    // itself.
    AddCompanionResource(stranger, 1, Bytes("of a stranger"));
    EXPECT_NE(PseudoGetResource(CompanionResourceType(-10000), 1, false), nullptr);
    EXPECT_NE(GetCompanionResource(stranger, 1), nullptr);
    TbDisposeHandle(stranger);
}

} // namespace CompanionResourcesTest_local
