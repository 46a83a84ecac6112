// The served-sample fixture with the sample's records kept in PostgreSQL:
// the same sample served again by kqserver with a new database of the
// test cluster as its store. Skipped where no cluster can be started.
#pragma once

#include "app/kqclient/tests/ServedSampleTest.h"

#include "server/tests/PgTestCluster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class PostgresSampleTest : public ServedSampleTest {
protected:
    void SetUp() override
    {
        ServedSampleTest::SetUp();
        std::string why;
        fCluster = kqtest::PgTestCluster::Shared(&why);
        if (fCluster == nullptr)
            GTEST_SKIP() << why;
        fDatabase = fCluster->NewDatabase();
        ASSERT_FALSE(fDatabase.empty());
        ASSERT_EQ(fServer->Stop(), 0);
        std::filesystem::remove(fFolder + "/served/Records.sqlite");
        fServer = std::make_unique<kqtest::KqServer>(std::vector<std::string>{ "--folder", fFolder + "/served",
            "--files", fFolder + "/served/files", "--files-base", "Sample", "--store", fDatabase });
        ASSERT_NE(fServer->Port(), 0) << fServer->Log();
    }

    kqtest::PgTestCluster* fCluster = nullptr;
    std::string fDatabase;
};
