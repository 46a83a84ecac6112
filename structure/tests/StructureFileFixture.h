// A local pseudo resource file, created for each test, current and marked
// as the structure file, and removed with its folder afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/files/PseudoResManager.h"
#include "framework/files/ServerResourceCache.h"
#include "platform/toolbox/TbFiles.h"

class StructureFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kq-structure-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        CreatePseudoResManager();
        TbFSSpec spec;
        ASSERT_EQ(TbNativePathToFSSpec((fFolder + "Structure").c_str(), &spec), kTbNoErr);
        fRef = PseudoCreateResFile(&spec, FourCC("6+QK"), FourCC("BAS5"));
        ASSERT_NE(fRef, 0) << PseudoResError;
        PseudoSetStructureFile(PseudoFindResFile(fRef));
    }
    void TearDown() override
    {
        PseudoSetStructureFile(nullptr);
        PseudoCloseResFile(fRef, /*update=*/true);
        DisposePseudoResManager();
        std::string command = "rm -rf '" + fFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string fFolder;
    int16_t fRef = 0;
};
