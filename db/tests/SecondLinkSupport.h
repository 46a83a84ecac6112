// A second client of the same kqserver for the database layer's tests: a
// second language process (process 2) with a link of its own, so that locks
// taken by one link meet the other. AsSecond runs a block as process 2 on
// its link; everything else runs as process 1 on the main link.
#pragma once

#include "db/tests/DbServerTestSupport.h"

#include <functional>

class SecondLinkTest : public DbServerTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the block as process 2, on the second link.
    void AsSecond(const std::function<void()>& block);
    // Closes the second link (its table states go first).
    void EndSecondLink();
    // Waits (bounded) until the server answers the record's lock holder as
    // nobody; true when it did.
    bool WaitUntilUnlocked(int32_t record, int16_t table);

    bool fSecondOpen = false;
};
